/*
 * Edits one layout's set of ruled lines, 24 slots at a time, next to a preview. Edits go into the
 * shared LineBuffer, from which ppppp draws; the file is read and written through
 * p235::SheetLineFile, on loading a layout and on Save. Captions serve as state: the slot numbers
 * in Label1 tell a handler which slot its row stands for, so prints must have filled them first.
 * EditMode 13 (GET) or 14 (PUT) decides whether a click on a layout number loads that layout or
 * only names the target of Save.
 */
#include "printing/sindl/Line2.h"

#include <algorithm>
#include <cmath>

#include "printing/sindl/p235.h"
#include "platform/forms/layout.h"
#include "platform/text/text.h"

namespace {
int32_t ValueOf(const std::string& s) { return text::CLng(text::Val(s)); }
}  // namespace

// Places the controls, then shifts the lower panel, then sets the frames and connects the events.
// The shift goes by position, so a panel control placed after that loop would keep its unshifted
// place.
Line2::Line2() : Form("Line2") {
  SetCaption("Line");
  SetSize(15240 + 2 * kFrameTwips, 11010 + kTitleTwips + kFrameTwips);
  SetBackColor(7);
  Picture1.Move(240, 240, 10095, 10335);
  const int boxLeft[4] = {10920, 11640, 12360, 13080};
  // The 24 rows stand 270 twips apart, high enough for the text of their boxes; what stands
  // below them is moved down by the 24 x 30 twips they grew (kRowsGrow) once everything is
  // placed.
  constexpr int kRowsEnd = 6120, kRowsGrow = 24 * 30;
  for (int r = 0; r < 24; ++r) {
    const int top = 240 + 270 * r;
    Label1[r].Move(10440, top, 450, 240);
    Label1[r].SetBackColor(8);
    Label1[r].SetForeColor(15);
    // Box 4 * r + c is row r, column c; Text1_LostFocus splits the index again with b / 4 and b %
    // 4, so both must change together.
    for (int c = 0; c < 4; ++c) Text1[4 * r + c].Move(boxLeft[c], top, 720, 270);
    Label2[r].Move(13800, top, 330, 240);
    Label3[r].Move(14160, top, 330, 240);
    Label4[r].Move(14520, top, 330, 240);
    for (auto* a : {&Label2, &Label3, &Label4}) (*a)[r].SetBackColor(15);
  }
  const char* const heads[4] = {"X1", "Y1", "X2", "Y2"};
  for (int c = 0; c < 4; ++c) {
    Label6[6 + c].Move(boxLeft[c], 6120, 720, 240);
    Label6[6 + c].SetCaption(heads[c]);
  }
  Command1[2].Move(10440, 6120, 450, 300);
  Command1[2].SetCaption("~ 0");
  const char* const pageSet[3] = {"0", "1", "1"};
  for (int k = 0; k < 3; ++k) {
    Command1[4 + k].Move(13800 + 360 * k, 6120, 330, 300);
    Command1[4 + k].SetCaption(pageSet[k]);
  }
  // Page starts run 1, 25, 49 up to 553, so the last page ends exactly at slot 576.
  for (int k = 0; k < 24; ++k) {
    Label5[k].Move(10440 + 600 * (k % 3), 6480 + 240 * (k / 3), 570, 240);
    Label5[k].SetCaption(std::to_string(24 * k + 1));
  }
  Label6[0].Move(12360, 6480, 600, 240);
  Label6[0].SetCaption("X");
  Label6[1].Move(12360, 6840, 600, 240);
  Label6[1].SetCaption("Y");
  Text1[96].Move(13680, 6480, 735, 270);
  Text1[97].Move(13680, 6840, 735, 270);
  const char* const origins[4] = {"0", "5000", "10000", "15000"};
  for (int k = 0; k < 8; ++k) {
    Label7[k].Move(k < 4 ? 12360 : 13680, 7320 + 240 * (k % 4), 900, 240);
    Label7[k].SetCaption(origins[k % 4]);
  }
  Label6[13].Move(12360, 8400, 540, 300);
  Label6[13].SetCaption("GET");
  Label6[14].Move(12360, 8760, 540, 300);
  Label6[14].SetCaption("PUT");
  Label6[15].Move(12960, 8400, 600, 300);
  Label6[16].Move(12960, 8760, 600, 300);
  Label6[15].SetForeColor(2);
  Label6[16].SetForeColor(2);
  for (int k = 0; k < 18; ++k) {
    Label8[k].Move(10440 + 600 * (k % 3), 8520 + 240 * (k / 3), 570, 240);
    Label8[k].SetCaption(std::to_string(k + 1));
  }
  Command1[1].Move(12360, 9240, 1200, 420);
  Command1[1].SetCaption("Save");
  Command1[1].SetEnabled(false);
  Command1[0].Move(13680, 8400, 900, 420);
  Command1[0].SetCaption("End");
  Label6[10].Move(12360, 9840, 600, 300);
  Label6[10].SetCaption("220");
  Command2[0].Move(12360, 10200, 540, 300);
  Command2[0].SetCaption("+");
  Command2[1].Move(12960, 10200, 540, 300);
  Command2[1].SetCaption("-");
  Label6[2].Move(10440, 10080, 300, 240);
  Label6[2].SetCaption("X");
  Label6[3].Move(10440, 10320, 300, 240);
  Label6[3].SetCaption("Y");
  Label6[4].Move(11160, 10080, 900, 240);
  Label6[5].Move(11160, 10320, 900, 240);
  for (auto* a : {&Label5, &Label7, &Label8}) a->ForEach([](int, forms::Label& l) {
      l.SetBackColor(0);
      l.SetForeColor(15);
    });
  for (int k : {13, 14}) {
    Label6[k].SetBackColor(0);
    Label6[k].SetForeColor(15);
  }
  Text1.ForEach([](int, forms::TextBox& t) { t.SetOvertype(true); });
  Text1[13].SetOvertype(false);

  // Elements of the arrays the editor has no use for.
  for (int i : {11, 12}) Label6[i].SetVisible(false);
  Command1[3].SetVisible(false);
  // (The panel right of the preview; the rows themselves keep their places.)
  for (forms::Control* c : Controls()) {
    // Rows are told by name and index because position would not do: row 22 stands at 6180 and row
    // 23 at 6450, both beyond kRowsEnd, and would be shifted with the panel.
    const bool row = (c->Name() == "Text1" && c->Index() < 96) ||
                     ((c->Name() == "Label1" || c->Name() == "Label2" || c->Name() == "Label3" || c->Name() == "Label4") &&
                      c->Index() < 24);
    if (!row && c->Left() >= 10440 && c->Top() >= kRowsEnd) c->Move(c->Left(), c->Top() + kRowsGrow);
  }
  SetSize(Width(), Height() + kRowsGrow);
  // Frames around the preview and around the slot rows with their column heads and page-wide
  // buttons (the panel below them is too close for titles of its own), in a client area of the
  // form's own size.
  using forms::lay::Area;
  SetLayout(forms::lay::Col({Area("預覽 Preview", 150, 15, 10245, 10620),
                             Area("線段 Slots", 10395, 15, 4545, kRowsEnd + kRowsGrow + 300 + 30 - 15),
                             forms::lay::Gap(15240 - 240, 11010 + kRowsGrow - 240)}));
  OnLoad([this] { CenterOnScreen(); });
  OnActivate([this] { Form_Activate(); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
  Text1.OnGotFocus([this](int i) {
    Text1[i].SetMaxLength(0);
    Text1[i].SetSelStart(0);
  });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label5.OnClick([this](int i) { Label5_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Label8.OnClick([this](int i) { Label8_Click(i); });
  Picture1.OnMouseMove([this](int, int, double x, double y) { Picture1_MouseMove(x, y); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Command2.OnClick([this](int i) { Command2_Click(i); });
}

int Line2::FirstSlot() const { return std::max<int32_t>(ValueOf(Label1[0].Caption()), 1); }
int Line2::SlotOfRow(int r) const { return std::clamp<int32_t>(ValueOf(Label1[r].Caption()), 0, 576); }

void Line2::Picture1_MouseMove(double x, double y) {
  const auto& S = p235::G().LineBuffer;
  Label6[4].SetCaption(text::Format(std::round(x + S.OffsetX() + ViewOriginX), "####0"));
  Label6[5].SetCaption(text::Format(std::round(y + S.OffsetY() + ViewOriginY), "####0"));
}

// CLSS must come before Label8_Click(0), or it would wipe the layout just read. On the first
// activation EditMode is 0, not 14, so that click does load layout 1.
void Line2::Form_Activate() {
  CLSS(0);
  prints(1);
  Label8_Click(0);
  Label7_Click(0);
  Label7_Click(4);
  Label6_Click(13);
}

// Redraws the whole preview, so it has to follow a change of slots, hidden flags, view origin or
// grey level. A point lands at offset + coordinate - view origin: offset 100, X1 6000 and origin
// 5000 give 1100.
void Line2::ppppp() {
  const auto& S = p235::G().LineBuffer;
  print::Canvas& c = Picture1.canvas;
  const int g = std::clamp<int32_t>(ValueOf(Label6[10].Caption()), 0, 255);
  Picture1.Cls();
  Picture1.SetBackColor(forms::RGB(g, g, g));
  const int32_t xo = S.OffsetX(), yo = S.OffsetY();
  for (int i = 0; i < p235::kSlots; ++i) {
    c.SetDrawStyle(print::kDrawSolid);
    c.SetDrawWidth(std::max<int16_t>(S.Width(i), 1));
    if (HiddenSlots[i] != 0) continue;
    // A slot counts as empty when none of its four values is above 0.
    if (!(S.X1(i) > 0 || S.Y1(i) > 0 || S.X2(i) > 0 || S.Y2(i) > 0)) continue;
    const int16_t kind = S.Kind(i);
    double x1 = xo + S.X1(i) - ViewOriginX, y1 = yo + S.Y1(i) - ViewOriginY, y2 = yo + S.Y2(i) - ViewOriginY;
    // For a circle (kind 0) X2 is the radius, a length and not a position, so it takes neither
    // offset nor view origin: 300 stays 300.
    double x2 = kind == 0 ? S.X2(i) : xo + S.X2(i) - ViewOriginX;
    const print::Color colour = print::Color::Palette(S.Colour(i));
    if (kind == 1) c.Line(x1, y1, x2, y2, colour);
    else if (kind == 4) c.Line(x1, y1, x2, y2, colour, print::LineKind::Box);
    else if (kind == 0) c.Circle(x1, y1, x2, colour);
  }
}

// Acts on 0 only. The two offset boxes, the hidden flags and the preview are left as they are;
// redrawing is up to the caller.
void Line2::CLSS(int n) {
  if (n != 0) return;
  for (int b = 0; b < 96; ++b) Text1[b].SetText("");
  p235::G().LineBuffer.Reset();
}

// Writing the Label1 captions is what moves the editor to another page, since SlotOfRow and
// FirstSlot read them back.
void Line2::prints(int first) {
  const auto& S = p235::G().LineBuffer;
  for (int r = 0; r < 24; ++r) {
    // A start above 553 repeats slot 576 in the remaining rows instead of running past the last
    // slot.
    const int s = std::min(first + r, 576);
    Label1[r].SetCaption(std::to_string(s));
    Label1[r].SetBackColor(HiddenSlots[s] ? 12 : 8);
    const int32_t v[4] = {S.X1(s), S.Y1(s), S.X2(s), S.Y2(s)};
    for (int c = 0; c < 4; ++c) Text1[4 * r + c].SetText(v[c] > 0 ? text::Format(v[c], "####0") : "");
    Label2[r].SetCaption(std::to_string(S.Colour(s)));
    Label2[r].SetForeColor(S.Colour(s) >= 0 && S.Colour(s) <= 15 ? S.Colour(s) : 0);
    Label3[r].SetCaption(std::to_string(S.Kind(s)));
    Label4[r].SetCaption(std::to_string(S.Width(s)));
  }
  ppppp();
}

// Stores a box when it is left. Box 14 is row 14 / 4 = 3, column 14 % 4 = 2, hence X2; on the page
// starting at 25 that is slot 28. A value above 32000 is not cut to the limit but dropped and
// stored as 0.
void Line2::Text1_LostFocus(int b) {
  auto& S = p235::G().LineBuffer;
  int32_t v = ValueOf(Text1[b].Text());
  if (v > 32000) {
    Text1[b].SetText("");
    v = 0;
  }
  if (b < 96) {
    const int s = SlotOfRow(b / 4);
    switch (b % 4) {
      case 0: S.SetX1(s, v); break;
      case 1: S.SetY1(s, v); break;
      case 2: S.SetX2(s, v); break;
      default: S.SetY2(s, v); break;
    }
  } else if (b == 96) {
    S.SetOffsetX(text::CInt(v));
  } else {
    S.SetOffsetY(text::CInt(v));
  }
  ppppp();
}

// Enter goes through the boxes in index order, on to the offsets 96 and 97 and back to 0. Moving
// the focus also makes Text1_LostFocus store the box just left.
void Line2::Text1_KeyPress(int b, int& key) {
  if (key != forms::vbKeyReturn) return;
  key = 0;
  Text1[b == 97 ? 0 : b + 1].SetFocus();
}

void Line2::Text1_KeyDown(int b, int& code, int) {
  if (code == forms::vbKeyUp && b >= 1 && b <= 11) Text1[b - 1].SetFocus();
}

// Hiding concerns the preview alone: the flag is kept by slot number outside LineBuffer, so it is
// not saved and stays set when another layout is loaded.
void Line2::Label1_Click(int r) {
  const int s = SlotOfRow(r);
  HiddenSlots[s] = HiddenSlots[s] ? 0 : 1;
  Label1[r].SetBackColor(HiddenSlots[s] ? 12 : 8);
  ppppp();
}

// Steps through the listed colours: 3 goes to 5, the last one, 14, back to 0, and a colour not
// listed, such as 4, also to 0.
void Line2::Label2_Click(int r) {
  static const int16_t kColours[] = {0, 1, 2, 3, 5, 8, 9, 10, 11, 12, 14};
  auto& S = p235::G().LineBuffer;
  const int s = SlotOfRow(r);
  const int16_t* at = std::find(std::begin(kColours), std::end(kColours), S.Colour(s));
  int16_t next = (at == std::end(kColours) || at + 1 == std::end(kColours)) ? kColours[0] : *(at + 1);
  if (at == std::end(kColours)) next = kColours[0];
  S.SetColour(s, next);
  Label2[r].SetCaption(std::to_string(next));
  Label2[r].SetForeColor(next);
  ppppp();
}

// Cycles from line (1) to box (4) to circle (0); any other kind becomes 1.
void Line2::Label3_Click(int r) {
  auto& S = p235::G().LineBuffer;
  const int s = SlotOfRow(r);
  const int16_t k = S.Kind(s);
  S.SetKind(s, k == 1 ? 4 : (k == 4 ? 0 : 1));
  Label3[r].SetCaption(std::to_string(S.Kind(s)));
  ppppp();
}

// Cycles through 1 to 5; a width outside that range, 0 included, becomes 1.
void Line2::Label4_Click(int r) {
  auto& S = p235::G().LineBuffer;
  const int s = SlotOfRow(r);
  const int16_t w = S.Width(s);
  S.SetWidth(s, w >= 1 && w < 5 ? static_cast<int16_t>(w + 1) : 1);
  Label4[r].SetCaption(std::to_string(S.Width(s)));
  ppppp();
}

// Captions are rewritten before the clicked one is read, so k = 2 opens at 49.
void Line2::Label5_Click(int k) {
  for (int i = 0; i < 24; ++i) {
    Label5[i].SetCaption(std::to_string(24 * i + 1));
    Label5[i].SetBackColor(0);
  }
  Label5[k].SetBackColor(9);
  prints(ValueOf(Label5[k].Caption()));
}

// The index selects the job: 13 and 14 set the mode, 2 to 5 reset the page's slots entirely, 6 to
// 9 zero only the coordinates and keep colour, kind and width. Clearing touches the buffer; the
// stored layout stays as it was until Save.
void Line2::Label6_Click(int k) {
  auto& S = p235::G().LineBuffer;
  if (k == 13 || k == 14) {
    EditMode = static_cast<int16_t>(k);
    Command1[1].SetEnabled(k == 14);
    Label6[13].SetBackColor(k == 13 ? 9 : 0);
    Label6[14].SetBackColor(k == 14 ? 9 : 0);
  } else if (k >= 2 && k <= 5) {
    for (int b = 0; b < 96; ++b) Text1[b].SetText("");
    for (int r = 0; r < 24; ++r) S.SetSlot(SlotOfRow(r), 0, 0, 0, 0, 1, 1, 0);
    ShowPage();
  } else if (k >= 6 && k <= 9) {
    for (int b = 0; b < 96; ++b) Text1[b].SetText("");
    for (int r = 0; r < 24; ++r) {
      const int s = SlotOfRow(r);
      S.SetX1(s, 0);
      S.SetY1(s, 0);
      S.SetX2(s, 0);
      S.SetY2(s, 0);
    }
  }
}

void Line2::Label7_Click(int k) {
  const int first = k < 4 ? 0 : 4;
  for (int i = first; i < first + 4; ++i) Label7[i].SetBackColor(i == k ? 9 : 0);
  if (k < 4) ViewOriginX = ValueOf(Label7[k].Caption());
  else ViewOriginY = ValueOf(Label7[k].Caption());
  ppppp();
}

// In PUT mode the click ends after naming the target, so the buffer survives and can go to another
// number: GET, 3, PUT, 7, Save copies layout 3 to layout 7. Otherwise the layout is read at once,
// over any unsaved edits.
void Line2::Label8_Click(int k) {
  for (int i = 0; i < 18; ++i) Label8[i].SetBackColor(i == k ? 9 : 0);
  const int16_t n = static_cast<int16_t>(ValueOf(Label8[k].Caption()));
  EditLayoutNo = n;
  Label6[16].SetCaption(text::Format(n, "##0"));
  if (EditMode == 14) return;
  Label6[15].SetCaption(text::Format(n, "##0"));
  int16_t layout = n;
  if (!p235::SheetLineFile(1, layout)) forms::MsgBox("檔案無法讀寫: " + std::string(p235::kLinePath));
  const auto& S = p235::G().LineBuffer;
  Text1[96].SetText(text::Format(S.OffsetX(), "###0"));
  Text1[97].SetText(text::Format(S.OffsetY(), "###0"));
  prints(1);
}

void Line2::Command1_Click(int k) {
  auto& S = p235::G().LineBuffer;
  if (k == 0) {
    Unload();
  } else if (k == 1) {
    int16_t n = static_cast<int16_t>(ValueOf(Label6[16].Caption()));
    // Offsets are taken from their boxes again, so the text on view is what gets saved.
    S.SetOffsetX(text::CInt(ValueOf(Text1[96].Text())));
    S.SetOffsetY(text::CInt(ValueOf(Text1[97].Text())));
    if (n >= 1 && !p235::SheetLineFile(2, n)) forms::MsgBox("檔案無法讀寫: " + std::string(p235::kLinePath));
    // GET has to be set first: in PUT mode Label8_Click would return without reading the saved
    // layout back.
    Label6_Click(13);
    Label8_Click(EditLayoutNo - 1);
  } else if (k == 2) {
    CLSS(0);
    ppppp();
  } else if (k >= 4 && k <= 6) {
    for (int r = 0; r < 24; ++r) {
      const int s = SlotOfRow(r);
      if (k == 4) S.SetColour(s, 0);
      else if (k == 5) S.SetKind(s, 1);
      else S.SetWidth(s, 1);
    }
    ShowPage();
  }
}

// Steps the grey level by 5 within 5 to 255: 220 becomes 225, while 255 stays.
void Line2::Command2_Click(int k) {
  int g = ValueOf(Label6[10].Caption()) + (k == 0 ? 5 : -5);
  Label6[10].SetCaption(text::Format(std::clamp(g, 5, 255), "##0"));
  ppppp();
}
