// Rules of the main screen with curves put straight into the curve files: the shade text near
// the standard, strength without a standard strength, paging, the delete mark and the batch
// hand-over, details of unstored standards, carried batches and found-list rows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "colorqc/NEQCA.h"
#include "colorqc/cie.h"
#include "colorqc/putgetrr.h"
#include "colorqc/tests/fixture.h"
#include "platform/files/files.h"
#include "platform/forms/headless.h"
#include "platform/text/text.h"

namespace {

class Rules : public QcFiles {
 protected:
  void SetUp() override {
    QcFiles::SetUp();
    ASSERT_TRUE(PrepareRoot(root_));
    NEQC::Reset();
    VBDATM::Reset();
    cie::Reset();
    putgetrr::Reset();
    colorqc::ResetShared();
    m = std::make_unique<NEQCA>();
    m->Show();
  }
  void TearDown() override {
    m.reset();
    QcFiles::TearDown();
  }
  static int32_t Flat(float percent) {
    for (int j = 1; j <= 16; ++j) NEQC::G().CurveRecordBuffer.SetValue(j, static_cast<int16_t>(percent * 100));
    int32_t r = 0;
    NEQC::CurveFile(2, r);
    return r;
  }
  void Standard(float percent) {
    m->Label1[11].SetCaption(std::to_string(Flat(percent)));
    m->Label1[11].Click();
  }
  forms::HeadlessApp app;
  std::unique_ptr<NEQCA> m;
};

TEST_F(Rules, ShadeTextNearTheStandard) {
  colorqc::G().DifferenceFormula = 1;   // CIE 1976: dE is the lightness step of a flat curve
  Standard(50);
  m->BatchCurveRefs[1] = Flat(50.24f);   // dE about 0.15
  m->BatchCurveRefs[2] = Flat(50.41f);   // dE about 0.25
  m->BatchCurveRefs[3] = Flat(50);
  m->prints(3);
  EXPECT_NEAR(text::Val(m->Label10[0].Caption()), 0.15, 0.01);
  EXPECT_EQ(m->Label11[0].Caption(), "接近 Near");
  EXPECT_NEAR(text::Val(m->Label10[1].Caption()), 0.25, 0.01);
  EXPECT_EQ(m->Label11[1].Caption(), "");
  EXPECT_EQ(m->Label9[2].Caption(), "100.0");
  m->Label1[64].Click();   // English
  EXPECT_EQ(m->Label11[0].Caption(), "Near");
}

// The dE a row must show for stored curve `ref` against stored standard curve `standardRef`,
// each curve read on its own.
std::string ExpectedDifference(int32_t standardRef, int32_t ref) {
  float lab[2][3] = {};
  const int32_t refs[2] = {standardRef, ref};
  for (int s = 0; s < 2; ++s) {
    int32_t r = refs[s];
    EXPECT_TRUE(NEQC::CurveFile(1, r));
    float curve[16];
    for (int j = 1; j <= 16; ++j) curve[j - 1] = static_cast<float>(NEQC::G().CurveRecordBuffer.Value(j)) / 100.0f;
    float C = 0, h = 0;
    EXPECT_TRUE(cie::ReflectanceToLab(curve, 16, lab[s][0], lab[s][1], lab[s][2], C, h));
  }
  float dL, da, db, C0, C1, h0, h1, dC, dH, dE;
  cie::ColourDifference(lab[0][0], lab[0][1], lab[0][2], lab[1][0], lab[1][1], lab[1][2], dL, da, db, C0, C1, h0, h1,
                        dC, dH, dE, 1);
  return text::Format(dE, "00.00");
}

TEST_F(Rules, BatchRowsShowEachStoredCurveWhereverItLies) {
  colorqc::G().DifferenceFormula = 1;
  // A curve file of 9000 records, each of its own level, the last one cut short.
  std::string bytes;
  for (int k = 1; k <= 9000; ++k) {
    colorqc::QcCurveRecord c;
    for (int j = 1; j <= 16; ++j) c.SetValue(j, static_cast<int16_t>(2000 + (k * 37) % 5000 + 10 * j));
    bytes.append(reinterpret_cast<const char*>(c.data()), colorqc::QcCurveRecord::kLength);
  }
  bytes.resize(bytes.size() - 7);
  ASSERT_TRUE(files::ReplaceAtomic(NEQC::CurvePath(), bytes));
  const struct {
    const char* what;
    std::vector<int32_t> refs;
  } cases[] = {
      {"side by side", {2, 3, 4, 5}},
      {"scattered", {40, 7, 700, 12}},
      {"further apart than one read takes", {3, 8999, 50}},
      {"the record cut short", {8990, 9000, 8995}},
      {"past the end of the file", {9001, 8998, 9400}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m->Label1[11].SetCaption("1");
    m->Label1[11].Click();
    m->BatchCurveRefs.fill(0);
    for (size_t i = 0; i < c.refs.size(); ++i) m->BatchCurveRefs[i + 1] = c.refs[i];
    m->prints(3);
    for (size_t i = 0; i < c.refs.size(); ++i) {
      SCOPED_TRACE(c.refs[i]);
      EXPECT_EQ(m->Label10[i].Caption(), ExpectedDifference(1, c.refs[i]));
    }
  }
  // A curve stored again between two refreshes shows its new values at the next one.
  m->BatchCurveRefs.fill(0);
  m->BatchCurveRefs[1] = 2;
  m->BatchCurveRefs[2] = 3;
  m->prints(3);
  const std::string before = m->Label10[1].Caption();
  for (int j = 1; j <= 16; ++j) NEQC::G().CurveRecordBuffer.SetValue(j, 1500);
  int32_t r = 3;
  ASSERT_TRUE(NEQC::CurveFile(2, r));
  m->prints(3);
  EXPECT_NE(m->Label10[1].Caption(), before);
  EXPECT_EQ(m->Label10[1].Caption(), ExpectedDifference(1, 3));
}

TEST_F(Rules, StandardWithoutStrengthShowsNoStrength) {
  Standard(100);   // every point at 100 %: K/S 0
  m->BatchCurveRefs[1] = Flat(40);
  m->prints(3);
  EXPECT_NE(m->Label10[0].Caption(), "");
  EXPECT_EQ(m->Label9[0].Caption(), "");
}

TEST_F(Rules, BatchPagingStopsAtTheLastPage) {
  m->Label12[0].SetCaption("460");
  m->Command5[0].Click();
  EXPECT_EQ(m->Label12[0].Caption(), "476");
  EXPECT_EQ(m->Label12[16].Caption(), "492");
  m->Command5[0].Click();
  EXPECT_EQ(m->Label12[0].Caption(), "476");
  m->Command5[2].Click();
  EXPECT_EQ(m->Label12[0].Caption(), "1");
}

TEST_F(Rules, MeasuredBatchRowHandsOverWithoutTheDeleteMark) {
  // A stored standard and detail so that a batch may be measured.
  m->Label1[77].Click();
  StandardWithDetail(*m, "STD", "LOT");
  m->BatchCurveRefs[2] = Flat(30);   // the next row's entry
  m->Label1[79].Click();             // delete mark armed
  // The answer stands in the hand-off file already: the poll takes it at once.
  ASSERT_TRUE(putgetrr::WriteRequest());
  records::ReflectanceRecord answer;
  for (int k = 1; k <= 41; ++k) answer.SetPoint(k, 4000);
  files::RecordFile f(putgetrr::kHandOffPath, 82);
  m->MeasureTarget = 2;
  m->Timer1.SetInterval(50);
  f.Write(1, answer.data());
  f.Write(2, answer.data());
  app.Advance(60);
  EXPECT_EQ(m->Timer1.Interval(), 0);
  EXPECT_LT(m->BatchCurveRefs[1], 0);
  EXPECT_EQ(m->BatchRow, 1);
  EXPECT_GT(m->BatchCurveRefs[2], 0);   // the next entry is selected, not cleared
  // On row 16 the list pages on and row 0 is selected.
  m->BatchRow = 16;
  m->BatchEntry = 17;
  ASSERT_TRUE(putgetrr::WriteRequest());
  f.Write(1, answer.data());
  f.Write(2, answer.data());
  m->Timer1.SetInterval(50);
  app.Advance(60);
  EXPECT_EQ(m->Label12[0].Caption(), "18");
  EXPECT_EQ(m->BatchRow, 0);
  EXPECT_LT(m->BatchCurveRefs[17], 0);
}

TEST_F(Rules, DetailsNeedAStoredStandardAndANewDetailStartsWithAnEmptyBatch) {
  m->Label1[77].Click();
  m->Text1[7].SetText("LOT");
  app.ClearMessages();
  m->Command6[2].Click();   // no standard stored
  EXPECT_EQ(app.messages().size(), 1u);
  int32_t n = 0;
  NEQC::StandardDetailFile(0, n);
  EXPECT_EQ(n, 0);
  StandardWithDetail(*m, "STD", "LOT 1");
  m->BatchCurveRefs[1] = Flat(30);
  m->BatchCurveRefs[2] = Flat(35);
  m->BatchSampleNames[1] = "A";
  m->BatchSampleNames[2] = "B";
  m->Command1[5].Click();
  NEQC::NoteFile(0, n);
  ASSERT_EQ(n, 2);
  int32_t curves = 0;
  NEQC::CurveFile(0, curves);
  // A new detail starts with an empty batch, as the screen shows it: saving it without a
  // measurement stores no entry and copies no curve, and the first detail keeps its own.
  m->Command7[0].Click();
  for (int r = 0; r <= 16; ++r) EXPECT_EQ(m->Text2[r].Text(), "") << r;
  m->Text1[7].SetText("LOT 2");
  m->Command6[2].Click();
  NEQC::NoteFile(0, n);
  EXPECT_EQ(n, 2);
  int32_t after = 0;
  NEQC::CurveFile(0, after);
  EXPECT_EQ(after, curves);
  int32_t d = 1;
  NEQC::StandardDetailFile(1, d);
  EXPECT_EQ(NEQC::G().CurrentStandardDetail.FirstEntry(), 2);   // entries 2 -> 1
  EXPECT_EQ(NEQC::G().CurrentStandardDetail.Qty(), 2);
  d = 2;
  NEQC::StandardDetailFile(1, d);
  EXPECT_EQ(NEQC::G().CurrentStandardDetail.FirstEntry(), 0);
  EXPECT_EQ(NEQC::G().CurrentStandardDetail.Qty(), 0);
  // What is measured into the new detail is what it stores.
  m->Label5[0].Click();
  ASSERT_EQ(text::Trim(m->Label5[0].Caption()), "LOT 2");
  m->BatchCurveRefs[1] = Flat(40);
  m->BatchSampleNames[1] = "C";
  m->Command1[5].Click();
  NEQC::NoteFile(0, n);
  EXPECT_EQ(n, 3);
  NEQC::StandardDetailFile(1, d);
  EXPECT_EQ(NEQC::G().CurrentStandardDetail.FirstEntry(), 3);
  EXPECT_EQ(NEQC::G().CurrentStandardDetail.Qty(), 1);
}

TEST_F(Rules, FoundDetailRowsLoadTheFoundRecordAndAreNotUnlinked) {
  m->Label1[77].Click();
  m->Text1[0].SetText("STD");
  m->Command6[0].Click();
  m->Label2[0].Click();
  for (const char* lot : {"LOT A", "LOT B"}) {
    m->Text1[7].SetText(lot);
    m->Command6[2].Click();
  }
  m->Label1[78].Click();   // search mode
  m->Text1[7].SetText("LOT A");
  m->Command6[3].Click();
  ASSERT_EQ(m->DetailListMode, 2);
  EXPECT_EQ(text::Trim(m->Label5[0].Caption()), "LOT A");
  m->Label5[0].Click();
  EXPECT_EQ(m->Text1[7].Text(), "LOT A");   // the found record, not the chain's first (LOT B)
  m->Label1[79].Click();
  m->Label5[0].Click();                     // armed on a found row: the chain stays
  int32_t s = 1;
  NEQC::StandardFile(1, s);
  std::vector<int32_t> chain;
  NEQC::DetailList(NEQC::G().CurrentStandard.FirstDetail(), chain);
  EXPECT_EQ(chain, (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(m->DeleteMark, 0);
}

TEST_F(Rules, MissingWeightingTablesAreNamedAtStart) {
  m.reset();
  std::filesystem::remove(Local(cie::kTablePath));
  app.ClearMessages();
  m = std::make_unique<NEQCA>();
  m->Show();
  ASSERT_FALSE(app.messages().empty());
  EXPECT_NE(app.messages().front().prompt.find("CIExyz.qz"), std::string::npos);
  Standard(50);
  EXPECT_EQ(m->StandardLab[0], 0);   // no values without tables
}

}  // namespace
