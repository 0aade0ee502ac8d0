// Jobs to the stations of the line through their shares: each station's queue is written as
// its own program reads it, and a station that reads no queue of the hub is refused in words
// with nothing written. The fixture's root is a prepared lab root with its station roots.
#include "hub/hublaunch.h"
#include "hub/tests/test_adppd_fixture.h"

namespace {

bool Shown(const forms::HeadlessApp& app, const std::string& part) {
  for (const auto& m : app.messages())
    if (m.prompt.find(part) != std::string::npos) return true;
  return false;
}

std::string Pad(const std::string& s, size_t n) { return s + std::string(n - s.size(), ' '); }

}  // namespace

class StationRoadTest : public AdppdTest {
 protected:
  // A recipe typed and saved in row `row` of the group shown; its hold mark released.
  void TypeAndSave(const std::string& code, const std::string& dye = "R1") {
    adppd& f = *form_;
    for (int box : {1, 2, 3, 4, 5, 7, 8, 9}) f.Text1[box].SetText("");
    EnterRecipe(code, dye);
    f.Command1[1].Click();
  }
  void ReleaseHolds() {
    for (int r = 0; r < 24; ++r)
      if (text::Trim(form_->Label7[r].Caption()) != "0") form_->Label7[r].Click();
  }
  void Target(const std::string& share) { form_->Text1[38].SetText(share); }
  std::string StationFile(const std::string& station, const std::string& tail) {
    return Bytes("\\\\" + station + "\\C\\" + tail);
  }
};

// The stock-solution machines keep 4608 fixed records: the first meter button writes each
// row into the record of its cup position, and the single send the record of its row.
TEST_F(StationRoadTest, StockSolutionMachinesTakeJobsInTheirFixedSlots) {
  StandardDyes();
  struct Case {
    const char* station;
    int page;
  } cases[] = {{"KELVB", 1}, {"KELV", 2}};
  for (const auto& c : cases) {
    const char* station = c.station;
    SCOPED_TRACE(station);
    adppd& f = Start();
    const size_t first = static_cast<size_t>(192 * c.page + 48 + 4);   // row 5 of group 3, 0-based
    ASSERT_EQ(f.FixedSlotMode, 0);   // the lab hub appends to its own console
    const std::string before = StationFile(station, "ROROZA\\AD000.DAT");
    ASSERT_EQ(before.size(), 4608u * 872);
    f.Label2_Click(c.page);
    f.Label3_Click(2);      // group 3: every row held
    ReleaseHolds();
    f.Label4_Click(4);
    TypeAndSave(std::string("B35-") + station);
    Target(std::string(station) + "\\C");
    app_->ClearMessages();
    f.Command1[2].Click();
    const std::string q = StationFile(station, "ROROZA\\AD000.DAT");
    ASSERT_EQ(q.size(), 4608u * 872) << "the job was appended behind the fixed slots";
    EXPECT_EQ(q.substr(first * 872, 30), Pad(std::string("B35-") + station, 30));   // page B: record 245
    EXPECT_EQ(f.Label12[6].Caption(), "ok");
    EXPECT_EQ(f.Label12[7].Caption(), "1");
    EXPECT_EQ(f.Label12[7].BackColor(), forms::QBColor(9));

    // The single send of row 6 of the same group: record 246.
    f.Label4_Click(5);
    TypeAndSave(std::string("ONE-") + station);
    f.Label4_Click(5);
    Target(std::string(station) + "\\C");
    f.Command1[3].Click();
    const std::string q2 = StationFile(station, "ROROZA\\AD000.DAT");
    ASSERT_EQ(q2.size(), 4608u * 872);
    EXPECT_EQ(q2.substr((first + 1) * 872, 30), Pad(std::string("ONE-") + station, 30));
    EXPECT_EQ(f.Label12[7].Caption(), std::to_string(first + 2));
    EXPECT_EQ(f.Label12[7].BackColor(), forms::QBColor(9));
    form_.reset();
  }
}

