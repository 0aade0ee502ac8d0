// navt: the colour-atlas recipe generator, started by the operator: its window DER.
#include "atlas/navt/DER.h"
#ifdef DYELAB_HAVE_QTVIEW
#include "platform/qtview/qtview.h"
#else
#include "platform/forms/headless.h"
#endif

int main(int argc, char** argv) {
#ifdef DYELAB_HAVE_QTVIEW
  qtview::QtApp app(argc, argv);
#else
  (void)argc;
  (void)argv;
  forms::HeadlessApp app;
  text::ResetClock();
#endif
  navt::DER form;
  form.Show();
  return app.Run();
}
