/*
 * Runs the program's windows without drawing them: forms and controls keep their state, turn keys,
 * clicks and focus moves into handler calls, and tell an attached view what changed. Input enters
 * at a control's methods, is checked by AcceptsInput, may move the focus, and reaches handlers
 * through Raise and App::Dispatch; built-in editing runs around the handlers, and the setters
 * report back through Notify. The current App in g_app holds focus, the active form, the modal
 * stack and posted work, and the list in AllForms lets it reach the forms there are. A form is
 * loaded before it is shown, and its arrangement stays pending until a size is needed or the
 * window appears. Ending the program is an exception that unwinds to the outermost dispatch.
 */
#include "platform/forms/forms.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "platform/forms/headless.h"
#include "platform/print/canvas.h"
#include "platform/text/text.h"

namespace forms {

namespace {

// Not owned: it points to g_default or to an App given to SetApp, and App's destructor clears it
// when that same App goes away.
App* g_app = nullptr;
std::unique_ptr<App> g_default;
// Forms in the order they were made. The constructor adds and the destructor removes, so code that
// runs handlers while walking it must walk a copy.
std::vector<Form*>& AllForms() {
  static std::vector<Form*> v;
  return v;
}

// --- UTF-8 by characters ---------------------------------------------------
bool IsCont(unsigned char c) { return (c & 0xC0) == 0x80; }
// Counts the bytes that start a character, so a two-byte "é" counts once.
int CharCount(std::string_view s) {
  int n = 0;
  for (unsigned char c : s)
    if (!IsCont(c)) ++n;
  return n;
}
// Byte offset of character i (clamped to the end).
size_t ByteOf(std::string_view s, int i) {
  size_t b = 0;
  int n = 0;
  // Looks for the start byte of character i. In "aéb" with i = 2, the starts at bytes 0 and 1
  // raise n to 2, byte 2 continues the "é", and byte 3 is returned. A negative i matches no count
  // and gives the end.
  while (b < s.size()) {
    if (!IsCont(static_cast<unsigned char>(s[b]))) {
      if (n == i) return b;
      ++n;
    }
    ++b;
  }
  return s.size();
}
// Start and length are in characters; len must not be negative, or the end would come before the
// start.
std::string CharsAt(std::string_view s, int start, int len) {
  size_t b = ByteOf(s, start), e = ByteOf(s, start + len);
  return std::string(s.substr(b, e - b));
}
// First UTF-8 character of s and its length in bytes.
size_t CharLen(std::string_view s) {
  if (s.empty()) return 0;
  // A text that is not empty gives at least 1, even when it begins with a stray continuation byte,
  // so loops that strip one character at a time come to an end.
  size_t n = 1;
  while (n < s.size() && IsCont(static_cast<unsigned char>(s[n]))) ++n;
  return n;
}

// The key code and shift state that type the character c (ASCII).
void KeyOfChar(char c, int& code, int& shift) {
  shift = 0;
  // Both cases of a letter share one key and differ by the shift state: 'b' and 'B' are both
  // vbKeyA + 1. A character without a key here gets code 0, which skips the KeyDown default in Key
  // but still lets the character be typed.
  if (c >= 'a' && c <= 'z') code = vbKeyA + (c - 'a');
  else if (c >= 'A' && c <= 'Z') { code = vbKeyA + (c - 'A'); shift = vbShiftMask; }
  else if (c >= '0' && c <= '9') code = vbKey0 + (c - '0');
  else if (c == ' ') code = vbKeySpace;
  else if (c == '\r' || c == '\n') code = vbKeyReturn;
  else if (c == '\b') code = vbKeyBack;
  else if (c == '.') code = 190;
  else if (c == '-') code = 189;
  else if (c == '*') { code = vbKeyMultiply; }
  else code = 0;
}

// Calls a handler through the App when it is set.
template <class F, class... A>
void Raise(const F& handler, A&&... args) {
  if (!handler) return;
  F copy = handler;  // the handler may replace itself
  // The arguments go in as lvalues, so a handler taking int& changes the caller's own variable.
  // Key relies on this to learn that a handler set the key to 0.
  app().Dispatch([&] { copy(args...); });
}

}  // namespace

// ===========================================================================
// App access

App& app() {
  // Made on first need, so a program or test without a window can use forms at once. The
  // assignment may destroy an earlier default App after the new one took over, which is why ~App
  // compares before it clears g_app.
  if (!g_app) {
    g_default = std::make_unique<HeadlessApp>();  // makes itself the App
  }
  return *g_app;
}

void SetApp(App* a) {
  g_app = a;
  // A document that did not reach the printer is shown to the operator by the program's app.
  print::SetPrinterFailureHandler([](const std::string& message) {
    // Looks up g_app when the failure comes instead of keeping `a`, which may have been destroyed
    // by then; with no App the message is dropped.
    if (g_app) g_app->MsgBox(message, vbExclamation);
  });
}

// Unlike app(), this makes no App.
App* CurrentAppOrNull() { return g_app; }

namespace {
std::atomic<InputWaiter> g_inputWaiter{nullptr};
}
void SetInputWaiter(InputWaiter w) { g_inputWaiter.store(w); }
bool WaitForInput(double maxMs) {
  // Read once into a local, so a waiter removed by another thread between the test and the call
  // cannot leave a null call.
  InputWaiter w = g_inputWaiter.load();
  if (w) return w(maxMs);
  SleepFor(maxMs);
  return true;
}
void SleepFor(double ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
}

int MsgBox(std::string_view prompt, int buttons, std::string_view title) { return app().MsgBox(prompt, buttons, title); }
std::string InputBox(std::string_view prompt, std::string_view title, std::string_view deflt) {
  return app().InputBox(prompt, title, deflt);
}
void EndProgram(int code) { app().EndProgram(code); }

// ===========================================================================
// Control

Control::Control(Form* form, std::string name, Kind kind) : form_(form), name_(std::move(name)), kind_(kind) {
  // The message uses name_ because the parameter has been moved from. The form must be there from
  // here to the destructor, which unregisters from it.
  if (!form_) throw std::invalid_argument("control without a form: " + name_);
  form_->Register(this);
}

Control::~Control() {
  // The App forgets its focus pointers to this control before the form drops it; g_app is used
  // directly so that destruction never creates an App.
  if (g_app) g_app->ControlDestroyed(this);
  form_->Unregister(this);
}

std::string Control::FullName() const {
  // A control array's element 2 of "cmd" reads "cmd(2)"; a negative index means the control is in
  // no array.
  return index_ >= 0 ? name_ + "(" + std::to_string(index_) + ")" : name_;
}

void Control::Notify(Change what) {
  // Without a view this does nothing, so setters work before a window exists.
  if (g_app && view) g_app->ViewControlChanged(*this, what);
}

// The pending arrangement is settled first so that it cannot override the value given here.
// placed_ then keeps PlaceFreeControls from moving the control.
void Control::SetLeft(int v) { form_->ArrangeIfPending(); left_ = v; placed_ = true; Notify(Change::Geometry); }
void Control::SetTop(int v) { form_->ArrangeIfPending(); top_ = v; placed_ = true; Notify(Change::Geometry); }
void Control::SetWidth(int v) {
  form_->ArrangeIfPending();
  // A size alone does not set placed_, so the control can still be given a place, and be enlarged
  // for its text, by PlaceFreeControls.
  width_ = std::max(0, v);
  if (kind_ == Kind::PictureBox) static_cast<PictureBox*>(this)->canvas.SetDeviceSize(width_, height_);
  Notify(Change::Geometry);
}
void Control::SetHeight(int v) {
  form_->ArrangeIfPending();
  height_ = std::max(0, v);
  if (kind_ == Kind::PictureBox) static_cast<PictureBox*>(this)->canvas.SetDeviceSize(width_, height_);
  Notify(Change::Geometry);
}
void Control::Move(int left, int top, int width, int height) {
  // A whole place and size does not depend on the arrangement: it is set after it, as the
  // form's own are (a picture's drawing area takes its size at once).
  if (width >= 0 && height >= 0 && form_->DeferWhilePending([=, this] { Move(left, top, width, height); })) {
    if (kind_ == Kind::PictureBox) static_cast<PictureBox*>(this)->canvas.SetDeviceSize(width, height);
    return;
  }
  // A move with a negative width or height keeps the size the control has, which the arrangement
  // may still settle, so it cannot be put off and the arrangement is done now.
  form_->ArrangeIfPending();
  left_ = left;
  top_ = top;
  placed_ = true;
  if (width >= 0) width_ = width;
  if (height >= 0) height_ = height;
  if (kind_ == Kind::PictureBox) static_cast<PictureBox*>(this)->canvas.SetDeviceSize(width_, height_);
  Notify(Change::Geometry);
}
void Control::SetContainer(Control* frame) { container_ = frame; Notify(Change::Geometry); }

void Control::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  Notify(Change::Enabled);
  // Timer::Running depends on enabled_, so the App has to start or stop the timer with it.
  if (kind_ == Kind::Timer) app().TimerChanged(static_cast<Timer&>(*this));
}
void Control::SetVisible(bool on) {
  if (visible_ == on) return;
  visible_ = on;
  Notify(Change::Visible);
}
// A setting given again as it stands tells no view: a timer that sets a panel's state every
// tick costs nothing while the state holds.
void Control::SetBackColor(Color c) {
  // The first setting counts even when it equals the default colour, because backSet_ records that
  // the form chose it.
  if (backSet_ && back_ == c) return;
  back_ = c;
  backSet_ = true;
  Notify(Change::Colors);
}
void Control::SetForeColor(Color c) {
  if (foreSet_ && fore_ == c) return;
  fore_ = c;
  foreSet_ = true;
  Notify(Change::Colors);
}
void Control::SetFontName(std::string_view n) {
  if (fontName_ == n) return;
  fontName_ = std::string(n);
  Notify(Change::Font);
}
void Control::SetFontSize(double p) {
  if (fontSize_ == p) return;
  fontSize_ = p;
  Notify(Change::Font);
}
void Control::SetFontBold(bool on) {
  if (fontBold_ == on) return;
  fontBold_ = on;
  Notify(Change::Font);
}

