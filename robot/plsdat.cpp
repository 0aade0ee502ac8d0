/*
 * Moves single records between the robot's data files and one shared buffer per file, and does the
 * arithmetic that depends on them. An access function fills a short file where a size is fixed for
 * it, then answers a count or transfers one record. The next read of the same file replaces the
 * buffer, so a caller uses or copies its contents first. AxisCorrectedTarget relies on the
 * correction table having been loaded beforehand, while StockBottleChoice loads its own dye
 * record. BuildPositionTable reads and checks its settings before it writes the first point.
 */
#include "robot/plsdat.h"

#include <cmath>
#include <vector>

#include "common/plsdatfiles.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace robot::plsdat {

using files::RecordFile;
using plsdatfiles::Clip16;
using plsdatfiles::CountOf;
using plsdatfiles::ReadOrWrite;

namespace {

State g_state;

// A file with fewer than `below` records is brought up to `size` records of `fill`; the count
// found (or the size after filling) goes to `count`.
bool Fill(const RecordFile& f, long below, long size, const uint8_t* fill, long& count) {
  count = CountOf(f);
  if (count < 0) return false;
  // The threshold and the final size can differ: a recipe store of 99 records grows to 43224,
  // while one of 100 stays at 100.
  if (count < below) {
    if (!f.ExtendTo(size, fill)) return false;
    count = size;
  }
  return true;
}

// Record counts go back in the caller's record argument.
template <class Int>
void Put(Int& record, long n) {
  // Callers pass 16-bit or 32-bit record arguments; a count such as 43224 does not fit in 16 bits,
  // so only that case is clipped.
  if constexpr (sizeof(Int) == 2)
    record = Clip16(n);
  else
    record = static_cast<Int>(n);
}

}  // namespace

State& G() { return g_state; }
void Reset() { g_state = State{}; }

bool RecipeJobFile(int16_t operation, int32_t& record, int16_t selector) {
  RecordFile f(selector == 0 ? kJobFile : kRecipeStore, records::JobRecord::kLength);
  // New records are blank jobs (blanks and CR LF).
  const records::JobRecord blank;
  long count = 0;
  if (!Fill(f, 100, selector == 0 ? 100 : kRecipeStoreRecords, blank.data(), count)) return false;
  if (operation == 0) {
    Put(record, count);
    return true;
  }
  if (operation == 2) g_state.Job.SetCrLf();
  return ReadOrWrite(f, operation, record, g_state.Job, blank.data());
}

bool SlotOrderFile(int16_t operation, int32_t& record) {
  RecordFile f(kSlotOrderFile, records::SlotOrderRecord::kLength);
  const records::SlotOrderRecord zeros;
  long count = 0;
  if (!Fill(f, 100, kSlotOrderRecords, zeros.data(), count)) return false;
  if (operation == 0) {
    Put(record, count);
    return true;
  }
  return ReadOrWrite(f, operation, record, g_state.SlotOrder, zeros.data());
}

bool FixedBottleFile(int16_t operation, int16_t& record) {
  RecordFile f(kFixedBottleFile, records::FixedBottleRecord::kLength);
  if (!plsdatfiles::OpenCreate(kFixedBottleFile)) return false;
  if (operation == 0) {
    long n = CountOf(f);
    if (n < 0) return false;
    Put(record, n);
    return true;
  }
  return ReadOrWrite(f, operation, record, g_state.FixedBottles, plsdatfiles::Zeros<48>());
}

