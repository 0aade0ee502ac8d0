// pp10: the console's stock-solution screen. The operator picks a stock bottle, enters the cup
// capacity and the concentrations, weighs the raw material into a cup on balance 1 by hand, and
// the screen fills the cup with cold and hot water through pipes 127 and 128 and tops it up
// through pipe 126 until the solution has its total weight; the preparation is then recorded in
// the bottle's StockSolutionRecord. The screen acts on the machine only through the shared
// tables (balance 1, water-pipe slots of DripCommandTable, CommandSlot, the D3150 key request).
// It also opens the label form pp10b and the list form pp10c and copies both stock-solution
// tables to the station shares (COPYSSS).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/forms.h"

class pp10b;
class pp10c;

class pp10 : public forms::Form {
 public:
  pp10();
  ~pp10() override;

  // --- controls ----------------------------------------------------------------------
  // 0 END, 1 cancel, 2 zero, 3 dispense dye, 4 add water, 5 labels, 6 list, 7 COPY.
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 7};
  // 0 cup capacity, 1 mother-liquor %, 2 preparation %, 3 cold water %, 4 hot water %,
  // 5 dye code, 6 password, 7 manual powder weight.
  forms::ControlArray<forms::TextBox> Text2{this, "Text2", 0, 7};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 139};   // bottle grid
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 11};    // grid pages
  forms::ControlArray<forms::Label> Label13{this, "Label13", 0, 1};   // data sets
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 1};     // emergency stop, in use
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 0};     // HAC g/l, HAC to add
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 29};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 3};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 5};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 5};
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 22};    // recent: bottle
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 22};  // minutes
  forms::ControlArray<forms::Label> Label11{this, "Label11", 0, 22};  // seconds
  forms::ControlArray<forms::Label> Label12{this, "Label12", 0, 22};  // powder flag
  forms::PictureBox Picture1{this, "Picture1"};
  forms::Timer Timer1{this, "Timer1"};

  // --- form state --------------------------------------------------------------------
  int16_t PreparationState = 0;
  int16_t SelectedBottle = 0;
  int16_t SelectedCell = 0;
  int16_t FormReady = 0;
  int16_t RunActive = 0;
  int16_t NearFullWarned = 0;
  float StepStamp = 0;
  float TargetWeight = 0;
  float CupCapacity = 0;
  float PlannedPowder = 0;
  float BaseWaterTime = 0;
  float BaseWaterWeight = 0;
  float CupGross = 0;
  float PowderWeight = 0;
  float HacTargetTotal = 0;
  float HacTolerance = 0;
  std::array<float, 11> HacReadings{};   // 1..10
  int16_t HacReadingIndex = 0;
  float HacSteadySince = 0;              // when the added HAC first reached its target; 0 = not yet
  float PipeFactor = 0;
  int16_t TopUpCount = 0;
  float LastTopUp = 0;
  float FinishGross = 0;
  int16_t OutOfTolerance = 0;
  std::array<int16_t, 24> RecentBottles{};     // 1..23
  std::array<float, 24> RecentStamps{};
  std::array<int16_t, 24> RecentPowderFlags{};
  int16_t BlinkPhase = 0;
  float BlinkStamp = 0;

  // Seconds the balance may take to give a stable reading once the hand-added auxiliary first
  // reached its target; after that the run ends without water.
  static constexpr float kHacSteadyTimeout = 30;
  // Network names of the six station computers (labels 17, 20, 21, 22, 23, 25).
  static const std::array<const char*, 6> kStationComputers;
  static constexpr std::array<int, 6> kStationLabels{17, 20, 21, 22, 23, 25};

  // --- procedures ----------------------------------------------------------------------
  void Layout();
  void Form_Load();
  void Form_Activate();
  void pvbvb();
  void Timer1_Timer();
  void pppooo();
  void autoc();
  void pp2323();
  void gggttt();
  void GOPSSS();
  void COPYSSS();

  void Command1_Click(int index);
  void Label2_Click(int index);
  void Label5_Click(int index);
  void Label7_Click(int index);
  void Label8_Click(int index);
  void Label13_Click(int index);
  void Text2_GotFocus(int index);
  void Text2_KeyDown(int index, int& keyCode, int shift);
  void Text2_KeyPress(int index, int& key);
  void Text2_LostFocus(int index);

  // The label and list forms once opened (nullptr before).
  pp10b* LabelForm() const { return labels_.get(); }
  pp10c* ListForm() const { return list_.get(); }

 private:
  void Status(int16_t code);                 // status text of a negative message code
  void StatusRecord(int16_t record);         // status text of a catalogue record
  std::vector<std::string> StatusLineWords() const;   // every text the status line can take
  void ShortAlarm();
  void LongAlarm();
  void Cancel();
  void PipeIndicatorsBlack();
  void WithdrawWater();                      // takes back water times not yet sent
  bool PasswordAccepted() const;
  bool ManualPowder(float& value) const;     // box 7 gives a manual weight
  bool ReadNet(float& net);                  // balance 1 mode 3
  void Finish(float net);
  float Current() const;
  float& Reference() const;

  std::unique_ptr<pp10b> labels_;
  std::unique_ptr<pp10c> list_;
};
