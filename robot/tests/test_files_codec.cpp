// The robot's record files, the value codec and the position arithmetic.
#include "platform/text/text.h"
#include "robot/plcne.h"
#include "robot/tests/robot_fixture.h"

namespace rp = robot::plsdat;
namespace pc = robot::plcne;

// Mode 0 encodes and mode 1 decodes. Each value takes eight hex digits with the lowest byte first:
// 1234 is 000004D2, so D2 04 00 00.
TEST(RobotCodec, EncodesAndDecodes32BitValues) {
  std::array<int32_t, 2> v{1234, 0};
  std::string text;
  pc::ConvertValues(0, 1, v, text);
  EXPECT_EQ(text, "D2040000");
  v = {-1, 0};
  pc::ConvertValues(0, 1, v, text);
  EXPECT_EQ(text, "FFFFFFFF");
  v = {1, 2};
  pc::ConvertValues(0, 2, v, text);
  EXPECT_EQ(text, "0100000002000000");
  // The literal is split because a hex escape takes in every hex digit that follows it, so "\x02"
  // joined to "00" would be another character. The values start after the control character and
  // six more characters.
  std::string reply = "\x02" "005100D2040000FFFFFFFF\x03" "00";
  pc::ConvertValues(1, 2, v, reply);
  EXPECT_EQ(v[0], 1234);
  EXPECT_EQ(v[1], -1);
  // Counts 0 and 256 are refused in both directions and leave text and values as they were. The
  // array holds two values, so acting on 256 would run far past its end.
  for (int16_t count : {0, 256}) {
    v = {7, 8};
    std::string t = "x";
    pc::ConvertValues(0, count, v, t);
    pc::ConvertValues(1, count, v, reply);
    EXPECT_EQ(t, "x");
    EXPECT_EQ(v[0], 7);
  }
  // A failed reply zeroes the values, so 7 and 8 from before cannot pass for fresh readings.
  std::string failed = "-99";
  pc::ConvertValues(1, 2, v, failed);
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(v[1], 0);
  std::string a;
  // A register number out of range gives an empty address instead of a wrong one.
  pc::RegisterAddress(8192, a);
  EXPECT_EQ(a, "");
  // Bit addresses are offset by 1024: 1101 + 1024 = 2125, which is 084D in hex.
  pc::BitAddress(1101, a);
  EXPECT_EQ(a, "084D");
}

TEST_F(Robot, ShortFilesAreFilledToTheirSizes) {
  // Mode 0 fills the file up and hands back its record count through the same argument that
  // carries the record number in modes 1 and 2.
  int16_t n = 0;
  ASSERT_TRUE(rp::MeteringCalibrationFile(0, n));
  EXPECT_EQ(n, 100);
  ASSERT_TRUE(rp::AxisCorrectionFile(0, n));
  EXPECT_EQ(n, 5);
  ASSERT_TRUE(rp::MachineParameterFile(0, n));
  EXPECT_EQ(n, 64);
  ASSERT_TRUE(pc::StockSolutionFile(0, n));
  EXPECT_EQ(n, 480);
  EXPECT_EQ(files::FileLen(pc::kStockSolutionFile), 480 * 80);
  int32_t r = 0;
  ASSERT_TRUE(rp::RecipeJobFile(0, r, 1));
  EXPECT_EQ(r, 43224);
  EXPECT_EQ(files::FileLen(rp::kRecipeStore), 43224LL * 872);
  // The last argument picks the file: 1 is the recipe store with 43224 records, 0 one with 100.
  ASSERT_TRUE(rp::RecipeJobFile(0, r, 0));
  EXPECT_EQ(r, 100);
  ASSERT_TRUE(rp::SlotOrderFile(0, r));
  EXPECT_EQ(r, 4608);
  // The last record is read to show that the filling consists of "0" digits, which mean no
  // version, and not of blanks.
  r = 4608;
  ASSERT_TRUE(rp::SlotOrderFile(1, r));
  EXPECT_EQ(rp::G().SlotOrder.Order(), "0000000000");
  // A write sets CR LF at the end of the job.
  rp::G().Job.Blank(871, 2);
  r = 7;
  // The two bytes blanked are the last of the 872. The write restores them in the shared buffer
  // itself, so the check needs no read back.
  ASSERT_TRUE(rp::RecipeJobFile(2, r, 1));
  EXPECT_TRUE(rp::G().Job.HasCrLf());
}

