/*
 * Moves single records between four record files and the shared buffers in g_state. A write sends
 * whatever the matching buffer holds, so callers fill it through G() first; a read replaces it.
 * The row argument is input for numbered reads and writes, and output for counts, the code search
 * and the usage-log append. Operation numbers a procedure does not know do nothing and still
 * report success once the file is open.
 */
#include "production/ADCC.h"

#include "platform/files/files.h"
#include "platform/text/text.h"
#include "production/QZQZ.h"
#include "production/prodfiles.h"

namespace ADCC {

namespace {
State g_state;

// Folds a to z alone, whatever the locale; other bytes pass unchanged.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The code of a master row as the search compares it: a NUL in its 20th place counts blank.
std::string KeyOf(prodrecords::ChemicalMasterRecord& r) {
  // Changes the caller's record, so a row found by operation 7 reaches the shared buffer with this
  // blank in it.
  if (r.bytes[19] == 0) r.bytes[19] = ' ';
  return Upper(text::Trim(r.Code()));
}

std::string TwoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }
}  // namespace

State& G() { return g_state; }
// Assigns in place, so references taken from G() stay valid and then see a fresh State.
void Reset() { g_state = State{}; }

std::string StockSolutionPath() { return QZQZ::G().BaseFolder + "\\DAT\\ADD20.DAT"; }
std::string SearchHitPath() { return QZQZ::G().BaseFolder + "\\DAT\\totoxx.dat"; }
std::string ChemicalMasterPath() { return QZQZ::G().BaseFolder + "\\DATM\\Thhzz.dat"; }
std::string UsageLogPath(const std::string& month) { return QZQZ::G().BaseFolder + "\\DATM\\T" + month + ".dat"; }

bool StockSolutionTableFile(int16_t operation, int16_t& row, int16_t) {
  auto h = prodfiles::Open(StockSolutionPath(), 80);
  // Sizing comes before the count too, so operation 0 reports the rows after any filling up.
  if (!h.ok() || !prodfiles::PreSize<prodrecords::StockSolutionRecord>(h, 72)) return false;
  if (operation == 0) row = static_cast<int16_t>(prodfiles::Rows(h));
  if (operation == 1) return prodfiles::ReadRow(h, row, g_state.StockSolutionRow);
  if (operation == 2) return prodfiles::WriteRow(h, row, g_state.StockSolutionRow);
  return true;
}

bool SearchHitFile(int16_t operation, int32_t& row) {
  // Handled before the open; a hit file that does not exist counts as deleted.
  if (operation == 3) {
    files::RecordFile f(SearchHitPath(), 10);
    return !f.exists() || f.Delete();
  }
  auto h = prodfiles::Open(SearchHitPath(), 10);
  if (!h.ok()) return false;
  if (operation == 0) row = static_cast<int32_t>(prodfiles::Rows(h));
  if (operation == 1) return prodfiles::ReadRow(h, row, g_state.SearchHitRow);
  // Appends behind the last row: with 5 rows the hit becomes row 6. The caller's row is neither
  // used nor updated.
  if (operation == 2) return prodfiles::WriteRow(h, prodfiles::Rows(h) + 1, g_state.SearchHitRow);
  return true;
}

void ChemicalMasterFile(int16_t operation, int16_t& row, int16_t& error, const std::string& code) {
  error = 0;
  auto h = prodfiles::Open(ChemicalMasterPath(), 168);
  if (!h.ok() || !prodfiles::PreSize<prodrecords::ChemicalMasterRecord>(h, 600)) {
    error = 1;
    return;
  }
  const long rows = prodfiles::Rows(h);
  switch (operation) {
    case 0:
      row = static_cast<int16_t>(rows);
      break;
    case 1:
      if (!prodfiles::ReadRow(h, row, g_state.ChemicalMasterRow)) error = 1;
      break;
    case 2:
      if (!prodfiles::WriteRow(h, row, g_state.ChemicalMasterRow)) error = 1;
      break;
    case 7: {
      // The key is folded like KeyOf folds the rows. The first of several equal codes wins, and a
      // failed read leaves row at 0 with error 1.
      const std::string key = Upper(text::Trim(code));
      row = 0;
      for (long r = 1; r <= rows; ++r) {
        prodrecords::ChemicalMasterRecord rec;
        if (!h.Read(r, rec.data())) {
          error = 1;
          return;
        }
        if (KeyOf(rec) == key) {
          g_state.ChemicalMasterRow = rec;
          row = static_cast<int16_t>(r);
          return;
        }
      }
      break;
    }
    case 8:
      for (long r = 1; r <= 48; ++r) {
        prodrecords::ChemicalMasterRecord rec;
        if (!prodfiles::ReadRow(h, r, rec)) {
          error = 1;
          return;
        }
        // Indexed by row, not by station: row 5 with station 12 puts 12 into
        // ChemicalRowStations[5].
        const size_t i = static_cast<size_t>(r);
        g_state.ChemicalRowCodes[i] = KeyOf(rec);
        const int16_t s = rec.Station();
        if (s >= 1 && s <= 48) {
          g_state.ChemicalRowStations[i] = s;
          g_state.ChemicalRowValues[i] = rec.StationValue();
        }
      }
      break;
    default:
      break;
  }
}

void UsageLogFile(int16_t operation, int32_t& row, int16_t& error, const std::string& month) {
  error = 0;
  if (operation == 5) {
    files::RecordFile f(UsageLogPath(month), 176);
    if (f.exists() && !f.Delete()) error = 1;
    return;
  }
  auto h = prodfiles::Open(UsageLogPath(month), 176);
  if (!h.ok()) {
    error = 1;
    return;
  }
  if (operation == 0) row = static_cast<int32_t>(prodfiles::Rows(h));
  if (operation == 1 && !prodfiles::ReadRow(h, row, g_state.UsageLogRow)) error = 1;
  if (operation == 2) {
    row = static_cast<int32_t>(prodfiles::Rows(h) + 1);
    const text::DateTime now = text::Now();
    // The stamp goes into the shared buffer itself: day 7 at 09:05 gives "070905".
    g_state.UsageLogRow.SetRaw(83, 6, TwoDigits(now.day) + TwoDigits(now.hour) + TwoDigits(now.minute));
    if (!prodfiles::WriteRow(h, row, g_state.UsageLogRow)) error = 1;
  }
}

}  // namespace ADCC
