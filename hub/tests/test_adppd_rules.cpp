// Arithmetic of the entry boxes, the grid rules, fixed-slot numbering and the start-up settings.
#include "hub/tests/test_adppd_fixture.h"

namespace {
// Leaves box i with text t, as the balance timer and the bulk entry run the leave handling.
void Leave(adppd& f, int i, const std::string& t) {
  f.Text1[i].SetText(t);
  f.Text1_LostFocus(i);
}
}  // namespace

// Leaving box 4 (liquor ratio) or box 5 (goods weight) recomputes the total bath as their product.
// The result is rounded to one decimal before it is stored: 10.25 * 3.33 = 34.1325 becomes 34.1 in
// box 6 and 0034.10000 in the job.
TEST_F(AdppdTest, HeaderArithmetic) {
  adppd& f = Start();
  // The second value is the default liquor ratio and the third the default goods weight, as the
  // checks for 8 and 4 below show.
  f.DefaultHeader = {80, 8, 4};
  Leave(f, 4, "10");
  Leave(f, 5, "5");
  EXPECT_EQ(Job().TotalBath(), "0050.00000");
  Leave(f, 4, "10.25");
  Leave(f, 5, "3.33");
  EXPECT_EQ(Job().TotalBath(), "0034.10000");
  EXPECT_EQ(f.Text1[6].Text(), "34.1");
  // A ratio of 0.5 or less is replaced by the default 8. The limit itself is still refused, while
  // 0.6 is kept.
  for (const char* low : {"0.4", "0.5"}) {
    Leave(f, 4, low);
    EXPECT_EQ(Job().LiquorRatio(), "0008.00000") << low;
  }
  Leave(f, 4, "0.6");
  EXPECT_EQ(Job().LiquorRatio(), "0000.60000");
  // "0" in box 3 brings the defaults back.
  f.Text1[3].SetFocus();
  f.Text1[3].Type("0");
  f.Text1_LostFocus(3);
  EXPECT_EQ(Job().GoodsWeight(), "0004.00000");
  EXPECT_EQ(Job().LiquorRatio(), "0008.00000");
  // Box 6 with a goods weight of 0: nothing computed or stored.
  Job().SetTotalBath("0001.00000");
  f.Text1[5].SetText("");
  f.Text1[6].SetText("60");
  f.Text1_LostFocus(6);
  // The preset total of 1 is what makes this check work: had the typed 60 been stored, it would
  // have replaced it.
  EXPECT_EQ(Job().TotalBath(), "0001.00000");
  // An amount of 12345.6 is cut to ten characters.
  StandardDyes();
  Leave(f, 8, "R1");
  Leave(f, 9, "12345.6");
  // With five decimals the amount would be 12345.60000, eleven characters. The field holds ten, so
  // the last zero is lost and the value stays the same.
  EXPECT_EQ(Job().Amount(1), "12345.6000");
}

// With a liquor share set, the goods weight comes from the reading in Label12[8] less the
// deduction, 105 - 5 = 100, and the typed 7 is ignored. The total agrees with 100 / (1 - 0.80) =
// 500, and the ratio is 500 / 100 = 5.
TEST_F(AdppdTest, LiquorShareFormula) {
  adppd& f = Start();
  f.LiquorSharePercent = 80;
  f.WeightDeduction = 5;
  f.Label12[8].SetCaption("105");
  f.Text1[5].SetText("7");
  f.Text1_LostFocus(5);
  EXPECT_EQ(Job().GoodsWeight(), "0100.00000");
  EXPECT_EQ(Job().TotalBath(), "0500.00000");
  EXPECT_EQ(Job().LiquorRatio(), "0005.00000");
}

