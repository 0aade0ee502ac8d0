/*
 * Runs a forms program on simulated time, so timers and dialogs play out without waiting or a
 * window. Timers report their changes here and get a due time; Advance alternates posted events
 * with the earliest due tick until its target is reached, and DoEvents goes through the same loop.
 * Message boxes, input boxes and modal forms take the next queued answer or script. Handlers may
 * re-enter all of this, so state is updated before a callback is called.
 */
#include "platform/forms/headless.h"

#include <algorithm>
#include <cmath>

namespace forms {

namespace {

// Days since 1970-01-01 of a civil date, and back.
long long DaysFromCivil(int y, int m, int d) {
  // Years are counted from March, which puts the leap day last. For 1970-01-01, y becomes 1969,
  // era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}
void CivilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

int DefaultButton(int buttons) {
  static const int kButtons[6][3] = {{vbOK, vbOK, vbOK},          {vbOK, vbCancel, vbCancel},
                                     {vbAbort, vbRetry, vbIgnore}, {vbYes, vbNo, vbCancel},
                                     {vbYes, vbNo, vbNo},          {vbRetry, vbCancel, vbCancel}};
  // The low three bits choose the button set, bits 8 and 9 the default within it: 260 gives set 4
  // and position 1, so vbNo. Values outside the table fall back to the first entry.
  int set = buttons & 7;
  if (set > 5) set = 0;
  int which = (buttons >> 8) & 3;
  if (which > 2) which = 0;
  return kButtons[set][which];
}

}  // namespace

HeadlessApp::HeadlessApp(text::DateTime start) : base_(start) {
  previous_ = CurrentAppOrNull();
  SetApp(this);
  text::SetClock([this] { return Now(); });
}

HeadlessApp::~HeadlessApp() {
  // An app that has since taken over as current keeps its registration and clock.
  if (CurrentAppOrNull() == this) {
    text::ResetClock();
    SetApp(nullptr);
  }
}

text::DateTime HeadlessApp::Now() const {
  long long baseMs = ((DaysFromCivil(base_.year, base_.month, base_.day) * 24 + base_.hour) * 60 + base_.minute) * 60000LL +
                     base_.second * 1000LL + base_.millisecond;
  long long t = baseMs + static_cast<long long>(std::floor(nowMs_ - baseOffsetMs_));
  // Rounds down for times before 1970 too: t = -1 gives day -1 and rest 86399999, which is
  // 23:59:59.999.
  long long days = t >= 0 ? t / 86400000LL : -((-t + 86399999LL) / 86400000LL);
  long long rest = t - days * 86400000LL;
  text::DateTime r;
  CivilFromDays(days, r.year, r.month, r.day);
  r.hour = static_cast<int>(rest / 3600000);
  r.minute = static_cast<int>(rest / 60000 % 60);
  r.second = static_cast<int>(rest / 1000 % 60);
  r.millisecond = static_cast<int>(rest % 1000);
  return r;
}

void HeadlessApp::SetClock(const text::DateTime& t) {
  base_ = t;
  baseOffsetMs_ = nowMs_;
}

bool HeadlessApp::FireNextDue(double limit) {
  Timer* next = nullptr;
  for (Timer* t : timers_) {
    // A timer whose tick is still running is passed over, so a handler that calls Advance or
    // DoEvents does not re-enter itself.
    if (!t->Running() || t->InTick() || t->dueMs > limit) continue;
    if (!next || t->dueMs < next->dueMs || (t->dueMs == next->dueMs && t->seq < next->seq)) next = t;
  }
  if (!next) return false;
  nowMs_ = std::max(nowMs_, next->dueMs);
  // Set before the tick, so that a restart inside the handler keeps its own due time. Missed ticks
  // are not made up: due at 100 with interval 100 but fired at 350, it is next due at 450.
  next->dueMs = nowMs_ + next->Interval();
  next->Tick();
  // A tick that outlasted its interval (the clock moved inside it) falls due at once, once.
  if (std::find(timers_.begin(), timers_.end(), next) != timers_.end() && next->dueMs < nowMs_) next->dueMs = nowMs_;
  return true;
}

void HeadlessApp::Advance(double ms) {
  double target = nowMs_ + std::max(0.0, ms);
  while (!ended_) {
    RunPosted();
    if (ended_ || !FireNextDue(target)) break;
  }
  // A nested Advance may already have moved the clock past this target; it must not go back.
  nowMs_ = std::max(nowMs_, target);
  RunPosted();
}

void HeadlessApp::DoEvents() {
  Advance(doEventsStep_);
  if (ended_ && DispatchDepth() > 0) throw ProgramEnded{};
}

void HeadlessApp::Sleep(int ms) { nowMs_ += std::max(0, ms); }

int HeadlessApp::Run() {
  RunPosted();
  return exitCode_;
}

void HeadlessApp::AnswerNext(int button, double openMs) {
  answers_.push_back([this, button, openMs](const Message&) {
    if (openMs > 0) Advance(openMs);
    return button;
  });
}
void HeadlessApp::AnswerNextWith(std::function<int(const Message&)> f) { answers_.push_back(std::move(f)); }
void HeadlessApp::AnswerInputNext(std::string t) { inputAnswers_.push_back(std::move(t)); }
void HeadlessApp::OnNextModal(std::function<void(Form&)> script) { modalScripts_.push_back(std::move(script)); }

int HeadlessApp::ShowMessageBox(Message& m) {
  // An index, not a reference: the answer may let timers run that show further boxes, and the
  // growing vector would move its elements.
  size_t at = messages_.size();
  messages_.push_back(m);
  int r = DefaultButton(m.buttons);
  if (!answers_.empty()) {
    auto fn = std::move(answers_.front());
    // Removed before the call, so a box opened while this one is answered takes the next answer.
    answers_.pop_front();
    r = fn(m);
  }
  messages_[at].answer = r;
  m.answer = r;
  return r;
}

std::string HeadlessApp::ShowInputBox(std::string_view prompt, std::string_view, std::string_view deflt) {
  inputPrompts_.emplace_back(prompt);
  if (inputAnswers_.empty()) return std::string(deflt);
  std::string r = std::move(inputAnswers_.front());
  inputAnswers_.pop_front();
  return r;
}

void HeadlessApp::RunModal(Form& f) {
  modalsShown_.push_back(f.Name());
  if (modalScripts_.empty()) return;
  auto script = std::move(modalScripts_.front());
  modalScripts_.pop_front();
  script(f);
  RunPosted();
}

void HeadlessApp::TimerChanged(Timer& t) {
  auto it = std::find(timers_.begin(), timers_.end(), &t);
  if (t.Running()) {
    if (it == timers_.end()) timers_.push_back(&t);
    // Each change reported for a running timer restarts its full interval and puts it behind
    // others due at the same moment.
    t.seq = ++seq_;
    t.dueMs = nowMs_ + t.Interval();
  } else if (it != timers_.end()) {
    timers_.erase(it);
  }
}

void HeadlessApp::TimerDestroyed(Timer& t) { timers_.erase(std::remove(timers_.begin(), timers_.end(), &t), timers_.end()); }

std::vector<Timer*> HeadlessApp::RunningTimers() const {
  std::vector<Timer*> v;
  for (Timer* t : timers_)
    if (t->Running()) v.push_back(t);
  std::stable_sort(v.begin(), v.end(), [](Timer* a, Timer* b) { return a->dueMs < b->dueMs; });
  return v;
}

}  // namespace forms