TEST_F(Robot, DyeSearchesByCodeAndByBottle) {
  std::string bytes;
  for (int i = 1; i <= 2; ++i) {
    records::DyeMasterRecord d;
    d.SetCode(i == 1 ? "RED" : "BLUE");
    d.SetConcentration(1, 1);
    d.SetBottle(1, static_cast<int16_t>(10 * i));
    d.SetConcentration(5, 2);
    d.SetBottle(5, 77);
    bytes.append(reinterpret_cast<const char*>(d.data()), d.kLength);
  }
  ASSERT_TRUE(files::ReplaceAtomic(rp::kDyeMasterFile, bytes));
  int16_t rec = 0;
  float conc = 0;
  std::string key = "BLUE";
  ASSERT_TRUE(rp::DyeRecordFile(6, rec, key, conc));
  EXPECT_EQ(rec, 0);  // not padded: found nothing
  // Codes are compared at the full field width of 12, so callers must pad the key before a search
  // by code (mode 6).
  key = text::PadRight("BLUE", 12);
  ASSERT_TRUE(rp::DyeRecordFile(6, rec, key, conc));
  EXPECT_EQ(rec, 2);
  // In mode 8 the record argument goes in as a bottle number and comes back as the record found:
  // bottle 20 is in record 2. The key returns the code without its padding.
  rec = 20;
  ASSERT_TRUE(rp::DyeRecordFile(8, rec, key, conc));
  EXPECT_EQ(rec, 2);
  EXPECT_EQ(key, "BLUE");
  // Both dyes have bottle 77 in entry 5, yet the search does not reach that entry and returns 0,
  // not found.
  rec = 77;  // only in a fifth stock entry
  ASSERT_TRUE(rp::DyeRecordFile(8, rec, key, conc));
  EXPECT_EQ(rec, 0);
}

TEST_F(Robot, AxisCorrectionInterpolatesBetweenBreakPoints) {
  auto& t = rp::G().AxisCorrection;
  // The table is set in the shared buffer, without a file. Its distances must fall from entry to
  // entry; the correction found is subtracted from the target, so 2900 - 7 = 2893.
  for (int i = 1; i <= 30; ++i) {
    t.SetDistance(i, static_cast<int16_t>(3000 - 200 * (i - 1)));  // 3000, 2800, ... -2800
    t.SetValue(1, i, static_cast<int16_t>(i == 1 ? 10 : i == 2 ? 4 : i == 30 ? 9 : 0));
  }
  struct Case {
    int16_t axis, target, result;
  } cases[] = {
      {1, 2900, 2893},   // halfway between 10 and 4: 7
      {1, 3500, 3490},   // above B(1): V(1)
      {1, 2800, 2800},   // equal to B(2): searches on to B(3), interpolates 4 .. 0 at B(3) = 2600
      {1, -2700, -2709}, // between B(30) and B(29): V(30)
      {1, -3000, -3009}, // at or below B(30): V(30)
      {13, 100, -99},
  };
  for (const Case& c : cases) {
    int16_t r = 0;
    rp::AxisCorrectedTarget(c.axis, c.target, r);
    // For target 2800 on axis 1 the value checked is 2796, that is 2800 - 4, and not the one in
    // its row. Axis 13 gets -99 in place of a position.
    EXPECT_EQ(r, c.axis == 1 && c.target == 2800 ? 2796 : c.result) << c.target;
  }
}

