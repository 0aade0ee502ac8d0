#include "hub/namess.h"

#include "hub/adppd_services.h"
#include "hub/adppdat.h"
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
  SetSize(15000, 10200);
  for (int p = 0; p <= 2; ++p) {
    Label4[p].SetCaption(std::to_string(p + 1));
    Label4[p].Move(120 + 700 * p, 120, 600, 380);
  }
  for (int i = 0; i <= 76; ++i) {
    int col = i / 26, row = i % 26;
    Label1[i].Move(120 + 3600 * col, 600 + 330 * row, 500, 300);
    Label2[i].Move(660 + 3600 * col, 600 + 330 * row, 1300, 300);
    Label3[i].Move(2000 + 3600 * col, 600 + 330 * row, 1600, 300);
  }
  for (int i = 0; i <= 14; ++i) {
    Label5[i].SetCaption(std::to_string(i + 1));
    Label5[i].Move(11100, 600 + 450 * i, 500, 400);
    Label6[i].Move(11700, 600 + 450 * i, 2000, 400);
  }
  Command1[2].SetCaption("end");
  Command1[2].Move(11700, 7600, 1400, 450);
  OnLoad([this] { Form_Load(); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label5.OnClick([this](int i) { Label5_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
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
