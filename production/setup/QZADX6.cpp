/*
 * Shows live balance readings and lets a technician who has typed the code send a command to a
 * balance and then confirm it. Timer1_Timer copies readings and status colours from BalanceTable
 * into the labels, and Command1_Click judges the number standing in the label. BalanceCheckResults
 * is shared with the rest of the program: elements 1 to 5 are one result per balance, and element
 * 0 is a summary rebuilt on load and on every tick. The confirm buttons stay disabled until the
 * code is in Text1[0].
 */
#include "production/setup/QZADX6.h"

#include <cmath>
#include <memory>

#include "platform/text/text.h"
#include "production/QZQZ.h"
#include "production/prodtables.h"
#include "production/prodsetup.h"
#include "production/prodwords.h"
#include "production/setup/cfgkit.h"

using prodtables::T;

namespace {
std::unique_ptr<QZADX6> g_screen;
// Doubles as a mark: Command1_Click refuses a balance whose label still shows this text.
constexpr const char* kNoReading = "----";
}  // namespace

namespace cfgkit {
QZADX6& BalanceCheckScreen() {
  if (!g_screen) g_screen = std::make_unique<QZADX6>();
  return *g_screen;
}
void ResetBalanceCheckScreen() { g_screen.reset(); }
}  // namespace cfgkit

