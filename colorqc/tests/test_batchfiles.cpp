// The analysis forms' batch files: loading the header and the samples, marking and purging,
// the selection for the result list and the stored reference curve.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "colorqc/NEQCbatch.h"
#include "colorqc/qcrecords.h"
#include "colorqc/tests/fixture.h"
#include "platform/files/fileset.h"
#include "platform/forms/headless.h"

namespace {

const char* kD100 = "c:\\hwexly\\dat\\naqc.d100";
const char* kD32 = "c:\\hwexly\\dat\\naqc.d32";
const char* kD12 = "c:\\hwexly\\dat\\naqc.d12";
const char* kS32 = "c:\\hwexly\\dat\\naqc2.d32";
const char* kS12 = "c:\\hwexly\\dat\\naqc2.d12";

std::string CurveBytes(int16_t value) {
  colorqc::QcCurveRecord c;
  for (int j = 1; j <= 16; ++j) c.SetValue(j, static_cast<int16_t>(value + j - 1));
  return std::string(reinterpret_cast<const char*>(c.data()), 32);
}

class BatchFiles : public QcFiles {
 protected:
  forms::HeadlessApp app;
  forms::Form form{"batchtest"};
  forms::Label count{&form, "count"}, code{&form, "code"}, fa{&form, "fa"}, fb{&form, "fb"}, t1{&form, "t1"},
      t2{&form, "t2"}, year{&form, "year"}, month{&form, "month"}, day{&form, "day"};
  NEQCbatch::Captions Targets() { return {&count, &code, &fa, &fb, &t1, &t2, &year, &month, &day}; }

