// dyelab-hueplot [--list]: shows the QC analysis export on an a*b* chart; --list prints one line
// per colour (L*, a*, b*, formula code, name) and ends.
#include <cstdio>
#include <cstring>

#include "platform/qtview/qtview.h"
#include "tools/hueplot/hueplot.h"

int main(int argc, char** argv) {
  std::vector<hueplot::Colour> colours;
  std::string why;
  const bool list = argc > 1 && std::strcmp(argv[1], "--list") == 0;
  const bool ok = hueplot::Read(colours, why);
  if (list) {
    if (!ok) {
      std::fprintf(stderr, "dyelab-hueplot: %s\n", why.c_str());
      return 1;
    }
    for (const auto& c : colours) std::printf("%s\n", hueplot::ListLine(c).c_str());
    return 0;
  }
  qtview::QtApp app(argc, argv);
  hueplot::Viewer viewer;
  if (!ok) forms::MsgBox(why, forms::vbExclamation, "hueplot");
  viewer.Show(colours);
  return app.Run();
}
