/*
 * Guides the operator through making up a stock solution on the balance and records the result.
 * Choosing a bottle in the grid fills the entry boxes from its record, gggttt works out the powder
 * needed, and the start button sets PreparationState to 1. From then on Timer1 refreshes the
 * weight display, lets pppooo take one step of the run and redraws the list of recent bottles. The
 * run reads the balance and asks for water through the shared tables MS, DCT and T. Finish writes
 * the bottle's record, and the run closes when the weight on the balance changes strongly.
 */
#include "console/pp10.h"

#include <cmath>

#include "common/vbdat.h"
#include "console/UUPPA.h"
#include "console/consoletables.h"
#include "console/plsdat.h"
#include "console/pp10b.h"
#include "console/pp10c.h"
#include "console/screenutil.h"
#include "console/uuppa_messages.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

using consoletables::CommandSlot;
using consoletables::DCT;
using consoletables::MS;
using consoletables::T;

namespace {

constexpr int kBlack = 0, kBrownYellow = 6, kGrey = 8, kLightBlue = 9, kLightCyan = 11, kLightRed = 12;

// Catalogue records of the screen's own refusals (next to its captions).
constexpr int16_t kNoPowderPlannedRecord = 783;
constexpr int16_t kPasswordRecord = 784;
constexpr int16_t kHacNotSteadyRecord = 785;

float Now() { return static_cast<float>(text::Timer()); }
float Val(const std::string& s) { return static_cast<float>(text::Val(s)); }
int16_t WholeVal(const std::string& s) { return text::CInt(text::Val(s)); }

std::string CatalogueText(int16_t record) {
  int16_t mode = 1, rec = record, set = 0;
  if (!vbdat::TextStoreFile(mode, rec, set)) return "";
  return vbdat::G().TextStoreResult;
}

// Machine parameter n, first field, as its leading number.
double ParameterFirst(int16_t n) {
  // An unreadable parameter gives 0, and the callers rely on that: a HAC tolerance of 0 falls back
  // to 5, and a base water time of 0 means no base water.
  int16_t mode = 1, rec = n;
  if (!plsdat::MachineParameterFile(mode, rec)) return 0;
  return text::Val(plsdat::G().MachineParameter.First());
}

// Reads stock bottle n; the age in hours comes back.
float ReadStock(int16_t bottle) {
  // The record lands in the shared buffer, replacing the bottle read before. After a failed read
  // the buffer is blanked, so the caller does not take the former bottle's values for this one.
  int16_t mode = 1, rec = bottle;
  float age = 0;
  if (!plsdat::StockSolutionFile(mode, rec, age)) plsdat::G().StockSolution = records::StockSolutionRecord();
  return age;
}

// The dye-master record that names the bottle; 0 when none (the buffer then holds a blank).
int16_t FindMaterial(int16_t bottle, std::string& code, float& concentration) {
  // The bottle number goes in through rec, and the number of the record found comes back in it. A
  // failed call and a number of 0 or less end alike, with code, concentration and buffer emptied.
  int16_t mode = 8, rec = bottle;
  code.clear();
  concentration = 0;
  if (!plsdat::DyeMasterFile(mode, rec, code, concentration)) rec = 0;
  if (rec <= 0) {
    code.clear();
    concentration = 0;
    plsdat::G().DyeMaster = records::DyeMasterRecord();
    return 0;
  }
  return rec;
}

}  // namespace

// The order matters: the name at position k belongs to the label at position k of kStationLabels,
// which also shows the copy result.
const std::array<const char*, 6> pp10::kStationComputers = {"DIPC1", "DIPC2", "DIPC3", "DIPC4", "DIPC5", "DIPC6"};

