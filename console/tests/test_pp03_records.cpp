// The recording of a finished tray when the disk is full: a recording kept until it can be
// written is written once, survives the console's End, and the tray and the queue list show
// what the cups got once it is written.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "common/cardprint/tres.h"
#include "common/records/printlayout.h"
#include "console/tests/test_pp03_run_fixture.h"
#include "platform/files/testing/fulldisk.h"
#include "platform/print/print.h"

namespace {

// Records of history set "2403" whose job code is `code` + "-1".
int RecordsOf(const std::string& code) {
  int found = 0;
  for (int32_t r = 1; r <= HistoryCount(); ++r) {
    ReadDispenseHistory(r);
    found += text::Trim(plsdat::G().History.JobCode()) == code + "-1";
  }
  return found;
}

long FileSize(const std::string& winPath) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(files::Map(winPath), ec);
  return ec ? -1 : static_cast<long>(n);
}

constexpr const char* kTrayPlan = "c:\\veskexe\\dat\\ontray.dat";

}  // namespace

class Recording : public Dispensing {
 protected:
  // The tray on balance 1 until its last line is weighed, before it is recorded.
  PP03& RunToLastLine(const std::string& code, const std::vector<Dye>& dyes) {
    QueueJob(code, dyes, 5);
    PP03& f = OpenScreen();
    Slot(0, 1);
    f.Label28_Click(0);
    f.Command3_Click(0);
    const int planned = static_cast<int>(dyes.size());
    auto lastLine = [&] {
      int open = 0;
      for (int l = 1; l <= planned; ++l) open += f.LineTarget[l] > 0 && f.LineWeighed[l] == 0;
      return f.StepCells[1] >= 20 && open == 0 && f.LineTarget[1] > 0;
    };
    EXPECT_TRUE(Run(400000, lastLine)) << "step " << f.StepCells[1];
    return f;
  }
  bool RunToEndOfTray(PP03& f) {
    return Run(400000, [&] { return f.StepCells[1] == 5 && !cupOn_[1]; });
  }
  records::JobRecord HandedBack() {
    std::string store;
    files::ReadAll(kStore, store);
    records::JobRecord back;
    if (store.size() >= 5u * 872) std::copy_n(reinterpret_cast<const uint8_t*>(store.data()) + 4 * 872, 872, back.data());
    return back;
  }
  void Compact() {
    int16_t m = 0, sel = 2;
    int32_t r = 0;
    plsdat::JobQueueFile(m, r, sel);
  }
};

// The disk fills while a tray is recorded, with 12 records in the month's history: the 13th
// record is cut at the disk's end, and the file layer finishes it from its journal once there
// is room again. The kept recording finds itself there and is not appended a second time.
TEST_F(Recording, AHistoryRecordCutByAFullDiskIsWrittenOnce) {
  EarlierHistory(12, "COTTON");
  PP03& f = RunToLastLine("JOB-F", {{"D1", 1, 0.5}, {"D2", 2, 0.3}});
  {
    // Room for the 12 records and half of the 13th's first bytes: 8192 bytes a file.
    files::testing::FullDisk full(8192);
    ASSERT_TRUE(full.ok());
    ASSERT_TRUE(RunToEndOfTray(f)) << "step " << f.StepCells[1];
    EXPECT_TRUE(Shown(app(), "history not written"));
    EXPECT_EQ(FileSize(std::string(plsdat::kHistoryFolder) + "A2403.dat"), 8192) << "the 13th record is not cut";
  }
  ASSERT_TRUE(Run(10000, [] { return plsdat::G().PendingRecords.empty(); }));
  Run(3000, [] { return false; });
  EXPECT_TRUE(Shown(app(), "history written now"));
  EXPECT_EQ(HistoryCount(), 13);
  EXPECT_EQ(RecordsOf("JOB-F"), 1);
  EXPECT_EQ(FileSize(std::string(plsdat::kHistoryFolder) + "A2403.dat"), 13 * 640);
  EXPECT_EQ(FileSize(std::string(plsdat::kHistoryFolder) + "c2403.dat"), 13 * 60);
  EXPECT_EQ(text::Trim(QueueRecord(1).ResultText()), "240313");
  // What the history says went into the cup is what the cup got.
  ReadDispenseHistory(13);
  EXPECT_NEAR(plsdat::G().HistoryWeights.Weighed(1) / 100.0, model_->Delivered(1, 1), 0.03);
  EXPECT_NEAR(plsdat::G().HistoryWeights.Weighed(2) / 100.0, model_->Delivered(1, 2), 0.03);
}

