/*
 * Keeps the table that ties a hole and a name to each of 135 entries, using the label captions
 * themselves as the working data. putget moves rows between the store and the entries, PRINT48
 * writes the grid captions, and PRINTS colours the grid by comparing both, so it has to run after
 * them. A click on the grid picks a hole and a click on an entry places it, with the delete and
 * add flags changing that second click once. Edits stay on the form until SAVE writes the rows,
 * reloads the machine configuration and reads the table back.
 */
#include "production/QZADSX6.h"

#include <memory>

#include "platform/text/text.h"
#include "production/DRAW3.h"
#include "production/QZQZ.h"
#include "production/prodsetup.h"
#include "production/prodtables.h"
#include "production/prodwords.h"

using prodtables::T;

namespace {
std::unique_ptr<QZADSX6> g_form;
constexpr int16_t kStore = 56;
// The order carries meaning: each run of twelve holes shares one letter in PRINT48. Hole 148
// stands at place 13, and (13 - 1) / 12 = 1 selects B.
constexpr int kReserved[48] = {5,   2,   18,  15,  27,  28,  40,  41,  3,   16,  4,   17,  148, 161, 145, 158,
                               146, 159, 147, 160, 131, 132, 118, 119, 10,  23,  11,  24,  12,  25,  9,   22,
                               38,  39,  51,  52,  153, 166, 154, 167, 155, 168, 152, 165, 142, 143, 129, 130};
// Holes are numbered down the columns, 13 to a column, so remainder 6 is the seventh row: holes 7,
// 20, 33 and so on to 163.
bool MiddleRow(int h) { return (h - 1) % 13 == 6; }
}  // namespace

namespace lundr {
QZADSX6& HoleTable() {
  if (!g_form) g_form = std::make_unique<QZADSX6>();
  return *g_form;
}
void OpenQZADSX6() { HoleTable().Show(); }
bool HoleTableMade() { return g_form != nullptr; }
// References handed out by HoleTable dangle after this; the next call makes a new form.
void ResetHoleTable() { g_form.reset(); }
}  // namespace lundr

int QZADSX6::ReservedPlace(int hole) {
  for (int i = 0; i < 48; ++i)
    if (kReserved[i] == hole) return i + 1;
  return 0;
}

