#include "colorqc/delpp.h"

#include <algorithm>
#include <cstdint>

#include "colorqc/dappp.h"
#include "colorqc/neqc.h"
#include "colorqc/qcrecords.h"
#include "colorqc/qcshared.h"
#include "colorqc/vbdatm.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace {

using colorqc::QcCurveRecord;
using colorqc::QcNoteRecord;
using colorqc::QcStandardDetailRecord;
using colorqc::QcStandardRecord;
using files::RecordFile;
using files::RecordHandle;

constexpr const char* kChoices[9] = {"2", "4", "6", "8", "10", "15", "20", "25", "30"};

// The four database files as the run found them: read once, each record handed to the run
// through its shared buffer as a read of the file would.
struct Database {
  files::LargeBuffer bytes[4];
  template <class R>
  bool Read(int file, long n, R& into) const {
    if (n < 1) return false;
    if (!into.TakeFrom(bytes[file].view(), n)) into = R();  // past the end: a blank record
    return true;
  }
  // The link at 1-based byte `pos` of record n of a file (0 past its end): little-endian.
  int32_t Link(int file, size_t length, size_t pos, int32_t n) const {
    const size_t at = static_cast<size_t>(n - 1) * length;
    if (at + length > bytes[file].size()) return 0;
    return text::GetI32(reinterpret_cast<const uint8_t*>(bytes[file].data() + at), pos);
  }
  // Record numbers along a list from `first` (at most the screens' 500, no record twice).
  // A record met before on this walk is told by its stamp: the walk's number, so that no
  // walk clears what an earlier one marked.
  mutable std::vector<uint32_t> stamps[4];
  // The lists walked, kept from one walk to the next: a standard's details, a detail's entries.
  mutable std::vector<int32_t> details, entries;
  mutable uint32_t walks = 0;
  NEQC::Walk List(int file, size_t length, size_t nextPos, int32_t first, std::vector<int32_t>& out) const {
    out.clear();
    std::vector<uint32_t>& seen = stamps[file];
    if (++walks == 0) {
      for (auto& v : stamps) std::fill(v.begin(), v.end(), 0u);
      walks = 1;
    }
    if (seen.size() < bytes[file].size() / length + 1) seen.resize(bytes[file].size() / length + 1, 0u);
    for (int32_t r = first; r > 0;) {
      if (static_cast<int>(out.size()) >= NEQC::kListSlots) return NEQC::Walk::TooLong;
      // A link past the file's records ends the walk there (it reads as a blank record).
      if (static_cast<size_t>(r) < seen.size()) {
        if (seen[static_cast<size_t>(r)] == walks) return NEQC::Walk::Loop;
        seen[static_cast<size_t>(r)] = walks;
      }
      out.push_back(r);
      r = Link(file, length, nextPos, r);
    }
    return NEQC::Walk::Complete;
  }
};
const Database* g_db = nullptr;

// "#######0" and "########0" of a whole number: its plain digits.
std::string Count8(long n) { return std::to_string(n); }
std::string Count9(long n) { return std::to_string(n); }

}  // namespace

// The four compacted files, open for the run. Their records are numbered from 1 in the order
// the run makes them: each file's records are collected and written in pieces of about a
// megabyte, in order, one write a piece. Each piece also goes to the scratch copy that is to
// replace the database file (the copy of the compacted file it becomes), so that the copy is
// on its way to the disk while the run goes on.
struct delpp::Out {
  static constexpr size_t kPiece = 1 << 20;
  RecordHandle handles[4];  // standards, details, entries, curves
  std::vector<files::Replacement> over;  // of the four database files, in the same order
  files::LargeBuffer bytes[4];
  long written[4] = {0, 0, 0, 0};  // records already in each file
  bool failed[4] = {false, false, false, false};
  template <class R>
  void Add(int file, const R& r) {
    files::LargeBuffer& b = bytes[file];
    b.append(std::string_view(reinterpret_cast<const char*>(r.data()), R::kLength));
    if (b.size() >= kPiece) Flush(file, R::kLength);
  }
  void Flush(int file, size_t length) {
    files::LargeBuffer& b = bytes[file];
    if (b.empty()) return;
    if (!failed[file] && (!handles[file].WriteRange(written[file] + 1, b.view()) || !over[static_cast<size_t>(file)].Append(b.view())))
      failed[file] = true;
    written[file] += static_cast<long>(b.size() / length);
    b.clear();
  }
};