// A fixed slot that holds a job not yet dosed is written only when the operator says so: the
// start data's K-0001 waits in kelvb's position A1-1 (record 1). Both sending buttons ask,
// naming the position and the job; No keeps the job and shows the row as not sent, Yes
// replaces it. A dosed job and an empty slot are written without a question, and a job the hub
// itself sent to a slot is asked about when it is sent there again.
TEST_F(StationRoadTest, AJobWaitingInAFixedSlotIsReplacedOnlyWhenTheOperatorSaysSo) {
  StandardDyes();
  const std::string queuePath = "\\\\KELVB\\C\\ROROZA\\AD000.DAT";
  auto slotCode = [&](size_t record) { return StationFile("KELVB", "ROROZA\\AD000.DAT").substr((record - 1) * 872, 30); };
  auto asked = [&] {
    for (const auto& m : app_->messages())
      if (m.prompt.find("not yet dosed") != std::string::npos) return m.prompt;
    return std::string();
  };
  struct Case {
    int button;   // 2: 計量 1, 3: the single send
    int answer;
  } cases[] = {{2, forms::vbNo}, {3, forms::vbNo}, {2, forms::vbYes}, {3, forms::vbYes}};
  for (const Case& c : cases) {
    SCOPED_TRACE("button " + std::to_string(c.button) + (c.answer == forms::vbYes ? " yes" : " no"));
    form_.reset();
    adppd& f = Start();
    // The slot holds K-0001 again, not yet dosed.
    int16_t mode = 1, record = 1, result = 0;
    if (Pad("K-0001", 30) != slotCode(1)) {
      adppdat::JobFileAtPath(mode, record, queuePath, result);
      records::JobRecord k = adppdat::G().CurrentJob;
      k.SetJobCode("K-0001");
      for (int line = 1; line <= 15; ++line) k.SetActualAmount(line, "0000000000");
      adppdat::G().CurrentJob = k;
      mode = 2;
      adppdat::JobFileAtPath(mode, record, queuePath, result);
    }
    ASSERT_EQ(slotCode(1), Pad("K-0001", 30));
    f.Label2_Click(0);
    f.Label3_Click(0);
    ReleaseHolds();
    f.Label4_Click(0);
    TypeAndSave("NEW-A11");
    f.Label4_Click(0);
    Target("KELVB\\C");
    app_->ClearMessages();
    app_->AnswerNext(c.answer);
    f.Command1[c.button].Click();
    const std::string q = asked();
    EXPECT_NE(q.find("A1-1"), std::string::npos) << q;
    // The station's queue is named by its network share, as the hub's other messages name it.
    EXPECT_EQ(q.rfind("\\\\KELVB\\C, position A1-1", 0), 0u) << q;
    EXPECT_NE(q.find("K-0001"), std::string::npos) << q;
    // What Yes does to the job on the machine: dropped from its slot there, in words.
    EXPECT_NE(q.find("If kelvb has taken K-0001 into a job slot, Yes drops it from that slot"), std::string::npos) << q;
    if (c.answer == forms::vbNo) {
      EXPECT_EQ(slotCode(1), Pad("K-0001", 30));
      EXPECT_EQ(f.Label12[7].BackColor(), forms::QBColor(12));
      EXPECT_NE(f.Label12[6].Caption(), "ok");
      if (c.button == 2) {
        EXPECT_TRUE(Shown(*app_, "Rows 1 of group A1 were not sent"));
      }
    } else {
      EXPECT_EQ(slotCode(1), Pad("NEW-A11", 30));
      EXPECT_EQ(f.Label12[7].BackColor(), forms::QBColor(9));
    }
    EXPECT_EQ(StationFile("KELVB", "ROROZA\\AD000.DAT").size(), 4608u * 872);
  }

  // The job now in A1-1 is dosed (each line's actual amount above 0): it is written over
  // without a question.
  {
    int16_t mode = 1, record = 1, result = 0;
    adppdat::JobFileAtPath(mode, record, queuePath, result);
    records::JobRecord done = adppdat::G().CurrentJob;
    for (int line = 1; line <= 15; ++line)
      if (text::Val(done.Amount(line)) > 0) done.SetActualAmount(line, "0000.10000");
    adppdat::G().CurrentJob = done;
    mode = 2;
    adppdat::JobFileAtPath(mode, record, queuePath, result);
    ASSERT_EQ(result == adppdat::kFail, false);
  }
  adppd& f = *form_;
  f.Label4_Click(0);
  TypeAndSave("AGAIN-A11");
  f.Label4_Click(0);
  Target("KELVB\\C");
  app_->ClearMessages();
  f.Command1[3].Click();
  EXPECT_EQ(asked(), "");
  EXPECT_EQ(slotCode(1), Pad("AGAIN-A11", 30));

  // An empty slot (row 3, record 3) goes without a question; the same send again asks.
  f.Label4_Click(2);
  TypeAndSave("TWICE-A13");
  for (int time = 1; time <= 2; ++time) {
    SCOPED_TRACE(time);
    f.Label4_Click(2);
    Target("KELVB\\C");
    app_->ClearMessages();
    app_->AnswerNext(forms::vbNo);
    f.Command1[3].Click();
    EXPECT_EQ(asked().empty(), time == 1) << asked();
    EXPECT_EQ(slotCode(3), Pad("TWICE-A13", 30));
  }
}

