// The controller link's frames, item decoding and port choice; the request procedures' rules.
#include <gtest/gtest.h>

#include "common/controllerframe.h"
#include "stock_fixture.h"
#include "stockmachine/w900.h"

using namespace machinetables;

TEST(StockFrames, RequestsAsOnTheWire) {
  // The balance read and a valve opening, checksums included.
  const std::string read = controllerframe::BuildRequest("51", 184, 8, "");
  EXPECT_EQ(read.substr(1, 10), "00511D7020");
  EXPECT_EQ(read.substr(12), "07");
  std::string data;
  std::array<int32_t, 2> items{0, 1500};
  PLC09B::KPLCss(0, 1, items, data);
  const std::string write = controllerframe::BuildRequest("61", 500, 1, data);
  EXPECT_EQ(write.substr(1, 18), "00611FE804DC050000");
  EXPECT_EQ(write.substr(20), "CE");
  std::array<int32_t, 2> minus{0, -1};
  PLC09B::KPLCss(0, 1, minus, data);
  EXPECT_EQ(data, "FFFFFFFF");
}

TEST(StockFrames, ItemsKeepTheirLowTwentyEightBits) {
  struct Case {
    std::string reply;
    int32_t item;
  } cases[] = {
      {"\x02" "005100FFFFFFFF\x03" "00", 268435455},   // -1 sent back reads with its top digit dropped
      {"\x02" "0051002A000000\x03" "00", 42},
      {"\x02" "00510010270000\x03" "00", 10000},
      {"", -268435455},                                // a silent controller
      {"\x02" "0051002A", 0x12A - 268435456},        // cut short: the characters that came
  };
  for (const Case& c : cases) {
    std::array<int32_t, 2> items{};
    std::string reply = c.reply;
    PLC09B::KPLCss(1, 1, items, reply);
    EXPECT_EQ(items[1], c.item) << c.reply;
  }
}

TEST_F(StockMachine, PortOfTheSettingsThenTheTableFromTwentyDown) {
  WorkingMachine();
  Setting(33, 1, "3");
  auto fake5 = std::make_shared<serial::FakePort>();
  auto fake2 = std::make_shared<serial::FakePort>();
  serial::Plug(5, fake5);
  serial::Plug(2, fake2);
  // Port 3 is not in the port table: the search runs from 20 down and takes port 5.
  PLC09B& link = Start();
  EXPECT_EQ(T().LinkWords[0], 5);
  EXPECT_TRUE(fake5->IsOpen());
  EXPECT_EQ(fake5->Settings().baud, 19200);
  EXPECT_EQ(fake5->Settings().parity, 'E');
  EXPECT_EQ(fake5->Settings().dataBits, 7);
  EXPECT_TRUE(fake5->Dtr());
  EXPECT_TRUE(fake5->Rts());
  EXPECT_EQ(link.Timer1.Interval(), 30);
  EXPECT_FALSE(fake2->IsOpen());
  ResetLink();
  // Port 5 refuses to open: the next one of the table is used.
  machinetables::Reset();
  fake5->failOpen = serial::kPortAlreadyOpen;
  Start();
  EXPECT_EQ(T().LinkWords[0], 2);
  ResetLink();
  // No port at all: nothing is polled.
  serial::UnplugAll();
  machinetables::Reset();
  PLC09B& none = Start();
  EXPECT_EQ(T().LinkWords[0], 0);
  EXPECT_EQ(none.Timer1.Interval(), 0);
}

TEST_F(StockMachine, TablesLoadWithTheirLimits) {
  Setting(22, 3, "10");    // readings in the window: at most 8
  Setting(22, 13, "1");    // at least 3
  Setting(22, 6, "-1");    // band at least 0
  Setting(22, 7, "2");     // correction factor at most 1.05
  Setting(33, 3, "2");
  Setting(44, 15, "4321");
  Setting(44, 45, "777");
  Position(2, 321, 11, 12, 13, 14);
  Position(2, 339, 1, 2, 3, 4);
  Start();
  EXPECT_EQ(MS(2), 8);  // blank: 8 axes
  EXPECT_EQ(Bs(1, 3), 8);
  EXPECT_EQ(Bs(2, 3), 3);
  EXPECT_EQ(Bs(1, 6), 0);
  EXPECT_FLOAT_EQ(Bs(1, 7), 1.05f);
  EXPECT_EQ(T().SeatPositionsA[15], 4321);
  EXPECT_EQ(T().SeatPositionsB[25], 777);
  EXPECT_EQ(T().ProfileTable[49], 11);
  EXPECT_EQ(T().ProfileTable[52], 14);
  EXPECT_EQ(T().ProfileTable[1], 1);
  // A program start posts no stop word: a machine stop stays as it is.
  EXPECT_EQ(T().StopWordRequest, -1);
}

