// Path mapping: any Windows path text, mapped under a fixed data root; nothing is written.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/files/files.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Under $TMPDIR, which ./dyelab fuzz points at a folder it removes afterwards.
  std::string dir = (std::filesystem::temp_directory_path() / "dyelab-fuzz-paths-XXXXXX").string();
  char* tmpl = dir.data();
  if (!mkdtemp(tmpl)) return 0;
  std::filesystem::path root(tmpl);
  std::filesystem::create_directories(root / "c" / "veskexe" / "dAT");
  std::filesystem::create_directories(root / "config");
  files::SetRoot(root);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path(reinterpret_cast<const char*>(data), size);
  if (path.find('\0') != std::string::npos) return 0;
  files::Mapped m = files::MapPath(path);
  if (!m.local.empty()) {
    (void)m.reachable();
    (void)files::WithinDataRoot(m.local);
  }
  (void)files::Exists(path);
  (void)files::FileLen(path);
  return 0;
}
