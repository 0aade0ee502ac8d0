// tresb: prints the dispensed-recipe cards named on its command line and ends.
//
//   tresb 0000012000015      records 12 to 15 of the current month
//   tresb 3000004000009000011 records 4, 9 and 11
//
// The window never shows: its load prints the cards and ends the program. A command line that
// names no card to print is reported in a message box and ends the program with exit code 1.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/cardprint/tres.h"
#ifdef DYELAB_HAVE_QTVIEW
#include "platform/qtview/qtview.h"
#else
#include "platform/forms/headless.h"
#endif

int main(int argc, char** argv) {
  // The whole argument text after the program name, read before the window system takes
  // its own options out of argv.
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
#ifdef DYELAB_HAVE_QTVIEW
  qtview::QtApp app(argc, argv);
#else
  forms::HeadlessApp app;
  text::ResetClock();   // the real date: the cards come from the current month
#endif
  tres form(tres::Build::CardPrinter);
  form.CommandLine = commandLine;
  form.Load();
  if (app.Ended()) {
    // Its load has printed the cards and ended the run: what it wrote is written (the cards'
    // documents, a note of cards not written), and the window was never shown. Nothing is
    // left that tearing down the window system and the file layer's watches would finish.
    std::fflush(nullptr);
    std::_Exit(app.ExitCode());
  }
  form.Show();
  return app.Run();
}
