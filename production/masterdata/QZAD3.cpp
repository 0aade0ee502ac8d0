/*
 * Edits rows 1 to 96 of the chemical master on three pages of 32. Picking a page numbers its rows
 * and fills the grid; picking a row loads it into the edit boxes and into Selected, the base for a
 * save. PUTSSS does the file work: mode 1 loads a row, 2 writes it and 3 refills the grid. SAVE
 * stays disabled until the code in the first box passes IsChemicalTableCode. When
 * ChemicalHandOverFlag is -123 the form acts as a picker: the first row picked sets the flag to 1
 * and closes it.
 */
#include "production/masterdata/QZAD3.h"

#include "common/fieldwords.h"
#include "common/vbdat.h"
#include "production/ADCC.h"
#include "production/QZQZ.h"
#include "production/masterdata/adccb.h"
#include "production/masterdata/masterforms.h"
#include "production/prodcodes.h"
#include "production/qz66666.h"
#include "production/recipes/screenshare.h"

namespace {

using prodshare::CatalogueCaption;

using text::Format;
using text::Trim;
using text::Val;

// A successful read leaves the row in the shared ADCC::G().ChemicalMasterRow, where the next read
// replaces it, so callers must use or copy it at once.
bool ReadRow(int row) {
  int16_t r = static_cast<int16_t>(row), e = 0;
  ADCC::ChemicalMasterFile(1, r, e, "");
  return e == 0;
}

// Anything other than "%" shows as g/l, which covers the "g" that a save stores.
std::string UnitText(const prodrecords::ChemicalMasterRecord& m) { return m.Unit() == "%" ? "%" : "g/l"; }

// The last heading reports a failed save.
constexpr const char* kLastHeading = "----";
constexpr const char* kWriteFailed = "寫入失敗 Write failed";

}  // namespace

