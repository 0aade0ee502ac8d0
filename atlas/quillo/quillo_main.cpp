// quillo: the colour-order sample-set generator. Starts with the set menu KRVAA; the hub's
// line-order screen starts it.
#include "atlas/quillo/KRVAA.h"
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
  quillo::KRVAA form;
  form.Show();
  return app.Run();
}
