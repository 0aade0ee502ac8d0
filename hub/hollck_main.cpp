// hollck: the laboratory hub. One window, the recipe-entry screen adppd; closing it ends the
// program. The first letter of the command line chooses the job-writing mode ("P": fixed slots).
#include <string>

#include "common/vbdat.h"
#include "hub/adppd.h"
#include "hub/hubservices.h"
#include "platform/qtview/qtview.h"

int main(int argc, char** argv) {
  qtview::QtApp app(argc, argv);
  vbdat::G().TextStoreFolder = vbdat::kHubTextFolder;
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  // The balance half of the screen and the hub's dialogs.
  hubdlg::InstallServices();
  int code = 0;
  {
    adppd form;
    form.CommandLine = commandLine;
    form.Show();
    code = app.Run();
    // The modeless dialogs go while the screen and the App are still there.
    hubdlg::ProgramServices().ReleaseForms();
  }
  SetServices(nullptr);
  return code;
}
