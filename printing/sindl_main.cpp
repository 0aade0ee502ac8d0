// sindl: the recipe-sheet printer. Takes over the recipe the hub hands it, weighs it, archives
// the sheet by month and prints it in one of 18 designed layouts with ruled lines.
#include "printing/sindl/LISPQ.h"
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
  LISPQ form;
  form.Show();
  return app.Run();
}