TEST_F(StockMachine, CarriageClearanceAndSeatRequests) {
  Ax(9, 11) = 10000;
  Ax(13, 11) = 10000;
  Ax(13, 4) = 4000;
  MS(5) = 0.9f;
  struct Case {
    int32_t p;
    int16_t refused;
  } cases[] = {{4999, 0}, {5000, 1}, {0, 0}};
  for (const Case& c : cases) {
    int16_t r = -1;
    w900::CheckCarriageClearance(9, c.p, r);
    EXPECT_EQ(r, c.refused) << c.p;
  }
  // A blank setting takes 0.99.
  MS(5) = 0;
  int16_t r = -1;
  w900::CheckCarriageClearance(9, 5800, r);
  EXPECT_EQ(r, 0);
  w900::CheckCarriageClearance(9, 5900, r);
  EXPECT_EQ(r, 1);

  // The two-position axis of turntable 1 is moved through its command word.
  Ax(1, 11) = 10;
  w900::RequestAxisMove(0, 1, r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(T().CarriageRequests[1], 2);
  w900::RequestAxisMove(5, 1, r);
  EXPECT_EQ(T().CarriageRequests[1], 1);
  // The turntable lift needs the carriage extended.
  Ax(8, 11) = 1000;
  Ax(5, 6) = 1;
  w900::RequestAxisMove(100, 8, r);
  EXPECT_EQ(r, 1);
  Ax(5, 6) = 2;
  w900::RequestAxisMove(100, 8, r);
  EXPECT_EQ(r, 0);
  // Homing the rotation while its carriage is out is refused; the seat stays.
  T().TurntableSeat[1] = 4;
  Ax(1, 6) = 2;
  Ax(2, 6) = 1;
  int16_t done = 0;
  vbdat::RequestAxisHoming(2, r, done);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(T().TurntableSeat[1], 4);
  // A target above the travel limit is refused; travel limit 0 takes no target above 0.
  Ax(3, 11) = 0;
  w900::RequestAxisMove(1, 3, r);
  EXPECT_EQ(r, 1);
}

TEST_F(StockMachine, StationHomingIsAHomingJobOfTheStationOnly) {
  Ax(3, 6) = 1;
  Ax(7, 6) = 1;
  St(1, 7) = 500;  // an old pick point
  St(1, 8) = 600;
  St(2, 1) = 9;    // the other station is dosing
  int16_t r = -1;
  w900::RequestStationHoming(1, 1, r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(St(1, 1), 1);
  EXPECT_EQ(St(1, 7), 0);
  EXPECT_EQ(St(1, 8), 0);
  EXPECT_EQ(St(1, 11), 3);
  EXPECT_EQ(Ax(3, 1), 5);
  EXPECT_EQ(Ax(7, 1), 0);  // the other station's positioner is left alone
  w900::RequestStationHoming(1, 2, r);
  EXPECT_EQ(r, 1);
}

TEST_F(StockMachine, ValveDoseTimesFromTheCalibrationRow) {
  auto& cal = W901::G().Calibration;
  const float amounts[] = {10, 5, 2, 0}, times[] = {8, 4, 1.6f, 0};
  for (int i = 0; i < 4; ++i) {
    cal.SetAmount(i + 1, amounts[i]);
    cal.SetTime(i + 1, times[i]);
  }
  int16_t rec = 3;
  ASSERT_TRUE(W901::CalibrationTableFile(2, rec));
  struct Case {
    float grams, seconds;
  } cases[] = {{7, 5.6f}, {12, 9.6f}, {1, 0.8f}, {100, 30}};
  MS(6) = 10;
  for (const Case& c : cases) {
    float time = 0;
    w900::RequestValveDose(3, c.grams, time, 2, 0.05f);
    EXPECT_NEAR(time, c.seconds, 1e-4) << c.grams;
    EXPECT_NEAR(T().ValveTimes[2], c.seconds, 1e-4);
  }
  // Nothing to dose: nothing posted. An empty row gives the minimum time.
  T().ValveTimes[2] = 0;
  float time = 0;
  w900::RequestValveDose(3, 0, time, 2, 0.05f);
  EXPECT_EQ(T().ValveTimes[2], 0);
  w900::RequestValveDose(4, 5, time, 2, 0.05f);
  EXPECT_FLOAT_EQ(time, 0.05f);
}

TEST(StockDosing, NextShotLearnsFromTheLastOne) {
  struct Case {
    float rest, dosed, planned, lastTime;
    int shots;
    float factor, bound, next;
  } cases[] = {
      {3.5f, 6.5f, 6.5f, 3, 1, 1, 2, 3.5f},       // as planned
      {2, 8, 6.5f, 3, 1, 0.9f, 2, 1.625f * 0.9f},  // overdosed: ratio 0.8125
      {8, 2, 6.5f, 3, 1, 0.9f, 2, 16 * 0.9f},      // underdosed: ratio cut to 2
      {45, 5, 50, 3, 2, 1, 2, 40.5f},             // large rest: 90 %
      {5, 10, 12, 30, 2, 1, 2, 4.5f},             // the last shot was the 30 s maximum
      {1, 0.4f, 0.4f, 0.2f, 3, 0.95f, 2, 0.95f},  // a tiny shot: rest times the factor
      {4, 0, 6.5f, 3, 1, 1, 2, 8},                // nothing dosed: the upper bound
  };
  for (const Case& c : cases)
    EXPECT_NEAR(NextShot(c.rest, c.dosed, c.planned, c.lastTime, c.shots, c.factor, c.bound), c.next, 1e-4)
        << c.rest << " " << c.dosed;
}
