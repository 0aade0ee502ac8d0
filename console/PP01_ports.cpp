// PP01: opening and closing the serial ports, loading the machine parameters into the shared
// tables (with their defaults and limits) and loading the captions of the main screen.
#include <cmath>

#include "common/plsdatfiles.h"
#include "common/vbdat.h"
#include "console/PP01.h"
#include "console/PP03.h"
#include "console/consolefiles.h"
#include "console/consoletables.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

using consoletables::Ax;
using consoletables::DCT;
using consoletables::MS;
using consoletables::T;

namespace {

// Opens the serial ports of the controller and both balances and fills the shared tables from
// numbered machine parameters. Each parameter goes through Read, which delivers its two fields
// both as text and as numbers; pkhnn and PKSSSS then replace unusable values by defaults or limits
// before storing them. In the MS table the second balance's entry mostly stands 50 above the first
// one's, so MS(14) pairs with MS(64). The dispensing screen reads the same tables, so a changed
// index or range here changes its behaviour too. pvbvb only sets captions from the text store.
constexpr int kLightRed = 12;

// One parameter record: both fields as text and as numbers. The texts are needed where a field
// holds a code or a row of digits, such as "E7" or one digit per tray.
struct Param {
  std::string first, second;
  double v1 = 0, v2 = 0;
};

Param Read(int16_t n) {
  Param p;
  consolefiles::MachineParameter(n, p.first, p.second);
  p.v1 = text::Val(text::Trim(p.first));
  p.v2 = text::Val(text::Trim(p.second));
  return p;
}

// "E7" -> "E,7,1" etc.; empty for any other code.
std::string FramePart(const std::string& code) {
  if (code == "E7") return "E,7,1";
  if (code == "E8") return "E,8,1";
  if (code == "N7") return "N,7,1";
  if (code == "N8") return "N,8,1";
  return "";
}

int16_t I(double v) { return text::CInt(v); }

}  // namespace

// Mode 0 closes the ports that are in use; any other mode reads the settings and opens them. Index
// 1 of the port arrays is the controller, 2 and 3 are the balances.
void PP01::pkhnn(int16_t mode) {
  if (mode == 0) {
    if (PortUnusable[1] == 0) MSComm1.SetPortOpen(false);
    if (PortUnusable[2] == 0) MSComm2[0].SetPortOpen(false);
    if (PortUnusable[3] == 0) MSComm2[1].SetPortOpen(false);
    for (int i : {5, 6, 7, 0}) Label7[i].SetBackColor(kLightRed);
    PortUnusable[1] = 1;
    return;
  }
  // 1. port numbers
  for (int k = 1; k <= 3; ++k) {
    Param p = Read(static_cast<int16_t>(k));
    PortNumber[k] = I(p.v1);
    Label7[4 + k].SetCaption(text::Format(PortNumber[k], "0"));
  }
  T().Balance2PortNumber = PortNumber[3];
  // The port starts as unusable but not failed. A port number of 0 or less leaves it so, which
  // keeps "not configured" apart from "configured but did not open".
  PortUnusable[1] = 1;
  PortOpenFailed[1] = 0;

  // One step of the set-up: a failing operation marks the error and the next step goes on.
  auto open = [](serial::Port& port, int number, const std::string& settings) {
    // The result collects failures instead of returning at the first one, so the later steps still
    // run and a single bad setting does not keep the port from being tried.
    bool ok = true;
    if (!port.SetCommPort(number)) ok = false;
    if (!port.SetSettings(settings)) ok = false;
    port.SetDTREnable(true);
    port.SetRTSEnable(true);
    if (!port.SetPortOpen(true)) ok = false;
    return ok;
  };

  // 2. controller
  if (PortNumber[1] > 0) {
    Param p = Read(72);
    std::string baud = text::Trim(p.first), frame = FramePart(text::Trim(p.second));
    // Both parts must be usable, otherwise the whole default applies. "9600" with "E8" gives
    // "9600,E,8,1", while "9600" with an unlisted frame code gives "19200,E,7,1", so the entered
    // speed is dropped as well.
    ControllerLineSettings = (!baud.empty() && !frame.empty()) ? baud + "," + frame : "19200,E,7,1";
    bool ok = open(MSComm1, PortNumber[1], ControllerLineSettings);
    PortUnusable[1] = ok ? 0 : 1;
    PortOpenFailed[1] = ok ? 0 : 1;
    if (!ok) Label7[5].SetBackColor(kLightRed);
  }

  // 3. balance line settings
  {
    Param p = Read(73);
    std::string second = text::Trim(p.second), frame;
    // Six characters hold three pairs: frame, line length and weight column. "E71704" gives frame
    // "E,7,1", length 17 and column 4. With another length the frame stays empty, which also
    // forces the default line settings below.
    if (text::Len(second) == 6) {
      frame = FramePart(text::Mid(second, 1, 2));
      BalanceLineLength = I(text::Val(text::Mid(second, 3, 2)));
      BalanceWeightColumn = I(text::Val(text::Mid(second, 5, 2)));
    } else {
      BalanceLineLength = 17;
      BalanceWeightColumn = 4;
    }
    std::string baud = text::Trim(p.first);
    BalanceLineSettings = (!baud.empty() && !frame.empty()) ? baud + "," + frame : "9600,E,7,1";
  }

  // 4, 5. balances
  for (int b = 1; b <= 2; ++b) {
    PortUnusable[1 + b] = 1;
    PortOpenFailed[1 + b] = 0;
    BalancePortFailed[b] = 0;
    if (PortNumber[1 + b] > 0) {
      // Both balances share one set of line settings; only their port numbers differ.
      bool ok = open(MSComm2[b - 1], PortNumber[1 + b], BalanceLineSettings);
      PortUnusable[1 + b] = ok ? 0 : 1;
      PortOpenFailed[1 + b] = ok ? 0 : 1;
      if (!ok) Label7[5 + b].SetBackColor(kLightRed);
    }
  }
  ShowLineWords(link_.silent);
  // Small-drip settle options of both balances.
  MS(14) = static_cast<float>(Read(2).v2);
  // Parameters 2 and 3 do double duty: their first fields are the port numbers read above, their
  // second fields end up here.
  MS(64) = static_cast<float>(Read(3).v2);
}

