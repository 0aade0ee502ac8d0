// The QC station's main screen on a prepared data root: start-up and options, measuring through
// the measuring stand-in, the evaluation of batch rows, storing and recalling a standard, its
// detail and its batch.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "colorqc/NEQCA.h"
#include "colorqc/cie.h"
#include "colorqc/lch555.h"
#include "colorqc/neqcb.h"
#include "colorqc/qcshared.h"
#include "colorqc/putgetrr.h"
#include "colorqc/tests/fixture.h"
#include "platform/files/files.h"
#include "platform/forms/headless.h"
#include "platform/launch/launch.h"
#include "tools/prepare/readonly.h"

namespace {

class MainScreen : public QcFiles {
 protected:
  void SetUp() override {
    QcFiles::SetUp();
    ASSERT_TRUE(PrepareRoot(root_));
    Fresh();
  }
  void Fresh() {
    NEQC::Reset();
    VBDATM::Reset();
    cie::Reset();
    putgetrr::Reset();
    colorqc::ResetShared();
  }
  std::unique_ptr<NEQCA> Open() {
    auto m = std::make_unique<NEQCA>();
    m->Show();
    return m;
  }
  // Measures into the target and waits for the stand-in's answer to be taken (the screen's
  // clock goes as the stand-in's does, so that its wait for an answer is the real one).
  bool Measure(NEQCA& m, int target) {
    m.Command2[target].Click();
    for (int k = 0; k < 1000 && m.Timer1.Interval() != 0; ++k) {
      usleep(10000);
      app.Advance(10);
    }
    return m.Timer1.Interval() == 0;
  }
  forms::HeadlessApp app;
};

TEST_F(MainScreen, StartsWithTheDefaultSettingsAndStepsItsOptions) {
  auto m = Open();
  EXPECT_EQ(m->Label1[69].Caption(), "D65");
  EXPECT_EQ(m->Label1[73].Caption(), "10");
  EXPECT_EQ(m->Label1[80].Caption(), "CMC 2:1");
  EXPECT_TRUE(Exists("c:\\hwexly\\dat"));
  EXPECT_EQ(m->Caption(), "色彩品管 QC station");
  std::vector<std::string> names;
  for (int k = 0; k < 6; ++k) {
    m->Label1[69].Click();
    names.push_back(m->Label1[69].Caption());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"D75", "U3000", "CWF", "TL84", "A", "B"}));
  m->Label1[80].Click();
  EXPECT_EQ(m->Label1[80].Caption(), "CIE 1976");
  m->Label1[79].Click();
  m->Label1[79].Click();
  EXPECT_EQ(m->DeleteMark, 0);
  EXPECT_EQ(m->Label1[79].BackColor(), forms::QBColor(7));
  m->Label1[64].Click();   // English captions
  EXPECT_EQ(m->Command1[0].Caption(), "END");
  m->Label1[64].Click();
  EXPECT_EQ(m->Command1[0].Caption(), "結束 END");
}

// A prepared root mounted read-only: the screen shows its captions and takes the weighting
// tables, with no word that they are missing.
TEST_F(MainScreen, ReadOnlyPreparedRootShowsCaptionsAndTakesTheTables) {
  const std::string found = readonly::Run(root_, [&] {
    readonly::Findings r;
    auto m = Open();
    r.Check(m->Command1[0].Caption() == "結束 END", "the END button reads '" + m->Command1[0].Caption() + "'");
    r.Check(m->Label1[69].Caption() == "D65", "the illuminant reads '" + m->Label1[69].Caption() + "'");
    r.Check(!m->TablesMissing, "the weighting tables are taken for missing");
    for (const auto& msg : app.messages()) r.Check(false, "shown: " + msg.prompt);
    return r.text;
  });
  if (found.rfind("skip:", 0) == 0) GTEST_SKIP() << found;
  EXPECT_EQ(found, "");
}

TEST_F(MainScreen, DifferencePlotGeometry) {
  auto m = Open();
  m->Picture1.SetHeight(3615);
  float z = 0;
  m->lab2(0, z, z, z, z, z, z);
  const auto& ops = m->Picture1.canvas.ops;
  std::vector<const print::Op*> lines;
  for (const auto& op : ops)
    if (op.kind == print::OpKind::Line) lines.push_back(&op);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0]->x1, 1808);   // A: 1807.5 to the even neighbour
  EXPECT_EQ(lines[1]->x1, 1808 - 1769);
  EXPECT_EQ(lines[1]->y1, 1769);   // B
}