QZADSX6::QZADSX6() : Form("QZADSX6") {
  SetCaption("輸送洞號 Delivery holes");
  Command1[0].SetCaption("END");
  Command1[1].SetCaption("SAVE");
  Command1[1].SetEnabled(false);
  Text1[0].SetPasswordChar("*");
  auto dark = [](forms::Label& l) {
    l.SetBackColor(0);
    l.SetForeColor(15);
    l.SetAlignment(forms::vbCenter);
  };
  for (int i = 0; i <= 134; ++i) {
    Label10[i].SetCaption(text::Format(i + 1, "##0"));
    Label10[i].SetAlignment(forms::vbRightJustify);
    dark(Label11[i]);
    Label11[i].SetCaption("");
  }
  Label1.ForEach([&](int i, forms::Label& l) {
    dark(l);
    l.SetCaption(text::Format(i + 1, "###"));
  });
  for (int i = 0; i <= 3; ++i) dark(Label2[i]);
  Label2[0].SetCaption("Del");
  Label2[1].SetCaption("+");
  Label2[2].SetCaption("");
  Label2[3].SetCaption("碼 Code");

  OnLoad([this] { Form_Load(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label10.OnClick([this](int i) { Label10_Click(i); });
  Label11.OnClick([this](int i) { Label11_Click(i); });
  prodsetup::OvertypeBoxes(Text1, [this](int i) {
    if (i >= 64) {
      if (Command1[1].Enabled()) Command1[1].SetFocus();
      return;
    }
    Text1[i + 1].SetFocus();
  });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });

  using namespace forms::lay;
  std::vector<Node> grid;
  for (int r = 0; r < 13; ++r)
    for (int c = 0; c < 13; ++c) grid.push_back(Cell(Label1[c * 13 + r]).Chars(3).Says({prodwords::kHole, "T8", "A", "-"}));
  std::vector<Node> entries;
  for (int r = 0; r < 14; ++r)
    for (int c = 0; c < 10; ++c) {
      // Ten columns of 14 make 140 cells for 135 entries, so the last five get three gaps each to
      // keep the 30-column rows aligned. Text1 runs one ahead of the labels because Text1[0] is
      // the code box.
      const int k = c * 14 + r;
      if (k <= 134) {
        entries.push_back(Cell(Label10[k]).Chars(3));
        entries.push_back(Cell(Text1[k + 1]).Chars(9));
        entries.push_back(Cell(Label11[k]).Chars(3).Says({prodwords::kStoredHole, "-888"}));
      } else {
        for (int g = 0; g < 3; ++g) entries.push_back(Gap(10, 10));
      }
    }
  SetLayout(Col({Row({Group("洞 Holes", Grid(13, grid).Uniform()),
                      Col({Group("選洞 Picked hole", Grid(2, {Cell(Label2[0]).W(700), Cell(Label2[1]).W(700), Cell(Label2[2]).Chars(4).Says({prodwords::kHole}), Gap(10, 10)})),
                           Group("存檔 Save", Grid(2, {Cell(Label2[3]), Cell(Text1[0]).Chars(12), Cell(Command1[1]), Cell(Command1[0])}))})}),
                 Group("輸送目的地 Entries", Grid(30, entries))}));
}

void QZADSX6::Form_Load() {
  CenterOnScreen();
  for (int i = 0; i <= 134; ++i) Label10[i].SetCaption(text::Format(i + 1, "##0"));
  picked_ = 0;
  putget(0);
  delete_ = add_ = false;
  Label2[0].SetBackColor(0);
  Label2[1].SetBackColor(0);
  // PRINT48 sets plain numbers to colour 15, so the PRINTS inside putget is not enough and the
  // used and free colours are applied again after it.
  PRINT48();
  PRINTS();
  pvbvb();
}

void QZADSX6::pvbvb() {
  prodsetup::Caption(Command1[0], 80);
  prodsetup::Caption(Command1[1], 41);
}

void QZADSX6::putget(int mode) {
  if (mode == 2) {
    bool ok = true;
    for (int k = 1; k <= 135; ++k) {
      // Four digits keep the name at character 5: hole 23 with the name AB is stored as 0023AB and
      // read back below from the same positions.
      const std::string hole = text::Format(prodsetup::Whole(Label11[k - 1].Caption()), "0000");
      // PutRow stands before && so that a failed row does not stop the later ones from being
      // written.
      ok = prodsetup::PutRow(kStore, static_cast<int16_t>(k), hole + text::Trim(Text1[k].Text())) && ok;
    }
    if (!ok) prodsetup::Say("存檔失敗 The hole table could not be saved: " + QZQZ::ConfigStorePath(kStore));
    // The machine takes the new table at once: the marks of the holes in use are rebuilt.
    QZQZ::LoadMachineConfig();
  }
  auto& marks = T().AssignedHoleMarks;
  for (int k = 1; k <= 135; ++k) {
    const std::string row = prodsetup::StoreRow(kStore, static_cast<int16_t>(k));
    const int h = prodsetup::Whole(text::Mid(row, 1, 4));
    Label11[k - 1].SetCaption(text::Format(h, "####"));
    Text1[k].SetText(text::Trim(text::Mid(row, 5, 16)));
    if (h > 0 && h <= 181) marks[static_cast<size_t>(h - 1)] = '1';
  }
  PRINTS();
}

void QZADSX6::PRINT48() {
  const auto& stir = T().PipeRestTable;
  const auto& drain = DRAW3::G().BucketSecondHoleTable;
  static const char kGroups[] = "ABCD";
  for (int h = 1; h <= 169; ++h) {
    auto& l = Label1[h - 1];
    if (const int place = ReservedPlace(h)) {
      l.SetCaption(std::string(1, kGroups[(place - 1) / 12]));
      l.SetForeColor(8);
      continue;
    }
    // The first match wins: the stir table is searched before the drain table, so a hole found in
    // both shows its stir number. MiddleRow then replaces either caption.
    std::string caption;
    for (int i = 1; i <= 8; ++i)
      if (caption.empty() && static_cast<int>(stir[static_cast<size_t>(i)]) == h) caption = "T" + text::Format(i, "0");
    for (int i = 1; i <= 8; ++i)
      if (caption.empty() && drain[static_cast<size_t>(i)] == h) caption = "T" + text::Format(i, "0");
    if (MiddleRow(h)) caption = "-";
    if (!caption.empty()) {
      l.SetCaption(caption);
      l.SetForeColor(12);
    } else {
      l.SetCaption(text::Format(h, "###"));
      l.SetForeColor(15);
    }
  }
}

bool QZADSX6::HoleUsed(int hole) const {
  for (int i = 0; i <= 134; ++i)
    if (prodsetup::Whole(Label11[i].Caption()) == hole) return true;
  return false;
}

void QZADSX6::PRINTS() {
  Label1.ForEach([this](int, forms::Label& l) {
    const int h = prodsetup::Whole(l.Caption());
    if (h > 0) l.SetForeColor(HoleUsed(h) ? 14 : 11);
  });
}

void QZADSX6::Command1_Click(int index) {
  if (index == 0) {
    Unload();
  } else if (index == 1 && prodsetup::IsCode(Text1[0].Text())) {
    putget(2);
  }
}

void QZADSX6::Label1_Click(int index) {
  Label1.ForEach([](int, forms::Label& l) { l.SetBackColor(0); });
  Label2[2].SetCaption(text::Format(index + 1, "##0"));
  Label2[2].SetForeColor(11);
  // The caption decides, not the index: a hole whose caption does not read as a number leaves
  // picked_ at 0 and is shown in colour 12.
  picked_ = prodsetup::Whole(Label1[index].Caption());
  if (picked_ == 0) Label2[2].SetForeColor(12);
  Label1[index].SetBackColor(9);
}

void QZADSX6::Label2_Click(int index) {
  switch (index) {
    case 0:
      delete_ = !delete_;
      Label2[0].SetBackColor(delete_ ? 12 : 0);
      return;
    case 1:
      add_ = !add_;
      Label2[1].SetBackColor(add_ ? 14 : 0);
      return;
    case 2: Label2[2].SetBackColor(0); return;
    case 3:
      // Only whoever has typed the code: the label is a shortcut to the check, not a way in.
      if (prodsetup::IsCode(Text1[0].Text())) {
        Text1[0].SetText(prodsetup::TechnicianCode());
        Text1_LostFocus(0);
      }
      return;
    default: return;
  }
}

void QZADSX6::Label10_Click(int index) {
  if (!delete_) return;
  // Clears hole and name together, whereas a click on the hole label clears the hole alone. Delete
  // switches itself off after one entry.
  Label11[index].SetCaption("");
  Text1[index + 1].SetText("");
  delete_ = false;
  Label2[0].SetBackColor(0);
  PRINTS();
}

void QZADSX6::Label11_Click(int index) {
  if (delete_) {
    Label11[index].SetCaption("");
    delete_ = false;
    Label2[0].SetBackColor(0);
    PRINTS();
    return;
  }
  // With add on, the hole comes from the number in Label2[2], which is index + 1 of the last grid
  // click. That lets a hole with a letter or dash caption be entered: hole 5 shows A in the grid
  // but counts as 5 here.
  if (add_) picked_ = prodsetup::Whole(Label2[2].Caption());
  add_ = false;
  Label2[1].SetBackColor(0);
  if (picked_ > 0 && !HoleUsed(picked_)) {
    Label11[index].SetCaption(text::Format(picked_, "###"));
    PRINTS();
  }
}

// Leaving the code box can enable SAVE but does not disable it again. A name that is too long is
// cleared whole, not cut: nine Chinese characters take 18 bytes in code page 950 and are removed,
// eight fit.
void QZADSX6::Text1_LostFocus(int index) {
  if (index == 0) {
    if (prodsetup::IsCode(Text1[0].Text())) Command1[1].SetEnabled(true);
    return;
  }
  // The name field holds 16 bytes of the file's code page.
  if (text::ToCp950(text::Trim(Text1[index].Text())).size() > 16) Text1[index].SetText("");
}
