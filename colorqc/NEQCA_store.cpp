// NEQCA: storing and recalling standards, details and batches, the found lists, paging, the
// command buttons, the batch export and the entry boxes.
#include "colorqc/NEQCA.h"
#include "colorqc/lch555.h"
#include "colorqc/TOTOTO.h"
#include "colorqc/dappp.h"
#include "colorqc/delpp.h"
#include "colorqc/neqc.h"
#include "colorqc/neqcb.h"
#include "colorqc/qcshared.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace {

int32_t CountOf(bool (*routine)(int16_t, int32_t&)) {
  int32_t n = 0;
  if (!routine(0, n)) n = 0;
  return n;
}

int32_t FoundRecord(const std::string& path, int32_t i) {
  files::RecordHandle h = files::RecordFile(path, 4).Use(true, false);
  uint8_t b[4] = {0, 0, 0, 0};
  if (!h.ok() || i < 1 || i > h.Count() || !h.Read(i, b)) return 0;
  return text::GetI32(b, 1);
}

}  // namespace

bool NEQCA::PUTGET1(int16_t mode, int32_t& r) {
  NEQC::State& q = NEQC::G();
  if (mode == 1) {
    if (r < 1 || !NEQC::StandardFile(1, r)) return false;
    const auto& s = q.CurrentStandard;
    Text1[0].SetText(text::Trim(s.Code()));
    Text1[1].SetText(text::Trim(s.FieldA()));
    Text1[2].SetText(text::Trim(s.FieldB()));
    Label1[11].SetCaption(text::Format(s.SampleCurve(), "######0"));
    Label1[10].SetCaption(text::Format(s.ConfirmCurve(), "######0"));
    Text1[3].SetText(text::Trim(s.Year()));
    Text1[4].SetText(text::Trim(s.Month()));
    Text1[5].SetText(text::Trim(s.Day()));
    Text1[6].SetText(text::Trim(s.Remark()));
    Label1[74].SetCaption(text::Format(r, "######0"));
    forms::app().DoEvents();
    return true;
  }
  if (mode != 2 || r < 1) return false;
  const int32_t count = CountOf(NEQC::StandardFile);
  const bool fresh = r > count;
  if (fresh) q.CurrentStandard = colorqc::QcStandardRecord{};
  else if (!NEQC::StandardFile(1, r)) return Refuse("標準無法讀取 The standard cannot be read");
  auto& s = q.CurrentStandard;
  s.SetCode(text::Trim(Text1[0].Text()));
  s.SetFieldA(text::Trim(Text1[1].Text()));
  s.SetFieldB(text::Trim(Text1[2].Text()));
  int32_t curves[2] = {Number(Label1[11]), Number(Label1[10])};
  for (int32_t& c : curves)
    if (!NEQC::PromoteCurve(c)) return Refuse("曲線無法存入 A curve cannot be stored");
  s.SetSampleCurve(curves[0]);
  s.SetConfirmCurve(curves[1]);
  s.SetYear(text::Trim(Text1[3].Text()));
  s.SetMonth(text::Trim(Text1[4].Text()));
  s.SetDay(text::Trim(Text1[5].Text()));
  s.SetRemark(text::Trim(Text1[6].Text()));
  bool indexed = true;
  if (fresh) {
    s.SetFirstDetail(0);
    s.SetDeleteMark(' ');
    indexed = DAPPP::AddIndexKey("QCA", text::Trim(Text1[0].Text()), r);
  }
  if (!NEQC::StandardFile(2, r)) return Refuse("標準無法寫入 The standard cannot be written");
  if (!indexed) IndexNotWritten();
  return true;
}

void NEQCA::IndexNotWritten() {
  // The record is saved; a search would miss it until the indexes are made again, which the
  // next start does when the note is on the disk.
  Refuse(DAPPP::NoteRebuild()
             ? "索引無法寫入 The index cannot be written: the record is saved, the indexes are rebuilt at the next start"
             : "索引無法寫入 The index cannot be written: the record is saved, rebuild the indexes when the disk has room");
}

