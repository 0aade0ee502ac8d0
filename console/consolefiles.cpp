/*
 * Wraps the plsdat file procedures as plain calls: a typical one sets a mode and a record number,
 * runs the procedure and moves fields between the caller and the shared buffers of plsdat::G().
 * Mode 1 reads into a buffer and mode 2 writes from it, so what an earlier call left there matters
 * to a later write. The valve notes bypass these buffers: NoteValveOpen writes fixed-length text
 * records, and ValvesStillOpen parses them to work out the remaining open time.
 */
#include "console/consolefiles.h"

#include <algorithm>
#include <cstdio>

#include "common/vbdat.h"

#include "console/plsdat.h"
#include "console/uuppa_messages.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace consolefiles {

void MachineParameter(int16_t n, std::string& first, std::string& second) {
  auto& g = plsdat::G();
  // Emptied first because the result of the read is not checked; otherwise the fields of a record
  // read earlier could be returned as this one's.
  g.MachineParameter = records::MachineParameterRecord{};
  int16_t mode = 1, rec = n;
  plsdat::MachineParameterFile(mode, rec);
  first = g.MachineParameter.First();
  second = g.MachineParameter.Second();
}

void ReadLastUseStamp(int16_t record, int16_t& day, float& seconds) {
  auto& g = plsdat::G();
  g.LastUse = records::LastUseStampRecord{};
  int16_t mode = 1, rec = record;
  plsdat::LastUseStampFile(mode, rec);
  day = g.LastUse.Day();
  seconds = g.LastUse.Seconds();
}

void WriteLastUseStamp(int16_t record, int16_t day, float seconds) {
  auto& g = plsdat::G();
  g.LastUse.SetDay(day);
  g.LastUse.SetSeconds(seconds);
  int16_t mode = 2, rec = record;
  plsdat::LastUseStampFile(mode, rec);
}

void ReadPosition(int16_t record, Position& p) {
  auto& g = plsdat::G();
  g.Position = records::PositionCoordinateRecord{};
  int16_t mode = 1, rec = record;
  plsdat::PositionCoordinateFile(mode, rec);
  p.x1 = g.Position.X1();
  p.y1 = g.Position.Y1();
  p.x2 = g.Position.X2();
  p.y2 = g.Position.Y2();
  p.tolerance = g.Position.Tolerance();
}

// Takes the value from the buffer without reading the file, so the calibration record must have
// been loaded before.
float DripCalibrationTime(int i) { return plsdat::G().DripCalibration.ValveTime(i); }
float DripCalibrationPipeStep(int16_t pipe, int i) { return plsdat::G().DripCalibration.PipeStep(pipe, i); }

int16_t CompensateAxisTarget(int16_t axis, int16_t distance, int16_t direction) {
  int16_t a = axis, d = distance, dir = direction;
  plsdat::CompensateAxisTarget(a, d, dir);
  return dir;
}

bool ReadBottleStock(int16_t n, BottleStock& s) {
  auto& g = plsdat::G();
  int16_t mode = 1, rec = n;
  if (!plsdat::BottleStockFile(mode, rec)) return false;
  s.filled = g.BottleStock.Filled();
  s.remaining = g.BottleStock.Remaining();
  s.estimate = g.BottleStock.Estimated();
  s.updated = g.BottleStock.UpdateTime();
  return true;
}

// The filled amount in s is not written; apart from the three fields set here the record goes out
// as the buffer holds it, so read the same record with ReadBottleStock first.
void WriteBottleStock(int16_t n, const BottleStock& s) {
  auto& g = plsdat::G();
  g.BottleStock.SetRemaining(s.remaining);
  g.BottleStock.SetEstimated(s.estimate);
  g.BottleStock.SetUpdateTime(s.updated);
  int16_t mode = 2, rec = n;
  plsdat::BottleStockFile(mode, rec);
}

