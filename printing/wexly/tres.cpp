/*
 * Turns the shared card form ::tres into a history browser that prices a record, marks records for
 * printing and keeps a watched file. Records, layouts, dye-master entries and settings all pass
 * through the single set of buffers in W901, so a later read replaces what an earlier one left
 * there. Much of the form's state lives in its captions: the price is worked out from the shown
 * lines, and the number of marked records is read back from Label1[51]. The constructor loads the
 * extra controls that start-up, the timer and the click handlers rely on. Saving appends the
 * current history buffer to the watched file, whose count a timer refreshes.
 */
#include "printing/wexly/tres.h"

#include <cctype>

#include "printing/wexly/W901.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace wexly {
namespace {

int32_t IntOf(const std::string& s) { return text::CLng(text::Val(s)); }

// A code as the master's 12-character code field holds it: cut to 12 bytes, padded with blanks.
std::string MasterKey(const std::string& code) {
  // The length is counted in CP950 bytes, as in the master's field. The lookup compares all 12
  // bytes without trimming, so a short code needs its blanks to match: "AB1" goes out with nine
  // behind it.
  std::string b = text::CutCp950(text::ToCp950(code), 12);
  b.append(12 - b.size(), ' ');
  return text::FromCp950(b);
}

}  // namespace

// Parents stand before their subfolders, because Form_Load makes the folders in this order.
const std::vector<std::string>& tres::StartFolders() {
  static const std::vector<std::string> folders = {
      "c:\\VESK09",        "c:\\VESK09\\data", "c:\\ROROZA",       "c:\\ROROZA2",      "c:\\veskexe",
      "c:\\veskexe\\data", "c:\\veskexe\\dat", "c:\\veskexe\\Line", "c:\\veskexe\\vbpp", "c:\\veskexe\\WEXLY",
      "c:\\QZ07EXE",       "c:\\QZ07EXE\\DAT", "c:\\QZ07EXE\\DATM", "c:\\QZ07EXE\\DATa", "c:\\sindl",
      "c:\\zevivaze",      "c:\\LINE3",        "c:\\ruzedori",     "c:\\veskqz",       "c:\\hwexly",
      "c:\\hwexly\\ccm",   "c:\\hwexly\\ccs",  "c:\\veskQZ\\NEQC"};
  return folders;
}

