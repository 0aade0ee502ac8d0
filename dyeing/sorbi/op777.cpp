/*
 * Keeps the pots' files and works out the heating of each running pot. In the file procedures mode
 * chooses the action, reference parameters bring results back, and the data passes through shared
 * buffers of T(), to be used before the next call fills them. In a run, UpdateSetPoint comes
 * before HeatingControlStep, which compares the pot's temperature with that set point, logs it and
 * sets the heating pulse. Snapshots let a run go on after a restart. The waiting-run functions set
 * a run's log and snapshot aside under a name of their own, from which its history record can be
 * built later.
 */
#include "dyeing/sorbi/op777.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>

#include "dyeing/sorbi/SORBI.h"
#include "dyeing/sorbi/ZEVRO.h"
#include "dyeing/sorbi/sorbitables.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace op777 {

using namespace sorbi;
namespace fs = std::filesystem;

namespace {

constexpr const char* kData = "c:\\RD09\\data\\";
constexpr const char* kHistory = "c:\\RD09\\d12\\";
// In seconds: a snapshot older than 30 minutes is not resumed.
constexpr double kSnapshotAge = 1800;

std::string LogPath(int pot) { return std::string(kData) + "OP1000." + PotSuffix(pot); }
std::string StatePath(int pot) { return std::string(kData) + "OP024." + PotSuffix(pot); }

// Seconds since the epoch of a calendar time on the local clock.
double EpochOf(const text::DateTime& d) {
  std::tm tm{};
  tm.tm_year = d.year - 1900;
  tm.tm_mon = d.month - 1;
  tm.tm_mday = d.day;
  tm.tm_hour = d.hour;
  tm.tm_min = d.minute;
  tm.tm_sec = d.second;
  // A negative value lets mktime find out itself whether summer time applies on that date.
  tm.tm_isdst = -1;
  return static_cast<double>(std::mktime(&tm)) + d.millisecond / 1000.0;
}

// The program's clock (the system clock, or a test's) written as the file's modification time,
// so that the age of a snapshot can be told across days.
void StampFile(const std::string& winPath) {
  const fs::path local = files::Map(winPath);
  const double now = EpochOf(text::Now());
  // The file clock may count from another epoch than the system clock. Only the difference between
  // the program's clock and the system clock is therefore taken and added to the file clock's
  // present time.
  const auto since = std::chrono::duration_cast<fs::file_time_type::duration>(
      std::chrono::duration<double>(now) - std::chrono::system_clock::now().time_since_epoch());
  std::error_code ec;
  fs::last_write_time(local, fs::file_time_type::clock::now() + since, ec);
}

// Seconds since the file was last written, on the program's clock; -1 when unknown.
double FileAge(const std::string& winPath) {
  std::error_code ec;
  const auto t = fs::last_write_time(files::Map(winPath), ec);
  if (ec) return -1;
  // Goes over the two clocks' present times for the same reason as StampFile: the file's distance
  // from now on the file clock, added to now on the system clock, gives its time since the epoch.
  const double written = std::chrono::duration<double>(t - fs::file_time_type::clock::now()).count() +
                         std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  return EpochOf(text::Now()) - written;
}

// The log of file f (n records) as the log of T().History: its count, then entry k from record
// k + 2.
void LogIntoHistory(files::RecordFile& f, long n) {
  auto& h = T().History;
  h.SetLog(0, static_cast<int16_t>(n));
  // One handle serves the whole loop instead of one for each entry. Entries past the end of the
  // file, or all of them if the handle fails, are set to 0: with n = 5, entries 1 to 3 come from
  // records 3 to 5 and the rest are 0.
  files::RecordHandle use = f.Use();
  for (int k = 1; k <= 1000; ++k) {
    int16_t v = 0;
    if (k + 2 <= n && use.ok()) {
      records::PotTemperatureLogRecord rec;
      if (use.Read(k + 2, rec.data())) v = static_cast<int16_t>(Whole(rec.Value()));
    }
    h.SetLog(k, v);
  }
}

// A waiting run's files: <history file name>.<ddhhmm of its end>[A-Z] with ".LOG" and ".RUN".
constexpr size_t kWaitingNameLength = 12, kWaitingStampLength = 6;

}  // namespace

