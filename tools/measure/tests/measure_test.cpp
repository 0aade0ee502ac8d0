// The measuring stand-in answers the QC station's and the hub's requests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "common/records/reflectance.h"
#include "platform/files/files.h"
#include "tools/measure/measure.h"

namespace {

namespace fs = std::filesystem;
using records::ReflectanceRecord;

// Each test works on a data root of its own in the temp folder, with the folders for the hand-off
// files and the settings made beforehand.
class MeasureStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("dl_measure_" + std::to_string(rd()));
    fs::create_directories(root_ / "c/Veskqz");
    fs::create_directories(root_ / "config");
    files::SetRoot(root_);
  }
  void TearDown() override {
    files::SetRoot({});
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Makes a request that passes the marks check, unless the test chooses a sequence outside 1 to
  // 100. The kind in point 40 matters to the hub's answer only.
  static ReflectanceRecord Request(int16_t seq, int16_t kind = 1) {
    ReflectanceRecord r;
    r.SetPoint(1, -999);
    r.SetPoint(2, seq);
    r.SetPoint(40, kind);
    r.SetPoint(41, 999);
    return r;
  }
  // Opens the file anew, so the test sees what was really stored. 82 bytes are 41 points of two
  // bytes.
  static ReflectanceRecord Get(const char* file, long n) {
    ReflectanceRecord r;
    files::RecordFile(file, 82).Read(n, r.data());
    return r;
  }
  // Each number starts a curve that rises by 1 a point: 1000 gives 1000 to 1040, so a single point
  // shows which curve was used.
  void Book(const std::vector<int>& firsts) {
    std::vector<std::string> lines;
    for (int v : firsts) {
      std::string l;
      for (int k = 0; k < 41; ++k) l += std::to_string(v + k) + " ";
      lines.push_back(l);
    }
    files::WriteLines(measure::kBook, lines);
  }
  fs::path root_;
};

TEST_F(MeasureStandIn, StationGetsTheBookCurvesInTurn) {
  Book({1000, 2000});
  files::RecordFile f(measure::kStationFile, 82);
  std::string why;
  // The third round expects the first curve again, as the book of two starts over.
  for (int first : {1000, 2000, 1000}) {
    // Without this the second record of the round before would remain, and the count of 2 would
    // prove nothing.
    files::DeleteFile(measure::kStationFile);
    f.Write(1, Request(7).data());
    ASSERT_TRUE(measure::AnswerStation(why)) << why;
    EXPECT_EQ(f.Count(), 2);
    EXPECT_EQ(Get(measure::kStationFile, 1).Point(1), first);
    EXPECT_EQ(Get(measure::kStationFile, 1).Point(41), first + 40);
  }
}

TEST_F(MeasureStandIn, RefusesWhatIsNoRequestAndAnswersShortWhenAsked) {
  files::RecordFile f(measure::kStationFile, 82);
  std::string why;
  // 0 and 101 lie just outside the range. The count staying at 1 shows that a refusal adds no
  // second record.
  for (int16_t seq : {0, 101}) {
    f.Write(1, Request(seq).data());
    EXPECT_FALSE(measure::AnswerStation(why)) << seq;
    EXPECT_EQ(f.Count(), 1);
  }
  ReflectanceRecord bad = Request(5);
  bad.SetPoint(41, 998);
  f.Write(1, bad.data());
  EXPECT_FALSE(measure::AnswerStation(why));
  // The settings are read at every call, so the file works from here on. There is no book in this
  // test, and the built-in curve is above 0 throughout, so exactly the 15 points that were kept
  // count.
  std::ofstream(root_ / "config" / "measure.txt") << "answer\tshort\n";
  f.Write(1, Request(5).data());
  ASSERT_TRUE(measure::AnswerStation(why)) << why;
  int above = 0;
  for (int k = 1; k <= 41; ++k) above += Get(measure::kStationFile, 1).Point(k) > 0;
  EXPECT_EQ(above, 15);
}

TEST_F(MeasureStandIn, HubGetsStandardSampleAndColourInFourRecords) {
  Book({3000});
  files::RecordFile f(measure::kHubFile, 82);
  ReflectanceRecord standard;
  // A flat 4444 occurs in no measured curve here, so it shows that the standard was carried over
  // and not measured.
  for (int k = 1; k <= 41; ++k) standard.SetPoint(k, 4444);
  f.Write(1, Request(3, 2).data());
  f.Write(2, standard.data());
  std::string why;
  ASSERT_TRUE(measure::AnswerHub(why)) << why;
  EXPECT_EQ(f.Count(), 4);
  EXPECT_EQ(Get(measure::kHubFile, 1).Point(9), 4444);   // the standard stays
  EXPECT_EQ(Get(measure::kHubFile, 2).Point(1), 3000);   // the sample is measured
  // Red comes from point 28 of the measured sample, 3000 + 27, which gives 77 in whole numbers.
  EXPECT_EQ(Get(measure::kHubFile, 3).Point(1), (3000 + 27) * 255 / 10000);
}

}  // namespace
