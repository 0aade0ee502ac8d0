// The widest words the hub's record fields can hold, for sizing the labels that show them: each
// field at its full length, in letters and in double-byte characters (two bytes a character in
// the files' code page), whichever a font shows wider.
#pragma once

namespace hub::fieldwords {

// A dye or chemical code: the master's 12 characters.
inline constexpr const char* kDyeCode = "LR-1010-XXXX";
// A dye or chemical name: the master's 50 bytes.
inline constexpr const char* kDyeName = "REACTIVE BRILLIANT RED 3BS 150% LEVELLING AGENT XX";
inline constexpr const char* kDyeNameWide = "活性艷紅染料高溫高濕牢度型勻染劑試驗用品二百號色粉";
// A job (colour) code and a material: 30 bytes each.
inline constexpr const char* kJobCode = "LAB-0001-XXXXXXXXXXXXXXXXXXXXX";
inline constexpr const char* kJobCodeWide = "染色試驗色號棉質針織精梳紗線布";
inline constexpr const char* kMaterial = "COTTON JERSEY 100% COMBED XXXX";
inline constexpr const char* kMaterialWide = "棉質針織布料精梳紗線染色試驗用";
// A recipe line's amount: the widest its 10-character field holds as "#####0.0###" shows it.
inline constexpr const char* kAmount = "10000.0000";

}  // namespace hub::fieldwords
