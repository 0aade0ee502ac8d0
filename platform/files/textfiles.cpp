// Text files of lines (code page 950 on disk, UTF-8 in the program, CR LF ends) and the
// installation's settings in <root>/config/. Built on the whole-file operations (whole.cpp).

#include "platform/files/internal.h"
#include "platform/text/text.h"

namespace files {

using namespace detail;

// --- text files ---------------------------------------------------------------------------

bool ReadLines(std::string_view winPath, std::vector<std::string>& lines) {
  std::string bytes;
  // Emptied before the read, so a failed read leaves no lines from an earlier call.
  lines.clear();
  if (!ReadAll(winPath, bytes)) return false;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t eol = bytes.find('\n', pos);
    // A last line without an LF still counts, while an LF at the very end adds no empty line:
    // "a\r\nb" gives two lines, "a\r\n" one.
    size_t end = eol == std::string::npos ? bytes.size() : eol;
    size_t len = end - pos;
    if (len > 0 && bytes[pos + len - 1] == '\r') --len;
    lines.push_back(text::FromCp950(std::string_view(bytes).substr(pos, len)));
    if (eol == std::string::npos) break;
    pos = eol + 1;
  }
  return true;
}

bool WriteLines(std::string_view winPath, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& l : lines) {
    bytes += text::ToCp950(l);
    bytes += "\r\n";
  }
  return ReplaceAtomic(winPath, bytes);
}

bool WriteFixedLines(std::string_view winPath, const std::vector<std::string>& lines, size_t width) {
  std::string bytes;
  for (const auto& l : lines) {
    // The cut comes after the conversion because `width` counts bytes on disk, not UTF-8 bytes;
    // the resize then pads with spaces, so with width 10 each line takes 12 bytes, CR LF included.
    std::string b = text::CutCp950(text::ToCp950(l), width);
    b.resize(width, ' ');
    bytes += b;
    bytes += "\r\n";
  }
  return ReplaceAtomic(winPath, bytes);
}

namespace {
std::string TrimSetting(std::string_view v) {
  // When there are only blanks both searches give npos, so `a` is tested before the length is
  // worked out.
  size_t a = v.find_first_not_of(" \t\r"), b = v.find_last_not_of(" \t\r");
  return a == std::string_view::npos ? std::string() : std::string(v.substr(a, b - a + 1));
}
}  // namespace

// The first line with the name decides: if its value is blank the fallback is returned, and later
// lines of that name are not looked at. Names must match in letter case.
std::string ConfigValue(std::string_view file, std::string_view name, std::string_view fallback) {
  std::string bytes;
  fs::path p = Root() / "config" / std::string(file);
  if (!ReadFileBytes(p, bytes)) return std::string(fallback);
  std::string_view all(bytes);
  while (!all.empty()) {
    size_t nl = all.find('\n');
    std::string_view line = all.substr(0, nl);
    // Moved on before the line is judged, so that each `continue` below goes to the next line.
    all = nl == std::string_view::npos ? std::string_view() : all.substr(nl + 1);
    if (line.empty() || line[0] == '#') continue;
    // Only the first tab divides name from value; "size\t 8\t9 \r" gives "8\t9" for size.
    size_t tab = line.find('\t');
    if (tab == std::string_view::npos || TrimSetting(line.substr(0, tab)) != name) continue;
    std::string v = TrimSetting(line.substr(tab + 1));
    return v.empty() ? std::string(fallback) : v;
  }
  return std::string(fallback);
}

// Only the first line counts, even one starting with '#'; if it is blank the fallback is returned,
// whatever follows.
std::string ConfigLine(std::string_view file, std::string_view fallback) {
  std::string bytes;
  if (!ReadFileBytes(Root() / "config" / std::string(file), bytes)) return std::string(fallback);
  std::string v = TrimSetting(std::string_view(bytes).substr(0, bytes.find('\n')));
  return v.empty() ? std::string(fallback) : v;
}

}  // namespace files
