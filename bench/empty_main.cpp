// dyelab-bench-empty: the start limit of the start-up benchmarks. A Qt program that shows one
// empty window and ends as soon as it is shown, as the suite's programs do with
// DYELAB_EXIT_WHEN_SHOWN.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(640, 480);
  window.show();
  QTimer::singleShot(0, [] {
    std::fflush(nullptr);
    std::_Exit(0);
  });
  return app.exec();
}