TEST_F(MainScreen, MeasuresStoresAndRecallsAStandardDetailAndBatch) {
  auto m = Open();
  m->Label1[77].Click();   // Save mode: the measure buttons work
  ASSERT_TRUE(Measure(*m, 0));
  EXPECT_EQ(m->Label1[11].Caption(), "-1");
  EXPECT_GT(text::Val(m->Label1[20].Caption()), 0);   // the standard's L*
  m->Text1[0].SetText("NAVY 0512");
  m->Text1[1].SetText("A1");
  m->Text1[2].SetText("B7");
  m->Command6[0].Click();
  int32_t n = 0;
  NEQC::StandardFile(0, n);
  ASSERT_EQ(n, 1);
  NEQC::CurveFile(0, n);
  EXPECT_EQ(n, 1);   // the measured curve went into the stored curves
  EXPECT_EQ(text::Trim(m->Label2[0].Caption()), "NAVY 0512");
  // Recall it from the list, give it a detail.
  m->Label2[0].Click();
  EXPECT_EQ(m->Label1[11].Caption(), "1");
  m->Text1[7].SetText("LOT 7");
  m->Text1[8].SetText("MILL 3");
  m->Command6[2].Click();
  NEQC::StandardDetailFile(0, n);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(text::Trim(m->Label5[0].Caption()), "LOT 7");
  // Open the detail and measure three batch rows.
  m->Label5[0].Click();
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(Measure(*m, 2)) << k;
  EXPECT_EQ(m->BatchRow, 3);
  for (int r = 0; r < 3; ++r) {
    EXPECT_LT(m->BatchCurveRefs[static_cast<size_t>(r + 1)], 0) << r;
    EXPECT_NE(m->Label10[r].Caption(), "") << r;   // dE
    EXPECT_NE(m->Label9[r].Caption(), "") << r;    // strength
  }
  // The book's second and third curves differ from the standard: shade texts.
  EXPECT_NE(m->Label11[0].Caption(), "");
  m->Text2[0].SetText("S1");
  m->BatchSampleNames[1] = "S1";
  m->Command1[5].Click();
  NEQC::NoteFile(0, n);
  EXPECT_EQ(n, 3);
  NEQC::CurveFile(0, n);
  EXPECT_EQ(n, 4);   // the three batch curves were promoted
  EXPECT_GT(m->BatchCurveRefs[1], 0);
  const std::string strength = m->Label9[1].Caption();
  // A fresh start recalls the batch from the files.
  m.reset();
  Fresh();
  auto again = Open();
  again->Label2[0].Click();
  again->Label5[0].Click();
  EXPECT_EQ(again->Label1[76].Caption(), "3");
  EXPECT_EQ(text::Trim(again->Text2[0].Text()), "S1");
  EXPECT_EQ(again->Label9[1].Caption(), strength);
}

TEST_F(MainScreen, ShortAnswersAreDroppedAndBatchMeasuringNeedsAStoredDetail) {
  auto m = Open();
  m->Label1[77].Click();
  std::ofstream(root_ / "config" / "measure.txt") << "answer\tshort\n";
  app.ClearMessages();
  ASSERT_TRUE(Measure(*m, 0));
  EXPECT_EQ(m->Label1[11].Caption(), "");   // 15 points: dropped, and told
  ASSERT_EQ(app.messages().size(), 1u);
  EXPECT_NE(app.messages()[0].prompt.find("15 points"), std::string::npos) << app.messages()[0].prompt;
  std::filesystem::remove(root_ / "config" / "measure.txt");
  // No detail stored: the request stays, nothing is started, and the station says why.
  app.ClearMessages();
  m->Command2[2].Click();
  EXPECT_EQ(m->Timer1.Interval(), 0);
  EXPECT_EQ(Size(putgetrr::kHandOffPath), 82);
  ASSERT_EQ(app.messages().size(), 1u);
  EXPECT_NE(app.messages()[0].prompt.find("stored detail"), std::string::npos) << app.messages()[0].prompt;
}