  // Samples 1..n with curves 100 x k + point - 1 and names "S<k>".
  void Batch(int n) {
    std::string curves, names;
    for (int k = 1; k <= n; ++k) {
      curves += CurveBytes(static_cast<int16_t>(100 * k));
      names += text::PadRight("S" + std::to_string(k), 12);
    }
    PutBytes(kD32, curves);
    PutBytes(kD12, names);
    std::string r1;
    for (int i = 1; i <= 16; ++i) r1 += i == 1 ? "045.68" : "010.00";
    PutBytes(kD100, text::PadRight(r1, 100) +
                        text::PadRight("STD-CODE        AB  CD  TEXT ONE        TEXT TWO        20261217", 100));
  }
};

TEST_F(BatchFiles, ShowBatchFillsCountCurveAndTrimmedCaptions) {
  Batch(5);
  NEQCbatch::Curve ref{};
  NEQCbatch::ShowBatch(NEQCbatch::Files::Batch, 1, ref, Targets());
  EXPECT_EQ(count.Caption(), "5");
  EXPECT_FLOAT_EQ(ref[1], 45.68f);
  EXPECT_FLOAT_EQ(ref[16], 10.0f);
  EXPECT_EQ(code.Caption(), "STD-CODE");
  EXPECT_EQ(fa.Caption(), "AB");
  EXPECT_EQ(fb.Caption(), "CD");
  EXPECT_EQ(t1.Caption(), "TEXT ONE");
  EXPECT_EQ(t2.Caption(), "TEXT TWO");
  EXPECT_EQ(year.Caption(), "2026");
  EXPECT_EQ(month.Caption(), "12");
  EXPECT_EQ(day.Caption(), "17");
}

TEST_F(BatchFiles, EmptyBatchShowsZeroAndKeepsTheRest) {
  code.SetCaption("OLD");
  NEQCbatch::Curve ref{};
  ref[1] = 7;
  NEQCbatch::ShowBatch(NEQCbatch::Files::Batch, 1, ref, Targets());
  EXPECT_EQ(count.Caption(), "0");
  EXPECT_EQ(code.Caption(), "OLD");
  EXPECT_FLOAT_EQ(ref[1], 7.0f);
  // Opening a missing file creates it empty.
  EXPECT_TRUE(Exists(kD100));
  EXPECT_EQ(Size(kD32), 0);
}

TEST_F(BatchFiles, SampleCurvesAreHundredthsAndPastTheEndIsEmpty) {
  PutBytes(kD32, CurveBytes(12345));
  PutBytes(kD12, text::PadRight("LOT 7", 12));
  NEQCbatch::Curve c{};
  std::string name;
  ASSERT_TRUE(NEQCbatch::ReadSample(NEQCbatch::Files::Batch, 1, c, name));
  EXPECT_FLOAT_EQ(c[1], 123.45f);
  EXPECT_FLOAT_EQ(c[16], 123.60f);
  EXPECT_EQ(name, "LOT 7       ");
  ASSERT_TRUE(NEQCbatch::ReadSample(NEQCbatch::Files::Batch, 2, c, name));
  EXPECT_FLOAT_EQ(c[1], 0.0f);
  EXPECT_EQ(name, "");
}

TEST_F(BatchFiles, SamplesOfABatchReadAreTheOnesReadAlone) {
  // Five curves, four names and a name cut short: what a sample gives one read at a time, a
  // scope that read the files at once gives the same, for each of its samples, past the
  // files' ends and past its own count too.
  Batch(5);
  PutBytes(kD12, Bytes(kD12).substr(0, 12 * 3 + 7));
  struct Sample {
    bool ok;
    NEQCbatch::Curve curve;
    std::string name;
    bool operator==(const Sample&) const = default;
  };
  auto read = [](int16_t n) {
    Sample s{false, {}, "unread"};
    s.curve.fill(-1);
    s.ok = NEQCbatch::ReadSample(NEQCbatch::Files::Batch, n, s.curve, s.name);
    return s;
  };
  const int16_t samples[] = {0, 1, 3, 4, 5, 6, -2, 2};
  std::vector<Sample> alone;
  for (int16_t n : samples) alone.push_back(read(n));
  EXPECT_EQ(alone[1].name, text::PadRight("S1", 12));
  EXPECT_EQ(alone[3].name, "");   // its name record is cut short
  EXPECT_FLOAT_EQ(alone[4].curve[16], 5.15f);
  {
    NEQCbatch::BatchRead batch(4);
    for (size_t i = 0; i < std::size(samples); ++i) EXPECT_TRUE(read(samples[i]) == alone[i]) << samples[i];
  }
  {
    // Written over after the scope read the batch: its samples are the ones it read.
    NEQCbatch::BatchRead batch(8);
    PutBytes(kD32, CurveBytes(900));
    for (int16_t n : {1, 2, 3}) EXPECT_TRUE(read(n) == alone[n == 1 ? 1 : n == 2 ? 7 : 2]) << n;
  }
  // Once it has ended the files are read again.
  EXPECT_EQ(read(2).curve[1], 0);
  EXPECT_EQ(read(1).curve[1], 9);
}

TEST_F(BatchFiles, CountGoesToTheNearestRecord) {
  PutBytes(kD32, std::string(32 * 3 + 17, '\0'));
  EXPECT_EQ(NEQCbatch::SampleCount(NEQCbatch::Files::Batch), 4);
  PutBytes(kD32, std::string(32 * 3 + 15, '\0'));
  EXPECT_EQ(NEQCbatch::SampleCount(NEQCbatch::Files::Batch), 3);
}

TEST_F(BatchFiles, MarkThreeOfFiveAndPurgeRenumbers) {
  Batch(5);
  NEQCbatch::Curve c{}, ref{};
  std::string name;
  NEQCbatch::Get999Analysis(3, 3, c, name, ref, Targets());
  EXPECT_EQ(Bytes(kD12).substr(24, 12), "123456789012");
  NEQCbatch::Get999Analysis(4, 0, c, name, ref, Targets());
  EXPECT_EQ(NEQCbatch::SampleCount(NEQCbatch::Files::Batch), 4);
  EXPECT_EQ(Size(kD12), 48);
  NEQCbatch::Get999Analysis(2, 3, c, name, ref, Targets());
  EXPECT_EQ(text::Trim(name), "S4");
  EXPECT_FLOAT_EQ(c[1], 4.0f);
  NEQCbatch::Get999Analysis(2, 2, c, name, ref, Targets());
  EXPECT_EQ(text::Trim(name), "S2");
  EXPECT_FALSE(Exists("c:\\hwexly\\dat\\A12.DAT"));
  EXPECT_FALSE(Exists("c:\\hwexly\\dat\\A32.DAT"));
}

TEST_F(BatchFiles, PurgeWithoutMarksKeepsTheRecords) {
  Batch(3);
  const std::string curves = Bytes(kD32), names = Bytes(kD12);
  long kept = 0;
  ASSERT_TRUE(NEQCbatch::Purge(&kept));
  EXPECT_EQ(kept, 3);
  EXPECT_EQ(Bytes(kD32), curves);
  EXPECT_EQ(Bytes(kD12), names);
}

TEST_F(BatchFiles, PurgeThatCannotWriteItsCopiesLeavesTheBatchAlone) {
  Batch(4);
  NEQCbatch::MarkDeleted(2);
  const std::string curves = Bytes(kD32), names = Bytes(kD12);
  // A folder in the place of a scratch copy: the copy cannot be written.
  std::filesystem::create_directories(Local("c:\\hwexly\\dat\\A12.DAT") / "x");
  EXPECT_FALSE(NEQCbatch::Purge());
  EXPECT_EQ(Bytes(kD32), curves);
  EXPECT_EQ(Bytes(kD12), names);
}

// A purge killed before, between and after the renames of its two batch files: once the next
// start has finished it, names and curves still belong together (the old batch or the new).
TEST_F(BatchFiles, APurgeKilledAtAnyStepLeavesNamesAndCurvesTogether) {
  for (int step = 0; step <= 4; ++step) {
    Batch(5);
    NEQCbatch::MarkDeleted(2);
    const std::string curves = Bytes(kD32), names = Bytes(kD12);
    const pid_t pid = fork();
    if (pid == 0) {
      files::EndAtSetStep(step);
      _exit(NEQCbatch::Purge() ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << step;
    ASSERT_TRUE(NEQCbatch::FinishPurge()) << step;
    const std::string c = Bytes(kD32), n = Bytes(kD12);
    if (step == 0) {
      EXPECT_EQ(c, curves) << step;
      EXPECT_EQ(n, names) << step;
      continue;
    }
    ASSERT_EQ(c.size(), 4u * 32) << step;
    ASSERT_EQ(n.size(), 4u * 12) << step;
    for (int k = 0, sample = 1; k < 4; ++k, ++sample) {
      if (sample == 2) ++sample;
      EXPECT_EQ(text::Trim(n.substr(static_cast<size_t>(12 * k), 12)), "S" + std::to_string(sample)) << step;
      EXPECT_EQ(c.substr(static_cast<size_t>(32 * k), 32), CurveBytes(static_cast<int16_t>(100 * sample))) << step;
    }
  }
}

TEST_F(BatchFiles, SelectionCollectsSamplesAndTheListReadsIt) {
  Batch(4);
  NEQCbatch::Curve c{}, ref{};
  std::string name;
  NEQCbatch::Get999Analysis(5, 0, c, name, ref, Targets());
  EXPECT_FALSE(Exists(kS32));
  NEQCbatch::Get999Analysis(6, 4, c, name, ref, Targets());
  NEQCbatch::Get999Analysis(6, 2, c, name, ref, Targets());
  NEQCbatch::Get999Analysis(6, 2, c, name, ref, Targets());
  EXPECT_EQ(Size(kS32), 96);
  EXPECT_EQ(Size(kS12), 36);
  // The reference curve: record 3 in "000.00" fields, the list's standard.
  NEQCbatch::Curve stored{};
  for (int i = 1; i <= 16; ++i) stored[static_cast<size_t>(i)] = 20.0f + static_cast<float>(i) / 4;
  stored[1] = 45.678f;
  NEQCbatch::Get999Analysis(7, 0, stored, name, ref, Targets());
  EXPECT_EQ(Bytes(kD100).substr(200, 12), "045.68020.50");
  EXPECT_EQ(Bytes(kD100).size(), 300u);

  NEQCbatch::Curve std{}, sample{};
  NEQCbatch::Get999List(1, 0, std, sample, name, Targets());
  EXPECT_EQ(count.Caption(), "3");
  EXPECT_FLOAT_EQ(std[1], 45.68f);
  EXPECT_FLOAT_EQ(std[2], 20.5f);
  EXPECT_EQ(code.Caption(), "STD-CODE");
  NEQCbatch::Get999List(2, 1, std, sample, name, Targets());
  EXPECT_EQ(text::Trim(name), "S4");
  EXPECT_FLOAT_EQ(sample[1], 4.0f);
  NEQCbatch::Get999List(2, 3, std, sample, name, Targets());
  EXPECT_EQ(text::Trim(name), "S2");
}

TEST_F(BatchFiles, CurveFieldsAreSixCharacters) {
  struct Case { float v; const char* field; } cases[] = {
      {45.678f, "045.68"}, {100.0f, "100.00"}, {3.2f, "003.20"}, {0.0f, "000.00"}, {1234.5f, "1234.5"}};
  for (auto c : cases) EXPECT_EQ(NEQCbatch::CurveField(c.v), c.field) << c.v;
}

TEST_F(BatchFiles, ListWithoutStoredReferenceReadsBlankRecordThree) {
  Batch(2);
  NEQCbatch::AddToSelection(1);
  NEQCbatch::Curve std{}, sample{};
  std[1] = 9;
  std::string name;
  NEQCbatch::Get999List(1, 0, std, sample, name, Targets());
  EXPECT_EQ(count.Caption(), "1");
  EXPECT_FLOAT_EQ(std[1], 0.0f);
}

}  // namespace
