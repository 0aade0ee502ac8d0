// The common message box and the catalogue reader.
#include "prod_fixture.h"
#include "production/QZAD5X4.h"

using prodtables::T;

// The ten digits before the text set the box up: 1000 enables the first of four buttons, 12 is the
// background colour, 8 the alarm pattern, and 000 means no countdown.
TEST_F(Production, OkBoxWithAlarmPatternEight) {
  noyes& box = noyesbox::Box();
  bool checked = false;
  // Queued before Show, because a modal Show returns only after a button is clicked; the open box
  // can be examined only from in here.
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
  // The answer is the button's position counted from one, so Command1[0] gives "1".
  EXPECT_EQ(noyesbox::Show("1000128000", "text"), "1");
  // Without this flag the test would pass even if the handler and its checks had not run.
  EXPECT_TRUE(checked);
  for (size_t i = 1; i <= 6; ++i) EXPECT_EQ(T().AlarmSignalTable[i], 0);
}

// The last three digits count tenths of a second: 050 is 5 s, so the box is still up after 4000 ms
// and gone after 5100 ms. Unlike the OK click, closing by itself leaves the pattern in the alarm
// table.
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
  // -1 marks the slots, so that a pattern writing zeros would be noticed too.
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
  // 9 is neither expected answer, so the 0 below must have been written by the call.
  int16_t result = 9;
  QZQZ::CheckBalanceReadings(result);
  EXPECT_EQ(result, 0);
  T().TankReference = {100, 120};
  QZQZ::CheckBalanceReadings(result);
  EXPECT_EQ(result, 1);
}

// Writing record 1187 extends the store to 1200 records of 82 bytes. The text goes in with 75
// characters and comes back with 70.
TEST_F(Production, CatalogueReaderFillsToTwelveHundredAndCutsAtSeventy) {
  int16_t mode = 2, record = 1187, set = 0;
  vbdat::G().CurrentMessage.SetText80(std::string(75, 'x'));
  ASSERT_TRUE(vbdat::TextStoreFile(mode, record, set));
  EXPECT_EQ(set, 2);
  EXPECT_EQ(std::filesystem::file_size(files::Map("D:\\QZ2013\\vbpp\\adccm2.qz")), 1200u * 82);
  EXPECT_EQ(noyesbox::CatalogueText(1187), std::string(70, 'x'));
  vbdat::G().TextStoreFolder = "D:\\missing\\";
  // A leftover result from an earlier read must not be returned when the folder cannot be read.
  vbdat::G().TextStoreResult = "old";
  EXPECT_EQ(noyesbox::CatalogueText(1187), "");
}

// Every box of the machine programs keeps within a 1600 x 900 screen, its words wrapped: the
// held bucket's question with the longest job code, the notice of a queue file that cannot be
// written, and a catalogue text of 70 characters, on lundr and on the two-unit machine.
TEST_F(Production, EveryBoxFitsTheScreenWithItsWordsWrapped) {
  app_->SetScreenSize(1600 * forms::kTwipsPerPixel, 900 * forms::kTwipsPerPixel);
  // Wide letters and a long code make the text need as much room as possible.
  const std::string code(30, 'W');
  const std::string held = QZAD5X4::HeldBucketQuestion(QZAD5X4::HeldBucketWords(2, 15, code, 99999), 15);
  const std::string queue = "佇列檔無法寫入 " + newpp::DeliveryQueuePath(15, 2) + "：中斷的計量重量尚未記錄 The queue file " +
                            newpp::DeliveryQueuePath(15, 2) +
                            " cannot be written: the weight of the metering cut short is not recorded yet; the machine "
                            "holds until it is and writes it again every second";
  const std::string catalogue(70, 'M');
  auto inside = [&](forms::Form& f, const std::string& what) {
    EXPECT_GE(f.Left(), 0) << what;
    EXPECT_GE(f.Top(), 0) << what;
    EXPECT_LE(f.Left() + f.Width(), app_->ScreenWidth()) << what;
    EXPECT_LE(f.Top() + f.Height(), app_->ScreenHeight()) << what;
  };
  auto wrapped = [&](forms::Label& l, const std::string& what) {
    // The label is as high as its words take at its width.
    const forms::Extent need = forms::WrappedSize(l, {}, l.Width(), 1);
    EXPECT_LE(need.width, l.Width()) << what;
    EXPECT_LE(need.height, l.Height()) << what;
    // The unwrapped text has to be wider than the label, otherwise the two checks above would hold
    // without any wrapping.
    EXPECT_LT(l.Width(), app_->TextExtent(l, l.Caption()).width) << what << ": not wrapped";
  };
  for (int line : {1, 2}) {
    QZQZ::G().LineNumber = static_cast<int16_t>(line);
    for (const std::string& text : {held, queue, catalogue + " " + catalogue}) {
      const std::string what = "line " + std::to_string(line) + ": " + text.substr(0, 40);
      // Passing false returns at once, leaving the box open to be measured.
      noyesbox::Show("0011121000", text, false);
      noyes& box = noyesbox::Box();
      inside(box, what);
      wrapped(box.Label1[0], what);
      notice::Tell(text, "notice");
      inside(notice::Box(), what);
      wrapped(notice::Box().Label1, what);
      // With 000 the box does not close by itself, so it is unloaded before the next text is
      // shown.
      box.Unload();
    }
  }
}
