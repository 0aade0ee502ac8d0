#include "console/consoletables.h"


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
  return files::ConfigLine("console-password.txt", kDefaultOperatorPassword);
}

}  // namespace consoletables
