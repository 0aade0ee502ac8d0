// The main of a program that opens one window: the program's event loop (real windows
// where the window layer is built, otherwise the headless loop on the real clock), the window
// shown, and the loop run until the program ends.
#pragma once
#ifdef DYELAB_HAVE_QTVIEW
#include "platform/qtview/qtview.h"
#else
#include "platform/forms/headless.h"
#include "platform/text/text.h"
#endif

namespace runform {

template <class Window>
int RunWindow(int argc, char** argv) {
#ifdef DYELAB_HAVE_QTVIEW
  qtview::QtApp app(argc, argv);
#else
  (void)argc;
  (void)argv;
  forms::HeadlessApp app;
  text::ResetClock();
#endif
  Window form;
  form.Show();
  return app.Run();
}

}  // namespace runform
