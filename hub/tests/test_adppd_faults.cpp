// The mended faults of the main screen, and its picture under a real (offscreen) window.
#include "hub/tests/test_adppd_fixture.h"

#ifdef DYELAB_HAVE_QTVIEW
#include "platform/qtview/qtview.h"
#endif

namespace {
void StoreRow(int row, const std::string& code, const std::string& mark = "0") {
  records::JobRecord& j = adppdat::G().CurrentJob;
  j.ClearRecipe(true);
  j.SetJobCode(code);
  j.SetComponentCode(1, "R1");
  j.SetAmount(1, "0001.00000");
  // A recipe that can be dispensed: 10 g of goods in a 100 ml bath in a 200 ml cup.
  j.SetVolume("200");
  j.SetGoodsWeight("0010.00000");
  j.SetTotalBath("0100.00000");
  int32_t rec = adppd::StoreBase(0, 0, row) + 1;
  adppdat::LocalJobFile(2, rec, 1);
  adppdat::G().CurrentSlotOrder.SetOrder("100000000" + mark);
  int32_t n = adppd::RowNumber(0, 0, row);
  adppdat::SlotOrderFile(2, n);
}
std::string CodeAt(int row) {
  int32_t rec = adppd::StoreBase(0, 0, row) + 1;
  adppdat::LocalJobFile(1, rec, 1);
  return text::Trim(adppdat::G().CurrentJob.JobCode());
}
}  // namespace

// Every row of a fixed-slot run gets its own attempts; the run goes on and the buttons come back.
TEST_F(AdppdTest, FixedSlotRunGoesOnPastAFailedRow) {
  StandardDyes();
  StoreRow(0, "ONE");
  StoreRow(1, "TWO");
  adppd& f = Start("P");
  f.Text1[38].SetText("NOPC\\share");   // a share that cannot be reached
  f.Label7[0].SetCaption("0");
  f.Label7[1].SetCaption("0");
  f.Command1_Click(2);
  EXPECT_EQ(f.Label12[6].Caption(), "2");   // both rows failed, each after its own attempts
  EXPECT_EQ(f.Label12[6].BackColor(), forms::QBColor(12));
  EXPECT_TRUE(f.Command1[2].Enabled());
  EXPECT_TRUE(f.Command1[15].Enabled());
  // With the share reachable again the same run sends both rows.
  std::filesystem::create_directories(root_ / "shares" / "NOPC" / "share" / "ROROZA");
  f.Label7[0].SetCaption("0");
  f.Label7[1].SetCaption("0");
  f.Command1_Click(2);
  EXPECT_EQ(f.Label12[6].Caption(), "ok");
  std::string q = Bytes("\\\\NOPC\\share\\ROROZA\\AD000.DAT");
  ASSERT_EQ(q.size(), 2u * 872);
  EXPECT_EQ(q.substr(872, 3), "TWO");
}

// Closing up rows 1, 4 and 5 with rows 2 and 3 empty: rows 4 and 5 become rows 2 and 3 in one
// run, and their hold marks go with them.
TEST_F(AdppdTest, ClosingUpMovesRowsInOrderWithTheirMarks) {
  StandardDyes();
  StoreRow(0, "ONE");
  StoreRow(3, "FOUR");
  StoreRow(4, "FIVE");
  adppd& f = Start();
  f.Label2_Click(0);
  std::array<const char*, 24> marks{};
  for (int i = 0; i < 24; ++i) {
    marks[static_cast<size_t>(i)] = i == 3 ? "0" : (i == 4 ? "1" : (i % 2 ? "1" : "0"));
    f.Label7[i].SetCaption(marks[static_cast<size_t>(i)]);
  }
  f.movsss(0);
  EXPECT_EQ(CodeAt(0), "ONE");
  EXPECT_EQ(CodeAt(1), "FOUR");
  EXPECT_EQ(CodeAt(2), "FIVE");
  EXPECT_EQ(CodeAt(3), "");
  EXPECT_EQ(CodeAt(4), "");
  EXPECT_EQ(f.Label7[0].Caption(), marks[0]);
  EXPECT_EQ(f.Label7[1].Caption(), "0");   // row 4's mark
  EXPECT_EQ(f.Label7[2].Caption(), "1");   // row 5's mark
  EXPECT_EQ(f.Label7[3].Caption(), marks[5]);
  EXPECT_EQ(f.Label7[22].Caption(), "1");
  EXPECT_EQ(f.Label7[23].Caption(), "1");
  int32_t n = adppd::RowNumber(0, 0, 4);
  adppdat::SlotOrderFile(1, n);
  EXPECT_EQ(adppdat::G().CurrentSlotOrder.Order(), "0000000000");
}

