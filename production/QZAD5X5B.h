// QZAD5X5B: the start-up window and technician's panel of ferra_2, the set-up and service
// program of the production machine's second unit (line 2). It is the manual control panel
// QZAD5X5 with the two-unit variant: its load starts the program (line 2, the folder trees
// "D:\di2zi" for jobs, queues and the output test and "D:\di2zi2" for the stores and
// calibration histories, the hidden controller window PLCINPUT with its 10 ms cycle, the
// window position of store 77 and the delivery sequence screen QZAD5X4 minimised); its own
// controls switch sleep stirring, water filling, lowering and wash modes, arm END, pause the
// delivery sequence and start the delivery block; the set-up screens open through their doors.
// It never touches the port: every action is a request in the shared tables.
#pragma once
#include <cstdint>
#include <string>

#include "production/QZAD5X4.h"
#include "production/QZAD5X5.h"

struct QZAD5X5B : QZAD5X5 {
  QZAD5X5B();
  ~QZAD5X5B() override;

  void Form_Load();
  void Form_Activate();
  void Command1_Click(int index);
  void Label2_Click(int index);
  void Label4_Click(int index);
  bool Label7_Click(int index);
  void Text1_LostFocus(int index);
  void Tick();
  void Store(int mode);
  // 1 places the window from row LineNumber + 10 of store 77; 2 stores a changed position.
  void SCGET234(int16_t mode);

  // Under the control buttons, in words: no controller port found, or a controller that does
  // not answer; empty while the link works.
  forms::Label LineLabel{this, "LineLabel"};
  void ShowLineWords(bool silent);

  // The panel's own state.
  int SelectedPosition = 0;  // 0 none, 1..18
  int LoweringMode = 0;
  int WashMode = 0;
  int WashBucket = 0;  // 0 none, 1 or 2
  int EndArmed = 0;
  int KeptLeft = -1, KeptTop = -1;
};

namespace ferra2 {
// The two-unit variant of the manual control panel.
QZAD5X5Variant PanelVariant();
// The two-unit variant of the delivery sequence screen: line 2, its "end" button.
DeliveryScreenVariant DeliveryVariant();
QZAD5X5B& Panel();
bool PanelMade();
QZAD5X4& DeliveryScreen();
bool DeliveryScreenMade();
void ResetPanel();
}  // namespace ferra2
