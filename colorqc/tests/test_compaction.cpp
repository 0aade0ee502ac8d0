// The compaction dialog: how many standards it keeps, the renumbered copies it writes and the
// database files it replaces only when the copies are whole.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <type_traits>

#include "colorqc/dappp.h"
#include "colorqc/delpp.h"
#include "colorqc/tests/fixture.h"
#include "platform/files/fileset.h"
#include "platform/forms/headless.h"

namespace {

class Compaction : public QcFiles {
 protected:
  forms::HeadlessApp app;
  std::unique_ptr<delpp> d;
  void Open() {
    d = std::make_unique<delpp>();
    d->Show();
  }
  void Choose(int label) { d->Label1[label].Click(); }
  static int Label(const std::string& choice) {
    const char* c[9] = {"2", "4", "6", "8", "10", "15", "20", "25", "30"};
    for (int i = 0; i < 9; ++i)
      if (choice == c[i]) return i;
    return -1;
  }
  int32_t Count(bool (*routine)(int16_t, int32_t&)) {
    int32_t n = 0;
    routine(0, n);
    return n;
  }
};

TEST_F(Compaction, NumberKeptFollowsTheChoice) {
  struct Case { int standards; const char* choice; const char* kept; } cases[] = {
      {100, "10", "90"}, {25, "2", "24"}, {15, "10", "14"}, {5, "2", "5"}};
  for (auto c : cases) {
    std::string list;
    for (int k = 0; k < c.standards; ++k) list += std::string(52, ' ') + std::string(8, '\0');
    PutBytes(NEQC::StandardPath(), list);
    Open();
    EXPECT_EQ(text::Trim(d->Label2[1].Caption()), std::to_string(c.standards));
    EXPECT_EQ(d->Label2[4].Caption(), "");
    Choose(Label(c.choice));
    EXPECT_EQ(text::Trim(d->Label2[4].Caption()), c.kept) << c.standards << " " << c.choice;
    EXPECT_EQ(d->Label1[Label(c.choice)].BackColor(), forms::QBColor(14));
  }
}

TEST_F(Compaction, KeepsTheNewestStandardsAndRenumbersWhatTheyReach) {
  // Standard 1 (dropped) owns detail 1; standard 2 owns details 7 -> 3 -> 12; detail 3 has the
  // entries 5 -> 2 (entry 2 without a curve); standard 2's curves are 4 and 6.
  for (int k = 1; k <= 12; ++k) qcfix::AddCurve(static_cast<int16_t>(100 * k));
  qcfix::AddStandard("OLD", "", "", 1, 1, 2);
  qcfix::AddStandard("NEW", "A", "B", 7, 4, 6, '*');
  qcfix::PutDetail(1, "OLD DETAIL", "", 1, 0, 0);
  qcfix::PutDetail(7, "D7", "", 2, 3, 0);
  qcfix::PutDetail(3, "D3", "", 2, 12, 5);
  qcfix::PutDetail(12, "D12", "", 2, 0, 0);
  qcfix::PutNote(5, "S5", 9, 2);
  qcfix::PutNote(2, "S2", 0, 0);
  qcfix::PutNote(1, "UNREACHED", 11, 0);
  for (int32_t r : {2, 4, 6, 8, 10, 11}) qcfix::PutDetail(r, "", "", 0, 0, 0);
  int32_t s = 0;
  NEQC::ScratchCurveFile(2, s);
  DAPPP::AddIndexKey("QCA", "OLD", 1);
  const std::string scratch = Bytes(NEQC::ScratchCurvePath());
  const std::string index = Bytes(DAPPP::IndexFilePath("QCA", "480")) + Bytes(DAPPP::IndexFilePath("QCA", "80"));
  Open();
  Choose(Label("30"));   // 2 - 0.6 = 1.4: one standard kept
  ASSERT_EQ(text::Trim(d->Label2[4].Caption()), "1");
  d->Command1[0].Click();
  ASSERT_EQ(colorqc::G().CompactionDone, 1);
  EXPECT_EQ(Count(NEQC::StandardFile), 1);
  EXPECT_EQ(Count(NEQC::StandardDetailFile), 3);
  EXPECT_EQ(Count(NEQC::NoteFile), 2);
  EXPECT_EQ(Count(NEQC::CurveFile), 3);
  int32_t r = 1;
  NEQC::StandardFile(1, r);
  const auto st = NEQC::G().CurrentStandard;
  EXPECT_EQ(text::Trim(st.Code()), "NEW");
  EXPECT_EQ(st.DeleteMark(), '*');
  EXPECT_EQ(st.FirstDetail(), 3);   // 7 -> 3 -> 12 became 3 -> 2 -> 1
  std::vector<int32_t> list;
  ASSERT_EQ(NEQC::DetailList(st.FirstDetail(), list), NEQC::Walk::Complete);
  EXPECT_EQ(list, (std::vector<int32_t>{3, 2, 1}));
  std::vector<std::string> texts;
  for (int32_t x : list) {
    int32_t y = x;
    NEQC::StandardDetailFile(1, y);
    texts.push_back(text::Trim(NEQC::G().CurrentStandardDetail.Text1()));
    EXPECT_EQ(NEQC::G().CurrentStandardDetail.Owner(), 1);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"D7", "D3", "D12"}));
  int32_t d3 = 2;
  NEQC::StandardDetailFile(1, d3);
  ASSERT_EQ(NEQC::EntryList(NEQC::G().CurrentStandardDetail.FirstEntry(), list), NEQC::Walk::Complete);
  EXPECT_EQ(list, (std::vector<int32_t>{2, 1}));
  int32_t e = 2;
  NEQC::NoteFile(1, e);
  EXPECT_EQ(text::Trim(NEQC::G().CurrentNote.Name()), "S5");
  EXPECT_EQ(NEQC::G().CurrentNote.Curve(), 1);   // the entries' curves come first
  e = 1;
  NEQC::NoteFile(1, e);
  EXPECT_EQ(NEQC::G().CurrentNote.Curve(), 0);
  EXPECT_EQ(st.SampleCurve(), 2);
  EXPECT_EQ(st.ConfirmCurve(), 3);
  const std::string curves = Bytes(NEQC::CurvePath());
  EXPECT_EQ(LeI16(curves, 1), 900);
  EXPECT_EQ(LeI16(curves, 33), 400);
  EXPECT_EQ(LeI16(curves, 65), 600);
  // Scratch curves and the index stay as they were.
  EXPECT_EQ(Bytes(NEQC::ScratchCurvePath()), scratch);
  EXPECT_EQ(Bytes(DAPPP::IndexFilePath("QCA", "480")) + Bytes(DAPPP::IndexFilePath("QCA", "80")), index);
  EXPECT_EQ(text::Trim(d->Label2[14].Caption()), "0");
  // The progress counts end on the run's last figures, however seldom the screen was repainted.
  const std::pair<int, int32_t> progress[] = {{7, 3}, {10, d->k}, {13, 3}};
  ASSERT_GT(d->k, 0);
  for (auto [label, count] : progress) EXPECT_EQ(text::Trim(d->Label2[label].Caption()), std::to_string(count)) << label;
}

