// The longest words a label showing a record's text field can be given: the field at its full
// length in digits and in Chinese characters (two bytes each in the records' code page). Forms
// size the labels that show record fields from these, so that no record moves a control.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace records {

inline std::vector<std::string> FullFieldWords(size_t bytes) {
  std::vector<std::string> words = {std::string(bytes, '8')};
  std::string cjk;
  for (size_t i = 0; i < bytes / 2; ++i) cjk += "國";
  if (!cjk.empty()) words.push_back(cjk);
  return words;
}

}  // namespace records
