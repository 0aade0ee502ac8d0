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
// The kinds of link the programs make: the console's and the weighing station's four attempts
// of 1 s with the status checked, the stock-solution machines' (kelvb, kelv) and the production
// machines' (lundr, ferra_2) one attempt of 0.5 s and the dyeing machine's (sorbi) of 0.25 s,
// both without it.
const Profile kProfiles[] = {
    {"console", 1.0, 4, true, 0.1}, {"station", 0.5, 1, false, 0}, {"dyeing", 0.25, 1, false, 0}};
// How the receiving port hands characters over: a serial port's FIFO groups, or a USB serial
// adapter's latency timer of 16 ms and of 32 ms.
const double kAdapters[] = {0, 0.016, 0.032};

class LinkFault : public ::testing::TestWithParam<FaultCase> {
 protected:
  double now = 50;
  Simulator sim{[this] { return now; }};
  controllersim::SimPort port{sim};
  int16_t retries = 0;
  cf::Link link;
  std::vector<std::pair<double, bool>> states;  // (clock, silent) as told
  double firstFailure = -1;

  void Use(const Profile& p, bool paced, double adapter = 0) {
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
    sim.SetAdapterSeconds(adapter);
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
    for (bool paced : {false, true})
      for (double adapter : kAdapters) {
      // Without wire time a copy cannot be told from a reply by when it comes: only real lines.
      if (!paced && (c.fault == Fault::DoubledLater || adapter > 0)) continue;
      SCOPED_TRACE(std::string(p.name) + (paced ? " paced" : " unpaced") + " adapter " +
                   std::to_string(static_cast<int>(adapter * 1000)) + " ms");
      Use(p, paced, adapter);
      states.clear();
      firstFailure = -1;
      const double delay = c.pastTimeout ? p.timeout + c.delay : c.delay;
      sim.SetFault(c.fault, c.requests, delay);
      const double faultFrom = now;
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
        // Told within 2 s of the silence, and cleared when replies came back.
        ASSERT_GE(states.size(), 2u);
        EXPECT_TRUE(states.front().second);
        EXPECT_LE(states.front().first - faultFrom, 2.0);
        EXPECT_GE(firstFailure, faultFrom);
        EXPECT_FALSE(states.back().second);
      }
    }
}

// Through a USB adapter that hands characters over every 16 or 32 ms, a reply that comes
// after its exchange gave up is never taken for the next request of the same shape, however the
// adapter's ticks fall: the read of register 300 after a read of register 100 that timed out
// gives 300's value or nothing, never 100's. On the stock-solution and production machines'
// link (one attempt of 0.5 s) and the console's.
TEST_F(LinkFault, LateReplyThroughAnAdapterIsNeverTheNextRequests) {
  sim.SetValue(100, 1111);
  sim.SetValue(300, 3333);
  for (const Profile& p : {kProfiles[0], kProfiles[1]})
    for (double adapter : {0.016, 0.032})
      for (double late : {0.45, 0.5, 0.55, 0.6})
        for (int phase = 0; phase < 16; ++phase) {
          SCOPED_TRACE(std::string(p.name) + " adapter " + std::to_string(adapter) + " late " +
                       std::to_string(late) + " phase " + std::to_string(phase));
          Use(p, true, adapter);
          sim.SetValue(100, 1111);
          sim.SetValue(300, 3333);
          now = 100 + phase * adapter / 16;
          // Every attempt at register 100 is answered `late` past its time-out.
          sim.SetFault(Fault::Late, p.attempts, p.timeout + late);
          auto read = [&](int16_t reg, int32_t& value) {
            std::string data;
            if (!cf::PLCPPPb2(link, "51", reg, 1, data)) return false;
            std::vector<int32_t> v(1);
            cf::KPLCss(1, 1, v, "", data, 32);
            value = v[0];
            return true;
          };
          // The console's second attempt asks the same again: the first one's late reply is an
          // answer to it.
          int32_t value = 0;
          if (read(100, value)) {
            EXPECT_EQ(value, 1111);
          }
          for (int i = 0; i < 3; ++i) {
            if (read(300, value)) {
              EXPECT_EQ(value, 3333) << "read " << i;
            }
          }
          now += 5;
        }
}