void PP01::PKSSSS() {
  plsdatfiles::ParameterReads reads;   // some forty parameter records, one call each, from one read
  auto& t = T();
  // An axis count that is not set yet counts as 4, and the loop stops at 4 whatever the count
  // says.
  const int axes = t.AxisCount > 0 ? t.AxisCount : 4;
  for (int a = 1; a <= axes && a <= 4; ++a) PreMoveMarker[a] = 0;
  for (int a = 1; a <= 4; ++a) {
    // Each group of axis parameters is four consecutive records: 4 to 7, 14 to 17, 24 to 27 and 34
    // to 37. A value of 0 selects the default in the first three groups.
    Param p = Read(static_cast<int16_t>(3 + a));
    Ax(a, 5) = p.v1 == 0 ? 100 : I(p.v1);
    Label3[6 * a - 5].SetCaption(text::Format(Ax(a, 5), "####0"));
    p = Read(static_cast<int16_t>(13 + a));
    Ax(a, 12) = p.v1 == 0 ? 1000 : I(p.v1);
    Ax(a, 13) = p.v2 == 0 ? 500 : I(p.v2);
    p = Read(static_cast<int16_t>(23 + a));
    Ax(a, 14) = p.v1 == 0 ? 300 : I(p.v1);
    Ax(a, 15) = p.v2 == 0 ? 2 : I(p.v2);
    p = Read(static_cast<int16_t>(33 + a));
    // The limit itself is excluded: 10 becomes 30, 11 is kept.
    Ax(a, 7) = p.v1 > 10 ? I(p.v1) : 30;
  }
  t.MinimumStockAmount = static_cast<float>(Read(9).v1);
  {
    double v = Read(13).v1;
    t.StirringMinutes = (v < 20 || v > 100) ? 20 : I(v);
  }
  for (int k = 41; k <= 47; ++k) {
    Param p = Read(static_cast<int16_t>(k));
    // Records 41 to 47 fill DCT(40) to DCT(46) from the first field and DCT(90) to DCT(96) from
    // the second. The dispensing screen looks up a tray's entry there before it fills the tray
    // with jobs.
    DCT(k - 1) = static_cast<float>(p.v1);
    DCT(k + 49) = static_cast<float>(p.v2);
  }
  {
    double v = Read(11).v1;
    t.PositionErrorLimit = static_cast<float>(v > 40 ? v : 650);
  }
  t.MoveRetrySwitch = static_cast<float>(Read(19).v1);
  {
    double v = Read(20).v1;
    t.CupPresentThreshold = static_cast<float>((v > 10 && v <= 2000) ? v : 20);
  }
  t.StartSpeedDivisor = static_cast<float>(Read(21).v1);
  {
    double v = Read(22).v1;
    // 99 is the way to enter 0 and must be tested first, since the range check would turn it into
    // 0.2. Other values are kept from 0.1 to 1.
    if (v == 99) v = 0;
    else if (v > 1 || v < 0.1) v = 0.2;
    MS(62) = static_cast<float>(v);
  }
  for (int a = 0; a < 4; ++a) t.AxisWatchdogTable[a] = 60;
  {
    Param p = Read(28);
    t.WaterLayout[0] = p.first;
    t.WaterLayout[1] = p.second;
  }
  {
    double v = Read(29).v1;
    t.WaterTolerance = static_cast<float>(v > 1 ? v : 3);
  }
  {
    Param p = Read(33);
    t.TrayYTarget[0] = static_cast<float>(p.v1);
    t.TrayYTarget[1] = static_cast<float>(p.v2);
  }
  {
    double v = Read(58).v1;
    t.HistoryLength = (v < 2 || v > 20) ? 3 : I(v);
  }
  {
    Param p = Read(32);
    t.DripLimit = static_cast<float>((p.v1 < 30 || p.v1 > 300) ? 60 : p.v1);
    // A negative second field switches card printing on, and its size without the sign is stored:
    // -2 gives 2.
    if (p.v2 < 0) {
      t.CardPrintState[0] = text::CLng(std::fabs(p.v2));
      // Every activation reloads the parameters; the printed count is taken once only, when
      // card printing is first switched on, and is afterwards advanced by the starts alone.
      if (!CardPrintCountTaken) {
        t.CardPrintState[1] = consolefiles::HistoryCountThisMonth();
        PP03shared::S().CardPrintMonth = text::Yymm(text::Now());
        CardPrintCountTaken = true;
        PP03::KeepCardCountAtStart();
      }
    }
  }
  {
    double v = Read(38).v1;
    t.YParkTarget = static_cast<float>((v < 500 || v > 2500) ? 1000 : v);
  }
  {
    Param p = Read(39);
    t.DispensingOption = static_cast<float>(p.v1);
    t.EmptyBalanceLimit = static_cast<float>(p.v2 < 0 ? 0 : p.v2);
  }
  {
    Param p = Read(40);
    // Each field is padded to four places so that the second one always starts at the fifth digit.
    // "1122" and "2005" give trays 1 and 2 to balance 1, trays 3 to 5 to balance 2, and a last
    // digit of 5, which the dispensing screen takes as its number of trays.
    std::string s = text::PadRight(p.first, 4).substr(0, 4) + text::PadRight(p.second, 4).substr(0, 4);
    for (int i = 0; i < 8; ++i) t.TrayBalanceTable[i] = I(text::Val(s.substr(i, 1)));
  }
  {
    double v = Read(48).v1;
    if (v < 0.76) v = 0.76;
    if (v > 1) v = 1;
    MS(86) = static_cast<float>(v);
  }
  MS(23) = 0.03f;
  MS(73) = 0.1f;
  t.QueueFileSwitch = text::Left(Read(50).first, 1);
  MS(22) = static_cast<float>(Read(51).v1);
  {
    Param p = Read(52);
    t.DosingAlarmLength = I(p.v1 > 3 ? 3 : p.v1);
    t.WaterAlarmLength = I(p.v2 > 10 ? 10 : p.v2);
  }
  Text2[3].SetText(text::Format(t.AlarmLength, "#0"));
  {
    Param p = Read(53);
    MS(29) = static_cast<float>(p.v1);
    MS(79) = static_cast<float>(p.v2);
    p = Read(54);
    MS(30) = static_cast<float>(p.v1);
    MS(80) = static_cast<float>(p.v2);
  }
  MS(20) = static_cast<float>(Read(55).v1);
  {
    Param p = Read(56);
    MS(37) = static_cast<float>(p.v1 + 0.005);
    MS(87) = static_cast<float>(p.v2 + 0.005);
  }
  {
    double v = Read(60).v1;
    MS(36) = static_cast<float>(v > 120 ? 120 : v);
  }
  {
    double v = Read(57).v1;
    MS(38) = static_cast<float>((v < 1 || v > 2) ? 1.2 : v);
  }
  MS(88) = 0.01f;
  // These two must be 1 for the dispensing screen's timer to work the balance concerned, so each
  // reload of the parameters releases both.
  MS(39) = 1;
  MS(89) = 1;
  {
    double v = Read(61).v1;
    MS(40) = static_cast<float>((v > 0.01 && v <= 0.06) ? v : 0.03);
  }
  {
    double v = Read(62).v1 + 0.005;
    MS(42) = static_cast<float>((v > 0 && v <= 0.1) ? v : 0.02);
  }
  {
    Param p = Read(63);
    MS(44) = static_cast<float>(p.v1);
    // Anything but 1 or 2 counts as one balance.
    t.BalanceCount = (p.v2 < 1 || p.v2 > 2) ? 1 : I(p.v2);
  }
  {
    Param p = Read(67);
    MS(74) = static_cast<float>(p.v1);
    MS(24) = static_cast<float>(p.v2);
  }
  {
    double v = Read(70).v1;
    if (v < 1) v = 1;
    if (v > 4) v = 4;
    t.SettleWaitAtBottle = static_cast<float>(v);
  }
  t.WaterMode = static_cast<float>(Read(84).v1);
  {
    double v = Read(79).v1;
    t.DyeAmountFactor = static_cast<float>((v > 0.5 && v < 2) ? v : 1);
    v = Read(80).v1;
    t.AuxiliaryAmountFactor = static_cast<float>((v > 0.5 && v < 2) ? v : 1);
  }
  {
    std::string f = Read(88).first;
    // One character per tray: "0010000" disables tray 3. Only "1" disables.
    for (int tray = 1; tray <= 7; ++tray)
      t.TrayDisabled[tray] = (text::Mid(f, tray, 1) == "1") ? 1 : 0;
  }
}

