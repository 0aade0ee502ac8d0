// The stock-solution machine's main screen on a temporary station root: the main program's
// tables and the screen reset before and after each test, and the station's start data on
// request.
#pragma once
#include <string>
#include <vector>

#include "stock_fixture.h"
#include "stockmachine/QZKELVB.h"
#include "stockmachine/kelvbwindows.h"
#include "tools/prepare/stations.h"

class KelvbMainScreen : public StockMachine {
 protected:
  void SetUp() override {
    StockMachine::SetUp();
    kelvbmain::Reset();
    ResetMainScreen();
  }
  void TearDown() override {
    ResetMainScreen();
    kelvbwindows::Reset();
    StockMachine::TearDown();
  }
  void StartData() {
    std::vector<std::string> added;
    ASSERT_TRUE(prepare::AddKelvbStartData(added));
  }
};
