// The road of one dispensing job on a freshly prepared data root, with nothing written by the
// test but what an operator types: the hub's main screen takes a recipe, saves it and meters it
// with 計量 1 into the local queue; the console dispenses it on the simulated machine; the
// history holds it; the card printer makes a card PDF whose text shows the job code.
//
// The controller simulator runs in-process on the virtual clock, unpaced; DYELAB_ROAD_PACED=1
// makes it answer after a 19200-baud reply's wire time instead, as the real line would.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/cardprint/cardfiles.h"
#include "common/cardprint/tres.h"
#include "common/records/machineparam.h"
#include "common/records/stocksolution.h"
#include "common/vbdat.h"
#include "console/PP01.h"
#include "console/PP03.h"
#include "console/consolescreens.h"
#include "console/consoletables.h"
#include "console/plsdat.h"
#include "hub/adppd.h"
#include "hub/adppd_services.h"
#include "hub/adppdat.h"
#include "hub/ccm.h"
#include "hub/tresbb.h"
#include "platform/files/files.h"
#include "platform/forms/headless.h"
#include "platform/launch/launch.h"
#include "platform/print/print.h"
#include "platform/serial/serial.h"
#include "platform/text/text.h"
#include "tools/controllersim/controllersim.h"
#include "tools/controllersim/dispensemodel.h"
#include "tools/controllersim/simdevice.h"
#include "tools/prepare/prepare.h"

namespace fs = std::filesystem;

namespace {

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// The prepared machine: where the bottles stand (position table) and where the cups go on.
void LoadSpots(controllersim::DispenseModel& model) {
  std::string bytes;
  files::ReadAll(prepare::kPositionPath, bytes);
  records::PositionCoordinateRecord r;
  for (int n = 1; n <= prepare::kBottlePositions && static_cast<size_t>(n) * r.kLength <= bytes.size(); ++n) {
    std::copy_n(reinterpret_cast<const uint8_t*>(bytes.data()) + (n - 1) * r.kLength, r.kLength, r.data());
    if (r.X1() > 0) model.SetSpot(n, 1, r.X1(), r.Y1());
    if (r.X2() > 0) model.SetSpot(n, 2, r.X2(), r.Y2());
  }
}

double MachineParameterFirst(int n) {
  std::string bytes;
  files::ReadAll(prepare::kMachineParameterPath, bytes);
  records::MachineParameterRecord r;
  if (static_cast<size_t>(n) * r.kLength > bytes.size()) return 0;
  std::copy_n(reinterpret_cast<const uint8_t*>(bytes.data()) + (n - 1) * r.kLength, r.kLength, r.data());
  return text::Val(r.First());
}

}  // namespace

class Road : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("dl_road_" + std::to_string(rd()) + std::to_string(rd()));
    const char* src = std::getenv("DYELAB_SOURCE");
    prepare::Result r;
    ASSERT_TRUE(prepare::Prepare(root_, fs::path(src ? src : ".") / "catalog", r));
    files::SetRoot(root_);
    print::ResetPrinter();
    serial::UnplugAll();
    // The family's programs are found where the build put them (as ctest says).
    if (!std::getenv("DYELAB_BIN")) setenv("DYELAB_BIN", DYELAB_BIN_DIR, 1);
    launch::SetRecorder([this](const launch::Start& s) {
      starts_.push_back(s);
      return true;
    });
    app_ = std::make_unique<forms::HeadlessApp>(text::DateTime{2024, 3, 15, 9, 0, 0, 0});
  }
  void TearDown() override {
    consolescreens::Reset();
    serial::UnplugAll();
    launch::ClearRecorder();
    app_.reset();
    // DYELAB_KEEP_ROOT=1 keeps the data root to look at (its path is printed).
    if (const char* keep = std::getenv("DYELAB_KEEP_ROOT"); keep && *keep == '1') {
      std::fprintf(stderr, "data root kept: %s\n", root_.c_str());
      return;
    }
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path root_;
  std::unique_ptr<forms::HeadlessApp> app_;
  std::vector<launch::Start> starts_;
};

