// mod2: the shade-adjustment screen. The operator picks a model of the atlas and a swatch of
// its block as the start recipe, then corrects towards other swatches of the block in up to
// twenty steps (new concentrations, additions "+++" or a target colour for the solver). Each
// step is rated and plotted on a hue circle and a depth strip; an adjustment of two steps or
// more is stored as one record in the model's history file.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/forms/forms.h"

namespace navt {

class dep;
class mod3;
class MOD123;

// Rating of a step in percent: the share of the colour difference e1 that the step removed
// (e2 left), raised towards 100 when e1 was below 2; 0 when nothing was removed.
float StepRating(float e1, float e2);

class mod2 : public forms::Form {
 public:
  mod2();
  ~mod2() override;

  forms::PictureBox Picture1{this, "Picture1"};
  forms::PictureBox Picture2{this, "Picture2"};
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 31};
  forms::ControlArray<forms::CommandButton> Command2{this, "Command2", 0, 1};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 31};
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 31};
  forms::ControlArray<forms::Label> Label1{this, "Label1", {0, 1, 2, 3, 5, 6, 27, 32, 33, 34, 42}};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 8};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", {0, 1, 2, 4}};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 36};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 4};
  forms::ControlArray<forms::Label> Label5{this, "Label5", {0, 9, 10, 11, 18}};
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 22};
  forms::ControlArray<forms::Label> Label11{this, "Label11", 0, 15};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 19};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 19};
  forms::Timer Timer1{this, "Timer1"};
  forms::Timer Timer2{this, "Timer2"};

  int16_t ModelNo = 0, SwatchNo = 0, StepCount = 0, StepEvaluated = 0, StepArmed = 0;
  float StepStartTime = 0, RunStartTime = 0, BlinkTime = 0;
  float Increment = 0;
  int16_t BrowseFile = 0;
  int16_t AltBlockMode = 0, AltModelNo = 0;
  std::array<float, 4> StartConc{};
  std::array<std::string, 4> DyeCode;
  std::array<std::array<int16_t, 3>, 4> DyeColour{};
  int16_t Busy = 0, KeypadOpen = 0, AutoKeypad = 0;
  float MouseX = 0, MouseY = 0;
  int32_t PickX = 0, PickY = 0;
  std::array<float, 4> Addition{};
  float AdditionTime = 0;
  std::string ModeWord = "Name";
  std::array<float, 2> PlotGeometry{};

  void Form_Load();
  void Form_Activate();
  void Command1_Click(int index);
  void Command2_Click(int index);
  void Label1_Click(int index);
  void Label4_Click(int index);
  void Label5_Click(int index);
  void Label6_Click(int index);
  void Label7_Click(int index);
  void Label8_Click(int index);
  void Label9_Click(int index);
  void Label10_Click(int index);
  void Label11_Click(int index);
  void Label3_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& code, int shift);
  void Text1_KeyPress(int index, int& key);
  void Text1_LostFocus(int index);
  void Picture1_Click();
  void Picture1_MouseMove(double x, double y);
  void Picture2_Click();
  void Timer1_Timer();
  void Timer2_Timer();

  void p3xyz();
  void p3xyzb();
  void wadddd();
  void PPCCA();
  void PPCCB(int16_t redraw, float& depth, float chroma, float hue, int16_t colour);
  void ppccb2(int16_t mode);
  void STOKCb(float x0, float y0, float h1, float c1, float h2, float c2, float R, int32_t& gx, int32_t& gy);
  void kkppp(float hd, float d, float c1, float h1, float dist, float& c2, float& h2);
  // False when the record could not be stored (the refusal has been shown).
  bool SAVESS();
  void GETPPP(int16_t mode);
  void PRINTS(int16_t n);

  dep* DifferenceTable() { return dep_.get(); }
  mod3* Browser() { return mod3_.get(); }
  MOD123* KeypadPanel() { return keypad_.get(); }

 private:
  void PlotPoint(float hue, float distance, float& x, float& y) const;
  void OpenKeypad();
  void AdditionDepths();
  void NextFocus(int index);
  bool Ready() const;
  std::unique_ptr<dep> dep_;
  std::unique_ptr<mod3> mod3_;
  std::unique_ptr<MOD123> keypad_;
};

}  // namespace navt
