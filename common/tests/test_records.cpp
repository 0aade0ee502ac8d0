// Each record format written through its accessors and read back by an independent reader
// that takes the fields straight from the byte positions of the format tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/records/dyemaster.h"
#include "common/records/history.h"
#include "common/records/jobrecord.h"
#include "common/records/machineparam.h"
#include "common/records/message.h"
#include "common/records/printlayout.h"
#include "common/records/recipesheet.h"
#include "common/records/stocksolution.h"

namespace {

// Built from an iterator pair, so zero bytes inside a record are copied too instead of ending the
// string. The result is a snapshot: after another setter it must be taken again.
template <class R>
std::string B(const R& r) { return std::string(r.bytes.begin(), r.bytes.end()); }
// Field at 1-based position and width, as bytes.
std::string F(const std::string& b, size_t pos, size_t w) { return b.substr(pos - 1, w); }
// Puts the value together from its low byte at pos and high byte at pos + 1, whatever the host's
// byte order. The uint8_t casts stop a byte of 80 hex or more from being sign-extended over the
// other one: FE FF gives FFFE, which is -2.
int16_t I16(const std::string& b, size_t pos) {
  return static_cast<int16_t>(static_cast<uint8_t>(b[pos - 1]) | (static_cast<uint8_t>(b[pos]) << 8));
}
// Starts at the highest byte, pos + 3, and shifts it up as the lower ones follow, so the field is
// read as little-endian on every host.
int32_t I32(const std::string& b, size_t pos) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[pos - 1 + static_cast<size_t>(i)]);
  return static_cast<int32_t>(v);
}
// Copies the four bytes as a bit pattern; a cast from the integer would convert its value instead.
float F32(const std::string& b, size_t pos) {
  uint32_t v = static_cast<uint32_t>(I32(b, pos));
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}
// The text must not be longer than w: the subtraction is unsigned and would wrap to a huge count.
// Widths count bytes, so Chinese text has to be converted to code page 950 before it is padded.
std::string Pad(const std::string& s, size_t w) { return s + std::string(w - s.size(), ' '); }

}  // namespace

