// mod3: the browser of the saved shade adjustments of the 32 model files: file list, names of
// a file, records of a name, a preview card and its print.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"

namespace navt {

class mod3 : public forms::Form {
 public:
  mod3();

  forms::Label Label1{this, "Label1"};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 31};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 31};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 31};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 38};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 11};
  forms::PictureBox Picture1{this, "Picture1"};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 1};

  int16_t ListLimit = 0, NamesFile = 0, SelectedRow = 0, PageStart = 1;
  int16_t PrintRecord = 0, PrintFile = 0;
  std::string NameFilter;
  std::array<int16_t, 109> ListFile{}, ListRecord{};

  void Form_Load();
  void Form_Activate();
  void Command1_Click(int index);
  void Label2_Click(int index);
  void Label3_Click(int index);
  void Label4_Click(int index);
  void Label6_Click(int index);
  void Label7_Click(int index);
  void Picture1_Click();

  void clsss();
  void GETPPP(int16_t mode, const std::string& name);
  void PRINTSS(int16_t mode, int16_t file, const std::string& name);
  void PRINTS22(int16_t record, int16_t file);
  void PRINTS33(int16_t record, int16_t file);
};

}  // namespace navt