// A dead controller's exchange ends after its attempts' time-outs and pauses: four attempts of
// 1 s with 0.1 s pauses take 4.4 s, on the test's clock, whatever the line's pace; the next
// exchange with the still dead controller takes as long, not more.
TEST_F(LinkFault, DeadControllersExchangeTakesTheRetryRulesTime) {
  for (double adapter : {0.0, 0.016}) {
    SCOPED_TRACE(adapter);
    Use(kProfiles[0], true, adapter);
    sim.SetFault(Fault::Silent);
    for (int exchange = 0; exchange < 3; ++exchange) {
      std::string data;
      const double start = now;
      EXPECT_FALSE(cf::PLCPPPb2(link, "51", 5000, 12, data));
      EXPECT_NEAR(now - start, 4.4, 0.44) << "exchange " << exchange;
    }
    sim.SetFault(Fault::None);
    now += 3;
  }
}

// A peer that floods the line after a time-out: the exchange still ends in about the retry
// rule's time (each attempt waits at most a time-out for the line to fall quiet), not a multiple.
TEST_F(LinkFault, FloodedLineEndsInTheRetryRulesTime) {
  struct FloodPort : cf::Port {
    double* clock;
    double from = 0;  // the flood starts here
    double taken = 0;
    explicit FloodPort(double* c) : clock(c) {}
    void Output(const std::string&) override {}
    int InBufferCount() override { return *clock >= from && *clock - taken > 0.0005 ? 1 : 0; }
    std::string Input() override {
      if (InBufferCount() == 0) return {};
      taken = *clock;
      return "\x15";
    }
    double CharSeconds() override { return 10.0 / 19200; }
  } flood(&now);
  Use(kProfiles[0], true);
  link.port = &flood;
  flood.from = now + 1.2;  // after the first attempt timed out
  std::string data;
  const double start = now;
  EXPECT_FALSE(cf::PLCPPPb2(link, "51", 5000, 12, data));
  EXPECT_LE(now - start, 4.4 * 1.1);
  const double second = now;
  EXPECT_FALSE(cf::PLCPPPb2(link, "51", 5000, 12, data));
  EXPECT_LE(now - second, 4.4 * 1.1);
}

// A controller silent for 6 s: the line is shown silent within 2 s of the silence, though the
// exchange then gets its reply, and answering again as soon as it does.
TEST_F(LinkFault, SixSecondSilenceIsShown) {
  Use(kProfiles[0], true, 0.016);
  std::string data;
  ASSERT_TRUE(cf::PLCPPPb2(link, "51", 5000, 12, data));
  const double silenceFrom = now;
  sim.SetFault(Fault::Silent);
  auto plainWait = link.wait;
  link.wait = [&](const std::function<bool()>& pred, double timeout) {
    const double start = now;
    while (!pred() && now - start <= timeout) {
      now += 0.002;
      if (now - silenceFrom >= 6) sim.SetFault(Fault::None);
    }
  };
  bool answered = false;
  for (int i = 0; i < 4 && !answered; ++i) answered = cf::PLCPPPb2(link, "51", 5000, 12, data);
  EXPECT_TRUE(answered);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_TRUE(states[0].second);
  EXPECT_LE(states[0].first - silenceFrom, 2.0);
  EXPECT_FALSE(states[1].second);
  EXPECT_GE(states[1].first - silenceFrom, 6.0);
  EXPECT_FALSE(link.silent);
}

// A clean exchange pays nothing after its reply: on a paced line it ends when the reply is
// whole, within the adapter's hand-over, with no guard after it. A read whose reply is the same,
// byte for byte, as the one the exchange before took (a copy of that one would look so) waits
// only for the frame that would follow it: a FIFO's group, two characters and the turnaround.
TEST_F(LinkFault, CleanExchangeEndsWithItsReply) {
  for (double adapter : {0.0, 0.016}) {
    SCOPED_TRACE(adapter);
    Use(kProfiles[0], true, adapter);
    const double ct = linepace::CharSeconds(19200, 'E', 7, 1);
    std::string data;
    ASSERT_TRUE(cf::PLCPPPb2(link, "51", 5000, 12, data));  // settle on the line
    // 17 request and 106 reply characters, one before the reply, the simulator's 5 ms.
    const double wire = (17 + 106 + 1) * ct + 0.005;
    for (int i = 0; i < 5; ++i) {
      sim.SetValue(5000, 2000 + i);  // a reply of its own each time
      const double start = now;
      ASSERT_TRUE(cf::PLCPPPb2(link, "51", 5000, 12, data));
      EXPECT_LE(now - start, wire + adapter + 0.003) << i;  // the test clock's 2 ms steps
    }
    for (int i = 0; i < 3; ++i) {
      const double start = now;
      ASSERT_TRUE(cf::PLCPPPb2(link, "51", 5000, 12, data));
      EXPECT_LE(now - start, wire + adapter + cf::FollowingFrameSeconds(link.settings, ct, 106, adapter) + 0.003) << i;
    }
  }
}

