// Start data of the colour generators on a fresh lab root: the swatch-recipe file with the 31
// atlas models as the sample-set generator's Save writes them (computed by the same model),
// and the atlas generator's input file with the window's design values but for the second dye
// trio: the design's is one dye three times, for which no series line has a recipe, so the
// start data take three dyes that models of the swatch-recipe file use and that reach every
// line of the series made with the second trio.
#include <string>
#include <vector>

#include "atlas/model/models.h"
#include "atlas/model/swatchrecipe.h"
#include "atlas/navt/DATA.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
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
  std::string inputs = DATA::DesignInputFile();
  const char* const kSecondTrio[3] = {"YY", "RF", "BB"};   // input fields 43 to 45
  for (int k = 0; k < 3; ++k) inputs.replace(static_cast<size_t>(43 + k) * 20, 20, text::PadRight(kSecondTrio[k], 20));
  return WriteWhenMissing("C:\\MODQZ\\QZ11.DAT", inputs, added);
}

}  // namespace prepare
