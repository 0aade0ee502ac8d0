// mabbo: the valve calibration tool. Measures the step tables of a dosing valve through the
// controller and a balance, stores them in c:\veskexe\data\ADCCC.DAT, doses and tests.
#include "platform/qtview/qtview.h"
#include "service/mabbo/mabbo2.h"

int main(int argc, char** argv) {
  qtview::QtApp app(argc, argv);
  mabbo2 form;
  form.Show();
  return app.Run();
}
