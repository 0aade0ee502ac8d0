// kdaaa: the stock-solution preparation screen. In a cup on balance 1 the operator weighs the
// dye or mother liquor for a bottle by hand; the screen scales the total to the weight put in,
// meters hot and cold water through three water pipes until the total is reached and stores
// the concentration obtained in the stock-solution table under the bottle. It opens the
// controller port and balance 1's port itself and closes them when it ends.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"
#include "platform/serial/serial.h"

class kdaaa : public forms::Form {
 public:
  kdaaa();
  void Layout();
  ~kdaaa() override;

  forms::ControlArray<forms::TextBox> Text2{this, "Text2", 0, 4};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 29};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 3};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 4};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 2};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 62};
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 0};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 4};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 159};
  forms::PictureBox Picture1{this, "Picture1"};
  forms::Timer Timer1{this, "Timer1"};
  serial::Port MSComm1, MSComm2;

  int16_t PrepState = 0;
  int16_t BottleNumber = 1;
  float CupCapacity = 0, DyeTarget = 0, TargetWeight = 0, ChosenAmount = 0;
  int16_t WaterRequest = 0;
  float TopUpStamp = 0, FinishStamp = 0, LastUnstableTime = 0;
  std::array<int32_t, 3> SendValues{}, ReadValues{};

  void Form_Load();
  void Form_Activate();
  void Timer1_Timer();
  void Command1_Click(int index);
  void Label1_Click(int index);
  void Label2_Click(int index);
  void Label6_Click(int index);
  void Label7_Click(int index);
  void Text2_GotFocus(int index);
  void Text2_KeyDown(int index, int& keyCode, int shift);
  void Text2_KeyPress(int index, int& key);
  void Text2_LostFocus(int index);

  void gggttt();
  void pppooo();
  void PRINt1(int16_t n);
  void autoc();
  // Meters `amount` grams through pipe 2, 3 or 4 by its metering table; false when the table
  // gives no setting for the amount (nothing is started).
  bool pdfff(int16_t pipe, float amount, float factor);
  void pdccc(int16_t query, int16_t channel, float amount, int16_t& busy);
  void pkpkpk(int16_t mode);
  void PLCPPPb2(const std::string& command, int16_t address, int16_t count, std::string& data);
  // Ends the sequence and every water channel still running.
  void StopAll();

 private:
  void ShowEntries();
  void ClosePorts();
  bool Stable(float& gross, float& tare, float& net);
};
