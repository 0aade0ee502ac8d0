// Numbered messages of the console (module UUPPA): a condition code becomes a status text
// (negative codes) or a message box (positive codes); fatal conditions end the program.
#pragma once
#include <cstdint>
#include <string>

namespace UUPPA {

// Catalogue record of a positive code and whether it ends the program; record 0 when the code
// has none (the box is then shown empty and `fatal` stays as the caller passed it).
struct NumberedMessage {
  int16_t record = 0;
  int16_t fatal = 0;
};
NumberedMessage MessageOfCode(int16_t code);

// code < 0 (-1..-28): text := catalogue record 481 - code, nothing shown, fatal unchanged.
// code >= 0: the record's text in a box with OK; fatal := the table's value; when fatal is 1
// afterwards the program ends at once (forms::EndProgram, without the shutdown sequence).
// `spare` is not used.
void ShowMessageByCode(int16_t code, int16_t spare, int16_t& fatal, std::string& text);
// The words of the box of a code >= 0, and (when the catalogue has its record) whether it ends
// the program, as ShowMessageByCode would show them.
std::string MessageText(int16_t code, int16_t& fatal);

}  // namespace UUPPA