void PP01::pvbvb() {
  files::KeepOpen keep;   // the screen's texts, a text store call each, through the store kept open
  auto& vb = vbdat::G();
  {
    int16_t mode = 1, rec = 1000, set = 1;
    vbdat::TextStoreFile(mode, rec, set);
    int16_t n = vb.CurrentMessage.Number();
    vb.TextStoreSet = (n < 1 || n > 12) ? 2 : n;
  }
  {
    Param p = Read(1);
    int which = I(p.v2);
    static const char* const kContact[3][2] = {
        {"滴液配色系統", "Drip dispensing"}, {"滴液配色系統 2", "Drip dispensing 2"}, {"配色系統", "Dispensing"}};
    // Every value other than 1 and 2 takes the third pair of captions.
    int k = which == 1 ? 0 : which == 2 ? 1 : 2;
    Label12[0].SetCaption(kContact[k][0]);
    Label12[1].SetCaption(kContact[k][1]);
  }
  // The text arrives in the shared TextStoreResult, which the next read uses again, so a copy is
  // returned.
  auto caption = [&](int16_t rec) {
    int16_t mode = 1, set = 0;
    vbdat::TextStoreFile(mode, rec, set);
    return vb.TextStoreResult;
  };
  SetCaption(caption(601));
  // In these tables the first number is the text record and the second the index of the control.
  static const std::pair<int, int> kLabel11[] = {{602, 12}, {603, 11}, {604, 10}, {605, 8}, {606, 9}, {609, 13}};
  for (auto [rec, i] : kLabel11) Label11[i].SetCaption(caption(static_cast<int16_t>(rec)));
  Label9[0].SetCaption(caption(607));
  Label9[1].SetCaption(caption(608));
  static const std::pair<int, int> kCommand2[] = {{610, 1}, {611, 8}, {613, 5}, {614, 3}, {618, 2}, {622, 6}, {623, 0}, {624, 4}};
  for (auto [rec, i] : kCommand2) Command2[i].SetCaption(caption(static_cast<int16_t>(rec)));
  static const std::pair<int, int> kCommand3[] = {{612, 2}, {615, 5}, {616, 4}, {617, 3}, {619, 13},
                                                  {620, 1}, {621, 8}, {639, 9}, {643, 0}};
  for (auto [rec, i] : kCommand3) Command3[i].SetCaption(caption(static_cast<int16_t>(rec)));
  for (int i = 0; i <= 13; ++i) Command4[i].SetCaption(caption(static_cast<int16_t>(625 + i)));
  // Records jump from 638 to 640 here because 639 belongs to Command3[9] above.
  for (int i = 14; i <= 16; ++i) Command4[i].SetCaption(caption(static_cast<int16_t>(640 + i - 14)));
}
