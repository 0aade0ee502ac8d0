// PP09: the machine settings screen. Shows the 90 machine parameters of "plc8.DAT" as two
// boxes each; saving all of them needs the technician access code, a few operator fields are
// stored as soon as they are left.
#pragma once
#include <cstdint>
#include <string>

#include "common/records/machineparam.h"
#include "platform/forms/forms.h"

// The technician access code: the first line of <root>/config/console-technician.txt
// (trimmed), or the installation default when that file is missing or empty.
std::string TechnicianAccessCode();
inline constexpr const char* kDefaultTechnicianAccessCode = "1234567890123";

class PP09 : public forms::Form {
 public:
  static constexpr int kParameters = 90;
  static constexpr int kAccessBox = 192;

  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, kParameters - 1};   // row numbers
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, kParameters - 1};   // captions
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 2 * kParameters - 1};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 1};    // SAVE, END

  PP09();
  void Layout();

  // 0 loads the boxes from the parameter file, 1 saves all 90 parameters.
  void prints(int16_t mode);
  // Window caption and parameter captions from the catalogue.
  void pvbvb();

  void Form_Load();
  void Form_Activate();
  void Text1_GotFocus(int index);
  void Text1_KeyPress(int index, int& key);
  void Text1_KeyDown(int index, int& code, int shift);
  void Text1_LostFocus(int index);
  void Command1_Click(int index);

  // True for the boxes that are stored as soon as they lose the focus.
  static bool IsOperatorField(int index);
  // True for the fields the console does not use (their boxes show "---").
  static bool FieldUnused(int parameter, int field);

  int16_t AccessFlag() const { return accessFlag_; }

 private:
  void MarkUnused();
  // Stores the operator fields into their records; every other field keeps what the file holds.
  void SaveOperatorFields();

  std::string focusText_;
  int16_t accessFlag_ = 0;
  // Parameter 11 as it was read: a save keeps it, since its boxes only show "---".
  records::MachineParameterRecord parameter11_;
};
