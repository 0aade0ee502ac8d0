#include "colorqc/NEQCbatch.h"

#include <cmath>

#include "colorqc/neqc.h"
#include "colorqc/qcrecords.h"
#include "platform/files/fileset.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace NEQCbatch {

using colorqc::QcBatchHeaderRecord;
using colorqc::QcCurveRecord;
using colorqc::QcSampleNameRecord;
using files::RecordFile;
using files::RecordHandle;

namespace {

// A record past the end of a curve file reads as zeros, not as blanks.
const std::array<uint8_t, QcCurveRecord::kLength> kZeroCurve{};

// The batch readers always work on the station root's batch folder.
std::string Folder() {
  NEQC::G().QcRootFolder = NEQC::kQcRootFolder;
  return std::string(NEQC::kQcRootFolder) + "\\dat\\";
}

const char* CurveFile(Files f) { return f == Files::Batch ? "naqc.d32" : "naqc2.d32"; }
const char* NameFile(Files f) { return f == Files::Batch ? "naqc.d12" : "naqc2.d12"; }

// Records of a file: its length over the record length, to the nearest whole number.
long Records(const std::string& path, size_t length) {
  const long long bytes = files::FileLen(path);
  if (bytes <= 0) return 0;
  return static_cast<long>(std::nearbyint(static_cast<double>(bytes) / static_cast<double>(length)));
}

RecordHandle Open(const std::string& path, size_t length, bool write = false) {
  return RecordFile(path, length).Use(true, write);
}

void SetCaption(forms::Label* l, const std::string& text) {
  if (l) l->SetCaption(text);
}

}  // namespace

std::string BatchPath(const char* name) { return Folder() + name; }

long SampleCount(Files files) { return Records(BatchPath(CurveFile(files)), QcCurveRecord::kLength); }

long HeaderCount() { return Records(BatchPath("naqc.d100"), QcBatchHeaderRecord::kLength); }

bool ReadHeaderCurve(int16_t record, Curve& curve) {
  if (record < 1) return false;
  RecordHandle h = Open(BatchPath("naqc.d100"), QcBatchHeaderRecord::kLength);
  QcBatchHeaderRecord r;
  if (!h.ok() || !h.ReadOrBlank(record, r.data())) return false;
  for (int i = 1; i <= 16; ++i)
    curve[static_cast<size_t>(i)] = static_cast<float>(text::Val(r.Raw(static_cast<size_t>(6 * i - 5), 6)));
  return true;
}

bool ReadHeader(Header& header) {
  RecordHandle h = Open(BatchPath("naqc.d100"), QcBatchHeaderRecord::kLength);
  QcBatchHeaderRecord r;
  if (!h.ok() || !h.ReadOrBlank(2, r.data())) return false;
  auto field = [&](size_t pos, size_t width) { return text::Trim(r.Text(pos, width)); };
  header.code = field(1, 16);
  header.fieldA = field(17, 4);
  header.fieldB = field(21, 4);
  header.text1 = field(25, 16);
  header.text2 = field(41, 16);
  header.year = field(57, 4);
  header.month = field(61, 2);
  header.day = field(63, 2);
  return true;
}

namespace {

thread_local const BatchRead* t_batchRead = nullptr;

void TakeCurve(const QcCurveRecord& cr, Curve& curve) {
  for (int i = 1; i <= 16; ++i) curve[static_cast<size_t>(i)] = static_cast<float>(cr.Value(i)) / 100.0f;
}

}  // namespace

BatchRead::BatchRead(long count) : outer_(t_batchRead) {
  if (count < 1) return;
  RecordHandle c = Open(BatchPath(CurveFile(Files::Batch)), QcCurveRecord::kLength);
  RecordHandle m = Open(BatchPath(NameFile(Files::Batch)), QcSampleNameRecord::kLength);
  if (!c.ok() || !m.ok()) return;
  if (!c.ReadRange(1, count, curves_) || !m.ReadRange(1, count, names_)) {
    curves_.clear();
    names_.clear();
    return;
  }
  t_batchRead = this;
}

