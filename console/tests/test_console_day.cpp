// A day of the dispensing line with faults: the hub's job-writing module appends jobs from a
// process of its own while a second writer holds the queue in bursts, and the console fills its
// trays from the queue, dispenses on the simulated machine, compacts its queue and starts the
// card printer. Faults come in between: controller stalls, a full disk under the history (its
// file taken away for a while), a bottle that gives far less than its calibration (the drip
// limit cuts its lines), and jobs the machine cannot dispense. At the end every job is in the
// queue once or handed back once with one history record and its card, no record is torn, and
// what the history says went into the cups is what the simulated balances weighed.
//
// The console is also killed mid-dispense (in a child process, with SIGKILL) and started again on
// the same root; the restart counts the cups it left from the balance and records their jobs as
// not finished, and the operator takes them off when the console asks for an empty balance.
//
// The power goes at a few random moments of the day: each cut, opened by the next start, holds
// every history record, kept recording, hand-back and queue record reported done.
//
// The short version runs in the normal suite; DYELAB_LONG_TESTS=1 runs 500 jobs.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <thread>

#include "common/controllerframe.h"
#include "console/tests/test_pp03_run_fixture.h"
#include "hub/adppdat.h"
#include "platform/files/testing/daycuts.h"
#include "tools/controllersim/simdevice.h"

namespace {

bool LongRun() {
  const char* v = std::getenv("DYELAB_LONG_TESTS");
  return v != nullptr && std::string(v) == "1";
}

std::string Code(int n) { return "J" + text::Format(n, "0000"); }

// Job n: 1 to 8 lines of one balance's eight bottles, from 0.01 g to 200 g (percent of 10 g goods,
// 1 % stock); every seventh job has only lines within the dose tolerance, every eleventh one
// line beyond what a bottle gives within the drip limit.
records::JobRecord DayJob(int n) {
  static const char* side1[8] = {"D1", "D2", "D3", "D4", "D5", "D6", "D7", "D8"};
  static const char* side2[8] = {"E1", "E2", "E3", "E4", "E5", "E6", "E7", "E8"};
  static const double percents[] = {0.001, 0.004, 0.02, 0.08, 0.3, 0.9, 2.5, 6.0, 12.0, 17.0};
  uint32_t seed = static_cast<uint32_t>(n) * 2654435761u;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFF;
  };
  records::JobRecord j;
  j.SetJobCode(Code(n));
  j.SetMaterial("COTTON");
  // The short run keeps to 3 lines a job, so that it takes seconds.
  const int lines = 1 + static_cast<int>(next() % (LongRun() ? 8 : 3));
  const char** side = n % 2 ? side1 : side2;
  for (int line = 1; line <= lines; ++line) {
    double p = percents[next() % 10];
    if (n % 7 == 0) p = 0.001;
    if (n % 11 == 0 && line == 1) p = 30.0;
    j.SetComponentCode(line, side[(line - 1 + n) % 8]);
    j.SetAmount(line, text::Format(p, "0.0000"));
    j.SetUnitFlag(line, "%");
    j.SetKindFlag(line, "D");
  }
  for (int k = 1; k <= 15; ++k) j.SetActualAmount(k, "0000000000");
  j.SetGoodsWeight("10");
  j.SetTotalBath("300");
  j.SetLiquorRatio("30");
  j.SetStatus("-99999");   // no water: the day is about the lines
  j.SetTechnician("DAY");
  j.SetDispatchVersion("1");
  j.SetPath(kStore);
  j.SetReturnRecord(text::Format(n, "0000000000"));
  j.SetSaveStamp(text::Format(n, "00000000000000000000"));
  return j;
}

// Whether the machine can dispense job n: no line beyond what a bottle gives within the drip
// limit. A job of lines within the dose tolerance only (0.01 g: 0.001 % of the 10 g goods from
// the 1 % stock) has them done as they stand and is recorded and handed back too.
bool Dispensable(int n) {
  const records::JobRecord j = DayJob(n);
  for (int line = 1; line <= 15; ++line) {
    if (text::Trim(j.ComponentCode(line)).empty()) continue;
    if (text::Val(j.Amount(line)) >= 30) return false;
  }
  return true;
}

// The day's power cuts come about once in this many moments (the file layer's changes and
// syncs): a few a day.
constexpr long kShortCutGap = 250, kLongCutGap = 2000;
// A slot of the kept recordings' file: its mark, the recording (record count, history record,
// weights, targets, job, a flag), the record it goes to and the first it may be found at, and
// its check.
constexpr size_t kPendingSlot = 1 + (4 + 640 + 60 + 60 + 872 + 1) + 10 + 10 + 16;

constexpr int kBottles[16] = {1, 2, 3, 4, 5, 6, 7, 8, 101, 102, 103, 104, 105, 106, 107, 108};

// The machine as a console killed in a child process left it: the balances, what each bottle
// delivered, the cups and where the carriages stand.
constexpr const char* kDyeCodes[16] = {"D1", "D2", "D3", "D4", "D5", "D6", "D7", "D8",
                                        "E1", "E2", "E3", "E4", "E5", "E6", "E7", "E8"};

struct Machine {
  double weight[3];
  double delivered[3][16];
  double atCupOn[3][16];
  double lastWithCup[3][16];
  double discarded[16];
  int thrownAway;
  bool cupOn[3];
  char recordedAtKill[3][4][32];   // jobs of each balance's tray recorded before the kill
  char jobsOn[3][4][32];           // the jobs of the cups on each balance at the kill
  double axis[5];
  double valveLeft[129];   // seconds each valve's own timer still keeps it open
  int halfCups;   // cups on a balance in the middle of their dispensing at the kill
  float steps[3];  // each balance's step at the kill
  bool trayHeld;   // a tray of the killed console held jobs not all recorded
};