bool Control::CanFocus() const {
  if (!TakesFocus() || !enabled_ || !visible_) return false;
  // One hidden or disabled frame anywhere up the chain is enough to refuse the focus, as is the
  // form itself.
  for (Control* c = container_; c; c = c->container_)
    if (!c->visible_ || !c->enabled_) return false;
  return form_->visible_ && form_->enabled_;
}

bool Control::SetFocus() {
  // True means the request was made, not that the control ended up with the focus: the handlers
  // run on the way may move it elsewhere.
  if (!CanFocus()) return false;
  App& a = app();
  if (a.ActiveForm() != form_) a.Activate(*form_, this);
  else a.SetFocusTo(this);
  return true;
}

bool Control::HasFocus() const { return g_app && g_app->Focused() == this; }

// The gate for input events. Unlike CanFocus it holds for controls that take no focus, and it also
// refuses a form that stands behind another modal one.
bool Control::AcceptsInput() const {
  if (!g_app || g_app->Ended()) return false;
  if (!enabled_ || !visible_) return false;
  for (Control* c = container_; c; c = c->container_)
    if (!c->visible_ || !c->enabled_) return false;
  if (!form_->visible_ || !form_->enabled_) return false;
  Form* top = g_app->TopModal();
  return !top || top == form_;
}

// Stored handlers take the array index first, as those of a control array do; these setters wrap a
// handler that does not want it.
void Control::OnClick(std::function<void()> f) { own_.click = [f](int) { f(); }; }
void Control::OnDblClick(std::function<void()> f) { own_.dblClick = [f](int) { f(); }; }
void Control::OnGotFocus(std::function<void()> f) { own_.gotFocus = [f](int) { f(); }; }
void Control::OnLostFocus(std::function<void()> f) { own_.lostFocus = [f](int) { f(); }; }
void Control::OnChange(std::function<void()> f) { own_.change = [f](int) { f(); }; }
void Control::OnKeyPress(std::function<void(int&)> f) { own_.keyPress = [f](int, int& k) { f(k); }; }
void Control::OnKeyDown(std::function<void(int&, int)> f) { own_.keyDown = [f](int, int& k, int s) { f(k, s); }; }
void Control::OnKeyUp(std::function<void(int&, int)> f) { own_.keyUp = [f](int, int& k, int s) { f(k, s); }; }
void Control::OnMouseDown(std::function<void(int, int, double, double)> f) {
  own_.mouseDown = [f](int, int b, int s, double x, double y) { f(b, s, x, y); };
}
void Control::OnMouseUp(std::function<void(int, int, double, double)> f) {
  own_.mouseUp = [f](int, int b, int s, double x, double y) { f(b, s, x, y); };
}
void Control::OnMouseMove(std::function<void(int, int, double, double)> f) {
  own_.mouseMove = [f](int, int b, int s, double x, double y) { f(b, s, x, y); };
}

