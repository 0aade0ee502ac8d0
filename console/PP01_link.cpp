// PP01: the controller link as the main screen uses it, and the machine command service:
// the command codes of CommandSlot, the stirring times, the tray lifts with the status poll
// and the homing of all carriages after start-up.
#include <cmath>
#include <cstdlib>

#include "console/PP01.h"
#include "console/PP03.h"
#include "console/UUPPA.h"
#include "console/consolefiles.h"
#include "console/consoletables.h"
#include "platform/text/text.h"

using consoletables::Ax;
using consoletables::CommandSlot;
using consoletables::DCT;
using consoletables::MS;
using consoletables::T;

namespace {
constexpr int kBlack = 0, kGrey = 8, kLightBlue = 9, kLightRed = 12;
}

bool PP01::PLCPPPb2(const std::string& command, int16_t number, int16_t items, std::string& data) {
  if (PortUnusable[1] != 0) {
    controllerframe::PLCPPPb2(link_, command, number, items, data);  // nothing is sent
    return false;
  }
  if (controllerframe::PLCPPPb2(link_, command, number, items, data)) {
    FailedExchanges = 0;
    ShowControllerLine(LineState::Answering);
    if (LineLost[1]) WatchLines();  // the device is back
    return true;
  }
  ++FailedExchanges;
  ShowControllerLine(LineState::Failing);
  WatchLines();
  if (FailedExchanges >= kReopenAfterFailures) ReopenControllerPort();
  return false;
}

void PP01::ShowRetryCount() { Label4[140].SetCaption(text::Format(T().PlcRetryCount, "####0")); }

void PP01::ShowLineWords(bool silent) {
  // A lost line is told first (its device is gone: nothing else can be said of it), then a
  // silent controller; a controller port that cannot be opened is told as that, not as silent.
  std::string words;
  for (int k = 1; k <= 3; ++k) LineLost[k] = LineGone(k);
  if (LineLost[1]) words = controllerframe::LostLineText(PortNumber[1]);
  for (int k = 2; k <= 3; ++k)
    if (LineLost[k]) words += (words.empty() ? "" : "; ") + BalanceLostText(PortNumber[k]);
  if (words.empty() && silent && !PortOpenFailed[1]) {
    words = controllerframe::SilentLineText(PortNumber[1]);
  } else if (words.empty()) {
    for (int k = 1; k <= 3; ++k)
      if (PortOpenFailed[k]) words += " COM" + std::to_string(PortNumber[k]);
    if (!words.empty()) words = PortsNotOpenText(words);
  }
  T().LineWords = words;
  ShowStatusWords();
}

void PP01::ShowStatusWords() {
  // A card printer start that failed is told here too once the dispensing screen is closed;
  // its cards are handed over at the next start that works.
  const std::string& lines = T().LineWords;
  const std::string& cards = PP03shared::S().CardWords;
  const std::string words = lines + (!lines.empty() && !cards.empty() ? "; " : "") + cards;
  const auto colour = forms::QBColor(words.empty() ? kGrey : kLightRed);
  if (LineLabel.Caption() == words && LineLabel.BackColor() == colour) return;
  LineLabel.SetCaption(words);
  LineLabel.SetBackColor(words.empty() ? kGrey : kLightRed);
}

std::string PP01::PortsNotOpenText(const std::string& ports) { return "埠無法開啟 Cannot open" + ports; }

std::string PP01::BalanceLostText(int port) {
  return "天平線路中斷 The line to the balance on COM" + std::to_string(port) + " is lost";
}

bool PP01::LineGone(int k) {
  if (k == 1) return MSComm1.LineLost();
  return MSComm2[k - 2].LineLost() || BalancePortFailed[k - 1] != 0;
}

void PP01::WatchLines() {
  bool changed = false;
  for (int k = 1; k <= 3; ++k) changed = changed || LineGone(k) != LineLost[k];
  if (changed) ShowLineWords(link_.silent);
}

void PP01::ShowControllerLine(LineState s) {
  ControllerLine = s;
  switch (s) {
    case LineState::Answering: Label7[5].SetBackColor(kLightBlue); break;
    case LineState::Failing: Label7[5].SetBackColor(14); break;   // yellow: retrying
    case LineState::Down: Label7[5].SetBackColor(kLightRed); break;
    case LineState::Unknown: break;
  }
}

