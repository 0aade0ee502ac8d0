/*
 * Switches machine outputs and gives the configuration screens their captions, code checks and
 * text-box manner. An output is two floats in a table of prodtables::T(), an on-time and a start
 * time, and no other copy is kept here. SwitchOn and SwitchOff both write through SetOutput, which
 * clears the start time along with setting the on-time. OnTime and StartTime index without a
 * check, so a caller must have passed HasOutput first.
 */
#include "production/setup/cfgkit.h"

#include "platform/files/files.h"
#include "platform/text/text.h"
#include "production/QZQZ.h"
#include "production/noyes.h"
#include "production/prodsetup.h"
#include "production/prodtables.h"

namespace cfgkit {

namespace {
float& OnTime(char table, int k) {
  auto& t = prodtables::T();
  return table == 'A' ? t.OutputTableA[static_cast<size_t>(k)] : t.OutputTableB[static_cast<size_t>(k)];
}
// The start time of output k follows the table's outputs: lundr's 44 A and 29 B outputs, the
// two-unit machine's 15 and 14, as the cycle of the line keeps them.
float& StartTime(char table, int k) {
  auto& t = prodtables::T();
  const auto b = QZQZ::Bounds();
  return table == 'A' ? t.OutputTableA[static_cast<size_t>(b.OutputsA + k)] : t.OutputTableB[static_cast<size_t>(b.OutputsB + k)];
}
}  // namespace

std::string BalanceCalibrationCode() { return files::ConfigValue("lundr.txt", "BalanceCalibrationCode", "8061779360"); }

bool IsCode(std::string_view typed, const std::string& code) {
  const std::string c = text::Trim(code);
  // A blank setting matches nothing, so an empty box cannot pass as the code.
  return !c.empty() && text::Trim(typed) == c;
}
bool IsCode(std::string_view typed) { return prodsetup::IsCode(typed); }

void Caption(forms::Label& c, int16_t record, std::string_view fallback) {
  // The fallback goes in first so that a catalogue text, set by the second call, replaces it.
  c.SetCaption(fallback);
  prodsetup::Caption(c, record);
}
void Caption(forms::CommandButton& c, int16_t record, std::string_view fallback) {
  c.SetCaption(fallback);
  prodsetup::Caption(c, record);
}
std::string CaptionText(int16_t record, std::string_view fallback) {
  const std::string s = noyesbox::CatalogueText(record);
  return s.empty() ? std::string(fallback) : s;
}

bool HasOutput(char table, int k) {
  const auto b = QZQZ::Bounds();
  // With 44 A outputs k = 45 must fail: element 45 is already the start time of output 1.
  return k >= 1 && k <= (table == 'A' ? b.OutputsA : b.OutputsB);
}

bool Running(char table, int k) { return HasOutput(table, k) && StartTime(table, k) > 0; }

float StartStamp(char table, int k) { return HasOutput(table, k) ? StartTime(table, k) : 0; }

void SetOutput(char table, int k, float seconds) {
  if (!HasOutput(table, k)) return;
  OnTime(table, k) = seconds;
  StartTime(table, k) = 0;
}

bool SwitchOn(char table, int k, float seconds) {
  // An output that is requested but has no start time yet is not Running, so a second call
  // replaces its on-time and returns true.
  if (!HasOutput(table, k) || Running(table, k)) return false;
  SetOutput(table, k, seconds);
  return true;
}

void SwitchOff(char table, int k) { SetOutput(table, k, 0); }

float SecondsLeft(char table, int k) {
  if (!HasOutput(table, k)) return 0;
  return OnTime(table, k) - prodtables::Elapsed(StartTime(table, k));
}

void OvertypeBox(forms::TextBox& box) { box.SetOvertype(true); }

void BoxGotFocus(forms::TextBox& box) {
  box.SetMaxLength(0);
  box.SetSelStart(0);
}

}  // namespace cfgkit
