#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <string>
#include <vector>

#include "platform/text/text.h"

using namespace text;

TEST(Cp950, RoundTripAndFallback) {
  EXPECT_EQ(ToCp950("測試a"), "\xb4\xfa\xb8\xd5" "a");
  EXPECT_EQ(FromCp950("\xb4\xfa\xb8\xd5" "a"), "測試a");
  EXPECT_EQ(FromCp950("a\xb4"), "a?");           // lead byte cut off at the end
  EXPECT_EQ(ToCp950("a\xf0\x9f\x98\x80" "b"), "a?b");  // no CP950 code for this character
}

TEST(Cp950, CutNeverSplitsADoubleByteCharacter) {
  std::string b = ToCp950("a測試");  // 1 + 2 + 2 bytes
  EXPECT_EQ(CutCp950(b, 5), b);
  EXPECT_EQ(CutCp950(b, 4), ToCp950("a測"));
  EXPECT_EQ(CutCp950(b, 3), ToCp950("a測"));
  EXPECT_EQ(CutCp950(b, 2), "a");
  EXPECT_EQ(CutCp950(b, 0), "");
}

TEST(Field, PutCutsAtBoundaryAndPads) {
  struct Case {
    const char* in;
    size_t width;
    const char* bytes;
  } cases[] = {
      {"測試ab", 3, "\xb4\xfa "},                  // second character would straddle the end
      {"測試ab", 4, "\xb4\xfa\xb8\xd5"},
      {"測試ab", 5, "\xb4\xfa\xb8\xd5" "a"},
      {"a測", 2, "a "},
      {"", 3, "   "},
      {"abcdef", 4, "abcd"},
  };
  for (const auto& c : cases) {
    uint8_t rec[12];
    std::memset(rec, 'X', sizeof rec);
    PutField(rec, 2, c.width, c.in);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rec) + 1, c.width), c.bytes) << c.in << " " << c.width;
    EXPECT_EQ(rec[0], 'X');
    EXPECT_EQ(rec[1 + c.width], 'X') << "wrote past the field";
  }
  uint8_t rec[8];
  PutField(rec, 1, 8, "測a");
  EXPECT_EQ(GetField(rec, 1, 8), "測a     ");  // trailing blanks kept
  EXPECT_EQ(GetField(rec, 1, 2), "測");
}

TEST(Field, BinaryLittleEndian) {
  uint8_t rec[16] = {};
  PutI16(rec, 1, -2);
  EXPECT_EQ(rec[0], 0xFE);
  EXPECT_EQ(rec[1], 0xFF);
  PutI16(rec, 3, 0x0102);
  EXPECT_EQ(rec[2], 0x02);
  EXPECT_EQ(GetI16(rec, 3), 0x0102);
  PutI32(rec, 5, 123456789);
  EXPECT_EQ(GetI32(rec, 5), 123456789);
  PutF32(rec, 9, 1.5f);
  EXPECT_EQ(GetF32(rec, 9), 1.5f);
  PutF64(rec, 9, -2.25);
  EXPECT_EQ(GetF64(rec, 9), -2.25);
}

TEST(Strings, AscChrAndLengths) {
  EXPECT_EQ(Asc("測"), 0xb4 * 256 + 0xfa - 65536);
  EXPECT_LT(Asc("測試"), 0);
  EXPECT_EQ(Asc("A測"), 65);
  EXPECT_EQ(Asc(""), 0);
  EXPECT_EQ(Chr(Asc("試")), "試");
  EXPECT_EQ(Chr(65), "A");
  EXPECT_EQ(Len("測a"), 2u);
  EXPECT_EQ(LenB("測a"), 3u);
  EXPECT_EQ(Mid("測試ab", 2, 2), "試a");
  EXPECT_EQ(Mid("測試ab", 3), "ab");
  EXPECT_EQ(Mid("ab", 5, 2), "");
  EXPECT_EQ(Left("測試ab", 1), "測");
  EXPECT_EQ(Right("測試ab", 3), "試ab");
  EXPECT_EQ(Right("ab", 5), "ab");
  EXPECT_EQ(Trim("  a b  "), "a b");
  EXPECT_EQ(LTrim("  a "), "a ");
  EXPECT_EQ(RTrim("  a "), "  a");
  EXPECT_EQ(UCase("abz測é"), "ABZ測é");
  EXPECT_EQ(PadRight("測", 3), "測  ");
  EXPECT_EQ(PadRight("abcd", 2), "ab");
}

