// The swatch-recipe file C:\MODQZ\MOD.DAT: one 40-byte record per swatch of the 31 atlas
// models (model m in records 37 (m - 1) + 1 .. 37 m), written by the sample-set generator's
// Save batch and read by the atlas generator. Both programs use this one procedure.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/records/fixedrecord.h"

namespace atlas {

struct SwatchRecipeRecord : records::FixedRecord<40> {
  static constexpr size_t kCodeW = 8;
  // dye 1..3
  std::string Code(int k) const { return Text(1 + kCodeW * (k - 1), kCodeW); }
  void SetCode(int k, std::string_view v) { SetText(1 + kCodeW * (k - 1), kCodeW, v); }
  float Conc(int k) const { return F32(25 + 4 * (k - 1)); }
  void SetConc(int k, float v) { SetF32(25 + 4 * (k - 1), v); }
  // Bytes 37-40: a text field the generators never fill (zero bytes).
};

inline constexpr const char* kSwatchRecipePath = "C:\\MODQZ\\MOD.DAT";
inline constexpr int kModelSwatches = 37, kModels = 31;

// mode 0: n = number of records (length / 40, rounded); 1: record n into `buffer`; 2: `buffer`
// written as record n; 3: the file deleted. A failure (folder missing, record number below 1,
// a refused write) sets mode to -9999. The file is opened and closed inside the call.
void SwatchRecipeFile(int16_t& mode, int16_t& n, SwatchRecipeRecord& buffer);

}  // namespace atlas
