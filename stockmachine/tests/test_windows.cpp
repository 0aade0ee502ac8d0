// The job sheet and the daily log viewer.
#include <gtest/gtest.h>

#include "stock_fixture.h"
#include "stockmachine/AD2007E.h"
#include "stockmachine/QZKELVB.h"
#include "stockmachine/kelvbwindows.h"
#include "tools/prepare/stations.h"

namespace {
// Both tests run on windows and globals that outlive a single test, so each starts from reset
// state with the start data loaded. The base fixture is set up first and torn down last, because
// the windows run on it.
class Windows : public StockMachine {
 protected:
  void SetUp() override {
    StockMachine::SetUp();
    kelvbmain::Reset();
    kelvbwindows::Reset();
    std::vector<std::string> added;
    ASSERT_TRUE(prepare::AddKelvbStartData(added));
  }
  void TearDown() override {
    kelvbwindows::Reset();
    StockMachine::TearDown();
  }
};
}  // namespace

TEST_F(Windows, JobSheetShowsDifferencesAndClosesAfterNineSeconds) {
  records::JobRecord r;
  r.SetJobCode("SHEET");
  // An overdose shows as a negative quantity: 0.51 dosed of 0.50 is 10 g * -0.01 / 0.50 = -0.20.
  struct Line {
    const char* actual;  // of 0.5 % of 20 g: 10 g of stock solution
    const char* shown;
  } lines[] = {
      {"0000.50000", "0.00"},   // exact
      {"0000.49500", "1.0%"},   // 1 % short
      {"0000.47500", "10.00"},  // 5 % short: the quantity again
      {"0000.51000", "-0.20"},  // overdosed
      {"", "10.00"},            // not dispensed
  };
  for (int k = 1; k <= 5; ++k) {
    r.SetComponentCode(k, "SR-301");
    r.SetAmount(k, "0000.50000");
    r.SetActualAmount(k, lines[k - 1].actual);
  }
  // The sixth line has an unknown component. It must turn red and add nothing to the water sum,
  // which stays 30 - 5 * 10 = -20.
  r.SetComponentCode(6, "NOPE");
  r.SetAmount(6, "1");
  r.SetGoodsWeight("20");
  r.SetTotalBath("30");
  files::RecordFile(W901::kMainQueue, 872).Write(7, r.data());
  // Showing the sheet consumes this number and sets it back to 0, so it is set again before the
  // second showing.
  kelvbmain::G().SheetRecord = 7;
  kelvbwindows::ShowJobSheet();
  AD2007E* sheet = kelvbwindows::JobSheet();
  app_->Advance(20);
  ASSERT_TRUE(sheet->Visible());
  EXPECT_EQ(sheet->Label3[0].Caption(), "SHEET");
  for (int k = 0; k < 5; ++k) EXPECT_EQ(sheet->Label9[k].Caption(), lines[k].shown) << k;
  EXPECT_EQ(sheet->Label1[4].Caption(), "~");
  EXPECT_EQ(sheet->Label7[5].BackColor(), forms::QBColor(12));  // not in the dye master
  // Five lines of 10 g against a bath of 30: negative water on a red heading.
  EXPECT_EQ(sheet->Label2[8].Caption(), "-20.0");
  EXPECT_EQ(sheet->Label2[7].BackColor(), forms::QBColor(12));
  EXPECT_EQ(kelvbmain::G().SheetRecord, 0);
  // The clock stands at 8020 ms here, still short of nine seconds; the next step takes it to 9520
  // ms.
  app_->Advance(8000);
  EXPECT_TRUE(sheet->Visible());
  app_->Advance(1500);
  EXPECT_FALSE(sheet->Visible());
  // Held: it stays.
  kelvbmain::G().SheetRecord = 7;
  kelvbwindows::ShowJobSheet();
  app_->Advance(20);
  sheet->Label2[3].Click();
  app_->Advance(12000);
  EXPECT_TRUE(sheet->Visible());
}

TEST_F(Windows, LogViewerPagesThroughAThousandRecords) {
  W901::G().DailyLogAppend.SetStationValue(1, 5);
  std::string bytes;
  // One log record is 150 bytes, so the file holds 1000 equal records.
  for (int i = 0; i < 1000; ++i) bytes.append(reinterpret_cast<const char*>(W901::G().DailyLogAppend.data()), 150);
  ASSERT_TRUE(files::ReplaceAtomic(W901::DailyLogPath(15), bytes));
  kelvbwindows::ShowLogViewer();
  QZKELVD* v = kelvbwindows::LogViewer();
  // Day labels count from 0: index 14 is day 15, and day 14 has no log.
  EXPECT_EQ(v->Label6[14].Caption(), "1000");
  EXPECT_EQ(v->Label6[13].Caption(), "");
  EXPECT_EQ(v->Label3[0].Caption(), "1000");
  v->Command1[7].Click();  // - 560
  EXPECT_EQ(v->Label3[0].Caption(), "440");
  // The page has 35 rows, newest on top, so the last row is 440 - 34 = 406.
  EXPECT_EQ(v->Label3[34].Caption(), "406");
  // 440 + 2240 passes the end and stops at the newest record, 1000.
  v->Command1[4].Click();  // + 2240
  EXPECT_EQ(v->Label3[0].Caption(), "1000");
  EXPECT_EQ(v->Label3[34].Caption(), "966");
  // 1000 - 2240 would be negative; the top row stops at 35 so that the last row is record 1.
  v->Command1[8].Click();  // - 2240
  EXPECT_EQ(v->Label3[0].Caption(), "35");
  EXPECT_EQ(v->Label3[34].Caption(), "1");
  // A day with 3 records lists 3 .. 1, then 0 and below.
  bytes.resize(450);
  ASSERT_TRUE(files::ReplaceAtomic(W901::DailyLogPath(3), bytes));
  v->Label5[2].Click();
  EXPECT_EQ(v->Label3[0].Caption(), "3");
  EXPECT_EQ(v->Label3[3].Caption(), "0");
  EXPECT_EQ(v->Label3[4].Caption(), "-1");
}
