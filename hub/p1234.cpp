/*
 * Works out how much stock solution each of a material's six stock slots would need for one recipe
 * line, and stores the slot the operator clicks. Activation fills the headings, then prints reads
 * the line named by BottleChoiceLine from CurrentJob, looks its code up in the dye master and
 * computes one amount per slot. A click on an amount sets ChosenEntry and confirms at once through
 * Command1_Click, which writes to CurrentJob.
 */
#include "hub/p1234.h"

#include "hub/adppd_services.h"
#include "hub/adppdat.h"
#include "hub/hubdialogs.h"
#include "platform/text/text.h"

p1234::p1234() : Form("p1234") {
  SetDefaultTitle("母液瓶選擇 Stock bottle choice");
  Command1[1].SetCaption("確定");
  // The values are boxed beside their headings, the stock rows as a table.
  for (int i : {1, 3, 5, 7, 9, 12, 13}) Label1[i].SetBorderStyle(1);
  for (int k = 0; k < 6; ++k) {
    Label2[k].SetBorderStyle(1);
    Label3[k].SetBorderStyle(1);
    Label4[k].SetBorderStyle(1);
  }
  Layout();
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
}

// The recipe line (code, amount, unit, kind) beside the recipe's base (liquor ratio, goods
// weight, total bath), each heading before its value; below them the six stock entries, one
// row each, and the buttons.
void p1234::Layout() {
  using namespace forms::lay;
  auto pair = [&](int heading, int value, std::string_view sample) {
    return std::vector<Node>{Cell(Label1[heading]).Chars(4), Cell(Label1[value]).Sample(sample)};
  };
  std::vector<Node> bottles = {Text("#"), Text("瓶號 Bottle"), Text("濃度 Concentration"), Text("母液量 Stock amount")};
  for (int k = 0; k < 6; ++k) {
    bottles.push_back(Text(std::to_string(k + 1)));
    bottles.push_back(Cell(Label2[k]).Sample("9999"));
    bottles.push_back(Cell(Label3[k]).Sample("100.0000"));
    bottles.push_back(Cell(Label4[k]).Sample("10000.00"));
  }
  SetLayout(Col({
      Row({Group("配方行 Recipe line",
                 Grid(2, Join({pair(0, 1, "LR-1010-XXXX"), pair(2, 3, "10000.0000"), pair(10, 12, "g/l"), pair(11, 13, "D")}))),
           Group("配方 Recipe", Grid(2, Join({pair(4, 5, "1000.0"), pair(6, 7, "1000.00"), pair(8, 9, "100000.00")})))}),
      Group("母液瓶 Stock bottles: 點選母液量 click an amount to choose", Grid(4, bottles)),
      Row({Cell(Command1[1]), Cell(Command1[0])}).Chars(8),
  }));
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
  // Pairs of label index and catalogue text number. Headings 10 and 11 have their values in labels
  // 12 and 13, unlike the earlier neighbouring pairs.
  const int16_t heads[7][2] = {{0, 302}, {2, 303}, {4, 306}, {6, 307}, {8, 308}, {10, 304}, {11, 305}};
  for (auto& h : heads) Label1[h[0]].SetCaption(hubdlg::CatalogText(h[1]));
  Command1[0].SetCaption(hubdlg::CatalogText(309));
}

void p1234::prints() {
  int n = hollck::G().BottleChoiceLine;
  // Outside 1 to 15 there is no recipe line to read, so nothing is filled in.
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
  // The recipe values are already on display here, so a code the master does not know still shows
  // its line, just without stock amounts.
  if (!adppdat::DyeMasterFile(6, found, key) || found == 0) return;
  const records::DyeMasterRecord& r = adppdat::G().CurrentDyeMaster;
  std::string calc = r.CalculationKind();
  // CalculationKind overrides Kind only when it is exactly "D" or "A"; otherwise Kind decides.
  std::string effective = (calc == "D" || calc == "A") ? calc : r.Kind();
  int16_t kind = effective == "A" ? 1 : 0;
  // Kind "A" is reckoned on the total bath, everything else on the goods weight.
  float base = kind == 1 ? bath : goods;
  Label1[13].SetCaption(r.Kind());
  float divisor = 1;
  if (text::Trim(r.Unit()) == "%") {
    Label1[12].SetCaption("%");
  } else {
    // 10 g in a litre of water is about 1 %, so a g/l figure counts for a tenth of the same
    // percent figure: a result of 250 becomes 25.
    divisor = 10;
    Label1[12].SetCaption("g/l");
  }
  // Chosen by Kind itself, even where CalculationKind decided the base above.
  float factor = r.Kind() == "D" ? adppdat::G().DyeAmountFactor : adppdat::G().AuxAmountFactor;
  // A factor outside 0.1 to 2.0, such as an unset 0, is replaced by 1 and leaves the amount
  // unscaled.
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
  // Tests the amount as displayed: 0.004 is shown as "0.0" and so cannot be chosen.
  if (!(text::Val(Label4[index].Caption()) > 0)) return;
  for (int k = 0; k < 6; ++k) Label4[k].SetBackColor(0);
  Label4[index].SetBackColor(9);
  ChosenEntry = static_cast<int16_t>(index + 1);
  // Same path as the confirm button, so one click both chooses and closes.
  Command1_Click(1);
}

void p1234::Command1_Click(int index) {
  // Button 0, or confirming without a choice, closes the window and leaves the job's bottle choice
  // as it was.
  if (index == 1 && ChosenEntry > 0) {
    int n = hollck::G().BottleChoiceLine;
    if (n >= 1 && n <= 15) adppdat::G().CurrentJob.SetBottleChoice(n, std::to_string(ChosenEntry));
  }
  Unload();
}