// A history written later: the tray that showed "???" for it alone turns "OK", and the queue
// list's error column shows how far the cup is from the recipe (its line within the dose
// tolerance was never to be dispensed), not 100 % in red.
TEST_F(Recording, ATrayWhoseHistoryIsWrittenLaterShowsWhatWasDispensed) {
  const std::filesystem::path blocked = files::Map(std::string(plsdat::kHistoryFolder) + "A2403.dat");
  std::filesystem::create_directories(blocked);
  // D2: 0.01 g, within the dose tolerance.
  PP03& f = RunToLastLine("JOB-W", {{"D1", 1, 0.5}, {"D2", 2, 0.001}});
  {
    // The queue record cannot take the amounts either.
    files::testing::FullDisk full(64);
    ASSERT_TRUE(full.ok());
    ASSERT_TRUE(RunToEndOfTray(f)) << "step " << f.StepCells[1];
  }
  EXPECT_EQ(f.Label28[0].Caption(), "???");
  f.Label1_Click(0);
  ASSERT_EQ(f.Label10[0].Caption(), "JOB-W");
  EXPECT_LT(text::Val(f.Label20[0].Caption()), 2) << "while kept: " << f.Label20[0].Caption();
  std::filesystem::remove(blocked);
  ASSERT_TRUE(Run(10000, [] { return plsdat::G().PendingRecords.empty(); }));
  EXPECT_EQ(HistoryCount(), 1);
  EXPECT_EQ(f.Label28[0].Caption(), "OK");
  f.Label1_Click(0);
  ASSERT_EQ(f.Label10[0].Caption(), "JOB-W");
  EXPECT_LT(text::Val(f.Label20[0].Caption()), 2) << f.Label20[0].Caption();
  EXPECT_NE(f.Label20[0].ForeColor(), forms::QBColor(12)) << "the error column is red";
}

// Runs `body` in a child process whose data root lies on a small file system of its own (a
// tmpfs in a private mount namespace, holding a copy of the root), so that the disk can be
// filled to its last page and freed again. "skip: ..." when no such file system can be made.
class SmallDisk : public Recording {
 protected:
  std::string OnSmallDisk(const std::function<std::string()>& body) {
    const std::filesystem::path copy = root_.string() + ".copy";
    std::error_code ec;
    std::filesystem::copy(root_, copy, std::filesystem::copy_options::recursive, ec);
    if (ec) return "skip: no copy of the root";
    const std::string found = readonly::Run(copy, [&] {
      // The read-only bind of the helper's namespace is on the copy; the root gets the tmpfs.
      if (::mount("none", root_.c_str(), "tmpfs", 0, "size=4m") != 0) return std::string("skip: no tmpfs");
      std::error_code e;
      std::filesystem::copy(copy, root_, std::filesystem::copy_options::recursive, e);
      if (e) return "the root does not fit the small disk: " + e.message();
      return body();
    });
    std::filesystem::remove_all(copy, ec);
    return found;
  }
  // Fills the disk to its last byte.
  bool Fill() {
    const std::string filler = (root_ / "filler").string();
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    std::string block(1 << 16, 'x');
    for (size_t size = block.size(); size >= 1; size /= 2)
      while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
      }
    ::close(fd);
    return errno == ENOSPC;
  }
  void Free() { ::unlink((root_ / "filler").c_str()); }
};

