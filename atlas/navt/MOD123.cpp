/*
 * Lets the user change three concentrations by percentage steps or by typing, exchanging values
 * with the opener through the shared Keypad(). Form_Activate loads the given values into the
 * labels; from then on the captions hold the working state, and the click handlers parse them
 * back. Typing changes a value and PRINTSS derives its percentage, while plus and minus change the
 * percentage and derive the value. The ok button copies the edited captions into the result.
 */
#include "atlas/navt/MOD123.h"

#include "platform/text/text.h"

namespace navt {

namespace {
constexpr int kBlack = 0, kDarkGrey = 8;
const forms::Color kPanel = forms::RGB(0x40, 0x40, 0x40);
const forms::Color kWhite = forms::RGB(255, 255, 255);
const char* const kSteps[28] = {"0.5", "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",
                                "10",  "12", "14", "16", "18", "20", "25", "30", "35", "40",
                                "45",  "50", "60", "70", "80", "100", "200", "500"};
}  // namespace

KeypadExchange& Keypad() {
  static KeypadExchange k;
  return k;
}

MOD123::MOD123() : Form("MOD123") {
  SetSize(5895 + 2 * kFrameTwips, 4875 + 2 * kFrameTwips + kTitleTwips);
  SetCaption("濃度調整 Concentration keypad");
  SetBackColor(kPanel);
  // The common font goes first, because the value labels get a larger size below that this loop
  // would otherwise undo.
  for (auto* c : Controls()) {
    c->SetFontSize(12);
    c->SetFontBold(true);
  }
  // Row r holds one dye: label r is the given value, 3 + r the edited one and 6 + r the
  // percentage; buttons 2r and 2r + 1 raise and lower it.
  for (int r = 0; r < 3; ++r) {
    const int top = 360 + 480 * r;
    Label1[r].Move(360, top, 1560, 480);
    Label1[r].SetBackColor(kBlack);
    Label1[3 + r].Move(1920, top, 1560, 480);
    Label1[3 + r].SetBackColor(kDarkGrey);
    Label1[6 + r].Move(3480, top, 1080, 480);
    Label1[6 + r].SetBackColor(kDarkGrey);
    for (int k : {r, 3 + r, 6 + r}) {
      Label1[k].SetFontSize(18);
      Label1[k].SetForeColor(kWhite);
      Label1[k].SetAlignment(forms::vbRightJustify);
    }
    Command2[2 * r].Move(4560, top, 480, 480);
    Command2[2 * r].SetCaption("+");
    Command2[2 * r + 1].Move(5040, top, 480, 480);
    Command2[2 * r + 1].SetCaption("-");
  }
  for (int i = 0; i < 28; ++i) {
    Label2[i].Move(360 + 720 * (i % 4), 1920 + 360 * (i / 4), 720, 360);
    Label2[i].SetCaption(kSteps[i]);
    Label2[i].SetBackColor(kDarkGrey);
    Label2[i].SetForeColor(kWhite);
    Label2[i].SetAlignment(forms::vbCenter);
  }
  for (int k = 0; k < 9; ++k) {
    Command1[k].Move(3360 + 720 * (k % 3), 1920 + 480 * (k / 3), 720, 480);
    Command1[k].SetCaption(std::to_string(k + 1));
  }
  Command1[9].Move(3360, 3360, 720, 480);
  Command1[9].SetCaption("0");
  Command1[10].Move(4080, 3360, 720, 480);
  Command1[10].SetCaption(".");
  Command1[13].Move(4800, 3360, 720, 480);
  Command1[13].SetCaption("C");
  Command1[11].Move(3360, 3960, 720, 480);
  Command1[11].SetCaption("C");
  Command1[12].Move(4200, 3960, 1320, 480);
  Command1[12].SetCaption("ok");

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Command2.OnClick([this](int i) { Command2_Click(i); });
}

void MOD123::Form_Load() { Move(4000, 3000); }

void MOD123::Form_Activate() {
  auto& v = Keypad().KeypadValues;
  // The addition mode starts from nothing, so its edited values begin at 0 and are blanked below;
  // otherwise they begin equal to the given ones.
  for (int k = 4; k <= 6; ++k) v[k] = v[0] != 0 ? 0 : v[k - 3];
  for (int k = 6; k <= 8; ++k) Label1[k].SetCaption("");
  for (int k = 0; k <= 5; ++k) Label1[k].SetCaption(text::Format(v[k + 1], "0.0###"));
  forms::DoEvents();
  for (int k = 3; k <= 5; ++k)
    if (!(v[k + 1] > 0)) Label1[k].SetCaption("");
  Label2_Click(2);
  for (int k = 3; k <= 5; ++k) Label1[k].SetBackColor(kDarkGrey);
}

void MOD123::Label2_Click(int index) {
  for (int i = 0; i < 28; ++i) Label2[i].SetBackColor(kDarkGrey);
  Label2[index].SetBackColor(kBlack);
  StepSize = static_cast<float>(text::Val(Label2[index].Caption()));
}

// The new value is computed from the given one, not from the value on show. With 2.0 given, a
// first plus at step 2 yields 1.02 * 2.0 = 2.04, or 0.02 * 2.0 = 0.04 in the addition mode. The
// floors of -100 and 0 keep the factor from going negative.
void MOD123::Command2_Click(int index) {
  const int r = index / 2;
  auto& v = Keypad().KeypadValues;
  float p = static_cast<float>(text::Val(Label1[6 + r].Caption())) + (index % 2 == 0 ? StepSize : -StepSize);
  if (p < -100) p = -100;
  float factor;
  if (v[0] != 0) {
    if (p < 0) p = 0;
    factor = p / 100;
  } else {
    factor = 1 + p / 100;
  }
  Label1[6 + r].SetCaption(text::Format(p, "###0.0"));
  Label1[3 + r].SetCaption(text::Format(factor * v[r + 1], "0.0###"));
}

// A click on an edited value selects and empties it for typing; a click on a percentage puts the
// given value back, or a blank in the addition mode.
void MOD123::Label1_Click(int index) {
  if (index >= 3 && index <= 5) {
    EditIndex = index;
    for (int k = 3; k <= 5; ++k) Label1[k].SetBackColor(kDarkGrey);
    Label1[index].SetBackColor(kBlack);
    Label1[index].SetCaption("");
  } else if (index >= 6 && index <= 8) {
    Label1[index - 3].SetCaption(Keypad().KeypadValues[0] != 0 ? "" : Label1[index - 6].Caption());
  } else {
    for (int k = 3; k <= 5; ++k) Label1[k].SetBackColor(kDarkGrey);
    Label1[EditIndex].SetCaption("");
  }
  PRINTSS();
}

void MOD123::PRINTSS() {
  const auto& v = Keypad().KeypadValues;
  for (int r = 1; r <= 3; ++r) {
    // A given value of 0 would divide by zero, so its percentage is left as it was. An emptied
    // value parses as 0 and shows -100.0.
    if (v[r] == 0) continue;
    const double now = text::Val(Label1[r + 2].Caption());
    Label1[r + 5].SetCaption(text::Format((now / v[r] - 1) * 100, "##0.0"));
  }
}

void MOD123::Command1_Click(int index) {
  auto& res = Keypad().KeypadResult;
  if (index == 11) {
    res[0] = "";
    Unload();
    return;
  }
  if (index == 12) {
    res[0] = "";
    for (int k = 1; k <= 3; ++k) res[k] = text::Trim(Label1[k + 2].Caption());
    res[0] = "OK";
    Unload();
    return;
  }
  if (EditIndex <= 0) return;
  std::string t = text::Trim(Label1[EditIndex].Caption());
  // Removes the last character; button 11 has the same caption but cancels.
  if (index == 13) {
    if (!t.empty()) t.pop_back();
    Label1[EditIndex].SetCaption(t);
    PRINTSS();
    return;
  }
  if (index < 0 || index > 10 || t.size() > 7) return;
  const std::string next = t + Command1[index].Caption();
  // The limit is tested on the number as it would read after the key: 50.4 passes, while 5 typed
  // after 12 would make 125 and is ignored.
  if (text::Round(text::Val(next)) <= 50) {
    Label1[EditIndex].SetCaption(next);
    PRINTSS();
  }
}

}  // namespace navt
