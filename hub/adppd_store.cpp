// adppd: the recipe store by page, group, row and version: choosing a row, moving a row,
// closing up the empty rows of a group and the position set.
#include <algorithm>
#include <vector>

#include "hub/adppd.h"
#include "hub/adppd_services.h"
#include "hub/adppd_util.h"
#include "hub/adppdat.h"
#include "hub/ccm.h"
#include "hub/hubrecords.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

using namespace adppd_util;

namespace {

std::string RowAddress(int page, int group, int row) {
  return std::string(1, static_cast<char>('A' + page)) + std::to_string(group + 1) + text::Format(row + 1, "00");
}

void WriteOrder(int32_t record, const std::string& order) {
  adppdat::G().CurrentSlotOrder.SetOrder(order);
  adppdat::SlotOrderFile(2, record);
}

// Writes records first..last of an existing record file with `rec` in one pass, each record
// whole after a kill as record writes leave them; a gap between the end of the file and
// `first` gets `gap` as a record write would give it.
void FillRecords(const std::string& winPath, size_t len, long first, long last, const uint8_t* rec,
                 const uint8_t* gap) {
  files::RecordHandle f = files::RecordFile(winPath, len).Use(false, true);
  if (!f.ok() || last < first) return;
  f.FillRange(first, last - first + 1, rec, gap);
}

}  // namespace

// The store-clear word: every row of the 24 pages is deleted as the delete label deletes one
// row (nine versions become the cleared job on the screen, the slot order "0000000000", the
// name entry blank, the standard and sample curves zero), each file written in one pass; then
// the screen shows the last page as the page-by-page delete leaves it.
void adppd::ClearWholeStore() {
  adppdat::State& st = adppdat::G();
  constexpr int32_t rows = 24 * 8 * 24, records = 9 * rows;
  // The counts first: they grow missing or short files to their full size as every record
  // call does.
  int32_t count = 0;
  adppdat::LocalJobFile(0, count, 1);
  adppdat::SlotOrderFile(0, count);
  int16_t n16 = 0, matches = 0;
  int32_t zero = 0;
  adppdat::JobNameIndexFile(0, n16, "", zero, matches);
  ccm::CurveFile(2, 0, "1");
  ccm::CurveFile(2, 0, "2");

  adppdat::LocalJobFile(-1, count, 1);
  st.CurrentJob.SetCrLf();
  const records::JobRecord blankJob;
  FillRecords("c:\\veskexe\\dAT\\AD001.DAT", records::JobRecord::kLength, 1, records,
              st.CurrentJob.data(), blankJob.data());
  records::SlotOrderRecord order;
  order.SetOrder("0000000000");
  FillRecords("c:\\veskexe\\dat\\AD003.DAT", records::SlotOrderRecord::kLength, 1, rows,
              order.data(), order.data());
  hub::JobNameRecord name;
  name.SetName("");
  name.SetRowAddress("");
  name.SetRecord(0);
  st.CurrentJobName = name;
  const hub::JobNameRecord blankName;
  FillRecords("c:\\veskexe\\data\\namead.DAT", hub::JobNameRecord::kLength, 1, rows, name.data(),
              blankName.data());
  ccm::Exchange& ex = ccm::G().ExchangeBuffer;
  ex.Reflectance.fill(0);
  ex.Colour.fill(0);
  const std::vector<uint8_t> curve(82, 0);
  FillRecords(ccm::kStandardCurvePath, curve.size(), 1, rows, curve.data(), curve.data());
  FillRecords(ccm::kSampleCurvePath, curve.size(), 1, records, curve.data(), curve.data());

  DeleteArmed = 0;
  DeleteRowIndex = 0;
  Label2_Click(23);
}