std::string PotSuffix(int pot) { return text::Format(pot, "000"); }

// Pot 3 in May 2024 gives "OP202405.003", 12 characters long; the waiting-run functions count on
// that length.
std::string HistoryName(int pot, int year, int month) {
  return "OP" + text::Format(year, "0000") + text::Format(month, "00") + "." + PotSuffix(pot);
}

// --- file procedures ---------------------------------------------------------------------------

void TemperatureLogFile(int16_t& mode, int16_t& record, int16_t& pot) {
  auto& t = T();
  files::RecordFile f(LogPath(pot), records::PotTemperatureLogRecord::kLength);
  // Only a write makes the file: counting or reading the log of a pot that has none leaves no
  // empty file behind.
  if (mode == 2) f.Open();
  const long n = std::max(f.Count(), 0L);
  bool wrote = true;
  auto put = [&f, &wrote](long r, float v) {
    records::PotTemperatureLogRecord rec;
    rec.SetValue(v);
    // The write comes first in the expression, so it is tried even after an earlier one failed,
    // and one failure is enough to leave wrote false.
    wrote = f.Write(r, rec.data()) && wrote;
  };
  switch (mode) {
    case 0: record = static_cast<int16_t>(n); break;
    case 1: {
      records::PotTemperatureLogRecord rec;
      t.LogValue = f.Read(record, rec.data()) ? rec.Value() : 0;
      break;
    }
    case 2:
      // Records 1 and 2 hold times, not temperatures: 1 the time of a write to the first entry, 2
      // that of the latest other write. Slots 1 and 2 are therefore stored in record 3.
      if (record > 2) {
        put(record, t.LogValue);
        put(2, static_cast<float>(Now()));
      } else {
        put(3, t.LogValue);
        put(1, static_cast<float>(Now()));
      }
      if (pot >= 1 && pot <= 8) t.LogWriteFailed[static_cast<size_t>(pot)] = wrote ? 0 : 1;
      // A log that a full disk kept empty is not left as an empty file.
      if (!wrote && f.Count() <= 0) f.Delete();
      break;
    case 5: LogIntoHistory(f, n); break;
    default: break;
  }
  if (mode == 3) f.Delete();
}

void RunHistoryFile(int16_t& mode, int16_t& record, const std::string& name) {
  auto& t = T();
  files::RecordFile f(std::string(kHistory) + name, records::RunHistoryRecord::kLength);
  switch (mode) {
    case 0: record = static_cast<int16_t>(f.Count()); break;
    case 1:
      if (record > 0) f.Read(record, t.History.data());
      break;
    case 2: {
      const text::DateTime now = text::Now();
      t.History.SetStamp(text::Format(now.day, "00"), text::Format(now.hour, "00"), text::Format(now.minute, "00"));
      files::MkDir("c:\\RD09\\d12");
      const long written = f.Append(t.History.data());
      // Record 0 tells the caller that the run was not appended.
      record = static_cast<int16_t>(written > 0 ? written : 0);
      break;
    }
    case 3: f.Delete(); return;
    default: break;
  }
  // Counting or reading can leave a file without records; it is removed, so that a month without
  // runs has no file.
  if (f.exists() && f.Count() <= 0) f.Delete();
}

// The error comes back in its own parameter: 1 for a file that cannot be counted, a record below
// 1, a failed read or write, or a mode other than 0, 1 and 2.
void HeatingProgramFile(int16_t& mode, int16_t& record, int16_t& error) {
  error = 0;
  files::RecordFile f(std::string(kData) + "RD00.DAT", records::HeatingProgramRecord::kLength);
  auto& buffer = T().Program;
  switch (mode) {
    case 0: {
      const long n = f.Count();
      if (n < 0) error = 1;
      record = static_cast<int16_t>(n < 0 ? 0 : n);
      break;
    }
    case 1:
      if (record < 1 || !f.Read(record, buffer.data())) error = 1;
      break;
    case 2: {
      records::HeatingProgramRecord blank;
      if (record < 1 || !f.Write(record, buffer.data(), blank.data())) error = 1;
      break;
    }
    default: error = 1; break;
  }
}

// --- settings and programs ---------------------------------------------------------------------

