// input22: the production recipe entry screen. Recipes of one selected month (monthly recipe
// files <base>\DAT3\G<yyyymm>.666) are listed newest first, found by code, searched by
// prefix, entered, saved, deleted and restored; 28 copy slots (G copy .666) hold recipes to
// paste; the shown recipe is handed to the main screen for metering. The count of the same
// month on another PC and the copy of the month to it are in input22_copy.cpp.
#pragma once
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"
#include "platform/text/text.h"
#include "production/prodrecords.h"

struct input22 : forms::Form {
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 56};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 29};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 14};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 29};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 14};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 25};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 25};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 23};
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 4};
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 14};
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 3};
  forms::ControlArray<forms::Label> Label11{this, "Label11", 0, 11};
  forms::ControlArray<forms::Label> Label12{this, "Label12", 0, 29};
  forms::ControlArray<forms::Label> Label14{this, "Label14", 0, 14};
  forms::ControlArray<forms::Label> Label15{this, "Label15", 0, 11};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12}};

  input22();

  // Screen state; every creation (load) starts it afresh.
  int16_t SelectedYear = 0;
  int16_t SelectedMonth = 0;
  std::string SelectedMonthString;
  bool RecipeLoaded = false;
  int32_t ShownRow = 0;
  bool ChemicalListMode = false;
  int16_t FocusedBox = -1;
  bool StopRequest = false;
  bool CopyArmed = false;
  bool DeleteArmed = false;
  bool ResetArmed = false;
  // Lines typed (or filled from the chemical list) since the recipe was shown, cleared or
  // saved: any action that would show another recipe or clear them asks first.
  bool Unsaved = false;
  int16_t EntryMode = 0;
  bool GramView = false;
  bool Busy = false;
  bool KeypadOpening = false;
  int16_t KeypadBox = 0;
  bool AutoSearch = false;
  bool AutoMetering = false;
  int32_t FirstOpenHit = 0;
  std::string TextBeforeFocus;
  // Why the last hand-over was refused (shown in Label1(18)); empty when it went.
  std::string HandOverRefused;
  // The record PRINTS last read from the file: a save of the shown recipe keeps its actual
  // weights and characters 905-912.
  prodrecords::ProductionRecipeRecord ShownRecord;

  void Form_Load();
  void Form_Activate();
  void Command1_Click(int index);
  void Label1_Click(int index);
  void Label4_Click(int index);
  void Label5_Click(int index);
  void Label6_Click(int index) { Label5_Click(index); }
  void Label7_Click(int index);
  void Label8_Click(int index);
  void Label10_Click(int index);
  void Label11_Click(int index) { Label15_Click(index); }
  void Label12_Click(int index);
  void Label15_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& code, int shift);
  void Text1_KeyPress(int index, int& key);
  void Text1_LostFocus(int index);

  void printC();
  void to7to7(std::string& searchText);
  void PRINTS(int32_t row);
  void CLSSS();
  void ssuu7777();
  void p9111(int direction);
  void p9222(int direction);
  void openmm();
  void COPYSSS();
  void pvbvb();
  void pscopyss(int mode, int32_t slot);

  // The code proposed for a new recipe after `lastCode` on date `today` (empty: none).
  static std::string ProposeCode(const std::string& lastCode, const text::DateTime& today);
  // The other PC's month file for a typed PC name; empty when the name is no host name.
  static std::string OtherPcPath(const std::string& name, const std::string& month);

 private:
  void Layout();
  void ListRecipes(int32_t startRow);
  void ColourListLine(int line, const std::string& record930, const std::string& record124,
                      const std::string& record123);
  void HandOver();
  void CodeBoxLeft(const std::string& s, bool& handled);
  void ValidateLine(int index);
  bool RecordDeleted() const;
  void SaveRecipe();
  void StoreRow(int16_t store, int16_t row, const std::string& value);
  void ShowYearCounts();
  void SelectMonth(int index);
  bool MayDropTyped(const std::string& zh, const std::string& en);
  bool MayDropTypedFor(int32_t row);
  bool MayDropTypedForMonth(int16_t year, int month);
  bool MayDropTypedForEmpty();
};