TEST_F(Compaction, BadListsStopTheRunBeforeAnythingIsReplaced) {
  struct Case { const char* what; std::function<void()> make; } cases[] = {
      {"loop", [] {
         qcfix::AddStandard("S", "", "", 1);
         qcfix::PutDetail(1, "A", "", 1, 2, 0);
         qcfix::PutDetail(2, "B", "", 1, 1, 0);
       }},
      {"501 entries", [] {
         qcfix::AddStandard("S", "", "", 1);
         qcfix::PutDetail(1, "A", "", 1, 0, 1);
         for (int32_t r = 1; r <= 501; ++r) qcfix::PutNote(r, "N", 0, r < 501 ? r + 1 : 0);
       }},
  };
  for (auto& c : cases) {
    std::filesystem::remove_all(root_ / "c/hwexly/NEQC");
    std::filesystem::create_directories(root_ / "c/hwexly/NEQC/dat");
    c.make();
    const std::string before = Bytes(NEQC::StandardPath()) + Bytes(NEQC::StandardDetailPath()) + Bytes(NEQC::NotePath());
    Open();
    Choose(Label("2"));
    app.ClearMessages();
    d->Command1[0].Click();
    EXPECT_EQ(colorqc::G().CompactionDone, 0) << c.what;
    ASSERT_EQ(app.messages().size(), 1u) << c.what;
    EXPECT_EQ(Bytes(NEQC::StandardPath()) + Bytes(NEQC::StandardDetailPath()) + Bytes(NEQC::NotePath()), before)
        << c.what;
  }
}

