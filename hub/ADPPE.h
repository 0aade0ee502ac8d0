// ADPPE: the editor of the colour library. Shows the main screen's current recipe so that the
// colour's data can be completed and saved as a library record of a year, finds records by
// code, material or technician through the keyword index, lists the last twenty years and the
// recent record numbers of a year, shows the recipe cost, rebuilds the index, deletes a year,
// keeps the library path, and hands records to the library print, the recipe-update program and
// the recipe-sheet printer (the buttons at its foot).
#pragma once
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"

class ADPPE : public forms::Form {
 public:
  ADPPE();

  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 51};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 24};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 14};   // line numbers
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 14};   // line units
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 14};   // line kinds
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 19};   // years
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 19};   // record counts
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 19};   // result positions
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 19};   // result codes
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 19};   // result materials
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 15}; // result pages
  forms::ControlArray<forms::Label> Label11{this, "Label11", 0, 25}; // recent record numbers
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 9};

  // The hub's operator code (set by the opener) and the word that deletes a year.
  std::string OperatorPassword;
  std::string DeletionWord;

  // Form state.
  int16_t LibraryYear = 0;
  int16_t SearchFamily = 0;
  std::string SearchText;
  std::string PreviousText;

  // s = 0 saves the form into the current record (true when the record was written);
  // s = 1 shows record `record` (when above 0) or the buffer.
  bool SAVEPP(int16_t s, int32_t record, int16_t year);
  void PRINTS1();
  void print2(int16_t n);
  void code(float& total);
  void pvbvb();
  // The form's screen: the record's fields, lines, lists and hand-offs in titled groups.
  void Layout();

  void Form_Load();
  void Form_Activate();
  void Command1_Click(int i);
  void Label1_Click(int i);
  void YearRow_Click(int i, bool byOperator);
  void Label7_Click(int i);
  void Label10_Click(int i);
  void Label11_Click(int i);
  void Text1_GotFocus(int i);
  void Text1_KeyDown(int i, int& code, int shift);
  void Text1_KeyPress(int i, int& key);
  void Text1_LostFocus(int i);

  // Hand-offs at the foot of the form.
  void PrintRange();          // button 5
  void CopyRange();           // button 6
  void StartRecipeUpdate();   // button 7
  void DeleteHandOff();       // button 8
  void HandToSheetPrinter();  // button 9

  // Fills CurrentLibraryRecord from the boxes and line labels; returns the number of valid lines.
  int FillRecordFromForm();
  // The deletion word of the installation (<root>/config/hollck.txt, "LibraryDeleteWord");
  // "zorzor" when none is set.
  static std::string InstalledDeletionWord();

  static constexpr int kFieldOfBox[13] = {1, 2, 21, 10, 20, 22, 24, 25, 23, 7, 16, 17, 28};

 private:
  int32_t YearCount(int16_t year);
  void ShowRecentFrom(int32_t top);
  void LookUpLine(int line);
  bool activated_ = false;
};