BatchRead::~BatchRead() {
  if (t_batchRead == this) t_batchRead = outer_;
}

bool BatchRead::Take(int16_t n, Curve& curve, std::string& name) const {
  QcCurveRecord cr;
  QcSampleNameRecord nr;
  if (!cr.TakeFrom(curves_, n) || !nr.TakeFrom(names_, n)) return false;
  TakeCurve(cr, curve);
  name = nr.Text(1, 12);
  return true;
}

bool ReadSample(Files files, int16_t n, Curve& curve, std::string& name) {
  if (n < 1) return false;
  if (files == Files::Batch && t_batchRead && t_batchRead->Take(n, curve, name)) return true;
  RecordHandle c = Open(BatchPath(CurveFile(files)), QcCurveRecord::kLength);
  RecordHandle m = Open(BatchPath(NameFile(files)), QcSampleNameRecord::kLength);
  if (!c.ok() || !m.ok()) return false;
  QcCurveRecord cr;
  QcSampleNameRecord nr;
  if (!c.ReadOrBlank(n, cr.data(), kZeroCurve.data())) return false;
  bool named = false;
  if (!m.ReadOrBlank(n, nr.data(), nullptr, &named)) return false;
  TakeCurve(cr, curve);
  // A sample past the end of the name file (or whose name record is cut short) has no name.
  name = named ? nr.Text(1, 12) : std::string();
  return true;
}

bool IsDeletedName(const std::string& name) { return name == kDeletedName; }

bool MarkDeleted(int16_t n) {
  if (n < 1) return false;
  RecordHandle m = Open(BatchPath("naqc.d12"), QcSampleNameRecord::kLength, true);
  QcSampleNameRecord r;
  r.SetRaw(1, 12, kDeletedName);
  return m.ok() && m.Write(n, r.data());
}

bool FinishPurge() {
  return files::FinishSet({BatchPath("naqc.d12"), BatchPath("naqc.d32")}) != files::SetState::kFailed;
}

bool Purge(long* kept) {
  const std::string a12 = BatchPath("A12.DAT"), a32 = BatchPath("A32.DAT");
  const std::string d12 = BatchPath("naqc.d12"), d32 = BatchPath("naqc.d32");
  if (!FinishPurge()) return false;
  files::DeleteFile(a12);
  files::DeleteFile(a32);
  std::string curves, names;
  long left = 0;
  {
    RecordHandle c = Open(d32, QcCurveRecord::kLength);
    RecordHandle m = Open(d12, QcSampleNameRecord::kLength);
    if (!c.ok() || !m.ok()) return false;
    const long n = SampleCount(Files::Batch);
    for (long r = 1; r <= n; ++r) {
      QcCurveRecord cr;
      QcSampleNameRecord nr;
      if (!c.ReadOrBlank(r, cr.data(), kZeroCurve.data()) || !m.ReadOrBlank(r, nr.data())) return false;
      if (nr.Raw(1, 12) == kDeletedName) continue;
      curves.append(reinterpret_cast<const char*>(cr.data()), QcCurveRecord::kLength);
      names.append(reinterpret_cast<const char*>(nr.data()), QcSampleNameRecord::kLength);
      ++left;
    }
  }
  // Both copies first, each complete on disk; then the two batch files as one set, so that
  // names and curves never part, even when the program is killed between their renames.
  if (!files::ReplaceAtomic(a32, curves) || !files::ReplaceAtomic(a12, names) ||
      files::FileLen(a32) != static_cast<long long>(curves.size()) ||
      files::FileLen(a12) != static_cast<long long>(names.size()))
    return false;
  std::vector<files::Replacement> over;
  over.emplace_back(d12);
  over.emplace_back(d32);
  if (!over[0].Append(names) || !over[1].Append(curves) || !files::CommitSet(over)) return false;
  files::DeleteFile(a12);
  files::DeleteFile(a32);
  if (kept) *kept = left;
  return true;
}