void Control::RaiseClick() { Raise(H(&Handlers::click), index_); }
void Control::RaiseChange() { Raise(H(&Handlers::change), index_); }

void Control::Click() {
  if (!AcceptsInput()) return;
  // The focus moves before the click, so the LostFocus handler of the control left behind has run
  // when this Click handler starts.
  if (TakesFocus() && !HasFocus()) {
    SetFocus();
    if (!AcceptsInput()) return;  // a LostFocus handler may have disabled it
  }
  RaiseClick();
}

void Control::DblClick() {
  if (!AcceptsInput()) return;
  Raise(H(&Handlers::dblClick), index_);
}

void Control::Key(int keyCode, int shift, int ch) {
  if (!AcceptsInput()) return;
  if (TakesFocus() && !HasFocus()) {
    SetFocus();
    if (!AcceptsInput()) return;
  }
  // Tab moves the focus and raises no key events; a control that is alone in the tab order keeps
  // the focus.
  if (keyCode == vbKeyTab) {
    Control* next = form_->NextInTabOrder(this, (shift & vbShiftMask) != 0);
    if (next) next->SetFocus();
    return;
  }
  // The handler gets a copy. Setting it to 0 stops only DefaultKeyDown; the character in ch is
  // still offered to KeyPress.
  int code = keyCode;
  Raise(H(&Handlers::keyDown), index_, code, shift);
  if (code != 0) DefaultKeyDown(code, shift);
  if (ch != 0) {
    // Comes before the KeyPress handler, so that handler already sees the character that
    // overtyping is going to replace as the selection.
    BeforeKeyPress();
    // A handler can swap the character or drop it: 97 changed to 65 types "A" for "a", and 0 types
    // nothing.
    int k = ch;
    Raise(H(&Handlers::keyPress), index_, k);
    if (k != 0) DefaultKeyPress(k);
  }
  // KeyUp reports the key that was really pressed, whatever the earlier handlers did to their
  // copies.
  int up = keyCode;
  Raise(H(&Handlers::keyUp), index_, up, shift);
}

void Control::PressKey(int keyCode, int shift) {
  int ch = 0;
  switch (keyCode) {
    case vbKeyReturn: ch = 13; break;
    case vbKeyBack: ch = 8; break;
    case vbKeyEscape: ch = 27; break;
    case vbKeySpace: ch = 32; break;
    default:
      // Letter key codes equal the capitals, so 65 gives 97 ("a") without Shift and 65 with it. A
      // digit with Shift, or a key not listed, leaves ch at 0 and raises no KeyPress.
      if (keyCode >= vbKeyA && keyCode <= vbKeyZ) ch = (shift & vbShiftMask) ? keyCode : keyCode + 32;
      else if (keyCode >= vbKey0 && keyCode <= vbKey9 && !(shift & vbShiftMask)) ch = keyCode;
      else if (keyCode >= vbKeyNumpad0 && keyCode <= vbKeyNumpad9) ch = '0' + (keyCode - vbKeyNumpad0);
      else if (keyCode == vbKeyDecimal || keyCode == 190) ch = '.';
      else if (keyCode == vbKeySubtract || keyCode == 189) ch = '-';
      break;
  }
  Key(keyCode, shift, ch);
}

void Control::Type(std::string_view s) {
  while (!s.empty()) {
    size_t n = CharLen(s);
    std::string_view c = s.substr(0, n);
    s.remove_prefix(n);
    if (n == 1) {
      int code = 0, shift = 0;
      KeyOfChar(c[0], code, shift);
      // A line feed is typed as Return. The cast keeps a lone byte above 127 from becoming a
      // negative code.
      int ch = (c[0] == '\n') ? 13 : static_cast<unsigned char>(c[0]);
      Key(code, shift, ch);
    } else {
      Key(229, 0, text::Asc(c));  // a character from the input method
    }
  }
}

void Control::MouseDown(int button, double x, double y, int shift) {
  if (!AcceptsInput()) return;
  // Only pressing a button moves the focus; releasing it and moving the mouse do not.
  if (TakesFocus() && !HasFocus()) SetFocus();
  Raise(H(&Handlers::mouseDown), index_, button, shift, x, y);
}
void Control::MouseUp(int button, double x, double y, int shift) {
  if (!AcceptsInput()) return;
  Raise(H(&Handlers::mouseUp), index_, button, shift, x, y);
}
void Control::MouseMove(int button, double x, double y, int shift) {
  if (!AcceptsInput()) return;
  Raise(H(&Handlers::mouseMove), index_, button, shift, x, y);
}

// ===========================================================================
// Kinds

Label::Label(Form* f, std::string name) : Control(f, std::move(name), Kind::Label) { SetDefaultSize(1100, 300); }
void Label::SetCaption(std::string_view s) {
  if (caption_ == s) return;
  caption_ = std::string(s);
  Notify(Change::Caption);
}
void Label::SetAlignment(int a) {
  if (alignment_ == a) return;
  alignment_ = a;
  Notify(Change::Style);
}
void Label::SetBorderStyle(int b) {
  if (border_ == b) return;
  border_ = b;
  Notify(Change::Style);
}
void Label::SetBackStyle(int b) {
  if (backStyle_ == b) return;
  backStyle_ = b;
  Notify(Change::Colors);
}
void Label::SetWordWrap(bool on) {
  if (wordWrap_ == on) return;
  wordWrap_ = on;
  Notify(Change::Style);
}

TextBox::TextBox(Form* f, std::string name) : Control(f, std::move(name), Kind::TextBox) {
  SetDefaultSize(1100, 300);
  // Written straight to the field so that backSet_ stays false: white is the kind's default, not a
  // colour the form set.
  back_ = RGB(255, 255, 255);
}

void TextBox::SetText(std::string_view s) {
  bool changed = text_ != s;
  text_ = std::string(s);
  // The old selection may lie beyond the new text, so it is reset before anyone is told. The view
  // hears of it even for an equal text, but Change is raised only for a different one.
  selStart_ = 0;
  selLength_ = 0;
  Notify(Change::Text);
  if (changed) RaiseChange();
}
void TextBox::SetPasswordChar(std::string_view c) { passwordChar_ = std::string(c); Notify(Change::Style); }
void TextBox::SetSelStart(int v) {
  // Positions count characters, not bytes. Setting the start also drops the selection.
  selStart_ = std::clamp(v, 0, CharCount(text_));
  selLength_ = 0;
  Notify(Change::Selection);
}
void TextBox::SetSelLength(int v) {
  // With "abcde" and the start at 3, a length of 9 becomes 2. The upper bound cannot be negative
  // because the start is kept within the text.
  selLength_ = std::clamp(v, 0, CharCount(text_) - selStart_);
  Notify(Change::Selection);
}
std::string TextBox::SelText() const { return CharsAt(text_, selStart_, selLength_); }
void TextBox::SetSelText(std::string_view s) { Replace(selStart_, selLength_, s); }

