// The program table's entry for the QC analysis's outside viewer: "hueplot" runs our stand-in
// dyelab-hueplot, which lies beside the suite's programs. An installation's own line is kept.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/files/files.h"
#include "platform/text/text.h"
#include "tools/prepare/prepare.h"

namespace prepare {

bool AddHueplotStandIn(const fs::path& table, std::vector<std::string>& added) {
  fs::path bin;
  if (const char* b = std::getenv("DYELAB_BIN"); b && *b) bin = b;
  std::error_code ec;
  if (bin.empty()) bin = fs::read_symlink("/proc/self/exe", ec).parent_path();
  const fs::path standIn = bin / "dyelab-hueplot";
  if (!fs::exists(standIn, ec)) return true;
  std::string text;
  {
    std::ifstream in(table, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::string t = text::Trim(line);
    if (t.empty() || t[0] == '#') continue;
    if (text::UCase(t.substr(0, t.find_first_of(" \t"))) == "HUEPLOT") return true;
  }
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += "hueplot\t" + standIn.string() + "\n";
  if (!files::ReplaceAtomic(table, text)) {
    StartDataFailure() = table.string() + ": the viewer stand-in cannot be named";
    return false;
  }
  added.push_back(table.string() + ": hueplot");
  return true;
}

}  // namespace prepare
