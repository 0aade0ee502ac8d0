// PP08: automatic draining. Per balance a sequence prepares the balance (clear, carriage to
// the loading X, tray lowered, cup put on, carriage to the holder Y, tray raised) and then
// drips every chosen bottle once for the chosen time, weighs what came out, colours the
// bottle's cell by the flow and stamps its last use; the flush mode opens the selected water
// pipes again and again for a set total time.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"

class PP08 : public forms::Form {
 public:
  PP08();

  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 2};  // drain, End, flush
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 3};              // bottle ranges
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 119};            // bottle cells
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 119};            // results
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 13};             // balance displays
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 13};             // drip times
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 13};             // batch sizes
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 1};              // balance names
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 1};              // "TO"
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 8};              // pipes, seconds left
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 5};              // flush times
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 1};            // all on / all off
  forms::Timer Timer1{this, "Timer1"};

  void Layout();
  void Form_Load();
  void Form_Activate();
  void pvbvb();
  void Command1_Click(int index);
  void Label1_Click(int index);
  void Label10_Click(int index);
  void p5p9(int16_t s);
  void Label4_Click(int index);
  void Label5_Click(int index);
  void Label9_Click(int index);
  void Label6_Click(int index);
  void Label8_Click(int index);
  void ppaagg();
  void GOGOGO(int16_t b);
  void PTTBB(int16_t b);
  void Timer1_Timer();
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& code, int shift);
  void Text1_KeyPress(int index, int& key);
  void Text1_LostFocus(int index);

  std::array<float, 101> DrainTable{};
  float DripTime = 0;
  int16_t BatchSize = 0;
  int16_t FlushSeconds = 0;
  int16_t RunMode = 0;
  float FlushStart = 0;
  float LastFlushCycle = 0;
  std::array<int16_t, 8> PipeSelected{};
  std::array<int16_t, 121> BottleSkipped{};
  std::array<int16_t, 2> BalanceMark{};
  std::string PreviousText;

 private:
  void EndForm();
  void Status(int16_t b, int16_t code);
};
