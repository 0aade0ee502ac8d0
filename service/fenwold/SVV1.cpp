/*
 * Keeps one shared preset record in memory and moves it to and from a store file, opening that
 * file afresh on each call.
 */
#include "service/fenwold/SVV1.h"

#include "platform/files/files.h"

namespace SVV1 {
namespace {
State g_state;
}  // namespace

State& G() { return g_state; }
void Reset() { g_state = State{}; }

bool PresetFile(int16_t op, int16_t& n) {
  constexpr size_t kLen = CommandPresetRecord::kLength;
  const files::RecordFile rf(kStorePath, kLen);
  files::RecordHandle f = rf.Use(true, true);
  if (!f.ok()) return false;
  const long before = f.Count();
  const CommandPresetRecord blank;
  if (before < 100 && !f.ExtendTo(120, blank.data())) return false;
  switch (op) {
    case 0:
      n = files::Clip16(before);
      return true;
    case 1:
      return n >= 1 && files::ReadInto(f, n, g_state.Preset, blank.data());
    case 2:
      return n >= 1 && f.Write(n, g_state.Preset.data(), blank.data());
    case 3:
      // The open handle is let go first, so the store is no longer held open here when its file is
      // deleted.
      f = files::RecordHandle();
      return rf.Delete();
    default:
      return true;
  }
}

}  // namespace SVV1