void adppd::ShowVersionDigits(const std::string& order) {
  for (int v = 1; v <= 9; ++v) {
    Label18[v - 1].SetBackColor(0);
    Label18[v - 1].SetForeColor(15);
    Label18[v - 1].SetCaption(order.substr(static_cast<size_t>(v - 1), 1));
  }
  Label18[LoadVersion - 1].SetForeColor(12);
  Label18[SaveVersion - 1].SetBackColor(9);
  int32_t base = StoreBase(CurrentPage, CurrentGroup, CurrentRow);
  LoadRecord = base + LoadVersion;
  SaveRecord = base + SaveVersion;
  Label1[21].SetCaption(text::Format(LoadRecord, "########0"));
  Label1[23].SetCaption(text::Format(SaveRecord, "########0"));
  Label1[23].SetBackColor(7);
}

void adppd::Label4_Click(int index) {
  for (int r = 0; r <= 23; ++r) Label4[r].SetBackColor(0);
  Label4[index].SetBackColor(9);
  CurrentRow = static_cast<int16_t>(index);
  Label1[29].SetCaption("");
  Label1[32].SetCaption("");
  SwatchColours.fill(0);
  CurrentOrderRecord = RowNumber(CurrentPage, CurrentGroup, CurrentRow);
  int32_t base = StoreBase(CurrentPage, CurrentGroup, CurrentRow);
  if (DeleteArmed == 1 && index == DeleteRowIndex) {
    adppdat::LocalJobFile(-1, base, 1);
    for (int32_t v = 1; v <= 9; ++v) {
      int32_t rec = base + v;
      adppdat::LocalJobFile(2, rec, 1);
    }
    WriteOrder(CurrentOrderRecord, "0000000000");
    int16_t nrec = static_cast<int16_t>(CurrentOrderRecord), matches = 0;
    int32_t zero = 0;
    adppdat::JobNameIndexFile(1, nrec, "", zero, matches);
    rrpprrr(3);
  }
  Label12[4].SetBackColor(0);
  DeleteArmed = 0;
  DeleteRowIndex = 0;
  adppdat::SlotOrderFile(1, CurrentOrderRecord);
  std::string order = adppdat::G().CurrentSlotOrder.Order();
  int16_t lv = 1, sv = 1;
  adppdat::SlotOrderDigits(-2, order, lv);
  adppdat::SlotOrderDigits(-1, order, sv);
  LoadVersion = lv < 1 ? 1 : lv;
  SaveVersion = sv < 1 ? 1 : sv;
  ShowVersionDigits(order);
  adppdat::LocalJobFile(1, LoadRecord, 1);
  LineSelectionMask = std::string(20, ' ');
  rrpprrr(0);
  rrpprrr(1);
  PRINTS1();
}

// Moves the row in MoveOrigin to (page, group, row): nine versions, slot order and name entry.
void adppd::MoveRowTo(int16_t page, int16_t group, int16_t row, bool redraw) {
  adppdat::State& st = adppdat::G();
  const int16_t op = MoveOrigin[0], og = MoveOrigin[1], orow = MoveOrigin[2];
  int32_t from = StoreBase(op, og, orow), to = StoreBase(page, group, row);
  int32_t fromRow = RowNumber(op, og, orow), toRow = RowNumber(page, group, row);
  // The origin's name entry is blanked.
  st.CurrentJobName.Clear();
  int16_t nrec = static_cast<int16_t>(fromRow), matches = 0;
  int32_t zero = 0;
  adppdat::JobNameIndexFile(6, nrec, "", zero, matches);
  for (int32_t v = 1; v <= 9; ++v) {
    int32_t a = from + v, b = to + v;
    adppdat::LocalJobFile(1, a, 1);
    adppdat::LocalJobFile(2, b, 1);
    adppdat::LocalJobFile(-1, a, 1);
    adppdat::LocalJobFile(2, a, 1);
  }
  adppdat::SlotOrderFile(1, fromRow);
  adppdat::SlotOrderFile(2, toRow);
  WriteOrder(fromRow, "0000000000");
  CurrentOrderRecord = toRow;
  adppdat::SlotOrderFile(1, CurrentOrderRecord);
  std::string order = st.CurrentSlotOrder.Order();
  int16_t lv = 1, sv = 1;
  adppdat::SlotOrderDigits(-2, order, lv);
  adppdat::SlotOrderDigits(-1, order, sv);
  if (lv < 1) lv = 1;
  if (sv < 1) sv = 1;
  std::string code;
  if (redraw) {
    LoadVersion = lv;
    SaveVersion = sv;
    ShowVersionDigits(order);
    adppdat::LocalJobFile(1, LoadRecord, 1);
    PRINTS1();
    code = text::Trim(Text1[1].Text());
  } else {
    int32_t rec = to + lv;
    adppdat::LocalJobFile(1, rec, 1);
    code = text::Trim(st.CurrentJob.JobCode());
  }
  int32_t saveRec = to + sv;
  nrec = static_cast<int16_t>(toRow);
  adppdat::JobNameIndexFile(1, nrec, text::PadRight(code, 30) + RowAddress(page, group, row), saveRec, matches);
  if (redraw) forms::DoEvents();
}