// Setting the first and the last entry of an array pins both its start and its stride: component
// codes are 20 wide from 61, so entry 15 is at 61 + 14 * 20 = 341, and amounts are 10 wide from
// 361, so entry 15 is at 501.
TEST(Records, JobRecordLayout) {
  records::JobRecord j;
  j.SetJobCode("JOB1");
  j.SetMaterial("COTTON");
  j.SetComponentCode(1, "RED");
  j.SetComponentCode(15, "BLUE");
  j.SetAmount(1, "0001.50000");
  j.SetAmount(15, "0002.00000");
  j.SetActualAmount(15, "0000000000");
  j.SetResultText("2403000012");
  j.SetCupNumber("0000000007");
  j.SetUnitFlag(1, "%");
  j.SetUnitFlag(15, "g");
  j.SetKindFlag(1, "D");
  j.SetKindFlag(15, "A");
  j.SetSaveStamp("202403051030");
  j.SetPath("c:\\veskexe\\dat\\ad001.dat");
  j.SetVolume("100");
  j.SetLiquorRatio("0010.00000");
  j.SetGoodsWeight("0005.00000");
  j.SetTotalBath("0050.00000");
  j.SetReturnRecord("0000001981");
  j.SetTechnician("LEE");
  j.SetStatus("-99999");
  j.SetVersion("3");
  j.SetBottleChoice(2, "4");
  j.SetDispatchVersion("3");
  std::string b = B(j);
  ASSERT_EQ(b.size(), 872u);
  EXPECT_EQ(F(b, 1, 30), Pad("JOB1", 30));
  EXPECT_EQ(F(b, 31, 30), Pad("COTTON", 30));
  EXPECT_EQ(F(b, 61, 20), Pad("RED", 20));
  EXPECT_EQ(F(b, 341, 20), Pad("BLUE", 20));
  EXPECT_EQ(F(b, 361, 10), "0001.50000");
  EXPECT_EQ(F(b, 501, 10), "0002.00000");
  EXPECT_EQ(F(b, 651, 10), "0000000000");
  EXPECT_EQ(F(b, 661, 10), "2403000012");
  EXPECT_EQ(F(b, 671, 10), "0000000007");
  EXPECT_EQ(F(b, 681, 1), "%");
  EXPECT_EQ(F(b, 695, 1), "g");
  EXPECT_EQ(F(b, 696, 1), "D");
  EXPECT_EQ(F(b, 710, 1), "A");
  EXPECT_EQ(F(b, 711, 20), Pad("202403051030", 20));
  EXPECT_EQ(F(b, 731, 40), Pad("c:\\veskexe\\dat\\ad001.dat", 40));
  EXPECT_EQ(F(b, 771, 10), Pad("100", 10));
  EXPECT_EQ(F(b, 781, 10), "0010.00000");
  EXPECT_EQ(F(b, 791, 10), "0005.00000");
  EXPECT_EQ(F(b, 801, 10), "0050.00000");
  EXPECT_EQ(F(b, 811, 10), "0000001981");
  EXPECT_EQ(F(b, 821, 20), Pad("LEE", 20));
  // The status field is 7 wide and the text has 6 characters, so one blank fills it up.
  EXPECT_EQ(F(b, 841, 7), "-99999 ");
  EXPECT_EQ(F(b, 848, 1), "3");
  EXPECT_EQ(F(b, 850, 1), "4");
  EXPECT_EQ(F(b, 864, 1), "3");
  EXPECT_EQ(F(b, 865, 6), "      ");
  EXPECT_EQ(F(b, 871, 2), "\r\n");
  // With false, the call blanks the recipe fields but keeps the result text and cup number (661 to
  // 680), the status and the liquor ratio.
  j.ClearRecipe(false);
  b = B(j);
  // 660 blanks, the 20 kept bytes and 50 blanks make up the 730 compared. The kept part is spliced
  // in from the record itself, so this line is about the blanks around it.
  EXPECT_EQ(F(b, 1, 730), std::string(660, ' ') + F(b, 661, 20) + std::string(50, ' '));
  EXPECT_EQ(F(b, 811, 30), std::string(30, ' '));
  EXPECT_EQ(F(b, 841, 7), "-99999 ");
  EXPECT_EQ(F(b, 781, 10), "0010.00000");
}

TEST(Records, JobRecordDoubleByteTextIsCutWhole) {
  records::JobRecord j;
  // 16 characters of two bytes: 32 bytes, cut to 30 without splitting a character
  j.SetJobCode("紅紅紅紅紅紅紅紅紅紅紅紅紅紅紅紅");
  std::string b = B(j);
  EXPECT_EQ(text::FromCp950(F(b, 1, 30)), "紅紅紅紅紅紅紅紅紅紅紅紅紅紅紅");
  EXPECT_EQ(F(b, 31, 1), " ");
  j.SetJobCode("A紅紅紅紅紅紅紅紅紅紅紅紅紅紅紅");  // 31 bytes: the last character goes
  b = B(j);
  // The A and 14 whole characters take 29 bytes. Half of the next character would fit in byte 30,
  // but a blank goes there instead.
  EXPECT_EQ(F(b, 30, 1), " ");
  // The getter returns the field at its full width, so the filling blank is part of the expected
  // text.
  EXPECT_EQ(j.JobCode(), "A紅紅紅紅紅紅紅紅紅紅紅紅紅紅 ");
}

