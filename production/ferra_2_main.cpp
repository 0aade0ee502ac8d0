// ferra_2: the production machine's set-up and service program for its second unit (line 2).
// Its panel QZAD5X5B lives for the whole run and loads the hidden controller window.
#include "platform/qtview/qtview.h"
#include "production/QZAD5X5B.h"

int main(int argc, char** argv) {
  qtview::QtApp app(argc, argv);
  QZAD5X5B& panel = ferra2::Panel();
  panel.Show();
  return app.Run();
}
