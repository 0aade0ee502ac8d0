// KELVG: teaching the places the carriage stations travel to: pages of 40 bottle places of
// "BBXYZ.111" .. ".333" and the fixed positions, records 321-381 of "BBXYZ.222". Jogs the
// station's axes, tries gripper and lift, sends the station to a point and runs a take or put.
// The stirrers stand while it is open. kelv's window has eight pages, the kind and station
// choice, its own jog steps and no points after record 376.
#pragma once
#include "platform/forms/forms.h"

struct KELVG : forms::Form {
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 39};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 306};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 7};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 10, 108};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 1};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 15};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 11};
  forms::ControlArray<forms::CommandButton> Command3{this, "Command3", 0, 3};
  forms::ControlArray<forms::CommandButton> Command2{this, "Command2", 0, 1};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", {0, 1, 2, 3, 5, 6, 11}};
  forms::Timer Timer1{this, "Timer1"};

  KELVG();
  void Form_Load();
  void Form_Unload(int& cancel);
  void SelectFile(int file);
  void ShowPage(int k);
  void SelectPosition(int code, int station);
  void kxxyyk();
  void xxyyppss();
  void printsss(int mode);
  void Jog(int button);
  void Test(int index);
  void Run();
  void Travel(int button);
  void SavePage();
  void Text1_LostFocus(int index);
  void Command1_Click(int index);

  // kelv chooses the kind of place (1 stock-solution bottles, 2 powder bottles, 3 other) and
  // the station; File follows from them.
  void SelectKind(int kind);
  void SelectStation(int p);
  void SelectStep(int i);

  int File = 1, Station = 1, PositionCode = 0, Choice = 1, Step = 256, Page = 0, Kind = 1;

 private:
  void Layout();
  void Stirrers(int16_t value);
  void PaintPositions(forms::Label* chosen);
  void EnableSaves();
};
