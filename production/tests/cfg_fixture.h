// The set-up screens on the production machine's fixture: the screens are dropped with the
// rest of the program's state after each case.
#pragma once
#include "prod_fixture.h"
#include "production/setup/prodsetup.h"
#include "production/setup/setupscreens.h"

class Setup : public Production {
 protected:
  void SetUp() override {
    Production::SetUp();
    prodsetup::ResetSetupScreens();
  }
  void TearDown() override {
    prodsetup::ResetSetupScreens();
    prodsetup::ResetScreens();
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
