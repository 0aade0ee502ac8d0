// DER: the atlas generator's window: the 47 inputs, the result list of 37 rows, the 31 stored
// models of the swatch-recipe file, the ten series and the buttons that write models and
// series as jobs into the dispensing queue or the hub's recipe store.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/forms.h"

namespace navt {

class mod2;

class DER : public forms::Form {
 public:
  DER();
  ~DER() override;

  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 30};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 36};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 36};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 36};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 36};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 9};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 30};
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 40};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 46};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 3};
  // Opens the shade-adjustment screen.
  forms::CommandButton Command4{this, "Command4"};

  int16_t SeriesWriteFlag = 0;
  int16_t JobDestination = 30;
  // The access code that enables SAVE (setting SaveAccessCode in config/navt.txt).
  std::string SaveAccessCode;
  // A TO pass runs: the buttons and selectors refuse clicks until it ends.
  bool PassRunning = false;
  // The pass stopped on a write that failed.
  bool PassFailed = false;
  // Result rows of the series on show that have no recipe (the trio cannot make the colour:
  // no solution, or a negative amount); put11 leaves them out.
  bool RowLeftOut[37] = {};
  // The series lines a TO pass left out, one text per series ("H360 C 4.5: 1, 2, ...").
  std::vector<std::string> LeftOutLines;

  void Form_Load();
  void Label1_Click(int index);
  void Label2_Click(int index);
  void Label6_Click(int index);
  void Command1_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& code, int shift);
  void Text1_KeyPress(int index, int& key);
  void Text1_LostFocus(int index);
  void PPP(int16_t pnnn1);
  void CLSCLS();
  void Command4_Click();
  mod2* ShadeScreen() { return shade_.get(); }

  void HHHHH(int16_t s, int16_t NO, float d, float c, int16_t S2);
  void CCCCC(int16_t s, int16_t NO, float c, float c2, float h, float d);
  void DDDDD(int16_t s, int16_t NO, float c, float D2, float h, float d);
  void putaaa();
  void ClearingPass();  // the pass itself, inside putaaa's scope that gathers its writes
  // False when a write failed (the pass then stops; the failure has been shown).
  bool put11(int16_t QZPA, int16_t QZPB, int16_t N37, const std::string& F1, const std::string& F2,
             const std::string& F3);

 private:
  std::unique_ptr<mod2> shade_;
  void ShowRow(int row, float a, float b, float c);
  // Solves the trio for one swatch of a series, shows it in `row` and marks the row left out
  // when the solve has no usable recipe.
  void SolveRow(int row, const std::string& f1, const std::string& f2, const std::string& f3, float hue,
                float chroma, float depth);
  // Job records of the chosen destination that hold a job (a non-blank job code); -1 when
  // the file cannot be read.
  long JobsHeld() const;
  void Trio(bool second, std::string& f1, std::string& f2, std::string& f3);
  bool Write(int16_t selector, int32_t record);
  bool WriteSlotOrder(int32_t record);
  void Failed(const std::string& path);
};

}  // namespace navt
