// A dye master entry as the tests write one: a single stock solution, named "Dye <code>".
#pragma once
#include <cstdint>
#include <string>

#include "common/records/dyemaster.h"
#include "hub/adppdat.h"

inline records::DyeMasterRecord DyeEntry(const std::string& code, const std::string& kind, const std::string& unit,
                                         float conc, int16_t bottle) {
  records::DyeMasterRecord r{};
  r.SetCode(code);
  r.SetKind(kind);
  r.SetUnit(unit);
  r.SetConcentration(1, conc);
  r.SetBottle(1, bottle);
  r.SetName("Dye " + code);
  return r;
}

// Stores `r` as entry `n` of the dye master, under its code.
inline void StoreDye(int16_t n, const records::DyeMasterRecord& r, const std::string& code) {
  adppdat::G().CurrentDyeMaster = r;
  std::string key = code;
  adppdat::DyeMasterFile(2, n, key);
}
