/*
 * Passes controller value coding and address texts on to the shared frame code, and gives access
 * to the stock-solution table one record at a time through a single shared buffer, g_state.
 */
#include "robot/plcne.h"

#include "common/controllerframe.h"
#include "common/plsdatfiles.h"
#include "platform/files/files.h"

namespace robot::plcne {

void ConvertValues(int16_t direction, int16_t count, std::span<int32_t> values, std::string& text, int16_t width) {
  if (count < 1 || count > 255) return;
  controllerframe::KPLCss(direction, count, values, "", text, width);
}

void RegisterAddress(int32_t n, std::string& text) { controllerframe::plcDDD(n, text); }
void BitAddress(int32_t n, std::string& text) { controllerframe::plcmmm(n, text); }

namespace {
State g_state;
}

State& G() { return g_state; }
void Reset() { g_state = State{}; }

bool StockSolutionFile(int16_t operation, int16_t& record) {
  files::RecordFile f(kStockSolutionFile, records::StockSolutionRecord::kLength);
  // Deleting comes first because Extend would otherwise refill the file beforehand.
  if (operation == 3) return f.Delete();
  const records::StockSolutionRecord blank;
  long before = 0;
  if (!plsdatfiles::Extend(f, 480, blank.data(), before)) return false;
  if (operation == 0) {
    // `before` is the count found before filling: 100 is answered as 480, 600 as 600.
    record = plsdatfiles::Clip16(before < 480 ? 480 : before);
    return true;
  }
  return plsdatfiles::ReadOrWrite(f, operation, record, g_state.StockSolution, blank.data());
}

}  // namespace robot::plcne
