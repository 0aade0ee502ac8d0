// The event loop's waits: WaitUntil, which sleeps on the open lines between its checks and runs
// the window events on their schedule, and the plain sleep that holds the screen. The paints a
// loop's DoEvents calls hold are waits.h's.
#include "platform/qtview/qtview.h"

#include <QThread>

#include <algorithm>
#include <functional>

#include "platform/qtview/internal.h"

namespace qtview {

using namespace forms;
using namespace detail;

void QtApp::Sleep(int ms) { QThread::msleep(static_cast<unsigned long>(std::max(0, ms))); }

bool QtApp::WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
  // Between its checks the loop sleeps on the outside input (the open serial lines). Bytes that
  // arrive end the sleep (a reply of known length: once it is whole), and the check runs at
  // once; the window events run every 40 milliseconds (soon enough for a person), whenever a
  // timer falls due or owes a tick, and when something was posted. A timer whose tick is
  // running (this wait may be inside it) is never due. Events whose 40 milliseconds end a
  // little before a timer falls due wait for it (up to 20 milliseconds), so that a program
  // waiting for its machine with a timer of 50 milliseconds wakes once for both, not twice.
  constexpr double kEventsEveryMs = 40;
  constexpr double kEventsWaitForTimerMs = 20;
  const double start = NowMs();
  double events = -kEventsEveryMs;  // when the events last ran
  bool sleeping = false;            // the last turn slept on the input
  // When the events run next, a timer falling due in `due` milliseconds from `now`.
  auto eventsAt = [&](double now, int due) {
    double at = events + kEventsEveryMs;
    if (due >= 0 && now + due > at && now + due <= at + kEventsWaitForTimerMs) at = now + due;
    return at;
  };
  while (!pred()) {
    if (ended_) return false;
    double now = NowMs();
    if (now - start >= timeoutMs) return false;
    int due = NextTimerDueMs();
    if (!sleeping || now >= eventsAt(now, due) || due == 0 || !posted_.empty()) {
      ++waitTurns_;
      DoEvents();
      now = events = NowMs();
      if (pred()) break;
      due = NextTimerDueMs();
    }
    double bound = std::min(eventsAt(now, due) - now, timeoutMs - (now - start));
    if (due >= 0) bound = std::min(bound, static_cast<double>(due));
    // A coarse timer may fire a little after it fell due (or one of no interval is always due):
    // look again within a quarter of a millisecond.
    sleeping = forms::WaitForInput(std::max(0.25, bound));
    // Only fake lines open, which have nothing to sleep on: a short nap, so that a reply that
    // completes is seen within a quarter of a millisecond. (With no line open at all the
    // waiter slept the whole bound: nothing could arrive.)
    if (!sleeping) QThread::usleep(250);
  }
  return true;
}

}  // namespace qtview