// A link past the end of its file reaches a blank record, which the run copies as such (not
// what it read just before into the same shared buffer): a detail list, an entry list and a
// standard's curve that end past their files, each met after a whole record of its kind.
TEST_F(Compaction, ALinkPastTheEndOfItsFileCopiesABlankRecord) {
  qcfix::AddCurve(100);
  qcfix::PutNote(1, "N1", 1, 0);
  qcfix::PutNote(2, "N2", 0, 8);   // notes hold 2 records
  qcfix::PutDetail(1, "A1", "X", 1, 0, 1, 3);
  qcfix::PutDetail(2, "B1", "Y", 2, 9, 2, 4);   // details hold 2 records
  qcfix::AddStandard("A", "", "", 1);
  qcfix::AddStandard("B", "", "", 2, 7);   // one curve only
  Open();
  d->Label2[4].SetCaption("2");
  ASSERT_TRUE(d->pppjjj());
  auto record = [this](const std::string& path, size_t length, int n) {
    return Bytes(path).substr(static_cast<size_t>(n - 1) * length, length);
  };
  auto bytes = [](const auto& r) { return std::string(reinterpret_cast<const char*>(r.data()), r.kLength); };
  ASSERT_EQ(Count(NEQC::StandardDetailFile), 3);
  ASSERT_EQ(Count(NEQC::NoteFile), 3);
  ASSERT_EQ(Count(NEQC::CurveFile), 2);
  // B's details 2 -> 9 became 3 -> 2, the blank one first; entries 2 -> 8 became 3 -> 2.
  colorqc::QcStandardDetailRecord blankDetail;
  blankDetail.SetOwner(2);
  EXPECT_TRUE(record(NEQC::StandardDetailPath(), blankDetail.kLength, 2) == bytes(blankDetail));
  EXPECT_TRUE(record(NEQC::NotePath(), colorqc::QcNoteRecord::kLength, 2) == bytes(colorqc::QcNoteRecord()));
  EXPECT_TRUE(record(NEQC::CurvePath(), colorqc::QcCurveRecord::kLength, 2) == bytes(colorqc::QcCurveRecord()));
  int32_t r = 3;
  NEQC::StandardDetailFile(1, r);
  EXPECT_EQ(text::Trim(NEQC::G().CurrentStandardDetail.Text1()), "B1");
  EXPECT_EQ(NEQC::G().CurrentStandardDetail.NextDetail(), 2);
  EXPECT_EQ(NEQC::G().CurrentStandardDetail.FirstEntry(), 3);
  r = 3;
  NEQC::NoteFile(1, r);
  EXPECT_EQ(text::Trim(NEQC::G().CurrentNote.Name()), "N2");
  EXPECT_EQ(NEQC::G().CurrentNote.NextEntry(), 2);
  r = 2;
  NEQC::StandardFile(1, r);
  EXPECT_EQ(NEQC::G().CurrentStandard.FirstDetail(), 3);
  EXPECT_EQ(NEQC::G().CurrentStandard.SampleCurve(), 2);
}

TEST_F(Compaction, ButtonsWaitWhileARunIsInProgress) {
  for (int k = 1; k <= 200; ++k) {
    qcfix::AddStandard("S" + std::to_string(k), "", "", k);
    qcfix::PutDetail(k, "D", "", k, 0, 0);
  }
  Open();
  Choose(Label("2"));
  // Clicks arrive at the run's screen updates: start again, then close.
  struct Clicker : forms::Form {
    forms::Timer T{this, "T"};
    Clicker() : Form("clicker") {}
  } clicker;
  int clicks = 0;
  bool sawRunning = false;
  clicker.T.OnTimer([&] {
    if (!d->Running()) return;
    sawRunning = true;
    d->Command1[clicks++ % 2 ? 1 : 0].Click();
  });
  clicker.Load();
  clicker.T.SetInterval(1);
  d->Command1[0].Click();
  clicker.T.SetInterval(0);
  EXPECT_TRUE(sawRunning);
  EXPECT_GT(clicks, 1);
  EXPECT_TRUE(d->Loaded());
  EXPECT_EQ(colorqc::G().CompactionDone, 1);
  EXPECT_EQ(d->i, 196);   // choice 2: 200 - 4
  EXPECT_EQ(Count(NEQC::StandardDetailFile), 196);
  // A second start without a new choice keeps every standard and only renumbers.
  d->Command1[0].Click();
  EXPECT_EQ(Count(NEQC::StandardFile), 196);
  d->Command1[1].Click();
  EXPECT_FALSE(d->Loaded());
}