bool NEQCA::PUTGET2(int16_t mode, int32_t& r) {
  NEQC::State& q = NEQC::G();
  if (mode == 1) {
    if (r < 1 || !NEQC::StandardDetailFile(1, r)) return false;
    const auto& d = q.CurrentStandardDetail;
    const std::pair<int, std::string> boxes[] = {
        {7, d.Text1()},       {8, d.Text2()},       {10, d.Text3()},       {11, d.Text4()},
        {12, d.Text5()},      {14, d.AcceptYear()}, {15, d.AcceptMonth()}, {16, d.AcceptDay()},
        {17, d.FinishYear()}, {18, d.FinishMonth()}, {19, d.FinishDay()}};
    for (const auto& [i, t] : boxes) Text1[i].SetText(text::Trim(t));
    Text1[9].SetText(text::Format(d.Qty(), "####0"));
    Label1[75].SetCaption(text::Format(r, "######0"));
    forms::app().DoEvents();
    return true;
  }
  if (mode != 2 || r < 1) return false;
  const bool fresh = r > CountOf(NEQC::StandardDetailFile);
  bool indexed = true;
  if (fresh) {
    indexed = DAPPP::AddIndexKey("QCB", text::Trim(Text1[7].Text()), r);
    indexed = DAPPP::AddIndexKey("QCC", text::Trim(Text1[8].Text()), r) && indexed;
  } else if (!NEQC::StandardDetailFile(1, r)) {
    return Refuse("明細無法讀取 The detail cannot be read");
  }
  auto& d = q.CurrentStandardDetail;
  d.SetText1(text::Trim(Text1[7].Text()));
  d.SetText2(text::Trim(Text1[8].Text()));
  d.SetText3(text::Trim(Text1[10].Text()));
  d.SetText4(text::Trim(Text1[11].Text()));
  d.SetText5(text::Trim(Text1[12].Text()));
  d.SetAcceptYear(text::Trim(Text1[14].Text()));
  d.SetAcceptMonth(text::Trim(Text1[15].Text()));
  d.SetAcceptDay(text::Trim(Text1[16].Text()));
  d.SetFinishYear(text::Trim(Text1[17].Text()));
  d.SetFinishMonth(text::Trim(Text1[18].Text()));
  d.SetFinishDay(text::Trim(Text1[19].Text()));
  d.SetOwner(Number(Label1[74]));
  if (!NEQC::StandardDetailFile(2, r)) return Refuse("明細無法寫入 The detail cannot be written");
  if (!indexed) IndexNotWritten();
  Command1_Click(5);
  q.CurrentStandardDetail.SetQty(0);
  q.CurrentStandardDetail.SetNextDetail(0);
  q.CurrentStandardDetail.SetFirstEntry(0);
  return true;
}

bool NEQCA::PUTGET3(int16_t mode, int32_t& head, int16_t& count) {
  NEQC::State& q = NEQC::G();
  if (mode == 2) {
    int32_t previous = 0;
    count = 0;
    for (int k = kSlots; k >= 1; --k) {
      int32_t& ref = BatchCurveRefs[static_cast<size_t>(k)];
      if (ref == 0) continue;
      int32_t& note = BatchNoteRecords[static_cast<size_t>(k)];
      if (ref < 0 || note < 1) {
        if (!NEQC::PromoteCurve(ref)) return Refuse("曲線無法存入 A curve cannot be stored");
        note = CountOf(NEQC::NoteFile) + 1;
      }
      colorqc::QcNoteRecord e;
      e.SetName(BatchSampleNames[static_cast<size_t>(k)]);
      e.SetCurve(ref);
      e.SetNextEntry(previous);
      q.CurrentNote = e;
      if (!NEQC::NoteFile(2, note)) return Refuse("批次無法寫入 The batch cannot be written");
      previous = note;
      ++count;
    }
    head = previous;
    return true;
  }
  if (mode != 1) return false;
  BatchNoteRecords.fill(0);
  BatchCurveRefs.fill(0);
  for (auto& s : BatchSampleNames) s.clear();
  std::vector<int32_t> list;
  const NEQC::Walk w = NEQC::EntryList(head, list);
  if (w != NEQC::Walk::Complete)
    return Refuse(w == NEQC::Walk::FileError ? "批次無法讀取 The batch cannot be read"
                                             : "批次超過 500 筆或連結成環 The batch is longer than 500 or runs in a circle");
  for (size_t k = 0; k < list.size(); ++k) {
    int32_t rec = list[k];
    NEQC::NoteFile(1, rec);
    BatchNoteRecords[k + 1] = rec;
    BatchSampleNames[k + 1] = text::Trim(q.CurrentNote.Name());
    BatchCurveRefs[k + 1] = q.CurrentNote.Curve();
  }
  count = static_cast<int16_t>(list.size());
  Label1[76].SetCaption(text::Format(count, "######0"));
  for (int r = 0; r <= 16; ++r) Label12[r].SetCaption(std::to_string(r + 1));
  prints(3);
  return true;
}