delpp::delpp() : Form("delpp") {
  SetDefaultTitle("資料庫壓縮 Compaction");
  for (int c = 0; c <= 8; ++c) {
    Label1[c].SetCaption(kChoices[c]);
    Label1[c].SetAlignment(forms::vbCenter);
    Label1[c].SetBorderStyle(1);
    Label1[c].SetBackColor(forms::QBColor(7));
  }
  for (int c : {1, 6, 9, 12}) {
    Label2[c].SetBackColor(forms::QBColor(1));
    Label2[c].SetForeColor(forms::QBColor(15));
    Label2[c].SetAlignment(forms::vbRightJustify);
  }
  for (int c : {14, 7, 10, 13}) {
    Label2[c].SetBackColor(forms::QBColor(8));
    Label2[c].SetForeColor(forms::QBColor(15));
    Label2[c].SetAlignment(forms::vbRightJustify);
  }
  Label2[4].SetBackColor(forms::QBColor(4));
  Label2[4].SetForeColor(forms::QBColor(15));
  Label2[4].SetAlignment(forms::vbRightJustify);
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Label1.OnClick([this](int c) { Label1_Click(c); });
  Command1.OnClick([this](int c) { Command1_Click(c); });
  Layout();
}

void delpp::Layout() {
  using namespace forms::lay;
  // The counts change with the files and the run: sized from the largest record count.
  const std::vector<std::string> count = {Count9(INT32_MAX)};
  auto file = [this, &count](int heading, int records, int progress) {
    return Col({Cell(Label2[heading]),
                Row({Cell(Label2[records]).Chars(9).Says(count), Cell(Label2[progress]).Chars(9).Says(count)})});
  };
  SetLayout(Row({
      Group("標準 Standards",
            Col({file(0, 1, 14), Cell(Label2[2]), Row(Each(Label1)).Uniform(),
                 Row({Cell(Label2[3]), Cell(Label2[4]).Chars(9).Says(count)}), Cell(Command1[0])})),
      Group("資料檔 Files", Col({file(5, 6, 7), file(8, 9, 10), file(11, 12, 13), Row({Cell(Command1[1]),
                                                                                       Cell(Command1[2])})})),
  }));
}

std::string delpp::CompactedPath(const char* name) {
  return NEQC::G().QcRootFolder + "\\NEQC\\DAT\\" + name;
}

void delpp::Form_Load() {
  CenterOnScreen();
  vbdatp();
}

void delpp::vbdatp() {
  VBDATM::LoadLanguage();
  SetCaption(VBDATM::Caption(1321));
  const std::pair<int, int16_t> labels[] = {{0, 1322}, {5, 1326}, {8, 1327}, {11, 1328}, {2, 1323}, {3, 1324}};
  for (auto [c, rec] : labels) Label2[c].SetCaption(VBDATM::Caption(rec));
  Command1[0].SetCaption(VBDATM::Caption(1325));
  Command1[1].SetCaption(VBDATM::Caption(1329));
  Command1[2].SetCaption(VBDATM::Caption(1330));
}

void delpp::Form_Activate() {
  if (!running_) paaa();
}

void delpp::paaa() {
  NEQC::State& q = NEQC::G();
  q.QcRootFolder = NEQC::kQcRootFolder;
  q.QcFolder = NEQC::kQcFolder;
  int32_t n = 0;
  const std::pair<int, bool (*)(int16_t, int32_t&)> counts[] = {
      {1, NEQC::StandardFile}, {6, NEQC::StandardDetailFile}, {9, NEQC::NoteFile}, {12, NEQC::CurveFile}};
  for (auto [c, routine] : counts) {
    n = 0;
    if (!routine(0, n)) n = 0;
    Label2[c].SetCaption(Count8(n));
  }
  colorqc::G().CompactionDone = 0;
}

void delpp::Label1_Click(int index) {
  if (running_) return;
  for (int c = 0; c <= 8; ++c) Label1[c].SetBackColor(forms::QBColor(7));
  Label1[index].SetBackColor(forms::QBColor(14));
  int32_t n = 0;
  if (!NEQC::StandardFile(0, n)) n = 0;
  const double p = text::Val(Label1[index].Caption());
  const double keep = n - n * p / 100.0;
  Label2[4].SetCaption(Count9(text::CLng(keep)));
}

void delpp::Command1_Click(int index) {
  // While a run is in progress the buttons wait for it: no run inside a run, no closing
  // under it.
  if (running_) return;
  if (index == 0) {
    if (text::Val(Label2[4].Caption()) > 0) pppjjj();
  } else {
    Unload();
  }
}

void delpp::ShowCount(int label, long count) {
  for (Pending& p : pending_)
    if (p.label == label || p.label < 0) {
      p.label = label;
      p.count = count;
      return;
    }
}

void delpp::ShowCounts() {
  for (Pending& p : pending_) {
    if (p.label < 0) break;
    Label2[p.label].SetCaption(Count9(p.count));
    p.label = -1;
  }
}