void LoadPotSettings() {
  auto& t = T();
  for (int p = 1; p <= 8; ++p) {
    // Each setting takes a block of eight numbers, one per pot: with r = 95, pot 3 is read from
    // 98.
    auto value = [p](int r, size_t chars) { return SORBI::SettingNumber(33, static_cast<int16_t>(p + r), chars); };
    float v = static_cast<float>(value(95, 2));
    Ps(p, 1) = v == 0 ? 1 : v;
    t.TemperatureOffsets[static_cast<size_t>(p)] = static_cast<float>(value(103, 6));
    v = static_cast<float>(value(111, 6));
    // Values that are missing or too small are replaced here, so later code need not test them:
    // this one is at least 3, the next is 4 when 0 and at most 6, which also keeps it usable as a
    // divisor in HeatingControlStep.
    Ps(p, 3) = v < 3 ? 3 : v;
    v = static_cast<float>(value(119, 6));
    Ps(p, 4) = v == 0 ? 4 : (v > 6 ? 6 : v);
    v = static_cast<float>(value(127, 6));
    Ps(p, 5) = v == 0 ? 1 : v;
    v = static_cast<float>(value(135, 6));
    Ps(p, 6) = v == 0 ? 30 : v;
    v = static_cast<float>(value(143, 6));
    Ps(p, 7) = v == 0 ? 6 : v;
    // Entered in minutes and kept in seconds, with a floor of 180: 2 becomes 120 and is raised to
    // 180. The pot's 16 outer A places then all get this time.
    v = static_cast<float>(value(151, 6) * 60);
    Ps(p, 8) = v < 180 ? 180 : v;
    for (int j = 1; j <= 16; ++j) t.PotOuterPositionTimesA[static_cast<size_t>(16 * (p - 1) + j)] = Whole(Ps(p, 8));
    Ps(p, 9) = static_cast<float>(value(159, 6) * 60);
    for (int k = 1; k <= 8; ++k) t.PotInnerPositionTimes[static_cast<size_t>(8 * (p - 1) + k)] = Whole(Ps(p, 9));
    v = static_cast<float>(value(167, 6) * 60);
    Ps(p, 10) = v < 180 ? 180 : v;
    for (int j = 1; j <= 16; ++j) t.PotOuterPositionTimesB[static_cast<size_t>(16 * (p - 1) + j)] = Whole(Ps(p, 10));
    t.PotEnabled[static_cast<size_t>(p)] = static_cast<int16_t>(Whole(value(175, 1)));
  }
  // Comes last because it finds each pot's program by the number just stored in Ps(p, 1).
  LoadPotPrograms();
}

void LoadPotPrograms() {
  auto& t = T();
  for (int p = 1; p <= 8; ++p) {
    if (!(Ps(p, 1) > 0)) continue;
    int16_t mode = 1, record = static_cast<int16_t>(Whole(Ps(p, 1))), error = 0;
    HeatingProgramFile(mode, record, error);
    const size_t q = static_cast<size_t>(20 * (p - 1));
    float total = 0, top = 0;
    int k = 0;
    for (int i = 1; i <= 20; ++i) {
      const float m = t.Program.Minutes(i), temp = t.Program.Temperature(i);
      t.PotProgramMinutes[q + i] = m;
      t.PotProgramTemperatures[q + i] = temp;
      total += m;
      // The strict comparison keeps the first segment that reaches the highest temperature, so k
      // marks the start of the top and not a later hold at the same value.
      if (temp > top) {
        top = temp;
        k = i;
      }
    }
    Ps(p, 20) = total;
    Ps(p, 19) = top;
    if (k > 1 && Ps(p, 20) < 999) Ps(p, 9) = t.Program.Minutes(k) - 60 * t.Program.Minutes(k - 1);
  }
}

// --- run-state snapshot ------------------------------------------------------------------------