bool ClearSelection() {
  const bool a = files::DeleteFile(BatchPath("naqc2.d32"));
  const bool b = files::DeleteFile(BatchPath("naqc2.d12"));
  return a && b;
}

bool AddToSelection(int16_t n) {
  if (n < 1) return false;
  QcCurveRecord cr;
  QcSampleNameRecord nr;
  {
    RecordHandle c = Open(BatchPath("naqc.d32"), QcCurveRecord::kLength);
    RecordHandle m = Open(BatchPath("naqc.d12"), QcSampleNameRecord::kLength);
    if (!c.ok() || !m.ok()) return false;
    if (!c.ReadOrBlank(n, cr.data(), kZeroCurve.data()) || !m.ReadOrBlank(n, nr.data())) return false;
  }
  const long k = SampleCount(Files::Selection);
  RecordHandle c2 = Open(BatchPath("naqc2.d32"), QcCurveRecord::kLength, true);
  RecordHandle m2 = Open(BatchPath("naqc2.d12"), QcSampleNameRecord::kLength, true);
  if (!c2.ok() || !m2.ok()) return false;
  // The name goes in first: a selection cut short by a failure then counts (by its curves) only
  // samples whose name is there.
  if (!m2.Write(k + 1, nr.data())) return false;
  return c2.Write(k + 1, cr.data(), kZeroCurve.data());
}

std::string CurveField(float value) { return text::Format(value, "000.00").substr(0, 6); }

bool StoreReferenceCurve(const Curve& curve) {
  RecordHandle h = Open(BatchPath("naqc.d100"), QcBatchHeaderRecord::kLength, true);
  if (!h.ok()) return false;
  QcBatchHeaderRecord r;
  for (int i = 1; i <= 16; ++i) r.SetRaw(static_cast<size_t>(6 * i - 5), 6, CurveField(curve[static_cast<size_t>(i)]));
  return h.Write(3, r.data());
}

void ShowBatch(Files files, int16_t curveRecord, Curve& standard, const Captions& captions) {
  // The reader's three files exist (empty) from here on.
  Open(BatchPath("naqc.d100"), QcBatchHeaderRecord::kLength);
  Open(BatchPath(CurveFile(files)), QcCurveRecord::kLength);
  Open(BatchPath(NameFile(files)), QcSampleNameRecord::kLength);
  SetCaption(captions.count, text::Format(static_cast<double>(SampleCount(files)), "##0"));
  if (HeaderCount() < 1) return;
  ReadHeaderCurve(curveRecord, standard);
  Header h;
  if (!ReadHeader(h)) return;
  SetCaption(captions.code, h.code);
  SetCaption(captions.fieldA, h.fieldA);
  SetCaption(captions.fieldB, h.fieldB);
  SetCaption(captions.text1, h.text1);
  SetCaption(captions.text2, h.text2);
  SetCaption(captions.year, h.year);
  SetCaption(captions.month, h.month);
  SetCaption(captions.day, h.day);
}

void Get999Analysis(int16_t mode, int16_t n, Curve& curve, std::string& name, Curve& reference,
                    const Captions& captions) {
  switch (mode) {
    case 1: ShowBatch(Files::Batch, 1, reference, captions); break;
    case 2: ReadSample(Files::Batch, n, curve, name); break;
    case 3: MarkDeleted(n); break;
    case 4: Purge(); break;
    case 5: ClearSelection(); break;
    case 6: AddToSelection(n); break;
    case 7: StoreReferenceCurve(curve); break;
    default: break;
  }
}

void Get999List(int16_t mode, int16_t n, Curve& standard, Curve& sample, std::string& name, const Captions& captions) {
  switch (mode) {
    case 1: ShowBatch(Files::Selection, 3, standard, captions); break;
    case 2: ReadSample(Files::Selection, n, sample, name); break;
    default: break;
  }
}

}  // namespace NEQCbatch
