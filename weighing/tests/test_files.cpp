// The station's file layer and the stock choice of one recipe line.
#include <gtest/gtest.h>

#include "station_fixture.h"

using namespace gantl;  // the station's forms and their accessors

namespace {

// Builds small record files, runs the numbered modes of the a2006dat routines on them and compares
// what comes back. The two helpers write records straight through RecordFile, so lookups, merging
// and stock choice start from known contents. The settings and queue tests pass their data through
// the shared buffers in gantl::G(), while the dye master tests get it back in reference arguments.
// Several of those arguments carry the question in and the answer out, so they must be set again
// before each call.
void MasterRecord(int16_t n, const std::string& code, std::initializer_list<std::pair<float, int16_t>> stocks,
                  const std::string& kind = "D", const std::string& unit = "%") {
  records::DyeMasterRecord r;
  r.bytes.fill(0);
  r.SetCode(code);
  // Stock slots count from 1 in the order given, and that order matters to the stock choice.
  int s = 1;
  for (auto [c, b] : stocks) {
    r.SetConcentration(s, c);
    r.SetBottle(s, b);
    ++s;
  }
  r.SetKind(kind);
  r.SetText(records::DyeMasterRecord::kUnit, 3, unit);
  files::RecordFile f(a2006dat::kDyeMasterFile, 256);
  // A failed ASSERT leaves only this helper; the calling test carries on with the failure
  // recorded.
  ASSERT_TRUE(f.Write(n, r.data()));
}

// Writes jobs 1 to n with codes such as Q1 and Q2, so a code read back later tells which file and
// position it came from.
void QueueJobs(const char* path, int n, const std::string& prefix) {
  files::RecordFile f(path, 872);
  for (int i = 1; i <= n; ++i) {
    records::JobRecord j;
    j.SetJobCode(prefix + std::to_string(i));
    ASSERT_TRUE(f.Write(i, j.data()));
  }
}

}  // namespace

TEST_F(Station, SettingsRecordLayoutAndCount) {
  auto& s = gantl::G().StationSettings;
  s.SetSingle(22, 3);
  s.SetInteger(16, 2);
  s.SetFlag(13, "F");
  s.SetNote("");
  int16_t r = 101;
  ASSERT_TRUE(a2006dat::SettingsFile(2, r));
  int16_t count = 0;
  ASSERT_TRUE(a2006dat::SettingsFile(0, count));
  EXPECT_EQ(count, 101);
  std::string bytes;
  ASSERT_TRUE(files::ReadAll(a2006dat::kSettingsFile, bytes));
  // Writing record 101 must leave 101 whole records of 195 bytes, so record 101 starts at byte 100
  // * 195.
  ASSERT_EQ(bytes.size(), 101u * 195);
  const uint8_t* rec = reinterpret_cast<const uint8_t*>(bytes.data()) + 100 * 195;
  EXPECT_FLOAT_EQ(text::GetF32(rec, 85), 3);
  EXPECT_EQ(text::GetI16(rec, 131), 2);
  EXPECT_EQ(rec[162], 'F');
  // Emptied first, so that the 3 found afterwards can only have come from the file.
  gantl::G().StationSettings = {};
  ASSERT_TRUE(a2006dat::SettingsFile(1, r));
  EXPECT_FLOAT_EQ(gantl::G().StationSettings.Single(22), 3);
}

TEST_F(Station, DyeMasterLookups) {
  MasterRecord(1, "RD01X", {{5, 11}});
  MasterRecord(2, "RD01", {{5, 12}});
  MasterRecord(5, "BL02", {{0, 37}});
  MasterRecord(9, "YE03", {{2, 3}, {1.5f, 37}});
  MasterRecord(230, "GR05", {{5, 40}});
  struct Case {
    std::string code;
    // A match ignores case but needs the whole code: rd01 passes over RD01X in record 1, and the
    // prefix rd0 finds nothing. GR05 is stored in record 230, yet the expected answer is 0.
    int16_t found;
  } cases[] = {{"rd01", 2}, {"RD01X", 1}, {"rd0", 0}, {"gr05", 0}};
  for (const Case& c : cases) {
    int16_t r = 0;
    std::string key = text::PadRight(c.code, 12);
    float v = 0;
    ASSERT_TRUE(a2006dat::DyeMasterFile(6, r, key, v));
    EXPECT_EQ(r, c.found) << c.code;
  }
  // Goes in as a bottle number and comes back as a record number. Bottle 37 stands in record 5
  // with concentration 0 and in record 9 with 1.5; the empty stock is passed over, so 9 is the
  // answer.
  int16_t bottle = 37;
  std::string code;
  float conc = 0;
  ASSERT_TRUE(a2006dat::DyeMasterFile(8, bottle, code, conc));
  EXPECT_EQ(bottle, 9);
  EXPECT_FLOAT_EQ(conc, 1.5f);
  EXPECT_EQ(code, "YE03");
  int16_t none = 99;
  ASSERT_TRUE(a2006dat::DyeMasterFile(8, none, code, conc));
  EXPECT_EQ(none, 0);
}

