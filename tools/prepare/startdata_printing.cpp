// Start data of the printing tools on a fresh lab root: card layout 1 (tres.dat, shared by the
// card printer, the console's card window and the history browser), a few dispensed recipes of
// the current month in the history browser's set, prices in the sample dye master, the
// browser's watched file, the ticket layout of the print-queue server and its minimum stock
// quantity. Each file is written only when it is missing.
#include <algorithm>
#include <string>
#include <vector>

#include "common/numberedsettings.h"
#include "common/records/dyemaster.h"
#include "common/records/history.h"
#include "common/records/numberedsetting.h"
#include "common/records/printlayout.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "tools/prepare/prepare.h"

namespace prepare {
namespace {

bool WriteMissing(const std::string& winPath, const std::string& bytes, std::vector<std::string>& added) {
  fs::path local = files::Map(winPath);
  if (local.empty()) return false;
  std::error_code ec;
  if (fs::exists(local, ec)) return true;
  fs::create_directories(local.parent_path(), ec);
  if (!files::ReplaceAtomic(local, bytes)) return false;
  added.push_back(local.string());
  return true;
}

template <class R>
void Put(std::string& bytes, const R& r) {
  bytes.append(reinterpret_cast<const char*>(r.data()), r.kLength);
}

// Card layout 1: two cards across and two down on A4, titles on the left of their values.
std::string CardLayoutFile() {
  records::PrintLayoutRecord l;
  const int16_t values[44] = {0,
                              1200, 200,    // job code
                              1200, 450,    // material
                              1200, 700,    // technician (the browser's price follows 500 right)
                              1200, 950,    // liquor ratio
                              3400, 950,    // fabric weight
                              1200, 1200,   // total bath
                              3400, 1200,   // date
                              200,  1600,   // code column, first line
                              1900,         // amount column
                              3300,         // unit column
                              3900,         // kind column
                              250,          // line pitch
                              5600, 6400,   // card pitch across and down
                              10,           // font size
                              2, 2,         // cards a row, rows a page
                              200, 200,     // titles: job code
                              200, 450,     // material
                              200, 700,     // technician
                              200, 950,     // liquor ratio
                              2400, 950,    // fabric weight
                              200, 1200,    // total bath
                              2400, 1200,   // date
                              3400, 200,    // card number
                              0,    0};     // requested amounts not printed
  for (int n = 1; n <= 43; ++n) l.SetValue(n, values[n]);
  std::string bytes;
  Put(bytes, l);
  const records::PrintLayoutRecord zero;
  for (int n = 2; n <= 12; ++n) Put(bytes, zero);
  return bytes;
}

struct Line {
  const char* code;
  double amount;
  const char* unit;
  const char* kind;
};
struct Recipe {
  const char* job;
  const char* material;
  std::vector<Line> lines;
};

const Recipe kRecipes[] = {
    {"AB12-1", "COTTON", {{"LR-101", 0.85, "%", "D"}, {"LY-102", 0.42, "%", "D"}, {"AS-201", 40, "g/l", "A"}}},
    {"AB-3", "POLY", {{"LB-103", 1.2, "%", "D"}, {"AL-203", 1.5, "g/l", "A"}}},
    {"CD77-1", "COTTON", {{"LK-104", 2.5, "%", "D"}, {"AS-201", 60, "g/l", "A"}, {"AC-202", 20, "g/l", "A"}}},
    {"EF05-2", "NYLON", {{"LN-105", 0.3, "%", "D"}, {"LR-101", 0.05, "%", "D"}}},
    {"AB12-2", "COTTON", {{"LR-101", 0.9, "%", "D"}, {"LY-102", 0.4, "%", "D"}, {"AS-201", 40, "g/l", "A"}}},
};

// The month's history of the browser with its amounts and (the console's 60-byte) weights.
void HistoryFiles(std::string& a, std::string& b, std::string& c) {
  const text::DateTime now = text::Now();
  int day = 1;
  for (const Recipe& r : kRecipes) {
    records::DispenseHistoryRecord h;
    records::DispenseHistoryAmountsRecord am;
    records::DispenseHistoryWeightsRecord w;
    h.SetJobCode(r.job);
    h.SetMaterial(r.material);
    h.SetText20("LAB");
    h.SetLiquorRatio("010");
    h.SetGoodsWeight("10.00");
    h.SetTotalBath("0100.00");
    for (int l = 1; l <= 15; ++l) h.SetAmount(l, "0000.00000");
    int l = 1;
    for (const Line& x : r.lines) {
      h.SetComponentCode(l, x.code);
      h.SetAmount(l, text::Format(x.amount * 1.002, "0000.00000"));
      h.SetUnit(l, x.unit);
      h.SetKind(l, x.kind);
      h.SetBottleOfLine(l, l);
      am.SetOrderedAmount(l, static_cast<float>(x.amount));
      // Weights of 10 g goods in a 100 ml bath: per cent of 10 g, or g/l of 100 ml.
      double grams = x.amount * 0.1;
      w.SetTarget(l, records::DispenseHistoryWeightsRecord::Hundredths(grams));
      w.SetWeighed(l, records::DispenseHistoryWeightsRecord::Hundredths(grams * 1.002));
      ++l;
    }
    h.Stamp(text::DateTime{now.year, now.month, std::min(day, now.day), 8 + day, 10 * day, 0, 0});
    ++day;
    Put(a, h);
    Put(b, am);
    Put(c, w);
  }
}

// A settings file of `count` blank records with the given ones set.
std::string SettingsFile(int count, const std::vector<std::pair<int, std::string>>& values) {
  std::vector<records::NumberedSettingRecord> recs(static_cast<size_t>(count));
  for (const auto& [n, v] : values) {
    if (n > count) recs.resize(static_cast<size_t>(n));
    recs[static_cast<size_t>(n - 1)].SetText20(v);
  }
  std::string bytes;
  for (const auto& r : recs) Put(bytes, r);
  return bytes;
}

// Ticket layout of the print-queue server: placed items, four tickets a page.
std::string TicketLayoutFile() {
  return SettingsFile(0, {
      {1, "14"}, {2, "600"}, {3, "400"}, {4, "0"},       // job code
      {5, "10"}, {6, "600"}, {7, "800"}, {8, "0"},       // material
      {9, "10"}, {10, "3000"}, {11, "800"}, {12, "1"},   // technician
      {13, "10"}, {14, "4800"}, {15, "800"}, {16, "0"},  // liquor ratio
      {17, "10"}, {18, "6600"}, {19, "800"}, {20, "0"},  // total bath
      {21, "10"}, {22, "8400"}, {23, "800"}, {24, "0"},  // goods weight
      {25, "10"}, {26, "6600"}, {27, "400"}, {28, "4"},  // six-character field
      {29, "300"}, {30, "10"}, {31, "0"}, {32, "1300"},  // line step, size, colour, first Y
      {33, "600"}, {34, "3000"}, {35, "4800"}, {36, "5600"}, {37, "600"},  // columns, date
      {40, "3"}, {41, "1"}, {42, "4"}, {43, "1"},        // lines, amounts, tickets a page, placed
      {45, "3800"}, {46, "0"}, {47, "0"}, {48, "0"},     // ticket step, offsets, page step
      {61, "6600"},                                      // stock-solution column
  });
}

}  // namespace

bool AddPrintingStartData(std::vector<std::string>& added) {
  bool ok = WriteMissing("c:\\veskexe\\data\\tres.dat", CardLayoutFile(), added);

  std::string a, b, c;
  HistoryFiles(a, b, c);
  const std::string yymm = text::Yymm(text::Now());
  const std::string historyA = "c:\\QZ07EXE\\DATM\\A" + yymm + ".dat";
  if (!files::Exists(historyA)) {
    ok = WriteMissing("c:\\ROROZA2\\b" + yymm + ".dat", b, added) && ok;
    ok = WriteMissing("c:\\ROROZA2\\c" + yymm + ".dat", c, added) && ok;
    ok = WriteMissing(historyA, a, added) && ok;
  }

  // Prices of the sample dye master, when this preparation has just written it.
  const fs::path master = files::Map(kDyeMasterPath);
  bool fresh = false;
  for (const std::string& s : added) fresh = fresh || s == master.string();
  if (fresh) {
    files::RecordFile f(kDyeMasterPath, records::DyeMasterRecord::kLength);
    for (long r = 1; r <= 20; ++r) {
      records::DyeMasterRecord d;
      if (!f.Read(r, d.data()) || text::Trim(d.Code()).empty()) continue;
      if (!text::Trim(d.Price()).empty()) continue;
      d.SetPrice(d.Kind() == "D" ? text::Format(600 + 50 * r, "0") : text::Format(20 + 5 * r, "0"));
      ok = f.Write(r, d.data()) && ok;
    }
  }

  ok = WriteMissing(numberedsettings::Path(13), SettingsFile(2, {{1, "watched.dat"}, {2, "c:\\hwexly"}}), added) && ok;
  ok = WriteMissing(numberedsettings::Path(80), TicketLayoutFile(), added) && ok;
  ok = WriteMissing(numberedsettings::Path(44), SettingsFile(100, {{28, "4"}}), added) && ok;
  return ok;
}

}  // namespace prepare