void adppd::movppp() {
  if (MoveRequest != 1) return;
  MoveRequest = 0;
  Label12[0].SetBackColor(0);
  Command1[5].SetEnabled(false);
  if (MoveOrigin[0] == CurrentPage && MoveOrigin[1] == CurrentGroup && MoveOrigin[2] == CurrentRow) return;
  MoveRowTo(CurrentPage, CurrentGroup, CurrentRow, true);
}

// Closes up the empty rows of the current group: the rows in use move up in their order, each
// into the first free row above it, and the hold marks go with their rows.
void adppd::movsss(int16_t start) {
  std::array<std::string, 24> marks;
  for (int i = 0; i <= 23; ++i) marks[static_cast<size_t>(i)] = text::Trim(Label7[i].Caption());
  const int16_t page = CurrentPage, group = CurrentGroup, row = CurrentRow;
  std::array<bool, 24> inUse{};
  for (int i = 0; i <= 23; ++i) {
    CurrentOrderRecord = RowNumber(page, group, i);
    adppdat::SlotOrderFile(1, CurrentOrderRecord);
    inUse[static_cast<size_t>(i)] = adppdat::G().CurrentSlotOrder.Order().substr(0, 9) != "000000000";
  }
  int lastUsed = -1;
  for (int i = 0; i <= 23; ++i)
    if (inUse[static_cast<size_t>(i)]) lastUsed = i;
  int dest = 0;
  std::vector<std::string> kept;
  int closed = 0;
  for (int i = 0; i <= 23; ++i) {
    if (!inUse[static_cast<size_t>(i)]) {
      if (i < lastUsed) ++closed;     // a gap that the rows below close
      else kept.push_back(marks[static_cast<size_t>(i)]);
      continue;
    }
    if (dest < i) {
      MoveOrigin = {page, group, static_cast<int16_t>(i)};
      CurrentRow = static_cast<int16_t>(dest);
      MoveRowTo(page, group, static_cast<int16_t>(dest), false);
    }
    ++dest;
  }
  // New order of the marks: the rows in use in their order, then the empty rows; every gap
  // that was closed leaves a held row at the end.
  std::vector<std::string> order;
  for (int i = 0; i <= 23; ++i)
    if (inUse[static_cast<size_t>(i)]) order.push_back(marks[static_cast<size_t>(i)]);
  for (auto& m : kept) order.push_back(m);
  for (int i = 0; i < closed; ++i) order.push_back("1");
  MoveRequest = 0;
  CurrentRow = row;
  Label2_Click(page);
  Label3_Click(group);
  Label4_Click(row);
  for (int c = 0; c <= 23; ++c) Label7[c].SetCaption(order[static_cast<size_t>(c)]);
}

