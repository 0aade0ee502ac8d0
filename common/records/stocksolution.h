// StockSolutionRecord: 80 bytes per stock bottle of the stock-solution table ("ADD20.DAT"):
// the preparation entries and results, the preparation stamp YYYY/MM/DD/HH/MM, and two
// blocks that are carried through unchanged.
#pragma once
#include <cstdint>

#include "common/records/fixedrecord.h"

namespace records {

struct StockSolutionRecord : FixedRecord<80> {
  static constexpr size_t kStamp = 21, kStampW = 20;

  // A blank record: numbers 0, stamp of 20 blanks, bytes 41-80 zero.
  StockSolutionRecord() { Blank(kStamp, kStampW); }

  int16_t Entry1() const { return I16(1); }
  void SetEntry1(int16_t v) { SetI16(1, v); }
  float Entry2() const { return F32(3); }
  void SetEntry2(float v) { SetF32(3, v); }
  float Entry3() const { return F32(7); }          // target concentration, per cent
  void SetEntry3(float v) { SetF32(7, v); }
  int16_t Entry4() const { return I16(11); }
  void SetEntry4(int16_t v) { SetI16(11, v); }
  float ActualConcentration() const { return F32(13); }
  void SetActualConcentration(float v) { SetF32(13, v); }
  float Deviation() const { return F32(17); }
  void SetDeviation(float v) { SetF32(17, v); }
  std::string Stamp() const { return Text(kStamp, kStampW); }
  void SetStamp(std::string_view v) { SetText(kStamp, kStampW, v); }

  // Hours on the real calendar (leap days counted) from 1 Jan 1900 0:00 to the given
  // date and hour. Months outside 1..12 carry into the year.
  static int64_t HourCount(int64_t year, int64_t month, int64_t day, int64_t hour) {
    int64_t m0 = month - 1;
    int64_t y = year + (m0 >= 0 ? m0 / 12 : -((11 - m0) / 12));
    int64_t m = m0 - 12 * (y - year) + 1;  // 1..12
    // days from civil (proleptic Gregorian), relative to 1900-01-01
    auto days = [](int64_t yy, int64_t mm) {
      yy -= mm <= 2 ? 1 : 0;
      int64_t era = (yy >= 0 ? yy : yy - 399) / 400;
      int64_t yoe = yy - era * 400;
      int64_t doy = (153 * (mm + (mm > 2 ? -3 : 9)) + 2) / 5;
      int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
      return era * 146097 + doe - 693901;  // 693901 = days from 0000-03-01 to 1900-01-01
    };
    return (days(y, m) + (day - 1)) * 24 + hour;
  }

  // Age in hours of the solution at `now`: the whole hours between the stamp and now, capped
  // at 999, plus the difference of the minutes. A blank stamp reads as year 0 and so gives 999;
  // a stamp later than now gives a negative age.
  // A stamp whose fields are not plain digits ("9e99", "1D90", "-1") counts as invalid and
  // gives 999 as a blank one does.
  float AgeHours(const text::DateTime& now) const {
    std::string s = Raw(kStamp, kStampW);
    bool valid = true;
    auto v = [&](size_t pos, size_t n) -> int64_t {
      std::string f = text::Trim(s.substr(pos - 1, n));
      for (char c : f)
        if (c < '0' || c > '9') valid = false;
      int64_t r = 0;
      if (valid)
        for (char c : f) r = r * 10 + (c - '0');
      return r;
    };
    int64_t year = v(1, 4), month = v(6, 2), day = v(9, 2), hour = v(12, 2), minute = v(15, 2);
    if (!valid) return 999.0f;
    int64_t d = HourCount(now.year, now.month, now.day, now.hour) - HourCount(year, month, day, hour);
    if (d > 999) return 999.0f;
    return static_cast<float>(static_cast<double>(d) + static_cast<double>(now.minute - minute) / 60.0);
  }
};

}  // namespace records
