#include "console/consoletables.h"

#include <fstream>

#include "platform/files/files.h"
#include "platform/text/text.h"

namespace consoletables {

namespace {
Tables& Storage() {
  static Tables t;
  return t;
}
}  // namespace

Tables& T() { return Storage(); }
void Reset() { Storage() = Tables{}; }

std::string DefaultOperatorPassword() {
  std::ifstream in(files::Root() / "config" / "console-password.txt");
  std::string line;
  if (in && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string v = text::Trim(line);
    if (!v.empty()) return v;
  }
  return kDefaultOperatorPassword;
}

}  // namespace consoletables
