// Every form of every built program, in a real (offscreen) window: the registry the layout
// test and `./dyelab shots` go through, the layout check and the screenshot writer.
//
// A program joins with one function that lists its forms (tools/screens/<program>.cpp) and one
// line in Programs() (registry.cpp):
//
//   screens::Program CardPrinterScreens() {
//     screens::Program p;
//     p.name = "tresb";
//     p.setUp = [](screens::Session& s) { ... program globals, simulators, main window ... };
//     p.screens.push_back({"tres", [](screens::Session& s) {
//       auto& f = s.Make<tres>(tres::Build::CardPrinter);   // kept until the session ends
//       f.Show();                                          // in the scene worth looking at
//       return &f;
//     }});
//     return p;
//   }
//
// A screen's show function makes (or opens) the form, puts it into the state the picture should
// show and returns it shown; the runner checks it, saves it and hides it again.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/forms.h"

namespace qtview {
class QtApp;
}

namespace screens {

namespace fs = std::filesystem;

// What a program's forms need while they are shown; dropped (forms first) when the program's
// screens are done.
class Session {
 public:
  Session(qtview::QtApp& app, fs::path root) : app_(app), root_(std::move(root)) {}
  ~Session();
  qtview::QtApp& app() { return app_; }
  const fs::path& root() const { return root_; }
  // Makes an object kept until the session ends (destroyed in the reverse order of making).
  template <class T, class... A>
  T& Make(A&&... args) {
    auto p = std::make_shared<T>(std::forward<A>(args)...);
    kept_.push_back(p);
    return *p;
  }
  // Runs f when the session ends, before the objects made are dropped.
  void AtEnd(std::function<void()> f) { atEnd_.push_back(std::move(f)); }
  // Lets the window system and the forms' timers run for ms milliseconds.
  void Run(int ms);
  bool WaitUntil(const std::function<bool()>& pred, int ms);

 private:
  qtview::QtApp& app_;
  fs::path root_;
  std::vector<std::shared_ptr<void>> kept_;
  std::vector<std::function<void()>> atEnd_;
};

struct Screen {
  std::string name;                               // the form's name; the shot is <program>-<name>.png
  std::function<forms::Form*(Session&)> show;     // shows the form in its scene
};

struct Program {
  std::string name;                               // the program's name (hollck, tarv, ...)
  std::function<void(Session&)> setUp;            // globals, simulators, main window
  std::vector<Screen> screens;
};

// Every built program of this binary's set, in the order of the suite (registry.cpp, or
// registry_stations.cpp for the programs that cannot be linked with the lab's).
std::vector<Program> Programs();

// Registries of the programs (one file each).
Program HubScreens();
Program ConsoleScreens();
Program CardPrinterScreens();
Program ParameterEditorScreens();
Program HistoryBrowserScreens();    // wexly (station set)
Program TicketServerScreens();      // orrine
Program SheetPrinterScreens();      // sindl
Program DeviceTableScreens();       // hadr
Program PortTesterScreens();        // fenwold
Program RobotScreens();             // dorl
Program SampleSetScreens();
Program AtlasScreens();
Program StockMachineScreens();
Program SecondStockMachineScreens();
Program ProductionScreens();
Program Ferra2Screens();             // ferra_2
// lundr's operation screens, added to its program.
void AddProductionOperationScreens(Program& p);
Program ProductionRecipeScreens();
// lundr's configuration and calibration screens (production_setup.cpp).
void AddProductionSetupScreens(Program& p);
Program ColorQcScreens();
Program SorbiScreens();
Program WeighingStationScreens();
Program ValveCalibrationScreens();  // mabbo (station set)
void AddProductionPanelScreens(Program& p);  // lundr's set-up screens, in its program
void AddHeldBucketScreen(Program& p);  // the delivery's held-bucket question (lundr and ferra2)

// Before the QApplication is made: an offscreen window system (the default when none is named)
// gets one screen of w x h pixels, the size the programs are checked on.
void UseOffscreenScreen(int w = 1600, int h = 900);

// What is wrong with a shown form's window, one line each naming the form and the control:
// larger than maxW x maxH pixels (or too high for a window manager's title bar above it on
// that screen) or reaching outside a screen of that size where it stands,
// visible controls that overlap (unless a frame or picture box holds the other), a text (or a
// sample text of the form's description: the widest value of a field) that does not fit its
// control by the font's metrics, text with a contrast below 4.5 : 1 on the ground it is shown
// on, and two fore colours the form sets apart on one ground shown alike.
std::vector<std::string> CheckForm(qtview::QtApp& app, const forms::Form& f, int maxW = 1600, int maxH = 900);

// The status labels of a shown form (those its description gives their longest words, Says)
// with those words in, the form arranged again as it is when it loads or first shows with
// them: one line for each control (or the window) that is not where it was, and the form's
// check (CheckForm) with the words in. `withWords`, when given, runs while the words are in (a
// picture of them). The labels' own words and the arrangement come back after it. Before
// that, one line for each label of the description whose words have changed since the form was
// arranged and that declares no longest words: its words come and go.
std::vector<std::string> CheckStatusWords(qtview::QtApp& app, forms::Form& f, int maxW = 1600, int maxH = 900,
                                          const std::function<void()>& withWords = {});

// Runs the screens of one program (or all when `program` is empty) on a fresh prepared data
// root below `scratch`; for each shown form calls `each(program, screen, form)`. Message boxes
// that the forms raise are closed and reported through `boxes`. False when a program is unknown.
struct RunOptions {
  std::string program;
  fs::path catalog;                               // catalog/ of the source tree
  fs::path scratch;                               // data roots are made below it
  std::function<void(const Program&, const Screen&, forms::Form*)> each;
  std::function<void(const std::string& program, const std::string& text)> box;
};
bool RunScreens(qtview::QtApp& app, const RunOptions& o);

}  // namespace screens
