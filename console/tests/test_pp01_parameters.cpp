// Loading the machine parameters: where each value lands, its default and its limits.
#include "test_pp01_fixture.h"

#include <fstream>

#include "console/UUPPA.h"

using consoletables::Ax;
using consoletables::MS;
using consoletables::T;

namespace {

// One row of the table: a parameter number, the two texts stored for it, and the value expected
// after the load.
struct ClampCase {
  int16_t param;
  const char* first;
  const char* second;
  // A function, not a value, because the slot can only be read once the load of that row has run;
  // returning double lets whole-number and fractional slots share one comparison.
  std::function<double()> got;
  double want;
};

}  // namespace

TEST_F(Console, ParameterLoadAppliesDefaultsAndLimits) {
  // An out-of-range entry need not land on the nearest limit: 40 for parameter 11 gives 650, while
  // 5 for parameter 58 lies within its limits and is kept. Where a row checks two values they are
  // packed into one number, as 310 for 3 * 100 + 10.
  const std::vector<ClampCase> cases = {
      {4, "0", "", [] { return Ax(1, 5); }, 100},
      {5, "8000", "", [] { return Ax(2, 5); }, 8000},
      {14, "0", "0", [] { return Ax(1, 12); }, 1000},
      {15, "0", "0", [] { return Ax(2, 13); }, 500},
      {24, "0", "0", [] { return Ax(1, 14); }, 300},
      {25, "0", "0", [] { return Ax(2, 15); }, 2},
      {34, "10", "", [] { return Ax(1, 7); }, 30},
      {35, "11", "", [] { return Ax(2, 7); }, 11},
      {13, "10", "", [] { return T().StirringMinutes; }, 20},
      {11, "40", "", [] { return T().PositionErrorLimit; }, 650},
      {20, "2001", "", [] { return T().CupPresentThreshold; }, 20},
      {22, "99", "", [] { return MS(62); }, 0},
      {22, "0.05", "", [] { return MS(62); }, 0.2},
      {22, "0.5", "", [] { return MS(62); }, 0.5},
      {29, "1", "", [] { return T().WaterTolerance; }, 3},
      {58, "25", "", [] { return T().HistoryLength; }, 3},
      {58, "5", "", [] { return T().HistoryLength; }, 5},
      {32, "301", "", [] { return T().DripLimit; }, 60},
      {38, "400", "", [] { return T().YParkTarget; }, 1000},
      {39, "1", "-5", [] { return T().EmptyBalanceLimit; }, 0},
      {48, "0.5", "", [] { return MS(86); }, 0.76},
      {48, "1.5", "", [] { return MS(86); }, 1},
      {52, "5", "12", [] { return T().DosingAlarmLength * 100 + T().WaterAlarmLength; }, 310},
      {56, "1", "0", [] { return MS(37) + MS(87) * 1000; }, 1.005 + 5},
      {60, "150", "", [] { return MS(36); }, 120},
      {57, "3", "", [] { return MS(38); }, 1.2},
      {61, "0.07", "", [] { return MS(40); }, 0.03},
      {61, "0.05", "", [] { return MS(40); }, 0.05},
      {62, "0.2", "", [] { return MS(42); }, 0.02},
      {62, "0.05", "", [] { return MS(42); }, 0.055},
      {63, "2", "3", [] { return MS(44) * 10 + T().BalanceCount; }, 21},
      {70, "5", "", [] { return T().SettleWaitAtBottle; }, 4},
      {79, "2", "", [] { return T().DyeAmountFactor; }, 1},
      {80, "1.5", "", [] { return T().AuxiliaryAmountFactor; }, 1.5},
  };
  // The loop does not undo what earlier rows stored, so a new row has to hold with the parameters
  // above it already set.
  for (const auto& c : cases) {
    SCOPED_TRACE("parameter " + std::to_string(c.param) + " = " + c.first + " / " + c.second);
    Param(c.param, c.first, c.second);
    PP01 f;
    f.PKSSSS();
    // EXPECT rather than ASSERT, so one wrong row does not hide those after it; the tolerance
    // takes up the rounding of fractions such as 0.055.
    EXPECT_NEAR(c.got(), c.want, 1e-4);
  }
}

