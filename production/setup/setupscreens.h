// The set-up and calibration screens of the production machine, by name, for the programs
// that open them (lundr's configuration and manual panel, the two-unit program's main panel):
// each is made on first use and shown modeless.
#pragma once
#include <string>
#include <vector>

#include "platform/forms/forms.h"

namespace cfgkit {

// Shows one of "QZ09C", "QZ09A", "QZ09A2", "QZ09A3", "QZ09F", "QZADX6", "QZADX7", "QZADX9";
// false for another name.
bool ShowScreen(const std::string& name);
// The screen of that name, made when needed; nullptr for another name.
forms::Form* SetupScreen(const std::string& name);
// Registers the screens above with the doors of the set-up screens (prodsetup::Open), so that
// the configuration, the manual panel and the two-unit program's panel open them.
void RegisterScreens();
// A loaded form of the program with that name (any screen, also of other modules).
forms::Form* LoadedForm(const std::string& name);
// Drops every set-up screen (tests and the end of a session).
void ResetSetupScreens();

void ResetConfigScreen();
void ResetCalibrationScreen();
void ResetBalanceCalibrationScreen();
void ResetBalanceCheckScreen();
void ResetOutputTestScreen();

}  // namespace cfgkit