// The console ends while the disk is still full: the recording it kept is kept where the next
// start finds it, which writes the history and only then hands the job back.
TEST_F(SmallDisk, ARecordingKeptOnAFullDiskOutlivesTheConsole) {
  EarlierHistory(12, "COTTON");
  const std::string found = OnSmallDisk([&] {
    readonly::Findings r;
    PP03& f = RunToLastLine("JOB-E", {{"D1", 1, 0.5}});
    r.Check(Fill(), "the disk did not fill");
    r.Check(RunToEndOfTray(f), "the tray did not finish");
    r.Check(Shown(app(), "history not written"), "the failed history is not told");
    // End, as the operator presses it with the disk still full; the console's memory goes.
    f.Command3_Click(1);
    plsdat::Reset();
    Free();
    // The next start.
    PP03& again = OpenScreen();
    (void)again;
    r.Check(Run(10000, [] { return HistoryCount() == 13; }), "the kept recording was not written at the next start");
    r.Check(RecordsOf("JOB-E") == 1, "JOB-E has " + std::to_string(RecordsOf("JOB-E")) + " history records");
    r.Check(text::Trim(QueueRecord(1).ResultText()) == "240313",
            "the queue record's result is \"" + text::Trim(QueueRecord(1).ResultText()) + "\"");
    Compact();
    r.Check(text::Trim(HandedBack().JobCode()) == "JOB-E", "JOB-E was not handed back");
    r.Check(text::Trim(HandedBack().ResultText()) == "240313",
            "JOB-E went back with the result \"" + text::Trim(HandedBack().ResultText()) + "\"");
    return r.text;
  });
  if (found.rfind("skip:", 0) == 0) GTEST_SKIP() << found;
  EXPECT_EQ(found, "");
}

// A console killed mid-tray (its memory gone, its files as the kill left them) is started
// again: before anything is dispensed it tells in words which jobs were in the tray and what
// of each had been weighed and recorded.
TEST_F(Recording, AConsoleStartedAfterAKillMidTrayTellsWhatTheTrayHeld) {
  QueueJob("JOB-K", {{"D1", 1, 0.5}, {"D2", 2, 0.3}}, 5);
  QueueJob("JOB-L", {{"D3", 3, 0.2}}, 6);
  PP03& f = OpenScreen();
  Slot(0, 1);
  Slot(1, 2);
  f.Label28_Click(0);
  f.Command3_Click(0);
  int done = 0;
  ASSERT_TRUE(Run(400000, [&] {
    done = 0;
    for (int l = 1; l <= 30; ++l) done += f.LineWeighed[l] > 0;
    return done == 1;
  }));
  Run(300, [] { return false; });
  auto grams = [&](int line) { return text::Trim(text::Format(f.LineWeighed[line], "###0.00")); };
  const std::string jobK = "JOB-K (D1 " + grams(1) + " of 5.00 g, D2 " + grams(2) + " of 3.00 g, not recorded)";
  const std::string jobL = "JOB-L (D3 " + grams(16) + " of 2.00 g, not recorded)";
  // The kill: nothing more of this console runs.
  KillConsole();
  const double delivered = model_->Delivered(1, 1) + model_->Delivered(1, 2) + model_->Delivered(1, 3);
  const size_t before = app().messages().size();
  OpenScreen();
  std::string said;
  for (size_t i = before; i < app().messages().size(); ++i)
    if (app().messages()[i].prompt.find("stopped while a tray") != std::string::npos) said = app().messages()[i].prompt;
  ASSERT_FALSE(said.empty()) << "the restart says nothing of the tray";
  EXPECT_NE(said.find("balance 1, tray 1"), std::string::npos) << said;
  EXPECT_NE(said.find(jobK), std::string::npos) << said;
  EXPECT_NE(said.find(jobL), std::string::npos) << said;
  EXPECT_NE(said.find("0.00 of"), std::string::npos) << "no line still open: " << said;
  EXPECT_EQ(model_->Delivered(1, 1) + model_->Delivered(1, 2) + model_->Delivered(1, 3), delivered) << "dispensed before told";
  // The cups are still on the balance: a cup that holds something is recorded from it, not
  // finished (JOB-L's line was the first weighed); one that got nothing is empty, and its job
  // comes again.
  ASSERT_TRUE(Run(60000, [&] { return Shown(app(), "counted from the balance:"); }));
  EXPECT_EQ(RecordsOf("JOB-L"), 1);
  const bool kHolds = model_->Delivered(1, 1) + model_->Delivered(1, 2) > 0.005;
  EXPECT_EQ(RecordsOf("JOB-K"), kHolds ? 1 : 0);
  EXPECT_EQ(text::Trim(QueueRecord(1).ResultText()).empty(), !kHolds);
  // Told once: a second start has nothing to tell.
  pp03_.reset();
  const size_t told = app().messages().size();
  OpenScreen();
  for (size_t i = told; i < app().messages().size(); ++i)
    EXPECT_EQ(app().messages()[i].prompt.find("stopped while a tray"), std::string::npos);
}

