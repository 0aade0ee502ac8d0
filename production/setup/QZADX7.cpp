/*
 * Switches the twelve stirrer outputs of OutputTableB on for a chosen time and keeps one test
 * value per port. A click in the step table sets SelectedTime, Label3_Click passes it to
 * cfgkit::SetOutput, and Timer1_Timer shows the seconds left and cuts an output whose input flag
 * is 1. The values live in the shared OutputTestValues record, a thousand times larger than the
 * boxes show them: Form_Load divides and SAVE multiplies.
 */
#include "production/setup/QZADX7.h"

#include <memory>

#include "platform/text/text.h"
#include "production/QZQZ.h"
#include "production/newpp.h"
#include "production/prodtables.h"
#include "production/prodsetup.h"
#include "production/setup/cfgkit.h"

using prodtables::T;

namespace {
std::unique_ptr<QZADX7> g_screen;
const char* const kSteps[16] = {"1", "2", "5", "10", "20", "50", "100", "200", "300", "400", "500", "600", "700", "800", "900", "1000"};
int16_t Flag(int k) { return T().PlcInputWordsB[static_cast<size_t>(k)]; }
}  // namespace

namespace cfgkit {
// The form is built on the first call and reused until ResetOutputTestScreen destroys it, after
// which an older reference is no longer valid.
QZADX7& OutputTestScreen() {
  if (!g_screen) g_screen = std::make_unique<QZADX7>();
  return *g_screen;
}
void ResetOutputTestScreen() { g_screen.reset(); }
}  // namespace cfgkit

QZADX7::QZADX7() : Form("QZADX7") {
  SetCaption("輸出測試 Output test");
  SetSize(5940, 5895);
  Command1[0].SetCaption("end");
  Command1[1].SetCaption("STOP");
  Command1[2].SetCaption("SAVE");
  Label1[0].SetCaption("kg");
  Label1[1].SetCaption("on/off");
  Label1[2].SetCaption("s");
  for (int i = 0; i <= 11; ++i) {
    Label2[i].SetCaption(std::to_string(i + 1));
    Label2[i].SetForeColor(15);
    Label2[i].SetBackColor(0);
    Label3[i].SetCaption("on");
    Label3[i].SetForeColor(15);
    Label3[i].SetBackColor(8);
    Label4[i].SetCaption("off");
    Label5[i].SetCaption("--");
    for (forms::Label* l : {&Label2[i], &Label3[i], &Label4[i], &Label5[i]}) l->SetAlignment(forms::vbCenter);
  }
  for (int i = 0; i <= 15; ++i) {
    Label6[i].SetCaption(kSteps[i]);
    Label6[i].SetAlignment(forms::vbCenter);
    Label6[i].SetForeColor(15);
    Label6[i].SetBackColor(0);
  }
  OnLoad([this] { Form_Load(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  using namespace forms::lay;
  // Five cells per row must be pushed, heading included, to match Grid(5); one more or less shifts
  // the rows after it.
  std::vector<Node> rows = {Text("#"), Cell(Label1[0]), Cell(Label1[1]), Text(""), Cell(Label1[2])};
  for (int i = 0; i <= 11; ++i) {
    rows.push_back(Cell(Label2[i]).Chars(2));
    rows.push_back(Cell(Text1[i]).Chars(7));
    rows.push_back(Cell(Label3[i]).Chars(3));
    rows.push_back(Cell(Label4[i]).Chars(3));
    // Seconds left of the stirrer ("####", at most the longest step), or none.
    rows.push_back(Cell(Label5[i]).Chars(5).Says({"--", kSteps[15], "-1"}));
  }
  SetLayout(Col({Group("攪拌輸出 Stirrers", Grid(5, rows)), Group("時間 s", Grid(8, Each(Label6)).Uniform()),
                 Row({Cell(Command1[1]), Cell(Command1[2]), Cell(Command1[0])})}));
}

void QZADX7::Form_Load() {
  CenterOnScreen();
  // The two-unit machine's cycle reads the ports' input flags only while this is 1.
  T().PlcInputWordsB[0] = 1;
  const auto& values = newpp::G().OutputTestValues;
  // A stored 12345 shows as 12.345 and SAVE turns it back into 12345; three decimals are enough
  // for whole stored units.
  for (int k = 1; k <= 12; ++k) Text1[k - 1].SetText(text::Format(values.Value(k) / 1000, "###0.0##"));
  // Sets SelectedTime to 1 together with the highlight, so the two agree from the start.
  Label6_Click(0);
  Timer1.SetInterval(20);
}

void QZADX7::Label6_Click(int index) {
  if (index < 0 || index > 15) return;
  for (int i = 0; i <= 15; ++i) Label6[i].SetBackColor(0);
  Label6[index].SetBackColor(9);
  // The caption is the value: the entry 50 gives 50 seconds, so kSteps must stay plain numbers.
  SelectedTime = static_cast<float>(text::Val(Label6[index].Caption()));
}

void QZADX7::Label3_Click(int index) {
  const int k = index + 1;
  if (index < 0 || index > 11) return;
  // The input flag is the controller's stop signal: "on" reads it, never writes it.
  if (Flag(k) == 1 || cfgkit::Running('A', k)) return;
  cfgkit::SetOutput('B', k, SelectedTime);
}

void QZADX7::Label4_Click(int index) {
  if (index >= 0 && index <= 11) cfgkit::SwitchOff('B', index + 1);
}

void QZADX7::Command1_Click(int index) {
  if (index == 2) {
    auto& values = newpp::G().OutputTestValues;
    // The record in memory is changed before the file is written, so after a failed save the new
    // values still stand there.
    for (int k = 1; k <= 12; ++k) values.SetValue(k, static_cast<float>(text::Val(Text1[k - 1].Text()) * 1000));
    if (!newpp::OutputTestValuesFile(2, 1, QZQZ::G().LineNumber))
      forms::MsgBox("測試值無法存檔 The test values could not be saved: " + newpp::OutputTestValuesPath());
    return;
  }
  for (int k = 1; k <= 12; ++k) cfgkit::SwitchOff('A', k);
  if (index == 0) {
    Timer1.SetInterval(0);
    Unload();
  }
}

void QZADX7::Timer1_Timer() {
  const auto& t = T();
  for (int k = 1; k <= 12; ++k) {
    Label2[k - 1].SetBackColor(Flag(k) == 1 ? 12 : 0);
    // HasOutput is asked first, so the table is read only for an output it accepts.
    if (cfgkit::HasOutput('B', k) && t.OutputTableB[static_cast<size_t>(k)] > 0) {
      if (Flag(k) == 1) cfgkit::SwitchOff('B', k);
      const float since = cfgkit::StartStamp('B', k);
      // An output of 20 s started at 1000 shows 13 at 1007. Without a start stamp the full time is
      // shown instead.
      const float left = t.OutputTableB[static_cast<size_t>(k)] - std::abs(prodtables::Now() - since);
      Label5[k - 1].SetCaption(text::Format(since > 0 ? left : t.OutputTableB[static_cast<size_t>(k)], "####"));
      Label3[k - 1].SetBackColor(12);
    } else {
      Label3[k - 1].SetBackColor(8);
      Label5[k - 1].SetCaption("--");
    }
  }
}

void QZADX7::Disabled(void*) { SetControlBox(false); }
