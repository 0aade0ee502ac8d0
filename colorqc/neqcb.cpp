#include "colorqc/neqcb.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "colorqc/dappp.h"
#include "colorqc/neqc.h"
#include "colorqc/qcshared.h"
#include "colorqc/vbdatm.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace {

using files::RecordFile;
using files::RecordHandle;

// Progress is shown at the 100th item and every 99 after it: the first such item after k.
long NextProgressPoint(long k) { return k < 100 ? 100 : 100 + ((k - 100) / 99 + 1) * 99; }
bool ProgressPoint(long k) { return NextProgressPoint(k - 1) == k; }

// A count of records left as "###########" shows it: the plain digits of a positive number
// (made without the general number formatting, which costs more than the records between).
std::string Remaining(long n) {
  return n > 0 ? std::to_string(n) : text::Format(static_cast<double>(n), "###########");
}

// The buffer of the last rebuild's reads, kept for the next: a fresh one costs a page fault for
// each page its first piece fills. A rebuild takes it for its run and gives it back.
files::LargeBuffer& SpareReadBuffer() {
  static files::LargeBuffer* kept = new files::LargeBuffer;  // never destroyed: no order at exit
  return *kept;
}

}  // namespace

neqcb::neqcb() : Form("neqcb") {
  SetDefaultTitle("標準搜尋 Search");
  Label1[0].SetBackColor(forms::QBColor(15));
  Label1[1].SetBackColor(forms::QBColor(1));
  Label1[1].SetForeColor(forms::QBColor(15));
  Label1[1].SetAlignment(forms::vbRightJustify);
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Layout();
}

void neqcb::Layout() {
  using namespace forms::lay;
  SetLayout(Col({
      // The state of the search and its count change as it runs: sized from their longest
      // words (the catalogue's texts for the state, the count field's eleven digits).
      Group("狀態 Status", Row({Cell(Label1[0]).Chars(24).Says({"代碼已存在 Code already stored", "搜尋中... Searching..."}),
                                Cell(Label1[1]).Chars(11).Says({"88888888888"})})),
      Cells(Command1),
  }));
}

std::string neqcb::FoundStandardsPath() { return NEQC::G().QcFolder + "\\dat\\NEQCAA.004"; }
std::string neqcb::FoundDetailsPath() { return NEQC::G().QcFolder + "\\dat\\NEQCBB.004"; }

void neqcb::Form_Load() {
  CenterOnScreen();
  StopFlag = 0;
  ran_ = false;
  colorqc::G().SearchButton = 0;
  vbdatp();
}

void neqcb::vbdatp() {
  // The captions are records 1211 to 1215 of one catalogue, read in one call.
  const std::vector<std::string> captions = VBDATM::Captions(1211, 5);
  SetCaption(captions[0]);
  for (int i = 0; i <= 3; ++i) Command1[i].SetCaption(captions[static_cast<size_t>(i + 1)]);
}

void neqcb::Form_Activate() {
  // The job runs once per opening, not again when the dialog is activated after a message.
  if (ran_ || colorqc::G().SearchAutoRun != "1") return;
  ran_ = true;
  DUPPA();
}

void neqcb::Command1_Click(int index) {
  StopFlag = 1;
  colorqc::G().SearchButton = static_cast<int16_t>(index + 1);
  Close();
}

void neqcb::Close() {
  if (Loaded()) Unload();
}