class ConsoleDay : public Dispensing {
 protected:
  void SetUp() override {
    Dispensing::SetUp();
    // Eight bottles on each balance's side of the rail, 300 apart, as the start data's first
    // bottles stand.
    std::vector<Dye> dyes;
    for (int16_t k = 1; k <= 8; ++k) {
      const int16_t p1 = k, p2 = static_cast<int16_t>(100 + k);
      Position(p1, static_cast<int16_t>(2000 + 300 * k), 1500, 0, 0);
      Position(p2, 0, 0, static_cast<int16_t>(9000 - (6000 + 300 * k)), 1500);
      consolefiles::WriteLastUseStamp(p1, 15, 9 * 3600 - 60);
      consolefiles::WriteLastUseStamp(p2, 15, 9 * 3600 - 60);
      model_->SetSpot(p1, 1, 2000 + 300 * k, 1500);
      model_->SetSpot(p2, 2, 9000 - (6000 + 300 * k), 1500);
      dyes.push_back({kDyeCodes[k - 1], p1, 0});
      dyes.push_back({kDyeCodes[k + 7], p2, 0});
    }
    DyeMaster(dyes);
    // No idle purge: the simulated machine catches a purge at a bottle's own place in the cup
    // below it, where the machine drips it beside the cups.
    Param(22, "99");
    // The controller's device kept by the test, so that it can be pulled out and plugged back.
    ctrl_ = std::make_shared<controllersim::SimDevice>(*sim_, pacedLine_);
    serial::Plug(1, ctrl_);
    // The card printer's starts go to a file: a console killed in a child process started some.
    starts_file_ = (root_ / "starts.txt").string();
    launch::SetRecorder([this](const launch::Start& s) {
      std::string line;
      for (const auto& a : s.args) line += a + " ";
      line += "\n";
      const int fd = ::open(starts_file_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (fd >= 0) {
        (void)!::write(fd, line.data(), line.size());
        ::close(fd);
      }
      return true;
    });
  }

  // The operator takes off a cup the console finds on a balance that must be empty (a cup a
  // killed console left half dispensed): what it holds is thrown away, bottle by bottle.
  void Operator(int b, float step) override {
    if (cupOn_[b])
      for (int i = 0; i < 16; ++i) lastWithCup_[b][i] = model_->Delivered(b, kBottles[i]);
    // The jobs of the cups on the balance: those of its tray as loaded, kept until the cups
    // come off (the recording of the tray clears the console's plan while they are still on).
    if (!cupOn_[b] && step == 15) cupJobs_[b].clear();
    if (cupOn_[b] && pp03_) {
      std::vector<std::string> jobs;
      for (int k = 0; k < 4; ++k) {
        const std::string code = text::Trim(pp03_->LoadedJobs[(b == 2 ? 4 : 0) + k].JobCode());
        if (!code.empty()) jobs.push_back(code);
      }
      if (!jobs.empty()) cupJobs_[b] = jobs;
    }
    if ((step == 2 || step == 7) && cupOn_[b]) {
      // The cups of the tray go back to the lab; of what they hold only the grams of the jobs
      // the killed console recorded before the kill are in the history (counted at the end).
      Thrown t;
      t.balance = b;
      for (int i = 0; i < 16; ++i) t.grams[i] = model_->Delivered(b, kBottles[i]) - atCupOn_[b][i];
      // Recorded before the kill, or by the restart from what the cups held.
      for (const std::string& code : cupJobs_[b])
        if (Recorded(code)) t.recorded.push_back(code);
      std::memset(recordedAtKill_[b], 0, sizeof recordedAtKill_[b]);
      thrown_.push_back(t);
      model_->SetWeight(b, 0);
      cupOn_[b] = false;
      ++thrownAway_;
    }
    if (step == 15 && !cupOn_[b]) {
      // The console asks for a cup (請放杯): the operator puts one on, after a restart too.
      if (restarted_[b]) {
        ++cupsAfterRestart_;
        restarted_[b] = false;
      }
      // Drops that fell on the balance with no cup on it (a valve whose timer ran on after a
      // kill) went into no cup: the operator wipes them off.
      for (int i = 0; i < 16; ++i) {
        discarded_[i] += model_->Delivered(b, kBottles[i]) - lastWithCup_[b][i];
        atCupOn_[b][i] = lastWithCup_[b][i] = model_->Delivered(b, kBottles[i]);
      }
      model_->SetWeight(b, 0);
    }
  }

  // Whether job `code` is recorded: in the history (also while the day's full disk has its file
  // set aside) or in the recordings the console keeps until they can be written.
  static bool Recorded(const std::string& code) {
    for (const auto& p : plsdat::G().PendingRecords)
      if (text::Trim(p.history.JobCode()) == code + "-1") return true;
    const std::string path = files::Map(std::string(plsdat::kHistoryFolder) + "A2403.dat").string();
    std::error_code ec;
    for (const std::string& name : {path, path + ".aside"}) {
      if (!std::filesystem::is_regular_file(name, ec)) continue;
      std::ifstream in(name, std::ios::binary);
      const std::string hist((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      for (size_t at = 0; at + 640 <= hist.size(); at += 640) {
        records::DispenseHistoryRecord h;
        std::copy_n(reinterpret_cast<const uint8_t*>(hist.data()) + at, 640, h.data());
        if (text::Trim(h.JobCode()) == code + "-1") return true;
      }
    }
    return false;
  }

  bool AnyValveOpen() const {
    for (int n = 1; n <= 128; ++n)
      if (sim_->ValveOpen(n)) return true;
    return false;
  }
  bool AnyDripValveOpen() const {
    for (int n = 1; n <= 120; ++n)
      if (sim_->ValveOpen(n)) return true;
    return false;
  }

  void Take(Machine& m) const {
    for (int b = 1; b <= 2; ++b) {
      m.weight[b] = model_->Weight(b);
      m.cupOn[b] = cupOn_[b];
      // The jobs of the cups on the balance that are recorded; a tray recorded before the kill
      // still has its cups on while its carriage goes back.
      for (int k = 0; k < 4; ++k) {
        std::memset(m.recordedAtKill[b][k], 0, 32);
        const std::string code = cupOn_[b] && k < static_cast<int>(cupJobs_[b].size()) ? cupJobs_[b][static_cast<size_t>(k)] : "";
        if (!code.empty() && code.size() < 32 && Recorded(code)) std::memcpy(m.recordedAtKill[b][k], code.data(), code.size());
        std::memset(m.jobsOn[b][k], 0, 32);
        if (!code.empty() && code.size() < 32) std::memcpy(m.jobsOn[b][k], code.data(), code.size());
      }
      for (int i = 0; i < 16; ++i) {
        m.delivered[b][i] = model_->Delivered(b, kBottles[i]);
        m.atCupOn[b][i] = atCupOn_[b][i];
        m.lastWithCup[b][i] = lastWithCup_[b][i];
      }
    }
    for (int i = 0; i < 16; ++i) m.discarded[i] = discarded_[i];
    m.thrownAway = thrownAway_;
    for (int a = 1; a <= 4; ++a) m.axis[a] = sim_->Axis(a).position;
    for (int n = 1; n <= 128; ++n) m.valveLeft[n] = sim_->ValveSecondsLeft(n);
    m.halfCups = 0;
    for (int b = 1; b <= 2; ++b) {
      const float step = pp03_->StepCells[b == 1 ? 1 : 21];
      m.steps[b] = step;
      m.trayHeld = !pp03_->TrayStateText().empty();
      m.halfCups += cupOn_[b] && step >= 20 && step < 41;
    }
  }
  void Restore(const Machine& m) {
    for (int b = 1; b <= 2; ++b) {
      model_->SetWeight(b, m.weight[b]);
      cupOn_[b] = m.cupOn[b];
      std::memcpy(recordedAtKill_[b], m.recordedAtKill[b], sizeof recordedAtKill_[b]);
      cupJobs_[b].clear();
      for (int k = 0; k < 4; ++k)
        if (m.jobsOn[b][k][0] != 0) cupJobs_[b].push_back(m.jobsOn[b][k]);
      for (int i = 0; i < 16; ++i) {
        model_->SetDelivered(b, kBottles[i], m.delivered[b][i]);
        atCupOn_[b][i] = m.atCupOn[b][i];
        lastWithCup_[b][i] = m.lastWithCup[b][i];
      }
    }
    for (int i = 0; i < 16; ++i) discarded_[i] = m.discarded[i];
    thrownAway_ = m.thrownAway;
    for (int a = 1; a <= 4; ++a) sim_->SetAxisPosition(a, m.axis[a]);
    // The controller's valve timers ran on without the PC: a valve open at the kill drips on
    // until its time is out, into whatever stands under it. One this copy of the machine still
    // has open from before the fork had shut there: it is shut here too (at once).
    for (int n = 1; n <= 128; ++n) {
      if (m.valveLeft[n] > 0) sim_->OpenValve(n, m.valveLeft[n]);
      else if (sim_->ValveOpen(n)) sim_->OpenValve(n, 1e-9);
    }
  }

  // Kills the console mid-dispense: it runs on in a child process for `ticks` ticks and is
  // killed there with SIGKILL; this process takes up the machine as the child left it (a valve
  // open at the kill included) and starts the console again on the same root, as the operator
  // does after the kill. midDrip: the kill lands while a drip valve is open, else between drips.
  PP03& KillAndStartAgain(int ticks, bool midDrip) {
    auto* shared = static_cast<Machine*>(::mmap(nullptr, sizeof(Machine), PROT_READ | PROT_WRITE,
                                                MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    EXPECT_NE(shared, MAP_FAILED);
    Take(*shared);
    const pid_t child = ::fork();
    EXPECT_GE(child, 0);
    if (child == 0) {
      // Between two drips (forked with every valve shut): run on until they are shut again.
      // Mid-drip: run on until a drip valve is open (a few minutes of the day's clock at most).
      for (int k = 0; k < ticks || (midDrip ? !AnyDripValveOpen() && k < 3000 : AnyValveOpen()); ++k)
        Run(100, [] { return false; });
      Take(*shared);
      ::raise(SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    Restore(*shared);
    if (afterKill_) afterKill_();
    halfCups_ += shared->halfCups;
    traysHeld_ += shared->trayHeld ? 1 : 0;
    kills_ += "steps " + text::Trim(text::Format(shared->steps[1], "##0")) + "/" + text::Trim(text::Format(shared->steps[2], "##0")) +
              " cups " + std::to_string(shared->cupOn[1]) + std::to_string(shared->cupOn[2]) + "; ";
    for (int n = 1; n <= 120; ++n) killedMidDrip_ += shared->valveLeft[n] > 0 ? 1 : 0;
    ::munmap(shared, sizeof(Machine));
    // The console's memory is gone: its screens, tables and buffers start afresh, the lines are
    // opened again.
    ctrl_ = KillConsole();
    const size_t before = app().messages().size();
    PP03& f = OpenScreen();
    // Before anything is dispensed again the console tells what the killed one's trays held.
    for (size_t i = before; i < app().messages().size(); ++i)
      if (app().messages()[i].prompt.find("stopped while a tray") != std::string::npos) {
        ++trayTold_;
        break;
      }
    f.Command3_Click(0);
    restarted_[1] = restarted_[2] = true;
    ++restarts_;
    return f;
  }

  // The controller's and both balances' devices go away (the adapters pulled, the simulator
  // gone) for `seconds` of the day's clock and come back. The main screen tells the lost lines
  // in words within 2 s, and so does the dispensing screen over it, and takes them again once they
  // are back; the day goes on meanwhile.
  void PullLinesAndPlugBack(int seconds) {
    const std::string lost = controllerframe::LostLineText(1) + "; " + PP01::BalanceLostText(2) + "; " +
                             PP01::BalanceLostText(3);
    ctrl_->gone = true;
    bal1_->gone = true;
    bal2_->gone = true;
    const bool told = Run(2000, [&] { return form_->LineLabel.Caption() == lost; });
    EXPECT_TRUE(told) << "lost lines told as \"" << form_->LineLabel.Caption() << "\"";
    Run(1000.0 * seconds, [] { return false; });
    if (told) {
      EXPECT_EQ(form_->LineLabel.Caption(), lost);
      // The dispensing screen, which covers the main screen, tells them too.
      EXPECT_EQ(pp03_->LineLabel.Caption(), lost);
    }
    ctrl_->gone = false;
    bal1_->gone = false;
    bal2_->gone = false;
    // The serial layer tries a lost device again once a second of the wall clock: the day's
    // clock keeps to it while the lines come back.
    const bool back = Run(8000, [&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return form_->LineLabel.Caption().empty();
    });
    EXPECT_TRUE(back) << "lines still told as \"" << form_->LineLabel.Caption() << "\"";
    if (back) {
      Run(100, [] { return false; });
      EXPECT_EQ(pp03_->LineLabel.Caption(), "");
    }
  }

  // The next start on a power cut's files, in a child process of the day (DayCuts): the
  // console starts on them (the kept recordings taken up), every job with a history record
  // or a kept recording reported done is recorded there, and, once the queue is among the
  // checked files, the
  // compaction of the restart keeps every job reported queued or handed back in the queue or
  // the store.
  void StartOnACut(const std::map<std::string, std::string>& reported, files::testing::DayCuts::Found& found) {
    afterKill_ = nullptr;
    // The card printer's starts of this start are not the day's.
    launch::SetRecorder([](const launch::Start&) { return true; });
    ctrl_ = KillConsole();
    Start();
    if (!app().WaitUntil([] { return T().HomingStep == 0; }, 60000)) found.faults.push_back("the console does not home on it");
    pp03_ = std::make_unique<PP03>();
    pp03_->Show();
    plsdat::LoadPendingRecords();
    const auto codes = [&](const std::string& win, size_t len, size_t codeLen) {
      std::vector<std::string> out;
      const auto it = reported.find(win);
      if (it == reported.end()) return out;
      for (size_t at = 0; at + len <= it->second.size(); at += len) {
        const std::string code = text::Trim(std::string_view(it->second).substr(at, codeLen));
        if (!code.empty()) out.push_back(code);
      }
      return out;
    };
    // The jobs recorded: in the history, or kept in a slot (its mark "1", the history
    // record's month, then the record, job code first).
    const std::string history = std::string(plsdat::kHistoryFolder) + "A2403.dat";
    std::vector<std::string> recorded = codes(history, 640, 30), aside = codes(history + ".aside", 640, 30);
    recorded.insert(recorded.end(), aside.begin(), aside.end());
    if (const auto kept = reported.find(plsdat::kPendingRecordFile); kept != reported.end())
      for (size_t at = 0; at + kPendingSlot <= kept->second.size(); at += kPendingSlot)
        if (kept->second[at] == '1') recorded.push_back(text::Trim(std::string_view(kept->second).substr(at + 5, 30)));
    for (std::string code : recorded) {
      if (code.size() > 2) code = code.substr(0, code.size() - 2);  // "-1", the job digit
      if (!Recorded(code)) {
        ++found.lost;
        found.faults.push_back(code + ", recorded, is in neither the history nor the kept recordings");
      }
    }
    if (!reported.count(plsdat::kQueueFile)) return;
    int16_t m = 0, sel = 2;
    int32_t r = 0;
    plsdat::JobQueueFile(m, r, sel);  // the compaction
    std::string queue, store;
    files::ReadAll(plsdat::kQueueFile, queue);
    files::ReadAll(kStore, store);
    std::set<std::string> held;
    for (const std::string* b : {&queue, &store})
      for (size_t at = 0; at + 872 <= b->size(); at += 872) held.insert(text::Trim(std::string_view(*b).substr(at, 30)));
    for (const std::string& win : {std::string(plsdat::kQueueFile), std::string(kStore)})
      for (const std::string& code : codes(win, 872, 30))
        if (!held.count(code)) {
          ++found.lost;
          found.faults.push_back(code + ", reported " + (win == kStore ? "handed back" : "queued") +
                                 ", is in neither the queue nor the store after the compaction");
        }
  }

  std::function<void()> afterKill_;   // a new power-cut model on the root a killed console left
  std::shared_ptr<controllersim::SimDevice> ctrl_;
  std::string starts_file_;
  double atCupOn_[3][16]{};
  double lastWithCup_[3][16]{};  // what each bottle had delivered when balance b last had a cup on
  double discarded_[16]{};
  char recordedAtKill_[3][4][32]{};
  std::vector<std::string> cupJobs_[3];   // the jobs of the cups on each balance
  struct Thrown {
    int balance = 0;
    double grams[16]{};
    std::vector<std::string> recorded;   // its jobs recorded before the kill
  };
  std::vector<Thrown> thrown_;   // trays' cups taken off after a kill
  int thrownAway_ = 0;
  bool restarted_[3]{};      // the console was started again since this balance's last cup
  int restarts_ = 0;
  int cupsAfterRestart_ = 0;  // cups put on at the console's request after a restart
  int halfCups_ = 0;
  int killedMidDrip_ = 0;    // drip valves open at a kill
  std::string kills_;        // the balances' steps and cups at each kill
  int trayTold_ = 0;         // restarts that told what the killed console's trays held
  int traysHeld_ = 0;        // kills that left a tray holding jobs
};

TEST_F(ConsoleDay, EveryJobIsQueuedOrDispensedOnceWithWhatTheCupsReceived) {
  const int jobs = LongRun() ? 500 : 16;
  Param(32, "300", "-1");   // the prepared machine's drip limit
  Param(39, "0", "5");      // a balance to start a tray on holds no more than 5 g
  ASSERT_TRUE(files::ReplaceAtomic(kStore, std::string(static_cast<size_t>(jobs) * 872, ' ')));
  ASSERT_TRUE(files::ReplaceAtomic(plsdat::kQueueFile, ""));

  // The hub: every job through its job-writing module, one every 300 ms, a refused write tried
  // again. The second writer: bursts of holds on the queue, as another program's writes.
  const pid_t hub = ::fork();
  ASSERT_GE(hub, 0);
  if (hub == 0) {
    for (int n = 1; n <= jobs; ++n) {
      for (int tries = 0; tries < 2000; ++tries) {
        adppdat::G().CurrentJob = DayJob(n);
        int16_t mode = 2, rec = 0, result = 0;
        adppdat::JobFileAtPath(mode, rec, plsdat::kQueueFile, result);
        if (result != adppdat::kFail) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(LongRun() ? 60 : 300));
    }
    ::_exit(0);
  }
  const pid_t second = ::fork();
  ASSERT_GE(second, 0);
  if (second == 0) {
    files::RecordFile queue(plsdat::kQueueFile, 872);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(LongRun() ? 40 : 5);
    while (std::chrono::steady_clock::now() < until) {
      for (int i = 0; i < 10; ++i) {
        files::RecordFile::Lock hold = queue.Hold();
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ::_exit(0);
  }

  // Power cuts at random moments of the day. A model covers what this process writes through
  // the file layer, on the root as it stood when the model was made. The hub's module appends
  // to the queue from a process of its own, so the queue is checked only from the hub's end
  // on; a killed console wrote from a child, and the day itself moves the history aside and
  // back past the layer: each of those ends the model (its cuts opened by the next start) and
  // a new one is made on the root as it then stands.
  files::testing::DayCuts cuts(root_, "console day: ", 20260303, LongRun() ? kLongCutGap : kShortCutGap);
  bool cutQueue = false, cutAside = false;
  const auto newCutModel = [&] {
    const std::string folder = plsdat::kHistoryFolder;
    std::vector<files::testing::DayCuts::Watched> checked = {{folder + (cutAside ? "A2403.dat.aside" : "A2403.dat"), 640},
                                                            {folder + "c2403.dat", 60},
                                                            {plsdat::kPendingRecordFile, kPendingSlot, false},
                                                            {kStore, 872}};
    if (cutQueue) checked.push_back({plsdat::kQueueFile, 872});
    cuts.Start(checked, [this](const std::filesystem::path&, const std::map<std::string, std::string>& reported,
                               files::testing::DayCuts::Found& found) { StartOnACut(reported, found); });
  };
  newCutModel();
  afterKill_ = newCutModel;
  PP03* screen = &OpenScreen();
  screen->Command3_Click(0);
  const std::string history = files::Map(std::string(plsdat::kHistoryFolder) + "A2403.dat").string();
  std::map<std::string, int> faults;
  bool hubDone = false, diskFull = false;
  int quiet = 0;
  const int rounds = LongRun() ? 12000 : 400;
  const int kills = LongRun() ? 6 : 1;
  const int pulls = LongRun() ? 8 : 2;
  uint32_t killSeed = 77;
  int roundsRun = 0;
  for (int round = 0; round < rounds; ++round, roundsRun = round) {
    PP03& f = *screen;
    // Faults by the round: a stall of the controller, the disk full under the history for a
    // while, a bottle giving a fifth of its calibration for a while.
    if (round % 9 == 4) {
      // Every other stall while a drip valve is open.
      if (faults["controller stalls"] % 2 == 1 && Run(20000, [&] { return AnyDripValveOpen(); })) ++faults["controller stalls mid-drip"];
      sim_->SetFault(controllersim::Fault::Silent, 3);
      ++faults["controller stalls"];
    }
    if (round % 23 == 11 && !diskFull && std::filesystem::exists(history)) {
      cuts.End();
      std::filesystem::rename(history, history + ".aside");
      std::filesystem::create_directory(history);
      diskFull = true;
      ++faults["history disk full"];
      cutAside = true;
      newCutModel();
    } else if (diskFull && round % 23 == 15) {
      cuts.End();
      std::filesystem::remove(history);
      std::filesystem::rename(history + ".aside", history);
      diskFull = false;
      cutAside = false;
      newCutModel();
    }
    if (round % 31 == 7) {
      model_->SetRate(2, 0.1);
      ++faults["slow bottle"];
    }
    if (round % 31 == 12) model_->SetRate(2, 0.5);

    // Fill the trays that are free, as the operator does with the fill buttons.
    f.Label1_Click(0);
    bool running = false;
    for (int tray = 0; tray < 4; ++tray) {
      const std::string c = text::Trim(f.Label28[tray].Caption());
      if (c == "ON") {
        running = true;
        continue;
      }
      if (c == "???") f.Label28_Click(tray);
      f.Label27_Click(tray);
      if (T().QueueSlotRecords[static_cast<size_t>(tray) * 4] > 0 || T().QueueSlotRecords[static_cast<size_t>(tray) * 4 + 1] > 0 ||
          T().QueueSlotRecords[static_cast<size_t>(tray) * 4 + 2] > 0 || T().QueueSlotRecords[static_cast<size_t>(tray) * 4 + 3] > 0) {
        f.Label28_Click(tray);
        running = running || f.Label28[tray].Caption() == "ON";
      }
    }
    // A kill mid-dispense: once a cup is being dispensed into, the console runs on a little in
    // a child process and is killed there. Tried on a round with a tray running (the hub's jobs
    // come at its own pace), every 13 rounds at the most.
    const int killed = faults["console killed mid-dispense"];
    if (running && round >= 6 + 13 * killed && killed < kills) {
      // Every other kill lands while a drip valve is open (the child runs on until one is),
      // the others between drips (forked with every valve shut).
      const bool midDrip = killed % 2 == 0;
      auto dosing = [&] {
        for (int b = 1; b <= 2; ++b) {
          const float step = f.StepCells[b == 1 ? 1 : 21];
          if (cupOn_[b] && step >= 20 && step < 41) return midDrip || !AnyValveOpen();
        }
        return false;
      };
      if (Run(20000, dosing)) {
        killSeed = killSeed * 1103515245u + 12345u;
        screen = &KillAndStartAgain(1 + static_cast<int>((killSeed >> 8) % 15), midDrip);
        ++faults["console killed mid-dispense"];
        continue;
      }
    }
    // The lines go away and come back: now and then whatever the machine is doing, and every
    // other time while a cup is being dispensed into.
    if (round % 17 == 14 && faults["lines pulled and back"] < pulls) {
      if (faults["lines pulled and back"] % 2 == 1) {
        auto dosing = [&] {
          for (int b = 1; b <= 2; ++b) {
            const float step = f.StepCells[b == 1 ? 1 : 21];
            if (cupOn_[b] && step >= 20 && step < 41) return true;
          }
          return false;
        };
        if (Run(20000, dosing)) ++faults["lines pulled mid-dispense"];
      }
      PullLinesAndPlugBack(3);
      ++faults["lines pulled and back"];
    }
    Run(20000, [] { return false; });
    if (!hubDone) {
      int status = 0;
      hubDone = ::waitpid(hub, &status, WNOHANG) == hub;
      if (hubDone) {
        cuts.End();
        cutQueue = true;
        newCutModel();
      }
    }
    const bool idle = f.StepCells[1] == 5 && f.StepCells[21] == 5 && !cupOn_[1] && !cupOn_[2];
    // The compaction, now and then and whenever the machine has nothing to do: the fill offers
    // the first 288 records of the queue (the list's twelve pages), so the jobs appended beyond
    // them come into view once the dispensed ones ahead of them are handed back. Made with the
    // operator's button, so that the trays' boxes follow their jobs to their new records (trays
    // may be on while both balances wait for a valve a killed console left open).
    if ((round % 5 == 0 || !running) && idle) f.Command3_Click(8);
    // Between two turns of the event loop every call of the console has returned: what its
    // files hold is what it counts as done.
    cuts.Quiet();
    quiet = (!running && idle && hubDone && !diskFull) ? quiet + 1 : 0;
    if (quiet >= 3) break;
  }
  afterKill_ = nullptr;
  cuts.End();
  std::printf("console day: %s (%ld moments)\n", cuts.Summary().c_str(), cuts.moments());
  EXPECT_EQ(cuts.lost(), 0);
  EXPECT_TRUE(cuts.faults().empty()) << cuts.faults().size() << " faults at power cuts, the first:\n" << cuts.FirstFaults();
  if (diskFull) {
    std::filesystem::remove(history);
    std::filesystem::rename(history + ".aside", history);
  }
  int status = 0;
  if (!hubDone) ::waitpid(hub, &status, 0);
  ::waitpid(second, &status, 0);
  Run(5000, [] { return false; });   // recordings still kept are written now
  PP03& f = *screen;
  f.ulistp(2);                         // the End button's cards
  int16_t m = 0, sel = 2;
  int32_t r = 0;
  plsdat::JobQueueFile(m, r, sel);

  // The count.
  std::string queue, store, hist;
  files::ReadAll(plsdat::kQueueFile, queue);
  files::ReadAll(kStore, store);
  files::ReadAll(std::string(plsdat::kHistoryFolder) + "A2403.dat", hist);
  int torn = 0, lost = 0, doubled = 0, wrong = 0, refused = 0, dispensed = 0, unfinished = 0, waiting = 0, noCard = 0;
  std::map<std::string, int> inQueue, inHistory;
  std::map<std::string, int32_t> historyRecord;
  if (queue.size() % 872 != 0) ++torn;
  for (size_t at = 0; at + 872 <= queue.size(); at += 872) {
    records::JobRecord j;
    std::copy_n(reinterpret_cast<const uint8_t*>(queue.data()) + at, 872, j.data());
    if (!j.HasCrLf()) ++torn;
    ++inQueue[text::Trim(j.JobCode())];
  }
  if (hist.size() % 640 != 0) ++torn;
  for (size_t at = 0; at + 640 <= hist.size(); at += 640) {
    records::DispenseHistoryRecord h;
    std::copy_n(reinterpret_cast<const uint8_t*>(hist.data()) + at, 640, h.data());
    std::string code = text::Trim(h.JobCode());
    if (code.size() > 2) code = code.substr(0, code.size() - 2);   // "-1", the job digit
    ++inHistory[code];
    historyRecord[code] = static_cast<int32_t>(at / 640) + 1;
    if (h.Text(records::DispenseHistoryRecord::kReserved, 6) == plsdat::kUnfinishedMark) ++unfinished;
  }
  // Cards handed to the card printer.
  std::map<int32_t, int> cards;
  std::string started;
  {
    std::ifstream in(starts_file_);
    started.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  for (size_t at = 0, end; (end = started.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = started.substr(at, end - at);
    const std::string a = line.substr(0, line.find(' '));
    if (a.size() >= 13 && a[0] == '0') {
      for (int32_t n = std::stoi(a.substr(1, 6)); n <= std::stoi(a.substr(7, 6)); ++n) ++cards[n];
    } else if (!a.empty()) {
      const int k = a[0] - '0';
      for (int i = 0; i < k && 1 + 6 * static_cast<size_t>(i + 1) <= a.size(); ++i) ++cards[std::stoi(a.substr(1 + 6 * static_cast<size_t>(i), 6))];
    }
  }
  // A card naming a record that holds no job (past the history's end, or blank) comes out
  // blank: no job code, no material, no date.
  int blankCards = 0;
  for (const auto& [n, times] : cards) {
    std::string code;
    if (n >= 1 && static_cast<size_t>(n) * 640 <= hist.size()) code = text::Trim(hist.substr(static_cast<size_t>(n - 1) * 640, 30));
    if (code.empty()) {
      ++blankCards;
      std::printf("console day: card %d names no job's record (history of %zu records)\n", n, hist.size() / 640);
    }
  }
  // Each job's history records: one, whole.
  int historyTwice = 0;
  for (const auto& [code, times] : inHistory)
    if (times > 1) {
      ++historyTwice;
      std::printf("console day: %s has %d history records\n", code.c_str(), times);
    }
  for (int n = 1; n <= jobs; ++n) {
    const std::string code = Code(n);
    records::JobRecord back;
    if (store.size() >= static_cast<size_t>(n) * 872)
      std::copy_n(reinterpret_cast<const uint8_t*>(store.data()) + (n - 1) * 872, 872, back.data());
    const int handedBack = text::Trim(back.JobCode()) == code ? 1 : 0;
    const int queued = inQueue[code];
    const int recorded = inHistory[code];
    if (queued + handedBack == 0) ++lost;
    if (queued + handedBack > 1 || recorded > 1) ++doubled;
    if (handedBack == 1) {
      ++dispensed;
      // Handed back: its history record and its card, once.
      if (cards[historyRecord[code]] == 0) ++noCard;
      if (recorded != 1 || cards[historyRecord[code]] != 1) {
        ++wrong;
        std::printf("console day: %s handed back with %d history records, %d cards\n", code.c_str(), recorded,
                    cards[historyRecord[code]]);
      }
    } else if (queued == 1) {
      // Still queued: never recorded, and the machine cannot dispense it.
      if (recorded != 0) ++wrong;
      if (Dispensable(n)) {
        ++waiting;
        std::printf("console day: %s could be dispensed and still waits in the queue\n", code.c_str());
      } else {
        ++refused;
      }
    }
  }
  // What the cups received, bottle by bottle, against what the history says was weighed.
  std::map<int, double> weighed;
  std::string weights;
  files::ReadAll(std::string(plsdat::kHistoryFolder) + "c2403.dat", weights);
  for (size_t at = 0; at + 640 <= hist.size() && (at / 640 + 1) * 60 <= weights.size(); at += 640) {
    records::DispenseHistoryRecord h;
    std::copy_n(reinterpret_cast<const uint8_t*>(hist.data()) + at, 640, h.data());
    records::DispenseHistoryWeightsRecord w;
    std::copy_n(reinterpret_cast<const uint8_t*>(weights.data()) + at / 640 * 60, 60, w.data());
    for (int line = 1; line <= 15; ++line)
      if (!text::Trim(h.ComponentCode(line)).empty()) weighed[h.BottleOfLine(line)] += w.Weighed(line) / 100.0;
  }
  // Cups taken off after a kill: what they hold less the grams of their recorded jobs went
  // into no record.
  double thrownAway[16]{};
  for (const Thrown& t : thrown_) {
    for (int i = 0; i < 16; ++i) thrownAway[i] += t.grams[i];
    for (const std::string& code : t.recorded)
      for (size_t at = 0; at + 640 <= hist.size() && (at / 640 + 1) * 60 <= weights.size(); at += 640) {
        records::DispenseHistoryRecord h;
        std::copy_n(reinterpret_cast<const uint8_t*>(hist.data()) + at, 640, h.data());
        if (text::Trim(h.JobCode()) != code + "-1") continue;
        records::DispenseHistoryWeightsRecord w;
        std::copy_n(reinterpret_cast<const uint8_t*>(weights.data()) + at / 640 * 60, 60, w.data());
        for (int line = 1; line <= 15; ++line)
          for (int i = 0; i < 16; ++i)
            if (!text::Trim(h.ComponentCode(line)).empty() && h.BottleOfLine(line) == kBottles[i])
              thrownAway[i] -= w.Weighed(line) / 100.0;
      }
  }
  int amountsOff = 0;
  for (int i = 0; i < 16; ++i) {
    const int bottle = kBottles[i];
    const int balance = bottle > 100 ? 2 : 1;
    // What went into cups thrown away after a kill was never recorded.
    const double delivered = model_->Delivered(balance, bottle) - discarded_[i] - thrownAway[i];
    if (std::fabs(delivered - weighed[bottle]) > 0.03 * (1 + dispensed)) ++amountsOff;
    EXPECT_NEAR(weighed[bottle], delivered, 0.03 * (1 + dispensed)) << "bottle " << bottle;
  }

  // Every line against its target: a finished line within the dose tolerance of it; a job
  // marked not finished may hold lines cut short at the drip limit, never one given more.
  // Overdoses are counted on their own, and those of the slow bottle (a fault of the day: it
  // gives its whole calibration again while the loop still asks for five times the remainder)
  // apart from them.
  int overdosed = 0, slowBottle = 0, short_ = 0, cutShort = 0, linesChecked = 0;
  const double tolerance = 0.025 + 0.005;   // parameter 62 + 0.005, and the hundredths recorded
  for (size_t at = 0; at + 640 <= hist.size() && (at / 640 + 1) * 60 <= weights.size(); at += 640) {
    records::DispenseHistoryRecord h;
    std::copy_n(reinterpret_cast<const uint8_t*>(hist.data()) + at, 640, h.data());
    records::DispenseHistoryWeightsRecord w;
    std::copy_n(reinterpret_cast<const uint8_t*>(weights.data()) + at / 640 * 60, 60, w.data());
    const bool cut = h.Text(records::DispenseHistoryRecord::kReserved, 6) == plsdat::kUnfinishedMark;
    for (int line = 1; line <= 15; ++line) {
      if (text::Trim(h.ComponentCode(line)).empty() || w.Target(line) <= 0) continue;
      const double target = w.Target(line) / 100.0, got = w.Weighed(line) / 100.0;
      if (target <= 0.025) continue;   // within the tolerance: never dripped
      ++linesChecked;
      if (got > target + tolerance) {
        const bool slow = h.BottleOfLine(line) == 2;
        (slow ? slowBottle : overdosed) += 1;
        std::printf("console day: overdose %s line %d (bottle %d%s): %.2f g asked, %.2f g given\n",
                    text::Trim(h.JobCode()).c_str(), line, h.BottleOfLine(line), slow ? ", the slow bottle" : "", target,
                    got);
      } else if (got < target - tolerance) {
        (cut ? cutShort : short_) += 1;
        if (!cut)
          std::printf("console day: short %s line %d (bottle %d): %.2f g asked, %.2f g given\n",
                      text::Trim(h.JobCode()).c_str(), line, h.BottleOfLine(line), target, got);
      }
    }
  }
  std::printf("console day: %d lines checked against their targets: %d overdosed, %d overdosed by the slow bottle, "
              "%d short in finished jobs, %d cut short in jobs not finished\n",
              linesChecked, overdosed, slowBottle, short_, cutShort);
  EXPECT_EQ(overdosed, 0);
  EXPECT_EQ(short_, 0);

  std::printf("console day: %d jobs, %d dispensed (%d not finished), %d refused and queued, %d left waiting, %d rounds\n",
              jobs, dispensed, unfinished, refused, waiting, roundsRun);
  std::printf("console day: overdoses %d, jobs handed back without a card %d, jobs left in the queue %d\n", overdosed, noCard,
              waiting);
  EXPECT_EQ(noCard, 0);
  std::printf("console day: faults:");
  for (const auto& [kind, n] : faults) std::printf(" %s %d,", kind.c_str(), n);
  std::printf(" second writer bursts, hub appends from its own process\n");
  std::printf("console day: %d cups half dispensed at a kill, %d cups taken off after a kill, %d kills with a drip valve open\n",
              halfCups_, thrownAway_, killedMidDrip_);
  std::printf("console day: at the kills: %s%d restarts told the trays\n", kills_.c_str(), trayTold_);
  EXPECT_EQ(trayTold_, traysHeld_) << "restarts after a kill mid-tray that said nothing of the tray";
  int kept = 0, cut = 0, told = 0;
  for (const auto& msg : app().messages()) {
    kept += msg.prompt.find("history not written") != std::string::npos;
    cut += msg.prompt.find("not finished") != std::string::npos;
    told += msg.prompt.find("nothing to dispense") != std::string::npos || msg.prompt.find("more than the machine") != std::string::npos;
    EXPECT_FALSE(text::Trim(msg.prompt).empty()) << "a message box without words";
  }
  std::printf("console day: %d history writes kept and written later, %d jobs told not finished, %d refusals told\n", kept, cut, told);
  std::printf("console day: lost %d, doubled %d, torn %d, wrong %d, amounts off %d, blank cards %d, jobs with more than one history record %d\n",
              lost, doubled, torn, wrong, amountsOff, blankCards, historyTwice);
  EXPECT_EQ(blankCards, 0);
  EXPECT_EQ(historyTwice, 0);
  // A cup a killed console left half dispensed is never dispensed into again: the console waits
  // until the operator takes it off.
  EXPECT_GE(thrownAway_, halfCups_);
  // Half the kills land while a drip valve is open.
  if (faults["console killed mid-dispense"] > 0) {
    EXPECT_GT(killedMidDrip_, 0);
  }
  // After a restart the console asks for cups again and the operator follows: no balance waits
  // at 請放杯 for good at the end of the day.
  std::printf("console day: %d console restarts, %d cups put on at its request after a restart\n", restarts_,
              cupsAfterRestart_);
  if (restarts_ > 0 && dispensed > 0) {
    EXPECT_GT(cupsAfterRestart_, 0);
  }
  EXPECT_NE(f.StepCells[1], 15) << "balance 1 waits for a cup for good";
  EXPECT_NE(f.StepCells[21], 15) << "balance 2 waits for a cup for good";
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(doubled, 0);
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(wrong, 0);
  // A job left waiting is told with the balances' steps, the trays, the cups, the line words
  // and the carriages' homing states (a balance whose carriage never came home takes no line).
  EXPECT_EQ(waiting, 0) << "jobs the machine can dispense were left in the queue; steps " << f.StepCells[1] << " "
                        << f.StepCells[21] << ", trays " << f.Label28[0].Caption() << " " << f.Label28[1].Caption()
                        << " " << f.Label28[2].Caption() << " " << f.Label28[3].Caption() << ", cups " << cupOn_[1]
                        << cupOn_[2] << ", line \"" << form_->LineLabel.Caption() << "\", faults \"" << f.FaultLabel.Caption()
                        << "\", homing states "
                        << consoletables::Ax(1, 19) << " " << consoletables::Ax(3, 19);
  EXPECT_GT(dispensed, jobs / 3);
  EXPECT_TRUE(plsdat::G().PendingRecords.empty());
}

}  // namespace
