// A stock-solution machine on a temporary data root: its settings written as the test needs
// them, a headless event loop and the controller simulator with the stock-machine model
// plugged in as COM 1 (in-process, replies after 5 ms of the virtual clock).
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "common/stockfiles/W901.h"
#include "platform/files/files.h"
#include "platform/forms/headless.h"
#include "platform/serial/serial.h"
#include "platform/text/text.h"
#include "stockmachine/PLC09B.h"
#include "stockmachine/machinetables.h"
#include "stockmachine/stockbuild.h"
#include "tools/controllersim/controllersim.h"
#include "tools/controllersim/requests.h"
#include "tools/controllersim/simdevice.h"
#include "tools/controllersim/stockmodel.h"

// Calibration row c: opening times and the grams they gave (falling), shortest time 0.01 s.
inline void WriteCalibrationRow(int16_t c, double gramsPerSecond) {
  auto& cal = W901::G().Calibration;
  const double times[] = {15, 10, 5, 2, 1, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01};
  cal.Fill(1, 208, 0);
  int i = 1;
  for (double t : times) {
    cal.SetTime(i, static_cast<float>(t));
    cal.SetAmount(i, static_cast<float>(t * gramsPerSecond));
    ++i;
  }
  cal.SetAmount(26, 0.01f);
  int16_t r = c;
  ASSERT_TRUE(W901::CalibrationTableFile(2, r));
}

class StockMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() / ("dl_kelvb_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(root_);
    files::SetRoot(root_);
    for (const char* f : {"c:\\roroza", "c:\\VESK09\\data", "c:\\VESKDAT", "c:\\veskexe\\data"}) files::MkDir(f);
    W901::Reset();
    machinetables::Reset();
    ResetLink();
    serial::UnplugAll();
    stockbuild::Set(stockbuild::Build::kelvb);
    app_ = std::make_unique<forms::HeadlessApp>();
    // A lost line is tried again on the test's clock, as everything else of the machine runs.
    serial::SetScheduleClock([this] { return app_ ? app_->NowMs() : 0.0; });
  }
  void TearDown() override {
    stockbuild::Set(stockbuild::Build::kelvb);
    ResetLink();
    serial::UnplugAll();
    serial::SetScheduleClock(nullptr);
    model_.reset();
    sim_.reset();
    app_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  static void Setting(int16_t selector, int16_t record, const std::string& value) {
    W901::G().Setting.SetValue(value);
    int16_t r = record;
    ASSERT_TRUE(W901::SettingFile(2, r, selector));
  }
  static void Position(int16_t selector, int16_t record, int32_t v1, int32_t v2, int32_t v3 = 0, int32_t v4 = 0) {
    auto& p = W901::G().Position;
    p.SetValue(1, v1);
    p.SetValue(2, v2);
    p.SetValue(3, v3);
    p.SetValue(4, v4);
    int16_t r = record;
    ASSERT_TRUE(W901::PositionFile(2, r, selector));
  }
  static void CalibrationRow(int16_t c, double gramsPerSecond) { WriteCalibrationRow(c, gramsPerSecond); }

  // A working machine: 18 axes with ramps and travel limits, four balances settling within
  // 0.02 g over 3 readings, 10 valves, 8 stirrers, seats 1000 steps apart.
  void WorkingMachine(int axes = 18) {
    Setting(33, 1, "1");
    Setting(33, 2, std::to_string(axes));
    Setting(33, 3, "4");
    Setting(33, 4, "0.2");
    Setting(33, 5, "0.9");
    Setting(33, 6, "10");
    Setting(33, 7, "8");
    for (int a = 1; a <= axes; ++a) {
      const int16_t base = static_cast<int16_t>((a - 1) * 10);
      Setting(11, base + 1, "9000");    // maximum speed
      Setting(11, base + 2, "1000");    // start speed
      Setting(11, base + 3, "2000");    // full-speed distance
      Setting(11, base + 4, "10");      // acceleration
      Setting(11, base + 5, "100000");  // travel limit
    }
    for (int b = 1; b <= 4; ++b) {
      const int16_t base = static_cast<int16_t>((b - 1) * 10);
      Setting(22, base + 3, "3");
      Setting(22, base + 6, "0.02");
      Setting(22, base + 7, "1");
      Setting(22, base + 8, "2");
    }
    for (int n = 1; n <= 20; ++n) Setting(44, static_cast<int16_t>(n), std::to_string(1000 * ((n - 1) % 10 + 1)));
    Setting(44, 63, "5000");  // turntable lift heights
    Setting(44, 64, "5000");
    Position(2, 381, 90000, 90000);
  }

  controllersim::Simulator& PlugController(bool model = true) {
    sim_ = std::make_unique<controllersim::Simulator>([this] { return app_->NowMs() / 1000.0; });
    if (model) {
      controllersim::StockModel::Settings s;
      for (int t = 0; t < 2; ++t)
        for (int i = 0; i < 10; ++i) {
          s.seats[static_cast<size_t>(t)][static_cast<size_t>(i)] = 1000 * (i + 1);
          s.vessels[static_cast<size_t>(t)][static_cast<size_t>(i)] = 600;
        }
      if (adjustModel_) adjustModel_(s);
      model_ = std::make_unique<controllersim::StockModel>(*sim_, s);
      sim_->SetModel(model_.get());
    }
    serial::Plug(1, std::make_shared<controllersim::SimDevice>(*sim_));
    return *sim_;
  }

  PLC09B& Start() {
    PLC09B& link = Link();
    link.Load();
    return link;
  }
  // Lets the poll run until pred holds or ms passed; true when it held.
  bool RunUntil(const std::function<bool()>& pred, double ms) {
    for (double t = 0; t < ms; t += 50) {
      if (pred()) return true;
      app_->Advance(50);
    }
    return pred();
  }

  // Items of every "61" frame written at register reg (in order).
  std::vector<std::vector<int32_t>> Writes(int reg) const { return controllersim::WrittenItems(sim_->Requests(), reg); }

  std::filesystem::path root_;
  std::unique_ptr<forms::HeadlessApp> app_;
  std::unique_ptr<controllersim::Simulator> sim_;
  std::unique_ptr<controllersim::StockModel> model_;
  // Changes the simulated machine's settings before PlugController makes it.
  std::function<void(controllersim::StockModel::Settings&)> adjustModel_;
};