// Closes and opens the controller port again with its number and settings. When it cannot
// be opened the line is down: no exchange is sent until a later try of the cycle opens it.
void PP01::ReopenControllerPort() {
  if (PortNumber[1] <= 0) return;
  LineReopenStamp = text::Timer();
  ++LineReopens;
  FailedExchanges = 0;
  if (MSComm1.LineLost()) {
    // The device went away: the port stays open and is tried at once (and then by the serial
    // layer on its own schedule); closing it would tell a lost line as a port that cannot open.
    MSComm1.Reopen();
    ShowControllerLine(LineState::Failing);
    ShowLineWords(link_.silent);
    return;
  }
  MSComm1.SetPortOpen(false);
  bool ok = MSComm1.SetCommPort(PortNumber[1]);
  if (!ControllerLineSettings.empty()) ok = MSComm1.SetSettings(ControllerLineSettings) && ok;
  ok = MSComm1.SetPortOpen(true) && ok;
  PortUnusable[1] = ok ? 0 : 1;
  PortOpenFailed[1] = ok ? 0 : 1;
  ShowControllerLine(ok ? LineState::Failing : LineState::Down);
  ShowLineWords(link_.silent);
}

void PP01::KPLCss(int16_t direction, int16_t items, std::span<int32_t> table, const std::string& text,
                  std::string& data, int16_t width) {
  controllerframe::KPLCss(direction, items, table, text, data, width);
}

bool PP01::ReadRegisters(int16_t reg, int16_t n) {
  std::string reply;
  PLCPPPb2("51", reg, n, reply);
  // Only an accepted reply is decoded: a failed read changes no value.
  if (reply.empty()) return false;
  KPLCss(1, n, PlcTable, "", reply, 32);
  return true;
}

bool PP01::WriteRegisters(int16_t reg, int16_t n) {
  std::string data;
  KPLCss(0, n, PlcTable, "", data, 32);
  return PLCPPPb2("61", reg, n, data);
}

bool PP01::BitCommand(const char* command, int16_t bit) {
  std::string data;
  return PLCPPPb2(command, bit, 0, data);
}

// --- machine commands ------------------------------------------------------------------

void PP01::plc000() {
  auto& t = T();
  int code = static_cast<int>(CommandSlot());
  // The slot is free again before the exchanges: they let window events run, and a command
  // posted meanwhile waits in the slot for the next cycle instead of being wiped with this one.
  CommandSlot() = 0;
  auto trayLabel = [this](int tray, bool set) { Label11[tray].SetBackColor(set ? kLightBlue : kBlack); };
  auto stirring = [this](int bit, int lit, int32_t a, int32_t b, int32_t c) {
    BitCommand("70", static_cast<int16_t>(bit));
    for (int k = 10; k <= 12; ++k) Label11[k].SetBackColor(k == lit ? kLightBlue : kBlack);
    PlcTable[0] = a;
    PlcTable[1] = b;
    PlcTable[2] = c;
    WriteRegisters(7000, 3);
  };
  switch (code) {
    case 3:
      BitCommand("70", 1300);
      Label9[0].SetBackColor(kLightRed);
      Label9[1].SetBackColor(kBlack);
      break;
    case 4:
      BitCommand("71", 1300);
      Label9[0].SetBackColor(kBlack);
      Label9[1].SetBackColor(kLightBlue);
      break;
    case 7:
      if (t.AlarmRegisterValue > 0) {
        PlcTable[0] = t.AlarmRegisterValue * 100;
        WriteRegisters(130, 1);
        t.AlarmRegisterValue = 0;
      }
      PlcTable[0] = t.AlarmLength * 100;
      WriteRegisters(7006, 1);
      BitCommand("70", 1320);
      Command3[8].SetEnabled(true);
      break;
    case 8:
      if (!ReadRegisters(3152, 5)) {
        t.Register3152Values[0] = 1;  // the homing goes on with the values it had
        break;
      }
      for (int i = 1; i <= 5; ++i) {
        t.Register3152Values[i] = 0;
        if (std::abs(PlcTable[i - 1]) < 20000) t.Register3152Values[i] = static_cast<int16_t>(PlcTable[i - 1]);
      }
      t.Register3152Values[0] = 1;
      break;
    case 10:
      for (int tray = 1; tray <= 7; ++tray) {
        if (t.TrayDisabled[tray] == 1) t.TrayRelayTable[tray - 1] = 70;
        bool set = t.TrayRelayTable[tray - 1] == 71;
        BitCommand(set ? "71" : "70", static_cast<int16_t>(1300 + tray));
        trayLabel(tray, set);
      }
      break;
    case 11: case 12: case 13: case 14: case 15: case 16: case 17: {
      int tray = code - 10;
      float& relay = t.TrayRelayTable[tray - 1];
      relay = (relay == 70) ? 71 : 70;
      // A tray that parameter 88 disables stays reset.
      if (t.TrayDisabled[tray] == 1) relay = 70;
      bool set = relay == 71;
      trayLabel(tray, set);
      BitCommand(set ? "71" : "70", static_cast<int16_t>(1300 + tray));
      break;
    }
    case 18:
      for (int tray = 1; tray <= 7; ++tray) {
        bool set = t.TrayDisabled[tray] != 1;
        t.TrayRelayTable[tray - 1] = set ? 71 : 70;
        BitCommand(set ? "71" : "70", static_cast<int16_t>(1300 + tray));
        trayLabel(tray, set);
      }
      break;
    case 19:
      for (int tray = 1; tray <= 7; ++tray) {
        t.TrayRelayTable[tray - 1] = 70;
        BitCommand("70", static_cast<int16_t>(1300 + tray));
        trayLabel(tray, false);
      }
      break;
    case 20:
      stirring(1311, 10, 600, 600, 300);
      break;
    case 21:
    case 22: {
      std::string f1, f2;
      consolefiles::MachineParameter(64, f1, f2);
      double first = text::Val(text::Trim(f1)), second = text::Val(text::Trim(f2));
      if (first < 6 || first > 10) first = 7;
      if (second < 3 || second > 50) second = 10;
      int32_t a = text::CLng(first * 100), c = text::CLng(second * 100);
      stirring(code == 21 ? 1312 : 1313, code == 21 ? 11 : 12, a, a, c);
      break;
    }
    default:
      break;  // 2 and unknown codes: nothing
  }
}

