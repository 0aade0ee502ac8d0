// NELIST: loading, captions, the option handlers, PRINT, SAVE and the reader of the selection.
#include "colorqc/NELIST.h"

#include <cmath>
#include <cstdlib>

#include "colorqc/NEQCbatch.h"
#include "colorqc/cie.h"
#include "colorqc/neqc.h"
#include "colorqc/qcrecords.h"
#include "colorqc/qcshared.h"
#include "colorqc/vbdatm.h"
#include "platform/files/files.h"
#include "platform/print/print.h"
#include "platform/text/text.h"

namespace {

// The position in this table is what the form keeps and saves (ToleranceIndex, settings record 8),
// while the tolerance itself is read back from the caption: index 7 is "1.0" and gives 1.0.
// Reordering or inserting entries would give saved settings another tolerance, and the 18 is
// repeated in the constructor's loop and in ApplySetting's range check.
constexpr const char* kTolerances[18] = {"0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0", "1.2",
                                         "1.4", "1.6", "1.8", "2.0", "2.5", "3.0", "3.5", "4.0", "5.0"};
constexpr const char* kScalePicks[14] = {"1", "2", "3", "4", "5", "10", "15", "20", "30", "40", "50", "60", "70", "100"};

// Palette numbers of the option labels' backgrounds: the chosen one and the others of its row.
constexpr int kChosen = 10, kRest = 7;

// Keeps a stepped illuminant number in the ring 1 to 10: 10 + 1 gives 1, and 1 - 1 gives 10.
int16_t Wrap(int v) { return static_cast<int16_t>(v > 10 ? 1 : (v < 1 ? 10 : v)); }

}  // namespace

// Illuminant numbers count from 1, so 0 is no illuminant. A number outside 1 to 12 gives an empty
// caption instead of reading past the names.
std::string NELIST::IlluminantName(int n) {
  if (n < 1 || n > 12) return "";
  return cie::G().IlluminantNames[static_cast<size_t>(n)];
}

// Several options have their value in the caption itself (Label2[32], the Label5, Label6 and
// Label7 rows), so changing such a caption changes the number used, not just the text shown.
int16_t NELIST::CaptionNumber(const std::string& caption) { return text::CInt(text::Val(caption)); }

print::Canvas& NELIST::Paper() { return print::Printer(); }

// With ColourFlag 0 every palette number becomes 0, black, so code that takes its colours from
// here needs no black-and-white branch of its own.
forms::Color NELIST::Tint(int palette) const { return forms::QBColor(ColourFlag == 0 ? 0 : palette); }

