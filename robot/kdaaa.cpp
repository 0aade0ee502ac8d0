/*
 * Guides the weighing of a stock solution: empty balance, cup, dye, then water from three pipes
 * until the total is reached, and stores the result with the bottle. A timer drives it: autoc
 * reads the balance into the Label4 captions, then pppooo advances PrepState by one or more steps
 * from what those captions say. The captions are therefore working state and not only display, and
 * Stable reads weight, tare and rest time back from them. Water amounts go through pdfff, which
 * turns them into a setting by the metering table, and pdccc, which starts a pipe or asks whether
 * it is still running.
 */
#include "robot/kdaaa.h"

#include <cmath>

#include "platform/text/text.h"
#include "robot/robottime.h"
#include "robot/plcne.h"
#include "robot/plsdat.h"
#include "robot/robotlink.h"

namespace rp = robot::plsdat;
namespace pc = robot::plcne;

namespace {
constexpr int kBlack = 0, kGreen = 2, kGrey = 8, kLightBlue = 9, kLightRed = 12;

using robottime::Now;
using robottime::Since;

// The register takes the setting in hundredths and reads 0 again when the pipe is done; the bit
// starts the pipe. The record numbers agree with the mapping written out in pdfff, so a change
// belongs in both places.
struct Pipe {
  int channel, reg, bit, record;
};
// Label6(0..2): cold small, cold large, hot large.
const Pipe kPipes[3] = {{91, 6002, 792, 2}, {90, 6000, 791, 3}, {92, 6004, 793, 4}};
// Gives null for a channel that is not in the table; pdccc then does nothing.
const Pipe* PipeOfChannel(int channel) {
  for (const Pipe& p : kPipes)
    if (p.channel == channel) return &p;
  return nullptr;
}
// The result must match the order of kPipes, because Label6_Click uses the label index directly as
// the pipe index.
int LabelOfChannel(int channel) { return channel == 91 ? 0 : channel == 90 ? 1 : 2; }

// Yields exactly 63 amounts (13 + 8 + 5 + 8 + 5 + 16 + 8), one for each Label7 button. The
// constructor indexes 0 to 62 without a check, so a shorter list would be read past its end.
std::vector<double> AmountTable() {
  std::vector<double> v = {0, 0.05, 0.1, 0.15, 0.2, 0.3, 0.4, 0.5, 0.75, 1, 1.5, 2, 2.5};
  for (int x = 3; x <= 10; ++x) v.push_back(x);
  for (int x = 12; x <= 20; x += 2) v.push_back(x);
  for (int x = 30; x <= 100; x += 10) v.push_back(x);
  for (int x = 120; x <= 200; x += 20) v.push_back(x);
  for (int x = 250; x <= 1000; x += 50) v.push_back(x);
  for (int x = 1100; x <= 1800; x += 100) v.push_back(x);
  return v;
}

// The three arrays run in parallel and are indexed by the number given to PRINt1.
const char* const kMessages[8] = {" 請選擇瓶號 輸入泡製資料! ", "", "請放杯子 ", " 請放色料或母液 ! ", "",
                                  "計量完成並已存入檔案內 !", "", "異常中止 ?"};
const int kMessageColour[8] = {11, 0, 11, 10, 0, 10, 0, 12};
const int kMessageLeft[8] = {200, 0, 3400, 1900, 0, 200, 0, 3400};
}  // namespace

