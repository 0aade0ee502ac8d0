// The shared controller link against the simulator's fault modes: a round of mixed exchanges
// (a long read, a write, a bit, a short read) is run again and again while the fault lasts and
// after it. Only the right replies are taken: every read the link accepts carries the values
// the controller holds, the link goes on, and a silent line is told and then cleared.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/controllerframe.h"
#include "tools/controllersim/controllersim.h"
#include "tools/controllersim/linepace.h"
#include "tools/controllersim/simport.h"

namespace cf = controllerframe;
using controllersim::Fault;
using controllersim::Simulator;

namespace {

struct FaultCase {
  const char* name;
  Fault fault;
  int requests;  // how many requests the fault spoils
  double delay;  // Late: seconds after the request was heard; DoubledLater: the copy's gap
  bool pastTimeout = false;  // Late: the delay counts from the attempt's time-out
};

// The two kinds of link the programs make: four attempts of 1 s with the status checked, and
// one attempt of 0.25 s without it.
struct Profile {
  const char* name;
  double timeout;
  int attempts;
  bool checkStatus;
  double pause;
};

const FaultCase kCases[] = {
    {"Late", Fault::Late, 6, 1.5},          {"OtherPeer", Fault::OtherPeer, 6, 0},
    {"BadSum", Fault::BadSum, 6, 0},        {"WrongEcho", Fault::WrongEcho, 6, 0},
    {"Doubled", Fault::Doubled, 6, 0},      {"Silent", Fault::Silent, 12, 0},
    {"Garble", Fault::Garble, 6, 0},        {"Short", Fault::Short, 6, 0},
    // A reply that comes just after its attempt timed out, and one that comes well after.
    {"LateBy50ms", Fault::Late, 6, 0.05, true}, {"LateBy500ms", Fault::Late, 6, 0.5, true},
    // A reply and a copy of it after a gap.
    {"DoubledGap0ms", Fault::DoubledLater, 6, 0},       {"DoubledGap2ms", Fault::DoubledLater, 6, 0.002},
    {"DoubledGap5ms", Fault::DoubledLater, 6, 0.005},   {"DoubledGap30ms", Fault::DoubledLater, 6, 0.03},
    {"DoubledGap80ms", Fault::DoubledLater, 6, 0.08},   {"DoubledGap150ms", Fault::DoubledLater, 6, 0.15},
    {"DoubledGap200ms", Fault::DoubledLater, 6, 0.2},
};
// The kinds of link the programs make: the console's four attempts of 1 s with the status
// checked, the stock-solution and production machines' one attempt of 0.5 s and the dyeing
// machine's of 0.25 s, both without it.
const Profile kProfiles[] = {
    {"console", 1.0, 4, true, 0.1}, {"station", 0.5, 1, false, 0}, {"dyeing", 0.25, 1, false, 0}};

class LinkFault : public ::testing::TestWithParam<FaultCase> {
 protected:
  double now = 50;
  Simulator sim{[this] { return now; }};
  controllersim::SimPort port{sim};
  int16_t retries = 0;
  cf::Link link;
  std::vector<std::pair<double, bool>> states;  // (clock, silent) as told
  double firstFailure = -1;

  void Use(const Profile& p, bool paced) {
    link = cf::Link{};
    link.port = &port;
    link.retryCount = &retries;
    link.settings.replyTimeout = p.timeout;
    link.settings.attempts = p.attempts;
    link.settings.checkStatus = p.checkStatus;
    link.settings.retryPause = p.pause;
    link.clock = [this] { return now; };
    link.wait = [this](const std::function<bool()>& pred, double timeout) {
      const double start = now;
      while (!pred() && now - start <= timeout) now += 0.002;
    };
    link.onLineState = [this](bool silent) { states.emplace_back(now, silent); };
    link.onFailedAttempt = [this] {
      if (firstFailure < 0) firstFailure = now;
    };
    sim.SetCharSeconds(paced ? linepace::CharSeconds(19200, 'E', 7, 1) : 0);
    for (int i = 0; i < 12; ++i) sim.SetValue(5000 + 2 * i, 1000 + 7 * i);
    sim.SetValue(5100, -4242);
    sim.SetValue(5200, 77);
  }

