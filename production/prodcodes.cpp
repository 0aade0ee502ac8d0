/*
 * Asks the settings for the code or word at every check, so no copy is held here. The two codes
 * share one exact comparison, while the delete word has its own test of two spellings.
 */
#include "production/prodcodes.h"

#include "platform/files/files.h"
#include "platform/text/text.h"
#include "production/prodaccess.h"

namespace prodcodes {

namespace {
constexpr const char* kSettings = "lundr.txt";

bool Matches(const std::string& typed, const std::string& code) {
  const std::string t = text::Trim(typed);
  return !code.empty() && t == code;
}

// Changes only ASCII A to Z; every other byte passes through untouched.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}
}  // namespace

std::string TechnicianCode() { return prodaccess::TechnicianCode(); }
std::string ChemicalTableCode() { return files::ConfigValue(kSettings, "ChemicalTableCode", "8061779360*"); }
std::string LogDeleteWord() { return files::ConfigValue(kSettings, "LogDeleteWord", "QWZQWZ"); }

bool IsTechnicianCode(const std::string& typed) { return Matches(typed, TechnicianCode()); }
bool IsChemicalTableCode(const std::string& typed) { return Matches(typed, ChemicalTableCode()); }
bool IsLogDeleteWord(const std::string& typed) {
  const std::string w = LogDeleteWord();
  const std::string t = text::Trim(typed);
  // With the default, QWZQWZ and qwzqwz pass but Qwzqwz does not.
  return !w.empty() && (t == text::UCase(w) || t == Lower(w));
}

}  // namespace prodcodes
