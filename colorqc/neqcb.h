// neqcb: the QC station's small modal job dialog over the standards database. The job comes
// from SearchMode (colorqc::G()): "1" duplicate check, "2" standards search, "4" detail search,
// "3" rebuild of the keyword indexes, "5" removal of the standards marked "*" and then the
// rebuild. Results go to SearchHitCount, SearchFirstHit, SearchButton and the found lists
// NEQCAA.004 / NEQCBB.004 below QcFolder\dat.
#pragma once
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"

class neqcb : public forms::Form {
 public:
  neqcb();
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 3};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 1};

  int16_t StopFlag = 0;
  std::string SearchText;

  void Form_Load();
  void Form_Activate();
  void Command1_Click(int index);
  void DUPPA();
  void ptotoB(const std::string& indexName);
  void ptotoB2(const std::string& indexName, const std::string& text);
  // Makes the index (or both) of the standards (1) or details (2) again; false when one could
  // not be written.
  bool ptotoC(int16_t which, const std::string& indexName, const std::string& secondIndexName = "");
  // Removes the standards marked "*"; false when the list could not be rewritten (nothing is
  // replaced then).
  bool u9999();
  void vbdatp();

  static std::string FoundStandardsPath();   // NEQCAA.004
  static std::string FoundDetailsPath();     // NEQCBB.004

 private:
  void Close();
  void Layout();
  bool ran_ = false;
};