int32_t HistoryCountThisMonth() {
  int16_t mode = 0;
  int32_t rec = 0;
  std::string name = text::Yymm(text::Now());
  plsdat::DispenseHistoryFile(mode, rec, name);
  return rec < 0 ? 0 : rec;
}

std::string CatalogueText(int16_t record) {
  vbdat::State& tv = vbdat::G();
  // Copies, not references, since the read below overwrites the buffer.
  const auto kept = tv.CurrentMessage;
  const std::string keptResult = tv.TextStoreResult;
  int16_t mode = 1, r = record, set = 0;
  std::string t;
  if (vbdat::TextStoreFile(mode, r, set)) t = text::Trim(tv.CurrentMessage.Text80());
  tv.CurrentMessage = kept;
  tv.TextStoreResult = keptResult;
  return t;
}

void ShowMessage(int16_t code) {
  int16_t fatal = 0;
  std::string text;
  UUPPA::ShowMessageByCode(code, 0, fatal, text);
}

namespace {
constexpr size_t kValveNoteLength = 40;
constexpr int kValveSlots = 10;
bool g_valveNoteFailing = false;
// Seconds since 2000-01-01 of the clock now: a note read on another day still compares.
double AbsoluteNow() {
  const text::DateTime t = text::Now();
  // Days from the civil date (the proleptic Gregorian count).
  const int y = t.month <= 2 ? t.year - 1 : t.year;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  // Years are counted from March, which puts the leap day last. For 2000-03-01 era is 5 and yoe,
  // doy and doe are 0, so days is 5 * 146097 - 730425 = 60, the days of January and February 2000.
  const int doy = (153 * (t.month + (t.month > 2 ? -3 : 9)) + 2) / 5 + t.day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long days = static_cast<long>(era) * 146097 + doe - 730425;
  return static_cast<double>(days) * 86400.0 + t.hour * 3600.0 + t.minute * 60.0 + t.second + t.millisecond / 1000.0;
}
}  // namespace

bool NoteValveOpen(int slot, int16_t n, float seconds) {
  if (slot < 1 || slot > kValveSlots) return false;
  char line[kValveNoteLength + 1];
  std::snprintf(line, sizeof line, "%3d %9.2f %22.3f", static_cast<int>(n), static_cast<double>(seconds),
                AbsoluteNow());
  std::string rec(line);
  // The three fields normally fill 36 characters; the padding brings the record to 40, with the
  // line end in the last two, so that slots lie at fixed offsets.
  rec.resize(kValveNoteLength, ' ');
  rec[kValveNoteLength - 2] = '\r';
  rec[kValveNoteLength - 1] = '\n';
  files::RecordFile f(kOpenValvesFile, kValveNoteLength);
  g_valveNoteFailing = !f.Write(slot, reinterpret_cast<const uint8_t*>(rec.data()));
  return !g_valveNoteFailing;
}

bool ValveNoteFailing() { return g_valveNoteFailing; }

std::vector<OpenValve> ValvesStillOpen() {
  std::vector<OpenValve> open;
  std::string bytes;
  if (!files::Exists(kOpenValvesFile) || !files::ReadAll(kOpenValvesFile, bytes)) return open;
  const double now = AbsoluteNow();
  for (size_t at = 0; at + kValveNoteLength <= bytes.size(); at += kValveNoteLength) {
    int n = 0;
    double seconds = 0, sent = 0;
    const std::string rec = bytes.substr(at, kValveNoteLength);
    if (std::sscanf(rec.c_str(), "%d %lf %lf", &n, &seconds, &sent) != 3 || n < 1 || !(seconds > 0)) continue;
    // A valve noted at 1000 for 30 seconds has 20 left at 1010. With the clock set back to 900 the
    // sum gives 130, and the minimum holds it to 30.
    const double left = std::min(seconds, sent + seconds - now);
    if (left > 0) open.push_back({static_cast<int16_t>(n), left});
  }
  return open;
}

}  // namespace consolefiles
