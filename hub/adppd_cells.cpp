// adppd: the cells of the 15 recipe lines (line selection, rescale, insert and close-up of
// lines, stock-bottle choice, weighing a line) and the colour-data exchange rrpprrr.
#include <cmath>

#include "hub/adppd.h"
#include "hub/adppd_services.h"
#include "hub/adppd_util.h"
#include "hub/adppdat.h"
#include "platform/text/text.h"

using namespace adppd_util;

// Handles clicks on the cells of the recipe lines and moves colour data between the screen's
// curves and the ccm files. A cell's index counts from 0 and its line from 1, with the line's code
// in box 2k + 6 and its amount in box 2k + 7. Inserting and closing up change both the boxes and
// CurrentJob, then call PRINTS1. Weighing, rescaling and bottle choice leave the line or box
// number in the hub globals before they open their form. rrpprrr passes its data through one
// shared exchange buffer, so each record must be used or written before the next one fills it.
void adppd::Label8_Click(int index) {
  char& c = LineSelectionMask[static_cast<size_t>(index)];
  if (c == '1') {
    c = ' ';
    Label8[index].SetBackColor(8);
  } else {
    c = '1';
    Label8[index].SetBackColor(11);
  }
}

void adppd::Label9_Click(int index) {
  hollck::Globals& g = hollck::G();
  const int k = index + 1, amountBox = 2 * k + 7;
  // The highlight is taken off every line first, so only the clicked one carries it.
  for (int i = 0; i <= 14; ++i) Label9[i].SetBackColor(0);
  Label9[index].SetBackColor(9);
  // The line's own amount is taken over before it is rescaled.
  Text1_LostFocus(amountBox);
  g.ScaledAmountRequest = Val(Text1[amountBox].Text());
  if (g.ScaledAmountRequest > 0) {
    g.ScaledAmountBox = static_cast<int16_t>(amountBox);
    Services().p3p3(*this);
  }
}

void adppd::Label10_Click(int index) {
  records::JobRecord& job = adppdat::G().CurrentJob;
  const int k = index + 1;
  for (int c = 14; c >= k; --c) {
    std::string code = text::Trim(Text1[2 * c + 6].Text());
    std::string amount = text::Trim(Text1[2 * c + 7].Text());
    const double v = text::Val(amount);
    if (!(v > 0 && !code.empty())) {
      code.clear();
      amount.clear();
    }
    Text1[2 * c + 6].SetText("");
    Text1[2 * c + 7].SetText("");
    Text1[2 * c + 8].SetText(code);
    Text1[2 * c + 9].SetText(amount);
    job.SetComponentCode(c + 1, code);
    job.SetAmount(c + 1, AmountText(v));
    job.SetComponentCode(c, "");
    job.SetAmount(c, "0");
  }
  PRINTS1();
}

void adppd::Label13_Click(int index) {
  records::JobRecord& job = adppdat::G().CurrentJob;
  for (int j = index + 1; j <= 14; ++j) {
    std::string code = text::Trim(Text1[2 * j + 6].Text());
    float v = Val(Text1[2 * j + 7].Text());
    // Full lines stay where they are; the first gap takes the line below it.
    if (v > 0 && !code.empty()) continue;
    job.SetComponentCode(j, text::Trim(Text1[2 * j + 8].Text()));
    job.SetAmount(j, AmountOf(Text1[2 * j + 9].Text()));
    job.SetComponentCode(j + 1, "");
    job.SetAmount(j + 1, "0");
    // Emptying the boxes of the line just taken makes it the next gap, so the lines below follow
    // one by one. Two gaps in a row close by one place per click.
    Text1[2 * j + 8].SetText("");
    Text1[2 * j + 9].SetText("");
  }
  PRINTS1();
}

void adppd::Label15_Click(int index) {
  const int k = index + 1;
  if (!(Val(adppdat::G().CurrentJob.Amount(k)) > 0)) return;
  hollck::G().BottleChoiceLine = static_cast<int16_t>(k);
  Services().p1234(*this);
  PRINTS1();
}

void adppd::Label16_Click(int index) {
  hollck::Globals& g = hollck::G();
  g.WeighResult = Val(Label15[index].Caption());
  // A line showing 0.1 or less is not weighed, and WeighLine 0 stands for no line. The form is
  // still moved and name15 still called.
  if (!(g.WeighResult > 0.1f)) {
    g.WeighLine = 0;
    g.WeighResult = 0;
  } else {
    g.WeighLine = static_cast<int16_t>(index + 1);
    Label16[index].SetForeColor(14);
    Services().twwat(*this, false);
  }
  SetLeft(100);
  Services().name15(*this);
}

