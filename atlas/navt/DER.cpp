/*
 * Builds the colour-atlas window, fills its 37-row list from stored swatches or fresh solves, and
 * writes the list as jobs to the queue or the store. The captions are the working data: PPP and
 * SolveRow put amounts into Label3 to Label5, and put11 parses them back, so a list must be shown
 * before it is written. The first TO button clears the destination, writes 31 models and then ten
 * series; the second writes the series alone. PassRunning drops clicks meanwhile, PassFailed stops
 * the pass, and RowLeftOut tells put11 which rows have no recipe.
 */
#include "atlas/navt/DER.h"

#include "atlas/model/SOLID_0.h"
#include "atlas/navt/DATA.h"
#include "atlas/navt/DER2.h"
#include "atlas/navt/mod2.h"
#include "common/slotorderdigits.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

#include <cmath>
#include <vector>

namespace navt {

namespace {
const forms::Color kBlack = forms::RGB(0, 0, 0);
const forms::Color kBlue = forms::RGB(0, 0, 255);
const forms::Color kWhite = forms::RGB(255, 255, 255);
const forms::Color kCyan = forms::RGB(0, 255, 255);
const forms::Color kGrey = forms::RGB(128, 128, 128);
const forms::Color kNavy = forms::RGB(0, 0, 128);
const forms::Color kTeal = forms::RGB(0, 128, 128);
const forms::Color kGreen = forms::RGB(0, 128, 0);
const forms::Color kOlive = forms::RGB(128, 128, 0);
constexpr const char* kFont = "新細明體";
// Each name gives the page letter and the two groups a model fills. Model 1 goes to page 16,
// counted from A as 0, which is Q, groups 1 and 2; model 31 ends on page 23, X, groups 5 and 6.
// The names must stay in step with the placing in ClearingPass.
const char* const kModelNames[31] = {"Q12", "Q34", "Q56", "Q78", "R12", "R34", "R56", "R78", "S12", "S34", "S56",
                                     "S78", "T12", "T34", "T56", "T78", "U12", "U34", "U56", "U78", "V12", "V34",
                                     "V56", "V78", "W12", "W34", "W56", "W78", "X12", "X34", "X56"};
float Num(const forms::TextBox& t) { return static_cast<float>(text::Val(t.Text())); }

// Whether the last three-dye solve had a recipe: the three dye points must span the colour
// space (two points alike, or three in one plane, leave the system singular and the amounts
// meaningless), no amount may sit at the solver's clamp, and none may be below 0.
bool SolvedToARecipe(float a, float b, float c) {
  const auto& s = SOLID_0::G();
  const auto& X = s.PointX;
  const auto& Y = s.PointY;
  const auto& Z = s.PointZ;
  // The determinant is the volume spanned by the three dye points. It is worked in double because
  // nearly equal products are subtracted, and float would lose the digits that decide the test.
  const double det = static_cast<double>(X[1]) * (static_cast<double>(Y[2]) * Z[3] - static_cast<double>(Z[2]) * Y[3]) -
                     static_cast<double>(Y[1]) * (static_cast<double>(X[2]) * Z[3] - static_cast<double>(Z[2]) * X[3]) +
                     static_cast<double>(Z[1]) * (static_cast<double>(X[2]) * Y[3] - static_cast<double>(Y[2]) * X[3]);
  // The product of the three lengths is the largest value the determinant can reach, so the
  // comparison is relative and does not depend on how strong the dyes are. A dye point at zero
  // makes both sides 0 and counts as no recipe.
  double bound = 1;
  for (int k = 1; k <= 3; ++k)
    bound *= std::sqrt(static_cast<double>(X[k]) * X[k] + static_cast<double>(Y[k]) * Y[k] + static_cast<double>(Z[k]) * Z[k]);
  if (std::fabs(det) <= 1e-4 * bound) return false;
  for (float v : {a, b, c})
    if (v < 0 || v >= 99.9999f) return false;
  return true;
}
int16_t Count(const forms::TextBox& t) { return text::CInt(text::Val(t.Text())); }
}  // namespace

DER::DER() : Form("DER") {
  SetSize(12900 + 2 * kFrameTwips, 9405 + 2 * kFrameTwips + kTitleTwips);
  SetCaption("色卡配方產生 Colour-atlas recipes");
  SetBackColor(forms::RGB(192, 192, 192));
  // The common font is set first, so that the smaller and larger sizes further down override it.
  for (auto* c : Controls()) {
    c->SetFontName(kFont);
    c->SetFontSize(12);
    c->SetFontBold(true);
  }
  for (int r = 0; r <= 36; ++r) {
    // Rows 0 to 19 stand in the left column and 20 to 36 in the right, where the height starts
    // again at 120.
    const bool left = r < 20;
    const int top = 120 + 360 * (left ? r : r - 20);
    Label2[r].Move(left ? 120 : 6480, top, 600, 360);
    Label2[r].SetCaption("-");
    Label2[r].SetBackColor(kBlack);
    Label2[r].SetForeColor(kWhite);
    Label3[r].Move(left ? 720 : 7080, top, 1200, 360);
    Label4[r].Move(left ? 1920 : 8280, top, 1200, 360);
    Label5[r].Move(left ? 3120 : 9480, top, 1200, 360);
    for (auto* l : {&Label3[r], &Label4[r], &Label5[r]}) {
      l->SetAlignment(forms::vbRightJustify);
      l->SetBackStyle(0);
    }
    // Only the 31 models have a dye list and a place name; rows 31 to 36 carry amounts alone.
    // Label8 keeps 0 to 9 for the series letters, so model r uses 10 + r.
    if (r <= 30) {
      Label7[r].Move(left ? 4320 : 10680, top, 1440, 360);
      Label7[r].SetBackColor(kNavy);
      Label7[r].SetForeColor(kWhite);
      Label8[10 + r].Move(left ? 5760 : 12120, top, 615, 360);
      Label8[10 + r].SetBackColor(kGrey);
      Label8[10 + r].SetForeColor(kCyan);
      Label8[10 + r].SetCaption(kModelNames[r]);
    }
  }
  // Series area.
  struct Head {
    int index;
    const char* caption;
    int left, top;
  };
  const Head heads[] = {{12, "H", 360, 7440},  {13, "NO.", 960, 7440},  {14, "D", 1680, 7440},  {15, "C", 2400, 7440},
                        {16, "C", 3480, 7800}, {17, "NO.", 4080, 7800}, {18, "C", 4800, 7800},  {19, "C+", 5520, 7800},
                        {20, "H", 6240, 7800}, {21, "D", 9240, 7800},  {22, "NO.", 9840, 7800}, {23, "C", 10560, 7800},
                        {24, "D+", 11280, 7800}, {25, "H", 12000, 7800}};
  for (const auto& h : heads) {
    Label1[h.index].Move(h.left, h.top, h.index == 12 || h.index == 16 || h.index == 21 ? 585 : 720, 360);
    Label1[h.index].SetCaption(h.caption);
    if (h.index == 12 || h.index == 16 || h.index == 21) {
      Label1[h.index].SetBackColor(kGreen);
      Label1[h.index].SetForeColor(kWhite);
    }
  }
  struct Row {
    const char *caption, *letter;
    int left, top, letterLeft;
  };
  // The order is fixed by Label6_Click: entries 0 to 3 are hue series, 4 to 6 chroma series and 7
  // to 9 depth series. The letters A to J are the pages 0 to 9 on which put11 places them.
  const Row rows[10] = {{"1", "A", 360, 7800, 120},   {"2", "B", 360, 8160, 120},   {"3", "C", 360, 8520, 120},
                        {"4", "D", 360, 8880, 120},   {"Y", "E", 3480, 8160, 3240}, {"R", "F", 3480, 8520, 3240},
                        {"B", "G", 3480, 8880, 3240}, {"O", "H", 9240, 8160, 9000}, {"P", "I", 9240, 8520, 9000},
                        {"G", "J", 9240, 8880, 9000}};
  for (int k = 0; k < 10; ++k) {
    Label6[k].Move(rows[k].left, rows[k].top, 585, 360);
    Label6[k].SetCaption(rows[k].caption);
    Label6[k].SetBackColor(kBlack);
    Label6[k].SetForeColor(kWhite);
    Label6[k].SetAlignment(forms::vbCenter);
    Label8[k].Move(rows[k].letterLeft, rows[k].top, 240, 360);
    Label8[k].SetCaption(rows[k].letter);
    Label8[k].SetBackColor(kGrey);
    Label8[k].SetForeColor(kCyan);
    Label8[k].SetFontSize(9);
  }
  // These texts are what remains in a field when Form_Load cannot read its record.
  for (int i = 0; i <= 46; ++i) Text1[i].SetText(DATA::DesignInputs()[i]);
  Text1[0].Move(7320, 6960, 540, 360);
  Text1[1].Move(8640, 6960, 540, 360);
  // Fields 2 to 13: four hue series of count, depth and chroma.
  for (int s = 0; s < 4; ++s)
    for (int c = 0; c < 3; ++c) Text1[2 + 3 * s + c].Move(960 + 720 * c, 7800 + 360 * s, 720, 360);
  // Fields 14 to 25 are three chroma series and 26 to 37 three depth series, each with count,
  // start or fixed chroma, increment and hue step.
  for (int s = 0; s < 3; ++s)
    for (int c = 0; c < 4; ++c) {
      Text1[14 + 4 * s + c].Move(4080 + 720 * c, 8160 + 360 * s, 720, 360);
      Text1[26 + 4 * s + c].Move(9840 + 720 * c, 8160 + 360 * s, 720, 360);
    }
  for (int i = 2; i <= 37; ++i) {
    Text1[i].SetBackColor(kTeal);
    Text1[i].SetForeColor(kWhite);
  }
  Text1[38].Move(10920, 7080, 855, 330);
  Text1[38].SetPasswordChar("*");
  const char* trio1[3] = {"YA", "RA", "BA"};
  for (int k = 0; k < 3; ++k) {
    Text1[39 + k].Move(7080, 7680 + 270 * k, 855, 270);
    Text1[39 + k].SetText(trio1[k]);
    Text1[43 + k].Move(8040, 7680 + 270 * k, 855, 270);
    Text1[43 + k].SetText("YA");
  }
  Text1[42].Move(7080, 8880, 855, 360);
  Text1[42].SetText("32");
  Text1[46].Move(8040, 8880, 855, 360);
  Text1[46].SetText("32");
  for (int i : {0, 1, 38, 39, 40, 41, 42, 43, 44, 45, 46}) {
    Text1[i].SetBackColor(kBlack);
    Text1[i].SetForeColor(kWhite);
  }
  for (int i : {38, 39, 40, 41, 43, 44, 45}) Text1[i].SetFontSize(9);
  Label1[27].Move(7080, 8520, 855, 360);
  Label1[27].SetCaption("D");
  Label1[27].SetBackColor(kOlive);
  Label1[27].SetForeColor(kWhite);
  Label1[28].Move(8040, 8520, 855, 360);
  Label1[28].SetCaption("D");
  for (int k = 0; k < 3; ++k) {
    Label1[k].Move(10920 + 600 * k, 4320, 585, 360);
    Label1[k].SetForeColor(kCyan);
    Label1[k].SetBackColor(kBlack);
    Label1[9 + k].Move(10920 + 600 * k, 4920, 585, 495);
    Label1[9 + k].SetBackColor(kBlack);
    Label1[9 + k].SetForeColor(k == 0 ? kWhite : kCyan);
    Label1[9 + k].SetFontSize(20.25);
  }
  Label1[3].Move(6480, 6480, 780, 360);
  Label1[3].SetCaption("名稱");
  Label1[4].Move(6480, 6960, 780, 360);
  Label1[4].SetCaption("浴比");
  Label1[5].Move(7920, 6960, 700, 360);
  Label1[5].SetCaption("布重");
  Label1[6].Move(9240, 6960, 780, 360);
  Label1[6].SetCaption("總量");
  Label1[7].Move(7320, 6480, 3375, 360);
  Label1[7].SetBackColor(kTeal);
  Label1[7].SetForeColor(kWhite);
  Label1[8].Move(10080, 6960, 780, 360);
  Label1[8].SetCaption("300");
  Label1[8].SetBackColor(kTeal);
  Label1[8].SetForeColor(kWhite);
  // The access label is hidden; only the typed code makes it do anything.
  Label1[26].Move(0, 9120, 495, 255);
  Label1[26].SetVisible(false);
  Label1[29].Move(12120, 5520, 615, 360);
  Label1[29].SetCaption("1");
  Label1[30].Move(12120, 5880, 615, 360);
  Label1[30].SetCaption("2");
  for (int k : {29, 30}) {
    Label1[k].SetBackColor(kBlack);
    Label1[k].SetForeColor(kWhite);
    Label1[k].SetAlignment(forms::vbCenter);
  }
  Command1[0].SetCaption("END");
  Command1[0].Move(12000, 6480, 735, 855);
  Command1[1].SetCaption("TO");
  Command1[1].Move(10920, 5520, 1185, 735);
  Command1[2].SetCaption("TO");
  // The second TO writes the series without clearing; it lies below the client area, where
  // the window scrolls or is enlarged to reach it.
  Command1[2].Move(6720, 10320, 735, 735);
  Command1[3].SetCaption("SAVE");
  Command1[3].Move(10920, 6480, 855, 585);
  // SAVE stays off until Text1_LostFocus finds the right code in field 38.
  Command1[3].SetEnabled(false);
  Command4.SetCaption("調色");
  Command4.Move(12000, 7360, 735, 420);

  OnLoad([this] { Form_Load(); });
  // Wraps a click handler so that it does nothing while a pass runs. The pass handles events
  // between records, and a click on a row or series then would replace the captions it is writing
  // from. The pass calls Label2_Click and Label6_Click directly and so gets round the wrapper.
  auto guard = [this](void (DER::*f)(int)) {
    return [this, f](int i) {
      if (!PassRunning) (this->*f)(i);
    };
  };
  Label1.OnClick(guard(&DER::Label1_Click));
  Label2.OnClick(guard(&DER::Label2_Click));
  Label6.OnClick(guard(&DER::Label6_Click));
  Command1.OnClick(guard(&DER::Command1_Click));
  Command4.OnClick([this] {
    if (!PassRunning) Command4_Click();
  });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
  for (int i = 0; i <= 46; ++i) Text1[i].SetOvertype(true);
}

void DER::Form_Load() {
  // Solves look codes up in the table that SOLID_0 currently holds, so the atlas table is put in
  // place before anything can be solved.
  DATA::UseAtlasDyeTable();
  SaveAccessCode = files::ConfigValue("navt.txt", "SaveAccessCode", "K2804M");
  CenterOnScreen();
  for (int r = 0; r <= 36; ++r) Label2[r].SetCaption(text::Format(r + 1, "#0"));
  Label2_Click(0);
  auto& swatch = DATA::G().Swatch;
  for (int m = 1; m <= 31; ++m) {
    // Each model owns 37 records in a row: model 1 starts at record 1, model 2 at 38, model 31 at
    // 1111.
    int16_t op = 1, rec = static_cast<int16_t>((m - 1) * 37 + 1);
    DATA::SwatchRecipeFile(op, rec);
    Label7[m - 1].SetCaption(text::Trim(swatch.Code(1)) + " " + text::Trim(swatch.Code(2)) + " " +
                             text::Trim(swatch.Code(3)));
  }
  for (int i = 0; i <= 46; ++i) {
    int16_t op = 1, rec = static_cast<int16_t>(i + 1), file = 11;
    DATA::GeneratorInputFile(op, rec, file);
    // A failed read keeps the design text in the field.
    if (op == -9999) continue;
    Text1[i].SetText(text::Trim(DATA::G().InputBuffer));
    // The total needs fields 0 and 1, so it is worked out once both are loaded.
    if (i == 1) Text1_LostFocus(1);
  }
  // The recipe store is the destination until the operator picks the queue.
  Label1_Click(30);
}

void DER::Label2_Click(int index) {
  for (int k = 0; k < 10; ++k) Label6[k].SetBackColor(kBlack);
  for (int r = 0; r <= 36; ++r) Label2[r].SetBackColor(kBlack);
  Label2[index].SetBackColor(kBlue);
  // Rows 32 to 37 have a number but no model behind them, so a click only empties the list.
  if (index >= 31) {
    CLSCLS();
    return;
  }
  PPP(static_cast<int16_t>(index + 1));
  // PPP must run first, since it sets the three codes used here. The result, such as "3-YA:RA:BA",
  // becomes the head of the job codes in put11.
  Label1[7].SetCaption(text::Format(index + 1, "##") + "-" + text::Trim(Label1[0].Caption()) + ":" +
                       text::Trim(Label1[1].Caption()) + ":" + text::Trim(Label1[2].Caption()));
  forms::DoEvents();
}

void DER::PPP(int16_t pnnn1) {
  auto& swatch = DATA::G().Swatch;
  // The model's 37 swatches are read in one call on one handle, each as the record call would
  // read it (a record past the end as the zero record); a file that cannot be had so is read
  // record by record (that call makes a missing file, as its random-access open does).
  constexpr int kSwatches = 37;
  constexpr size_t kLen = atlas::SwatchRecipeRecord::kLength;
  // For model 31 this is 30 * 37 + 1 = 1111, and the range ends at 1147.
  const long first = (pnnn1 - 1) * kSwatches + 1;
  std::string held;
  std::vector<atlas::SwatchRecipeRecord> read;
  {
    const files::RecordFile f(atlas::kSwatchRecipePath, kLen);
    const files::RecordHandle h = f.exists() ? f.Use() : files::RecordHandle();
    if (h.ok() && h.ReadRange(first, kSwatches, held) && h.size() >= 0) {
      const atlas::SwatchRecipeRecord zero;
      read.resize(kSwatches);
      for (size_t k = 0; k < read.size(); ++k) {
        // The record number counts within the bytes just read, from 1, not within the file.
        if (read[k].TakeFrom(held, static_cast<long>(k) + 1)) continue;
        // A record past the end stays the zero record it was made as.
        const long long off = static_cast<long long>(first - 1 + static_cast<long>(k)) * static_cast<long long>(kLen);
        // A record that begins inside the file but was not whole in the range is read singly. If
        // that fails too, the list is emptied, which sends all 37 swatches through the record
        // calls below.
        if (off < h.size() && !h.ReadOrBlank(first + static_cast<long>(k), read[k].data(), zero.data())) {
          read.clear();
          break;
        }
      }
    }
  }
  for (int a = 1; a <= kSwatches; ++a) {
    if (!read.empty()) {
      swatch = read[static_cast<size_t>(a - 1)];
    } else {
      int16_t op = 1, rec = static_cast<int16_t>(first + a - 1);
      DATA::SwatchRecipeFile(op, rec);
    }
    // Showing a stored swatch also clears its RowLeftOut mark, so put11 writes model rows as they
    // are.
    ShowRow(a - 1, swatch.Conc(1), swatch.Conc(2), swatch.Conc(3));
    // The three codes in the head come from the model's fifth swatch, while Form_Load lists those
    // of the first.
    if (a == 5)
      for (int k = 0; k < 3; ++k) Label1[k].SetCaption(text::Trim(swatch.Code(k + 1)));
  }
}

DER::~DER() = default;

// The shade-adjustment screen, shown without waiting; a second press brings the open one up.
void DER::Command4_Click() {
  // One window is kept and shown again while it is loaded; a closed one is replaced.
  if (!shade_ || !shade_->Loaded()) shade_ = std::make_unique<mod2>();
  shade_->Show();
}

void DER::CLSCLS() {
  for (int r = 0; r <= 36; ++r) {
    // The marks go with the captions. Otherwise a row left out of an earlier series could be
    // skipped in the next list.
    RowLeftOut[r] = false;
    Label3[r].SetCaption("");
    Label4[r].SetCaption("");
    Label5[r].SetCaption("");
  }
}

void DER::ShowRow(int row, float a, float b, float c) {
  RowLeftOut[row] = false;
  // Five decimals are also what reaches the job, because put11 reads this caption: 0.365128 is
  // shown and stored as 0.36513.
  Label3[row].SetCaption(text::Format(a, "#0.00000"));
  Label4[row].SetCaption(text::Format(b, "#0.00000"));
  Label5[row].SetCaption(text::Format(c, "#0.00000"));
}

void DER::SolveRow(int row, const std::string& f1, const std::string& f2, const std::string& f3, float hue,
                   float chroma, float depth) {
  float a, b, e;
  SOLID_0::SolveThreeDyes(0, f1, f2, f3, hue, chroma, depth, a, b, e);
  // This clears the row's mark, so it has to come before the mark is set at the end.
  ShowRow(row, a, b, e);
  // Outside the model's depths, or with a dye it does not know, the solve gives three zeros
  // without solving: those rows are written with zero amounts.
  if (depth < 4 || depth > 68) return;
  for (const std::string* code : {&f1, &f2, &f3}) {
    float ref, d, c, h;
    SOLID_0::DyeData(0, *code, ref, d, c, h);
    // A reference amount of 0 is how DyeData reports a code it does not know.
    if (ref == 0) return;
  }
  // The check reads the dye points left by the solve above, so no other solve may run in between.
  RowLeftOut[row] = !SolvedToARecipe(a, b, e);
}

long DER::JobsHeld() const {
  const bool queue = JobDestination == 29;
  // The destination decides the file: selector 999 is the queue, 1 the store.
  const files::RecordFile f(DER2::JobPath(queue ? 999 : 1), records::JobRecord::kLength);
  if (!f.exists()) return 0;
  const files::RecordHandle h = f.Use();
  // -1 sets a file that cannot be read apart from an empty one, so the caller does not clear jobs
  // it could not count.
  if (!h.ok()) return -1;
  // The queue has 24 pages * 8 groups * 24 slots = 4608 records; the store has nine for each slot,
  // 41472. Records past that are not counted, as the clearing pass does not reach them.
  const long last = std::min<long>(h.Count(), queue ? 4608 : 41472);
  long held = 0;
  // Reading 512 records at a time keeps the memory small for the large store.
  constexpr long kChunk = 512;
  for (long first = 1; first <= last; first += kChunk) {
    std::string bytes;
    const long n = std::min(kChunk, last - first + 1);
    if (!h.ReadRange(first, n, bytes)) return -1;
    for (long r = 0; r * records::JobRecord::kLength < bytes.size(); ++r) {
      const std::string_view code(bytes.data() + r * records::JobRecord::kLength, 30);
      // A record is a job when its first 30 bytes hold anything but spaces and zero bytes. The
      // length 2 is given because a plain literal would end at the zero byte.
      if (code.find_first_not_of(std::string_view(" \0", 2)) != std::string_view::npos) ++held;
    }
  }
  return held;
}

void DER::Label1_Click(int index) {
  if (index == 26) {
    // The hidden label no longer fills the code in: it only checks what was typed.
    Text1_LostFocus(38);
  } else if (index == 29 || index == 30) {
    Label1[29].SetBackColor(kBlack);
    Label1[30].SetBackColor(kBlack);
    Label1[index].SetBackColor(kBlue);
    // The label's index itself is kept: 29 means the queue and 30 the store wherever
    // JobDestination is tested.
    JobDestination = static_cast<int16_t>(index);
  }
}

void DER::Command1_Click(int index) {
  switch (index) {
    case 0: forms::EndProgram(); break;
    case 1:
    case 2: {
      if (index == 1) {
        // The first TO blanks every slot of the destination: a queue or store that holds
        // jobs is cleared only when the operator says so.
        const bool queue = JobDestination == 29;
        const std::string where = queue ? "派工佇列 the dispensing queue " + std::string(DER2::kQueuePath)
                                        : "配方庫 the recipe store " + std::string(DER2::kStorePath);
        const long held = JobsHeld();
        // Checked before the question, since a count of -1 would otherwise pass as nothing to
        // lose.
        if (held < 0) {
          forms::MsgBox("工作檔讀取失敗 Cannot read " + where + ": nothing cleared", forms::vbExclamation);
          break;
        }
        if (held > 0 &&
            forms::MsgBox(where + " 有 " + std::to_string(held) + " 筆工作, 全部清除後寫入色卡? holds " +
                              std::to_string(held) + " jobs: clear them all and write the atlas?",
                          forms::vbYesNo + forms::vbQuestion) != forms::vbYes)
          break;
      }
      // Set only after the operator has agreed, and taken back before the closing message, so the
      // window answers again.
      PassRunning = true;
      PassFailed = false;
      LeftOutLines.clear();
      {
        files::SyncBatch synced;  // the pass and the series on the disk once, at their end
        if (index == 1) putaaa();
        if (!PassFailed) {
          // With this flag up, Label6_Click writes the series it shows. It is lowered again so
          // that a later click only displays. Series k goes to page k, clear of the models from
          // page 16 on.
          SeriesWriteFlag = 1;
          for (int k = 0; k <= 9 && !PassFailed; ++k) Label6_Click(k);
          SeriesWriteFlag = 0;
        }
        // A failure inside the pass has already shown its message, so only a failed sync on its
        // own is reported here.
        if (!synced.Finish() && !PassFailed)
          Failed(JobDestination == 29 ? std::string(DER2::kQueuePath) : std::string(DER2::kStorePath));
      }
      PassRunning = false;
      if (!LeftOutLines.empty()) {
        std::string msg = "下列配方解不出或有負量, 未寫入 These lines have no recipe (no solution or a negative amount) and were not written:";
        for (const auto& l : LeftOutLines) msg += "\n" + l;
        forms::MsgBox(msg, forms::vbExclamation);
      }
      break;
    }
    case 3: {
      // Each save uses up the access: the code has to be checked again before the next one.
      Command1[3].SetEnabled(false);
      bool failed = false;
      for (int i = 0; i <= 46; ++i) {
        auto& buf = DATA::G().InputBuffer;
        buf = std::string(20, ' ');
        // Field 38 is written blank, so the typed code does not reach the file.
        if (i != 38) {
          // Cut to 20 bytes of the file's code page without splitting a character.
          uint8_t field[20];
          text::PutField(field, 1, 20, text::Trim(Text1[i].Text()));
          buf.assign(reinterpret_cast<const char*>(field), 20);
        }
        int16_t op = 2, rec = static_cast<int16_t>(i + 1), file = 11;
        DATA::GeneratorInputFile(op, rec, file);
        // One failed field does not stop the others, and the message appears once after the last.
        failed = failed || op == -9999;
      }
      if (failed) forms::MsgBox("輸入檔寫入失敗 Inputs not saved: C:\\MODQZ\\QZ11.DAT", forms::vbExclamation);
      break;
    }
  }
}

void DER::Text1_GotFocus(int index) {
  // A maximum length of 0 means no limit. With the caret at the start and overtype on, typing
  // replaces the old value.
  Text1[index].SetMaxLength(0);
  Text1[index].SetSelStart(0);
}

void DER::Text1_KeyDown(int index, int& code, int) {
  if (code == forms::vbKeyUp && index > 0) Text1[index - 1].SetFocus();
}

void DER::Text1_KeyPress(int index, int& key) {
  if (key == 8) return;
  if (key == 13) {
    // The key is swallowed here, and Enter only moves on: from the last field to the first TO
    // button, from the others to the next field.
    key = 0;
    if (index == 46) Command1[1].SetFocus();
    else Text1[index + 1].SetFocus();
    return;
  }
  // Fields 1 to 8 accept digits, the point, the slash and the ampersand. Backspace was let through
  // above.
  if (index >= 1 && index <= 8 && !(key == 38 || (key >= 46 && key <= 57))) key = 0;
}

void DER::Text1_LostFocus(int index) {
  if (index == 38) {
    if (text::Trim(Text1[38].Text()) == SaveAccessCode) Command1[3].SetEnabled(true);
    return;
  }
  // Liquor ratio times goods weight: the design values 10 and 30 give 300. put11 reads the total
  // from this caption, not from the fields.
  const float total = Num(Text1[1]) * Num(Text1[0]);
  Label1[8].SetCaption(text::Format(total, "###0"));
}

void DER::Trio(bool second, std::string& f1, std::string& f2, std::string& f3) {
  const int base = second ? 43 : 39;
  f1 = text::Trim(Text1[base].Text());
  f2 = text::Trim(Text1[base + 1].Text());
  f3 = text::Trim(Text1[base + 2].Text());
  Label1[0].SetCaption(f1);
  Label1[1].SetCaption(f2);
  Label1[2].SetCaption(f3);
}

void DER::Label6_Click(int k) {
  for (int r = 0; r <= 36; ++r) Label2[r].SetBackColor(kBlack);
  for (int j = 0; j < 10; ++j) Label6[j].SetBackColor(kBlack);
  Label6[k].SetBackColor(kBlue);
  // 0 means show only. Otherwise the value is the page plus 1, and put11 gets it less 1.
  const int16_t s = static_cast<int16_t>(SeriesWriteFlag == 1 ? k + 1 : 0);
  if (k <= 3) {
    // Three fields a series: k = 2 starts at field 8. The first hue series has no grey row at its
    // end, the other three have one.
    const int b = 2 + 3 * k;
    HHHHH(s, Count(Text1[b]), Num(Text1[b + 1]), Num(Text1[b + 2]), static_cast<int16_t>(k == 0 ? 0 : 1));
  } else if (k <= 6) {
    // Four fields a series: k = 5 starts at field 18. The three chroma series share one depth,
    // field 42.
    const int b = 14 + 4 * (k - 4);
    CCCCC(s, Count(Text1[b]), Num(Text1[b + 1]), Num(Text1[b + 2]), Num(Text1[b + 3]), Num(Text1[42]));
  } else {
    // Field 46 is the depth at which each of the three depth series starts.
    const int b = 26 + 4 * (k - 7);
    DDDDD(s, Count(Text1[b]), Num(Text1[b + 1]), Num(Text1[b + 2]), Num(Text1[b + 3]), Num(Text1[46]));
  }
}

void DER::HHHHH(int16_t s, int16_t NO, float d, float c, int16_t S2) {
  CLSCLS();
  // The list has 37 rows: a longer series is cut to them, a negative count is none.
  if (NO > (S2 >= 1 ? 36 : 37)) NO = static_cast<int16_t>(S2 >= 1 ? 36 : 37);
  if (NO <= 0) return;
  std::string f1, f2, f3;
  // Series deeper than 36 use the second set of dyes: design depth 44 does, 32 does not.
  Trio(d > 36, f1, f2, f3);
  Label1[7].SetCaption("H360 C " + text::Format(c, "0.0##"));
  // The circle is divided evenly from hue 0: 24 rows lie 15 degrees apart and end at 345. A count
  // of 0 has already returned, so there is no division by zero.
  const float step = 360.0f / NO;
  for (int i = 1; i <= NO; ++i) SolveRow(i - 1, f1, f2, f3, (i - 1) * step, c, d);
  int16_t n = NO;
  if (S2 >= 1) {
    // The grey of the same depth, with chroma 0, closes the list and adds 1 to the rows written.
    SolveRow(NO, f1, f2, f3, 0, 0, d);
    n = static_cast<int16_t>(NO + 1);
  }
  if (s > 0 && !put11(static_cast<int16_t>(s - 1), 0, n, f1, f2, f3)) PassFailed = true;
}

void DER::CCCCC(int16_t s, int16_t NO, float c, float c2, float h, float d) {
  CLSCLS();
  if (NO > 37) NO = 37;
  if (NO <= 0) return;
  std::string f1, f2, f3;
  Trio(d > 36, f1, f2, f3);
  Label1[7].SetCaption("C+ H " + text::Format(h, "0.0##"));
  float angle = 0;
  // The field holds a hue step, so 4 becomes 120 degrees. HHHHH works in degrees from the start
  // and needs no conversion.
  SOLID_0::HueStepAngle(0, h, angle);
  float chroma = c;
  // The first row has the starting chroma itself: 12 rows from 20 in steps of 1.3 end at 34.3.
  for (int i = 1; i <= NO; ++i) {
    SolveRow(i - 1, f1, f2, f3, angle, chroma, d);
    chroma = chroma + c2;
  }
  if (s > 0 && !put11(static_cast<int16_t>(s - 1), 0, NO, f1, f2, f3)) PassFailed = true;
}

void DER::DDDDD(int16_t s, int16_t NO, float c, float D2, float h, float d) {
  CLSCLS();
  if (NO > 37) NO = 37;
  if (NO <= 0) return;
  std::string f1, f2, f3;
  // Depth series take the second set of dyes at any depth, unlike the hue and chroma series.
  Trio(true, f1, f2, f3);
  float angle = 0;
  SOLID_0::HueStepAngle(0, h, angle);
  Label1[7].SetCaption("D+ H " + text::Format(h, "0.0##"));
  float depth = d;
  // Depth grows while hue and chroma stay: 12 rows from 32 in steps of 0.8 end at 40.8. Rows that
  // pass 68 get zero amounts from SolveRow and are still written.
  for (int i = 1; i <= NO; ++i) {
    SolveRow(i - 1, f1, f2, f3, angle, c, depth);
    depth = depth + D2;
  }
  if (s > 0 && !put11(static_cast<int16_t>(s - 1), 0, NO, f1, f2, f3)) PassFailed = true;
}

void DER::Failed(const std::string& path) {
  PassFailed = true;
  forms::MsgBox("工作檔寫入失敗 Jobs not written: " + path, forms::vbExclamation);
}

bool DER::Write(int16_t selector, int32_t record) {
  // The call reports failure by overwriting op, so each write starts with a fresh one.
  int16_t op = 2;
  DER2::JobFile(op, record, selector);
  if (op == DER2::kFailed) {
    Failed(DER2::JobPath(selector));
    return false;
  }
  return true;
}

bool DER::WriteSlotOrder(int32_t record) {
  int16_t op = 2;
  // The slot-order file has its own record count, one for each slot, where the store has nine.
  DER2::JobCounterFile(op, record);
  if (op == DER2::kFailed) {
    Failed(DER2::kSlotOrderPath);
    return false;
  }
  return true;
}

void DER::putaaa() {
  // The clearing pass rewrites the whole store and slot-order file record by record: both
  // stay open for the pass, and its writes reach them in runs.
  files::SyncBatch synced;  // on the disk once, at the pass's end
  files::KeepOpen keep(files::KeepOpen::kGather);
  ClearingPass();
  // The files the pass writes: the destination's store, and the slot order beside the job store.
  const bool flushed = keep.Flush() == 0;
  // The gathered writes must be flushed before the sync can cover them. After a failed flush the
  // sync is not tried, and a failure already reported is not shown twice.
  if ((!flushed || !synced.Finish()) && !PassFailed)
    Failed(JobDestination == 29 ? DER2::JobPath(999) : DER2::JobPath(1) + ", " + DER2::kSlotOrderPath);
}

void DER::ClearingPass() {
  int16_t op = -1, sel = 1;
  int32_t rec = 0;
  // Called once for the whole sweep: the loops below leave JobBuffer alone, so each cleared record
  // gets the same content.
  DER2::JobFile(op, rec, sel);
  auto& g = DER2::G();
  for (int p = 0; p <= 23; ++p) {
    for (int w = 0; w <= 7; ++w) {
      for (int j = 0; j <= 23; ++j) {
        const int n = j + 1;
        // What is left of the pass, as plain digits (the counts are never negative).
        Label1[11].SetCaption(std::to_string(23 - p));
        Label1[10].SetCaption(std::to_string(7 - w));
        Label1[9].SetCaption(std::to_string(23 - j));
        // Lets the countdown repaint between slots.
        forms::DoEvents();
        if (JobDestination == 29) {
          // Pages and groups count from 0 and slots from 1, so the numbers run from 1 to 23 * 192
          // + 7 * 24 + 24 = 4608.
          if (!Write(999, p * 192 + w * 24 + n)) return;
        } else {
          // A slot owns nine store records in a row; the last is 39744 + 1512 + 207 + 9 = 41472.
          for (int v = 1; v <= 9; ++v)
            if (!Write(1, p * 1728 + w * 216 + j * 9 + v)) return;
          // Ten zeros mark a slot with no job in order.
          g.SlotOrderBuffer.SetOrder("0000000000");
          if (!WriteSlotOrder(p * 192 + w * 24 + n)) return;
        }
      }
    }
  }
  int16_t page = 16, row = 0;
  for (int m = 1; m <= 31; ++m) {
    // Loads the model into the captions from which put11 takes codes, amounts and head.
    Label2_Click(m - 1);
    if (!put11(page, row, 37, text::Trim(Label1[0].Caption()), text::Trim(Label1[1].Caption()),
               text::Trim(Label1[2].Caption())))
      return;
    // 37 rows need more than one group of 24, so a model takes two groups and a page holds four
    // models. The 31 models fill pages 16 to 23.
    row = static_cast<int16_t>(row + 2);
    if (row > 6) {
      row = 0;
      page = static_cast<int16_t>(page + 1);
    }
  }
}

bool DER::put11(int16_t QZPA, int16_t QZPB, int16_t N37, const std::string& F1, const std::string& F2,
                const std::string& F3) {
  int16_t op = -1, sel = 1;
  int32_t rec = 0;
  // The same opening call as in ClearingPass. The fields set before the loop are shared by the
  // rows; the loop sets those that differ.
  DER2::JobFile(op, rec, sel);
  auto& job = DER2::G().JobBuffer;
  job.SetMaterial("-");
  job.SetVolume(text::Format(450, "0000000000"));
  job.SetLiquorRatio(text::Format(Num(Text1[0]), "0000.00000"));
  job.SetGoodsWeight(text::Format(Num(Text1[1]), "0000.00000"));
  job.SetTotalBath(text::Format(text::Val(Label1[8].Caption()), "0000.00000"));
  job.SetBottleChoices("");
  const std::string head = text::Trim(Label1[7].Caption());
  // Collects the numbers of skipped rows for the message after the pass.
  std::string leftOut;
  for (int i = 1; i <= N37; ++i) {
    // A skipped row keeps its number and its slot, so later rows do not move up and the list on
    // screen still matches the job codes.
    if (i <= 37 && RowLeftOut[i - 1]) {
      leftOut += (leftOut.empty() ? "" : ", ") + text::Format(i, "#0");
      continue;
    }
    job.SetJobCode(head + "-" + text::Format(i, "#0"));
    job.SetComponentCode(1, F1);
    job.SetComponentCode(2, F2);
    job.SetComponentCode(3, F3);
    for (int k = 4; k <= 15; ++k) job.SetComponentCode(k, "");
    const int row = i - 1;
    const std::string shown[3] = {row <= 36 ? Label3[row].Caption() : "", row <= 36 ? Label4[row].Caption() : "",
                                  row <= 36 ? Label5[row].Caption() : ""};
    // The amount goes from the caption through a number into fixed width: "0.36513" becomes
    // "0000.36513".
    for (int k = 0; k < 3; ++k) job.SetAmount(k + 1, text::Format(static_cast<float>(text::Val(shown[k])), "0000.00000"));
    for (int k = 4; k <= 15; ++k) job.SetAmount(k, "0");
    // The first of the slot's nine store records. Page 16, group 0, row 1 gives 16 * 1728 + 1 =
    // 27649, and its slot is 16 * 192 + 1 = 3073. Rows past 24 run on into the next group.
    const int32_t storeRecord = QZPA * 1728 + QZPB * 216 + (i - 1) * 9 + 1;
    const int32_t slot = QZPA * 192 + QZPB * 24 + i;
    if (JobDestination == 29) {
      // A queued job carries the store record and path that belong to its slot, though nothing is
      // written to the store on this branch.
      job.SetReturnRecord(std::to_string(storeRecord));
      job.SetPath(DER2::kStorePath);
      if (!Write(999, slot)) return false;
    } else {
      // The digits start with the first of the slot's nine store records in order, which is where
      // the job goes. The order is written before the job, and a failure of either ends the pass.
      std::string digits = "1000000000";
      int16_t result = 0;
      adppdat::SlotOrderDigits(1, digits, result);
      DER2::G().SlotOrderBuffer.SetOrder(digits);
      if (!WriteSlotOrder(slot)) return false;
      if (!Write(1, storeRecord)) return false;
    }
  }
  // Two series may carry one label: the line names the page and group the series fills.
  if (!leftOut.empty())
    LeftOutLines.push_back("page " + std::string(1, static_cast<char>('A' + QZPA)) + " group " + std::to_string(QZPB + 1) +
                           ", " + head + ": " + leftOut);
  return true;
}

}  // namespace navt
