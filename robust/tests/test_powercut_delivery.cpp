// Power cuts while the production line's delivery screen meters a job: its own step machine
// (the test plays the machine through the tables) marks a buffer bucket with the job before
// anything pours into it (qzbucket<line>.dat) and writes every finished portion back into the
// job's delivery queue record, with a disk that loses its power under it
// (robust/tests/cut_table.h). Each cut is opened with the screen's readers: the files open, the
// queue record is old or new, each row holds at least the grams whose write had returned, and a
// bucket poured into and not yet delivered is marked with its job.
#include <sstream>
#include <string>

#include "production/QZAD5X4.h"
#include "production/tests/delivery_fixture.h"
#include "production/tests/prod_fixture.h"
#include "robust/tests/cut_table.h"

using prodtables::T;

namespace {

using robust::CutRow;

class CutDelivery : public DeliveryLine {
 protected:
  // A job of position 1: station 1 25 kg (three portions, the bucket delivered between), station 2 3 kg.
  static void WriteJob() {
    auto& job = newpp::G().JobRow;
    job = prodrecords::ProductionJobRecord();
    job.SetStation(1, 1);
    job.SetTarget(1, 25000);
    job.SetStation(2, 2);
    job.SetTarget(2, 3000);
    job.SetState(1);
    job.SetStartTime(prodtables::Now());
    int32_t row = 0;
    int16_t error = 0;
    newpp::JobFile(2, row, 1, error);
    ASSERT_EQ(error, 0);
  }
  // Row k's grams as the queue's reader reads them (the program's buffer left as it was).
  static float Actual(int k) {
    const auto keep = newpp::G().QueueRow;
    int32_t rows = 0;
    int16_t error = 0;
    newpp::DeliveryQueueFile(11, rows, 1, 1, error);
    const float a = error ? -1 : newpp::G().QueueRow.Actual(k);
    newpp::G().QueueRow = keep;
    return a;
  }
  // The position each bucket's mark names (0: none), as the file holds it.
  static std::array<int, 3> Marks() {
    std::array<int, 3> at{};
    std::vector<std::string> lines;
    if (!files::ReadLines(QZAD5X4::BucketMarkPath(), lines)) return at;
    for (const auto& l : lines) {
      std::istringstream in(l);
      int b = 0, position = 0;
      if (in >> b >> position && b >= 1 && b <= 2) at[static_cast<size_t>(b)] = position;
    }
    return at;
  }
};

}  // namespace

TEST_F(CutDelivery, NothingTheScreenWroteBackOrMarkedIsLost) {
  WriteJob();
  QZAD5X4& s = Screen();
  CutRow row(root_, 3);
  row.Watch(newpp::DeliveryQueuePath(1, 1), 176);
  row.Watch(QZAD5X4::BucketMarkPath(), 0);
  row.Start();
  // The machine, as the test plays it: a posted metering delivers its portion into the bucket
  // (its mark on the disk before: the screen relies on it), a posted delivery empties it.
  auto& t = T();
  auto& d = t.DeliveryBlock;
  bool serving = false;
  int marked = 0;
  for (int i = 0; i < 400; ++i) {
    app_->Advance(1100);
    if (s.FollowUpState[0] > 0) s.p15to15();
    s.adadad();
    auto& m = t.MeteringBlocks;
    const int b = static_cast<int>(d[16]);
    const size_t S = static_cast<size_t>(20 * (b - 1));
    if (m[S + 1] == 1) {
      if (Marks()[static_cast<size_t>(b)] == 1) {
        row.Told("bucket " + std::to_string(b) + " marked");
        ++marked;
      }
      m[S + 20] = m[S + 11];
      t.BalanceTable[static_cast<size_t>(10 * b)] += m[S + 20];
      m[S + 1] = 0;
      m[S + 10] = 10;
    }
    if (d[0] == 1 || d[0] == 88) {
      if (d[0] == 1 && d[4] == 7) row.Over("bucket " + std::to_string(b) + " marked");
      if (d[0] == 88) t.BalanceTable[static_cast<size_t>(10 * b)] = 0;
      d[16] = 1;
      d[0] = 0;
    }
    if (!s.WriteOwed)
      for (int k = 1; k <= 2; ++k)
        if (const float a = Actual(k); a > 0) row.Told("row " + std::to_string(k), a);
    serving = serving || s.SequenceState[0] > 2;
    if (serving && s.SequenceState[0] == 1) break;
  }
  row.Stop();
  ASSERT_EQ(marked, 4) << "portions poured into a marked bucket";
  ASSERT_EQ(Actual(1), 25000);
  ASSERT_EQ(Actual(2), 3000);
  const long moments = row.moments();

  const long lost = row.Check([&](const CutRow::Cut&, const CutRow::Fault& fault) {
    CutRow::Found found;
    for (const std::string& f : {newpp::DeliveryQueuePath(1, 1), QZAD5X4::BucketMarkPath()}) {
      std::string bytes;
      if (!files::Exists(f)) continue;
      if (!files::ReadAll(f, bytes)) fault(f + " does not open");
      row.EachOldOrNew(f, bytes, fault);
    }
    // The screen's next start.
    lundr::ResetDeliveryScreen();
    auto again = LoadScreen();
    for (int k = 1; k <= 2; ++k) {
      const float a = Actual(k);
      if (a < 0) fault("the queue record does not read");
      found["row " + std::to_string(k)] = a;
    }
    const auto marks = Marks();
    for (int b = 1; b <= 2; ++b)
      if (marks[static_cast<size_t>(b)] == 1) found["bucket " + std::to_string(b) + " marked"] = 1;
    return found;
  });
  std::printf("%zu power cuts over %ld moments of a job delivered: %ld reported-done items lost\n", row.cuts(), moments, lost);
  EXPECT_TRUE(row.faults().empty()) << row.faults().size() << " faults, the first:\n" << row.FirstFaults();
}