void neqcb::DUPPA() {
  colorqc::Shared& g = colorqc::G();
  g.SearchButton = 0;
  g.SearchHitCount = 0;
  g.SearchFirstHit = 0;
  auto& flags = g.SearchFieldFlags;
  auto& st = g.SearchCriteria.standard;
  auto& det = g.SearchCriteria.detail;
  const std::string mode = g.SearchMode;
  if (mode == "1") {
    Command1[3].SetEnabled(false);
    Command1[2].SetEnabled(false);
    flags = {"1", "1", "1"};
    forms::app().DoEvents();
    ptotoB("QCA");
    if (!Loaded()) return;
    if (g.SearchSilent == "1" || g.SearchHitCount == 0) {
      Close();
      return;
    }
    Command1[0].SetEnabled(false);
    Command1[1].SetEnabled(false);
    Command1[3].SetEnabled(true);
    Command1[2].SetEnabled(true);
    Label1[1].SetCaption(text::Format(g.SearchFirstHit, "#######0"));
    Label1[0].SetCaption(VBDATM::Caption(1216));
  } else if (mode == "2") {
    flags = {"", "", ""};
    st.SetCode(text::Trim(st.Code()));
    st.SetFieldA(text::Trim(st.FieldA()));
    st.SetFieldB(text::Trim(st.FieldB()));
    if (!text::Trim(st.Code()).empty()) flags[0] = "1";
    if (!text::Trim(st.FieldA()).empty()) flags[1] = "1";
    if (!text::Trim(st.FieldB()).empty()) flags[2] = "1";
    Command1[3].SetEnabled(false);
    Command1[2].SetEnabled(false);
    ptotoB("QCA");
    Close();
  } else if (mode == "3" || mode == "5") {
    if (mode == "5" && !u9999()) {
      forms::MsgBox("標準清單無法重寫 The standards list cannot be rewritten", forms::vbExclamation);
      Close();
      return;
    }
    const bool standards = ptotoC(1, "QCA");
    const bool details = ptotoC(2, "QCB", "QCC");
    if (!standards || !details || !DAPPP::RebuildDone())
      forms::MsgBox("索引無法重建 The indexes cannot be rebuilt: they are rebuilt at the next start",
                    forms::vbExclamation);
    Close();
  } else if (mode == "4") {
    flags = {"", "", ""};
    det.SetText1(text::Trim(det.Text1()));
    det.SetText2(text::Trim(det.Text2()));
    if (!text::Trim(det.Text1()).empty()) flags[0] = "1";
    if (!text::Trim(det.Text2()).empty()) flags[1] = "1";
    if (det.Qty() > 0) flags[2] = "1";
    Command1[3].SetEnabled(false);
    Command1[2].SetEnabled(false);
    if (flags[0] == "1")
      ptotoB2("QCB", det.Text1());
    else
      ptotoB2("QCC", det.Text2());
    Close();
  }
}

void neqcb::ptotoB(const std::string& indexName) {
  colorqc::Shared& g = colorqc::G();
  Label1[0].SetCaption(VBDATM::Caption(1217));
  forms::app().DoEvents();
  auto& crit = g.SearchCriteria.standard;
  crit.SetCode(text::Trim(crit.Code()));
  SearchText = text::Trim(crit.Code());
  RecordHandle found = RecordFile(FoundStandardsPath(), colorqc::FoundListRecord::kLength).Use(true, true);
  const bool firstHitEnds = g.SearchMode == "1";
  DAPPP::Lookup(indexName, SearchText, [&](const std::vector<int32_t>& numbers) {
    bool end = StopFlag != 0;
    for (int32_t r : numbers) {
      int32_t rec = r;
      if (!NEQC::StandardFile(1, rec)) continue;
      const auto& s = NEQC::G().CurrentStandard;
      if (g.SearchFieldFlags[0] == "1" && s.Raw(1, 16) != crit.Raw(1, 16)) continue;
      if (g.SearchFieldFlags[1] == "1" && s.Raw(17, 4) != crit.Raw(17, 4)) continue;
      if (g.SearchFieldFlags[2] == "1" && s.Raw(21, 4) != crit.Raw(21, 4)) continue;
      ++g.SearchHitCount;
      colorqc::FoundListRecord hit;
      hit.SetHead(r);
      if (found.ok()) found.Write(g.SearchHitCount, hit.data());
      if (ProgressPoint(g.SearchHitCount)) {
        Label1[1].SetCaption(text::Format(g.SearchHitCount, "###########"));
        forms::app().DoEvents();
      }
      if (firstHitEnds || StopFlag != 0) {
        g.SearchFirstHit = r;
        end = true;
      }
    }
    return !end;
  });
  if (g.SearchMode != "1" || g.SearchHitCount == 0) Close();
}

