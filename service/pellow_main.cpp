// pellow: the parameter store editor on its own. It reads and writes the text store of this
// station (c:\veskexe\vbpp\) and the parameter-name catalogues (c:\veskqz\vbdat\).
#include "common/vbdat.h"
#include "common/vbppp.h"
#include "platform/qtview/qtview.h"

int main(int argc, char** argv) {
  qtview::QtApp app(argc, argv);
  vbdat::Reset();
  vbdat::G().TextStoreFolder = vbdat::kTextFolder;
  vbdat::G().CatalogueFolder = vbdat::kCatalogueFolder;
  vbppp editor(false);
  editor.Show();
  return app.Run();
}