void RunStateFile(int16_t& mode, int16_t& record, int16_t& pot) {
  auto& t = T();
  using R = records::PotRunStateRecord;
  const std::string path = StatePath(pot);
  files::RecordFile f(path, R::kLength);
  f.Open();
  const long count = std::max(f.Count(), 0L);
  bool written = false;
  const int p = pot;
  const size_t o = static_cast<size_t>(16 * (p - 1)), i8 = static_cast<size_t>(8 * (p - 1));
  const size_t b = static_cast<size_t>(30 * (p - 1)), q = static_cast<size_t>(20 * (p - 1));
  auto& r = t.RunState;
  const double now = Now();
  if (mode == 0) record = static_cast<int16_t>(count);
  if (mode == 1 && record <= count && count > 0 && record >= 1) {
    f.Read(record, r.data());
    const double byTimer = Elapsed(r.F(R::kSaved), now);
    // The saved time is a time of day and cannot show whole days. For a snapshot of 10:00
    // yesterday read at 10:10, byTimer is 600 s, but the file's age is 87000 s and rejects it. An
    // unknown file age of -1 leaves the decision to byTimer.
    const double byFile = FileAge(path);
    if (byTimer > kSnapshotAge || byFile > kSnapshotAge) {
      mode = 3;
      record = 0;
    } else {
      // An age of 0 stands for an empty place and stays 0. At 300 s after midnight, a cup that was
      // in for 600 s gives -300, which becomes the stamp 86100 of the day before.
      auto back = [now](float seconds) -> float {
        if (!(seconds > 0)) return 0;
        double v = now - seconds;
        if (v < 0) v += 86400;
        return static_cast<float>(v);
      };
      for (size_t j = 1; j <= 16; ++j) {
        t.PotOuterPositionsA[o + j] = back(r.F(R::kStir + 4 * (j - 1)));
        t.PotOuterPositionsB[o + j] = back(r.F(R::kCool + 4 * (j - 1)));
        t.PotOuterPositionTimesA[o + j] = Whole(r.F(R::kStirTimes + 4 * (j - 1)));
        t.PotOuterPositionTimesB[o + j] = Whole(r.F(R::kCoolTimes + 4 * (j - 1)));
      }
      for (size_t k = 1; k <= 8; ++k) {
        t.PotInnerPositions[i8 + k] = back(r.F(R::kHold + 4 * (k - 1)));
        t.PotInnerPositionTimes[i8 + k] = Whole(r.F(R::kHoldTimes + 4 * (k - 1)));
      }
      for (size_t i = 1; i <= 20; ++i) {
        // The record has room for the programs and settings of all pots, and each pot uses its own
        // part even though it has its own file. WaitingRecord must reckon q and b in the same way.
        t.PotProgramMinutes[q + i] = r.F(R::kMinutes + 4 * (q + i - 1));
        t.PotProgramTemperatures[q + i] = r.F(R::kTemperatures + 4 * (q + i - 1));
      }
      for (size_t k = 1; k <= 30; ++k) t.PotSettings[b + k] = r.F(R::kSettings + 4 * (b + k - 1));
      // Ps(p, 26) holds the elapsed seconds, so the start stamp is put that far before now;
      // UpdateSetPoint then finds the same point of the program again.
      double start = now - t.PotSettings[b + 26];
      if (start < 0) start += 86400;
      t.PotSettings[b + 12] = static_cast<float>(start);
    }
  }
  if (mode == 2) {
    auto since = [now](float stamp) -> float { return stamp > 0 ? static_cast<float>(Elapsed(stamp, now)) : 0; };
    for (size_t j = 1; j <= 16; ++j) {
      r.SetF(R::kStir + 4 * (j - 1), since(t.PotOuterPositionsA[o + j]));
      r.SetF(R::kCool + 4 * (j - 1), since(t.PotOuterPositionsB[o + j]));
      r.SetF(R::kStirTimes + 4 * (j - 1), static_cast<float>(t.PotOuterPositionTimesA[o + j]));
      r.SetF(R::kCoolTimes + 4 * (j - 1), static_cast<float>(t.PotOuterPositionTimesB[o + j]));
    }
    for (size_t k = 1; k <= 8; ++k) {
      r.SetF(R::kHold + 4 * (k - 1), since(t.PotInnerPositions[i8 + k]));
      r.SetF(R::kHoldTimes + 4 * (k - 1), static_cast<float>(t.PotInnerPositionTimes[i8 + k]));
    }
    for (size_t k = 1; k <= 30; ++k) r.SetF(R::kSettings + 4 * (b + k - 1), t.PotSettings[b + k]);
    t.PotSettings[b + 27] = static_cast<float>(now);
    for (size_t i = 1; i <= 20; ++i) {
      r.SetF(R::kMinutes + 4 * (q + i - 1), t.PotProgramMinutes[q + i]);
      r.SetF(R::kTemperatures + 4 * (q + i - 1), t.PotProgramTemperatures[q + i]);
    }
    for (size_t s = 0; s <= 8; ++s) r.SetI16(R::kStates + 2 * s, static_cast<int16_t>(Whole(t.PotProgramState[s])));
    const int16_t transfer = ZEVRO::TransferUnderWay(p);
    r.SetI16(R::kTransfer, transfer);
    r.SetF(R::kSaved, static_cast<float>(now));
    if (record >= 1 && f.Write(record, r.data())) {
      written = true;
      StampFile(path);
    }
    if (p >= 1 && p <= 8) {
      t.SnapshotWriteFailed[static_cast<size_t>(p)] = written ? 0 : 1;
      // Updated only after a good write. Until then it can differ from the transfer under way, and
      // PotStep tries the save again on the next tick instead of after 10 s.
      if (written) t.SavedTransfer[static_cast<size_t>(p)] = transfer;
    }
  }
  // Opening can leave a file shorter than one record, for example when the snapshot of a pot that
  // has none is counted. It is removed here, as is one that was found too old.
  if (mode == 3 || (files::FileLen(path) < static_cast<long long>(R::kLength) && !written)) f.Delete();
}

