// The two set-menu windows of the sample-set generator (KRVAA and KRV02) share one screen:
// the 68-entry set menu, the 126-row swatch grid, the order parameters, the dye choice, the
// swatch details and the four buttons, and the procedures that work on them alike. Each
// window adds its own menu, generators, grid display and order export.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "atlas/quillo/GETPUT.h"
#include "platform/forms/forms.h"

namespace quillo {

class SetMenuForm : public forms::Form {
 public:
  static constexpr int kRows = 126;

  forms::ControlArray<forms::Label> Label13{this, "Label13", 0, 67};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, kRows - 1};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, kRows - 1};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, kRows - 1};
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, kRows - 1};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 3};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 46, 55};
  forms::ControlArray<forms::Label> Label1{this, "Label1", {0, 42, 43, 44, 45}};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 1};
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 5};
  forms::ControlArray<forms::Label> Label11{this, "Label11", 0, 8};

  std::string SetName;
  int16_t SwatchRecordNo = 0;
  int16_t DyeChoice = 0;
  std::vector<float> SwatchDepth, SwatchChroma, SwatchHue;
  // What each grid row shows: the dye codes and amounts of its swatch, taken when the row is
  // filled, so that this window's export writes its own set whatever another window computed
  // since.
  std::array<std::array<std::string, 3>, kRows> RowCodes;
  std::array<std::array<float, 3>, kRows> RowAmounts{};

  void Form_Load();
  void Form_Activate();
  void pclsss();
  void p25();
  void Label2_Click(int index);
  void Label5_Click(int index);
  virtual void Label13_Click(int index) = 0;
  virtual void Command1_Click(int index) = 0;
  virtual void TOTO() = 0;

 protected:
  SetMenuForm(std::string name, int swatchSlots);
  // Places menu entry k at the top the screen gives it.
  static int MenuTop(int k);
  // The titled frames around the grid and the two menu columns, and the legend of the set.
  void Layout();
  // Row i of the grid from the series arrays: amounts shown "#0.0###", colour 5 where
  // `outOfRange` says so, otherwise 8; the row's codes and amounts are kept.
  void ShowRow(int i, const std::function<bool(float amount, float limit)>& outOfRange);
  // Swatch i of a set: codes into the series arrays, target into the swatch arrays; with
  // `series`, also into the series targets.
  void StoreSwatch(int i, const std::string& f1, const std::string& f2, const std::string& f3, float d, float c,
                   float h, bool series);
  // While a Save batch runs: shows the record number, lets events run and writes swatch i.
  void RecordSwatchIfSaving(int i, const std::string& f1, const std::string& f2, const std::string& f3);
  // The legend of a patch set.
  void Legend(const std::string& f1, const std::string& f2, const std::string& f3, float depth, float chroma,
              float hue);
  // Replaces the order file with these rows and this window's order parameters; a failure
  // is shown once and TO is enabled again.
  void WriteOrder(const std::vector<GETPUT::OrderRow>& rows);
  // Clicks refused while a Save batch runs.
  static bool Busy();
};

}  // namespace quillo
