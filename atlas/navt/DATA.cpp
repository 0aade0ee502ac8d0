/*
 * Holds the atlas generator's dye rows and design inputs, and moves single 20-byte records between
 * the input file and a shared buffer. Callers set op, record and file number, call
 * GeneratorInputFile, then test op for -9999 before using G().InputBuffer. Swatch records take the
 * same kind of route through G().Swatch, so each read replaces the one before.
 */
#include "atlas/navt/DATA.h"

#include "platform/files/files.h"
#include "platform/text/text.h"

namespace DATA {

namespace {
constexpr SOLID_0::DyeRow kAtlasDyes[] = {
    {"YY", 0.5f, 35, 69, 0},       {"RF", 0.5f, 32, 64, 3.5f},    {"BB", 0.5f, 42.7f, 52, 7.33f},
    {"BG", 0.5f, 28, 60, 8.66f},   {"RR", 0.5f, 36.4f, 58, 3.5f}, {"BK", 0.5f, 42.4f, 13, 7.33f},
    {"OY", 0.5f, 33.5f, 64, 1.5f}, {"RU", 0.5f, 36, 51, 3.4f},    {"NA", 0.5f, 40.2f, 41, 7.4f},
    {"VA", 0.5f, 33, 62, 5.4f},    {"YA", 0.5f, 27.5f, 69, 0},    {"RA", 0.5f, 27, 64, 3.5f},
    {"BA", 0.5f, 32.3f, 52, 7.2f}, {"TY", 0.5f, 27.5f, 65, 0},    {"TR", 0.5f, 25, 65, 4},
    {"TG", 0.5f, 26, 65, 8},       {"EY", 0.66f, 38, 76, 0},      {"ER", 0.47f, 38, 68, 4},
    {"EB", 0.65f, 38, 62, 8.5f},   {"EK", 0.29f, 38, 15.5f, 7.1f},
};
}  // namespace

const std::array<const char*, 47>& DesignInputs() {
  static const std::array<const char*, 47> kDesign = {
      "10", "30", "24", "32", "42", "12", "32", "4.5", "12", "44", "4.5", "12", "14", "4.5", "12", "20",
      "1.3", "0", "12", "20", "1.3", "4", "12", "20", "1.3", "8", "12", "25", "0.8", "2", "12", "25",
      "0.8", "6", "12", "25", "0.8", "10", "", "YA", "RA", "BA", "32", "YA", "YA", "YA", "32"};
  return kDesign;
}

std::string DesignInputFile() {
  std::string bytes;
  for (int n = 1; n <= 60; ++n) {
    // The test of n against 47 comes first and keeps the index inside the array.
    const std::string v = n <= 47 && n != 39 ? DesignInputs()[n - 1] : "";
    bytes += text::PadRight(v, 20);
  }
  return bytes;
}

std::span<const SOLID_0::DyeRow> AtlasDyeTable() { return kAtlasDyes; }
void UseAtlasDyeTable() { SOLID_0::UseDyeTable(kAtlasDyes, true); }

State& G() {
  static State s;
  return s;
}
void Reset() { G() = State{}; }

void GeneratorInputFile(int16_t& op, int16_t& record, int16_t& fileNo) {
  constexpr int16_t kFailed = -9999;
  const std::string path = "C:\\MODQZ\\QZ" + text::Format(fileNo, "00") + ".DAT";
  files::RecordFile file(path, 20);
  // Deleting a file that is not there counts as success.
  if (op == 3) {
    if (file.exists() && !file.Delete()) op = kFailed;
    return;
  }
  auto h = file.Use(true, true);
  if (!h.ok()) {
    op = kFailed;
    return;
  }
  auto& buf = G().InputBuffer;
  buf.resize(20, ' ');
  long count = h.Count();
  if (count == 0 && fileNo == 11) {
    // The new count of 60 is also what op 0 then reports.
    buf = std::string(20, ' ');
    if (!h.ExtendTo(60, reinterpret_cast<const uint8_t*>(buf.data()))) {
      op = kFailed;
      return;
    }
    count = 60;
  }
  if (op == 0) {
    record = static_cast<int16_t>(count);
  } else if (op == 1 && record > 0) {
    // Read into a local string, so a failed read leaves InputBuffer as it was.
    std::string b(20, ' ');
    if (!h.ReadOrBlank(record, reinterpret_cast<uint8_t*>(b.data()))) op = kFailed;
    else buf = b;
  } else if (op == 2 && record > 0) {
    if (!h.Write(record, reinterpret_cast<const uint8_t*>(buf.data()))) op = kFailed;
  }
}

void SwatchRecipeFile(int16_t& op, int16_t& record) { atlas::SwatchRecipeFile(op, record, G().Swatch); }

}  // namespace DATA
