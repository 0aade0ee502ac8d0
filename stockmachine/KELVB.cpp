/*
 * Lists and edits the prepared solutions, 32 bottles to a page on six pages. printaa shows, saves
 * or clears a row, moving it between the controls and the file through the shared record
 * W901::G().PreparedSolution; the handlers choose the mode. A row owns nine boxes of Text1 and
 * three labels of Label3, and RowStamp keeps its raw time stamp because the label shows just the
 * elapsed hours. ShowPage must write the bottle numbers into Label2 first, as saving, clearing and
 * refilling take them from there.
 */
#include "stockmachine/KELVB.h"

#include "common/stockfiles/W901.h"
#include "platform/text/text.h"
#include "stockmachine/machinetables.h"

namespace {
constexpr int kBlack = 0, kLightBlue = 9, kLightRed = 12;
using R = records::PreparedSolutionRecord;
float Num(const std::string& s) { return static_cast<float>(text::Val(text::Trim(s))); }
}  // namespace

KELVB::KELVB() : Form("KELVB") {
  SetCaption("泡製原料");
  SetSize(16000, 11000);
  const char* pages[] = {"1", "33", "65", "97", "129", "161"};
  for (int k = 0; k < 6; ++k) Label4[k].SetCaption(pages[k]);
  for (int i = 292; i <= 319; ++i) Text1[i].SetVisible(false);
  // The reference fields show general settings; nothing reads them back.
  for (int i = 288; i <= 291; ++i) Text1[i].SetEnabled(false);
  Text1[320].SetPasswordChar("*");
  const char* heads[] = {"代碼", "濃度 %", "D/A", "存放時間", "時限", "存放量", "剩餘量", "總時間", "敲", "停", "差 %", "----"};
  for (int i = 0; i <= 10; ++i) Label1[i].SetCaption(heads[i]);
  Label1[12].SetCaption(heads[11]);
  Label1[11].SetCaption("存放量");
  Label1[13].SetCaption("清除");
  Command1[0].SetCaption("End");
  Command1[1].SetCaption("save");
  Layout();
  OnLoad([this] { Form_Load(); });
  Label4.OnClick([this](int k) { ShowPage(k); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
}

void KELVB::Form_Load() {
  CenterOnScreen();
  for (int i = 0; i < 4; ++i) Text1[288 + i].SetText(text::Format(machinetables::MS(37 + i), "#0.0#"));
  RefillArmed = 0;
  ClearArmed = 0;
  // A successful save turns this button off; loading the form turns it on again.
  Command1[1].SetEnabled(true);
  ShowPage(0);
}

void KELVB::ShowPage(int k) {
  for (int i = 0; i < 6; ++i) Label4[i].SetBackColor(i == k ? kLightBlue : kBlack);
  for (int r = 1; r <= 32; ++r) {
    // Row 5 of page index 2 is bottle 32 * 2 + 5 = 69.
    Label2[r - 1].SetCaption(text::Format(32 * k + r, "###0"));
    printaa(r, 32 * k + r, 0);
  }
}

void KELVB::printaa(int row, int bottle, int mode) {
  // Row 3 starts at box 18 and label 6.
  const int t = 9 * (row - 1), l = 3 * (row - 1);
  int16_t rec = static_cast<int16_t>(bottle), status = 0;
  // The record is read before a save or a clear as well, so fields not set below keep their stored
  // values.
  if (!W901::PreparedSolutionFile(1, rec, status)) return;
  R& p = W901::G().PreparedSolution;
  if (mode == 1) {
    const std::string code = text::Trim(Text1[t].Text());
    // A row without a code is not written, so blanking the code box leaves the bottle's record as
    // it was; emptying a bottle takes mode -2.
    if (code.empty()) return;
    p.SetCode(code);
    p.Set(R::kConcentration, Num(Text1[t + 1].Text()));
    p.SetType(Label3[l].Caption() == "D" ? "D" : "A");
    // The stamp goes back unchanged, so editing a bottle does not restart its storage hours.
    p.Set(R::kStamp, RowStamp[static_cast<size_t>(row)]);
    p.Set(R::kTimeLimit, Num(Text1[t + 2].Text()));
    p.Set(R::kStored, Num(Text1[t + 3].Text()));
    p.Set(R::kRemaining, Num(Label3[l + 2].Caption()));
    p.Set(R::kTotalTime, Num(Text1[t + 4].Text()));
    p.Set(R::kKnockTime, Num(Text1[t + 5].Text()));
    p.Set(R::kPauseTime, Num(Text1[t + 6].Text()));
    p.Set(R::kDifference, Num(Text1[t + 7].Text()));
    p.Set(R::kSpare, Num(Text1[t + 8].Text()));
    if (W901::PreparedSolutionFile(2, rec, status))
      Command1[1].SetEnabled(false);
    else
      forms::MsgBox("BB03.DAT 寫入失敗", forms::vbOKOnly | forms::vbCritical);
    return;
  }
  // After the clear, control falls through to the display code, where the zero concentration
  // blanks the row.
  if (mode == -2) {
    p.SetCode("");
    p.Set(R::kConcentration, 0);
    p.SetType(" ");
    p.Set(R::kStamp, 0);
    p.Set(R::kStored, 0);
    p.Set(R::kKnockTime, 0);
    p.Set(R::kPauseTime, 0);
    W901::PreparedSolutionFile(2, rec, status);
  }
  const std::string code = text::Trim(p.Code());
  if (p.Get(R::kConcentration) <= 0 || code.empty()) {
    for (int i = 0; i < 9; ++i) Text1[t + i].SetText("");
    for (int i = 0; i < 3; ++i) Label3[l + i].SetCaption("");
    // RowStamp belongs to the row, not to the bottle. Without this reset, a new code saved here
    // would take the stamp of the bottle shown in this row before.
    RowStamp[static_cast<size_t>(row)] = 0;
    return;
  }
  Text1[t].SetText(code);
  Text1[t + 1].SetText(text::Format(p.Get(R::kConcentration), "##0.0###"));
  Label3[l].SetCaption(p.Type() == "D" ? "D" : "A");
  float stamp = p.Get(R::kStamp);
  RowStamp[static_cast<size_t>(row)] = stamp;
  if (stamp > 0) {
    float hours = 0;
    W902::ElapsedHours(stamp, hours);
    Label3[l + 1].SetCaption(text::Format(hours, "####0.0"));
  } else {
    Label3[l + 1].SetCaption("");
  }
  Text1[t + 2].SetText(text::Format(p.Get(R::kTimeLimit), "####0.0"));
  Text1[t + 3].SetText(text::Format(p.Get(R::kStored), "####0.0"));
  Label3[l + 2].SetCaption(text::Format(p.Get(R::kRemaining), "####0.0"));
  // Boxes t + 4 to t + 8 are saved in this same order in mode 1; a change to one list needs the
  // same change in the other.
  const size_t more[] = {R::kTotalTime, R::kKnockTime, R::kPauseTime, R::kDifference, R::kSpare};
  for (int i = 0; i < 5; ++i) Text1[t + 4 + i].SetText(text::Format(p.Get(more[i]), "#0.0#"));
}

void KELVB::Text1_LostFocus(int index) {
  if (index > 287) return;
  // Rows count from 0 here but from 1 in printaa: box 28 is column 1 of row 3.
  const int column = index % 9, row = index / 9;
  auto& box = Text1[index];
  if (column == 0) {
    int16_t found = 0;
    std::string key = text::Trim(box.Text());
    float unused = 0;
    W901::DyeMasterFile(7, found, key, unused);
    // An unknown code is wiped, and a save then passes over the row.
    if (found == 0)
      box.SetText("");
    else
      Label3[3 * row].SetCaption(W901::G().DyeMaster.Kind());
  } else if (column == 1) {
    const std::string typed = text::Trim(box.Text());
    if (text::Len(typed) >= 5) {
      box.SetText("");
    } else {
      const double v = text::Val(typed);
      box.SetText(v <= 0 ? "100" : text::Format(v, "##0.0"));
    }
  }
}

void KELVB::Label1_Click(int index) {
  if (index == 11) {
    RefillArmed = RefillArmed == 0 ? 1 : 0;
    Label1[11].SetBackColor(RefillArmed == 1 ? kLightRed : kBlack);
  } else if (index == 13) {
    ClearArmed = ClearArmed == 0 ? 1 : 0;
    Label1[13].SetBackColor(ClearArmed == 1 ? kLightRed : kBlack);
  }
}

void KELVB::Label2_Click(int index) {
  // Clearing works once per arming, so a stray click on a bottle number erases nothing.
  if (ClearArmed != 1) return;
  printaa(index + 1, static_cast<int>(Num(Label2[index].Caption())), -2);
  ClearArmed = 0;
  Label1[13].SetBackColor(kBlack);
}

void KELVB::Label3_Click(int index) {
  // The third label of a row holds the remaining amount: label 8 belongs to row 3, whose stored
  // amount is in box 21.
  if (index % 3 != 2 || RefillArmed != 1) return;
  const int row = index / 3 + 1;
  Label3[index].SetCaption(Text1[9 * (row - 1) + 3].Text());
  // The call is given a zero stamp and is relied on to fill in the one saved as the refill time.
  float stamp = 0, unused = 0;
  W902::ElapsedHours(stamp, unused);
  RowStamp[static_cast<size_t>(row)] = stamp;
  RefillArmed = 0;
  Label1[11].SetBackColor(kBlack);
  const int bottle = static_cast<int>(Num(Label2[row - 1].Caption()));
  int16_t rec = static_cast<int16_t>(bottle), status = 0;
  W901::PreparedSolutionFile(1, rec, status);
  W901::G().PreparedSolution.Set(R::kRemaining, Num(Label3[index].Caption()));
  W901::G().PreparedSolution.Set(R::kStamp, stamp);
  if (!W901::PreparedSolutionFile(2, rec, status)) forms::MsgBox("BB03.DAT 寫入失敗", forms::vbOKOnly | forms::vbCritical);
  printaa(row, bottle, 0);
}

void KELVB::Command1_Click(int index) {
  if (index == 0) {
    Command1[0].SetEnabled(false);
    Unload();
    Command1[0].SetEnabled(true);
    return;
  }
  for (int r = 1; r <= 32; ++r) printaa(r, static_cast<int>(Num(Label2[r - 1].Caption())), 1);
}