// The cups a killed console left are counted from their balance only once it settles: a console
// stopped again before that (the power gone while the restart waited) leaves them to its next
// start, which tells and counts them; once counted they are neither told nor recorded again.
TEST_F(Recording, CupsLeftByAKillAreCountedByTheStartAfterAnotherKill) {
  QueueJob("JOB-L", {{"D3", 3, 0.2}}, 6);
  PP03& f = OpenScreen();
  Slot(0, 1);
  f.Label28_Click(0);
  f.Command3_Click(0);
  ASSERT_TRUE(Run(400000, [&] { return f.LineWeighed[1] > 0; }));
  Run(300, [] { return false; });
  KillConsole();
  auto toldTray = [&](size_t from) {
    for (size_t i = from; i < app().messages().size(); ++i)
      if (app().messages()[i].prompt.find("stopped while a tray") != std::string::npos) return true;
    return false;
  };
  // Started, told, and stopped before a balance line came in.
  size_t before = app().messages().size();
  OpenScreen();
  ASSERT_TRUE(toldTray(before));
  KillConsole();
  before = app().messages().size();
  OpenScreen();
  EXPECT_TRUE(toldTray(before)) << "the second start knows nothing of the cups left";
  ASSERT_TRUE(Run(60000, [&] { return Shown(app(), "counted from the balance:"); }));
  Run(300, [] { return false; });
  EXPECT_EQ(RecordsOf("JOB-L"), 1);
  // Stopped once they are counted: nothing is told or recorded again.
  KillConsole();
  before = app().messages().size();
  OpenScreen();
  Run(2000, [] { return false; });
  EXPECT_FALSE(toldTray(before));
  EXPECT_EQ(RecordsOf("JOB-L"), 1);
}

