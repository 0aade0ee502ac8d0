// The screens the main screen opens (settings, dispensing, calibration and teaching, stock
// solutions, card layout). A name without a screen of its own gets a stand-in: a window with
// its name and an END button that hands the main screen back what the real screen would (the
// buttons request and the repeat of the start-up).
#pragma once
#include <string>

#include "platform/forms/forms.h"

namespace consolescreens {

// Shows the named screen not modal ("PP09", "PP03", "pp04", "pp05", "PP06", "PP08", "PP95",
// "PP120B", "ppw7", "pp10", "tres"). Each screen is made once and kept for the run.
void Show(const std::string& name);
// The form of a screen made by Show (nullptr before).
forms::Form* Find(const std::string& name);
// Drops every screen made (tests).
void Reset();

class StandIn : public forms::Form {
 public:
  explicit StandIn(const std::string& name);
  forms::Label Label1{this, "Label1"};
  forms::CommandButton Command1{this, "Command1"};   // END
  void Command1_Click();

 private:
  std::string name_;
};

}  // namespace consolescreens
