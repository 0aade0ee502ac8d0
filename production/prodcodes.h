// The access codes of the production machine's screens, kept as installation settings in
// <root>/config/lundr.txt ("name <TAB> value"), each with its default:
//   TechnicianCode     "7316284059*"  the set-up screens' Save and edit buttons (prodaccess.h)
//   ChemicalTableCode  "8061779360*"  Save of the per-station chemical table
//   LogDeleteWord      "QWZQWZ"       deletes a month of the usage log (upper or lower case)
#pragma once
#include <string>

namespace prodcodes {

std::string TechnicianCode();
std::string ChemicalTableCode();
std::string LogDeleteWord();
// The trimmed text equals the code (an empty code never matches).
bool IsTechnicianCode(const std::string& typed);
bool IsChemicalTableCode(const std::string& typed);
// The word in its upper-case or its lower-case form, exactly.
bool IsLogDeleteWord(const std::string& typed);

}  // namespace prodcodes
