#include "common/recio.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/files/files.h"

namespace recio {

fs::path Open(const std::string& winPath) {
  fs::path p = files::Map(winPath);
  if (p.empty()) return {};
  std::error_code ec;
  if (!fs::is_directory(p.parent_path(), ec)) return {};
  if (!fs::exists(p, ec)) {
    std::ofstream f(p, std::ios::binary | std::ios::app);
    if (!f) return {};
  }
  return p;
}

long Count(const fs::path& p, size_t len, Round r) {
  std::error_code ec;
  auto size = fs::file_size(p, ec);
  if (ec) return -1;
  if (r == Round::Down) return static_cast<long>(size / len);
  return static_cast<long>(std::nearbyint(static_cast<double>(size) / static_cast<double>(len)));
}

bool Read(const fs::path& p, size_t len, long n, uint8_t* buf, const uint8_t* blank) {
  if (n < 1) return false;
  std::error_code ec;
  auto size = fs::file_size(p, ec);
  if (ec) return false;
  std::vector<uint8_t> tmp(len);
  if (blank) std::memcpy(tmp.data(), blank, len); else std::memset(tmp.data(), ' ', len);
  unsigned long long off = static_cast<unsigned long long>(n - 1) * len;
  if (off < size) {
    size_t avail = static_cast<size_t>(std::min<unsigned long long>(len, size - off));
    if (avail == len) {
      files::RecordFile f(p, len);
      if (!f.Read(n, tmp.data())) return false;
    } else {
      std::ifstream in(p, std::ios::binary);
      if (!in) return false;
      in.seekg(static_cast<std::streamoff>(off));
      in.read(reinterpret_cast<char*>(tmp.data()), static_cast<std::streamsize>(avail));
      if (!in) return false;
    }
  }
  std::memcpy(buf, tmp.data(), len);
  return true;
}

bool Write(const fs::path& p, size_t len, long n, const uint8_t* buf, const uint8_t* gap) {
  if (n < 1) return false;
  files::RecordFile f(p, len);
  return f.Write(n, buf, gap);
}

bool Extend(const fs::path& p, size_t len, long count, const uint8_t* blank) {
  files::RecordFile f(p, len);
  return f.ExtendTo(count, blank);
}

bool Remove(const fs::path& p) {
  std::error_code ec;
  return !p.empty() && fs::remove(p, ec) && !ec;
}

bool Remove(const std::string& winPath) { return Remove(files::Map(winPath)); }

Counted OpenCounted(const std::string& winPath, size_t len, Round r) {
  Counted f;
  f.path = Open(winPath);
  if (!f.path.empty()) f.count = Count(f.path, len, r);
  return f;
}

bool ExtendShort(const fs::path& p, size_t len, long& count, long below, long size, const uint8_t* fill) {
  if (count >= below) return true;
  if (!Extend(p, len, size, fill)) return false;
  count = size;
  return true;
}

}  // namespace recio
