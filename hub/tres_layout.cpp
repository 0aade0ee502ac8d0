// hub::tres: the eight layout blocks of "tres.dat" shown in the layout boxes, and the editing
// of the 46 boxes.
#include "hub/adppdat.h"
#include "hub/tres.h"
#include "platform/text/text.h"

namespace hub {

namespace {
constexpr int kBlack = 0, kLightRed = 12;
}

void tres::Label10_Click(int i) {
  for (int k = 0; k <= 7; ++k) Label10[k].SetBackColor(kBlack);
  Label10[i].SetBackColor(kLightRed);
  LayoutBlock = static_cast<int16_t>(i + 1);
  lisepp(1);
}

void tres::lisepp(int16_t mode) {
  int16_t block = LayoutBlock;
  auto& layout = adppdat::G().CurrentPrintLayout;
  if (mode == 1) {
    // A failing read leaves the boxes as they show.
    if (!adppdat::PrintLayoutFile(1, block, kLayoutFile)) return;
    for (int k = 0; k <= 42; ++k) Text2[k].SetText(text::Format(layout.Value(k + 1), "####0"));
    Command1[8].SetEnabled(true);
  } else if (mode == 2) {
    // Values 44-50 go back as they were read with the block.
    for (int k = 0; k <= 42; ++k) {
      const double v = text::Round(text::Val(Text2[k].Text()));
      const int16_t stored = v > 32767 ? 32767 : (v < -32768 ? -32768 : static_cast<int16_t>(v));
      layout.SetValue(k + 1, stored);
    }
    adppdat::PrintLayoutFile(2, block, kLayoutFile);
    Command1[8].SetEnabled(false);
  }
}

void tres::Text2_GotFocus(int i) {
  EditedBoxText = Text2[i].Text();
  Text2[i].SetText("");
  Text2[i].SetMaxLength(0);
  Text2[i].SetOvertype(true);
  Text2[i].SetSelStart(0);
}

void tres::Text2_KeyDown(int i, int& code, int) {
  if (code == forms::vbKeyUp && i > 0) Text2[i - 1].SetFocus();
}

void tres::Text2_KeyPress(int i, int& key) {
  if (key != 13) return;
  key = 0;
  if (i == 44) {
    Command1[6].SetEnabled(true);
    Command1[7].SetEnabled(true);
    Command1[6].SetFocus();
  } else if (i <= 43) {
    Text2[i + 1].SetFocus();
  }
}

void tres::Text2_LostFocus(int i) {
  if (text::Trim(Text2[i].Text()).empty()) Text2[i].SetText(EditedBoxText);
  if (Text2[i].Text() == "0") Text2[i].SetText("");
}

}  // namespace hub