// A byte of 0x80 or more anywhere in the field, in the words read whole or in the bytes after
// them, makes it no plain ASCII; the bytes around the field are not looked at.
TEST(Strings, SingleBytesLooksAtEveryByteOfTheFieldOnly) {
  for (size_t n = 0; n <= 20; ++n) {
    std::vector<unsigned char> b(n + 2, 'a');
    b[0] = b[n + 1] = 0xb4;  // outside the field
    EXPECT_TRUE(SingleBytes(b.data() + 1, n)) << n;
    for (size_t at = 0; at < n; ++at)
      for (unsigned char high : {0x80, 0xa4, 0xff}) {
        b[at + 1] = high;
        EXPECT_FALSE(SingleBytes(b.data() + 1, n)) << n << " " << at;
        b[at + 1] = 0x7f;
        EXPECT_TRUE(SingleBytes(b.data() + 1, n)) << n << " " << at;
      }
  }
}

TEST(Numbers, Val) {
  struct Case {
    const char* in;
    double v;
  } cases[] = {
      {"1.5kg", 1.5}, {" -2", -2},     {"abc", 0},        {"", 0},          {"   ", 0},
      {"12 34", 1234}, {" 3.25  ", 3.25}, {".5", 0.5},   {"-.5x", -0.5},  {"+7", 7},
      {"1.2.3", 1.2}, {"0012.50000", 12.5}, {"1e3", 1000}, {"2E-1", 0.2}, {"1e", 1},
      {"3D", 3},      {"-", 0},         {"12-3", 12},     {"測1", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(Val(c.in), c.v) << "'" << c.in << "'";
}

// Val gives exactly the double strtod gives for the same digits, on both sides of the
// 15-digit bound, with leading and trailing zeros, signs and blanks.
TEST(Numbers, ValIsExactlyStrtod) {
  const char* cases[] = {"0.1",       "0.3",        "1.49",        "0001.50000",       "-0.0",
                         "123456789012345", "1234567890123456", "0.000000000000000000001",
                         "99999999999999.9", "9007199254740993", "3.14159265358979", "-42.4200",
                         "00000000000000000000017.5", "1.00000000000000000000001", "8.589973e9"};
  for (const char* c : cases) {
    const double a = Val(c), b = std::strtod(c, nullptr);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << c << ": " << a << " vs " << b;
  }
  // Every amount of a record's field form, 0000.00000 .. with random digits.
  uint32_t seed = 12345;
  for (int n = 0; n < 20000; ++n) {
    seed = seed * 1103515245u + 12345u;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%u.%0*u", (seed >> 3) % 5 == 0 ? "-" : "", (seed >> 8) % 100000,
                  static_cast<int>(1 + seed % 9), (seed >> 4) % 1000000000u);
    const double a = Val(buf), b = std::strtod(buf, nullptr);
    ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << buf;
  }
}

TEST(Numbers, BasicRoundingHalvesToEven) {
  struct Case {
    double in;
    int ci;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {2.4999, 2},
               {2.51, 3}, {40000, 32767}, {-40000, -32768}};
  for (const auto& c : cases) EXPECT_EQ(CInt(c.in), c.ci) << c.in;
  EXPECT_EQ(CLng(2.5), 2);
  EXPECT_EQ(CLng(70000.5), 70000);
  EXPECT_EQ(CLng(70001.5), 70002);
  EXPECT_DOUBLE_EQ(Round(2.5), 2);
  EXPECT_DOUBLE_EQ(Round(3.5), 4);
  EXPECT_DOUBLE_EQ(Round(0.125, 2), 0.12);
  EXPECT_DOUBLE_EQ(Round(0.375, 2), 0.38);
  EXPECT_DOUBLE_EQ(Round(1.23456, 3), 1.235);
}

// The sign read from the characters is the sign of the value Val converts.
TEST(Numbers, ValSignIsTheSignOfVal) {
  const char* fields[] = {"", "   ", "0", "0000.00000", "0001.00000", "  -1.5", "- 5", "+0", "+3", ".", ".05",
                          "-.0", "0.0.5", "1.5.3", "12abc", "abc", "-", "+-5", "1 2", "0 0 1", "\t7\r", "1e5",
                          "0e5", "-2E3", "1d-400", "1e-400", "1E-50", "-1E-50", "1E50", "0.00000001",
                          "-0.00000001", "00-1", "5-", "          ", "        \t -3", "         1",
                          "    1.5000", "                -0.5", "        x1", "                 ", "       -  "};
  for (const char* f : fields) {
    const double v = Val(f);
    const float single = static_cast<float>(v);
    EXPECT_EQ(ValSign(f), v > 0 ? 1 : v < 0 ? -1 : 0) << "'" << f << "'";
    EXPECT_EQ(ValSign(f, true), single > 0 ? 1 : single < 0 ? -1 : 0) << "'" << f << "' as a Single";
  }
}

TEST(Numbers, FormatMasks) {
  struct Case {
    double v;
    const char* mask;
    const char* out;
  } cases[] = {
      // "0000.00000"
      {12.3456789, "0000.00000", "0012.34568"},
      {0, "0000.00000", "0000.00000"},
      {-1.5, "0000.00000", "-0001.50000"},
      {12345.6, "0000.00000", "12345.60000"},
      // "##0.0###"
      {0, "##0.0###", "0.0"},
      {1.5, "##0.0###", "1.5"},
      {34.1325, "##0.0###", "34.1325"},
      {1.23456, "##0.0###", "1.2346"},
      {100, "##0.0###", "100.0"},
      {1234.5, "##0.0###", "1234.5"},
      {-0.00001, "##0.0###", "0.0"},  // rounds to zero: no minus sign
      // "#0.0#"
      {0.125, "#0.0#", "0.13"},  // exact tie: away from zero
      {-0.125, "#0.0#", "-0.13"},
      {34.1325, "#0.0#", "34.13"},
      {5, "#0.0#", "5.0"},
      {2.675, "#0.0#", "2.67"},  // the double lies below the tie
      // "###0"
      {2.5, "###0", "3"},
      {-2.5, "###0", "-3"},
      {0.4, "###0", "0"},
      {12345.6, "###0", "12346"},
      // "000.00"
      {0.125, "000.00", "000.13"},
      {34.1325, "000.00", "034.13"},
      {999.995, "000.00", "1000.00"},
      {1.005, "000.00", "001.00"},
      // "0000000000"
      {123, "0000000000", "0000000123"},
      {0.5, "0000000000", "0000000001"},
      // "##"
      {0, "##", ""},
      {0.4, "##", ""},
      {5, "##", "5"},
      {123, "##", "123"},
      // "0.0"
      {0.05, "0.0", "0.1"},
      {0.25, "0.0", "0.3"},
      {0.35, "0.0", "0.3"},  // 0.35 is held as 0.34999...
      {-0.25, "0.0", "-0.3"},
      // others
      {34.1325, "0.000", "34.133"},  // the double lies just above the tie
      {0.125, "0.00", "0.13"},
      {5, "#.##", "5."},
      {0.5, "#.##", ".5"},
      {7, "00", "07"},
      {1234567, "#,##0", "1,234,567"},
      {0.256, "0.0%", "25.6%"},
      {3, "0\"kg\"", "3kg"},
      {-3, "0;(0)", "(3)"},
      {0, "0.0;-0.0;\"zero\"", "zero"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.v, c.mask), c.out) << c.v << " '" << c.mask << "'";
}

// A mask of placeholders alone takes a short road; a mask with an empty second section takes
// the general one with the same meaning: both give the same text for every value.
TEST(Numbers, PlainMasksFormatAsTheGeneralRoad) {
  const char* masks[] = {"0", "##", "###0", "#0", "00", ".", "#.##", ".00", "0.0", "#0.0#", "##0.0###",
                         "#0.00000", "0000.00000", "0000000000", "000.00", "0.#####"};
  std::vector<double> values = {0, -0.0, 0.5, -0.5, 0.125, -0.125, 2.675, 999.995, 1e15, -1e15, 1e-7, 123456789.987654321};
  uint64_t x = 88172645463325252ull;
  for (int i = 0; i < 4000; ++i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    const double unit = static_cast<double>(x >> 11) / 9007199254740992.0;
    values.push_back((unit - 0.5) * std::pow(10.0, static_cast<int>(x % 12) - 4));
    values.push_back(static_cast<float>(values.back()));
    values.push_back(std::round(values.back() * 1000) / 1000 + 0.0005);  // near the ties
  }
  for (const char* m : masks)
    for (double v : values) ASSERT_EQ(Format(v, m), Format(v, std::string(m) + ";")) << v << " '" << m << "'";
}

// Rounded to whole numbers, every value gives the digits of the exact binary value rounded
// half away from zero (to_chars rounds the same but for exact halves), also for halves and
// the neighbours of halves, at the largest whole numbers a double holds exactly and beyond.
TEST(Numbers, WholeNumberRoundingIsThatOfTheExactValue) {
  std::vector<double> values = {0, 0.5, 1.5, 2.5, 0.49999999999999994, 0.5000000000000001, 1e15, 4503599627370495.5,
                                4503599627370496.0, 9007199254740993.0, 1e17, 123456789012.49999};
  uint64_t x = 2463534242ull;
  for (int i = 0; i < 3000; ++i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    const double unit = static_cast<double>(x >> 11) / 9007199254740992.0;
    const double v = unit * std::pow(10.0, static_cast<int>(x % 18) - 2);
    values.push_back(v);
    values.push_back(std::floor(v) + 0.5);
    values.push_back(std::nextafter(std::floor(v) + 0.5, 0.0));
  }
  for (double v : values) {
    char buf[400];
    const double frac = v - std::trunc(v);
    std::string want;
    if (frac == 0.5) {
      want = std::to_string(static_cast<long long>(std::trunc(v)) + 1);
    } else {
      const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 0);
      want.assign(buf, r.ptr);
    }
    for (const std::string& w : {want, "-" + want}) {
      const double signedV = w[0] == '-' ? -v : v;
      const std::string shown = w == "-0" ? "0" : w;  // a value rounded to zero has no sign
      ASSERT_EQ(Format(signedV, "0"), shown) << std::setprecision(17) << signedV;
      if (frac == 0) {
        ASSERT_EQ(Format(signedV, "0.00"), shown + ".00") << std::setprecision(17) << signedV;
      }
    }
  }
}

