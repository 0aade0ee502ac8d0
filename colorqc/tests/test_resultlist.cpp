// The QC result list NELIST on a prepared data root: its settings file, options, the result
// list and three-illuminant layouts on the preview and the printed page, the page frame, rows,
// blocks, page breaks, the redraw guard and printing to a PDF.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

#include <utility>

#include "colorqc/NELIST.h"
#include "colorqc/NEQCA.h"
#include "colorqc/NEQCbatch.h"
#include "colorqc/lch555.h"
#include "colorqc/cie.h"
#include "colorqc/neqc.h"
#include "colorqc/neqceval.h"
#include "colorqc/putgetrr.h"
#include "colorqc/tests/fixture.h"
#include "platform/forms/headless.h"
#include "platform/print/print.h"
#include "platform/print/testing/printserver.h"
#include "tools/prepare/prepare.h"

namespace {

using print::Op;
using print::OpKind;
using Curve = std::array<float, 17>;

// Points run from 1 to 16 and element 0 stays 0, so callers pass data() + 1 to routines that take
// sixteen points. The values rise by 3.5 a point, from 15.5 % at point 1 to 68 % at point 16.
Curve Standard() {
  Curve c{};
  for (int i = 1; i <= 16; ++i) c[static_cast<size_t>(i)] = 12.0f + 3.5f * static_cast<float>(i);
  return c;
}
// The standard a little deeper (factor below 1) or paler, with a tilt across the curve.
Curve Shifted(float factor, float tilt = 0) {
  Curve c = Standard();
  // The tilt turns about point 8, where it adds nothing. Point 16 gets the full tilt and point 1
  // minus seven eighths of it. With factor 0.9 and tilt 0.02, point 16 is multiplied by 0.92 (68
  // becomes 62.56) and point 1 by 0.8825.
  for (int i = 1; i <= 16; ++i) c[static_cast<size_t>(i)] *= factor + tilt * static_cast<float>(i - 8) / 8.0f;
  return c;
}

// Fixture for the report form. Preparing a data root is done once for the suite and each test gets
// its own copy, so settings saved or tables deleted by one test do not reach the next. Tests write
// the selection with Batch and the settings with PutSetting before Open, because the form takes
// both up when it is shown.
class ResultList : public QcFiles {
 protected:
  // One prepared data root for the suite; each test works on a copy of it.
  static std::filesystem::path& Prepared() {
    // A function-local static keeps the path for the whole suite. An empty path stands for
    // "nothing prepared", which SetUp turns into a failure and TearDownTestSuite into no removal.
    static std::filesystem::path p;
    return p;
  }
  static void SetUpTestSuite() {
    const char* src = std::getenv("DYELAB_SOURCE");
    if (!src) return;
    std::random_device rd;
    // Two random numbers in the name keep test runs that share the temporary directory apart.
    Prepared() = std::filesystem::temp_directory_path() / ("dl_qclist_" + std::to_string(rd()) + std::to_string(rd()));
    prepare::Result r;
    // A failed preparation empties the path, so the tests stop in SetUp instead of running on a
    // half-filled root.
    if (!prepare::Prepare(Prepared(), std::filesystem::path(src) / "catalog", r)) Prepared().clear();
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the suite's teardown.
    // The empty check matters because there may be no directory to remove.
    if (!Prepared().empty()) std::filesystem::remove_all(Prepared(), ec);
  }
  void SetUp() override {
    QcFiles::SetUp();
    // A fatal failure in SetUp makes the test framework skip the test body, so no test goes on to
    // copy from an empty path or open the form without data.
    ASSERT_FALSE(Prepared().empty()) << "DYELAB_SOURCE names no source tree that prepares";
    std::filesystem::copy(Prepared(), root_,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    files::SetRoot(root_);
    // These modules keep their state in process-wide objects. Without the resets, an illuminant, a
    // formula, the English caption mode or printed documents from an earlier test would show up in
    // this one, and checks such as "one document printed" would depend on the order of the tests.
    NEQC::Reset();
    VBDATM::Reset();
    cie::Reset();
    putgetrr::Reset();
    colorqc::ResetShared();
    colorqc::ResetAnalysisGlobals();
    print::ResetPrinter();
  }

  // The batch header, the reference curve and a selection of samples.
  void Batch(const std::vector<Curve>& samples, const Curve& reference = Standard()) {
    using NEQCbatch::BatchPath;
    // Only records 1 to samples.size() are written below, so the old files go first. Otherwise a
    // smaller selection would keep the tail of a larger one.
    for (const char* f : {"naqc.d100", "naqc2.d32", "naqc2.d12"}) files::DeleteFile(BatchPath(f));
    files::RecordHandle head = files::RecordFile(BatchPath("naqc.d100"), 100).Use(true, true);
    colorqc::QcBatchHeaderRecord r1, r2;
    // The reference curve lies in record 1 as sixteen fields of 6 bytes. Point 1 starts at byte 1
    // and point 16 at byte 91, ending at byte 96 of the 100.
    for (int j = 1; j <= 16; ++j) r1.SetRaw(static_cast<size_t>(6 * j - 5), 6, NEQCbatch::CurveField(reference[j]));
    r2.SetText(1, 16, "NAVY 0512");
    r2.SetText(17, 4, "A1");
    r2.SetText(21, 4, "B7");
    r2.SetText(25, 16, "cotton");
    r2.SetText(41, 16, "lot 7");
    r2.SetText(57, 4, "2024");
    r2.SetText(61, 2, "03");
    r2.SetText(63, 2, "15");
    head.Write(1, r1.data());
    head.Write(2, r2.data());
    ASSERT_TRUE(NEQCbatch::StoreReferenceCurve(reference));
    files::RecordHandle curves = files::RecordFile(BatchPath("naqc2.d32"), 32).Use(true, true);
    files::RecordHandle names = files::RecordFile(BatchPath("naqc2.d12"), 12).Use(true, true);
    for (size_t k = 0; k < samples.size(); ++k) {
      colorqc::QcCurveRecord c;
      // Curves are stored as hundredths of a percent in 16-bit integers, 15.5 % as 1550. Rounding
      // instead of cutting off keeps a float product just under a whole number from losing one
      // unit.
      for (int j = 1; j <= 16; ++j) c.SetValue(j, static_cast<int16_t>(std::lround(samples[k][j] * 100)));
      colorqc::QcSampleNameRecord n;
      // The name field is 12 characters wide, and the row cell later shows the name with its
      // padding. Names and curves share their record numbers, which start at 1.
      n.SetText(1, 12, "S" + std::to_string(k + 1));
      curves.Write(static_cast<long>(k + 1), c.data());
      names.Write(static_cast<long>(k + 1), n.data());
    }
  }
  std::vector<Curve> Samples(int n) {
    std::vector<Curve> v;
    // The factor runs through 0.97 to 1.03 with a period of 7 and the tilt through 0, 0.01 and
    // 0.02 with a period of 3, so the combinations repeat after 21 samples. Sample k = 4 gets
    // factor 1.01 and tilt 0.01.
    for (int k = 0; k < n; ++k) v.push_back(Shifted(0.97f + 0.01f * static_cast<float>(k % 7), 0.01f * static_cast<float>(k % 3)));
    return v;
  }
  std::unique_ptr<NELIST> Open() {
    auto f = std::make_unique<NELIST>();
    f->Show();
    return f;
  }
  // Records of the settings file, trimmed.
  std::string Setting(int16_t r) {
    int16_t rec = r;
    // Operation 1 reads the record into the shared ReportSettingsBuffer, so each call replaces
    // what that buffer held before.
    NEQC::ReportSettingsFile(1, rec);
    return text::Trim(NEQC::G().ReportSettingsBuffer.Setting());
  }
  void PutSetting(int16_t r, const std::string& v) {
    // Starting from a new record keeps anything of the setting last read or written out of this
    // one. Operation 2 below then stores the buffer under the given number.
    NEQC::G().ReportSettingsBuffer = colorqc::ReportSettingsRecord{};
    NEQC::G().ReportSettingsBuffer.SetSetting(v);
    int16_t rec = r;
    ASSERT_TRUE(NEQC::ReportSettingsFile(2, rec));
  }
  static const std::vector<Op>& LastDocument() {
    static const std::vector<Op> none;
    return print::Printer().documents.empty() ? none : print::Printer().documents.back().ops;
  }
  // Positions are relative to the drawing origin in force at the time, so one x and y matches the
  // same cell in every row. Results keep drawing order, and callers use back() for the latest. The
  // pointers go into ops and must not be used after the canvas draws again.
  static std::vector<const Op*> TextsAt(const std::vector<Op>& ops, double x, double y) {
    std::vector<const Op*> r;
    for (const Op& o : ops)
      if (o.kind == OpKind::Print && std::fabs(o.x1 - x) < 0.01 && std::fabs(o.y1 - y) < 0.01) r.push_back(&o);
    return r;
  }
  static const Op* Text(const std::vector<Op>& ops, const std::string& t) {
    for (const Op& o : ops)
      if (o.kind == OpKind::Print && o.text == t) return &o;
    return nullptr;
  }
  // The top offset of each row (its number at x 400) or block (its number at x 10200).
  static std::vector<double> Offsets(const std::vector<const Op*>& page, double x, double y) {
    // Rows and blocks are drawn at fixed coordinates with the origin moved down for each, so
    // scaleTop tells where one stands on the page. The exact comparison works because the
    // coordinates asked for are whole numbers.
    std::vector<double> v;
    for (const Op* o : page)
      if (o->kind == OpKind::Print && o->x1 == x && o->y1 == y) v.push_back(o->state.scaleTop);
    return v;
  }
  forms::HeadlessApp app;
};

// --- settings and options ----------------------------------------------------------------------

TEST_F(ResultList, SaveOnANewSettingsFileWritesTheDefaults) {
  Batch(Samples(2));
  auto f = Open();
  EXPECT_EQ(f->Label2[32].Caption(), "4200");
  EXPECT_FLOAT_EQ(f->DeTolerance, 0.3f);
  EXPECT_EQ(f->Label2[33].Caption(), "D50");
  EXPECT_EQ(f->Label2[21].Caption(), "A");
  EXPECT_EQ(f->Label2[22].Caption(), "B");
  EXPECT_EQ(f->Label2[23].Caption(), "C");
  EXPECT_EQ(f->Label2[18].Caption(), "CMC 2:1");
  EXPECT_EQ(f->Label2[19].Caption(), "10");
  EXPECT_EQ(colorqc::G().IlluminantIndex, 4);
  f->Command1[2].Click();
  // Entry r - 1 belongs to record r. Record 8 holds the number of the tolerance choice and not its
  // value: choice 0 is the 0.3 shown above. Records 9 to 12 hold illuminant numbers, 1 to 4 here,
  // shown as A, B, C and D50.
  const char* expected[17] = {"4200", "", "", "", "", "", "", "0", "1", "2", "3", "4", "0", "5", "5", "10", "0"};
  for (int16_t r = 1; r <= 17; ++r) EXPECT_EQ(Setting(r), expected[r - 1]) << "record " << r;
}

TEST_F(ResultList, SettingsComeBackAndOutOfRangeValuesFallBack) {
  Batch(Samples(1));
  PutSetting(1, "3900");
  PutSetting(2, "  QC REPORT  ");
  // Tolerance choice 7 stands for a dE of 1.0. The illuminant records take the numbers 6, 1 and 9,
  // which the form must name D65, A and CWF. Records 12 and 13 get values outside their ranges and
  // must fall back to 4 and 0.
  PutSetting(8, "7");
  PutSetting(9, "6");
  PutSetting(10, "1");
  PutSetting(11, "9");
  PutSetting(12, "0");
  PutSetting(13, "9");
  PutSetting(14, "3");
  PutSetting(16, "2");
  PutSetting(17, "3");
  auto f = Open();
  EXPECT_EQ(f->Label2[32].Caption(), "3900");
  EXPECT_EQ(f->Text1[0].Text(), "QC REPORT");
  EXPECT_FLOAT_EQ(f->DeTolerance, 1.0f);
  EXPECT_EQ(f->Label2[21].Caption(), "D65");
  EXPECT_EQ(f->Label2[22].Caption(), "A");
  EXPECT_EQ(f->Label2[23].Caption(), "CWF");
  EXPECT_EQ(f->Label2[33].Caption(), "D50");   // 0: the position's own number
  EXPECT_EQ(f->ColumnMode, 0);
  EXPECT_EQ(f->Label2[35].Caption(), "3");
  EXPECT_EQ(f->Label2[19].Caption(), "2");
  EXPECT_EQ(f->Label2[18].Caption(), "CMC 1:1");
  // A tolerance index of 18 or more chooses no tolerance.
  PutSetting(8, "18");
  // The second form reads the settings file anew, while the first keeps the tolerance it had
  // loaded.
  auto g = Open();
  EXPECT_FLOAT_EQ(g->DeTolerance, 0.0f);
}

TEST_F(ResultList, OptionsStepAndWrapAsTheFormShowsThem) {
  Batch(Samples(1));
  auto f = Open();
  // The caption is set directly because the step starts from the text on the form: 0 becomes 100
  // with one button, then 100 becomes 200 with the other.
  f->Label2[32].SetCaption("0");
  f->Command3[1].Click();
  EXPECT_EQ(f->Label2[32].Caption(), "100");
  f->Command3[0].Click();
  EXPECT_EQ(f->Label2[32].Caption(), "200");
  // The list illuminant: + at TL84 gives A and the result list layout.
  f->Label11[1].Click();
  EXPECT_EQ(f->ReportLayout, 2);
  // Position 4 is the list's own illuminant and 10 the last number, TL84. One step up therefore
  // has to wrap to 1, A. The same click also leaves layout 2 and puts the new number into the
  // shared IlluminantIndex, which the computations use.
  f->ReportIlluminants[4] = 10;
  f->Command2[8].Click();
  EXPECT_EQ(f->Label2[33].Caption(), "A");
  EXPECT_EQ(f->ReportLayout, 0);
  EXPECT_EQ(colorqc::G().IlluminantIndex, 1);
  f->Command2[1].Click();   // report position 1 - 1: A -> TL84
  EXPECT_EQ(f->Label2[21].Caption(), "TL84");
  // A picked scale reaches a scale caption only when that caption is clicked.
  f->Label5[12].Click();
  EXPECT_EQ(f->ScalePick, 70);
  EXPECT_EQ(f->Label2[37].Caption(), "5");
  f->Label2[37].Click();
  EXPECT_EQ(f->Label2[37].Caption(), "70");
  EXPECT_EQ(f->StrengthScale, 70);
  EXPECT_NE(Text(f->Picture1.canvas.ops, "+70"), nullptr);
  // Formula and observer cycle.
  for (const char* name : {"CIE 1976", "CIE 1994", "CMC 1:1", "CMC 2:1"}) {
    f->Label2[18].Click();
    EXPECT_EQ(f->Label2[18].Caption(), name);
  }
  f->Label2[19].Click();
  EXPECT_EQ(colorqc::G().ObserverAngle, 2);
  EXPECT_EQ(f->ObserverCaption, "2");
  // The colour switch changes no preview until the next redraw.
  const size_t before = f->Picture1.canvas.ops.size();
  f->Label12[0].Click();
  EXPECT_EQ(f->ColourFlag, 0);
  EXPECT_EQ(f->Picture1.canvas.ops.size(), before);
  // Scrolling moves the preview.
  f->Label1[4].Click();
  EXPECT_EQ(f->Picture1.Top(), -23400);
}

// --- the result list ---------------------------------------------------------------------------

TEST_F(ResultList, VerdictIsPassUpToTheToleranceAndFailJustAbove) {
  Batch({Shifted(0.96f)});
  auto f = Open();
  std::string name;
  // get999 loads the sample's curve into the form, and juuup works on the loaded curves under the
  // shared illuminant. So the load and the setting of IlluminantIndex must both come before juuup,
  // or dE would belong to other conditions than the row's.
  ASSERT_TRUE(f->get999(2, 1, name));
  float v1 = 0, v2 = 0, v3 = 0, dE = 0;
  colorqc::G().IlluminantIndex = f->ReportIlluminants[4];
  ASSERT_TRUE(f->juuup(v1, v2, v3, dE));
  ASSERT_GT(dE, 0.0f);
  // The tolerances are exactly dE, the next smaller float, and twice dE. A dE equal to the
  // tolerance passes, and the smallest possible step below it already fails, which pins the
  // comparison to "greater than".
  for (const auto& [tolerance, verdict] : std::vector<std::pair<float, std::string>>{
           {dE, "pass"}, {std::nextafter(dE, 0.0f), "Fail"}, {dE * 2, "pass"}}) {
    f->DeTolerance = tolerance;
    f->prints();
    EXPECT_EQ(f->ResultRowCells[9], verdict) << tolerance;
    // The canvas may hold more than one verdict at this place, so the last one drawn is compared.
    const auto cell = TextsAt(f->Picture1.canvas.ops, 10000, 100);
    ASSERT_FALSE(cell.empty());
    EXPECT_EQ(cell.back()->text, verdict);
    EXPECT_EQ(cell.back()->state.foreColor, forms::QBColor(verdict == "pass" ? 9 : 12));
  }
}

TEST_F(ResultList, RowCellsTakeTheirMasks) {
  Batch({Shifted(0.9f, 0.02f)});
  auto f = Open();
  const auto& c = f->ResultRowCells;
  EXPECT_EQ(c[0], "1");
  EXPECT_EQ(c[1], "S1          ");
  // The values of the row again, through the form's own routines.
  float dL = 0, da = 0, db = 0, dE = 0;
  // With a single sample in the selection, the form still holds that sample's curves after
  // drawing. The values can therefore be computed again without another load, as long as the
  // list's illuminant is set.
  colorqc::G().IlluminantIndex = f->ReportIlluminants[4];
  ASSERT_TRUE(f->juuup(dL, da, db, dE));
  float M = 0;
  NEQC::CurveShapeIndex(f->StandardCurve.data() + 1, f->SampleCurve.data() + 1, f->StandardKsCurve.data() + 1,
                        f->SampleKsCurve.data() + 1, M);
  float s1 = 0, s0 = 0;
  NEQC::StrengthSum(f->SampleCurve.data() + 1, s1);
  NEQC::StrengthSum(f->StandardCurve.data() + 1, s0);
  EXPECT_EQ(c[2], text::Format(dL, "##0.0"));
  EXPECT_EQ(c[3], text::Format(da, "##0.0"));
  EXPECT_EQ(c[4], text::Format(db, "##0.0"));
  EXPECT_EQ(c[5], text::Format(M, "0.00"));
  // Strength is the sample's strength sum as a percentage of the standard's, so a sample equal to
  // the standard would show 100.0.
  EXPECT_EQ(c[6], text::Format(s1 / s0 * 100.0f, "000.0"));
  EXPECT_EQ(c[7], text::Format(dE, "#0.00"));
  EXPECT_EQ(c[9], dE > 0.3f ? "Fail" : "pass");
  // Rows sit in the grid of ten rules.
  std::vector<double> xs;
  for (const Op& o : f->Picture1.canvas.ops)
    if (o.kind == OpKind::Line && o.state.scaleTop == -7000 && o.y1 == 0 && o.y2 == 400) xs.push_back(o.x1);
  // The rules lie on a raster of 729.67 starting at x 150, at steps 1, 3 to 9, 13 and 15. Step 3
  // gives 150 + 3 * 729.67 = 2339. Only the lines of the first row, at offset -7000, are
  // collected.
  const double rules[10] = {879.67, 2339, 3068.67, 3798.33, 4528, 5257.67, 5987.33, 6717, 9635.67, 11095};
  ASSERT_EQ(xs.size(), 10u);
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(xs[static_cast<size_t>(k)], rules[k], 0.01);
}

TEST_F(ResultList, ShadeRemarkByDe) {
  Batch({});
  auto f = Open();
  // The same lightness, chroma and strength values are used for dE 0.2 and 0.25, so dE alone
  // decides: near at 0.2, no remark at 0.25, and a described shade at 0.31.
  EXPECT_EQ(NELIST::ShadeRemark(30, 20, 32, 21, 100, 0.2f), "接近");
  EXPECT_EQ(NELIST::ShadeRemark(30, 20, 32, 21, 100, 0.25f), "");
  EXPECT_FALSE(NELIST::ShadeRemark(30, 20, 40, 24, 90, 0.31f).empty());
  colorqc::G().CaptionMode = 2;
  EXPECT_EQ(NELIST::ShadeRemark(30, 20, 32, 21, 100, 0.2f), "Near");
}

TEST_F(ResultList, StrengthsAreRoundedToEvenAndHeldTo16Bits) {
  // Halves go to the even neighbour, 98.5 to 98 but 99.5 to 100. Values beyond 16 bits stop at the
  // limits, which has to happen before the conversion because C++ leaves an out-of-range float to
  // int16_t conversion undefined.
  const std::pair<float, int16_t> cases[] = {{98.5f, 98}, {99.5f, 100}, {100.4f, 100}, {40000.0f, 32767}, {-40000.0f, -32768}};
  for (const auto& [s, e] : cases) EXPECT_EQ(NELIST::StrengthEntry(s), e) << s;
}

TEST_F(ResultList, UnreadableSampleShowsEmptyCellsAndNoPass) {
  // Sample 2 lies past the end of the selection; without weighting tables no sample converts.
  Batch({Shifted(0.99f)});
  auto f = Open();
  // The row loop takes its count from this caption. Raising it to 2 makes the form ask for a
  // sample that the one-record selection does not have.
  f->Label2[9].SetCaption("2");
  f->ReportPass = 1;
  float L = 0, a = 0, b = 0, C = 0, h = 0;
  ASSERT_TRUE(cie::ReflectanceToLab(f->StandardCurve.data() + 1, 16, L, a, b, C, h));
  // Opening the form has drawn rows already. Clearing the canvas makes the two verdicts counted
  // below those of this call alone.
  f->Picture1.Cls();
  f->pkkhh2(1, L, a, b);
  EXPECT_EQ(f->ResultRowCells[0], "2");
  // ResultRowCells holds the last row drawn, which is row 2. Its empty cells also show that
  // nothing of sample 1 is carried over. The empty verdict keeps the Fail colour, so a missing
  // value never looks like a pass.
  for (int k = 2; k <= 9; ++k) EXPECT_EQ(f->ResultRowCells[static_cast<size_t>(k)], "") << k;
  const auto verdicts = TextsAt(f->Picture1.canvas.ops, 10000, 100);
  ASSERT_EQ(verdicts.size(), 2u);
  EXPECT_EQ(verdicts[0]->text, "pass");
  EXPECT_EQ(verdicts[1]->text, "");
  EXPECT_EQ(verdicts[1]->state.foreColor, forms::QBColor(12));
  EXPECT_EQ(f->SampleStrengths[2], 0);
  files::DeleteFile(cie::kTablePath);
  f->prints();
  for (int k = 2; k <= 9; ++k) EXPECT_EQ(f->ResultRowCells[static_cast<size_t>(k)], "") << k;
}

TEST_F(ResultList, PrintedRowsBreakToASecondPage) {
  Batch(Samples(25));
  auto f = Open();
  f->Command1[1].Click();
  ASSERT_EQ(print::Printer().documents.size(), 1u);
  const auto& doc = print::Printer().documents.back();
  EXPECT_TRUE(std::filesystem::exists(doc.pdf)) << doc.pdf;
  const auto pages = print::Pages(doc.ops);
  ASSERT_EQ(pages.size(), 2u);
  std::vector<double> first = Offsets(pages[0], 400, 100), second = Offsets(pages[1], 400, 100);
  ASSERT_EQ(first.size(), 21u);
  // The first page has room for 21 rows under the heading, from -7000 in steps of 400 down to
  // -15000. The remaining four start near the top of the second page at -800, since the heading is
  // not repeated there.
  for (size_t k = 0; k < 21; ++k) EXPECT_EQ(first[k], -7000.0 - 400.0 * static_cast<double>(k));
  EXPECT_EQ(second, (std::vector<double>{-800, -1200, -1600, -2000}));
  // The heading's printed places differ from the preview's for two captions.
  EXPECT_EQ(TextsAt(doc.ops, 7800, 70).size(), 1u);
  EXPECT_EQ(TextsAt(doc.ops, 9900, 70).size(), 1u);
  EXPECT_EQ(TextsAt(f->Picture1.canvas.ops, 8000, 70).size(), 1u);
  EXPECT_EQ(f->PrintFlag, 0);
  // The preview holds all 25 rows.
  EXPECT_EQ(Offsets([&] {
              std::vector<const Op*> v;
              for (const Op& o : f->Picture1.canvas.ops) v.push_back(&o);
              return v;
            }(), 400, 100).size(), 25u);
}

TEST_F(ResultList, PrintSaysWhereTheReportWent) {
  Batch(Samples(3));
  auto f = Open();
  app.ClearMessages();
  f->Command1[1].Click();
  ASSERT_EQ(print::Printer().documents.size(), 1u);
  const auto& doc = print::Printer().documents.back();
  ASSERT_FALSE(doc.pdf.empty());
  ASSERT_EQ(app.messages().size(), 1u);
  EXPECT_NE(app.messages()[0].prompt.find("written to " + doc.pdf.string()), std::string::npos)
      << app.messages()[0].prompt;
}

TEST_F(ResultList, SecondPrintDuringAPrintDoesNothing) {
  Batch(Samples(3));
  auto f = Open();
  int inner = 0;
  // The posted click runs when the form lets waiting events through during its own print. Checking
  // that inner is 1 keeps the test from passing merely because the second click never happened.
  forms::app().Post([&] {
    ++inner;
    f->Command1[1].Click();
  });
  f->Command1[1].Click();
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(print::Printer().documents.size(), 1u);
  EXPECT_EQ(f->PrintFlag, 0);
  // PRINT while an option's redraw is drawing is turned away in words, never as an empty job.
  app.ClearMessages();
  // This time the click waits inside a redraw and not inside a print. The user gets one message
  // and no document, and PrintFlag must be back at 0 so that a later print can start.
  forms::app().Post([&] { f->Command1[1].Click(); });
  f->Label4[1].Click();
  ASSERT_EQ(app.messages().size(), 1u);
  EXPECT_NE(app.messages()[0].prompt.find("PRINT again"), std::string::npos);
  EXPECT_EQ(print::Printer().documents.size(), 1u);
  EXPECT_EQ(f->PrintFlag, 0);
}

TEST_F(ResultList, AFailedRedrawDoesNotBlockTheNextOne) {
  Batch(Samples(3));
  auto f = Open();
  // The exception comes up in the middle of prints, when the waiting event is run. ReportBusy has
  // to be released on that way out too, or every later redraw would be turned away as a second
  // one.
  forms::app().Post([] { throw std::runtime_error("surface failed"); });
  EXPECT_THROW(f->prints(), std::runtime_error);
  EXPECT_EQ(f->ReportBusy, 0);
  // The broken redraw may have left some rows behind. After clearing, exactly three rows show that
  // the next redraw ran in full.
  f->Picture1.Cls();
  f->prints();
  EXPECT_EQ(TextsAt(f->Picture1.canvas.ops, 400, 100).size(), 3u);
  // A redraw asked for while one draws is turned away.
  int during = 0;
  forms::app().Post([&] {
    const size_t n = f->Picture1.canvas.ops.size();
    f->prints();
    // The value stays 0 if the posted call never ran, becomes 1 if the inner redraw added nothing
    // and 2 if it drew, so the check for 1 covers both mistakes.
    during = f->Picture1.canvas.ops.size() == n ? 1 : 2;
  });
  f->prints();
  EXPECT_EQ(during, 1);
}

// --- the page frame ----------------------------------------------------------------------------

TEST_F(ResultList, PageFrameTitleSettingsAndColours) {
  Batch({Shifted(0.98f)});
  PutSetting(2, "   DYE HOUSE QC   ");
  auto f = Open();
  const auto& ops = f->Picture1.canvas.ops;
  const Op* title = Text(ops, "DYE HOUSE QC");
  ASSERT_NE(title, nullptr);
  // The title loses its outer blanks, and its x is 4200, the default of the first setting.
  EXPECT_EQ(title->x1, 4200);
  EXPECT_EQ(title->y1, 400);
  EXPECT_NE(Text(ops, "NAVY 0512"), nullptr);
  EXPECT_EQ(TextsAt(ops, 10300, 6100).back()->text, "0.3");
  EXPECT_EQ(TextsAt(ops, 5900, 6100).back()->text, "CMC 2:1");
  EXPECT_EQ(TextsAt(ops, 7900, 6100).back()->text, "D50");
  EXPECT_EQ(TextsAt(ops, 9250, 6100).back()->text, "10");
  EXPECT_EQ(TextsAt(ops, 10300, 6100).back()->state.foreColor, forms::QBColor(9));
  EXPECT_EQ(TextsAt(ops, 1950, 6100).back()->state.foreColor, forms::QBColor(12));
  // Choice 17 is a tolerance of 5.0, and the click redraws the frame at once.
  f->Label3[17].Click();
  EXPECT_EQ(TextsAt(f->Picture1.canvas.ops, 10300, 6100).back()->text, "5.0");
  // Without colours every text and line of the frame and the rows is black; only the swatch keeps
  // its colour (the plots, drawn with their origin moved, have their own colours on screen).
  f->Label12[0].Click();
  f->prints();
  int swatches = 0;
  for (const Op& o : f->Picture1.canvas.ops) {
    // Operations with a moved left origin belong to the plots and are left out of the colour
    // check.
    if (o.state.scaleLeft != 0) continue;
    if (o.kind == OpKind::Print || o.kind == OpKind::Line) {
      EXPECT_EQ(o.kind == OpKind::Print ? o.state.foreColor : o.color, forms::QBColor(0)) << o.text;
    }
    if (o.kind == OpKind::FilledBox && o.x1 == 150 && o.y1 == 5600) {
      ++swatches;
      EXPECT_NE(o.color, forms::QBColor(0));
    }
  }
  // Finding exactly one swatch also shows that the redraw replaced the earlier drawing and did not
  // add to it.
  EXPECT_EQ(swatches, 1);
  // English captions.
  colorqc::G().CaptionMode = 2;
  f->prints();
  EXPECT_NE(Text(f->Picture1.canvas.ops, "Sample   L*"), nullptr);
  EXPECT_NE(Text(f->Picture1.canvas.ops, "pass/fail"), nullptr);
}

TEST_F(ResultList, IlluminantZeroPrintsD65AndStaysSix) {
  Batch({});
  auto f = Open();
  colorqc::G().IlluminantIndex = 0;
  f->Picture1.Cls();
  f->DrawPageFrame();
  EXPECT_EQ(TextsAt(f->Picture1.canvas.ops, 7900, 6100).back()->text, "D65");
  // Drawing the frame changes shared state: the 0 is replaced by 6, D65, and stays so for whatever
  // is computed afterwards.
  EXPECT_EQ(colorqc::G().IlluminantIndex, 6);
}

// --- the three-illuminant layout ---------------------------------------------------------------

TEST_F(ResultList, ThreeIlluminantBlocksBreakPages) {
  for (const auto& [n, pages, second] : std::vector<std::tuple<int, size_t, std::vector<double>>>{
           {4, 1, {}},
           {5, 2, {-800}},
           {12, 2, {-800, -2700, -4600, -6500, -8400, -10300, -12200, -14100}}}) {
    print::ResetPrinter();
    Batch(Samples(n));
    auto f = Open();
    f->Label11[1].Click();
    f->Command1[1].Click();
    ASSERT_EQ(print::Printer().documents.size(), 1u) << n;
    const auto doc = print::Pages(print::Printer().documents.back().ops);
    ASSERT_EQ(doc.size(), pages) << n;
    int breaks = 0;
    for (const Op& o : print::Printer().documents.back().ops) breaks += o.kind == OpKind::NewPage;
    // A break follows a full page at once, even when no block is left. With 12 samples that makes
    // two breaks, after the 4th and the 12th, yet only two pages, because print::Pages reports no
    // page for the empty end.
    EXPECT_EQ(breaks, n / 4 == 3 ? 2 : 1) << n;   // 4: a break after the 4th, left empty
    EXPECT_EQ(Offsets(doc[0], 10200, 500), (std::vector<double>{-6700, -8600, -10500, -12400})) << n;
    if (pages > 1) {
      EXPECT_EQ(Offsets(doc[1], 10200, 500), second) << n;
    }
  }
}

TEST_F(ResultList, ThreeIlluminantPreviewStopsAtItsLowestOffset) {
  Batch(Samples(31));
  auto f = Open();
  f->Label11[1].Click();
  std::vector<const Op*> all;
  for (const Op& o : f->Picture1.canvas.ops) all.push_back(&o);
  const auto offsets = Offsets(all, 10200, 500);
  ASSERT_EQ(offsets.size(), 31u);
  // Block 29 still has its regular place, -6700 - 28 * 1900 = -59900. Block 30 would come to
  // -61800 and is held at -60000, where block 31 lands as well.
  EXPECT_EQ(offsets[28], -59900);
  EXPECT_EQ(offsets[29], -60000);
  EXPECT_EQ(offsets[30], -60000);
  // The page's lower edge is marked on the preview only.
  int edges = 0;
  for (const Op* o : all) edges += o->kind == OpKind::Line && o->y1 == 15500 && o->x2 == 11400;
  EXPECT_EQ(edges, 1);
}

TEST_F(ResultList, ThreeIlluminantRowsFollowTheReportIlluminants) {
  Batch({Shifted(0.95f)});
  PutSetting(9, "6");
  PutSetting(10, "1");
  PutSetting(11, "9");
  auto f = Open();
  f->Label11[1].Click();
  const auto& ops = f->Picture1.canvas.ops;
  EXPECT_EQ(TextsAt(ops, 7900, 6100).back()->text, "D65");
  EXPECT_EQ(TextsAt(ops, 450, 500).back()->text, "D65");
  EXPECT_EQ(TextsAt(ops, 450, 900).back()->text, "A");
  EXPECT_EQ(TextsAt(ops, 450, 1300).back()->text, "CWF");
  // The layout sets the shared illuminant for each of its three rows in turn and leaves the last
  // one, 9 for CWF, in force.
  EXPECT_EQ(colorqc::G().IlluminantIndex, 9);
  // Each row's dE and verdict, and the block's grid.
  for (int r = 1; r <= 3; ++r) {
    const float dE = f->IlluminantResults[r][4];
    EXPECT_EQ(TextsAt(ops, 4860, 100 + 400 * r).back()->text, text::Format(dE, "##0.##"));
    EXPECT_EQ(TextsAt(ops, 5690, 100 + 400 * r).back()->text, dE > f->DeTolerance ? "Fail" : "pass");
  }
  std::vector<double> xs;
  for (const Op& o : ops)
    if (o.kind == OpKind::Line && o.state.scaleTop == -6700 && o.y1 == 0 && o.y2 == 1600) xs.push_back(o.x1);
  // The raster here is 912.33 from x 150, with rules at steps 2 to 8 and at 10. Step 2 gives 150 +
  // 2 * 912.33 = 1974.67.
  const double rules[8] = {1974.67, 2887, 3799.33, 4711.67, 5624, 6536.33, 7448.67, 9273.33};
  ASSERT_EQ(xs.size(), 8u);
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(xs[static_cast<size_t>(k)], rules[k], 0.01);
  // The next result list redraw takes the list's illuminant again.
  f->Label11[0].Click();
  EXPECT_EQ(colorqc::G().IlluminantIndex, 4);
}

TEST_F(ResultList, BlockNumbersUseTheirMasks) {
  const std::pair<double, const char*> cases[] = {{2, "2."}, {1.234, "1.23"}, {0, "0."}};
  // The # places drop digits that are not needed, but the decimal point stays, so 2 prints as "2."
  // and 0 as "0.".
  for (const auto& [v, t] : cases) EXPECT_EQ(text::Format(v, "##0.##"), t);
  EXPECT_EQ(text::Format(98.76, "##0.#"), "98.8");
}

// --- the printed plots -------------------------------------------------------------------------

TEST_F(ResultList, PrintedPlotsAreTheScreenRoutinesOnPaper) {
  Batch({});
  auto f = Open();
  // With PrintFlag set, the plot routines draw on the printer's canvas, so they can be checked
  // without running a whole print.
  f->PrintFlag = 1;
  print::Canvas& paper = print::Printer();
  auto circleAt = [&](double x, double y) {
    for (const Op& o : paper.ops)
      if (o.kind == OpKind::Circle && std::fabs(o.x1 - x) < 0.1 && std::fabs(o.y1 - y) < 0.1) return true;
    return false;
  };
  // Scale, da, db, dL -> the sample marker and the lightness marker.
  const std::tuple<int16_t, float, float, float, double, double, double> diffs[] = {
      {5, 1, -1, 1, 2100, 2100, 1730}, {3, -3, 4, -2, 0, -583.3, 1816.7}};
  for (const auto& [scale, da, db, dL, x, y, ly] : diffs) {
    paper.Reset();
    f->DiffScale = scale;
    f->lab2b(1, 50, 0, 0, 50 + dL, da, db, 1);
    EXPECT_TRUE(circleAt(x, y)) << scale;
    EXPECT_TRUE(circleAt(3675, ly)) << scale;
  }
  // The plots' own defaults reach the form: a scale below 1 becomes 5, a marker size 0 120.
  f->DiffScale = 0;
  f->MarkerSize = 0;
  f->lab2b(1, 50, 0, 0, 50, 0, 0, 1);
  EXPECT_EQ(f->DiffScale, 5);
  EXPECT_EQ(f->MarkerSize, 120);
  paper.Reset();
  f->StrengthScale = 20;
  std::array<int16_t, 6> s{0, 100, 95, 105, 110, 88};
  f->PP05b(3, 5, s.data(), 9, 30, 0);
  std::vector<std::pair<double, double>> dots;
  for (const Op& o : paper.ops)
    if (o.kind == OpKind::Circle) dots.emplace_back(o.x1, o.y1);
  // Five dots divide the width of 3500 into six parts of 583.3. Strength 100 lies at 1775, half
  // the height of 3550, and scale 20 spans that half, so one percent is 88.75: 95 gives 1775 + 5 *
  // 88.75 = 2218.75. Element 0 of the array is not plotted.
  const std::pair<double, double> want[5] = {{583.3, 1775}, {1166.7, 2218.75}, {1750, 1331.25}, {2333.3, 887.5}, {2916.7, 2840}};
  ASSERT_EQ(dots.size(), 5u);
  for (int k = 0; k < 5; ++k) {
    EXPECT_NEAR(dots[static_cast<size_t>(k)].first, want[k].first, 0.1);
    EXPECT_NEAR(dots[static_cast<size_t>(k)].second, want[k].second, 0.01);
  }
  EXPECT_NE(Text(paper.ops, "+20"), nullptr);
  paper.Reset();
  f->StrengthScale = 12;
  f->DotSize = 0;
  f->PP05b(3, 0, s.data(), 9, 30, 0);
  EXPECT_NE(Text(paper.ops, "+12"), nullptr);
  EXPECT_EQ(f->DotSize, 50);
  std::vector<double> grey;
  for (const Op& o : paper.ops)
    if (o.kind == OpKind::Line && o.color == forms::QBColor(7)) grey.push_back(o.y1);
  ASSERT_EQ(grey.size(), 2u);
  // The grey lines mark 10 percent either side of 100. At scale 12 that is 1775 * 10 / 12 = 1479.2
  // from the middle, giving 3254.2 and 295.8.
  EXPECT_NEAR(grey[0], 3254.2, 0.1);
  EXPECT_NEAR(grey[1], 295.8, 0.1);
  // The preview's curve plot: 50 % at half height, 14 vertical lines 233.33 apart.
  f->Picture1.Cls();
  std::array<float, 17> half{};
  half.fill(50);
  f->PP04(3, half.data(), 9, 16, 0);
  std::vector<double> vertical;
  bool atHalf = false;
  for (const Op& o : f->Picture1.canvas.ops) {
    if (o.kind != OpKind::Line) continue;
    if (o.x1 == o.x2 && o.y1 == 0 && o.y2 == 3550) vertical.push_back(o.x1);
    // The curve's own segments are short, so a level line that ends before the right edge at 3500
    // is one of them, while a grid line across the full width does not count. The 14 vertical
    // lines separate the 15 steps between 16 points.
    atHalf = atHalf || (o.y1 == 1775 && o.y2 == 1775 && o.x1 < o.x2 && o.x2 < 3500);
  }
  ASSERT_EQ(vertical.size(), 14u);
  EXPECT_NEAR(vertical[1] - vertical[0], 233.33, 0.01);
  EXPECT_TRUE(atHalf);
  f->PrintFlag = 0;
}

TEST_F(ResultList, TheLayoutsReportTheFirst500Samples) {
  Batch(std::vector<Curve>(502, Shifted(0.98f)));
  NELIST f;   // not shown: one pass over the rows only
  std::string none;
  f.get999(1, 0, none);
  EXPECT_EQ(f.Label2[9].Caption(), "502");
  // The settings are not loaded in a form that was never shown, so the tolerance is set by hand.
  // The get999 call above loads the standard and the count. The count still says 502, while the
  // rows and the stored strengths end at 500.
  f.DeTolerance = 0.3f;
  float L = 0, a = 0, b = 0, C = 0, h = 0;
  ASSERT_TRUE(cie::ReflectanceToLab(f.StandardCurve.data() + 1, 16, L, a, b, C, h));
  f.pkkhh2(1, L, a, b);
  EXPECT_EQ(f.ResultRowCells[0], "500");
  EXPECT_EQ(TextsAt(f.Picture1.canvas.ops, 400, 100).size(), 500u);
  EXPECT_GT(f.SampleStrengths[500], 0);
}

// The report form leaves the conditions it last set for the forms under it (its list's
// illuminant, its formula): once it closes, the analysis form names those, and once the
// analysis closes the main screen does, as the computations use them.
TEST_F(ResultList, EveryOpenFormNamesTheConditionsInForceAfterTheReportCloses) {
  auto m = std::make_unique<NEQCA>();
  m->Show();
  const std::string mainIlluminant = m->Label1[69].Caption(), mainFormula = m->Label1[80].Caption();
  // The report's saved settings: list illuminant 7, formula 1 (CIE 1976).
  for (auto [record, value] : {std::pair<int16_t, const char*>{12, "7"}, {17, "1"}}) {
    NEQC::G().ReportSettingsBuffer = colorqc::ReportSettingsRecord{};
    NEQC::G().ReportSettingsBuffer.SetSetting(value);
    int16_t rec = record;
    ASSERT_TRUE(NEQC::ReportSettingsFile(2, rec));
  }
  lch555::OpenReport() = [] { ShowResultList(); };
  // Restoring the hook in a destructor also covers a failed ASSERT, which returns early from the
  // test. Otherwise later tests would find the report command still connected.
  struct Unhook {
    ~Unhook() { lch555::OpenReport() = nullptr; }
  } unhook;
  // The expected names come from the shared state that the computations use, and not from a form's
  // captions, so a caption that lags behind is noticed.
  auto named = [] {
    const colorqc::Shared& g = colorqc::G();
    static const char* const formulas[4] = {"CMC 2:1", "CIE 1976", "CIE 1994", "CMC 1:1"};
    return std::pair<std::string, std::string>(cie::G().IlluminantNames[static_cast<size_t>(g.IlluminantIndex)],
                                               formulas[g.DifferenceFormula]);
  };
  bool analysed = false;
  // The handlers are taken in the order in which the forms open: this one for the analysis, the
  // next for the report opened from inside it. A failed ASSERT here leaves only the handler, which
  // is why analysed is checked again outside.
  app.OnNextModal([&](forms::Form& form) {
    auto* a = dynamic_cast<lch555*>(&form);
    ASSERT_NE(a, nullptr);
    a->Command1[3].Click();   // the report, closed again below
    const auto [illuminant, formula] = named();
    EXPECT_EQ(formula, "CIE 1976");
    // The report must really have changed the conditions. If they still matched the main screen's
    // first captions, the caption checks would pass without any update.
    EXPECT_NE(std::make_pair(illuminant, formula), std::make_pair(mainIlluminant, mainFormula));
    EXPECT_EQ(a->Label7[37].Caption(), illuminant);
    EXPECT_EQ(a->Label7[39].Caption(), formula);
    analysed = true;
    a->Command1[0].Click();
  });
  app.OnNextModal([&](forms::Form& form) {
    auto* f = dynamic_cast<NELIST*>(&form);
    ASSERT_NE(f, nullptr);
    f->Command1[0].Click();
  });
  m->Command1[1].Click();
  ASSERT_TRUE(analysed);
  const auto [illuminant, formula] = named();
  EXPECT_EQ(m->Label1[69].Caption(), illuminant);
  EXPECT_EQ(m->Label1[80].Caption(), formula);
}

// --- the main road -----------------------------------------------------------------------------

TEST_F(ResultList, MainRoadFromMeasuringToThePrintedReport) {
  auto m = std::make_unique<NEQCA>();
  m->Show();
  // A measurement is over when the form sets its timer's interval to 0. The loop gives the answer
  // real time with usleep and moves the headless clock by the same 10 ms, for at most 1000 turns
  // or about ten seconds, so a missing answer fails the test instead of hanging it.
  auto measure = [&](int target) {
    m->Command2[target].Click();
    for (int k = 0; k < 1000 && m->Timer1.Interval() != 0; ++k) {
      usleep(10000);
      app.Advance(10);
    }
    return m->Timer1.Interval() == 0;
  };
  m->Label1[77].Click();
  ASSERT_TRUE(measure(0));
  // The order matters: the standard is measured first, then stored with a detail, and only then
  // can batch samples be measured against it.
  StandardWithDetail(*m, "NAVY 0512", "LOT 7");
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(measure(2)) << k;
  // SEPARATE: the analysis form; its report command opens the result list, as the program
  // connects them.
  lch555::OpenReport() = [] { ShowResultList(); };
  struct Unhook {
    ~Unhook() { lch555::OpenReport() = nullptr; }
  } unhook;
  std::vector<Op> preview;
  bool analysed = false, listed = false;
  app.OnNextModal([&](forms::Form& form) {
    auto* a = dynamic_cast<lch555*>(&form);
    ASSERT_NE(a, nullptr);
    analysed = true;
    EXPECT_EQ(a->Label7[34].Caption(), "3");
    a->Command1[3].Click();
    a->Command1[0].Click();
  });
  app.OnNextModal([&](forms::Form& form) {
    auto* f = dynamic_cast<NELIST*>(&form);
    ASSERT_NE(f, nullptr);
    listed = true;
    EXPECT_EQ(f->Label2[9].Caption(), "3");
    f->Text1[0].SetText("NAVY REPORT");
    f->Command1[1].Click();
    // The operations are copied because the form and its canvas are gone by the time the test
    // compares them.
    preview = f->Picture1.canvas.ops;
    f->Command1[0].Click();
  });
  m->Command1[1].Click();
  EXPECT_TRUE(analysed);
  EXPECT_TRUE(listed);
  ASSERT_EQ(print::Printer().documents.size(), 1u);
  const auto& doc = print::Printer().documents.back();
  ASSERT_TRUE(std::filesystem::exists(doc.pdf));
  // The PDF has to land under this test's own copy of the data root.
  EXPECT_EQ(doc.pdf.parent_path(), root_ / "print");
  const std::string pdf = printserver::PdfText(doc.pdf);
  for (const char* t : {"NAVY REPORT", "NAVY 0512", "D50", "CMC 2:1", "0.3"}) EXPECT_NE(pdf.find(t), std::string::npos) << t;
  // One row per sample, its verdict as its dE stands to 0.3, on the page and in the PDF.
  const auto numbers = TextsAt(doc.ops, 400, 100), des = TextsAt(doc.ops, 6090, 100),
             verdicts = TextsAt(doc.ops, 10000, 100);
  ASSERT_EQ(numbers.size(), 3u);
  ASSERT_EQ(des.size(), 3u);
  ASSERT_EQ(verdicts.size(), 3u);
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(numbers[k]->text, std::to_string(k + 1));
    // The verdict is checked against the dE as printed, so the page must agree with itself without
    // the test knowing the measured values beforehand.
    const double dE = text::Val(des[k]->text);
    EXPECT_EQ(verdicts[k]->text, dE > 0.3 ? "Fail" : "pass") << des[k]->text;
    EXPECT_NE(pdf.find(des[k]->text), std::string::npos) << des[k]->text;
  }
  EXPECT_NE(pdf.find(verdicts[2]->text), std::string::npos);
  EXPECT_EQ(TextsAt(preview, 10000, 100).size(), 3u);
}

}  // namespace
