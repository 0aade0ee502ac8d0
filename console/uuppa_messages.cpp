#include "console/uuppa_messages.h"

#include <array>
#include <utility>

#include "common/vbdat.h"
#include "platform/forms/forms.h"
#include "platform/text/text.h"

namespace UUPPA {
namespace {

// code, catalogue record, fatal
constexpr std::array<std::array<int16_t, 3>, 35> kMessages{{
    {1, 510, 0},  {2, 511, 0},  {3, 512, 1},  {4, 513, 1},  {7, 514, 1},  {8, 515, 1},  {9, 516, 0},
    {10, 517, 1}, {11, 518, 1}, {12, 519, 1}, {14, 521, 1}, {16, 522, 1}, {17, 523, 0}, {18, 524, 1},
    {19, 525, 1}, {20, 526, 1}, {21, 527, 0}, {22, 528, 1}, {23, 529, 0}, {24, 530, 1}, {25, 531, 1},
    {26, 532, 0}, {27, 533, 0}, {28, 534, 1}, {29, 535, 1}, {30, 536, 0}, {31, 537, 1}, {32, 538, 1},
    {33, 539, 1}, {34, 540, 0}, {35, 541, 0}, {36, 542, 1}, {37, 543, 1}, {38, 544, 0}, {39, 545, 0},
}};

// Text of a catalogue record in the language in use; empty when the catalogue cannot be read.
std::string CatalogueText(int16_t record) {
  int16_t mode = 1, set = 0;
  if (!vbdat::TextStoreFile(mode, record, set)) return "";
  return vbdat::G().TextStoreResult;
}

}  // namespace

NumberedMessage MessageOfCode(int16_t code) {
  for (const auto& m : kMessages)
    if (m[0] == code) return {m[1], m[2]};
  return {};
}

void ShowMessageByCode(int16_t code, int16_t /*spare*/, int16_t& fatal, std::string& text) {
  if (code < 0) {
    if (code >= -28) text = CatalogueText(static_cast<int16_t>(481 - code));
    return;
  }
  const std::string prompt = MessageText(code, fatal);
  forms::MsgBox(prompt, forms::vbOKOnly);
  if (fatal == 1) forms::EndProgram();
}

std::string MessageText(int16_t code, int16_t& fatal) {
  NumberedMessage m = MessageOfCode(code);
  std::string prompt;
  if (m.record > 0) {
    prompt = CatalogueText(m.record);
    fatal = m.fatal;
  }
  // A catalogue without the record still says which message it is: a box is never empty.
  if (text::Trim(prompt).empty()) prompt = "訊息 " + std::to_string(code) + " (message " + std::to_string(code) + ")";
  return prompt;
}

}  // namespace UUPPA
