#include "hub/p1234.h"

#include "hub/adppd_services.h"
#include "hub/adppdat.h"
#include "hub/hubdialogs.h"
#include "platform/text/text.h"

p1234::p1234() : Form("p1234") {
  SetSize(7200, 6400);
  for (int i = 0; i <= 13; ++i) Label1[i].Move(120 + (i % 2) * 1800, 120 + (i / 2) * 400, 1700, 360);
  for (int k = 0; k < 6; ++k) {
    Label2[k].Move(120, 3100 + 420 * k, 1200, 380);
    Label3[k].Move(1400, 3100 + 420 * k, 1600, 380);
    Label4[k].Move(3100, 3100 + 420 * k, 1600, 380);
  }
  Command1[1].SetCaption("確定");
  Command1[0].Move(120, 5600, 1500, 450);
  Command1[1].Move(1800, 5600, 1500, 450);
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
}

void p1234::Form_Load() {
  CenterOnScreen();
  ChosenEntry = 0;
}

void p1234::Form_Activate() {
  pvbvb();
  prints();
}

void p1234::pvbvb() {
  SetCaption(hubdlg::CatalogText(301));
  const int16_t heads[7][2] = {{0, 302}, {2, 303}, {4, 306}, {6, 307}, {8, 308}, {10, 304}, {11, 305}};
  for (auto& h : heads) Label1[h[0]].SetCaption(hubdlg::CatalogText(h[1]));
  Command1[0].SetCaption(hubdlg::CatalogText(309));
}

void p1234::prints() {
  int n = hollck::G().BottleChoiceLine;
  if (n <= 0 || n > 15) return;
  records::JobRecord& job = adppdat::G().CurrentJob;
  std::string code = text::Trim(job.ComponentCode(n));
  float amount = static_cast<float>(text::Val(job.Amount(n)));
  if (code.empty() || amount == 0) return;
  float ratio = static_cast<float>(text::Val(job.LiquorRatio()));
  float goods = static_cast<float>(text::Val(job.GoodsWeight()));
  float bath = static_cast<float>(text::Val(job.TotalBath()));
  Label1[1].SetCaption(code);
  Label1[3].SetCaption(text::Format(amount, "#####0.0###"));
  Label1[5].SetCaption(text::Format(ratio, "####0.0"));
  Label1[7].SetCaption(text::Format(goods, "#0.0#"));
  Label1[9].SetCaption(text::Format(bath, "#####0.0#"));

  int16_t found = 0;
  std::string key = code;
  if (!adppdat::DyeMasterFile(6, found, key) || found == 0) return;
  const records::DyeMasterRecord& r = adppdat::G().CurrentDyeMaster;
  std::string calc = r.CalculationKind();
  std::string effective = (calc == "D" || calc == "A") ? calc : r.Kind();
  int16_t kind = effective == "A" ? 1 : 0;
  float base = kind == 1 ? bath : goods;
  Label1[13].SetCaption(r.Kind());
  float divisor = 1;
  if (text::Trim(r.Unit()) == "%") {
    Label1[12].SetCaption("%");
  } else {
    divisor = 10;
    Label1[12].SetCaption("g/l");
  }
  float factor = r.Kind() == "D" ? adppdat::G().DyeAmountFactor : adppdat::G().AuxAmountFactor;
  if (factor < 0.1f || factor > 2.0f) factor = 1;
  for (int k = 1; k <= 6; ++k) {
    float conc = r.Concentration(k);
    if (!(conc > 0)) continue;
    float component = 0, stock = 0;
    adppdat::StockAmount(kind, base, conc, amount, component, stock);
    stock = stock / divisor * factor;
    Label2[k - 1].SetCaption(text::Format(r.Bottle(k), "###0"));
    Label3[k - 1].SetCaption(text::Format(conc, "###0.0###"));
    Label4[k - 1].SetCaption(text::Format(stock, "###0.0#"));
  }
}

void p1234::Label4_Click(int index) {
  if (!(text::Val(Label4[index].Caption()) > 0)) return;
  for (int k = 0; k < 6; ++k) Label4[k].SetBackColor(0);
  Label4[index].SetBackColor(9);
  ChosenEntry = static_cast<int16_t>(index + 1);
  Command1_Click(1);
}

void p1234::Command1_Click(int index) {
  if (index == 1 && ChosenEntry > 0) {
    int n = hollck::G().BottleChoiceLine;
    if (n >= 1 && n <= 15) adppdat::G().CurrentJob.SetBottleChoice(n, std::to_string(ChosenEntry));
  }
  Unload();
}
