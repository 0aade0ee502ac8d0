// lines: the editor and dispatcher of the line-order file. A recipe typed into the boxes is
// saved as a line of the order file; lines are paged through and edited; a range of lines is
// transferred into the hub's recipe store ("TO") or appended as jobs to a queue file ("TO 2").
#pragma once
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"

class lines : public forms::Form {
 public:
  lines();

  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 40};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 8};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 14};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 14};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 14};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 14};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 23};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 7};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 26};
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 6};
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 13};
  forms::Timer Timer1{this, "Timer1"};

  // ---- state ----------------------------------------------------------------------------
  int16_t LineOrderStep = 1;
  int16_t StorePage = 0, StoreRow = 0, StorePosition = 0;
  int16_t SingleVersionMode = 0;
  int16_t DeleteAfterTransfer = 1;
  int16_t LineDestination = 6;
  int16_t FirstActivationDone = 0;
  int16_t TimerPaused = 0;
  std::string RememberedText;
  // Code that enables "DEL" (installation setting "TechnicianCode").
  std::string TechnicianCode;
  static constexpr const char* kDestination6 = "c:\\roroza\\AD000.DAT";
  static constexpr const char* kGenerator = "c:\\veskexe\\quillo.exe";

  // ---- handlers and procedures ----------------------------------------------------------
  void Form_Load();
  void Form_Activate();
  void Command1_Click(int index);
  void Label1_Click(int index);
  void Label3_Click(int index);
  void Label4_Click(int index);
  void Label5_Click(int index);
  void Label6_Click(int index);
  void Label7_Click(int index);
  void Label8_Click(int index);
  void Label9_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& code, int shift);
  void Text1_KeyPress(int index, int& key);
  void Text1_LostFocus(int index);
  void Timer1_Timer();

  void printpp(int16_t mode, int16_t record);
  void LK870();
  void putaaa();
  void put11();
  void KT77();
  void pdddd() {}
  // The form's screen: titled groups of the recipe, the store selection and the transfers.
  void Layout();

 private:
  void CountRefresh(bool fromTimer);
  void ClearBoxes();
  void FillJob();
  // Moves the store selection on by one position; false when it passed page X.
  bool SlotAdvance();
  int16_t SettingsRecord(int16_t record, std::string& text);
};
