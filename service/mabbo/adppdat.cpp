/*
 * Reads and writes two fixed-record files through one shared routine, each with its own buffer in
 * g_state. A read replaces that buffer, so a caller must finish with one record before fetching
 * the next.
 */
#include "service/mabbo/adppdat.h"

#include "platform/files/files.h"

namespace adppdat {
namespace {

State g_state;

template <class R>
bool FileOp(const char* path, int16_t mode, int16_t& n, R& buf) {
  files::RecordHandle f = files::RecordFile(path, R::kLength).Use(true, true);
  if (!f.ok()) return false;
  long count = f.Count();
  const R zero{};
  // The file is extended in whatever mode is asked, so even a plain read can change it.
  if (count < 300) {
    if (!f.ExtendTo(300, zero.data())) return false;
    count = 300;
  }
  if (mode == 0) {
    n = files::Clip16(count);
    return true;
  }
  if (mode == 1) return n >= 1 && files::ReadInto(f, n, buf, zero.data());
  if (mode == 2) return n >= 1 && f.Write(n, buf.data(), zero.data());
  return true;
}

}  // namespace

State& G() { return g_state; }
void Reset() { g_state = State{}; }

bool ValveCalibrationFile(int16_t mode, int16_t& n) { return FileOp(kCalibrationPath, mode, n, g_state.Valve); }

bool NameTableFile(int16_t mode, int16_t& n) {
  if (mode == -9) return files::DeleteFile(kNameTablePath);
  return FileOp(kNameTablePath, mode, n, g_state.Name);
}

}  // namespace adppdat
