// The robot's secondary screens as the main screen opens them: "qzad1" (machine parameters),
// "QZAD2" (fixed bottle numbers) and "kdaaa" (stock-solution preparation), each shown modally.
#pragma once

namespace robotscreens {

// Shows the screen modally and returns when it closes.
void Show(const char* name);

}  // namespace robotscreens
