/*
 * Shows the chosen text file page by page and either hands a line back to the caller or edits it
 * in place. The record numbers live in the Label1 captions: choosing a page writes them, and
 * PRINT8 reads them back for its file access. Whether the save button is enabled decides which of
 * the two a click does. The caller must set TextFileNumber before showing the form, because
 * loading reads it.
 */
#include "production/recipes/LIST8.h"

#include "platform/files/files.h"
#include "production/newpp.h"
#include "production/prodcodes.h"
#include "production/recipes/screenshare.h"

LIST8::LIST8() : Form("LIST8") {
  SetCaption("文字行 Text lines");
  SetControlBox(false);
  SetSize(5445 + 2 * kFrameTwips, 8775 + kTitleTwips + kFrameTwips);
  for (int i = 0; i < 64; ++i) {
    // Two columns of 32 lines: index 33 goes to the right column, second row, at 2760, 360.
    const int x = i < 32 ? 120 : 2760, y = 120 + 240 * (i % 32);
    Label1[i].Move(x, y, 450, 225);
    Label1[i].SetBackColor(0);
    Label1[i].SetForeColor(15);
    Label1[i].SetAlignment(forms::vbRightJustify);
    Label2[i].Move(x + 480, y, 2055, 225);
    Label2[i].SetBackColor(3);
    Label2[i].SetForeColor(15);
  }
  Text1[0].Move(120, 7920, 2415, 345);
  Text1[1].Move(2880, 7920, 1320, 345);
  Text1[1].SetPasswordChar("*");
  for (int i = 0; i < 2; ++i) Text1[i].SetOvertype(true);
  Label2[64].Move(120, 8400, 480, 285);
  Label2[64].SetBackColor(0);
  Label2[64].SetForeColor(15);
  for (int i = 0; i < 5; ++i) {
    Label3[i].SetCaption(std::to_string(i + 1));
    Label3[i].Move(720 + 360 * i, 8400, 330, 285);
    Label3[i].SetBackColor(0);
    Label3[i].SetForeColor(15);
    Label3[i].SetAlignment(forms::vbCenter);
  }
  Command1[1].SetCaption("SAVE");
  Command1[1].Move(2640, 8280, 1575, 435);
  Command1[0].SetCaption("END");
  Command1[0].Move(4320, 8040, 1005, 495);
  OnLoad([this] { Form_Load(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) {
    if (i < 64) {
      Label1_Click(i);
    } else if (prodcodes::IsTechnicianCode(Text1[1].Text())) {
      // The file-number label enables SAVE only for someone who typed the code.
      Command1[1].SetEnabled(true);
    }
  });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Text1.OnGotFocus([this](int i) {
    Text1[i].SetMaxLength(0);
    Text1[i].SetSelStart(0);
  });
  // Leaving the code box enables saving as well, so pressing Enter there is enough; nothing
  // disables it again until the form is next loaded.
  Text1.OnLostFocus([this](int i) {
    if (i == 1 && prodcodes::IsTechnicianCode(Text1[1].Text())) Command1[1].SetEnabled(true);
  });
  Text1.OnKeyPress([this](int i, int& key) {
    Text1[i].SetSelLength(1);
    if (key != forms::vbKeyReturn) return;
    key = 0;
    if (i == 0) {
      if (Command1[1].Enabled()) Command1[1].SetFocus();
      else Text1[1].SetFocus();
    } else {
      Command1[0].SetFocus();
    }
  });
  Text1.OnKeyDown([this](int i, int& code, int) {
    if (i == 1 && code == forms::vbKeyUp) Text1[0].SetFocus();
  });
}

void LIST8::Form_Load() {
  const int w = Width(), h = Height();
  Move((forms::ScreenWidth() - w) / 2 + 2500, (forms::ScreenHeight() - h) / 2);
  Command1[1].SetEnabled(false);
  Text1[0].SetText("");
  Text1[1].SetText("");
  Selected = 0;
  const int16_t file = prodshare::S().TextFileNumber;
  Command1[1].SetTag(files::Map(newpp::TextLinesPath(file)).string());
  Label2[64].SetCaption(text::Format(file, "##0"));
  Label3_Click(0);
}

void LIST8::Label3_Click(int i) {
  for (int k = 0; k < 5; ++k) Label3[k].SetBackColor(0);
  Label3[i].SetBackColor(9);
  Page = i + 1;
  for (int j = 0; j < 64; ++j) Label1[j].SetCaption(text::Format(64 * i + j + 1, "###0"));
  PRINT8(1);
}

void LIST8::PRINT8(int mode) {
  const int16_t file = prodshare::S().TextFileNumber;
  if (mode == 1) {
    for (int j = 0; j < 64; ++j) {
      newpp::TextLinesFile(1, static_cast<int32_t>(text::Val(Label1[j].Caption())), file);
      Label2[j].SetCaption(text::Trim(newpp::G().NoteLineRow.Line()));
    }
  } else if (mode == 0) {
    newpp::TextLinesFile(1, static_cast<int32_t>(text::Val(Label1[Selected].Caption())), file);
    Text1[0].SetText(text::Trim(newpp::G().NoteLineRow.Line()));
  } else if (mode == 2) {
    prodrecords::NoteLineRecord line;
    line.SetLine(text::Trim(Text1[0].Text()));
    // The shared record is replaced by a fresh one holding just the trimmed text, so nothing of
    // the line read before survives the write. A failed write leaves "!" in place of the file
    // number until the form is loaded again.
    newpp::G().NoteLineRow = line;
    if (!newpp::TextLinesFile(2, static_cast<int32_t>(text::Val(Label1[Selected].Caption())), file))
      Label2[64].SetCaption("!");
  }
}

void LIST8::Label1_Click(int i) {
  const std::string t = text::Trim(Label2[i].Caption());
  // A blank line is never handed back; clicking one selects it even while saving is disabled.
  if (!Command1[1].Enabled() && !t.empty()) {
    prodshare::S().PickedLineText = t;
    Unload();
    return;
  }
  for (int k = 0; k < 64; ++k) {
    Label1[k].SetBackColor(0);
    Label2[k].SetBackColor(3);
  }
  Label1[i].SetBackColor(9);
  Label2[i].SetBackColor(9);
  Selected = i;
  PRINT8(0);
}

void LIST8::Command1_Click(int index) {
  if (index == 1) {
    PRINT8(2);
    // The page is read again from the file, so the list shows what was stored.
    PRINT8(1);
  } else {
    Unload();
  }
}
