// The recipe entry screen and another PC: the other PC's count of the selected month and the
// copy of this month's recipes into the same month's file on that PC, through its share
// "\\<name>\c\adcc\DAT3\G<yyyymm>.666". Copying goes one way and never shortens or rewrites
// what the other PC already holds.
#include "platform/files/files.h"
#include "production/newpp.h"
#include "production/recipes/input22.h"

namespace {

using text::Format;
using text::Trim;

// A host name: letters, digits, "-" and "." (no "..", no path separators).
bool HostName(const std::string& name) {
  if (name.empty() || name.size() > 63 || name.find("..") != std::string::npos || name.front() == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// The other PC's rows of its month file: -1 when the PC or its share cannot be reached. A
// missing file counts 0 and is not created.
long OtherRows(const std::string& path) {
  const files::Mapped m = files::MapPath(path);
  if (m.local.empty() || !m.reachable()) return -1;
  const long long len = files::FileLen(path);
  if (len < 0) return 0;
  return static_cast<long>(len / 932);
}

}  // namespace

std::string input22::OtherPcPath(const std::string& name, const std::string& month) {
  if (!HostName(name)) return "";
  return "\\\\" + name + "\\c\\adcc\\DAT3\\G" + month + ".666";
}

void input22::openmm() {
  int32_t n = 0;
  int16_t e = 0;
  newpp::RecipeMonthFile(0, n, e, SelectedMonthString, "");
  Label1[23].SetCaption(Format(n, "###0"));
  Text1[54].SetText("---");
  const std::string name = Trim(Text1[55].Text());
  if (name.empty()) return;
  const std::string path = OtherPcPath(name, SelectedMonthString);
  const long m = path.empty() ? -1 : OtherRows(path);
  Text1[54].SetText(Format(m < 0 ? 0 : m, "###0"));
  Text1[54].SetForeColor(11);
  Text1[54].SetBackColor(m < 0 ? 1 : 0);
  forms::DoEvents();
}

void input22::COPYSSS() {
  int32_t c = 0;
  int16_t e = 0;
  newpp::RecipeMonthFile(0, c, e, SelectedMonthString, "");
  Label1[23].SetCaption(Format(c, "###0"));
  const std::string name = Trim(Text1[55].Text());
  if (name.empty()) return;
  const std::string path = OtherPcPath(name, SelectedMonthString);
  // The other PC's real count, read now: what the box shows may be old or typed.
  const long m = path.empty() ? -1 : OtherRows(path);
  if (m >= 0 && c > 0 && m <= c) {
    long n = static_cast<long>(text::Val(Text1[54].Text()));
    // "---" or 0 stands for the other PC's own count; a typed number counts within it.
    if (n <= 0 || n > m) n = m;
    if (n <= c) {
      if (m == 0) {
        // An empty or missing file on the other PC takes this month's file whole.
        std::string bytes;
        if (files::ReadAll(newpp::RecipeMonthPath(SelectedMonthString), bytes)) files::ReplaceAtomic(path, bytes);
      } else {
        files::RecordFile other(path, 932);
        for (int32_t k = static_cast<int32_t>(n) + 1; k <= c; ++k) {
          int32_t row = k;
          newpp::RecipeMonthFile(1, row, e, SelectedMonthString, "");
          if (e) continue;
          auto& r = newpp::G().RecipeRow;
          r.SetRaw(918, 12, "");
          other.Write(k, r.data());
        }
      }
    }
  }
  openmm();
  forms::DoEvents();
}
