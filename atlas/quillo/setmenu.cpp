/*
 * Builds the screen that both set-menu windows share and carries a set from the solved amounts to
 * the grid, the swatch-recipe file and the order file. A menu click runs a generator of the
 * derived window; StoreSwatch files codes and targets, and ShowRow turns the shared series arrays
 * into grid cells while keeping a copy for each row. That copy matters because the series arrays
 * are program-wide and the next set computed overwrites them. p25 replays the model entries with
 * SwatchRecordNo above 0, which is what makes RecordSwatchIfSaving write; until it ends, the batch
 * flag has clicks refused.
 */
#include "atlas/quillo/setmenu.h"

#include "atlas/model/SOLID_0.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace quillo {

namespace {
constexpr int kBlack = 0, kMagenta = 5, kGrey = 8, kBlue = 9;
const forms::Color kWindowGrey = forms::RGB(192, 192, 192);
const forms::Color kLightText = forms::RGB(224, 224, 224);
const forms::Color kGridGrey = forms::RGB(128, 128, 128);
constexpr const char* kFont = "新細明體";
}  // namespace

// The tests run in ascending order, so each needs only its upper bound. Entries 0 to 38 go down
// the first column and 39 to 67 down the second, in blocks with a wider gap between them: entry 38
// lies at 7320 + 240 * 12 = 10200, entry 49 at 2760 and entry 50 at 3120.
int SetMenuForm::MenuTop(int k) {
  if (k <= 25) return 360 + 240 * k;
  if (k <= 38) return 7320 + 240 * (k - 26);
  if (k <= 49) return 360 + 240 * (k - 39);
  if (k == 50) return 3120;
  if (k == 51) return 3360;
  if (k <= 56) return 3720 + 240 * (k - 52);
  if (k <= 65) return 5040 + 240 * (k - 57);
  return k == 66 ? 7320 : 7560;
}

SetMenuForm::SetMenuForm(std::string name, int swatchSlots)
    : Form(std::move(name)), SwatchDepth(swatchSlots), SwatchChroma(swatchSlots), SwatchHue(swatchSlots) {
  // Client area 15150 x 10800 twips.
  SetSize(15150 + 2 * kFrameTwips, 10800 + 2 * kFrameTwips + kTitleTwips);
  SetBackColor(kWindowGrey);
  for (auto* c : Controls()) c->SetFontName(kFont);

  for (int k = 0; k <= 67; ++k) {
    auto& l = Label13[k];
    // Rows lie 240 twips apart; each label keeps to its row.
    if (k <= 38) l.Move(9120, MenuTop(k), 2535, 240);
    else l.Move(11760, MenuTop(k), 3015, 240);
    l.SetBackColor(kBlack);
    l.SetForeColor(kLightText);
  }
  for (int i = 0; i < kRows; ++i) {
    // Three blocks of 42 rows stand 2880 twips apart. Row 84 gives b = 2 and r = 0, so its number
    // cell is at left 480 + 5760 = 6240 and back at top 360.
    const int b = i / 42, r = i % 42, top = 360 + 240 * r;
    Label5[i].Move(480 + 2880 * b, top, 600, 240);
    Label5[i].SetCaption("001");
    Label5[i].SetBackColor(kBlack);
    Label5[i].SetForeColor(kLightText);
    Label6[i].Move(1080 + 2880 * b, top, 720, 240);
    Label7[i].Move(1800 + 2880 * b, top, 720, 240);
    Label8[i].Move(2520 + 2880 * b, top, 720, 240);
    for (auto* l : {&Label6[i], &Label7[i], &Label8[i]}) {
      l->SetBackColor(kGridGrey);
      l->SetForeColor(kLightText);
      l->SetAlignment(forms::vbRightJustify);
    }
  }
  const char* buttons[] = {"END", "2", "Save", "TO"};
  for (int k = 0; k <= 3; ++k) {
    Command1[k].SetCaption(buttons[k]);
    Command1[k].SetFontSize(12);
    Command1[k].SetFontBold(true);
  }
  Command1[0].Move(14040, 8520, 735, 735);
  Command1[1].Move(11760, 8520, 375, 735);
  Command1[2].Move(10200, 6720, 735, 495);
  Command1[3].Move(13320, 8520, 615, 735);
  // Even boxes 46, 48 and 50 take the auxiliary codes, the odd box beside each its amount;
  // WriteOrder reads them back with the same index arithmetic.
  for (int k = 0; k < 3; ++k) {
    Text1[46 + 2 * k].Move(12240, 8520 + 270 * k, 600, 270);
    Text1[47 + 2 * k].Move(12840, 8520 + 270 * k, 480, 270);
  }
  const char* params[] = {"500", "1.3", "60", "70"};
  const char* paramCaptions[] = {"杯容量", "浴比", "物重", "總量"};
  for (int k = 0; k < 4; ++k) {
    Text1[52 + k].Move(11760 + 720 * k, 8160, 690, 300);
    Text1[52 + k].SetText(params[k]);
    Label1[42 + k].Move(11760 + 720 * k, 7890, 690, 270);
    Label1[42 + k].SetCaption(paramCaptions[k]);
  }
  Label1[0].Move(9120, 6720, 1020, 495);
  Label1[0].SetCaption("--");
  Label1[0].SetFontSize(18);
  Label1[0].SetFontBold(true);
  Label2[0].SetCaption("EB");
  Label2[1].SetCaption("EK");
  for (int k = 0; k < 2; ++k) {
    Label2[k].Move(11040, 6720 + 255 * k, 600, 240);
    Label2[k].SetBackColor(kBlack);
    Label2[k].SetForeColor(kLightText);
    Label2[k].SetAlignment(forms::vbCenter);
  }
  // Slots 0 to 2 form the left column for the dye codes of the clicked row, slots 3 to 5 the right
  // column for its depth, chroma and hue; Label5_Click fills them in that order.
  for (int k = 0; k < 6; ++k) {
    Label10[k].Move(k < 3 ? 13320 : 13920, 9360 + 360 * (k % 3), 585, 330);
    Label10[k].SetFontSize(12);
    Label10[k].SetFontBold(true);
  }
  const char* legend[] = {"D", "50", "C", "50", "H", "50", "YY", "RR", "BB"};
  for (int k = 0; k < 9; ++k) {
    Label11[k].SetCaption(legend[k]);
    Label11[k].SetAlignment(forms::vbCenter);
  }
  Layout();

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  // Busy is asked at click time, since a batch lets events run between its records. p25 calls
  // Label13_Click directly and so gets past this test.
  Command1.OnClick([this](int i) {
    if (!Busy()) Command1_Click(i);
  });
  Label13.OnClick([this](int i) {
    if (!Busy()) Label13_Click(i);
  });
  Label2.OnClick([this](int i) {
    if (!Busy()) Label2_Click(i);
  });
  Label5.OnClick([this](int i) {
    if (!Busy()) Label5_Click(i);
  });
}

