// The station's controller link: frames, codec, pulse lengths and the poll tick against the
// simulated station.
#include <gtest/gtest.h>

#include "station_fixture.h"

using namespace gantl;  // the station's forms and their accessors

// Checks the link from single frames up to whole polling runs. The first three tests call the
// frame, codec and pulse routines directly. Most of the others write settings, plug in the
// simulated controller and start the link, in that order, then put requests into the shared tables
// of gantl::G(). A poll tick reads the controller, sends what is pending and updates the same
// tables, so the tests compare those with the simulator's recorded writes and model state.
TEST(StationFrames, ReadBlockRequestAndReplyLength) {
  const std::string read = controllerframe::BuildRequest("51", 996, 8, "");
  // The length field is hex 20, which is 8 items of 4 bytes. The characters after the leading 02
  // up to and including the 03 add up to hex 20B, and the low byte gives the closing 0B.
  EXPECT_EQ(read, std::string("\x02") + "005123C820" + "\x03" + "0B");
  // 8 items take 64 hex characters, and 10 more frame them; the reply to 61 carries no items, so
  // its count of 3 adds nothing.
  EXPECT_EQ(controllerframe::ExpectedReplyLength("51", 8, controllerframe::kWidth28), 74);
  EXPECT_EQ(controllerframe::ExpectedReplyLength("61", 3, controllerframe::kWidth28), 10);
}

TEST(StationFrames, ItemsDecodeAsTheirLowTwentyEightBits) {
  // Items start at index 1; element 0 is not encoded.
  std::array<int32_t, 3> v{0, -1, 12345};
  std::string text;
  GANTLA::KPLCss(0, 2, v, text);
  // Each item is written low byte first: 12345 is hex 3039 and becomes 39300000.
  EXPECT_EQ(text, "FFFFFFFF39300000");
  // The literals are kept apart because a hex escape would swallow the digits that follow it. The
  // closing 00 is not the real sum of this frame, and the decoding does not depend on it.
  std::string reply = "\x02" "005100" + text + "\x03" "00";
  std::array<int32_t, 3> back{};
  GANTLA::KPLCss(1, 2, back, reply);
  // The top four bits are dropped, so -1 comes back as 268435455 and not as a negative number.
  EXPECT_EQ(back[1], 0x0FFFFFFF);
  EXPECT_EQ(back[2], 12345);
  std::array<int32_t, 3> untouched{0, 7, 7};
  GANTLA::KPLCss(1, 0, untouched, reply);
  EXPECT_EQ(untouched[1], 7);
}

TEST(StationFrames, PulseLengths) {
  struct Case {
    float grams;
    float seconds;
    int written;  // hundredths after the link's 0.9 and its 0.03 s floor
  } cases[] = {
      {2.92f, 0.8f, 72}, {50, 12.3153f, 1108}, {0.005f, 0.00123f, 3}, {40.6f, 10, 900},
      {0.01f, 0.00246f, 3}, {500, 100, 9000}, {1.3f, 0.375f, 34},
  };
  for (const Case& c : cases) {
    float s = 0;
    GANTLA::PeeCCC(c.grams, s);
    EXPECT_NEAR(s, c.seconds, 1e-3) << c.grams;
    EXPECT_EQ(text::CLng(std::max(s * 0.9f, 0.03f) * 100.0), c.written) << c.grams;
  }
}

TEST_F(Station, PortFailureStopsThePoll) {
  WriteSettings(0);
  GANTLA& link = StartLink();
  EXPECT_EQ(gantl::G().PlcPortNumber, -99);
  EXPECT_EQ(gantl::G().LinkValueBuffer[0], 1);
  // An interval of 0 switches the timer off, so no tick follows on a port that did not open.
  EXPECT_EQ(link.Timer1.Interval(), 0);
}

TEST_F(Station, StartSendsStirringTimesAndWord) {
  WriteSettings();
  PlugController();
  GANTLA& link = StartLink();
  EXPECT_EQ(link.Timer1.Interval(), 30);
  EXPECT_EQ(gantl::G().OutputRequest[0], -1);
  app_->Advance(200);
  // The stirring times go out once, whereas the word at 4000 is written at least twice in the same
  // 200 ms.
  ASSERT_EQ(Writes(7000).size(), 1u);
  EXPECT_EQ(Writes(7000)[0], (std::vector<int32_t>{70, 70}));
  EXPECT_GE(Writes(4000).size(), 2u);
  EXPECT_EQ(Writes(4000)[0], std::vector<int32_t>{0});
}