void delpp::Repaint() {
  // The screen follows the counts without a repaint for every one of thousands of records;
  // the progress counts reach their labels when the screen is repainted (and at the end).
  const double now = forms::app().NowMs();
  if (++sinceRepaint_ < 50 && now - lastRepaint_ < 40) return;
  sinceRepaint_ = 0;
  ShowCounts();
  forms::app().DoEvents();
  lastRepaint_ = forms::app().NowMs();
}

bool delpp::Fail(const std::string& why) {
  ShowCounts();
  forms::MsgBox(why, forms::vbExclamation, Caption());
  return false;
}

bool delpp::CopyCurve(int32_t& ref) {
  if (ref <= 0) return true;
  if (!g_db->Read(3, ref, NEQC::G().CurveRecordBuffer)) return false;
  ++l;
  out_->Add(3, NEQC::G().CurveRecordBuffer);
  ref = l;
  return true;
}

bool delpp::Entries(int32_t first, int32_t& newFirst) {
  std::vector<int32_t>& list = g_db->entries;
  switch (g_db->List(2, QcNoteRecord::kLength, 17, first, list)) {
    case NEQC::Walk::Complete: break;
    case NEQC::Walk::TooLong: return Fail("批次超過 500 筆，未壓縮 A batch holds more than 500 entries: nothing was compacted");
    case NEQC::Walk::Loop: return Fail("批次連結成環，未壓縮 A batch list runs in a circle: nothing was compacted");
    case NEQC::Walk::FileError: return Fail("批次無法讀取，未壓縮 A batch entry cannot be read: nothing was compacted");
  }
  int32_t g = 0;
  for (size_t x = list.size(); x-- > 0;) {
    int32_t r = list[x];
    if (!g_db->Read(2, r, NEQC::G().CurrentNote)) return Fail("批次無法讀取，未壓縮 A batch entry cannot be read: nothing was compacted");
    QcNoteRecord& e = NEQC::G().CurrentNote;
    ++k;
    e.SetNextEntry(g);
    int32_t curve = e.Curve();
    if (!CopyCurve(curve)) return Fail("曲線無法寫入，未壓縮 A curve cannot be copied: nothing was compacted");
    e.SetCurve(curve);
    out_->Add(2, e);
    g = k;
    ShowCount(10, k);
    ShowCount(13, l);
    Repaint();
  }
  newFirst = g;
  return true;
}

bool delpp::Details(int32_t first, int32_t& newFirst) {
  std::vector<int32_t>& list = g_db->details;
  switch (g_db->List(1, QcStandardDetailRecord::kLength, 91, first, list)) {
    case NEQC::Walk::Complete: break;
    case NEQC::Walk::TooLong: return Fail("明細超過 500 筆，未壓縮 A standard holds more than 500 details: nothing was compacted");
    case NEQC::Walk::Loop: return Fail("明細連結成環，未壓縮 A detail list runs in a circle: nothing was compacted");
    case NEQC::Walk::FileError: return Fail("明細無法讀取，未壓縮 A detail cannot be read: nothing was compacted");
  }
  int32_t f = 0;
  for (size_t x = list.size(); x-- > 0;) {
    int32_t r = list[x];
    ++j;
    if (!g_db->Read(1, r, NEQC::G().CurrentStandardDetail)) return Fail("明細無法讀取，未壓縮 A detail cannot be read: nothing was compacted");
    int32_t entry = 0;
    if (!Entries(NEQC::G().CurrentStandardDetail.FirstEntry(), entry)) return false;
    QcStandardDetailRecord& d = NEQC::G().CurrentStandardDetail;
    d.SetFirstEntry(entry);
    d.SetNextDetail(f);
    d.SetOwner(i);
    out_->Add(1, d);
    f = j;
    ShowCount(7, j);
    Repaint();
  }
  newFirst = f;
  return true;
}

