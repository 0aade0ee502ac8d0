// A production machine on a temporary data root: the module state reset, a headless event loop
// and, when a test asks, the controller simulator with the production machine's model plugged
// in as COM 1 (in-process, replies 5 ms after a request on the virtual clock).
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/controllerframe.h"
#include "common/vbdat.h"
#include "platform/files/files.h"
#include "platform/forms/headless.h"
#include "platform/serial/serial.h"
#include "platform/text/text.h"
#include "production/ADCC.h"
#include "production/DRAW3.h"
#include "production/PLCINPUT.h"
#include "production/QZAD5X2.h"
#include "production/QZQZ.h"
#include "production/newpp.h"
#include "production/noyes.h"
#include "production/prodnotice.h"
#include "production/prodtables.h"
#include "tools/controllersim/controllersim.h"
#include "tools/controllersim/requests.h"
#include "tools/controllersim/productionmodel.h"
#include "tools/controllersim/simdevice.h"

// Runs `what` once from inside a pass of the machine cycle, as a click that the window system
// hands over while the pass waits for the controller's reply; with `held`, from inside a pass
// that runs under a box.
struct InsidePass : forms::Form {
  forms::Timer Timer1{this, "Timer1"};
  InsidePass(PLCINPUT& link, std::function<void()> what, bool held = false) : Form("InsidePass") {
    Timer1.OnTimer([this, &link, what, held] {
      if (held ? link.HeldDepth() == 0 : !link.PassRunning()) return;
      Timer1.SetInterval(0);
      what();
    });
    Load();
    Timer1.SetInterval(1);
  }
};

class Production : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() / ("dl_lundr_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(root_);
    files::SetRoot(root_);
    ResetAll();
    app_ = std::make_unique<forms::HeadlessApp>(text::DateTime{2024, 3, 15, 9, 0, 0, 0});
    files::MkDir("D:\\QZ2013\\vbpp");
    vbdat::G().TextStoreFolder = "D:\\QZ2013\\vbpp\\";
  }
  void TearDown() override {
    ResetAll();
    model_.reset();
    sim_.reset();
    app_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  static void ResetAll() {
    lundr::ResetMainScreen();
    lundr::ResetLink();
    noyesbox::Reset();
    notice::Reset();
    serial::UnplugAll();
    prodtables::Reset();
    QZQZ::Reset();
    ADCC::Reset();
    newpp::Reset();
    DRAW3::Reset();
    vbdat::Reset();
  }

  // What a killed program held in memory in the tables, the job and queue files' rows and the boxes
  // it had open; its files and the machine stay.
  static void ForgetProgramMemory() {
    noyesbox::Reset();
    notice::Reset();
    prodtables::Reset();
    QZQZ::Reset();
    ADCC::Reset();
    newpp::Reset();
    DRAW3::Reset();
  }

  static void Store(int16_t store, int16_t row, const std::string& text) { ASSERT_TRUE(QZQZ::PutStoreText(store, row, text)); }

  // A machine that the cycle can run: five balances, seven axes with speeds and travel.
  static void WorkingMachine(int port = 1) {
    Store(44, 1, std::to_string(port));
    Store(44, 6, "5");
    Store(44, 8, "1");
    AxesWithTravel(7);
  }
  // Axes 1..axes with speeds and travel (store 11, ten rows an axis).
  static void AxesWithTravel(int axes) {
    for (int k = 1; k <= axes; ++k) {
      const int16_t base = static_cast<int16_t>((k - 1) * 10);
      Store(11, base + 1, "3000");
      Store(11, base + 2, "500");
      Store(11, base + 4, "10");
      Store(11, base + 5, "20000");
    }
  }

  controllersim::Simulator& PlugController(int port = 1, controllersim::ProductionModel::Settings settings = {}) {
    sim_ = std::make_unique<controllersim::Simulator>([this] { return app_->NowMs() / 1000.0; });
    model_ = std::make_unique<controllersim::ProductionModel>(*sim_, settings);
    sim_->SetModel(model_.get());
    serial::Plug(port, std::make_shared<controllersim::SimDevice>(*sim_));
    return *sim_;
  }

  PLCINPUT& Start() {
    PLCINPUT& link = lundr::Link();
    link.Load();
    return link;
  }

  // Values of every "61" frame written at register reg, 16-bit items, in order.
  std::vector<std::vector<int32_t>> Writes(int reg) const { return controllersim::WrittenItems(sim_->Requests(), reg, 2); }

  std::filesystem::path root_;
  std::unique_ptr<forms::HeadlessApp> app_;
  std::unique_ptr<controllersim::Simulator> sim_;
  std::unique_ptr<controllersim::ProductionModel> model_;
};
