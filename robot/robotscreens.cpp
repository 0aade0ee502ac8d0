#include "robot/robotscreens.h"

#include <string>

#include "platform/forms/forms.h"

namespace robotscreens {

void Show(const char* name) {
  forms::MsgBox(std::string(name) + ": 這個畫面還沒有建立", forms::vbOKOnly);
}

}  // namespace robotscreens