// A reply sent twice on a clean link (the copy at once, or 2 ms to 200 ms after the reply, also
// one the controller begins within its turnaround after it heard the next request):
// the read of register 300 right after the read of register 100 whose reply came twice gives
// 300's value or nothing, never 100's, at the plain baud and through 16 ms and 32 ms adapter
// groups, however the adapter's ticks fall. Without the copy the same reads pay nothing.
TEST_F(LinkFault, CopyOnACleanLinkIsNeverTheNextRequestsReply) {
  for (const Profile& p : {kProfiles[0], kProfiles[1]})
    for (double adapter : kAdapters)
      for (double gap : {0.0, 0.002, 0.005, 0.008, 0.01, 0.012, 0.014, 0.016, 0.018, 0.02, 0.025, 0.03, 0.08, 0.15,
                         0.2})
        for (int phase = 0; phase < (adapter > 0 ? 8 : 1); ++phase) {
          SCOPED_TRACE(std::string(p.name) + " adapter " + std::to_string(adapter) + " gap " + std::to_string(gap) +
                       " phase " + std::to_string(phase));
          Use(p, true, adapter);
          sim.SetValue(100, 1111);
          sim.SetValue(300, 3333);
          now = 100 + phase * (adapter > 0 ? adapter : 0.002) / 8;
          auto read = [&](int16_t reg, int32_t& value) {
            std::string data;
            if (!cf::PLCPPPb2(link, "51", reg, 1, data)) return false;
            std::vector<int32_t> v(1);
            cf::KPLCss(1, 1, v, "", data, 32);
            value = v[0];
            return true;
          };
          int32_t value = 0;
          ASSERT_TRUE(read(300, value));
          ASSERT_FALSE(link.owed);
          sim.SetFault(Fault::DoubledLater, 1, gap);
          // Through an adapter the reply and its copy may come in one hand-over: nothing taken.
          if (read(100, value)) {
            EXPECT_EQ(value, 1111);
          }
          int right = 0;
          for (int i = 0; i < 3; ++i) {
            value = 0;
            if (!read(300, value)) continue;
            EXPECT_EQ(value, 3333) << "read " << i;
            right += value == 3333;
          }
          // The link that holds one attempt gets the right value at once where it can (the copy
          // is dropped and its reply awaited).
          EXPECT_GE(right, 2);
        }
}

// After one unanswered attempt the line is let fall quiet for what may still come, no longer
// than one time-out: the exchange after it lasts at most one time-out longer than its reply
// takes. On the console's link (the attempt after the unanswered one is answered at once) and on
// the stock-solution and production machines' (one attempt: the exchange fails), at the plain baud
// and through an adapter; and after a dead controller comes back.
TEST_F(LinkFault, ExchangeAfterAnUnansweredAttemptWaitsAtMostATimeout) {
  const double ct = linepace::CharSeconds(19200, 'E', 7, 1);
  const double reply = (17 + 106 + 1) * ct + 0.005;  // request, reply, the simulator's turnaround
  for (const Profile& p : {kProfiles[0], kProfiles[1]})
    for (double adapter : {0.0, 0.016})
      for (int silent : {1, 12}) {
        SCOPED_TRACE(std::string(p.name) + " adapter " + std::to_string(adapter) + " silent " + std::to_string(silent));
        Use(p, true, adapter);
        std::string data;
        ASSERT_TRUE(cf::PLCPPPb2(link, "51", 5000, 12, data));
        now += 3;
        sim.SetFault(Fault::Silent, silent);
        // The exchanges that meet the silence and those after it: each one answered at its first
        // attempt lasts at most a time-out longer than its reply.
        int inRow = 0, checked = 0;
        for (int i = 0; i < 40 && (inRow < 3 || checked < 3); ++i) {
          const int16_t before = retries;
          const double start = now;
          const bool ok = cf::PLCPPPb2(link, "51", 5000, 12, data);
          inRow = ok ? inRow + 1 : 0;
          if (!ok || retries != before) continue;
          ++checked;
          EXPECT_LE(now - start, p.timeout + reply + adapter + 0.003) << i;
        }
        EXPECT_GE(inRow, 3);
        EXPECT_GE(checked, 3);
        // The line is quiet again: exchanges pay nothing more.
        const double start = now;
        EXPECT_TRUE(cf::PLCPPPb2(link, "51", 5000, 12, data));
        EXPECT_LE(now - start, reply + adapter + 0.05);
      }
}

INSTANTIATE_TEST_SUITE_P(Modes, LinkFault, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
