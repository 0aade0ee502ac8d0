#include "hub/name15.h"

#include "hub/adppdat.h"
#include "hub/fieldwords.h"
#include "hub/hubdialogs.h"
#include "platform/text/text.h"

name15::name15() : Form("name15") {
  SetDefaultTitle("配方行名稱 Line names");
  for (int i = 0; i <= 14; ++i) {
    Label1[i].SetCaption(std::to_string(i + 1));
    Label2[i].SetBorderStyle(1);
  }
  Command1[0].SetCaption("End");
  Timer1.SetInterval(0);
  Layout();
  OnLoad([this] { Form_Load(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
}

// A narrow window: one column of the 15 lines, number and dye name, and End below.
void name15::Layout() {
  using namespace forms::lay;
  std::vector<Node> lines;
  for (int i = 0; i <= 14; ++i) {
    lines.push_back(Cell(Label1[i]).Chars(2));
    // The names follow the recipe's codes as the operator types them: a master's longest name
    // wraps over two lines, which keeps the column narrow.
    lines.push_back(Cell(Label2[i]).Says({hub::fieldwords::kDyeName, hub::fieldwords::kDyeNameWide}).W(3300).Lines(2));
  }
  SetLayout(Col({Group("染料名稱 Dye names", Grid(2, lines)), Row({Cell(Command1[0]).Chars(8)})}));
}

void name15::Form_Load() {
  Move(14700, 3700);
  LastRefresh = 0;
  Refreshed = false;
  Timer1.SetInterval(30);
  SetTopMost(true);
}

void name15::Timer1_Timer() {
  double now = text::Timer();
  if (Refreshed && hubdlg::Elapsed(now, LastRefresh) <= 0.5) return;
  Refresh15();
  LastRefresh = now;
  Refreshed = true;
}

void name15::Refresh15() {
  for (int n = 1; n <= 15; ++n) {
    std::string code = text::Trim(adppdat::G().CurrentJob.ComponentCode(n));
    if (code.empty()) {
      Label2[n - 1].SetCaption("");
      continue;
    }
    // The lookup reads into the shared dye-master buffer; the job is read again per line.
    int16_t found = 0;
    std::string key = code;
    if (adppdat::DyeMasterFile(5, found, key) && found > 0)
      Label2[n - 1].SetCaption(text::Trim(adppdat::G().CurrentDyeMaster.Name()));
    else
      Label2[n - 1].SetCaption("");
  }
}

void name15::Command1_Click(int) {
  if (RecipeScreen) RecipeScreen->SetLeft((forms::ScreenWidth() - RecipeScreen->Width()) / 2);
  Timer1.SetInterval(0);
  Unload();
}
