// The common message box and the catalogue reader.
#include "prod_fixture.h"

using prodtables::T;

TEST_F(Production, OkBoxWithAlarmPatternEight) {
  noyes& box = noyesbox::Box();
  bool checked = false;
  app_->OnNextModal([&](forms::Form&) {
    EXPECT_TRUE(box.Command1[0].Enabled());
    for (int i = 1; i <= 3; ++i) EXPECT_FALSE(box.Command1[i].Enabled());
    EXPECT_EQ(box.BackColor(), forms::QBColor(12));
    EXPECT_EQ(box.Label1[0].Caption(), "text");
    EXPECT_FLOAT_EQ(T().AlarmSignalTable[4], 5);
    EXPECT_FLOAT_EQ(T().AlarmSignalTable[5], 1);
    EXPECT_FLOAT_EQ(T().AlarmSignalTable[6], 0.5f);
    app_->Advance(3000);
    EXPECT_TRUE(box.Visible());  // no countdown
    box.Command1[0].Click();
    checked = true;
  });
  EXPECT_EQ(noyesbox::Show("1000128000", "text"), "1");
  EXPECT_TRUE(checked);
  for (size_t i = 1; i <= 6; ++i) EXPECT_EQ(T().AlarmSignalTable[i], 0);
}

TEST_F(Production, SelfClosingBoxKeepsItsStringAndPattern) {
  noyes& box = noyesbox::Box();
  noyesbox::Show("1000124050", "tank", false);
  EXPECT_TRUE(box.Visible());
  app_->Advance(4000);
  EXPECT_TRUE(box.Visible());
  app_->Advance(1100);
  EXPECT_FALSE(box.Loaded());
  EXPECT_EQ(noyesbox::MessageBoxString(), "1000124050tank");
  EXPECT_FLOAT_EQ(T().AlarmSignalTable[1], 5);
  EXPECT_FLOAT_EQ(T().AlarmSignalTable[3], 0.5f);
}

TEST_F(Production, PatternZeroOrNineLeavesTheAlarmTable) {
  T().AlarmSignalTable[1] = -1;
  T().AlarmSignalTable[4] = -1;
  noyesbox::Show("1000120000", "x", false);
  noyesbox::Show("1000129000", "x", false);
  EXPECT_EQ(T().AlarmSignalTable[1], -1);
  EXPECT_EQ(T().AlarmSignalTable[4], -1);
}

TEST_F(Production, NoAnswersFour) {
  app_->OnNextModal([&](forms::Form&) { noyesbox::Box().Command1[3].Click(); });
  T().WaterSupplyFlag[0] = 1;
  int16_t result = 9;
  QZQZ::CheckBalanceReadings(result);
  EXPECT_EQ(result, 0);
  T().TankReference = {100, 120};
  QZQZ::CheckBalanceReadings(result);
  EXPECT_EQ(result, 1);
}

TEST_F(Production, CatalogueReaderFillsToTwelveHundredAndCutsAtSeventy) {
  int16_t mode = 2, record = 1187, set = 0;
  vbdat::G().CurrentMessage.SetText80(std::string(75, 'x'));
  ASSERT_TRUE(vbdat::TextStoreFile(mode, record, set));
  EXPECT_EQ(set, 2);
  EXPECT_EQ(std::filesystem::file_size(files::Map("D:\\QZ2013\\vbpp\\adccm2.qz")), 1200u * 82);
  EXPECT_EQ(noyesbox::CatalogueText(1187), std::string(70, 'x'));
  vbdat::G().TextStoreFolder = "D:\\missing\\";
  vbdat::G().TextStoreResult = "old";
  EXPECT_EQ(noyesbox::CatalogueText(1187), "");
}
