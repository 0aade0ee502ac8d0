// A fresh station root with the machine's start data: the link comes up on the configured
// port and the configuration is the machine with the pipe map.
#include "prod_fixture.h"
#include "production/QZAD5X2.h"
#include "tools/prepare/stations.h"

using prodtables::T;

TEST_F(Production, StartDataGivesALinkedMachineWithThePipeMap) {
  std::vector<std::string> added;
  ASSERT_TRUE(prepare::AddLundrStartData(added));
  PlugController(1);
  QZAD5X2& main = lundr::MainScreen();
  main.Show();
  app_->Advance(500);
  EXPECT_EQ(T().PlcWordBuffer[0], 1);
  EXPECT_EQ(main.Label19[3].Caption(), "COM1");
  EXPECT_EQ(T().MachineMode, 2);
  EXPECT_EQ(T().PipeCount, 9);
  EXPECT_EQ(T().BucketCount, 2);
  EXPECT_EQ(T().ConfiguredBalances, 5);
  EXPECT_EQ(T().HoleXTable[0], 1000);
  EXPECT_EQ(T().HoleYTable[0], 1000);
  EXPECT_EQ(T().HoleZTable[1], 900);
  EXPECT_EQ(T().PipeHoleTable[3], 173);
  EXPECT_EQ(DRAW3::G().BucketHoleTable[2], 163);
  for (int n = 1; n <= 15; ++n) EXPECT_EQ(T().PositionEnableFlags[static_cast<size_t>(n)], 1) << n;
  EXPECT_EQ(ADCC::G().ChemicalRowStations[4], 4);
  // End saves the balance weights and ends the program.
  T().BalanceTable[10] = 12.5f;
  main.Command1[0].Click();
  EXPECT_TRUE(app_->Ended());
  QZQZ::StoreNumber(23, 1, 10);
  EXPECT_EQ(QZQZ::G().ConfigStoreRow.substr(0, 10), "0000012.50");
}