void NEQCA::PRINT2(int16_t mode) {
  if (mode == 1) {
    for (int r = 0; r <= 15; ++r)
      for (auto* a : {&Label2, &Label3, &Label4}) (*a)[r].SetCaption("");
    const int32_t from = Number(Label1[58]), to = Number(Label1[59]);
    if (from >= 1)
      for (int32_t i = from; i <= to && i - from <= 15; ++i) {
        int32_t rec = FoundRecord(neqcb::FoundStandardsPath(), i);
        if (rec < 1 || !NEQC::StandardFile(1, rec)) continue;
        const int row = static_cast<int>(i - from);
        const auto& s = NEQC::G().CurrentStandard;
        for (auto* a : {&Label2, &Label3, &Label4}) (*a)[row].SetForeColor(forms::QBColor(s.DeleteMark() == '*' ? 12 : 0));
        Label2[row].SetCaption(s.Code());
        Label3[row].SetCaption(s.FieldA());
        Label4[row].SetCaption(s.FieldB());
      }
  }
  StandardListMode = 2;
}

void NEQCA::PRINT3(int16_t mode) {
  if (mode == 1) {
    for (int r = 0; r <= 15; ++r)
      for (auto* a : {&Label5, &Label6, &Label7}) (*a)[r].SetCaption("");
    const int32_t from = Number(Label1[61]), to = Number(Label1[62]);
    if (from >= 1)
      for (int32_t i = from; i <= to && i - from <= 15; ++i) {
        int32_t rec = FoundRecord(neqcb::FoundDetailsPath(), i);
        if (rec < 1 || !NEQC::StandardDetailFile(1, rec)) continue;
        const int row = static_cast<int>(i - from);
        const auto& d = NEQC::G().CurrentStandardDetail;
        Label5[row].SetCaption(d.Text1());
        Label6[row].SetCaption(d.Text2());
        Label7[row].SetCaption(text::Format(d.Qty(), "####0"));
        int32_t owner = d.Owner();
        if (owner >= 1 && NEQC::StandardFile(1, owner)) {
          const auto& s = NEQC::G().CurrentStandard;
          Label2[row].SetCaption(s.Code());
          Label3[row].SetCaption(s.FieldA());
          Label4[row].SetCaption(s.FieldB());
        }
      }
    forms::app().DoEvents();
  }
  DetailListMode = 2;
}