TEST_F(Road, RecipeTypedInTheHubIsDispensedRecordedAndPrintedOnACard) {
  // --- the hub -------------------------------------------------------------------------------
  adppdat::Reset();
  vbdat::Reset();
  vbdat::G().TextStoreFolder = vbdat::kHubTextFolder;
  hollck::Reset();
  ccm::Reset();
  serial::Plug(prepare::kHubBalancePort, std::make_shared<serial::FakePort>());
  {
    auto hub = std::make_unique<adppd>();
    hub->Show();
    auto enter = [&](int box, const std::string& t) {
      hub->Text1[box].SetFocus();
      hub->Text1[box].Type(t);
      hub->Text1[box].PressKey(forms::vbKeyReturn);
    };
    enter(1, "ROAD-1");
    enter(2, "COTTON");
    enter(3, "200");
    enter(4, "10");
    enter(5, "10");
    enter(8, "LR-101");
    enter(9, "1");
    enter(10, "LY-102");
    enter(11, "0.5");
    ASSERT_EQ(hub->SaveBlockLevel, 0) << "the recipe must be savable";
    ASSERT_TRUE(hub->Command1[1].Enabled());
    hub->Command1[1].Click();   // 存檔
    ASSERT_EQ(hub->Label5[0].Caption(), "ROAD-1");
    hub->Label4_Click(0);
    hub->Command1[2].Click();   // 計量 1
    EXPECT_EQ(hub->Label12[6].BackColor(), forms::QBColor(9));
    std::string queue;
    ASSERT_TRUE(files::ReadAll("c:\\ROROZA\\AD000.DAT", queue));
    ASSERT_EQ(queue.size(), 872u) << "one job in the console's queue";
    EXPECT_EQ(queue.substr(0, 6), "ROAD-1");
    for (const auto& m : app_->messages()) ADD_FAILURE() << "hub message: " << m.prompt;
  }
  app_->ClearMessages();

  // --- the console on the simulated machine ---------------------------------------------------
  vbdat::Reset();
  consoletables::Reset();
  plsdat::Reset();
  consolescreens::Reset();
  PP03shared::Reset();
  controllersim::Options options;
  if (const char* paced = std::getenv("DYELAB_ROAD_PACED"); paced && *paced == '1')
    options.replyDelay = 40 * 10 / 19200.0;   // a 40-character reply at 19200 baud
  controllersim::Simulator sim([this] { return app_->NowMs() / 1000.0; }, options);
  serial::Plug(static_cast<int>(MachineParameterFirst(1)), std::make_shared<controllersim::SimDevice>(sim));
  controllersim::DispenseModel model(sim);
  model.standardBottle = true;   // the drip valves of the machine the start data is prepared for
  LoadSpots(model);
  std::array<std::shared_ptr<serial::FakePort>, 3> balance{};
  for (int b = 1; b <= 2; ++b) {
    balance[b] = std::make_shared<serial::FakePort>();
    serial::Plug(static_cast<int>(MachineParameterFirst(1 + b)), balance[b]);
  }
  auto line = [](double grams) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "ST,%9.2f g \r\n", grams);
    return std::string(buf);
  };
  // The operator puts a cup on a balance that waits for it and takes it off when its tray is
  // done (the trays stand at Y = machine parameter 33).
  for (int b = 1; b <= 2; ++b) model.SetCupPlace(b, MachineParameterFirst(33));
  auto tick = [&](double ms) {
    for (double t = 0; t < ms; t += 100) {
      model.Tend(app_->NowMs() / 1000.0);
      for (int b = 1; b <= 2; ++b) balance[b]->Feed(line(model.Weight(b)));
      app_->Advance(100);
    }
  };
  auto console = std::make_unique<PP01>();
  console->Show();
  ASSERT_TRUE(app_->WaitUntil([] { return consoletables::T().HomingStep == 0; }, 120000)) << "homing";
  console->Command3_Click(3);   // the dispensing screen
  auto* screen = dynamic_cast<PP03*>(consolescreens::Find("PP03"));
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(screen->Visible());
  screen->Text1[0].SetFocus();
  screen->Text1[0].Type("1");
  screen->Text1[0].PressKey(forms::vbKeyReturn);
  ASSERT_EQ(consoletables::T().QueueSlotRecords[0], 1);
  screen->Label28_Click(0);
  ASSERT_EQ(screen->Label28[0].Caption(), "ON");
  screen->Command3_Click(0);   // 計量
  bool done = false;
  for (int i = 0; i < 6000 && !done; ++i) {
    tick(100);
    done = screen->StepCells[1] == 5 && screen->Label28[0].Caption() == "OK" && model.Weight(1) < 1;
  }
  ASSERT_TRUE(done) << "step " << screen->StepCells[1] << " tray " << screen->Label28[0].Caption();
  ASSERT_TRUE(screen->Command3[1].Enabled());
  screen->Command3_Click(1);   // End: the cards still to print are handed over
  for (const auto& m : app_->messages()) ADD_FAILURE() << "console message: " << m.prompt;

  // --- the history holds it -------------------------------------------------------------------
  std::string name = "2403";
  int16_t mode = 0;
  int32_t count = 0;
  plsdat::DispenseHistoryFile(mode, count, name);
  ASSERT_EQ(count, 1);
  mode = 1;
  int32_t rec = 1;
  plsdat::DispenseHistoryFile(mode, rec, name);
  const auto& hist = plsdat::G().History;
  EXPECT_EQ(text::Trim(hist.JobCode()), "ROAD-1-1");
  EXPECT_EQ(text::Trim(hist.Material()), "COTTON");
  // 1 % and 0.5 % of 10 g goods from the 1 % stock solutions: 10 g and 5 g weighed in.
  EXPECT_EQ(text::Trim(hist.ComponentCode(1)), "LR-101");
  EXPECT_NEAR(text::Val(hist.Amount(1)), 1.0, 0.01);
  EXPECT_NEAR(plsdat::G().HistoryWeights.Weighed(1) / 100.0, 10.0, 0.1);
  EXPECT_EQ(text::Trim(hist.ComponentCode(2)), "LY-102");
  EXPECT_NEAR(text::Val(hist.Amount(2)), 0.5, 0.005);
  EXPECT_NEAR(plsdat::G().HistoryWeights.Weighed(2) / 100.0, 5.0, 0.1);

  // --- the history browser ------------------------------------------------------------------
  // The hub's history window copies today's history from where the console keeps it (its
  // installation setting on a prepared root) into the folder the browser reads.
  vbdat::Reset();
  vbdat::G().TextStoreFolder = vbdat::kHubTextFolder;
  {
    tresbb copy;
    copy.Show();
    EXPECT_EQ(copy.Text1[3].Text(), "\\\\STATION1\\C\\ROROZA2\\");
    copy.Label1_Click(7);   // one month, copy enabled
    copy.Command1_Click(1);
    EXPECT_EQ(copy.Label17[7].BackColor(), forms::QBColor(10)) << "the month's copy failed";
    copy.Command1_Click(4);
  }
  // The browser reads its history from c:\QZ07EXE\DATM (A files) with the companions in
  // c:\ROROZA2: a search for the job finds its record there, with what was weighed.
  std::string browsed;
  ASSERT_TRUE(files::ReadAll("c:\\QZ07EXE\\DATM\\A2403.dat", browsed));
  ASSERT_EQ(browsed.size(), 640u);
  EXPECT_EQ(text::Trim(browsed.substr(0, 30)), "ROAD-1-1");
  mode = 1;
  rec = 1;
  plsdat::DispenseHistoryFile(mode, rec, name);
  EXPECT_NEAR(plsdat::G().HistoryWeights.Weighed(1) / 100.0, 10.0, 0.1) << "the companions stay the console's";
  for (const auto& m : app_->messages()) ADD_FAILURE() << "message: " << m.prompt;

  // --- the card printer ---------------------------------------------------------------------
  ASSERT_FALSE(starts_.empty()) << "no card printer was started";
  const launch::Start card = starts_.back();
  EXPECT_NE(card.program.find("tresb"), std::string::npos);
  console.reset();
  consolescreens::Reset();
  vbdat::Reset();
  cardprint::plsdat::Reset();
  std::string args;
  for (const auto& a : card.args) args += (args.empty() ? "" : " ") + a;
  {
    tres printer(tres::Build::CardPrinter);
    printer.CommandLine = args;
    printer.Load();
  }
  std::vector<fs::path> pdfs;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(root_ / "print", ec))
    if (e.path().extension() == ".pdf") pdfs.push_back(e.path());
  ASSERT_EQ(pdfs.size(), 1u) << "cards of " << args;
  const std::string textOfCard = Output("pdftotext -layout '" + pdfs[0].string() + "' - 2>/dev/null");
  EXPECT_NE(textOfCard.find("ROAD-1"), std::string::npos) << textOfCard;
  EXPECT_NE(textOfCard.find("LR-101"), std::string::npos) << textOfCard;
  EXPECT_NE(textOfCard.find("COTTON"), std::string::npos) << textOfCard;
}
