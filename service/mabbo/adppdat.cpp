#include "service/mabbo/adppdat.h"

#include "common/recio.h"

namespace adppdat {
namespace {

State g_state;

template <class R>
bool FileOp(const char* path, int16_t mode, int16_t& n, R& buf) {
  recio::Counted f = recio::OpenCounted(path, R::kLength, recio::Round::Nearest);
  if (f.count < 0) return false;
  const R zero{};
  if (f.count < 300) {
    if (!recio::Extend(f.path, R::kLength, 300, zero.data())) return false;
    f.count = 300;
  }
  if (mode == 0) {
    n = recio::Clip16(f.count);
    return true;
  }
  if (mode == 1) return n >= 1 && recio::ReadInto(f.path, n, buf, zero.data());
  if (mode == 2) return n >= 1 && recio::Write(f.path, R::kLength, n, buf.data(), zero.data());
  return true;
}

}  // namespace

State& G() { return g_state; }
void Reset() { g_state = State{}; }

bool ValveCalibrationFile(int16_t mode, int16_t& n) { return FileOp(kCalibrationPath, mode, n, g_state.Valve); }

bool NameTableFile(int16_t mode, int16_t& n) {
  if (mode == -9) return recio::Remove(std::string(kNameTablePath));
  return FileOp(kNameTablePath, mode, n, g_state.Name);
}

}  // namespace adppdat