// The robot, the production machines and the dyeing machine read no queue of the hub: a job
// to them is refused in words, the labels show it as not sent, and nothing is written there.
TEST_F(StationRoadTest, StationsThatReadNoQueueAreRefusedWithNothingWritten) {
  StandardDyes();
  adppd& f = Start();
  f.Label3_Click(0);
  ReleaseHolds();
  f.Label4_Click(0);
  TypeAndSave("NOQ-1");
  for (const char* station : {"DORL", "LUNDR", "SORBI", "FERRA_2"}) {
    SCOPED_TRACE(station);
    const std::filesystem::path queue = files::Map(std::string("\\\\") + station + "\\C\\ROROZA\\AD000.DAT");
    const bool hadQueue = std::filesystem::exists(queue);
    const std::string queueBefore = hadQueue ? Bytes(std::string("\\\\") + station + "\\C\\ROROZA\\AD000.DAT") : "";
    for (int button : {2, 3}) {
      f.Label4_Click(0);
      Target(std::string(station) + "\\C");
      app_->ClearMessages();
      f.Command1[button].Click();
      EXPECT_TRUE(Shown(*app_, "Nothing was sent")) << "button " << button;
      EXPECT_EQ(f.Label12[7].BackColor(), forms::QBColor(12)) << "button " << button;
      EXPECT_EQ(f.Label12[7].Caption(), "0") << "button " << button;
      EXPECT_EQ(std::filesystem::exists(queue), hadQueue) << "button " << button;
      if (hadQueue) {
        EXPECT_EQ(Bytes(std::string("\\\\") + station + "\\C\\ROROZA\\AD000.DAT"), queueBefore);
      }
    }
  }
}

// The robot's message names the road that works: the hub on the robot's PC.
TEST_F(StationRoadTest, RobotRefusalSaysWhereItsRecipesComeFrom) {
  StandardDyes();
  adppd& f = Start();
  f.Label3_Click(0);
  ReleaseHolds();
  f.Label4_Click(0);
  TypeAndSave("DRIP-1");
  f.Label4_Click(0);
  Target("DORL\\C");
  app_->ClearMessages();
  f.Command1[3].Click();
  EXPECT_TRUE(Shown(*app_, "the robot reads no job queue"));
  EXPECT_FALSE(std::filesystem::exists(files::Map("\\\\DORL\\C\\ROROZA\\AD000.DAT")));
}