// A database already in the order a compaction writes (each detail list and entry list newest
// first, the entries' curves before the standard's two) and larger than the pieces the copies
// are written in: keeping every standard gives back the same four files byte for byte.
TEST_F(Compaction, AWholeDatabaseInItsOwnOrderComesBackUnchanged) {
  constexpr int kStandards = 3000, kEach = 4;  // 12 000 details: more than a megabyte
  std::string standards, details, notes, curves;
  auto append = [](std::string& out, const auto& r) {
    out.append(reinterpret_cast<const char*>(r.data()), std::decay_t<decltype(r)>::kLength);
  };
  int32_t detail = 0, curve = 0;
  for (int s = 1; s <= kStandards; ++s) {
    int32_t previous = 0;
    for (int k = 0; k < kEach; ++k) {
      ++detail;
      colorqc::QcNoteRecord e;
      e.SetName("B" + std::to_string(detail));
      e.SetCurve(++curve);
      append(notes, e);
      colorqc::QcCurveRecord c;
      c.SetValue(1, static_cast<int16_t>(curve % 30000));
      append(curves, c);
      colorqc::QcStandardDetailRecord r;
      r.SetText1("LOT" + std::to_string(detail));
      r.SetOwner(s);
      r.SetNextDetail(previous);
      r.SetFirstEntry(detail);
      append(details, r);
      previous = detail;
    }
    colorqc::QcStandardRecord st;
    st.SetCode("S" + std::to_string(s));
    st.SetFirstDetail(previous);
    for (int k = 0; k < 2; ++k) {
      colorqc::QcCurveRecord c;
      c.SetValue(2, static_cast<int16_t>(s));
      append(curves, c);
    }
    st.SetSampleCurve(curve + 1);
    st.SetConfirmCurve(curve + 2);
    curve += 2;
    append(standards, st);
  }
  PutBytes(NEQC::StandardPath(), standards);
  PutBytes(NEQC::StandardDetailPath(), details);
  PutBytes(NEQC::NotePath(), notes);
  PutBytes(NEQC::CurvePath(), curves);
  Open();
  d->Label2[4].SetCaption(std::to_string(kStandards));
  ASSERT_TRUE(d->pppjjj());
  EXPECT_EQ(colorqc::G().CompactionDone, 1);
  EXPECT_TRUE(Bytes(NEQC::StandardPath()) == standards);
  EXPECT_TRUE(Bytes(NEQC::StandardDetailPath()) == details);
  EXPECT_TRUE(Bytes(NEQC::NotePath()) == notes);
  EXPECT_TRUE(Bytes(NEQC::CurvePath()) == curves);
  EXPECT_TRUE(Bytes(delpp::CompactedPath("QC100k.qzs")) == details);
}

// What the screens show of the database: each standard's code with its colour (its sample
// curve's first value), and each of its details with its entries and their curves.
std::map<std::string, std::string> Shown() {
  std::map<std::string, std::string> out;
  int32_t n = 0;
  NEQC::StandardFile(0, n);
  for (int32_t r = 1; r <= n; ++r) {
    int32_t x = r;
    NEQC::StandardFile(1, x);
    const colorqc::QcStandardRecord st = NEQC::G().CurrentStandard;
    std::string v;
    int32_t c = st.SampleCurve();
    NEQC::CurveFile(1, c);
    v += "colour " + std::to_string(NEQC::G().CurveRecordBuffer.Value(1));
    std::vector<int32_t> details, entries;
    NEQC::DetailList(st.FirstDetail(), details);
    for (int32_t dr : details) {
      int32_t y = dr;
      NEQC::StandardDetailFile(1, y);
      v += " | " + text::Trim(NEQC::G().CurrentStandardDetail.Text1()) + ":";
      NEQC::EntryList(NEQC::G().CurrentStandardDetail.FirstEntry(), entries);
      for (int32_t er : entries) {
        int32_t z = er;
        NEQC::NoteFile(1, z);
        int32_t ec = NEQC::G().CurrentNote.Curve();
        NEQC::CurveFile(1, ec);
        v += " " + text::Trim(NEQC::G().CurrentNote.Name()) + "=" + std::to_string(NEQC::G().CurveRecordBuffer.Value(1));
      }
    }
    out[text::Trim(st.Code())] = v;
  }
  return out;
}

