// qzprint: the job list. Every 2.5 s it rebuilds the last job of each of the fifteen
// positions (recipe code, delivery-hole row, hole and name, start stamp, running order and
// start time), the grid of the stations still pending in each open job, and six columns, one
// per station group, of the stations of the pending delivery-queue records, oldest first. A
// click on a position shows its job rows and its queue record of the chosen group; with "DEL"
// armed it closes the position's last job, or (on a count cell) deletes its job file. An open
// job whose rows are all within the limits is finished here.
#pragma once
#include <array>
#include <cstdint>

#include "platform/forms/forms.h"

struct qzprint : forms::Form {
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 14};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 20};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 14};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 14};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 14};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 14};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 14};
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 14};
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 14};
  forms::ControlArray<forms::Label> Label11{this, "Label11", 0, 14};
  forms::ControlArray<forms::Label> Label24{this, "Label24", 0, 14};
  forms::ControlArray<forms::Label> Label21{this, "Label21", 0, 5};
  forms::ControlArray<forms::Label> Label22{this, "Label22", 0, 14};
  forms::ControlArray<forms::Label> Label23{this, "Label23"};  // 0..179 grid, 210..341 group columns
  forms::ControlArray<forms::Label> Label12{this, "Label12", 0, 11};
  forms::ControlArray<forms::Label> Label13{this, "Label13", 0, 11};
  forms::ControlArray<forms::Label> Label14{this, "Label14", 0, 23};
  forms::ControlArray<forms::Label> Label15{this, "Label15", 0, 23};
  forms::ControlArray<forms::Label> Label16{this, "Label16", 0, 30};
  forms::ControlArray<forms::Label> Label17{this, "Label17", 0, 11};
  forms::ControlArray<forms::Label> Label18{this, "Label18", 0, 11};
  forms::ControlArray<forms::Label> Label19{this, "Label19", 0, 11};
  forms::ControlArray<forms::Label> Label20{this, "Label20", 0, 11};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 0};
  forms::Timer Timer1{this, "Timer1"};

  int16_t DeleteMode = 0;
  float LastRefresh = 0;
  int16_t SelectedPosition = 0;
  int16_t SelectedGroup = 1;
  std::array<float, 16> RunningStartTimes{};

  qzprint();
  void Form_Load();
  void Timer1_Timer();
  void print3();
  void PRINTS(int16_t mode);
  void print4();
  void print2(int16_t position);
  void PRINT5(int16_t position, int16_t group);
  void Command1_Click(int index);
  void Label1_Click(int index);
  void Label2_Click(int index);
  void Label21_Click(int index);
  void Label24_Click(int index);

 private:
  void Place();
  void ShowCounts();
};

namespace lundr {
qzprint& JobList();
bool JobListMade();
void ResetJobList();
}  // namespace lundr
