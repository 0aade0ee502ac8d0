// The machine state a simulator keeps across its own restart (a controller restarted on the
// machine it left): one text, replaced whole through a scratch copy so that a simulator killed
// while it writes leaves the old state or the new one.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>

namespace controllersim {

// Writes `text` to `path` unless it equals what was saved last (`saved`), which it updates once
// the file holds it.
inline void SaveStateText(const std::string& path, const std::string& text, std::string& saved) {
  if (text == saved) return;
  const std::string tmp = path + ".new";
  {
    std::ofstream f(tmp, std::ios::trunc);
    f << text;
    if (!f.flush()) return;
  }
  if (std::rename(tmp.c_str(), path.c_str()) == 0) saved = text;
}

}  // namespace controllersim