// The one place where edits change the text; it checks neither locked_ nor maxLength_, which is
// left to the key handling. In "abcd", replacing 2 characters from 1 by "X" gives "aXd" with the
// caret at 2.
void TextBox::Replace(int start, int len, std::string_view with) {
  size_t b = ByteOf(text_, start), e = ByteOf(text_, start + len);
  std::string next = text_.substr(0, b) + std::string(with) + text_.substr(e);
  bool changed = next != text_;
  text_ = std::move(next);
  selStart_ = start + CharCount(with);
  selLength_ = 0;
  Notify(Change::Text);
  if (changed) RaiseChange();
}

void TextBox::BeforeKeyPress() {
  if (!overtype_) return;
  // Selects the character after the caret so that typing replaces it; at the end of the text
  // nothing is selected and the typed character is appended.
  selLength_ = selStart_ < CharCount(text_) ? 1 : 0;
  Notify(Change::Selection);
}

void TextBox::DefaultKeyDown(int code, int shift) {
  int len = CharCount(text_);
  switch (code) {
    // A selection collapses to the side of the arrow: with start 2 and length 3, Left goes to 2
    // and Right to 5. Otherwise the caret moves by one, and SetSelStart clamps it at both ends.
    case vbKeyLeft: SetSelStart(selLength_ > 0 ? selStart_ : selStart_ - 1); break;
    case vbKeyRight: SetSelStart(selLength_ > 0 ? selStart_ + selLength_ : selStart_ + 1); break;
    case vbKeyHome: SetSelStart(0); break;
    case vbKeyEnd: SetSelStart(len); break;
    case vbKeyDelete:
      if (locked_) break;
      if (selLength_ > 0) Replace(selStart_, selLength_, "");
      else if (selStart_ < len) Replace(selStart_, 1, "");
      break;
    default: break;
  }
}

void TextBox::DefaultKeyPress(int ch) {
  if (ch == 8) {
    if (locked_) return;
    if (selLength_ > 0) Replace(selStart_, selLength_, "");
    else if (selStart_ > 0) Replace(selStart_ - 1, 1, "");
    return;
  }
  // In a single-line or locked box Return falls through to the next test and is dropped there.
  if (ch == 13 && multiLine_ && !locked_) { Replace(selStart_, selLength_, "\r\n"); return; }
  // Control characters (below 32, and DEL) are never typed, whatever a view passes.
  if ((ch > 0 && ch < 32) || ch == 127) return;
  if (locked_) return;
  // Codes outside 1 to 127, negative ones included, are turned into text by text::Chr and may take
  // several bytes, but are counted as characters below.
  std::string c = (ch > 0 && ch < 128) ? std::string(1, static_cast<char>(ch)) : text::Chr(ch);
  // The selected characters are about to go, so they do not count. With a limit of 5 and "abcde",
  // typing over 2 selected characters gives 5 - 2 + 1 = 4 and is accepted; without a selection 6
  // is refused. A limit of 0 means none.
  if (maxLength_ > 0 && CharCount(text_) - selLength_ + CharCount(c) > maxLength_) return;
  Replace(selStart_, selLength_, c);
}

CommandButton::CommandButton(Form* f, std::string name) : Control(f, std::move(name), Kind::CommandButton) {
  SetDefaultSize(1100, 420);
}
void CommandButton::SetCaption(std::string_view s) {
  if (caption_ == s) return;
  caption_ = std::string(s);
  Notify(Change::Caption);
}
void CommandButton::DefaultKeyPress(int ch) {
  // Return and Space press the button; Key has already checked input and moved the focus, so the
  // event is raised directly.
  if (ch == 13 || ch == 32) RaiseClick();
}

PictureBox::PictureBox(Form* f, std::string name) : Control(f, std::move(name), Kind::PictureBox) {
  SetDefaultSize(4000, 2500);
  canvas.SetDeviceSize(width_, height_);
}
void PictureBox::SetBorderStyle(int b) { border_ = b; Notify(Change::Style); }

Timer::Timer(Form* f, std::string name) : Control(f, std::move(name), Kind::Timer) {
  // Being invisible keeps a timer from ever taking focus or input; placed_ marks it as needing no
  // place on the form.
  visible_ = false;
  SetDefaultSize(0, 0);
  placed_ = true;
}
Timer::~Timer() {
  if (g_app) g_app->TimerDestroyed(*this);
}
void Timer::SetInterval(int ms) {
  // Zero or less stops the timer, since Running asks for an interval above zero.
  interval_ = std::max(0, ms);
  app().TimerChanged(*this);
}
bool Timer::Running() const { return enabled_ && interval_ > 0 && form_->Loaded(); }
void Timer::OnTimer(std::function<void()> f) { own_.timer = [f](int) { f(); }; }
bool Timer::Tick() {
  // A handler that lets events run, for example by showing a message box, could be ticked again
  // before it is done; that inner tick is refused with false.
  if (inTick_) return false;
  inTick_ = true;
  // Clears the flag on the way out even when the handler throws, as it does when it ends the
  // program; otherwise the timer would never tick again.
  struct Reset {
    bool& b;
    ~Reset() { b = false; }
  } reset{inTick_};
  Raise(H(&Handlers::timer), index_);
  return true;
}

Frame::Frame(Form* f, std::string name) : Control(f, std::move(name), Kind::Frame) { SetDefaultSize(4000, 2000); }
void Frame::SetCaption(std::string_view s) { caption_ = std::string(s); Notify(Change::Caption); }

CheckBox::CheckBox(Form* f, std::string name) : Control(f, std::move(name), Kind::CheckBox) { SetDefaultSize(1500, 300); }
void CheckBox::SetCaption(std::string_view s) { caption_ = std::string(s); Notify(Change::Caption); }
void CheckBox::SetValue(int v) {
  if (v == value_) return;
  value_ = v;
  Notify(Change::Value);
  // Setting the value from code raises Click as well. Click() therefore only changes the value and
  // raises nothing itself, or the handler would run twice.
  RaiseClick();
}
void CheckBox::Click() {
  if (!AcceptsInput()) return;
  if (!HasFocus()) SetFocus();
  // Any state other than checked becomes checked.
  SetValue(value_ == vbChecked ? vbUnchecked : vbChecked);
}
void CheckBox::DefaultKeyPress(int ch) {
  if (ch == 32) SetValue(value_ == vbChecked ? vbUnchecked : vbChecked);
}

