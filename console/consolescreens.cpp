#include "console/consolescreens.h"

#include <map>
#include <memory>

#include "common/cardprint/tres.h"
#include "console/PP09.h"
#include "console/pp10.h"
#include "console/PP03.h"
#include "console/PP11.h"
#include "console/PP67.h"
#include "console/PP06.h"
#include "console/pp05.h"
#include "console/pp04.h"
#include "console/PP08.h"
#include "console/PP95.h"
#include "console/PP120B.h"
#include "console/ppw7.h"
#include "console/consoletables.h"

namespace consolescreens {

namespace {
std::map<std::string, std::unique_ptr<forms::Form>>& Made() {
  static std::map<std::string, std::unique_ptr<forms::Form>> m;
  return m;
}
}  // namespace

StandIn::StandIn(const std::string& name) : Form(name), name_(name) {
  SetSize(6000, 3000);
  // A screen this console does not have: the window says so in words and names the screen.
  SetCaption("未提供的畫面 Screen not available: " + name);
  Label1.SetCaption("此畫面未提供 This screen is not part of the console: " + name);
  Command1.SetCaption("END");
  Command1.OnClick([this] { Command1_Click(); });
}

void StandIn::Command1_Click() {
  auto& t = consoletables::T();
  // The calibration, stock-solution and dispensing screens give the main screen's buttons back.
  if (name_ == "pp05" || name_ == "PP06" || name_ == "pp10" || name_ == "PP03") t.MainButtonsRequest = 2;
  // Leaving the dispensing screen repeats the main screen's start-up sequence.
  if (name_ == "PP03") t.MainReactivateFlag = 1;
  Hide();
}

void Show(const std::string& name) {
  auto& m = Made();
  auto it = m.find(name);
  if (it == m.end()) {
    std::unique_ptr<forms::Form> f;
    if (name == "PP09") f = std::make_unique<PP09>();
    else if (name == "pp10") f = std::make_unique<pp10>();
    else if (name == "PP03") f = std::make_unique<PP03>();
    else if (name == "PP11") f = std::make_unique<PP11>();
    else if (name == "PP67") f = std::make_unique<PP67>();
    else if (name == "PP06") f = std::make_unique<PP06>();
    else if (name == "pp05") f = std::make_unique<pp05>();
    else if (name == "pp04") f = std::make_unique<pp04>();
    else if (name == "PP08") f = std::make_unique<PP08>();
    else if (name == "PP95") f = std::make_unique<PP95>();
    else if (name == "PP120B") f = std::make_unique<PP120B>();
    else if (name == "ppw7") f = std::make_unique<ppw7>();
    // The card window in its console build: no command line, and closing it leaves the main
    // screen's buttons as they are.
    else if (name == "tres") f = std::make_unique<tres>(tres::Build::Console);
    else f = std::make_unique<StandIn>(name);
    it = m.emplace(name, std::move(f)).first;
  }
  it->second->Show();
}

forms::Form* Find(const std::string& name) {
  auto it = Made().find(name);
  return it == Made().end() ? nullptr : it->second.get();
}

void Reset() { Made().clear(); }

}  // namespace consolescreens
