// The look-up of a job code over the monthly history files: every month read in one pass,
// the code compared in the files' own bytes (double-byte codes too), the newest match first.
#include <chrono>
#include <cstdio>

#include "hub/hubhistory.h"
#include "hub/tests/fixture.h"

namespace {

void WriteMonth(int year, int month, long records, long hitAt, const std::string& hit) {
  std::string all;
  for (long r = 1; r <= records; ++r) {
    records::DispenseHistoryRecord h;
    h.SetJobCode(r == hitAt ? hit : "J" + std::to_string(r));
    h.SetComponentCode(1, "DYE" + std::to_string(month));
    h.SetAmount(1, "0001.25000");
    all.append(reinterpret_cast<const char*>(h.data()), h.kLength);
  }
  std::ofstream(files::Map(hubhistory::HistoryPath(year, month)), std::ios::binary) << all;
}

TEST_F(HubFiles, HistoryLookupOverThreeYearsOfFullMonths) {
  const text::DateTime today{2024, 3, 15, 9, 0, 0, 0};
  int y = 2024, m = 3;
  for (int k = 0; k < hubhistory::kMonthsBack; ++k) {
    const bool oldest = k == hubhistory::kMonthsBack - 1;
    WriteMonth(y, m, 5000, oldest ? 1 : (k == 5 ? 4000 : 0), oldest ? "紅色 A-1" : "紅色 B-2");
    if (--m < 1) m = 12, --y;
  }
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(hubhistory::FindInHistory("紅色 A-1", today), 1);
  auto spent = std::chrono::steady_clock::now() - t0;
  std::printf("look-up over %d months of 5000 records: %lld ms\n", hubhistory::kMonthsBack,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(spent).count()));
  EXPECT_EQ(text::Trim(adppdat::G().CurrentJob.JobCode()), "紅色 A-1");
  EXPECT_EQ(text::Trim(adppdat::G().CurrentJob.ComponentCode(1)), "DYE3");  // March 2021
  EXPECT_EQ(hubhistory::FindInHistory("紅色 B-2", today), 4000);
  EXPECT_EQ(text::Trim(adppdat::G().CurrentJob.ComponentCode(1)), "DYE10");  // October 2023
  EXPECT_EQ(hubhistory::FindInHistory("紅色", today), 0);    // the whole code, not a part
  EXPECT_EQ(hubhistory::FindInHistory("😀", today), 0);      // no such character in the files
  // A generous bound: the per-record opening took seconds here.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(spent).count(), 2000);
}

}  // namespace
