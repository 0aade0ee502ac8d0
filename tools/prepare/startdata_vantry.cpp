// Start data of the colour QC station: the spectral weighting tables c:\VESKQZ\CIExyz.qz, built
// from the CIE tables of the catalogue folder (cie-tables.csv, 380 to 780 nm at 10 nm).
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/files/files.h"
#include "platform/text/text.h"
#include "tools/prepare/prepare.h"

namespace prepare {

namespace {

// Columns of the table per record of the file: the observers' colour-matching functions, then
// the illuminants in the station's order A, B, C, D50, D55, D65, D75, U3000, CWF, TL84.
struct TableColumn {
  const char* column;
  const char* label;
};
const TableColumn kColumns[kQcTableRecords] = {
    {"x2", "2 deg x"},   {"y2", "2 deg y"},   {"z2", "2 deg z"},    {"x10", "10 deg x"}, {"y10", "10 deg y"},
    {"z10", "10 deg z"}, {"A", "A"},          {"B", "B"},           {"C", "C"},          {"D50", "D50"},
    {"D55", "D55"},      {"D65", "D65"},      {"D75", "D75"},       {"F12_U3000", "U3000"},
    {"F2_CWF", "CWF"},   {"F11_TL84", "TL84"},
};

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream ss(line);
  std::string cell;
  while (std::getline(ss, cell, ',')) out.push_back(text::Trim(cell));
  return out;
}

}  // namespace

bool QcWeightingTables(const fs::path& csv, std::string& bytes, std::string& why) {
  std::ifstream in(csv, std::ios::binary);
  if (!in) {
    why = csv.string() + ": cannot be read";
    return false;
  }
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const std::vector<std::string> head = Split(line);
  std::vector<std::vector<float>> values(kQcTableRecords);
  int index[kQcTableRecords];
  for (int r = 0; r < kQcTableRecords; ++r) {
    index[r] = -1;
    for (size_t c = 0; c < head.size(); ++c)
      if (head[c] == kColumns[r].column) index[r] = static_cast<int>(c);
    if (index[r] < 0) {
      why = csv.string() + ": no column " + kColumns[r].column;
      return false;
    }
  }
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (text::Trim(line).empty()) continue;
    const std::vector<std::string> cells = Split(line);
    for (int r = 0; r < kQcTableRecords; ++r) {
      const size_t c = static_cast<size_t>(index[r]);
      values[static_cast<size_t>(r)].push_back(c < cells.size() ? static_cast<float>(std::strtod(cells[c].c_str(), nullptr)) : 0.0f);
    }
  }
  if (values[0].size() != kQcTablePoints) {
    why = csv.string() + ": " + std::to_string(values[0].size()) + " wavelengths, 41 expected";
    return false;
  }
  bytes.clear();
  for (int r = 0; r < kQcTableRecords; ++r) {
    uint8_t rec[kQcTableLength];
    std::fill(rec, rec + kQcTableLength, ' ');
    text::PutField(rec, 1, 12, kColumns[r].label);
    for (size_t i = 0; i < kQcTablePoints; ++i) text::PutF32(rec, 13 + 4 * i, values[static_cast<size_t>(r)][i]);
    bytes.append(reinterpret_cast<const char*>(rec), kQcTableLength);
  }
  return true;
}

// The measuring stand-in's sample book: a standard, then samples near it (lighter, darker,
// redder, weaker), one curve a line, percent x 100 at the 41 points from 380 nm.
std::string SampleBook() {
  const int standard[41] = {1210, 1350, 1590, 1920, 2330, 2790, 3240, 3610, 3860, 3990, 4010, 3920, 3710, 3400,
                            3030, 2640, 2270, 1950, 1700, 1530, 1430, 1380, 1370, 1390, 1440, 1520, 1630, 1770,
                            1940, 2140, 2360, 2600, 2850, 3100, 3340, 3560, 3760, 3930, 4070, 4180, 4260};
  struct Shift { double scale; int red; } shifts[] = {{1.0, 0}, {1.03, 0}, {0.96, 0}, {1.0, 150}, {1.08, 0}, {0.99, -80}};
  std::string book;
  for (const auto& sh : shifts) {
    for (int k = 0; k < 41; ++k) {
      int v = static_cast<int>(standard[k] * sh.scale) + (k >= 26 ? sh.red : 0);
      book += std::to_string(std::max(1, std::min(10000, v))) + (k < 40 ? " " : "\r\n");
    }
  }
  return book;
}

bool AddMeasuringStandIn(const fs::path& table, std::vector<std::string>& added) {
  return NameStandIn(table, "dyelab-measure", {{"specread", ""}, {"specreads", " --hub"}}, "measuring stand-in", added);
}

// The five headings of a detail's text fields, records 161-165 of the 40-byte heading file.
std::string DetailHeadings() {
  const char* headings[5] = {"批號 Lot", "客戶 Customer", "色名 Colour", "訂單 Order", "機台 Machine"};
  std::string file(165 * 40, ' ');
  for (int k = 0; k < 5; ++k) {
    uint8_t rec[40];
    std::fill(rec, rec + 40, ' ');
    text::PutField(rec, 1, 36, headings[k]);
    file.replace(static_cast<size_t>(160 + k) * 40, 40, reinterpret_cast<const char*>(rec), 40);
  }
  return file;
}

bool AddQcStartData(const fs::path& catalog, std::vector<std::string>& added) {
  if (!WriteWhenMissing("C:\\HWEXLY\\rrdat\\ssss40.qzs", DetailHeadings(), added)) return false;
  if (!WriteWhenMissing("C:\\Veskqz\\measure.book", SampleBook(), added)) return false;
  if (!AddMeasuringStandIn(files::Root() / "config" / "programs.txt", added)) return false;
  if (!AddHueplotStandIn(files::Root() / "config" / "programs.txt", added)) return false;
  if (files::Exists(kQcTablePath)) return true;
  // A catalogue folder without the CIE tables (a test's own) adds no weighting tables; the QC
  // station names the missing file when it starts.
  std::error_code ec;
  if (!fs::exists(catalog / "cie-tables.csv", ec)) return true;
  std::string bytes, why;
  if (!QcWeightingTables(catalog / "cie-tables.csv", bytes, why)) {
    StartDataFailure() = why;
    return false;
  }
  return WriteWhenMissing(kQcTablePath, bytes, added);
}

}  // namespace prepare
