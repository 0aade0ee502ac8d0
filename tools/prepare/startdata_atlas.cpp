// Start data of the colour generators on a fresh lab root: the swatch-recipe file with the 31
// atlas models as the sample-set generator's Save writes them (computed by the same model),
// and the atlas generator's input file with the window's design values.
#include <string>
#include <vector>

#include "atlas/model/models.h"
#include "atlas/model/swatchrecipe.h"
#include "atlas/navt/DATA.h"
#include "platform/files/files.h"
#include "tools/prepare/prepare.h"

namespace prepare {

bool AddAtlasStartData(std::vector<std::string>& added) {
  for (const char* d : {"C:\\MODQZ", "C:\\MODQZ\\DAT"}) files::MkDir(d);
  if (!files::Exists(atlas::kSwatchRecipePath)) {
    if (!atlas::WriteModelFile()) {
      StartDataFailure() = std::string(atlas::kSwatchRecipePath) + ": the atlas models could not be written";
      return false;
    }
    added.push_back(files::Map(atlas::kSwatchRecipePath).string());
  }
  return WriteWhenMissing("C:\\MODQZ\\QZ11.DAT", DATA::DesignInputFile(), added);
}

}  // namespace prepare