TEST_F(AdppdTest, EndLineWaterAndSaveBlock) {
  PutDye(1, "A1", "D", "%", 0.5f, 1);
  PutDye(2, "A2", "D", "%", 0.5f, 2);
  PutDye(3, "A3", "D", "%", 0.5f, 3);
  PutDye(4, "END", "A", "g/l", 10, 4);
  adppd& f = Start();
  // Fills the job fields directly, without the leave handling of the boxes, so PRINTS1 alone has
  // to work out the labels, colours and save block from the job.
  auto recipe = [&](bool withEnd, const char* total, const char* volume) {
    Job().ClearRecipe(true);
    Job().SetJobCode("G");
    Job().SetGoodsWeight("0005.00000");
    Job().SetTotalBath(total);
    Job().SetVolume(volume);
    const char* codes[] = {"A1", "A2", "A3", "END"};
    const char* amounts[] = {"0001.00000", "0002.00000", "0000.50000", "0001.00000"};
    for (int k = 1; k <= (withEnd ? 4 : 3); ++k) {
      Job().SetComponentCode(k, codes[k - 1]);
      Job().SetAmount(k, amounts[k - 1]);
    }
    if (withEnd) {   // a line below END is neither shown nor checked
      Job().SetComponentCode(5, "A1x");
      Job().SetAmount(5, "0001.00000");
    }
    f.PRINTS1();
  };
  // Each dye needs amount * goods weight / strength: 1 * 5 / 0.5 = 10, then 20 and 5, together 35.
  // With the END line no water is left to add; without it the water is 60 - 35 = 25.
  recipe(true, "0060.00000", "100");
  EXPECT_EQ(f.Label15[3].Caption(), "20.0");
  EXPECT_EQ(f.Label1[18].Caption(), "35.0");
  EXPECT_EQ(f.Label1[16].Caption(), "0.0");
  // Component k is typed in box 6 + 2k, so box 16 belongs to component 5, the A1x set below END.
  EXPECT_EQ(f.Text1[16].Text(), "");   // lines below END are not shown
  Job().SetComponentCode(5, "");
  recipe(false, "0060.00000", "100");
  EXPECT_EQ(f.Label1[16].Caption(), "25.0");
  EXPECT_EQ(f.SaveBlockLevel, 0);
  EXPECT_TRUE(f.Command1[1].Enabled());
  // Cup volume below the total: no save, red row summary.
  recipe(false, "0060.00000", "50");
  EXPECT_FALSE(f.Command1[1].Enabled());
  EXPECT_EQ(f.Label6[f.CurrentRow].BackColor(), forms::RGB(250, 0, 0));
  // Water -0.04 is accepted, -0.06 is not.
  struct W { const char* total; bool ok; } water[] = {{"0034.96000", true}, {"0034.94000", false}};
  // The solutions still add up to 35, so these totals leave 34.96 - 35 = -0.04 and 34.94 - 35 =
  // -0.06. The cup volume of 100 keeps the volume rule out of the result.
  for (auto w : water) {
    recipe(false, w.total, "100");
    EXPECT_EQ(f.SaveBlockLevel == 0, w.ok) << w.total;
    EXPECT_EQ(f.Label1[8].BackColor(), forms::QBColor(w.ok ? 8 : 12)) << w.total;
  }
}

// The amounts need 2.5, 1.5 and 0.5 of solution (0.25 * 5 / 0.5 = 2.5), one below each of the
// limits 3, 2 and 1. Below the first the cell only turns red, below the second saving is blocked
// too, and below the third DispenseBlocked becomes -9999.
TEST_F(AdppdTest, StockWarningColours) {
  PutDye(1, "A1", "D", "%", 0.5f, 1);
  adppd& f = Start();
  f.MinStockAmount = 3;
  adppdat::G().MinStockAmount = 3;
  f.SecondMinimumAmount = 2;
  f.StockWarnLimit = 1;
  struct Case { const char* amount; bool savable; int16_t blocked; } cases[] = {
      {"0000.25000", true, 0}, {"0000.15000", false, 0}, {"0000.05000", false, -9999}};
  for (auto c : cases) {
    Job().ClearRecipe(true);
    Job().SetJobCode("W");
    Job().SetGoodsWeight("0005.00000");
    Job().SetTotalBath("0050.00000");
    Job().SetVolume("100");
    Job().SetComponentCode(1, "A1");
    Job().SetAmount(1, c.amount);
    f.PRINTS1();
    EXPECT_EQ(f.Label15[0].BackColor(), forms::QBColor(12)) << c.amount;
    EXPECT_EQ(f.SaveBlockLevel == 0, c.savable) << c.amount;
    EXPECT_EQ(hollck::G().DispenseBlocked, c.blocked) << c.amount;
  }
  // An unknown code: red cells and no save.
  Job().SetComponentCode(1, "NOPE");
  Job().SetAmount(1, "0001.00000");
  f.PRINTS1();
  EXPECT_EQ(f.SaveBlockLevel, 3);
}

