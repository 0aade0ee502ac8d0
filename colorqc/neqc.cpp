/*
 * Reads and writes the program's fixed-length record files through one buffer per record type in a
 * shared state. Callers pass a mode and a record number: 0 counts, 1 reads into the buffer and 2
 * writes from it, with a few files adding a mode 3. Because each read replaces the buffer, a
 * caller must use or copy its contents before the next read of that type. Above these calls stand
 * functions that walk and relink chains of records joined by next numbers, and one that moves a
 * curve from the scratch file into the stored ones.
 */
#include "colorqc/neqc.h"

#include <set>

#include "colorqc/qcshared.h"
#include "platform/files/fileset.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace NEQC {
namespace {

using files::RecordFile;
using files::RecordHandle;

State g_state;

// One file step: open (a missing file is made empty), then act on the handle.
template <class F>
bool WithFile(const std::string& path, size_t length, F&& act) {
  // The handle lives only for this one step, so nothing stays open between calls through it. If
  // opening fails, act is not run.
  RecordHandle h = RecordFile(path, length).Use(true, true);
  if (!h.ok()) return false;
  return act(h);
}

long CountOf(const RecordHandle& h) { return h.Count(); }

// Reads into a local record first, so a failed read leaves the caller's buffer as it was.
template <class R>
bool ReadRec(const RecordHandle& h, long n, R& into) {
  R r;
  const R blank;
  if (!h.ReadOrBlank(n, r.data(), blank.data())) return false;
  into = r;
  return true;
}

template <class R>
bool WriteRec(RecordHandle& h, long n, const R& from) {
  const R blank;
  return h.Write(n, from.data(), blank.data());
}

// The common modes 0 (count), 1 (read) and 2 (write) of a file whose buffer is `buf`.
// A guarded read or write does nothing for a record number below 1; otherwise that is an error.
template <class R>
bool Basic(const std::string& path, int16_t mode, int32_t& record, R& buf, bool readGuarded, bool writeGuarded) {
  return WithFile(path, R::kLength, [&](RecordHandle& h) {
    switch (mode) {
      case 0:
        record = static_cast<int32_t>(CountOf(h));
        return true;
      case 1:
        if (record < 1) return readGuarded;
        return ReadRec(h, record, buf);
      case 2:
        if (record < 1) return writeGuarded;
        return WriteRec(h, record, buf);
      // An unknown mode does nothing and reports success, though the file has been opened and, if
      // missing, created.
      default:
        return true;
    }
  });
}

// Differs from Basic in mode 2: a record number below 1 means append. With 12 records stored, 0
// becomes 13, and the caller gets that number back through record.
bool Curve(const std::string& path, int16_t mode, int32_t& record) {
  colorqc::QcCurveRecord& buf = g_state.CurveRecordBuffer;
  if (mode != 2) return Basic(path, mode, record, buf, false, false);
  return WithFile(path, colorqc::QcCurveRecord::kLength, [&](RecordHandle& h) {
    if (record < 1) record = static_cast<int32_t>(CountOf(h) + 1);
    return WriteRec(h, record, buf);
  });
}

// Follows a chain from first until a next number of 0 or below, collecting record numbers from
// element 0. On any result but Complete, out holds the part walked so far.
template <class Next>
Walk WalkList(int32_t first, std::vector<int32_t>& out, Next next) {
  out.clear();
  std::set<int32_t> seen;
  int32_t r = first;
  while (r > 0) {
    // Tested before reading, so a chain of exactly kListSlots records is still Complete.
    if (static_cast<int>(out.size()) >= kListSlots) return Walk::TooLong;
    // A number met twice would lead round for ever. The chain 3, 5, 3 stops here with 3 and 5 in
    // out.
    if (!seen.insert(r).second) return Walk::Loop;
    int32_t n = 0;
    if (!next(r, n)) return Walk::FileError;
    out.push_back(r);
    r = n;
  }
  return Walk::Complete;
}

// Relinks the records in slots, which count from 1 with element 0 ignored, unlike the list
// WalkList returns. It works from the end so that each record's successor is known when it is
// written. Slots {0, 7, 0, 4} write 4 with next 0, then 7 with next 4, and head becomes 7. With no
// slots in use head becomes 0.
template <class SetNext>
bool Rewrite(const std::vector<int32_t>& slots, int32_t& head,
             const std::function<bool(int, int32_t)>& fill, bool (*read)(int32_t),
             bool (*write)(int32_t), SetNext setNext) {
  int32_t previous = 0;
  const int last = std::min<int>(kListSlots, static_cast<int>(slots.size()) - 1);
  for (int s = last; s >= 1; --s) {
    int32_t r = slots[static_cast<size_t>(s)];
    if (r == 0) continue;
    // Either fill or the read puts the record into the shared buffer. The link is set afterwards,
    // because loading would overwrite it.
    if (!(fill ? fill(s, r) : read(r))) return false;
    setNext(previous);
    if (!write(r)) return false;
    previous = r;
  }
  // Reached after every write has succeeded; on failure head keeps its old value, though later
  // records of the chain may already carry new links.
  head = previous;
  return true;
}

}  // namespace