OptionButton::OptionButton(Form* f, std::string name) : Control(f, std::move(name), Kind::OptionButton) {
  SetDefaultSize(1500, 300);
}
void OptionButton::SetCaption(std::string_view s) { caption_ = std::string(s); Notify(Change::Caption); }
void OptionButton::SetValue(bool v) {
  if (v == value_) return;
  value_ = v;
  Notify(Change::Value);
  // The group is the option buttons of this form in the same container. The others are switched
  // off before Click is raised, so the handler sees just one chosen, and they raise no Click of
  // their own.
  if (v) {
    for (Control* c : form_->Controls())
      if (c != this && c->kind() == Kind::OptionButton && c->Container() == container_) {
        auto* o = static_cast<OptionButton*>(c);
        if (o->value_) { o->value_ = false; o->Notify(Change::Value); }
      }
    RaiseClick();
  }
}
void OptionButton::Click() {
  if (!AcceptsInput()) return;
  if (!HasFocus()) SetFocus();
  SetValue(true);
}

ListBox::ListBox(Form* f, std::string name) : ListBox(f, std::move(name), Kind::ListBox) {}
ListBox::ListBox(Form* f, std::string name, Kind kind) : Control(f, std::move(name), kind) {
  SetDefaultSize(2000, 1500);
  back_ = RGB(255, 255, 255);
}
void ListBox::AddItem(std::string_view item, int index) {
  // An index out of range, or equal to the count, appends.
  if (index < 0 || index >= ListCount()) items_.emplace_back(item);
  else {
    items_.insert(items_.begin() + index, std::string(item));
    // Keeps the same item selected: with item 1 chosen, an insertion at 0 makes it item 2. No
    // Click is raised, as the choice did not change.
    if (listIndex_ >= index) ++listIndex_;
  }
  Notify(Change::List);
}
void ListBox::RemoveItem(int index) {
  if (index < 0 || index >= ListCount()) return;
  items_.erase(items_.begin() + index);
  // Removing the chosen item leaves nothing chosen, without a Click; removing an earlier one
  // shifts the index down with its item.
  if (listIndex_ == index) listIndex_ = -1;
  else if (listIndex_ > index) --listIndex_;
  Notify(Change::List);
}
void ListBox::Clear() {
  items_.clear();
  listIndex_ = -1;
  topIndex_ = 0;
  Notify(Change::List);
}
std::string ListBox::List(int index) const {
  return index >= 0 && index < ListCount() ? items_[static_cast<size_t>(index)] : std::string();
}
void ListBox::SetList(int index, std::string_view item) {
  if (index < 0) return;
  // Writing past the end fills the gap with empty items: with 2 items, index 4 makes 5, and items
  // 2 and 3 are empty.
  if (index >= ListCount()) items_.resize(static_cast<size_t>(index) + 1);
  items_[static_cast<size_t>(index)] = std::string(item);
  Notify(Change::List);
}
void ListBox::SetListIndex(int i) {
  // -1 clears the choice; other values out of range are ignored.
  if (i < -1 || i >= ListCount()) return;
  if (i == listIndex_) return;
  listIndex_ = i;
  // A combo box takes the item's text first, so its Change handler runs before Click, and both
  // already see the new index.
  if (kind_ == Kind::ComboBox && i >= 0) {
    auto* cb = static_cast<ComboBox*>(this);
    cb->SetText(items_[static_cast<size_t>(i)]);
  }
  Notify(Change::List);
  RaiseClick();
}
std::string ListBox::Text() const { return List(listIndex_); }
void ListBox::Click() {
  if (!AcceptsInput()) return;
  if (!HasFocus()) SetFocus();
  RaiseClick();
}
void ListBox::ClickItem(int index) {
  if (!AcceptsInput()) return;
  if (!HasFocus()) SetFocus();
  // SetListIndex ignores an unchanged index, so clicking the chosen item again raises its Click
  // here.
  if (index == listIndex_) RaiseClick();
  else SetListIndex(index);
}
void ListBox::DefaultKeyDown(int code, int) {
  // With nothing chosen (-1), Down picks item 0. The choice stops at both ends instead of
  // wrapping.
  if (code == vbKeyDown && listIndex_ + 1 < ListCount()) SetListIndex(listIndex_ + 1);
  else if (code == vbKeyUp && listIndex_ > 0) SetListIndex(listIndex_ - 1);
}

ComboBox::ComboBox(Form* f, std::string name) : ListBox(f, std::move(name), Kind::ComboBox) { SetDefaultSize(1500, 315); }
void ComboBox::SetText(std::string_view s) {
  if (text_ == s) return;
  text_ = std::string(s);
  Notify(Change::Text);
  RaiseChange();
}

// ===========================================================================
// Form

Form::Form(std::string name) : name_(std::move(name)) { AllForms().push_back(this); }

void ForgetDescription(const Form* f);   // layout.cpp

namespace {
// Forms centred on the screen (by CenterOnScreen, with its offset) that were not moved since:
// they stay centred when their size changes (a layout arranged again with the catalogue's
// captions).
std::map<const Form*, int>& Centred() {
  static auto* c = new std::map<const Form*, int>;   // never destroyed, as Descriptions()
  return *c;
}
void Recentre(const Form* f, int& left, int& top, int width, int height) {
  auto it = Centred().find(f);
  if (it == Centred().end()) return;
  // Places are worked out from the present size: on a screen 12000 by 9000, a form 4000 by 3000
  // with offset -500 gets left 4000 and top 3000 - 500 = 2500. Forms that are not in the map keep
  // their place.
  left = (app().ScreenWidth() - width) / 2;
  top = (app().ScreenHeight() - height) / 2 + it->second;
}
}  // namespace

Form::~Form() {
  // The maps and lists keyed by this address are cleared first, so a later form made at the same
  // address does not inherit its centring or description.
  Centred().erase(this);
  ForgetDescription(this);
  auto& v = AllForms();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  if (g_app) g_app->UnregisterForm(this);
}

