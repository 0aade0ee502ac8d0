// The paints a loop's DoEvents calls hold (see PaintHold), for the view's DoEvents.
#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace qtview::detail {

// The paints of a loop's DoEvents calls in quick succession. A loop that shows its progress
// every few records calls DoEvents thousands of times a second, and each call would paint the
// window anew (most of the loop's time, for a picture nobody can see between the screen's
// frames). A call that comes less than kLoopGapMs after the last one returned, and less than
// a frame after the paints were last let through, holds its window's requests to paint: they
// are answered at the end of the frame, by the first call after it or by a timer when the loop
// ended before it. A call after some work of its own (a caption set before a long step) paints
// at once. What the controls hold is set at once; only the painting waits.
class PaintHold : public QObject {
 public:
  static constexpr double kFrameMs = 20, kLoopGapMs = 2;
  explicit PaintHold(const QElapsedTimer& clock) : clock_(clock) {
    // Made before the application (as the view's other timers are); started only within it.
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Release(); });
  }
  // Whether this DoEvents call may paint (then the paints held so far are let through).
  bool Paints() {
    const double now = Now();
    if (now - returnedMs_ < kLoopGapMs && now - letMs_ < kFrameMs) return false;
    Release();
    return true;
  }
  // A DoEvents call returns.
  void Returned() { returnedMs_ = Now(); }
  // The paints asked for held while it lives (the events of one DoEvents call).
  class Held {
   public:
    explicit Held(PaintHold& h) : h_(h) {
      h_.holding_ = true;
      qApp->installEventFilter(&h_);
    }
    ~Held() {
      qApp->removeEventFilter(&h_);
      h_.holding_ = false;
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    PaintHold& h_;
  };
  bool eventFilter(QObject* o, QEvent* e) override {
    if (!holding_ || e->type() != QEvent::UpdateRequest || !o->isWidgetType()) return false;
    QPointer<QWidget> w(static_cast<QWidget*>(o));
    if (std::find(held_.begin(), held_.end(), w) == held_.end()) held_.push_back(w);
    if (!timer_.isActive()) timer_.start(static_cast<int>(kFrameMs));
    return true;
  }

 private:
  // The held paints done now, each window's at once (Qt asks once for a window until it has
  // painted, so a request held is the window's only one).
  void Release() {
    holding_ = false;
    timer_.stop();
    letMs_ = Now();
    std::vector<QPointer<QWidget>> held;
    held.swap(held_);
    for (const QPointer<QWidget>& w : held) {
      if (!w) continue;
      QEvent paint(QEvent::UpdateRequest);
      QCoreApplication::sendEvent(w, &paint);
    }
  }
  double Now() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e6; }
  const QElapsedTimer& clock_;
  bool holding_ = false;
  double letMs_ = -1e9, returnedMs_ = -1e9;
  std::vector<QPointer<QWidget>> held_;
  QTimer timer_;
};

}  // namespace qtview::detail