// A console killed while the water runs into a cup: the valve runs its time out into the cup,
// and the start counts the cup once it has shut and the balance has settled. The dye line is
// recorded as it was weighed, the water as the grams that reached the cup; a cup whose water
// had not begun when a console was killed is recorded as one that got no water.
TEST_F(Recording, WaterRunningAtAKillIsCountedAsWaterByTheStart) {
  struct Case {
    const char* mode;
    double killAt;   // grams of water in the cup at the kill (0: killed before the water began)
    bool oldPlan;    // the plan as a console that kept no water in it wrote it
  } cases[] = {{"0", 30, false}, {"777", 30, false}, {"0", 0, false}, {"0", 30, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("mode ") + c.mode + " at " + std::to_string(c.killAt));
    TearDown();
    SetUp();
    cupOn_ = {};
    Param(84, c.mode);
    model_->noise = 0;
    QueueJob("JOB-W", {{"D1", 1, 0.5}}, 5);   // 5 g of dye, 95 g of water
    PP03& f = OpenScreen();
    Slot(0, 1);
    f.Label28_Click(0);
    f.Command3_Click(0);
    if (c.killAt > 0) {
      ASSERT_TRUE(Run(400000, [&] { return model_->Delivered(1, 121) > c.killAt; })) << "step " << f.StepCells[1];
    } else {
      ASSERT_TRUE(Run(400000, [&] { return f.LineWeighed[1] > 0; }));
      Run(300, [] { return false; });
    }
    const double dye = model_->Delivered(1, 1);
    KillConsole();
    if (c.oldPlan) {
      std::string plan, kept;
      ASSERT_TRUE(files::ReadAll(kTrayPlan, plan));
      std::istringstream lines(plan);
      for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.rfind("W ", 0) != 0) kept += line + "\n";
      ASSERT_NE(kept, plan);
      ASSERT_TRUE(files::ReplaceAtomic(kTrayPlan, kept));
    }
    OpenScreen();
    ASSERT_TRUE(Run(60000, [&] { return Shown(app(), "counted from the balance:"); }));
    Run(300, [] { return false; });
    const double water = model_->Delivered(1, 121);
    if (c.killAt > 0) {
      ASSERT_GT(water, c.killAt);   // the valve ran on after the kill
    } else {
      ASSERT_EQ(water, 0);
    }
    ASSERT_EQ(RecordsOf("JOB-W"), 1);
    const records::JobRecord job = QueueRecord(1);
    EXPECT_NEAR(text::Val(job.ActualAmount(1)), dye / 10, 0.002) << "the dye line as weighed";
    if (c.oldPlan) continue;   // read as before: the dye as weighed, the water unknown
    if (c.killAt > 0) EXPECT_NEAR(text::Val(job.Status()), water, 0.05) << job.Status();
    else EXPECT_EQ(job.Status(), "9999.00");
    std::string said;
    for (const auto& m : app().messages())
      if (m.prompt.find("counted from the balance:") != std::string::npos) said = m.prompt;
    if (c.killAt > 0) {
      EXPECT_NE(said.find("water " + text::Trim(text::Format(water, "###0.00")) + " of 95.00 g"), std::string::npos) << said;
    }
  }
}

// A two-cup water head ("24") stopped in its second pass: cups 2 and 4 got their water in the
// first pass, cups 1 and 3 have what ran through the same pipes since; each cup is recorded with
// its own water.
TEST_F(Recording, WaterOfATwoCupHeadStoppedInItsSecondPassIsCountedPerCup) {
  Param(28, "24", "");
  model_->noise = 0;
  // Water of cups 1..4: 55, 75, 95, 115 g (bath less 5 g of stock solution).
  QueueJob("JOB-1", {{"D1", 1, 0.5}}, 3, "60");
  QueueJob("JOB-2", {{"D1", 1, 0.5}}, 4, "80");
  QueueJob("JOB-3", {{"D1", 1, 0.5}}, 5, "100");
  QueueJob("JOB-4", {{"D1", 1, 0.5}}, 6, "120");
  PP03& f = OpenScreen();
  for (int box = 0; box < 4; ++box) Slot(box, box + 1);
  f.Label28_Click(0);
  f.Command3_Click(0);
  ASSERT_TRUE(Run(900000, [&] { return model_->Delivered(1, 122) > 75 + 20; })) << "step " << f.StepCells[1];
  KillConsole();
  OpenScreen();
  ASSERT_TRUE(Run(60000, [&] { return Shown(app(), "counted from the balance:"); }));
  Run(300, [] { return false; });
  std::array<double, 5> water{};
  for (int r = 1; r <= 4; ++r) {
    ASSERT_EQ(RecordsOf("JOB-" + std::to_string(r)), 1) << r;
    water[r] = text::Val(QueueRecord(r).Status());
  }
  EXPECT_NEAR(water[2], 75, 1);
  EXPECT_NEAR(water[4], 115, 1);
  EXPECT_NEAR(water[1] + water[2], model_->Delivered(1, 122), 0.1);
  EXPECT_NEAR(water[3] + water[4], model_->Delivered(1, 124), 0.1);
  EXPECT_GT(water[1], 15);
  EXPECT_GT(water[3], 15);
}