QZADX6::QZADX6() : Form("QZADX6") {
  SetCaption("天平狀態");
  const char* buttons[6] = {"end", "~ 0   ok", "~ 0  ok", "Kg ~ ok", "---", "Kg ~ ok"};
  for (int i = 0; i <= 5; ++i) Command1[i].SetCaption(buttons[i]);
  for (int b = 1; b <= 5; ++b) {
    Label1[b - 1].SetCaption(std::to_string(b));
    Label1[b - 1].SetAlignment(forms::vbCenter);
    Label1[b - 1].SetForeColor(15);
    Label2[b - 1].SetCaption(kNoReading);
    Label2[b - 1].SetAlignment(forms::vbRightJustify);
    Label2[b - 1].SetBorderStyle(1);
    Label2[b - 1].SetForeColor(15);
    Label2[b - 1].SetBackColor(0);
  }
  Label1[5].SetCaption("code");
  Label1[5].SetForeColor(9);
  for (int i = 0; i <= 5; ++i) cfgkit::OvertypeBox(Text1[i]);
  Text1[0].SetPasswordChar("*");
  Text1[0].SetForeColor(9);
  OnLoad([this] { Form_Load(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  using namespace forms::lay;
  // A reading in the balance's mask, or none: sized from the widest of them.
  std::vector<std::string> reading = prodwords::BalanceWeights(prodwords::kReadingPlaces);
  reading.push_back(kNoReading);
  std::vector<Node> rows = {Text("#"), Text("g / kg"), Text("test"), Text("")};
  for (int b = 1; b <= 5; ++b) {
    rows.push_back(Cell(Label1[b - 1]).Chars(3));
    rows.push_back(Cell(Label2[b - 1]).Chars(10).Says(reading));
    rows.push_back(Cell(Text1[b]).Chars(6));
    rows.push_back(Cell(Command1[b]));
  }
  SetLayout(Col({Group("天平 Balances", Grid(4, rows)),
                 Group("技術員 Technician", Row({Cell(Label1[5]), Cell(Text1[0]).Chars(12), Cell(Command1[0])}))}));
}

// With Bounds().Balances at 4, mode 2 accepts balance 4 and refuses 5; in any other mode 4 is
// refused as well.
bool QZADX6::Handled(int b) {
  const int last = T().MachineMode == 2 ? 5 : 3;
  return b >= 1 && b <= last && b <= QZQZ::Bounds().Balances;
}

void QZADX6::MarkUnconfirmed() {
  auto& r = T().BalanceCheckResults;
  r[0] = 0;
  for (int b = 1; b <= 5; ++b) {
    // A result of -1 or less is open and 0 is confirmed; a single open balance turns element 0 to
    // -9.
    const bool open = !(r[static_cast<size_t>(b)] > -1);
    Label1[b - 1].SetBackColor(open ? 12 : 0);
    if (open) r[0] = -9;
  }
}

void QZADX6::Form_Load() {
  CenterOnScreen();
  MarkUnconfirmed();
  for (int b = 1; b <= 5; ++b) {
    Text1[b].SetText("-");
    Label2[b - 1].SetCaption(kNoReading);
    Command1[b].SetEnabled(false);
  }
  // The form object outlives a showing, so the code is cleared and must be typed again after each
  // load.
  Text1[0].SetText("");
  Timer1.SetInterval(10);
}

void QZADX6::Timer1_Timer() {
  const auto& t = T();
  for (int b = 1; b <= 5; ++b) {
    if (!Handled(b)) continue;
    const std::string mask = t.BalanceDisplayFormats[static_cast<size_t>(b)];
    // Balance b has its reading at element 10 * b and its status at 10 * b - 2: for balance 3
    // these are 30 and 28.
    Label2[b - 1].SetCaption(text::Format(t.BalanceTable[static_cast<size_t>(10 * b)], mask.empty() ? "######0.0" : mask));
    Label2[b - 1].SetBackColor(text::CInt(t.BalanceTable[static_cast<size_t>(10 * b - 2)]) & 15);
  }
  MarkUnconfirmed();
}

void QZADX6::Label2_Click(int index) {
  const int b = index + 1;
  if (!Handled(b) || b == 4 || !cfgkit::IsCode(Text1[0].Text())) return;
  float& command = T().BalanceCommandTable[static_cast<size_t>(b)];
  // A command still pending is left as it is; 0.5 goes in only when the element is 0.
  if (command == 0) command = 0.5f;
  Command1[b].SetEnabled(true);
}

void QZADX6::Command1_Click(int index) {
  if (index == 0) {
    Timer1.SetInterval(0);
    Unload();
    return;
  }
  const int b = index;
  if (b != 1 && b != 2 && b != 3 && b != 5) return;
  // Only a balance this screen reads, with a reading shown, is confirmed.
  const std::string shown = text::Trim(Label2[b - 1].Caption());
  if (!Handled(b) || shown == kNoReading || shown.empty()) return;
  const double limit = b <= 2 ? 1 : 10;
  // The displayed, already rounded text is judged: with one decimal, 0.96 shows as 1.0 and fails
  // the limit of 1 on balance 1, while 0.9 passes.
  if (std::fabs(text::Val(shown)) < limit) {
    T().BalanceCheckResults[static_cast<size_t>(b)] = 0;
    Command1[b].SetEnabled(false);
  }
}

void QZADX6::Label1_Click(int index) {
  // The code label acts only once the code has been typed.
  if (index == 5) Text1_LostFocus(0);
}

void QZADX6::Text1_GotFocus(int index) { cfgkit::BoxGotFocus(Text1[index]); }

void QZADX6::Text1_KeyDown(int index, int& code, int) {
  // Enter runs through the boxes 0 to 5 and back to 0; Up stops at box 0.
  if (code == forms::vbKeyReturn) Text1[index <= 4 ? index + 1 : 0].SetFocus();
  else if (code == forms::vbKeyUp && index > 0) Text1[index - 1].SetFocus();
}

void QZADX6::Text1_LostFocus(int index) {
  forms::TextBox& box = Text1[index];
  const std::string typed = text::Trim(box.Text());
  // Tested before the length rule below, so a code of eight characters or more would not be wiped.
  if (index == 0 && cfgkit::IsCode(typed)) {
    for (int b = 1; b <= 5; ++b) Command1[b].SetEnabled(true);
    return;
  }
  if (text::Len(typed) >= 8) {
    box.SetText("");
    return;
  }
  if (index == 0 || index == 4) return;
  const double v = text::Val(typed);
  const double high = index <= 2 ? 15 : 200;
  if (v < 0 || v > high) box.SetText("");
}