void NEQCA::pu999() {
  // Every step passes over its own failure, so the analysis gets what could be written.
  const std::string dir = NEQC::G().QcRootFolder + "\\dat\\";
  for (const char* f : {"naqc.d32", "naqc.d12", "naqc.d100"}) files::DeleteFile(dir + f);
  files::RecordHandle curves = files::RecordFile(dir + "naqc.d32", 32).Use(true, true);
  files::RecordHandle names = files::RecordFile(dir + "naqc.d12", 12).Use(true, true);
  files::RecordHandle head = files::RecordFile(dir + "naqc.d100", 100).Use(true, true);
  long n = 0;
  for (int k = 1; k <= kSlots; ++k) {
    const int32_t ref = BatchCurveRefs[static_cast<size_t>(k)];
    if (ref == 0) continue;
    int32_t r = ref > 0 ? ref : -ref;
    colorqc::QcCurveRecord& c = NEQC::G().CurveRecordBuffer;
    if (!(ref > 0 ? NEQC::CurveFile(1, r) : NEQC::ScratchCurveFile(1, r))) c = colorqc::QcCurveRecord{};
    ++n;
    colorqc::QcSampleNameRecord name;
    name.SetText(1, 12, BatchSampleNames[static_cast<size_t>(k)]);
    if (curves.ok()) curves.Write(n, c.data());
    if (names.ok()) names.Write(n, name.data());
  }
  colorqc::QcBatchHeaderRecord r1, r2;
  for (int j = 1; j <= 16; ++j)
    r1.SetRaw(static_cast<size_t>(6 * j - 5), 6, text::Format(StandardCurve[static_cast<size_t>(j)], "000.00").substr(0, 6));
  const auto& s = NEQC::G().CurrentStandard;
  const auto& d = NEQC::G().CurrentStandardDetail;
  r2.SetRaw(1, 16, s.Raw(1, 16));
  r2.SetRaw(17, 4, s.Raw(17, 4));
  r2.SetRaw(21, 4, s.Raw(21, 4));
  r2.SetRaw(25, 16, d.Raw(1, 16));
  r2.SetRaw(41, 16, d.Raw(17, 16));
  r2.SetRaw(57, 4, d.Raw(83, 4));
  r2.SetRaw(61, 2, d.Raw(87, 2));
  r2.SetRaw(63, 2, d.Raw(89, 2));
  if (head.ok()) {
    head.Write(1, r1.data());
    head.Write(2, r2.data());
  }
}

void NEQCA::ShowStandardsList() {
  const int32_t count = CountOf(NEQC::StandardFile);
  Label1[60].SetCaption(text::Format(count, "######0"));
  Label1[58].SetCaption(text::Format(std::max(1, count - 15), "######0"));
  Label1[59].SetCaption(text::Format(count, "######0"));
  StandardListMode = 1;
  prints(1);
}

void NEQCA::Command1_Click(int index) {
  colorqc::Shared& g = colorqc::G();
  switch (index) {
    case 0:
      forms::EndProgram();
    case 1:
    {
      pu999();
      lch555 analysis;
      analysis.Show(forms::vbModal);
      // The analysis and its report may have changed the illuminant, observer or formula.
      ShowConditions();
      break;
    }
    case 2: {
      g.SearchMode = DeleteMark == 1 ? "5" : "3";
      g.SearchAutoRun = "1";
      {
        neqcb d;
        d.Show(forms::vbModal);
      }
      if (g.SearchMode == "5") forms::EndProgram();
      break;
    }
    case 3: {
      pu999();
      g.TransferEntryCount = Number(Label1[76]);
      TOTOTO t;
      t.Show(forms::vbModal);
      break;
    }
    case 5: {
      if (EntryMode != 1) break;
      int32_t r = Number(Label1[75]);
      if (r < 1 || r > CountOf(NEQC::StandardDetailFile)) break;
      int32_t h = 0;
      int16_t n = 0;
      if (!PUTGET3(2, h, n)) break;
      if (!NEQC::StandardDetailFile(1, r)) {
        Refuse("明細無法讀取 The detail cannot be read");
        break;
      }
      NEQC::G().CurrentStandardDetail.SetFirstEntry(h);
      NEQC::G().CurrentStandardDetail.SetQty(n);
      if (!NEQC::StandardDetailFile(2, r)) {
        Refuse("明細無法寫入 The detail cannot be written");
        break;
      }
      PUTGET3(1, h, n);
      NEQC::G().CurrentStandardDetail.SetQty(0);
      NEQC::G().CurrentStandardDetail.SetFirstEntry(0);
      prints(22);
      // The batch on screen stays the stored detail's: the list page names the number a new
      // detail would get, but further rows measured belong to this one.
      Label1[75].SetCaption(text::Format(r, "######0"));
      break;
    }
    default:
      break;
  }
}

