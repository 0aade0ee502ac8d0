// TOTOTO: the transfer dialog. It packs the three batch files of the export (naqc.d100,
// naqc.d32, naqc.d12 below QcRootFolder\dat) into one transfer file of 108-character records,
// copies the default transfer file to the diskette, and unpacks a transfer file back into the
// batch files for the analysis.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/forms/forms.h"

class TOTOTO : public forms::Form {
 public:
  TOTOTO();
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 3};
  forms::Label Label1{this, "Label1"};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 1};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 1};
  forms::Label Label2{this, "Label2"};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 2};
  forms::CommandButton Command2{this, "Command2"};

  static constexpr const char* kDefaultTransferFile = "C:\\QZQZQZQZ\\QCQCQCQC.QC";
  static constexpr const char* kTransferFolder = "c:\\qzqzqzqz\\";
  static constexpr const char* kDisketteFile = "A:\\QCQCQCQC.QC";

  // Opens the analysis on the batch files after an import (the program sets it).
  static std::function<void()>& ShowAnalysis();

  // The transfer file a name box names: the default file when it is empty, a file of that
  // name in c:\qzqzqzqz when it is a plain file name, and none (empty) for any other text.
  static std::string TransferFileName(const std::string& boxText);

  void OPOP(int16_t mode);
  void vbdatp();
  void Form_Load();
  void Form_Activate();
  void Command1_Click(int index);
  void Command2_Click();

 private:
  void Layout();
  void Count();
  void Export();
  void Import();
};
