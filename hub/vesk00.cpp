/*
 * Edits master records through one shared buffer, CurrentDyeMaster, which PPUUTT fills from the
 * file or writes back according to its mode. Choices cascade downwards: a data set selects its
 * first record page, a page fills the list and selects its first row, and a row loads the entry
 * fields. The captions hold the working state, since the record number is read back from
 * Label1[12] and the row numbers from Label2, so they must be set before PPUUTT runs. Saving stays
 * locked until the operator code is accepted.
 */
#include "hub/vesk00.h"


#include "common/vbdat.h"
#include "hub/adppd_services.h"
#include "hub/adppdat.h"
#include "hub/fieldwords.h"
#include "hub/listaaa.h"
#include "platform/files/files.h"
#include "platform/forms/layout.h"
#include "platform/text/text.h"

namespace {

// Maps stock solution 1 to 6 to its concentration box: 1 to 4 give boxes 1, 3, 5 and 7, while 5
// and 6 sit apart in boxes 16 and 18. BottleBox gives the box right after each.
int ConcBox(int s) { return s <= 4 ? 2 * s - 1 : (s == 5 ? 16 : 18); }
int BottleBox(int s) { return s <= 4 ? 2 * s : (s == 5 ? 17 : 19); }

// The arguments are named variables because the store takes them as such; a failed read gives an
// empty caption.
std::string TextRecord(int n) {
  int16_t mode = 1, rec = static_cast<int16_t>(n), set = 0;
  if (!vbdat::TextStoreFile(mode, rec, set)) return "";
  return vbdat::G().TextStoreResult;
}

std::string General(float v) { return text::Trim(text::StrSingle(v)); }

// Record 78 of settings file 44: characters 19-20 "MM" show the price.
bool PriceShown() {
  int16_t rec = 78;
  // A failed read counts as price not shown.
  if (!adppdat::NumberedSettingFile(1, rec, 44)) return false;
  return text::Mid(adppdat::G().CurrentNumberedSetting.Text20(), 19, 2) == "MM";
}

std::string Time10() {
  text::DateTime t = text::Now();
  // Eight characters of time padded to ten, such as "09:05:07" and two blanks.
  return text::PadRight(text::Format(t.hour, "00") + ":" + text::Format(t.minute, "00") + ":" +
                            text::Format(t.second, "00"),
                        10);
}

// A field never written holds zero bytes: shown as blanks.
std::string Clean(std::string t) {
  for (char& c : t)
    if (c == '\0') c = ' ';
  return text::Trim(t);
}

}  // namespace

std::array<std::string, 4> vesk00::InstalledStations() {
  std::array<std::string, 4> names;
  for (size_t k = 0; k < names.size(); ++k) {
    std::string n = std::to_string(k + 1);
    names[k] = files::ConfigValue("hollck.txt", "Station" + n, "STATION" + n);
  }
  return names;
}