bool delpp::pppjjj() {
  if (running_) return false;
  running_ = true;
  struct Done {
    delpp* d;
    ~Done() {
      d->ShowCounts();
      d->running_ = false;
      d->out_ = nullptr;
      g_db = nullptr;
    }
  } done{this};
  i = j = k = l = 0;
  for (Pending& p : pending_) p.label = -1;
  sinceRepaint_ = 0;
  lastRepaint_ = forms::app().NowMs();
  const char* names[4] = {"QC60k.qzs", "QC100k.qzs", "QC30k.qzs", "QC32k.qzs"};
  const size_t lengths[4] = {QcStandardRecord::kLength, QcStandardDetailRecord::kLength, QcNoteRecord::kLength,
                             QcCurveRecord::kLength};
  if (!NEQC::FinishDatabaseReplacement())
    return Fail("資料庫壓縮中斷，無法完成 A compaction cut short cannot be completed: nothing was compacted");
  files::SyncBatch synced;  // the compacted copies on the disk once, before the set is replaced
  for (const char* name : names) files::DeleteFile(CompactedPath(name));
  files::MkDir(NEQC::G().QcRootFolder + "\\NEQC\\DAT");
  Out out;
  for (int f = 0; f < 4; ++f) {
    out.handles[f] = RecordFile(CompactedPath(names[f]), lengths[f]).Use(true, true);
    if (!out.handles[f].ok()) return Fail("壓縮檔無法開啟 " + CompactedPath(names[f]) + " cannot be opened");
  }
  out_ = &out;
  const std::string targets[4] = {NEQC::StandardPath(), NEQC::StandardDetailPath(), NEQC::NotePath(),
                                  NEQC::CurvePath()};
  Database db;
  for (int f = 0; f < 4; ++f) {
    RecordHandle h = RecordFile(targets[f], lengths[f]).Use(true, false);
    const long count = h.ok() ? h.Count() : -1;
    if (count < 0 || (count > 0 && !h.ReadRange(1, count, db.bytes[f])))
      return Fail("資料檔無法讀取 " + targets[f] + " cannot be read");
  }
  g_db = &db;
  for (int f = 0; f < 4; ++f) {
    out.over.emplace_back(targets[f]);
    if (!out.over.back().ok()) return Fail("資料檔無法取代 " + targets[f] + " cannot be replaced");
  }
  // Room for a piece and the record that completes it.
  for (int f = 0; f < 4; ++f) out.bytes[f] = files::LargeBuffer(Out::kPiece + lengths[f]);
  int32_t n = 0;
  if (!NEQC::StandardFile(0, n)) return Fail("標準清單無法讀取 The standards list cannot be read");
  const long keep = std::min<long>(n, static_cast<long>(text::Val(Label2[4].Caption())));
  for (int32_t r = n - static_cast<int32_t>(keep) + 1; r <= n; ++r) {
    ++i;
    ShowCount(14, n - r);
    Repaint();
    if (!db.Read(0, r, NEQC::G().CurrentStandard)) return Fail("標準清單無法讀取 The standards list cannot be read");
    int32_t first = 0;
    if (!Details(NEQC::G().CurrentStandard.FirstDetail(), first)) return false;
    QcStandardRecord& s = NEQC::G().CurrentStandard;
    s.SetFirstDetail(first);
    int32_t sample = s.SampleCurve(), confirm = s.ConfirmCurve();
    if (!CopyCurve(sample) || !CopyCurve(confirm))
      return Fail("曲線無法寫入，未壓縮 A curve cannot be copied: nothing was compacted");
    s.SetSampleCurve(sample);
    s.SetConfirmCurve(confirm);
    ShowCount(13, l);
    Repaint();
    out.Add(0, s);
  }
  const long written[4] = {i, j, k, l};
  for (int f = 0; f < 4; ++f) {
    out.Flush(f, lengths[f]);
    if (out.failed[f])
      return Fail("壓縮檔無法寫入 " + CompactedPath(names[f]) + " cannot be written: nothing was replaced");
  }
  for (auto& h : out.handles) h = RecordHandle();
  // Every compacted file must be whole before one database file is replaced: each holds what
  // the run wrote, which its scratch copy holds too.
  g_db = nullptr;
  for (int f = 0; f < 4; ++f) {
    db.bytes[f] = files::LargeBuffer();
    const RecordHandle h = RecordFile(CompactedPath(names[f]), lengths[f]).Use(false, false);
    if (!h.ok()) {
      if (written[f] > 0) return Fail("壓縮檔無法讀取 " + CompactedPath(names[f]) + " cannot be read back");
      continue;
    }
    const long long size = static_cast<long long>(written[f]) * static_cast<long long>(lengths[f]);
    if (h.size() != size || out.over[static_cast<size_t>(f)].size() != size)
      return Fail("壓縮檔不完整 " + CompactedPath(names[f]) + " is incomplete: nothing was replaced");
  }
  if (!synced.Finish()) return Fail("壓縮檔無法寫入 " + CompactedPath(names[0]) + " cannot be written: nothing was replaced");
  // The indexes name the old record numbers until they are rebuilt.
  if (!DAPPP::NoteRebuild()) return Fail("索引無法標記重建 The indexes cannot be marked for rebuilding: nothing was replaced");
  // The four files are replaced as one set: a kill between their renames is finished at the
  // next start, so the database is never new files beside old ones.
  if (!files::CommitSet(out.over)) return Fail("資料檔無法取代 " + NEQC::StandardPath() + " cannot be replaced");
  colorqc::G().CompactionDone = 1;
  return true;
}
