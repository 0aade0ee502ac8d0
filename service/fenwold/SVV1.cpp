#include "service/fenwold/SVV1.h"

#include "common/recio.h"

namespace SVV1 {
namespace {
State g_state;
}  // namespace

State& G() { return g_state; }
void Reset() { g_state = State{}; }

bool PresetFile(int16_t op, int16_t& n) {
  constexpr size_t kLen = CommandPresetRecord::kLength;
  recio::Counted f = recio::OpenCounted(kStorePath, kLen, recio::Round::Nearest);
  if (f.count < 0) return false;
  const long before = f.count;
  const CommandPresetRecord blank;
  if (f.count < 100 && !recio::Extend(f.path, kLen, 120, blank.data())) return false;
  switch (op) {
    case 0:
      n = recio::Clip16(before);
      return true;
    case 1:
      return n >= 1 && recio::ReadInto(f.path, n, g_state.Preset, blank.data());
    case 2:
      return n >= 1 && recio::Write(f.path, kLen, n, g_state.Preset.data(), blank.data());
    case 3:
      return recio::Remove(f.path);
    default:
      return true;
  }
}

}  // namespace SVV1
