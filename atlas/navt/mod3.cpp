/*
 * Browses the saved adjustments of 32 model files, using label captions as working state: a click
 * reads a count, name or record number back from the caption. The left rows show the files with
 * their counts, the names in one file, or the counts of one name across the files; NamesFile and
 * NameFilter tell these apart. A click on a count goes through Label4_Click and PRINTSS, which
 * lists the records, to Label6_Click, which previews one and remembers it for printing. Records
 * pass through one shared buffer, so preview and print each read theirs again before drawing.
 */
#include "atlas/navt/mod3.h"

#include <vector>

#include "atlas/navt/shadeadjust.h"
#include "platform/forms/layout.h"
#include "platform/print/print.h"
#include "platform/text/text.h"

namespace navt {

namespace {
constexpr int kBlack = 0, kDarkGrey = 8, kLightBlue = 9;

// Operation 0 also removes a file of zero length, so counting can change the disk. A failure
// counts as 0, which callers treat as nothing to list.
int16_t CountOf(int file) {
  int16_t op = 0, n = 0;
  DATA::ShadeAdjustFile(op, n, static_cast<int16_t>(file));
  return op == -9999 ? 0 : n;
}

// The record replaces whatever DATA::ShadeBuffer held, so copy out what must outlive the next
// read.
bool ReadRecord(int file, int record) {
  int16_t op = 1, n = static_cast<int16_t>(record);
  DATA::ShadeAdjustFile(op, n, static_cast<int16_t>(file));
  return op != -9999;
}

// Folds ASCII A to Z only; other bytes pass unchanged.
std::string Lower(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

int Whole(const std::string& caption) { return text::CInt(text::Val(caption)); }
}  // namespace

mod3::mod3() : Form("mod3") {
  SetSize(13665 + 2 * kFrameTwips, 9825 + 2 * kFrameTwips + kTitleTwips);
  SetCaption("調色紀錄 Shade-adjustment records");
  SetBackColor(forms::RGB(0xE0, 0xE0, 0xE0));
  for (auto* c : Controls()) {
    c->SetFontSize(9);
    c->SetFontBold(true);
  }
  Label1.Move(480, 480, 3255, 255);
  Label1.SetCaption("Name");
  for (int i = 0; i < 32; ++i) {
    const int top = 840 + 240 * i;
    Label2[i].Move(480, top, 480, 240);
    Label2[i].SetCaption(std::to_string(i));
    Label3[i].Move(960, top, 2160, 240);
    Label3[i].SetBackColor(kBlack);
    Label3[i].SetForeColor(forms::RGB(224, 224, 224));
    Label4[i].Move(3120, top, 615, 240);
    Label4[i].SetAlignment(forms::vbRightJustify);
  }
  // Twelve cells to a row: j = 13 lands at 2040 + 720 = 2760 across and 8640 + 240 = 8880 down.
  for (int j = 0; j < 36; ++j) Label6[j].Move(2040 + 720 * (j % 12), 8640 + 240 * (j / 12), 720, 240);
  const char* pages[3] = {"1 ~ 36", "37 ~ 72", "73 ~ 108"};
  for (int k = 0; k < 3; ++k) {
    Label6[36 + k].Move(10800, 8640 + 240 * k, 975, 240);
    Label6[36 + k].SetCaption(pages[k]);
  }
  // Label7_Click parses these captions into ListLimit, so changing a text changes the limit;
  // PRINTSS takes 0 as the full 108.
  const char* limits[12] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "20", "0"};
  for (int k = 0; k < 12; ++k) {
    Label7[k].Move(480 + 360 * (k % 4), 8640 + 240 * (k / 4), 360, 240);
    Label7[k].SetCaption(limits[k]);
    Label7[k].SetForeColor(forms::RGB(255, 255, 255));
    Label7[k].SetAlignment(forms::vbCenter);
  }
  Picture1.Move(3840, 480, 9255, 8055);
  Picture1.SetBackColor(forms::RGB(0xE0, 0xE0, 0xE0));
  Command1[0].Move(11880, 8640, 615, 735);
  Command1[0].SetCaption("Print");
  Command1[1].Move(12600, 8640, 495, 735);
  Command1[1].SetCaption("End");
  // A titled frame around the files, their names and their counts; the window keeps its own
  // size.
  SetLayout(forms::lay::Col({forms::lay::Gap(13665 - 240, 9825 - 240),
                             forms::lay::Area("紀錄檔 Record files", 360, 180, 3420, 8415)}));

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Picture1.OnClick([this] { Picture1_Click(); });
}

void mod3::Form_Load() {
  CenterOnScreen();
  SelectedRow = PrintRecord = PrintFile = 0;
}

// The limit comes first because Label7_Click may redraw the list of a row still selected; GETPPP
// then clears it and shows the file counts.
void mod3::Form_Activate() {
  Label7_Click(11);
  GETPPP(0, "");
}

void mod3::clsss() {
  Picture1.Cls();
  for (int i = 0; i < 32; ++i) {
    Label3[i].SetCaption("");
    Label4[i].SetCaption("");
    Label4[i].SetBackColor(kDarkGrey);
    Label2[i].SetBackColor(kDarkGrey);
  }
  for (int j = 0; j < 36; ++j) Label6[j].SetCaption("");
  SelectedRow = 0;
}

// Mode 0 needs just the file counts. Mode 1 reads every record of the 32 files, so it slows as
// they grow; a file without a match shows 0 and no name.
void mod3::GETPPP(int16_t mode, const std::string& name) {
  clsss();
  for (int n = 0; n < 32; ++n) {
    const int16_t c = CountOf(n);
    if (mode == 0) {
      Label4[n].SetCaption(text::Format(c, "###0"));
      continue;
    }
    int found = 0;
    for (int r = c; r >= 1; --r)
      if (ReadRecord(n, r) && Lower(text::Trim(DATA::ShadeBuffer().Name())) == Lower(name)) ++found;
    Label4[n].SetCaption(text::Format(found, "###0"));
    if (found > 0) Label3[n].SetCaption(name);
  }
}

// Works as a toggle: while a names list is open, a click on any row number returns to the file
// counts.
void mod3::Label2_Click(int index) {
  for (int j = 0; j < 36; ++j) Label6[j].SetBackColor(kDarkGrey);
  if (NamesFile != 0) {
    GETPPP(0, "");
    NameFilter.clear();
    NamesFile = 0;
    SelectedRow = 0;
    return;
  }
  Picture1.Cls();
  for (int j = 0; j < 36; ++j) Label6[j].SetCaption("");
  // Must be read before the loop below blanks the captions.
  const int c = Whole(Label4[index].Caption());
  if (c <= 0) return;
  for (int i = 0; i < 32; ++i) {
    Label4[i].SetBackColor(kDarkGrey);
    Label2[i].SetBackColor(kDarkGrey);
    Label3[i].SetCaption("");
    Label4[i].SetCaption("");
  }
  Label2[index].SetBackColor(kLightBlue);
  // Held as file + 1 so that 0 can mean no names list; Label4_Click takes the 1 off again.
  NamesFile = static_cast<int16_t>(index + 1);
  std::vector<std::pair<std::string, int>> names;
  // Covers at most the 36 newest records, and an unreadable one still uses a place. With 50
  // records it reads 50 down to 15, and the counts shown refer to that window.
  for (int r = c, read = 0; r >= 1 && read < 36; --r, ++read) {
    if (!ReadRecord(index, r)) continue;
    const std::string nm = DATA::ShadeBuffer().Name();
    bool matched = false;
    for (auto& [known, count] : names)
      if (known == nm) ++count, matched = true;
    if (matched) continue;
    // There are 32 rows, so the 33rd different name ends the scan.
    if (names.size() == 32) break;
    names.push_back({nm, 1});
  }
  for (size_t k = 0; k < names.size(); ++k) {
    Label3[static_cast<int>(k)].SetCaption(text::Trim(names[k].first));
    Label4[static_cast<int>(k)].SetCaption(text::Format(names[k].second, "###0"));
  }
}

void mod3::Label3_Click(int index) {
  // Copied before GETPPP blanks the captions; an empty row leaves the current list alone.
  NameFilter = text::Trim(Label3[index].Caption());
  if (NameFilter.empty()) return;
  NamesFile = 0;
  Picture1.Cls();
  SelectedRow = 0;
  for (int i = 0; i < 32; ++i) Label4[i].SetBackColor(kDarkGrey);
  GETPPP(1, NameFilter);
}

void mod3::Label4_Click(int index) {
  const int c = Whole(Label4[index].Caption());
  if (c <= 0) return;
  Picture1.Cls();
  for (int j = 0; j < 36; ++j) Label6[j].SetCaption("");
  for (int i = 0; i < 32; ++i) Label4[i].SetBackColor(kDarkGrey);
  Label4[index].SetBackColor(kLightBlue);
  // One-based, with 0 for no selection, so that Label7_Click can repeat this click under a new
  // limit.
  SelectedRow = static_cast<int16_t>(index + 1);
  const std::string name = text::Trim(Label3[index].Caption());
  // In the file list a row is a file and all its records count. In a names list the file comes
  // from NamesFile and the row gives the name; under a name filter the row is the file again.
  if (NameFilter.empty() && NamesFile == 0) PRINTSS(0, static_cast<int16_t>(index), "");
  else if (NameFilter.empty()) PRINTSS(1, static_cast<int16_t>(NamesFile - 1), name);
  else PRINTSS(1, static_cast<int16_t>(index), name);
}

// Fills the two lists in step, newest record first. Entry 0 stays unused and a record number of 0
// marks an empty place.
void mod3::PRINTSS(int16_t mode, int16_t file, const std::string& name) {
  ListFile.fill(0);
  ListRecord.fill(0);
  const int limit = ListLimit == 0 ? 108 : ListLimit;
  const int c = CountOf(file);
  if (mode == 0) {
    // With 5 records and a limit of 3 this lists 5, 4 and 3.
    for (int k = 1; k <= limit && c - k + 1 >= 1; ++k) {
      ListFile[k] = file;
      ListRecord[k] = static_cast<int16_t>(c - k + 1);
    }
  } else {
    int k = 0;
    for (int r = c; r >= 1; --r) {
      if (!ReadRecord(file, r) || Lower(text::Trim(DATA::ShadeBuffer().Name())) != Lower(name)) continue;
      // Keeps k at 108 or below, the last index of the 109-entry arrays.
      if (k + 1 > limit) break;
      ++k;
      ListFile[k] = file;
      ListRecord[k] = static_cast<int16_t>(r);
    }
  }
  Label6_Click(36);
}

void mod3::Label6_Click(int index) {
  for (int j = 0; j < 36; ++j) Label6[j].SetBackColor(kDarkGrey);
  int cell = index;
  if (index >= 36) {
    for (int k = 36; k <= 38; ++k) Label6[k].SetBackColor(kDarkGrey);
    Label6[index].SetBackColor(kLightBlue);
    // Page button 37 gives 1 + 36 * 1 = 37, so the cells show entries 37 to 72.
    PageStart = static_cast<int16_t>(1 + 36 * (index - 36));
    for (int j = 0; j < 36; ++j) {
      const int r = ListRecord[PageStart + j];
      Label6[j].SetCaption(r > 0 ? text::Format(r, "###0") : "-");
    }
    // A page change goes on to preview its first cell, the newest record on that page.
    cell = 0;
  }
  const int r = Whole(Label6[cell].Caption());
  if (r <= 0) return;
  Label6[cell].SetBackColor(kLightBlue);
  PrintRecord = static_cast<int16_t>(r);
  PrintFile = ListFile[PageStart + cell];
  PRINTS22(PrintRecord, PrintFile);
}

void mod3::Label7_Click(int index) {
  for (int k = 0; k < 12; ++k) Label7[k].SetBackColor(kBlack);
  Label7[index].SetBackColor(kLightBlue);
  ListLimit = static_cast<int16_t>(Whole(Label7[index].Caption()));
  // Lists the selected row again so that the new limit shows at once.
  if (SelectedRow > 0) Label4_Click(SelectedRow - 1);
}

void mod3::Picture1_Click() {
  GETPPP(0, "");
  NameFilter.clear();
  NamesFile = 0;
}

void mod3::Command1_Click(int index) {
  if (index == 0) {
    if (PrintRecord > 0) PRINTS33(PrintRecord, PrintFile);
  } else {
    Unload();
  }
}

// A record number of 0 or less means the newest one; one beyond the count leaves the picture as it
// is.
void mod3::PRINTS22(int16_t record, int16_t file) {
  const int c = CountOf(file);
  if (c == 0 || record > c) return;
  if (!ReadRecord(file, record <= 0 ? c : record)) return;
  Picture1.Cls();
  DrawShadeCard(Picture1.canvas, DATA::ShadeBuffer(), 12, 300, print::Color::Palette(0));
}

void mod3::PRINTS33(int16_t record, int16_t file) {
  const int c = CountOf(file);
  if (c == 0 || record > c) return;
  if (!ReadRecord(file, record <= 0 ? c : record)) return;
  auto& p = print::Printer();
  // Negative scale origins shift the card 600 units in from the left and top edges.
  p.SetScaleLeft(-600);
  p.SetScaleTop(-600);
  DrawShadeCard(p, DATA::ShadeBuffer(), 18, 500, print::Color::Palette(0));
  // Blocks a second print until a record is chosen again.
  PrintRecord = 0;
  p.EndDoc();
  Picture1.Cls();
}

}  // namespace navt