void Form::Register(Control* c) { controls_.push_back(c); }
void Form::Unregister(Control* c) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
  // Otherwise Activate would later try to give the focus back to a destroyed control.
  if (activeControl_ == c) activeControl_ = nullptr;
}
void Form::Notify() {
  if (g_app && view) g_app->ViewFormChanged(*this);
}

void Form::SetCaption(std::string_view s) { caption_ = std::string(s); Notify(); }
void Form::SetLeft(int v) {
  // While an arrangement is pending the whole call is put off until after it, so a place the form
  // sets wins over the arranged one. The other setters of place and size do the same.
  if (DeferWhilePending([this, v] { SetLeft(v); })) return;
  left_ = v;
  // A place set by hand ends the centring; size changes keep it and recentre.
  Centred().erase(this);
  Notify();
}
void Form::SetTop(int v) {
  if (DeferWhilePending([this, v] { SetTop(v); })) return;
  top_ = v;
  Centred().erase(this);
  Notify();
}
void Form::SetWidth(int v) {
  if (DeferWhilePending([this, v] { SetWidth(v); })) return;
  width_ = std::max(0, v);
  Recentre(this, left_, top_, width_, height_);
  Notify();
}
void Form::SetHeight(int v) {
  if (DeferWhilePending([this, v] { SetHeight(v); })) return;
  height_ = std::max(0, v);
  Recentre(this, left_, top_, width_, height_);
  Notify();
}
void Form::SetSize(int w, int h) {
  if (DeferWhilePending([this, w, h] { SetSize(w, h); })) return;
  width_ = std::max(0, w);
  height_ = std::max(0, h);
  Recentre(this, left_, top_, width_, height_);
  Notify();
}
void Form::Move(int left, int top, int width, int height) {
  if (DeferWhilePending([=, this] { Move(left, top, width, height); })) return;
  Centred().erase(this);
  left_ = left;
  top_ = top;
  if (width >= 0) width_ = width;
  if (height >= 0) height_ = height;
  Notify();
}
// The arrangement may change the form's size, so it is settled before the inside is measured: the
// outer size less a frame on both sides and, for the height, the title bar. It is never negative.
int Form::ScaleWidth() const { ArrangeIfPending(); return std::max(0, width_ - 2 * kFrameTwips); }
int Form::ScaleHeight() const { ArrangeIfPending(); return std::max(0, height_ - 2 * kFrameTwips - kTitleTwips); }
void Form::CenterOnScreen(int dy) {
  if (DeferWhilePending([this, dy] { CenterOnScreen(dy); })) return;
  // The offset is remembered, so that later changes of size centre the form again with it.
  Centred()[this] = dy;
  Recentre(this, left_, top_, width_, height_);
  Notify();
}
void Form::SetBackColor(Color c) {
  if (back_ == c) return;
  back_ = c;
  Notify();
}
void Form::SetControlBox(bool on) { controlBox_ = on; Notify(); }
void Form::SetTopMost(bool on) { topMost_ = on; Notify(); }
void Form::SetWindowState(int s) { windowState_ = s; Notify(); }
void Form::SetEnabled(bool on) { enabled_ = on; Notify(); }

Control* Form::FindControl(std::string_view name, int index) const {
  for (Control* c : controls_)
    if (c->Name() == name && c->Index() == index) return c;
  return nullptr;
}

void Form::Load() {
  if (loaded_) return;
  // Set before the handler runs, so a Load handler that shows or loads its own form does not start
  // a second load.
  loaded_ = true;
  ArrangeIfPending();  // what an earlier load left to arrange, with the sets that followed it
  arrangePending_ = true;
  arrangeWhenShown_ = true;
  App& a = app();
  // Running needs a loaded form, so the timers are looked at again now. The copy keeps the loop
  // sound if the list of controls changes meanwhile.
  for (Control* c : std::vector<Control*>(controls_))
    if (c->kind() == Kind::Timer) a.TimerChanged(static_cast<Timer&>(*c));
  if (onLoad_) {
    auto fn = onLoad_;
    a.Dispatch(fn);
  }
}

void Form::Show(int style) {
  App& a = app();
  if (a.Ended()) return;
  if (!loaded_) {
    Load();
    if (!loaded_ || a.Ended()) return;  // unloaded itself while loading
  }
  if (style == vbModal) {
    // Remembered before this form becomes active, because the way back goes to it.
    Form* caller = a.ActiveForm();
    modal_ = true;
    // On the stack before the form is shown, so handlers run during activation already find the
    // other forms blocked.
    a.modal_.push_back(this);
    // Takes the form off the stack on normal return and on exceptions alike. It removes by value,
    // since the form need not be the top one by then.
    struct Pop {
      App& a;
      Form* f;
      ~Pop() {
        a.modal_.erase(std::remove(a.modal_.begin(), a.modal_.end(), f), a.modal_.end());
        f->modal_ = false;
      }
    } pop{a, this};
    a.FormShown(*this, true);
    // An activation handler may already have hidden the form or ended the program; then there is
    // nothing to wait for.
    if (visible_ && !a.Ended()) a.RunModal(*this);
    // Hidden while modal_ is still set, so FormHidden posts no change of window and the caller is
    // activated below instead.
    if (visible_ && !a.Ended()) Hide();
    // The handler that called Show must not go on after the end of the program.
    if (a.Ended()) throw ProgramEnded{};
    // Back to the caller: its window is activated again.
    if (caller && caller != this && caller->visible_) a.Activate(*caller);
  } else {
    a.FormShown(*this, false);
  }
}

void Form::Hide() {
  if (!visible_) return;
  visible_ = false;
  if (g_app) g_app->FormHidden(*this);
}

// True when the form is not loaded afterwards, false when its handler refused by setting cancel to
// something other than 0.
bool Form::Unload() {
  if (!loaded_) return true;
  App& a = app();
  int cancel = 0;
  if (onUnload_) {
    auto fn = onUnload_;
    a.Dispatch([&] { fn(cancel); });
  }
  // If the handler ended the program, StopAllForms has already hidden and unloaded the form, so
  // that counts as success.
  if (cancel != 0 || a.Ended()) return a.Ended();
  Hide();
  loaded_ = false;
  activeControl_ = nullptr;
  for (Control* c : std::vector<Control*>(controls_))
    if (c->kind() == Kind::Timer) a.TimerChanged(static_cast<Timer&>(*c));
  // Comes after loaded_ is cleared, because the App counts the forms still loaded.
  a.FormUnloaded(*this);
  return true;
}

