// wexly: the dispensing-history browser. Shows, searches, selects and prints the dispensed
// recipes of a month with their prices; it takes no command line.
#include "printing/wexly/tres.h"
#ifdef DYELAB_HAVE_QTVIEW
#include "platform/qtview/qtview.h"
#else
#include "platform/forms/headless.h"
#endif

int main(int argc, char** argv) {
#ifdef DYELAB_HAVE_QTVIEW
  qtview::QtApp app(argc, argv);
#else
  forms::HeadlessApp app;
  text::ResetClock();
#endif
  wexly::tres form;
  form.Show();
  return app.Run();
}
