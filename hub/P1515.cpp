#include "hub/P1515.h"

#include "hub/adppd_services.h"
#include "hub/adppdat.h"
#include "hub/hubdialogs.h"
#include "platform/text/text.h"

P1515::P1515() : Form("P1515") {
  SetSize(15000, 8400);
  Label1[1].Move(120, 120, 1800, 360);
  for (int v = 2; v <= 10; ++v) {
    Label1[v].SetCaption(std::to_string(v - 1));
    Label1[v].Move(2040 + 1380 * (v - 2), 120, 1300, 360);
  }
  for (int n = 0; n < 15; ++n) {
    Label2[n].SetCaption(std::to_string(n + 1));
    Label2[n].Move(120, 560 + 440 * n, 400, 380);
    Label3[n].Move(560, 560 + 440 * n, 1400, 380);
    for (int v = 1; v <= 9; ++v) Label4[(v - 1) * 15 + n].Move(2040 + 1380 * (v - 1), 560 + 440 * n, 1300, 380);
  }
  Command1[0].SetCaption("end");
  Command1[0].Move(120, 7260, 1400, 450);
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Command1.OnClick([this](int) { Unload(); });
}

void P1515::Form_Load() {
  CenterOnScreen();
  for (int v = 2; v <= 10; ++v)
    if (hollck::G().RoundPick == -9) Label1[v].SetBackColor(14);
}

void P1515::Form_Activate() {
  pvbvb();
  PRINTSS();
}

void P1515::pvbvb() {
  SetCaption(hubdlg::CatalogText(321));
  Label1[1].SetCaption(hubdlg::CatalogText(322));
}

void P1515::PRINTSS() {
  for (int i = 0; i <= 134; ++i) Label4[i].SetCaption("");
  for (int n = 0; n < 15; ++n) Label3[n].SetCaption("");
  records::JobRecord& job = adppdat::G().CurrentJob;
  for (int v = 1; v <= 9; ++v) {
    int32_t rec = hollck::G().CurrentStoreBase + v;
    adppdat::LocalJobFile(1, rec, 1);
    for (int n = 1; n <= 15; ++n) {
      std::string code = text::Trim(job.ComponentCode(n));
      double amount = text::Val(job.Amount(n));
      if (amount > 0 && !code.empty()) {
        Label3[n - 1].SetCaption(code);
        Label4[(v - 1) * 15 + (n - 1)].SetCaption(text::Format(amount, "#####0.0###"));
      }
    }
  }
}

void P1515::Label1_Click(int index) {
  if (index < 2 || index > 10) return;
  if (hollck::G().RoundPick != -9) return;
  hollck::G().RoundPick = static_cast<int16_t>(index - 1);
  Unload();
}
