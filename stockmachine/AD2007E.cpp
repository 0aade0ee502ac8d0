/*
 * Shows a queued job as a dispensing sheet, and pages through a day's transfer log. The sheet is
 * driven by the shared SheetRecord: Timer1_Timer polls it, stamps LastShown, blanks the old values
 * and calls Fill, which reads the job, works out its lines and sets SheetRecord back to 0. The
 * same timer counts down and unloads the form unless a click has set Hold. In the log viewer,
 * SelectDay sets SelectedDay before List writes record numbers into the rows; SelectRow and the
 * paging buttons read those numbers back from the captions.
 */
#include "stockmachine/AD2007E.h"

#include <cmath>

#include "common/stockfiles/W901.h"
#include "common/vbdat.h"
#include "platform/text/text.h"
#include "stockmachine/QZKELVB.h"
#include "stockmachine/machinetables.h"

namespace {
constexpr int kBlack = 0, kCyan = 3, kLightBlue = 9, kLightRed = 12;

std::string Catalogue(int16_t record) {
  int16_t mode = 1, rec = record, set = 0;
  if (!vbdat::TextStoreFile(mode, rec, set)) return {};
  return vbdat::G().TextStoreResult;
}
}  // namespace

// --- job sheet -----------------------------------------------------------------------------------

AD2007E::AD2007E() : Form("AD2007E") {
  SetDefaultTitle("計量單 Job sheet");
  SetSize(9600, 7600);
  for (int k = 0; k < 15; ++k) Label4[k].SetCaption(std::to_string(k + 1));
  Label2[7].SetCaption("加水");
  Layout();
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Label2.OnClick([this](int) { Hold = 1; });
  Command1.OnClick([this] { Unload(); });
}

void AD2007E::Form_Load() {
  const int screenW = forms::app().ScreenWidth(), screenH = forms::app().ScreenHeight();
  Move((screenW - Width()) / 2, (screenH - Height()) / 2 + 2400);
  LastShown = 0;
  Hold = 0;
}

void AD2007E::Form_Activate() {
  // With no job waiting and none shown since loading, the form closes at once. LastShown covers a
  // later activation, when Fill has already reset SheetRecord but a job is on screen.
  if (kelvbmain::G().SheetRecord < 1 && LastShown == 0) {
    Unload();
    return;
  }
  SetCaption(Catalogue(661));
  for (int i = 0; i < 6; ++i) Label2[i].SetCaption(Catalogue(static_cast<int16_t>(662 + i)));
  Command1.SetCaption(Catalogue(668));
  Timer1.SetInterval(1);
}

void AD2007E::Timer1_Timer() {
  if (LastShown > 0) {
    const double elapsed = machinetables::Since(LastShown);
    // Hold stops the countdown and the closing but not the polling below, so a held sheet still
    // takes the next job. Three seconds after a job appears the label shows 6.
    if (Hold == 0) {
      Label2[11].SetCaption(text::Format(9 - elapsed, "#0"));
      if (elapsed > 9) {
        Timer1.SetInterval(0);
        Unload();
        return;
      }
    }
  }
  if (kelvbmain::G().SheetRecord > 0) {
    LastShown = static_cast<float>(machinetables::Now());
    // Zero means that no job has been shown yet, so a stamp of exactly 0 is moved to 0.001.
    if (LastShown == 0) LastShown = 0.001f;
    Label3[0].SetCaption("");
    // Fill skips unused lines, so without this a shorter job would keep the last lines of the job
    // before it.
    for (int k = 0; k < 15; ++k)
      for (auto* col : {&Label5, &Label6, &Label7, &Label8, &Label9}) (*col)[k].SetCaption("");
    Label2[8].SetCaption("");
    Fill();
  }
}

void AD2007E::Fill() {
  auto& sh = kelvbmain::G();
  Label2[6].SetCaption(text::Format(sh.SheetRecord, "##0"));
  int16_t rec = static_cast<int16_t>(sh.SheetRecord), err = 0;
  W901::JobQueueFile(1, rec, sh.QueueView == 1 ? 0 : 1, 0, 0, err);
  // Dropping the request here keeps the next timer tick from filling the sheet again and
  // restarting the nine seconds.
  sh.SheetRecord = 0;
  // A copy, so the W901 calls in the loop below cannot change the job while its lines are read.
  const records::JobRecord job = W901::G().Job;
  const float bath = static_cast<float>(text::Val(job.TotalBath()));
  const float goods = static_cast<float>(text::Val(job.GoodsWeight()));
  Label3[0].SetCaption(text::Trim(job.JobCode()));
  Label3[1].SetCaption(text::Trim(job.Material()));
  Label3[2].SetCaption(text::Format(bath, "##0.0"));
  Label3[3].SetCaption(text::Format(goods, "#0.0#"));
  Label3[4].SetCaption(text::Format(text::Val(job.LiquorRatio()), "####0.0#"));
  Label3[5].SetCaption(text::Format(text::Val(job.Volume()), "####0"));
  Label2[12].SetCaption(text::Trim(job.Technician()));
  float total = 0;
  for (int k = 1; k <= 15; ++k) {
    const int row = k - 1;
    Label1[row].SetCaption("~");
    const std::string code = text::Trim(job.ComponentCode(k));
    const float amount = static_cast<float>(text::Val(job.Amount(k)));
    if (code.empty() || !(amount > 0)) continue;
    Label5[row].SetCaption(code);
    Label6[row].SetCaption(text::Format(amount, "#0.0###"));
    std::string type, unit, stored;
    int16_t bottle = static_cast<int16_t>(text::Val(job.BottleChoice(k)));
    float conc = 0, q = 0;
    W901::LineDispenseAmount(code, amount, goods, bath, type, unit, stored, bottle, conc, q);
    const int colour = bottle < 1 ? kLightRed : kBlack;
    Label5[row].SetBackColor(colour);
    Label7[row].SetBackColor(colour);
    Label7[row].SetCaption(text::Format(bottle, "##0"));
    Label8[row].SetCaption(text::Format(conc, "#0.0###"));
    Label9[row].SetCaption(text::Format(q, "#00.00"));
    total += q;
    const float actual = static_cast<float>(text::Val(job.ActualAmount(k)));
    if (actual > 0) {
      // Scaling by actual / amount makes the dispensed amount comparable with q. For amount 2, q
      // 10 and actual 1.99, expected is 9.95 and d is 0.05; that is above 0.025, so p, 0.5
      // percent, replaces the quantity. Above 2 percent the quantity stays. Dispensing too much
      // makes d negative, which takes the first branch.
      const float expected = actual / amount * q;
      const float d = q - expected;
      if (d <= 0.025f) {
        Label9[row].SetCaption(text::Format(d, "#0.00"));
      } else {
        const float p = std::fabs(d) / q * 100;
        if (p <= 2) Label9[row].SetCaption(text::Format(p, "#0.0") + "%");
      }
      Label1[row].SetCaption(text::Format(actual, "#0.0###"));
    }
  }
  const double state = text::Val(job.Status());
  // Water is what the line quantities leave of the bath: 500 less 62.5 gives 437.5. A negative
  // result is shown as it is and turns Label2[7] red.
  float water = bath - total;
  if (state < -9999) water = 0;
  Label2[8].SetCaption(text::Format(water, "###0.0#"));
  Label2[10].SetCaption(text::Format(total, "###0.0#"));
  Label2[9].SetCaption(text::Format(state < 0 ? 0 : state, "###0.0#"));
  Label2[7].SetBackColor(water >= 0 ? kBlack : kLightRed);
}

