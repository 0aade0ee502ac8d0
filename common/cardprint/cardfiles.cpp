#include "common/cardprint/cardfiles.h"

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

bool PrintLayoutFile(int16_t mode, int16_t& record, const std::string& name) {
  return plsdatfiles::PrintLayoutFile(mode, record, name, g_state.Layout);
}

}  // namespace plsdat
}  // namespace cardprint
