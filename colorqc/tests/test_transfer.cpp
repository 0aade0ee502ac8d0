// The transfer dialog: packing the batch files into the transfer file, unpacking it again,
// the diskette copy and the names the boxes may give.
#include <gtest/gtest.h>

#include "colorqc/TOTOTO.h"
#include "colorqc/qcrecords.h"
#include "colorqc/tests/fixture.h"
#include "platform/forms/headless.h"

namespace {

// Each test writes small batch files, opens the dialog and clicks its buttons, then compares file
// bytes and the counts on the labels. Command1[0] packs the batch into 108-byte records, two
// leading ones and one per sample; Command1[1] unpacks them into the same three batch files. A
// batch and an open dialog must therefore exist before an export, and a transfer file before an
// import.
const char* kD100 = "c:\\hwexly\\dat\\naqc.d100";
const char* kD32 = "c:\\hwexly\\dat\\naqc.d32";
const char* kD12 = "c:\\hwexly\\dat\\naqc.d12";

class Transfer : public QcFiles {
 protected:
  // Declared before the dialog, so it is destroyed after it.
  forms::HeadlessApp app;
  std::unique_ptr<TOTOTO> t;
  void Open() {
    t = std::make_unique<TOTOTO>();
    t->Show();
  }
  // A batch of samples whose curves hold the given values at every point.
  void Batch(const std::vector<int16_t>& values) {
    std::string curves, names;
    for (size_t i = 0; i < values.size(); ++i) {
      colorqc::QcCurveRecord c;
      // The last point is one higher, which tells the sixteenth field from the others: 4568 gives
      // 4569 there. For 32767 it no longer fits 16 bits and turns negative, so tests with that
      // value check the first field only.
      for (int j = 1; j <= 16; ++j) c.SetValue(j, static_cast<int16_t>(values[i] + (j == 16 ? 1 : 0)));
      curves.append(reinterpret_cast<const char*>(c.data()), 32);
      names += text::PadRight("LOT-" + std::to_string(i + 1), 12);
    }
    PutBytes(kD32, curves);
    PutBytes(kD12, names);
    PutBytes(kD100, text::PadRight("045.68001.00", 100) + text::PadRight("CODE", 100) + std::string(100, 'x'));
  }
};

TEST_F(Transfer, ThreeSamplesGiveFiveRecords) {
  Batch({4568, 100, 32767});
  Open();
  t->Command1[0].Click();
  const std::string f = Bytes(TOTOTO::kDefaultTransferFile);
  // Five records of 108 bytes. The first two hold 100 bytes of the batch file and 8 blanks; a
  // sample record, from offset 216, holds sixteen 6-character fields and a 12-character name at
  // offset 96.
  ASSERT_EQ(f.size(), 540u);
  EXPECT_EQ(text::Trim(t->Label3[2].Caption()), "3");
  EXPECT_EQ(text::Trim(t->Label3[1].Caption()), "5");
  EXPECT_EQ(f.substr(0, 100), Bytes(kD100).substr(0, 100));
  EXPECT_EQ(f.substr(100, 8), "        ");
  EXPECT_EQ(f.substr(216, 12), "045.68045.68");
  EXPECT_EQ(f.substr(216 + 90, 6), "045.69");
  EXPECT_EQ(f.substr(216 + 96, 12), "LOT-1       ");
  EXPECT_EQ(f.substr(324, 6), "001.00");
  EXPECT_EQ(f.substr(432, 6), "327.67");
}

TEST_F(Transfer, ValuesRoundTripThroughTheSixCharacterFields) {
  // A minus sign takes one of the six characters, so the last decimal is lost: -1234 would be
  // "-012.34", is cut to "-012.3" and comes back as -1230. For -150 the lost digit is a zero, so
  // it survives.
  struct Case { int16_t stored; const char* field; int16_t back; } cases[] = {
      {4568, "045.68", 4568}, {100, "001.00", 100}, {32767, "327.67", 32767},
      {-150, "-001.5", -150}, {-1234, "-012.3", -1230}, {0, "000.00", 0}};
  for (auto c : cases) {
    Batch({c.stored, c.stored});
    Open();
    t->Command1[0].Click();
    const std::string f = Bytes(TOTOTO::kDefaultTransferFile);
    ASSERT_EQ(f.size(), 432u);
    EXPECT_EQ(f.substr(216, 6), c.field) << c.stored;
    t->Command1[1].Click();
    EXPECT_EQ(LeI16(Bytes(kD32), 1), c.back) << c.stored;
  }
}

TEST_F(Transfer, OneSampleWritesNoFile) {
  Batch({1000, 2000, 3000});
  Open();
  t->Command1[0].Click();
  const std::string old = Bytes(TOTOTO::kDefaultTransferFile);
  Batch({1000});
  t->Command1[0].Click();
  EXPECT_EQ(text::Trim(t->Label3[2].Caption()), "1");
  // The record count still shows the earlier export, as nothing was written this time.
  EXPECT_EQ(text::Trim(t->Label3[1].Caption()), "5");
  EXPECT_EQ(Bytes(TOTOTO::kDefaultTransferFile), old);
}

TEST_F(Transfer, ImportThenExportGivesTheSameFile) {
  Batch({1234, 5678, 99});
  Open();
  t->Command1[0].Click();
  const std::string first = Bytes(TOTOTO::kDefaultTransferFile);
  PutBytes(kD32, "");
  PutBytes(kD12, "");
  t->Command1[1].Click();
  EXPECT_EQ(text::Trim(t->Label3[3].Caption()), "5");
  EXPECT_EQ(Size(kD100), 200);   // records beyond the second are not carried
  EXPECT_EQ(Size(kD32), 96);
  EXPECT_EQ(Bytes(kD12).substr(12, 12), "LOT-2       ");
  // With the old file gone, equal bytes can only come from the second export.
  std::filesystem::remove(Local(TOTOTO::kDefaultTransferFile));
  t->Command1[0].Click();
  EXPECT_EQ(Bytes(TOTOTO::kDefaultTransferFile), first);
}

TEST_F(Transfer, TwoRecordImportEmptiesTheSampleFiles) {
  Batch({1, 2, 3});
  PutBytes(TOTOTO::kDefaultTransferFile, std::string(216, ' '));
  bool analysed = false;
  TOTOTO::ShowAnalysis() = [&] { analysed = true; };
  Open();
  t->Command1[1].Click();
  // The hook is static and holds a reference to a local, so it is cleared before the test returns.
  TOTOTO::ShowAnalysis() = nullptr;
  EXPECT_TRUE(analysed);
  EXPECT_EQ(Size(kD32), 0);
  EXPECT_EQ(Size(kD12), 0);
  EXPECT_EQ(Size(kD100), 200);
}

TEST_F(Transfer, NamedFilesStayInTheTransferFolder) {
  Batch({10, 20});
  Open();
  t->Text1[0].SetText(" LOT7.QC ");
  t->Command1[0].Click();
  EXPECT_EQ(Size("c:\\qzqzqzqz\\LOT7.QC"), 432);
  EXPECT_FALSE(Exists(TOTOTO::kDefaultTransferFile) && Size(TOTOTO::kDefaultTransferFile) > 0);
  EXPECT_EQ(text::Trim(t->Label3[1].Caption()), "0");
  // Any other text names no file: nothing is written, deleted or read, and the count shows 0.
  PutBytes("c:\\hwexly\\keep.QC", "precious");
  for (const char* bad : {"..\\hwexly\\keep.QC", "c:\\hwexly\\keep.QC", "sub/keep.QC", "a:keep", ".."}) {
    t->Text1[0].SetText(bad);
    t->Command1[0].Click();
    EXPECT_EQ(text::Trim(t->Label3[2].Caption()), "0") << bad;
    t->Text1[1].SetText(bad);
    t->Command1[1].Click();
    EXPECT_EQ(text::Trim(t->Label3[3].Caption()), "0") << bad;
  }
  EXPECT_EQ(Bytes("c:\\hwexly\\keep.QC"), "precious");
  // Two samples of 32 bytes: the refused imports did not empty the batch either.
  EXPECT_EQ(Size(kD32), 64);
}

TEST_F(Transfer, DisketteCopyReportsItsOutcome) {
  Batch({10, 20});
  Open();
  EXPECT_EQ(t->Label2.Caption(), "------");
  t->Command1[0].Click();
  t->Command2.Click();
  EXPECT_EQ(t->Label2.Caption(), "  OK ! ");
  EXPECT_EQ(Bytes("A:\\QCQCQCQC.QC"), Bytes(TOTOTO::kDefaultTransferFile));
  // This folder stands for drive A:, so the next copy has no place to go.
  std::filesystem::remove_all(root_ / "a");
  t->Command2.Click();
  EXPECT_EQ(t->Label2.Caption(), "失敗 fail ?");
}

}  // namespace
