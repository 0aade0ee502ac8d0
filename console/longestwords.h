// The longest words the console's screens show from a job record or a reading, for their layout
// descriptions: a label sized from these keeps its size whatever the record or the machine
// gives it. Codes and names are at their field's full width in the record (ASCII, and for a
// name 15 double-byte characters, which are wider); numbers at the largest value their
// field or register can hold, in the mask the screen shows them with.
#pragma once
#include <string>

#include "common/fieldwords.h"

namespace longestwords {

// Job code and material: 30 bytes each in the job record.
inline constexpr const char* kJobCode = "LAB-20261231-0001-COTTON-RED01";
inline constexpr const char* kMaterial = "COTTON-POLYESTER-65/35-TWILL-A";
inline constexpr const char* kMaterialWide = "棉滌混紡斜紋布六五三五染色樣布";
// A dye code in the dye master: 12 bytes.
inline constexpr const char* kDyeCode = "LR-101-ABCDE";
// A dye or auxiliary code of a job line: 20 bytes.
inline constexpr const char* kComponentCode = "LR-101-ABCDEFGHIJKLM";
// A number field of 10 characters shown with up to two decimals ("##0.0", "#0.0#", "####0").
inline const std::string kNumberField = records::WidestNumber("#########0.0", false);
inline const std::string kNegativeNumberField = records::WidestNumber("########0.0");
// A 16-bit register or count shown whole ("####0").
inline const std::string kRegister = records::WidestNumber("####0");
// A balance reading ("####0.00").
inline const std::string kWeight = records::WidestNumber("####0.00");

}  // namespace longestwords