pp10::pp10() : Form("pp10") {
  SetSize(15360, 11000);
  SetCaption("pp10");
  for (int i = 0; i <= 7; ++i) Command1[i].SetCaption("~");
  Command1[6].SetCaption("~");
  Command1[7].SetCaption("~  COPY");
  // These three buttons belong to a run in progress; the start button opens them.
  for (int i : {1, 2, 4}) Command1[i].SetEnabled(false);
  Text2[0].SetText("1000");
  Text2[1].SetText("100");
  Text2[2].SetText("1");
  Text2[3].SetText("50");
  Text2[6].SetPasswordChar("*");
  for (size_t k = 0; k < kStationLabels.size(); ++k) Label1[kStationLabels[k]].SetCaption(kStationComputers[k]);
  // Each page holds 140 bottles, so the twelve captions are the first bottles of the pages: 1,
  // 141, 281 and so on up to 1541.
  for (int i = 0; i <= 11; ++i) Label7[i].SetCaption(text::Format(140 * i + 1, "###0"));
  Label13[0].SetCaption("1");
  Label13[1].SetCaption("2");
  Picture1.Move(13200, 1200, 735, 7375);
  Picture1.canvas.Scale(0, 0, 735, 7375);
  Layout();

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label5.OnClick([this](int i) { Label5_Click(i); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Label8.OnClick([this](int i) { Label8_Click(i); });
  Label13.OnClick([this](int i) { Label13_Click(i); });
  Text2.OnGotFocus([this](int i) { Text2_GotFocus(i); });
  Text2.OnKeyDown([this](int i, int& code, int shift) { Text2_KeyDown(i, code, shift); });
  Text2.OnKeyPress([this](int i, int& key) { Text2_KeyPress(i, key); });
  Text2.OnLostFocus([this](int i) { Text2_LostFocus(i); });
}

// Defined here, where pp10b and pp10c are complete types, as deleting the forms held by labels_
// and list_ requires.
pp10::~pp10() = default;

// --- small helpers ---------------------------------------------------------------------

float pp10::Current() const { return MS(2); }
// Returns the table entry itself, so assigning to Reference() sets a new tare. Net weights in this
// screen are Current() minus Reference().
float& pp10::Reference() const { return MS(3); }

void pp10::Status(int16_t code) {
  int16_t fatal = 0;
  std::string textOut;
  UUPPA::ShowMessageByCode(code, 0, fatal, textOut);
  Label4[5].SetCaption(textOut);
}

void pp10::StatusRecord(int16_t record) { Label4[5].SetCaption(CatalogueText(record)); }

// Collects the texts the run can put into Label4[5]: two literals, the messages of the codes
// passed to Status and the three refusals. A new status text in the run has to be added here too.
std::vector<std::string> pp10::StatusLineWords() const {
  std::vector<std::string> words = {"+.....", "<<<   + HAC   >>>"};
  for (int16_t code : {-1, -5, -7, -9, -10, -11, -12}) {
    int16_t fatal = 0;
    std::string s;
    UUPPA::ShowMessageByCode(code, 0, fatal, s);
    words.push_back(s);
  }
  for (int16_t record : {kNoPowderPlannedRecord, kPasswordRecord, kHacNotSteadyRecord}) words.push_back(CatalogueText(record));
  return words;
}

// Both alarms send command 7 and differ in the length, which is set before the command.
void pp10::ShortAlarm() {
  T().AlarmLength = T().DosingAlarmLength;
  CommandSlot() = 7;
}

void pp10::LongAlarm() {
  T().AlarmLength = T().WaterAlarmLength;
  CommandSlot() = 7;
}

void pp10::PipeIndicatorsBlack() {
  for (int i = 0; i <= 2; ++i) Label6[i].SetBackColor(kBlack);
}

void pp10::WithdrawWater() {
  // Pipes 126 to 128 (slots 61 to 63, their send stamps four slots on): a time the main cycle
  // has not sent yet is taken back, so no water starts after a stop. A time already sent runs
  // out in the controller and the cycle clears it then.
  for (int k = 61; k <= 63; ++k)
    if (DCT(k + 4) == 0) DCT(k) = 0;
}

// Without a configured password everything is accepted. Otherwise the typed text is trimmed before
// the comparison.
bool pp10::PasswordAccepted() const {
  const std::string& pw = T().StockSolutionPassword;
  return pw.empty() || text::Trim(Text2[6].Text()) == pw;
}

// A weight typed by hand counts when it has 1 to 8 characters and is above 0. Otherwise value
// stays untouched, so the caller can go on with the balance reading.
bool pp10::ManualPowder(float& value) const {
  const std::string s = text::Trim(Text2[7].Text());
  const size_t n = text::Len(s);
  if (n < 1 || n > 8) return false;
  const float v = Val(s);
  if (!(v > 0)) return false;
  value = v;
  return true;
}

// Gives false and leaves net alone while there is no valid reading. The steps of the run then
// return and try again at the next tick, which is how they wait for the balance.
bool pp10::ReadNet(float& net) {
  int16_t ok = 0;
  float v = 0;
  UUPPA::BalanceReading(1, 3, ok, v);
  if (ok != 1) return false;
  net = v;
  return true;
}

// --- loading and activation --------------------------------------------------------------

void pp10::Form_Load() {
  CenterOnScreen();
  TargetWeight = 0;
  FormReady = 0;
  RunActive = 0;
  PreparationState = 0;
  HacTolerance = static_cast<float>(ParameterFirst(85));
  // Percent by which the auxiliary may miss its target; a value outside 1 to 10 is replaced by 5.
  if (HacTolerance < 1 || HacTolerance > 10) HacTolerance = 5;
  Timer1.SetInterval(10);
  for (int i = 0; i <= 139; ++i) Label2[i].SetCaption(text::Format(i + 1, "##0"));
  // Timer1_Timer makes the same test, so without the value 9 in MS(44) neither the run nor the
  // display moves.
  if (MS(44) != 9)
    for (int i : {7, 3, 5, 6}) Command1[i].SetEnabled(false);
}

void pp10::Form_Activate() {
  pvbvb();
  // The captions are refreshed at each activation, but the rest is done once, so that coming back
  // from another window does not select another bottle or page in the middle of a run.
  if (FormReady != 0) return;
  Label13_Click(0);
  BaseWaterTime = static_cast<float>(ParameterFirst(86));
  // Over 20 counts as a wrong entry and becomes 3. Zero stays, and the run then leaves out the
  // base water.
  if (BaseWaterTime > 20) BaseWaterTime = 3;
  Label5_Click(1);
  {
    int16_t mode = 1, rec = 1;
    plsdat::DripCalibrationFile(mode, rec);
  }
  Label7_Click(0);
  Status(-12);
  FormReady = 1;
}

void pp10::pvbvb() {
  auto cap = [](int16_t rec) { return CatalogueText(rec); };
  SetCaption(cap(761));
  for (int i = 0; i <= 2; ++i) Label6[i].SetCaption(cap(static_cast<int16_t>(762 + i)));
  Label1[14].SetCaption(cap(765));
  Label1[18].SetCaption(cap(766));
  Label1[19].SetCaption(cap(767));
  for (int i = 0; i <= 2; ++i) Label1[11 + i].SetCaption(cap(static_cast<int16_t>(768 + i)));
  Label1[15].SetCaption(cap(771));
  Label1[16].SetCaption(cap(772));
  Label5[0].SetCaption(cap(773));
  Label5[1].SetCaption(cap(774));
  Label6[3].SetCaption(cap(775));
  Label1[2].SetCaption(cap(776));
  Command1[5].SetCaption(cap(777));
  Command1[0].SetCaption(cap(778));
  Command1[1].SetCaption(cap(779));
  Command1[2].SetCaption(cap(780));
  Command1[4].SetCaption(cap(781));
  Command1[3].SetCaption(cap(782));
}

// --- timer -------------------------------------------------------------------------------

void pp10::Timer1_Timer() {
  if (MS(44) != 9) return;
  autoc();
  if (PreparationState != 0) pppooo();
  pp2323();
}

// --- grid, pages, data sets ----------------------------------------------------------------

void pp10::Label7_Click(int index) {
  for (int i = 0; i <= 11; ++i) Label7[i].SetBackColor(kBlack);
  Label7[index].SetBackColor(kLightBlue);
  // The captions are the data: GOPSSS and Label2_Click read the bottle numbers back from them.
  // Page index 2 starts at 281. They must be set before Label2_Click, which colours the page and
  // loads its first bottle.
  for (int i = 1; i <= 140; ++i) Label2[i - 1].SetCaption(text::Format(140 * index + i, "###0"));
  Label2_Click(0);
}

void pp10::Label13_Click(int index) {
  for (int i = 0; i <= 1; ++i) Label13[i].SetBackColor(kBlack);
  Label13[index].SetBackColor(kLightBlue);
  T().DataSetSelector = static_cast<int16_t>(index + 1);
  GOPSSS();
}

// Colours the page by shelf life: a bottle turns red when its age exceeds the validity of its
// material. It reads two files per cell and leaves both shared buffers on the last bottle of the
// page, so callers must read their own record afterwards.
void pp10::GOPSSS() {
  for (int i = 0; i <= 139; ++i) {
    const int16_t bottle = WholeVal(Label2[i].Caption());
    const float age = ReadStock(bottle);
    std::string code;
    float conc = 0;
    int16_t validity = 0;
    if (FindMaterial(bottle, code, conc) > 0) validity = WholeVal(plsdat::G().DyeMaster.Validity());
    // With a validity of 48 and an age of 50 the rest is -2 and the cell turns red. Without a
    // validity -999 stands in, and the test for validity >= 1 keeps such a cell black.
    const float remaining = validity != 0 ? validity - age : -999.0f;
    Label2[i].SetBackColor(remaining < 0 && validity >= 1 ? kLightRed : kBlack);
  }
}

void pp10::Label2_Click(int index) {
  for (int i = 0; i <= 139; ++i) Label2[i].SetBackColor(kBlack);
  GOPSSS();
  // Painted after GOPSSS, which would overwrite the mark.
  Label2[index].SetBackColor(kLightBlue);

  SelectedBottle = WholeVal(Label2[index].Caption());
  SelectedCell = static_cast<int16_t>(index);
  // Needed again although GOPSSS has read this bottle, because the shared buffer now holds another
  // one.
  ReadStock(SelectedBottle);
  const records::StockSolutionRecord r = plsdat::G().StockSolution;
  Text2[0].SetText(text::Format(r.Entry1(), "###"));
  Text2[1].SetText(text::Format(r.Entry2(), "#0.0###"));
  Text2[2].SetText(text::Format(r.Entry3(), "#0.0###"));
  Text2[3].SetText(text::Format(r.Entry4(), "##0"));
  Text2[4].SetText(text::Format(100 - r.Entry4(), "##0"));
  Label1[0].SetCaption(text::Format(r.ActualConcentration(), "##0.0000"));
  Label1[1].SetCaption(text::Format(r.Deviation(), "##0.0000"));
  Label1[29].SetCaption(r.Stamp());
  Label1[9].SetCaption(text::Format(Val(Text2[1].Text()) * 10.0, "###0.0"));
  Label1[10].SetCaption(text::Format(Val(Text2[2].Text()) * 10.0, "###0.0"));

  std::string code;
  float conc = 0;
  const bool named = FindMaterial(SelectedBottle, code, conc) > 0;
  const records::DyeMasterRecord m = plsdat::G().DyeMaster;
  Text2[5].SetText(named ? code : "");
  Label8[0].SetCaption(text::Format(named ? text::Val(m.Hac()) : 0.0, "##0.00"));
  const int16_t validity = named ? WholeVal(m.Validity()) : 0;
  // Up to four bottles the material is kept in. An entry without a concentration or a bottle
  // number is shown empty and black.
  for (int k = 1; k <= 4; ++k) {
    auto& bottleLabel = Label3[k - 1];
    auto& concLabel = Label1[k + 2];
    const float c = named ? m.Concentration(k) : 0;
    const int16_t b = named ? m.Bottle(k) : 0;
    if (!(c > 0) || b < 1) {
      bottleLabel.SetCaption("");
      concLabel.SetCaption("");
      bottleLabel.SetBackColor(kBlack);
      continue;
    }
    bottleLabel.SetCaption(text::Format(b, "##0"));
    concLabel.SetCaption(text::Format(c, "##0.0###"));
    const float age = ReadStock(b);
    int colour = kBlack;
    if (validity > 0) {
      // Nothing left is red and less than 2 left is brown: validity 48 and age 46.5 leave 1.5, so
      // brown. Unlike in the grid, a rest of exactly 0 is already red.
      const float rest = validity - age;
      if (rest <= 0) colour = kLightRed;
      else if (rest < 2) colour = kBrownYellow;
    }
    bottleLabel.SetBackColor(colour);
  }
  // The start button is closed during a run, and then the focus stays where it is.
  if (Command1[3].Enabled()) Command1[3].SetFocus();
}

void pp10::Label5_Click(int index) {
  if (index == 0) {
    // Emergency stop: no water may follow, whatever was asked for.
    PreparationState = 7;
    // State 7 asks for no water. It waits for the balance to differ by more than 200 from
    // FinishGross and then goes to state 8, which opens the start button again.
    WithdrawWater();
    CommandSlot() = 3;
    Label5[0].SetBackColor(kLightRed);
    Label5[1].SetBackColor(kBlack);
  } else {
    CommandSlot() = 4;
    Label5[0].SetBackColor(kBlack);
    Label5[1].SetBackColor(kLightBlue);
  }
}

void pp10::Label8_Click(int index) {
  Label8.ForEach([](int, forms::Label& l) { l.SetBackColor(kBlack); });
  Label8[index].SetBackColor(kLightBlue);
}

// --- entry boxes ---------------------------------------------------------------------------

void pp10::Text2_GotFocus(int index) {
  auto& box = Text2[index];
  screenutil::TypeOver(box);
}

void pp10::Text2_KeyDown(int index, int& keyCode, int) {
  if (keyCode == forms::vbKeyUp && index >= 1) Text2[index - 1].SetFocus();
}

// Enter follows the order of work instead of the index: after the cold share comes the start
// button, after the code the End button, after the manual weight the water button. From the other
// boxes it goes to the next one, if that exists.
void pp10::Text2_KeyPress(int index, int& key) {
  if (key != 13) return;
  key = 0;
  if (index == 3) {
    if (RunActive == 0) Command1[3].SetFocus();
  } else if (index == 5) {
    Command1[0].SetFocus();
  } else if (index == 7) {
    Command1[4].SetFocus();
  } else if (Text2.Exists(index + 1)) {
    Text2[index + 1].SetFocus();
  }
}

void pp10::Text2_LostFocus(int index) {
  // With a password set and not typed, an entry in the first five boxes is wiped on leaving,
  // before the values are used below.
  if (!T().StockSolutionPassword.empty() && index <= 4 && !PasswordAccepted()) Text2[index].SetText("");
  if (index == 3) {
    // The cold share is limited to 100 and the hot share is the remainder, so the two boxes add up
    // to 100.
    int16_t cold = WholeVal(Text2[3].Text());
    if (cold > 100) cold = 100;
    Text2[3].SetText(text::Format(cold, "##0"));
    Text2[4].SetText(text::Format(100 - cold, "##0"));
  }
  gggttt();
}

// Powder needed is the cup amount times the wanted concentration over the strength of the
// material: 1000 / (100 / 1) = 10. If either concentration is 0 or blank, the plan stays 0, which
// the start button refuses; this also avoids the division by zero.
void pp10::gggttt() {
  PlannedPowder = 0;
  CupCapacity = Val(Text2[0].Text());
  const float m = Val(Text2[1].Text());
  const float p = Val(Text2[2].Text());
  if (p > 0 && m > 0) {
    PlannedPowder = CupCapacity / (m / p);
    Label1[24].SetCaption(text::Format(PlannedPowder, "###0.00"));
    Label4[0].SetCaption(text::Format(CupCapacity, "###0.00"));
    Text2[4].SetText(text::Format(100 - Val(Text2[3].Text()), "###0"));
    Label1[9].SetCaption(text::Format(m * 10.0, "###0.0"));
    Label1[10].SetCaption(text::Format(p * 10.0, "###0.0"));
  }
}

// --- buttons -------------------------------------------------------------------------------

void pp10::Command1_Click(int index) {
  switch (index) {
    case 0:
      T().MainButtonsRequest = 2;
      Timer1.SetInterval(0);
      Unload();
      break;
    case 1:
      Cancel();
      break;
    case 2: {
      int16_t ok = 0;
      float v = 0;
      UUPPA::BalanceReading(1, 2, ok, v);
      break;
    }
    case 3: {
      if (MS(44) != 9) return;
      // Calculated again at the start, so the run uses what the boxes hold now.
      gggttt();
      // A run needs a planned powder weight (both concentrations above 0) and, when a
      // stock-solution password is set, that password: the run ends by writing the record.
      if (!(PlannedPowder > 0)) {
        StatusRecord(kNoPowderPlannedRecord);
        return;
      }
      if (!PasswordAccepted()) {
        StatusRecord(kPasswordRecord);
        return;
      }
      Command1[3].SetEnabled(false);
      for (int i : {4, 1, 2}) Command1[i].SetEnabled(true);
      RunActive = 1;
      PreparationState = 1;
      Command1[4].SetFocus();
      break;
    }
    case 4:
      // The water step waits until more than a second has passed since this stamp before it reads
      // the balance.
      StepStamp = Now();
      PreparationState = 4;
      Command1[4].SetEnabled(false);
      break;
    case 5:
      // Created at the first use and kept, so later clicks show the same window again.
      if (!labels_) labels_ = std::make_unique<pp10b>();
      labels_->Show();
      break;
    case 6:
      if (!list_) list_ = std::make_unique<pp10c>();
      list_->Show();
      break;
    case 7:
      COPYSSS();
      break;
    default:
      break;
  }
}

// Breaks the run off without writing a record. TargetWeight 0 makes autoc show dashes for the
// remaining weight.
void pp10::Cancel() {
  T().Register3150Request = 2;
  WithdrawWater();
  PipeIndicatorsBlack();
  PreparationState = 0;
  TargetWeight = 0;
  Command1[3].SetEnabled(true);
  for (int i : {4, 1, 2}) Command1[i].SetEnabled(false);
  Status(-12);
}

// --- the station copy --------------------------------------------------------------------

void pp10::COPYSSS() {
  Label1[kStationLabels[0]].SetBackColor(kBlack);
  Label1[kStationLabels[1]].SetBackColor(kBlack);
  Command1[7].SetEnabled(false);
  // Lets the closed button and the cleared labels appear before the copying holds up the screen.
  forms::DoEvents();
  for (size_t n = 0; n < kStationComputers.size(); ++n) {
    int result = kLightBlue;
    const std::string share = std::string("\\\\") + kStationComputers[n] + "\\C\\VESKEXE\\DATA\\";
    // The second file is copied even if the first failed. One failure is enough to turn the
    // station's label red, and the loop still goes on to the next station.
    if (!files::CopyFile("C:\\VESKEXE\\DATA\\ADD20.DAT", share + "ADD20.DAT")) result = kLightRed;
    if (!files::CopyFile("C:\\VESKEXE\\DATA\\ADD20b.DAT", share + "ADD20b.DAT")) result = kLightRed;
    Label1[kStationLabels[n]].SetBackColor(result);
    if (n == 0) forms::DoEvents();
  }
  Command1[7].SetEnabled(true);
  forms::DoEvents();
}

// --- balance display, recent list ------------------------------------------------------------

void pp10::autoc() {
  const float now = Now();
  Label4[4].SetCaption(text::Format(text::ElapsedSince(MS(1), now), "##0.0"));
  Label4[2].SetCaption(text::Format(Current(), "####0.00"));
  Label4[2].SetBackColor(text::CInt(MS(0)));
  // A target above 0 also keeps the divisions below from dividing by zero.
  if (TargetWeight > 0) {
    float net = Current() - Reference();
    if (net > 0.1) Command1[3].SetEnabled(false);
    float manual = 0;
    const bool fromBox = ManualPowder(manual);
    if (fromBox) net = manual;
    Label4[1].SetCaption(text::Format(TargetWeight - net, "##0.00"));
    // Shows how much solution the powder weighed so far will make. With 10 planned for 1000, a
    // weight of 9.8 gives 980.
    if ((fromBox || PreparationState == 3) && PlannedPowder > 0)
      Label4[0].SetCaption(text::Format(net / PlannedPowder * CupCapacity, "###0.00"));
    auto& c = Picture1.canvas;
    c.Cls();
    c.Line(0, 637.5, 735, 737.5, forms::QBColor(kLightRed), print::LineKind::FilledBox);
    // The bar grows upwards: at net 0 its top is at 7375, the bottom of the picture, at half the
    // target at 4056.25, and at the target at 737.5, the lower edge of the red line.
    double top = 737.5 + 6637.5 * (TargetWeight - net) / TargetWeight;
    c.Line(150, top, 500, 7375, forms::RGB(0, 240, 160), print::LineKind::FilledBox);
  } else {
    Label4[1].SetCaption("-----");
  }
  if (text::ElapsedSince(BlinkStamp, now) >= 1) {
    BlinkStamp = now;
    BlinkPhase = static_cast<int16_t>(1 - BlinkPhase);
  }
  Label4[5].SetForeColor(BlinkPhase == 1 ? kLightRed : kLightCyan);
}

// Rows 1 to 23 show the recent bottles, newest first; a stamp of 0 marks an empty row.
void pp10::pp2323() {
  const float now = Now();
  for (int i = 1; i <= 23; ++i) {
    auto& lb = Label9[i - 1];
    auto& lm = Label10[i - 1];
    auto& ls = Label11[i - 1];
    auto& lf = Label12[i - 1];
    std::string b = "---", mi = "---", se = "---", fl = "-";
    forms::Color back = forms::QBColor(kBlack);
    if (RecentStamps[i] > 0) {
      double s = text::ElapsedSince(RecentStamps[i], now);
      const long whole = static_cast<long>(s);
      const long minutes = whole / 60, seconds = whole % 60;
      if (minutes > 999) {
        RecentBottles[i] = 0;
        RecentStamps[i] = 0;
      } else {
        // The colour follows the whole minutes since the bottle was finished: 12 minutes is blue,
        // 30 or more green.
        if (minutes >= 30) back = forms::RGB(0, 180, 0);
        else if (minutes >= 20) back = forms::RGB(0, 100, 100);
        else if (minutes >= 10) back = forms::RGB(0, 0, 200);
        else if (minutes >= 8) back = forms::RGB(200, 180, 0);
        else back = forms::RGB(180, 0, 0);
        // A bottle not made from material of strength 100 has flag 0 and is green as soon as two
        // whole minutes have passed.
        if (RecentPowderFlags[i] == 0 && minutes > 1) back = forms::RGB(0, 180, 0);
        if (RecentBottles[i] > 0) {
          b = text::Format(RecentBottles[i], "##0");
          mi = text::Format(static_cast<double>(minutes), "##0");
          se = text::Format(static_cast<double>(seconds), "##0");
          fl = RecentPowderFlags[i] == 1 ? "1" : "0";
        }
      }
    }
    lb.SetCaption(b);
    lm.SetCaption(mi);
    ls.SetCaption(se);
    lf.SetCaption(fl);
    for (forms::Label* l : {&lb, &lm, &ls, &lf}) l->SetBackColor(back);
  }
}

// --- the run -------------------------------------------------------------------------------

void pp10::pppooo() {
  const float now = Now();
  float net = 0;

  // 1. tare the empty balance
  if (PreparationState == 1) {
    Label6[5].SetBackColor(kGrey);
    T().Register3150Request = 2;
    SetBackColor(forms::RGB(150, 150, 150));
    NearFullWarned = 0;
    MS(2) = 0;
    Status(-7);
    int16_t ok = 0;
    float v = 0;
    UUPPA::BalanceReading(1, 2, ok, v);
    // Without a valid reading the state stays 1, and the tare is tried again at the next tick.
    if (ok == 1) {
      Label4[3].SetCaption(text::Format(Reference(), "###0.0#"));
      StepStamp = now;
      PreparationState = 2;
    }
    return;
  }
  // 2. wait for the cup: every valid reading re-tares until a cup is seen
  if (text::ElapsedSince(StepStamp, now) > 2 && PreparationState == 2) {
    Status(-1);
    if (!ReadNet(net)) return;
    // Net was measured against the former tare, so it is the change since the last reading, and a
    // jump above the threshold is the cup. The gross weight kept here is that of the cup before
    // anything is in it; state -555 takes it as the tare for the whole content.
    CupGross = Current();
    Reference() = Current();
    Label4[3].SetCaption(text::Format(Reference(), "###0.0#"));
    if (net > T().CupPresentThreshold) {
      StepStamp = now;
      PreparationState = -33;
      Label4[5].SetCaption("+.....");
      return;
    }
  }
  // 3. base water
  if (PreparationState == -33) {
    BaseWaterWeight = 0;
    if (BaseWaterTime > 0) {
      UUPPA::StartDrip(127, BaseWaterTime, 1);
      PreparationState = -34;
      Command1[4].SetEnabled(false);
    } else {
      PreparationState = 3;
    }
    return;
  }
  // 4. weigh the base water
  if (PreparationState == -34) {
    if (!ReadNet(net)) return;
    BaseWaterWeight = net;
    Label6[4].SetCaption(text::Format(net, "###0.0#"));
    // Tared again, so the powder is weighed from zero on top of the base water.
    Reference() = Current();
    PreparationState = 3;
    return;
  }
  // 5. start of the powder step
  if (PreparationState == 3) {
    // The target is the planned powder as displayed, with two decimals.
    TargetWeight = Val(Label1[24].Caption());
    Command1[3].SetEnabled(false);
    Status(-10);
    // Cleared before the request, so a key pressed earlier does not start the water step. There is
    // no return after this block: the weighing begins in the same tick.
    T().Register3150Value = 0;
    T().Register3150Request = 1;
    PreparationState = 399;
  }
  // 6. powder weighing
  if (PreparationState == 399) {
    if (!ReadNet(net)) return;
    // For a cup of 1000 with 10 planned the limit is 1050. The warning comes once, when the powder
    // would make more than 945, a weight of about 9.45; above 1050, about 10.5, the run is
    // cancelled.
    const float limit = Val(Text2[0].Text()) * 1.05f;
    if (net > 0.05 && PlannedPowder > 0) {
      const float total = net / PlannedPowder * CupCapacity;
      Label4[0].SetCaption(text::Format(total, "###0.00"));
      if (NearFullWarned == 0 && limit > 0 && total / limit > 0.9) {
        NearFullWarned = 1;
        LongAlarm();
      }
      // After base water the button stays closed until the powder would make more solution than
      // the water already in the cup; with less, the concentration could no longer be reached.
      if (total > BaseWaterWeight && !Command1[4].Enabled()) {
        Command1[4].SetEnabled(true);
        Command1[4].SetFocus();
      }
      if (total > limit) {
        LongAlarm();
        Cancel();
        return;
      }
    }
  }
  // 7. water requested by the button or the machine's key
  if (text::ElapsedSince(StepStamp, now) > 1 && (PreparationState == 4 || T().Register3150Value == 1)) {
    SetBackColor(forms::RGB(0, 200, 0));
    T().Register3150Value = 0;
    T().Register3150Request = 0;
    // Keeps the request alive until a valid reading comes, also when it came from the key, whose
    // value has just been cleared.
    PreparationState = 4;
    if (!ReadNet(net)) return;
    float manual = 0;
    if (ManualPowder(manual)) net = manual;
    // With hardly any target or no plan there is nothing to dissolve, and the run ends through
    // state 8. This also protects the divisions by PlannedPowder further on.
    if (TargetWeight < 0.5 || !(PlannedPowder > 0)) {
      PreparationState = 8;
      return;
    }
    HacTargetTotal = 0;
    PowderWeight = net;
    const float hac = Val(Label8[0].Caption());
    // The auxiliary is added for material of strength 100. Its amount is given per 1000 of
    // solution: powder 9.8 of 10 planned makes 980, and 5 per 1000 gives a target of 4.9.
    if (hac > 0 && Val(Text2[1].Text()) == 100) {
      const float total = net / PlannedPowder * CupCapacity;
      const float hacTarget = total / 1000 * hac;
      if (!(hacTarget > 0)) {
        // Nothing to add by hand without powder: back to weighing the powder.
        StatusRecord(kNoPowderPlannedRecord);
        T().Register3150Request = 1;
        PreparationState = 399;
        Command1[4].SetEnabled(true);
        return;
      }
      // TargetWeight serves the auxiliary for a while, so the total is kept here for state -555.
      // Zero means that no auxiliary was weighed.
      HacTargetTotal = total;
      TargetWeight = hacTarget;
      Label8[0].SetCaption(text::Format(TargetWeight, "##0.00"));
      Reference() = Current();
      Label4[3].SetCaption(text::Format(Reference(), "###0.0#"));
      Label4[5].SetCaption("<<<   + HAC   >>>");
      for (int i = 1; i <= 10; ++i) HacReadings[i] = static_cast<float>(i);
      HacSteadySince = 0;
      ShortAlarm();
      StepStamp = now;
      PreparationState = -323;
    } else {
      PreparationState = -555;
    }
    return;
  }

  switch (PreparationState) {
    case -323: {
      // The auxiliary added by hand: the ring shows the last remaining amounts; the step
      // ends on a stable reading of the balance (its settle and drift rule).
      const float immediate = Current() - Reference();
      Label6[5].SetBackColor(HacReadingIndex <= 2 ? kLightRed : kBlack);
      if (text::ElapsedSince(StepStamp, now) >= 0.4) {
        // The index runs 1, 2, 3, 4 and back to 1, one entry each 0.4 seconds.
        HacReadingIndex = static_cast<int16_t>(HacReadingIndex >= 4 ? 1 : HacReadingIndex + 1);
        HacReadings[HacReadingIndex] = TargetWeight - immediate;
        for (int i = 1; i <= 4; ++i) Label1[i + 2].SetCaption(text::Format(HacReadings[i], "##0.00"));
        Label3[0].SetCaption(text::Format(HacReadingIndex, "##0"));
        Label3[1].SetCaption(text::Format(HacTolerance, "##0.00"));
        StepStamp = now;
      }
      // Until the target is reached, less 0.01, the step waits without a time limit, since the
      // operator is still adding.
      if (HacSteadySince == 0) {
        if (immediate < TargetWeight - 0.01) return;
        // From the first reading at the target on, a stable reading must come in time.
        HacSteadySince = now;
      }
      if (!ReadNet(net)) {
        const double waited = text::ElapsedSince(HacSteadySince, now);
        if (waited > kHacSteadyTimeout) {
          StatusRecord(kHacNotSteadyRecord);
          SetBackColor(forms::RGB(200, 0, 0));
          PreparationState = 8;
        }
        return;
      }
      if (net < TargetWeight - 0.01) return;
      const float diff = std::fabs(net - TargetWeight);
      const float e = diff / TargetWeight * 100;
      Label3[2].SetCaption(text::Format(e, "##0.00"));
      // A difference below 0.03 passes whatever its percentage, because on a small target it would
      // look large: 0.02 on 0.2 is already 10 %. Otherwise the percentage decides: 0.3 on 4.9 is
      // about 6.1 %, which ends the run at a tolerance of 5.
      if (diff < 0.03) {
        PreparationState = -555;
      } else if (e >= HacTolerance) {
        SetBackColor(forms::RGB(200, 0, 0));
        PreparationState = 8;
      } else {
        PreparationState = -555;
      }
      return;
    }
    case -555:
      Label6[5].SetBackColor(kGrey);
      // From here the target is the whole solution. Powder 9.8 of 10 planned for 1000 gives 980.
      TargetWeight = HacTargetTotal > 0 ? HacTargetTotal : PowderWeight / PlannedPowder * CupCapacity;
      Label4[0].SetCaption(text::Format(TargetWeight, "###0.00"));
      Command1[3].SetEnabled(false);
      // With the empty cup as tare, net counts base water, powder and auxiliary together, which is
      // what the total has to be compared with.
      Reference() = CupGross;
      Label4[3].SetCaption(text::Format(Reference(), "###0.0#"));
      Status(-9);
      StepStamp = now;
      PreparationState = 5;
      return;
    case 5: {
      if (!ReadNet(net)) return;
      const float remaining = TargetWeight - net;
      PipeFactor = MS(74);
      // The factor keeps each dose below the remaining amount, so that the coarse filling does not
      // overshoot. A value outside 0.5 to 0.96 is replaced by 0.96.
      if (PipeFactor < 0.5 || PipeFactor > 0.96) PipeFactor = 0.96f;
      // The last 50 are left to the single pipe of state 6, which works with a factor of its own.
      if (remaining <= 50) {
        Status(-11);
        TopUpCount = 0;
        PipeFactor = MS(24);
        if (PipeFactor < 0.5 || PipeFactor > 0.96) PipeFactor = 0.96f;
        StepStamp = now;
        PreparationState = 6;
        return;
      }
      const float c = Val(Text2[3].Text()) / 100;
      const float h = 1 - c;
      Label6[0].SetBackColor(kBlack);
      Label6[1].SetBackColor(c > 0 ? kLightRed : kBlack);
      Label6[2].SetBackColor(h > 0 ? kLightRed : kBlack);
      // Remaining 800 with half cold and a factor of 0.9 asks for 360 cold and 360 hot; the next
      // round deals with the 80 or so left. Portions of 3 or less are not sent, but as more than
      // 50 remain, the larger share is above that.
      const float cold = remaining * c * PipeFactor;
      if (cold > 3) {
        float t = 0;
        UUPPA::DripTimeForAmount(127, cold, t, PipeFactor, 1);
      }
      const float hot = remaining * h * PipeFactor;
      if (hot > 3) {
        float t = 0;
        UUPPA::DripTimeForAmount(128, hot, t, PipeFactor, 1);
      }
      StepStamp = now;
      PreparationState = -5;
      return;
    }
    case -5: {
      // Slots 62 and 63 belong to pipes 127 and 128. Both must have run out before state 5 weighs
      // again and decides on another round.
      if (DCT(62) > 0 || DCT(63) > 0) return;
      int16_t ok = 0;
      float v = 0;
      UUPPA::BalanceReading(1, -9, ok, v);
      PreparationState = 5;
      return;
    }
    case 6: {
      T().Register3150Value = 0;
      if (!ReadNet(net)) return;
      const float remaining = TargetWeight - net;
      if (remaining > MS(42)) {
        Label6[0].SetBackColor(kLightRed);
        Label6[1].SetBackColor(kBlack);
        Label6[2].SetBackColor(kBlack);
        // Gets the number of top-ups and the amount last asked for, so both are updated after this
        // call. The request below then uses PipeFactor as it stands after it.
        UUPPA::AdjustDripFactor(TopUpCount, LastTopUp, remaining, PipeFactor, 0);
        const float request = remaining * PipeFactor;
        TopUpCount = static_cast<int16_t>(TopUpCount + 1);
        LastTopUp = request;
        float t = 0;
        UUPPA::DripTimeForAmount(126, request, t, PipeFactor, 1);
        StepStamp = now;
        PreparationState = -6;
      } else {
        // What is left is no more than MS(42), or the cup is already over the target: no more
        // water.
        Finish(net);
      }
      return;
    }
    case -6: {
      if (DCT(61) > 0) return;
      int16_t ok = 0;
      float v = 0;
      UUPPA::BalanceReading(1, -9, ok, v);
      PreparationState = 6;
      return;
    }
    case 7: {
      // A change of more than 200 in either direction means the cup has been taken away.
      if (std::fabs(FinishGross - Current()) > 200) {
        PreparationState = 8;
        return;
      }
      T().AlarmLength = T().DosingAlarmLength;
      const double since = text::ElapsedSince(StepStamp, now);
      // The alarm repeats after 10 seconds, or after 2 when the result was out of tolerance. It
      // waits for an empty command slot, so that it does not overwrite a pending command.
      if (since > (OutOfTolerance == 1 ? 2 : 10) && CommandSlot() == 0) {
        StepStamp = now;
        CommandSlot() = 7;
      }
      return;
    }
    case 8:
      // Common end of finished and broken-off runs: the indicators go dark, the run's buttons
      // close and the start button opens.
      T().Register3150Request = 2;
      SetBackColor(forms::RGB(150, 150, 150));
      PreparationState = 0;
      RunActive = 0;
      Command1[3].SetEnabled(true);
      Command1[4].SetEnabled(false);
      PipeIndicatorsBlack();
      TargetWeight = 0;
      Command1[1].SetEnabled(false);
      Command1[2].SetEnabled(false);
      Status(-12);
      return;
    default:
      return;
  }
}

void pp10::Finish(float net) {
  // Avoids a division by zero in the two results below.
  if (TargetWeight == 0) TargetWeight = 0.0001f;
  const float p = Val(Text2[2].Text());
  Label1[0].SetCaption(text::Format(net / TargetWeight * p, "##0.0000"));
  Label1[1].SetCaption(text::Format(100 - net / TargetWeight * 100, "##0.0000"));

  OutOfTolerance = 0;
  // The deviation is judged as displayed, with four decimals. A net of 999.8 for 1000 gives 0.02
  // and passes; 999.5 gives 0.05 and does not.
  if (std::fabs(Val(Label1[1].Caption())) <= 0.03) {
    SetBackColor(forms::RGB(0, 0, 250));
  } else {
    T().Register3150Value = 0;
    // State 7 repeats the alarm faster because of this flag.
    OutOfTolerance = 1;
    T().Register3150Request = 1;
    SetBackColor(kLightRed);
  }
  const text::DateTime t = text::Now();
  char stamp[32];
  // The remainders keep the numbers to their widths, so the stamp has 16 characters and fits the
  // 20 it is padded to below.
  std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d", t.year % 10000, t.month % 100, t.day % 100,
                t.hour % 100, t.minute % 100);
  Label1[29].SetCaption(stamp);

  // The buffer may hold another bottle by now. Reading this one first keeps the fields that are
  // not set below.
  ReadStock(SelectedBottle);
  auto& r = plsdat::G().StockSolution;
  r.SetEntry1(WholeVal(Text2[0].Text()));
  r.SetEntry2(Val(Text2[1].Text()));
  r.SetEntry3(Val(Text2[2].Text()));
  r.SetEntry4(WholeVal(Text2[3].Text()));
  // Concentration and deviation are taken from the labels, so the record holds what the operator
  // saw.
  r.SetActualConcentration(Val(Label1[0].Caption()));
  r.SetDeviation(Val(Label1[1].Caption()));
  r.SetStamp(text::PadRight(stamp, 20));
  {
    int16_t mode = 2, rec = SelectedBottle;
    float age = 0;
    plsdat::StockSolutionFile(mode, rec, age);
  }
  GOPSSS();
  // After GOPSSS, which repaints the page, the bottle just finished is marked red.
  Label2[SelectedCell].SetBackColor(kLightRed);

  // Runs from the end downwards, so that a row is copied before it is overwritten. The oldest
  // entry drops out and row 1 becomes free.
  for (int i = 23; i >= 2; --i) {
    RecentBottles[i] = RecentBottles[i - 1];
    RecentStamps[i] = RecentStamps[i - 1];
    RecentPowderFlags[i] = RecentPowderFlags[i - 1];
  }
  RecentBottles[1] = SelectedBottle;
  RecentStamps[1] = Now();
  RecentPowderFlags[1] = Val(Text2[1].Text()) == 100 ? 1 : 0;

  // Cleared after its last use above, which also ends the remaining-weight display.
  TargetWeight = 0;
  Status(-5);
  PipeIndicatorsBlack();
  StepStamp = Now();
  // State 7 compares the balance with this weight to notice that the cup has gone.
  FinishGross = Current();
  ShortAlarm();
  PreparationState = 7;
}
