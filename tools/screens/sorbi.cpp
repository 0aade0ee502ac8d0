// sorbi: the sample-dyeing controller's main screen on the simulated machine, on the station
// root of the prepared line, and the coordinate screen it opens.
#include "dyeing/sorbi/DQ0DD.h"
#include "dyeing/sorbi/PLC999.h"
#include "dyeing/sorbi/RD88A.h"
#include "dyeing/sorbi/RD88B.h"
#include "dyeing/sorbi/SORBI.h"
#include "dyeing/sorbi/dq0cc.h"
#include "dyeing/sorbi/dq0bb.h"
#include "dyeing/sorbi/sorbitables.h"
#include "platform/files/files.h"
#include "platform/qtview/qtview.h"
#include "platform/serial/serial.h"
#include "tools/controllersim/controllersim.h"
#include "tools/controllersim/dyeingmodel.h"
#include "tools/controllersim/simdevice.h"
#include "tools/screens/screens.h"

namespace screens {

Program SorbiScreens() {
  using namespace sorbi;
  Program p;
  p.name = "sorbi";
  p.setUp = [](Session& s) {
    files::SetRoot(s.root() / "stations" / "sorbi");
    ResetMainScreen();
    ResetCoordinateScreen();
    ResetLink();
    sorbi::ResetTables();
    serial::UnplugAll();
    auto& app = s.app();
    auto& sim = s.Make<controllersim::Simulator>([&app] { return app.NowMs() / 1000.0; });
    auto& model = s.Make<controllersim::DyeingModel>(sim);
    sim.SetModel(&model);
    serial::Plug(1, std::make_shared<controllersim::SimDevice>(sim));
    s.AtEnd([root = s.root()] {
      ResetProcessSettings();
      ResetProgramEditor();
      ResetRunHistory();
      ResetMainScreen();
      ResetCoordinateScreen();
      ResetLink();
      serial::UnplugAll();
      files::SetRoot(root);
    });
    MainScreen().Show();
    s.Run(300);
  };
  p.screens.push_back({"dq0bb", [](Session& s) -> forms::Form* {
                         MainScreen().Show();
                         s.Run(200);
                         return &MainScreen();
                       }});
  p.screens.push_back({"RD88A", [](Session& s) -> forms::Form* {
                         MainScreen().Command1_Click(1);
                         s.Run(100);
                         return &CoordinateScreen();
                       }});
  // The screens the coordinate screen opens: "設定", "升溫模式", "歷史追蹤".
  const struct {
    const char* name;
    int button;
    forms::Form* (*form)();
  } opened[] = {{"RD88B", 8, [] { return static_cast<forms::Form*>(ProcessSettingsScreen()); }},
                {"DQ0DD", 9, [] { return static_cast<forms::Form*>(ProgramEditor()); }},
                {"dq0cc", 5, [] { return static_cast<forms::Form*>(RunHistoryScreen()); }}};
  for (const auto& o : opened)
    p.screens.push_back({o.name, [o](Session& s) -> forms::Form* {
                           CoordinateScreen().Show();
                           CoordinateScreen().Command1_Click(o.button);
                           s.Run(100);
                           return o.form();
                         }});
  // The main screen again on a machine of one pot and of two: the narrow window, which must
  // hold the centre panel as well as the pot panels. Last, as they leave other settings.
  for (const auto& [name, pots] : {std::pair{"dq0bb-1-pot", "1"}, std::pair{"dq0bb-2-pots", "2"}})
    p.screens.push_back({name, [pots](Session& s) -> forms::Form* {
                           ResetMainScreen();
                           ResetCoordinateScreen();
                           ResetLink();
                           sorbi::ResetTables();
                           SORBI::PutSetting(22, 395, pots);
                           SORBI::PutSetting(22, 396, "0");
                           MainScreen().Show();
                           s.Run(300);
                           return &MainScreen();
                         }});
  return p;
}

}  // namespace screens
