// QZ06B: the weighing station's main screen "配方傳送計量程式": the job queue in pages of 60, the
// selected job's recipe with the stock solution and grams chosen per line, the bottles at the
// station's 15 positions, the live weight and the prompt line. Its Timer1 runs the metering
// cycle AADDPP, its Timer2 the abort sequence.
#pragma once
#include <array>
#include <deque>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/forms/forms.h"

struct QZ06B : forms::Form {
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 50};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 19};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 14};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 15};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 14};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 14};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 14};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 14};
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 14};
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 14};
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 15};
  forms::ControlArray<forms::Label> Label11{this, "Label11", 0, 14};
  forms::ControlArray<forms::Label> Label12{this, "Label12", 0, 14};
  forms::ControlArray<forms::Label> Label13{this, "Label13", 0, 14};
  forms::ControlArray<forms::Label> Label17{this, "Label17", 0, 14};
  forms::ControlArray<forms::Label> Label14{this, "Label14", 0, 59};
  forms::ControlArray<forms::Label> Label18{this, "Label18", 0, 59};
  forms::ControlArray<forms::Label> Label15{this, "Label15", 0, 8};
  forms::ControlArray<forms::Label> Label16{this, "Label16", 0, 13};
  forms::ControlArray<forms::Label> Label19{this, "Label19", 0, 20};
  forms::ControlArray<forms::Label> Label20{this, "Label20", 0, 10};
  forms::ControlArray<forms::Label> Label21{this, "Label21", 0, 2};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 10};
  forms::ControlArray<forms::CommandButton> Command2{this, "Command2", 0, 1};
  forms::Timer Timer1{this, "Timer1"};
  forms::Timer Timer2{this, "Timer2"};
  // The state of the controller line in words (empty while it answers).
  forms::Label LineState{this, "LineState"};

  // --- form state -----------------------------------------------------------------------
  int16_t CycleState = 0;
  int16_t QueuePage = 0;
  int16_t QueueRow = 0;
  int32_t SelectedRecord = 0;
  int16_t PageStepBusy = 0;
  int16_t SelectedLayout = 1;
  int16_t SelectedLayoutButton = 0;
  int16_t DeleteArm = 0;
  int16_t CalcMode = 0;
  int16_t PlacedWeightToggle = 0;
  int16_t StirStopToggle = 0;
  int16_t CyclePaused = 0;
  int16_t FirstActivateDone = 0;
  // True while the activation runs: what it calls takes no pending window events then.
  bool InActivation = false;
  // True while a box's LostFocus runs. The focus leaves a box as a click on another control
  // is delivered, before that control has seen the press: a yield then would hand it the
  // click's release first, and the click would be lost.
  bool InLostFocus = false;
  std::array<float, 4> CycleRecord{};
  // Cycle (AADDPP).
  float CycleStamp = 0;
  float ReferenceWeight = 0;
  float LineRemaining = 0;
  int16_t CurrentLine = 1;
  std::array<float, 16> LineTarget{};
  std::array<float, 16> LineWeighed{};
  std::array<int16_t, 16> LineBottle{};
  int16_t BottlePosition = 0;
  std::array<int16_t, 8> DeviationCounts{};
  int16_t AbortState = 0;
  float AbortStamp = 0;
  int16_t AbortFromState = 0;  // the cycle's state when it was aborted
  // The job code of the job last shown (printa stores amounts only into that job).
  std::string ShownJobCode;
  // Grams the line under way (CurrentLine) has had so far in its weighing, recorded with the
  // lines before it as each pulse is given.
  float LineInProgress = 0;
  // A write of the weighed amounts failed: told once, kept, written again until it holds.
  bool WritePending = false;
  bool WriteFailTold = false;
  float WriteTriedAt = 0;

  QZ06B();

  void Form_Load();
  void Form_Activate();
  void Command1_Click(int index);
  void Command2_Click(int index);
  void Label1_Click(int index);
  void Label14_Click(int index);
  void Label15_Click(int index);
  void Label19_Click(int index);
  void Label20_Click(int index);
  void Label21_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& keyCode, int shift);
  void Text1_KeyPress(int index, int& key);
  void Text1_LostFocus(int index);
  void Timer1_Timer();
  void Timer2_Timer();

  void PUTGET(int16_t mode);
  // Stock choice and amounts (recipe grid).
  void KZPCCC();
  void printa(int16_t mode, int32_t record);
  void dd111(int16_t mode, float& remainder);
  // Before each pulse of a line: the grams it has had so far are recorded, and the balance
  // reading they stand at is noted in the pulse note, so that a pulse cut by a kill of the
  // program is counted from the balance when the job is taken up again.
  void LineBeforePulse(float gained, float balance);
  // The job taken up again: a pulse noted for one of its lines, or the goods pour noted, is
  // counted from the balance.
  void CountNotedPulse();
  void DropPulseNote();
  // Notes a pour under way: line 1..15 of the recipe, or 0 for the goods, with the grams it had
  // before and the balance reading they stand at.
  bool NotePour(int line, float grams, float balance);
  // As the goods pour begins: the goods are noted from the pour's tare on, as a line's dose is.
  void GoodsBeforePour(float gained, float balance);
  // Goods in the cup from a goods pour cut short (counted from the balance when the job was
  // taken up again): the goods step asks only for the rest.
  float GoodsSoFar = 0;
  // The goods weighed into the cup of job SelectedRecord are noted (NoteGoods) until the job
  // is done; GoodsInTheCup gives their grams when the job shown has them in its cup already
  // (noted, or a line weighed, which comes after them): its goods step is not run again.
  // `whole` false: goods short of what the job asks for (a pour cut short), of which the goods
  // step asks for the rest (GoodsSoFar).
  void NoteGoods(float grams, bool whole = true);
  bool GoodsInTheCup(float& grams);
  void DropGoodsNote();
  // Every line of job `record` to weigh holds its grams in the queue.
  bool JobWeighed(int32_t record);
  // A fault told from the cycle: in the prompt's status line at once and in a box shown from
  // the event loop's outermost level, so that the cycle and the writes retried on their
  // schedule go on while the box waits for its OK.
  void Tell(const std::string& words, bool write = false);
  // The words of the faults told there that name a job and weights, and each at its longest
  // (the status line is sized from those).
  static std::string GoodsNotNotedWords(const std::string& job);
  static std::string GoodsNotCountedWords(const std::string& job, double shown, double before);
  static std::string LastPulseNotCountedWords(int line, const std::string& job, double shown, double before, double recorded);
  static std::vector<std::string> FaultWordsAtTheirLongest();
  forms::Label FaultState{this, "FaultState"};
  bool FaultIsWrite = false;  // the fault told is a failed write: its words go once it is written
  forms::Timer BoxTimer{this, "BoxTimer"};
  // Bottle positions.
  void P1515();
  void P1515B(int16_t& missing, int16_t& lines);
  void pj333B();
  // The cycle.
  void AADDPP();
  void PP7777();

  // The prompt line shows PromptTable(n).
  void Prompt(int n);

 private:
  void Layout();
  void ComputeRecipe(const std::array<int16_t, 16>& tries, int& largest);
  void ShowLiquidToAdd(float bath, float goods, float total);
  void OpenDialog(std::initializer_list<std::pair<int, float>> values);
  void SetGateButtons(bool on);
  int firstTextBox_ = 0;
  forms::LaterBoxes boxes_{BoxTimer};
  void ShowBoxes();
};

namespace gantl {
// The program's main screen.
QZ06B& MainScreen();
void ResetMainScreen();
}  // namespace gantl
