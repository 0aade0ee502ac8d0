// dep: the colour differences from one point of the hexagonal grid of the hue plane at depth
// 36 to the first 117 grid points; pxy666: the hue circle as a chart filled with the screen
// colours of the same grid.
#pragma once
#include <array>
#include <memory>

#include "platform/forms/forms.h"

namespace navt {

class pxy666 : public forms::Form {
 public:
  pxy666();
  forms::PictureBox Picture1{this, "Picture1"};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", {1}};
  std::array<float, 2> ChartGeometry{};

  void Form_Load();
  void Form_Activate();
  void Command1_Click(int index);
  void PPCCA();
  void e666();
  // Discs drawn by the last e666 (the centre and the grid points inside chroma 100).
  int DrawnPoints = 0;
  // Pause between two points of the animation (a picture of the finished chart uses 0).
  int PauseMs = 50;

 private:
  void ChartPoint(float hue, float chroma, float& x, float& y) const;
};

class dep : public forms::Form {
 public:
  dep();
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 116};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 116};
  forms::Label Label1{this, "Label1"};
  forms::CommandButton Command1{this, "Command1"};

  void Form_Load();
  void Form_Activate();
  void Label1_Click();
  void Label2_Click(int index);
  void Command1_Click();
  void pkdede(int16_t s);

  pxy666* Chart() { return chart_.get(); }

 private:
  std::unique_ptr<pxy666> chart_;
};

}  // namespace navt
