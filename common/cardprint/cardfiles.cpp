/*
 * Holds the card window's record buffers in one module-wide State and passes them to the
 * plsdatfiles procedures, which fill or save them. A read therefore replaces what the previous one
 * left in G(). ReadHistoryRun goes past these buffers: it reads a stretch of all three history
 * files into a HistoryRun of the caller's.
 */
#include "common/cardprint/cardfiles.h"

#include <algorithm>
#include <cstring>

#include "platform/files/files.h"

namespace cardprint {
namespace plsdat {
namespace {

State g_state;

}  // namespace

State& G() { return g_state; }
void Reset() { g_state = State{}; }

std::string HistoryPath(const std::string& letter, const std::string& name) {
  return plsdatfiles::HistoryPath(letter, name);
}

void DispenseHistoryFile(int16_t mode, int32_t& record, const std::string& name) {
  plsdatfiles::DispenseHistoryFile(mode, record, name, g_state.History, g_state.Amounts, g_state.Weights);
}

bool ReadHistoryRun(const std::string& name, int32_t first, int32_t last, HistoryRun& run) {
  // Emptied first, so that each false return below leaves a run whose Holds finds nothing.
  run = HistoryRun{};
  if (first < 1 || last < first) return false;
  using A = records::DispenseHistoryRecord;
  using B = records::DispenseHistoryAmountsRecord;
  using C = records::DispenseHistoryWeightsRecord;
  const files::RecordFile fa(HistoryPath("A", name), A::kLength), fb(HistoryPath("b", name), B::kLength),
      fc(HistoryPath("c", name), C::kLength);
  const files::RecordHandle ha = fa.Use(), hb = fb.Use(), hc = fc.Use();
  if (!ha.ok() || !hb.ok() || !hc.ok()) return false;
  // The A file makes the count, in whole records, as for a read of one record.
  const long n = ha.Count();
  if (n < 0) return false;
  // Records 95 to 160 asked of a set of 100 give min(160, 100) - 95 + 1 = 6. A first record past
  // the end gives 0 or less and is refused.
  const long count = std::min<long>(last, n) - first + 1;
  if (count < 1) return false;
  std::string a, b, c;
  // Only the A data must come back at its full length; b and c may be shorter, and the loop copies
  // just the whole records they hold.
  if (!ha.ReadRange(first, count, a) || a.size() != static_cast<size_t>(count) * A::kLength) return false;
  if (!hb.ReadRange(first, count, b) || !hc.ReadRange(first, count, c)) return false;
  HistoryRun got;
  got.name = name;
  got.first = first;
  got.count = static_cast<int32_t>(count);
  got.history.resize(static_cast<size_t>(count));
  got.amounts.resize(static_cast<size_t>(count));
  got.weights.resize(static_cast<size_t>(count));
  for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
    std::memcpy(got.history[i].data(), a.data() + i * A::kLength, A::kLength);
    // A companion's records past its end stay the zero records they were made as.
    if ((i + 1) * B::kLength <= b.size()) std::memcpy(got.amounts[i].data(), b.data() + i * B::kLength, B::kLength);
    if ((i + 1) * C::kLength <= c.size()) std::memcpy(got.weights[i].data(), c.data() + i * C::kLength, C::kLength);
  }
  run = std::move(got);
  return true;
}

bool PrintLayoutFile(int16_t mode, int16_t& record, const std::string& name) {
  return plsdatfiles::PrintLayoutFile(mode, record, name, g_state.Layout);
}

}  // namespace plsdat
}  // namespace cardprint
