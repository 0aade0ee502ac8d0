// Start data of the printing tools on a fresh lab root (card layout 1 in tres.dat, shared by the
// card printer, the console's card window and the history browser, comes with the console's
// start data): a few dispensed recipes of
// the current month in the history browser's set, prices in the sample dye master, the
// browser's watched file, the ticket layout of the print-queue server and its minimum stock
// quantity, and the technician code of the recipe-sheet printer in config/sindl.txt. Each file
// is written only when it is missing.
#include <algorithm>
#include <string>
#include <vector>

#include "common/numberedsettings.h"
#include "common/records/dyemaster.h"
#include "common/records/history.h"
#include "common/records/numberedsetting.h"
#include "common/records/printlayout.h"
#include "platform/files/files.h"
#include "printing/sindl/p235.h"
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

// --- the recipe-sheet printer -----------------------------------------------------------

// Layout 1: header blocks on top, the batch row, the line grid, ten notes below.
constexpr int kLineTop = 4600, kLineStep = 280;
constexpr int kColumnX[7] = {600, 2000, 5000, 6200, 6900, 7700, 9300};

p235::SheetLayoutRecord SheetLayout() {
  p235::SheetLayoutRecord l;
  auto at = [&l](int field, int x, int y, int size = 10, int colour = 0) {
    l.SetX(field, x);
    l.SetY(field, y);
    l.SetSize(field, static_cast<int16_t>(size));
    l.SetColour(field, static_cast<int16_t>(colour));
  };
  for (int k = 0; k < 9; ++k) {
    at(121 + k, 600, 600 + 300 * k);
    at(148 + k, 1800, 600 + 300 * k, 11, k < 2 ? 1 : 0);
    at(130 + k, 6200, 600 + 300 * k);
    at(157 + k, 7400, 600 + 300 * k, 11);
    at(112 + k, 600 + 1200 * k, 3500);
    at(139 + k, 600 + 1200 * k, 3800, 11);
  }
  for (int c = 0; c < 7; ++c) {
    at(105 + c, kColumnX[c], kLineTop - 330);
    for (int n = 0; n < 15; ++n) at(15 * c + n, kColumnX[c], kLineTop + kLineStep * n, 10, c == 5 ? 4 : 0);
  }
  for (int k = 0; k < 10; ++k) {
    at(166 + k, 600, 9100 + kLineStep * k, 9);
    at(201 + k, 2000, 9100 + kLineStep * k, 9);
  }
  for (int f = 0; f < 236; ++f) l.SetTab(f, 0);
  l.SetTab(150, -999);   // Enter after the material goes to the sheet's Save
  return l;
}

p235::SheetLineRecord SheetLines() {
  p235::SheetLineRecord s;
  int j = 1;
  s.SetSlot(j++, 400, 400, 11400, 12100, 4, 2);                       // frame
  s.SetSlot(j++, 400, 3350, 11400, 3350, 1);                          // under the header blocks
  s.SetSlot(j++, 6000, 400, 6000, 3350, 1);                           // between the header blocks
  s.SetSlot(j++, 400, 4150, 11400, 4150, 1, 2);                       // above the line grid
  s.SetSlot(j++, 400, kLineTop - 20, 11400, kLineTop - 20, 1);        // under the column captions
  const int gridBottom = kLineTop + kLineStep * 15 + 40;
  s.SetSlot(j++, 400, gridBottom, 11400, gridBottom, 1, 2);           // under the line grid
  for (int c = 1; c < 7; ++c) s.SetSlot(j++, kColumnX[c] - 100, 4150, kColumnX[c] - 100, gridBottom, 1);
  return s;
}

p235::SheetArchiveRecord SheetTemplate() {
  p235::SheetArchiveRecord t;
  const std::pair<int, const char*> texts[] = {
      {105, "代碼"}, {106, "名稱"}, {107, "配方量"}, {108, "%:g/l"}, {109, "%"}, {110, "重量 g/mg"}, {111, "D/A"},
      {112, "缸號"}, {113, "X"}, {114, "Y"}, {115, "布重 g"}, {116, "浴量 ml"}, {120, "+-%"},
      {142, "10"}, {143, "100"},
      {121, "No."}, {122, "配方碼"}, {123, "材質"}, {124, "顏色"}, {125, "技術員"}, {126, "客戶"},
      {127, "色號"}, {128, "製程"}, {129, "溫度"},
      {130, "回修"}, {131, "浴比"}, {132, "值一"}, {133, "值二"}, {134, "說明"}, {135, "備註"},
      {166, "注意 1"}, {167, "注意 2"}, {168, "注意 3"},
      {201, "染色前核對布重與浴量"}, {202, "助劑依序加入"}, {203, "染料秤量單位 mg, 助劑 g"},
  };
  for (const auto& [f, v] : texts) t.SetField(f, v);
  for (int n = 0; n < 15; ++n) t.SetField(90 + n, n < 10 ? "D" : "A");
  t.SetLayoutNumber(1);
  return t;
}

std::string NameList(const std::vector<const char*>& names) {
  std::string bytes;
  for (int e = 1; e <= p235::kNames; ++e) {
    p235::NameListRecord r;
    if (e <= static_cast<int>(names.size())) r.SetName(names[static_cast<size_t>(e - 1)]);
    Put(bytes, r);
  }
  return bytes;
}

template <class R>
std::string EighteenOf(const R& first) {
  std::string bytes;
  Put(bytes, first);
  for (int n = 2; n <= p235::kLayouts; ++n) Put(bytes, R{});
  return bytes;
}

}  // namespace

bool AddPrintingStartData(std::vector<std::string>& added) {
  // The card layouts (tres.dat) that the browser shares with the card printer are written
  // with the console's start data.
  bool ok = true;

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

  ok = WriteMissing(p235::kLayoutPath, EighteenOf(SheetLayout()), added) && ok;
  ok = WriteMissing(p235::kLinePath, EighteenOf(SheetLines()), added) && ok;
  // The templates lie in month 0 of the first archive year (k0500.dat), the lists in namek<n>.dat.
  ok = WriteMissing("c:\\sindl\\k0500.dat", EighteenOf(SheetTemplate()), added) && ok;
  ok = WriteMissing("c:\\sindl\\namek1.dat", NameList({"寶藍", "酒紅", "墨綠", "米白", "炭灰"}), added) && ok;
  ok = WriteMissing("c:\\sindl\\namek3.dat", NameList({"王技術員", "李技術員", "陳技術員"}), added) && ok;
  // The technician code of the recipe-sheet printer's name lists, a setting of the installation.
  const fs::path code = files::Root() / "config" / "sindl.txt";
  std::error_code ec;
  if (!fs::exists(code, ec)) {
    fs::create_directories(code.parent_path(), ec);
    if (files::ReplaceAtomic(code, "# Technician code of sindl's name lists\nTechnicianCode\t7316284059\n")) {
      added.push_back(code.string());
    } else {
      StartDataFailure() = code.string() + ": cannot be written";
      ok = false;
    }
  }
  return ok;
}

}  // namespace prepare
