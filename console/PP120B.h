// PP120B: drip-position teaching. Edits the X/Y of one balance's carriage for the bottle
// positions 1..120 of "pbt.DAT", ten to a page: the first and last row of a page are taught
// by moving the carriage and letting the bottle drip, the rows between are interpolated. It
// also edits the cup spacings (machine parameters 53, 54) and shifts all taught points of a
// balance by a fixed amount.
#pragma once
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"

class PP120B : public forms::Form {
 public:
  static constexpr int kPasswordBox = 10;
  PP120B();

  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 1};              // balances
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 11};             // pages
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 11};             // page marks
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 26};             // numbers, headings
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 9};              // X of the rows
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 9};              // Y of the rows
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 47};             // step buttons
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 47};             // step values
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 8};              // test-drip times
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 4};            // cups
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, kPasswordBox};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 7};

  void Layout();
  void Form_Load();
  void Form_Activate();
  void pvbvb();
  void PKKKK();
  void SAVEUUT(int16_t index);
  void Command1_Click(int index);
  void Label1_Click(int index);
  void Label2_Click(int index);
  void Label3_Click(int index);
  void Label4_Click(int index) { Label3_Click(index + 2); }
  void Label5_Click(int index) { Label3_Click(index + 2); }
  void Label6_Click(int index);
  void Label8_Click(int index);
  void Label9_Click(int index) { Label8_Click(index); }
  void Label10_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& code, int shift);
  void Text1_KeyPress(int index, int& key);
  void Text1_LostFocus(int index);

  int16_t SelectedBalance = 1;
  int16_t SelectedPage = 0;
  int16_t SelectedRow = 2;
  int16_t FirstRowVisited = 0, LastRowVisited = 0;
  int16_t SelectedCup = 0;
  float TestDripTime = 0;
  std::string PreviousText;
  int16_t ScreenInitialised = 0;
  // The operator password was given: the saves of this screen may be used.
  bool PasswordGiven = false;

 private:
  void UpdatePageSave();
  void UpdateCupSave();
};