bool DyeRecordFile(int16_t operation, int16_t& record, std::string& key, float& concentration) {
  RecordFile f(kDyeMasterFile, records::DyeMasterRecord::kLength);
  if (!plsdatfiles::OpenCreate(kDyeMasterFile)) return false;
  const long count = CountOf(f);
  if (count < 0) return false;
  if (operation == 0) {
    Put(record, count);
    return true;
  }
  if (operation == 1) return ReadOrWrite(f, 1, record, g_state.Dye, plsdatfiles::Zeros<256>());
  // The search reads into a local record, so the shared dye buffer changes only on a match. No
  // match is still a success, with record 0; false means a read failed.
  if (operation == 6) {
    record = 0;
    for (long n = 1; n <= 264 && n <= count; ++n) {
      records::DyeMasterRecord r;
      if (!f.Read(n, r.data(), plsdatfiles::Zeros<256>())) return false;
      if (r.Code() == key) {
        g_state.Dye = r;
        record = static_cast<int16_t>(n);
        return true;
      }
    }
    return true;
  }
  if (operation == 8) {
    // The argument carries the bottle in and the dye record out, so the bottle is saved before the
    // argument is cleared.
    const int16_t bottle = record;
    record = 0;
    for (long n = 1; n <= 192; ++n) {
      records::DyeMasterRecord r;
      if (n <= count && !f.Read(n, r.data(), plsdatfiles::Zeros<256>())) return false;
      // Buffer and key follow each record examined, so after a miss they hold the last one and the
      // caller must test record for 0.
      g_state.Dye = r;
      key = text::Trim(r.Code());
      for (int s = 1; s <= 4; ++s) {
        // An entry needs a positive concentration and a positive bottle number; bottle 0 therefore
        // never matches an unused entry.
        if (r.Concentration(s) > 0 && r.Bottle(s) > 0 && r.Bottle(s) == bottle) {
          concentration = r.Concentration(s);
          record = static_cast<int16_t>(n);
          return true;
        }
      }
    }
    return true;
  }
  return true;
}

bool MachineParameterFile(int16_t operation, int16_t& record) {
  int16_t mode = operation;
  return plsdatfiles::MachineParameterFile(mode, record, g_state.MachineParameter);
}

records::MachineParameterRecord& MachineParameter() { return g_state.MachineParameter; }

void ParameterValues(int16_t n, double& value, double& second) {
  // Clearing both results first makes a failed read look like a parameter of 0. A successful call
  // replaces the shared MachineParameter buffer.
  value = second = 0;
  int16_t record = n;
  if (!MachineParameterFile(1, record)) return;
  value = text::Val(text::Trim(MachineParameter().First()));
  second = text::Val(text::Trim(MachineParameter().Second()));
}

bool MeteringCalibrationFile(int16_t operation, int16_t& record) {
  RecordFile f(kMeteringCalibrationFile, records::RobotMeteringCalibrationRecord::kLength);
  long count = 0;
  if (!Fill(f, 100, 100, plsdatfiles::Zeros<240>(), count)) return false;
  if (operation == 0) {
    Put(record, count);
    return true;
  }
  return ReadOrWrite(f, operation, record, g_state.Metering, plsdatfiles::Zeros<240>());
}

bool AxisCorrectionFile(int16_t operation, int16_t& record) {
  RecordFile f(kAxisCorrectionFile, records::RobotAxisCalibrationRecord::kLength);
  long count = 0;
  if (!Fill(f, 5, 5, plsdatfiles::Zeros<786>(), count)) return false;
  if (operation == 0) {
    Put(record, count);
    return true;
  }
  return ReadOrWrite(f, operation, record, g_state.AxisCorrection, plsdatfiles::Zeros<786>());
}

void AxisCorrectedTarget(int16_t axis, int16_t target, int16_t& result) {
  if (axis < 1 || axis > 12) {
    result = -99;
    return;
  }
  const auto& t = g_state.AxisCorrection;
  // Finds the first break point below the target, which relies on the distances falling from point
  // 1 to point 30. A target equal to a point moves on to the next one.
  int k = 0;
  for (int i = 1; i <= 30; ++i)
    if (target > t.Distance(i)) {
      k = i;
      break;
    }
  int32_t correction;
  // Above the first point its value applies unchanged; with k at 30, or 0 when no point lies below
  // the target, the last value does.
  if (k == 1) {
    correction = t.Value(axis, 1);
  } else if (k >= 2 && k <= 29) {
    // With points 200 and 100, corrections 4 and 2 and a target of 150, the correction is 2 + (4 -
    // 2) x 50 / 100 = 3 and the result 147.
    const double b0 = t.Distance(k - 1), b1 = t.Distance(k);
    const double v0 = t.Value(axis, k - 1), v1 = t.Value(axis, k);
    // Equal neighbouring break points cannot both lie around the target; guard the division.
    correction = b0 == b1 ? static_cast<int32_t>(v1) : text::CLng(v1 + (v0 - v1) * (target - b1) / (b0 - b1));
  } else {
    correction = t.Value(axis, 30);
  }
  result = static_cast<int16_t>(target - correction);
}

