// PP01: the console's main screen. It lives for the whole run: its load opens the ports and
// loads the machine parameters, its activation runs the machine's start-up sequence, and its
// timer Timer1 is the 30 ms main cycle, the only code that talks to the controller. The
// cycle reads the balances, sends the pending machine command and runs the register
// exchange of carriages, drips, trays and the water register. The screen also carries the
// operator's manual controls (axis targets, trays, positions, drip times, relays, stirring).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "common/controllerframe.h"
#include "platform/forms/forms.h"
#include "platform/serial/serial.h"

class PP01 : public forms::Form {
 public:
  PP01();
  ~PP01() override;

  // --- controls ----------------------------------------------------------------------
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 3};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 3};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 3};
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 32};
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 4};
  forms::ControlArray<forms::Label> Label13{this, "Label13", 0, 1};
  forms::ControlArray<forms::Label> Label14{this, "Label14", 0, 6};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 140};
  forms::ControlArray<forms::Label> Label7{this, "Label7", {0, 5, 6, 7, 8, 9, 10, 11}};
  forms::ControlArray<forms::TextBox> Text2{this, "Text2", {3, 6}};
  forms::ControlArray<forms::TextBox> Text3{this, "Text3", 0, 1};
  forms::ControlArray<forms::Label> Label15{this, "Label15", 0, 13};
  forms::ControlArray<forms::CommandButton> Command4{this, "Command4", 0, 16};
  forms::ControlArray<forms::Label> Label11{this, "Label11", 0, 13};
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 1};
  forms::Label Label16{this, "Label16"};
  forms::ControlArray<forms::CommandButton> Command3{this, "Command3", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13}};
  forms::ControlArray<forms::CommandButton> Command2{this, "Command2", 0, 8};
  forms::ControlArray<forms::Label> Label12{this, "Label12", 0, 1};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 20};   // lift state of trays 1..7
  forms::ControlArray<forms::Label> Label5{this, "Label5", {0, 1, 2, 3, 8, 9}};  // weights, cups
  // Axis panels, per axis a = 1..4 at 6(a-1): +0 position, +1 travel limit, +2 distance,
  // +3 speed, +4 deceleration, +5 start speed.
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 23};
  // Per axis a at a-1: travelled distance; at 4 + a-1: remaining distance.
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 7};
  // Indicators of axis a at 7(a-1): +0 moving up, +1 moving down, +2..+4 origin status 0..2,
  // +5 move sent, +6 homing sent.
  forms::ControlArray<forms::Label> Label21{this, "Label21", 0, 27};
  // The controller line in words, beside the port box: empty while the controller answers.
  forms::Label LineLabel{this, "LineLabel"};
  forms::ControlArray<forms::Label> Label18{this, "Label18", 0, 1};  // balance port reopen counts
  forms::ControlArray<forms::Label> Label19{this, "Label19", 0, 1};  // pending drip time per balance
  forms::Timer Timer1{this, "Timer1"};

  // The serial controls: controller and balances 1, 2.
  serial::Port MSComm1;
  std::array<serial::Port, 2> MSComm2;

  // --- main screen state -------------------------------------------------------------
  std::array<int16_t, 4> PortUnusable{};   // 1 controller, 2 balance 1, 3 balance 2
  std::array<int16_t, 3> ZeroRequest{};    // 1, 2
  std::array<float, 3> ZeroReference{};
  float StirringStart = 0;
  std::array<int16_t, 4> PortNumber{};     // 1 controller, 2 balance 1, 3 balance 2
  std::string ControllerLineSettings;
  std::string BalanceLineSettings;
  int16_t BalanceLineLength = 17;
  int16_t BalanceWeightColumn = 4;

  // Controller line state, shown by the colour of the port box (Label7(5)): answering, failing,
  // or down. Exchanges that keep failing reopen the port (a USB adapter unplugged and plugged
  // in again gives a new device that the old handle never reaches); while it cannot be opened
  // the cycle tries again every kReopenSeconds.
  enum class LineState { Unknown, Answering, Failing, Down };
  LineState ControllerLine = LineState::Unknown;
  int16_t FailedExchanges = 0;      // exchanges in a row without an accepted reply
  double LineReopenStamp = 0;       // Timer() of the last reopen
  int16_t LineReopens = 0;          // reopens since the start
  static constexpr int kReopenAfterFailures = 3;
  static constexpr double kReopenSeconds = 2.0;
  void ShowControllerLine(LineState s);
  // The line label and the retry count, shown as the link reports them (not at the end of
  // the cycle, which a silent controller holds up for many seconds). The label tells of a
  // silent controller, else of the ports that could not be opened (PortOpenFailed).
  void ShowLineWords(bool silent);
  void ShowStatusWords();   // the lines' words, then the card printer's
  std::array<int16_t, 4> PortOpenFailed{};  // 1 controller, 2 balance 1, 3 balance 2: its last open failed
  void ShowRetryCount();
  void ReopenControllerPort();
  std::array<int16_t, 3> BalancePortFailed{};
  std::array<int16_t, 3> BalanceReopenCount{};
  // A line whose device went away (serial::kLineLost): the port stays open and the serial layer
  // opens the device again once a second until it is back. LineLost holds what the screen tells
  // (1 controller, 2 balance 1, 3 balance 2); WatchLines tells it as soon as it changes. A balance
  // port that its reader gave up on (BalancePortFailed) is tried again kReopenSeconds later.
  std::array<bool, 4> LineLost{};
  std::array<double, 3> BalanceFailedStamp{};
  void WatchLines();
  bool LineGone(int k);
  static std::string BalanceLostText(int port);
  // The words for ports that cannot be opened: their COM numbers after the words.
  static std::string PortsNotOpenText(const std::string& ports);
  std::array<int16_t, 5> PreMoveMarker{};  // per axis 1..4
  int16_t SpeedMessageShown = 0;
  std::array<int32_t, 24> PlcTable{};      // item table of the senders
  int16_t SelectedCarriage = 0;
  int16_t SelectedAxis = 0;
  float PickedTarget = 0;
  float PickedDripTime = 0;
  int16_t SleepStirring = 0;
  // The month's history count has been handed to the card printing state: after that only the
  // card printer starts move it, so a later activation never skips records not yet printed.
  bool CardPrintCountTaken = false;

  // --- window events -----------------------------------------------------------------
  void Form_Load();
  void Form_Activate();
  void Timer1_Timer();
  void Command2_Click(int index);

  // --- controller link ----------------------------------------------------------------
  // False when the controller did not take the request (no accepted reply, or the port is
  // switched off).
  bool PLCPPPb2(const std::string& command, int16_t number, int16_t items, std::string& data);
  void KPLCss(int16_t direction, int16_t items, std::span<int32_t> table, const std::string& text,
              std::string& data, int16_t width);
  void plcDDD(int32_t number, std::string& address) { controllerframe::plcDDD(number, address); }
  void plcmmm(int32_t number, std::string& address) { controllerframe::plcmmm(number, address); }
  // Reads n items from register `reg` into PlcTable[0..n-1]; writes PlcTable[0..n-1] to it.
  // Reads n items into PlcTable; false (PlcTable left as it was) when no reply was accepted.
  bool ReadRegisters(int16_t reg, int16_t n);
  bool WriteRegisters(int16_t reg, int16_t n);
  bool BitCommand(const char* command, int16_t bit);

  // --- machine commands ---------------------------------------------------------------
  void plc000();
  void p2121(int16_t mode);
  void ptsoooo();
  void uu2200();

  // --- ports and parameters -------------------------------------------------------------
  void pkhnn(int16_t mode);
  void PKSSSS();
  void pvbvb();

  // --- register exchange ----------------------------------------------------------------
  void KPLC2();
  void J777P(int16_t arg);
  void PPPKK();
  void kk0000();
  void PPPYY(int16_t arg);
  void pppyyuu();

  // --- balance line reader ----------------------------------------------------------------
  void autoc(int16_t balance);

  // --- manual controls ------------------------------------------------------------------
  void Command1_Click(int index);
  void Label1_Click(int index);
  void Label8_Click(int index);
  void Label10_Click(int index);
  void Label13_Click(int index);
  void Label14_Click(int index);
  void Label4_Click(int index);
  void Label15_Click(int index);
  void Command4_Click(int index);
  void Label11_Click(int index);
  void Label9_Click(int index);
  void Label16_Click();
  void Label7_Click(int index);
  void Command3_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& keyCode, int shift);
  void Text1_LostFocus(int index);
  void Text2_GotFocus(int index);
  void Text2_KeyDown(int index, int& keyCode, int shift);
  void Text2_LostFocus(int index);
  void Text3_GotFocus(int index);
  void Text3_KeyDown(int index, int& keyCode, int shift);
  void Text3_LostFocus(int index);

  // Where the main screen's other screens come from (the program sets the real ones; tests
  // may replace them). Each shows its screen not modal.
  struct Screens {
    std::function<void(const char* name)> show;
  } screens;

  // The link as the exchange sees it (controller port MSComm1).
  controllerframe::Link& link() { return link_; }

 private:
  // Where the controls stand (PP01_layout.cpp).
  void Layout();
  void BuildCaptions();
  void WireHandlers();
  void ShowScreen(const char* name);
  void SetPanelColor(forms::Label& l, int color) { l.SetBackColor(color); }
  std::unique_ptr<controllerframe::PortOf<serial::Port>> linkPort_;
  controllerframe::Link link_;
};
