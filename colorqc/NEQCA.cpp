// NEQCA: start-up, captions and the option labels.
#include "colorqc/NEQCA.h"

#include "colorqc/NEQCbatch.h"

#include "colorqc/cie.h"
#include "colorqc/dappp.h"
#include "colorqc/keya9.h"
#include "colorqc/neqc.h"
#include "colorqc/qcshared.h"
#include "colorqc/vbdatm.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace {

using cie::kFormulaNames;

}  // namespace

// The constructor only styles the controls, sets a few fixed captions and wires the events. Work
// that needs files or settings waits for Form_Load, and the first drawing waits for Form_Activate.
// The event lambdas capture this, so they hand each event straight to the member function that
// handles it.
NEQCA::NEQCA() : Form("NEQCA") {
  SetDefaultTitle("色彩品管 QC station");
  // Every label starts without a border, and the two loops below then give one to the value fields
  // and the option labels. Run after them, this line would wipe their borders. Indexes() is used
  // because the Label1 numbers have gaps.
  for (int i : Label1.Indexes()) Label1[i].SetBorderStyle(0);
  // Value fields and option labels.
  for (int i : {10, 11, 20, 21, 22, 23, 24, 35, 36, 37, 38, 39, 45, 46, 47, 48, 49, 58, 59, 60, 61, 62, 63, 74, 75, 76}) {
    Label1[i].SetBorderStyle(1);
    Label1[i].SetAlignment(forms::vbRightJustify);
    Label1[i].SetBackColor(forms::QBColor(15));
  }
  for (int i : {0, 10, 11, 12, 13, 14, 56, 57, 64, 69, 70, 72, 73, 77, 78, 79, 80}) {
    Label1[i].SetBorderStyle(1);
    Label1[i].SetAlignment(forms::vbCenter);
    // Colour 7 is the resting colour of the option labels. Label1_Click goes back to it when an
    // option is switched off and uses brighter colours for the one in force.
    Label1[i].SetBackColor(forms::QBColor(7));
  }
  // Neither vbdatp nor NNTT has an entry for labels 70 and 72, so these two words stay in both
  // languages. The "10" on label 73 lasts only until ShowConditions writes the observer angle in
  // force.
  Label1[70].SetCaption("List");
  Label1[72].SetCaption("Single");
  Label1[73].SetCaption("10");
  for (int r = 0; r <= 15; ++r)
    for (auto* a : {&Label2, &Label3, &Label4, &Label5, &Label6, &Label7}) {
      (*a)[r].SetBorderStyle(1);
      (*a)[r].SetBackColor(forms::QBColor(15));
    }
  // The batch list has 17 rows, one more than the two pages styled above, so it needs its own
  // loop: row 16 does not exist in Label2 to Label7.
  for (int r = 0; r <= 16; ++r) {
    for (auto* a : {&Label8, &Label9, &Label10, &Label11}) {
      (*a)[r].SetBorderStyle(1);
      (*a)[r].SetBackColor(forms::QBColor(15));
    }
    Label12[r].SetBorderStyle(1);
    Label12[r].SetAlignment(forms::vbCenter);
    Label12[r].SetBackColor(forms::QBColor(7));
    Text2[r].SetOvertype(true);
  }
  for (int i : Text1.Indexes()) Text1[i].SetOvertype(true);
  Label14[0].SetBorderStyle(1);
  Label14[1].SetBorderStyle(1);
  Command2[2].SetCaption("~");
  Command3[0].SetCaption("+");
  Command3[1].SetCaption("-");
  Command4[0].SetCaption("+");
  Command4[1].SetCaption("-");
  Command5[0].SetCaption("+");
  Command5[1].SetCaption("-");
  Command5[2].SetCaption("0");
  Command7[0].SetCaption("0");
  Command7[1].SetCaption("0");
  // This caption and the one on Command8 are replaced when vbdatp runs in Form_Load. The English
  // table in NNTT leaves both buttons alone.
  Command1[3].SetCaption("to");
  Command8.SetCaption("kill");
  Picture1.SetBackColor(forms::RGB(160, 170, 180));
  Picture2.SetBackColor(forms::QBColor(8));
  Picture3.SetBackColor(forms::QBColor(8));
  // An interval of 0 keeps the timer idle, as in Visual Basic, until other code sets a real one.
  Timer1.SetInterval(0);

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  // The columns of a list row share one handler, so a click anywhere along the row selects the
  // same row number.
  for (auto* a : {&Label2, &Label3, &Label4}) a->OnClick([this](int r) { Label2_Click(r); });
  for (auto* a : {&Label5, &Label6, &Label7}) a->OnClick([this](int r) { Label5_Click(r); });
  for (auto* a : {&Label8, &Label9, &Label10, &Label11, &Label12}) a->OnClick([this](int r) { Label12_Click(r); });
  Picture1.OnClick([this] { Picture1_Click(); });
  Picture3.OnClick([this] { Picture3_Click(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Command2.OnClick([this](int i) { Command2_Click(i); });
  Command3.OnClick([this](int i) { Command3_Click(i); });
  Command4.OnClick([this](int i) { Command4_Click(i); });
  Command5.OnClick([this](int i) { Command5_Click(i); });
  Command6.OnClick([this](int i) { Command6_Click(i); });
  Command7.OnClick([this](int i) { Command7_Click(i); });
  Command8.OnClick([this] { Command8_Click(); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  // The key code is passed by reference, so the handler can change the key before the text box
  // acts on it.
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
  Text2.OnGotFocus([this](int i) { Text2_GotFocus(i); });
  Text2.OnKeyDown([this](int i, int& c, int s) { Text2_KeyDown(i, c, s); });
  Text2.OnKeyPress([this](int i, int& k) { Text2_KeyPress(i, k); });
  Text2.OnLostFocus([this](int i) { Text2_LostFocus(i); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Layout();
}

// The cast drops any fraction, so a caption of "12.9" gives 12. The number must fit into an
// int32_t.
int32_t NEQCA::Number(const forms::Label& l) { return static_cast<int32_t>(text::Val(l.Caption())); }

void NEQCA::Form_Load() {
  CenterOnScreen();
  SetTop(0);   // the top edge stays on the screen
  // The captions are loaded this early because the message boxes below take their title from
  // Caption().
  vbdatp();
  Activated = 0;
  // The mark is cleared before the first row is selected below, since a row click takes the delete
  // mark into account.
  DeleteMark = 0;
  for (int r = 0; r <= 16; ++r) Label12[r].SetCaption(std::to_string(r + 1));
  Label12_Click(0);
  NEQC::State& q = NEQC::G();
  // The root must be set before the folder list and both recovery calls, which work below it. The
  // list names each parent before its children.
  q.QcRootFolder = NEQC::kQcRootFolder;
  // The folders first, so that a first start reads its settings from an (empty) file.
  for (const std::string& f : {std::string("C:\\QZQZQZQZ"), q.QcRootFolder, q.QcRootFolder + "\\NEQC",
                               q.QcRootFolder + "\\NEQC\\DAT", q.QcRootFolder + "\\dat"})
    files::MkDir(f);
  // A compaction killed between the renames of its four files is finished before any of them
  // is read, so that the screens never see new files beside old ones.
  if (!NEQCbatch::FinishPurge())
    forms::MsgBox("批次清除中斷，無法完成 A purge cut short cannot be completed: the batch files of " +
                      q.QcRootFolder + "\\dat may not belong together",
                  forms::vbExclamation, Caption());
  // A false result only brings up a warning; loading carries on either way.
  if (!NEQC::FinishDatabaseReplacement())
    forms::MsgBox("資料庫壓縮中斷，無法完成 A compaction cut short cannot be completed: the files of " +
                      q.QcRootFolder + "\\NEQC may not belong together",
                  forms::vbExclamation, Caption());
  std::string header;
  NEQC::ColourSettingsFile(0, header);
  int32_t tables = 0;
  // A failed load counts as no tables at all, so a partly filled count cannot pass the test below.
  // The result is only remembered here, and Form_Activate shows the message.
  if (!cie::LoadWeightingTables(0, tables)) tables = 0;
  TablesMissing = tables < cie::kTableRecords;
  ShowConditions();
  NNTT(1);
  q.QcFolder = NEQC::kQcFolder;
  int32_t none = 0;
  NEQC::ScratchCurveFile(3, none);
  // A compaction whose index rebuild did not end: the indexes are made again before a search.
  if (DAPPP::RebuildNoted()) Command1_Click(2);
}

void NEQCA::ShowConditions() {
  const colorqc::Shared& g = colorqc::G();
  // The fallbacks protect the array lookups and affect the display only. A stored illuminant index
  // of 0 or 14 shows the name at 6 while the shared setting keeps its value; likewise a formula
  // outside 0 to 3 shows the name at 0.
  const int16_t i = g.IlluminantIndex >= 1 && g.IlluminantIndex <= 10 ? g.IlluminantIndex : 6;
  Label1[69].SetCaption(cie::G().IlluminantNames[static_cast<size_t>(i)]);
  Label1[73].SetCaption(g.ObserverAngle == 10 ? "10" : "2");
  Label1[80].SetCaption(kFormulaNames[g.DifferenceFormula >= 0 && g.DifferenceFormula <= 3 ? g.DifferenceFormula : 0]);
}

void NEQCA::Form_Activate() {
  if (Activated != 0) return;
  // The flag is set before anything else because the message box below can make the form activate
  // again when it closes. Form_Load resets it, so this block runs once per load.
  Activated = 1;
  if (TablesMissing)
    forms::MsgBox(std::string("色度表不全，無法計算色值 The weighting tables ") + cie::kTablePath +
                      " are missing or incomplete: no colour values can be computed",
                  forms::vbExclamation, Caption());
  ssss40();
  // The opening state is made by calling the click handlers, so colours, mode fields and buttons
  // agree as they would after real clicks: 11 selects the standard slot, 70 the list view and 78
  // search mode.
  Label1_Click(11);
  PP05(1, 0, StrengthPlotScale, {}, 0, 16);
  // The curve keeps its 16 points in slots 1 to 16, so the pointer skips slot 0 and the count of
  // 16 ends exactly on the last slot.
  PP04(1, StandardCurve.data() + 1, 15, 16, 0);
  float z = 0;
  lab2(0, z, z, z, z, z, z);
  Label1_Click(70);
  Label1_Click(78);
  Command7_Click(1);
  Label1[69].SetCaption(cie::G().IlluminantNames[static_cast<size_t>(colorqc::G().IlluminantIndex)]);
}

// Mode 1 takes the captions from the language records; any other value writes the English ones.
// CaptionMode records the choice for Label1_Click. Controls missing from the English tables, and
// the form's own title, keep the text vbdatp gave them.
void NEQCA::NNTT(int16_t mode) {
  colorqc::Shared& g = colorqc::G();
  if (mode == 1) {
    g.CaptionMode = 1;
    vbdatp();
    return;
  }
  g.CaptionMode = 2;
  const std::pair<forms::Label*, const char*> labels[] = {
      {&Label1[0], "CODE"},     {&Label1[3], "QTY"},        {&Label1[4], "NAME"},      {&Label1[5], "M."},
      {&Label1[6], "Strength"}, {&Label1[7], "DE"},         {&Label1[8], "DESCRIBE"},  {&Label1[12], "YY"},
      {&Label1[13], "MM"},      {&Label1[14], "DD"},        {&Label1[25], "REMARK"},   {&Label1[56], "ACCEPT"},
      {&Label1[57], "FINISH"},  {&Label1[50], "YY"},        {&Label1[51], "MM"},       {&Label1[52], "DD"},
      {&Label1[53], "YY"},      {&Label1[54], "MM"},        {&Label1[55], "DD"},       {&Label1[77], "Save"},
      {&Label1[78], "Search"},  {&Label1[79], "DEL"},       {&Label1[67], "ADD"},      {&Label1[68], "Illuminants"},
      {&Label1[71], "Formula"}, {&Label14[2], "SAMPLE"},    {&Label14[3], "CONFIRM"},  {&Label1[64], "English"},
  };
  for (auto& [l, t] : labels) l->SetCaption(t);
  const std::pair<forms::CommandButton*, const char*> buttons[] = {
      {&Command2[0], "S   ~"}, {&Command2[1], "C   ~"},   {&Command6[1], "SEARCH"}, {&Command6[0], "SAVE"},
      {&Command6[3], "SEARCH"}, {&Command6[2], "SAVE"},   {&Command1[5], "SAVE"},   {&Command1[1], "SEPARATE"},
      {&Command1[2], "ARRANGE"}, {&Command1[0], "END"},
  };
  for (auto& [b, t] : buttons) b->SetCaption(t);
}

void NEQCA::vbdatp() {
  // The language has to be loaded before the first Caption call. The record numbers do not run
  // parallel to the control indexes, so each pair is spelled out below. CaptionMode is left for
  // NNTT to set.
  VBDATM::LoadLanguage();
  SetCaption(VBDATM::Caption(1141));
  const std::pair<int16_t, forms::Label*> labels[] = {
      {1142, &Label1[0]},  {1143, &Label1[1]},  {1144, &Label1[2]},  {1145, &Label1[3]},  {1146, &Label1[4]},
      {1147, &Label1[5]},  {1148, &Label1[6]},  {1149, &Label1[7]},  {1150, &Label1[8]},  {1151, &Label1[9]},
      {1154, &Label1[12]}, {1155, &Label1[13]}, {1156, &Label1[14]}, {1157, &Label1[25]}, {1160, &Label1[26]},
      {1161, &Label1[27]}, {1162, &Label1[28]}, {1163, &Label1[56]}, {1164, &Label1[57]}, {1165, &Label1[50]},
      {1166, &Label1[51]}, {1167, &Label1[52]}, {1168, &Label1[53]}, {1169, &Label1[54]}, {1170, &Label1[55]},
      {1172, &Label1[77]}, {1173, &Label1[78]}, {1174, &Label1[79]}, {1177, &Label1[67]}, {1179, &Label1[68]},
      {1180, &Label1[71]}, {1182, &Label14[2]}, {1183, &Label14[3]}, {1184, &Label1[64]},
  };
  for (auto& [rec, l] : labels) l->SetCaption(VBDATM::Caption(rec));
  const std::pair<int16_t, forms::CommandButton*> buttons[] = {
      {1152, &Command2[0]}, {1153, &Command2[1]}, {1158, &Command6[1]}, {1159, &Command6[0]}, {1171, &Command6[3]},
      {1175, &Command6[2]}, {1176, &Command8},    {1178, &Command1[5]}, {1185, &Command1[1]}, {1187, &Command1[3]},
      {1188, &Command1[2]}, {1189, &Command1[0]},
  };
  for (auto& [rec, b] : buttons) b->SetCaption(VBDATM::Caption(rec));
}

// Labels without a case ignore the click. The cases that change the standard slot, language,
// illuminant, view, observer or formula end in prints(3), so a new option of that kind should do
// the same.
void NEQCA::Label1_Click(int index) {
  colorqc::Shared& g = colorqc::G();
  const text::DateTime now = text::Now();
  // All three boxes are filled from the one time read above, so a date cannot be split across
  // midnight. Month and day get two digits: 5 March gives "03" and "05".
  auto fillDate = [&](int y, int m, int d) {
    Text1[y].SetText(std::to_string(now.year));
    Text1[m].SetText(text::Format(now.month, "00"));
    Text1[d].SetText(text::Format(now.day, "00"));
  };
  switch (index) {
    case 0: {
      // KeyboardTexts is used from 1 and Text1 from 0, hence the shift by one. The modal Show
      // returns only when the keyboard form closes, so the second loop reads the finished texts.
      for (int f = 1; f <= 3; ++f) g.KeyboardTexts[static_cast<size_t>(f)] = Text1[f - 1].Text();
      keya9 k;
      k.Show(forms::vbModal);
      for (int f = 1; f <= 3; ++f) Text1[f - 1].SetText(text::Trim(g.KeyboardTexts[static_cast<size_t>(f)]));
      Text1[3].SetFocus();
      break;
    }
    case 10:
    case 11:
      if (g.CaptionMode == 2)
        Label14[2].SetCaption(index == 11 ? "SAMPLE" : "CONFIRM");
      else
        Label14[2].SetCaption(VBDATM::Caption(index == 11 ? 1190 : 1191));
      Label1[index].SetBackColor(forms::QBColor(11));
      Label1[index == 11 ? 10 : 11].SetBackColor(forms::QBColor(7));
      Label1[64].SetBackColor(forms::QBColor(7));
      // The slot is stored as the label index itself, 10 or 11, not as 0 or 1. ViewMode follows
      // the same pattern with 70 and 72.
      StandardSlot = static_cast<int16_t>(index);
      prints(3);
      break;
    case 12:
    case 13:
    case 14:
      fillDate(3, 4, 5);
      if (DateFilled == 0) Text1[6].SetFocus();
      break;
    case 56:
      fillDate(14, 15, 16);
      break;
    case 57:
      fillDate(17, 18, 19);
      break;
    case 64:
      NNTT(g.CaptionMode == 1 ? 2 : 1);
      prints(3);
      break;
    case 69:
      // The index runs from 1 to 10 and wraps, so 9 goes to 10 and 10 goes to 1; 0 is never
      // chosen.
      g.IlluminantIndex = static_cast<int16_t>(g.IlluminantIndex >= 10 ? 1 : g.IlluminantIndex + 1);
      Label1[69].SetCaption(cie::G().IlluminantNames[static_cast<size_t>(g.IlluminantIndex)]);
      prints(3);
      break;
    case 70:
    case 72:
      ViewMode = static_cast<int16_t>(index);
      Label1[index].SetBackColor(forms::QBColor(10));
      Label1[index == 70 ? 72 : 70].SetBackColor(forms::QBColor(7));
      prints(3);
      break;
    case 73:
      // Any angle other than 10 becomes 10, so the setting is always 2 or 10 after a click.
      g.ObserverAngle = static_cast<int16_t>(g.ObserverAngle == 10 ? 2 : 10);
      Label1[73].SetCaption(g.ObserverAngle == 10 ? "10" : "2");
      prints(3);
      break;
    case 77:
      // Cases 77 and 78 are mirror images: the buttons one enables, the other disables. A button
      // added to one list belongs in the other too, or it keeps its state when the mode changes.
      EntryMode = 1;
      Command6[1].SetEnabled(false);
      Command6[3].SetEnabled(false);
      for (auto* b : {&Command6[0], &Command6[2], &Command1[5], &Command2[0], &Command2[1], &Command2[2]}) b->SetEnabled(true);
      Label1[77].SetBackColor(forms::QBColor(11));
      Label1[78].SetBackColor(forms::QBColor(7));
      break;
    case 78: {
      EntryMode = 2;
      Command6[1].SetEnabled(true);
      Command6[3].SetEnabled(true);
      for (auto* b : {&Command6[0], &Command6[2], &Command1[5], &Command2[0], &Command2[1], &Command2[2]}) b->SetEnabled(false);
      int32_t n = 0;
      NEQC::StandardDetailFile(0, n);
      // The field shows one more than the number returned, so 41 appears as 42. As n starts at 0,
      // a call that leaves it alone shows 1.
      Label1[75].SetCaption(text::Format(n + 1, "######0"));
      Label1[77].SetBackColor(forms::QBColor(7));
      Label1[78].SetBackColor(forms::QBColor(11));
      break;
    }
    case 79:
      // The click itself deletes nothing. It flips the mark, and colour 12 shows that it is on.
      DeleteMark = static_cast<int16_t>(DeleteMark == 0 ? 1 : 0);
      Label1[79].SetBackColor(forms::QBColor(DeleteMark == 1 ? 12 : 7));
      break;
    case 80:
      // Formulas count from 0, unlike illuminants, so the cycle is 0, 1, 2, 3 and back to 0, which
      // keeps the index within the range ShowConditions accepts.
      g.DifferenceFormula = static_cast<int16_t>(g.DifferenceFormula >= 3 ? 0 : g.DifferenceFormula + 1);
      Label1[80].SetCaption(kFormulaNames[g.DifferenceFormula]);
      prints(3);
      break;
    default:
      break;
  }
}
