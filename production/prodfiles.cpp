/*
 * Tries the file as it stands first; only when that fails does it make the folder before the last
 * backslash, then asks for the handle either way.
 */
#include "production/prodfiles.h"

namespace prodfiles {

files::RecordHandle Open(const std::string& winPath, size_t length) {
  files::RecordFile f(winPath, length);
  if (!f.Open()) {
    const size_t cut = winPath.find_last_of('\\');
    if (cut != std::string::npos) files::MkDir(winPath.substr(0, cut));
  }
  return f.Use(true, true, true);
}

long Rows(const files::RecordHandle& h) { return h.Count(); }

}  // namespace prodfiles