void StockAmount(int16_t mode, float base, float concentration, float amount, float& dye, float& solution) {
  int16_t m = mode;
  plsdatfiles::StockAmount(m, base, concentration, amount, dye, solution);
}

void StockBottleChoice(const std::string& code, float amount, float goodsWeight, float totalBath, std::string& kind,
                       std::string& unit, std::string& unitText, int16_t& bottle, float& concentration,
                       float& quantity) {
  // The outputs get their "none" values before the lookup, so an unknown code or a failed read
  // returns bottle -999 and quantity 0.
  kind.clear();
  unit.clear();
  unitText.clear();
  bottle = -999;
  concentration = 0;
  quantity = 0;
  // The lookup compares the full stored code, so the trimmed code is padded back to 12 characters.
  std::string key = text::PadRight(text::Trim(code), 12);
  int16_t record = 0;
  float unused = 0;
  if (!DyeRecordFile(6, record, key, unused) || record == 0) return;
  const records::DyeMasterRecord& r = g_state.Dye;
  kind = r.Kind();
  const int16_t mode = kind == "A" ? 1 : 0;
  // Kind "A" is reckoned on the total bath, every other kind on the goods weight.
  const float base = mode == 1 ? totalBath : goodsWeight;
  unitText = text::Trim(r.Unit());
  float divisor = 1;
  if (unitText == "%") {
    unit = "%";
  } else {
    unit = "g/l";
    divisor = 10;
  }
  // Entries are tried in stored order and the first giving at least 3 wins. Quantities of 1.2, 2.5
  // and 4 select the third; if none reaches 3, the last entry with a positive concentration stays
  // chosen.
  for (int s = 1; s <= 4; ++s) {
    const float c = r.Concentration(s);
    if (c <= 0) continue;
    concentration = c;
    bottle = r.Bottle(s);
    float dye = 0;
    StockAmount(mode, base, c, amount, dye, quantity);
    if (quantity >= 3) break;
  }
  // The division follows the choice, so the limit of 3 applies to the undivided quantity: for
  // "g/l", 25 passes and is returned as 2.5.
  quantity = quantity / divisor;
}

void CirclePoint(int16_t mode, float angle, float percent, float radius, float centreX, float centreY, float& x,
                 float& y) {
  // Any other mode leaves x and y as the caller set them.
  if (mode != 2) return;
  const double r = static_cast<double>(radius) * percent / 100.0;
  // The angle is reduced to its quadrant, and the branches below swap a and b and their signs to
  // match. For 120 degrees, radius 100 and centre (500, 500), e is 30, a 86.6 and b 50, giving
  // (586.6, 550).
  double e = angle;
  if (angle >= 270) e = angle - 270;
  else if (angle >= 180) e = angle - 180;
  else if (angle >= 90) e = angle - 90;
  const double rad = e * 3.141593 / 180.0;
  const double a = r * std::cos(rad), b = r * std::sin(rad);
  if (angle < 90) {
    x = static_cast<float>(centreX + b);
    y = static_cast<float>(centreY - a);
  } else if (angle < 180) {
    x = static_cast<float>(centreX + a);
    y = static_cast<float>(centreY + b);
  } else if (angle < 270) {
    x = static_cast<float>(centreX - b);
    y = static_cast<float>(centreY + a);
  } else {
    x = static_cast<float>(centreX - a);
    y = static_cast<float>(centreY - b);
  }
}

namespace {

// Both fields of the shared buffer are replaced, so the record need not be read first, but
// whatever parameter the buffer held is lost.
bool WritePoint(int16_t n, double x, double y) {
  auto& p = MachineParameter();
  p.SetFirst(text::Format(text::CLng(x), "#####0"));
  p.SetSecond(text::Format(text::CLng(y), "#####0"));
  int16_t record = n;
  return MachineParameterFile(2, record);
}

}  // namespace