TEST(Numbers, FormatWithoutMaskAndOddValues) {
  EXPECT_EQ(Format(12.5, ""), "12.5");
  EXPECT_EQ(Format(0.5, ""), "0.5");
  EXPECT_EQ(Format(1.0 / 0.0, "0.00"), "Inf");
  EXPECT_EQ(Format(std::nan(""), "0.00"), "NaN");
  EXPECT_EQ(Format(1e20, "0"), "100000000000000000000");
  // A per-cent mask takes a huge value past the range: shown, never read past a buffer.
  EXPECT_EQ(Format(1e307, "0.00000%"), "Inf");
  EXPECT_EQ(Format(-1e307, "##0.0%"), "-Inf");
  EXPECT_EQ(Format(1e300, "0%").size(), 304u);  // 303 digits and the sign
}

TEST(Numbers, FormatOfSingleUsesTheValueTheSingleHolds) {
  float f = 34.1325f;  // held as 34.13249969..., below the tie the Double lies above
  EXPECT_EQ(Format(f, "0.000"), "34.132");
  EXPECT_EQ(Format(f, "##0.0###"), "34.1325");
  float g = 0.125f;
  EXPECT_EQ(Format(g, "#0.0#"), "0.13");
  float h = 2.675f;  // held as 2.6749999523...
  EXPECT_EQ(Format(h, "0.00"), "2.67");
}