// After a batch SAVE the batch on screen is still its detail's: the measure button measures the
// next row into it, and the next SAVE stores that row with the others.
TEST_F(MainScreen, AfterABatchSaveTheBatchMeasureButtonMeasuresIntoIt) {
  auto m = Open();
  m->Label1[77].Click();
  ASSERT_TRUE(Measure(*m, 0));
  StandardWithDetail(*m, "NAVY 0512", "LOT 7");
  for (int k = 0; k < 2; ++k) ASSERT_TRUE(Measure(*m, 2)) << k;
  m->Command1[5].Click();
  int32_t n = 0;
  NEQC::NoteFile(0, n);
  ASSERT_EQ(n, 2);
  app.ClearMessages();
  const int16_t before = putgetrr::G().MeasurementSequence;
  ASSERT_TRUE(Measure(*m, 2));
  EXPECT_EQ(putgetrr::G().MeasurementSequence, before + 1) << "a request made";
  EXPECT_TRUE(app.messages().empty()) << app.messages()[0].prompt;
  EXPECT_LT(m->BatchCurveRefs[3], 0) << "the third row measured";
  m->Command1[5].Click();
  NEQC::NoteFile(0, n);
  EXPECT_EQ(n, 3);
  NEQC::StandardDetailFile(0, n);
  EXPECT_EQ(n, 1) << "no second detail";
  int32_t d = 1;
  ASSERT_TRUE(NEQC::StandardDetailFile(1, d));
  EXPECT_EQ(NEQC::G().CurrentStandardDetail.Qty(), 3);
}

}  // namespace

namespace {

// A measuring program that never answers: the station polls for the measuring program's time,
// then says it had no answer and stops; a measurement after that is taken as usual.
TEST_F(MainScreen, AMeasurementWithoutAnAnswerIsTold) {
  auto m = Open();
  m->Label1[77].Click();
  std::ofstream(root_ / "config" / "measure.txt") << "answer\tsilent\n";
  app.ClearMessages();
  m->Command2[0].Click();
  app.Advance(NEQCA::kMeasureAnswerMs - 500);
  EXPECT_EQ(m->Timer1.Interval(), 50);
  EXPECT_TRUE(app.messages().empty());
  app.Advance(1000);
  EXPECT_EQ(m->Timer1.Interval(), 0);
  ASSERT_EQ(app.messages().size(), 1u);
  EXPECT_NE(app.messages()[0].prompt.find("no answer"), std::string::npos) << app.messages()[0].prompt;
  app.Advance(20000);
  EXPECT_EQ(app.messages().size(), 1u);   // said once
  std::filesystem::remove(root_ / "config" / "measure.txt");
  ASSERT_TRUE(Measure(*m, 0));
  EXPECT_NE(m->Label1[11].Caption(), "");
  EXPECT_EQ(app.messages().size(), 1u);
}

TEST_F(MainScreen, AfterTheAnalysisTheLabelsNameTheConditionsInForce) {
  auto m = Open();
  ASSERT_EQ(m->Label1[69].Caption(), "D65");
  app.OnNextModal([](forms::Form& f) {
    auto& a = dynamic_cast<lch555&>(f);
    a.Label7_Click(37);   // illuminant
    a.Label7_Click(38);   // observer
    a.Label7_Click(39);   // formula
  });
  m->Command1[1].Click();
  const colorqc::Shared& g = colorqc::G();
  ASSERT_NE(g.IlluminantIndex, 6);
  EXPECT_EQ(m->Label1[69].Caption(), cie::G().IlluminantNames[static_cast<size_t>(g.IlluminantIndex)]);
  EXPECT_EQ(m->Label1[73].Caption(), "2");
  EXPECT_EQ(m->Label1[80].Caption(), "CIE 1976");
}

TEST_F(MainScreen, AStandardNotMeasuredIsStoredOnlyWhenWantedAndItsBatchRowsSayWhy) {
  auto m = Open();
  m->Label1[77].Click();
  m->Text1[0].SetText("BARE 1");
  app.AnswerNext(forms::vbNo);
  m->Command6[0].Click();
  int32_t n = 0;
  NEQC::StandardFile(0, n);
  EXPECT_EQ(n, 0) << "refused: nothing stored";
  ASSERT_EQ(app.messages().size(), 1u);
  EXPECT_NE(app.messages()[0].prompt.find("has not been measured"), std::string::npos);
  m->Text1[0].SetText("BARE 1");
  app.AnswerNext(forms::vbYes);
  m->Command6[0].Click();
  NEQC::StandardFile(0, n);
  ASSERT_EQ(n, 1);
  m->Label2[0].Click();
  m->Text1[7].SetText("LOT 1");
  m->Command6[2].Click();
  m->Label5[0].Click();
  app.ClearMessages();
  ASSERT_TRUE(Measure(*m, 2));
  EXPECT_EQ(m->Label8[0].Caption(), "99");
  int told = 0;
  for (const auto& msg : app.messages()) told += msg.prompt.find("no measured curve") != std::string::npos ? 1 : 0;
  EXPECT_EQ(told, 1);
  ASSERT_TRUE(Measure(*m, 2));
  told = 0;
  for (const auto& msg : app.messages()) told += msg.prompt.find("no measured curve") != std::string::npos ? 1 : 0;
  EXPECT_EQ(told, 1) << "said once for the standard";
}

TEST_F(MainScreen, StoringTheStandardOverKeepsAnUnsavedBatchUnlessGivenUp) {
  auto m = Open();
  m->Label1[77].Click();
  ASSERT_TRUE(Measure(*m, 0));
  StandardWithDetail(*m, "NAVY 1", "LOT 7");
  ASSERT_TRUE(Measure(*m, 2));
  ASSERT_LT(m->BatchCurveRefs[1], 0);
  // Store the standard over itself ("覆蓋存檔" in the search dialog): the default answer keeps the batch.
  app.ClearMessages();
  app.OnNextModal([](forms::Form& f) { dynamic_cast<neqcb&>(f).Command1[2].Click(); });
  m->Command6[0].Click();
  EXPECT_EQ(colorqc::G().SearchButton, 3);
  bool asked = false;
  for (const auto& msg : app.messages()) asked = asked || msg.prompt.find("not stored") != std::string::npos;
  EXPECT_TRUE(asked);
  EXPECT_LT(m->BatchCurveRefs[1], 0) << "the measured row is still there";
  EXPECT_NE(m->Label10[0].Caption(), "");
}

}  // namespace

