// Windows opened from the dispensing screen: the job status window PP02 (a queue job with the
// amounts and stock bottles it needs), the per-bottle dose accuracy DD120 and the pages of the
// dispensing-accuracy log ddadd. All of them only read.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/forms/forms.h"

class PP02 : public forms::Form {
 public:
  PP02();
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 10};   // headings, record, totals
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 5};    // job header
  forms::ControlArray<forms::Label> Label1{this, "Label1", 1, 15};   // actual amount
  forms::ControlArray<forms::Label> Label5{this, "Label5", 1, 15};   // code
  forms::ControlArray<forms::Label> Label6{this, "Label6", 1, 15};   // requested amount
  forms::ControlArray<forms::Label> Label7{this, "Label7", 1, 15};   // bottle
  forms::ControlArray<forms::Label> Label8{this, "Label8", 1, 15};   // concentration
  forms::ControlArray<forms::Label> Label9{this, "Label9", 1, 15};   // solution amount
  forms::CommandButton Command1{this, "Command1"};
  forms::Timer Timer1{this, "Timer1"};

  int32_t ShownRecord = 0;

  void Layout();
  void Form_Load();
  void Form_Activate();
  void Timer1_Timer();
  void printa();

 private:
  void Clear();
};

class ddadd;

class DD120 : public forms::Form {
 public:
  DD120();
  ~DD120() override;
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 119};  // bottle numbers
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 119};  // counts of the view
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 6};    // views
  forms::CommandButton Command1{this, "Command1"};

  int16_t View = 4;
  void Layout();
  void Form_Load();
  void Form_Activate();
  void Label3_Click(int index);
  ddadd* Log() { return log_.get(); }

 private:
  std::unique_ptr<ddadd> log_;
};

class ddadd : public forms::Form {
 public:
  ddadd();
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 79};   // record number (0: anchor)
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 79};   // stamp
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 79};   // bottle
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 79};   // drip count
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 79};   // deviation
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 79};   // target
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 79};   // deviation in percent
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 119};  // bottle buttons
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 119};  // per-bottle counts
  forms::ControlArray<forms::Label> Label9{this, "Label9", {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17}};
  forms::ControlArray<forms::Label> Label11{this, "Label11", 0, 27};   // fixed pages
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 3};

  float MinDeviation = 0.03f;

  void Layout();
  void Form_Load();
  void prints(int16_t mode, int16_t p);
  void Command1_Click(int index);
  void Label8_Click(int index);
  void Label9_Click(int index);
  void Label11_Click(int index);
};