TEST_F(Station, NegativeWeightAndStability) {
  WriteSettings();
  auto& model = PlugController();
  model.SetWeight(-123.45);
  StartLink();
  // The first polls need time to bring the weight in, so it is compared only once the state has
  // reached 2.
  ASSERT_TRUE(RunUntil([] { return gantl::G().BalanceState[1] == 2; }, 3000));
  EXPECT_FLOAT_EQ(gantl::G().BalanceWeight[1], -123.45f);
  model.SetWeight(10);
  app_->Advance(400);
  EXPECT_EQ(gantl::G().BalanceState[1], 12);
  EXPECT_FLOAT_EQ(gantl::G().BalanceWeight[1], 10);
}

TEST_F(Station, CarriageMovesWithTheirSpeeds) {
  WriteSettings();
  PlugController();
  StartLink();
  auto& g = gantl::G();
  app_->Advance(100);
  // Element 5 is the wanted position, 4 the reached one and 6 the moving flag.
  g.StationAxisTable[5] = 7000;
  // The flag is 0 before the move as well as after it, so the test must see 1 first or the next
  // wait would end at once.
  ASSERT_TRUE(RunUntil([&] { return g.StationAxisTable[6] == 1; }, 500));
  ASSERT_TRUE(RunUntil([&] { return g.StationAxisTable[6] == 0; }, 8000));
  EXPECT_EQ(g.StationAxisTable[4], 7000);
  EXPECT_EQ(model_->CarriagePosition(), 7000);
  g.StationAxisTable[4] = 5000;  // the table's idea of the carriage, as after homing
  g.StationAxisTable[5] = 2000;
  ASSERT_TRUE(RunUntil([&] { return g.StationAxisTable[6] == 1; }, 500));
  const auto moves = Writes(3000);
  ASSERT_EQ(moves.size(), 2u);
  // The words are direction, speed and distance. The second move goes back 5000 - 2000 = 3000,
  // counted from the table and not from the model's 7000, and the shorter way gets the lower
  // speed.
  EXPECT_EQ(moves[0], (std::vector<int32_t>{1, 3275, 7000}));
  EXPECT_EQ(moves[1], (std::vector<int32_t>{2, 1575, 3000}));
}

TEST_F(Station, HomingBothAxes) {
  WriteSettings();
  auto& model = PlugController();
  StartLink();
  auto& g = gantl::G();
  g.StationAxisTable[5] = 3000;
  // The second axis keeps its wanted position in element 11 and the reached one in element 10.
  g.StationAxisTable[11] = 2;
  ASSERT_TRUE(RunUntil([&] { return g.StationAxisTable[4] == 3000 && g.StationAxisTable[10] == 2; }, 8000));
  EXPECT_EQ(model.PositionerIndex(), 2);
  // Both axes are away from home here, so each request has to stay set until its axis has arrived.
  g.HomingRequest[1] = g.HomingRequest[2] = 1;
  ASSERT_TRUE(RunUntil([&] { return g.HomingRequest[1] == 0 && g.HomingRequest[2] == 0; }, 20000));
  EXPECT_EQ(model.CarriagePosition(), 0);
  EXPECT_EQ(model.PositionerIndex(), 0);
  EXPECT_EQ(g.AxisStatusText[1].substr(6, 1), "0");
  // Homing at home: cleared on the next tick without a move.
  const size_t moves = Writes(3000).size();
  g.HomingRequest[1] = 1;
  app_->Advance(100);
  EXPECT_EQ(g.HomingRequest[1], 0);
  EXPECT_EQ(Writes(3000).size(), moves);
}

TEST_F(Station, AcceptedAtTheSecondAttemptDropsTheTick) {
  WriteSettings();
  PlugController();
  GANTLA& link = StartLink();
  // Lets the start-up writes go out, so that they do not count among the requests of the tick
  // below.
  app_->Advance(200);
  auto& g = gantl::G();
  g.StationAxisTable[5] = 1000;
  sim_->SetFault(controllersim::Fault::BadStatus, 1);
  const size_t before = sim_->Requests().size();
  // Run by hand, so exactly one poll lies between the two request counts.
  link.Timer1.Tick();
  EXPECT_EQ(g.LastPollTries, 1);
  // Two reads and nothing else: the move waits for the next tick.
  EXPECT_EQ(sim_->Requests().size(), before + 2);
  EXPECT_EQ(g.StationAxisTable[6], 0);
  link.Timer1.Tick();
  EXPECT_EQ(g.LastPollTries, 0);
  EXPECT_EQ(g.StationAxisTable[6], 1);
}

