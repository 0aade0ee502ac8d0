/*
 * Turns a screen name into a form and opens it. SetupScreen is the single lookup: ShowScreen calls
 * it, and the callbacks that RegisterScreens hands out go through ShowScreen, so registering
 * builds no form. Three forms are owned by pointers here and the other five come from functions of
 * their own; ResetSetupScreens drops both kinds.
 */
#include "production/setup/setupscreens.h"

#include <memory>

#include "production/prodsetup.h"
#include "production/setup/QZ09A.h"
#include "production/setup/QZ09C.h"
#include "production/setup/QZ09F.h"
#include "production/setup/QZADX6.h"
#include "production/setup/QZADX7.h"
#include "production/setup/QZADX9.h"

namespace cfgkit {

namespace {
std::unique_ptr<QZ09A> g_steppers;
std::unique_ptr<QZ09A2> g_balances;
std::unique_ptr<QZ09A3> g_valves;

template <class F>
F& Made(std::unique_ptr<F>& p) {
  if (!p) p = std::make_unique<F>();
  return *p;
}
}  // namespace

forms::Form* SetupScreen(const std::string& name) {
  if (name == "QZ09C") return &ConfigScreen();
  if (name == "QZ09A") return &Made(g_steppers);
  if (name == "QZ09A2") return &Made(g_balances);
  if (name == "QZ09A3") return &Made(g_valves);
  if (name == "QZ09F") return &BalanceCalibrationScreen();
  if (name == "QZADX6") return &BalanceCheckScreen();
  if (name == "QZADX7") return &OutputTestScreen();
  if (name == "QZADX9") return &CalibrationScreen();
  return nullptr;
}

bool ShowScreen(const std::string& name) {
  forms::Form* f = SetupScreen(name);
  if (!f) return false;
  f->Show();
  return true;
}

void RegisterScreens() {
  // A name listed here must also be known to SetupScreen: the callback ignores the result of
  // ShowScreen, so an unknown one would open nothing and give no message.
  for (const char* name : {"QZ09C", "QZ09A", "QZ09A2", "QZ09A3", "QZ09F", "QZADX6", "QZADX7", "QZADX9"})
    prodsetup::Register(name, [n = std::string(name)] { ShowScreen(n); });
}

forms::Form* LoadedForm(const std::string& name) {
  // Unlike SetupScreen this only searches and never makes a form; without an application there is
  // nothing to search.
  if (!forms::CurrentAppOrNull()) return nullptr;
  for (forms::Form* f : forms::app().Forms())
    if (f && f->Name() == name && f->Loaded()) return f;
  return nullptr;
}

void ResetSetupScreens() {
  ResetConfigScreen();
  g_steppers.reset();
  g_balances.reset();
  g_valves.reset();
  ResetBalanceCalibrationScreen();
  ResetBalanceCheckScreen();
  ResetOutputTestScreen();
  ResetCalibrationScreen();
}

}  // namespace cfgkit
