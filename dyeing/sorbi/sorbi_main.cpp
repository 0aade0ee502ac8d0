// sorbi: the earlier sample-dyeing machine controller. Its main screen dq0bb lives for the whole
// run and loads the hidden controller link form.
#include "dyeing/sorbi/dq0bb.h"
#include "platform/qtview/qtview.h"

int main(int argc, char** argv) {
  qtview::QtApp app(argc, argv);
  dq0bb& main = sorbi::MainScreen();
  main.Show();
  return app.Run();
}
