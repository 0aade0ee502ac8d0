// orrine: the recipe-ticket print-queue server. Polls the request queues in c:\wexlys every
// five seconds and prints the tickets they name; ends when c:\wexlys\no11.DAT is removed.
#include "printing/orrine/lista.h"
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
  lista form;
  form.Show();
  return app.Run();
}
