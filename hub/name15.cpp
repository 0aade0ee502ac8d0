#include "hub/name15.h"

#include "hub/adppdat.h"
#include "hub/hubdialogs.h"
#include "platform/text/text.h"

name15::name15() : Form("name15") {
  SetDefaultTitle("配方行名稱 Line names");
  SetSize(3300, 7600);
  for (int i = 0; i <= 14; ++i) {
    Label1[i].SetCaption(std::to_string(i + 1));
    Label1[i].Move(60, 60 + 440 * i, 400, 400);
    Label2[i].Move(500, 60 + 440 * i, 2600, 400);
  }
  Command1[0].SetCaption("End");
  Command1[0].Move(500, 6700, 1400, 400);
  Timer1.SetInterval(0);
  OnLoad([this] { Form_Load(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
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
