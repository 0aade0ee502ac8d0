// The configuration and calibration screens on the production machine's fixture: their doors
// registered, and every screen closed and forgotten before the machine's state.
#pragma once
#include "prod_fixture.h"
#include "production/prodsetup.h"
#include "production/setup/cfgkit.h"
#include "production/setup/setupscreens.h"

class Setup : public Production {
 protected:
  void SetUp() override {
    Production::SetUp();
    cfgkit::ResetSetupScreens();
    cfgkit::RegisterScreens();
  }
  void TearDown() override {
    cfgkit::ResetSetupScreens();
    prodsetup::ResetScreens();
    prodsetup::ResetDoors();
    Production::TearDown();
  }
  // Types into a box and leaves it, as the technician does.
  static void Enter(forms::TextBox& box, const std::string& text, const std::function<void()>& lostFocus) {
    box.SetText(text);
    lostFocus();
  }
  static std::string Row(int16_t store, int16_t row) {
    QZQZ::StoreNumber(store, row, 20);
    return QZQZ::G().ConfigStoreRow;
  }
};
