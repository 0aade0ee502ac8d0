// sorbi on a temporary station root: the prepared start data (or settings written by the test),
// a headless event loop with a virtual clock and the controller simulator with the sample-dyeing
// model plugged in as COM 1 (in-process, unpaced).
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/controllerframe.h"
#include "dyeing/sorbi/PLC999.h"
#include "dyeing/sorbi/RD88A.h"
#include "dyeing/sorbi/SORBI.h"
#include "dyeing/sorbi/dq0bb.h"
#include "dyeing/sorbi/op777.h"
#include "dyeing/sorbi/sorbirecords.h"
#include "dyeing/sorbi/sorbitables.h"
#include "platform/files/files.h"
#include "platform/forms/headless.h"
#include "platform/serial/serial.h"
#include "platform/text/text.h"
#include "tools/controllersim/controllersim.h"
#include "tools/controllersim/requests.h"
#include "tools/controllersim/dyeingmodel.h"
#include "tools/controllersim/simdevice.h"

namespace prepare {
bool AddSorbiStartData(std::vector<std::string>& added);
}

class Sorbi : public ::testing::Test {
 protected:
  void SetUp() override { Begin(text::DateTime{2009, 1, 15, 9, 0, 0, 0}); }
  void Begin(const text::DateTime& start) {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() / ("dl_sorbi_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(root_);
    files::SetRoot(root_);
    files::MkDir("c:\\RD09\\data");
    files::MkDir("c:\\RD09\\d12");
    Drop();
    app_ = std::make_unique<forms::HeadlessApp>(start);
  }
  void TearDown() override {
    Drop();
    model_.reset();
    sim_.reset();
    app_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  static void Drop() {
    sorbi::ResetMainScreen();
    sorbi::ResetCoordinateScreen();
    sorbi::ResetLink();
    serial::UnplugAll();
    sorbi::ResetTables();
  }

  static void Prepared() {
    std::vector<std::string> added;
    ASSERT_TRUE(prepare::AddSorbiStartData(added));
  }
  static void Setting(int16_t file, int16_t record, const std::string& value) {
    ASSERT_TRUE(SORBI::PutSetting(file, record, value));
  }

  // Heating program 1: 2 min up to 40, then 2 min up to 45.
  static void FourMinuteProgram() {
    records::HeatingProgramRecord r;
    r.SetMinutes(1, 2);
    r.SetTemperature(1, 40);
    r.SetMinutes(2, 2);
    r.SetTemperature(2, 45);
    sorbi::T().Program = r;
    int16_t mode = 2, record = 1, error = 0;
    op777::HeatingProgramFile(mode, record, error);
    ASSERT_EQ(error, 0);
  }
  // The prepared start data with program 1 (FourMinuteProgram), the model's feeder giving two cups,
  // the main screen through its start-up, and pot 1 called until a carriage serves it (the call is
  // then dropped). Call it through ASSERT_NO_FATAL_FAILURE.
  void PotOneCalled() {
    Prepared();
    Setting(22, 395, "2");
    Setting(22, 396, "0");
    FourMinuteProgram();
    Plug();
    model_->settings().feederCups = 2;
    auto& main = sorbi::MainScreen();
    main.Show();
    ASSERT_TRUE(RunUntil([&] { return main.StartupState == 4; }, 120000));
    auto& t = sorbi::T();
    model_->SetCall(1, 1);
    ASSERT_TRUE(RunUntil([&] { return t.CarriageServedPot[1] == 1; }, 10000));
    model_->SetCall(1, 0);
  }

  controllersim::Simulator& Plug(bool model = true) {
    sim_ = std::make_unique<controllersim::Simulator>([this] { return app_->NowMs() / 1000.0; });
    if (model) {
      model_ = std::make_unique<controllersim::DyeingModel>(*sim_);
      sim_->SetModel(model_.get());
    }
    serial::Plug(1, std::make_shared<controllersim::SimDevice>(*sim_));
    return *sim_;
  }
  // The link form loaded on the simulator (the prepared settings unless the test wrote its own).
  PLC999& Start() {
    PLC999& link = sorbi::Link();
    link.Load();
    return link;
  }
  bool RunUntil(const std::function<bool()>& pred, double ms, double step = 50) {
    for (double t = 0; t < ms; t += step) {
      if (pred()) return true;
      app_->Advance(step);
    }
    return pred();
  }
  // The main screen shown and its start-up run to state 4 (at most 120 s); `seen` gets every
  // start-up state it passed through, the first included.
  bool StartUpSeen(std::vector<int>& seen) {
    auto& main = sorbi::MainScreen();
    main.Show();
    seen = {main.StartupState};
    return RunUntil(
        [&] {
          if (main.StartupState != seen.back()) seen.push_back(main.StartupState);
          return main.StartupState == 4;
        },
        120000);
  }
  // Request frames of a command ("51", "61") at a register.
  std::vector<std::string> Frames(const std::string& command, int reg) const {
    std::vector<std::string> out;
    std::string address;
    controllerframe::plcDDD(reg, address);
    for (const std::string& f : sim_->Requests())
      if (f.size() >= 12 && f.substr(3, 2) == command && f.substr(5, 4) == address) out.push_back(f);
    return out;
  }
  // Items of every "61" frame written at register reg (in order).
  std::vector<std::vector<int32_t>> Writes(int reg) const { return controllersim::WrittenItems(sim_->Requests(), reg); }
  double Timer() const { return text::Timer(); }

  std::filesystem::path root_;
  std::unique_ptr<forms::HeadlessApp> app_;
  std::unique_ptr<controllersim::Simulator> sim_;
  std::unique_ptr<controllersim::DyeingModel> model_;
};
