/*
 * A click on a menu label clears the grid, fills the input fields and runs one builder. The
 * builder sets out target points in depth, chroma and hue and has them solved into the arrays
 * shared through SOLID_0::G(), one slot per swatch from 0 up; it then passes the last slot number
 * to PR6666, which draws the rows. The trio is either fixed by the builder or picked by
 * BlackSwatch from DyeChoice. TOTO works from the grid captions and RowCodes, not from the shared
 * arrays, so a set has to be drawn before it can be ordered.
 */
#include "atlas/quillo/KRV02.h"

#include "atlas/model/SOLID_0.h"
#include "atlas/model/models.h"
#include "atlas/quillo/KRVAA.h"
#include "platform/text/text.h"

namespace quillo {

namespace {
constexpr int kBlack = 0, kBlue = 9;

struct Entry {
  int index;
  const char* caption;
};
// The index is both the place in Label13 and the number Label13_Click branches on, so a new row
// here needs a branch there too. The caption is more than display text, since its first four
// characters become SetName.
const Entry kMenu[] = {
    {33, "1 ~ 24 DDD"},
    {34, "6 ~ 61"},
    {35, "CCY"},
    {36, "CCR"},
    {37, "CCB"},
    {38, "EY ER EB 24"},
    {39, "B39  CH12,13  YA RA BA  24"},
    {40, "B40  CH36,34  YY RF  BB  24"},
    {41, "B41  CH50,36  YY RF BB  24"},
    {42, "B42"},
    {43, "B43"},
    {44, "B44"},
    {45, "B45"},
    {46, "B46"},
    {48, "20"},
    {50, "C50 36,1.3,24   YA RA  BA  8"},
    {51, "D51 DDD  72"},
    {52, "CH D18 ~ 61"},
    {53, "CH D26 ~ 61"},
    {54, "CH D34 ~ 61"},
    {55, "CH D42 ~ 61"},
    {56, "CH D50 ~ 61"},
    {60, "E60  36,24,00    YA RA  BA  24"},
    {61, "E61  36,24,02    YA RA  BA  24"},
    {62, "E62  36,24,04    YA RA  BA  24"},
    {63, "E63  36,22,06    YA RA  BA  24"},
    {64, "E64  36,18,08    YA RA  BA  24"},
    {65, "E65  36,18,10    YA RA  BA  24"},
};

// Point counts follow the position in the list: the first radius gets 6 points and each further
// one 6 more, so {12, 24, 36} gives 6, 12 and 18. Radii therefore have to be listed from the
// inside out to keep the points evenly spread.
std::vector<Ring> Rings(std::initializer_list<float> radii, float depth) {
  std::vector<Ring> v;
  int16_t n = 6;
  for (float r : radii) {
    v.push_back({n, r, depth});
    n = static_cast<int16_t>(n + 6);
  }
  return v;
}
}  // namespace

KRV02::KRV02(KRVAA& first) : SetMenuForm("KRV02", 1201), first_(first) {
  SetCaption("第二樣組選單 Second set menu");
  for (int k = 0; k <= 30; ++k) Label13[k].SetCaption(kModelCaptions[k]);
  for (const auto& e : kMenu) Label13[e.index].SetCaption(e.caption);
}

void KRV02::Command1_Click(int index) {
  switch (index) {
    case 0: Unload(); break;
    case 1: first_.ShowEntry(); break;
    case 2: p25(); break;
    case 3:
      // The button is disabled before the export starts, so a second press cannot order the same
      // grid again meanwhile.
      Command1[3].SetEnabled(false);
      TOTO();
      break;
  }
}

void KRV02::Label13_Click(int index) {
  pclsss();
  SetName = text::Left(text::Trim(Label13[index].Caption()), 4);
  for (int k = 0; k <= 67; ++k) Label13[k].SetBackColor(kBlack);
  Label13[index].SetBackColor(kBlue);
  Text1[46].SetText("HAC");
  Text1[47].SetText("0.4");
  Text1[48].SetText("JRJ");
  Text1[49].SetText("0.4");
  Text1[50].SetText("");
  Text1[51].SetText("");
  const int16_t s = static_cast<int16_t>(index);
  if (index <= 30) {
    Text1[53].SetText("6");
    Text1[54].SetText("12");
    Text1[55].SetText("72");
    uuu333(s);
    return;
  }
  Text1[53].SetText("7");
  Text1[54].SetText("10");
  Text1[55].SetText("70");
  // Sets 33 to 38 are solved with EY and ER plus EB or EK, or another three of these four; they
  // blank the six fields just filled and take their own numbers.
  if (index >= 33 && index <= 38) {
    for (int k = 46; k <= 51; ++k) Text1[k].SetText("");
    Text1[53].SetText("2.5");
    Text1[54].SetText("20");
    Text1[55].SetText("50");
  }
  if (index == 33) PDDDD22(0);
  else if (index == 34) pcchh3(s);
  else if (index >= 35 && index <= 37) PCCcc2(s);
  else if (index == 38) PCH2222(30, 38, 48, 24);
  else if (index >= 39 && index <= 41) PCCHH(s);
  else if ((index >= 42 && index <= 46) || (index >= 52 && index <= 56)) pcchhb(s);
  else if (index == 48) Pvrrr(0);
  else if (index == 50) PCCcc(s);
  else if (index == 51) PDDDD(s);
  else if (index >= 60 && index <= 65) PC6C6(s);
}

// N is the last slot, not a count: builders pass i - 1, and -1 would draw nothing. The grid is
// cleared here, after solving, so the solved arrays must survive pclsss. The test given to ShowRow
// ignores the limit in its second argument and picks out an amount as soon as it is below zero.
void KRV02::PR6666(int16_t N) {
  pclsss();
  for (int i = 0; i <= N && i < kRows; ++i) ShowRow(i, [](float c, float) { return c < 0; });
}

// Solving has to come before StoreSwatch and RecordSwatchIfSaving, because the amounts for slot i
// are written straight into the shared arrays. The solver takes hue, chroma, depth, the reverse of
// the order used here. The caller's i moves on by one, so a builder ends with i equal to its
// swatch count.
void KRV02::FixedSwatch(int& i, const std::string& f1, const std::string& f2, const std::string& f3, float D,
                        float C, float H, bool series, bool record) {
  auto& s = SOLID_0::G();
  SOLID_0::SolveThreeDyes(0, f1, f2, f3, H, C, D, s.SeriesConc1[i], s.SeriesConc2[i], s.SeriesConc3[i]);
  StoreSwatch(i, f1, f2, f3, D, C, H, series);
  if (record) RecordSwatchIfSaving(i, f1, f2, f3);
  ++i;
}

// With DyeChoice 0 the result for EY, ER, EB is kept even when negative. Otherwise the three trios
// with EK are tried in order and the first with no amount below -0.001 wins; the tolerance lets a
// rounding result such as -0.0005 count as zero.
void KRV02::BlackSwatch(int& i, float D, float C, float H) {
  auto& s = SOLID_0::G();
  std::string f1 = "EY", f2 = "ER", f3 = "EB";
  // These are references into slot i, so each trial overwrites the one before and the winning
  // amounts are already in place when the loop stops.
  float& a = s.SeriesConc1[i];
  float& b = s.SeriesConc2[i];
  float& c = s.SeriesConc3[i];
  if (DyeChoice == 0) {
    SOLID_0::SolveThreeDyes(0, f1, f2, f3, H, C, D, a, b, c);
  } else {
    const char* trios[3][3] = {{"EY", "ER", "EK"}, {"ER", "EB", "EK"}, {"EY", "EB", "EK"}};
    bool found = false;
    for (const auto& t : trios) {
      f1 = t[0], f2 = t[1], f3 = t[2];
      SOLID_0::SolveThreeDyes(0, f1, f2, f3, H, C, D, a, b, c);
      if (!(a < -0.001f || b < -0.001f || c < -0.001f)) {
        found = true;
        break;
      }
    }
    // No trio can make the colour: -1 in all three amounts marks the swatch so that the below-zero
    // test in PR6666 catches it.
    if (!found) a = b = c = -1;
  }
  StoreSwatch(i, f1, f2, f3, D, C, H, true);
  ++i;
}

// WalkPatch calls back once per point, and each call fills the next slot. These swatches are
// offered to RecordSwatchIfSaving, unlike those of the series builders.
void KRV02::Patch(const std::string& f1, const std::string& f2, const std::string& f3, float H0, float C0,
                  float depth, const std::vector<Ring>& rings, bool legend) {
  if (legend) Legend(f1, f2, f3, depth, C0, H0);
  int i = 0;
  WalkPatch(H0, C0, depth, rings, [&](float d, float c, float h) { FixedSwatch(i, f1, f2, f3, d, c, h, false, true); });
  PR6666(static_cast<int16_t>(i - 1));
}

void KRV02::uuu333(int16_t s) {
  if (s < 0 || s > 30) return;
  const auto& m = atlas::Model(s);
  Patch(m.f1, m.f2, m.f3, m.hue, m.chroma, m.depth, atlas::ModelRings(m.depth), true);
}

void KRV02::pcchhb(int16_t s) {
  if (s >= 42 && s <= 46) {
    // Each pair is hue then chroma, the reverse of the Target rows in Pvrrr. Set 44 is {160, 45},
    // hue 160 at chroma 45.
    const float centres[5][2] = {{220, 5}, {50, 50}, {160, 45}, {220, 35}, {300, 25}};
    Patch("YA", "RA", "BA", centres[s - 42][0], centres[s - 42][1], 34, Rings({1.2f, 2.4f, 3.6f, 4.8f}, 34), true);
  } else if (s >= 52 && s <= 56) {
    const float depths[] = {18, 26, 34, 42, 50};
    // The innermost radius for each depth; the other rings are its multiples. Set 54 has depth 42
    // and r = 11, so its rings lie at 11, 22, 33 and 44.
    const float r1[] = {7.5f, 10, 11, 9.5f, 9.5f};
    const float d = depths[s - 52], r = r1[s - 52];
    const bool yaTrio = s <= 54;
    Patch(yaTrio ? "YA" : "YY", yaTrio ? "RA" : "RR", yaTrio ? "BG" : "BB", 0, 0, d, Rings({r, 2 * r, 3 * r, 4 * r}, d), true);
  }
}

void KRV02::pcchh3(int16_t) { Patch("EY", "ER", "EB", 0, 0, 38, Rings({12, 24, 36, 48, 54}, 38), true); }

void KRV02::PCCcc2(int16_t s) {
  pclsss();
  const float H = s == 36 ? 120 : (s == 37 ? 240 : 0);
  int i = 0;
  // Chroma runs 0, 6 and so on to 66, which makes 12 swatches; the next step, 72, is past the
  // limit.
  for (float C = 0; C <= 69; C += 6) BlackSwatch(i, 34, C, H);
  PR6666(static_cast<int16_t>(i - 1));
}

// Slot 0 holds the neutral swatch of the same depth and the circle follows from slot 1. With N =
// 24 the step is 15 degrees, from hue 0 to 345, so hue 0 is not repeated at 360.
void KRV02::PCH2222(int16_t, float D, float C, int16_t N) {
  pclsss();
  int i = 0;
  BlackSwatch(i, D, 0, 0);
  for (int k = 1; k <= N; ++k) BlackSwatch(i, D, C, (k - 1) * (360.0f / N));
  PR6666(static_cast<int16_t>(i - 1));
}

// Six hues 60 degrees apart, each with eight chroma steps from 24 to 24 + 7 x 1.3 = 33.1, give 48
// swatches.
void KRV02::PCCcc(int16_t) {
  pclsss();
  int i = 0;
  for (int j = 1; j <= 6; ++j)
    for (int k = 1; k <= 8; ++k) FixedSwatch(i, "YA", "RA", "BA", 34, 24 + (k - 1) * 1.3f, (j - 1) * 60.0f, true, false);
  PR6666(static_cast<int16_t>(i - 1));
}

void KRV02::PDDDD(int16_t) {
  pclsss();
  struct Series {
    float base, c, h;
    const char *f1, *f2, *f3;
  };
  // Nine series of eight depths give 72 swatches. Each climbs from its base by 0.8, so base 33
  // ends at 38.6.
  const Series series[] = {{18, 0, 0, "YA", "RA", "BA"},   {33, 0, 0, "OY", "RU", "BK"},   {48, 0, 0, "OY", "RU", "BK"},
                           {33, 36, 0, "YA", "RA", "BA"},  {33, 36, 60, "YA", "RA", "BA"}, {33, 36, 120, "YA", "RA", "BA"},
                           {33, 36, 180, "YA", "RA", "BA"}, {33, 36, 240, "YA", "RA", "BA"}, {33, 36, 300, "YA", "RA", "BA"}};
  int i = 0;
  for (const auto& s : series)
    for (int k = 1; k <= 8; ++k) FixedSwatch(i, s.f1, s.f2, s.f3, s.base + (k - 1) * 0.8f, s.c, s.h, true, false);
  PR6666(static_cast<int16_t>(i - 1));
}

// A neutral scale of 24 depths, from 16 to 16 + 23 x 2 = 62.
void KRV02::PDDDD22(int16_t) {
  pclsss();
  int i = 0;
  for (int k = 1; k <= 24; ++k) FixedSwatch(i, "EY", "ER", "EB", 16 + (k - 1) * 2.0f, 0, 0, true, false);
  PR6666(static_cast<int16_t>(i - 1));
}

void KRV02::Pvrrr(int16_t) {
  struct Target {
    float c, h;
    const char *f1, *f2, *f3;
  };
  // The same colour is solved with different trios for comparison. The last five rows use YA, RA,
  // BA on colours that also appear above with other dyes, so keep the pairs matched when editing a
  // target.
  const Target targets[] = {
      {5, 220, "OY", "RU", "BK"},  {5, 220, "OY", "RU", "BB"},  {5, 220, "OY", "RU", "NA"},  {5, 190, "OY", "RU", "BG"},
      {5, 220, "OY", "VA", "BK"},  {5, 220, "OY", "VA", "BB"},  {5, 220, "OY", "VA", "BG"},  {50, 50, "OY", "RA", "BA"},
      {45, 160, "YA", "VA", "BA"}, {35, 190, "YA", "RA", "BG"}, {35, 220, "BK", "VA", "BG"}, {35, 225, "BK", "NA", "BG"},
      {25, 300, "YA", "OY", "BA"}, {25, 300, "YA", "RA", "BG"}, {25, 300, "YA", "BK", "BG"}, {25, 300, "YA", "BK", "BA"},
      {5, 220, "YA", "RA", "BA"},  {50, 50, "YA", "RA", "BA"},  {45, 160, "YA", "RA", "BA"}, {35, 220, "YA", "RA", "BA"},
      {25, 300, "YA", "RA", "BA"},
  };
  int i = 0;
  for (const auto& t : targets) FixedSwatch(i, t.f1, t.f2, t.f3, 34, t.c, t.h, true, false);
  PR6666(static_cast<int16_t>(i - 1));
}

void KRV02::PCCHH(int16_t s) {
  const float D = s == 39 ? 12 : (s == 40 ? 36 : 50);
  const float C = s == 39 ? 13 : (s == 40 ? 34 : 36);
  const std::string f1 = s == 39 ? "YA" : "YY", f2 = s == 39 ? "RA" : "RF", f3 = s == 39 ? "BA" : "BB";
  // HueCircle does the solving here and leaves 25 targets in slots 0 to 24, so the loop only
  // stores them and FixedSwatch is not needed.
  SOLID_0::HueCircle(D, C, 24, f1, f2, f3);
  auto& g = SOLID_0::G();
  for (int i = 0; i <= 24; ++i) StoreSwatch(i, f1, f2, f3, g.SeriesDepth[i], g.SeriesChroma[i], g.SeriesHue[i], false);
  PR6666(24);
}

void KRV02::PC6C6(int16_t e) {
  if (e < 60 || e > 65) return;
  // The set number carries both values: hue rises by 60 per set, and even sets use 7 where odd
  // ones use 10. Set 63 gets hue 180 and r = 10.
  const float H0 = (e - 60) * 60.0f, r = (e % 2 == 0) ? 7 : 10;
  int i = 0;
  WalkCircle(H0, 24, 32, 24, r, [&](float d, float c, float h) { FixedSwatch(i, "YA", "RA", "BA", d, c, h, false, false); });
  PR6666(static_cast<int16_t>(i - 1));
}

// Amounts are read back from the captions, so the order carries the figures as shown. A row with a
// negative amount is dropped, and so is one with three zeros; 0, 0.5, 0 is kept. The row number is
// the grid row counted from 1, so dropped rows leave gaps in the numbering.
void KRV02::TOTO() {
  std::vector<GETPUT::OrderRow> rows;
  for (int i = 0; i < kRows; ++i) {
    std::array<float, 3> a{};
    a[0] = static_cast<float>(text::Val(Label6[i].Caption()));
    a[1] = static_cast<float>(text::Val(Label7[i].Caption()));
    a[2] = static_cast<float>(text::Val(Label8[i].Caption()));
    if (a[0] < 0 || a[1] < 0 || a[2] < 0) continue;
    if (a[0] <= 0 && a[1] <= 0 && a[2] <= 0) continue;
    rows.push_back({i + 1, RowCodes[i], a});
  }
  WriteOrder(rows);
}

}  // namespace quillo
