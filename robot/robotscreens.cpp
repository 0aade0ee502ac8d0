/*
 * Turns a screen's name into a newly built form and runs it, so no form object is kept between
 * openings.
 */
#include "robot/robotscreens.h"

#include <memory>
#include <string>

#include "platform/forms/forms.h"
#include "robot/QZAD2.h"
#include "robot/kdaaa.h"
#include "robot/qzad1.h"

namespace robotscreens {

void Show(const char* name) {
  const std::string n = name;
  std::unique_ptr<forms::Form> f;
  if (n == "qzad1") f = std::make_unique<qzad1>();
  else if (n == "QZAD2") f = std::make_unique<QZAD2>();
  else if (n == "kdaaa") f = std::make_unique<kdaaa>();
  // A name that matches none exactly, letter case included, ends here.
  if (!f) {
    forms::MsgBox(n + ": 這個畫面還沒有建立", forms::vbOKOnly);
    return;
  }
  f->Show(forms::vbModal);
}

}  // namespace robotscreens
