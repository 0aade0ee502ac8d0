// fenwold: the serial-port tester. Its start window opens the command tester, the receive
// monitor and the receive log, each on a serial port of its own.
#include "platform/qtview/qtview.h"
#include "service/fenwold/fenwold.h"

int main(int argc, char** argv) {
  qtview::QtApp app(argc, argv);
  fenwold::comppp form;
  form.Show();
  return app.Run();
}