// 計量 1 runs the check of the single send on every row: a recipe with a dye code that the
// master does not hold is not metered, and the rows are named.
TEST_F(StationRoadTest, MeterButtonRefusesWhatTheSingleSendRefuses) {
  StandardDyes();
  adppd& f = Start();
  f.Label3_Click(0);
  ReleaseHolds();
  f.Label4_Click(0);
  TypeAndSave("GOOD-1");
  // Row 2: a recipe written with a code the master does not hold.
  int32_t good = adppd::StoreBase(0, 0, 0) + 1;
  adppdat::LocalJobFile(1, good, 1);
  records::JobRecord bad = adppdat::G().CurrentJob;
  bad.SetJobCode("BAD-2");
  bad.SetComponentCode(1, "QX");
  adppdat::G().CurrentJob = bad;
  int32_t rec = adppd::StoreBase(0, 0, 1) + 1;
  adppdat::LocalJobFile(2, rec, 1);
  adppdat::G().CurrentSlotOrder.SetOrder("1000000000");
  int32_t order = adppd::RowNumber(0, 0, 1);
  adppdat::SlotOrderFile(2, order);
  f.Label4_Click(1);
  ASSERT_NE(f.SaveBlockLevel, 0);
  app_->ClearMessages();
  f.Command1[3].Click();
  EXPECT_TRUE(Shown(*app_, "not sent"));
  app_->ClearMessages();
  f.Command1[2].Click();
  const std::string q = Bytes("c:\\ROROZA\\AD000.DAT");
  ASSERT_EQ(q.size(), 872u);   // only GOOD-1
  EXPECT_EQ(q.substr(0, 30), Pad("GOOD-1", 30));
  EXPECT_TRUE(Shown(*app_, "Rows 2 of group A1 were not metered"));
}

// Choosing a group holds all its rows: 計量 1 then sends nothing and says which rows are held
// and how to release them.
TEST_F(StationRoadTest, HeldRowsAreNamedWhenTheMeterButtonSkipsThem) {
  StandardDyes();
  adppd& f = Start();
  f.Label3_Click(0);
  ReleaseHolds();
  f.Label4_Click(0);
  TypeAndSave("HOLD-1");
  TypeAndSave("HOLD-2");
  f.Label3_Click(0);   // choosing the group again holds all its rows
  ASSERT_EQ(text::Trim(f.Label7[0].Caption()), "1");
  app_->ClearMessages();
  f.Command1[2].Click();
  EXPECT_TRUE(Bytes("c:\\ROROZA\\AD000.DAT").empty());
  EXPECT_TRUE(Shown(*app_, "Rows 1, 2 of group A1 are held"));
  EXPECT_TRUE(Shown(*app_, "release a row"));
  // Released, they go.
  ReleaseHolds();
  app_->ClearMessages();
  f.Command1[2].Click();
  EXPECT_EQ(Bytes("c:\\ROROZA\\AD000.DAT").size(), 2u * 872);
  EXPECT_FALSE(Shown(*app_, "are held"));
}

// A colour-matching button whose program the program table does not name: the request is
// written, the answer wait stops and the operator reads which program did not start.
TEST_F(StationRoadTest, MatchingButtonWhoseProgramIsNotNamedSaysSo) {
  adppd& f = Start();
  f.Text1[1].SetText("JOB-1");
  for (int index : {1, 3, 6}) {
    app_->ClearMessages();
    hublaunch::Command2_Click(f, index);
    ASSERT_FALSE(app_->messages().empty()) << "button " << index;
    const std::string& said = app_->messages().back().prompt;
    const std::string name = hublaunch::ProgramOf(index);
    EXPECT_NE(said.find(name.substr(name.find_last_of('\\') + 1)), std::string::npos) << said;
    EXPECT_NE(said.find("programs.txt"), std::string::npos) << said;
    EXPECT_EQ(f.Timer3.Interval(), 0) << "button " << index;
  }
  // Named and started: nothing is said.
  std::filesystem::create_directories(files::Root() / "config");
  std::ofstream(files::Root() / "config" / "programs.txt", std::ios::app) << "matchpanel\t/bin/true\n";
  app_->ClearMessages();
  hublaunch::Command2_Click(f, 0);
  EXPECT_TRUE(app_->messages().empty());
}