TEST_F(Station, QueueMergeDeleteAndCount) {
  QueueJobs(a2006dat::kQueueFile, 3, "Q");
  QueueJobs(a2006dat::kWaitingFile, 2, "W");
  int32_t n = 0;
  a2006dat::JobQueueFile(0, n, 2);
  EXPECT_EQ(n, 2);
  a2006dat::JobQueueFile(0, n, 1);
  a2006dat::JobQueueFile(0, n, 4);
  // 3 queued jobs plus 2 waiting ones; record 5 being W2 shows that the waiting jobs went behind
  // the queue in their own order.
  EXPECT_EQ(n, 5);
  EXPECT_FALSE(files::Exists(a2006dat::kWaitingFile));
  int32_t r = 5;
  a2006dat::JobQueueFile(1, r, 0);
  EXPECT_EQ(text::Trim(gantl::G().QueueJob.JobCode()), "W2");
  // A record past the end leaves the buffer as it was.
  r = 9;
  a2006dat::JobQueueFile(1, r, 0);
  EXPECT_EQ(text::Trim(gantl::G().QueueJob.JobCode()), "W2");
  a2006dat::JobQueueFile(3, r, 0);
  a2006dat::JobQueueFile(0, n, 0);
  EXPECT_EQ(n, 0);
  // Merging an empty AD111.DAT appends nothing and removes it.
  a2006dat::JobQueueFile(0, n, 2);
  a2006dat::JobQueueFile(0, n, 1);
  EXPECT_FALSE(files::Exists(a2006dat::kWaitingFile));
}

TEST_F(Station, StockChoiceOfOneLine) {
  MasterRecord(1, "RD01", {{5, 11}, {1, 12}, {0.2f, 13}});
  MasterRecord(2, "AUX1", {{10, 21}}, "A", "g/l");
  MasterRecord(3, "BL04", {{0, 31}, {0, 32}, {0, 33}, {3, 34}});
  // By hand, 2 % of 10 goods from a 5 % stock is 10 * 2 / 5 = 4. With 5 goods that gives only 2,
  // so the next stock at 1 % is taken and gives 10, unless tries is 1. The g/l line counts on the
  // bath: 200 * 2 / 10 / 10 = 4. BL04 has its only usable stock in slot 4, beyond 3 tries, so
  // bottle and amount are 0 although kind and unit are filled.
  struct Case {
    std::string code;
    float value, goods, bath;
    int16_t tries;
    std::string kind, unit;
    int16_t bottle;
    float conc, amount;
  } cases[] = {
      {"RD01", 2, 10, 200, 3, "D", "%", 11, 5, 4},
      {"RD01", 2, 5, 100, 3, "D", "%", 12, 1, 10},
      {"RD01", 2, 5, 100, 1, "D", "%", 11, 5, 2},
      {"AUX1", 2, 10, 200, 3, "A", "g/l", 21, 10, 4},
      {"BL04", 2, 10, 200, 3, "D", "%", 0, 0, 0},
      {"NONE", 2, 10, 200, 3, "", "", 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::string kind, unit;
    // Starting at -1 shows that the zeros expected for a line without stock are really written by
    // the call.
    int16_t bottle = -1;
    float conc = -1, amount = -1;
    a2006dat::LineDispenseAmount(c.code, c.value, c.goods, c.bath, kind, unit, bottle, conc, amount, c.tries);
    EXPECT_EQ(kind, c.kind) << c.code;
    EXPECT_EQ(unit, c.unit) << c.code;
    EXPECT_EQ(bottle, c.bottle) << c.code;
    EXPECT_FLOAT_EQ(conc, c.conc) << c.code;
    EXPECT_NEAR(amount, c.amount, 1e-4) << c.code;
  }
}
