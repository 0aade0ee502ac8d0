// dyelab-bench-empty: the start limit of the start-up benchmarks. A Qt program that shows one
// empty window and ends as soon as it is shown, as the suite's programs do with
// DYELAB_EXIT_WHEN_SHOWN. With --text the window holds one line of text in Qt's own font, as
// every window of the suite shows text: the first text laid out has Qt read the font
// configuration and the font list and open a face, which a window without any text never does.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(640, 480);
  std::unique_ptr<QLabel> text;
  if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
    text = std::make_unique<QLabel>("An empty window", &window);
    text->move(20, 20);
  }
  window.show();
  QTimer::singleShot(0, [] {
    std::fflush(nullptr);
    std::_Exit(0);
  });
  return app.exec();
}