// The hub that a station program starts on its own PC (`hollck P` on the station root) starts
// with the lab hub's share box and header and sends a typed recipe where that station reads
// it, with no hand edit: the stock-solution machine's fixed slot, the weighing station's queue.
TEST_F(StationRoadTest, StationHubSendsATypedRecipeWithNoHandEdit) {
  struct Case {
    const char* station;
    const char* dye;
    size_t record;   // 1-based record of the job in the station's queue
    size_t records;  // records in the queue afterwards
  } cases[] = {{"kelvb", "SR-301", 1, 4608}, {"gantl", "LR-101", 2, 2}};
  auto upper = [](std::string s) {
    for (char& ch : s)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return s;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.station);
    files::SetRoot(root_ / "stations" / c.station);
    adppdat::Reset();
    vbdat::Reset();
    vbdat::G().TextStoreFolder = vbdat::kHubTextFolder;
    hollck::Reset();
    app_->ClearMessages();
    adppd& f = Start("P");
    EXPECT_EQ(f.Text1[38].Text(), "C:");
    f.Label4_Click(0);
    for (int box : {1, 2, 8, 9}) f.Text1[box].SetText("");
    Enter(1, std::string("ST-") + c.station);
    Enter(2, "COTTON");
    EXPECT_EQ(f.Text1[3].Text(), "200");   // the header of the job pad
    Enter(7, "3");
    Enter(8, c.dye);
    Enter(9, "1");
    ASSERT_EQ(f.SaveBlockLevel, 0);
    f.Command1[1].Click();
    f.Label4_Click(0);
    // kelvb's start data has K-0001 waiting in A1-1: the hub asks before it replaces it, and
    // the operator says yes; nothing else is said.
    const bool fixed = std::string(c.station) == "kelvb";
    if (fixed) app_->AnswerNext(forms::vbYes);
    f.Command1[2].Click();
    for (const auto& m : app_->messages())
      if (!fixed || m.prompt.find("A1-1 (record 1) holds job K-0001, not yet dosed") == std::string::npos)
        ADD_FAILURE() << "hub message: " << m.prompt;
    EXPECT_EQ(app_->messages().size(), fixed ? 1u : 0u);
    const std::string q = Bytes("c:\\ROROZA\\AD000.DAT");
    ASSERT_EQ(q.size(), c.records * 872);
    EXPECT_EQ(q.substr((c.record - 1) * 872, 30), Pad(upper(std::string("ST-") + c.station), 30));
    EXPECT_EQ(f.Label12[7].Caption(), "1");
    EXPECT_EQ(f.Label12[7].BackColor(), forms::QBColor(9));
    form_.reset();
  }
  files::SetRoot(root_);
}

// The lab hub's job to the weighing station lands behind the station's own jobs, where the
// station lists its queue.
TEST_F(StationRoadTest, WeighingStationTakesTheLabsJobAppended) {
  StandardDyes();
  adppd& f = Start();
  f.Label4_Click(0);
  TypeAndSave("TO-GANTL");
  f.Label4_Click(0);
  Target("GANTL\\C");
  f.Command1[2].Click();
  const std::string q = StationFile("GANTL", "roroza\\AD000.DAT");
  ASSERT_EQ(q.size(), 2u * 872);
  EXPECT_EQ(q.substr(0, 6), "G-0001");
  EXPECT_EQ(q.substr(872, 30), Pad("TO-GANTL", 30));
  EXPECT_EQ(f.Label12[6].Caption(), "2");
  EXPECT_EQ(f.Label12[7].BackColor(), forms::QBColor(9));
}

// The hub's weighing-station label starts the weighing station on its station root, not on
// the lab root where the console's queue lies.
TEST_F(StationRoadTest, WeighingStationStartsOnItsStationRoot) {
  const std::filesystem::path bin = root_ / "bin";
  std::filesystem::create_directories(bin);
  {
    std::ofstream(bin / "gantl") << "#!/bin/sh\n";
  }
  std::filesystem::permissions(bin / "gantl", std::filesystem::perms::owner_all);
  const char* kept = std::getenv("DYELAB_BIN");
  const std::string keptBin = kept ? kept : "";
  setenv("DYELAB_BIN", bin.c_str(), 1);
  std::vector<launch::Start> starts;
  launch::SetRecorder([&](const launch::Start& s) {
    starts.push_back(s);
    return true;
  });
  adppd& f = Start();
  f.Label1_Click(37);
  if (kept) setenv("DYELAB_BIN", keptBin.c_str(), 1);
  else unsetenv("DYELAB_BIN");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].program, (bin / "gantl").string());
  EXPECT_EQ(starts[0].root, root_ / "stations" / "gantl");
}

