// dorl: the drip-dispensing robot. Its main screen NEWQZAD lives for the whole run.
#include "platform/qtview/qtview.h"
#include "robot/NEWQZAD.h"

int main(int argc, char** argv) {
  qtview::QtApp app(argc, argv);
  NEWQZAD main;
  main.Show();
  return app.Run();
}