QZAD3::QZAD3() : Form("QZAD3") {
  SetCaption("站別化學品表 Chemical table");
  SetControlBox(false);
  const char* fixed[10] = {"代碼 Code", "名稱 Name", "濃度 Conc.", "D/A", "NO.", "% g/l", "--", "---", "* ?", kLastHeading};
  for (int i = 0; i < 10; ++i) Label1[i].SetCaption(fixed[i]);
  for (int i : {3, 5, 9}) {
    Label1[i].SetBackColor(0);
    Label1[i].SetForeColor(15);
    Label1[i].SetBorderStyle(1);
  }
  for (int p = 0; p < 3; ++p) {
    Label13[p].SetCaption(std::to_string(p + 1));
    Label13[p].SetBackColor(0);
    Label13[p].SetForeColor(15);
    Label13[p].SetAlignment(forms::vbCenter);
  }
  for (int i = 0; i < 32; ++i) {
    Label2[i].SetBackColor(0);
    Label2[i].SetForeColor(15);
    Label2[i].SetAlignment(forms::vbRightJustify);
    for (auto* a : {&Label3, &Label4, &Label5, &Label6, &Label7, &Label8, &Label9, &Label10, &Label11, &Label12}) {
      (*a)[i].SetBackColor(7);
      (*a)[i].SetForeColor(0);
    }
  }
  for (int i = 0; i <= 10; ++i) Text1[i].SetOvertype(true);
  Text1[0].SetPasswordChar("*");
  Command1[0].SetCaption("END");
  Command1[1].SetCaption("SAVE");
  Command1[2].SetCaption("用量 Usage");
  Command1[1].SetEnabled(false);
  OnLoad([this] { Form_Load(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label13.OnClick([this](int i) { Label13_Click(i); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
  Text1.OnGotFocus([this](int i) {
    Text1[i].SetMaxLength(0);
    Text1[i].SetSelStart(0);
  });
  Text1.OnKeyPress([this](int i, int& key) {
    Text1[i].SetSelLength(1);
    if (key != forms::vbKeyReturn) return;
    // Clearing the key swallows Enter, which here walks down the boxes; from the last one it goes
    // to SAVE if the code is accepted and back to the code box if not.
    key = 0;
    if (i < 10) {
      Text1[i + 1].SetFocus();
    } else if (prodcodes::IsChemicalTableCode(Text1[0].Text())) {
      Command1[1].SetEnabled(true);
      Command1[1].SetFocus();
    } else {
      Text1[0].SetFocus();
    }
  });
  Text1.OnKeyDown([this](int i, int& code, int) {
    if (code == forms::vbKeyUp && i > 0) Text1[i - 1].SetFocus();
  });
  Layout();
}

void QZAD3::Layout() {
  using namespace forms::lay;
  using records::FullField;
  using records::WidestNumber;
  // The rows are sized from the widest words the chemical master can give them, never from
  // the page shown: the texts at their fields' full length (code 20, name 50, short name 24),
  // the concentration, the one-character type, the unit and the 16-bit numbers.
  const std::string number = WidestNumber("#####");
  // The grid fills from left to right, eleven nodes to a row, so the pushes below must follow the
  // order of these headings.
  std::vector<Node> grid = {Text("No."), Cell(Label1[0]), Cell(Label1[1]), Cell(Label1[2]), Cell(Label1[3]),
                            Cell(Label1[4]), Cell(Label1[5]), Cell(Label1[6]), Cell(Label1[7]), Cell(Label1[8]),
                            Cell(Label1[9]).Says({kLastHeading, kWriteFailed})};
  for (int i = 0; i < 32; ++i) {
    grid.push_back(Cell(Label2[i]).Chars(3).Says({WidestNumber("###", false)}));
    grid.push_back(Cell(Label3[i]).Chars(12).Says({FullField(20)}));
    grid.push_back(Cell(Label4[i]).Chars(16).Says({FullField(50)}));
    grid.push_back(Cell(Label5[i]).Chars(6).Says({WidestNumber("###0.0#", false)}));
    grid.push_back(Cell(Label6[i]).Chars(2).Says({"W"}));
    grid.push_back(Cell(Label7[i]).Chars(3).Says({number}));
    grid.push_back(Cell(Label8[i]).Chars(3).Says({"%", "g/l"}));
    grid.push_back(Cell(Label9[i]).Chars(2).Says({number}));
    grid.push_back(Cell(Label10[i]).Chars(3));
    grid.push_back(Cell(Label11[i]).Chars(3).Says({number}));
    grid.push_back(Cell(Label12[i]).Chars(12).Says({FullField(24)}));
  }
  const char* heads[11] = {"密碼 Code", "代碼 Code", "名稱 Name", "濃度", "D/A", "NO.", "% g/l", "--", "---", "* ?", "----"};
  const int chars[11] = {11, 12, 16, 6, 2, 3, 3, 2, 3, 3, 12};
  std::vector<Node> edit;
  for (int i = 0; i <= 10; ++i) {
    edit.push_back(Text(heads[i]));
    edit.push_back(Cell(Text1[i]).Chars(chars[i]));
  }
  SetLayout(Row({Group("化學品 Chemicals", Grid(11, grid)),
                 Col({Group("頁 Pages", Cells(Label13).Chars(2)), Group("編輯 Edit", Grid(2, edit)),
                      Group("操作 Commands", Col({Cell(Command1[1]), Cell(Command1[2]), Cell(Command1[0])}))})}));
}

void QZAD3::Form_Load() {
  CenterOnScreen();
  Saved = false;
  Command1[1].SetEnabled(false);
  Text1[0].SetText("");
  Label13_Click(0);
  pvbvb();
}

void QZAD3::pvbvb() {
  Label1[0].SetCaption(CatalogueCaption(2010, Label1[0].Caption()));
  Label1[1].SetCaption(CatalogueCaption(2028, Label1[1].Caption()));
  Label1[2].SetCaption(CatalogueCaption(2053, Label1[2].Caption()));
  Command1[2].SetCaption(CatalogueCaption(2042, Command1[2].Caption()));
  Command1[1].SetCaption(CatalogueCaption(41, Command1[1].Caption()));
  Command1[0].SetCaption(CatalogueCaption(80, Command1[0].Caption()));
}

void QZAD3::Label13_Click(int p) {
  for (int k = 0; k < 3; ++k) Label13[k].SetBackColor(0);
  Label13[p].SetBackColor(9);
  Page = p;
  // Row numbers run on across the pages: page index 1 starts at 32 * 1 + 1 = 33. They must be set
  // before PUTSSS(3), which reads the rows to load back from these captions.
  for (int i = 1; i <= 32; ++i) Label2[i - 1].SetCaption(Format(32 * p + i, "####"));
  PUTSSS(3, 0);
  // In hand-over mode no row is selected automatically, since loading one counts as the pick and
  // would close the form at once.
  if (lundr::ChemicalHandOverFlag() != -123) Label2_Click(0);
}

void QZAD3::Label2_Click(int i) {
  for (int k = 0; k < 32; ++k) Label2[k].SetBackColor(0);
  Label2[i].SetBackColor(9);
  Position = i + 1;
  PUTSSS(1, static_cast<int>(Val(Label2[i].Caption())));
}

void QZAD3::PUTSSS(int mode, int row) {
  if (mode == 1 && row > 0) {
    SelectedRow = row;
    ReadRow(row);
    // The whole row is copied because filling the grid overwrites the shared one, and mode 2 later
    // needs the fields that have no edit box.
    Selected = ADCC::G().ChemicalMasterRow;
    const auto& m = Selected;
    if (Trim(m.Code()).empty()) {
      // The loop starts at 1 so that the code typed into box 0 survives moving between rows.
      for (int i = 1; i <= 10; ++i) Text1[i].SetText("");
    } else {
      Text1[1].SetText(Trim(m.Code()));
      Text1[2].SetText(Trim(m.Name()));
      Text1[3].SetText(Format(m.Concentration(), "###0.0#"));
      Text1[4].SetText(Trim(m.Type()));
      Text1[5].SetText(Format(m.Station(), "###"));
      Text1[6].SetText(UnitText(m));
      Text1[7].SetText(Format(m.I16(100), "###"));
      Text1[8].SetText("");
      Text1[9].SetText(Format(m.StationValue(), "###"));
      Text1[10].SetText(Trim(m.ShortName()));
    }
    auto& flag = lundr::ChemicalHandOverFlag();
    if (flag == -123) {
      flag = 1;
      Unload();
    }
  } else if (mode == 2) {
    // Without a chemical code nothing is written, so clearing that box does not erase the row.
    if (Trim(Text1[1].Text()).empty()) return;
    prodrecords::ChemicalMasterRecord m = Selected;
    m.SetCode(Trim(Text1[1].Text()));
    m.SetName(Trim(Text1[2].Text()));
    m.SetConcentration(static_cast<float>(Val(Text1[3].Text())));
    // Type and unit are each forced to one of two values: anything but "D" is saved as "A", and
    // anything but "%" as "g".
    m.SetType(Trim(Text1[4].Text()) == "D" ? "D" : "A");
    m.SetStation(text::CInt(Val(Text1[5].Text())));
    m.SetI16(100, text::CInt(Val(Text1[7].Text())));
    m.SetStationValue(text::CInt(Val(Text1[9].Text())));
    m.SetText(102, 24, Trim(Text1[10].Text()));
    m.SetUnit(Trim(Text1[6].Text()) == "%" ? "%" : "g");
    ADCC::G().ChemicalMasterRow = m;
    int16_t r = static_cast<int16_t>(SelectedRow), e = 0;
    ADCC::ChemicalMasterFile(2, r, e, "");
    if (e) Label1[9].SetCaption(kWriteFailed);
  } else if (mode == 3) {
    // Every row is cleared first because the second loop skips rows that fail to read or have no
    // code; they would otherwise keep the previous page's text.
    for (int k = 0; k < 32; ++k)
      for (auto* a : {&Label3, &Label4, &Label5, &Label6, &Label7, &Label8, &Label9, &Label10, &Label11, &Label12})
        (*a)[k].SetCaption("");
    for (int k = 0; k < 32; ++k) {
      if (!ReadRow(static_cast<int>(Val(Label2[k].Caption())))) continue;
      const auto& m = ADCC::G().ChemicalMasterRow;
      if (Trim(m.Code()).empty()) continue;
      Label3[k].SetCaption(Trim(m.Code()));
      Label4[k].SetCaption(Trim(m.Name()));
      Label5[k].SetCaption(Format(m.Concentration(), "###0.0#"));
      Label6[k].SetCaption(Trim(m.Type()));
      Label7[k].SetCaption(Format(m.Station(), "###"));
      Label8[k].SetCaption(UnitText(m));
      Label9[k].SetCaption(Format(m.I16(100), "###"));
      Label11[k].SetCaption(Format(m.StationValue(), "###"));
      Label12[k].SetCaption(Trim(m.ShortName()));
    }
  }
}

void QZAD3::Command1_Click(int index) {
  if (index == 0) {
    // The machine configuration is reloaded once on leaving, not after each save, and only if SAVE
    // was pressed since the form loaded.
    if (Saved) QZQZ::LoadMachineConfig();
    Unload();
  } else if (index == 1) {
    Saved = true;
    if (!Trim(Text1[1].Text()).empty()) {
      // The write must come before Label2_Click, which replaces SelectedRow, Selected and the edit
      // boxes with the next row.
      PUTSSS(2, 0);
      // Position counts from one while Label2_Click takes an index from zero, so passing it on
      // unchanged moves to the next row: on the third row Position is 3, and index 3 is the
      // fourth. From 32 it returns to the first row of the same page.
      Label2_Click(Position >= 32 ? 0 : Position);
      Command1[1].SetEnabled(false);
      PUTSSS(3, 0);
    }
    Text1[0].SetFocus();
  } else if (index == 2) {
    lundr::UsageSearch().Show();
  }
}

void QZAD3::Label1_Click(int index) {
  if (index == 3) Text1[4].SetText(Text1[4].Text() == "D" ? "A" : "D");
  // The unit toggles between percent and grams per litre.
  if (index == 5) Text1[6].SetText(Text1[6].Text() == "%" ? "g/l" : "%");
  // The caption fills nothing in: it runs the code check for a code already typed.
  if (index == 9) Text1_LostFocus(0);
}

void QZAD3::Text1_LostFocus(int i) {
  const std::string t = Trim(Text1[i].Text());
  if (i == 0) {
    if (prodcodes::IsChemicalTableCode(t)) Command1[1].SetEnabled(true);
  } else if (prodcodes::IsChemicalTableCode(Text1[0].Text()) && !t.empty()) {
    // Leaving a filled box enables SAVE again while the code still stands, which is how the button
    // comes back after a save has disabled it.
    Command1[1].SetEnabled(true);
  }
  // A small d is accepted, but any other entry, even a blank one, turns into "A".
  if (i == 4) Text1[4].SetText(t == "d" || t == "D" ? "D" : "A");
  // "g" (what the toggle puts) and "g/l" both mean grams per litre.
  if (i == 6) Text1[6].SetText(t == "g/l" || t == "g" ? "g/l" : "%");
  // Only a single character with a value up to 4 stays: "4" is kept, while "5" and "12" are
  // cleared.
  if (i == 7 && (text::Len(t) > 1 || Val(t) > 4)) Text1[7].SetText("");
}