// --- runs waiting for their history record ----------------------------------------------------

std::string KeepWaitingRun(int pot, const std::string& name) {
  const auto& h = T().History;
  const std::string log = LogPath(pot), state = StatePath(pot);
  const bool hasLog = files::Exists(log), hasState = files::Exists(state);
  if (!hasLog && !hasState) return "";
  const std::string stem = std::string(kData) + name + "." + h.Day() + h.Hour() + h.Minute();
  for (int k = 0; k <= 26; ++k) {
    // The first try has no letter, then A to Z follow, for runs of one pot that ended in the same
    // minute.
    const std::string base = stem + (k == 0 ? "" : std::string(1, static_cast<char>('A' + k - 1)));
    if (files::Exists(base + ".LOG") || files::Exists(base + ".RUN")) continue;
    // A rename takes no room on the disk: the files the record is made of stay whole.
    if (hasLog && !files::RenameFile(log, base + ".LOG")) return "";
    if (hasState && !files::RenameFile(state, base + ".RUN")) {
      // The log is given its old name back, so that the log and the snapshot stay together and a
      // later try finds both.
      if (hasLog) files::RenameFile(base + ".LOG", log);
      return "";
    }
    return base;
  }
  return "";
}

std::vector<std::string> WaitingRuns() {
  std::vector<std::string> bases;
  for (const std::string& file : files::ListDir("c:\\RD09\\data")) {
    // The shortest name that fits has 23 characters, as in "OP202405.003.141530.LOG". This also
    // passes over the live logs and snapshots in the same folder, whose names are shorter.
    if (file.size() < kWaitingNameLength + 1 + kWaitingStampLength + 4 || text::UCase(text::Left(file, 2)) != "OP") continue;
    const std::string ext = text::UCase(file.substr(file.size() - 4));
    if (ext != ".LOG" && ext != ".RUN") continue;
    const std::string base = std::string(kData) + file.substr(0, file.size() - 4);
    // A run has up to two files but is listed once, under the name without its ending.
    if (std::find(bases.begin(), bases.end(), base) == bases.end()) bases.push_back(base);
  }
  std::sort(bases.begin(), bases.end());
  return bases;
}

