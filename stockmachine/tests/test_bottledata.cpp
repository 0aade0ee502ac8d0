// The stock-solution data per bottle.
#include <gtest/gtest.h>

#include "stock_fixture.h"
#include "stockmachine/KELVH.h"
#include "stockmachine/kelvbwindows.h"

namespace {
class BottleData : public StockMachine {
 protected:
  void TearDown() override {
    kelvbwindows::Reset();
    StockMachine::TearDown();
  }
};
}  // namespace

TEST_F(BottleData, KindsCodeSaveAndTo) {
  records::DyeMasterRecord d;
  d.SetCode("SR-301");
  d.SetKind("D");
  d.SetUnit("%");
  d.SetConcentration(1, 1.5f);
  d.SetBottle(1, 5);
  d.SetConcentration(2, 1);
  d.SetBottle(2, 181);  // outside the positions: shown nowhere
  files::RecordFile(W901::kDyeMaster, 256).Write(1, d.data());
  kelvbwindows::ShowSetupWindow(6);
  KELVH& w = *kelvbwindows::BottleData();
  EXPECT_EQ(w.Label3[4].Caption(), "SR-301");
  EXPECT_EQ(w.Text1[4].Text(), "1.5");
  w.Label4[1].Click();
  EXPECT_EQ(w.Text1[4].Text(), "D   %");
  w.Text1[181].SetText("7316284059");
  w.Label4[4].Click();
  EXPECT_FALSE(w.Command1[1].Enabled());
  w.Label4[11].Click();
  EXPECT_TRUE(w.Command1[1].Enabled());
  // TO fills only the bottles that hold a dye.
  w.Text1[7].SetText("keep");
  w.Text1[180].SetText("42");
  w.Command1[2].Click();
  EXPECT_EQ(w.Text1[4].Text(), "42");
  EXPECT_EQ(w.Text1[7].Text(), "keep");
  w.Text1[9].SetText("123456789012");
  w.Command1[1].Click();
  std::vector<std::string> values;
  ASSERT_TRUE(W901::BottleDataFile(0, 0, 12, values));
  EXPECT_EQ(values[5], "42");
  EXPECT_EQ(values[10], "1234567890");
  // Kinds 1..11 are never saved, even with the buttons on.
  w.Label4[4].Click();
  w.Text1[0].SetText("7316284059");
  w.Text1_LostFocus(0);
  EXPECT_TRUE(w.Command1[1].Enabled());
  EXPECT_EQ(w.Text1[0].Text(), "");
  w.Text1[2].SetText("x");
  w.Command1[1].Click();
  ASSERT_TRUE(W901::BottleDataFile(0, 0, 5, values));
  EXPECT_EQ(values[3], "");
  // A click on the caption-less corner label enables nothing.
  w.Label4[11].Click();
  w.Text1[181].SetText("");
  w.Label4[12].Click();
  w.Label5.Click();
  EXPECT_FALSE(w.Command1[1].Enabled());
}
