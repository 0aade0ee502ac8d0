// Stand-ins of ours for outside programs (the QC analysis's viewer, the spectrophotometer's
// reading program) in the program table: each lies beside the suite's programs and is named in
// the table unless an installation's own line names that program already.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/files/files.h"
#include "platform/text/text.h"
#include "tools/prepare/prepare.h"

namespace prepare {

bool NameStandIn(const fs::path& table, const char* program, std::initializer_list<StandInEntry> entries, const char* what,
                 std::vector<std::string>& added) {
  fs::path bin;
  if (const char* b = std::getenv("DYELAB_BIN"); b && *b) bin = b;
  std::error_code ec;
  if (bin.empty()) bin = fs::read_symlink("/proc/self/exe", ec).parent_path();
  const fs::path standIn = bin / program;
  if (!fs::exists(standIn, ec)) return true;
  std::string text;
  {
    std::ifstream in(table, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<bool> named(entries.size(), false);
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::string t = text::Trim(line);
    if (t.empty() || t[0] == '#') continue;
    const std::string name = text::UCase(t.substr(0, t.find_first_of(" \t")));
    size_t i = 0;
    for (const StandInEntry& e : entries) {
      if (name == text::UCase(e.name)) named[i] = true;
      ++i;
    }
  }
  std::string more;
  size_t i = 0;
  for (const StandInEntry& e : entries) {
    if (!named[i++]) more += std::string(e.name) + "\t" + standIn.string() + e.arguments + "\n";
  }
  if (more.empty()) return true;
  if (!text.empty() && text.back() != '\n') text += '\n';
  if (!files::ReplaceAtomic(table, text + more)) {
    StartDataFailure() = table.string() + ": the " + what + " cannot be named";
    return false;
  }
  added.push_back(table.string() + ": " + entries.begin()->name);
  return true;
}

bool AddHueplotStandIn(const fs::path& table, std::vector<std::string>& added) {
  return NameStandIn(table, "dyelab-hueplot", {{"hueplot", ""}}, "viewer stand-in", added);
}

}  // namespace prepare