kdaaa::kdaaa() : forms::Form("kdaaa") {
  SetCaption("母液調配 Stock-solution preparation");
  SetSize(16000, 11000);
  static const char* const kDesign[4] = {"1000", "100", "1", "30"};
  for (int i = 0; i <= 4; ++i) {
    Text2[i].SetText(i < 4 ? kDesign[i] : "");
    Text2[i].SetOvertype(true);
  }
  static const std::pair<int, const char*> kTitles[] = {
      {11, "杯容量"}, {12, "母液濃度%"}, {13, "泡製濃度%"}, {14, "原料重"}, {15, "冷水 %"}, {16, "熱水 %"},
      {18, "實際濃度"}, {19, "誤差比%"}, {20, "泡製時間"}, {0, "CODE"},  {5, "排液"}};
  for (auto& [i, c] : kTitles) Label1[i].SetCaption(c);
  Label6[0].SetCaption("冷小管");
  Label6[1].SetCaption("冷大管");
  Label6[2].SetCaption("熱大管");
  const auto amounts = AmountTable();
  for (int i = 0; i <= 62; ++i) {
    Label7[i].SetCaption(text::Format(amounts[static_cast<size_t>(i)], "###0.0#"));
    Label7[i].SetWidth(600);
  }
  Label8[0].SetCaption("COM");
  static const char* const kButtons[5] = {"END", "~", "停止", "放色料", "加水"};
  for (int i = 0; i <= 4; ++i) Command1[i].SetCaption(kButtons[i]);
  for (int i = 0; i <= 159; ++i) Label2[i].SetWidth(450);
  Picture1.SetWidth(9000);
  Picture1.SetHeight(1200);
  // The timer stays off until Form_Load has tried to open both ports.
  Timer1.SetInterval(0);
  Layout();
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  OnUnload([this](int&) { ClosePorts(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Text2.OnGotFocus([this](int i) { Text2_GotFocus(i); });
  Text2.OnKeyDown([this](int i, int& k, int s) { Text2_KeyDown(i, k, s); });
  Text2.OnKeyPress([this](int i, int& k) { Text2_KeyPress(i, k); });
  Text2.OnLostFocus([this](int i) { Text2_LostFocus(i); });
}

kdaaa::~kdaaa() { ClosePorts(); }

// The timer stops first so that no later tick talks to a closed port. The END button, the unload
// event and the destructor all come here, so it has to bear being repeated.
void kdaaa::ClosePorts() {
  Timer1.SetInterval(0);
  MSComm1.SetPortOpen(false);
  MSComm2.SetPortOpen(false);
}

void kdaaa::Form_Load() {
  CenterOnScreen();
  double controller = 0, balance = 0, unused = 0;
  rp::ParameterValues(1, controller, unused);
  rp::ParameterValues(2, balance, unused);
  LastUnstableTime = Now();
  for (int i = 0; i <= 159; ++i) Label2[i].SetCaption(std::to_string(i + 1));
  bool failed = false;
  // The port call is made before step looks at its result, so the remaining calls still run after
  // a failure and one port can work without the other. Only the first failure raises the message.
  auto step = [&](bool ok) {
    if (ok || failed) return;
    failed = true;
    Label8[0].SetBackColor(kLightRed);
    forms::MsgBox(" <<<<<<<   COM   ?????   >>>>>>>>", forms::vbOKOnly);
  };
  step(MSComm1.SetCommPort(text::CInt(controller)));
  step(MSComm1.SetSettings("19200,E,7,1"));
  step(MSComm1.SetPortOpen(true));
  step(MSComm2.SetCommPort(text::CInt(balance)));
  step(MSComm2.SetSettings("9600,E,7,1"));
  step(MSComm2.SetPortOpen(true));
  Timer1.SetInterval(50);
}

void kdaaa::Form_Activate() {
  Label2_Click(0);
  Command1[4].SetEnabled(false);
  PRINt1(0);
}

// Nothing is returned on failure: the notice stays in the weight label until autoc writes the next
// complete reading. A caller that has to know must look at the data, as pdccc does.
void kdaaa::PLCPPPb2(const std::string& command, int16_t address, int16_t count, std::string& data) {
  if (!robotlink::Exchange(MSComm1, command, address, count, data)) Label4[2].SetCaption("<<<  PLC ??????  >>>");
}

// A concentration is shown only together with a bottle number; if either is not positive, both
// captions of that line go blank.
void kdaaa::ShowEntries() {
  const auto& d = rp::G().Dye;
  Text2[4].SetText(text::Trim(d.Code()));
  for (int i = 1; i <= 4; ++i) {
    const float c = d.Concentration(i);
    const int16_t b = d.Bottle(i);
    const bool on = c > 0 && b > 0;
    Label3[i - 1].SetCaption(on ? text::Format(c, "#0.0###") : "");
    Label1[i].SetCaption(on ? text::Format(b, "##0") : "");
  }
}

void kdaaa::Label2_Click(int index) {
  for (int i = 0; i <= 159; ++i) Label2[i].SetBackColor(i == index ? kLightRed : kBlack);
  BottleNumber = static_cast<int16_t>(index + 1);
  int16_t rec = BottleNumber;
  if (!pc::StockSolutionFile(1, rec)) {
    forms::MsgBox("母液檔 ADD20.DAT 無法讀取", forms::vbOKOnly);
    return;
  }
  const auto& s = pc::G().StockSolution;
  Text2[0].SetText(text::Format(s.Entry1(), "###"));
  Text2[1].SetText(text::Format(s.Entry2(), "#0.0###"));
  Text2[2].SetText(text::Format(s.Entry3(), "#0.0###"));
  Text2[3].SetText(text::Format(s.Entry4(), "##0"));
  Label1[25].SetCaption(text::Format(100 - s.Entry4(), "##0"));
  Label1[26].SetCaption(text::Format(s.ActualConcentration(), "##0.0000"));
  Label1[27].SetCaption(text::Format(s.Deviation(), "##0.0000"));
  Label1[29].SetCaption(s.Stamp());
  // Set afresh so that the dye lookup does not depend on what the first read left in the variable.
  rec = BottleNumber;
  std::string key;
  float c = 0;
  if (rp::DyeRecordFile(1, rec, key, c)) ShowEntries();
  gggttt();
}

// Dye to weigh is capacity * preparation % / stock %: the starting values 1000, 1 and 100 give 10.
// If either concentration is not positive the target stays 0 and the dye button is disabled.
void kdaaa::gggttt() {
  DyeTarget = 0;
  CupCapacity = static_cast<float>(text::Val(Text2[0].Text()));
  const double m = text::Val(Text2[1].Text()), p = text::Val(Text2[2].Text());
  if (p > 0 && m > 0) {
    DyeTarget = static_cast<float>(CupCapacity * p / m);
    Label1[24].SetCaption(text::Format(DyeTarget, "###0.00"));
    Label4[0].SetCaption(text::Format(CupCapacity, "###0.00"));
    Label1[25].SetCaption(text::Format(100 - text::Val(Text2[3].Text()), "###0"));
  }
  Command1[3].SetEnabled(DyeTarget > 0);
}

void kdaaa::Text2_GotFocus(int index) { Text2[index].SetSelStart(0); }
void kdaaa::Text2_KeyPress(int index, int&) { Text2[index].SetSelLength(1); }
void kdaaa::Text2_KeyDown(int index, int& keyCode, int) {
  if (keyCode == forms::vbKeyReturn) Text2[index == 4 ? 0 : index + 1].SetFocus();
  if (keyCode == forms::vbKeyUp && index > 0) Text2[index - 1].SetFocus();
}

void kdaaa::Text2_LostFocus(int index) {
  if (index == 3) {
    // Capping the cold share at 100 keeps the hot share, shown as 100 minus cold, from going
    // negative.
    int cold = text::CInt(text::Val(Text2[3].Text()));
    if (cold > 100) cold = 100;
    Text2[3].SetText(text::Format(cold, "##0"));
    Label1[25].SetCaption(text::Format(100 - cold, "##0"));
  }
  gggttt();
  if (index == 4) {
    // The dye file is searched by a key of 12 characters, so the typed code is trimmed and padded
    // to that length. An unknown code leaves the lines shown before.
    std::string key = text::PadRight(text::Trim(Text2[4].Text()), 12);
    int16_t rec = 0;
    float c = 0;
    if (rp::DyeRecordFile(6, rec, key, c) && rec > 0) ShowEntries();
  }
}

// Clearing PrepState first keeps the next tick from starting another dose. Writing 0 to a pipe's
// register takes its setting away; bit 1109 is not touched here, so the buttons switch it
// themselves through pkpkpk.
void kdaaa::StopAll() {
  PrepState = 0;
  for (const Pipe& p : kPipes) {
    SendValues[1] = 0;
    std::string data;
    pc::ConvertValues(0, 1, std::span<int32_t>(SendValues).subspan(1), data);
    PLCPPPb2("61", static_cast<int16_t>(p.reg), 1, data);
    Label6[LabelOfChannel(p.channel)].SetBackColor(kGrey);
  }
}

void kdaaa::Command1_Click(int index) {
  switch (index) {
    case 0:
      ClosePorts();
      Unload();
      break;
    case 1:
      for (int b : {0, 2, 3, 4}) Command1[b].SetEnabled(true);
      Command1[1].SetEnabled(false);
      // Nothing started before keeps running.
      StopAll();
      pkpkpk(-1);
      break;
    case 2:
      PRINt1(7);
      StopAll();
      pkpkpk(0);
      break;
    case 3: {
      Command1[3].SetEnabled(false);
      Command1[4].SetEnabled(false);
      Command1[1].SetEnabled(true);
      gggttt();
      const double w = text::Val(Label1[24].Caption());
      // Only a dye weight above 0 and up to 500 starts the preparation; otherwise the state stays
      // 0 and the timer only shows the weight.
      PrepState = static_cast<int16_t>(w > 0 && w <= 500 ? 1 : 0);
      break;
    }
    case 4:
      // Takes effect in step 3 of pppooo, the same way as a request read from the controller by
      // pkpkpk(1).
      WaterRequest = 1;
      break;
    default:
      break;
  }
}

void kdaaa::Label7_Click(int index) {
  for (int i = 0; i <= 62; ++i) Label7[i].SetBackColor(i == index ? kLightBlue : kBlack);
  ChosenAmount = static_cast<float>(text::Val(Label7[index].Caption()));
}

// Only the headings of the capacity, the two concentrations and the cold share take the chosen
// amount, and it goes in as a whole number. The dye target is not worked out again until a box
// loses focus or the dye button is pressed.
void kdaaa::Label1_Click(int index) {
  const int box = index == 11 ? 0 : index == 12 ? 1 : index == 13 ? 2 : index == 15 ? 3 : -1;
  if (box >= 0) Text2[box].SetText(text::Format(ChosenAmount, "###0"));
}

// Starts a pipe by hand. The chosen amount is sent as the raw setting without the metering table,
// so 1.5 reaches the register as 150.
void kdaaa::Label6_Click(int index) {
  for (int i = 0; i <= 2; ++i) Label6[i].SetBackColor(i == index ? kLightRed : kGrey);
  int16_t busy = 0;
  pdccc(0, static_cast<int16_t>(kPipes[index].channel), ChosenAmount, busy);
}

void kdaaa::PRINt1(int16_t n) {
  if (n < 0 || n > 7) return;
  auto& c = Picture1.canvas;
  Picture1.SetBackColor(forms::RGB(50, 50, 50));
  c.Cls();
  c.SetFontSize(36);
  c.SetForeColor(forms::QBColor(kMessageColour[n]));
  c.SetCurrentX(kMessageLeft[n]);
  c.SetCurrentY(150);
  c.Print(kMessages[n]);
}

// The balance is read first so that pppooo decides on this tick's weight.
void kdaaa::Timer1_Timer() {
  autoc();
  if (PrepState > 0) pppooo();
}

void kdaaa::autoc() {
  if (!MSComm2.PortOpen()) return;
  MSComm2.SetInputLen(0);
  {
    serial::Awaiting awaiting(MSComm2, 25);
    // Waits for a full line of 25 characters but gives up after the time limit; whatever has come
    // in by then is examined below.
    forms::WaitUntil([this] { return MSComm2.InBufferCount() >= 25; }, 80);
  }
  const std::string L = text::Trim(MSComm2.Input());
  const bool st = L.find("ST") != std::string::npos;
  // A reading without the ST mark, even an empty one, restarts the rest time, so the time shown
  // counts only unbroken stable readings.
  if (!st) LastUnstableTime = Now();
  Label4[4].SetCaption(text::Format(std::round(Since(LastUnstableTime)), "##0"));
  const size_t comma = L.find(',');
  // A weight is taken only with at least two characters before the comma and eleven after it. A
  // cut-off line leaves the last weight standing, though it has already counted for the rest time
  // above.
  if (comma == std::string::npos || comma + 1 < 3 || L.size() <= comma + 1 + 10) return;
  const float weight = static_cast<float>(text::Val(L.substr(comma + 1, 9)));
  Label4[2].SetCaption(text::Format(weight, "#####0.00"));
  Label4[2].SetBackColor(st ? kGreen : kLightRed);
  if (TargetWeight > 0 && PrepState >= 3) {
    const double net = weight - text::Val(Label4[3].Caption());
    Label4[1].SetCaption(text::Format(net, "#####0.00"));
    auto& c = Picture1.canvas;
    Picture1.SetBackColor(kBlack);
    c.Cls();
    c.Line(8553.5, 0, 8753.5, 1200, forms::QBColor(kLightRed), print::LineKind::FilledBox);
    // The bar reaches the middle of the red mark, 8653.5, exactly at the target: 50 of 100 draws
    // it to 4326.75.
    c.Line(0, 200, net / TargetWeight * 8653.5, 800, forms::QBColor(10), print::LineKind::FilledBox);
  } else {
    Label4[1].SetCaption("~~~~~");
  }
}

// The three weights are filled in even when the result is false. The rest time was rounded to
// whole seconds by autoc, so half a second at rest already shows as 1 and passes.
bool kdaaa::Stable(float& gross, float& tare, float& net) {
  gross = static_cast<float>(text::Val(Label4[2].Caption()));
  tare = static_cast<float>(text::Val(Label4[3].Caption()));
  net = gross - tare;
  return text::Val(Label4[4].Caption()) >= 1;
}

// True means that a setting was found and handed to pdccc, not that the water has run. False means
// that the calibration record could not be read or its table does not cover the amount, and no
// pipe is started.
bool kdaaa::pdfff(int16_t pipe, float amount, float factor) {
  int16_t rec = pipe;
  if (!rp::MeteringCalibrationFile(1, rec)) return false;
  const auto& t = rp::G().Metering;
  int i = 0;
  // Finds the first entry smaller than the amount; the table is expected to run from large to
  // small. An amount equal to entry 1 stops at entry 2 and interpolates to exactly entry 1's time.
  for (int k = 1; k <= 30; ++k)
    if (amount > t.Amount(k)) {
      i = k;
      break;
    }
  double setting;
  if (i == 1 && t.Amount(1) > 0) {
    setting = static_cast<double>(amount) / t.Amount(1) * t.Time(1);
  } else if (i > 1 && t.Amount(i - 1) != t.Amount(i)) {
    // With 100 at 10 and 50 at 6, an amount of 80 gives 6 + 4 * 30 / 50 = 8.4. The factor below
    // scales the whole setting: 0.9 makes it 7.56, sent as 756.
    setting = t.Time(i) + (static_cast<double>(t.Time(i - 1)) - t.Time(i)) * (amount - t.Amount(i)) /
                              (static_cast<double>(t.Amount(i - 1)) - t.Amount(i));
  } else {
    return false;  // the table gives no setting for this amount
  }
  const int channel = pipe == 2 ? 91 : pipe == 3 ? 90 : 92;
  int16_t busy = 0;
  pdccc(0, static_cast<int16_t>(channel), static_cast<float>(setting * factor), busy);
  return true;
}

// Query 0 starts the pipe and leaves busy alone; any other value asks whether it still runs and
// sets busy to 1 or 0.
void kdaaa::pdccc(int16_t query, int16_t channel, float amount, int16_t& busy) {
  const Pipe* p = PipeOfChannel(channel);
  if (!p) return;
  std::string data;
  if (query == 0) {
    // A smaller amount could round to a setting of 0, so the pipe is not started at all.
    if (amount < 0.01f) return;
    SendValues[1] = text::CLng(static_cast<double>(amount) * 100);
    pc::ConvertValues(0, 1, std::span<int32_t>(SendValues).subspan(1), data);
    // The setting has to be in the register before the bit starts the pipe.
    PLCPPPb2("61", static_cast<int16_t>(p->reg), 1, data);
    std::string none;
    PLCPPPb2("70", static_cast<int16_t>(p->bit), 0, none);
    Label6[LabelOfChannel(channel)].SetBackColor(kLightRed);
    return;
  }
  PLCPPPb2("51", static_cast<int16_t>(p->reg), 1, data);
  pc::ConvertValues(1, 1, std::span<int32_t>(ReadValues).subspan(1), data);
  busy = 1;
  // A failed query says nothing about the pipe: it counts as still running.
  if (data == "-99" || ReadValues[1] != 0) return;
  busy = 0;
  Label6[LabelOfChannel(channel)].SetBackColor(kLightBlue);
}

void kdaaa::pkpkpk(int16_t mode) {
  std::string data;
  if (mode == -1) PLCPPPb2("71", 1109, 0, data);
  if (mode == 0) PLCPPPb2("70", 1109, 0, data);
  if (mode == 1) {
    PLCPPPb2("51", 4118, 1, data);
    pc::ConvertValues(1, 1, std::span<int32_t>(ReadValues).subspan(1), data);
    // A value of 1 or more is a water request made at the controller. Writing 0 back consumes it,
    // so that one request does not count again in the next preparation.
    if (ReadValues[1] >= 1) {
      WaterRequest = 1;
      SendValues[1] = 0;
      std::string out;
      pc::ConvertValues(0, 1, std::span<int32_t>(SendValues).subspan(1), out);
      PLCPPPb2("61", 4118, 1, out);
    }
  }
}

// The steps are separate ifs and not a switch, so a finished step runs straight into the next
// within one tick. A return means waiting for a later tick, and nearly every decision waits for a
// weight at rest.
void kdaaa::pppooo() {
  float gross = 0, tare = 0, net = 0;
  auto stop = [this] {
    // No setting for the water: the pipe is not started and the preparation stops.
    PRINt1(7);
    StopAll();
  };
  if (PrepState == 1) {
    if (!Stable(gross, tare, net)) return;
    // Whatever stands on the balance now becomes the tare, so the net weight starts at 0 and the
    // cup shows up as an increase.
    Label4[3].SetCaption(text::Format(gross, "####0.0#"));
    TargetWeight = static_cast<float>(text::Val(Label1[24].Caption()));
    PRINt1(2);
    PrepState = 2;
  }
  if (PrepState == 2) {
    if (!Stable(gross, tare, net)) return;
    // More than 20 at rest counts as the cup having been set down. Clearing the water request here
    // drops one made before the dye is in.
    if (net > 20) {
      PrepState = 3;
      WaterRequest = 0;
      PRINt1(3);
      Label4[3].SetCaption(text::Format(gross, "####0.0#"));
      // Net still holds the cup's weight. It is worked out again with the new tare, otherwise step
      // 3 would take the cup for dye in this same tick.
      Stable(gross, tare, net);
    }
  }
  if (PrepState == 3) {
    if (!Stable(gross, tare, net)) return;
    // The total follows the dye really poured: with target 10 and capacity 1000, a net of 10.2
    // raises it to 1020, which keeps the concentration. It is renewed on each stable tick until
    // water is asked for.
    if (DyeTarget > 0) Label4[0].SetCaption(text::Format(net / DyeTarget * CupCapacity, "###0.00"));
    pkpkpk(1);
    Command1[4].SetEnabled(true);
    if (WaterRequest == 1) PrepState = 4;
  }
  if (PrepState == 4) {
    Command1[3].SetEnabled(false);
    if (!Stable(gross, tare, net)) return;
    // From here the target is the whole solution and no longer the dye alone, and the bar is
    // scaled to it.
    TargetWeight = static_cast<float>(text::Val(Label4[0].Caption()));
    const double h = text::Val(Label1[25].Caption()) / 100;
    const double water = TargetWeight - net;
    bool ok = true;
    // For a total of 1020 with 10.2 of dye and 70 % hot, the 1009.8 of water split into 706.86 hot
    // and 302.94 cold. Factor 0.9 stops short on purpose of the full amount, as water cannot be
    // taken out again; steps 5 and 6 add the rest. A share under 0.01 is skipped and is no
    // failure.
    if (water * h >= 0.01) ok = pdfff(4, static_cast<float>(water * h), 0.9f) && ok;
    if (water * (1 - h) >= 0.01) ok = pdfff(3, static_cast<float>(water * (1 - h)), 0.9f) && ok;
    if (!ok) return stop();
    PrepState = 5;
    return;
  }
  if (PrepState == 5) {
    int16_t busy92 = 0, busy90 = 0;
    pdccc(1, 92, 0, busy92);
    pdccc(1, 90, 0, busy90);
    // Both large pipes must be done before the weight is trusted; a failed query counts as busy
    // and so holds the step.
    if (busy92 == 1 || busy90 == 1) return;
    if (!Stable(gross, tare, net)) return;
    const float remaining = TargetWeight - net;
    // While more than 30 is missing the large cold pipe gives another 85 % dose and the step
    // repeats. The smaller rest is left to the small pipe in step 6.
    if (remaining > 30) {
      if (!pdfff(3, remaining, 0.85f)) return stop();
      return;
    }
    PrepState = 6;
    TopUpStamp = Now();
  }
  if (PrepState == 6) {
    // Gives each dose more than a second before the pipe and the weight are asked, so that a
    // reading from before the water arrived is not used for the next dose.
    if (Since(TopUpStamp) <= 1) return;
    int16_t busy = 0;
    pdccc(1, 91, 0, busy);
    if (busy == 1) return;
    if (!Stable(gross, tare, net)) return;
    const float remaining = TargetWeight - net;
    // An overshoot makes the remainder negative and also ends the topping up.
    if (remaining <= 0.025f) {
      PrepState = 7;
    } else {
      if (!pdfff(2, remaining, 0.97f)) return stop();
      TopUpStamp = Now();
      return;
    }
  }
  if (PrepState == 7) {
    if (!Stable(gross, tare, net)) return;
    const double a = text::Val(Label4[1].Caption()), t = text::Val(Label4[0].Caption()), p = text::Val(Text2[2].Text());
    // The solution is weaker when more water went in than the total asked for.
    const double actual = a != 0 ? p * t / a : 0;
    // The deviation is negative when too much went in: with 1 % asked for, a total of 1020 and
    // 1025 on the balance, the concentration is 0.9951 and the deviation -0.4902.
    const double error = t != 0 ? 100 - a / t * 100 : 0;
    Label1[26].SetCaption(text::Format(actual, "##0.0000"));
    Label1[27].SetCaption(text::Format(error, "##0.0000"));
    const text::DateTime now = text::Now();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    Label1[29].SetCaption(stamp);
    int16_t rec = BottleNumber;
    // The buffer is shared and may hold another bottle, so the record is read again before its
    // fields are set; fields not set here keep their stored values.
    bool ok = pc::StockSolutionFile(1, rec);
    if (ok) {
      auto& s = pc::G().StockSolution;
      s.SetEntry1(text::CInt(text::Val(Text2[0].Text())));
      s.SetEntry2(static_cast<float>(text::Val(Text2[1].Text())));
      s.SetEntry3(static_cast<float>(text::Val(Text2[2].Text())));
      s.SetEntry4(text::CInt(text::Val(Text2[3].Text())));
      s.SetActualConcentration(static_cast<float>(actual));
      s.SetDeviation(static_cast<float>(error));
      s.SetStamp(text::PadRight(stamp, 20));
      ok = pc::StockSolutionFile(2, rec);
    }
    if (!ok) {
      forms::MsgBox("母液檔 ADD20.DAT 無法寫入: 泡製沒有存", forms::vbOKOnly);
      // The preparation ends here without the finished message, but the computed results stay on
      // the screen.
      PrepState = 0;
      return;
    }
    PRINt1(5);
    FinishStamp = Now();
    PrepState = 8;
  }
  if (PrepState == 8) {
    // Keeps the finished message up for more than 3 seconds before the opening prompt returns. The
    // dye button comes back once gggttt finds a positive target again, after a bottle is chosen or
    // a box is left.
    if (Since(FinishStamp) <= 3) return;
    PRINt1(0);
    PrepState = 0;
    Command1[3].SetEnabled(false);
    Command1[4].SetEnabled(false);
  }
}
