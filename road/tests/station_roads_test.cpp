// The roads from the lab hub to the stations on one prepared lab root with its station roots:
// a recipe typed in the lab hub is metered through a station's share, and the station's own
// program, on its station root, reads it where it reads its jobs and finds its dyes in its own
// master. A station that reads no queue is refused in words and nothing is written there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "common/stockfiles/W901.h"
#include "common/vbdat.h"
#include "hub/adppd.h"
#include "hub/adppd_services.h"
#include "hub/adppdat.h"
#include "hub/ccm.h"
#include "platform/files/files.h"
#include "platform/forms/headless.h"
#include "platform/launch/launch.h"
#include "platform/serial/serial.h"
#include "platform/text/text.h"
#include "robot/plsdat.h"
#include "stockmachine/PLC09B.h"
#include "stockmachine/QZKELVB.h"
#include "stockmachine/kelvbwindows.h"
#include "stockmachine/machinetables.h"
#include "stockmachine/stockbuild.h"
#include "tools/controllersim/controllersim.h"
#include "tools/controllersim/simdevice.h"
#include "tools/controllersim/stationmodel.h"
#include "tools/controllersim/stockmodel.h"
#include "tools/prepare/prepare.h"
#include "weighing/GANTLA.h"
#include "weighing/QZ06B.h"
#include "weighing/TTBB01.h"
#include "weighing/TTBB02.h"
#include "weighing/a2006dat.h"
#include "weighing/gantltables.h"

namespace fs = std::filesystem;

namespace {

class StationRoads : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("dl_roads_" + std::to_string(rd()) + std::to_string(rd()));
    const char* src = std::getenv("DYELAB_SOURCE");
    prepare::Result r;
    ASSERT_TRUE(prepare::Prepare(root_, fs::path(src ? src : ".") / "catalog", r));
    files::SetRoot(root_);
    serial::UnplugAll();
    launch::SetRecorder([](const launch::Start&) { return true; });
    app_ = std::make_unique<forms::HeadlessApp>(text::DateTime{2024, 3, 15, 9, 0, 0, 0});
  }
  void TearDown() override {
    hub_.reset();
    serial::UnplugAll();
    launch::ClearRecorder();
    app_.reset();
    files::SetRoot(root_);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // The lab hub with a recipe of the line's dyes typed and saved in row `row` of group A1,
  // metered with 計量 1 to the station of button `station` (2..7).
  // Opens the hub's main screen on `root`, as a fresh start of the hub there.
  void OpenHub(const fs::path& root) {
    files::SetRoot(root);
    adppdat::Reset();
    vbdat::Reset();
    vbdat::G().TextStoreFolder = vbdat::kHubTextFolder;
    hollck::Reset();
    ccm::Reset();
    hub_ = std::make_unique<adppd>();
    hub_->Show();
  }
  // Types `t` into the hub's box `box` and ends it with Enter.
  void Enter(int box, const std::string& t) {
    hub_->Text1[box].SetFocus();
    hub_->Text1[box].Type(t);
    hub_->Text1[box].PressKey(forms::vbKeyReturn);
  }

  void MeterFromTheLab(int station, int row, const std::string& code) {
    OpenHub(root_);
    auto enter = [&](int box, const std::string& t) { Enter(box, t); };
    hub_->Label4_Click(row);
    for (int box = 1; box <= 11; ++box) hub_->Text1[box].SetText("");
    enter(1, code);
    enter(2, "COTTON");
    enter(3, "200");
    enter(4, "10");
    enter(5, "20");
    enter(8, "LR-101");
    enter(9, "1");
    enter(10, "LY-102");
    enter(11, "0.5");
    ASSERT_EQ(hub_->SaveBlockLevel, 0);
    hub_->Command1[1].Click();   // 存檔
    hub_->Label4_Click(row);
    int s = station;
    hub_->Label24_Click(s);      // the station's share button
    app_->ClearMessages();
    hub_->Command1[2].Click();   // 計量 1
  }

  fs::path root_;
  std::unique_ptr<forms::HeadlessApp> app_;
  std::unique_ptr<adppd> hub_;
};

}  // namespace

