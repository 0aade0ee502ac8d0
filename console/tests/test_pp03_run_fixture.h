// The dispensing run on the simulated machine: the main screen's cycle on the controller
// simulator with its dispensing model, two fake balances fed from the model's weights, the
// dispensing screen stepping both balances on the virtual clock.
#pragma once
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "console/PP03.h"
#include "console/UUPPA.h"
#include "console/consolefiles.h"
#include "platform/launch/launch.h"
#include "test_pp01_fixture.h"
#include "tools/controllersim/dispensemodel.h"
#include "tools/prepare/readonly.h"

using consoletables::DCT;
using consoletables::MS;
using consoletables::T;

namespace dispensing {

constexpr const char* kStore = "c:\\veskexe\\dAT\\AD001.DAT";
// Amount steps of the bottles' drip calibration (grams), largest first.
constexpr float kSteps[30] = {40.6f, 30,    19.55f, 13.5f, 7.6f,  5.61f, 3.7f,  2.92f, 2.14f, 1.4f,
                              1.2f,  1.01f, 0.82f,  0.63f, 0.55f, 0.48f, 0.4f,  0.37f, 0.33f, 0.29f,
                              0.25f, 0.21f, 0.18f,  0.15f, 0.12f, 0.09f, 0.06f, 0.04f, 0.02f, 0.01f};

struct Dye {
  const char* code;
  int16_t bottle;
  double percent;
};

// Records in the March 2024 history.
inline int32_t HistoryCount() {
  std::string name = "2403";
  int16_t mode = 0;
  int32_t count = 0;
  plsdat::DispenseHistoryFile(mode, count, name);
  return count;
}

inline bool Shown(const forms::HeadlessApp& app, const std::string& part) {
  for (const auto& m : app.messages())
    if (m.prompt.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace dispensing

using dispensing::Dye;
using dispensing::HistoryCount;
using dispensing::Shown;
using dispensing::kStore;
using dispensing::kSteps;

// Reads record `rec` of the month's dispensing history (2403) into plsdat::G().
inline void ReadDispenseHistory(int32_t rec) {
  std::string name = "2403";
  int16_t mode = 1;
  plsdat::DispenseHistoryFile(mode, rec, name);
}

class Dispensing : public Console {
 protected:
  void SetUp() override {
    Console::SetUp();
    PP03shared::Reset();
    files::MkDir("c:\\veskexe\\dAT");
    WorkingMachine();
    Param(2, "2");
    Param(3, "3");
    Param(40, "1122", "0004");       // trays 1, 2 balance 1; 3, 4 balance 2; four trays
    Param(41, "500", "500");
    Param(42, "800", "800");
    Param(33, "300", "300");
    Param(38, "1000");
    Param(39, "0", "0");
    Param(48, "0.9");
    Param(53, "40", "40");
    Param(54, "40", "40");
    Param(56, "1", "1");
    Param(60, "120");
    Param(62, "0.02");
    Param(70, "1");
    Param(32, "60", "-1");            // a card for every dispensed job
    Param(29, "3");
    // Bottles 1..3 near balance 1's end of the rail, 101..103 near balance 2's.
    for (int16_t p : {1, 2, 3}) Position(p, 2000 + 300 * p, 1500, 0, 0);
    for (int16_t p : {101, 102, 103}) Position(p, 0, 0, 9000 - (6000 + 300 * (p - 100)), 1500);
    Position(121, 3500, 1000, 0, 0);
    // Every bottle was used a minute ago: no idle purge.
    for (int16_t p : {1, 2, 3, 101, 102, 103}) consolefiles::WriteLastUseStamp(p, 15, 9 * 3600 - 60);
    Position(125, 0, 0, 3500, 1000);
    for (int p = 1; p <= 120; ++p) T().BottleMapTable[p] = static_cast<int16_t>(p);
    int16_t mode = 2, rec = 1;
    ASSERT_TRUE(plsdat::BottleMapFile(mode, rec));
    for (int p = 1; p <= 120; ++p) T().BottleMapTable[p] = 0;
    DripCalibration();
    DyeMaster({{"D1", 1, 0}, {"D2", 2, 0}, {"D3", 3, 0}, {"E1", 101, 0}, {"E2", 102, 0}, {"E3", 103, 0}});
    // The recipe store the jobs came from (six slots).
    records::JobRecord blank;
    std::string store;
    for (int i = 0; i < 6; ++i) store.append(reinterpret_cast<const char*>(blank.data()), 872);
    ASSERT_TRUE(files::ReplaceAtomic(kStore, store));
    // The card printer as the launcher finds a program of the family (never run: recorded).
    std::filesystem::create_directories(root_ / "bin");
    { std::ofstream(root_ / "bin" / "tresb") << "#!/bin/sh\n"; }
    std::filesystem::permissions(root_ / "bin" / "tresb", std::filesystem::perms::owner_all);
    setenv("DYELAB_BIN", (root_ / "bin").c_str(), 1);
    launch::SetRecorder([this](const launch::Start& s) {
      starts_.push_back(s);
      return true;
    });
    bal1_ = PlugBalance(2);
    bal2_ = PlugBalance(3);
    auto& sim = PlugController(pacedLine_);
    model_ = std::make_unique<controllersim::DispenseModel>(sim);
    for (int16_t p : {1, 2, 3}) model_->SetSpot(p, 1, 2000 + 300 * p, 1500);
    for (int16_t p : {101, 102, 103}) model_->SetSpot(p, 2, 9000 - (6000 + 300 * (p - 100)), 1500);
  }
  void TearDown() override {
    pp03_.reset();
    model_.reset();
    launch::ClearRecorder();
    unsetenv("DYELAB_BIN");
    Console::TearDown();
  }

  void Position(int16_t p, int16_t x1, int16_t y1, int16_t x2, int16_t y2, float tolerance = 0) {
    auto& pos = plsdat::G().Position;
    pos = records::PositionCoordinateRecord{};
    pos.SetX1(x1);
    pos.SetY1(y1);
    pos.SetX2(x2);
    pos.SetY2(y2);
    pos.SetTolerance(tolerance);
    int16_t mode = 2, rec = p;
    ASSERT_TRUE(plsdat::PositionCoordinateFile(mode, rec));
  }
  // Valve times for the model's rates: time = amount / rate.
  void DripCalibration() {
    auto& d = plsdat::G().DripCalibration;
    d = records::DripCalibrationRecord{};
    for (int s = 1; s <= 30; ++s) {
      const float time = kSteps[s - 1] / 0.5f;
      d.SetValue(s, time);
      for (int pipe = 121; pipe <= 128; ++pipe) d.SetValue(61 + 30 * (pipe - 121) + (s - 1), time * 20);
    }
    int16_t mode = 2, rec = 1;
    ASSERT_TRUE(plsdat::DripCalibrationFile(mode, rec));
  }
  void DyeMaster(const std::vector<Dye>& dyes) {
    std::string bytes;
    for (const Dye& d : dyes) {
      records::DyeMasterRecord m;
      m.SetCode(d.code);
      m.SetKind("D");
      m.SetUnit("%");
      m.SetConcentration(1, 1.0f);
      m.SetBottle(1, d.bottle);
      bytes.append(reinterpret_cast<const char*>(m.data()), records::DyeMasterRecord::kLength);
    }
    ASSERT_TRUE(files::ReplaceAtomic(plsdat::DyeMasterPath(), bytes));
  }
  // A job as the hub queues it: three dyes in percent of 10 g goods, 100 g bath.
  void QueueJob(const std::string& code, const std::vector<Dye>& dyes, int storeRecord, const char* bath = "100") {
    records::JobRecord j;
    j.SetJobCode(code);
    j.SetMaterial("COTTON");
    for (size_t i = 0; i < dyes.size(); ++i) {
      const int line = static_cast<int>(i) + 1;
      j.SetComponentCode(line, dyes[i].code);
      j.SetAmount(line, text::Format(dyes[i].percent, "0.0000"));
      j.SetUnitFlag(line, "%");
      j.SetKindFlag(line, "D");
    }
    for (int k = 1; k <= 15; ++k) j.SetActualAmount(k, "0000000000");
    j.SetGoodsWeight("10");
    j.SetTotalBath(bath);
    j.SetLiquorRatio("10");
    j.SetStatus("0000000");
    j.SetTechnician("LAB TEXT");
    j.SetDispatchVersion("1");
    j.SetPath(kStore);
    j.SetReturnRecord(text::Format(storeRecord, "0000000000"));
    std::string bytes;
    files::ReadAll(plsdat::kQueueFile, bytes);
    bytes.append(reinterpret_cast<const char*>(j.data()), 872);
    ASSERT_TRUE(files::ReplaceAtomic(plsdat::kQueueFile, bytes));
  }
  records::JobRecord QueueRecord(int32_t r) {
    int16_t mode = 1, sel = 0;
    plsdat::JobQueueFile(mode, r, sel);
    return plsdat::G().CurrentJob;
  }

  PP03& OpenScreen() {
    Start();
    EXPECT_TRUE(app().WaitUntil([] { return T().HomingStep == 0; }, 60000));
    pp03_ = std::make_unique<PP03>();
    pp03_->Show();
    return *pp03_;
  }
  // The console ends at once: its screens, tables and buffers are gone, the controller and
  // what it runs go on. The balances' and the controller's lines are opened again for the next
  // start; gives the controller's new line.
  std::shared_ptr<controllersim::SimDevice> KillConsole() {
    pp03_.reset();
    form_.reset();
    PP03shared::Reset();
    FreshMemory();
    bal1_ = PlugBalance(2);
    bal2_ = PlugBalance(3);
    auto line = std::make_shared<controllersim::SimDevice>(*sim_, pacedLine_);
    serial::Plug(1, line);
    return line;
  }
  // JOB-1 (0.2 g of dye 1, store record 5) and JOB-2 (0.2 g of dye 2, store record 6) queued, the
  // screen open with job records 1 and 2 in slots 0 and 4, and both trays started.
  PP03& TwoTraysStarted() {
    QueueJob("JOB-1", {{"D1", 1, 0.2}}, 5);
    QueueJob("JOB-2", {{"D2", 2, 0.2}}, 6);
    PP03& f = OpenScreen();
    Slot(0, 1);
    Slot(4, 2);
    f.Label28_Click(0);
    f.Label28_Click(1);
    return f;
  }
  void Slot(int box, int record) {
    pp03_->Text1_GotFocus(box);
    pp03_->Text1[box].SetText(std::to_string(record));
    pp03_->Text1_LostFocus(box);
  }
  // `n` jobs of earlier trays, "OLD-<i>-1", in the March 2024 history as its records 1 to n,
  // with `material` when one is given.
  void EarlierHistory(int n, const char* material = nullptr) {
    for (int i = 1; i <= n; ++i) {
      auto& g = plsdat::G();
      g.History = records::DispenseHistoryRecord{};
      g.History.SetJobCode("OLD-" + std::to_string(i) + "-1");
      if (material) g.History.SetMaterial(material);
      std::string name = "2403";
      int16_t mode = 2;
      int32_t rec = 0;
      plsdat::DispenseHistoryFile(mode, rec, name);
      ASSERT_EQ(rec, i);
    }
  }

  // Lets the machine run: a balance line every 100 ms from the model; cups of `cupGrams` are
  // set on a balance waiting for its cups and taken off when its tray is finished.
  bool Run(double ms, const std::function<bool()>& until, double cupGrams = 30) {
    for (double t = 0; t < ms; t += 100) {
      for (int b = 1; b <= 2; ++b) {
        const float step = pp03_->StepCells[b == 1 ? 1 : 21];
        Operator(b, step);
        if (step == 15 && !cupOn_[b]) {
          model_->Add(b, cupGrams);
          cupOn_[b] = true;
        }
        if (step == 41 && cupOn_[b]) {
          model_->SetWeight(b, 0);
          cupOn_[b] = false;
        }
      }
      bal1_->Feed(Line(model_->Weight(1)));
      bal2_->Feed(Line(model_->Weight(2)));
      app().Advance(100);
      if (until()) return true;
    }
    return false;
  }

  // What else the operator does at balance b at this step (called on every tick of Run).
  virtual void Operator(int /*b*/, float /*step*/) {}

  bool pacedLine_ = false;  // the controller's replies at the line's real speed
  std::unique_ptr<PP03> pp03_;
  std::unique_ptr<controllersim::DispenseModel> model_;
  std::shared_ptr<serial::FakePort> bal1_, bal2_;
  std::vector<launch::Start> starts_;
  std::array<bool, 3> cupOn_{};
};

