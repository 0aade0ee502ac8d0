// tresbb: the hub's view of the dispensing history. It counts the records of each month of a
// chosen year, lists a month or the hits of a search for a recipe code over the last months,
// shows one record with its deviations, copies the history of the last months from a
// station's share, and hands a chosen record back to the recipe entry as the current job.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"

class tresbb : public forms::Form {
 public:
  tresbb();
  void Layout();

  // ---- controls -------------------------------------------------------------------------
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 3};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 7};
  forms::ControlArray<forms::CommandButton> Command2{this, "Command2", 0, 2};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 26};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 14};    // line numbers
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 14};    // code
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 14};    // metered amount
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 14};    // unit
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 14};    // kind
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 14};    // ordered amount
  forms::ControlArray<forms::Label> Label16{this, "Label16", 0, 14};  // deviation %
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 29};    // list: number
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 29};    // list: recipe code
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 29};  // list: month
  forms::ControlArray<forms::Label> Label11{this, "Label11", 0, 29};  // list: year
  forms::ControlArray<forms::Label> Label12{this, "Label12", 0, 7};   // years
  forms::ControlArray<forms::Label> Label13{this, "Label13", 0, 11};  // months
  forms::ControlArray<forms::Label> Label14{this, "Label14", 0, 11};  // month counts
  forms::ControlArray<forms::Label> Label17{this, "Label17", 0, 8};   // header, total, progress
  forms::ControlArray<forms::Label> Label18{this, "Label18", 0, 3};   // column headers

  // ---- state ----------------------------------------------------------------------------
  int16_t SelectedYear = 0;
  int16_t SelectedMonth = 1;
  int16_t SearchMode = 0;
  int16_t StopRequested = 0;
  std::array<int32_t, 181> HitRecords{};
  std::array<int16_t, 181> HitYears{};
  std::array<int16_t, 181> HitMonths{};
  // True while the detail panel shows a record read for a list row; "ok" hands over nothing
  // without one.
  bool RecordChosen = false;

  // Host name of the first dispensing station's PC (installation setting "FirstStationHost"
  // of <root>/config/hollck.txt).
  std::string FirstStationHost;
  // The folder the copy takes the dispensed history from, as a share path ending with a
  // backslash (installation setting "HistoryCopySource"): where the dispensing console keeps
  // its history set, the A files with their companions. Empty: the first station's
  // QZ07EXE\DATM\ for the A files and its ROROZA2\ for the companions.
  std::string HistoryCopySource;

  // ---- handlers and procedures ----------------------------------------------------------
  void Form_Load();
  void pvbvb();
  void Command1_Click(int index);
  void Label1_Click(int index);
  void Label12_Click(int index);
  void Label13_Click(int index);
  void Label17_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& code, int shift);
  void Text1_KeyPress(int index, int& key);
  void OPENSSS(int16_t mode, int16_t year, int16_t month, int32_t& count, int32_t record);
  void stoppppp();
  void j8889();
  void COPYSSS();
  // The list page and the detail panel.
  void clscls();
  void Command2_Click(int index);
  void PRINTSS();
  void Label7_Click(int index);
  void PRINTS2();

  // Set name yymm of a year and month.
  static std::string SetName(int year, int month);
  static constexpr const char* kHistoryFolder = "c:\\QZ07EXE\\DATM\\";
  // Where the history access reads the companion files, and so where a copy puts them.
  static constexpr const char* kCompanionFolder = "c:\\ROROZA2\\";
  std::string DefaultCopySource() const;     // HistoryCopySource, else \\<host>\C\QZ07EXE\DATM\ of the first station
  std::string CompanionSource() const;       // \\<host>\C\ROROZA2\ of the first station

 private:
  void TakeRecord();
  void Caption(forms::Label& l, int16_t record);
  void ButtonCaption(forms::CommandButton& b, int16_t record);
};