// Rebuilds the history record in T().History from the name and the files. A stamp of "141530"
// means day 14, 15:30; a letter after it is not read. Without a usable snapshot the program stays
// blank, but the log is still kept and the result is true.
bool WaitingRecord(const std::string& base, int& pot, std::string& name) {
  using R = records::PotRunStateRecord;
  const std::string file = base.substr(std::string(kData).size());
  if (file.size() < kWaitingNameLength + 1 + kWaitingStampLength || file[kWaitingNameLength] != '.') return false;
  name = file.substr(0, kWaitingNameLength);
  pot = static_cast<int>(text::Val(name.substr(kWaitingNameLength - 3)));
  const std::string stamp = file.substr(kWaitingNameLength + 1, kWaitingStampLength);
  if (pot < 1 || pot > 8 || name[8] != '.') return false;
  auto& h = T().History;
  h = records::RunHistoryRecord();
  files::RecordFile log(base + ".LOG", records::PotTemperatureLogRecord::kLength);
  LogIntoHistory(log, std::max(log.Count(), 0L));
  // The program it ran, from the run's last snapshot.
  files::RecordFile state(base + ".RUN", R::kLength);
  R r;
  if (state.Count() >= 1 && state.Read(1, r.data())) {
    const size_t q = static_cast<size_t>(20 * (pot - 1)), b = static_cast<size_t>(30 * (pot - 1));
    for (size_t i = 1; i <= 20; ++i) {
      h.SetProgram(static_cast<int>(i), static_cast<int16_t>(Whole(r.F(R::kMinutes + 4 * (q + i - 1)))));
      h.SetProgram(static_cast<int>(20 + i), static_cast<int16_t>(Whole(r.F(R::kTemperatures + 4 * (q + i - 1)))));
    }
    h.SetProgramNumber(static_cast<int16_t>(Whole(r.F(R::kSettings + 4 * (b + 1 - 1)))));
  }
  h.SetStamp(stamp.substr(0, 2), stamp.substr(2, 2), stamp.substr(4, 2));
  return true;
}

void DropWaitingRun(const std::string& base) {
  files::DeleteFile(base + ".LOG");
  files::DeleteFile(base + ".RUN");
}

// --- heating run -------------------------------------------------------------------------------

void UpdateSetPoint(int16_t& pot) {
  auto& t = T();
  const int p = pot;
  const size_t q = static_cast<size_t>(20 * (p - 1));
  const double now = Now();
  double el = Elapsed(Ps(p, 12), now);
  // More than 20000 s, about five and a half hours, is taken as 0, as if the run had just begun.
  if (el > 20000) el = 0;
  // Stored before the early return, so that PotStep sees the end of the program in the same tick.
  Ps(p, 26) = static_cast<float>(el);
  if (!(static_cast<float>(el / 60) < Ps(p, 20))) return;
  int n = -1;
  for (int i = 1; i <= 20; ++i)
    if (t.PotProgramTemperatures[q + i] == 0) {
      n = i - 1;
      break;
    }
  if (n <= 0) return;
  const double m = el / 60;
  double sum = 0;
  int k = 0;
  for (int i = 1; i <= n; ++i) {
    sum += t.PotProgramMinutes[q + i];
    // Finds the segment the run is in. With 30 minutes to 60 degrees and 20 minutes to 100, minute
    // 40 lies past 30 and within 50, so k is 2.
    if (m <= sum) {
      k = i;
      break;
    }
  }
  if (k == 0) return;
  // Segment 1 ramps from 0 for every pot: the temperature before it lies outside the pot's own
  // program.
  Ps(p, 13) = static_cast<float>(k - 1);
  Ps(p, 14) = k > 1 ? t.PotProgramTemperatures[q + k - 1] : 0;
  Ps(p, 15) = t.PotProgramTemperatures[q + k];
  Ps(p, 16) = t.PotProgramMinutes[q + k];
  if (Ps(p, 16) > 0) Ps(p, 30) = (Ps(p, 15) - Ps(p, 14)) / Ps(p, 16);
  const double s = sum - t.PotProgramMinutes[q + k];
  // In the second segment, while the pot's transfer number is 0, the run goes on only if a cup is
  // inside and the pot is no more than 5 degrees below the first target. Otherwise the start stamp
  // moves to now, so that the next tick counts the program from its beginning.
  if (Ps(p, 13) == 1 && t.PotTransferNumbers[static_cast<size_t>(p)] == 0) {
    const float temp = t.TemperatureFilterTable[static_cast<size_t>(15 * (p - 1) + 10)];
    bool cupInside = false;
    for (size_t i = 1; i <= 8; ++i) cupInside = cupInside || t.PotInnerPositions[static_cast<size_t>(8 * (p - 1)) + i] > 0;
    if (temp < Ps(p, 14) - 5 || !cupInside) {
      Ps(p, 12) = static_cast<float>(now);
      Ps(p, 24) = Ps(p, 14);
      return;
    }
  }
  const double f = m - s;
  Ps(p, 17) = static_cast<float>(f);
  // In the example above, 10 of 20 minutes give 0.5; half of the 40 degrees on top of 60 makes a
  // set point of 80. A segment of 0 minutes takes 0 here instead of dividing by it.
  const double ratio = Ps(p, 16) > 0 ? f / Ps(p, 16) : 0;
  const double d = std::fabs((Ps(p, 15) - Ps(p, 14)) * ratio);
  Ps(p, 24) = static_cast<float>(Ps(p, 15) < Ps(p, 14) ? Ps(p, 14) - d : Ps(p, 14) + d);
}