// A job picked in the job list, or a history recipe, is taken over once.
TEST_F(AdppdTest, HandBacksAreTakenOverOnce) {
  StandardDyes();
  StoreRow(5, "PICKED");
  adppd& f = Start();
  hollck::G().PickedJobRecord = adppd::StoreBase(0, 0, 5) + 1;
  f.Form_Activate();
  EXPECT_EQ(f.Text1[1].Text(), "PICKED");
  EXPECT_EQ(hollck::G().PickedJobRecord, 0);
  Job().SetJobCode("EDITED");
  f.Form_Activate();
  EXPECT_EQ(text::Trim(Job().JobCode()), "EDITED");   // the edit is not reloaded over
  hollck::G().HistoryTakeOverMark = "okokok";
  f.Form_Activate();
  EXPECT_EQ(hollck::G().HistoryTakeOverMark, "");
  // A later hand-back is not blocked by the history mark.
  hollck::G().PickedJobRecord = adppd::StoreBase(0, 0, 5) + 1;
  f.Form_Activate();
  EXPECT_EQ(f.Text1[1].Text(), "PICKED");
}

// The unit cell takes over its own line's amount box, and writes no path record.
TEST_F(AdppdTest, UnitCellLeavesItsOwnAmountBox) {
  StandardDyes();
  adppd& f = Start();
  Job().SetComponentCode(1, "R1");
  Job().SetAmount(1, "0001.00000");
  f.PRINTS1();
  std::string before = Bytes("c:\\veskexe\\data\\AD002.DAT");
  f.Text1[0].SetText("TECH");
  f.Text1[9].SetText("2");
  f.Label9_Click(0);
  EXPECT_EQ(Job().Amount(1), "0002.00000");
  EXPECT_FLOAT_EQ(hollck::G().ScaledAmountRequest, 2);
  EXPECT_EQ(hollck::G().ScaledAmountBox, 9);
  EXPECT_EQ(services_.shown.back(), "p3p3");
  EXPECT_EQ(Bytes("c:\\veskexe\\data\\AD002.DAT"), before);
}

// A save after the print of 24 rows uses the current row's own slot order.
TEST_F(AdppdTest, SaveAfterPrint24UsesTheRowsOwnSlotOrder) {
  StandardDyes();
  StoreRow(0, "ONE");
  adppd& f = Start();
  f.Label2_Click(0);   // hold marks on screen: all "1"
  f.Label7[0].SetCaption("0");
  f.Label4_Click(2);
  Job().SetJobCode("THREE");
  Job().SetComponentCode(1, "R1");
  Job().SetAmount(1, "0001.00000");
  Job().SetGoodsWeight("0005.00000");
  Job().SetTotalBath("0050.00000");
  Job().SetVolume("100");
  f.PRINTS1();
  f.Command1_Click(6);   // reads row 1's order "1000000000"
  EXPECT_EQ(services_.shown.back(), "Listp");
  EXPECT_EQ(hollck::G().PrintRowRecords[0], 1);
  f.Text1[1].SetText("THREE");
  f.SaveVersion = 2;
  f.SaveRecord = adppd::StoreBase(0, 0, 2) + 2;
  f.Command1_Click(1);
  int32_t n = adppd::RowNumber(0, 0, 2);
  adppdat::SlotOrderFile(1, n);
  EXPECT_EQ(adppdat::G().CurrentSlotOrder.Order(), "0100000000");
  int32_t one = adppd::RowNumber(0, 0, 0);
  adppdat::SlotOrderFile(1, one);
  EXPECT_EQ(adppdat::G().CurrentSlotOrder.Order(), "1000000000");
}

// A weighed amount handed back while the metering weight it is divided by is 0 changes nothing.
TEST_F(AdppdTest, WeighedAmountOverZeroMeteringWeightIsLeftAsItIs) {
  adppd& f = Start();
  f.Label15[2].SetCaption("0.0");
  f.Text1[13].SetText("2");
  f.Label16[2].SetCaption("old");
  hollck::G().WeighResult = 5;
  hollck::G().WeighLine = 3;
  f.Form_Activate();
  EXPECT_EQ(f.Label16[2].Caption(), "old");
  EXPECT_EQ(Job().ActualAmount(3), std::string(10, ' '));
  EXPECT_FLOAT_EQ(hollck::G().WeighResult, 0);
  // Over the total bath: a water figure of 0 leaves the total.
  f.Label1[16].SetCaption("0.0");
  f.Text1[6].SetText("60.0");
  hollck::G().WeighResult = 5;
  f.Form_Activate();
  EXPECT_EQ(f.Text1[6].Text(), "60.0");
  // With a metering weight the actual amount is worked out.
  f.Label15[2].SetCaption("4.0");
  hollck::G().WeighResult = 5;
  hollck::G().WeighLine = 3;
  f.Form_Activate();
  EXPECT_EQ(f.Label16[2].Caption(), "2.50");
  EXPECT_EQ(text::Trim(Job().ActualAmount(3)), "2.5");
}

