// Jobs the hub writes into the stock-solution machine's fixed slots, dosed by the machine's own
// cycle on the simulated machine that the simulators program runs for a prepared station root. The hub of the station's PC (started on a prepared station
// root) takes recipes of the lab's sample codes typed row by row into page A, groups 1..3, and
// meters each group into "c:\roroza\AD000.DAT"; the main screen then puts the listed jobs into
// the slots of the station whose turntable holds their bottles and doses them. Every job is
// dosed to its grams, or refused in words when no station can reach its bottles (the hub says
// so at its send, and writes nothing of it), on both builds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/vbdat.h"
#include "hub/adppd.h"
#include "hub/adppd_services.h"
#include "hub/adppdat.h"
#include "mainscreen_fixture.h"
#include "platform/launch/launch.h"
#include "tools/prepare/prepare.h"
#include "tools/simulators/simulators.h"

using namespace machinetables;

namespace {

namespace fs = std::filesystem;

// The hub's dialogs stay shut: the jobs are typed on its main screen only.
struct QuietServices : AdppdServices {
  void ppzz(adppd&, int16_t) override {}
  void D63999(adppd&) override {}
};

// A recipe of the lab's sample codes: code and amount of each line.
struct Recipe {
  std::string code;
  std::vector<std::pair<const char*, const char*>> lines;
};

// Sample codes on station 1's turntable (bottles 161..167), on station 2's (LN-105 and the
// auxiliaries: 171..175), and recipes that mix the two, which neither station can finish.
std::vector<Recipe> Recipes(int count) {
  const char* one[] = {"LR-101", "LY-102", "LB-103", "LK-104"};
  const char* two[] = {"LN-105", "AS-201", "AC-202", "AL-203"};
  const char* dyeAmounts[] = {"0.3", "0.05", "0.2", "0.02"};
  const char* auxAmounts[] = {"1", "0.5", "2", "0.8"};
  std::vector<Recipe> all;
  for (int n = 1; n <= count; ++n) {
    Recipe r;
    r.code = "HJ-" + std::to_string(n);
    const int kind = n % 5;  // 0, 1, 2: station 1; 3: station 2; 4: mixed every tenth job, else station 2
    const int a = n % 4, b = (n / 4) % 4;
    if (kind <= 2) {
      r.lines.push_back({one[a], dyeAmounts[b]});
      if (kind != 0) r.lines.push_back({one[(a + 1) % 4], dyeAmounts[(b + 1) % 4]});
    } else if (kind == 3 || n % 10 != 4) {
      r.lines.push_back({two[a], a == 0 ? dyeAmounts[b] : auxAmounts[b]});
      if (a != 0) r.lines.push_back({two[(a + 1) % 4 == 0 ? 1 : (a + 1) % 4], auxAmounts[(b + 1) % 4]});
    } else {
      r.lines.push_back({one[a], dyeAmounts[b]});
      r.lines.push_back({two[b], b == 0 ? dyeAmounts[a] : auxAmounts[a]});
    }
    all.push_back(r);
  }
  return all;
}

class HubJobs : public KelvbMainScreen, public ::testing::WithParamInterface<stockbuild::Build> {
 protected:
  void TearDown() override {
    hub_.reset();
    SetServices(nullptr);
    launch::ClearRecorder();
    KelvbMainScreen::TearDown();
  }

  // The hub of the station's PC on the station root, as the station's button starts it.
  adppd& StartHub() {
    adppdat::Reset();
    vbdat::Reset();
    vbdat::G().TextStoreFolder = vbdat::kHubTextFolder;
    hollck::Reset();
    ccm::Reset();
    SetServices(&services_);
    launch::SetRecorder([](const launch::Start&) { return true; });
    hub_ = std::make_unique<adppd>();
    hub_->CommandLine = "P";
    hub_->Show();
    return *hub_;
  }
  void Enter(int box, const std::string& t) {
    hub_->Text1[box].SetFocus();
    hub_->Text1[box].Type(t);
    hub_->Text1[box].PressKey(forms::vbKeyReturn);
  }
  // Types and saves the recipes of group g (0-based) of page A, then meters the group into the
  // station's fixed slots; the start data's jobs waiting in A1-1 and A1-2 are replaced.
  void WriteGroup(int g, const std::vector<Recipe>& recipes) {
    adppd& f = *hub_;
    f.Label2_Click(0);
    f.Label3_Click(g);
    for (int r = 0; r < 24; ++r)
      if (text::Trim(f.Label7[r].Caption()) != "0") f.Label7[r].Click();
    for (size_t row = 0; row < recipes.size(); ++row) {
      f.Label4_Click(static_cast<int>(row));
      for (int box = 1; box <= 37; ++box)
        if (box != 3 && box != 6) f.Text1[box].SetText("");
      const Recipe& r = recipes[row];
      Enter(1, r.code);
      Enter(2, "COTTON");
      Enter(4, "10");
      Enter(5, "20");
      Enter(7, "1");
      int box = 8;
      for (const auto& [code, amount] : r.lines) {
        Enter(box, code);
        Enter(box + 1, amount);
        box += 2;
      }
      ASSERT_EQ(f.SaveBlockLevel, 0) << r.code;
      f.Command1[1].Click();
    }
    if (g == 0) {
      app_->AnswerNext(forms::vbYes);
      app_->AnswerNext(forms::vbYes);
    }
    f.Command1[2].Click();
  }