// The entry fields of one record (captions over their boxes), the page of twelve records with
// the record pages beside it, the bottle numbers in use with their pages, the data sets and the
// buttons.
void vesk00::Layout() {
  using namespace forms::lay;
  static const std::string kLongestShares = "\\\\LABPC-STATION01\\C   \\\\LABPC-STATION02\\C   \\\\LABPC-STATION03\\C   "
                                            "\\\\LABPC-STATION04\\C";
  std::vector<Node> rowA;
  // Eleven captions and then eleven boxes in a grid of eleven columns put each box under its own
  // caption.
  for (int i = 0; i <= 10; ++i) rowA.push_back(Cell(Label1[i]));
  for (int i = 0; i <= 10; ++i) rowA.push_back(Cell(Text1[i]).Chars(i == 0 ? 10 : 5));
  std::vector<Node> rowB;
  // The captions of this row do not follow the box numbers: caption 14 belongs to box 12, 18 to
  // box 14 and 17 to box 15. The order here must match the boxes added below.
  for (int i : {11, 14, 13, 18, 17, 19, 20, 21}) rowB.push_back(Cell(Label1[i]));
  for (int i : {11, 12}) rowB.push_back(Cell(Text1[i]).Chars(5));
  rowB.push_back(Cell(Text1[13]).Chars(20));
  for (int i : {14, 15}) rowB.push_back(Cell(Text1[i]).Chars(6));
  // The fifth and sixth solutions each share one caption between a concentration and a bottle box,
  // so each pair takes a single grid cell.
  rowB.push_back(Row({Cell(Text1[16]).Chars(5), Cell(Text1[17]).Chars(3)}));
  rowB.push_back(Row({Cell(Text1[18]).Chars(5), Cell(Text1[19]).Chars(3)}));
  rowB.push_back(Cell(Label1[22]).Says({"D", "A"}).Chars(2));
  Node record = Group("染料與助劑 Dye or chemical",
                      Col({Row({Grid(11, rowA), Cell(Label1[12]).Says({"888"}).Chars(5)}), Grid(8, rowB),
                           Row({Cell(Label1[15]).W(1600), Cell(Text1[35]).Chars(5), Text("密碼 Code"),
                                Cell(Text1[39]).Chars(8)}),
                           // The stations' shares, by the names the installation gives them
                           // (computer names of up to 15 characters).
                           Cell(Label1[16]).Says({kLongestShares}).W(9700)}));
  // A page of master records changes with every page chosen: each record's code, its
  // concentration (as a single shows it) and bottle at four stations, its kind and unit.
  auto listed = [](forms::Label& l, int c) {
    // Column 0 is the code; in columns 1 to 8 the odd ones are concentrations and the even ones
    // bottles, the order in which PPUUTT(1) fills them.
    if (c == 0) return Cell(l).Says({hub::fieldwords::kDyeCode});
    if (c <= 8) return c % 2 == 1 ? Cell(l).Says({"0.3333333"}) : Cell(l).Says({"8888"}).Chars(5);
    if (c == 9) return Cell(l).Says({"D", "A"}).Chars(5);
    if (c == 10) return Cell(l).Says({"%", "G/L"}).Chars(5);
    return Cell(l).Chars(5);
  };
  std::vector<Node> list;
  for (int r = 0; r <= 11; ++r) {
    list.push_back(Cell(Label2[r]).Says({"888"}).Chars(4));
    for (int c = 0; c <= 11; ++c) list.push_back(listed(Label3[12 * r + c], c));
  }
  SetLayout(Col({
      record,
      Row({Group("主檔 Master records, twelve a page", Grid(13, list)),
           Group("頁 Pages", Grid(5, Each(Label6)).Chars(5))}),
      Row({Group("瓶號 Bottle numbers in use", Col({Row(Each(Label5)).Chars(6), Grid(24, Each(Label4)).Says({"8888"})})),
           Col({Group("資料集 Data sets", Cells(Label8).Chars(1)), Grid(2, Each(Command1))})}),
  }));
}