// The flag lives in GETPUT's shared state, not in the window, so a batch started in one set menu
// refuses clicks in the other as well.
bool SetMenuForm::Busy() { return GETPUT::G().BatchRunning; }

void SetMenuForm::Form_Load() {
  CenterOnScreen(-300);
  GETPUT::MakeFolders();
}

void SetMenuForm::Form_Activate() {
  for (int i = 0; i < kRows; ++i) Label5[i].SetCaption(text::Format(i + 1, "##0"));
}

// The kept codes and amounts are cleared along with the captions; otherwise a shorter set would
// leave rows of the previous one behind for the export.
void SetMenuForm::pclsss() {
  Command1[3].SetEnabled(true);
  for (int i = 0; i < kRows; ++i) {
    for (auto* l : {&Label6[i], &Label7[i], &Label8[i]}) {
      l->SetCaption("---");
      l->SetBackColor(kGrey);
    }
    RowCodes[i] = {};
    RowAmounts[i] = {};
  }
}

void SetMenuForm::p25() {
  // The batch writes the swatch-recipe file record by record: it stays open for the batch,
  // and the writes reach it in runs.
  files::SyncBatch synced;  // on the disk once, at the batch's end
  files::KeepOpen keep(files::KeepOpen::kGather);
  auto& g = GETPUT::G();
  g.BatchRunning = true;
  g.SwatchWriteFailures = 0;
  SwatchRecordNo = 1;
  // Each entry takes the same path as a click, and each swatch recorded moves SwatchRecordNo on by
  // one: 31 models of 37 swatches fill records 1 to 1147.
  for (int e = 0; e <= 30; ++e) Label13_Click(e);
  SwatchRecordNo = 0;
  g.BatchRunning = false;
  // Gathered writes may fail only when flushed, so the flush is counted before the sync is
  // checked. A failed sync raises the count to 1 only if it is still 0, so the message appears
  // without inflating the record count.
  g.SwatchWriteFailures += static_cast<int>(keep.Flush());
  if (!synced.Finish() && g.SwatchWriteFailures == 0) g.SwatchWriteFailures = 1;
  if (g.SwatchWriteFailures > 0) {
    forms::MsgBox("色樣配方檔寫入失敗 Swatch recipes not written: " + std::to_string(g.SwatchWriteFailures) +
                      " 筆 records, " + atlas::kSwatchRecipePath,
                  forms::vbExclamation);
  }
}

// The two labels act as a pair of which one is lit. Nothing is recomputed here: the choice counts
// from the next set solved.
void SetMenuForm::Label2_Click(int index) {
  DyeChoice = static_cast<int16_t>(index);
  Label2[0].SetBackColor(kBlack);
  Label2[1].SetBackColor(kBlack);
  Label2[index].SetBackColor(kBlue);
}

