// vbppp: the parameter store editor. Reads and changes the records of the text store
// (captions, messages and the settings kept in set 1): 20 records a page, 120 pages, any of
// the 12 text sets browsed, one record at a time edited in the edit line and stored into a
// chosen target set; the rows can be edited in place once the technician code was typed.
//
// The hub builds it in with two labels more (Label6 shows the next page, the caption-less
// Label4(12) unlocks Save); the program pellow runs it alone as its start-up window.
#pragma once
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"

// The technician code of the installation, shared by the setup screens: the first line of
// <root>/config/technician-code.txt, blanks trimmed. Empty when the file is missing or empty;
// an empty code never unlocks anything.
std::string InstallationTechnicianCode();

class vbppp : public forms::Form {
 public:
  explicit vbppp(bool inHub = false);

  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 11};     // browsed set
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 119};    // page buttons
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 20};     // row record numbers; 20 edit line
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 20};     // row texts; 20 edit line
  forms::ControlArray<forms::TextBox> Text3{this, "Text3", 0, 20};     // row numbers; 20 edit line
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 3};      // catalogue names, edit record
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 11};     // target set (+12 in the hub)
  forms::ControlArray<forms::TextBox> Text2{this, "Text2", 0, 3};      // 0 technician code, 1 catalogue entry
  forms::ControlArray<forms::TextBox> Text4{this, "Text4", 0, 1};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 4};
  forms::Label Label6{this, "Label6"};                                  // next page (hub only)

  // Form state.
  int16_t EditorPage = 0;
  int16_t EditorRow = 0;
  int16_t EditorTargetSet = 2;
  // The code that unlocks writing; loaded from the installation setting when the form loads.
  std::string TechnicianCode;

  bool InHub() const { return inHub_; }

  // Entry n of catalogue l, its 60-character text trimmed.
  std::string ph654(int16_t n, int16_t l);

  // The page of 20 rows with its edit line and the page buttons; beside them the set choices,
  // the boxes and the buttons, each in a titled frame.
  void Layout();
  void Form_Load();
  void Form_Activate();
  void Label1_Click(int i);
  void Label2_Click(int j);
  void Label3_Click(int p);
  void Label4_Click(int i);
  void Label6_Click();
  void Command1_Click(int i);
  void Text1_GotFocus(int i);
  void Text1_KeyDown(int i, int& code, int shift);
  void Text1_KeyPress(int i, int& key);
  void Text1_LostFocus(int i);
  void Text2_GotFocus(int i);
  void Text2_KeyDown(int i, int& code, int shift);
  void Text2_KeyPress(int i, int& key);
  void Text2_LostFocus(int i);
  void Text3_GotFocus(int i);
  void Text3_KeyDown(int i, int& code, int shift);
  void Text3_KeyPress(int i, int& key);
  void Text3_LostFocus(int i);

  // What a masked text shows in place of the operator password.
  static constexpr const char* kMask = "********";

 private:
  bool CodeTyped() const;
  void UnlockSave();
  // Records 997 (the stock-solution password) and 1000 (the operator password) of set 1 are
  // shown masked.
  static bool Masked(int set, int record) { return set == 1 && (record == 997 || record == 1000); }
  void WriteRow(int row);
  // Text store access; a failure is noted and reported once by ReportFailure.
  bool Store(int16_t mode, int16_t& record, int16_t set);
  void ReportFailure();
  bool inHub_;
  bool storeFailed_ = false;
};
