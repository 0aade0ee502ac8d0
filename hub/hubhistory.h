// The recipe screen's look-up of a job code in the metered history (j8889x2) and its count of
// a group's occupied positions (D63999).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/text/text.h"

class adppd;

namespace hubhistory {

inline constexpr int kMonthsBack = 37;
inline constexpr int kMissesAllowed = 10;

// "c:\QZ07EXE\DATM\A" + yy + mm + ".dat".
std::string HistoryPath(int year, int month);
// Searches the month files from `today` back; the newest record whose trimmed job code equals
// `code` is copied into CurrentJob (code, material, 15 codes, 15 amounts). Returns its record
// number, 0 when none was found.
int32_t FindInHistory(const std::string& code, const text::DateTime& today);

// Scans one month file from its last record to its first in one read of the file: `visit`
// gets each record number and its 640 bytes, and stops the scan by returning false. Returns
// the number of records of the file (whole records), 0 when it is missing or empty, -1 when it
// could not be read.
long ScanMonthBackwards(const std::string& winPath,
                        const std::function<bool(long record, const uint8_t* bytes)>& visit);

int32_t j8889x2(adppd& f, const std::string& code);
void D63999(adppd& f);

}  // namespace hubhistory