namespace {

// Measurements asked for again while the measuring program started for the first still runs
// leave the newest request to it and start no second copy; once its answer was taken, the
// next measurement starts the program anew (the copy may still be closing); a program that
// cannot be started is told at each press, and nothing is polled for.
TEST_F(MainScreen, TheMeasuringProgramRunsOnceForAPendingRequest) {
  auto m = Open();
  m->Label1[77].Click();
  int starts = 0;
  bool works = true;
  launch::SetRecorder([&](const launch::Start&) {
    ++starts;
    return works;
  });
  struct Clear {
    ~Clear() { launch::ClearRecorder(); }
  } clear;
  app.ClearMessages();
  m->Command2[0].Click();
  m->Command2[0].Click();
  m->Command2[1].Click();
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(putgetrr::G().MeasurementSequence, 3);
  EXPECT_EQ(m->Timer1.Interval(), 50);
  // The running copy answers the request in the file: curve in record 1, record 2 written.
  {
    records::ReflectanceRecord curve, blank;
    for (int k = 1; k <= 41; ++k) curve.SetPoint(k, static_cast<int16_t>(2000 + 10 * k));
    files::RecordFile f(putgetrr::kHandOffPath, records::ReflectanceRecord::kLength);
    ASSERT_TRUE(f.Write(1, curve.data()));
    ASSERT_TRUE(f.Write(2, blank.data()));
  }
  app.Advance(100);
  EXPECT_EQ(m->Timer1.Interval(), 0);
  EXPECT_EQ(m->Label1[10].Caption(), "-1") << "the CONFIRM slot asked for last";
  m->Command2[0].Click();
  EXPECT_EQ(starts, 2);
  EXPECT_TRUE(app.messages().empty());
  // Starts that fail: told each time, no poll left running.
  launch::EndRecordedStarts();
  works = false;
  for (int press = 0; press < 2; ++press) {
    m->Command2[0].Click();
    EXPECT_EQ(m->Timer1.Interval(), 0);
  }
  ASSERT_EQ(app.messages().size(), 2u);
  for (const auto& msg : app.messages())
    EXPECT_NE(msg.prompt.find("cannot be started"), std::string::npos) << msg.prompt;
  EXPECT_EQ(starts, 4);
}

}  // namespace
