/*
 * Shows the name table twelve entries a page and edits one chosen entry. Page display, row choice
 * and saving share the single record buffer in adppdat, so the chosen entry must be the last one
 * read before editing. Leaving a box puts its text into that buffer, and GETPUT writes the buffer
 * to the file.
 */
#include "service/mabbo/krrr1.h"

#include <algorithm>

#include "platform/text/text.h"
#include "service/mabbo/adppdat.h"

namespace {
// A field as shown: zero bytes of a record never written read as blanks.
std::string Shown(std::string s) {
  std::replace(s.begin(), s.end(), '\0', ' ');
  return text::Trim(s);
}
}  // namespace

krrr1::krrr1() : Form("krrr1") {
  SetCaption("名稱表 Name table");
  const char* const caps[6] = {"編號", "名稱", "D", "M", "%", "$"};
  for (int c = 0; c < 6; ++c) Label1[c].SetCaption(caps[c]);
  for (int r = 0; r < 12; ++r) {
    Label2[r].SetBackColor(0);
    Label2[r].SetForeColor(15);
  }
  // The cells of the page as boxes of a table, dark on white.
  Label3.ForEach([](int, forms::Label& l) {
    l.SetBorderStyle(1);
    l.SetBackColor(15);
    l.SetForeColor(0);
  });
  for (int p = 0; p < 24; ++p) {
    Label4[p].SetCaption(std::to_string(p + 1));
    Label4[p].SetBackColor(0);
    Label4[p].SetForeColor(15);
  }
  // Every label of the window in the 12-point bold font.
  for (auto* a : {&Label1, &Label2, &Label3, &Label4})
    a->ForEach([](int, forms::Label& l) {
      l.SetFontBold(true);
      l.SetFontSize(12);
    });
  Command1[0].SetCaption("SAVE");
  Command1[1].SetCaption("END");
  Layout();
  OnLoad([this] {
    CenterOnScreen();
    int16_t n = 0;
    adppdat::NameTableFile(0, n);
  });
  OnActivate([this] { ShowPage(0); });
  Label2.OnClick([this](int r) { ChooseRow(r); });
  Label4.OnClick([this](int p) { ShowPage(p); });
  Command1.OnClick([this](int i) {
    if (i == 0) GETPUT();
    else Unload();
  });
  // The box is emptied for typing and its old text kept in SavedText, which comes back if the box
  // is left blank.
  Text1.OnGotFocus([this](int i) {
    SavedText = text::Trim(Text1[i].Text());
    Text1[i].SetText("");
    Text1[i].SetMaxLength(0);
    Text1[i].SetSelStart(0);
  });
  // Selecting the one character at the caret makes the typed key replace it. Small letters become
  // capitals.
  Text1.OnKeyPress([this](int i, int& key) {
    Text1[i].SetSelLength(1);
    if (key == forms::vbKeyReturn) {
      key = 0;
      if (i < 5) Text1[i + 1].SetFocus();
      else Command1[0].SetFocus();
    } else if (key >= 'a' && key <= 'z') {
      key = key - 'a' + 'A';
    }
  });
  Text1.OnKeyDown([this](int i, int& code, int) {
    if (code == forms::vbKeyUp && i > 0) Text1[i - 1].SetFocus();
  });
  Text1.OnLostFocus([this](int i) {
    if (text::Trim(Text1[i].Text()).empty()) Text1[i].SetText(SavedText);
    if (i >= 1) adppdat::G().Name.SetField(i, text::Trim(Text1[i].Text()));
  });
}

// Entry numbers run on across pages: page index 2, row index 3 is 12 * 2 + 3 + 1 = 28, and the
// last is 288. The loop leaves the twelfth record in the buffer, so ChooseRow must follow to load
// the chosen one.
void krrr1::ShowPage(int p) {
  for (int k = 0; k < 24; ++k) Label4[k].SetBackColor(k == p ? 9 : 0);
  Page = static_cast<int16_t>(p);
  for (int r = 0; r < 12; ++r) {
    int16_t n = static_cast<int16_t>(12 * p + r + 1);
    Label2[r].SetCaption(std::to_string(n));
    adppdat::NameTableFile(1, n);
    for (int c = 0; c < 5; ++c) Label3[5 * r + c].SetCaption(Shown(adppdat::G().Name.Field(c + 1)));
  }
  ChooseRow(0);
}

void krrr1::ChooseRow(int r) {
  for (int k = 0; k < 12; ++k) Label2[k].SetBackColor(k == r ? 9 : 0);
  Row = static_cast<int16_t>(r);
  Entry = static_cast<int16_t>(text::Val(Label2[r].Caption()));
  int16_t n = Entry;
  adppdat::NameTableFile(1, n);
  Text1[0].SetText(std::to_string(Entry));
  for (int c = 1; c <= 5; ++c) Text1[c].SetText(Shown(adppdat::G().Name.Field(c)));
}

void krrr1::GETPUT() {
  int16_t n = Entry;
  adppdat::NameTableFile(2, n);
  // ShowPage sets Row back to 0, so the row is remembered first. Saving moves on to the next
  // entry, from the last row to the next page, and from entry 288 back to entry 1.
  const int saved = Row;
  ShowPage(Page);
  if (saved == 11) ShowPage(Page + 1 >= 24 ? 0 : Page + 1);
  else ChooseRow(saved + 1);
  Text1[1].SetFocus();
}
