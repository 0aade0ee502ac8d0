// QtApp: runs the programs' forms in real windows with Qt Widgets.
//
// Each shown Form gets a window, each control a widget placed in twips (15 twips = 1 pixel), with
// its caption, colours, font, enabled/visible state. Clicks, keys and focus changes are fed back to
// the control model (Control::Click, Control::Key, Control::SetFocus), so a form behaves exactly as
// it does under HeadlessApp; the widgets only mirror the model. Timers run on Qt's event loop, a
// modal Show runs a nested QEventLoop, message boxes are QMessageBox.
//
//   int main(int argc, char** argv) {
//     qtview::QtApp app(argc, argv);   // becomes forms::app()
//     PP01 main;  main.Show();
//     return app.Run();                // until the last form unloads or EndProgram
//   }
//
// Its units (internal.h holds what they share):
//   qtview.cpp   the widgets (with the labels' readability band) and the view, QtApp::Impl,
//                which builds and updates them and feeds their events back; QtApp's view hooks
//   keys.cpp     Qt keys, modifiers and buttons as the programs' codes, for the view's key filter
//   fonts.cpp    kFontConfiguration, the fonts made, TextExtent and the kept extents
//   waits.cpp    the event loop's waits: WaitUntil and Sleep (waits.h: the paints a loop holds)
//   dialogs.cpp  message and input boxes
#pragma once
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/forms/forms.h"

class QWidget;

namespace qtview {

// The font configuration (fontconfig's XML) the programs run with: the system's font folders and
// caches, of whose faces only the packaged one and those the forms name are listed, the packaged
// face smoothed and not hinted, as the system's own rules for it have it,
// other faces slightly hinted, and the generic families led by the packaged face. The face's
// rules say "not hinted" with fontconfig's hinting flag, which Qt does not read (it reads only
// the hint style, slight by default, and then runs the auto-hinter on every glyph it measures);
// here its hint style is none as well.
extern const char* const kFontConfiguration;

class QtApp : public forms::App {
 public:
  QtApp(int& argc, char** argv);
  ~QtApp() override;

  void DoEvents() override;
  void Sleep(int ms) override;
  bool WaitUntil(const std::function<bool()>& pred, int timeoutMs) override;
  double NowMs() const override;
  int Run() override;
  int ScreenWidth() const override;
  int ScreenHeight() const override;
  using forms::App::TextExtent;
  forms::Extent TextExtent(std::string_view fontName, double points, bool bold, std::string_view text) const override;

  // The window of a shown form and the widget of a control (nullptr before the form was shown).
  QWidget* WindowOf(const forms::Form& f) const;
  QWidget* WidgetOf(const forms::Control& c) const;
  // Turns of the event loop the WaitUntil loops have run so far (a wait at rest sleeps rather
  // than spins; the tests count them).
  long WaitTurns() const { return waitTurns_; }
  // Renders the form's window into a PNG file.
  bool SavePng(const forms::Form& f, const std::string& path) const;

  void TimerChanged(forms::Timer& t) override;
  void TimerDestroyed(forms::Timer& t) override;
  void ViewFormShown(forms::Form& f) override;
  void ViewFormRaised(forms::Form& f) override;
  void ViewFormHidden(forms::Form& f) override;
  void ViewFormChanged(forms::Form& f) override;
  void ViewControlChanged(forms::Control& c, forms::Change what) override;
  void ViewFocusChanged(forms::Control* c) override;
  void ViewFormDestroyed(forms::Form& f) override;
  void ViewControlDestroyed(forms::Control& c) override;

  struct Impl;

 protected:
  void RunModal(forms::Form& f) override;
  int ShowMessageBox(forms::Message& m) override;
  std::string ShowInputBox(std::string_view prompt, std::string_view title, std::string_view deflt) override;
  void ViewEndProgram() override;
  void AfterOutermostDispatch() override { RunPosted(); }
  void LastFormUnloaded() override;

 private:
  forms::Extent Measure(std::string_view fontName, double points, bool bold, std::string_view text) const;
  // Milliseconds until the next running timer falls due; -1 when none runs.
  int NextTimerDueMs() const;
  friend struct Impl;
  std::unique_ptr<Impl> d_;
  long waitTurns_ = 0;
};

// Text extents kept from one start of a program to the next, in a file of their own, with the
// world they were measured in (the program's build, Qt, screen and faces): loaded only into the
// same world, and only from a whole file (false otherwise, adding nothing).
bool SaveExtents(const std::string& file, const std::string& world,
                 const std::unordered_map<std::string, forms::Extent>& extents);
bool LoadExtents(const std::string& file, const std::string& world,
                 std::unordered_map<std::string, forms::Extent>& extents);
// The world of this program's kept extents ("" while it keeps none: before the application is
// made, or under a font configuration not its own).
std::string KeptExtentsWorld();

}  // namespace qtview
