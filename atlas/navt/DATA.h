// DATA: the atlas generator's data module: its dye table, the input file C:\MODQZ\QZ11.DAT
// (47 input fields of 20 characters) and the swatch-recipe file the sample-set generator
// writes (the same procedure, atlas/model/swatchrecipe.h).
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "atlas/model/SOLID_0.h"
#include "atlas/model/swatchrecipe.h"

namespace DATA {

// The atlas generator's dye table (with the N- and C-rows read from the point slots).
std::span<const SOLID_0::DyeRow> AtlasDyeTable();
void UseAtlasDyeTable();

// The design texts of the window's 47 input fields (field 38, the access code, empty).
const std::array<const char*, 47>& DesignInputs();
// A fresh input file: records 1-47 the design texts, record 39 blank, 60 records in all.
std::string DesignInputFile();

struct State {
  std::string InputBuffer = std::string(20, ' ');
  atlas::SwatchRecipeRecord Swatch;
};
State& G();
void Reset();

// op 0 count into record, 1 read record into InputBuffer, 2 write InputBuffer as record
// (record > 0), 3 delete. The file "C:\MODQZ\QZ" + fileNo as "00" + ".DAT"; an empty file 11 is
// filled with 60 blank records. A failure sets op to -9999.
void GeneratorInputFile(int16_t& op, int16_t& record, int16_t& fileNo);
void SwatchRecipeFile(int16_t& op, int16_t& record);

}  // namespace DATA
