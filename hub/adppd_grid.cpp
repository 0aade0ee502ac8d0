// adppd: the recipe grid. Draws CurrentJob with each line's stock bottle and stock amount,
// the cost, the stock total and the water to add, colours what cannot be dispensed and decides
// whether the recipe may be saved.
#include <cmath>

#include "hub/adppd.h"
#include "hub/adppd_services.h"
#include "hub/adppd_util.h"
#include "hub/adppdat.h"
#include "platform/text/text.h"

using namespace adppd_util;

// Rebuilds boxes 1 to 37 and the line captions from CurrentJob, so an entry must be in the record
// before this runs or its text is lost. It also ends store mode and leaves Command1[1] enabled or
// disabled according to the checks.
void adppd::PRINTS1() {
  adppdat::State& st = adppdat::G();
  hollck::Globals& g = hollck::G();
  const records::JobRecord& job = st.CurrentJob;
  g.DispenseBlocked = 0;
  g.CurrentStoreBase = StoreBase(CurrentPage, CurrentGroup, CurrentRow);
  MemoryStoreArmed = 0;
  RecipeHasLines = 0;
  Label1[20].SetBackColor(forms::RGB(80, 80, 80));
  for (int i = 1; i <= 37; ++i) Text1[i].SetText("");
  for (int k = 1; k <= 15; ++k) {
    for (auto* a : {&Label13, &Label14, &Label15, &Label16}) (*a)[k - 1].SetBackColor(8);
    for (auto* a : {&Label13, &Label14, &Label15, &Label16, &Label9, &Label10}) (*a)[k - 1].SetCaption("");
  }
  const std::string code1 = text::Trim(job.JobCode());
  Text1[1].SetText(code1);
  Text1[2].SetText(text::Trim(job.Material()));
  const float goods = Val(job.GoodsWeight()), total = Val(job.TotalBath()), ratio = Val(job.LiquorRatio());
  // RowSummaryHold spares the row's summary for one redraw: Label19_Click sets it so that a quick
  // slot does not overwrite the row, and the end of this method clears it.
  if (RowSummaryHold == 0) {
    Label5[CurrentRow].SetCaption(code1);
    Label6[CurrentRow].SetCaption(text::Trim(job.Material()));
    bool show = goods > 0 && !code1.empty();
    Label22[CurrentRow].SetCaption(show ? text::Format(goods, "#0.0#") : "");
    Label23[CurrentRow].SetCaption(show ? text::Format(total, "##0.0") : "");
  }
  Text1[3].SetText(text::Format(Val(job.Volume()), "####0"));
  Text1[4].SetText(text::Format(ratio, "####0.0###"));
  Text1[5].SetText(text::Format(goods, "#0.0#"));
  Text1[6].SetText(text::Format(total, "#####0.0#"));
  Text1[7].SetText(text::Format(Val(job.CupNumber()), "0"));
  const std::string stamp = job.SaveStamp();
  const int spos[5][2] = {{1, 4}, {5, 2}, {7, 2}, {9, 2}, {11, 2}};
  for (int i = 0; i < 5; ++i) Label1[24 + i].SetCaption(text::Mid(stamp, static_cast<size_t>(spos[i][0]), static_cast<size_t>(spos[i][1])));

  // The checks overwrite one another, so the last one that fails gives the level: 3 for a line, 1
  // for a volume below the total, 2 for too much stock. Saving needs 0.
  SaveBlockLevel = 0;
  float sum = 0, cost = 0;
  bool actual = false, stoppedAtEnd = false;
  for (int k = 1; k <= 15; ++k) {
    const int codeBox = 6 + 2 * k, amountBox = 7 + 2 * k;
    Text1[codeBox].SetTag("");
    Label8[k - 1].SetBackColor(LineSelectionMask.substr(static_cast<size_t>(k - 1), 1) == "1" ? 11 : 8);
    const std::string code = text::Trim(job.ComponentCode(k));
    Text1[codeBox].SetText(code);
    const float amount = Val(job.Amount(k));
    // A line lacking code or amount still shows its code but adds nothing to stock, cost or
    // checks.
    if (code.empty() || !(amount > 0)) continue;
    RecipeHasLines = 1;
    const float act = Val(job.ActualAmount(k));
    if (act > 0) actual = true;
    Text1[amountBox].SetText(text::Format(amount, "#####0.0####"));
    Label16[k - 1].SetForeColor(act > 0 ? 10 : 7);
    Label16[k - 1].SetCaption(text::Format(act, "#####0.0###"));
    const int16_t preferred = static_cast<int16_t>(text::Val(job.BottleChoice(k)));
    std::string kind, unit, storedUnit;
    int16_t bottle = preferred;
    float conc = 0, stock = 0;
    adppdat::ChooseStockBottle(code, amount, goods, total, kind, unit, storedUnit, bottle, conc, stock);
    const records::DyeMasterRecord& dm = st.CurrentDyeMaster;
    Text1[codeBox].SetTag(dm.Name());   // the tool tip: the dye master name
    const float limit = Val(dm.Limit());
    // Above the master's limit the limit is drawn and the stock worked out again: 5 with a limit
    // of 3 shows 3.0. The bottle goes back to the preferred one first, as the first call may have
    // changed it. CurrentJob keeps the entered amount.
    if (limit > 0 && limit < amount) {
      Text1[amountBox].SetText(text::Format(limit, "##0.0###"));
      bottle = preferred;
      adppdat::ChooseStockBottle(code, limit, goods, total, kind, unit, storedUnit, bottle, conc, stock);
    }
    // Read what the grid needs from the line's master record before anything else reads it.
    const float validity = static_cast<float>(std::trunc(text::Val(st.CurrentDyeMaster.Validity())));
    const float price = Val(st.CurrentDyeMaster.Price());
    int c = 8;
    if (stock == 0 || bottle == -999) { SaveBlockLevel = 3; c = 12; }
    if (kind == "D" && stock < SecondMinimumAmount) { SaveBlockLevel = 3; c = 12; }
    Label14[k - 1].SetBackColor(c);
    Label15[k - 1].SetBackColor(c);
    Label16[k - 1].SetBackColor(c);
    Label13[k - 1].SetCaption(text::Format(bottle, "##0"));
    if (bottle > 0) {
      int16_t rec = bottle;
      float age = 0;
      adppdat::StockSolutionFile(1, rec, age);
      // Validity 30 and age 35 leave -5, which marks the bottle. A validity of 0 switches the age
      // check off.
      float remaining = validity != 0 ? validity - age : -999;
      int bc = (!(remaining > 0) && validity > 0) ? 12 : 0;
      Label13[k - 1].SetBackColor(bc);
    } else {
      Label13[k - 1].SetBackColor(c);
    }
    Label14[k - 1].SetCaption(text::Format(conc, "#0.0###"));
    Label9[k - 1].SetCaption(unit);
    Label10[k - 1].SetCaption(kind);
    const float divisor = unit == "%" ? 100.0f : 1000.0f;
    // Kind D counts by amount alone, other kinds by ratio times amount: ratio 10, amount 2,
    // divisor 1000 and price 5 add 0.1.
    if (kind == "D") cost += amount / divisor * price;
    else cost += ratio * amount / divisor * price;
    if (kind == "D" && stock < MinStockAmount) {
      c = 12;
      // This blocks dispensing without touching SaveBlockLevel, and it takes effect only if the
      // stock is under MinStockAmount too.
      if (stock < StockWarnLimit) g.DispenseBlocked = -9999;
    }
    // END takes what is left of the bath: total 50, goods 5 and 30 of stock so far give 15. Lines
    // after it are not drawn, and the water is set to 0 below.
    if (text::UCase(code) == "END") {
      stock = 0;
      if (total - goods > 0) stock = total - goods - sum;
    }
    Label15[k - 1].SetBackColor(c);
    Label15[k - 1].SetCaption(text::Format(stock, "##0.0#"));
    if (text::UCase(code) == "END") {
      stoppedAtEnd = true;
      break;
    }
    sum += stock;
  }
  Command1[11].SetEnabled(actual && RealRecipeSaveOff != "1");
  Label1[38].SetCaption(text::Format(cost, "##0.0#"));
  // Compares the numbers as shown in the boxes, after their formatting.
  if (Val(Text1[3].Text()) < Val(Text1[6].Text())) SaveBlockLevel = 1;
  Label1[18].SetCaption(text::Format(sum, "##0.0#"));
  float water = Val(Text1[6].Text()) - sum;
  if (stoppedAtEnd) water = 0;
  int c = 8;
  // The margin of 0.05 keeps small rounding differences in the stock sum from blocking the save.
  if (water < -0.05f) { c = 12; SaveBlockLevel = 2; }
  Label1[17].SetBackColor(c);
  Label1[15].SetBackColor(c);
  Label1[8].SetBackColor(c);
  Label1[16].SetCaption(text::Format(water, "##0.0#"));
  Label1[16].SetBackColor(Val(job.Status()) < -9999 ? 5 : 9);
  if (SaveBlockLevel == 0) {
    Command1[1].SetEnabled(true);
    Label6[CurrentRow].SetBackColor(8);
    Label22[CurrentRow].SetBackColor(8);
    Label23[CurrentRow].SetBackColor(8);
  } else {
    Command1[1].SetEnabled(false);
    for (auto* a : {&Label6, &Label22, &Label23}) (*a)[CurrentRow].SetBackColor(forms::RGB(250, 0, 0));
  }
  RowSummaryHold = 0;
  // With a liquor share the goods are part of the total, so they come off as well: total 10, stock
  // 0.5 and goods 8 show 1.5. This changes the caption; the check above has already run.
  if (LiquorSharePercent > 0)
    Label1[16].SetCaption(text::Format(Val(Text1[6].Text()) - Val(Label1[18].Caption()) - Val(Text1[5].Text()), "##0.0#"));
}
