// KRV01: the free three-dye entry window. Depth, chroma and hue step are picked on three
// scales; a grey and hue circle ("C H"), a chroma series ("H C") or a depth series ("DD") of
// the chosen dye trio is computed at once and shown in the grid; presets and two buttons build
// ring sets; TO writes the grid as order lines; up to 50 entry records are kept.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/forms/forms.h"

namespace quillo {

class KRV01 : public forms::Form {
 public:
  static constexpr int kRows = 126;
  KRV01();

  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 47};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 57};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 29};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 29};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 29};
  forms::ControlArray<forms::Label> Label15{this, "Label15", 0, 4};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, kRows - 1};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, kRows - 1};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, kRows - 1};
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, kRows - 1};
  forms::ControlArray<forms::Label> Label13{this, "Label13", 0, 39};
  forms::ControlArray<forms::Label> Label11{this, "Label11", 0, 8};
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 49};
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 5};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", {0, 2, 3, 4}};
  forms::ControlArray<forms::CommandButton> Command2{this, "Command2", {0, 1, 3}};

  float PickDepth = 0, PickChroma = 0, PickHue = 0;
  int16_t DepthIndex = 0, ChromaIndex = 0, HueIndex = 0, SeriesMode = 0;
  std::string SetName, FocusText;
  int16_t EntryRecordNo = 0;
  std::vector<float> SwatchDepth, SwatchChroma, SwatchHue;
  // The codes of each grid row as shown (this window's export writes them).
  std::array<std::array<std::string, 3>, kRows> RowCodes;

  void Form_Load();
  void Form_Activate();
  void Command1_Click(int index);
  void Command2_Click(int index);
  void Label1_Click(int index);
  void Label2_Click(int index);
  void Label3_Click(int index);
  void Label4_Click(int index);
  void Label5_Click(int index);
  void Label9_Click(int index);
  void Label13_Click(int index);
  void Label15_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& code, int shift);
  void Text1_KeyPress(int index, int& key);
  void Text1_LostFocus(int index);

  void PR6666(int16_t N);
  void pclsss();
  void PP666();
  void PCCHH();
  void PCCcc();
  void PDDDD();
  void TOTO();
  void PUTGGG(int16_t mode);
  void uuu333(int16_t s);
  void KSW1();
  void PCH036B();

 private:
  // The titled frames round the blocks and the legend of a preset.
  void Layout();
  void Pick(forms::ControlArray<forms::Label>& scale, int index);
  void Trio(std::string& f1, std::string& f2, std::string& f3);
  // Swatches 0..last take the trio's codes and the series targets.
  void CopySeries(int last, const std::string& f1, const std::string& f2, const std::string& f3);
  void StoreSwatch(int& i, const std::string& f1, const std::string& f2, const std::string& f3, float d, float c,
                   float h);
  static bool Busy();
};

}  // namespace quillo