// --- daily log viewer -----------------------------------------------------------------------------

QZKELVD::QZKELVD() : Form("QZKELVD") {
  SetCaption("每日移載記錄");
  SetSize(12000, 9000);
  for (int d = 0; d <= 30; ++d) Label5[d].SetCaption(std::to_string(d + 1));
  const char* captions[] = {"end", "+ 35", "+ 140", "+ 560", "+ 2240", "- 35", "- 140", "- 560", "- 2240", "0"};
  for (int i = 0; i <= 9; ++i) Command1[i].SetCaption(captions[i]);
  Layout();
  OnLoad([this] { Form_Load(); });
  Label5.OnClick([this](int i) { SelectDay(i + 1); });
  Label3.OnClick([this](int i) { SelectRow(i); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
}

void QZKELVD::Form_Load() {
  CenterOnScreen();
  for (int d = 1; d <= 31; ++d) {
    int32_t count = 0;
    W901::DailyLogFile(0, count, static_cast<int16_t>(d));
    Label6[d - 1].SetCaption(count > 0 ? text::Format(count, "#####0") : "");
  }
  SelectDay(text::Now().day);
}

void QZKELVD::SelectDay(int day) {
  for (int d = 0; d <= 30; ++d) Label5[d].SetBackColor(d == day - 1 ? kLightBlue : kBlack);
  SelectedDay = day;
  int32_t count = 0;
  W901::DailyLogFile(0, count, static_cast<int16_t>(day));
  List(count);
}

void QZKELVD::List(int top) {
  for (int r = 0; r <= 34; ++r) {
    // With top 20, rows 0 to 19 show 20 down to 1 and the others run from 0 to -14; SelectRow
    // loads nothing for numbers below 1.
    const int n = top - r;
    Label3[r].SetCaption(text::Format(n, "#####0"));
    if (n > 0) {
      int32_t rec = n;
      W901::DailyLogFile(1, rec, static_cast<int16_t>(SelectedDay));
      printss(r);
    }
  }
  SelectRow(0);
}

void QZKELVD::SelectRow(int row) {
  for (int r = 0; r <= 34; ++r) Label3[r].SetBackColor(r == row ? kLightRed : kCyan);
  const int n = static_cast<int>(text::Val(Label3[row].Caption()));
  if (n <= 0) return;
  int32_t rec = n;
  W901::DailyLogFile(1, rec, static_cast<int16_t>(SelectedDay));
  const auto& log = W901::G().DailyLog;
  for (int i = 1; i <= 20; ++i) Label2[i - 1].SetCaption(text::Format(log.Value(i), "###"));
  for (int i = 1; i <= 5; ++i) {
    Label1[46 + i].SetCaption(text::Format(log.Group(log.kGroupA, i), "###"));
    Label1[51 + i].SetCaption(text::Format(log.Group(log.kGroupB, i), "###"));
    Label1[56 + i].SetCaption(text::Format(log.Group(log.kGroupC, i), "###"));
  }
}

void QZKELVD::Command1_Click(int index) {
  if (index == 0) {
    Command1[0].SetEnabled(false);
    Unload();
    return;
  }
  if (index == 9) {
    SelectDay(SelectedDay);
    return;
  }
  static const int steps[] = {0, 35, 140, 560, 2240, -35, -140, -560, -2240};
  int32_t count = 0;
  // The count is read again so that records added since the day was selected can be reached.
  W901::DailyLogFile(0, count, static_cast<int16_t>(SelectedDay));
  int top = static_cast<int>(text::Val(Label3[0].Caption())) + steps[index];
  // Stepping past the oldest record shows the first 35: from top 30, a step of -35 gives -5, so
  // top becomes 35, or the count if that is smaller. An empty day ends with top 0.
  if (top < 1) top = 35;
  if (top > count) top = count;
  List(top);
}
