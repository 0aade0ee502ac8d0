// tresbb: the list page of 30 rows, its paging, and the detail panel of the chosen record
// with the deviation of each line's metered amount from its ordered amount.
#include <cmath>

#include "common/cardprint/card.h"
#include "hub/adppdat.h"
#include "hub/tresbb.h"
#include "platform/text/text.h"

namespace {
// The page position lives in captions: Label1[1] holds the highest number shown and Label17[6] the
// total. Command2_Click moves the position and calls PRINTSS, which fills the rows downwards from
// it and selects the first, and Label7_Click then loads that record for PRINTS2. A row number is a
// record number while browsing and a hit number after a search.
constexpr int kBlack = 0, kGrey = 8, kLightBlue = 9, kLightRed = 12, kLightYellow = 14, kWhite = 15;
int32_t WholeL(const std::string& s) { return text::CLng(text::Val(s)); }
}  // namespace

void tresbb::clscls() {
  for (int i = 0; i <= 5; ++i) Label17[i].SetCaption("");
  cardprint::ClearCardLines(*this, kBlack);
  for (int r = 0; r <= 29; ++r) {
    Label7[r].SetCaption("");
    Label8[r].SetCaption("");
    Label10[r].SetCaption("");
    Label11[r].SetCaption("");
  }
  // Until a row with a number is clicked again, "ok" has nothing to hand over.
  RecordChosen = false;
}

// Moves by 30 rows, or to the highest numbers for any other index. With a total of 75 the first
// page shows 75 to 46, "-" gives 45 to 16, and another "-" gives 15 to 1.
void tresbb::Command2_Click(int index) {
  int32_t top = WholeL(Label1[1].Caption());
  const int32_t total = WholeL(Label17[6].Caption());
  if (index == 0) top = std::min(top + 30, total);
  else if (index == 1) top = std::max(top - 30, 0);
  else top = total;
  const int32_t bottom = std::max(top - 29, 1);
  Label1[1].SetCaption(text::Format(top, "####0"));
  Label1[3].SetCaption(text::Format(bottom, "####0"));
  // The paging buttons stay disabled while the rows are read; PRINTSS enables them again as its
  // last step.
  for (int i = 0; i <= 2; ++i) Command2[i].SetEnabled(false);
  PRINTSS();
}

void tresbb::PRINTSS() {
  clscls();
  int32_t d = WholeL(Label1[1].Caption());
  for (int r = 0; r <= 29 && d > 0; ++r) {
    int32_t count = 0;
    if (SearchMode == 0) {
      OPENSSS(0, SelectedYear, SelectedMonth, count, d);
    } else if (d <= HitRecords[0] && d <= 180) {
      // Year and month are filled in for hits only. Label7_Click relies on this to tell a hit
      // number from a record number.
      Label11[r].SetCaption(text::Format(HitYears[d], "###0"));
      Label10[r].SetCaption(text::Format(HitMonths[d], "###0"));
      OPENSSS(0, HitYears[d], HitMonths[d], count, HitRecords[d]);
    }
    if (count > 0) {
      Label7[r].SetCaption(text::Format(d, "####0"));
      Label8[r].SetCaption(text::Trim(adppdat::G().CurrentDispenseHistory.JobCode()));
    }
    --d;
  }
  // Reading the rows has overwritten CurrentDispenseHistory, so selecting the first row loads the
  // record that the detail panel shows.
  Label7_Click(0);
  for (int i = 0; i <= 2; ++i) Command2[i].SetEnabled(true);
}

void tresbb::Label7_Click(int index) {
  for (int r = 0; r <= 29; ++r) Label7[r].SetBackColor(kGrey);
  Label7[index].SetBackColor(kLightBlue);
  const int32_t number = WholeL(Label7[index].Caption());
  int32_t year = WholeL(Label11[index].Caption());
  int32_t month = WholeL(Label10[index].Caption());
  if (number >= 1) {
    int32_t record = number;
    if (year != 0 && month != 0) {
      // A hit number is translated into its record: if HitRecords[4] is 812 and the row says 2024
      // and 3, record 812 of set "2403" is loaded.
      record = number <= 180 ? HitRecords[number] : 0;
    } else {
      year = SelectedYear;
      month = SelectedMonth;
    }
    // Must come before PRINTS2, which takes the history, amounts and weights from the shared
    // records.
    adppdat::DispenseHistoryFiles(1, record, SetName(year, month));
    PRINTS2();
    RecordChosen = true;
  } else {
    for (int i = 0; i <= 5; ++i) Label17[i].SetCaption("");
    cardprint::ClearCardLines(*this, kBlack);
    RecordChosen = false;
  }
}

void tresbb::PRINTS2() {
  const auto& h = adppdat::G().CurrentDispenseHistory;
  const auto& amounts = adppdat::G().CurrentDispenseAmounts;
  const auto& weights = adppdat::G().CurrentDispenseWeights;
  for (int k = 1; k <= 15; ++k) {
    const int i = k - 1;
    Label3[i].SetCaption("");
    Label4[i].SetCaption("");
    Label5[i].SetCaption("");
    Label6[i].SetCaption("");
    Label9[i].SetCaption("");
    Label16[i].SetCaption("");
    // The colour outlasts a change of caption, so the warning colour of the previous record has to
    // be reset.
    Label4[i].SetForeColor(kWhite);
    const float metered = static_cast<float>(text::Val(h.Amount(k)));
    // Lines without a metered amount stay blank.
    if (!(metered > 0)) continue;
    Label3[i].SetCaption(text::Trim(h.ComponentCode(k)));
    Label4[i].SetCaption(text::Format(metered, "##0.0###"));
    Label5[i].SetCaption(h.Unit(k));
    Label6[i].SetCaption(h.Kind(k));
    const float ordered = amounts.OrderedAmount(k);
    Label9[i].SetCaption(text::Format(ordered, "###0.0###"));
    if (ordered > 0) {
      // Ordered 2.00 and metered 2.10 give 5.00 percent; the sign is dropped. The test above
      // prevents a division by zero.
      const float deviation = std::fabs(1.0f - metered / ordered) * 100.0f;
      Label16[i].SetCaption(text::Format(deviation, "###0.00"));
      const float diff = std::fabs(static_cast<float>(weights.Target(k)) / 100.0f -
                                   static_cast<float>(weights.Weighed(k)) / 100.0f);
      // Up to 2 percent stays white. Above that the weights decide, held in hundredths: target 500
      // and weighed 503 differ by 0.03 and show red, while 500 and 501 show yellow.
      if (deviation > 2.0f) Label4[i].SetForeColor(diff > 0.02f ? kLightRed : kLightYellow);
    }
  }
  Label17[0].SetCaption(text::Trim(h.JobCode()));
  Label17[1].SetCaption(text::Trim(h.Material()));
  Label17[2].SetCaption(text::Trim(h.Text20()));
  Label17[3].SetCaption(text::Format(text::Val(h.LiquorRatio()), "#0.00"));
  Label17[4].SetCaption(text::Format(text::Val(h.GoodsWeight()), "#0.00"));
  Label17[5].SetCaption(text::Format(text::Val(h.TotalBath()), "##0.00"));
}
