// sorbi killed and started again on the same machine, a start-up left to itself on a paced line,
// a controller that stops answering while the drives home, and a run's end on a full disk.
#include "dyeing/sorbi/ZEVRO.h"
#include "dyeing/sorbi/op777.h"
#include "dyeing/sorbi/tests/sorbi_fixture.h"

using namespace sorbi;

namespace {
void FourMinuteProgram() {
  records::HeatingProgramRecord r;
  r.SetMinutes(1, 2);
  r.SetTemperature(1, 40);
  r.SetMinutes(2, 2);
  r.SetTemperature(2, 45);
  T().Program = r;
  int16_t mode = 2, record = 1, error = 0;
  op777::HeatingProgramFile(mode, record, error);
  ASSERT_EQ(error, 0);
}

int Count(const auto& table, size_t from, size_t to) {
  int n = 0;
  for (size_t i = from; i <= to; ++i) n += table[i] > 0;
  return n;
}

// Timer value of the last snapshot of a pot (-1: none).
double SnapshotSaved(int pot) {
  records::PotRunStateRecord r;
  files::RecordFile f("c:\\RD09\\data\\OP024." + op777::PotSuffix(pot), records::PotRunStateRecord::kLength);
  if (!f.Read(1, r.data())) return -1;
  return r.F(records::PotRunStateRecord::kSaved);
}
}  // namespace

class SorbiRestart : public Sorbi {
 protected:
  // The program ends as if killed: nothing of it is left but its files; the machine lives on.
  void Kill() {
    Drop();
    serial::Plug(1, std::make_shared<controllersim::SimDevice>(*sim_));
  }
  dq0bb& StartAgain() {
    dq0bb& main = MainScreen();
    main.Show();
    EXPECT_TRUE(RunUntil([&] { return main.StartupState == 4; }, 120000));
    return main;
  }
};

TEST_F(SorbiRestart, AfterAKillTheResumedPotIsServedAndItsSnapshotKept) {
  Prepared();
  Setting(22, 395, "2");
  Setting(22, 396, "0");
  FourMinuteProgram();
  Plug();
  model_->settings().feederCups = 2;
  dq0bb& main = MainScreen();
  main.Show();
  ASSERT_TRUE(RunUntil([&] { return main.StartupState == 4; }, 120000));
  auto& t = T();
  model_->SetCall(1, 1);
  ASSERT_TRUE(RunUntil([&] { return t.CarriageServedPot[1] == 1; }, 10000));
  model_->SetCall(1, 0);
  ASSERT_TRUE(RunUntil([&] { return model_->CupsIn(1) == 2 && t.CarriageServedPot[1] == 0; }, 120000));
  ASSERT_EQ(Count(t.PotOuterPositionsA, 1, 16), 2);
  ASSERT_EQ(Count(t.PotInnerPositions, 1, 8), 0);
  app_->Advance(15000);
  ASSERT_GT(SnapshotSaved(1), 0);

  Kill();
  dq0bb& again = StartAgain();
  again.Command1[7].Click();
  ASSERT_TRUE(RunUntil([&] { return again.Timer2.Interval() == 0; }, 30000));
  EXPECT_EQ(Ps(1, 11), 3);
  EXPECT_EQ(Count(t.PotOuterPositionsA, 1, 16), 2) << "both stirring cups come back";
  // The stirring cups become due and go into the pot as they would have without the kill, and
  // the run's snapshot is saved again as the run goes on.
  ASSERT_TRUE(RunUntil([&] { return Count(t.PotInnerPositions, 1, 8) == 2; }, 400000))
      << "inner cups " << Count(t.PotInnerPositions, 1, 8) << ", due " << t.PotDueCups[1];
  EXPECT_EQ(t.PotProgramState[1], 1);
  app_->Advance(15000);
  EXPECT_NEAR(Elapsed(SnapshotSaved(1), Timer()), 5, 6) << "the snapshot is kept every 10 s";
  EXPECT_EQ(model_->CupsIn(1), 2) << "no cup lost or doubled";
  for (const auto& m : app_->messages()) ADD_FAILURE() << m.prompt;
}

// On a line paced at its baud every write waits for its reply and lets the main screen's cycle
// run meanwhile; the start-up's switch-off of the swinging pots must stand all the same.
TEST_F(Sorbi, TheStartUpLeftAloneOnAPacedLineEndsWithEveryPotOff) {
  Prepared();
  Plug();
  sim_->SetCharSeconds(controllersim::CharSeconds(19200, 'E', 7, 1));
  dq0bb& main = MainScreen();
  main.Show();
  std::vector<int> seen = {main.StartupState};
  ASSERT_TRUE(RunUntil(
      [&] {
        if (main.StartupState != seen.back()) seen.push_back(main.StartupState);
        return main.StartupState == 4;
      },
      120000));
  EXPECT_EQ(seen.back(), 4);
  EXPECT_EQ(seen[seen.size() - 2], 3);
  auto allIdle = [] {
    for (int n = 1; n <= 14; ++n)
      if (St(n, 1) != 0) return false;
    return true;
  };
  ASSERT_TRUE(RunUntil(allIdle, 120000));
  app_->Advance(5000);
  for (int p = 1; p <= 8; ++p) {
    EXPECT_EQ(T().PotOutputStates[static_cast<size_t>(p)], 0) << p;
    EXPECT_FALSE(model_->DriveAt(p + 6).busy) << "pot " << p << "'s drive still swings";
  }
}

TEST_F(Sorbi, AStartUpEndedByTheSecondsLabelWhileThePotsSwingSwitchesThemOff) {
  Prepared();
  Plug();
  dq0bb& main = MainScreen();
  main.Show();
  ASSERT_TRUE(RunUntil([&] { return main.StartupState == 2; }, 120000));
  app_->Advance(1000);
  int on = 0;
  for (int p = 1; p <= 8; ++p) on += T().PotOutputStates[static_cast<size_t>(p)] > 0;
  ASSERT_GT(on, 0);
  main.Label4[20].Click();
  EXPECT_EQ(main.StartupState, 4);
  ASSERT_TRUE(RunUntil(
      [] {
        for (int p = 1; p <= 8; ++p)
          if (St(p + 6, 1) != 0 || T().PotOutputStates[static_cast<size_t>(p)] != 0) return false;
        return true;
      },
      120000));
  app_->Advance(5000);
  for (int p = 1; p <= 8; ++p) {
    EXPECT_EQ(T().PotOutputStates[static_cast<size_t>(p)], 0) << p;
    EXPECT_FALSE(model_->DriveAt(p + 6).busy) << "pot " << p << "'s drive still swings";
  }
}
