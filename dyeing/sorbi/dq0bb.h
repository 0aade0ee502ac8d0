// dq0bb: sorbi's main screen and start-up form: one panel per pot (temperatures, program curve,
// 24 cup positions with their remaining minutes, counts, output), a centre panel with the
// carriage-set states, the inputs, the clock and the operator's arming labels. Timer1 (50 ms)
// runs the start-up sequence and then the pot run cycle; Timer2 the resume after "恢復".
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/forms/forms.h"

struct dq0bb : forms::Form {
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 191};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 7};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 7};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 27};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 7};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 7};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 7};
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 7};
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 7};
  forms::ControlArray<forms::PictureBox> Picture1{this, "Picture1", 0, 7};
  forms::ControlArray<forms::Label> Label12{this, "Label12", 0, 63};
  forms::ControlArray<forms::Label> Label14{this, "Label14", 0, 4};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", {0, 1, 2, 3, 7}};
  forms::Timer Timer1{this, "Timer1"};
  forms::Timer Timer2{this, "Timer2"};
  // What the machine or the disk did not do, in words, while it lasts.
  forms::Label StatusLine{this, "StatusLine"};

  dq0bb();

  // What the status line tells: the port whose controller does not answer (0: it answers), the
  // drives whose position is not known, the pots whose run history, temperature log or run state
  // did not reach the disk, the pots whose run "恢復" can resume and those whose snapshot was too
  // old to be resumed.
  struct StatusFacts {
    int silentPort = 0;
    std::vector<int> unknownDrives, archive, logs, snapshots, resumable, old;
  };
  // The status line's words for these facts, one line each.
  static std::string StatusWords(const StatusFacts& f);

  void Form_Load();
  void Form_Activate();
  void Command1_Click(int index);
  void Label14_Click(int index);
  void Label4_Click(int index);
  void Label2_Click(int index);
  void Label1_Click(int index);
  void Label3_Click(int index);
  void Label5_Click(int index);
  void Label6_Click(int index);
  void Label8_Click(int index);
  void Label9_Click(int index);
  void Label12_Click(int index);
  void Timer1_Timer();
  void Timer2_Timer();

  // The pot run cycle's helpers.
  void get0816(int16_t& work);
  void inputto();
  void stosa(int16_t& work);
  void movbt12(int16_t& set);
  void kk555(int16_t mode);
  void LINEP(int16_t pot);
  void LINEPb(int16_t pot, int16_t mode);
  void in8888(int16_t& pot);

  // Form state.
  int StartupState = 0;
  double StartupStepTime = 0;
  int PositionKind = 0;
  int AbortArmed = 0, ClearArmed = 0, PutInArmed = 0, EmptyOutArmed = 0, EndArmed = 0;
  int EmptyOutPot = 0;
  std::array<float, 3> ResumeRequest{};
  std::array<float, 41> PotLoadSteps{};
  bool Activated = false;
  // Per pot, what the status line tells of its snapshot after a start: 1 a run that "恢復" can
  // resume, 2 a snapshot too old to be resumed; 0 nothing.
  std::array<int, 9> ResumeNote{};
  // The words the status line was last given.
  std::string StatusShown;
  // Log records already drawn on each pot's curve.
  std::array<int, 9> DrawnLog{};

 private:
  void Layout();
  // The centre panel in the free bottom cell of the panels of `pots` pots (the left column's
  // with one or two pots, the middle column's with more), the panels of the pots the machine
  // does not have hidden.
  void PlaceCentre(int pots);
  void StartupStep();
  void RunningTick();
  void PotStep(int p);
  void DrawCurveFrame(int p);
  void ShowStatus();
  // The label that arms the put-in, the clear, the kind selection: back to the unarmed look.
  void ClearKinds(int last = 3);
};

namespace sorbi {

// The one main screen of the program.
dq0bb& MainScreen();
bool MainScreenMade();
void ResetMainScreen();

}  // namespace sorbi
