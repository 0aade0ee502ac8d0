/*
 * Shows a numbered name list forty entries to a page, for editing or for picking one name.
 * Label2_Click numbers the rows of a page and has prints load them; prints takes its entry numbers
 * from those captions, so they must be set first. A click on a row's number hands the name back
 * through p235::G() and unloads the form. Save stays disabled until the code box is left with the
 * matching code.
 */
#include "printing/sindl/KKFFf.h"

#include "printing/sindl/p235.h"
#include "platform/files/files.h"
#include "platform/forms/layout.h"
#include "platform/text/text.h"

KKFFf::KKFFf() : Form("KKFFf") {
  SetCaption("kkff");
  SetSize(10860 + 2 * kFrameTwips, 8865 + kTitleTwips + kFrameTwips);
  SetBackColor(7);
  for (int i = 0; i < 40; ++i) {
    const int top = 360 + 360 * (i % 20);
    // Each name box starts where its number ends.
    Label1[i].Move(i < 20 ? 480 : 5520, top, 840, 360);
    Label1[i].SetBackColor(8);
    Label1[i].SetForeColor(15);
    Text1[i].Move(i < 20 ? 1320 : 6360, top, 4095, 360);
    Text1[i].SetOvertype(true);
  }
  Text1[13].SetOvertype(false);
  for (int k = 0; k < 30; ++k) {
    Label2[k].Move(480 + 720 * (k % 10), 7680 + 240 * (k / 10), 660, 240);
    Label2[k].SetCaption(std::to_string(k + 1));
    Label2[k].SetBackColor(0);
    Label2[k].SetForeColor(15);
  }
  Command1[2].Move(7680, 7680, 960, 420);
  Command1[2].SetCaption("Save");
  Command1[2].SetEnabled(false);
  Command1[0].Move(8760, 7680, 480, 420);
  Command1[0].SetCaption("0");
  Text1[40].Move(9360, 7680, 1095, 270);
  Text1[40].SetPasswordChar("*");
  Command1[1].Move(9360, 7980, 1095, 420);
  Command1[1].SetCaption("End");
  // A frame around the page's forty entries (the page buttons and the code stand too close
  // below them for a title of their own), in a client area of the form's own size.
  SetLayout(forms::lay::Col({forms::lay::Area("名單 Names", 390, 45, 10125, 7605 - 45), forms::lay::Gap(10860 - 240, 8865 - 240)}));

  OnLoad([this] { CenterOnScreen(); });
  OnActivate([this] { Form_Activate(); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
  Text1.OnGotFocus([this](int i) {
    Text1[i].SetMaxLength(0);
    Text1[i].SetSelStart(0);
  });
}

std::string KKFFf::TechnicianCode() { return files::ConfigValue("sindl.txt", "TechnicianCode", "7316284059"); }

void KKFFf::Form_Activate() { Label2_Click(0); }

// Loads the page (0) or saves it (1); another value does nothing. The first entry that fails stops
// the run with a message, and entries handled before it stay loaded or written.
void KKFFf::prints(int n) {
  auto& g = p235::G();
  if (n != 0 && n != 1) return;
  for (int i = 0; i < 40; ++i) {
    int16_t e = static_cast<int16_t>(text::CLng(text::Val(Label1[i].Caption())));
    bool ok;
    if (n == 0) {
      ok = p235::NameListFile(1, e);
      if (ok) Text1[i].SetText(text::Trim(g.NameBuffer.Name()));
    } else {
      g.NameBuffer = p235::NameListRecord{};
      g.NameBuffer.SetName(text::Trim(Text1[i].Text()));
      ok = p235::NameListFile(2, e);
    }
    if (!ok) {
      forms::MsgBox("檔案無法讀寫: " + p235::NameListPath(g.NameListNo), forms::vbExclamation, "kkff");
      return;
    }
  }
}

// Button k opens page k + 1: k = 2 gives page 3 with entries 81 to 120. The boxes are reloaded
// from the file, so edits not yet saved are lost.
void KKFFf::Label2_Click(int k) {
  for (int i = 0; i < 30; ++i) Label2[i].SetBackColor(i == k ? 9 : 0);
  const int p = static_cast<int>(text::Val(Label2[k].Caption()));
  const int first = 40 * (p - 1) + 1;
  for (int i = 0; i < 40; ++i) Label1[i].SetCaption(text::Format(first + i, "###0"));
  CurrentPage = static_cast<int16_t>(k);
  prints(0);
}

void KKFFf::Label1_Click(int i) {
  const std::string t = text::Trim(Text1[i].Text());
  if (t.empty()) return;
  auto& g = p235::G();
  records::FixedRecord<40> cut;
  cut.SetText(1, 40, t);
  g.ChosenName = cut.Text(1, 40);
  // prints names the list file from NameListNo, so the number changes only when the form is about
  // to unload.
  g.NameListNo = static_cast<int16_t>(g.NameListNo + 1);
  Unload();
}

void KKFFf::Command1_Click(int k) {
  if (k == 0) {
    // Empties the forty boxes on screen only; the file keeps its names until Save.
    for (int i = 0; i < 40; ++i) Text1[i].SetText("");
  } else if (k == 1) {
    p235::G().NameListNo = 0;
    Unload();
  } else if (k == 2) {
    if (!Command1[2].Enabled()) return;
    prints(1);
    // Goes on to the next page after saving; from the last page, index 29, it returns to the
    // first.
    Label2_Click(CurrentPage + 1 >= 30 ? 0 : CurrentPage + 1);
  }
}

void KKFFf::Text1_LostFocus(int i) {
  if (i == 40 && text::Trim(Text1[40].Text()) == TechnicianCode()) Command1[2].SetEnabled(true);
}

void KKFFf::Text1_KeyPress(int i, int& key) {
  if (key != forms::vbKeyReturn) return;
  // Swallows the Return key, which here only moves the focus: box 39 leads to the code box, and
  // the code box back to box 0.
  key = 0;
  Text1[i == 40 ? 0 : i + 1].SetFocus();
}

void KKFFf::Text1_KeyDown(int i, int& code, int) {
  if (code == forms::vbKeyUp && i >= 1 && i <= 11) Text1[i - 1].SetFocus();
}
