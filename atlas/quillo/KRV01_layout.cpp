// The free entry screen: the dye-table view, the three scales with the series rows under them,
// the grid and the column of presets, entry records and order block stand where the screen has
// always had them; titled frames go round those blocks, and the legend of a preset stands in
// the presets' frame, in the room between the presets and the entry records.
#include "atlas/quillo/KRV01.h"
#include "platform/forms/layout.h"

namespace quillo {

void KRV01::Layout() {
  using namespace forms::lay;
  // The legend of a preset, under the presets: a row per letter with its value (a hue of up to
  // three digits) and one dye code (two characters), both changing with the preset.
  std::vector<Node> legend;
  for (int r = 0; r < 3; ++r) {
    legend.push_back(Cell(Label11[2 * r]));
    legend.push_back(Cell(Label11[2 * r + 1]).Chars(3).Says({"888", "-88"}));
    legend.push_back(Cell(Label11[6 + r]).Says({"WW"}));
  }
  // Frames share their edges: the dye table, the scales, the series rows and the ring row
  // run from 480 to 4380 twips, the grid from 4440 to 12960, the right column from 13080.
  SetLayout(Col({Area("染料、色點、色列 Dyes, picks, series", 360, 0, 4050, 10680),
                 Area("色樣 Swatches", 4410, 0, 8610, 10680),
                 Area("預設 Presets", 13020, 0, 2100, 3420),
                 At(Grid(3, std::move(legend)), 13080, 2310),
                 Area("記錄 Entry records", 13020, 3435, 2100, 3015)}));
}

}  // namespace quillo