void HeatingControlStep(int16_t& pot) {
  auto& t = T();
  const int p = pot;
  const size_t ps = static_cast<size_t>(p);
  const double now = Now();
  const float temp = t.TemperatureFilterTable[static_cast<size_t>(15 * (p - 1) + 10)];
  // Rise rate over 20 s. A pot's first sample (none taken yet, or a new run) gives no rate: there
  // is no earlier temperature to rise from.
  const bool firstSample = t.RateSampleTimes[ps] == 0 && t.RateSampleTemperatures[ps] == 0;
  if (firstSample) {
    t.RateSampleTemperatures[ps] = temp;
    t.RateSampleTimes[ps] = static_cast<float>(now);
  } else if (Ps(p, 14) <= Ps(p, 15) && std::fabs(now - t.RateSampleTimes[ps]) > 20) {
    // Three times the rise over 20 s is the rise per minute: 1.5 degrees give 4.5.
    const float rate = (temp - t.RateSampleTemperatures[ps]) * 3;
    if (rate > t.PotPeakRiseRates[ps] && Ps(p, 26) > 200) t.PotPeakRiseRates[ps] = rate;
    t.PotRiseRates[ps] = rate;
    t.RateSampleTemperatures[ps] = temp;
    t.RateSampleTimes[ps] = static_cast<float>(now);
  }
  // Log: about 990 slots over the program; a program without minutes logs nothing.
  const double interval = Ps(p, 20) * 60.0 / 990.0;
  if (interval > 0 && Elapsed(Ps(p, 25), now) >= interval) {
    // A 99-minute program has a slot every 6 s, so 600 s falls in slot 100. The slot comes from
    // the elapsed time and not from a counter, so a late tick leaves a gap but does not shift
    // later entries. The lower bound of 1 keeps the record number valid at the very start.
    int16_t slot = static_cast<int16_t>(std::max(1, Whole(Ps(p, 26) / interval)));
    t.LogValue = temp * 100;
    int16_t mode = 2, pp = pot;
    TemperatureLogFile(mode, slot, pp);
    Ps(p, 25) = static_cast<float>(now);
  }
  // Heating pulse.
  const double dT = Ps(p, 24) - temp;
  if (t.PotPulseTable[ps] > 0) {
    // Renewed as long as a pulse is pending, so the 5 s pause below counts from the end of the
    // pulse and not from its beginning.
    Ps(p, 29) = static_cast<float>(now);
    return;
  }
  // No heating while the program cools down, or when the pot is more than half a degree above the
  // set point.
  if (Ps(p, 14) > Ps(p, 15) || dT < -0.5) return;
  const double base = dT < 0 ? 0.25 : 0.5;
  const double e = dT + Ps(p, 30);
  double extra = 0;
  // Close to the set point pulses are at least 5 s apart; further off they may follow at once.
  // With Ps(p, 7) = 6, Ps(p, 5) = 1, Ps(p, 4) = 4, a slope of 2 and 1 degree missing, e is 3,
  // extra is 0.0625 + 0.5 and the pulse is 3.5625 s.
  if (e < Ps(p, 7)) {
    if (std::fabs(now - Ps(p, 29)) < 5) return;
    extra = Ps(p, 5) / Ps(p, 4) * 0.25 + base;
  }
  Ps(p, 23) = temp;
  const double y = e + extra;
  if (y > 0.2) {
    // A cold pot cannot get more than 60 s in one pulse, so the temperature is looked at again at
    // least that often; below or at 0.2 s no pulse is set.
    const double z = std::min(y, 60.0);
    Ps(p, 21) = static_cast<float>(now);
    Ps(p, 22) = static_cast<float>(z);
    t.PotPulseTable[ps] = static_cast<float>(z);
  }
}

}  // namespace op777