void NEQCA::Command3_Click(int index) {
  int32_t from = Number(Label1[58]), to = Number(Label1[59]);
  const int32_t total = Number(Label1[60]);
  if (index == 0) {
    to = std::min(to + 16, total);
    from = std::max(1, to - 15);
  } else {
    from = std::max(1, from - 16);
    to = std::min(from + 15, total);
  }
  Label1[58].SetCaption(text::Format(from, "##0"));
  Label1[59].SetCaption(text::Format(to, "##0"));
  if (StandardListMode == 2) PRINT2(1);
  else prints(1);
}

void NEQCA::Command4_Click(int index) {
  int32_t from = Number(Label1[61]), to = Number(Label1[62]);
  const int32_t total = Number(Label1[63]);
  if (index == 0) {
    to = std::min(to + 16, total);
    from = std::max(1, to - 15);
  } else {
    from = std::max(1, from - 16);
    to = std::min(from + 15, total);
  }
  Label1[61].SetCaption(text::Format(from, "##0"));
  Label1[62].SetCaption(text::Format(to, "##0"));
  if (DetailListMode == 2) PRINT3(1);
  else prints(22);
}

void NEQCA::Command5_Click(int index) {
  int32_t first = std::max(1, Number(Label12[0]));
  if (index == 0) first = std::min(first + 17, 476);
  else if (index == 1) first = first - 17 < 1 ? 1 : first - 17;
  else first = 1;
  for (int i = 0; i <= 16; ++i) Label12[i].SetCaption(std::to_string(first + i));
  prints(3);
}

// Before a standard is stored: a standard without a measured curve is stored only when the
// operator wants it so, and batch rows measured but not stored (which the store clears from the
// screen) are kept unless the operator gives them up.
bool NEQCA::StoreStandardAnyway() {
  if (Number(Label1[11]) == 0 && Number(Label1[10]) == 0 &&
      forms::MsgBox("標準尚未測色，存檔後沒有曲線，批次無法評估 (顯示 99)。仍要存檔?\n"
                    "The standard has not been measured: it is stored without a curve and its batch rows "
                    "cannot be evaluated (they show 99). Store it anyway?",
                    forms::vbYesNo | forms::vbExclamation, Caption()) != forms::vbYes)
    return false;
  int unsaved = 0;
  for (size_t e = 1; e <= kSlots; ++e) unsaved += BatchCurveRefs[e] < 0 ? 1 : 0;
  if (unsaved > 0 &&
      forms::MsgBox("有 " + std::to_string(unsaved) + " 筆批次測色尚未存檔，存標準會清除它們。仍要存檔?\n" +
                        std::to_string(unsaved) +
                        " batch rows are measured but not stored; storing the standard clears them from the "
                        "screen. Store the standard anyway?",
                    forms::vbYesNo | forms::vbExclamation | forms::vbDefaultButton2, Caption()) != forms::vbYes)
    return false;
  return true;
}

