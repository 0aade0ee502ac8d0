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
  // The program ends at once: everything it held in memory is gone, its files stay.
  void EndProgram() {
    ResetMainScreen();
    kelvbwindows::Reset();
    ResetLink();
    machinetables::Reset();
    W901::Reset();
    kelvbmain::Reset();
  }
  // Waits for the homing that the main screen's start runs: both stations and the first
  // turntable at rest.
  bool StartHomed(double ms = 60000) {
    return RunUntil(
        [] { return machinetables::St(1, 1) == 0 && machinetables::Tt(1, 1) == 0 && machinetables::St(2, 1) == 0; }, ms);
  }
};
