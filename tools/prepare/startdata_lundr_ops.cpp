// Start data of the production machine's operation screens: the delivery-hole list (store 56:
// the hole number in characters 1-4, its name in 5-20), the recipe sheet's settings (store 33:
// set 0 with the line columns, the head fields and the type filter "AD") and the current
// month's recipe file with sample recipes whose components stand at stations of the chemical
// master, each line with its amount, type, unit and concentration and the target weight the
// recipe entry computes from them. Each file is written only when it is missing.
#include <string>
#include <vector>

#include "platform/text/text.h"
#include "production/prodrecords.h"
#include "tools/prepare/prepare.h"
#include "tools/prepare/stations.h"

namespace prepare {

namespace {

std::string DeliveryHoles() {
  struct Hole {
    int hole;
    const char* name;
  } holes[] = {{27, "染機 A1"}, {40, "染機 A2"}, {53, "染機 A3"}, {66, "染機 A4"},
               {92, "染機 B1"}, {105, "染機 B2"}, {118, "染機 B3"}, {131, "染機 B4"}};
  std::string bytes(140 * 20, ' ');
  for (size_t i = 0; i < std::size(holes); ++i) {
    std::string row = text::ToCp950(text::Format(holes[i].hole, "0000") + holes[i].name);
    row.resize(20, ' ');
    bytes.replace(i * 20, 20, row.substr(0, 20));
  }
  return bytes;
}

// Set 0 of the recipe sheet: font size, colour, line spacing and first line (rows 1-4), the
// X of the line columns code, amount, type, unit, weight and deviation (rows 5-10), the X of
// the head fields code, notes 1-3, fabric, ratio, bath and material (rows 11-18) and their
// lines (row 26); row 151 the type filter 16 (all lines) and set 0.
std::string RecipeSheetSettings() {
  std::vector<std::pair<int, std::string>> v = {{1, "11"},   {2, "0"},    {3, "300"},  {4, "1500"}, {5, "500"},  {6, "3000"},
                                                {7, "4300"}, {8, "4800"}, {9, "5600"}, {10, "7200"}, {11, "500"}, {12, "4000"},
                                                {13, "5200"}, {14, "6400"}, {15, "500"}, {16, "3000"}, {17, "5600"}, {18, "500"},
                                                {26, "11112223"}, {151, std::string(17, ' ') + "160"}};
  return ProductionStore(151, v);
}

// The amounts give the targets as the recipe entry computes them: a dye (D, % of the fabric
// weight) fabric x amount x 1000 / concentration, an auxiliary (A) bath x amount / 100 x
// 100 / concentration, in g/l (g) or x 10 in % (the chemical master's units).
std::string Recipes() {
  struct Line {
    const char* code;
    const char* amount;
    float target;
    const char* kind;
    const char* unit;
    const char* concentration;
  };
  struct Recipe {
    const char* code;
    float fabric, ratio;
    std::vector<Line> lines;
  } recipes[] = {
      {"P-0001 紅 Red", 120, 10,
       {{"R-101", "0.2", 1200, "D", "%", "20"}, {"Y-102", "0.15", 900, "D", "%", "20"}, {"NACL", "2.5", 3000, "A", "g", "100"}}},
      {"P-0002 藍 Blue", 80, 12,
       {{"B-103", "0.225", 900, "D", "%", "20"}, {"SODA", "2", 1920, "A", "g", "100"}, {"LEV", "0.05", 960, "A", "%", "50"}}},
      {"P-0003 橙 Orange", 150, 8,
       {{"R-101", "0.08", 600, "D", "%", "20"},
        {"Y-102", "0.24", 1800, "D", "%", "20"},
        {"NACL", "2", 2400, "A", "g", "100"},
        {"SODA", "0.75", 900, "A", "g", "100"}}},
  };
  std::string bytes;
  for (const auto& r : recipes) {
    prodrecords::ProductionRecipeRecord rec;
    rec.SetCode(r.code);
    rec.SetText(79, 10, text::Format(r.fabric, "0.0"));
    rec.SetText(89, 6, text::Format(r.ratio, "0.0"));
    rec.SetText(95, 10, text::Format(r.fabric * r.ratio, "0.0"));
    for (size_t k = 1; k <= r.lines.size(); ++k) {
      const auto& l = r.lines[k - 1];
      rec.SetLineCode(static_cast<int>(k), l.code);
      rec.SetText(425 + 8 * (k - 1), 8, l.amount);
      rec.SetText(545 + 9 * (k - 1), 9, text::Format(l.target, "0.0"));
      rec.SetText(815 + (k - 1), 1, l.kind);
      rec.SetText(830 + (k - 1), 1, l.unit);
      rec.SetText(845 + 4 * (k - 1), 4, l.concentration);
    }
    bytes.append(reinterpret_cast<const char*>(rec.data()), rec.kLength);
  }
  return bytes;
}

}  // namespace

bool AddLundrOperationData(std::vector<std::string>& added) {
  const text::DateTime now = text::Now();
  const std::string month = std::to_string(now.year) + (now.month < 10 ? "0" : "") + std::to_string(now.month);
  bool ok = WriteWhenMissing("D:\\di2zi\\DATM\\No.1_57.DAT", DeliveryHoles(), added);
  ok = WriteWhenMissing("D:\\di2zi\\DATM\\No.1_34.DAT", RecipeSheetSettings(), added) && ok;
  ok = WriteWhenMissing(("D:\\di2zi\\DAT3\\G" + month + ".666").c_str(), Recipes(), added) && ok;
  return ok;
}

}  // namespace prepare