void adppd::GETAD24X(int16_t& mode, int16_t& number) {
  adppdat::State& st = adppdat::G();
  hub::PositionSetRecord& set = st.CurrentPositionSet;
  switch (mode) {
    case 0: {
      bool any = false;
      for (int p = 1; p <= 24; ++p)
        if (!text::Trim(set.JobCode(p)).empty() && set.Record(p) > 0) any = true;
      if (!any) return;
      set.SetQueryPage(text::Trim(Text1[42].Text()));
      set.SetQueryGroup(text::Trim(Text1[43].Text()));
      text::DateTime now = text::Now();
      set.SetStamp(text::Format(now.month, "00") + text::Format(now.day, "00") + text::Format(now.hour, "00") +
                   text::Format(now.minute, "00"));
      number = static_cast<int16_t>(Val(Label25[3].Caption()));
      adppdat::PositionSetFile(2, number);
      mode = -9;
      [[fallthrough]];
    }
    case -9: {
      adppdat::PositionSetFile(0, number);
      if (number > 2000) {
        adppdat::PositionSetFile(-98, number);
        adppdat::PositionSetFile(0, number);
      }
      Label25[2].SetCaption(text::Format(number, "###0"));
      Label25[3].SetCaption(text::Format(number + 1, "###0"));
      int16_t n = 0;
      adppdat::PositionSetFile(-99, n);
      break;
    }
    case 1:
      number = static_cast<int16_t>(Val(Label25[3].Caption()));
      adppdat::PositionSetFile(1, number);
      Command3[0].SetEnabled(true);
      Command3[1].SetEnabled(true);
      break;
    case 3:
    case 4: {
      int p = mode == 3 ? number : SelectedPosition + 1;
      if (p < 1 || p > 24) return;
      set.SetJobCode(p, text::Trim(Text1[1].Text()));
      set.SetRowAddress(p, text::Trim(Label2[CurrentPage].Caption()) + text::Trim(Label3[CurrentGroup].Caption()) +
                               text::Trim(Label4[CurrentRow].Caption()));
      set.SetRecord(p, static_cast<int32_t>(text::Val(Label1[mode == 3 ? 21 : 23].Caption())));
      set.SetVersion(p, mode == 3 ? LoadVersion : SaveVersion);
      break;
    }
    case 5: {
      if (number < 1 || number > 24) return;
      std::string addr = set.RowAddress(number);
      RecallInProgress = 1;
      int page = text::Asc(text::UCase(text::Mid(addr, 1, 1))) - 65;
      if (page < 0 || page > 23) page = 0;
      Label2_Click(page);
      int group = static_cast<int>(text::Val(text::Mid(addr, 2, 1))) - 1;
      int row = static_cast<int>(text::Val(text::Mid(addr, 3, 2))) - 1;
      if (group >= 0 && group <= 7) {
        Label3_Click(group);
        if (row >= 0 && row <= 23) Label4_Click(row);
      }
      RecallInProgress = 0;
      return;
    }
    case 6:
      if (number < 1 || number > 24) return;
      set.SetJobCode(number, "");
      set.SetRowAddress(number, "");
      set.SetRecord(number, 0);
      set.SetVersion(number, 0);
      break;
    default:
      return;
  }
  for (int p = 1; p <= 24; ++p) Label27[p - 1].SetCaption(text::Trim(set.JobCode(p)));
  Text1[42].SetText(text::Trim(set.QueryPage()));
  Text1[43].SetText(text::Trim(set.QueryGroup()));
  Label20[8].SetCaption(text::Trim(set.Stamp()));
  D63999();
  for (int p = 0; p <= 23; ++p) Label26[p].SetBackColor(0);
  for (int p = 1; p <= 24; ++p) {
    if (text::Trim(set.JobCode(p)).empty()) {
      Label26[p - 1].SetBackColor(9);
      SelectedPosition = static_cast<int16_t>(p - 1);
      break;
    }
  }
  PositionStoreArmed = 0;
  Label25[2].SetBackColor(0);
  Label25[3].SetBackColor(0);
}