TEST_F(Robot, StockBottleOfAnAuxiliaryLineInGramsPerLitre) {
  records::DyeMasterRecord d;
  d.SetCode("AUX");
  d.SetKind("A");
  d.SetUnit("g/l");
  d.SetConcentration(1, 10);
  d.SetBottle(1, 44);
  ASSERT_TRUE(files::ReplaceAtomic(rp::kDyeMasterFile, std::string(reinterpret_cast<const char*>(d.data()), d.kLength)));
  std::string kind, unit, unitText;
  int16_t bottle = 0;
  float conc = 0, quantity = 0;
  // In g/l the bath counts and the goods weight of 5 does not: 2 g/l in 1000 ml is 2 g, and at 10
  // % that takes 20 g of stock. By goods weight it would be 2 x 5 / 10 = 1.
  rp::StockBottleChoice("AUX", 2, 5, 1000, kind, unit, unitText, bottle, conc, quantity);
  EXPECT_EQ(kind, "A");
  EXPECT_EQ(unit, "g/l");
  EXPECT_EQ(bottle, 44);
  EXPECT_FLOAT_EQ(quantity, 20);
  // An unknown code must overwrite the results of the call before: bottle -999 and quantity 0.
  rp::StockBottleChoice("NONE", 2, 5, 1000, kind, unit, unitText, bottle, conc, quantity);
  EXPECT_EQ(bottle, -999);
  EXPECT_EQ(quantity, 0);
}

TEST_F(Robot, PositionTableOfTwoRowsAndACircle) {
  Param(29, "25");
  Param(30, "50");
  Param(31, "100");
  Param(32, "125");
  Param(33, "200");
  Param(34, "1000", "2000");
  Param(35, "3000", "2000");
  Param(36, "12", "12");
  Param(37, "40", "20");
  Param(53, "10", "10");
  std::string why;
  ASSERT_TRUE(rp::BuildPositionTable(why)) << why;
  auto at = [](int16_t n) {
    double v = 0, s = 0;
    rp::ParameterValues(n, v, s);
    return std::pair<int, int>(static_cast<int>(v), static_cast<int>(s));
  };
  // Rack bottle n has entry 64 + n. Ten bottles make a row with steps of 50, so bottle 10 is at
  // 100 + 9 x 50 = 550; bottle 11 starts row 2, and entry 85 is past the last of the 20.
  EXPECT_EQ(at(65), std::make_pair(100, 200));
  EXPECT_EQ(at(74), std::make_pair(550, 200));
  EXPECT_EQ(at(75), std::make_pair(125, 250));
  EXPECT_EQ(at(84), std::make_pair(575, 250));
  EXPECT_EQ(at(85), std::make_pair(0, 0));
  // R = 40 mm x 2 pulses/mm = 80: seat 1 above the centre, seat 4 to its right.
  EXPECT_EQ(at(321), std::make_pair(1000, 1920));
  // Twelve seats are 30 degrees apart, so seat 4 is a quarter turn from seat 1. Turntable 2 starts
  // at entry 577 round its own centre: 2000 - 80 = 1920.
  EXPECT_EQ(at(324), std::make_pair(1080, 2000));
  EXPECT_EQ(at(577), std::make_pair(3000, 1920));

  // Settings that give no table write nothing.
  Param(31, "999");
  Param(29, "0");
  EXPECT_FALSE(rp::BuildPositionTable(why));
  EXPECT_FALSE(why.empty());
  // Each bad setting is put right before the next one is tried, so that every refusal has a single
  // cause.
  Param(29, "25");
  Param(36, "0", "12");
  EXPECT_FALSE(rp::BuildPositionTable(why));
  Param(36, "12", "12");
  Param(54, "60", "60");
  EXPECT_FALSE(rp::BuildPositionTable(why));
  // Parameter 31 is still 999, so a table written by any of the refused calls would show 999 here
  // instead of 100.
  EXPECT_EQ(at(65), std::make_pair(100, 200));
}
