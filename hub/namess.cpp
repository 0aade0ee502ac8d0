#include "hub/namess.h"

#include "hub/adppd_services.h"
#include "hub/adppdat.h"
#include "hub/fieldwords.h"
#include "platform/text/text.h"

namespace {
std::string Shown(std::string t) {
  for (char& c : t)
    if (c == '\0') c = ' ';
  return text::Trim(t);
}
}  // namespace

namess::namess() : Form("namess") {
  SetDefaultTitle("染料代碼選擇 Dye code picker");
  for (int p = 0; p <= 2; ++p) Label4[p].SetCaption(std::to_string(p + 1));
  for (int i = 0; i <= 14; ++i) {
    Label5[i].SetCaption(std::to_string(i + 1));
    Label6[i].SetBorderStyle(1);   // the chosen codes, boxed: empty lines show as such
  }
  Command1[2].SetCaption("end");
  Layout();
  OnLoad([this] { Form_Load(); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label5.OnClick([this](int i) { Label5_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
}

// The page tabs on top; the page of 77 master records in three columns of number, code and
// name (26, 26 and 25 rows, in record order down each column), each name as wide as the
// master's longest; below it the 15 recipe lines with their chosen codes, five to a row, and
// "end".
void namess::Layout() {
  using namespace forms::lay;
  using namespace hub::fieldwords;
  // A page's codes and names change with the page tab, a line's code with every pick.
  std::vector<Node> columns;
  for (int first = 0; first <= 76; first += 26) {
    std::vector<Node> rows = {Text("#"), Text("代碼 Code"), Text("名稱 Name")};
    for (int i = first; i <= 76 && i < first + 26; ++i) {
      rows.push_back(Cell(Label1[i]).Chars(3));
      rows.push_back(Cell(Label2[i]).Says({kDyeCode}));
      rows.push_back(Cell(Label3[i]).Says({kDyeName, kDyeNameWide}));
    }
    columns.push_back(Grid(3, rows));
  }
  std::vector<Node> lines;
  for (int i = 0; i <= 14; ++i) {
    lines.push_back(Cell(Label5[i]).Chars(2));
    lines.push_back(Cell(Label6[i]).Says({kDyeCode}));
  }
  SetLayout(Col({
      Group("頁 Page", Cells(Label4).Chars(3)),
      Group("染料與助劑主檔 Dye and chemical master: 點選代碼 click a code", Row(columns)),
      Row({Group("配方行 Recipe lines: 點選代碼清除 click a code to clear", Grid(10, lines)), Cell(Command1[2]).Chars(8)}),
  }));
}

void namess::Form_Load() {
  CenterOnScreen();
  SelectedLine = 0;
  Label4_Click(0);
  const auto& codes = hollck::G().NamePickerCodes;
  for (int i = 0; i <= 14; ++i) Label6[i].SetCaption(text::Trim(codes[static_cast<size_t>(i)]));
  ttww();
  h77();
}

void namess::Label4_Click(int p) {
  for (int k = 0; k <= 2; ++k) Label4[k].SetBackColor(0);
  Label4[p].SetBackColor(9);
  for (int i = 0; i <= 76; ++i) {
    int16_t number = static_cast<int16_t>(p * 77 + i + 1);
    std::string key;
    adppdat::DyeMasterFile(1, number, key);
    const records::DyeMasterRecord& r = adppdat::G().CurrentDyeMaster;
    Label1[i].SetCaption(text::Format(number, "##0"));
    // A record never written is all zero bytes: it shows as an empty row.
    Label2[i].SetCaption(Shown(r.Code()));
    Label3[i].SetCaption(Shown(r.Name()));
  }
  ttww();
}

void namess::ttww() {
  for (int i = 0; i <= 76; ++i) {
    std::string code = text::Trim(Label2[i].Caption());
    bool chosen = false;
    for (int k = 0; k <= 14 && !chosen; ++k) chosen = !code.empty() && text::Trim(Label6[k].Caption()) == code;
    int colour = chosen ? 11 : 15;
    Label2[i].SetForeColor(colour);
    Label3[i].SetForeColor(colour);
  }
}

void namess::Label5_Click(int index) {
  for (int k = 0; k <= 14; ++k) Label5[k].SetBackColor(0);
  Label5[index].SetBackColor(12);
  SelectedLine = static_cast<int16_t>(index + 1);
}

void namess::h77() {
  for (int k = 0; k <= 14; ++k) {
    if (text::Trim(Label6[k].Caption()).empty()) {
      Label5_Click(k);
      return;
    }
  }
}

void namess::Label2_Click(int index) {
  if (SelectedLine < 1 || SelectedLine > 15) return;
  Label6[SelectedLine - 1].SetCaption(text::Trim(Label2[index].Caption()));
  ttww();
  h77();
}

void namess::Label6_Click(int index) { Label6[index].SetCaption(""); }

void namess::Command1_Click(int) {
  auto& codes = hollck::G().NamePickerCodes;
  for (int i = 1; i <= 15; ++i) codes[static_cast<size_t>(i - 1)] = text::PadRight(text::Trim(Label6[i - 1].Caption()), 20);
  Unload();
}
