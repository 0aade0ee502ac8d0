/*
 * Leads the operator through weighing a recipe by hand, line by line, on the balance whose state
 * and reading arrive in hollck::G(). Form_Activate copies the recipe screen's texts, NextLine
 * finds the first line still short, and SelectLine takes the tare for it. Timer ticks then follow
 * the remainder until it is within tolerance, credit the weight and move on. WriteBack finally
 * turns the weighed grams into corrected recipe amounts. Lines count from 1 to 16, with 16 the
 * water, while the label arrays count from 0.
 */
#include "hub/pp03t.h"

#include <climits>
#include <vector>

#include "hub/adppd.h"
#include "hub/adppd_services.h"
#include "hub/fieldwords.h"
#include "platform/text/text.h"

namespace {
// State 2 means the reading has settled; weights and tares are taken only then.
bool Stable() { return hollck::G().HubBalanceState == 2; }
float Reading() { return hollck::G().HubBalanceReading; }
}  // namespace

// The recipe screen is borrowed, not owned, and has to outlive the dialog. It may be null, so
// every use is checked first.
pp03t::pp03t(adppd* recipe) : Form("pp03t"), Recipe(recipe) {
  SetDefaultTitle("手動秤重 Manual weighing");
  // Values stand in boxes, the headings the recipe screen lends without.
  auto boxed = [](forms::Label& l) {
    l.SetBorderStyle(1);
    l.SetAlignment(forms::vbCenter);
  };
  for (int i = 0; i <= 15; ++i) {
    Label2[i].SetCaption(i < 15 ? std::to_string(i + 1) : "W");
    // The water line has a weight and a remainder only.
    if (i < 15)
      for (auto* a : {&Label3, &Label4, &Label5, &Label6, &Label7, &Label8}) boxed((*a)[i]);
    boxed(Label9[i]);
    boxed(Label10[i]);
  }
  for (int i : {1, 3, 5, 7, 9, 11, 13, 15, 16, 17, 18, 19, 20}) boxed(Label1[i]);
  Command1[0].SetCaption("0");
  Command1[1].SetCaption("Cancel");
  Command1[2].SetCaption("ok");
  Layout();
  Timer1.SetInterval(0);
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Label10.OnClick([this](int i) { Label10_Click(i); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
}

void pp03t::Layout() {
  using namespace forms::lay;
  // The balance's readings and what is left of a line change with every tick: sized from the
  // widest reading "##0.00" shows on a lab balance.
  constexpr const char* kWeight = "-8888.88";
  using namespace hub::fieldwords;
  // Header: the recipe screen's captions beside their values (job code and material at their
  // records' full 30 bytes), the stock total last.
  std::vector<Node> header;
  const int pairs[7][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}, {10, 11}, {12, 13}};
  for (int p = 0; p < 7; ++p) {
    header.push_back(Cell(Label1[pairs[p][0]]).Sample("總染液量"));
    Node value = Cell(Label1[pairs[p][1]]).Chars(p < 2 ? 16 : 8);
    if (p == 0) value.Samples({kJobCode, kJobCodeWide});
    if (p == 1) value.Samples({kMaterial, kMaterialWide});
    if (p == 6) value.Sample("8888.88");
    header.push_back(value);
  }
  // The line list: 15 recipe lines and the water line, whose row carries the water caption in
  // the code column (its own code label stays empty and is not shown). A line's amount changes
  // to what was weighed, its remainder with every weighing.
  std::vector<Node> lines = {Text("#"), Text("代碼 Code"), Text("用量 Amount"), Text("單位 Unit"), Text("類 Kind"),
                             Text("瓶號 Bottle"), Text("濃度 Conc."), Text("秤量 Weight g"), Text("剩餘 Left g")};
  Label3[15].SetVisible(false);
  for (int i = 0; i <= 15; ++i) {
    lines.push_back(Cell(Label2[i]).Chars(2));
    lines.push_back(i < 15 ? Cell(Label3[i]).Sample(kDyeCode).Chars(12) : Cell(Label1[21]).Sample("加水").Chars(12));
    lines.push_back(Cell(Label4[i]).Says({kAmount}));
    lines.push_back(Cell(Label5[i]).Samples({"g/l", "%"}));
    lines.push_back(Cell(Label6[i]).Samples({"D", "A"}));
    lines.push_back(Cell(Label7[i]).Sample("888"));
    lines.push_back(Cell(Label8[i]).Sample("88.8888"));
    lines.push_back(Cell(Label9[i]).Sample(kWeight));
    lines.push_back(Cell(Label10[i]).Says({kWeight}));
  }
  // Label1(14) has no part in the dialog.
  Label1[14].SetVisible(false);
  // The line being weighed: its code (or the water caption), concentration and bottle.
  std::vector<Node> current = {Text("代碼 Code"),   Cell(Label1[15]).Says({kDyeCode, "加水"}).Chars(12),
                               Text("濃度 Conc."),  Cell(Label1[16]).Says({"88.8888"}),
                               Text("瓶號 Bottle"), Cell(Label1[17]).Says({"888"})};
  std::vector<Node> balance = {Text("毛重 Gross"), Cell(Label1[18]).Says({kWeight}).Chars(8),
                               Text("皮重 Tare"),  Cell(Label1[19]).Says({kWeight}).Chars(8),
                               Text("剩餘 Left"),  Cell(Label1[20]).Says({kWeight, "STOP", "< ok >", "--0--", "-----"}).Chars(8)};
  SetLayout(Col({Group("配方 Recipe", Grid(8, header)),
                 Row({Group("秤重明細 Lines", Grid(9, lines)),
                      Col({Group("目前 Current line", Grid(2, current)), Group("秤 Balance", Grid(2, balance)),
                           Group("按鈕 Buttons", Col(Each(Command1)))})})}));
}

// A setting outside 0.01 to 0.2 falls back to 0.02, then 0.005 is added, half the last displayed
// digit. So 0.05 gives 0.055, while 0.5, or the 0 used without a recipe screen, gives 0.025.
float pp03t::WorkingToleranceFor(float setting) {
  float t = setting;
  if (t < 0.01f || t > 0.2f) t = 0.02f;
  return t + 0.005f;
}

void pp03t::Form_Load() {
  CenterOnScreen();
  Timer1.SetInterval(30);
  SelectBusy = 0;
  AllDone = 0;
  WorkingTolerance = WorkingToleranceFor(Recipe ? Recipe->ManualWeighLimit : 0);
}

void pp03t::Form_Activate() {
  if (Recipe) {
    adppd& r = *Recipe;
    const int pairs[6][2] = {{0, 3}, {2, 4}, {4, 6}, {6, 7}, {8, 8}, {10, 5}};
    // Each pair is this dialog's label, then the recipe screen's: first the headings from its
    // labels, then the values from its text boxes.
    for (auto& p : pairs) Label1[p[0]].SetCaption(r.Label1[p[1]].Caption());
    const int boxes[6][2] = {{1, 1}, {3, 2}, {5, 4}, {7, 5}, {9, 6}, {11, 3}};
    for (auto& b : boxes) Label1[b[0]].SetCaption(r.Text1[b[1]].Text());
    for (int i = 0; i <= 14; ++i) {
      Label3[i].SetCaption(r.Text1[2 * i + 8].Text());
      Label4[i].SetCaption(r.Text1[2 * i + 9].Text());
      Label5[i].SetCaption(r.Label9[i].Caption());
      Label6[i].SetCaption(r.Label10[i].Caption());
      Label7[i].SetCaption(r.Label13[i].Caption());
      Label8[i].SetCaption(r.Label14[i].Caption());
      Label9[i].SetCaption(r.Label15[i].Caption());
    }
    Label1[12].SetCaption(r.Label1[17].Caption());
    Label1[13].SetCaption(r.Label1[18].Caption());
    Label1[21].SetCaption(r.Label1[15].Caption());
    Label9[15].SetCaption(r.Label1[16].Caption());
  }
  // Weighing starts from nothing on activation; NextLine below depends on these sums being
  // cleared.
  WeighedAmounts.fill(0);
  forms::DoEvents();
  // With no current line, the first SelectLine does not credit whatever already stands on the
  // balance.
  CurrentLine = 0;
  int16_t k = NextLine();
  if (k > 0) SelectLine(k);
}

// Takes a line number from 1 and reads the weight from its label, so the displayed text is the
// target; an empty label counts as 0.
float pp03t::Target(int line) const { return static_cast<float>(text::Val(Label9[line - 1].Caption())); }

// Returns the first line short by more than the tolerance, or 0 when none is left. With a target
// of 10.00 and a tolerance of 0.025, 9.95 weighed is still short and 9.98 is done. Targets no
// larger than the tolerance are never picked.
int16_t pp03t::NextLine() const {
  for (int i = 1; i <= 16; ++i) {
    float t = Target(i);
    if (t > 0 && t - WeighedAmounts[static_cast<size_t>(i)] > WorkingTolerance) return static_cast<int16_t>(i);
  }
  return 0;
}

void pp03t::WaitStable() {
  // The Loaded test ends the wait when the window is closed, as the balance might never settle
  // after that.
  forms::WaitUntil([this] { return Stable() || !Loaded(); }, INT_MAX);
}

void pp03t::SelectLine(int16_t k) {
  if (k < 1 || k > 16) return;
  // The wait below can let another click in; without this guard that click could credit the same
  // weight a second time.
  if (SelectBusy) return;
  SelectBusy = 1;
  for (int i = 0; i <= 15; ++i) Label10[i].SetBackColor(12);
  if (CurrentLine > 0) {
    WaitStable();
    // Leaving a line halfway keeps what was weighed: a reading of 12.40 over a tare of 10.00 adds
    // 2.40, so the line can be resumed later. A net of 0.02 or less is taken as nothing.
    float net = Reading() - hollck::G().HubBalanceTare;
    if (net > 0.02f) WeighedAmounts[static_cast<size_t>(CurrentLine)] += net;
  }
  for (int i = 1; i <= 16; ++i)
    if (Target(i) > 0) Label10[i - 1].SetCaption(text::Format(Target(i) - WeighedAmounts[static_cast<size_t>(i)], "##0.00"));
  for (int i = 0; i <= 15; ++i) Label10[i].SetBackColor(8);
  SelectBusy = 0;

  float target = Target(k);
  float remainder = target - WeighedAmounts[static_cast<size_t>(k)];
  if (target <= 0 || remainder >= WorkingTolerance) {
    Label10[k - 1].SetBackColor(5);
    // Water has no code, bottle or concentration, so its caption stands in and the other two boxes
    // are emptied.
    if (k == 16) {
      Label1[15].SetCaption(Label1[21].Caption());
      Label1[16].SetCaption("");
      Label1[17].SetCaption("");
    } else {
      Label1[15].SetCaption(Label3[k - 1].Caption());
      Label1[16].SetCaption(Label8[k - 1].Caption());
      Label1[17].SetCaption(Label7[k - 1].Caption());
    }
    CurrentLine = k;
    Label1[20].SetCaption("--0--");
    WaitStable();
    // The settled reading becomes the tare, so the vessel and everything already in it stay out of
    // this line's net weight.
    hollck::G().HubBalanceTare = Reading();
    Tare = hollck::G().HubBalanceTare;
    Label1[19].SetCaption(text::Format(Tare, "##0.00"));
    // Fixed for the whole weighing of the line; Tick subtracts the growing net from it, and
    // WeighedAmounts changes only when the weight is credited.
    LineRemainder = remainder;
  }
}

// Lets the operator choose the order by clicking a line's remainder.
void pp03t::Label10_Click(int index) { SelectLine(static_cast<int16_t>(index + 1)); }

void pp03t::Timer1_Timer() {
  // The stop sequence yields to the window system; a tick arriving then would count the same
  // weight again, on whatever line has become current meanwhile.
  if (TickBusy) return;
  TickBusy = 1;
  Tick();
  TickBusy = 0;
}

void pp03t::Tick() {
  Label1[18].SetCaption(text::Format(Reading(), "##0.00"));
  // The state number is used directly as a palette colour, so the gross weight box changes colour
  // as the balance settles.
  Label1[18].SetBackColor(hollck::G().HubBalanceState);
  if (CurrentLine > 0) {
    float net = Reading() - hollck::G().HubBalanceTare;
    // With 5.00 to weigh over a tare of 35.20, a reading of 40.18 gives a net of 4.98 and leaves
    // 0.02, within a tolerance of 0.025.
    float left = LineRemainder - net;
    Label1[20].SetCaption(text::Format(left, "##0.00"));
    // Too much weight makes the remainder negative and ends the line as well. The balance must
    // also be steady, so a passing peak while pouring does not count.
    if (left < WorkingTolerance && Stable()) {
      Label1[20].SetCaption("STOP");
      SetBackColor(forms::RGB(200, 0, 0));
      forms::DoEvents();
      forms::Sleep(3000);
      Label1[20].SetCaption(text::Format(left, "##0.00"));
      SetBackColor(forms::RGB(100, 100, 100));
      forms::DoEvents();
      // Credits the net measured before the pause, not a new reading.
      WeighedAmounts[static_cast<size_t>(CurrentLine)] += net;
      // Cleared before SelectLine, which would otherwise add the net of the line just finished
      // once more.
      CurrentLine = 0;
      int16_t k = NextLine();
      if (k > 0) {
        SelectLine(k);
      } else {
        // Keeps later ticks from replacing "< ok >" with the idle dashes.
        AllDone = 1;
        for (int i = 0; i <= 15; ++i) Label10[i].SetBackColor(8);
        for (int i = 1; i <= 16; ++i)
          if (Target(i) > 0)
            Label10[i - 1].SetCaption(text::Format(Target(i) - WeighedAmounts[static_cast<size_t>(i)], "##0.00"));
        Label1[20].SetCaption("< ok >");
      }
    }
  } else if (AllDone == 0) {
    Label1[20].SetCaption("-----");
  }
}

void pp03t::WriteBack() {
  // All or nothing: one line with a real target and practically nothing weighed stops the
  // write-back before any amount is changed. The water line is not checked.
  for (int i = 1; i <= 15; ++i)
    if (Target(i) >= WorkingTolerance && WeighedAmounts[static_cast<size_t>(i)] < WorkingTolerance) return;
  for (int i = 1; i <= 15; ++i) {
    float target = Target(i);
    if (target < WorkingTolerance) continue;
    float amount = static_cast<float>(text::Val(Label4[i - 1].Caption()));
    // The old amount goes to the recipe screen's Label16 first, as the next step overwrites it
    // here.
    if (Recipe) Recipe->Label16[i - 1].SetCaption(Label4[i - 1].Caption());
    // Scales the amount by weighed over target: 20.50 g weighed for 20.00 g turns an amount of 2.0
    // into 2.05.
    Label4[i - 1].SetCaption(text::Format(WeighedAmounts[static_cast<size_t>(i)] / target * amount, "##0.0###"));
  }
  if (!Recipe) return;
  // Blank or zero amounts are left out, so empty recipe lines stay untouched. With i counted from
  // 1, 2 * i + 7 is the amount box read in Form_Activate.
  for (int i = 1; i <= 15; ++i)
    if (text::Val(Label4[i - 1].Caption()) > 0) Recipe->Text1[2 * i + 7].SetText(Label4[i - 1].Caption());
}

void pp03t::Command1_Click(int index) {
  switch (index) {
    case 0: {
      // Disabled during the wait for a steady balance, so a second press cannot start another
      // taring.
      Command1[0].SetEnabled(false);
      if (CurrentLine > 0) {
        int16_t k = CurrentLine;
        // Clearing the current line makes SelectLine take a new tare without crediting what lies
        // on the balance; the line begins again with the remainder it had.
        CurrentLine = 0;
        SelectLine(k);
      }
      Command1[0].SetEnabled(true);
      break;
    }
    case 1:
      // The timer stops before the window goes, so no tick reaches a closing form.
      Timer1.SetInterval(0);
      Unload();
      break;
    case 2:
      // Runs while the labels it reads still exist; the window closes even when it declines to
      // write.
      WriteBack();
      Timer1.SetInterval(0);
      Unload();
      break;
    default:
      break;
  }
}