void Form::UserClose() {
  if (!controlBox_ || !visible_) return;
  // Closing by the user is refused while another form is modal; Unload called from code is not.
  if (g_app && g_app->TopModal() && g_app->TopModal() != this) return;
  Unload();
}

void Form::PlaceFreeControls(int startY) {
  const int margin = 120, gap = 60;
  // Fills rows from left to right within one container. In a width of 3000, controls 1100 wide
  // start at 120 and 1280; a third at 2440 would end at 3540, beyond 2880, so it starts a new row
  // at 120. With a height of 300, that row is 300 + 60 lower.
  auto place = [&](Control* container, int areaWidth, int startY) {
    int x = margin, y = startY, rowH = 0;
    std::string prevKey;
    bool first = true;
    for (Control* c : controls_) {
      if (c->placed_ || c->container_ != container || c->kind() == Kind::Timer) continue;
      // Large enough for its text.
      Extent need = PreferredSize(*c, {}, 0, 0);
      c->width_ = std::max(c->width_, need.width);
      c->height_ = std::max(c->height_, need.height);
      // Elements of a control array share their name as key and single controls share the empty
      // one, so a row breaks where an array begins or ends.
      std::string key = c->index_ >= 0 ? c->name_ : std::string();
      bool newRow = !first && (key != prevKey);
      if (!newRow && x > margin && x + c->width_ > areaWidth - margin) newRow = true;
      // A control too wide for the area stays where it is when it already begins the row; moving
      // on would only leave an empty row.
      if (newRow && x > margin) {
        x = margin;
        y += rowH + gap;
        rowH = 0;
      }
      c->left_ = x;
      c->top_ = y;
      c->Notify(Change::Geometry);
      x += c->width_ + gap;
      rowH = std::max(rowH, c->height_);
      prevKey = key;
      first = false;
    }
  };
  // A startY of 0 gives the margin, 120; 500 gives 560, a gap below what was placed before.
  place(nullptr, std::max(3000, ScaleWidth()), std::max(margin, startY + (startY > 0 ? gap : 0)));
  // Comes after the pass over the form, which may have widened the frames whose width is used
  // here.
  for (Control* c : controls_)
    if (c->kind() == Kind::Frame) place(c, std::max(1500, c->width_), 300);
}

Control* Form::NextInTabOrder(Control* from, bool backwards) const {
  std::vector<Control*> order;
  // `from` is kept even when it can no longer take the focus, as its position is where the search
  // starts.
  for (Control* c : controls_)
    if (c->CanFocus() || c == from) order.push_back(c);
  // Stable, so controls with equal tab indexes keep the order in which they were made.
  std::stable_sort(order.begin(), order.end(), [](Control* a, Control* b) { return a->tabIndex_ < b->tabIndex_; });
  if (order.empty()) return nullptr;
  auto it = std::find(order.begin(), order.end(), from);
  if (it == order.end()) {
    for (Control* c : order)
      if (c->CanFocus()) return c;
    return nullptr;
  }
  size_t n = order.size(), i = static_cast<size_t>(it - order.begin());
  for (size_t step = 1; step < n; ++step) {
    // Adding n before subtracting keeps the unsigned index from wrapping below zero: from 0 of 4,
    // one step back is (0 + 4 - 1) % 4 = 3. `from` itself is never returned.
    size_t j = backwards ? (i + n - step) % n : (i + step) % n;
    if (order[j]->CanFocus()) return order[j];
  }
  return nullptr;
}

// ===========================================================================
// App

App::App() {}

App::~App() {
  if (g_app == this) g_app = nullptr;
}

void App::Dispatch(const std::function<void()>& fn) {
  // Counts nested handler calls, as when a handler sets the focus and thereby raises more events.
  // Each way out must lower it, or the outermost call would no longer be recognised.
  ++depth_;
  try {
    fn();
  } catch (ProgramEnded&) {
    --depth_;
    // The end of the program unwinds all nested handlers and stops at the outermost call; other
    // exceptions pass on to its caller.
    if (depth_ > 0) throw;
    return;
  } catch (...) {
    --depth_;
    throw;
  }
  --depth_;
  if (depth_ == 0) AfterOutermostDispatch();
}

void App::Post(std::function<void()> fn) { posted_.push_back(std::move(fn)); }

void App::RunPosted() {
  while (!posted_.empty() && !ended_) {
    auto fn = std::move(posted_.front());
    // Removed before it runs, because the action may post more or end the program, which clears
    // the list. Actions posted meanwhile run in the same loop.
    posted_.erase(posted_.begin());
    fn();
  }
}

bool App::WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
  double start = NowMs();
  // The condition is tested before the time, so one that already holds succeeds even with a
  // timeout of 0.
  while (!pred()) {
    if (ended_) return false;
    if (NowMs() - start >= timeoutMs) return false;
    DoEvents();
  }
  return true;
}

namespace {
// Counts a box as open while it waits for its answer.
struct BoxOpen {
  int& n;
  explicit BoxOpen(int& count) : n(count) { ++n; }
  ~BoxOpen() { --n; }
  BoxOpen(const BoxOpen&) = delete;
  BoxOpen& operator=(const BoxOpen&) = delete;
};
}  // namespace

int App::MsgBox(std::string_view prompt, int buttons, std::string_view title) {
  if (ended_) throw ProgramEnded{};
  Message m{std::string(prompt), buttons, title.empty() ? title_ : std::string(title), 0};
  int r = 0;
  {
    BoxOpen open(boxesOpen_);
    r = ShowMessageBox(m);
  }
  // Events run while the box was open may have ended the program; throwing keeps the calling
  // handler from acting on the answer.
  if (ended_) throw ProgramEnded{};
  return r;
}

std::string App::InputBox(std::string_view prompt, std::string_view title, std::string_view deflt) {
  if (ended_) throw ProgramEnded{};
  std::string r;
  {
    BoxOpen open(boxesOpen_);
    r = ShowInputBox(prompt, title.empty() ? std::string_view(title_) : title, deflt);
  }
  if (ended_) throw ProgramEnded{};
  return r;
}

void App::StopAllForms() {
  // Sets the flags directly instead of calling Hide and Unload, so no handler runs and no form can
  // refuse. Timers are told after loaded_ is cleared, which makes Running false.
  for (Form* f : std::vector<Form*>(AllForms())) {
    if (f->visible_) {
      f->visible_ = false;
      ViewFormHidden(*f);
    }
    if (f->loaded_) {
      f->loaded_ = false;
      for (Control* c : f->controls_)
        if (c->kind() == Kind::Timer) TimerChanged(static_cast<Timer&>(*c));
    }
  }
  focused_ = nullptr;
  active_ = nullptr;
}

