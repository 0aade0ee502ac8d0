// A stock-solution station on a temporary data root: the console in machine mode 9 with the
// controller simulator on COM 1 and balance 1 on a fake port fed by a model of the cup, into
// which the water pipes 126 to 128 pour at fixed rates while the simulator holds them open.
#pragma once
#include "test_pp01_fixture.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "console/pp10.h"
#include "console/pp10b.h"
#include "console/pp10c.h"
#include "console/pp10print.h"
#include "platform/files/files.h"
#include "platform/print/canvas.h"

// What lies on balance 1: the cup, the powder and the water the pipes delivered.
struct CupModel {
  double weight = 0;
  double rate[129] = {};   // grams per second of an open valve
  bool stable = true;
  int unstableTick = 0;
  void Flow(int valve, double seconds) {
    if (valve >= 0 && valve <= 128) weight += rate[valve] * seconds;
  }
  std::string Line() {
    double w = weight;
    if (!stable) w += (++unstableTick % 2 == 0) ? 0.05 : -0.05;
    char buf[32];
    std::snprintf(buf, sizeof buf, "ST,%9.2f g \r\n", w);
    return buf;
  }
};

// A printer that keeps each finished document.
struct RecordingPrinter : print::Canvas {
  std::vector<std::vector<print::Op>> documents;
  void EndDoc() override {
    documents.push_back(ops);
    print::Canvas::EndDoc();
  }
};

class StockStation : public Console {
 protected:
  static constexpr double kBigPipeRate = 100;   // g/s of pipes 127 and 128
  static constexpr double kSmallPipeRate = 5;   // g/s of pipe 126

  void SetUp() override {
    Console::SetUp();
    pp10print::SetPrinter(&printer_);
  }
  void TearDown() override {
    pp10print::SetPrinter(nullptr);
    screen_.reset();
    Console::TearDown();
  }

  // Machine mode 9, one balance on COM 2, pipe factors, base water, HAC tolerance, alarms.
  void StockParameters(const std::string& baseWaterSeconds = "1") {
    Param(1, "1");
    Param(2, "2");
    Param(63, "9", "1");
    Param(67, "0.96", "0.9");
    Param(86, baseWaterSeconds);
    Param(85, "5");
    Param(52, "2", "5");
    Param(20, "20");
    // Drip calibration: 30 steps of 30 s down to 1 s; each pipe delivers at its rate.
    auto& cal = plsdat::G().DripCalibration;
    cal = records::DripCalibrationRecord();
    for (int s = 1; s <= 30; ++s) {
      const float t = static_cast<float>(31 - s);
      cal.SetValue(s, t);
      for (int pipe = 126; pipe <= 128; ++pipe)
        cal.SetValue(30 * (pipe - 120) + 30 + s, static_cast<float>(t * (pipe == 126 ? kSmallPipeRate : kBigPipeRate)));
    }
    int16_t mode = 2, rec = 1;
    ASSERT_TRUE(plsdat::DripCalibrationFile(mode, rec));
  }

  // Dye-master record n of data set 1: code, stock slot 1 (concentration, bottle), validity, HAC.
  static void Master(int n, const std::string& code, float concentration, int16_t bottle,
                     const std::string& validity, const std::string& hac = "") {
    records::DyeMasterRecord m;
    m.SetCode(code);
    m.SetConcentration(1, concentration);
    m.SetBottle(1, bottle);
    m.SetValidity(validity);
    m.SetHac(hac);
    files::RecordFile f("c:\\veskexe\\data\\vesk50.80", records::DyeMasterRecord::kLength);
    ASSERT_TRUE(f.Write(n, m.data(), nullptr));
  }

  // Stock record of a bottle in the selected data set.
  static void Stock(int16_t bottle, float mother, float preparation, const std::string& stamp) {
    auto& r = plsdat::G().StockSolution;
    r = records::StockSolutionRecord();
    r.SetEntry1(1000);
    r.SetEntry2(mother);
    r.SetEntry3(preparation);
    r.SetEntry4(50);
    r.SetStamp(stamp);
    int16_t mode = 2, rec = bottle;
    float age = 0;
    ASSERT_TRUE(plsdat::StockSolutionFile(mode, rec, age));
  }

  static records::StockSolutionRecord ReadStock(int16_t bottle) {
    int16_t mode = 1, rec = bottle;
    float age = 0;
    plsdat::StockSolutionFile(mode, rec, age);
    return plsdat::G().StockSolution;
  }

  // Catalogue record of the console's text set.
  static void Text(int16_t record, const std::string& s) {
    auto& vb = vbdat::G();
    vb.CurrentMessage = records::MessageRecord();
    vb.CurrentMessage.SetText80(s);
    int16_t mode = 2, rec = record, set = 2;
    ASSERT_TRUE(vbdat::TextStoreFile(mode, rec, set));
    vb.TextStoreSet = 2;
  }

  // The console running with the controller and the cup model on balance 1.
  void StartStation() {
    auto& sim = PlugController();
    for (int p = 126; p <= 128; ++p) cup_.rate[p] = p == 126 ? kSmallPipeRate : kBigPipeRate;
    sim.SetFlowHook([this](int valve, double seconds) { cup_.Flow(valve, seconds); });
    balance_ = PlugBalance(2);
    Start();
  }

  // Lets ms pass with a balance line every 100 ms; stops early when `until` holds.
  bool Run(double ms, const std::function<bool()>& until = nullptr) {
    for (double t = 0; t < ms; t += 100) {
      sim_->Advance();
      balance_->Feed(cup_.Line());
      app().Advance(100);
      if (until && until()) return true;
    }
    return !until;
  }

  pp10& OpenScreen() {
    screen_ = std::make_unique<pp10>();
    screen_->Show();
    return *screen_;
  }

  CupModel cup_;
  std::shared_ptr<serial::FakePort> balance_;
  std::unique_ptr<pp10> screen_;
  RecordingPrinter printer_;
};

// Texts printed on a canvas, with their position.
struct Printed {
  double x, y;
  std::string text;
};
inline std::vector<std::vector<Printed>> PrintedPages(const std::vector<print::Op>& ops) {
  std::vector<std::vector<Printed>> pages(1);
  for (const auto& op : ops) {
    if (op.kind == print::OpKind::NewPage) pages.emplace_back();
    if (op.kind == print::OpKind::Print) pages.back().push_back({op.state.currentX, op.state.currentY, op.text});
  }
  return pages;
}
