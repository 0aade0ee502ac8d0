/*
 * Runs the main menu and owns the two other windows, which it creates on demand. A click on a
 * label picks a builder; its points go through SolveSwatch, where K55555 chooses among EY, ER, EB
 * and EK, and the results land in the slots shared through SOLID_0::G(). PR6666 then draws them
 * and sets ShownSwatchCount. TOTO relies on that count and on RowAmounts and RowCodes, so it
 * exports what was last drawn.
 */
#include "atlas/quillo/KRVAA.h"

#include "atlas/model/SOLID_0.h"
#include "atlas/quillo/KRV01.h"
#include "atlas/quillo/KRV02.h"
#include "atlas/model/plane.h"
#include "platform/text/text.h"

namespace quillo {

// Both menus show these texts, and the position is the model number that KRV02 passes to
// atlas::Model. The figures are for reading only: changing one here does not change the model.
const char* const kModelCaptions[31] = {
    "A00 :12,00,000 - YA RA BA", "A01 :14,33,000 - YA RA BA", "A02 :16,35,004 - YA RA BA",
    "A03 :18,25,008 - YA RA BA", "A04 :20,39,009 - YA BA BG", "A05 :22,20,002 - YA RA BB",
    "A06 :24,15,006 - YA RA BA", "A07 :26,20,010 - YA RA BA", "A08 :28,00,000 - YA OY BA",
    "A09 :30,20,002 - OY RU BB", "A10 :32,40,002 - OY RU BB", "A11 :34,20,004 - OY RU BB",
    "A12 :36,30,006 - YY RF BB", "A13 :38,15,008 - OY RU BB", "A14 :40,13,010 - OY RU BB",
    "A15 :42,00,000 - OY RU BK", "A16 :44,30,002 - OY RU BK", "A17 :44,20,004 - OY RU BB",
    "A18 :46,30,006 - YY RF BB", "A19 :48,15,008 - OY RU BB", "A20 :50,24,5.3 - OY RU BB",
    "A21 :58,00,000 - OY RU BK", "A22 :54,33,7.3 - OY RU NA", "A23:40,56,003 - OY RF RU",
    "A24 :38,45,008 - YY BB BG", "A25 :40,32,9.3 - YY OY BB", "A26  D28.6  C0  YA RA BA",
    "A27  D29.4  C0  YA RA BA", "A28  D30.2  C0  YA RA BA", "A29  D31.0  C0  YA RA BA",
    "A30  D31.8  C0  YA RA BA",
};

namespace {
struct Entry {
  int index;
  const char* caption;
};
const Entry kMenu[] = {
    {32, "D36 H=0 C=45"},      {33, "D36 H=60 C=45"},     {34, "D36 H=120 C=45"},
    {35, "D36 H=180 C=45"},    {36, "D36 H=240 C=45"},    {37, "D36 H=300 C=45"},
    {38, "D36 H=0 C=0"},       {39, "色相面  D12"},       {40, "色相面  D18"},
    {41, "色相面  D24"},       {42, "色相面  D30"},       {43, "色相面  D36"},
    {44, "色相面  D42"},       {45, "色相面  D48"},       {46, "色相面  D54"},
    {47, "色相面  D58"},       {48, " 色立體白頂"},       {49, "色立體黑底"},
    {50, "黃 - 紫  縱切面"},   {51, "紅 - 綠  縱切面"},   {52, "藍 - 橙  縱切面"},
    {53, "D14 色環 24"},       {54, "D36 色環 24"},       {55, "D50 色環 24"},
    {56, "檢測器材 濃度 72"},  {57, "檢測器材 灰彩度 48"}, {58, "檢測器材 辨色能力  眼睛類別 "},
    {59, "檢測器材  眼睛類別"}, {64, "D12 ~ D24   2"},     {65, "Y 灰彩度  D36   C=3"},
    {66, "R 灰彩度  D36   C=3"}, {67, "B 灰彩度  D36   C=3"},
};

// Counts and radii grow together, 6 points at 1.2 up to 30 at 6.0, so there are 5 points per unit
// of radius on each ring and the spacing along the rings stays even.
const std::vector<Ring> kSmallRings(float depth) {
  return {{6, 1.2f, depth}, {12, 2.4f, depth}, {18, 3.6f, depth}, {24, 4.8f, depth}, {30, 6.0f, depth}};
}
}  // namespace

KRVAA::KRVAA() : SetMenuForm("KRVAA", SOLID_0::kSeriesLast + 1) {
  SetCaption("色樣組產生器 Sample-set generator");
  for (int k = 0; k <= 30; ++k) Label13[k].SetCaption(kModelCaptions[k]);
  for (const auto& e : kMenu) Label13[e.index].SetCaption(e.caption);
}

// Defined here, where KRV01 and KRV02 are complete types, so that the owning pointers can delete
// the windows.
KRVAA::~KRVAA() = default;

// An open window is reused; one that has been closed is replaced by a new object. The replacement
// destroys the old one, so callers must not keep the returned reference. The new window gets *this
// and uses it to reach ShowEntry.
KRV02& KRVAA::ShowSecond() {
  if (!second_ || !second_->Loaded()) second_ = std::make_unique<KRV02>(*this);
  second_->Show();
  return *second_;
}

// KRV02 opens the entry window through here as well, so both menus share one instance.
KRV01& KRVAA::ShowEntry() {
  if (!entry_ || !entry_->Loaded()) entry_ = std::make_unique<KRV01>();
  entry_->Show();
  return *entry_;
}

void KRVAA::Command1_Click(int index) {
  switch (index) {
    // This ends the whole program, whereas the same button in KRV02 only unloads its own window.
    case 0: forms::EndProgram(); break;
    case 1: ShowSecond(); break;
    case 2: p25(); break;
    case 3:
      Command1[3].SetEnabled(false);
      TOTO();
      break;
  }
}

void KRVAA::Label13_Click(int index) {
  pclsss();
  SetName = text::Left(text::Trim(Label13[index].Caption()), 4);
  for (int k = 46; k <= 51; ++k) Text1[k].SetText("");
  Text1[52].SetText("100");
  Text1[53].SetText("4");
  Text1[54].SetText("15");
  Text1[55].SetText("60");
  const int16_t s = static_cast<int16_t>(index);
  // The ranges must agree with kMenu, since builders derive their depth or hue from the number.
  // Label 58 shares pcchh3 with the depth planes but passes mode 1, and labels 50 to 52 become
  // sections 1 to 3.
  if (index >= 32 && index <= 38) pcchhb(s);
  else if (index >= 39 && index <= 47) pcchh3(s, 0);
  else if (index == 48) KRV111(0);
  else if (index == 49) KRV111(1);
  else if (index >= 50 && index <= 52) KRV222(static_cast<int16_t>(index - 49));
  else if (index == 53) PCH2222(30, 14, 26, 24);
  else if (index == 54) PCH2222(30, 36, 52, 24);
  else if (index == 55) PCH2222(30, 50, 44, 24);
  else if (index == 56) PDDDD(s);
  else if (index == 57) PCCcc(s);
  else if (index == 58) pcchh3(s, 1);
  else if (index == 64) PDDDD22(0);
  else if (index >= 65 && index <= 67) PCCcc2(s);
}

// N is the last slot, so N = 60 shows 61 rows. Slots beyond kRows are solved but neither drawn nor
// counted, which also keeps them out of the order. The test compares each amount with the limit
// supplied by ShowRow, not with zero as KRV02 does.
void KRVAA::PR6666(int16_t N) {
  pclsss();
  int k = 0;
  for (int i = 0; i <= N && k < kRows; ++i) {
    ShowRow(k, [](float c, float limit) { return c < limit; });
    ++k;
  }
  ShownSwatchCount = static_cast<int16_t>(k);
}

// Returns the chosen trio in F1 to F3 and its amounts in R1 to R3. With DyeChoice 0 the trio is
// fixed and negative amounts are passed on. Otherwise the first EK trio without a negative amount
// wins. Failing that, the trio whose lowest amount is nearest to zero is taken: lowest amounts of
// -3, -1 and -2 select EY, EB, EK.
void KRVAA::K55555(float DD, float CCC, float HH, std::string& F1, std::string& F2, std::string& F3, float& R1,
                   float& R2, float& R3) {
  auto solve = [&] { SOLID_0::SolveThreeDyes(0, F1, F2, F3, HH, CCC, DD, R1, R2, R3); };
  if (DyeChoice == 0) {
    F1 = "EY", F2 = "ER", F3 = "EB";
    solve();
    return;
  }
  const char* trios[3][3] = {{"EY", "ER", "EK"}, {"EY", "EB", "EK"}, {"ER", "EB", "EK"}};
  float best = 0;
  int bestTrio = -1;
  for (int t = 0; t < 3; ++t) {
    F1 = trios[t][0], F2 = trios[t][1], F3 = trios[t][2];
    solve();
    if (R1 >= 0 && R2 >= 0 && R3 >= 0) return;
    const float m = std::min(R1, std::min(R2, R3));
    // The test on bestTrio lets the first trio in whatever its value; on a tie the later trio
    // wins.
    if (bestTrio < 0 || m >= best) best = m, bestTrio = t;
  }
  // R1 to R3 still hold the amounts of the last trio tried, so the best one is solved again to
  // make names and amounts match.
  F1 = trios[bestTrio][0], F2 = trios[bestTrio][1], F3 = trios[bestTrio][2];
  solve();
}

// The amounts are written directly into slot i, so i must be a valid slot before the call; it is
// advanced afterwards. Only swatches with series false are offered for recording, which means
// those of the patches and the sections.
void KRVAA::SolveSwatch(int& i, float D, float C, float H, bool series) {
  auto& s = SOLID_0::G();
  std::string F1, F2, F3;
  K55555(D, C, H, F1, F2, F3, s.SeriesConc1[i], s.SeriesConc2[i], s.SeriesConc3[i]);
  StoreSwatch(i, F1, F2, F3, D, C, H, series);
  if (!series) RecordSwatchIfSaving(i, F1, F2, F3);
  ++i;
}

void KRVAA::Patch(float H0, float C0, float depth, const std::vector<Ring>& rings) {
  int i = 0;
  WalkPatch(H0, C0, depth, rings, [&](float d, float c, float h) { SolveSwatch(i, d, c, h, false); });
  PR6666(static_cast<int16_t>(i - 1));
}

void KRVAA::pcchhb(int16_t s) {
  float H0 = 0, C0 = 0;
  // Sets 32 to 37 step the centre's hue by 60, so 34 sits at 120. Set 38 keeps the zeros and is
  // centred on neutral.
  if (s >= 32 && s <= 37) H0 = (s - 32) * 60.0f, C0 = 40;
  Patch(H0, C0, 36, kSmallRings(36));
}

// In mode 1 the set number is ignored and small rings are laid round neutral at depth 36. In mode
// 0 it gives the depth of the plane: 43 gives 12 + 6 x 4 = 36.
void KRVAA::pcchh3(int16_t s, int16_t m) {
  if (m == 1) {
    Legend("", "", "", 0, 0, 0);
    Patch(0, 0, 36, kSmallRings(36));
    return;
  }
  const float depth = 12 + 6.0f * (s - 39);
  Legend("", "", "", depth, 0, 0);
  std::vector<Ring> rings;
  // The steps halve from 12 to 6 beyond 48, while the point count keeps rising by 6 per ring, from
  // 6 to 48.
  const float radii[] = {12, 24, 36, 48, 54, 60, 66, 72};
  for (int k = 0; k < 8; ++k) rings.push_back({static_cast<int16_t>(6 * (k + 1)), radii[k], depth});
  Patch(0, 0, depth, rings);
}

void KRVAA::KRV111(int16_t m) {
  Legend("", "", "", 0, 0, 0);
  const float radii[] = {12, 24, 36, 48, 54};
  std::vector<Ring> rings;
  for (int k = 0; k < 5; ++k) {
    // Each ring has its own depth, so the set forms a cone rather than a flat plane. Mode 0 starts
    // at depth 10 and widens through 16, 20, 24, 28 and 32; mode 1 starts at 60 and goes down
    // through 56 to 40.
    const float depth = m == 0 ? 16 + 4.0f * k : 56 - 4.0f * k;
    rings.push_back({static_cast<int16_t>(6 * (k + 1)), radii[k], depth});
  }
  Patch(0, 0, m == 0 ? 10 : 60, rings);
}

// Builds a vertical section through the neutral axis, with one row per depth and 91 swatches in
// total. Chroma falls by 9 along a row and runs through zero to the opposite hue.
void KRVAA::KRV222(int16_t m) {
  if (m < 1 || m > 3) return;
  const float hb = (m - 1) * 120.0f;
  struct Row {
    int n;
    float depth, start;
  };
  const Row rows[] = {{6, 16, 22.5f}, {7, 20, 27},   {8, 24, 31.5f}, {9, 28, 36},   {10, 32, 40.5f}, {11, 36, 55},
                      {10, 40, 40.5f}, {9, 44, 36}, {8, 48, 31.5f}, {7, 52, 27}, {6, 56, 22.5f}};
  int i = 0;
  for (const auto& row : rows) {
    float c = row.start;
    for (int k = 1; k <= row.n; ++k) {
      float C = c, H = hb;
      // Chroma cannot be negative, so a point past the axis is turned into a positive chroma on
      // the opposite hue. In section 3, -4.5 at hue 240 becomes 4.5 at 420, which wraps to 60.
      if (C < 0) {
        C = -C;
        H = hb + 180;
        if (H >= 360) H -= 360;
      }
      SolveSwatch(i, row.depth, C, H, false);
      c = c - 9;
    }
  }
  PR6666(static_cast<int16_t>(i - 1));
}

// The neutral swatch takes slot 0, so the circle's hue (k - 1) x 360 / N sits in slot k; with N =
// 24, slot 3 is hue 30.
void KRVAA::PCH2222(int16_t, float D, float C, int16_t N) {
  pclsss();
  int i = 0;
  SolveSwatch(i, D, 0, 0, true);
  for (int k = 1; k <= N; ++k) SolveSwatch(i, D, C, (k - 1) * (360.0f / N), true);
  PR6666(static_cast<int16_t>(i - 1));
}

void KRVAA::PDDDD(int16_t) {
  pclsss();
  struct Series {
    float base, c, h;
  };
  // Three neutral series come first, then six hues at chroma 44. Eight depths each give 72
  // swatches, and base 18 ends at 18 + 7 x 0.8 = 23.6.
  const Series series[] = {{18, 0, 0},   {33, 0, 0},    {48, 0, 0},    {33, 44, 0},  {33, 44, 60},
                           {33, 44, 120}, {33, 44, 180}, {33, 44, 240}, {33, 44, 300}};
  int i = 0;
  for (const auto& s : series)
    for (int k = 1; k <= 8; ++k) SolveSwatch(i, s.base + (k - 1) * 0.8f, s.c, s.h, true);
  PR6666(static_cast<int16_t>(i - 1));
}

// Hue is the outer loop, so the eight chroma steps of one hue stay together: slots 0 to 7 are hue
// 0, slots 8 to 15 hue 60.
void KRVAA::PCCcc(int16_t) {
  pclsss();
  int i = 0;
  for (int j = 1; j <= 6; ++j)
    for (int k = 1; k <= 8; ++k) SolveSwatch(i, 34, 24 + (k - 1) * 1.3f, (j - 1) * 60.0f, true);
  PR6666(static_cast<int16_t>(i - 1));
}

void KRVAA::PDDDD22(int16_t) {
  pclsss();
  int i = 0;
  // 25 neutral depths, from 12 to 60 in steps of 2.
  for (int k = 1; k <= 25; ++k) SolveSwatch(i, 12 + (k - 1) * 2.0f, 0, 0, true);
  PR6666(static_cast<int16_t>(i - 1));
}

void KRVAA::PCCcc2(int16_t s) {
  pclsss();
  const float H = s == 66 ? 120 : (s == 67 ? 240 : 0);
  int i = 0;
  // The limit is included: 0 to 69 in steps of 3 gives 24 swatches. Whole-number steps are exact
  // in float, so the last one is not lost to rounding.
  for (float C = 0; C <= 69; C += 3) SolveSwatch(i, 36, C, H, true);
  PR6666(static_cast<int16_t>(i - 1));
}

void KRVAA::TOTO() {
  std::vector<GETPUT::OrderRow> rows;
  for (int i = 0; i < ShownSwatchCount; ++i) {
    const auto& a = RowAmounts[i];
    // A negative amount is tolerated up to one percent of the row's total. For 5, 3 and -0.05 the
    // limit is -0.0795 and the row is kept, with the negative figure passed on as it is; with -0.2
    // the limit is -0.078 and the row is dropped. A negative total makes the limit positive, so
    // such a row is dropped too.
    const float t = -(a[0] + a[1] + a[2]) / 100;
    if (a[0] < t || a[1] < t || a[2] < t) continue;
    if (a[0] <= 0 && a[1] <= 0 && a[2] <= 0) continue;
    rows.push_back({i + 1, RowCodes[i], a});
  }
  WriteOrder(rows);
}

}  // namespace quillo