// Indexes count from 0 and a page has 192 rows in groups of 24, so page B, group 3, row 5 is 192 +
// 2 * 24 + 4 + 1 = record 245.
TEST_F(AdppdTest, FixedSlotNumbering) {
  StandardDyes();
  adppd& f = Start("P");
  ASSERT_EQ(f.FixedSlotMode, 1);
  int station = 1;
  f.Label24_Click(station);
  // A recipe in page B, group 3, row 5.
  Job().ClearRecipe(true);
  Job().SetJobCode("B305");
  Job().SetComponentCode(1, "R1");
  Job().SetAmount(1, "0001.00000");
  int32_t rec = adppd::StoreBase(1, 2, 4) + 1;
  adppdat::LocalJobFile(2, rec, 1);
  adppdat::G().CurrentSlotOrder.SetOrder("1000000000");
  int32_t row = adppd::RowNumber(1, 2, 4);
  adppdat::SlotOrderFile(2, row);
  EXPECT_EQ(row, 245);
  f.Label2_Click(1);
  // The group must be chosen before the hold is released, because choosing a group holds all its
  // rows again.
  f.Label3_Click(2);
  f.Label7_Click(4);   // not held
  ASSERT_EQ(f.Label7[4].Caption(), "0");
  f.Command1_Click(2);
  std::string q = Bytes("c:\\ROROZA\\AD000.DAT");
  // Writing record 245 to an empty queue extends the file to 245 records of 872 characters, and
  // the job starts after the 244 records before it.
  ASSERT_EQ(q.size(), 245u * 872);
  EXPECT_EQ(q.substr(244 * 872, 4), "B305");
  EXPECT_EQ(f.Label12[6].Caption(), "ok");
  // The second meter button with C / 2 sends position 1 of the set to record 409.
  f.Text1[1].SetText("B305");
  f.Label4_Click(4);
  int16_t m = 3, n = 1;
  f.GETAD24X(m, n);
  f.Text1[42].SetText("c");
  f.Text1[43].SetText("2");
  f.Command1_Click(15);
  // The target counts from 0: page C starts at 2 * 192 = 384 and group 2 adds 24, giving 408,
  // which is record 409. The lower-case c is accepted.
  EXPECT_EQ(f.SecondMeterTarget, 408);
  q = Bytes("c:\\ROROZA\\AD000.DAT");
  ASSERT_EQ(q.size(), 409u * 872);
  EXPECT_EQ(q.substr(408 * 872, 4), "B305");
  // Z or 9 send nothing.
  f.Text1[42].SetText("Z");
  f.Text1[43].SetText("2");
  f.Command1_Click(15);
  EXPECT_EQ(f.Text1[42].Text(), "");
}

