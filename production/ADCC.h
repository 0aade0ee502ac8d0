// Module ADCC of the production machine: the stock-solution table, the usage-search hits,
// the chemical master with its station tables, and the monthly usage logs. Each procedure
// opens its file, does one operation and closes it; the record travels in the module's
// buffer. Error flags are 0 on success and 1 when a file operation failed.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "production/prodrecords.h"

namespace ADCC {

struct State {
  prodrecords::StockSolutionRecord StockSolutionRow;
  prodrecords::SearchHitRecord SearchHitRow;
  prodrecords::ChemicalMasterRecord ChemicalMasterRow;
  prodrecords::UsageLogRecord UsageLogRow;
  // Rows 1..48 of the chemical master: code (trimmed, upper case), station and its value
  // (the last two only for a station in 1..48).
  std::array<std::string, 49> ChemicalRowCodes{};
  std::array<int16_t, 49> ChemicalRowStations{};
  std::array<int16_t, 49> ChemicalRowValues{};
};
State& G();
void Reset();

std::string StockSolutionPath();
std::string SearchHitPath();
std::string ChemicalMasterPath();
std::string UsageLogPath(const std::string& month);

// 0 row := rows; 1 read row; 2 write row (at least 72 rows).
bool StockSolutionTableFile(int16_t operation, int16_t& row, int16_t unused = 0);
// 3 delete; 0 row := rows; 1 read; 2 append.
bool SearchHitFile(int16_t operation, int32_t& row);
// 0 count, 1 read, 2 write, 7 find the code (row 0: none), 8 load the station tables
// (at least 600 rows).
void ChemicalMasterFile(int16_t operation, int16_t& row, int16_t& error, const std::string& code);
// 5 delete the month; 0 count; 1 read; 2 append stamped with day, hour and minute.
void UsageLogFile(int16_t operation, int32_t& row, int16_t& error, const std::string& month);

}  // namespace ADCC