TEST_F(Station, LostMoveStaysPendingAndGoesOutLater) {
  WriteSettings();
  auto& model = PlugController();
  GANTLA& link = StartLink();
  app_->Advance(200);
  // The timer is stopped so that the hand-run tick is the only one to meet the fault.
  link.Timer1.SetInterval(0);
  auto& g = gantl::G();
  g.StationAxisTable[5] = 2000;
  g.StationAxisTable[11] = 1;
  g.OutputRequest[0] = 2;
  // The read is answered; every attempt of the four writes after it (the moves, the stirrer
  // word, the run word) goes unanswered.
  sim_->SetFaultAfter(1, controllersim::Fault::Silent, 16);
  // Sixteen silent answers cover four attempts for each of the four writes. The poll count stays 0
  // because it concerns the read alone, and the tables must not change for a write that was not
  // accepted, or the move would be forgotten.
  link.Timer1.Tick();
  EXPECT_EQ(g.LastPollTries, 0);
  EXPECT_EQ(g.StationAxisTable[6], 0);
  EXPECT_EQ(g.StationAxisTable[12], 0);
  EXPECT_EQ(g.StationAxisTable[4], 0);
  EXPECT_EQ(g.OutputRequest[0], 2);
  EXPECT_EQ(model.CarriagePosition(), 0);
  // The next ticks send them.
  link.Timer1.SetInterval(30);
  ASSERT_TRUE(RunUntil([&] { return g.StationAxisTable[4] == 2000 && g.StationAxisTable[6] == 0; }, 8000));
  EXPECT_EQ(model.CarriagePosition(), 2000);
  EXPECT_EQ(model.PositionerIndex(), 1);
  EXPECT_EQ(g.OutputRequest[0], 0);
  EXPECT_EQ(Writes(5000).back(), std::vector<int32_t>{0});
}

TEST_F(Station, StopAndRunWords) {
  WriteSettings();
  auto& model = PlugController();
  StartLink();
  auto& g = gantl::G();
  app_->Advance(100);
  // Request numbers are not the words sent: 2 sends 0 to let the station run, and 1 sends 1 to
  // stop it.
  g.OutputRequest[0] = 2;
  app_->Advance(100);
  EXPECT_EQ(Writes(5000).back(), std::vector<int32_t>{0});
  g.OutputRequest[0] = 1;
  app_->Advance(100);
  EXPECT_EQ(Writes(5000).back(), std::vector<int32_t>{1});
  EXPECT_TRUE(model.Stopped());
  g.OutputRequest[1] = 0.25f;
  app_->Advance(100);
  EXPECT_EQ(Writes(5002).back(), std::vector<int32_t>{2});
}

TEST_F(Station, PulsesByAmountAndByLength) {
  WriteSettings();
  auto& model = PlugController();
  StartLink();
  auto& g = gantl::G();
  app_->Advance(100);
  // Element 1 is the target number and 2 the amount; 2.92 g gives 0.8 s, written as 72 hundredths.
  // The register is 1998 plus twice the number: 2004 for 3, 2240 for 121.
  g.PulseTable[1] = 3;
  g.PulseTable[2] = 2.92f;
  app_->Advance(60);
  ASSERT_EQ(Writes(2004).size(), 1u);
  EXPECT_EQ(Writes(2004)[0], std::vector<int32_t>{72});
  EXPECT_GT(g.PulseTable[4], 0);
  // Element 4 stays above 0 while the pulse runs, and its return to 0 marks the end.
  ASSERT_TRUE(RunUntil([&] { return g.PulseTable[4] == 0; }, 1000));
  // By length (the manual panel's test drip): 20 s -> 18 s.
  g.PulseTable[5] = 121;
  g.PulseTable[7] = 20;
  app_->Advance(60);
  EXPECT_EQ(Writes(2240)[0], std::vector<int32_t>{1800});
  ASSERT_TRUE(RunUntil([&] { return g.PulseTable[8] == 0; }, 25000));
  EXPECT_GT(model.Delivered(121), 60);
  EXPECT_NEAR(model.Delivered(3), controllersim::StationModel::TableGrams(0.72), 0.05);
}

TEST_F(Station, TicksNeverOverlap) {
  WriteSettings();
  PlugController();
  GANTLA& link = StartLink();
  // Another screen's timer runs while the link waits for a slow controller and asks for a tick.
  sim_->SetFault(controllersim::Fault::Late, -1, 0.4);
  struct Other : forms::Form {
    forms::Timer Timer1{this, "Timer1"};
    Other() : Form("Other") {}
  } other;
  int inside = 0, sentInside = 0;
  other.Timer1.OnTimer([&] {
    // Only calls made in the middle of a running tick are of interest; outside one, a tick would
    // rightly send requests.
    if (!link.TickRunning()) return;
    ++inside;
    const size_t before = sim_->Requests().size();
    link.Timer1_Timer();
    // Counted around the nested call alone, so requests of the outer tick are left out.
    sentInside += static_cast<int>(sim_->Requests().size() - before);
  });
  other.Load();
  other.Timer1.SetInterval(5);
  app_->Advance(3000);
  // Without enough nested calls, the zero expected below would prove nothing.
  EXPECT_GT(inside, 10);
  EXPECT_EQ(sentInside, 0);
}
