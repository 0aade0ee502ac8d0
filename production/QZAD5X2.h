// QZAD5X2: the production machine's main screen. Its load starts the program: the data
// folders, the data folder and line number, the hidden controller window PLCINPUT with its
// 30 ms machine cycle, the delivery sequence screen (minimised) and the initial machine state,
// paused. It shows a recipe of the month with its metering state, builds the job panel from
// the lines still to meter and writes it as the metering job of a position; a 20 ms refresh
// mirrors the machine tables (axes, balances, tanks, outputs, buckets, sequences, the job of
// each position), and its small labels are the operator's switches, choices and requests.
// It only sets command blocks and tables; the machine cycle carries them out.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <tuple>
#include <string>

#include "platform/forms/forms.h"

struct QZAD5X2 : forms::Form {
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13}};
  forms::ControlArray<forms::Label> Label1{this, "Label1", {0, 6, 7, 9, 10, 11, 17, 21, 22, 23, 24, 25, 26, 27, 28,
                                                            29, 30, 31, 32, 55, 56, 57}};
  // Recipe lines 1..15 at index k - 1.
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 14};   // line number (mark)
  forms::ControlArray<forms::Label> Label20{this, "Label20", 0, 14}; // code (status colour)
  forms::ControlArray<forms::Label> Label21{this, "Label21", 0, 14}; // station
  forms::ControlArray<forms::Label> Label22{this, "Label22", 0, 14}; // target
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 14};   // metered
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 14};   // deviation %
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 14};   // kind letter
  forms::ControlArray<forms::Label> Label11{this, "Label11", 0, 14}; // second mark
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 14};   // station value
  forms::ControlArray<forms::Label> Label18{this, "Label18", 0, 7};  // recipe header
  // Job panel rows 1..12 at index k - 1.
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 11};
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 11};
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 11};
  forms::ControlArray<forms::Label> Label12{this, "Label12", 0, 11};
  forms::ControlArray<forms::Label> Label13{this, "Label13", 0, 11};
  forms::ControlArray<forms::Label> Label14{this, "Label14", 0, 11};
  forms::ControlArray<forms::Label> Label15{this, "Label15", 0, 11};
  forms::ControlArray<forms::Label> Label16{this, "Label16", 0, 11};
  // Job positions 1..15: number, job code, delivery-hole list row of the job.
  forms::ControlArray<forms::Label> Label17{this, "Label17", 0, 14};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 14};
  forms::ControlArray<forms::Label> Label23{this, "Label23", 0, 14};
  // Switches and choices; 3: the controller's port ("-" without a link); 9: the link indicator.
  forms::ControlArray<forms::Label> Label19{this, "Label19", 0, 12};
  // Under the switches, in words: no controller port found, or a controller that does not answer.
  forms::Label LineLabel{this, "LineLabel"};
  // Delivery-hole list rows 1..128: row number, name, hole number.
  forms::ControlArray<forms::Label> Label24{this, "Label24", 0, 127};
  forms::ControlArray<forms::Label> Label25{this, "Label25", 0, 127};
  forms::ControlArray<forms::Label> Label26{this, "Label26", 0, 127};
  forms::ControlArray<forms::Label> Label27{this, "Label27", 0, 2};
  forms::ControlArray<forms::Label> Label28{this, "Label28", {0, 1, 2, 3, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                                              20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34,
                                                              35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49,
                                                              50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64,
                                                              65, 66, 67, 68, 69, 70, 71, 72, 73}};
  forms::ControlArray<forms::Label> Label29{this, "Label29", 0, 5};
  forms::Timer Timer1{this, "Timer1"};

  // --- form state ---------------------------------------------------------------------------
  int32_t StoredLeft = 0, StoredTop = 0;
  int16_t ActivatedOnce = 0;
  int16_t SelectedListRow = 0;
  int16_t DeleteMode = 0;
  int16_t AssignMode = 0;
  int32_t ShownRecipeRow = 0;
  std::string ShownRecipeMonth;
  std::string KindFilter;
  std::array<int16_t, 16> LineStatus{}, LineMark{}, LineStation{};
  // The recipe's own values of each line (the panel and the job take these, not the captions).
  std::array<float, 16> LineTargets{}, LineActuals{}, LineValues{};
  std::array<int16_t, 13> PanelLines{};
  std::array<float, 13> ConflictResult{};
  float LastJobRefresh = 0;
  // Job state of position p at element p (0 = no readable job; else the job's finish flag).
  std::array<int16_t, 16> PositionJobStates{};
  float PulseSeconds = 0;
  int16_t EndEnabled = 0, AutoAssign = 0, BucketStirChoice = 0, BucketRunChoice = 0;
  int16_t WashMode = 0, DeliverMode = 0, WashBucket = 0, BucketWashMode = 0, BucketWashUnit = 0;

  QZAD5X2();
  void Form_Load();
  void Form_Activate();
  void Command1_Click(int index);
  void Timer1_Timer();
  // The link indicator from PlcWordBuffer element 0.
  void ShowLink();
  // Window position in config store 78 row 1: mode 0 restores it, any other saves it.
  void getput(int mode, int16_t row = 1);
  void to15auto(int16_t& pipe, int16_t hole);

  // Recipe display and metering start.
  void PRINTS(int32_t row);
  void PRINTS2();
  void CLSSS();
  void add12(int index);
  void ToCommand();
  void tototo();
  void PUT12(int16_t mode, int16_t position);
  void print2(int16_t position);

  // Live status.
  void pvbvb();
  void pprint1();

  // Operator controls.
  void Label1_Click(int index);
  void Label2_Click(int index);
  void Label8_Click(int index);
  void Label17_Click(int index);
  void Label19_Click(int index);
  void Label23_Click(int index);
  void Label24_Click(int index);
  void Label27_Click(int index);
  void Label28_Click(int index);
  void Label29_Click(int index);

 private:
  void Put(forms::Label& l, double value, const char* mask);
  std::map<const forms::Label*, std::tuple<double, const char*, std::string>> shown_;
  void Place();
  // Shows the delivery-hole list columns that fit the window's width.
  void PlaceHoleList();
  void ClearPanel();
  void ClearLines();
};

// The program's one main screen (namespaced: other machine programs have their own).
namespace lundr {
QZAD5X2& MainScreen();
bool MainScreenMade();
void ResetMainScreen();
}  // namespace lundr