vesk00::vesk00() : Form("vesk00") {
  SetSize(14400, 10200);
  // Text1 has gaps in its numbering, so each box is loaded by hand before it is used; an index
  // outside 0-19, 35 and 39 has no box.
  for (int i = 0; i <= 19; ++i) Text1.Load(i);
  Text1.Load(35);
  Text1.Load(39);
  Text1[39].SetPasswordChar("*");
  // Typing replaces characters in all of these boxes except the name, box 13, which inserts.
  for (int i = 0; i <= 19; ++i) Text1[i].SetOvertype(i != 13);
  Text1[35].SetOvertype(true);
  Text1[39].SetOvertype(true);

  // Entry fields: row A holds the code, the four stock solutions, kind and unit; row B the rest.
  static constexpr int kWidthA[11] = {1300, 850, 600, 850, 600, 850, 600, 850, 600, 450, 500};
  int x = 120;
  for (int i = 0; i <= 10; ++i) {
    Label1[i].Move(x, 120, kWidthA[i], 300);
    Text1[i].Move(x, 420, kWidthA[i], 330);
    x += kWidthA[i] + 60;
  }
  Label1[11].Move(120, 840, 700, 300);   Text1[11].Move(120, 1140, 700, 330);
  Label1[14].Move(880, 840, 900, 300);   Text1[12].Move(880, 1140, 900, 330);
  Label1[13].Move(1840, 840, 3000, 300); Text1[13].Move(1840, 1140, 3000, 330);
  Label1[18].Move(4900, 840, 900, 300);  Text1[14].Move(4900, 1140, 900, 330);
  Label1[17].Move(5860, 840, 900, 300);  Text1[15].Move(5860, 1140, 900, 330);
  Label1[19].Move(6820, 840, 1500, 300);
  Text1[16].Move(6820, 1140, 850, 330);  Text1[17].Move(7700, 1140, 600, 330);
  Label1[20].Move(8360, 840, 1500, 300);
  Text1[18].Move(8360, 1140, 850, 330);  Text1[19].Move(9240, 1140, 600, 330);
  Label1[21].Move(9900, 840, 500, 300);  Label1[22].Move(9900, 1140, 500, 330);
  Label1[22].SetBorderStyle(1);
  Label1[12].Move(10500, 420, 800, 330);
  Label1[12].SetBorderStyle(1);
  Label1[15].Move(10500, 840, 1600, 300);
  Label1[15].SetForeColor(15);
  Label1[16].Move(120, 1560, 9700, 300);
  Text1[35].Move(10500, 1140, 800, 330);
  Text1[39].Move(11400, 1140, 1100, 330);

  // The list: row labels and twelve columns of cells.
  for (int r = 0; r <= 11; ++r) {
    Label2[r].Move(120, 1980 + r * 300, 600, 280);
    Label2[r].SetAlignment(forms::vbRightJustify);
    Label2[r].SetForeColor(15);
    Label2[r].SetBackColor(8);
    for (int c = 0; c <= 11; ++c) {
      int cx = c == 0 ? 780 : 780 + 1300 + (c - 1) * 740;
      // Cell index 12r + c is relied on by the list filling and the click handler. Row 2, column 3
      // is cell 27, placed at 3560, 2580.
      Label3[12 * r + c].Move(cx, 1980 + r * 300, c == 0 ? 1280 : 720, 280);
      Label3[12 * r + c].SetBorderStyle(1);
      Label3[12 * r + c].SetBackColor(15);
    }
  }
  // 55 pages of twelve records reach record 660.
  for (int k = 0; k <= 54; ++k) {
    Label6[k].Move(10500 + (k % 5) * 760, 1980 + (k / 5) * 300, 740, 280);
    Label6[k].SetForeColor(15);
    Label6[k].SetFontSize(7);
    Label6[k].SetAlignment(forms::vbCenter);
  }
  for (int k = 0; k <= 7; ++k) {
    Label5[k].Move(780 + k * 1150, 5700, 1120, 280);
    Label5[k].SetForeColor(15);
    Label5[k].SetAlignment(forms::vbCenter);
  }
  // 192 bottles a page on the eight pages of Label5 cover numbers 1 to 1536, the range BottleMarks
  // can hold.
  for (int j = 0; j <= 191; ++j) {
    Label4[j].Move(780 + (j % 16) * 580, 6030 + (j / 16) * 270, 560, 250);
    Label4[j].SetBackColor(0);
    Label4[j].SetForeColor(15);
    Label4[j].SetAlignment(forms::vbCenter);
    Label4[j].SetFontSize(7);
  }
  for (int k = 0; k <= 3; ++k) {
    Label8[k].SetCaption(std::to_string(k + 1));
    Label8[k].Move(10500 + k * 600, 5700, 540, 330);
    Label8[k].SetForeColor(15);
    Label8[k].SetAlignment(forms::vbCenter);
  }
  for (int i = 0; i <= 3; ++i) Command1[i].Move(10500 + (i % 2) * 1500, 6300 + (i / 2) * 600, 1400, 500);
  Label1[17].SetCaption("HAC  g/l");
  Label1[18].SetCaption("Price");
  Label1[21].SetCaption("A/D");
  Command1[3].SetCaption("Print");
  // Saving starts locked. It is released on leaving box 39 or clicking caption 20, when box 39
  // holds the operator code and box 35 is empty; Form_Load may have filled box 35, which must then
  // be cleared first.
  Command1[0].SetEnabled(false);
  // Form_Load builds the share captions from these names, so they are read before the form can
  // load.
  StationNames = InstalledStations();
  Layout();

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label5.OnClick([this](int i) { Label5_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Label8.OnClick([this](int i) { Label8_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
}

// Set 1 and any number outside 2 to 4 use the plain file name.
std::string vesk00::SetFilePath(int set) {
  switch (set) {
    case 2: return "C:\\VESKEXE\\DATA\\VESK50b.80";
    case 3: return "C:\\VESKEXE\\DATA\\VESK50C.80";
    case 4: return "C:\\VESKEXE\\DATA\\VESK50D.80";
    default: return "C:\\VESKEXE\\DATA\\VESK50.80";
  }
}

std::string vesk00::StationFilePath(int station) const {
  // An unknown station falls back to 1, which also keeps the array index in range. The file name
  // is the same on every station, whichever data set it is fetched into.
  if (station < 1 || station > 4) station = 1;
  return "\\\\" + StationNames[static_cast<size_t>(station - 1)] + "\\C\\VESKEXE\\DATA\\VESK50.80";
}

// The caption is the only place the current record number is kept; PPUUTT takes a number below 1
// as no record.
int16_t vesk00::ShownRecord() const { return text::CInt(text::Val(Label1[12].Caption())); }

void vesk00::SetPriceColour() { Text1[14].SetForeColor(PriceShown() ? 0 : 15); }

void vesk00::Form_Load() {
  CenterOnScreen();
  Label1[12].SetBackColor(forms::RGB(255, 192, 192));
  BottleCheckOff = false;
  PriceClicks = 0;
  Activated = false;
  PPUUTT(3);
  // Caption k covers 192 numbers: k = 2 reads "385 ~ 576". The record pages below work alike with
  // twelve, the last reading "649 ~ 660".
  for (int k = 0; k <= 7; ++k)
    Label5[k].SetCaption(std::to_string(192 * k + 1) + " ~ " + std::to_string(192 * (k + 1)));
  for (int k = 0; k <= 54; ++k)
    Label6[k].SetCaption(std::to_string(12 * k + 1) + " ~ " + std::to_string(12 * (k + 1)));
  int16_t rec = 68;
  if (adppdat::MachineParameterFile(1, rec))
    Text1[35].SetText(text::Trim(adppdat::G().CurrentMachineParameter.First()));
  // The parent folder comes first, since the second one is made inside it.
  files::MkDir("c:\\HOllck");
  files::MkDir("c:\\HOllck\\data");
  SetPriceColour();
  std::string shares;
  for (int k = 1; k <= 4; ++k) shares += "\\\\" + StationNames[static_cast<size_t>(k - 1)] + "\\C   ";
  Label1[16].SetCaption(text::Trim(shares));
}

void vesk00::Form_Activate() {
  // Captions are reread on every activation, but the data set is opened only on the first, so that
  // coming back to the form keeps the record being edited.
  pvbvb();
  if (!Activated) {
    Activated = true;
    int set = adppdat::G().DataSetSelector;
    // The selector counts from 1 and the labels from 0; a selector out of range opens set 1.
    if (set < 1 || set > 4) set = 1;
    Label8_Click(set - 1);
  }
}

void vesk00::pvbvb() {
  SetCaption(TextRecord(61));
  // Captions 0 to 11 come from text records 62 to 73. Captions 19 and 20 repeat records 63 and 64,
  // the texts of captions 1 and 2.
  for (int i = 0; i <= 11; ++i) Label1[i].SetCaption(TextRecord(62 + i));
  Label1[19].SetCaption(TextRecord(63));
  Label1[20].SetCaption(TextRecord(64));
  Label1[14].SetCaption(TextRecord(74));
  Label1[15].SetCaption(TextRecord(75));
  Label1[13].SetCaption(TextRecord(77));
  for (int i = 0; i <= 2; ++i) Command1[i].SetCaption(TextRecord(79 + i));
}

void vesk00::Label8_Click(int k) {
  for (int i = 0; i <= 3; ++i) Label8[i].SetBackColor(i == k ? 9 : 0);
  // The selector changes before the list, the entry fields and the bottle marks are rebuilt below.
  adppdat::G().DataSetSelector = static_cast<int16_t>(k + 1);
  Label6_Click(0);
  PPUUTT(3);
  Label5_Click(0);
}

void vesk00::Label6_Click(int k) {
  for (int i = 0; i <= 54; ++i) Label6[i].SetBackColor(i == k ? 9 : 0);
  RecordPage = static_cast<int16_t>(k);
  // PPUUTT(1) reads the record numbers from these captions, so they are written first. Page 2 gets
  // 25 to 36.
  for (int r = 0; r <= 11; ++r) Label2[r].SetCaption(std::to_string(12 * k + r + 1));
  PPUUTT(1);
  // Loads the page's first record, so the entry fields never stay on a record of the page just
  // left.
  Label2_Click(0);
}

void vesk00::Label2_Click(int k) {
  for (int r = 0; r <= 11; ++r) Label2[r].SetBackColor(r == k ? 9 : 8);
  // Sets the record number that PPUUTT(2) loads and that a later save writes to.
  Label1[12].SetCaption(Label2[k].Caption());
  CurrentRow = static_cast<int16_t>(k);
  PPUUTT(2);
}

void vesk00::Label5_Click(int k) {
  for (int i = 0; i <= 7; ++i) Label5[i].SetBackColor(i == k ? 9 : 0);
  BottlePage = static_cast<int16_t>(k);
  for (int j = 0; j <= 191; ++j) {
    // Bottle numbers start at 1: the first tile of page 1 is 193. Element 0 of BottleMarks stays
    // unused, which is why it has 1537 elements.
    int b = 192 * k + j + 1;
    Label4[j].SetCaption(std::to_string(b));
    Label4[j].SetForeColor(BottleMarks[static_cast<size_t>(b)] ? 10 : 15);
  }
}

void vesk00::Label4_Click(int k) {
  int16_t b = static_cast<int16_t>(192 * BottlePage + k + 1);
  if (b <= 0) return;
  std::string key;
  int16_t n = b;
  // The number goes in as a bottle and comes back as the record that holds it. Record 30 leads to
  // page 2, row 5, as 29 / 12 = 2 and 29 % 12 = 5.
  if (!adppdat::DyeMasterFile(8, n, key) || n <= 0) return;
  Label6_Click((n - 1) / 12);
  // Must follow Label6_Click, which renumbers the rows and selects row 0.
  Label2_Click((n - 1) % 12);
}

void vesk00::Label3_Click(int i) {
  // Cell 138 is row 11, column 6 of the list. Its clicks are counted until the form loads again,
  // and five of them are one condition for the price switch on caption 18.
  if (i == 138) ++PriceClicks;
}

void vesk00::Label1_Click(int i) {
  switch (i) {
    case 9:
      // Anything other than "D", a blank included, becomes "D".
      Text1[9].SetText(Text1[9].Text() == "D" ? "A" : "D");
      break;
    case 10:
      Text1[10].SetText(Text1[10].Text() == "%" ? "G/L" : "%");
      break;
    case 15:
      // Red marks the check as off; CheckBottle then returns at once. Each save turns the check on
      // again.
      BottleCheckOff = !BottleCheckOff;
      Label1[15].SetBackColor(BottleCheckOff ? 12 : 0);
      break;
    case 18:
      if (hollck::OperatorCodeMatches(text::Trim(Text1[39].Text()), OperatorPassword) && PriceClicks >= 5) {
        Label3[138].SetBackColor(8);
        int16_t rec = 78;
        if (adppdat::NumberedSettingFile(1, rec, 44)) {
          records::NumberedSettingRecord& r = adppdat::G().CurrentNumberedSetting;
          // Padding to 20 makes sure that characters 19 and 20 exist; the first 18 are kept, as
          // only the last two are the price switch.
          std::string t = text::PadRight(r.Text20(), 20);
          std::string now = text::Mid(t, 19, 2) == "MM" ? "00" : "MM";
          r.SetText20(text::Left(t, 18) + now);
          adppdat::NumberedSettingFile(2, rec, 44);
        }
        // Reads the setting again, so the colour follows what the file holds rather than what was
        // meant to be written.
        SetPriceColour();
      }
      break;
    case 20:
      // Unlocks as the code box does: only with the operator code typed into box 39.
      if (hollck::OperatorCodeMatches(text::Trim(Text1[39].Text()), OperatorPassword) &&
          text::Trim(Text1[35].Text()).empty())
        Command1[0].SetEnabled(true);
      else
        Text1[39].SetFocus();
      break;
    case 22: {
      // A blank kind becomes "A" on the first click.
      std::string k = text::Trim(Label1[22].Caption());
      Label1[22].SetCaption(k == "A" ? "D" : "A");
      break;
    }
    default:
      break;
  }
}

// Mode 0 saves the entry fields, 1 fills the list, 2 loads the entry fields and 3 rebuilds the
// bottle marks. All four go through the same record buffer, and modes 1 and 3 leave it on the last
// record they read, so no caller may expect the buffer to still hold the shown record.
void vesk00::PPUUTT(int16_t mode) {
  adppdat::State& s = adppdat::G();
  records::DyeMasterRecord& r = s.CurrentDyeMaster;
  std::string key;
  switch (mode) {
    case 0: {
      int16_t n = ShownRecord();
      if (n < 1) return;
      // The record is read before it is changed: the buffer may hold another record, whose
      // remaining fields would otherwise be written under this number.
      adppdat::DyeMasterFile(1, n, key);
      r.SetCode(text::Trim(Text1[0].Text()));
      // Seven elements let the solution numbers 1 to 6 serve as indexes; element 0 is unused.
      std::array<float, 7> conc{};
      std::array<int16_t, 7> bottle{};
      for (int st = 1; st <= 6; ++st) {
        conc[static_cast<size_t>(st)] = static_cast<float>(text::Val(Text1[ConcBox(st)].Text()));
        bottle[static_cast<size_t>(st)] = text::CInt(text::Val(Text1[BottleBox(st)].Text()));
      }
      r.SetValidity(text::Trim(Text1[11].Text()));
      r.SetKind(text::Left(text::Trim(Text1[9].Text()), 1));
      r.SetUnit(text::Trim(Text1[10].Text()));
      r.SetCalculationKind(text::Left(text::Trim(Label1[22].Caption()), 1));
      // Of the first four solutions, one with only a concentration or only a bottle is dropped as
      // a whole.
      for (size_t st = 1; st <= 4; ++st)
        if (conc[st] == 0 || bottle[st] == 0) { conc[st] = 0; bottle[st] = 0; }
      // Sorts all six by falling concentration, moving each bottle with its concentration.
      // Concentrations 1, 0, 5, 2 in bottles 10, 0, 12, 14 become 5, 2, 1, 0 in bottles 12, 14,
      // 10, 0. A solution typed as fifth or sixth can thus move into the first four, and empty
      // places sink to the end.
      for (size_t i = 1; i <= 5; ++i)
        for (size_t j = i + 1; j <= 6; ++j)
          if (conc[j] > conc[i]) {
            std::swap(conc[i], conc[j]);
            std::swap(bottle[i], bottle[j]);
          }
      for (int st = 1; st <= 6; ++st) {
        r.SetConcentration(st, conc[static_cast<size_t>(st)]);
        r.SetBottle(st, bottle[static_cast<size_t>(st)]);
      }
      r.SetName(text::Trim(Text1[13].Text()));
      r.SetLimit(text::Trim(Text1[12].Text()));
      r.SetHac(text::Trim(Text1[15].Text()));
      r.SetPrice(text::Trim(Text1[14].Text()));
      r.SetSaveTime(Time10());
      adppdat::DyeMasterFile(2, n, key);
      break;
    }
    case 1: {
      // Everything is cleared first, because rows without a usable record are skipped below and
      // would keep the former page's text.
      for (int c = 0; c <= 143; ++c) Label3[c].SetCaption("");
      for (int row = 0; row <= 11; ++row) {
        int16_t n = text::CInt(text::Val(Label2[row].Caption()));
        if (n < 1 || !adppdat::DyeMasterFile(1, n, key)) continue;
        // The first concentration decides whether a record is listed. This fits the sort on
        // saving, which puts the largest one first.
        if (!(r.Concentration(1) > 0)) continue;
        int b = 12 * row;
        Label3[b].SetCaption(Clean(r.Code()));
        for (int st = 1; st <= 4; ++st) {
          Label3[b + 2 * st - 1].SetCaption(General(r.Concentration(st)));
          Label3[b + 2 * st].SetCaption(std::to_string(r.Bottle(st)));
        }
        Label3[b + 9].SetCaption(r.Kind() == "D" ? "D" : "A");
        Label3[b + 10].SetCaption(text::Trim(r.Unit()) == "%" ? "%" : "G/L");
      }
      break;
    }
    case 2: {
      int16_t n = ShownRecord();
      // When the read fails the entry fields keep their former contents.
      if (n < 1 || !adppdat::DyeMasterFile(1, n, key)) return;
      Text1[0].SetText(Clean(r.Code()));
      for (int st = 1; st <= 6; ++st) {
        // Shows one to five decimals: 2 reads "2.0" and a third reads "0.33333". A save reads the
        // box back, so further decimals are lost.
        Text1[ConcBox(st)].SetText(text::Format(r.Concentration(st), "#0.0####"));
        Text1[BottleBox(st)].SetText(text::Format(r.Bottle(st), "###0"));
      }
      Text1[9].SetText(r.Kind() == "A" ? "A" : "D");
      Text1[10].SetText(text::Trim(r.Unit()) == "%" ? "%" : "G");
      Text1[11].SetText(Clean(r.Validity()));
      Text1[13].SetText(Clean(r.Name()));
      Text1[12].SetText(Clean(r.Limit()));
      Text1[15].SetText(Clean(r.Hac()));
      Text1[14].SetText(Clean(r.Price()));
      std::string k = r.CalculationKind();
      // A kind that is neither letter is shown as blank rather than replaced by a default.
      Label1[22].SetCaption(k == "D" || k == "A" ? k : "");
      break;
    }
    case 3: {
      BottleMarks.fill(false);
      int16_t count = 0;
      // Mode 0 hands the number of records back in count.
      adppdat::DyeMasterFile(0, count, key);
      for (int16_t i = 1; i <= count; ++i) {
        // The call can change the number it is given, as Label4_Click relies on, so it gets a copy
        // and the loop counter stays intact.
        int16_t n = i;
        if (!adppdat::DyeMasterFile(1, n, key)) continue;
        for (int st = 1; st <= 6; ++st) {
          int16_t b = r.Bottle(st);
          // Bottle 0 means none, and the upper limit keeps a damaged number from writing past the
          // marks.
          if (b >= 1 && b <= 1536) BottleMarks[static_cast<size_t>(b)] = true;
        }
      }
      // Redraws the map from the new marks, which also returns it to its first page.
      Label5_Click(0);
      break;
    }
    default:
      break;
  }
}

void vesk00::COPYSSS() {
  // Nothing in this class enables the button again, so a form fetches once while it is open.
  Command1[2].SetEnabled(false);
  Label6_Click(0);
  // Lets the disabled button and the first page be painted before the copy holds up the program.
  forms::DoEvents();
  // One number picks both ends: with set 3 current, the master of station 3 replaces the hub's
  // file of set 3.
  int set = adppdat::G().DataSetSelector;
  if (set < 1 || set > 4) set = 1;
  std::string bytes;
  // Only a whole master file replaces the set's file, and in one step: a short or cut copy
  // from the share would leave the hub with broken records.
  bool ok = files::ReadAll(StationFilePath(set), bytes) && !bytes.empty() &&
            bytes.size() % records::DyeMasterRecord::kLength == 0 &&
            files::ReplaceAtomic(SetFilePath(set), bytes);
  // Caption 16, the list of shares, reports the outcome: blue when the file was replaced, red when
  // any step failed and the set's file was not.
  Label1[16].SetBackColor(ok ? 9 : 12);
}

void vesk00::Command1_Click(int i) {
  switch (i) {
    case 0: {
      // The save comes before any move, since selecting another row overwrites both the record
      // number and the entry fields. The marks are then rebuilt, as bottles may have been added or
      // dropped.
      PPUUTT(0);
      PPUUTT(3);
      Text1[0].SetFocus();
      int row = CurrentRow;
      // Steps on to the next record: the next row, or after row 11 the first row of the next page.
      if (row < 11) {
        Label2_Click(row + 1);
      } else {
        int next = RecordPage + 1;
        // Page 21 and the last page both lead back to page 0.
        if (RecordPage == 21 || RecordPage >= 54) next = 0;
        Label6_Click(next);
      }
      // Moving to another row of the same page does not refill the list, so this makes the saved
      // record appear in it.
      PPUUTT(1);
      // Switching the check off holds for one save only.
      BottleCheckOff = false;
      Label1[15].SetBackColor(0);
      break;
    }
    case 1:
      Unload();
      break;
    case 2:
      COPYSSS();
      break;
    case 3: {
      listaaa list;
      // Modal, so the local form object lives until the list is closed.
      list.Show(forms::vbModal);
      break;
    }
    default:
      break;
  }
}

void vesk00::Text1_GotFocus(int i) { Text1[i].SetSelStart(0); }

void vesk00::Text1_KeyDown(int i, int& code, int) {
  // Up goes back one box within boxes 1 to 11; the other boxes ignore it.
  if (code == forms::vbKeyUp && i >= 1 && i <= 11) Text1[i - 1].SetFocus();
}

void vesk00::Text1_KeyPress(int i, int& key) {
  if (key != forms::vbKeyReturn) return;
  // Zero swallows the Enter key, so the box does not handle it as well.
  key = 0;
  // Enter walks through the boxes in number order. Box 15 goes to the save button instead, if that
  // is unlocked, and boxes 35 and 39 lead to each other.
  if (i < 19 && i != 15) Text1[i + 1].SetFocus();
  else if (i == 15) { if (Command1[0].Enabled()) Command1[0].SetFocus(); }
  else if (i == 35) Text1[39].SetFocus();
  else if (i == 39) Text1[35].SetFocus();
}

// Tests a bottle number typed for one of the first four solutions in up to two steps. Each step
// may change the number, and the box then shows what came back.
void vesk00::CheckBottle(int i) {
  if (BottleCheckOff) return;
  // Boxes 2, 4, 6 and 8 give solutions 1 to 4.
  int st = i / 2;
  int16_t n = ShownRecord();
  int16_t typed = text::CInt(text::Val(Text1[i].Text()));
  int16_t number = typed;
  // This test identifies the record by its number as text; the later one is given the dye code
  // instead.
  std::string key = std::to_string(n);
  adppdat::DyeMasterFile(4, number, key);
  Text1[i].SetText(text::Format(number, "###0"));
  // Records 1 to 200 get only the first test.
  if (number > 0 && n > 200) {
    // A bottle the record already has saved in this place is kept as it is: the spacing test
    // would otherwise find the record's own saved bottles and clear it.
    std::string none;
    int16_t own = n;
    // Compares with the number as typed, since the first test may already have changed the other
    // copy. The read also replaces the shared record buffer.
    if (adppdat::DyeMasterFile(1, own, none) && adppdat::G().CurrentDyeMaster.Bottle(st) == typed &&
        adppdat::G().CurrentDyeMaster.Concentration(st) > 0)
      return;
    std::string code = text::Trim(Text1[0].Text());
    adppdat::DyeMasterFile(-4, number, code);
    Text1[i].SetText(text::Format(number, "###0"));
  }
}

void vesk00::Text1_LostFocus(int i) {
  switch (i) {
    case 39:
      if (hollck::OperatorCodeMatches(text::Trim(Text1[39].Text()), OperatorPassword) &&
          text::Trim(Text1[35].Text()).empty())
        Command1[0].SetEnabled(true);
      break;
    case 0: {
      std::string key = text::Trim(Text1[0].Text());
      int16_t n = ShownRecord();
      // The code typed goes in together with the record number, and the box takes whatever code
      // comes back.
      adppdat::DyeMasterFile(3, n, key);
      Text1[0].SetText(key);
      break;
    }
    case 2: case 4: case 6: case 8:
      CheckBottle(i);
      break;
    case 1: case 3: case 5: case 7:
      // A concentration above 100 is cleared; exactly 100 stays. Only the first four solutions are
      // limited here.
      if (text::Val(Text1[i].Text()) > 100) Text1[i].SetText("");
      break;
    case 9: {
      std::string k = text::UCase(text::Trim(Text1[9].Text()));
      if (k != "D" && k != "A") Text1[9].SetText("");
      break;
    }
    case 10: {
      std::string u = text::Trim(Text1[10].Text());
      if (u != "%" && u != "G") Text1[10].SetText("");
      break;
    }
    default:
      break;
  }
}