// A job given up before anything was weighed (its bottle dry) is recorded not finished, with
// nothing in its lines; the card the End button has printed for it names the job, its material
// and its time, as every card does.
TEST_F(Recording, AJobGivenUpWithNothingWeighedGetsAWholeCard) {
  model_->SetDry(1, true);
  QueueJob("JOB-Z", {{"D1", 1, 0.5}}, 5);
  PP03& f = OpenScreen();
  Slot(0, 1);
  f.Label28_Click(0);
  f.Command3_Click(0);
  ASSERT_TRUE(Run(600000, [&] { return f.StepCells[1] == 5 && !cupOn_[1] && f.Label28[0].Caption() == "???"; }))
      << "step " << f.StepCells[1];
  ASSERT_EQ(HistoryCount(), 1);
  f.Command3_Click(1);
  ASSERT_FALSE(starts_.empty());
  ASSERT_FALSE(starts_.back().args.empty());
  // The card printer's layout: the job code, the material and the time on the card.
  {
    files::RecordFile layouts("c:\\veskexe\\data\\tres.dat", 100);
    records::PrintLayoutRecord zero;
    for (int n = 1; n <= 12; ++n) {
      records::PrintLayoutRecord l;
      if (n == 1)
        for (auto [k, v] : std::vector<std::pair<int, int>>{{1, 200}, {2, 400}, {3, 1800}, {4, 400}, {13, 200}, {14, 900}, {40, 4000}, {41, 100}})
          l.SetValue(k, static_cast<int16_t>(v));
      ASSERT_TRUE(layouts.Write(n, l.data(), zero.data()));
    }
  }
  const size_t before = print::Printer().documents.size();
  tres card(tres::Build::CardPrinter);
  card.CommandLine = starts_.back().args[0];
  card.Load();
  ASSERT_EQ(print::Printer().documents.size(), before + 1) << card.CommandLine;
  std::vector<std::string> texts;
  for (const auto& op : print::Printer().documents.back().ops)
    if (op.kind == print::OpKind::Print) texts.push_back(op.text);
  auto drawn = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
  EXPECT_TRUE(drawn("No. 24031"));
  EXPECT_TRUE(drawn("JOB-Z-1")) << "the card names no job";
  EXPECT_TRUE(drawn("COTTON")) << "the card names no material";
  bool dated = false;
  for (const auto& t : texts) dated = dated || t.rfind("2024\\03\\15 ", 0) == 0;
  EXPECT_TRUE(dated) << "the card has no time";
}

// A recording that cannot be kept on the disk at all (the disk so full that not even the kept
// file's own room takes it) is told in words when it happens and again at End, naming the job.
TEST_F(Recording, ARecordingThatCannotBeKeptIsToldAndToldAgainAtEnd) {
  const std::filesystem::path blocked = files::Map(std::string(plsdat::kHistoryFolder) + "A2403.dat");
  std::filesystem::create_directories(blocked);
  PP03& f = RunToLastLine("JOB-U", {{"D1", 1, 0.5}});
  files::testing::FullDisk full(64);
  ASSERT_TRUE(full.ok());
  ASSERT_TRUE(RunToEndOfTray(f)) << "step " << f.StepCells[1];
  auto told = [&] {
    int n = 0;
    for (const auto& m : app().messages())
      n += m.prompt.find("not kept on the disk") != std::string::npos && m.prompt.find("JOB-U") != std::string::npos;
    return n;
  };
  EXPECT_EQ(told(), 1);
  Run(6000, [] { return false; });
  EXPECT_EQ(told(), 1) << "told again while nothing changed";
  f.Command3_Click(1);
  EXPECT_EQ(told(), 2) << "End says nothing of the recording it loses";
}