void App::EndProgram(int code) {
  if (!ended_) {
    // Set before the end handler runs: if that handler ends the program again, the inner call only
    // throws, is caught here, and the first exit code stands.
    ended_ = true;
    exitCode_ = code;
    if (onEnd_) {
      auto fn = onEnd_;
      try {
        fn(code);
      } catch (ProgramEnded&) {
      }
    }
    StopAllForms();
    posted_.clear();
    ViewEndProgram();
  }
  // Never returns to its caller, on a repeated call either.
  throw ProgramEnded{};
}

const std::vector<Form*>& App::Forms() const { return AllForms(); }

void App::KeyToFocus(int keyCode, int shift, int ch) {
  if (focused_) focused_->Key(keyCode, shift, ch);
}
void App::PressKey(int keyCode, int shift) {
  if (focused_) focused_->PressKey(keyCode, shift);
}
void App::Type(std::string_view s) {
  // Goes character by character because a key handler may move the focus; the rest is then typed
  // into the newly focused control, or dropped when there is none.
  while (!s.empty() && focused_) {
    size_t n = CharLen(s);
    focused_->Type(s.substr(0, n));
    s.remove_prefix(n);
  }
}

void App::SetFocusTo(Control* c) {
  Control* prev = focused_;
  if (prev == c) return;
  // gotFocusPending_ is the control that has the focus but not yet its GotFocus event. If A's
  // LostFocus handler sends the focus from B on to C, B is still pending and gets no LostFocus for
  // a focus it was never told of.
  bool prevGotIt = prev && prev != gotFocusPending_;
  focused_ = c;
  gotFocusPending_ = c;
  if (c) c->form_->activeControl_ = c;
  ViewFocusChanged(c);
  if (prevGotIt) Raise(prev->H(&Handlers::lostFocus), prev->index_);
  // After the LostFocus handler the focus may be elsewhere, or have gone away and come back with
  // GotFocus already raised; both tests are needed to raise it exactly once.
  if (c && focused_ == c && gotFocusPending_ == c) {
    gotFocusPending_ = nullptr;
    Raise(c->H(&Handlers::gotFocus), c->index_);
  }
}

void App::Activate(Form& f, Control* target) {
  if (ended_ || !f.visible_) return;
  if (active_ != &f) {
    Form* prev = active_;
    active_ = &f;
    // Moves the form to the end, so the order runs from longest ago to most recent; FormHidden
    // reads it backwards.
    activationOrder_.erase(std::remove(activationOrder_.begin(), activationOrder_.end(), &f), activationOrder_.end());
    activationOrder_.push_back(&f);
    if (prev && prev->onDeactivate_) {
      auto fn = prev->onDeactivate_;
      Dispatch(fn);
    }
    if (f.onActivate_) {
      auto fn = f.onActivate_;
      Dispatch(fn);
    }
    if (ended_ || !f.visible_) return;
    // A control asked for by the caller takes the focus even when the Activate handler placed it
    // elsewhere, but only if it can still take it after the handlers.
    if (target) {
      if (target->CanFocus()) SetFocusTo(target);
      return;
    }
    if (focused_ && focused_->form_ == &f) return;  // the Activate handler placed the focus
  } else if (target) {
    if (target->CanFocus()) SetFocusTo(target);
    return;
  } else if (focused_ && focused_->form_ == &f) {
    return;
  }
  // Goes back to the control that last had the focus in this form, or else to the first in tab
  // order. If there is none the focus becomes null, so keys no longer reach the form left behind.
  Control* t = f.activeControl_ && f.activeControl_->CanFocus() ? f.activeControl_ : f.NextInTabOrder(nullptr);
  SetFocusTo(t);
}

void App::FormShown(Form& f, bool modal) {
  f.ArrangeIfPending();  // the window shows the arranged form
  if (!f.visible_) {
    f.visible_ = true;
    ViewFormShown(f);
  } else {
    ViewFormRaised(f);  // a window behind another comes to the front, as a shown one does
  }
  Activate(f);
  // Captions set by the first activation after a load (catalogue texts) size the controls.
  if (f.arrangeWhenShown_ && f.loaded_ && !ended_) {
    // Cleared first, so this happens once for each load.
    f.arrangeWhenShown_ = false;
    f.Arrange();
  }
}

void App::FormHidden(Form& f) {
  ViewFormHidden(f);
  if (focused_ && focused_->form_ == &f) SetFocusTo(nullptr);
  if (active_ == &f) {
    active_ = nullptr;
    activationOrder_.erase(std::remove(activationOrder_.begin(), activationOrder_.end(), &f), activationOrder_.end());
    // A modal form's caller is activated by Show itself.
    if (!f.modal_) {
      // The window that was active before takes over, once the current event is done.
      Post([this] {
        // By the time this runs a handler may have activated another form, which then stays in
        // front.
        if (active_ || ended_) return;
        for (auto it = activationOrder_.rbegin(); it != activationOrder_.rend(); ++it)
          if ((*it)->visible_) {
            // Activate reorders the list being walked, so the loop must be left straight after it.
            Activate(**it);
            return;
          }
      });
    }
  }
}

void App::FormUnloaded(Form& f) {
  activationOrder_.erase(std::remove(activationOrder_.begin(), activationOrder_.end(), &f), activationOrder_.end());
  bool anyLoaded = false;
  for (Form* g : AllForms()) anyLoaded = anyLoaded || g->loaded_;
  if (!anyLoaded) LastFormUnloaded();
}

void App::UnregisterForm(Form* f) {
  // The form is being destroyed, so pointers to it and its controls are cleared without raising
  // LostFocus or Deactivate.
  if (active_ == f) active_ = nullptr;
  if (focused_ && focused_->form_ == f) focused_ = nullptr;
  if (gotFocusPending_ && gotFocusPending_->form_ == f) gotFocusPending_ = nullptr;
  modal_.erase(std::remove(modal_.begin(), modal_.end(), f), modal_.end());
  activationOrder_.erase(std::remove(activationOrder_.begin(), activationOrder_.end(), f), activationOrder_.end());
  ViewFormDestroyed(*f);
}

void App::ControlDestroyed(Control* c) {
  if (focused_ == c) focused_ = nullptr;
  if (gotFocusPending_ == c) gotFocusPending_ = nullptr;
  ViewControlDestroyed(*c);
}

}  // namespace forms