// A factor outside 0.1 to 2 becomes 1, and a minimum of 0.5 or 11 becomes 3 while 10 is kept. The
// second minimum is held to the first one and to 4, so 5 gives 3 in the first case and 4 in the
// third. The ring size is brought into 3 to 5.
TEST_F(AdppdTest, StartUpSettingsAndClamps) {
  struct Case {
    const char* factor; float dye;
    const char* min; float minStock;
    const char* second; float secondMin; const char* secondLabel;
    const char* share; int16_t liquor;
    const char* ring; int16_t ringSize;
  } cases[] = {
      {"0.1", 0.1f, "0.5", 3, "5", 3, "3.0", "**95", 0, " 0002", 3},
      {"2", 2, "11", 3, "0", 0, "", "**05", 0, " 0009", 5},
      {"0.09", 1, "10", 10, "5", 4, "4.0", "**50", 50, " 0004", 4},
      {"2.01", 1, "8", 8, "-1", 0, "", "50", 0, "", 3},
  };
  // The settings are read while the form starts, so they are written before Start, and the form is
  // dropped after each case.
  for (const auto& c : cases) {
    PutText(1, 2379, c.factor);
    PutText(1, 998, c.ring);
    PutSetting(28, c.min);
    PutSetting(30, c.second);
    PutSetting(41, c.share);
    adppd& f = Start();
    EXPECT_FLOAT_EQ(f.DyeAmountFactor, c.dye) << c.factor;
    EXPECT_FLOAT_EQ(f.MinStockAmount, c.minStock) << c.min;
    EXPECT_FLOAT_EQ(f.SecondMinimumAmount, c.secondMin) << c.second;
    EXPECT_EQ(f.Label11[0].Caption(), c.secondLabel) << c.second;
    EXPECT_EQ(f.LiquorSharePercent, c.liquor) << c.share;
    EXPECT_EQ(f.BalanceRingSize, c.ringSize) << c.ring;
    // A share without the leading ** is not used and shows "--"; one with the stars but refused
    // for its value, such as 95 or 05, leaves the label empty.
    EXPECT_EQ(f.Label20[9].Caption(), c.liquor ? std::to_string(c.liquor) : (std::string(c.share).substr(0, 2) == "**" ? "" : "--"));
    form_.reset();
  }
  // Job-writing mode: the command line's first letter, or record 2387.
  struct Mode { const char* line; const char* rec2387; int16_t fixed; } modes[] = {
      {"P", "1", 1}, {"PX", "1", 1}, {"p", "1", 0}, {"", "0", 1}, {"", "", 1}, {"", "1", 0}};
  // Only a capital P as first letter forces fixed slots. Otherwise record 2387 decides: "1"
  // appends, while "0" or an empty record gives fixed slots, so "p" with "1" still appends.
  for (const auto& m : modes) {
    PutText(1, 2387, m.rec2387);
    adppd& f = Start(m.line);
    EXPECT_EQ(f.FixedSlotMode, m.fixed) << m.line << "/" << m.rec2387;
    form_.reset();
  }
}

TEST_F(AdppdTest, CaptionsComeFromTheTextStore) {
  adppd& f = Start();
  EXPECT_EQ(vbdat::G().TextStoreSet, 2);
  EXPECT_EQ(f.Command1[1].Caption(), "存檔");
  EXPECT_EQ(f.Command1[0].Caption(), "End");
  EXPECT_EQ(f.Label1[5].Caption(), "杯容量");
  EXPECT_EQ(f.Command2[7].Caption(), "QC");
  EXPECT_FALSE(f.Caption().empty());
}

TEST_F(AdppdTest, ClosingAsksAndMarksTheClosingState) {
  adppd& f = Start();
  // The answer is queued before Unload, which asks its question while it runs; No makes it return
  // false and the form stays open.
  app_->AnswerNext(forms::vbNo);
  EXPECT_FALSE(f.Unload());
  ASSERT_FALSE(app_->messages().empty());
  EXPECT_EQ(app_->messages().back().prompt, " <<Warning>> Stop running?");
  EXPECT_EQ(app_->messages().back().title, "close program?");
  std::string w = Bytes("C:\\VESKEXE\\WEXLY\\W120.DAT");
  ASSERT_GE(w.size(), 8u);
  float v;
  // The mark is the second 4-byte float of the file, at bytes 4 to 7, and it reads 999 even though
  // the operator answered No.
  std::memcpy(&v, w.data() + 4, 4);
  EXPECT_EQ(v, 999.0f);
}