TEST(Numbers, Str) {
  EXPECT_EQ(Str(0.5), " .5");
  EXPECT_EQ(Str(-0.5), "-.5");
  EXPECT_EQ(Str(-2), "-2");
  EXPECT_EQ(Str(12.25), " 12.25");
  EXPECT_EQ(Str(0), " 0");
  EXPECT_EQ(StrSingle(34.1325f), " 34.1325");
  EXPECT_EQ(Str(34.1325f), " 34.1324996948242");
}

TEST(Clock, StampsAndCalendar) {
  DateTime t{2024, 3, 7, 9, 5, 42, 250};
  SetClock([t] { return t; });
  EXPECT_EQ(StampCompact(Now()), "202403070905");
  EXPECT_EQ(StampSlashed(Now()), "2024/03/07/09/05");
  EXPECT_EQ(Yymm(Now()), "2403");
  EXPECT_EQ(Yyyymm(Now()), "202403");
  EXPECT_DOUBLE_EQ(Timer(), 9 * 3600 + 5 * 60 + 42.25);
  ResetClock();
  DateTime n = Now();
  EXPECT_GE(n.year, 2020);

  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(2023, 2), 28);
  EXPECT_EQ(DaysInMonth(2023, 12), 31);
  EXPECT_EQ(DayNumber(1900, 1, 1), 0);
  EXPECT_EQ(DayNumber(1900, 3, 1), 59);
  EXPECT_EQ(DayNumber(2000, 3, 1) - DayNumber(2000, 2, 28), 2);
  EXPECT_EQ(MinutesBetween({2023, 12, 31, 23, 50}, {2024, 1, 1, 0, 10}), 20);
  EXPECT_EQ(MinutesBetween({2024, 1, 1, 0, 10}, {2023, 12, 31, 23, 50}), -20);
}
