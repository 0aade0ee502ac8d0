// dyelab-prepare --root R --catalog C: adds what the data root R lacks.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/prepare/prepare.h"

int main(int argc, char** argv) {
  std::string root, catalog;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    // An option that stands last without its value matches no branch here and ends in the usage
    // message.
    if (!std::strcmp(argv[i], "--root") && i + 1 < argc)
      root = argv[++i];
    else if (!std::strcmp(argv[i], "--catalog") && i + 1 < argc)
      catalog = argv[++i];
    else if (!std::strcmp(argv[i], "--quiet"))
      quiet = true;
    else {
      std::fprintf(stderr, "usage: dyelab-prepare --root <data root> --catalog <catalog folder> [--quiet]\n");
      return 2;
    }
  }
  // Code 2 stands for a wrong call, 1 for a root that could not be completed.
  if (root.empty() || catalog.empty()) {
    std::fprintf(stderr, "usage: dyelab-prepare --root <data root> --catalog <catalog folder> [--quiet]\n");
    return 2;
  }
  prepare::Result r;
  bool ok = prepare::Prepare(root, catalog, r);
  if (!quiet)
    for (const auto& a : r.added) std::printf("added %s\n", a.c_str());
  // Problems are printed even with --quiet and even when the run succeeded: a text that was cut,
  // for instance, is reported but does not make Prepare fail.
  for (const auto& p : r.problems) std::fprintf(stderr, "dyelab-prepare: %s\n", p.c_str());
  if (!ok) std::fprintf(stderr, "dyelab-prepare: the data root %s could not be completed\n", root.c_str());
  return ok ? 0 : 1;
}
