// The hub's balance link on a pseudo-terminal fed by the balance simulator, and on a fake
// port for the silent balance.
#include <gtest/gtest.h>

#include <fstream>

#include "common/serialdevice.h"
#include "hub/adppd_services.h"
#include "hub/hubbalance.h"
#include "hub/tests/fixture.h"
#include "platform/launch/launch.h"
#include "platform/forms/headless.h"
#include "tools/balancesim/balancesim.h"

namespace {

// Gives the link the two timers, the net label and the goods-weight box it drives, without the
// rest of a screen. Tests read the link's results from these controls and from hollck::G(), and
// leaves counts how often the link ran the box's leave handling.
struct BalanceScreen : forms::Form {
  forms::Timer Timer1{this, "Timer1"};
  forms::Timer Timer5{this, "Timer5"};
  forms::Label Net{this, "Label12"};
  forms::TextBox Box5{this, "Text1"};
  int leaves = 0;
  BalanceScreen() : Form("adppd") {}
};

// Sets up device entries, ports and wiring for a link. The usual order is WriteEntry, Show, Wire,
// then ppzz(1), because opening the port depends on the stored entry and starts the timer that
// Wire has bound.
class HubBalanceTest : public HubFiles {
 protected:
  void SetUp() override {
    HubFiles::SetUp();
    hollck::Reset();
    HADRA::Reset();
    // Plugged ports are shared by the whole process, so they are removed both before and after
    // each test.
    serial::UnplugAll();
  }
  void TearDown() override {
    serial::UnplugAll();
    HubFiles::TearDown();
  }
  // Device entry 1: the hub's balance on `port`, reading rule "ST," + 3, 9 characters.
  void WriteEntry(int slot, const std::string& port, int16_t flag = 0) {
    records::SerialDeviceRecord r;
    r.SetBaud(9600);
    r.SetParity("E");
    r.SetDataBits("7");
    r.SetStopBits("1");
    r.SetReplyLength("34");
    r.SetSearchText("ST,");
    r.SetValueOffset("3");
    r.SetValueLength("9");
    r.SetDecimals("2");
    r.SetPort(port);
    r.SetFlag(flag);
    HADRA::G().CurrentSerialDevice = r;
    // The file access takes its arguments by reference and so needs variables; mode 2 stores the
    // record just placed in CurrentSerialDevice. A failing ASSERT here leaves only this helper,
    // not the calling test.
    int16_t m = 2, rec = static_cast<int16_t>(slot), a = 0, b = 0, c = 0, d = 0;
    std::string s, t, u;
    ASSERT_TRUE(HADRA::SerialDeviceFile(m, rec, s, a, t, b, c, u, d));
  }
  // Handlers keep references to the link and the form, so the timers must not fire once either is
  // gone.
  void Wire(hubbalance::Link& link, BalanceScreen& f, hubbalance::Feed feed) {
    link.screen.Timer1 = &f.Timer1;
    link.screen.Timer5 = &f.Timer5;
    link.screen.NetLabel = &f.Net;
    link.screen.GoodsWeightBox = &f.Box5;
    link.screen.LeaveGoodsWeight = [&f, &link] {
      ++f.leaves;
      // The screen's leave handling disarms the take-over.
      auto prev = link.feed();
      prev.BalanceFeedFlag = 0;
      // Replacing the feed with a copy whose flag is 0 allows one take-over per arming; later
      // stable readings leave the box alone.
      link.feed = [prev] { return prev; };
    };
    link.feed = [feed] { return feed; };
    f.Timer1.OnTimer([&link] { link.Timer1_Timer(); });
    f.Timer5.OnTimer([&link] { link.Timer5_Timer(); });
  }
};

TEST_F(HubBalanceTest, SimulatedBalanceSettlesAndFillsTheGoodsWeightBox) {
  balancesim::Balance sim;
  ASSERT_TRUE(sim.Open());
  std::filesystem::create_directories(root_ / "config");
  // Maps port number 3 to the simulator's terminal, number and path separated by a tab; this has
  // to exist before ppzz opens the port.
  std::ofstream(root_ / "config" / "ports.txt") << "3\t" << sim.SlavePath() << "\n";
  WriteEntry(1, "3");

  forms::HeadlessApp app;
  app.SetDoEventsStep(0.01);   // the port is polled often enough to see the simulator's lines
  BalanceScreen f;
  f.Show();
  hubbalance::Link link;
  link.StabilityWindow = 5;
  hubbalance::Feed feed;
  feed.BalanceFeedMode = 0;
  feed.AutoAcceptThreshold = 5;
  feed.BalanceFeedFlag = 1;
  Wire(link, f, feed);

  sim.SetWeight(12.34);
  sim.SetStable(false);
  sim.Start(5);
  link.ppzz(1);
  ASSERT_TRUE(link.MSComm3.PortOpen()) << link.MSComm3.LastError();
  EXPECT_EQ(f.Timer1.Interval(), 1);
  EXPECT_EQ(hollck::G().BalanceUnusable, 0);

  for (int i = 0; i < 8; ++i) app.Advance(2);
  // The state doubles as the colour number: 12 while the weight is unstable, 2 once it has
  // settled.
  EXPECT_EQ(hollck::G().HubBalanceState, 12);
  EXPECT_EQ(f.Net.BackColor(), forms::QBColor(12));
  EXPECT_EQ(f.leaves, 0);
  EXPECT_EQ(f.Box5.Text(), "");

  sim.SetStable(true);
  // Stops at the first take-over; the limit of 12 rounds keeps a balance that never settles from
  // hanging the test.
  for (int i = 0; i < 12 && f.leaves == 0; ++i) app.Advance(2);
  sim.Stop();
  EXPECT_EQ(hollck::G().HubBalanceState, 2);
  EXPECT_EQ(f.Net.BackColor(), forms::QBColor(2));
  EXPECT_NEAR(hollck::G().HubBalanceReading, 12.34, 1e-4);
  EXPECT_EQ(f.Net.Caption(), "12.34");
  EXPECT_EQ(f.Box5.Text(), "12.34");
  EXPECT_EQ(f.leaves, 1);

  link.ppzz(0);
  EXPECT_FALSE(link.MSComm3.PortOpen());
  EXPECT_EQ(f.Timer1.Interval(), 0);
}

TEST_F(HubBalanceTest, SilentBalanceTimesOutAsUnstable) {
  auto fake = std::make_shared<serial::FakePort>();
  serial::Plug(2, fake);
  WriteEntry(1, "2");
  forms::HeadlessApp app;
  BalanceScreen f;
  f.Show();
  hubbalance::Link link;
  Wire(link, f, {});
  link.ppzz(1);
  ASSERT_TRUE(link.MSComm3.PortOpen());
  // Starts from the stable state, so that the 12 below must come from the timeout.
  hollck::G().HubBalanceState = 2;
  double before = app.NowMs();
  link.Timer1_Timer();   // nothing arrives
  EXPECT_GE(app.NowMs() - before, hubbalance::kReplyTimeoutMs);
  EXPECT_LT(app.NowMs() - before, hubbalance::kReplyTimeoutMs + 50);
  EXPECT_EQ(hollck::G().HubBalanceState, 12);

  // A port closed while the tick waits ends the wait at once.
  fake->responder = nullptr;
  app.Advance(0);
  // With Timer5 stopped here and Timer1 stopped after the reopening, only the closer and the
  // direct tick act on the port.
  f.Timer5.SetInterval(0);
  forms::Timer closer{&f, "closer"};
  closer.SetInterval(5);
  // This can fire only if the waiting tick lets events run; it closes the port 5 ms into the wait.
  closer.OnTimer([&] { link.ppzz(0); });
  before = app.NowMs();
  link.ppzz(1);
  f.Timer1.SetInterval(0);
  link.Timer1_Timer();
  EXPECT_LT(app.NowMs() - before, 100);
  EXPECT_FALSE(link.MSComm3.PortOpen());
}

TEST_F(HubBalanceTest, StabilityRingAndTakeOverRules) {
  auto fake = std::make_shared<serial::FakePort>();
  serial::Plug(2, fake);
  WriteEntry(1, "2");
  forms::HeadlessApp app;
  BalanceScreen f;
  f.Show();
  // The feed values are, in order, mode, threshold, armed flag and hold. In the second case the
  // spread is 10.261 - 10.25 = 0.011, just over the 0.01 that still counts as stable.
  struct Case {
    int window;
    std::vector<double> readings;
    int colour;
    hubbalance::Feed feed;
    std::string box;
  } cases[] = {
      {5, {10.25, 10.25, 10.25, 10.25, 10.25}, 2, {0, 1, 1, 0}, "10.25"},
      {5, {10.25, 10.25, 10.25, 10.25, 10.261}, 12, {0, 1, 1, 0}, ""},
      {5, {10.25, 10.25, 10.25, 10.25}, 12, {0, 1, 1, 0}, ""},          // ring not yet full
      {2, {10.26, 10.25, 10.25}, 2, {0, 1, 1, 0}, "10.25"},             // window 2 works as 3; 0.01 is stable
      {9, {10.25, 10.25, 10.25, 10.25, 10.25}, 2, {0, 1, 1, 0}, "10.25"},   // window 9 works as 5
      {5, {10.25, 10.25, 10.25, 10.25, 10.25}, 2, {-1, 1, 1, 0}, ""},   // negative feed mode
      {5, {10.25, 10.25, 10.25, 10.25, 10.25}, 2, {0, 1, 1, 1}, ""},    // hold on
      {5, {10.25, 10.25, 10.25, 10.25, 10.25}, 2, {0, 0.5f, 1, 0}, ""}, // threshold below 1
      {5, {10.25, 10.25, 10.25, 10.25, 10.25}, 2, {0, 1, 0, 0}, ""},    // box not armed
  };
  for (auto& c : cases) {
    hubbalance::Link link;
    link.StabilityWindow = static_cast<int16_t>(c.window);
    Wire(link, f, c.feed);
    // Clears the previous case's weight, which would otherwise pass for a take-over in this one.
    f.Box5.SetText("");
    link.ppzz(1);
    f.Timer1.SetInterval(0);
    // Zeros mark unfilled places: after four readings of 10.25 a window of 5 still holds a 0, so
    // the spread is far too large to be stable.
    link.ReadingRing.fill(0);
    for (double w : c.readings) {
      fake->responder = nullptr;
      // Drops bytes left from the previous reading, so that each tick judges only its own reply.
      link.MSComm3.SetInBufferCount(0);
      // The reply arrives while the tick waits.
      forms::Timer feeder{&f, "feeder"};
      feeder.SetInterval(1);
      balancesim::LineFormat format;
      // Three decimals are needed to send 10.261; with two it would arrive as 10.26 and count as
      // stable.
      format.decimals = 3;
      std::string line = balancesim::FormatLine(format, w);
      // The feeder switches itself off after one delivery, so a single reading enters the ring per
      // tick.
      feeder.OnTimer([&] { fake->Feed(line + line); feeder.SetInterval(0); });
      link.Timer1_Timer();
    }
    EXPECT_EQ(hollck::G().HubBalanceState, c.colour) << c.window << " " << c.readings.back();
    EXPECT_EQ(f.Box5.Text(), c.box) << c.window << " feed " << c.feed.BalanceFeedMode;
    // Closing also stops Timer1, whose handler refers to the link that ends with this pass.
    link.ppzz(0);
  }
  EXPECT_EQ(hubbalance::ClampAutoAccept(250), 200);
  EXPECT_EQ(hubbalance::ClampAutoAccept(-1), 0);
}

TEST_F(HubBalanceTest, PortOutsideOneToNineStaysClosed) {
  forms::HeadlessApp app;
  BalanceScreen f;
  f.Show();
  for (const char* port : {"0", "10"}) {
    WriteEntry(1, port);
    hubbalance::Link link;
    Wire(link, f, {});
    link.ppzz(1);
    EXPECT_FALSE(link.MSComm3.PortOpen()) << port;
    EXPECT_EQ(f.Timer1.Interval(), 0);
    // A refused port is reported through this flag alone; no message box appears.
    EXPECT_EQ(hollck::G().BalanceUnusable, 1);
  }
  EXPECT_TRUE(app.messages().empty());
}

TEST_F(HubBalanceTest, HandBackWatchReopensOnlyAfterTheFlag) {
  auto fake = std::make_shared<serial::FakePort>();
  serial::Plug(2, fake);
  WriteEntry(1, "2");
  std::vector<std::string> started;
  launch::SetRecorder([&](const launch::Start& s) {
    started.push_back(s.program);
    return true;
  });
  forms::HeadlessApp app;
  BalanceScreen f;
  f.Show();
  hubbalance::Link link;
  Wire(link, f, {});
  link.ppzz(1);
  f.Timer1.SetInterval(0);
  // Gives the port up for the device tool and starts Timer5, which then watches for the flag.
  link.StartDeviceTool();
  launch::ClearRecorder();
  EXPECT_FALSE(link.MSComm3.PortOpen());
  EXPECT_EQ(f.Timer5.Interval(), 1);
  app.Advance(5000);
  EXPECT_FALSE(link.MSComm3.PortOpen());   // flag 0: still waiting
  EXPECT_EQ(f.Timer5.Interval(), 1);
  // The flag is awaited in entry 100. Writing it also leaves a record with an empty port in the
  // shared buffer, yet the link must still reopen its own port.
  WriteEntry(100, "", 1);
  app.Advance(10);
  EXPECT_TRUE(link.MSComm3.PortOpen());
  EXPECT_EQ(f.Timer5.Interval(), 0);
}

}  // namespace
