// pellow: the parameter store editor on its own. It reads and writes the text store of this
// station (c:\veskexe\vbpp\) and the parameter-name catalogues (c:\veskqz\vbdat\).
#include <cstdio>
#include <string>

#include "common/vbdat.h"
#include "platform/launch/launch.h"
#include "common/vbppp.h"
#include "platform/qtview/qtview.h"

int main(int argc, char** argv) {
  qtview::QtApp app(argc, argv);
  if (!launch::HoldInstanceLock("pellow")) {
    const std::string text = launch::AlreadyRunningText("pellow");
    std::fprintf(stderr, "%s\n", text.c_str());
    forms::MsgBox(text, forms::vbOKOnly | forms::vbExclamation, "pellow");
    return 1;
  }
  vbdat::Reset();
  vbdat::G().TextStoreFolder = vbdat::kTextFolder;
  vbdat::G().CatalogueFolder = vbdat::kCatalogueFolder;
  vbppp editor(false);
  editor.Show();
  return app.Run();
}