State& G() { return g_state; }
// Replaces the contents, not the object, so references from G() stay valid. QcRootFolder is reset
// too and must be set again before the paths are used.
void Reset() { g_state = State{}; }

// Paths are put together at each call, so a changed QcRootFolder applies from the next file step.
std::string StandardPath() { return g_state.QcRootFolder + "\\NEQC\\QC60.qzs"; }
std::string StandardDetailPath() { return g_state.QcRootFolder + "\\NEQC\\QC100.qzs"; }
std::string NotePath() { return g_state.QcRootFolder + "\\NEQC\\QC30.qzs"; }
std::string CurvePath() { return g_state.QcRootFolder + "\\NEQC\\QC32.qzs"; }
std::vector<std::string> DatabasePaths() { return {StandardPath(), StandardDetailPath(), NotePath(), CurvePath()}; }
// Every result except kFailed counts as success.
bool FinishDatabaseReplacement() { return files::FinishSet(DatabasePaths()) != files::SetState::kFailed; }
std::string ScratchCurvePath() { return g_state.QcRootFolder + "\\NEQC\\QC32b.dat"; }
std::string HueChartPointPath() { return g_state.QcRootFolder + "\\dat\\QC333.dat"; }
std::string ReportSettingsPath() {
  return (g_state.QcRootFolder.empty() ? std::string("C:\\HWEXLY") : g_state.QcRootFolder) + "\\NEQC\\QC150.qzs";
}

// Mode 3 switches the delete mark between '*' and blank. The record is read first so that its
// other fields are written back unchanged; it also becomes CurrentStandard.
bool StandardFile(int16_t mode, int32_t& record) {
  if (mode != 3) return Basic(StandardPath(), mode, record, g_state.CurrentStandard, true, false);
  return WithFile(StandardPath(), colorqc::QcStandardRecord::kLength, [&](RecordHandle& h) {
    if (record < 1) return true;
    if (!ReadRec(h, record, g_state.CurrentStandard)) return false;
    auto& s = g_state.CurrentStandard;
    s.SetDeleteMark(s.DeleteMark() == '*' ? ' ' : '*');
    return WriteRec(h, record, s);
  });
}

bool StandardDetailFile(int16_t mode, int32_t& record) {
  return Basic(StandardDetailPath(), mode, record, g_state.CurrentStandardDetail, false, false);
}

bool NoteFile(int16_t mode, int32_t& record) { return Basic(NotePath(), mode, record, g_state.CurrentNote, true, true); }

bool CurveFile(int16_t mode, int32_t& record) { return Curve(CurvePath(), mode, record); }

bool ReadCurveRecords(int32_t first, int32_t count, std::string& bytes) {
  bytes.clear();
  return WithFile(CurvePath(), colorqc::QcCurveRecord::kLength,
                  [&](RecordHandle& h) { return h.ReadRange(first, count, bytes); });
}

// Mode 3 removes the scratch file, and a file that does not exist counts as removed.
bool ScratchCurveFile(int16_t mode, int32_t& record) {
  if (mode == 3) {
    if (files::Exists(ScratchCurvePath())) return files::DeleteFile(ScratchCurvePath());
    return true;
  }
  return Curve(ScratchCurvePath(), mode, record);
}

bool ReportSettingsFile(int16_t mode, int16_t& record) {
  return WithFile(ReportSettingsPath(), colorqc::ReportSettingsRecord::kLength, [&](RecordHandle& h) {
    // Counted before the file is extended to 20 records, so mode 0 on a new file reports 0 rather
    // than 20. The extension happens in every mode.
    const long found = CountOf(h);
    const colorqc::ReportSettingsRecord blank;
    if (found < 20 && !h.ExtendTo(20, blank.data())) return false;
    switch (mode) {
      case 0:
        // The caller's number has 16 bits; a larger count is held at 32767 instead of wrapping.
        record = static_cast<int16_t>(found > 32767 ? 32767 : found);
        return true;
      case 1:
        return record < 1 || ReadRec(h, record, g_state.ReportSettingsBuffer);
      case 2:
        return record < 1 || WriteRec(h, record, g_state.ReportSettingsBuffer);
      default:
        return true;
    }
  });
}

bool HueChartPointFile(int16_t mode, int16_t record, float& first, float& second, float& value) {
  if (mode == 2) {
    // A record write of its own, which a loop that gathers its writes holds for one flush.
    if (record < 1) return false;
    colorqc::HueChartPointRecord p;
    p.SetFirst(first);
    p.SetSecond(second);
    p.SetValue(value);
    const colorqc::HueChartPointRecord blank;
    // Writes without WithFile, since a handle opened here would bypass the gathering of writes.
    return RecordFile(HueChartPointPath(), colorqc::HueChartPointRecord::kLength).Write(record, p.data(), blank.data());
  }
  return WithFile(HueChartPointPath(), colorqc::HueChartPointRecord::kLength, [&](RecordHandle& h) {
    colorqc::HueChartPointRecord p;
    if (mode == 1 && record >= 1) {
      if (!ReadRec(h, record, p)) return false;
      first = p.First();
      second = p.Second();
      value = p.Value();
    }
    return true;
  });
}