// The store-clear word is a setting: the built-in word works by default, another word when set.
TEST_F(AdppdTest, StoreClearWordIsASetting) {
  StandardDyes();
  StoreRow(0, "ONE");
  {
    std::ofstream out(root_ / "config" / "hollck.txt");
    out << "store-clear-word\tWIPEALL\n";
  }
  adppd& f = Start();
  f.Text1[41].SetText("zorzor");
  f.Label12_Click(4);
  EXPECT_EQ(CodeAt(0), "ONE");
  f.Label12_Click(4);   // disarm
  // The last version of the last row is cleared too; the records after it are not rows.
  auto put = [](int32_t rec, const std::string& code) {
    adppdat::G().CurrentJob.SetJobCode(code);
    adppdat::LocalJobFile(2, rec, 1);
  };
  auto codeOf = [](int32_t rec) {
    adppdat::LocalJobFile(1, rec, 1);
    return text::Trim(adppdat::G().CurrentJob.JobCode());
  };
  const int32_t last = adppd::StoreBase(23, 7, 23) + 9;
  put(last, "LAST");
  put(last + 1, "BEYOND");
  adppdat::G().CurrentSlotOrder.SetOrder("0100000000");
  int32_t lastRow = adppd::RowNumber(23, 7, 23);
  adppdat::SlotOrderFile(2, lastRow);
  f.Text1[41].SetText("wipeall");
  f.Label12_Click(4);
  EXPECT_EQ(CodeAt(0), "");
  EXPECT_EQ(codeOf(last), "");
  EXPECT_EQ(codeOf(last + 1), "BEYOND");
  adppdat::SlotOrderFile(1, lastRow);
  EXPECT_EQ(adppdat::G().CurrentSlotOrder.Order(), "0000000000");
  EXPECT_EQ(f.Text1[41].Text(), "");
  EXPECT_EQ(f.CurrentPage, 23);   // the screen shows the last page, as after clearing it page by page
}

// Programs started from the label bar.
TEST_F(AdppdTest, LabelsStartTheOtherPrograms) {
  adppd& f = Start();
  f.Label1_Click(37);
  f.Label21_Click();
  f.Label11_Click(3);
  // A program that is not there is reported; the hub goes on.
  size_t reported = 0;
  for (const auto& m : app_->messages())
    if (m.prompt.rfind("Cannot start ", 0) == 0) ++reported;
  EXPECT_EQ(started_.size() + reported, 3u);
  EXPECT_EQ(f.Timer5.Interval(), 1);
}

#ifdef DYELAB_HAVE_QTVIEW
TEST(AdppdScreen, MainScreenPicture) {
  std::random_device rd;
  auto root = std::filesystem::temp_directory_path() / ("dl_adppd_qt_" + std::to_string(rd()));
  std::filesystem::create_directories(root);
  files::SetRoot(root);
  const char* src = std::getenv("DYELAB_SOURCE");
  prepare::Result r;
  prepare::Prepare(root, std::filesystem::path(src ? src : DYELAB_SOURCE_DIR) / "catalog", r);
  adppdat::Reset();
  vbdat::Reset();
  vbdat::G().TextStoreFolder = vbdat::kHubTextFolder;
  hollck::Reset();
  int argc = 1;
  char name[] = "hub_tests";
  char* argv[] = {name, nullptr};
  {
    qtview::QtApp app(argc, argv);
    adppd f;
    f.Show();
    app.DoEvents();
    std::filesystem::path png = root / "adppd.png";
    ASSERT_TRUE(app.SavePng(f, png.string()));
    EXPECT_GT(std::filesystem::file_size(png), 10000u);
    if (const char* keep = std::getenv("DYELAB_SCREENSHOT_DIR")) std::filesystem::copy_file(png, std::filesystem::path(keep) / "adppd.png", std::filesystem::copy_options::overwrite_existing);
    f.Hide();
  }
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}
#endif