// The stock-solution machines: the job stands in the fixed slot of its cup position, the
// machine's tray list shows it there, each line finds a stock bottle of the machine, and
// station 1 doses it on the simulated machine.
TEST_F(StationRoads, LabRecipeIsDosedByTheStockSolutionMachines) {
 struct Case {
    const char* program;
    int button;
    stockbuild::Build build;
  } cases[] = {{"kelvb", 2, stockbuild::Build::kelvb}, {"kelv", 3, stockbuild::Build::kelv}};
 for (const auto& c : cases) {
  SCOPED_TRACE(c.program);
  MeterFromTheLab(c.button, 2, "ROAD-K");
  std::string pc = c.program;
  for (char& ch : pc) ch = static_cast<char>(ch - 'a' + 'A');
  ASSERT_EQ(hub_->Text1[38].Text(), pc + "\\C");
  for (const auto& m : app_->messages()) ADD_FAILURE() << "hub message: " << m.prompt;
  EXPECT_EQ(hub_->Label12[6].Caption(), "ok");
  hub_.reset();

  files::SetRoot(root_ / "stations" / c.program);
  stockbuild::Set(c.build);
  W901::Reset();
  machinetables::Reset();
  kelvbmain::Reset();
  vbdat::Reset();
  ResetLink();
  ResetMainScreen();
  int16_t count = 0, err = 0;
  W901::JobQueueFile(0, count, 0, 0, 0, err);
  EXPECT_EQ(count, 4608);
  int16_t rec = 3;   // group A, tray 1, position 3
  W901::JobQueueFile(1, rec, 0, 0, 0, err);
  ASSERT_EQ(err, 0);
  const records::JobRecord job = W901::G().Job;
  EXPECT_EQ(text::Trim(job.JobCode()), "ROAD-K");
  for (int k = 1; k <= 2; ++k) {
    std::string type, unit, stored;
    int16_t bottle = 0;
    float conc = 0, quantity = 0;
    W901::LineDispenseAmount(text::Trim(job.ComponentCode(k)), static_cast<float>(text::Val(job.Amount(k))),
                             static_cast<float>(text::Val(job.GoodsWeight())),
                             static_cast<float>(text::Val(job.TotalBath())), type, unit, stored, bottle, conc, quantity);
    EXPECT_GT(bottle, 160) << "line " << k << " has no bottle of the machine";
    EXPECT_GT(quantity, 0.025f) << "line " << k;
  }
  // The machine on its simulated controller: station 1 takes the tray and doses every job.
  controllersim::Simulator sim([this] { return app_->NowMs() / 1000.0; });
  controllersim::StockModel::Settings settings;
  for (int t = 0; t < 2; ++t)
    for (int i = 0; i < 10; ++i) {
      settings.seats[static_cast<size_t>(t)][static_cast<size_t>(i)] = 1000 * (i + 1);
      settings.vessels[static_cast<size_t>(t)][static_cast<size_t>(i)] = 600;
    }
  controllersim::StockModel model(sim, settings);
  sim.SetModel(&model);
  serial::Plug(1, std::make_shared<controllersim::SimDevice>(sim));
  auto runUntil = [&](const std::function<bool()>& pred, double ms) {
    for (double t = 0; t < ms; t += 50) {
      if (pred()) return true;
      app_->Advance(50);
    }
    return pred();
  };
  using machinetables::St;
  using machinetables::Tt;
  QZKELVB& main = MainScreen();
  main.Show();
  EXPECT_EQ(main.Label12[0].Caption(), "K-0001");
  EXPECT_EQ(main.Label12[2].Caption(), "ROAD-K");
  ASSERT_TRUE(runUntil([] { return St(1, 1) == 0 && Tt(1, 1) == 0 && St(2, 1) == 0; }, 60000));
  main.Command1[4].Click();   // TO 1
  EXPECT_EQ(main.Label2[2].Caption(), "ROAD-K");
  const double red = model.Vessel(1, 1), yellow = model.Vessel(1, 2);
  main.Command1[8].Click();   // 計量
  ASSERT_TRUE(runUntil([] { return kelvbmain::G().StationRunFlags[1] == 0; }, 900000));
  for (const auto& m : app_->messages()) ADD_FAILURE() << "kelvb message: " << m.prompt;
  // Bottle 161 gave K-0001's 10 g and the lab's 1 % of 20 g (20 g of the 1 % solution);
  // bottle 162 K-0001's 6 g and the lab's 10 g.
  EXPECT_NEAR(red - model.Vessel(1, 1), 30, 0.08);
  EXPECT_NEAR(yellow - model.Vessel(1, 2), 16, 0.08);
  ResetMainScreen();
  kelvbwindows::Reset();
  ResetLink();
  serial::UnplugAll();
  app_->ClearMessages();
 }
  stockbuild::Set(stockbuild::Build::kelvb);
}

