#include "dyeing/sorbi/RD88A.h"

#include <memory>

namespace {
std::unique_ptr<RD88A> g_screen;
}

RD88A& CoordinateScreen() {
  if (!g_screen) g_screen = std::make_unique<RD88A>();
  return *g_screen;
}
bool CoordinateScreenMade() { return g_screen != nullptr; }
void ResetCoordinateScreen() { g_screen.reset(); }

RD88A::RD88A() : Form("RD88A") {
  SetCaption("座標與步進設定 Coordinates and steppers");
  SetSize(6600, 2400);
  Label1.SetCaption("座標與步進設定尚未提供於此版本");
  Label1.Move(240, 240, 6000, 420);
  Command1.SetCaption("關閉");
  Command1.Move(240, 900, 1400, 450);
  Command1.OnClick([this] { Hide(); });
}
