/*
 * Builds a keypad whose clicks edit the shared KeypadText directly, so the text changes while the
 * window is still open. Loading saves a copy of that text, shows it and places the window from the
 * config store. Each editing click ends by refreshing the display label, and the two closing keys
 * store the position if it changed and unload the form.
 */
#include "production/recipes/AZ123.h"

#include <algorithm>

#include "common/vbdat.h"
#include "production/QZQZ.h"
#include "production/recipes/screenshare.h"

namespace {

using prodshare::CatalogueCaption;

constexpr int kKeyW = 1035, kKeyH = 795;

}  // namespace

AZ123::AZ123() : Form("AZ123") {
  SetCaption("鍵盤 Keypad");
  SetControlBox(false);
  SetSize(10095 + 2 * kFrameTwips, 6015 + kTitleTwips + kFrameTwips);
  Label1[0].Move(120, 120, 6495, 600);
  Label1[0].SetBorderStyle(1);
  Label1[0].SetBackColor(15);
  Label1[0].SetFontSize(16);
  const int letterX[5] = {120, 1200, 2280, 3360, 4440};
  // Thirty keys fill five columns of six from top to bottom: i / 6 picks the column and i % 6 the
  // row. Key 43 has i = 26, so it lands in column 4, row 2, at 4440, 2520.
  for (int i = 0; i < 30; ++i) {
    const int key = 17 + i;  // A..Z, "%", "!", "#", "DA"
    Command1[key].Move(letterX[i / 6], 840 + 840 * (i % 6), kKeyW, kKeyH);
  }
  const char* extra[4] = {"%", "!", "#", "DA"};
  for (int i = 0; i < 4; ++i) Command1[43 + i].SetCaption(extra[i]);
  const char* symbols[6] = {"<", ">", "(", ")", "\\", ""};
  for (int i = 0; i < 6; ++i) {
    Command1[47 + i].SetCaption(symbols[i]);
    Command1[47 + i].Move(5520, 840 + 840 * i, kKeyW, kKeyH);
  }
  const char* pad[15] = {"Aa", "/", "*", ".", "+", "-", "7", "8", "9", "4", "5", "6", "1", "2", "3"};
  const int padX[3] = {6720, 7800, 8880};
  for (int i = 0; i < 15; ++i) {
    Command1[i].SetCaption(pad[i]);
    Command1[i].Move(padX[i % 3], 840 + 840 * (i / 3), kKeyW, kKeyH);
  }
  Command1[15].SetCaption("0");
  Command1[15].Move(6720, 5040, kKeyW, kKeyH);
  Command1[16].SetCaption("確定");
  Command1[16].Move(7920, 5160, 2055, 675);
  Command1[53].SetCaption("D");
  Command1[53].Move(6720, 120, kKeyW, 630);
  Command1[54].SetCaption("C");
  Command1[54].Move(7800, 120, kKeyW, 630);
  Command1[55].SetCaption("取消");
  Command1[55].Move(8880, 120, kKeyW, 630);
  for (int i = 0; i <= 55; ++i) {
    Command1[i].SetFontSize(i == 16 || i == 55 ? 14 : 18);
    Command1[i].SetFontBold(true);
  }
  abab();
  OnLoad([this] { Form_Load(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
}

void AZ123::abab() {
  // A click appends the key's caption, so changing the captions is all it takes to change the case
  // that is typed.
  for (int i = 0; i < 26; ++i) Command1[17 + i].SetCaption(std::string(1, static_cast<char>((Lower ? 'a' : 'A') + i)));
}

void AZ123::Form_Load() {
  Lower = false;
  abab();
  TextAtOpening = prodshare::S().KeypadText;
  Label1[0].SetCaption(text::Trim(TextAtOpening));
  getput(0);
}

void AZ123::getput(int mode, int row) {
  if (mode == 0) {
    QZQZ::StoreNumber(77, static_cast<int16_t>(row), 1);
    const std::string r = QZQZ::G().ConfigStoreRow;
    // The row holds two five-digit numbers, left then top: "0120000450" gives 1200 and 450. Both
    // are clamped to keep the window reachable, and the clamped values become the opening
    // position, so a correction alone is not written back.
    int left = static_cast<int>(text::Val(text::Mid(r, 1, 5)));
    int top = static_cast<int>(text::Val(text::Mid(r, 6, 5)));
    left = std::max(0, std::min(left, forms::ScreenWidth() - 3800));
    top = std::max(0, std::min(top, forms::ScreenHeight() - 2200));
    Move(left, top);
    LeftAtOpening = left;
    TopAtOpening = top;
  } else {
    QZQZ::PutStoreText(77, static_cast<int16_t>(row),
                       text::Format(std::max(0, Left()), "00000") + text::Format(std::max(0, Top()), "00000"));
  }
}

void AZ123::Command1_Click(int index) {
  std::string& t = prodshare::S().KeypadText;
  if (index == 0) {
    Lower = !Lower;
    abab();
    return;
  }
  if (index == 16 || index == 55) {
    if (index == 55) t = TextAtOpening;
    if (Left() != LeftAtOpening || Top() != TopAtOpening) getput(1);
    Unload();
    return;
  }
  if (index == 46) {
    const text::DateTime now = text::Now();
    t = text::Format(now.year, "0000") + text::Format(now.month, "00") + text::Format(now.day, "00");
  } else if (index == 53) {
    if (t.empty()) return;
    t = text::Left(t, text::Len(t) - 1);
  } else if (index == 54) {
    t.clear();
  } else if (index == 52) {
    // This key's caption is empty, so the blank has to be added explicitly.
    t += " ";
  } else {
    t += Command1[index].Caption();
  }
  Label1[0].SetCaption(text::Trim(t));
}