void NEQCA::Command6_Click(int index) {
  colorqc::Shared& g = colorqc::G();
  auto& crit = g.SearchCriteria;
  if (index == 0) {
    if (text::Trim(Text1[0].Text()).empty()) return;
    crit.standard.SetCode(text::Trim(Text1[0].Text()));
    crit.standard.SetFieldA(text::Trim(Text1[1].Text()));
    crit.standard.SetFieldB(text::Trim(Text1[2].Text()));
    g.SearchButton = 0;
    g.SearchMode = "1";
    g.SearchAutoRun = "1";
    {
      neqcb d;
      d.Show(forms::vbModal);
    }
    if (g.SearchButton == 4) {
      for (int i = 0; i <= 2; ++i) Text1[i].SetText("");
      Text1[0].SetFocus();
      return;
    }
    if (!StoreStandardAnyway()) return;
    if (g.SearchButton >= 1) Label1[74].SetCaption(text::Format(g.SearchFirstHit, "######0"));
    int32_t r = Number(Label1[74]);
    if (!PUTGET1(2, r)) return;
    for (int i = 0; i <= 2; ++i) Text1[i].SetText("");
    Text1[0].SetFocus();
    ShowStandardsList();
    Label1[74].SetCaption(text::Format(CountOf(NEQC::StandardFile) + 1, "######0"));
    Command7_Click(1);
  } else if (index == 1) {
    if (text::Trim(Text1[0].Text()).empty()) return;
    g.SearchMode = "2";
    g.SearchAutoRun = "1";
    crit.standard.SetCode(text::Trim(Text1[0].Text()));
    crit.standard.SetFieldA(text::Trim(Text1[1].Text()));
    crit.standard.SetFieldB(text::Trim(Text1[2].Text()));
    {
      neqcb d;
      d.Show(forms::vbModal);
    }
    Label1[60].SetCaption(text::Format(g.SearchHitCount, "######0"));
    Label1[58].SetCaption("1");
    Label1[59].SetCaption(text::Format(std::min<int32_t>(16, g.SearchHitCount), "######0"));
    PRINT2(1);
    for (int e = 1; e <= 16; ++e) BatchCurveRefs[static_cast<size_t>(e)] = 0;
  } else if (index == 2) {
    if (text::Trim(Text1[7].Text()).empty()) return;
    int32_t standard = Number(Label1[74]);
    if (standard < 1 || standard > CountOf(NEQC::StandardFile)) {
      Refuse("請先存標準 Store the standard first: a detail belongs to a stored standard");
      return;
    }
    int32_t r = Number(Label1[75]);
    if (r > CountOf(NEQC::StandardDetailFile)) {
      std::vector<int32_t> slots(StandardDetailList.begin(), StandardDetailList.end());
      int32_t h = 0;
      if (!NEQC::RewriteDetailList(slots, h)) {
        Refuse("明細無法寫入 The detail list cannot be written");
        return;
      }
      auto& d = NEQC::G().CurrentStandardDetail;
      d = colorqc::QcStandardDetailRecord{};
      d.SetNextDetail(h);
      if (!PUTGET2(2, r)) return;
      if (!NEQC::StandardFile(1, standard)) return;
      NEQC::G().CurrentStandard.SetFirstDetail(r);
      if (!NEQC::StandardFile(2, standard)) {
        Refuse("標準無法寫入 The standard cannot be written");
        return;
      }
    } else if (!PUTGET2(2, r)) {
      return;
    }
    PUTGET1(1, standard);
    int32_t first = NEQC::G().CurrentStandard.FirstDetail();
    prints(2, first);
    Label1[75].SetCaption(text::Format(CountOf(NEQC::StandardDetailFile) + 1, "######0"));
    for (int i : {7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19}) Text1[i].SetText("");
    Text1[7].SetFocus();
  } else if (index == 3) {
    if (text::Trim(Text1[7].Text()).empty() && text::Trim(Text1[8].Text()).empty()) return;
    crit.detail.SetText1(text::Trim(Text1[7].Text()));
    crit.detail.SetText2(text::Trim(Text1[8].Text()));
    crit.detail.SetQty(static_cast<float>(text::Val(Text1[9].Text())));
    g.SearchButton = 0;
    g.SearchMode = "4";
    g.SearchAutoRun = "1";
    {
      neqcb d;
      d.Show(forms::vbModal);
    }
    Label1[63].SetCaption(text::Format(g.SearchHitCount, "######0"));
    Label1[61].SetCaption("1");
    Label1[62].SetCaption(text::Format(std::min<int32_t>(16, g.SearchHitCount), "######0"));
    PRINT3(1);
  }
}

void NEQCA::Command7_Click(int index) {
  if (index == 1) {
    clss();
    ShowStandardsList();
    Label1[74].SetCaption(text::Format(CountOf(NEQC::StandardFile) + 1, "######0"));
    Label1[11].SetCaption("");
    Label1[10].SetCaption("");
    clss();
    return;
  }
  for (int i : {7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19}) Text1[i].SetText("");
  for (int r = 0; r <= 16; ++r) {
    Text2[r].SetText("");
    for (auto* a : {&Label8, &Label9, &Label10, &Label11, &Label12}) (*a)[r].SetCaption("");
  }
  // A new detail starts with an empty batch: what it stores is what the screen shows, never
  // hidden copies of the previous detail's entries.
  BatchNoteRecords.fill(0);
  BatchCurveRefs.fill(0);
  for (auto& name : BatchSampleNames) name.clear();
  BatchEntry = 1;
  BatchRow = 0;
  Label1[75].SetCaption(text::Format(CountOf(NEQC::StandardDetailFile) + 1, "######0"));
  Text1[7].SetFocus();
}

