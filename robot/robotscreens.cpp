#include "robot/robotscreens.h"

#include <algorithm>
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
  if (!f) {
    forms::MsgBox(n + ": 這個畫面還沒有建立", forms::vbOKOnly);
    return;
  }
  f->Show(forms::vbModal);
}

std::vector<std::string> FieldWords(int bytes) {
  std::vector<std::string> words = {std::string(static_cast<size_t>(std::max(bytes, 0)), 'W')};
  std::string chinese;
  for (int i = 0; i < bytes / 2; ++i) chinese += "國";
  if (!chinese.empty()) words.push_back(chinese);
  return words;
}

}  // namespace robotscreens