TEST(Records, DyeMasterLayout) {
  records::DyeMasterRecord r;
  // A new dye record is all zero bytes, not blanks. The reserved ranges checked below therefore
  // still hold zeros after every setter has run.
  EXPECT_EQ(B(r), std::string(256, '\0'));
  r.SetCode("RD-01");
  for (int s = 1; s <= 6; ++s) {
    r.SetConcentration(s, 10.0f * s);
    r.SetBottle(s, static_cast<int16_t>(100 + s));
  }
  r.SetValidity("48");
  r.SetKind("D");
  r.SetUnit("%");
  r.SetLimit("5");
  r.SetName("紅色染料");
  r.SetHac("2.5");
  r.SetPrice("120");
  r.SetSaveTime("10:30:00");
  r.SetCalculationKind("A");
  std::string b = B(r);
  EXPECT_EQ(F(b, 1, 12), Pad("RD-01", 12));
  // Steps 1 to 4 lie together, concentrations from 13 and bottles from 29. Steps 5 and 6 are
  // stored apart, from 219 and 227, so an accessor cannot use one stride for all six.
  for (int s = 1; s <= 4; ++s) {
    EXPECT_EQ(F32(b, 13 + 4 * (s - 1)), 10.0f * s);
    EXPECT_EQ(I16(b, 29 + 2 * (s - 1)), 100 + s);
  }
  EXPECT_EQ(F32(b, 219), 50.0f);
  EXPECT_EQ(F32(b, 223), 60.0f);
  EXPECT_EQ(I16(b, 227), 105);
  EXPECT_EQ(I16(b, 229), 106);
  EXPECT_EQ(F(b, 37, 4), "48  ");
  EXPECT_EQ(F(b, 41, 1), "D");
  EXPECT_EQ(F(b, 42, 3), "%  ");
  EXPECT_EQ(F(b, 45, 90), std::string(90, '\0'));  // reserved, left as they were
  EXPECT_EQ(F(b, 135, 8), Pad("5", 8));
  // Four characters become 8 bytes in code page 950, followed by 42 blanks.
  EXPECT_EQ(F(b, 143, 50), Pad(text::ToCp950("紅色染料"), 50));
  EXPECT_EQ(F(b, 193, 8), Pad("2.5", 8));
  EXPECT_EQ(F(b, 201, 8), Pad("120", 8));
  EXPECT_EQ(F(b, 209, 10), Pad("10:30:00", 10));
  EXPECT_EQ(F(b, 231, 1), "A");
  EXPECT_EQ(F(b, 232, 25), std::string(25, '\0'));
}

TEST(Records, MessageAndCatalogueLayout) {
  records::MessageRecord m;
  m.SetText80("開始 Start");
  m.SetNumber(-2);
  std::string b = B(m);
  ASSERT_EQ(b.size(), 82u);
  EXPECT_EQ(F(b, 1, 80), Pad(text::ToCp950("開始 Start"), 80));
  EXPECT_EQ(I16(b, 81), -2);
  records::CatalogueTextRecord c;
  c.SetText60("Name");
  c.SetField2("12345");
  c.SetField3("2");
  c.SetField4("CODE");
  b = B(c);
  ASSERT_EQ(b.size(), 80u);
  EXPECT_EQ(F(b, 1, 60), Pad("Name", 60));
  EXPECT_EQ(F(b, 61, 5), "12345");
  EXPECT_EQ(F(b, 66, 5), "2    ");
  EXPECT_EQ(F(b, 71, 10), Pad("CODE", 10));
}

TEST(Records, RecipeSheetLayout) {
  records::RecipeSheetRecord r;
  // Marks each field with a letter from its number: 1 gives B, 25 gives Z, 26 gives A.
  // Neighbouring fields always differ, so a field written one place off shows up.
  for (int n = 1; n <= 28; ++n) r.SetField(n, std::string(1, static_cast<char>('A' + (n % 26))));
  r.SetComponentCode(15, "C15");
  r.SetAmount(2, "0001.00000");
  r.SetUnit(15, "g/l");
  r.SetKind(15, "A");
  // Must follow the loop: fields 11 to 15 are the year, month, day, hour and minute at 606 to 617,
  // and the stamp overwrites their letters.
  r.SetStamp(2024, 3, 5, 9, 7);
  r.SetCrLf();
  std::string b = B(r);
  ASSERT_EQ(b.size(), 832u);
  // Start positions indexed by field number; the leading 0 is a filler so that field 1 is pos[1].
  const size_t pos[] = {0, 1, 31, 61, 361, 511, 556, 571, 574, 579, 586, 606, 610, 612, 614,
                        616, 618, 622, 626, 630, 639, 655, 687, 697, 699, 705, 711, 741, 771};
  // Leaves out 3 to 6, the arrays of 15 entries checked by entry below, and 11 to 15, which the
  // stamp has overwritten.
  for (int n : {1, 2, 7, 8, 9, 10, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28})
    EXPECT_EQ(F(b, pos[n], 1), std::string(1, static_cast<char>('A' + (n % 26)))) << n;
  EXPECT_EQ(F(b, 341, 20), Pad("C15", 20));
  EXPECT_EQ(F(b, 371, 10), "0001.00000");
  EXPECT_EQ(F(b, 553, 3), "g/l");
  EXPECT_EQ(F(b, 570, 1), "A");
  EXPECT_EQ(F(b, 606, 12), "202403050907");
  EXPECT_EQ(F(b, 831, 2), "\r\n");
  // Field 1 is 30 wide: its single letter is followed by 29 blanks.
  EXPECT_EQ(F(b, 2, 29), std::string(29, ' '));
}

