/*
 * Reads, writes, counts and pre-fills fixed-length record files, and computes the stock quantity
 * of a recipe line from them. A file procedure opens its RecordFile, may fill an empty one, then
 * acts on the mode, moving the record through a buffer in the shared State. That buffer holds just
 * the last record handled, so a caller must use or copy it before the next call that touches it.
 * LineDispenseAmount relies on this: it searches the dye master, then works on the record left
 * behind. The hour clock at the end uses none of the State.
 */
#include "common/stockfiles/W901.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/files/files.h"
#include "platform/text/text.h"

namespace W901 {

namespace {

State g;

using files::RecordFile;

// Callers treat a negative count as a failure, apart from zero, which means an empty file that may
// be pre-filled.
long CountOf(const RecordFile& f) { return f.Count(); }

// The whole file at once, for the procedures that scan every record.
bool ReadWhole(const RecordFile& f, std::string& all) {
  all.clear();
  if (f.Count() < 0) return false;
  std::ifstream in(f.path(), std::ios::binary);
  // A file that does not exist counts as read, with empty text; one that exists but cannot be
  // opened is a failure.
  if (!in) return !f.exists();
  all.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// A record of zero bytes: what lies between the old end of a binary file and a record written
// past it.
template <class R>
R ZeroRecord() {
  R r;
  std::fill(r.bytes.begin(), r.bytes.end(), uint8_t{0});
  return r;
}

using files::Clip16;

// Pre-fills an empty file with `n` copies of `rec`. True when the file holds records after it.
template <class R>
bool PreFill(const RecordFile& f, long& count, long n, const R& rec) {
  // Any count but 0 leaves the file alone, so existing records are not overwritten; a negative
  // count gives false.
  if (count != 0) return count > 0;
  if (!f.ExtendTo(n, rec.data())) return false;
  count = n;
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Reads record n into buf. A record past the end reads as the format's blank record (the files
// are pre-filled, so this is a record beyond their fixed size).
template <class R>
bool ReadRecord(const RecordFile& f, long n, R& buf) {
  if (n < 1) return false;
  // Reading into a local record first keeps the caller's buffer unchanged when the read fails.
  R r;
  const R blank{};
  // A failed read is an error just for a record inside the file; beyond the count the record still
  // passes.
  if (!f.Read(n, r.data(), blank.data()) && n <= CountOf(f)) return false;
  buf = r;
  return true;
}

}  // namespace

State& G() { return g; }
// Assigns into the same object, so references from G() stay valid; the dye master path and the
// minimum quantity go back to their defaults too.
void Reset() { g = State{}; }

std::string DailyLogPath(int day) {
  // Day 5 gives "AD05DAT"; the name has no month, so the same file comes round again in a later
  // month.
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", day);
  return std::string(kLogFolder) + "AD" + buf + "DAT";
}

std::string PositionPath(int selector) {
  // Selector 2 gives "BBXYZ.222".
  return std::string(kDataFolder) + "BBXYZ." + std::to_string(111 * selector);
}

std::string SettingPath(int selector) {
  switch (selector) {
    case 11: return std::string(kDataFolder) + "CC11.DAT";
    case 22: return std::string(kDataFolder) + "CC22.DAT";
    case 33: return std::string(kDataFolder) + "CC33.DAT";
    case 44: return std::string(kDataFolder) + "CCXX.DAT";
    default: return {};
  }
}

std::string BottleDataPath(int selector) {
  return std::string(kDataFolder) + "D180." + text::Format(selector, "000");
}

// --- daily transfer logs -----------------------------------------------------------------

bool DailyLogFile(int16_t mode, int32_t& record, int16_t day) {
  using R = records::MachineDailyLogRecord;
  const text::DateTime now = text::Now();
  if (mode == -9) {
    // Mode 2 appends to whatever log it finds under the day's number, so old ones must go before
    // their day returns. On the 28th this deletes 29, 30, 31 and then 1 to 7; a failed delete is
    // remembered, but the rest are still tried.
    int d = now.day + 1;
    if (d >= 32) d = 1;
    bool ok = true;
    for (int i = 0; i < 10; ++i) {
      if (files::Exists(DailyLogPath(d)) && !files::DeleteFile(DailyLogPath(d))) ok = false;
      if (++d >= 32) d = 1;
    }
    return ok;
  }
  // Appending takes today's file whatever day the caller passed, so the file and the time stamp
  // come from the same reading of the clock.
  const RecordFile f(mode == 2 ? DailyLogPath(now.day) : DailyLogPath(day), R::kLength);
  const long count = CountOf(f);
  if (count < 0) return false;
  switch (mode) {
    case 0: record = count; return true;
    case 1: return ReadRecord(f, record, g.DailyLog);
    case 2:
      g.DailyLogAppend.SetTime(now.hour, now.minute, now.second);
      // The new record goes one past the count; the caller's number changes once the write has
      // succeeded.
      if (!f.Write(count + 1, g.DailyLogAppend.data())) return false;
      record = count + 1;
      return true;
    default: return true;
  }
}

// --- places and gripper values ---------------------------------------------------------

bool PositionFile(int16_t mode, int16_t& record, int16_t selector) {
  using R = records::MachinePositionRecord;
  if (selector < 1 || selector > 4) return false;
  const RecordFile f(PositionPath(selector), R::kLength);
  // Deleting comes before the count, or an empty file would be pre-filled first.
  if (mode == 3) return f.Delete();
  long count = CountOf(f);
  if (count < 0) return false;
  if (count == 0) {
    // The filler starts as a copy of the shared buffer with its three values zeroed, so other
    // fields of that buffer pass into the 320 records.
    R fill = g.Position;
    for (int i = 1; i <= 3; ++i) fill.SetValue(i, 0);
    if (!PreFill(f, count, 320, fill)) return false;
    // The call that creates the file reports 0 records; the next count gives 320.
    if (mode == 0) {
      record = 0;
      return true;
    }
  }
  switch (mode) {
    case 0: record = Clip16(count); return true;
    case 1: return ReadRecord(f, record, g.Position);
    case 2: return record >= 1 && f.Write(record, g.Position.data(), R{}.data());
    default: return true;
  }
}

// --- prepared solutions --------------------------------------------------------------

bool PreparedSolutionFile(int16_t mode, int16_t& record, int16_t& status) {
  using R = records::PreparedSolutionRecord;
  // status is 0 on return in every case; failure shows in the return value alone.
  status = 0;
  const RecordFile f(std::string(kDataFolder) + "BB03.DAT", R::kLength);
  if (mode == 3) return f.Delete();
  long count = CountOf(f);
  if (count < 0) return false;
  if (count == 0) {
    // As in PositionFile, the listed fields are cleared and the rest of the filler comes from the
    // shared buffer.
    R fill = g.PreparedSolution;
    fill.SetCode("");
    fill.Set(R::kConcentration, 0);
    fill.SetType(" ");
    fill.Set(R::kStamp, 0);
    fill.Set(R::kStored, 0);
    fill.Set(R::kKnockTime, 0);
    fill.Set(R::kPauseTime, 0);
    if (!PreFill(f, count, 196, fill)) return false;
    if (mode == 0) {
      record = 0;
      return true;
    }
  }
  switch (mode) {
    case 0: record = Clip16(count); return true;
    case 1: return ReadRecord(f, record, g.PreparedSolution);
    // The filler for a write past the end is zero bytes here, whereas PositionFile and SettingFile
    // pass a blank record.
    case 2: return record >= 1 && f.Write(record, g.PreparedSolution.data(), ZeroRecord<R>().data());
    default: return true;
  }
}

// --- numbered settings -------------------------------------------------------------------

bool SettingFile(int16_t mode, int16_t& record, int16_t selector) {
  using R = records::StockMachineSettingRecord;
  const std::string path = SettingPath(selector);
  // An unknown selector is not a failure: the buffer is blanked, so no earlier setting is taken
  // for the answer, and no file is touched.
  if (path.empty()) {
    g.Setting = R{};
    return true;
  }
  const RecordFile f(path, R::kLength);
  if (mode == 3) return f.Delete();
  long count = CountOf(f);
  if (count < 0) return false;
  // Selectors 11 and 22 share the size 280.
  const long size = selector == 33 ? 68 : selector == 44 ? 110 : 280;
  if (count == 0 && !PreFill(f, count, size, R{})) return false;
  switch (mode) {
    case 0: record = Clip16(count); return true;
    // Record 0 or below succeeds without a read, and the buffer then still holds the previous
    // setting.
    case 1: return record <= 0 || ReadRecord(f, record, g.Setting);
    case 2: return record <= 0 || f.Write(record, g.Setting.data(), R{}.data());
    default: return true;
  }
}

double SettingNumber(int16_t selector, int16_t record) {
  // SettingFile takes its record by reference, so a copy is passed. The read replaces g.Setting
  // for other users of the buffer; a failed one returns 0, which a caller cannot tell from a
  // stored 0.
  int16_t n = record;
  if (!SettingFile(1, n, selector)) return 0;
  return text::Val(text::Left(g.Setting.Value(), 6));
}

// --- bottle data ------------------------------------------------------------------------

bool BottleDataFile(int16_t mode, int16_t record, int16_t selector, std::vector<std::string>& list) {
  using R = records::BottleDataRecord;
  const RecordFile f(BottleDataPath(selector), R::kLength);
  long count = CountOf(f);
  if (count < 0) return false;
  if (count == 0 && !PreFill(f, count, 180, R{})) return false;
  switch (mode) {
    case 0: {
      // Entry 0 is unused, hence 181 entries for 180 records; a longer list keeps its size.
      if (list.size() < 181) list.resize(181);
      std::string all;
      if (!ReadWhole(f, all)) return false;
      for (int i = 1; i <= 180; ++i) {
        R r;
        // A record that is missing or cut off at the end of the file stays blank. After the loop
        // the shared buffer holds record 180.
        if (all.size() >= static_cast<size_t>(i) * R::kLength)
          std::copy_n(all.data() + (i - 1) * R::kLength, R::kLength, r.bytes.begin());
        list[static_cast<size_t>(i)] = text::Trim(r.Value());
        g.BottleData = r;
      }
      return true;
    }
    case 1: return record <= 0 || ReadRecord(f, record, g.BottleData);
    case 2: return record <= 0 || f.Write(record, g.BottleData.data(), R{}.data());
    default: return true;
  }
}

// --- valve calibration rows --------------------------------------------------------------

bool CalibrationTableFile(int16_t mode, int16_t& record) {
  using R = records::CalibrationTableRecord;
  const RecordFile f(std::string(kDataFolder) + "ad26.DAT", R::kLength);
  if (mode == 3) return f.Delete();
  long count = CountOf(f);
  if (count < 0) return false;
  if (count == 0) {
    R fill = g.Calibration;
    fill.Fill(1, 208, 0);
    if (!PreFill(f, count, 30, fill)) return false;
  }
  switch (mode) {
    case 0: record = Clip16(count); return true;
    case 1: return record <= 0 || ReadRecord(f, record, g.Calibration);
    case 2: return record <= 0 || f.Write(record, g.Calibration.data(), R{}.data());
    default: return true;
  }
}

// --- dye master --------------------------------------------------------------------------

bool DyeMasterFile(int16_t mode, int16_t& record, std::string& code, float& concentration) {
  using R = records::DyeMasterRecord;
  const RecordFile f(g.DyeMasterPath.empty() ? std::string(kDyeMaster) : g.DyeMasterPath, R::kLength);
  const long count = CountOf(f);
  if (count < 0) return false;
  if (mode == 0) {
    record = Clip16(count);
    return true;
  }
  if (mode == 1) return ReadRecord(f, record, g.DyeMaster);
  if (mode != 7 && mode != 8) return true;
  // The searches run over records 1..264 from one read of the file.
  std::string all;
  if (count > 0 && !ReadWhole(f, all)) return false;
  // Bytes beyond the end of the text read as zero, so a short or empty file can be searched over
  // the full 264 records without going out of bounds.
  auto recordAt = [&](int n, R& r) {
    std::fill(r.bytes.begin(), r.bytes.end(), uint8_t{0});
    const size_t at = static_cast<size_t>(n - 1) * R::kLength;
    if (at < all.size()) std::copy_n(all.data() + at, std::min(R::kLength, all.size() - at), r.bytes.begin());
  };
  if (mode == 7) {
    // Codes match regardless of surrounding blanks and of ASCII case. The search runs through the
    // shared buffer itself, so a hit leaves the matching record there for the caller, and a miss
    // leaves record 264.
    const std::string key = Lower(text::Trim(code));
    record = 0;
    for (int n = 1; n <= 264; ++n) {
      recordAt(n, g.DyeMaster);
      if (Lower(text::Trim(g.DyeMaster.Code())) == key) {
        record = static_cast<int16_t>(n);
        return true;
      }
    }
    return true;
  }
  // The bottle number comes in through record, which this mode does not change. The search uses a
  // local record, so a miss leaves the shared buffer alone; the lowest matching record wins, and
  // in it the lowest entry.
  const int bottle = record;
  for (int n = 1; n <= 264; ++n) {
    R r;
    recordAt(n, r);
    for (int e = 1; e <= 6; ++e) {
      // An entry needs a positive concentration to count, and bottle 0 never matches, even when
      // asked for.
      if (r.Concentration(e) > 0 && r.Bottle(e) > 0 && r.Bottle(e) == bottle) {
        g.DyeMaster = r;
        concentration = r.Concentration(e);
        code = r.Code();
        return true;
      }
    }
  }
  return true;
}

// --- job queues --------------------------------------------------------------------------

void BlankJob(records::JobRecord& job) {
  using J = records::JobRecord;
  // Record bytes outside these fields keep what they held, apart from the line end set last.
  job.Blank(J::kCode, J::kCodeW);
  job.Blank(J::kMaterial, J::kMaterialW);
  job.Blank(J::kFlags, J::kFlagsW);
  job.Blank(J::kStamp, J::kStampW);
  job.Blank(J::kReturnRecord, J::kNumberW);
  job.Blank(J::kComponents, 300);
  job.Blank(J::kAmounts, 150);
  job.Blank(J::kActuals, 150);
  job.SetCrLf();
}

// Modes and selectors (mode first, selector second):
//   any/-4 blank the actual amounts of main-queue records first..last
//   0/0 count of the main queue   1/0 read   2/0 write (CR LF set)   4/0 occupancy scan
//   0/1 count of the waiting queue 1/1 read  2/1 write               4/1 occupancy scan
//   any/3 blank main-queue records first..last; any/4 the same in the waiting queue
// With selector 0 a main queue shorter than 4608 records extends both queues to 4608 records
// with a blanked job first.
void JobQueueFile(int16_t mode, int16_t& record, int16_t selector, int16_t first, int16_t last,
                  int16_t& error) {
  using J = records::JobRecord;
  const RecordFile main(kMainQueue, J::kLength);
  const RecordFile waiting(kWaitingQueue, J::kLength);
  auto fail = [&] { error = -9999; };
  const long mainCount = CountOf(main);
  const long waitingCount = CountOf(waiting);
  if (mainCount < 0 || waitingCount < 0) return fail();
  if (selector == 0 && mainCount < kQueueRecords) {
    BlankJob(g.Job);
    if (!main.ExtendTo(kQueueRecords, g.Job.data()) || !waiting.ExtendTo(kQueueRecords, g.Job.data()))
      return fail();
  }
  // A job past the end is a failure here, unlike in ReadRecord, which gives a blank record. The
  // shared buffer changes only after a good read.
  auto readJob = [&](const RecordFile& f, long n) {
    if (n < 1 || n > CountOf(f)) return false;
    J r;
    if (!f.Read(n, r.data())) return false;
    g.Job = r;
    return true;
  };
  auto writeJob = [&](const RecordFile& f, long n) {
    // 32767 is the largest record number an int16_t can carry.
    if (n < 1 || n > 32767) return false;
    g.Job.SetCrLf();
    return f.Write(n, g.Job.data(), J{}.data());
  };
  auto scan = [&](const RecordFile& f, std::array<int16_t, 25>& colours) {
    std::string all;
    if (!ReadWhole(f, all)) return false;
    // 24 groups of 192 records make up the 4608. Array index 2 covers records 193 to 384, and the
    // first job code that is not blank settles a group as occupied.
    for (int grp = 0; grp < 24; ++grp) {
      int16_t result = 8;
      for (int k = 1; k <= 192; ++k) {
        const size_t at = static_cast<size_t>(grp * 192 + k - 1) * J::kLength;
        // Once a record's code field no longer fits in the text, the rest of the group lies past
        // the end and counts as empty.
        if (at + J::kCodeW > all.size()) break;
        J r;
        std::copy_n(all.data() + at, std::min(J::kLength, all.size() - at), r.bytes.begin());
        // The scan passes each record it looks at through the shared job buffer, so a job held
        // there is lost.
        g.Job = r;
        if (!text::Trim(r.JobCode()).empty()) {
          result = 15;
          break;
        }
      }
      colours[static_cast<size_t>(grp + 1)] = result;
    }
    return true;
  };
  auto blankRange = [&](const RecordFile& f) {
    // The buffer is blanked even when first is above last and nothing is written.
    BlankJob(g.Job);
    // A long counter lets the loop end when last is 32767, a value an int16_t could not step past.
    for (long n = first; n <= last; ++n)
      if (!writeJob(f, n)) return false;
    return true;
  };

  bool ok = true;
  switch (selector) {
    case -4:
      // Each record is read and written back so that its other fields survive. A failure stops the
      // run, and the records already done keep their change.
      for (long n = first; n <= last && ok; ++n) {
        ok = readJob(main, n);
        if (!ok) break;
        for (int line = 1; line <= J::kLines; ++line) g.Job.SetActualAmount(line, "");
        ok = writeJob(main, n);
      }
      break;
    case 0:
    case 1: {
      const RecordFile& f = selector == 0 ? main : waiting;
      switch (mode) {
        case 0: record = Clip16(CountOf(f)); ok = record >= 0; break;
        case 1: ok = readJob(f, record); break;
        case 2: ok = writeJob(f, record); break;
        case 4: ok = scan(f, selector == 0 ? g.MainQueueGroupColours : g.WaitingQueueGroupColours); break;
        default: break;
      }
      break;
    }
    case 3: ok = blankRange(main); break;
    case 4: ok = blankRange(waiting); break;
    default: break;
  }
  if (!ok) fail();
}

// --- stock amounts of a recipe line --------------------------------------------------------

void StockAmount(int16_t kind, float base, float concentration, float amount, float& component,
                 float& quantity) {
  // Both branches come to base * amount / concentration, with the float steps in a different
  // order. Base 500, amount 2 and concentration 10 give component 0.01 and quantity 100 here; the
  // other branch gives 100 too but leaves component untouched. The concentration must not be 0.
  if (kind == 0) {
    float c = base / 1000.0f;
    c = c / 100.0f;
    c = c * amount;
    component = c;
    float q = concentration / 100.0f;
    q = c / q;
    quantity = q * 1000.0f;
  } else {
    float q = base * amount;
    q = q / 100.0f;
    const float f = 100.0f / concentration;
    quantity = q * f;
  }
}

void LineDispenseAmount(const std::string& code, float amount, float goodsWeight, float bathVolume,
                        std::string& type, std::string& unit, std::string& storedUnit,
                        int16_t& entryBottle, float& concentration, float& quantity) {
  // A minimum outside 1 to 10 is replaced in the shared State, so the 4 also holds for later
  // calls.
  if (g.MinimumStockQuantity < 1 || g.MinimumStockQuantity > 10) g.MinimumStockQuantity = 4;
  std::string key = text::PadRight(text::Trim(code), 12);
  int16_t found = 0;
  float unused = 0;
  // The return value can be ignored: found starts at 0 and stays so when the file fails, which
  // ends in the early return below with the results cleared.
  DyeMasterFile(7, found, key, unused);
  // r refers to the shared buffer, so another dye master call before its last use would change the
  // values under it.
  const records::DyeMasterRecord& r = g.DyeMaster;

  float conc[7] = {};
  int16_t bottle[7] = {};
  for (int e = 1; e <= 6; ++e) {
    conc[e] = r.Concentration(e);
    bottle[e] = r.Bottle(e);
  }
  // Entries 5 and 6 are range-checked before use. The test is a negation, so a concentration that
  // is not a number, which fails each comparison, is cleared as well.
  for (int e = 5; e <= 6; ++e)
    if (!(conc[e] >= 0 && conc[e] <= 100 && bottle[e] > 0 && bottle[e] <= 1000)) {
      conc[e] = 0;
      bottle[e] = 0;
    }

  // entryBottle brings in the wanted entry and carries out a bottle number, so the input must be
  // saved before it is cleared.
  const int preferred = entryBottle;
  entryBottle = 0;
  concentration = 0;
  quantity = 0;
  type.clear();
  unit.clear();
  storedUnit.clear();
  if (found == 0) return;

  // Kind "A" is reckoned on the bath volume, other kinds on the goods weight.
  const bool auxiliary = r.Kind() == "A";
  const int16_t kind = auxiliary ? 1 : 0;
  const float base = auxiliary ? bathVolume : goodsWeight;
  type = r.Kind();
  storedUnit = text::Trim(r.Unit());
  // Any stored unit but "%" is treated as g/l, while storedUnit still returns the record's own.
  // For g/l the result is divided by 10: kind "A" with volume 20, amount 5 and concentration 10
  // gets 10 from StockAmount and a quantity of 1.
  unit = storedUnit == "%" ? "%" : "g/l";
  const float divisor = unit == "%" ? 1.0f : 10.0f;

  float component = 0, q = 0;
  // A preferred entry (the job's stock digit) is taken as it is, without the minimum; the
  // dye master has six entries, so digits 1..6 name one and any other digit is automatic.
  if (preferred >= 1 && preferred <= 6) {
    // An entry without concentration or bottle leaves entryBottle at 0, and the automatic choice
    // below takes over.
    const float c = conc[preferred];
    if (c > 0 && bottle[preferred] != 0) {
      entryBottle = bottle[preferred];
      concentration = c;
      StockAmount(kind, base, c, amount, component, q);
      quantity = q / divisor;
    }
  }
  if (entryBottle == 0) {
    // Each usable entry replaces the one before, so when none reaches the minimum the last usable
    // one stands. With weight 500, amount 0.1, unit "%" and minimum 4, concentration 20 gives 2.5
    // and is passed over, while 5 gives 10 and ends the search.
    for (int e = 1; e <= 6; ++e) {
      float c = conc[e];
      if (c > 1000 || c < 0) c = 0;
      if (c <= 0) continue;
      entryBottle = bottle[e];
      concentration = c;
      StockAmount(kind, base, c, amount, component, q);
      quantity = q / divisor;
      if (quantity >= g.MinimumStockQuantity) break;
    }
  }
}

}  // namespace W901

// --- hour clock ----------------------------------------------------------------------------

namespace W902 {

namespace {
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Real hours since 1 Jan 1900 of a moment on the leap-less stamp scale.
double RealHoursOfStamp(double stamp) {
  // A stamp year has 8760 hours, so year and month come out by plain division and subtraction.
  // Stamp 1087656 is 124 years and 1416 hours, thus 1 March 2024; HoursOf gives 29 February 2024
  // the same stamp, so both read back as 1 March.
  const long hours = static_cast<long>(std::floor(stamp));
  const double fraction = stamp - static_cast<double>(hours);
  const long year = 1900 + hours / 8760;
  long rest = hours % 8760;
  int month = 1;
  while (month < 12 && rest >= kMonthDays[month - 1] * 24L) {
    rest -= kMonthDays[month - 1] * 24L;
    ++month;
  }
  const long day = rest / 24 + 1;
  const long hour = rest % 24;
  return static_cast<double>(text::DayNumber(static_cast<int>(year), month, static_cast<int>(day))) * 24.0 +
         static_cast<double>(hour) + fraction;
}
}  // namespace

double HoursOf(int year, int month, int day, int hour, int minute) {
  long days = 0;
  for (int m = 1; m < month && m <= 12; ++m) days += kMonthDays[m - 1];
  const long whole = (static_cast<long>(year) - 1900) * 365 * 24 + days * 24 + (day - 1) * 24L + hour;
  return static_cast<double>(whole) + minute / 60.0;
}

void ElapsedHours(float& stamp, float& elapsed) {
  const text::DateTime t = text::Now();
  // Above 1048576 hours, passed during 2019, a float moves in steps of 0.125, so a stamp holds the
  // time to 7.5-minute steps.
  const float now = static_cast<float>(HoursOf(t.year, t.month, t.day, t.hour, t.minute));
  if (stamp == 0) {
    stamp = now;
    return;
  }
  // Stamps keep their leap-less scale; the time between is counted on the real calendar, so a
  // storage time that spans 29 February is not a day short.
  const double real = RealHoursOfStamp(now) - RealHoursOfStamp(stamp);
  elapsed = static_cast<float>(real < 0 ? 0 : real);
}

}  // namespace W902