  // Grams line `line` of queue record `record` received, by its actual amount.
  double Recorded(int32_t record, int line, double quantity) {
    records::JobRecord r;
    files::RecordFile(W901::kMainQueue, 872).Read(record, r.data());
    const double amount = text::Val(r.Amount(line));
    return amount > 0 ? text::Val(r.ActualAmount(line)) / amount * quantity : 0;
  }

  QuietServices services_;
  std::unique_ptr<adppd> hub_;
};

// A recipe that mixes the two turntables (see Recipes).
bool Mixed(int n) { return n % 10 == 4; }

// The seat of a bottle: turntable and seat.
std::pair<int, int> SeatOf(int bottle) { return {bottle > 170 ? 2 : 1, bottle > 170 ? bottle - 170 : bottle - 160}; }

}  // namespace

TEST_P(HubJobs, JobsTheHubWroteAreDosedOrRefusedInWords) {
  const bool long_ = std::getenv("DYELAB_LONG_TESTS") != nullptr && std::string(std::getenv("DYELAB_LONG_TESTS")) == "1";
  stockbuild::Set(GetParam());
  const char* src = std::getenv("DYELAB_SOURCE");
  ASSERT_NE(src, nullptr);
  const fs::path lab = root_ / "lab";
  prepare::Result prepared;
  ASSERT_TRUE(prepare::Prepare(lab, fs::path(src) / "catalog", prepared));
  files::SetRoot(lab / "stations" / stockbuild::P().program);

  // 60 jobs written by the hub, in A1-1 .. A3-12; the default run doses the first 12.
  const int written = 60, dosed = long_ ? 60 : 12;
  const std::vector<Recipe> recipes = Recipes(written);
  StartHub();
  for (int g = 0; g * 24 < written; ++g) {
    const auto from = recipes.begin() + g * 24;
    WriteGroup(g, std::vector<Recipe>(from, from + std::min(24, written - g * 24)));
  }
  // The mixed recipes are refused at the send, in words: no station could finish them.
  int refusedAtSend = 0;
  for (const auto& msg : app_->messages()) {
    if (msg.prompt.find("two turntables") != std::string::npos) ++refusedAtSend;
    else if (msg.prompt.find("not yet dosed") == std::string::npos) ADD_FAILURE() << "hub: " << msg.prompt;
  }
  EXPECT_GT(refusedAtSend, 0);
  for (int n = 1; n <= written; ++n) {
    records::JobRecord r;
    ASSERT_TRUE(files::RecordFile(W901::kMainQueue, 872).Read(n, r.data()));
    if (Mixed(n)) {
      ASSERT_NE(text::Trim(r.JobCode()), recipes[static_cast<size_t>(n - 1)].code) << "record " << n << " was sent";
    } else {
      ASSERT_EQ(text::Trim(r.JobCode()), recipes[static_cast<size_t>(n - 1)].code) << "record " << n;
    }
  }
  // Beyond the first jobs, the rest is left out of the queue: blanked records.
  {
    records::JobRecord blank;
    for (int n = dosed + 1; n <= written; ++n)
      ASSERT_TRUE(files::RecordFile(W901::kMainQueue, 872).Write(n, blank.data()));
  }
  hub_.reset();
  SetServices(nullptr);
  app_->ClearMessages();

  // The machine the simulators program runs for the prepared station root: its seats,
  // vessels and cup holders.
  controllersim::StockModel::Settings machine;
  {
    std::vector<std::string> args;
    for (const auto& sim : simulators::Needed(stockbuild::P().program))
      if (sim.kind == simulators::Simulator::Kind::Controller) args = sim.arguments;
    ASSERT_FALSE(args.empty());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    bool ok = true;
    for (int i = 0; i < static_cast<int>(argv.size()); ++i)
      controllersim::StockModel::ParseArgument(static_cast<int>(argv.size()), argv.data(), i, machine, ok);
    ASSERT_TRUE(ok);
    machine.stateFile.clear();
  }
  adjustModel_ = [&](controllersim::StockModel::Settings& s) { s = machine; };
  PlugController();
  QZKELVB& m = MainScreen();
  m.Show();
  ASSERT_TRUE(RunUntil([] { return St(1, 1) == 0 && Tt(1, 1) == 0 && St(2, 1) == 0 && Tt(2, 1) == 0; }, 60000));
  std::map<std::pair<int, int>, double> start;
  for (int t = 1; t <= 2; ++t)
    for (int seat = 1; seat <= 8; ++seat) start[{t, seat}] = model_->Vessel(t, seat);

  // The operator's rounds: each station in turn, its emptied slots' labels cleared, TO from the
  // first position of each tray, the station started and run until it stops.
  for (int round = 0; round < 20; ++round) {
    bool started = false;
    for (int s = 1; s <= 2; ++s) {
      m.Label4[5].Click();
      m.Command1[3 + s].Click();
      for (int tray = 0; (tray * 24) < dosed; ++tray) {
        m.Label7[tray].Click();
        m.Label11[0].Click();
        m.Command1[3 + s].Click();
      }
      bool assigned = false;
      for (int k = 1; k <= 16; ++k) assigned = assigned || m.AssignedSlots[static_cast<size_t>((s - 1) * 16 + k)] > 0;
      if (!assigned) continue;
      started = true;
      m.Command1[7 + s].Click();
      ASSERT_TRUE(RunUntil([s] { return kelvbmain::G().StationRunFlags[static_cast<size_t>(s)] == 0; }, 3600000))
          << "station " << s << " round " << round;
    }
    if (!started) break;
  }

  // Each job: dosed to its grams from the bottles of one station, or (its bottles on both
  // turntables) refused at the hub's send and never in the queue.
  std::map<std::pair<int, int>, double> recorded;
  int finished = 0, refused = 0;
  for (int n = 1; n <= dosed; ++n) {
    const Recipe& r = recipes[static_cast<size_t>(n - 1)];
    if (Mixed(n)) {
      ++refused;
      continue;
    }
    QZKELVB::JobLineTable lines;
    ASSERT_TRUE(m.JobLines(n, lines));
    std::set<int> turntables;
    for (size_t j = 0; j < r.lines.size(); ++j) {
      ASSERT_GT(lines.bottle[j], 0) << r.code << " line " << j + 1;
      turntables.insert(SeatOf(lines.bottle[j]).first);
    }
    if (turntables.size() == 1) {
      ++finished;
      for (size_t j = 0; j < r.lines.size(); ++j) {
        const double got = Recorded(n, static_cast<int>(j + 1), lines.quantity[j]);
        EXPECT_NEAR(got, lines.quantity[j], 0.05) << r.code << " line " << j + 1;
        recorded[SeatOf(lines.bottle[j])] += got;
      }
      continue;
    }
    ADD_FAILURE() << r.code << ": the hub sent a job whose bottles stand on both turntables";
  }
  EXPECT_GT(refused, 0);
  // A station tells the jobs whose bottles stand on the other station's turntable as it skips them.
  for (const auto& msg : app_->messages())
    if (msg.prompt.find("不在轉盤上") == std::string::npos) ADD_FAILURE() << "unexpected message: " << msg.prompt;
  // What each bottle gave is what its lines record.
  for (const auto& [seat, before] : start) {
    const double gave = before - model_->Vessel(seat.first, seat.second);
    EXPECT_NEAR(gave, recorded[seat], 0.05) << "turntable " << seat.first << " seat " << seat.second;
  }
  std::printf("%s: %d jobs typed into the hub, %d dosed, %d refused in words at its send\n", stockbuild::P().program,
              written, finished, refused);
  ResetMainScreen();
}

