/*
 * Holds the fixed table of atlas patches and computes their dye recipes into the swatch-recipe
 * file. WriteModelFile walks each patch's centre and rings, solves every swatch through the shared
 * state of SOLID_0 and writes one record per swatch.
 */
#include "atlas/model/models.h"

#include "atlas/model/SOLID_0.h"
#include "atlas/model/swatchrecipe.h"

namespace atlas {

namespace {
// The position in this table is the model number and so fixes its records: model 5 fills 186 to
// 222.
const ModelPatch kPatches[kModels] = {
    {12, 0, 0, "YA", "RA", "BA"},    {14, 33, 0, "YA", "RA", "BA"},   {16, 35, 120, "YA", "RA", "BA"},
    {18, 25, 240, "YA", "RA", "BA"}, {20, 39, 270, "YA", "BA", "BG"}, {22, 20, 60, "YA", "RA", "BA"},
    {24, 15, 180, "YA", "RA", "BA"}, {26, 20, 300, "YA", "RA", "BA"}, {28, 56, 30, "YA", "OY", "BA"},
    {30, 20, 60, "OY", "RU", "BB"},  {32, 40, 90, "OY", "RU", "BB"},  {34, 20, 120, "OY", "RU", "BB"},
    {36, 30, 180, "YY", "RF", "BB"}, {38, 15, 240, "OY", "RU", "BB"}, {40, 13, 300, "YY", "RF", "BB"},
    {42, 0, 0, "OY", "RU", "BK"},    {44, 30, 60, "OY", "RU", "BK"},  {44, 20, 120, "OY", "RU", "BB"},
    {46, 30, 90, "OY", "RU", "BB"},  {48, 15, 240, "OY", "RU", "BB"}, {50, 24, 160, "OY", "RU", "BB"},
    {58, 0, 0, "OY", "RU", "BK"},    {54, 33, 220, "OY", "RU", "NA"}, {40, 56, 90, "OY", "RF", "RU"},
    {38, 45, 240, "YY", "BB", "BG"}, {40, 32, 270, "YY", "OY", "BB"}, {28.6f, 0, 0, "YA", "RA", "BA"},
    {29.4f, 0, 0, "YA", "RA", "BA"}, {30.2f, 0, 0, "YA", "RA", "BA"}, {31, 0, 0, "YA", "RA", "BA"},
    {31.8f, 0, 0, "YA", "RA", "BA"},
};
}  // namespace

// Numbers outside the table give the first or last model.
const ModelPatch& Model(int s) { return kPatches[s < 0 ? 0 : (s > 30 ? 30 : s)]; }

std::vector<Ring> ModelRings(float depth) { return {{6, 1.2f, depth}, {12, 2.4f, depth}, {18, 3.6f, depth}}; }

bool WriteModelFile() {
  // The dye table is shared state, so the caller's choice is kept and put back at the end.
  const auto savedTable = SOLID_0::G().DyeTable;
  const bool savedSlots = SOLID_0::G().SlotRows;
  SOLID_0::UseDyeTable(SOLID_0::SampleSetDyeTable());
  bool ok = true;
  int16_t record = 1;
  SwatchRecipeRecord rec;
  for (int s = 0; s < kModels; ++s) {
    const auto& m = Model(s);
    WalkPatch(m.hue, m.chroma, m.depth, ModelRings(m.depth), [&](float d, float c, float h) {
      float a = 0, b = 0, e = 0;
      SOLID_0::SolveThreeDyes(0, m.f1, m.f2, m.f3, h, c, d, a, b, e);
      rec.SetCode(1, m.f1);
      rec.SetCode(2, m.f2);
      rec.SetCode(3, m.f3);
      rec.SetConc(1, a);
      rec.SetConc(2, b);
      rec.SetConc(3, e);
      // Fresh copies for each call, because SwatchRecipeFile takes both by reference and reports
      // failure in mode.
      int16_t mode = 2, n = record++;
      SwatchRecipeFile(mode, n, rec);
      // A failed write does not stop the walk; the remaining records are still tried.
      ok = ok && mode == 2;
    });
  }
  SOLID_0::UseDyeTable(savedTable, savedSlots);
  return ok;
}

}  // namespace atlas
