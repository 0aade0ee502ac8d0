// dyelab-bench-idle <interval ms>... [caret]: the limit of the benchmark of programs at rest. A
// Qt program that shows one window with one label and runs the given timers; every tick of any
// of them writes the label anew (a repaint of one label a tick). With "caret" a text box has the
// focus and blinks its caret, as in a program waiting for typing. Runs until it is stopped.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(640, 480);
  auto* layout = new QVBoxLayout(&window);
  auto* label = new QLabel("0", &window);
  layout->addWidget(label);
  bool caret = false;
  for (int i = 1; i < argc; ++i) caret = caret || std::string_view(argv[i]) == "caret";
  if (caret) layout->addWidget(new QLineEdit(&window));
  window.show();
  if (caret) {
    window.activateWindow();
    window.findChild<QLineEdit*>()->setFocus();
  }
  long long ticks = 0;
  std::vector<std::unique_ptr<QTimer>> timers;
  for (int i = 1; i < argc; ++i) {
    const int ms = std::atoi(argv[i]);
    if (ms <= 0) continue;
    auto t = std::make_unique<QTimer>();
    t->setTimerType(Qt::PreciseTimer);
    t->setInterval(ms);
    QObject::connect(t.get(), &QTimer::timeout, label, [&ticks, label] { label->setText(QString::number(++ticks)); });
    t->start();
    timers.push_back(std::move(t));
  }
  return app.exec();
}
