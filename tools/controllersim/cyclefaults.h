// The fault modes a program's cycle is driven through in its link tests: each spoils the
// replies to a number of requests (-1: until the test ends it), a late reply after its delay.
#pragma once

#include <string>

#include "tools/controllersim/controllersim.h"

namespace controllersim {

struct FaultCase {
  const char* name;
  Fault fault;
  int requests;
  double delay;
};

inline constexpr FaultCase kCycleFaults[] = {
    {"Late", Fault::Late, 8, 1.5},    {"OtherPeer", Fault::OtherPeer, 8, 0}, {"BadSum", Fault::BadSum, 8, 0},
    {"WrongEcho", Fault::WrongEcho, 8, 0}, {"Doubled", Fault::Doubled, 8, 0},  {"Garble", Fault::Garble, 8, 0},
    {"Silent", Fault::Silent, -1, 0},
};

// The test's name for a case, for INSTANTIATE_TEST_SUITE_P.
struct FaultCaseName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return info.param.name;
  }
};

}  // namespace controllersim