void neqcb::ptotoB2(const std::string& indexName, const std::string& textIn) {
  colorqc::Shared& g = colorqc::G();
  Label1[0].SetCaption(VBDATM::Caption(1217));
  forms::app().DoEvents();
  SearchText = text::Trim(textIn);
  const auto& crit = g.SearchCriteria.detail;
  RecordHandle found = RecordFile(FoundDetailsPath(), colorqc::FoundListRecord::kLength).Use(true, true);
  DAPPP::Lookup(indexName, SearchText, [&](const std::vector<int32_t>& numbers) {
    for (int32_t r : numbers) {
      int32_t rec = r;
      if (!NEQC::StandardDetailFile(1, rec)) continue;
      const auto& d = NEQC::G().CurrentStandardDetail;
      if (g.SearchFieldFlags[0] == "1" && d.Raw(1, 16) != crit.Raw(1, 16)) continue;
      if (g.SearchFieldFlags[1] == "1" && d.Raw(17, 16) != crit.Raw(17, 16)) continue;
      if (g.SearchFieldFlags[2] == "1" && d.Qty() != crit.Qty()) continue;
      ++g.SearchHitCount;
      colorqc::FoundListRecord hit;
      hit.SetHead(r);
      if (found.ok()) found.Write(g.SearchHitCount, hit.data());
      if (ProgressPoint(g.SearchHitCount)) {
        Label1[1].SetCaption(text::Format(g.SearchHitCount, "###########"));
        forms::app().DoEvents();
      }
    }
    return StopFlag == 0;
  });
  found = RecordHandle();
  NEQC::G().CurrentStandardDetail.SetQty(0);
  Close();
}

bool neqcb::ptotoC(int16_t which, const std::string& indexName, const std::string& secondIndexName) {
  // Every step passes over its own failure: the rebuild goes on with the next record.
  const std::string dataPath = NEQC::G().QcFolder + (which == 1 ? "\\QC60.qzs" : "\\QC100.qzs");
  const size_t len = which == 1 ? colorqc::QcStandardRecord::kLength : colorqc::QcStandardDetailRecord::kLength;
  const RecordFile data(dataPath, len);
  RecordHandle counted = data.Use(true, false);
  if (!counted.ok()) {
    DAPPP::DeleteIndex(indexName);
    if (which == 2) DAPPP::DeleteIndex(secondIndexName);
    return !files::Exists(dataPath);
  }
  const long count = counted.Count();
  // Each index is made again in memory and its files written once at the end (only then: they
  // are opened before the loop's scope, which keeps the data file's descriptor alone).
  DAPPP::IndexBuilder first(indexName, count, true);
  std::unique_ptr<DAPPP::IndexBuilder> second;
  if (which == 2) second = std::make_unique<DAPPP::IndexBuilder>(secondIndexName, count, true);
  // The records are read a piece of about 512 kilobytes at a time, each piece one call: the
  // first through the handle that counted them, the next ones through a descriptor kept open
  // for the loop (not for a last second piece alone, which one open serves). Each piece costs
  // its lock, a look at its folders and a size besides its read (some microseconds): pieces of
  // 512 kilobytes made the rebuild of 200 000 details 5-13 % faster than pieces of 256, and
  // larger ones no faster again.
  std::optional<files::KeepOpen> keep;
  const long piece = std::max<long>(1, static_cast<long>((1u << 19) / len));
  files::LargeBuffer bytes = std::move(SpareReadBuffer());
  long from = 1;  // the first record in `bytes`
  // The records go to the builders a run at a time, each run ending before the next progress
  // point or with the piece read.
  for (long k = 1; k <= count;) {
    if (ProgressPoint(k)) {
      Label1[1].SetCaption(Remaining(count - k));
      forms::app().DoEvents();
    }
    if (k == 1 || k >= from + piece) {
      from = k;
      RecordHandle h;
      if (k == 1) {
        h = std::move(counted);
      } else {
        if (!keep && count - k + 1 > piece) keep.emplace();
        h = data.Use(true, false);
      }
      if (!h.ok() || !h.ReadRange(k, std::min(piece, count - k + 1), bytes)) bytes.clear();
    }
    const long end = std::min({count + 1, from + piece, NextProgressPoint(k)});
    // Records that cannot be read (past what the piece holds) are passed over.
    const long held = std::min(end, from + static_cast<long>(bytes.size() / len));
    if (held > k) {
      const auto* rec = reinterpret_cast<const uint8_t*>(bytes.data()) + static_cast<size_t>(k - from) * len;
      first.AddFields(rec, 16, len, held - k, static_cast<int32_t>(k));
      if (second) second->AddFields(rec + 16, 16, len, held - k, static_cast<int32_t>(k));
    }
    k = end;
  }
  SpareReadBuffer() = std::move(bytes);
  const bool written = first.Finish();
  return (!second || second->Finish()) && written;
}