tres::tres() : ::tres(Build::Browser) {
  SetSize(15045 + 2 * forms::Form::kFrameTwips, 10590 + forms::Form::kTitleTwips + forms::Form::kFrameTwips);
  // The price takes the place of the card printer's "---" title; the selection count and the
  // watched file's row stand beside the card preview, below the choices.
  Label1[12].SetCaption("Price");
  // These array elements do not exist until loaded, so the loads must precede any use of them,
  // here and in the layout below.
  for (int i = 51; i <= 54; ++i) Label1.Load(i);
  Label1[51].SetCaption("0");
  Label1[52].SetCaption("name");
  Label1[53].SetCaption("path");
  Label1[54].SetBackColor(1);
  Label1[54].SetForeColor(15);
  for (int i : {46, 47}) {
    Text2.Load(i);
    Text2[i].SetOvertype(true);
  }
  Command1.Load(9);
  Command1.Load(10);
  Command1[9].SetCaption("save");
  Command1[10].SetCaption("DEL");
  {
    using namespace forms::lay;
    Layout({Group("選取 Selected", Cell(Label1[51]).Chars(3).Says({"888"})),
            Group("監視檔 Watched file",
                  Col({Row({Cell(Command1[10]), Cell(Label1[52]), Cell(Text2[46]).Chars(14)}),
                       Row({Cell(Label1[53]), Cell(Text2[47]).Chars(16), Cell(Label1[54]).Chars(6).Says({"888888"}), Cell(Command1[9])})}))});
  }
  // The amounts show in bright white, their tolerance colours light: on a dark ground.
  for (int i = 0; i < 15; ++i) Label4[i].SetBackColor(0);
  Label8.OnClick([this](int i) { Label8_Click(i); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
}

// ---------------------------------------------------------------------------------------
// The browser's history set and buffers

void tres::HistoryFile(int16_t mode, int32_t& record, const std::string& name) {
  // The record number comes back through the reference: a count, the number of an appended record,
  // or -999 after a failure.
  W901::HistorySetFile(mode, record, name);
}
records::DispenseHistoryRecord& tres::HistoryBuffer() { return W901::G().History; }
records::DispenseHistoryAmountsRecord& tres::AmountsBuffer() { return W901::G().Amounts; }
bool tres::LayoutFile(int16_t mode, int16_t& record, const std::string& name) {
  return W901::PrintLayoutFile(mode, record, name);
}
records::PrintLayoutRecord& tres::LayoutBuffer() { return W901::G().Layout; }
// Lines count from 1, and the result is already multiplied by 100: a weight of 12.34 comes back as
// 1234.
double tres::WeightHundredths(bool weighed, int line) {
  const auto& w = W901::G().Weights;
  return weighed ? w.Weighed(line) : w.Target(line);
}

// ---------------------------------------------------------------------------------------
// Start-up

void tres::Form_Load() {
  CenterOnScreen();
  PreviewShown = 0;
  WeightsView = 0;
  PrintToPrinter = 0;
  for (const std::string& d : StartFolders()) files::MkDir(d);
  PUTPP(1);
  pvbvb();
  Label10_Click(0);
  text::DateTime now = text::Now();
  // Ten years ending with the present one: in 2024, index 0 shows 2015 and index 9 shows 2024,
  // which the click below then selects.
  for (int i = 0; i <= 9; ++i) Label12[i].SetCaption(text::Format(now.year - (9 - i), "0000"));
  Label12_Click(9);
  // Setting records 1 and 2 of file 13 fill Text2[46], the watched file's name, and Text2[47], its
  // folder. Text2_LostFocus writes them back under the same numbers.
  for (int16_t r = 1; r <= 2; ++r) {
    int16_t mode = 1, rec = r, file = 13;
    std::string value;
    if (W901::NumberedSettingFile(mode, rec, file)) value = text::Trim(W901::G().Setting.Text20());
    Text2[45 + r].SetText(value);
  }
  // Started last, so that the first poll finds the name and folder already filled in.
  Timer1.SetInterval(kWatchIntervalMs);
}

// ---------------------------------------------------------------------------------------
// Price

void tres::code(float& total) {
  // Adds amount / divisor * price over the 15 shown lines. With a price of 50, an amount of 2 in
  // "%" adds 2 / 100 * 50 = 1, while 20 in another unit adds 20 / 1000 * 50 = 1. Lines without a
  // code or a positive amount add nothing.
  total = 0;
  for (int i = 0; i < 15; ++i) {
    std::string c = text::Trim(Label3[i].Caption());
    float a = static_cast<float>(text::Val(Label4[i].Caption()));
    if (c.empty() || !(a > 0)) continue;
    int16_t mode = 6, record = 0;
    int32_t value = 0;
    // The test for record 0 matters: a search without a match leaves the last master record it
    // read in the buffer, and that dye's price would be added.
    if (!W901::DyeMasterLookup(mode, record, MasterKey(c), value) || record == 0) continue;
    const auto& m = W901::G().DyeMaster;
    float divisor = text::Trim(m.Unit()) == "%" ? 100.0f : 1000.0f;
    float price = static_cast<float>(text::Val(m.Price()));
    total = total + a / divisor * price;
  }
}

void tres::AfterRecordLines() {
  float total = 0;
  code(total);
  Label1[13].SetCaption(text::Format(total, "##0.00"));
}

// ---------------------------------------------------------------------------------------
// Month, list, search and selection

void tres::MonthChosen() {
  // Marked numbers refer to records of one month's set and would point at other cards in another,
  // so the list and its count are cleared together.
  SelectedRecords.fill(0);
  Label1[51].SetCaption("0");
  Command1[7].SetEnabled(false);
}

bool tres::SearchMatches(const std::string& code, const std::string& key) const {
  // A prefix match that respects case; an empty key matches every code.
  return text::Left(code, text::Len(key)) == key;
}

// The caption is the only store of this count, so code that changes SelectedRecords must update it
// too.
int32_t tres::SelectionCount() const { return IntOf(Label1[51].Caption()); }

void tres::ColourRows() {
  const int32_t count = SelectionCount();
  for (int k = 0; k < 60; ++k) {
    int32_t r = IntOf(Label7[k].Caption());
    bool selected = false;
    // Slots run from 1 to 100 and are packed from the front, so looking at the first count slots
    // is enough. A row without a number stays unmarked.
    for (int32_t s = 1; r > 0 && s <= count && s <= 100; ++s) selected = selected || SelectedRecords[s] == r;
    Label8[k].SetBackColor(selected ? 9 : 0);
  }
}

void tres::AfterList() { ColourRows(); }

// Toggles the row's record in the list: a held number is removed, a new one takes the first free
// slot. With all 100 slots taken, a new number is not added.
void tres::Label8_Click(int index) {
  int32_t r = IntOf(Label7[index].Caption());
  if (r == 0) return;
  Command1[7].SetEnabled(true);
  Command1[6].SetEnabled(true);
  int freeSlot = 0;
  bool held = false;
  for (int j = 1; j <= 100; ++j) {
    if (SelectedRecords[j] == 0 && freeSlot == 0) freeSlot = j;
    if (SelectedRecords[j] == r) {
      SelectedRecords[j] = 0;
      held = true;
    }
  }
  if (!held && freeSlot != 0) SelectedRecords[freeSlot] = r;
  // Closes the gap a removal leaves, keeping the order of the rest: 5, 8, 9 without 8 goes from 5,
  // 0, 9 to 5, 9, 0. One pass suffices because a click empties at most one slot.
  for (int j = 1; j <= 99; ++j) {
    if (SelectedRecords[j] == 0) {
      SelectedRecords[j] = SelectedRecords[j + 1];
      SelectedRecords[j + 1] = 0;
    }
  }
  int count = 0;
  for (int j = 1; j <= 100; ++j) count += SelectedRecords[j] > 0 ? 1 : 0;
  Label1[51].SetCaption(text::Format(count, "##0"));
  ColourRows();
}

void tres::Label7_Click(int index) {
  ::tres::Label7_Click(index);
  // Choosing a row makes saving possible again after Command1_Click has switched it off.
  Command1[9].SetEnabled(true);
}

void tres::Label15_Click(int index) {
  // An entry without a positive number is ignored entirely, so neither the shared form's handling
  // nor the save button reacts.
  if (IntOf(Label15[index].Caption()) <= 0) return;
  ::tres::Label15_Click(index);
  Command1[9].SetEnabled(true);
}

// ---------------------------------------------------------------------------------------
// Watched file

std::string tres::WatchedPath() const {
  return text::Trim(Text2[47].Text()) + "\\" + text::Trim(Text2[46].Text());
}

// Accepts a path that starts with a drive letter and colon or with a backslash, has no ".." part
// and no further colon, and that files::Map can place. Both the poll and the buttons ask here
// before touching the file.
bool tres::WatchedPathAllowed(const std::string& path) {
  for (unsigned char ch : path)
    if (ch < 32 || ch == 127) return false;
  std::string p = path;
  // Slashes become backslashes first, so that "c:/a/../b" is split into parts and refused like its
  // backslash form.
  for (char& ch : p)
    if (ch == '/') ch = '\\';
  const bool drive = p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
  const bool rooted = !p.empty() && p[0] == '\\';   // a share, or the root of drive c:
  if (!drive && !rooted) return false;
  size_t start = drive ? 2 : 0;
  while (start <= p.size()) {
    size_t end = p.find('\\', start);
    if (end == std::string::npos) end = p.size();
    if (p.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    // A colon is allowed only right after the drive letter, which the start position has already
    // skipped: "c:\a.dat:b" is refused.
    if (p.find(':', start) < end) return false;
    start = end + 1;
  }
  return !files::Map(p).empty();
}

void tres::Timer1_Timer() {
  const std::string name = text::Trim(Text2[46].Text()), folder = text::Trim(Text2[47].Text());
  if (name.empty() || folder.empty()) return;
  const std::string path = folder + "\\" + name;
  // Failure is assumed, and only a successful count changes the colour to 9. After a failed poll
  // the caption keeps the last good count.
  int colour = 12;
  if (WatchedPathAllowed(path)) {
    int16_t mode = 0, failed = 0;
    int32_t count = 0;
    ++WatchedFileOpens;
    W901::PlainHistoryFile(mode, count, path, failed);
    if (failed == 0) {
      Label1[54].SetCaption(text::Format(count, "#####0"));
      colour = 9;
    }
  }
  Label1[52].SetBackColor(colour);
  Label1[53].SetBackColor(colour);
}

void tres::Command1_Click(int index) {
  if (index == 9 || index == 10) {
    const std::string path = WatchedPath();
    if (!WatchedPathAllowed(path)) return;   // the poll shows the path in red
    int16_t mode = index == 9 ? 2 : 3, failed = 0;
    // Record 0 makes mode 2 append the history buffer after the file's last record; mode 3 deletes
    // the file and ignores the number.
    int32_t record = 0;
    W901::PlainHistoryFile(mode, record, path, failed);
    if (index == 9) {
      // Switched off so that a second click does not append the same record again; choosing a row
      // switches it back on.
      Command1[9].SetEnabled(false);
      Timer1_Timer();  // the count shows the record copied at once, not at the next poll
    }
    return;
  }
  ::tres::Command1_Click(index);
}

void tres::Text2_KeyPress(int index, int& key) {
  if (key == forms::vbKeyReturn && (index == 45 || index == 46 || index == 47)) {
    // Clearing the key consumes the Return. Focus then moves from 45 to 46, 47 and on to 44.
    key = 0;
    Text2[index == 47 ? 44 : index + 1].SetFocus();
    return;
  }
  ::tres::Text2_KeyPress(index, key);
}

void tres::Text2_LostFocus(int index) {
  ::tres::Text2_LostFocus(index);
  if (index != 46 && index != 47) return;
  // The text must be in the shared setting buffer before the call, since mode 2 stores that
  // buffer.
  W901::G().Setting.SetText20(text::Trim(Text2[index].Text()));
  int16_t mode = 2, record = static_cast<int16_t>(index - 45), file = 13;
  W901::NumberedSettingFile(mode, record, file);
}

// ---------------------------------------------------------------------------------------
// Print run

std::vector<int32_t> tres::RunRecords(int32_t first, int32_t last) {
  const int32_t count = SelectionCount();
  // Without marked records the shared form's handling of first and last applies; otherwise both
  // are ignored and the marked records are returned in list order, so 12 marked before 5 comes
  // first.
  if (count < 1) return ::tres::RunRecords(first, last);
  std::vector<int32_t> v;
  for (int32_t s = 1; s <= count && s <= 100; ++s) v.push_back(SelectedRecords[s]);
  return v;
}

void tres::DrawCardExtras(cardprint::CardPen& pen) {
  // The price is taken from the caption, so it belongs to the record for which AfterRecordLines
  // last ran.
  pen.Text(BoxValue(4) + 500, BoxValue(5), "Price: " + text::Trim(Label1[13].Caption()));
}

}  // namespace wexly
