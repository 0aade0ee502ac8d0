// hollck: the laboratory hub. One window, the recipe-entry screen adppd; closing it ends the
// program. The first letter of the command line chooses the job-writing mode ("P": fixed slots).
#include <cstdio>
#include <string>

#include "common/vbdat.h"
#include "hub/adppd.h"
#include "hub/hubservices.h"
#include "platform/launch/launch.h"
#include "platform/qtview/qtview.h"

int main(int argc, char** argv) {
  qtview::QtApp app(argc, argv);
  // One hub per data root: two would write the same recipe store and queues.
  if (!launch::HoldInstanceLock("hollck")) {
    const std::string text = launch::AlreadyRunningText("hollck");
    std::fprintf(stderr, "%s\n", text.c_str());
    forms::MsgBox(text, forms::vbOKOnly | forms::vbExclamation, "hollck");
    return 1;
  }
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