void NEQCA::Command8_Click() {
  {
    delpp d;
    d.Show(forms::vbModal);
  }
  if (colorqc::G().CompactionDone == 1) {
    Command1_Click(2);
    Command7_Click(1);
  }
}

void NEQCA::Text1_GotFocus(int i) {
  if (i == 0) clss();
  Text1[i].SetSelStart(0);
}

void NEQCA::Text1_KeyPress(int, int& key) {
  if (key >= 'a' && key <= 'z') key -= 32;
}

void NEQCA::Text1_KeyDown(int i, int& code, int) {
  auto next = [](int b) { return b == 12 ? 14 : b + 1; };
  if (code == forms::vbKeyUp) {
    if (i > 0) Text1[i == 14 ? 12 : i - 1].SetFocus();
  } else if (code == forms::vbKeyReturn) {
    if (EntryMode == 2 && i >= 2 && i <= 6) Command6[1].SetFocus();
    else if (i == 6) Command6[0].SetFocus();
    else if (i == 19) Command6[2].SetFocus();
    else Text1[next(i)].SetFocus();
  }
}

void NEQCA::Text1_LostFocus(int i) {
  colorqc::Shared& g = colorqc::G();
  if (EntryMode == 1 && i > 6 &&
      (text::Trim(Text1[0].Text()).empty() || Number(Label1[74]) > CountOf(NEQC::StandardFile))) {
    Text1[i].SetText("");
    return;
  }
  if ((i == 3 || i == 4 || i == 5) && Text1[i].Text().empty()) {
    DateFilled = 1;
    Label1_Click(12);
  }
  if ((i == 14 || i == 15 || i == 16) && Text1[i].Text().empty()) {
    DateFilled = 1;
    Label1_Click(56);
  }
  DateFilled = 0;
  if (i == 2 && EntryMode == 1 && !text::Trim(Text1[0].Text()).empty()) {
    auto& crit = g.SearchCriteria.standard;
    crit.SetCode(text::Trim(Text1[0].Text()));
    crit.SetFieldA(text::Trim(Text1[1].Text()));
    crit.SetFieldB(text::Trim(Text1[2].Text()));
    g.SearchMode = "1";
    g.SearchAutoRun = "1";
    {
      neqcb d;
      d.Show(forms::vbModal);
    }
    if (g.SearchButton == 4) {
      for (int b = 0; b <= 2; ++b) Text1[b].SetText("");
      Text1[0].SetFocus();
    } else if (g.SearchButton == 3) {
      int32_t r = g.SearchFirstHit;
      PUTGET1(1, r);
      Label1[58].SetCaption(text::Format(std::max(1, g.SearchFirstHit - 15), "######0"));
      Label1[59].SetCaption(text::Format(g.SearchFirstHit, "######0"));
      prints(1);
    }
  }
}

void NEQCA::Text2_GotFocus(int i) { Text2[i].SetSelStart(0); }

void NEQCA::Text2_KeyPress(int, int& key) {
  if (key >= 'a' && key <= 'z') key -= 32;
}

void NEQCA::Text2_KeyDown(int i, int& code, int) {
  if (code == forms::vbKeyUp) {
    if (i > 0) Text2[i - 1].SetFocus();
  } else if (code == forms::vbKeyReturn) {
    if (i == 16) Command1[5].SetFocus();
    else Text2[i + 1].SetFocus();
  }
}

void NEQCA::Text2_LostFocus(int i) {
  const int32_t e = Number(Label12[i]);
  if (e >= 1 && e <= kSlots) BatchSampleNames[static_cast<size_t>(e)] = text::Trim(Text2[i].Text());
}