void PP01::p2121(int16_t mode) {
  std::string f1, f2;
  double first, second;
  if (mode == 0) {
    consolefiles::MachineParameter(64, f1, f2);
    first = text::Val(text::Trim(f1));
    second = text::Val(text::Trim(f2));
    if (first < 3 || first > 10) first = 6;
    if (second < 3 || second > 30) second = 6;
  } else {
    consolefiles::MachineParameter(90, f1, f2);
    first = text::Val(text::Trim(f1));
    second = text::Val(text::Trim(f2));
    if (first < 6 || first > 12) first = 8;
    if (second < 60 || second > 600) second = 60;
  }
  if (first > 0 && second > 0) {
    PlcTable[0] = text::CLng(first * 100);
    PlcTable[1] = text::CLng(first * 100);
    PlcTable[2] = text::CLng(second * 100);
    WriteRegisters(7000, 3);
  }
}

void PP01::ptsoooo() {
  for (int tray = 1; tray <= 7; ++tray) {
    float& c = DCT(29 + tray);
    if (c > 0 && c < 3) {
      BitCommand("70", static_cast<int16_t>(c == 1 ? 1201 + 10 * tray : 1202 + 10 * tray));
      c = 3;
    }
  }
  PlcTable.fill(0);
  if (!ReadRegisters(3132, 12)) return;
  for (int j = 1; j <= 9; ++j) {
    int32_t v = PlcTable[j - 1];
    if (std::abs(v) < 20000 && j <= 7 && v < 3) {
      Label6[3 * j - 3].SetBackColor(kGrey);
      Label6[3 * j - 2].SetBackColor(kGrey);
      Label6[3 * j - 1].SetBackColor(kGrey);
      if (v >= 0) Label6[3 * j - 3 + v].SetBackColor(kLightRed);
    }
    DCT(77 + j) = static_cast<float>(v);
  }
  for (int k = 0; k < 2; ++k) {
    forms::Label& l = Label5[8 + k];
    bool cup = DCT(85 + k) != 0;
    l.SetCaption(cup ? "1" : "0");
    l.SetBackColor(cup ? kLightRed : kBlack);
  }
}

void PP01::uu2200() {
  auto& t = T();
  if (MS(44) == 1 || MS(44) == 9) {
    UUPPA::HomeAxis(0);
    t.HomingStep = 0;
    return;
  }
  auto buttons = [this](bool on) {
    for (int i : {1, 3, 5}) Command2[i].SetEnabled(on);
    for (int i : {1, 2, 3, 5}) Command3[i].SetEnabled(on);
  };
  if (t.HomingStep == 1) {
    buttons(false);
    t.HomingStep = 2;
  }
  if (t.HomingStep == 2) {
    if (CommandSlot() > 0) return;
    t.Register3152Values[0] = 0;
    CommandSlot() = 8;
    t.HomingStep = 3;
  }
  if (t.HomingStep == 3) {
    if (t.Register3152Values[0] == 0) return;
    t.HomingStep = 4;
  }
  if (t.HomingStep == 4) {
    UUPPA::HomeAxis(1);
    UUPPA::HomeAxis(3);
    t.HomingStep = 5;
    return;
  }
  if (t.HomingStep == 5) {
    if (Ax(1, 19) > 0 || Ax(3, 19) > 0) return;
    UUPPA::HomeAxis(2);
    UUPPA::HomeAxis(4);
    t.HomingStep = 6;
  }
  if (t.HomingStep == 6) {
    if (Ax(2, 19) < 1 && Ax(4, 19) < 1) {
      buttons(true);
      t.HomingStep = 0;
    }
  }
}
