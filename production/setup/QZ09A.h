// The stepper, balance and valve parameter tables of the production machine: one design, one
// set of ten rows shown at a time, chosen with a row of numbered set labels and saved into its
// configuration store (QZ09A store 11, QZ09A2 store 22, QZ09A3 store 34), after which the
// machine core reloads its configuration. Save opens with the technician code; QZ09A3 also
// copies the shown rows onto another set.
#pragma once
#include <cstdint>

#include "platform/forms/forms.h"

class ParameterTableForm : public forms::Form {
 public:
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 1};
  forms::ControlArray<forms::Label> Label7;
  forms::ControlArray<forms::Label> Label8;
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 10};

  void Form_Load();
  void pvbvb();
  void Command1_Click(int index);
  void Label7_Click(int index);
  void Label8_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& code, int shift);
  void Text1_LostFocus(int index);

  int16_t Store() const { return store_; }
  int CurrentSet() const { return current_ + 1; }
  bool CopyArmed() const { return copy_ != 0; }
  // The store row of row r (1..10) of set n.
  static int16_t StoreRow(int set, int r) { return static_cast<int16_t>(10 * (set - 1) + r); }

 protected:
  ParameterTableForm(const char* name, int16_t store, int sets);
  virtual bool Responds(int set) const { return set >= 1; }
  virtual void CheckRow(int index) { (void)index; }
  virtual void AfterSetLoaded() {}
  virtual void RowCaptions() = 0;
  virtual std::string Title() = 0;
  bool IsValveTable() const { return store_ == 34; }

 private:
  void WriteSet(int set);
  int16_t store_;
  int sets_;
  int current_ = 0;
  int copy_ = 0;
};

struct QZ09A : ParameterTableForm {
  QZ09A();

 protected:
  void RowCaptions() override;
  std::string Title() override;
};

struct QZ09A2 : ParameterTableForm {
  QZ09A2();

 protected:
  void CheckRow(int index) override;
  void AfterSetLoaded() override;
  void RowCaptions() override;
  std::string Title() override;
};

struct QZ09A3 : ParameterTableForm {
  QZ09A3();

 protected:
  bool Responds(int set) const override;
  void CheckRow(int index) override;
  void RowCaptions() override;
  std::string Title() override;
};
