// The production line's delivery screen on the test's line: the delivery settings the screen
// meters with (tolerance 0.5, minimum 0.001), and the screen loaded with its timer stopped, so
// that the test steps it.
#pragma once
#include <memory>
#include <utility>

#include "production/QZAD5X4.h"
#include "production/tests/prod_fixture.h"

class DeliveryLine : public Production {
 protected:
  void SetUp() override {
    Production::SetUp();
    prodtables::T().DeliverySettings[8] = 0.5f;
    prodtables::T().DeliverySettings[9] = 0.001f;
  }
  void TearDown() override {
    screen_.reset();
    lundr::ResetDeliveryScreen();
    Production::TearDown();
  }
  // A delivery screen as it starts: loaded, its timer stopped.
  static std::unique_ptr<QZAD5X4> LoadScreen(DeliveryScreenVariant v = DeliveryScreenVariant::Lundr()) {
    auto s = std::make_unique<QZAD5X4>(std::move(v));
    s->Form_Load();
    s->Timer1.SetInterval(0);
    return s;
  }
  // The test's delivery screen, started anew.
  QZAD5X4& Screen(DeliveryScreenVariant v = DeliveryScreenVariant::Lundr()) {
    screen_ = LoadScreen(std::move(v));
    return *screen_;
  }
  std::unique_ptr<QZAD5X4> screen_;
};
