// A console on a temporary data root: machine parameters written as the test needs them,
// a headless event loop, the controller simulator plugged in as COM 1 (in-process) and fake
// balances on COM 2 and 3.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "common/vbdat.h"
#include "console/PP01.h"
#include "console/consolescreens.h"
#include "console/consoletables.h"
#include "console/plsdat.h"
#include "platform/files/files.h"
#include "platform/forms/headless.h"
#include "platform/serial/serial.h"
#include "tools/controllersim/controllersim.h"
#include "tools/controllersim/simdevice.h"

class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() / ("dl_cona_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(root_);
    files::SetRoot(root_);
    for (const char* f : {"c:\\roroza", "c:\\ROROZA2", "c:\\veskexe\\data", "c:\\veskexe\\dat", "c:\\veskexe\\vbpp"})
      files::MkDir(f);
    FreshMemory();
    app_ = std::make_unique<forms::HeadlessApp>();
  }
  // The console's tables, buffers and screens as a new start has them, no line open.
  static void FreshMemory() {
    consoletables::Reset();
    consoletables::T().DataSetSelector = 1;
    plsdat::Reset();
    vbdat::Reset();
    consolescreens::Reset();
    serial::UnplugAll();
  }
  void TearDown() override {
    form_.reset();
    consolescreens::Reset();
    serial::UnplugAll();
    app_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  // Machine parameter n := first / second field.
  void Param(int16_t n, const std::string& first, const std::string& second = "") {
    auto& g = plsdat::G();
    g.MachineParameter.SetFirst(first);
    g.MachineParameter.SetSecond(second);
    int16_t mode = 2, rec = n;
    ASSERT_TRUE(plsdat::MachineParameterFile(mode, rec));
  }

  // A working machine: controller on COM 1, two-balance mode, rail clearance, travel limits.
  void WorkingMachine() {
    Param(1, "1");
    Param(63, "2", "2");
    Param(55, "0.98");
    for (int16_t a = 4; a <= 7; ++a) Param(a, "9000");
    // Shut down an hour ago: no idle stirring at the start.
    plsdat::G().LastUse.SetDay(15);
    plsdat::G().LastUse.SetSeconds(8 * 3600);
    int16_t mode = 2, rec = 121;
    ASSERT_TRUE(plsdat::LastUseStampFile(mode, rec));
  }

  // paced: replies come at the speed of the line the console opens (on the virtual clock).
  controllersim::Simulator& PlugController(bool paced = false) {
    sim_ = std::make_unique<controllersim::Simulator>([this] { return app_->NowMs() / 1000.0; });
    serial::Plug(1, std::make_shared<controllersim::SimDevice>(*sim_, paced));
    return *sim_;
  }
  std::shared_ptr<serial::FakePort> PlugBalance(int port) {
    auto fake = std::make_shared<serial::FakePort>();
    serial::Plug(port, fake);
    return fake;
  }

  // Makes the main screen and shows it (load, then the first activation).
  PP01& Start() {
    form_ = std::make_unique<PP01>();
    form_->screens.show = [this](const char* name) { shown_.push_back(name); };
    form_->Show();
    return *form_;
  }

  // The console's line of a balance: 17 characters with the weight from column 4.
  static std::string Line(double grams) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "ST,%9.2f g \r\n", grams);
    return buf;
  }

  forms::HeadlessApp& app() { return *app_; }

  std::filesystem::path root_;
  std::unique_ptr<forms::HeadlessApp> app_;
  std::unique_ptr<controllersim::Simulator> sim_;
  std::unique_ptr<PP01> form_;
  std::vector<std::string> shown_;
};