TEST(Records, DispenseHistoryLayout) {
  records::DispenseHistoryRecord h;
  h.SetJobCode("JOB-3");
  h.SetMaterial("M");
  h.SetComponentCode(15, "Y");
  h.SetAmount(15, "0000.12345");
  h.SetUnit(15, "g/l");
  h.SetKind(15, "A");
  h.SetLiquorRatio("010");
  h.SetGoodsWeight("05.00");
  h.SetTotalBath("0050.00");
  h.SetText20("T20");
  // A bottle is kept in one byte as its number plus 20, so 55 is stored as 75 and the getter takes
  // the 20 off again.
  h.SetBottleOfLine(1, 55);
  h.SetBottleOfLine(2, 130);  // code 150: above 140 gives 0
  text::DateTime t;
  t.year = 2024; t.month = 3; t.day = 5; t.hour = 14; t.minute = 7;
  h.Stamp(t);
  std::string b = B(h);
  ASSERT_EQ(b.size(), 640u);
  EXPECT_EQ(F(b, 1, 30), Pad("JOB-3", 30));
  EXPECT_EQ(F(b, 31, 30), Pad("M", 30));
  EXPECT_EQ(F(b, 341, 20), Pad("Y", 20));
  EXPECT_EQ(F(b, 501, 10), "0000.12345");
  EXPECT_EQ(F(b, 553, 3), "g/l");
  EXPECT_EQ(F(b, 570, 1), "A");
  EXPECT_EQ(F(b, 571, 3), "010");
  EXPECT_EQ(F(b, 574, 5), "05.00");
  EXPECT_EQ(F(b, 579, 7), "0050.00");
  EXPECT_EQ(F(b, 586, 20), Pad("T20", 20));
  EXPECT_EQ(F(b, 606, 12), "202403051407");
  // These two indexes count from 0: b[617] is position 618, right behind the 12-character stamp.
  EXPECT_EQ(static_cast<uint8_t>(b[617]), 75);
  EXPECT_EQ(static_cast<uint8_t>(b[618]), 0);
  EXPECT_EQ(h.BottleOfLine(1), 55);
  EXPECT_EQ(F(b, 639, 2), "\r\n");

  records::DispenseHistoryAmountsRecord a;
  a.SetOrderedAmount(1, 1.25f);
  a.SetOrderedAmount(15, 7.5f);
  b = B(a);
  EXPECT_EQ(F32(b, 1), 1.25f);
  EXPECT_EQ(F32(b, 57), 7.5f);

  // Targets and weighed values are two runs of 15 two-byte integers, from 1 and from 31, in
  // hundredths of a gram. Entry 15 of the second run is at 31 + 14 * 2 = 59.
  records::DispenseHistoryWeightsRecord w;
  w.SetTarget(1, 1234);
  w.SetTarget(15, -5);
  w.SetWeighed(1, 1230);
  w.SetWeighed(15, records::DispenseHistoryWeightsRecord::Hundredths(400.0));
  b = B(w);
  EXPECT_EQ(I16(b, 1), 1234);
  EXPECT_EQ(I16(b, 29), -5);
  EXPECT_EQ(I16(b, 31), 1230);
  EXPECT_EQ(I16(b, 59), 32767);  // 400 g saturates instead of wrapping
  // 12.344 scales to 1234.4 and gives 1234. 327.67 is the largest weight a 16-bit integer can
  // hold, so it must still come through exactly.
  EXPECT_EQ(records::DispenseHistoryWeightsRecord::Hundredths(12.344), 1234);
  EXPECT_EQ(records::DispenseHistoryWeightsRecord::Hundredths(327.67), 32767);
}