// A compaction killed before the marker, at each of its four renames, before and after the
// marker goes: the next start finds the old database or the new one, whole, every standard
// with its own colour and batches, and no scratch copy left behind.
TEST_F(Compaction, AKillAtAnyStepOfTheReplacementLeavesTheOldOrTheNewDatabase) {
  struct Step { int step; bool replaced; } steps[] = {{0, false}, {1, true}, {2, true}, {3, true},
                                                       {4, true}, {5, true}, {6, true}};
  std::map<std::string, std::string> before, after;
  auto build = [&] {
    for (const std::string& p : NEQC::DatabasePaths()) files::DeleteFile(p);
    // STD-A (dropped) comes first in every file, so every record of the kept standards moves.
    const char* codes[3] = {"STD-A", "STD-B", "STD-C"};
    int32_t detail = 0, entry = 0;
    for (int s = 0; s < 3; ++s) {
      int32_t previous = 0;
      for (int k = 0; k < 2; ++k) {
        ++detail;
        int32_t next = 0;
        for (int e = 0; e < 2; ++e) {
          ++entry;
          qcfix::PutNote(entry, "E" + std::to_string(entry), qcfix::AddCurve(static_cast<int16_t>(1000 + entry)), next);
          next = entry;
        }
        qcfix::PutDetail(detail, "LOT-" + std::string(1, 'A' + s) + std::to_string(k), "", s + 1, previous, next);
        previous = detail;
      }
      qcfix::AddStandard(codes[s], "", "", previous, qcfix::AddCurve(static_cast<int16_t>(100 * (s + 1))));
    }
  };
  for (const Step& c : steps) {
    build();
    before = Shown();
    ASSERT_EQ(before.size(), 3u);
    Open();
    Choose(Label("30"));  // 3 - 0.9: two standards kept
    ASSERT_EQ(text::Trim(d->Label2[4].Caption()), "2");
    const pid_t pid = fork();
    if (pid == 0) {
      files::EndAtSetStep(c.step);
      _exit(d->pppjjj() ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "step " << c.step << " was not reached";
    d.reset();
    // The next start.
    NEQC::Reset();
    ASSERT_TRUE(NEQC::FinishDatabaseReplacement()) << c.step;
    const std::map<std::string, std::string> shown = Shown();
    if (c.replaced) {
      before.erase("STD-A");
      EXPECT_EQ(shown, before) << "step " << c.step;
    } else {
      EXPECT_EQ(shown, before) << "step " << c.step;
    }
    for (const auto& e : std::filesystem::directory_iterator(Local(NEQC::G().QcFolder)))
      EXPECT_EQ(e.path().filename().string().find(".~"), std::string::npos) << e.path() << " step " << c.step;
  }
  // The same run, not killed, gives the database the killed runs were finished to.
  build();
  before = Shown();
  before.erase("STD-A");
  Open();
  Choose(Label("30"));
  ASSERT_TRUE(d->pppjjj());
  EXPECT_EQ(Shown(), before);
}

// A marker whose new files are gone, the files left as they are, is told instead of taken
// for a whole database; so is the start of a compaction on it.
TEST_F(Compaction, AReplacementThatCannotBeFinishedIsTold) {
  qcfix::AddStandard("STD-A", "", "", 0, qcfix::AddCurve(100));
  qcfix::AddStandard("STD-B", "", "", 0, qcfix::AddCurve(200));
  Open();
  Choose(Label("30"));
  const pid_t pid = fork();
  if (pid == 0) {
    files::EndAtSetStep(2);
    _exit(d->pppjjj() ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  for (const auto& e : std::filesystem::directory_iterator(Local(NEQC::G().QcFolder))) {
    const std::string f = e.path().filename().string();
    if (f.find(".~") != std::string::npos && f.find(".~set") == std::string::npos) std::filesystem::remove(e.path());
  }
  EXPECT_FALSE(NEQC::FinishDatabaseReplacement());
  d->Command1[0].Click();
  EXPECT_EQ(colorqc::G().CompactionDone, 0);
  ASSERT_FALSE(app.messages().empty());
  EXPECT_NE(app.messages().back().prompt.find("cannot be completed"), std::string::npos);
}

}  // namespace