  // One round; false when some accepted reply was not the controller's right reply to its own
  // request, byte for byte (so its values, echo and sum are those of the right reply).
  bool Round(int round, int& accepted, bool sameShape = true) {
    bool right = true;
    auto take = [&](bool ok, const std::string& reply, const std::string& body) {
      if (!ok) return;
      ++accepted;
      right = right && reply == cf::FrameBody(body);
    };
    std::string reply;
    std::string items;
    for (int i = 0; i < 12; ++i) {
      std::vector<int32_t> one = {1000 + 7 * i};
      std::string hex;
      cf::KPLCss(0, 1, one, "", hex, 32);
      items += hex;
    }
    take(cf::PLCPPPb2(link, "51", 5000, 12, reply), reply, "005100" + items);
    std::vector<int32_t> values = {round, 2 * round, 3 * round};
    std::string data;
    cf::KPLCss(0, 3, values, "", data, 32);
    take(cf::PLCPPPb2(link, "61", 7000, 3, data), data, "006100");
    std::string none;
    take(cf::PLCPPPb2(link, "71", 1300, 0, none), none, "007100");
    reply.clear();
    take(cf::PLCPPPb2(link, "51", 5100, 1, reply), reply, "005100" "6EEFFFFF");
    // A read of the same shape right after it: a copy of the reply before would fit it.
    if (!sameShape) return right;
    reply.clear();
    take(cf::PLCPPPb2(link, "51", 5200, 1, reply), reply, "005100" "4D000000");
    return right;
  }
};

TEST_P(LinkFault, OnlyRightRepliesAreTaken) {
  const FaultCase& c = GetParam();
  for (const Profile& p : kProfiles)
    for (bool paced : {false, true}) {
      // Without wire time a copy cannot be told from a reply by when it comes: only real lines.
      if (!paced && c.fault == Fault::DoubledLater) continue;
      SCOPED_TRACE(std::string(p.name) + (paced ? " paced" : " unpaced"));
      Use(p, paced);
      states.clear();
      firstFailure = -1;
      const double delay = c.pastTimeout ? p.timeout + c.delay : c.delay;
      sim.SetFault(c.fault, c.requests, delay);
      // A reply later than one time-out past its own, while the replies to the requests after
      // it are late as well, cannot be told from theirs: the same-shaped pair is left out there.
      const bool sameShape = c.fault != Fault::Late || delay - p.timeout <= p.timeout;
      int accepted = 0;
      for (int round = 1; round <= 6; ++round)
        EXPECT_TRUE(Round(round, accepted, sameShape)) << "round " << round;
      // The link goes on: once the fault is over every exchange is answered.
      sim.SetFault(Fault::None);
      now += 3;  // whatever was still on its way has come and gone
      accepted = 0;
      for (int round = 7; round <= 9; ++round) EXPECT_TRUE(Round(round, accepted));
      EXPECT_EQ(accepted, 15);
      EXPECT_EQ(sim.Value(7000), 9);
      EXPECT_EQ(sim.Value(7004), 27);
      EXPECT_FALSE(link.silent);
      if (c.fault == Fault::Silent) {
        // Told once the first exchange has failed in full, and cleared when replies came back.
        ASSERT_GE(states.size(), 2u);
        EXPECT_TRUE(states.front().second);
        // Its attempts, each but the first after the line was quiet for a time-out and the
        // long read's wire time, and 1 s.
        const double exchange = p.attempts * (p.timeout + p.pause) + (p.attempts - 1) * (p.timeout + 0.1) + 1.0;
        EXPECT_LE(states.front().first - firstFailure, exchange);
        EXPECT_FALSE(states.back().second);
      }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, LinkFault, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
