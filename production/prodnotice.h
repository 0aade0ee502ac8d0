// prodnotice: the production machine's notice of a fault it goes on with (a queue file that
// cannot be written, a file of the take-up that cannot be kept). The notice is shown without a
// modal loop: the machine cycle and the screens' timers go on while it stands, the screen that
// told it keeps the fault in its status line and retries on its schedule, and OK only closes
// the notice. A second notice while one stands replaces its text.
#pragma once
#include <string>
#include <vector>

#include "platform/forms/forms.h"

struct prodnotice : forms::Form {
  forms::Label Label1{this, "Label1"};
  forms::CommandButton Command1{this, "Command1"};
  prodnotice();
};

namespace notice {
// Shows `text` (titled `title`) until OK; returns at once.
void Tell(const std::string& text, const std::string& title);
// The notice stands (not yet acknowledged).
bool Shown();
// What the notice says now; empty when none was told.
std::string Text();
// Every text told since the program started, in order.
const std::vector<std::string>& Told();
prodnotice& Box();
void Reset();
}  // namespace notice
