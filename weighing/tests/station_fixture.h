// A weighing station on a temporary data root: its settings as the test writes them, a
// headless event loop and the controller simulator with the station model plugged in as COM 3
// (in-process, on the virtual clock).
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "common/controllerframe.h"
#include "platform/files/files.h"
#include "platform/forms/headless.h"
#include "platform/serial/serial.h"
#include "platform/text/text.h"
#include "tools/controllersim/controllersim.h"
#include "tools/controllersim/requests.h"
#include "tools/controllersim/simdevice.h"
#include "tools/controllersim/stationmodel.h"
#include "tools/prepare/prepare.h"
#include "tools/prepare/stations.h"
#include "weighing/QZ06B.h"
#include "weighing/TTBB01.h"
#include "weighing/TTBB02.h"
#include "weighing/GANTLA.h"
#include "weighing/a2006dat.h"
#include "weighing/gantltables.h"

using namespace gantl;  // the station's forms and their accessors

// A job as the hub appends it to the station's queue: amounts of "0000.00000", actual amounts
// zero, goods 10 g at 1:10 in a 100 ml bath.
inline records::JobRecord HubJob() {
  records::JobRecord j;
  j.SetJobCode("G-0001");
  j.SetMaterial("COTTON");
  const char* codes[3] = {"LR-101", "LN-105", "AS-201"};
  const double amounts[3] = {1, 0.5, 2};
  for (int m = 1; m <= 15; ++m) {
    if (m <= 3) j.SetComponentCode(m, codes[m - 1]);
    j.SetAmount(m, text::Format(m <= 3 ? amounts[m - 1] : 0, "0000.00000"));
    j.SetActualAmount(m, "0000000000");
  }
  j.SetVolume("150");
  j.SetLiquorRatio("10");
  j.SetGoodsWeight("10");
  j.SetTotalBath("100");
  j.SetCrLf();
  return j;
}

class Station : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() / ("dl_gantl_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(root_);
    files::SetRoot(root_);
    for (const char* f : {"c:\\roroza", "c:\\veskexe\\data"}) files::MkDir(f);
    gantl::Reset();
    ResetLink();
    serial::UnplugAll();
    app_ = std::make_unique<forms::HeadlessApp>();
    // A lost line is tried again on the test's clock, as everything else of the machine runs.
    serial::SetScheduleClock([this] { return app_ ? app_->NowMs() : 0.0; });
  }
  void TearDown() override {
    ResetLink();
    serial::UnplugAll();
    serial::SetScheduleClock(nullptr);
    model_.reset();
    sim_.reset();
    app_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  // Record 101: port 3, stirring 7/7, carriage rows 1000 steps apart (row 16 at 500), positioner
  // station 1, every row dosed by the station, outlets calibrated to the reference flow.
  static void WriteSettings(int port = 3) {
    auto& s = gantl::G().StationSettings;
    s = records::WeighingStationSettingRecord{};
    for (int k = 1; k <= 15; ++k) s.SetSingle(k, static_cast<float>(1000 * k));
    s.SetSingle(16, 500);
    for (int k = 1; k <= 16; ++k) {
      s.SetInteger(k, 1);
      s.SetFlag(k, "A");
    }
    for (int k = 17; k <= 21; ++k) s.SetSingle(k, 40.6f);
    s.SetSingle(19, 400);
    s.SetSingle(22, static_cast<float>(port));
    s.SetSingle(23, 7);
    s.SetSingle(24, 7);
    s.SetNote("");
    int16_t r = 101;
    ASSERT_TRUE(a2006dat::SettingsFile(2, r));
  }

  controllersim::StationModel& PlugController(int port = 3) {
    sim_ = std::make_unique<controllersim::Simulator>([this] { return app_->NowMs() / 1000.0; });
    controllersim::StationModel::Settings s;
    s.flow[122] = 400;
    model_ = std::make_unique<controllersim::StationModel>(*sim_, s);
    serial::Plug(port, std::make_shared<controllersim::SimDevice>(*sim_));
    return *model_;
  }

  GANTLA& StartLink() {
    GANTLA& link = Link();
    link.Load();
    return link;
  }

  bool RunUntil(const std::function<bool()>& pred, double ms) {
    for (double t = 0; t < ms; t += 30) {
      if (pred()) return true;
      app_->Advance(30);
    }
    return pred();
  }

  // Items of every "61" frame written at register reg (in order).
  std::vector<std::vector<int32_t>> Writes(int reg) const { return controllersim::WrittenItems(sim_->Requests(), reg); }

  std::filesystem::path root_;
  std::unique_ptr<forms::HeadlessApp> app_;
  std::unique_ptr<controllersim::Simulator> sim_;
  std::unique_ptr<controllersim::StationModel> model_;
};

// The station with the hub's job in its queue: the weighing tables' start data, the simulated
// station with its operator (outlet 122 at 400 g/min) plugged in by PlugStation(), every screen
// closed before and after.
class QueuedJobStation : public Station {
 protected:
  void SetUp() override {
    Station::SetUp();
    CloseAll();
    std::vector<std::string> added;
    ASSERT_TRUE(prepare::AddGantlStartData(added));
    settings_.flow[122] = 400;
    settings_.operatorOn = true;
    PlugStation();
    // The hub's job: 10 g pulsed at position 1, 5 g by hand at position 5, 1 g at position 9.
    const records::JobRecord j = HubJob();
    ASSERT_TRUE(files::RecordFile(a2006dat::kQueueFile, 872).Write(1, j.data()));
  }
  void TearDown() override {
    CloseAll();
    Station::TearDown();
  }
  // The simulated station on `settings_`, at the station's controller port.
  virtual void PlugStation() {
    sim_ = std::make_unique<controllersim::Simulator>([this] { return app_->NowMs() / 1000.0; });
    model_ = std::make_unique<controllersim::StationModel>(*sim_, settings_);
    serial::Plug(prepare::kGantlControllerPort, std::make_shared<controllersim::SimDevice>(*sim_));
  }
  static void CloseAll() {
    ResetStockScreen();
    ResetWeighDialog();
    ResetMainScreen();
    ResetLink();
  }
  // The main screen shown, the job taken from the queue.
  QZ06B& OpenJob() {
    QZ06B& s = MainScreen();
    s.Show();
    app_->Advance(300);
    s.Label14_Click(0);
    return s;
  }
  controllersim::StationModel::Settings settings_;
};
