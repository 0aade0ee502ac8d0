// The serial-port tester fenwold: the start window comppp and its three tester windows, the
// command tester mosk600, the receive monitor mosk600b and the receive log mosk600c. Each
// tester window owns one serial port, set from its line-settings panel.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/forms/forms.h"
#include "platform/serial/serial.h"

namespace fenwold {

// What the three tester windows share: the line-settings panel, opening and closing the port,
// the 30 ms poll, the collection of a burst and the two-press end.
class TesterWindow : public forms::Form {
 public:
  TesterWindow(std::string name, int ports);

  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 1};    // data bits
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 1};    // parity
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 5};    // baud
  forms::ControlArray<forms::Label> Label4;                          // port
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 11};   // quiet time
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 0};    // settings applied
  forms::Timer Timer1{this, "Timer1"};
  serial::Port MSComm1;

  int16_t PortNumber = 1;
  std::string BaudText = "19200", ParityText = "N", DataBitsText = "8";
  float QuietTime = 0.5f;
  int16_t PortFailed = 0;
  int16_t EndState = 0;
  int16_t SettingsHold = 0;

  void PAMSS();
  void endpp();
  // A click on index i of settings row `row` (1 data bits .. 5 quiet time).
  void Choose(int row, int i);
  // "end": the first press arms, a press once the box turned red closes the window.
  void EndPress();
  std::string LineSettings() const { return BaudText + "," + ParityText + "," + DataBitsText + ",1"; }

 protected:
  // The box painted red while the port failed, and the one while the end is armed.
  virtual forms::Control* FailureBox() = 0;
  virtual forms::Control* EndBox() = 0;
  // The window's own work on a poll tick once the end handling is done.
  virtual void Poll() = 0;
  // The line-settings panel as a titled group (with the quiet-time row where the window has one).
  forms::lay::Node SettingsPanel(bool quietTime);
  // Collects text until the line has been quiet for QuietTime (or, with `limit`, until that
  // many characters are waiting); the screen keeps running meanwhile.
  std::string CollectBurst(int limit);
  void PaintRow(forms::ControlArray<forms::Label>& row, int chosen);

 private:
  void Tick();
};

class mosk600 : public TesterWindow {
 public:
  mosk600();
  void Layout();
  forms::TextBox Text2{this, "Text2"};   // command
  forms::TextBox Text1{this, "Text1"};   // reply
  forms::ControlArray<forms::TextBox> Text3{this, "Text3", 0, 19};   // preset names
  forms::ControlArray<forms::TextBox> Text4{this, "Text4", 0, 19};   // preset commands
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 19};   // rows
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 29};   // pages
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 4};    // framing
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 5};

  int16_t FramingSwitch = 0, FramingMode = 2, ChecksumOffset = 2, CurrentPage = 1;
  // The row chosen last; kept over closing and opening the window in one run of the program.
  static int16_t CurrentRow;

  // The frame of a command text as it goes on the line, without the CR that follows it.
  static std::string Frame(const std::string& text, int framingSwitch, int mode, int offset);
  void ppkaa();
  void Label7_Click(int i);
  void Label8_Click(int i);
  void Label9_Click(int i);
  void Command1_Click(int i);
  void Form_Activate();

 protected:
  forms::Control* FailureBox() override { return &Text2; }
  forms::Control* EndBox() override { return &Text1; }
  void Poll() override;

 private:
  void StoreFailed();
};

class mosk600b : public TesterWindow {
 public:
  mosk600b();
  void Layout();
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 10};    // frame rows
  forms::ControlArray<forms::TextBox> Text2{this, "Text2", 0, 10};    // send lines
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 23};    // frame length
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 5};   // display start
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 23};    // characters
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 23};    // codes
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", {3}};

  int16_t L = 17, K = 1;
  // The frame row the next frame goes into; kept over closing and opening the window.
  static int16_t NextRow;

  void Label7_Click(int i);
  void Label10_Click(int i);
  void Form_Activate();
  void Text2_LostFocus(int i);

 protected:
  forms::Control* FailureBox() override { return &Text2[0]; }
  forms::Control* EndBox() override { return &Text1[0]; }
  void Poll() override;
};

class mosk600c : public TesterWindow {
 public:
  mosk600c();
  void Layout();
  forms::TextBox Text1{this, "Text1"};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", {0, 3}};
  std::string LogText;
  void Form_Activate();

 protected:
  forms::Control* FailureBox() override { return nullptr; }
  forms::Control* EndBox() override { return &Text1; }
  void Poll() override;
};

class comppp : public forms::Form {
 public:
  comppp();
  void Layout();
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 3};
  std::unique_ptr<mosk600> Tester;
  std::unique_ptr<mosk600b> Monitor;
  std::unique_ptr<mosk600c> Log;
  void Label1_Click(int i);
};

}  // namespace fenwold
