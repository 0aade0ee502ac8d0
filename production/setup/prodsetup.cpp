/*
 * Keeps the doors between screens and supplies captions, access codes and output switching.
 * RegisterScreen files a callback under a name, OpenScreen looks it up and runs it, and
 * ResetScreens empties the map, which is the one piece of state held here. Output state lives in
 * prodtables::T() as an on-time and a start time per output; SwitchOn and SwitchOff change it
 * through SetOutput.
 */
#include "production/setup/prodsetup.h"

#include <map>

#include "common/vbdat.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "production/QZQZ.h"
#include "production/prodtables.h"

namespace prodsetup {

namespace {
// A static inside the function is built on the first call, so a screen can register even while the
// globals of other files are still being initialised.
std::map<std::string, std::function<void()>>& Doors() {
  static std::map<std::string, std::function<void()>> doors;
  return doors;
}
constexpr int kStartA = 44, kStartB = 29;
}  // namespace

std::string TechnicianCode() { return files::ConfigLine("production-technician.txt", "7316284059*"); }
std::string BalanceCalibrationCode() { return files::ConfigLine("production-balance-code.txt", "8061779360"); }

bool IsCode(std::string_view typed, const std::string& code) {
  const std::string c = text::Trim(code);
  return !c.empty() && text::Trim(typed) == c;
}

std::string Caption(int16_t record, std::string_view fallback) {
  int16_t mode = 1, rec = record, set = 0;
  // The text comes back in a shared global; a failed read and an empty text both lead to the
  // fallback.
  if (vbdat::TextStoreFile(mode, rec, set) && !vbdat::G().TextStoreResult.empty()) return vbdat::G().TextStoreResult;
  return std::string(fallback);
}

bool HasOutput(char table, int k) {
  const auto b = QZQZ::Bounds();
  return k >= 1 && k <= (table == 'A' ? b.OutputsA : b.OutputsB);
}

namespace {
float& OnTime(char table, int k) {
  auto& t = prodtables::T();
  return table == 'A' ? t.OutputTableA[static_cast<size_t>(k)] : t.OutputTableB[static_cast<size_t>(k)];
}
float& StartTime(char table, int k) {
  auto& t = prodtables::T();
  return table == 'A' ? t.OutputTableA[static_cast<size_t>(kStartA + k)] : t.OutputTableB[static_cast<size_t>(kStartB + k)];
}
}  // namespace

bool Running(char table, int k) { return HasOutput(table, k) && StartTime(table, k) > 0; }

void SetOutput(char table, int k, float seconds) {
  if (!HasOutput(table, k)) return;
  OnTime(table, k) = seconds;
  StartTime(table, k) = 0;
}

bool SwitchOn(char table, int k, float seconds) {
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

// A second registration under the same name replaces the first.
void RegisterScreen(const std::string& name, std::function<void()> show) { Doors()[name] = std::move(show); }

bool OpenScreen(const std::string& name) {
  auto it = Doors().find(name);
  // find adds no entry for an unknown name, and an empty function counts as missing because
  // calling one would throw std::bad_function_call.
  if (it == Doors().end() || !it->second) {
    forms::MsgBox(name + " 尚未提供 This screen is not available in this program");
    return false;
  }
  it->second();
  return true;
}

void ResetScreens() { Doors().clear(); }

}  // namespace prodsetup
