/*
 * Fetches the configured code at every check and compares it with the typed text, both trimmed; a
 * blank setting matches nothing.
 */
#include "production/prodaccess.h"

#include "platform/files/files.h"
#include "platform/text/text.h"

namespace prodaccess {
std::string TechnicianCode() { return files::ConfigValue("lundr.txt", "TechnicianCode", "7316284059*"); }
bool IsTechnicianCode(const std::string& typed) {
  const std::string code = text::Trim(TechnicianCode());
  return !code.empty() && text::Trim(typed) == code;
}
}  // namespace prodaccess
