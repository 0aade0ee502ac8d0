// The robot's secondary screens as the main screen opens them: "qzad1" (machine parameters),
// "QZAD2" (fixed bottle numbers) and "kdaaa" (stock-solution preparation), each shown modally.
#pragma once
#include <string>
#include <vector>

namespace robotscreens {

// Shows the screen modally and returns when it closes.
void Show(const char* name);

// The longest words a text field of `bytes` code-page bytes can show (a code, a job's name):
// as many wide capitals, or half as many Chinese characters. For the layouts' status labels.
std::vector<std::string> FieldWords(int bytes);

}  // namespace robotscreens