TEST(Records, MachineParameterStockSolutionAndLayout) {
  records::MachineParameterRecord m;
  m.SetFirst("19200");
  m.SetSecond("E7");
  std::string b = B(m);
  // Comparing the whole record also fixes its size: two fields of 8 bytes and nothing after them.
  EXPECT_EQ(b, "19200   E7      ");

  records::StockSolutionRecord s;
  // Only the stamp at 21 to 40 starts as blanks; the numbers before it and the 40 bytes behind it
  // start as zeros.
  EXPECT_EQ(B(s), std::string(20, '\0') + std::string(20, ' ') + std::string(40, '\0'));
  s.SetEntry1(3);
  s.SetEntry2(1.5f);
  s.SetEntry3(2.0f);
  s.SetEntry4(95);
  s.SetActualConcentration(1.98f);
  s.SetDeviation(1.0f);
  s.SetStamp("2024/03/05/10/30");
  b = B(s);
  EXPECT_EQ(I16(b, 1), 3);
  EXPECT_EQ(F32(b, 3), 1.5f);
  EXPECT_EQ(F32(b, 7), 2.0f);
  EXPECT_EQ(I16(b, 11), 95);
  EXPECT_EQ(F32(b, 13), 1.98f);
  EXPECT_EQ(F32(b, 17), 1.0f);
  EXPECT_EQ(F(b, 21, 20), Pad("2024/03/05/10/30", 20));

  records::PrintLayoutRecord p;
  p.SetValue(1, -1);
  p.SetValue(50, 300);
  b = B(p);
  ASSERT_EQ(b.size(), 100u);
  // Value 50 is at 1 + 49 * 2 = 99, the last two of the 100 bytes.
  EXPECT_EQ(I16(b, 1), -1);
  EXPECT_EQ(I16(b, 99), 300);
}

TEST(Records, HourCountOnTheRealCalendar) {
  using S = records::StockSolutionRecord;
  // Hours are counted from the start of 1900. The differences below show whether 29 February
  // exists: 48 hours from 28 February to 1 March in 2024 and 2000, but 24 in 2023 and in 1900, a
  // century year not divisible by 400.
  EXPECT_EQ(S::HourCount(1900, 1, 1, 0), 0);
  EXPECT_EQ(S::HourCount(2024, 3, 1, 0) - S::HourCount(2024, 2, 28, 0), 48);
  EXPECT_EQ(S::HourCount(2023, 3, 1, 0) - S::HourCount(2023, 2, 28, 0), 24);
  EXPECT_EQ(S::HourCount(2000, 3, 1, 0) - S::HourCount(2000, 2, 28, 0), 48);
  EXPECT_EQ(S::HourCount(1900, 3, 1, 0) - S::HourCount(1900, 2, 28, 0), 24);
  EXPECT_EQ(S::HourCount(2024, 13, 1, 0), S::HourCount(2025, 1, 1, 0));  // month carries
}

// The age of a stock solution: stamps whose fields are not plain digits are invalid and read
// as old as a blank stamp (999 hours), never as a fresh solution.
TEST(Records, StockSolutionAgeOfOddStamps) {
  const text::DateTime now{2024, 3, 5, 12, 30, 0};
  // Each odd stamp spoils one field with text that a lenient number parser might accept: an
  // exponent letter e or D, a minus sign or an &H prefix. Minutes count as fractions of an hour,
  // so 12:00 seen from 12:30 is 0.5.
  struct Case {
    const char* stamp;
    float age;
  } cases[] = {
      {"2024/03/05/10/30", 2.0f},
      {"2024/03/05/12/00", 0.5f},
      {"", 999.0f},
      {"9e99/03/05/10/30", 999.0f},
      {"1D90/03/05/10/30", 999.0f},
      {"2024/9e/05/10/30", 999.0f},
      {"2024/03/1D/10/30", 999.0f},
      {"2024/03/05/-1/30", 999.0f},
      {"2024/03/05/10/&H", 999.0f},
  };
  for (const auto& c : cases) {
    records::StockSolutionRecord s;
    s.SetStamp(c.stamp);
    EXPECT_FLOAT_EQ(s.AgeHours(now), c.age) << c.stamp;
  }
}