TEST_F(Console, ParameterLoadFixedSlotsAndTrayTables) {
  Param(88, "0100001");
  Param(40, "1122", "2227");
  Param(41, "150", "8800");
  PP01 f;
  f.PKSSSS();
  EXPECT_FLOAT_EQ(MS(88), 0.01f);
  EXPECT_FLOAT_EQ(MS(23), 0.03f);
  EXPECT_FLOAT_EQ(MS(73), 0.1f);
  EXPECT_EQ(MS(39), 1);
  EXPECT_EQ(MS(89), 1);
  // Character n of parameter 88 lands at index n, and index 0 stays 0: "0100001" has its ones at
  // positions 2 and 7.
  const std::array<int16_t, 8> disabled{0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(T().TrayDisabled, disabled);
  // The two texts of parameter 40 are read as one run of eight digits, the first at index 0:
  // "1122" and "2227" give 1,1,2,2,2,2,2,7.
  const std::array<int16_t, 8> trays{1, 1, 2, 2, 2, 2, 2, 7};
  EXPECT_EQ(T().TrayBalanceTable, trays);
  EXPECT_EQ(consoletables::DCT(40), 150);
  EXPECT_EQ(consoletables::DCT(90), 8800);
  for (int a = 0; a < 4; ++a) EXPECT_EQ(T().AxisWatchdogTable[a], 60);
}

TEST_F(Console, LineSettingsOfControllerAndBalances) {
  struct Case {
    const char* baud;
    const char* frame;
    const char* want;
  };
  // Speed and frame are accepted or replaced together: with the bad frame X9 the valid 9600 is
  // dropped too, and with no speed the valid E8 is dropped.
  for (const Case& c : {Case{"9600", "N8", "9600,N,8,1"}, Case{"9600", "X9", "19200,E,7,1"},
                        Case{"", "E8", "19200,E,7,1"}}) {
    SCOPED_TRACE(std::string(c.baud) + "/" + c.frame);
    Param(1, "1");
    Param(72, c.baud, c.frame);
    // The controller has to be plugged before pkhnn(1), or the port could not open and
    // PortUnusable would not stay 0.
    PlugController();
    PP01 f;
    f.pkhnn(1);
    EXPECT_EQ(f.ControllerLineSettings, c.want);
    EXPECT_EQ(f.PortUnusable[1], 0);
    f.pkhnn(0);
    serial::UnplugAll();
  }
  // The second text holds three things in a row: frame E7, line length 15 and weight column 05.
  Param(73, "4800", "E71505");
  {
    PP01 f;
    f.pkhnn(1);
    EXPECT_EQ(f.BalanceLineSettings, "4800,E,7,1");
    EXPECT_EQ(f.BalanceLineLength, 15);
    EXPECT_EQ(f.BalanceWeightColumn, 5);
  }
  // Without the length and column the whole setting falls back, including the valid 4800.
  Param(73, "4800", "E7");
  {
    PP01 f;
    f.pkhnn(1);
    EXPECT_EQ(f.BalanceLineSettings, "9600,E,7,1");
    EXPECT_EQ(f.BalanceLineLength, 17);
    EXPECT_EQ(f.BalanceWeightColumn, 4);
  }
}

TEST_F(Console, PortThatCannotOpenIsMarkedAndColoured) {
  Param(1, "4");   // no COM 4 in the port table
  Param(2, "0");   // no balance 1
  Param(3, "5");
  PP01 f;
  f.pkhnn(1);
  // Index n here goes with lamp Label7(n + 4). Port number 0 also counts as unusable, but its lamp
  // is not coloured and the caption leaves it out.
  EXPECT_EQ(f.PortUnusable[1], 1);
  EXPECT_EQ(f.PortUnusable[2], 1);
  EXPECT_EQ(f.PortUnusable[3], 1);
  EXPECT_EQ(f.Label7[5].BackColor(), forms::QBColor(12));
  EXPECT_NE(f.Label7[6].BackColor(), forms::QBColor(12));   // no port number: no colour
  EXPECT_EQ(f.Label7[7].BackColor(), forms::QBColor(12));
  // The configured number is kept although the port did not open.
  EXPECT_EQ(T().Balance2PortNumber, 5);
  // Named in words under the lamps, not in a message box.
  EXPECT_EQ(f.LineLabel.Caption(), "埠無法開啟 Cannot open COM4 COM5");
  EXPECT_EQ(f.LineLabel.BackColor(), forms::QBColor(12));
  EXPECT_TRUE(app().messages().empty());
}

TEST_F(Console, DefaultOperatorPasswordIsASetting) {
  Start();
  EXPECT_EQ(T().OperatorPassword, consoletables::kDefaultOperatorPassword);
  // The form is dropped so that the next Start loads the password afresh.
  form_.reset();
  std::filesystem::create_directories(root_ / "config");
  {
    // The unnamed stream closes at the end of this statement, so the file is complete before Start
    // reads it. The blanks and the line end around the password are not part of it.
    std::ofstream(root_ / "config" / "console-password.txt") << "  5550001234*\n";
  }
  Start();
  EXPECT_EQ(T().OperatorPassword, "5550001234*");
  // A password in catalogue record 1000 of set 1 takes precedence.
  form_.reset();
  // TextStoreFile takes its text from this shared record, so it must be filled first. The password
  // file is still there, which makes this a test of precedence.
  vbdat::G().CurrentMessage.SetText80("  778899  ");
  int16_t mode = 2, rec = 1000, set = 1;
  vbdat::TextStoreFile(mode, rec, set);
  Start();
  EXPECT_EQ(T().OperatorPassword, "778899");
}