// A component typed into a second line is refused there (its box emptied: a component stands in
// one line only) and that line keeps its amount without a code: the save names it and why
// before anything is saved. No saves nothing; Yes saves the recipe without that line.
TEST_F(StationRoadTest, ALineLeftWithoutItsRepeatedCodeIsNamedBeforeTheSave) {
  StandardDyes();
  for (int answer : {forms::vbNo, forms::vbYes}) {
    SCOPED_TRACE(answer == forms::vbYes ? "yes" : "no");
    form_.reset();
    adppd& f = Start();
    f.Label3_Click(0);
    ReleaseHolds();
    f.Label4_Click(1);
    for (int box : {1, 2, 3, 4, 5, 7, 8, 9, 10, 11}) f.Text1[box].SetText("");
    EnterRecipe("REP-1");
    Enter(10, "R1");
    EXPECT_EQ(f.Text1[10].Text(), "");
    Enter(11, "2");
    app_->ClearMessages();
    app_->AnswerNext(answer);
    f.Command1[1].Click();
    ASSERT_EQ(app_->messages().size(), 1u);
    const std::string said = app_->messages()[0].prompt;
    EXPECT_NE(said.find("line 2 (amount 2.0; R1 stands in line 1)"), std::string::npos) << said;
    f.Label4_Click(0);
    f.Label4_Click(1);
    EXPECT_EQ(f.Text1[1].Text() == "REP-1", answer == forms::vbYes) << f.Text1[1].Text();
    if (answer == forms::vbYes) {
      EXPECT_EQ(text::Trim(Job().ComponentCode(2)), "");
    }
  }
}

// kelvb doses a job on one carriage station, from the bottles on that station's turntable: a
// recipe with a dye whose bottle stands on turntable 1 (SR-301, bottle 161) and one on turntable
// 2 (TR-311, bottle 171) is refused at the send in words, by either sending button, with
// nothing written into the slot; the same recipe with both bottles on turntable 1 goes.
TEST_F(StationRoadTest, AJobWhoseBottlesStandOnTwoTurntablesIsRefusedAtTheSend) {
  StandardDyes();
  PutDye(4, "SR-301", "D", "%", 1, 161);
  PutDye(5, "SY-302", "D", "%", 1, 162);
  PutDye(6, "TR-311", "D", "%", 1, 171);
  auto slotCode = [&] { return StationFile("KELVB", "ROROZA\\AD000.DAT").substr(9 * 872, 30); };
  const std::string before = slotCode();
  struct Case {
    const char* second;
    int button;  // 2: 計量 1, 3: the single send
    bool refused;
  } cases[] = {{"TR-311", 3, true}, {"TR-311", 2, true}, {"SY-302", 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.second) + " button " + std::to_string(c.button));
    form_.reset();
    adppd& f = Start();
    f.Label2_Click(0);
    f.Label3_Click(0);
    ReleaseHolds();
    f.Label4_Click(9);
    for (int box : {1, 2, 3, 4, 5, 7, 8, 9, 10, 11}) f.Text1[box].SetText("");
    const std::string code = std::string("TT-") + c.second;
    EnterRecipe(code, "SR-301");
    Enter(10, c.second);
    Enter(11, "1");
    f.Command1[1].Click();
    f.Label4_Click(9);
    Target("KELVB\\C");
    app_->ClearMessages();
    app_->AnswerNext(forms::vbYes);  // a job waiting in the slot is replaced
    f.Command1[c.button].Click();
    bool told = false;
    for (const auto& m : app_->messages())
      if (m.prompt.find("two turntables") != std::string::npos) {
        told = true;
        EXPECT_NE(m.prompt.find("line 1 (SR-301, 瓶號 161) on turntable 1"), std::string::npos) << m.prompt;
        EXPECT_NE(m.prompt.find("line 2 (TR-311, 瓶號 171) on turntable 2"), std::string::npos) << m.prompt;
      }
    EXPECT_EQ(told, c.refused);
    if (c.refused) {
      EXPECT_EQ(slotCode(), before);
      EXPECT_EQ(f.Label12[7].BackColor(), forms::QBColor(12));
    } else {
      EXPECT_EQ(slotCode(), Pad(code, 30));
      for (const auto& m : app_->messages())
        EXPECT_EQ(m.prompt.find("cannot take"), std::string::npos) << m.prompt;
    }
  }
}
