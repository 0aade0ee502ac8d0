// The measurement hand-off file: requests, counts, and an answer from the measuring stand-in
// started as the station starts the outside program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "colorqc/putgetrr.h"
#include "colorqc/tests/fixture.h"
#include "platform/launch/launch.h"

namespace {

class HandOff : public QcFiles {
 protected:
  void SetUp() override {
    QcFiles::SetUp();
    putgetrr::Reset();
    std::filesystem::create_directories(root_ / "c/Veskqz");
  }
};

TEST_F(HandOff, RequestsCarrySequenceAndMarks) {
  ASSERT_TRUE(putgetrr::WriteRequest());
  std::string b = Bytes(putgetrr::kHandOffPath);
  ASSERT_EQ(b.size(), 82u);
  EXPECT_EQ(b.substr(0, 2), "\x19\xFC");
  EXPECT_EQ(LeI16(b, 3), 1);
  EXPECT_EQ(LeI16(b, 79), 1);
  EXPECT_EQ(b.substr(80, 2), "\xE7\x03");
  putgetrr::G().MeasurementSequence = 100;
  ASSERT_TRUE(putgetrr::WriteRequest());
  EXPECT_EQ(LeI16(Bytes(putgetrr::kHandOffPath), 3), 1);
  // A 123-byte file counts one record: the short one after it is a torn write.
  PutBytes(putgetrr::kHandOffPath, std::string(123, '\0'));
  int16_t mode = -1, n = 0;
  ASSERT_TRUE(putgetrr::ReflectanceFile(mode, n));
  EXPECT_EQ(n, 1);
  mode = 3;
  ASSERT_TRUE(putgetrr::ReflectanceFile(mode, n));
  EXPECT_FALSE(Exists(putgetrr::kHandOffPath));
}

TEST_F(HandOff, TheStandInAnswersTheStartedRequest) {
  ASSERT_TRUE(PrepareRoot(root_));
  ASSERT_TRUE(putgetrr::WriteRequest());
  ASSERT_TRUE(launch::Shell(putgetrr::kMeasuringProgram));
  int16_t n = 0;
  for (int tries = 0; tries < 200 && n < 2; ++tries) {
    int16_t mode = -1;
    putgetrr::ReflectanceFile(mode, n);
    if (n < 2) usleep(20000);
  }
  ASSERT_EQ(n, 2);
  int16_t mode = 2, one = 1;
  ASSERT_TRUE(putgetrr::ReflectanceFile(mode, one));
  EXPECT_EQ(putgetrr::G().ReflectanceBuffer.Point(1), 1210);   // the book's standard
}

}  // namespace
