// The set-up screens on the production machine's fixture: their forms are closed and forgotten
// before the machine's state, so that no timer of a screen outlives its test.
#pragma once
#include "prod_fixture.h"
#include "production/QZAD5X5.h"
#include "production/QZADSX6.h"
#include "production/QZADSX7.h"
#include "production/QZADX8.h"
#include "production/prodsetup.h"
#include "production/qz1166.h"

class SetupScreens : public Production {
 protected:
  void TearDown() override {
    prodsetup::ResetScreens();
    prodsetup::ResetDoors();
    Production::TearDown();
  }
  static std::string Row(int16_t store, int16_t row) { return prodsetup::StoreRow(store, row); }
  // Types a text into a box and leaves it for `next`.
  static void TypeInto(forms::TextBox& box, const std::string& text, forms::TextBox& next) {
    box.SetFocus();
    box.SetText(text);
    next.SetFocus();
  }
  static std::string Prefix() { return noyesbox::MessageBoxString().substr(0, 10); }
  static constexpr const char* kCode = "7316284059*";
};