// The hub's append road (the line-order export sends to "c:\roroza\AD000.DAT" this way) puts
// jobs behind the 4608 cup positions, where no tray lists them: the station says so at its
// start, naming them, and lists and doses its positions as before.
TEST_P(HubJobs, JobsAppendedBehindTheCupPositionsAreToldAtTheStart) {
  stockbuild::Set(GetParam());
  StartData();
  for (const char* code : {"AP-1", "AP-2"}) {
    adppdat::Reset();
    records::JobRecord& job = adppdat::G().CurrentJob;
    job = records::JobRecord();
    job.SetJobCode(code);
    job.SetMaterial("COTTON");
    job.SetComponentCode(1, "SR-301");
    job.SetAmount(1, "0000.50000");
    job.SetActualAmount(1, "0000000000");
    job.SetGoodsWeight("20");
    job.SetTotalBath("200");
    int16_t mode = 2, record = 0, result = 0;
    adppdat::JobFileAtPath(mode, record, W901::kMainQueue, result);
    ASSERT_NE(result, adppdat::kFail);
  }
  ASSERT_EQ(files::RecordFile(W901::kMainQueue, 872).Count(), 4610);
  PlugController();
  QZKELVB& m = MainScreen();
  m.Show();
  ASSERT_EQ(app_->messages().size(), 1u);
  const std::string& said = app_->messages().front().prompt;
  EXPECT_NE(said.find("2 job(s) stand behind the 4608 cup positions"), std::string::npos) << said;
  EXPECT_NE(said.find("AP-1, AP-2"), std::string::npos) << said;
  EXPECT_EQ(m.Label12[0].Caption(), "K-0001");
  ResetMainScreen();
}

INSTANTIATE_TEST_SUITE_P(Builds, HubJobs, ::testing::Values(stockbuild::Build::kelvb, stockbuild::Build::kelv),
                         [](const ::testing::TestParamInfo<stockbuild::Build>& info) {
                           return std::string(info.param == stockbuild::Build::kelvb ? "kelvb" : "kelv");
                         });
