// dyelab-shots: a PNG of every form of the built programs, shown offscreen on a fresh data
// root, into <root>/shots/<program>-<form>.png (and a form with status labels once more, each
// with its longest words, into <program>-<form>-longest-words.png); what the layout check finds
// is printed.
//
//   dyelab-shots --root <data root> --catalog <catalog folder> [program]
//
// The tool is built once per set of programs that link together (dyelab-shots,
// dyelab-shots-stations); a program that is not in the tool's set ends it with exit code 3.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/files/files.h"
#include "platform/qtview/qtview.h"
#include "tools/screens/screens.h"

int main(int argc, char** argv) {
  std::string root, catalog, program;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--root" && i + 1 < argc) root = argv[++i];
    else if (a == "--catalog" && i + 1 < argc) catalog = argv[++i];
    else if (!a.empty() && a[0] != '-') program = a;
  }
  if (root.empty() || catalog.empty()) {
    std::fprintf(stderr, "usage: dyelab-shots --root <data root> --catalog <catalog folder> [program]\n");
    return 2;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  screens::UseOffscreenScreen();
  qtview::QtApp app(argc, argv);
  namespace fs = std::filesystem;
  fs::path out = fs::path(root) / "shots";
  std::error_code made;
  if (!fs::create_directories(out, made) && made) {
    std::fprintf(stderr, "cannot make %s: %s\n", out.c_str(), made.message().c_str());
    return 1;
  }
  fs::path scratch = fs::temp_directory_path() / ("dyelab-shots-" + std::to_string(::getpid()));
  screens::RunOptions o;
  o.program = program;
  o.catalog = catalog;
  o.scratch = scratch;
  int shots = 0, unwritten = 0, problems = 0;
  o.each = [&](const screens::Program& p, const screens::Screen& s, forms::Form* f) {
    if (!f) {
      std::printf("%s %s: no window\n", p.name.c_str(), s.name.c_str());
      return;
    }
    fs::path png = out / (p.name + "-" + s.name + ".png");
    if (app.SavePng(*f, png.string())) ++shots;
    else {
      std::printf("%s: could not write %s\n", p.name.c_str(), png.c_str());
      ++unwritten;
    }
    for (const auto& line : screens::CheckForm(app, *f)) {
      std::printf("%s %s\n", p.name.c_str(), line.c_str());
      ++problems;
    }
    // A form with status labels once more, each label with its longest words.
    const fs::path words = out / (p.name + "-" + s.name + "-longest-words.png");
    for (const auto& line : screens::CheckStatusWords(app, *f, 1600, 900, [&] {
           if (app.SavePng(*f, words.string())) ++shots;
           else ++unwritten;
         })) {
      std::printf("%s %s\n", p.name.c_str(), line.c_str());
      ++problems;
    }
  };
  o.box = [](const std::string& p, const std::string& text) { std::printf("%s: message: %s\n", p.c_str(), text.c_str()); };
  bool known = screens::RunScreens(app, o);
  std::error_code ec;
  fs::remove_all(scratch, ec);
  if (!known) return 3;   // not a program of this tool's set (./dyelab shots asks the other)
  std::printf("%d pictures in %s, %d layout problems\n", shots, out.c_str(), problems);
  if (unwritten > 0) std::printf("%d pictures could not be written\n", unwritten);
  return unwritten > 0 ? 1 : 0;
}
