// HeadlessApp: the event loop for tests. No windows: a virtual clock that the test advances,
// timers fired in due order, modal forms and message boxes answered by what the test scripted,
// and a record of every message box and modal form shown.
//
//   forms::HeadlessApp app;                  // becomes forms::app() while it lives
//   MyForm f;  f.Show();
//   f.Text1[2].Type("12.5");  f.Text1[2].PressKey(forms::vbKeyReturn);
//   app.AnswerNext(forms::vbNo);             // the next message box answers No
//   app.OnNextModal([](forms::Form& dlg) { ...; dlg.Hide(); });
//   app.Advance(300);                        // 300 ms pass: due timers tick in order
//   EXPECT_EQ(app.messages().back().prompt, "...");
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/text/text.h"

namespace forms {

class HeadlessApp : public App {
 public:
  // The virtual clock starts at `start` (also what text::Now() and text::Timer() report).
  explicit HeadlessApp(text::DateTime start = text::DateTime{2024, 3, 15, 9, 0, 0, 0});
  ~HeadlessApp() override;

  // --- time ----------------------------------------------------------------
  // Lets ms pass: posted events run and due timers tick in order of their due time (ties in the
  // order the timers were started). Handlers may call DoEvents, WaitUntil or Advance again.
  void Advance(double ms);
  void SetClock(const text::DateTime& t);        // jumps the calendar clock (timers keep their due times)
  text::DateTime Now() const;
  double NowMs() const override { return nowMs_; }
  // Time a DoEvents() takes on the virtual clock (default 1 ms), so that polling loops end.
  void SetDoEventsStep(double ms) { doEventsStep_ = ms; }

  void DoEvents() override;
  void Sleep(int ms) override;                    // the clock moves; nothing runs
  int Run() override;                             // runs posted events; returns the exit code

  // --- screen --------------------------------------------------------------
  int ScreenWidth() const override { return screenW_; }
  int ScreenHeight() const override { return screenH_; }
  void SetScreenSize(int widthTwips, int heightTwips) { screenW_ = widthTwips; screenH_ = heightTwips; }

  // --- message boxes ---------------------------------------------------------
  // Answers for the next message boxes, in order. Without an answer a box returns its default
  // button (the first, or the one vbDefaultButton2/3 names).
  void AnswerNext(int button, double openMs = 0);    // openMs: the box stays open that long (timers run)
  void AnswerNextWith(std::function<int(const Message&)> f);
  const std::vector<Message>& messages() const { return messages_; }
  void ClearMessages() { messages_.clear(); }
  void AnswerInputNext(std::string text);            // for InputBox; none: its default text
  const std::vector<std::string>& inputPrompts() const { return inputPrompts_; }

  // --- modal forms -----------------------------------------------------------
  // Scripts for the next modal forms, in order: the script runs while the form is shown modal
  // (it may click, type, Advance); when it returns and the form is still shown, the form is hidden.
  // A modal form without a script is hidden at once.
  void OnNextModal(std::function<void(Form&)> script);
  const std::vector<std::string>& modalsShown() const { return modalsShown_; }

  void TimerChanged(Timer& t) override;
  void TimerDestroyed(Timer& t) override;
  // Timers that run now, by due time.
  std::vector<Timer*> RunningTimers() const;

 protected:
  void RunModal(Form& f) override;
  int ShowMessageBox(Message& m) override;
  std::string ShowInputBox(std::string_view prompt, std::string_view title, std::string_view deflt) override;
  void AfterOutermostDispatch() override { RunPosted(); }

 private:
  bool FireNextDue(double limit);
  text::DateTime base_;
  double baseOffsetMs_ = 0;   // calendar = base_ + nowMs_ - baseOffsetMs_
  double nowMs_ = 0;
  double doEventsStep_ = 1;
  int screenW_ = 1920 * kTwipsPerPixel, screenH_ = 1080 * kTwipsPerPixel;
  std::vector<Timer*> timers_;
  long long seq_ = 0;
  std::deque<std::function<int(const Message&)>> answers_;
  std::deque<std::string> inputAnswers_;
  std::deque<std::function<void(Form&)>> modalScripts_;
  std::vector<Message> messages_;
  std::vector<std::string> inputPrompts_;
  std::vector<std::string> modalsShown_;
  App* previous_ = nullptr;
};

}  // namespace forms