// Reads from record 1, which TakeHueChartPoint needs, as it finds a point in the bytes by its
// record number.
bool ReadHueChartPoints(int16_t count, std::string& bytes) {
  bytes.clear();
  return WithFile(HueChartPointPath(), colorqc::HueChartPointRecord::kLength,
                  [&](RecordHandle& h) { return h.ReadRange(1, count, bytes); });
}

bool TakeHueChartPoint(const std::string& bytes, int16_t n, float& first, float& second, float& value) {
  colorqc::HueChartPointRecord p;
  // On failure the three outputs stay untouched, and the caller can read that record singly.
  if (!p.TakeFrom(bytes, n)) return false;
  first = p.First();
  second = p.Second();
  value = p.Value();
  return true;
}

// Loads the colour settings into the shared state and the first 100-byte record into header. The
// mode argument is not used. An absent record leaves header empty without making the result false.
bool ColourSettingsFile(int16_t, std::string& header) {
  colorqc::Shared& g = colorqc::G();
  bool ok = true;
  {
    RecordHandle h = RecordFile(g_state.QcRootFolder + "\\DD004.qzs", 4).Use(true, true);
    ok = h.ok();
    auto value = [&](long n) -> int16_t {
      uint8_t b[4] = {0, 0, 0, 0};
      // A record that is absent or unreadable counts as 0, which the limits below turn into a
      // default.
      if (!h.ok() || n > h.Count() || !h.Read(n, b)) return 0;
      return text::CInt(text::GetF32(b, 1));
    };
    const int16_t illuminant = value(1), observer = value(2), formula = value(13);
    // Out-of-range values are replaced, not reported. An empty file gives illuminant 6, observer
    // 10 and formula 0.
    g.IlluminantIndex = (illuminant < 1 || illuminant > 10) ? 6 : illuminant;
    g.ObserverAngle = observer < 2 ? 10 : observer;
    g.DifferenceFormula = (formula < 0 || formula > 3) ? 0 : formula;
  }
  RecordHandle d = RecordFile(g_state.QcRootFolder + "\\DD100.qzs", 100).Use(true, true);
  header.clear();
  if (d.ok() && d.Count() >= 1) {
    uint8_t b[100];
    if (d.Read(1, b)) header = text::GetField(b, 1, 100);
  }
  return ok && d.ok();
}

// Each step loads CurrentStandardDetail, so unsaved changes in that buffer are lost and it ends up
// holding the last record read.
Walk DetailList(int32_t first, std::vector<int32_t>& out) {
  return WalkList(first, out, [](int32_t r, int32_t& next) {
    if (!StandardDetailFile(1, r)) return false;
    next = g_state.CurrentStandardDetail.NextDetail();
    return true;
  });
}

Walk EntryList(int32_t first, std::vector<int32_t>& out) {
  return WalkList(first, out, [](int32_t r, int32_t& next) {
    if (!NoteFile(1, r)) return false;
    next = g_state.CurrentNote.NextEntry();
    return true;
  });
}

// A fill given here must put the record's contents into CurrentStandardDetail, because that buffer
// is then linked and written.
bool RewriteDetailList(const std::vector<int32_t>& slots, int32_t& head,
                       const std::function<bool(int, int32_t)>& fill) {
  return Rewrite(
      slots, head, fill, [](int32_t r) { return StandardDetailFile(1, r); },
      [](int32_t r) { return StandardDetailFile(2, r); },
      [](int32_t next) { g_state.CurrentStandardDetail.SetNextDetail(next); });
}

bool RewriteEntryList(const std::vector<int32_t>& slots, int32_t& head,
                      const std::function<bool(int, int32_t)>& fill) {
  return Rewrite(
      slots, head, fill, [](int32_t r) { return NoteFile(1, r); }, [](int32_t r) { return NoteFile(2, r); },
      [](int32_t next) { g_state.CurrentNote.SetNextEntry(next); });
}

// A negative ref names a scratch record: -3 is scratch record 3. It is read into the shared curve
// buffer and appended from there, so with 12 stored curves ref becomes 13. A ref of 0 or above is
// left alone, and on failure ref keeps its scratch number.
bool PromoteCurve(int32_t& ref) {
  if (ref >= 0) return true;
  int32_t scratch = -ref;
  if (!ScratchCurveFile(1, scratch)) return false;
  // Zero asks CurveFile to append and return the new number.
  int32_t stored = 0;
  if (!CurveFile(2, stored)) return false;
  ref = stored;
  return true;
}

}  // namespace NEQC
