// mabbo: the valve calibration tool on the simulated valve bench, and its name table.
#include "platform/qtview/qtview.h"
#include "platform/serial/serial.h"
#include "service/mabbo/adppdat.h"
#include "service/mabbo/krrr1.h"
#include "service/mabbo/mabbo2.h"
#include "tools/controllersim/controllersim.h"
#include "tools/controllersim/valvemodel.h"
#include "tools/screens/screens.h"

namespace screens {

// Builds the entry for the valve calibration tool, whose set-up ties one simulated bench to two
// serial ports before either form is made. Each opener makes its own form in the session.
Program ValveCalibrationScreens() {
  Program p;
  p.name = "mabbo";
  p.setUp = [](Session& s) {
    adppdat::Reset();
    serial::UnplugAll();
    auto& app = s.app();
    // One clock, in seconds of application time, drives both the simulator and the bench, so their
    // timings agree.
    auto clock = [&app] { return app.NowMs() / 1000.0; };
    auto& sim = s.Make<controllersim::Simulator>(clock);
    auto& bench = s.Make<controllersim::ValveBench>(sim, clock);
    bench.SetWeight(50);
    // Controller and balance come from the same bench, which has its weight set before either is
    // plugged in.
    serial::Plug(1, bench.Controller());
    serial::Plug(2, bench.Balance());
    s.AtEnd([] { serial::UnplugAll(); });
  };
  p.screens.push_back({"mabbo2", [](Session& s) -> forms::Form* {
                         auto& f = s.Make<mabbo2>();
                         f.Show();
                         return &f;
                       }});
  p.screens.push_back({"krrr1", [](Session& s) -> forms::Form* {
                         auto& f = s.Make<krrr1>();
                         f.Show();
                         return &f;
                       }});
  return p;
}

}  // namespace screens
