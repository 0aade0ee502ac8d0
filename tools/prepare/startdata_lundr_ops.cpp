// Start data of the production machine's operation screens: the delivery-hole list (store 56:
// the hole number in characters 1-4, its name in 5-20) and the current month's recipe file
// with sample recipes whose components stand at stations of the chemical master. Each file is
// written only when it is missing.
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

std::string Recipes() {
  struct Line {
    const char* code;
    float target;
    const char* kind;
  };
  struct Recipe {
    const char* code;
    float fabric, ratio;
    std::vector<Line> lines;
  } recipes[] = {
      {"P-0001 紅 Red", 120, 10, {{"R-101", 1200, "D"}, {"Y-102", 800, "D"}, {"NACL", 3000, "A"}}},
      {"P-0002 藍 Blue", 80, 12, {{"B-103", 900, "D"}, {"SODA", 1500, "A"}, {"LEV", 400, "A"}}},
      {"P-0003 橙 Orange", 150, 8, {{"R-101", 600, "D"}, {"Y-102", 1800, "D"}, {"NACL", 2500, "A"}, {"SODA", 900, "A"}}},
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
      rec.SetText(545 + 9 * (k - 1), 9, text::Format(l.target, "0.0"));
      rec.SetText(815 + (k - 1), 1, l.kind);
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
  ok = WriteWhenMissing(("D:\\di2zi\\DAT3\\G" + month + ".666").c_str(), Recipes(), added) && ok;
  return ok;
}

}  // namespace prepare
