/*
 * Scales one amount up or down by a picked percentage. Form_Load shows the requested amount, a
 * click on a sign or percentage makes ppp recompute the second label, and the closing button
 * decides which of the two labels goes into ScaledAmount. The labels themselves hold the numbers,
 * so the arithmetic works on the amounts as displayed.
 */
#include "hub/p3p3.h"

#include "hub/adppd_services.h"
#include "hub/hubdialogs.h"
#include "platform/text/text.h"

// The position is the label index, ten to a row on screen. The 0 fills the tenth place of the
// first row and means no change.
const int p3p3::kPercentages[40] = {85, 90, 95, 100, 125, 150, 200, 250, 300, 0,
                                    35, 40, 45, 50,  55,  60,  65,  70,  75,  80,
                                    12, 14, 16, 18,  20,  22,  24,  26,  28,  30,
                                    1,  2,  3,  4,   5,   6,   7,   8,   9,   10};

p3p3::p3p3() : Form("p3p3") {
  SetDefaultTitle("配方量增減 Recipe scaling");
  Label2[0].SetCaption("+");
  Label2[1].SetCaption("-");
  Label1[0].SetBorderStyle(1);
  Label1[1].SetBorderStyle(1);
  for (int i = 0; i < 40; ++i) Label3[i].SetCaption(std::to_string(kPercentages[i]));
  Layout();
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
}

// The amount and its scaled value side by side, the sign, the percentages in four rows of ten
// by cell index, the buttons.
void p3p3::Layout() {
  using namespace forms::lay;
  SetLayout(Col({
      Group("配方量 Amount", Grid(2, {Text("原量 Now"), Text("增減後 Scaled"), Cell(Label1[0]).Sample("999.9999"),
                                       Cell(Label1[1]).Says({"-1999.9998", "3999.9996"})})),
      Row({Group("增減 Sign", Cells(Label2).Chars(3)), Group("百分比 Percentage %", Grid(10, Each(Label3)).Chars(3).Uniform())}),
      Cells(Command1).Chars(8),
  }));
}

void p3p3::Form_Load() {
  CenterOnScreen();
  Label1[0].SetCaption(text::Format(hollck::G().ScaledAmountRequest, "##0.0###"));
  Armed = false;
}

void p3p3::Form_Activate() {
  // Disarmed while "+" is preselected, so that Label2_Click marks the sign without calculating a
  // result nobody asked for.
  Armed = false;
  pvbvb();
  Label2_Click(0);
  Armed = true;
}

void p3p3::pvbvb() {
  SetCaption(hubdlg::CatalogText(341));
  Command1[0].SetCaption(hubdlg::CatalogText(342));
  Command1[1].SetCaption(hubdlg::CatalogText(343));
}

void p3p3::Label2_Click(int index) {
  for (int i = 0; i <= 1; ++i) Label2[i].SetBackColor(0);
  Label2[index].SetBackColor(9);
  Sign = text::Trim(Label2[index].Caption());
  if (Armed) ppp();
}

void p3p3::Label3_Click(int index) {
  for (int i = 0; i < 40; ++i) Label3[i].SetBackColor(7);
  Label3[index].SetBackColor(11);
  // Taken from the caption, which the constructor filled from kPercentages.
  Percentage = static_cast<int16_t>(text::Val(Label3[index].Caption()));
  if (Armed) ppp();
}

void p3p3::ppp() {
  double a = text::Val(Label1[0].Caption());
  if (a <= 0) return;
  // For 2.5 and 20 the difference is 0.5: "+" gives 3.0 and "-" gives 2.0.
  double d = a * Percentage / 100.0;
  double r = Sign == "-" ? a - d : a + d;
  Label1[1].SetCaption(text::Format(r, "##0.0###"));
}

void p3p3::Command1_Click(int index) {
  hollck::Globals& g = hollck::G();
  // Button 0 hands back the unscaled amount, so the caller reads ScaledAmount in either case.
  if (index == 0) g.ScaledAmount = static_cast<float>(text::Val(Label1[0].Caption()));
  else g.ScaledAmount = static_cast<float>(text::Val(Label1[1].Caption()));
  Unload();
}