// The codes come from the row's own copy, the targets from the swatch arrays. These are indexed
// without a check, so the window must have at least kRows swatch slots.
void SetMenuForm::Label5_Click(int index) {
  for (int i = 0; i < kRows; ++i) Label5[i].SetBackColor(kBlack);
  Label5[index].SetBackColor(kBlue);
  for (int k = 0; k < 3; ++k) Label10[k].SetCaption(RowCodes[index][k]);
  float step = 0;
  SOLID_0::HueStepAngle(1, SwatchHue[index], step);
  Label10[3].SetCaption(text::Format(SwatchDepth[index], "00.00"));
  Label10[4].SetCaption(text::Format(SwatchChroma[index], "00.00"));
  Label10[5].SetCaption(text::Format(step, "00.00"));
}

void SetMenuForm::ShowRow(int i, const std::function<bool(float, float)>& outOfRange) {
  auto& s = SOLID_0::G();
  const float amounts[3] = {s.SeriesConc1[i], s.SeriesConc2[i], s.SeriesConc3[i]};
  // The limit is minus one percent of the row's sum: amounts 0.5, 0.5 and 1 give -0.02. The
  // window's predicate decides whether to use it or to apply a stricter rule.
  const float limit = -(amounts[0] + amounts[1] + amounts[2]) / 100;
  forms::Label* cells[3] = {&Label6[i], &Label7[i], &Label8[i]};
  for (int k = 0; k < 3; ++k) {
    cells[k]->SetBackColor(outOfRange(amounts[k], limit) ? kMagenta : kGrey);
    cells[k]->SetCaption(text::Format(amounts[k], "#0.0###"));
    RowAmounts[i][k] = amounts[k];
  }
  RowCodes[i] = {s.SeriesCode1[i], s.SeriesCode2[i], s.SeriesCode3[i]};
}

void SetMenuForm::StoreSwatch(int i, const std::string& f1, const std::string& f2, const std::string& f3, float d,
                              float c, float h, bool series) {
  auto& s = SOLID_0::G();
  s.SeriesCode1[i] = SOLID_0::Code2(f1);
  s.SeriesCode2[i] = SOLID_0::Code2(f2);
  s.SeriesCode3[i] = SOLID_0::Code2(f3);
  if (series) {
    s.SeriesDepth[i] = d;
    s.SeriesChroma[i] = c;
    s.SeriesHue[i] = h;
  }
  // A set may run past the window's slots. Such swatches still get their codes, and with `series`
  // their targets, in the shared arrays; only the window's own target copy is skipped.
  if (i < static_cast<int>(SwatchDepth.size())) {
    SwatchDepth[i] = d;
    SwatchChroma[i] = c;
    SwatchHue[i] = h;
  }
}

void SetMenuForm::RecordSwatchIfSaving(int i, const std::string& f1, const std::string& f2, const std::string& f3) {
  if (SwatchRecordNo <= 0) return;
  Label1[0].SetCaption(text::Format(SwatchRecordNo, "###0"));
  // Events run before the amounts are read from the shared arrays. The swatch must already be
  // solved, and a generator started by a click here would overwrite it, which is why Busy refuses
  // clicks.
  forms::DoEvents();
  auto& s = SOLID_0::G();
  GETPUT::RecordSwatch(SwatchRecordNo, f1, f2, f3, s.SeriesConc1[i], s.SeriesConc2[i], s.SeriesConc3[i]);
  SwatchRecordNo = static_cast<int16_t>(SwatchRecordNo + 1);
}

void SetMenuForm::Legend(const std::string& f1, const std::string& f2, const std::string& f3, float depth,
                         float chroma, float hue) {
  Label11[6].SetCaption(f1);
  Label11[7].SetCaption(f2);
  Label11[8].SetCaption(f3);
  Label11[1].SetCaption(text::Format(depth, "#0"));
  Label11[3].SetCaption(text::Format(chroma, "#0"));
  Label11[5].SetCaption(text::Format(hue, "#0"));
}

// The box texts go on as typed, with no parsing here. On success the TO button keeps the state the
// caller gave it.
void SetMenuForm::WriteOrder(const std::vector<GETPUT::OrderRow>& rows) {
  GETPUT::OrderParams p;
  for (int k = 0; k < 3; ++k) {
    p.auxCodes[k] = Text1[46 + 2 * k].Text();
    p.auxAmounts[k] = Text1[47 + 2 * k].Text();
  }
  p.volume = Text1[52].Text();
  p.ratio = Text1[53].Text();
  p.weight = Text1[54].Text();
  p.total = Text1[55].Text();
  std::string failure;
  if (!GETPUT::WriteOrderFile(SetName, rows, p, failure)) {
    Command1[3].SetEnabled(true);
    forms::MsgBox("訂單檔寫入失敗 Order file not written: " + failure, forms::vbExclamation);
  }
}

}  // namespace quillo
