// pellow: the parameter store editor on its own.
#include "common/vbdat.h"
#include "common/vbppp.h"
#include "tools/screens/screens.h"

namespace screens {

// Builds the entry for the parameter editor: shared data is reset first and only then given its
// text and catalogue folders, since a later reset could undo them.
Program ParameterEditorScreens() {
  Program p;
  p.name = "pellow";
  p.setUp = [](Session&) {
    vbdat::Reset();
    vbdat::G().TextStoreFolder = vbdat::kTextFolder;
    vbdat::G().CatalogueFolder = vbdat::kCatalogueFolder;
  };
  p.screens.push_back({"vbppp", [](Session& s) -> forms::Form* {
                         auto& f = s.Make<vbppp>(false);
                         f.Show();
                         return &f;
                       }});
  return p;
}

}  // namespace screens
