// Power cuts while the weighing station weighs a job: its own main screen on the simulated
// station writes what each line got back into the job's queue record and notes the goods
// weighed into the cup (GANTLG.TXT), with a disk that loses its power under it
// (robust/tests/cut_table.h). Each cut is opened by the station's next start: the queue and the
// goods note open, the queue record is old or new, each line holds at least the grams whose
// write had returned, and the goods noted are found in the cup.
#include <string>

#include "robust/tests/cut_table.h"
#include "tools/prepare/prepare.h"
#include "tools/prepare/stations.h"
#include "weighing/QZ06B.h"
#include "weighing/TTBB01.h"
#include "weighing/TTBB02.h"
#include "weighing/tests/station_fixture.h"

namespace {

using robust::CutRow;

class CutWeighing : public QueuedJobStation {
 protected:
  QZ06B& Open() { return OpenJob(); }
  static records::JobRecord QueueRecord() {
    records::JobRecord j;
    files::RecordFile(a2006dat::kQueueFile, 872).Read(1, j.data());
    return j;
  }
};

}  // namespace

// The job from the goods to its last line, the disk cut at moments all along.
TEST_F(CutWeighing, NothingTheStationWroteBackIsLost) {
  QZ06B& s = Open();
  ASSERT_EQ(s.Text1[0].Text(), "G-0001");
  CutRow row(root_, 6);
  row.Watch(a2006dat::kQueueFile, 872);
  row.Watch(a2006dat::kGoodsNoteFile, 0);
  row.Start();
  s.Command1_Click(2);
  // Between the station's steps: a write of the amounts that returned (none owed) is done;
  // so is the goods note once it stands and no fault names it.
  const auto told = [&] {
    if (!s.WritePending) {
      const records::JobRecord j = QueueRecord();
      for (int n = 1; n <= 3; ++n)
        if (text::Val(j.ActualAmount(n)) > 0) row.Told("line " + std::to_string(n), text::Val(j.ActualAmount(n)));
    }
    std::string note;
    if (files::Exists(a2006dat::kGoodsNoteFile) && files::ReadAll(a2006dat::kGoodsNoteFile, note) &&
        s.FaultState.Caption().find("GANTLG") == std::string::npos)
      row.Told("goods", 1);
  };
  ASSERT_TRUE(RunUntil([&] {
    told();
    return s.CycleState == 0 && s.AbortState == 0 && text::Val(QueueRecord().ActualAmount(3)) > 0;
  }, 900000)) << s.CycleState;
  row.Stop();
  ASSERT_EQ(row.told().size(), 4u) << "the job was not weighed to its end";
  const long moments = row.moments();

  const long lost = row.Check([&](const CutRow::Cut&, const CutRow::Fault& fault) {
    CutRow::Found found;
    std::string bytes;
    if (!files::ReadAll(a2006dat::kQueueFile, bytes)) fault("the queue does not open");
    row.EachOldOrNew(a2006dat::kQueueFile, bytes, fault);
    if (files::Exists(a2006dat::kGoodsNoteFile)) {
      if (!files::ReadAll(a2006dat::kGoodsNoteFile, bytes)) fault("the goods note does not open");
      row.EachOldOrNew(a2006dat::kGoodsNoteFile, bytes, fault);
    }
    // The station's next start, with its own readers.
    CloseAll();
    gantl::Reset();
    QZ06B& again = Open();
    if (again.Text1[0].Text() != "G-0001") fault("the job is not shown (\"" + again.Text1[0].Text() + "\")");
    int32_t r = 1;
    a2006dat::JobQueueFile(1, r, 0);
    if (r == -9999) fault("the queue record does not read");
    const records::JobRecord& j = gantl::G().QueueJob;
    bool all = true;
    for (int n = 1; n <= 3; ++n) {
      found["line " + std::to_string(n)] = text::Val(j.ActualAmount(n));
      all = all && text::Val(j.ActualAmount(n)) > 0;
    }
    // The goods are in the cup as noted, or the job is done and its note gone with its cup.
    float grams = 0;
    if ((again.GoodsInTheCup(grams) && grams > 0) || (all && !files::Exists(a2006dat::kGoodsNoteFile))) found["goods"] = 1;
    return found;
  });
  std::printf("%zu power cuts over %ld moments of a weighed job: %ld reported-done items lost\n", row.cuts(), moments, lost);
  EXPECT_TRUE(row.faults().empty()) << row.faults().size() << " faults, the first:\n" << row.FirstFaults();
}
