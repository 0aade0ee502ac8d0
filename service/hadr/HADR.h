// Form HADR of the device-table tool hadr: edits the 42 entries of the serial reading-device
// table, tests an entry's line settings and reading rule against the instrument (live reading),
// searches the line format (AUTO) and the port, and ends with the hand-back signal in slot 100
// for the program that started it.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"
#include "platform/serial/serial.h"

class HADR : public forms::Form {
 public:
  HADR();

  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 24};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 16};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 41};   // entries 1..42
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 5};    // baud rates of AUTO
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", {0, 1, 2, 3, 5}};
  forms::Timer Timer1{this, "Timer1"};   // live reading
  forms::Timer Timer2{this, "Timer2"};   // automatic search
  serial::Port MSComm1;

  int16_t SelectedEntry = 1, CopyMode = 0;
  std::string DisplayFormat = "######0";
  int16_t ReplyLength = 0, ValueOffset = 0, ValueLength = 0, MaxFoundPosition = 0;
  std::string SearchText;
  int16_t BaudChoice = 0, AutoStartBaud = 0, AutoRunning = 0, CandidateCount = 0;
  std::array<std::string, 65> AutoCandidates{};   // 1..64

  // Seconds a reading cycle waits for its reply before it gives up.
  static constexpr double kCycleLimit = 3.0;

  void Form_Load();
  void PUTOUT(int16_t S);
  void ppzz(int16_t& ERRR);
  void AU777();
  void N774(int16_t& KSS);
  void Timer1_Timer();
  void Timer2_Timer();
  void Label1_Click(int index);
  void Label2_Click(int index);
  void Label3_Click(int index);
  void Command1_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_KeyPress(int index, int& key);
  void Text1_KeyDown(int index, int& code, int shift);
  void Text1_LostFocus(int index);

  // The installation's codes (config/hadr.txt).
  static std::string TableAccessCode();
  static std::string TechnicianCode();

 private:
  bool CodeTyped() const;
  void ShowEmpty();
  void StopLine();
  void EndSteps();
  void Reopen();
  void FinishAuto();
  // One reading cycle: whether one is waiting for its reply, since when.
  bool cycleWaiting_ = false;
  double cycleStart_ = 0;
  int cyclesDone_ = 0;
  // The automatic search's place.
  int candidate_ = 0, stepsAtBaud_ = 0, cyclesAtStep_ = 0;
  double lastStep_ = 0;
  bool autoStarted_ = false, ended_ = false;
};
