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
  double delay;        // Late: seconds after the request was heard; DoubledLater: the copy's gap
  bool paced = false;  // run on a line with its wire time (a copy is told by its timing only)
};

inline constexpr FaultCase kCycleFaults[] = {
    {"Late", Fault::Late, 8, 1.5},    {"OtherPeer", Fault::OtherPeer, 8, 0}, {"BadSum", Fault::BadSum, 8, 0},
    {"WrongEcho", Fault::WrongEcho, 8, 0}, {"Doubled", Fault::Doubled, 8, 0},  {"Garble", Fault::Garble, 8, 0},
    {"Silent", Fault::Silent, -1, 0},
};

// Late replies and copies of a reply after a gap, against the console's link (1 s time-out):
// a reply 0.05 s and 0.5 s after its attempt timed out, and copies 0 to 200 ms after the reply.
inline constexpr FaultCase kLateAndDoubledFaults[] = {
    {"LateBy50ms", Fault::Late, 8, 1.05, true},         {"LateBy500ms", Fault::Late, 8, 1.5, true},
    {"DoubledGap0ms", Fault::DoubledLater, 8, 0, true},  {"DoubledGap2ms", Fault::DoubledLater, 8, 0.002, true},
    {"DoubledGap30ms", Fault::DoubledLater, 8, 0.03, true}, {"DoubledGap150ms", Fault::DoubledLater, 8, 0.15, true},
    {"DoubledGap200ms", Fault::DoubledLater, 8, 0.2, true},
};

// The test's name for a case, for INSTANTIATE_TEST_SUITE_P.
struct FaultCaseName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return info.param.name;
  }
};

}  // namespace controllersim