bool neqcb::u9999() {
  NEQC::State& q = NEQC::G();
  const std::string listPath = q.QcFolder + "\\QC60.qzs";
  const std::string newPath = q.QcFolder + "\\QC60b.qzs";
  const std::string detailPath = q.QcFolder + "\\QC100.qzs";
  constexpr size_t kStd = colorqc::QcStandardRecord::kLength;
  constexpr size_t kDet = colorqc::QcStandardDetailRecord::kLength;
  std::string list;
  long n = 0;
  {
    RecordHandle h = RecordFile(listPath, kStd).Use(true, false);
    if (!h.ok()) return false;
    n = h.Count();
    if (n > 0 && !h.ReadRange(1, n, list)) return false;
  }
  if (files::Exists(newPath)) files::DeleteFile(newPath);
  // Old record number -> new one (0 for a standard that goes).
  std::vector<int32_t> renumber(static_cast<size_t>(n) + 1, 0);
  std::string kept;
  int32_t next = 0;
  for (long k = 1; k <= n; ++k) {
    Label1[1].SetCaption(text::Format(static_cast<double>(n - k), "#######"));
    const size_t at = static_cast<size_t>(k - 1) * kStd;
    std::string rec = at + kStd <= list.size() ? list.substr(at, kStd) : std::string(kStd, ' ');
    if (rec[56] == '*') continue;
    kept += rec;
    renumber[static_cast<size_t>(k)] = ++next;
  }
  // The details name their owner by record number: they follow the renumbering.
  std::string details;
  long dn = 0;
  {
    RecordHandle h = RecordFile(detailPath, kDet).Use(true, false);
    if (!h.ok()) return false;
    dn = h.Count();
    if (dn > 0 && !h.ReadRange(1, dn, details)) return false;
  }
  bool detailsChanged = false;
  for (long k = 1; k <= dn; ++k) {
    const size_t at = static_cast<size_t>(k - 1) * kDet;
    if (at + kDet > details.size()) break;
    auto* rec = reinterpret_cast<uint8_t*>(details.data() + at);
    int32_t owner = text::GetI32(rec, 37);
    if (owner < 1 || owner > n) continue;
    int32_t now = renumber[static_cast<size_t>(owner)];
    if (now == owner) continue;
    text::PutI32(rec, 37, now);
    detailsChanged = true;
  }
  // The new list is written whole beside the old one, then renamed over it.
  {
    RecordHandle h = RecordFile(newPath, kStd).Use(true, true);
    if (!h.ok() || (!kept.empty() && !h.WriteRange(1, kept))) return false;
  }
  // The list and the details it owns are replaced as one set (their renumbering must agree,
  // even after a kill between the two renames).
  if (!NEQC::FinishDatabaseReplacement()) return false;
  if (!DAPPP::NoteRebuild()) return false;
  std::vector<files::Replacement> over;
  over.emplace_back(listPath);
  if (!over.back().Append(kept)) return false;
  if (detailsChanged) {
    over.emplace_back(detailPath);
    if (!over.back().Append(details)) return false;
  }
  if (!files::CommitSet(over)) return false;
  files::DeleteFile(newPath);
  return true;
}