// ---------------------------------------------------------------------------------------------
void adppd::rrpprrr(int16_t s) {
  ccm::State& c = ccm::G();
  ccm::Exchange& ex = c.ExchangeBuffer;
  // The standard is filed once per row under n. Samples are filed per stored recipe, in the nine
  // records that follow base.
  const int32_t n = RowNumber(CurrentPage, CurrentGroup, CurrentRow);
  const int32_t base = StoreBase(CurrentPage, CurrentGroup, CurrentRow);
  auto positives = [](const std::array<float, 41>& curve) {
    int p = 0;
    for (float v : curve)
      if (v > 0) ++p;
    return p;
  };
  switch (s) {
    case 0: {
      // Here 2 reads and 1 writes, the reverse of the adppdat files, where 1 reads and 2 writes.
      ccm::CurveFile(2, n, "1");
      for (size_t i = 0; i < 41; ++i) c.StandardCurve[i] = ex.Reflectance[i] / 100.0f;
      // With fewer than 16 of the 41 points above 0 the curve counts as absent. The strength
      // caption and the swatch then keep their earlier values, though the curve itself has been
      // replaced.
      if (positives(c.StandardCurve) < 16) return;
      float sum = 0, mx = 0;
      ccm::StrengthSum(c.StandardCurve, sum, mx);
      Label1[29].SetCaption(text::Format(sum, "###0.00"));
      int16_t start = 70;
      ccm::MailboxFile(3, start);
      ccm::ColourFile(2, n, "1");
      for (int i = 0; i < 3; ++i) SwatchColours[static_cast<size_t>(i)] = ex.Colour[static_cast<size_t>(i)];
      int sumRgb = SwatchColours[0] + SwatchColours[1] + SwatchColours[2];
      // A sum of 0 leaves the cell's colours alone. Dark swatches get light text: 120 + 130 + 140
      // = 390 takes colour 15, while 200 three times gives 600 and takes 0.
      if (sumRgb > 0) {
        Label5[CurrentRow].SetBackColor(forms::RGB(SwatchColours[0], SwatchColours[1], SwatchColours[2]));
        Label5[CurrentRow].SetForeColor(sumRgb < 400 ? 15 : 0);
        forms::DoEvents();
      }
      return;
    }
    case 1: {
      const int32_t m = static_cast<int32_t>(text::Val(Label1[21].Caption()));
      ccm::CurveFile(2, m, "2");
      for (size_t i = 0; i < 41; ++i) c.SampleCurve[i] = ex.Reflectance[i] / 100.0f;
      if (positives(c.SampleCurve) < 16) return;
      float sum = 0, mx = 0;
      ccm::StrengthSum(c.SampleCurve, sum, mx);
      Label1[32].SetCaption(text::Format(sum, "###0.00"));
      int16_t start = 90;
      ccm::MailboxFile(3, start);
      ccm::ColourFile(2, m, "2");
      // The sample's colour sits in places 3 to 5, behind the standard's in 0 to 2.
      for (int i = 0; i < 3; ++i) SwatchColours[static_cast<size_t>(3 + i)] = ex.Colour[static_cast<size_t>(i)];
      return;
    }
    case 2: {
      // Points are stored as whole hundredths, 45.12 as 4512. Rounding matters because the product
      // can fall just below the whole number, and a bare cast would then lose a hundredth.
      for (size_t i = 0; i < 41; ++i) ex.Reflectance[i] = static_cast<int16_t>(std::nearbyint(c.StandardCurve[i] * 100));
      for (size_t i = 0; i < 3; ++i) ex.Colour[i] = static_cast<int16_t>(SwatchColours[i]);
      ccm::CurveFile(1, n, "1");
      ccm::ColourFile(1, n, "1");
      // Reuses the same buffer, so the standard must be written before this point.
      for (size_t i = 0; i < 41; ++i) ex.Reflectance[i] = static_cast<int16_t>(std::nearbyint(c.SampleCurve[i] * 100));
      for (size_t i = 0; i < 3; ++i) ex.Colour[i] = static_cast<int16_t>(SwatchColours[3 + i]);
      const int32_t m = static_cast<int32_t>(text::Val(Label1[21].Caption()));
      ccm::CurveFile(1, m, "2");
      ccm::ColourFile(1, m, "2");
      return;
    }
    case 3:
      ex.Reflectance.fill(0);
      ex.Colour.fill(0);
      ccm::CurveFile(1, n, "1");
      // Blanks the samples of all nine versions as well as the standard. A later load then stops
      // at the test for 16 points, before it reads a colour.
      for (int32_t j = 1; j <= 9; ++j) ccm::CurveFile(1, base + j, "2");
      return;
    default:
      return;
  }
}
