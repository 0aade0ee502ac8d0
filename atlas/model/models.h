// The 31 models of the colour atlas: patches of 37 swatches (a centre colour and hexagonal
// rings of 6, 12 and 18 swatches 1.2, 2.4 and 3.6 chroma units from it) at one depth with one
// dye trio. The sample-set generator computes and stores them in the swatch-recipe file
// (model s in records 37 s + 1 .. 37 s + 37); the atlas generator reads them from there.
#pragma once
#include <vector>

#include "atlas/model/plane.h"

namespace atlas {

struct ModelPatch {
  float depth, chroma, hue;
  const char *f1, *f2, *f3;
};
// Model s, 0 to 30.
const ModelPatch& Model(int s);
std::vector<Ring> ModelRings(float depth);

// Computes the 31 models with the sample-set dye table and writes records 1 to 1147 of the
// swatch-recipe file, as the second menu's Save does. False when a record could not be written.
bool WriteModelFile();

}  // namespace atlas