bool BuildPositionTable(std::string& why) {
  int counts[21] = {};
  for (int k = 1; k <= 10; ++k) {
    double v1, v2;
    // Each parameter holds two rows, the odd one in its first field: parameter 54 gives rows 3 and
    // 4.
    ParameterValues(static_cast<int16_t>(52 + k), v1, v2);
    counts[2 * k - 1] = text::CInt(v1);
    counts[2 * k] = text::CInt(v2);
  }
  // The settings are copied to local arrays because every later read or write reuses the one
  // parameter buffer.
  double p[38] = {}, q[38] = {};
  for (int n = 29; n <= 37; ++n) ParameterValues(static_cast<int16_t>(n), p[n], q[n]);
  int total = 0;
  for (int r = 1; r <= 20; ++r) {
    // Negative counts are refused before summing, so they cannot offset an excess in another row
    // and slip under the limit of 120.
    if (counts[r] < 0) {
      why = "row " + std::to_string(r) + " has a negative number of positions";
      return false;
    }
    total += counts[r];
  }
  if (p[29] == 0) {
    why = "parameter 29 (cup spacing in mm) is 0";
    return false;
  }
  if (p[30] == 0) {
    why = "parameter 30 (spacing in pulses) is 0";
    return false;
  }
  const int seats[2] = {text::CInt(p[36]), text::CInt(q[36])};
  for (int s : seats)
    if (s < 1 || s > 128) {
      why = "parameter 36: a seat count of " + std::to_string(s) + " (1 to 128 allowed)";
      return false;
    }
  // This limit keeps ++n below within pos, whose 121 elements leave index 0 unused.
  if (total > 120) {
    why = "the rows hold " + std::to_string(total) + " rack positions (120 at most)";
    return false;
  }
  // Converts the circle radii from millimetres to pulses: a spacing of 40 mm and 2000 pulses gives
  // 50 per mm, so a radius of 300 becomes 15000.
  const double perMm = p[30] / p[29];
  std::vector<std::pair<double, double>> pos(121, {0, 0});
  int n = 0;
  double rowY = p[33];
  bool first = true;
  for (int r = 1; r <= 20; ++r) {
    // An empty row takes no space: it neither advances rowY nor switches the starting X, so the
    // filled rows keep alternating between parameters 31 and 32.
    if (counts[r] == 0) continue;
    double x = first ? p[31] : p[32];
    for (int c = 0; c < counts[r]; ++c) {
      pos[++n] = {x, rowY};
      x += p[30];
    }
    rowY += p[30];
    first = !first;
  }
  // All 120 records are written, the unfilled ones as 0, 0, so no position of an earlier, longer
  // layout remains.
  for (int m = 1; m <= 120; ++m)
    if (!WritePoint(static_cast<int16_t>(64 + m), pos[m].first, pos[m].second)) {
      why = "plc8.DAT cannot be written";
      return false;
    }
  // Two circles share each centre. Their bases lie 128 records apart, which is why a seat count
  // above 128 is refused: it would run into the next circle's records.
  struct Circle {
    int seats;
    double radius, cx, cy;
    int base;
  } circles[4] = {{seats[0], p[37], p[34], q[34], 320},
                  {seats[1], q[37], p[34], q[34], 448},
                  {seats[0], p[37], p[35], q[35], 576},
                  {seats[1], q[37], p[35], q[35], 704}};
  for (const Circle& c : circles) {
    for (int d = 1; d <= c.seats; ++d) {
      float x = 0, y = 0;
      // Seat 1 stands at angle 0 and the others follow at equal steps; with 4 seats, seat 2 is at
      // 90 degrees.
      CirclePoint(2, static_cast<float>((d - 1) * 360.0 / c.seats), 100, static_cast<float>(c.radius * perMm),
                  static_cast<float>(c.cx), static_cast<float>(c.cy), x, y);
      if (!WritePoint(static_cast<int16_t>(c.base + d), x, y)) {
        why = "plc8.DAT cannot be written";
        return false;
      }
    }
  }
  why.clear();
  return true;
}

}  // namespace robot::plsdat
