// The prepared-solution list.
#include <gtest/gtest.h>

#include "stock_fixture.h"
#include "stockmachine/KELVB.h"
#include "stockmachine/kelvbwindows.h"

namespace {
using R = records::PreparedSolutionRecord;
class Prepared : public StockMachine {
 protected:
  void TearDown() override {
    kelvbwindows::Reset();
    StockMachine::TearDown();
  }
  static void Bottle(int16_t n, const char* code, float conc, float stored, float remaining, float stamp) {
    auto& p = W901::G().PreparedSolution;
    p.SetCode(code);
    p.Set(R::kConcentration, conc);
    p.SetType("D");
    p.Set(R::kStored, stored);
    p.Set(R::kRemaining, remaining);
    p.Set(R::kStamp, stamp);
    int16_t status = 0;
    ASSERT_TRUE(W901::PreparedSolutionFile(2, n, status));
  }
  static R Read(int16_t n) {
    int16_t status = 0;
    W901::PreparedSolutionFile(1, n, status);
    return W901::G().PreparedSolution;
  }
};
}  // namespace

TEST_F(Prepared, FieldRulesRefillAndSave) {
  records::DyeMasterRecord d;
  d.SetCode("SR-301");
  d.SetKind("A");
  files::RecordFile(W901::kDyeMaster, 256).Write(1, d.data());
  const float twoHoursAgo = static_cast<float>(W902::HoursOf(2024, 3, 15, 7, 0));
  Bottle(1, "SR-301", 1, 500, 120, twoHoursAgo);
  Bottle(2, "ZERO", 0, 10, 10, 0);  // a code without concentration: an empty row
  kelvbwindows::ShowSetupWindow(7);
  KELVB& w = *kelvbwindows::PreparedSolutions();
  EXPECT_EQ(w.Text1[0].Text(), "SR-301");
  EXPECT_EQ(w.Label3[1].Caption(), "2.0");
  EXPECT_EQ(w.Text1[9].Text(), "");
  // Concentration: empty becomes "100", five characters or more are emptied.
  w.Text1[1].SetText("");
  w.Text1_LostFocus(1);
  EXPECT_EQ(w.Text1[1].Text(), "100");
  w.Text1[1].SetText("12.345");
  w.Text1_LostFocus(1);
  EXPECT_EQ(w.Text1[1].Text(), "");
  w.Text1[1].SetText("2");
  w.Text1_LostFocus(1);
  EXPECT_EQ(w.Text1[1].Text(), "2.0");
  // An unknown code is emptied; a known one takes the master's type letter.
  w.Text1[0].SetText("sr-301");
  w.Text1_LostFocus(0);
  EXPECT_EQ(w.Label3[0].Caption(), "A");
  // A click on the remaining amount without arming changes nothing; armed it refills.
  w.Label3[2].Click();
  EXPECT_EQ(Read(1).Get(R::kRemaining), 120);
  w.Label1[11].Click();
  w.Label3[2].Click();
  EXPECT_EQ(Read(1).Get(R::kRemaining), 500);
  EXPECT_EQ(w.Label3[1].Caption(), "0.0");
  // Save writes the rows with a code, then stays disabled.
  w.Text1[1].SetText("2");
  w.Text1_LostFocus(1);
  w.Command1[1].Click();
  EXPECT_FLOAT_EQ(Read(1).Get(R::kConcentration), 2);
  EXPECT_EQ(text::Trim(Read(2).Code()), "ZERO");
  EXPECT_FALSE(w.Command1[1].Enabled());
  // Clear.
  w.Label1[13].Click();
  w.Label2[0].Click();
  EXPECT_EQ(text::Trim(Read(1).Code()), "");
  EXPECT_EQ(w.Text1[0].Text(), "");
}