// The weighing station: the job is appended to the queue it lists, behind its own job, and
// its dyes are in the station's master.
TEST_F(StationRoads, LabRecipeReachesTheWeighingStationsQueue) {
  MeterFromTheLab(4, 0, "ROAD-G");
  ASSERT_EQ(hub_->Text1[38].Text(), "GANTL\\C");
  for (const auto& m : app_->messages()) ADD_FAILURE() << "hub message: " << m.prompt;
  hub_.reset();

  files::SetRoot(root_ / "stations" / "gantl");
  gantl::Reset();
  int32_t count = 0;
  a2006dat::JobQueueFile(0, count, 4);
  ASSERT_EQ(count, 2);
  int32_t rec = 2;
  a2006dat::JobQueueFile(1, rec, 0);
  const records::JobRecord job = gantl::G().QueueJob;
  EXPECT_EQ(text::Trim(job.JobCode()), "ROAD-G");
  for (int k = 1; k <= 2; ++k) {
    int16_t found = 0;
    std::string key = a2006dat::LowerAscii(text::PadRight(text::Trim(job.ComponentCode(k)), 12));
    float value = 0;
    ASSERT_TRUE(a2006dat::DyeMasterFile(6, found, key, value));
    EXPECT_GT(found, 0) << "line " << k;
  }

  // The station weighs it on the simulated station with its operator, and the weighed
  // amounts stand in the job, where the station keeps them.
  gantl::ResetLink();
  gantl::ResetMainScreen();
  gantl::ResetWeighDialog();
  gantl::ResetStockScreen();
  gantl::Reset();
  controllersim::Simulator sim([this] { return app_->NowMs() / 1000.0; });
  controllersim::StationModel::Settings settings;
  settings.flow[122] = 400;
  settings.operatorOn = true;
  controllersim::StationModel model(sim, settings);
  serial::Plug(prepare::kGantlControllerPort, std::make_shared<controllersim::SimDevice>(sim));
  QZ06B& s = gantl::MainScreen();
  s.Show();
  app_->Advance(300);
  s.Label14_Click(1);
  ASSERT_EQ(s.Text1[0].Text(), "ROAD-G");
  s.Command1_Click(2);
  bool done = false;
  for (double t = 0; t < 900000 && !done; t += 50) {
    done = s.CycleState == 0;
    if (!done) app_->Advance(50);
  }
  ASSERT_TRUE(done) << "stuck in state " << s.CycleState << " prompt " << s.Label15[3].Caption();
  rec = 2;
  a2006dat::JobQueueFile(1, rec, 0);
  const records::JobRecord& weighed = gantl::G().QueueJob;
  EXPECT_EQ(text::Trim(weighed.JobCode()), "ROAD-G");
  // 1 % and 0.5 % of 20 g of goods: 20 g and 10 g of the 1 % stock solutions.
  EXPECT_NEAR(text::Val(weighed.ActualAmount(1)), 20, 0.2);
  EXPECT_NEAR(text::Val(weighed.ActualAmount(2)), 10, 0.2);
  gantl::ResetStockScreen();
  gantl::ResetWeighDialog();
  gantl::ResetMainScreen();
  gantl::ResetLink();
  serial::UnplugAll();
}

