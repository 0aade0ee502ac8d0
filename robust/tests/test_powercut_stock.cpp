// Power cuts while the stock-solution machine doses two jobs: its own main screen on the
// simulated machine keeps the dose under way in ADLOST.DAT (before a valve opens) and writes the
// grams each line received back into its queue record, with a disk that loses its power under
// it (robust/tests/cut_table.h). Each cut is opened as the next start opens it (its start-up
// readers of the owed writes and the lost doses, then the queue): every record is old or new,
// a line holds at least the grams whose write had returned, and a dose whose valve had opened is
// either in the lost-doses file or finished in its queue record. Both builds.
#include <string>

#include "robust/tests/cut_table.h"
#include "stockmachine/QZKELVB.h"
#include "stockmachine/kelvbwindows.h"
#include "stockmachine/tests/mainscreen_fixture.h"

using namespace machinetables;

namespace {

using robust::CutRow;

// The lines of the start data's jobs K-0001 (record 1: lines 1, 2) and K-0002 (record 2: line 1).
constexpr std::pair<int, int> kLines[] = {{1, 1}, {1, 2}, {2, 1}};

class CutStock : public KelvbMainScreen, public ::testing::WithParamInterface<stockbuild::Build> {
 protected:
  static records::JobRecord QueueRecord(int r) {
    records::JobRecord j;
    files::RecordFile(W901::kMainQueue, 872).Read(r, j.data());
    return j;
  }
  // The record and job line the lost-doses file holds for station 1 (0, 0 when none).
  static std::pair<int, int> LostDose() {
    uint8_t rec[QZKELVB::kLostLength];
    if (!files::RecordFile(QZKELVB::kLostFile, QZKELVB::kLostLength).Read(1, rec)) return {0, 0};
    const std::string s(reinterpret_cast<const char*>(rec), 7);
    for (char c : s)
      if (c < '0' || c > '9') return {0, 0};
    return {std::stoi(s.substr(0, 5)), std::stoi(s.substr(5, 2))};
  }
  static std::string Item(int r, int l) { return "record " + std::to_string(r) + " line " + std::to_string(l); }
};

}  // namespace

TEST_P(CutStock, NothingTheMachineWroteBackOrKeptIsLost) {
  stockbuild::Set(GetParam());
  StartData();
  PlugController();
  QZKELVB& m = MainScreen();
  m.Show();
  ASSERT_TRUE(StartHomed());
  CutRow row(root_, 8);
  row.Watch(W901::kMainQueue, 872);
  row.Watch(QZKELVB::kLostFile, QZKELVB::kLostLength);
  row.Watch(QZKELVB::kOwedFile, QZKELVB::kOwedLength);
  row.Start();
  // TO 1 from position 1 of the shown tray, then 計量.
  m.Label11[0].Click();
  m.Command1[4].Click();
  m.Command1[8].Click();
  // Between the machine's steps: grams of a write that returned (none owed) are done; a dose
  // whose first shot went out relied on its note in the lost-doses file.
  const auto told = [&] {
    if (m.OwedWrites.empty())
      for (const auto& [r, l] : kLines)
        if (const double a = text::Val(QueueRecord(r).ActualAmount(l)); a > 0) row.Told(Item(r, l), a);
    if (const auto [r, l] = LostDose(); r > 0 && Dz(1, 13) >= 1) row.Told("dose " + Item(r, l));
  };
  ASSERT_TRUE(RunUntil([&] {
    told();
    return kelvbmain::G().StationRunFlags[1] == 0;
  }, 900000));
  row.Stop();
  ASSERT_GE(row.told().size(), 2 * std::size(kLines)) << "not every line was dosed";
  const long moments = row.moments();

  const long lost = row.Check([&](const CutRow::Cut&, const CutRow::Fault& fault) {
    CutRow::Found found;
    // The next start: its readers of the owed writes (which writes them to the queue) and of
    // the lost doses, then the queue.
    EndProgram();
    for (const char* f : {W901::kMainQueue, QZKELVB::kLostFile, QZKELVB::kOwedFile}) {
      std::string bytes;
      if (!files::Exists(f)) continue;
      if (!files::ReadAll(f, bytes)) fault(std::string(f) + " does not open");
      row.EachOldOrNew(f, bytes, fault);
    }
    const auto lostDose = LostDose();
    QZKELVB& again = MainScreen();
    again.TakeUpOwed();
    again.TakeUpLost();
    for (const auto& [r, l] : kLines) {
      int16_t rec = static_cast<int16_t>(r), err = 0;
      W901::JobQueueFile(1, rec, 0, 0, 0, err);
      if (err != 0) fault("queue record " + std::to_string(r) + " does not read");
      const records::JobRecord& j = W901::G().Job;
      const double actual = text::Val(j.ActualAmount(l)), amount = text::Val(j.Amount(l));
      found[Item(r, l)] = actual;
      if (lostDose == std::make_pair(r, l) || actual >= amount * 0.99) found["dose " + Item(r, l)] = 1;
    }
    EndProgram();
    return found;
  });
  std::printf("%zu power cuts over %ld moments of two jobs dosed (%s): %ld reported-done items lost\n", row.cuts(),
              moments, GetParam() == stockbuild::Build::kelvb ? "kelvb" : "kelv", lost);
  EXPECT_TRUE(row.faults().empty()) << row.faults().size() << " faults, the first:\n" << row.FirstFaults();
}

INSTANTIATE_TEST_SUITE_P(Builds, CutStock, ::testing::Values(stockbuild::Build::kelvb, stockbuild::Build::kelv),
                         [](const auto& info) { return info.param == stockbuild::Build::kelvb ? std::string("Kelvb") : std::string("Kelv"); });