// Builds the form with fallback texts and wires the handlers. Form_Load then reads the saved
// options and vbdatp puts the language file's captions over these. From there each option handler
// marks its choice, stores it in a member, a caption or the shared state, and most call prints to
// redraw the preview.
NELIST::NELIST() : Form("NELIST") {
  SetCaption("Form1");
  SetSize(15240 + 2 * kFrameTwips, 11010 + 2 * kFrameTwips + kTitleTwips);
  Frame1.Move(0, 0, 11460, 11010);
  Picture1.SetContainer(&Frame1);
  Picture1.Move(30, -20, 11400, 88000);
  Picture1.SetBorderStyle(0);
  Picture1.SetBackColor(forms::RGB(250, 250, 250));
  // Page 1, 2, 3 of the preview from its top (first row) or from its middle (second row).
  const char* scroll[6] = {"1", "2", "3", "1", "2", "3"};
  for (int i = 0; i <= 5; ++i) {
    Label1[i].SetCaption(scroll[i]);
    Label1[i].SetAlignment(forms::vbCenter);
    Label1[i].SetBackColor(forms::QBColor(kRest));
    Label9[i].SetCaption(std::to_string(i + 1));
    Label9[i].SetAlignment(forms::vbCenter);
    Label9[i].SetBackColor(forms::QBColor(kRest));
  }
  Label2[31].SetCaption("X");
  Label2[32].SetCaption("4200");
  Command3[0].SetCaption("+");
  Command3[1].SetCaption("-");
  for (int i : {1, 5, 6}) Label2[i].SetCaption("~");
  Label2[10].SetCaption("YY");
  Label2[12].SetCaption("MM");
  Label2[14].SetCaption("DD");
  // These bordered boxes are the ones get999 hands to NEQCbatch to fill, so the two sets of
  // indices must stay alike.
  for (int i : {2, 3, 4, 7, 8, 9, 11, 13, 15}) Label2[i].SetBorderStyle(1);
  for (int i = 0; i <= 17; ++i) {
    Label3[i].SetCaption(kTolerances[i]);
    Label3[i].SetAlignment(forms::vbCenter);
    Label3[i].SetBackColor(forms::QBColor(kRest));
  }
  Label2[38].SetCaption("Pass/Fail");
  Label2[38].SetBackColor(forms::QBColor(14));
  Label2[18].SetCaption("CMC 2:1");
  Label2[19].SetCaption("10");
  Label2[33].SetCaption("D65");
  Label2[21].SetCaption("D65");
  Label2[22].SetCaption("A");
  Label2[23].SetCaption("CWF");
  for (int i : {18, 19, 21, 22, 23, 33}) Label2[i].SetBorderStyle(1);
  // Even indices step up and odd ones down; Command2_Click relies on the same parity.
  for (int i : {0, 2, 4, 8}) Command2[i].SetCaption("+");
  for (int i : {1, 3, 5, 9}) Command2[i].SetCaption("-");
  Label11[0].SetCaption("1");
  Label11[1].SetCaption("123");
  for (int i = 0; i <= 1; ++i) {
    Label11[i].SetAlignment(forms::vbCenter);
    Label11[i].SetBackColor(forms::QBColor(kRest));
  }
  Label2[25].SetCaption("DL Da Db");
  Label2[26].SetCaption("DL Dc Dh");
  Label2[27].SetCaption("L  a   b");
  Label2[29].SetCaption("L  c   h");
  for (int i = 0; i <= 3; ++i) {
    Label4[i].SetCaption(std::to_string(i + 1));
    Label4[i].SetAlignment(forms::vbCenter);
    Label4[i].SetBackColor(forms::QBColor(kRest));
  }
  for (int i = 0; i <= 7; ++i) {
    Label8[i].SetCaption(std::to_string(i + 1));
    Label8[i].SetAlignment(forms::vbCenter);
    Label8[i].SetFontSize(12);
    Label8[i].SetFontBold(true);
    Label8[i].SetBackColor(forms::QBColor(kRest));
  }
  Label10.SetCaption("中文");
  Label10.SetFontSize(12);
  Label10.SetFontBold(true);
  Command1[1].SetCaption("PRINT");
  Command1[2].SetCaption(" SAVE");
  Command1[0].SetCaption(" END");
  Label12[0].SetCaption("");
  Label12[0].SetBackColor(forms::QBColor(0));
  Label12[0].SetBorderStyle(1);
  Label2[34].SetCaption("1");
  Label2[36].SetCaption("2");
  Label2[35].SetBorderStyle(1);
  Label2[37].SetBorderStyle(1);
  const char* sizes[3] = {"50", "80", "120"};
  for (int i = 0; i <= 2; ++i) {
    Label6[i].SetCaption(sizes[i]);
    Label7[i].SetCaption(sizes[i]);
    for (auto* l : {&Label6[i], &Label7[i]}) {
      l->SetAlignment(forms::vbCenter);
      l->SetBackColor(forms::QBColor(kRest));
    }
  }
  for (int i = 0; i <= 13; ++i) {
    Label5[i].SetCaption(kScalePicks[i]);
    Label5[i].SetAlignment(forms::vbCenter);
    Label5[i].SetBackColor(forms::QBColor(kRest));
  }
  Layout();

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Command2.OnClick([this](int i) { Command2_Click(i); });
  Command3.OnClick([this](int i) { Command3_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label5.OnClick([this](int i) { Label5_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Label8.OnClick([this](int i) { Label8_Click(i); });
  Label9.OnClick([this](int i) { Label9_Click(i); });
  Label10.OnClick([this] { Label10_Click(); });
  Label11.OnClick([this](int i) { Label11_Click(i); });
  Label12.OnClick([this](int i) { Label12_Click(i); });
}

// Repaints a whole row so that one label stands out; an index the row does not have leaves none
// marked. This is display alone: the caller stores the value that goes with the mark.
template <class A>
void NELIST::MarkIn(A& array, int index) {
  array.ForEach([&](int i, auto& c) { c.SetBackColor(forms::QBColor(i == index ? kChosen : kRest)); });
}

// --- loading -------------------------------------------------------------------------------

void NELIST::ApplySetting(int16_t record, const std::string& value) {
  // Puts one saved record into the form and is the reverse of SettingText: a record number must
  // mean the same in both. Values out of range fall back or are skipped, so an old or damaged
  // settings file still opens. Records 8 and 13 go through the click handlers, which set mark and
  // member together and also call prints.
  colorqc::Shared& g = colorqc::G();
  const int16_t v = CaptionNumber(value);
  if (record == 1) {
    Label2[32].SetCaption(v == 0 ? std::string("4200") : value);
  } else if (record >= 2 && record <= 7) {
    Text1[record - 2].SetText(value);
  } else if (record == 8) {
    if (v >= 0 && v < 18) Label3_Click(v);
  } else if (record >= 9 && record <= 12) {
    // Records 9 to 12 are the illuminant positions 1 to 4. A 0 gives the position its own number,
    // so record 10 with 0 sets position 2 to illuminant 2; 13 or more leaves the position as it
    // was.
    const int p = record - 8;
    if (v == 0) ReportIlluminants[static_cast<size_t>(p)] = static_cast<int16_t>(p);
    else if (v < 13) ReportIlluminants[static_cast<size_t>(p)] = v;
  } else if (record == 13) {
    Label4_Click(v > 3 || v < 0 ? 0 : v);
  } else if (record == 14 || record == 15) {
    Label2[record == 14 ? 35 : 37].SetCaption(text::Format(v == 0 ? 5 : v, "##0"));
  } else if (record == 16) {
    // Just 2 selects the 2 degree observer; any other value, 0 included, means 10.
    g.ObserverAngle = v == 2 ? 2 : 10;
  } else if (record == 17) {
    g.DifferenceFormula = v > 3 || v < 0 ? 0 : v;
  }
}

void NELIST::ShowFormula() {
  const int16_t f = colorqc::G().DifferenceFormula;
  FormulaCaption = f >= 0 && f <= 3 ? cie::kFormulaNames[f] : "";
  Label2[18].SetCaption(FormulaCaption);
}

void NELIST::ShowObserver() {
  ObserverCaption = colorqc::G().ObserverAngle == 10 ? "10" : "2";
  Label2[19].SetCaption(ObserverCaption);
}

void NELIST::Form_Load() {
  colorqc::Shared& g = colorqc::G();
  SetLeft((forms::app().ScreenWidth() - Width()) / 2);
  SetTop(0);   // the title bar stays on the screen
  // The illuminant names come with the weighting tables' loader (its counting mode reads nothing).
  int32_t count = 0;
  cie::LoadWeightingTables(0, count);
  for (int16_t r = 1; r <= 17; ++r) {
    // The call gets a copy, so the loop counter stays untouched whatever it does with its
    // argument. A record that cannot be read passes on an empty text, not the text of the record
    // before.
    int16_t rec = r;
    std::string value;
    if (NEQC::ReportSettingsFile(1, rec)) value = text::Trim(NEQC::G().ReportSettingsBuffer.Setting());
    ApplySetting(r, value);
  }
  // Position 4 is the single illuminant, mirrored in the shared IlluminantIndex; positions 1 to 3
  // are shown in Label2[21] to Label2[23].
  g.IlluminantIndex = ReportIlluminants[4];
  if (g.IlluminantIndex < 1) g.IlluminantIndex = 6;
  Label2[33].SetCaption(IlluminantName(g.IlluminantIndex));
  for (int p = 1; p <= 3; ++p) Label2[20 + p].SetCaption(IlluminantName(ReportIlluminants[static_cast<size_t>(p)]));
  ShowObserver();
  ShowFormula();
  Label1[0].SetBackColor(forms::QBColor(kChosen));
  PageWidth = 11400;
  // Page tops lie 15600 apart (see Label1_Click), so 78000 is five pages; the picture is made
  // 10000 taller than that.
  PreviewHeight = 78000;
  Picture1.Cls();
  Picture1.Move(30, -20, 11400, PreviewHeight + 10000);
  Picture1.SetBackColor(forms::RGB(250, 250, 250));
  Label6[2].SetBackColor(forms::QBColor(kChosen));
  MarkerSize = 120;
  Label7[2].SetBackColor(forms::QBColor(kChosen));
  DotSize = 120;
  Label11[0].SetBackColor(forms::QBColor(kChosen));
  Label12[0].SetBackColor(forms::QBColor(kChosen));
  ColourFlag = 1;
  // The caption mode is shared and outlives the form: a 2 is kept, anything else becomes 1.
  if (g.CaptionMode == 2) {
    Label10.SetCaption("English");
  } else {
    g.CaptionMode = 1;
    Label10.SetCaption("中文");
  }
  // Has to come last, since it replaces captions set above, Label10's among them.
  vbdatp();
}

// The language must be loaded before the first Caption call. Each pair below is a Label2 index and
// the number of its text.
void NELIST::vbdatp() {
  VBDATM::LoadLanguage();
  SetCaption(VBDATM::Caption(1221));
  const std::pair<int, int16_t> labels[] = {{1, 1222}, {5, 1223}, {6, 1224}, {10, 1225},
                                            {11, 1227}, {12, 1226}, {38, 1228}};
  for (const auto& [i, rec] : labels) Label2[i].SetCaption(VBDATM::Caption(rec));
  Label10.SetCaption(VBDATM::Caption(1229));
  Command1[1].SetCaption(VBDATM::Caption(1230));
  Command1[2].SetCaption(VBDATM::Caption(1231));
  Command1[0].SetCaption(VBDATM::Caption(1232));
}

// ReportLayout holds 0 or 2 while the buttons are 0 and 1, so any nonzero layout maps back to
// button 1. Going through the click handler also redraws the preview on each activation.
void NELIST::Form_Activate() { Label11_Click(ReportLayout != 0 ? 1 : 0); }

// --- options -------------------------------------------------------------------------------

void NELIST::Label1_Click(int index) {
  // The preview is one tall picture moved up behind Frame1. Index 1 moves it by 15600, to the top
  // of page 2; index 4 by 15600 + 7800 = 23400, to the middle of that page.
  static const int tops[6] = {0, -15600, -31200, -7800, -23400, -39000};
  if (index < 0 || index > 5) return;
  MarkIn(Label1, index);
  Picture1.SetTop(tops[index]);
  prints();
}

void NELIST::Command3_Click(int index) {
  // Steps by 100, 4200 to 4300 or 4100. The sign is dropped when the result is shown, so the value
  // never goes negative: 50 minus 100 is shown as 50.
  int v = CaptionNumber(Label2[32].Caption()) + (index == 0 ? 100 : -100);
  Label2[32].SetCaption(text::Format(std::abs(v), "####0"));
  prints();
}

void NELIST::Label9_Click(int index) {
  MarkIn(Label9, index);
  TitleChoice = static_cast<int16_t>(index);
  prints();
}

void NELIST::Label3_Click(int index) {
  MarkIn(Label3, index);
  // The index is not checked here; ApplySetting does that before it passes on a saved one.
  DeTolerance = static_cast<float>(text::Val(Label3[index].Caption()));
  ToleranceIndex = static_cast<int16_t>(index);
  prints();
}

void NELIST::Label2_Click(int index) {
  colorqc::Shared& g = colorqc::G();
  if (index == 18) {
    g.DifferenceFormula = static_cast<int16_t>(g.DifferenceFormula + 1);
    if (g.DifferenceFormula > 3) g.DifferenceFormula = 0;
    ShowFormula();
  } else if (index == 19) {
    g.ObserverAngle = g.ObserverAngle == 10 ? 2 : 10;
    ShowObserver();
  } else if (index == 35 || index == 37) {
    // Second half of a two-step choice: Label5_Click picks the number, and a click on box 35 or 37
    // takes it. Picking "20" and then clicking box 35 shows 20 there.
    Label2[index].SetCaption(std::to_string(ScalePick));
  }
  prints();
}

void NELIST::Command2_Click(int index) {
  colorqc::Shared& g = colorqc::G();
  if (index >= 0 && index <= 5) {
    // Buttons come in pairs: 0 and 1 are position 1, 2 and 3 position 2, 4 and 5 position 3. Index
    // 3 thus steps position 2 down and rewrites Label2[22].
    const int p = index / 2 + 1;
    auto& pos = ReportIlluminants[static_cast<size_t>(p)];
    pos = Wrap(pos + (index % 2 == 0 ? 1 : -1));
    Label2[20 + p].SetCaption(IlluminantName(pos));
  } else if (index == 8 || index == 9) {
    auto& pos = ReportIlluminants[4];
    pos = Wrap(pos + (index == 8 ? 1 : -1));
    Label2[33].SetCaption(IlluminantName(pos));
    // Position 4 belongs to the single-illuminant layout, so stepping it also switches the report
    // to that layout.
    Label11_Click(0);
  }
  // The shared index takes the new position after Label11_Click has already called prints, so the
  // prints below is the first to run with it.
  g.IlluminantIndex = ReportIlluminants[4];
  Label2[33].SetCaption(IlluminantName(g.IlluminantIndex));
  prints();
}

void NELIST::Label11_Click(int index) {
  MarkIn(Label11, index);
  ReportLayout = index == 0 ? 0 : 2;
  prints();
}

void NELIST::Label4_Click(int index) {
  if (!Label4.Exists(index)) return;
  MarkIn(Label4, index);
  ColumnMode = static_cast<int16_t>(index);
  prints();
}

void NELIST::Label5_Click(int index) {
  // No redraw: the pick changes nothing in the report until Label2_Click takes it over.
  MarkIn(Label5, index);
  ScalePick = CaptionNumber(Label5[index].Caption());
}

void NELIST::Label6_Click(int index) {
  MarkIn(Label6, index);
  MarkerSize = CaptionNumber(Label6[index].Caption());
  prints();
}

void NELIST::Label7_Click(int index) {
  MarkIn(Label7, index);
  DotSize = CaptionNumber(Label7[index].Caption());
  prints();
}

void NELIST::Label8_Click(int index) { MarkIn(Label8, index); }

void NELIST::Label10_Click() {
  colorqc::Shared& g = colorqc::G();
  if (g.CaptionMode == 1) {
    g.CaptionMode = 2;
    Label10.SetCaption("English");
  } else {
    g.CaptionMode = 1;
    Label10.SetCaption(VBDATM::Caption(1233));
  }
  prints();
}

void NELIST::Label12_Click(int index) {
  if (index != 0) return;
  // Does not redraw; the new flag counts from the next drawing, through Tint.
  ColourFlag = ColourFlag == 1 ? 0 : 1;
  Label12[0].SetBackColor(forms::QBColor(ColourFlag == 1 ? kChosen : 0));
}

// --- commands ------------------------------------------------------------------------------

std::string NELIST::SettingText(int16_t record) const {
  const colorqc::Shared& g = colorqc::G();
  switch (record) {
    case 1: return Label2[32].Caption();
    // Saves the position in the tolerance row, not the tolerance: "1.0" is stored as 7.
    case 8: return text::Format(ToleranceIndex, "##0");
    case 13: return text::Format(ColumnMode, "##0");
    case 14: return Label2[35].Caption();
    case 15: return Label2[37].Caption();
    case 16: return text::Format(g.ObserverAngle, "##0");
    case 17: return text::Format(g.DifferenceFormula, "##0");
    default: break;
  }
  if (record >= 2 && record <= 7) return Text1[record - 2].Text();
  if (record >= 9 && record <= 12) return text::Format(ReportIlluminants[static_cast<size_t>(record - 8)], "##0");
  return "";
}

void NELIST::Command1_Click(int index) {
  if (index == 1) {
    if (PrintFlag != 0) return;   // a print run is under way
    if (ReportBusy != 0) {
      // A click while the preview is being redrawn: that redraw would turn the print run away.
      forms::MsgBox("報表繪製中，請稍候再按列印 The report is still being drawn; press PRINT again when it is done",
                    forms::vbOKOnly | forms::vbInformation);
      return;
    }
    PrintFlag = 1;
    // Whatever way the drawing ends, the next PRINT may start again.
    struct Reset {
      int16_t& flag;
      ~Reset() { flag = 0; }
    } reset{PrintFlag};
    // Drops whatever was left on the printer, so that the page check below counts this run's
    // drawing alone.
    Paper().KillDoc();
    prints();
    print::PrinterCanvas& printer = print::Printer();
    // Taken before EndDoc closes the document. TellPrinted needs it because the list of documents
    // may still hold one from an earlier print.
    const bool drawn = !print::Pages(printer.ops).empty();
    printer.EndDoc();
    // PrintFlag is still set while this message is open; it is cleared at the end of this block.
    TellPrinted(drawn);
  } else if (index == 2) {
    bool ok = true;
    for (int16_t r = 1; r <= 17; ++r) {
      // A fresh record each time, so nothing of the previous setting stays in the buffer.
      NEQC::G().ReportSettingsBuffer = colorqc::ReportSettingsRecord{};
      NEQC::G().ReportSettingsBuffer.SetSetting(SettingText(r));
      int16_t rec = r;
      // The file call stands before "&& ok" on purpose: the other way round, one failure would
      // skip the writing of the remaining records. A failure is remembered and reported once,
      // after the loop.
      ok = NEQC::ReportSettingsFile(2, rec) && ok;
    }
    if (!ok)
      forms::MsgBox("報表設定無法存檔 The report settings could not be saved:\n" + NEQC::ReportSettingsPath(),
                    forms::vbOKOnly | forms::vbExclamation);
  } else if (index == 0) {
    Unload();
  }
}

// Says where the report went: the file it was written to and the printer it was sent to (a
// printer that refused it has been reported already).
void NELIST::TellPrinted(bool drawn) {
  const auto& docs = print::Printer().documents;
  if (!drawn || docs.empty()) {
    forms::MsgBox("報表沒有內容，未列印 The report has nothing to print", forms::vbOKOnly | forms::vbExclamation);
    return;
  }
  // The last document is the one EndDoc has just finished.
  const auto& doc = docs.back();
  if (!doc.printer.empty() && !doc.sentToPrinter) return;
  std::string where;
  if (doc.sentToPrinter) where = "報表已送印表機 The report was sent to the printer " + doc.printer;
  if (!doc.pdf.empty()) {
    if (!where.empty()) where += "\n";
    where += "報表已存為 The report was written to " + doc.pdf.string();
  } else if (where.empty()) {
    // Reached when no printer was named and no file was written, so the report went nowhere.
    forms::MsgBox("報表無法存檔 The report could not be written to " + (files::Root() / "print").string(),
                  forms::vbOKOnly | forms::vbExclamation);
    return;
  }
  forms::MsgBox(where, forms::vbOKOnly | forms::vbInformation);
}

void ShowResultList() {
  // The form lives on this stack frame, so it has to be shown modally: Show must not return before
  // the form is closed. Options not saved go with it, except those in the shared state.
  NELIST f;
  f.Show(forms::vbModal);
}

// --- the selection ----------------------------------------------------------------------------

bool NELIST::get999(int16_t mode, int16_t n, std::string& name) {
  // Mode 2 reads just sample n of the selection into SampleCurve and reports whether that worked.
  // The other modes hand over both curves and the header boxes and return true whatever was found,
  // so there the result says nothing about success.
  if (mode == 2) return NEQCbatch::ReadSample(NEQCbatch::Files::Selection, n, SampleCurve, name);
  NEQCbatch::Captions captions;
  captions.count = &Label2[9];
  captions.code = &Label2[2];
  captions.fieldA = &Label2[3];
  captions.fieldB = &Label2[4];
  captions.text1 = &Label2[7];
  captions.text2 = &Label2[8];
  captions.year = &Label2[11];
  captions.month = &Label2[13];
  captions.day = &Label2[15];
  NEQCbatch::Get999List(mode, n, StandardCurve, SampleCurve, name, captions);
  return true;
}