// The robot drips what its own PC's hub saved: from the lab the job is refused in words, the
// labels show it as not sent and nothing is written on the robot's PC.
TEST_F(StationRoads, LabJobToTheRobotIsRefusedWithNothingWritten) {
  const fs::path station = root_ / "stations" / "dorl" / "c";
  std::vector<std::pair<fs::path, uintmax_t>> before;
  for (const auto& e : fs::recursive_directory_iterator(station))
    if (e.is_regular_file()) before.emplace_back(e.path(), e.file_size());
  MeterFromTheLab(5, 0, "ROAD-D");
  ASSERT_EQ(hub_->Text1[38].Text(), "DORL\\C");
  bool said = false;
  for (const auto& m : app_->messages()) said = said || m.prompt.find("the robot reads no job queue") != std::string::npos;
  EXPECT_TRUE(said);
  EXPECT_EQ(hub_->Label12[7].BackColor(), forms::QBColor(12));
  std::vector<std::pair<fs::path, uintmax_t>> after;
  for (const auto& e : fs::recursive_directory_iterator(station))
    if (e.is_regular_file()) after.emplace_back(e.path(), e.file_size());
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
}

// The robot's road: the hub on the robot's PC saves a recipe of the line's dyes into its store,
// and the robot finds it where it reads its trays (the slot order and the recipe store) and
// drips each line from one of its seat bottles.
TEST_F(StationRoads, RecipeSavedByTheRobotsHubIsWhatTheRobotReads) {
  OpenHub(root_ / "stations" / "dorl");
  auto enter = [&](int box, const std::string& t) { Enter(box, t); };
  hub_->Label4_Click(4);   // position 5 of tray A1; the start data fill 1..4
  enter(1, "ROAD-D");
  enter(2, "COTTON");
  enter(3, "200");
  enter(4, "10");
  enter(5, "10");
  enter(7, "3");
  enter(8, "LR-101");
  enter(9, "1");
  enter(10, "LY-102");
  enter(11, "0.5");
  ASSERT_EQ(hub_->SaveBlockLevel, 0);
  hub_->Command1[1].Click();   // 存檔
  for (const auto& m : app_->messages()) ADD_FAILURE() << "hub message: " << m.prompt;
  hub_.reset();

  namespace rp = robot::plsdat;
  rp::Reset();
  int32_t order = 5;
  ASSERT_TRUE(rp::SlotOrderFile(1, order));
  const std::string digits = rp::G().SlotOrder.Order();
  int best = 0, at = 0;
  for (int i = 1; i <= 9; ++i)
    if (digits[static_cast<size_t>(i - 1)] - '0' > best) {
      best = digits[static_cast<size_t>(i - 1)] - '0';
      at = i;
    }
  ASSERT_GT(at, 0) << digits;
  int32_t rec = 9 * 4 + at;
  ASSERT_TRUE(rp::RecipeJobFile(1, rec, 1));
  const records::JobRecord job = rp::G().Job;
  EXPECT_EQ(text::Trim(job.JobCode()), "ROAD-D");
  for (int k = 1; k <= 2; ++k) {
    std::string kind, unit, unitText;
    int16_t bottle = 0;
    float conc = 0, quantity = 0;
    rp::StockBottleChoice(text::Trim(job.ComponentCode(k)), static_cast<float>(text::Val(job.Amount(k))),
                          static_cast<float>(text::Val(job.GoodsWeight())), static_cast<float>(text::Val(job.TotalBath())),
                          kind, unit, unitText, bottle, conc, quantity);
    EXPECT_GE(bottle, 1) << "line " << k;
    EXPECT_LE(bottle, 12) << "line " << k << ": not a seat bottle";
    EXPECT_GT(quantity, 0) << "line " << k;
  }
}
