// Control model of the programs' windows: forms, their controls and control arrays, the App
// (event loop, timers, modal forms, message boxes, screen size, clock) and the message box.
//
// How a form is written
// ---------------------
//   #include "platform/forms/forms.h"
//
//   struct PP01 : forms::Form {
//     // Controls are members named as the form names them. The constructor argument `this`
//     // registers the control with the form; the name is used for messages and views.
//     forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 38};          // indexes 0..38
//     forms::ControlArray<forms::Label> Label12{this, "Label12", {0, 2, 3, 4}}; // gaps allowed
//     forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 17};
//     forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 43};
//     forms::TextBox Text2{this, "Text2"};
//     forms::PictureBox Picture1{this, "Picture1"};
//     forms::Timer Timer1{this, "Timer1"};
//
//     PP01() : Form("PP01") {
//       SetSize(16700, 11600);                        // twips (15 twips = 1 pixel)
//       Label1[3].SetCaption("代碼");                 // design-time captions and settings
//       Label1[3].Move(120, 240, 1200, 300);          // optional: unplaced controls get a grid
//       Text1[41].SetPasswordChar("*");
//       Timer1.SetInterval(0);
//       // Handlers: one per array, receiving the element's index.
//       OnLoad([this] { Form_Load(); });
//       OnActivate([this] { Form_Activate(); });
//       OnUnload([this](int& cancel) { Form_Unload(cancel); });
//       Command1.OnClick([this](int i) { Command1_Click(i); });
//       Text1.OnKeyPress([this](int i, int& key) { Text1_KeyPress(i, key); });
//       Text1.OnKeyDown([this](int i, int& code, int shift) { Text1_KeyDown(i, code, shift); });
//       Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
//       Timer1.OnTimer([this] { Timer1_Timer(); });
//     }
//     void Form_Load();  void Form_Activate();  void Form_Unload(int& cancel);
//     void Command1_Click(int index);  ...
//   };
//
// Properties are read with Name() and written with SetName(...): Caption()/SetCaption(),
// Text()/SetText(), BackColor()/SetBackColor(12) (palette number 0-15, or forms::RGB(r,g,b)),
// Enabled()/SetEnabled(), Visible()/SetVisible(), FontSize()/SetFontSize(), ...
// Control arrays are indexed with [i] or (i) as the form's own indexes; Load(i)/Unload(i) add and
// remove elements at run time.
//
// Showing: form.Show() (modeless), form.Show(forms::vbModal) returns when the form hides or
// unloads, after the caller's form has been activated again (its Activate handler has run).
// form.Hide(), form.Unload(), form.CenterOnScreen(). Message boxes: forms::MsgBox(text, flags,
// title) returns vbOK, vbYes, ... The event loop: forms::app().DoEvents(), app().Sleep(ms) (a plain
// pause: no events run), app().WaitUntil(pred, timeoutMs) (polls pred, letting events run).
// forms::EndProgram() ends the program (it does not return).
//
// The same forms run headless (HeadlessApp, headless.h: tests drive clicks, keys, time, modal
// forms and message boxes) and in real windows (qtview::QtApp). A form never talks to Qt.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/layout.h"
#include "platform/print/canvas.h"

namespace forms {

// --- colours ---------------------------------------------------------------
using Color = print::Color;
inline Color QBColor(int n) { return Color::Palette(n); }          // palette number 0..15
inline Color RGB(int r, int g, int b) { return Color::Rgb(r, g, b); }
// A control's and a form's back colour until one is set (the platform's button face).
inline Color DefaultBackColor() { return RGB(240, 240, 240); }

// --- constants of the message box, Show, keys, alignment, mouse ------------
enum MsgBoxStyle : int {
  vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3, vbYesNo = 4, vbRetryCancel = 5,
  vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64,
  vbDefaultButton1 = 0, vbDefaultButton2 = 256, vbDefaultButton3 = 512,
  vbApplicationModal = 0, vbSystemModal = 4096,
};
enum MsgBoxResult : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };
enum ShowStyle : int { vbModeless = 0, vbModal = 1 };
enum KeyCodes : int {
  vbKeyBack = 8, vbKeyTab = 9, vbKeyReturn = 13, vbKeyShift = 16, vbKeyControl = 17, vbKeyMenu = 18,
  vbKeyEscape = 27, vbKeySpace = 32, vbKeyPageUp = 33, vbKeyPageDown = 34, vbKeyEnd = 35,
  vbKeyHome = 36, vbKeyLeft = 37, vbKeyUp = 38, vbKeyRight = 39, vbKeyDown = 40, vbKeyInsert = 45,
  vbKeyDelete = 46, vbKey0 = 48, vbKey9 = 57, vbKeyA = 65, vbKeyZ = 90, vbKeyNumpad0 = 96,
  vbKeyNumpad9 = 105, vbKeyMultiply = 106, vbKeyAdd = 107, vbKeySubtract = 109, vbKeyDecimal = 110,
  vbKeyDivide = 111, vbKeyF1 = 112, vbKeyF12 = 123,
};
enum ShiftMask : int { vbShiftMask = 1, vbCtrlMask = 2, vbAltMask = 4 };
enum Alignment : int { vbLeftJustify = 0, vbRightJustify = 1, vbCenter = 2 };
enum MouseButton : int { vbLeftButton = 1, vbRightButton = 2, vbMiddleButton = 4 };
enum CheckValue : int { vbUnchecked = 0, vbChecked = 1, vbGrayed = 2 };

constexpr int kTwipsPerPixel = 15;

enum class Kind { Label, TextBox, CommandButton, PictureBox, Timer, Frame, CheckBox, OptionButton, ListBox, ComboBox };

class Form;
class App;

// Thrown by EndProgram() to leave every handler at once; the App catches it where the event came
// from, so neither tests nor forms catch it themselves.
struct ProgramEnded {};

// The handlers of one control, or shared by all elements of a control array. Every handler gets
// the element's index (-1 for a control outside an array).
struct Handlers {
  std::function<void(int)> click, dblClick, gotFocus, lostFocus, change, timer;
  std::function<void(int, int&)> keyPress;             // index, key character (0 cancels it)
  std::function<void(int, int&, int)> keyDown, keyUp;   // index, key code, shift state
  std::function<void(int, int, int, double, double)> mouseDown, mouseUp, mouseMove;  // index, button, shift, x, y
};

// Which property changed (for views).
enum class Change { Geometry, Caption, Text, Selection, Colors, Font, Enabled, Visible, List, Value, Style };

// ---------------------------------------------------------------------------
class Control {
 public:
  Control(Form* form, std::string name, Kind kind);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  Kind kind() const { return kind_; }
  Form& form() const { return *form_; }
  const std::string& Name() const { return name_; }
  int Index() const { return index_; }            // -1 outside an array
  std::string FullName() const;                   // "Text1(3)" or "Text2"

  // Position and size in twips, relative to the container (the form's client area or a frame).
  // A loaded form is arranged (Form::Arrange) before any of them is read or set.
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int v);
  void SetTop(int v);
  void SetWidth(int v);
  void SetHeight(int v);
  void Move(int left, int top, int width = -1, int height = -1);  // -1 keeps a size
  bool HasPosition() const { return placed_; }     // false: the form places it in its grid
  Control* Container() const { return container_; }
  void SetContainer(Control* frame);

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);                 // a timer restarts its countdown
  bool Visible() const { return visible_; }
  void SetVisible(bool on);
  Color BackColor() const { return back_; }
  void SetBackColor(Color c);
  void SetBackColor(int paletteNumber) { SetBackColor(QBColor(paletteNumber)); }
  Color ForeColor() const { return fore_; }
  // The colour the text is shown in: the fore colour when it reads on its ground (contrast of
  // 4.5 : 1 or more); otherwise the colour forms::ShownColorsOf gives (colours.h: the nearest
  // colour of the fore colour's hue that reads, or the fore colour itself on a black or white
  // band; black or white for the default lettering on a back colour the form set).
  Color ShownForeColor() const;
  bool ForeColorSet() const { return foreSet_; }
  bool BackColorSet() const { return backSet_; }
  void SetForeColor(Color c);
  void SetForeColor(int paletteNumber) { SetForeColor(QBColor(paletteNumber)); }
  const std::string& FontName() const { return fontName_; }
  void SetFontName(std::string_view name);
  double FontSize() const { return fontSize_; }
  void SetFontSize(double points);
  bool FontBold() const { return fontBold_; }
  void SetFontBold(bool on);
  int TabIndex() const { return tabIndex_; }
  void SetTabIndex(int v) { tabIndex_ = v; }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string_view t) { tag_ = std::string(t); }

  // Focus. SetFocus raises LostFocus of the control that had the focus and GotFocus of this one
  // before it returns. A control that cannot take the focus (disabled, hidden, on a form not shown,
  // or a kind without focus) keeps things as they are and false is returned.
  bool SetFocus();
  bool HasFocus() const;
  virtual bool TakesFocus() const { return false; }
  bool CanFocus() const;
  void Refresh() {}

  // Handlers. An element of a control array uses the array's handler (set it on the array) unless
  // it was given one of its own here.
  void OnClick(std::function<void()> f);
  void OnDblClick(std::function<void()> f);
  void OnGotFocus(std::function<void()> f);
  void OnLostFocus(std::function<void()> f);
  void OnChange(std::function<void()> f);
  void OnKeyPress(std::function<void(int& key)> f);
  void OnKeyDown(std::function<void(int& code, int shift)> f);
  void OnKeyUp(std::function<void(int& code, int shift)> f);
  void OnMouseDown(std::function<void(int button, int shift, double x, double y)> f);
  void OnMouseUp(std::function<void(int button, int shift, double x, double y)> f);
  void OnMouseMove(std::function<void(int button, int shift, double x, double y)> f);

  // --- what the user does (tests and views call these) ---------------------
  // Ignored when the control or its form does not accept input (disabled, hidden, behind a modal).
  // A click on a control that takes the focus moves the focus to it first.
  virtual void Click();
  void DblClick();
  // One key: key code (vbKey...), shift state, and the character it types (0 for none; ASCII, or
  // text::Asc of a double-byte character). Raises KeyDown, KeyPress (when ch != 0) and KeyUp on
  // this control and then does the control's own work with the key.
  void Key(int keyCode, int shift = 0, int ch = 0);
  // A key by code only: the character is derived (Enter 13, Backspace 8, Escape 27, Space 32).
  void PressKey(int keyCode, int shift = 0);
  // Types UTF-8 text, one character at a time (each as Key with its code and character).
  void Type(std::string_view text);
  void MouseDown(int button, double x, double y, int shift = 0);
  void MouseUp(int button, double x, double y, int shift = 0);
  // The pointer moves over the control (button: the buttons held, 0 for none).
  void MouseMove(int button, double x, double y, int shift = 0);

  bool AcceptsInput() const;   // enabled, visible (with its containers), form shown and not behind a modal

  // Raise an event without user action (as the platform would).
  void RaiseClick();
  void RaiseChange();

  // Slot of the view showing this control (owned by the view).
  void* view = nullptr;

 protected:
  friend class Form;
  friend class App;
  template <class T> friend class ControlArray;
  // The control's own handler for an event when it has one, else its array's.
  template <class M>
  const M& H(M Handlers::*m) const { return (own_.*m) ? own_.*m : handlers_->*m; }
  void Notify(Change what);
  // Work a control does with a key after the handlers ran (text editing, pressing a button).
  virtual void DefaultKeyDown(int keyCode, int shift) {}
  virtual void DefaultKeyPress(int ch) {}
  virtual void BeforeKeyPress() {}
  void SetDefaultSize(int w, int h) { width_ = w; height_ = h; }

  Form* form_;
  std::string name_;
  Kind kind_;
  int index_ = -1;
  Handlers own_;
  Handlers* handlers_ = &own_;
  int left_ = 0, top_ = 0, width_ = 1200, height_ = 300;
  bool placed_ = false;
  Control* container_ = nullptr;
  bool enabled_ = true, visible_ = true;
  Color back_ = DefaultBackColor(), fore_ = QBColor(0);
  bool foreSet_ = false, backSet_ = false;
  std::string fontName_;
  double fontSize_ = 9;
  bool fontBold_ = false;
  int tabIndex_ = 0;
  std::string tag_;
};

// ---------------------------------------------------------------------------
class Label : public Control {
 public:
  Label(Form* form, std::string name);
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view s);
  int Alignment() const { return alignment_; }      // vbLeftJustify, vbRightJustify, vbCenter
  void SetAlignment(int a);
  int BorderStyle() const { return border_; }       // 0 none, 1 fixed single
  void SetBorderStyle(int b);
  int BackStyle() const { return backStyle_; }      // 0 transparent, 1 opaque
  void SetBackStyle(int b);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool on);

 private:
  std::string caption_;
  int alignment_ = vbLeftJustify, border_ = 0, backStyle_ = 1;
  bool wordWrap_ = false;
};

class TextBox : public Control {
 public:
  TextBox(Form* form, std::string name);
  bool TakesFocus() const override { return true; }
  const std::string& Text() const { return text_; }
  void SetText(std::string_view s);                 // caret to 0; raises Change when it differs
  int MaxLength() const { return maxLength_; }      // characters; 0 = no limit (typing only)
  void SetMaxLength(int n) { maxLength_ = n < 0 ? 0 : n; }
  const std::string& PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(std::string_view c);
  // Selection, in characters.
  int SelStart() const { return selStart_; }
  void SetSelStart(int v);                           // clears the selection
  int SelLength() const { return selLength_; }
  void SetSelLength(int v);
  std::string SelText() const;
  void SetSelText(std::string_view s);               // replaces the selection; caret after it
  bool Locked() const { return locked_; }
  void SetLocked(bool on) { locked_ = on; Notify(Change::Style); }
  int Alignment() const { return alignment_; }
  void SetAlignment(int a) { alignment_ = a; Notify(Change::Style); }
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool on) { multiLine_ = on; Notify(Change::Style); }
  // Overtype typing: before each typed key is handled, the one character at the caret is
  // selected, so a typed character replaces the character it stands on.
  bool Overtype() const { return overtype_; }
  void SetOvertype(bool on) { overtype_ = on; }

 protected:
  void DefaultKeyDown(int keyCode, int shift) override;
  void DefaultKeyPress(int ch) override;
  void BeforeKeyPress() override;

 private:
  void Replace(int start, int len, std::string_view with);   // edit + Change
  std::string text_;
  int maxLength_ = 0;
  std::string passwordChar_;
  int selStart_ = 0, selLength_ = 0;
  bool locked_ = false, multiLine_ = false, overtype_ = false;
  int alignment_ = vbLeftJustify;
};

class CommandButton : public Control {
 public:
  CommandButton(Form* form, std::string name);
  bool TakesFocus() const override { return true; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view s);

 protected:
  void DefaultKeyPress(int ch) override;   // Enter or Space presses the button

 private:
  std::string caption_;
};

// A picture area: its drawing operations are recorded in `canvas` (the printer's model) and shown
// by the view. The canvas's device size follows the control's size.
class PictureBox : public Control {
 public:
  PictureBox(Form* form, std::string name);
  print::Canvas canvas;
  int BorderStyle() const { return border_; }
  void SetBorderStyle(int b);
  void Cls() { canvas.Cls(); }

 private:
  int border_ = 1;
};

// Interval in ms (0 stops it), Enabled; ticks while its form is loaded. A tick never re-enters
// its own handler: a tick that falls due while the handler still runs is left out.
class Timer : public Control {
 public:
  Timer(Form* form, std::string name);
  ~Timer() override;
  int Interval() const { return interval_; }
  void SetInterval(int ms);
  bool Running() const;                     // enabled, interval > 0, form loaded
  bool InTick() const { return inTick_; }
  // Runs one tick now (the App calls this when the timer falls due); false when it was skipped
  // because the handler is still running.
  bool Tick();
  void OnTimer(std::function<void()> f);
  // Bookkeeping of the App's scheduler.
  double dueMs = 0;
  long long seq = 0;

 private:
  int interval_ = 0;
  bool inTick_ = false;
};

class Frame : public Control {
 public:
  Frame(Form* form, std::string name);
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view s);

 private:
  std::string caption_;
};

class CheckBox : public Control {
 public:
  CheckBox(Form* form, std::string name);
  bool TakesFocus() const override { return true; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view s);
  int Value() const { return value_; }
  void SetValue(int v);                     // raises Click when it changes
  void Click() override;                    // the user toggles it

 protected:
  void DefaultKeyPress(int ch) override;

 private:
  std::string caption_;
  int value_ = vbUnchecked;
};

class OptionButton : public Control {
 public:
  OptionButton(Form* form, std::string name);
  bool TakesFocus() const override { return true; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view s);
  bool Value() const { return value_; }
  void SetValue(bool v);                    // true clears the other options of the container; raises Click
  void Click() override;

 private:
  std::string caption_;
  bool value_ = false;
};

// List box (and, with an editable text, the combo box).
class ListBox : public Control {
 public:
  ListBox(Form* form, std::string name);
  bool TakesFocus() const override { return true; }
  void AddItem(std::string_view item, int index = -1);
  void RemoveItem(int index);
  void Clear();
  int ListCount() const { return static_cast<int>(items_.size()); }
  std::string List(int index) const;        // "" outside the list
  void SetList(int index, std::string_view item);
  int ListIndex() const { return listIndex_; }   // -1 = none
  void SetListIndex(int i);                 // raises Click when it changes
  virtual std::string Text() const;         // the selected item
  void Click() override;                    // clicks the selected item again
  void ClickItem(int index);                // the user picks an item
  int TopIndex() const { return topIndex_; }
  void SetTopIndex(int i) { topIndex_ = i; Notify(Change::List); }

 protected:
  ListBox(Form* form, std::string name, Kind kind);
  void DefaultKeyDown(int keyCode, int shift) override;
  std::vector<std::string> items_;
  int listIndex_ = -1, topIndex_ = 0;
};

class ComboBox : public ListBox {
 public:
  ComboBox(Form* form, std::string name);
  std::string Text() const override { return text_; }
  void SetText(std::string_view s);         // raises Change when it differs
  int Style() const { return style_; }      // 0 drop-down combo, 2 drop-down list
  void SetStyle(int s) { style_ = s; Notify(Change::Style); }

 private:
  std::string text_;
  int style_ = 0;
};

// ---------------------------------------------------------------------------
class ControlArrayBase {
 public:
  ControlArrayBase(Form* form, std::string name) : form_(form), name_(std::move(name)) {}
  virtual ~ControlArrayBase() = default;
  const std::string& Name() const { return name_; }
  Form& form() const { return *form_; }

  void OnClick(std::function<void(int)> f) { h_.click = std::move(f); }
  void OnDblClick(std::function<void(int)> f) { h_.dblClick = std::move(f); }
  void OnGotFocus(std::function<void(int)> f) { h_.gotFocus = std::move(f); }
  void OnLostFocus(std::function<void(int)> f) { h_.lostFocus = std::move(f); }
  void OnChange(std::function<void(int)> f) { h_.change = std::move(f); }
  void OnTimer(std::function<void(int)> f) { h_.timer = std::move(f); }
  void OnKeyPress(std::function<void(int, int&)> f) { h_.keyPress = std::move(f); }
  void OnKeyDown(std::function<void(int, int&, int)> f) { h_.keyDown = std::move(f); }
  void OnKeyUp(std::function<void(int, int&, int)> f) { h_.keyUp = std::move(f); }
  void OnMouseDown(std::function<void(int, int, int, double, double)> f) { h_.mouseDown = std::move(f); }
  void OnMouseUp(std::function<void(int, int, int, double, double)> f) { h_.mouseUp = std::move(f); }
  void OnMouseMove(std::function<void(int, int, int, double, double)> f) { h_.mouseMove = std::move(f); }

 protected:
  Form* form_;
  std::string name_;
  Handlers h_;
};

template <class T>
class ControlArray : public ControlArrayBase {
 public:
  ControlArray(Form* form, std::string name) : ControlArrayBase(form, std::move(name)) {}
  ControlArray(Form* form, std::string name, int first, int last) : ControlArray(form, std::move(name)) {
    for (int i = first; i <= last; ++i) Load(i);
  }
  ControlArray(Form* form, std::string name, std::initializer_list<int> indexes)
      : ControlArray(form, std::move(name)) {
    for (int i : indexes) Load(i);
  }

  T& operator[](int i) { return at(i); }
  const T& operator[](int i) const { return at(i); }
  T& operator()(int i) { return at(i); }
  const T& operator()(int i) const { return at(i); }
  T& at(int i) const {
    if (static_cast<size_t>(i) < dense_.size() && dense_[static_cast<size_t>(i)]) return *dense_[static_cast<size_t>(i)];
    auto it = items_.find(i);
    if (it == items_.end()) throw std::out_of_range("control array element does not exist: " + name_ + "(" + std::to_string(i) + ")");
    return *it->second;
  }
  bool Exists(int i) const { return items_.count(i) != 0; }
  // Adds element i (the Load statement); an existing element is returned as it is.
  T& Load(int i) {
    auto& slot = items_[i];
    if (!slot) {
      slot = std::make_unique<T>(form_, name_);
      slot->index_ = i;
      slot->handlers_ = &h_;
      if (i >= 0 && i < kDense) {
        if (dense_.size() <= static_cast<size_t>(i)) dense_.resize(static_cast<size_t>(i) + 1, nullptr);
        dense_[static_cast<size_t>(i)] = slot.get();
      }
    }
    return *slot;
  }
  void Unload(int i);
  int Count() const { return static_cast<int>(items_.size()); }
  int LBound() const { return items_.empty() ? 0 : items_.begin()->first; }
  int UBound() const { return items_.empty() ? -1 : items_.rbegin()->first; }
  std::vector<int> Indexes() const {
    std::vector<int> v;
    for (auto& [i, c] : items_) v.push_back(i);
    return v;
  }
  template <class F> void ForEach(F f) {
    for (auto& [i, c] : items_) f(i, *c);
  }

 private:
  std::map<int, std::unique_ptr<T>> items_;
  // The elements of the usual indexes 0 to kDense - 1 by index (null for none), so that the
  // loops over an array reach an element without a look-up in the map.
  static constexpr int kDense = 1024;
  std::vector<T*> dense_;
};

// ---------------------------------------------------------------------------
class Form {
 public:
  explicit Form(std::string name);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const std::string& Name() const { return name_; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view s);
  // The title the window shows: the caption, or, while the caption is empty or a placeholder
  // ("~"), the title the form's layout gives (SetDefaultTitle).
  const std::string& WindowTitle() const;
  void SetDefaultTitle(std::string_view s);

  // Window position and size in twips (outer size, as the programs set it). A loaded form is
  // arranged before any of them, or a control's, is read or set, or its window shows.
  int Left() const { ArrangeIfPending(); return left_; }
  int Top() const { ArrangeIfPending(); return top_; }
  int Width() const { ArrangeIfPending(); return width_; }
  int Height() const { ArrangeIfPending(); return height_; }
  void SetLeft(int v);
  void SetTop(int v);
  void SetWidth(int v);
  void SetHeight(int v);
  void SetSize(int width, int height);
  void Move(int left, int top, int width = -1, int height = -1);
  // Client area in twips (the outer size less the frame and the title bar).
  int ScaleWidth() const;
  int ScaleHeight() const;
  static constexpr int kFrameTwips = 60, kTitleTwips = 450;
  // left := (screen width - width) / 2, top := (screen height - height) / 2 + dy. The form stays
  // centred when its size changes later (its layout arranged again), until it is moved.
  void CenterOnScreen(int dyTwips = 0);

  Color BackColor() const { return back_; }
  void SetBackColor(Color c);
  void SetBackColor(int paletteNumber) { SetBackColor(QBColor(paletteNumber)); }
  bool ControlBox() const { return controlBox_; }   // false: no close command on the window
  void SetControlBox(bool on);
  bool TopMost() const { return topMost_; }
  void SetTopMost(bool on);
  int WindowState() const { return windowState_; }  // 0 normal, 1 minimised, 2 maximised
  void SetWindowState(int s);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  int MousePointer() const { return mousePointer_; }
  void SetMousePointer(int p) { mousePointer_ = p; }

  bool Loaded() const { return loaded_; }
  bool Visible() const { return visible_; }
  bool IsModal() const { return modal_; }
  // Raises Load once (until the form is unloaded again); Show loads first when needed.
  void Load();
  void Show(int style = vbModeless);
  void Hide();
  // Raises Unload(cancel); true when the form was unloaded.
  bool Unload();
  // The user closes the window with its close command (ignored without ControlBox).
  void UserClose();
  Control* ActiveControl() const { return activeControl_; }
  // The form's controls in the order they were made.
  const std::vector<Control*>& Controls() const { return controls_; }
  Control* FindControl(std::string_view name, int index = -1) const;

  void OnLoad(std::function<void()> f) { onLoad_ = std::move(f); }
  void OnActivate(std::function<void()> f) { onActivate_ = std::move(f); }
  void OnDeactivate(std::function<void()> f) { onDeactivate_ = std::move(f); }
  void OnUnload(std::function<void(int& cancel)> f) { onUnload_ = std::move(f); }

  // Gives controls without a position a place in a grid: each control array (and each run of single
  // controls) starts a new row; rows wrap at the client width. Called when the form is loaded.
  void PlaceFreeControls(int startY = 0);
  // The layout description of the form (layout.h); arranged when the form loads and after its
  // first activation. Arrange() places the controls now.
  void SetLayout(lay::Node root);
  bool HasLayout() const { return layout_ != nullptr; }
  void Arrange();
  // The arrangement a load asks for is made when it is first needed: when a control's place or
  // size, or the form's, is read, a control is placed, or the window shows. A form that ends its
  // program in its load (a print run) never measures its captions, and captions its load sets
  // are measured once. The form's own place and size set meanwhile are applied after it, in
  // their order, as if the form had been arranged when it loaded.
  void ArrangeIfPending() const {
    if (arrangePending_) const_cast<Form*>(this)->Arrange();
  }
  // The titled frames of the described groups, as last arranged.
  const std::vector<GroupBox>& Groups() const { ArrangeIfPending(); return groups_; }
  // The captions the form's labels held when it was last arranged (the words that sized them).
  const std::map<const Control*, std::string>& CaptionsWhenArranged() const { return arrangedCaptions_; }
  // Focus order: controls that take the focus, by TabIndex, then creation order.
  Control* NextInTabOrder(Control* from, bool backwards = false) const;

  void* view = nullptr;  // slot of the view showing this form

 private:
  friend class Control;
  friend class App;
  template <class T> friend class ControlArray;
  void Register(Control* c);
  void Unregister(Control* c);
  void Notify();
  std::string name_, caption_, defaultTitle_;
  int left_ = 0, top_ = 0, width_ = 9600, height_ = 7200;
  Color back_ = DefaultBackColor();
  bool controlBox_ = true, topMost_ = false, enabled_ = true;
  int windowState_ = 0, mousePointer_ = 0;
  bool loaded_ = false, visible_ = false, modal_ = false, placedFree_ = false;
  bool arrangeWhenShown_ = false;
  mutable bool arrangePending_ = false;
  std::vector<std::function<void()>> setWhilePending_;
  // Keeps a set of the form's place or size for after the pending arrangement; false when none
  // is pending.
  bool DeferWhilePending(std::function<void()> set) {
    if (!arrangePending_) return false;
    setWhilePending_.push_back(std::move(set));
    return true;
  }
  std::shared_ptr<lay::Node> layout_;
  std::vector<GroupBox> groups_;
  std::map<const Control*, std::string> arrangedCaptions_;
  Control* activeControl_ = nullptr;
  std::vector<Control*> controls_;
  std::function<void()> onLoad_, onActivate_, onDeactivate_;
  std::function<void(int&)> onUnload_;
};

inline int Control::Left() const { form_->ArrangeIfPending(); return left_; }
inline int Control::Top() const { form_->ArrangeIfPending(); return top_; }
inline int Control::Width() const { form_->ArrangeIfPending(); return width_; }
inline int Control::Height() const { form_->ArrangeIfPending(); return height_; }

template <class T>
void ControlArray<T>::Unload(int i) {
  if (static_cast<size_t>(i) < dense_.size()) dense_[static_cast<size_t>(i)] = nullptr;
  items_.erase(i);
}

// ---------------------------------------------------------------------------
// One message box shown (for the record of HeadlessApp and for views).
struct Message {
  std::string prompt;
  int buttons = vbOKOnly;
  std::string title;
  int answer = 0;
};

// The program's event loop. The common behaviour (focus, activation, modal stack, event
// dispatch, ending) lives here; HeadlessApp and qtview::QtApp add the loop, timers and windows.
class App {
 public:
  App();
  virtual ~App();

  // --- the loop ------------------------------------------------------------
  // Runs pending events and due timers (may re-enter handlers of other controls).
  virtual void DoEvents() = 0;
  // A fixed pause that holds the screen: no events run.
  virtual void Sleep(int ms) = 0;
  // Polls pred, letting events run in between, until it holds (true) or timeoutMs passed (false).
  virtual bool WaitUntil(const std::function<bool()>& pred, int timeoutMs);
  // Milliseconds of the App's clock (monotonic).
  virtual double NowMs() const = 0;
  // Runs the program until its last form unloads or it ends; returns the exit code.
  virtual int Run() = 0;

  // --- message boxes ---------------------------------------------------------
  int MsgBox(std::string_view prompt, int buttons = vbOKOnly, std::string_view title = "");
  std::string InputBox(std::string_view prompt, std::string_view title = "", std::string_view deflt = "");
  const std::string& Title() const { return title_; }   // default message box title
  void SetTitle(std::string_view t) { title_ = std::string(t); }

  // --- screen --------------------------------------------------------------
  virtual int ScreenWidth() const = 0;   // twips
  virtual int ScreenHeight() const = 0;
  // Size in twips of a text in a font (empty name: the default face; "\n" starts a line). This
  // estimate is used headless; a window system measures with the real font.
  virtual Extent TextExtent(std::string_view fontName, double points, bool bold, std::string_view text) const;
  Extent TextExtent(const Control& c, std::string_view text) const {
    return TextExtent(c.FontName(), c.FontSize(), c.FontBold(), text);
  }

  // --- ending --------------------------------------------------------------
  // Ends the program: timers stop, forms unload without their Unload handlers, and the handler that
  // called it is left (ProgramEnded). Does not return.
  [[noreturn]] void EndProgram(int code = 0);
  bool Ended() const { return ended_; }
  int ExitCode() const { return exitCode_; }
  // Hook run first by EndProgram (tests and programs may add their own work).
  void OnEndProgram(std::function<void(int)> f) { onEnd_ = std::move(f); }

  // --- state the forms share ------------------------------------------------
  Control* Focused() const { return focused_; }
  Form* ActiveForm() const { return active_; }
  Form* TopModal() const { return modal_.empty() ? nullptr : modal_.back(); }
  // Message and input boxes open now (each waits for its answer in a loop of its own).
  int BoxesOpen() const { return boxesOpen_; }
  const std::vector<Form*>& Forms() const;   // every form made
  // Sends a key / text to the control with the focus (nothing when none has it).
  void KeyToFocus(int keyCode, int shift = 0, int ch = 0);
  void PressKey(int keyCode, int shift = 0);
  void Type(std::string_view text);

  // --- used by the control model ---------------------------------------------
  // Runs a handler. ProgramEnded is caught at the outermost handler only.
  void Dispatch(const std::function<void()>& fn);
  int DispatchDepth() const { return depth_; }
  void Post(std::function<void()> fn);   // runs later, from the loop
  void RunPosted();
  void SetFocusTo(Control* c);
  // Makes f the active window: its Activate handler runs, then the focus goes to `target`, or to the
  // control that had it last, or to the first in tab order (unless the handler placed it).
  void Activate(Form& f, Control* target = nullptr);
  void FormShown(Form& f, bool modal);
  void FormHidden(Form& f);
  void FormUnloaded(Form& f);
  void UnregisterForm(Form* f);
  void ControlDestroyed(Control* c);

  // --- view hooks (no-ops headless) -------------------------------------------
  virtual void ViewFormShown(Form& f) {}
  virtual void ViewFormRaised(Form& f) {}   // shown again while visible: to the front
  virtual void ViewFormHidden(Form& f) {}
  virtual void ViewFormChanged(Form& f) {}
  virtual void ViewControlChanged(Control& c, Change what) {}
  virtual void ViewFocusChanged(Control* c) {}
  virtual void ViewFormDestroyed(Form& f) {}
  virtual void ViewControlDestroyed(Control& c) {}
  virtual void TimerChanged(Timer& t) = 0;     // started, stopped or restarted
  virtual void TimerDestroyed(Timer& t) = 0;

 protected:
  // Runs the modal loop of f until f is hidden or unloaded (or the program ends).
  virtual void RunModal(Form& f) = 0;
  virtual int ShowMessageBox(Message& m) = 0;   // returns the button pressed
  virtual std::string ShowInputBox(std::string_view prompt, std::string_view title, std::string_view deflt) = 0;
  virtual void ViewEndProgram() {}
  virtual void AfterOutermostDispatch() {}
  virtual void LastFormUnloaded() {}
  void StopAllForms();

  bool ended_ = false;
  int exitCode_ = 0;
  std::vector<std::function<void()>> posted_;

 private:
  friend class Form;
  std::string title_;
  Control* focused_ = nullptr;
  Control* gotFocusPending_ = nullptr;
  Form* active_ = nullptr;
  std::vector<Form*> modal_;
  int boxesOpen_ = 0;
  std::vector<Form*> activationOrder_;   // most recently active last
  std::function<void(int)> onEnd_;
  int depth_ = 0;
};

// The App the forms use. Without one set, a HeadlessApp is made on first use.
App& app();
void SetApp(App* a);   // does not take ownership; nullptr goes back to the default
App* CurrentAppOrNull();

// Outside input a waiting window layer can sleep on (bytes arriving on an open serial line), so
// that a program waiting for a reply does not spin. The waiter sleeps until input may have
// arrived or maxMs passed; it returns false at once when input may come that it cannot sleep
// on (the caller looks again soon). The layer that owns the input sets it; the window layer
// calls WaitForInput between turns of its loop.
using InputWaiter = bool (*)(double maxMs);
void SetInputWaiter(InputWaiter w);
// With no waiter set no outside input was ever opened: sleeps maxMs and returns true.
bool WaitForInput(double maxMs);
// Sleeps the thread for ms milliseconds (fractions too).
void SleepFor(double ms);

// Shorthands for the forms.
int MsgBox(std::string_view prompt, int buttons = vbOKOnly, std::string_view title = "");
std::string InputBox(std::string_view prompt, std::string_view title = "", std::string_view deflt = "");
[[noreturn]] void EndProgram(int code = 0);
inline void DoEvents() { app().DoEvents(); }
inline void Sleep(int ms) { app().Sleep(ms); }
inline bool WaitUntil(const std::function<bool()>& pred, int timeoutMs) { return app().WaitUntil(pred, timeoutMs); }
inline int ScreenWidth() { return app().ScreenWidth(); }
inline int ScreenHeight() { return app().ScreenHeight(); }

// Words a machine's cycle tells, each shown later as a box that only acknowledges. A box opened
// inside another handler (a cycle's tick waiting for a reply lets timers run inside its turn)
// would hold that handler until its OK, so the boxes are shown by their timer's tick only where
// that tick is the outermost one. The form calls ShowNext from the timer's tick.
class LaterBoxes {
 public:
  explicit LaterBoxes(Timer& timer) : timer_(timer) {}
  // Queues the words; the timer's next tick shows them once the telling handler has returned.
  void Add(const std::string& words) {
    boxes_.push_back(words);
    timer_.SetInterval(1);
  }
  // Words queued and not yet shown.
  bool Pending() const { return !boxes_.empty(); }
  void ShowNext() {
    if (app().DispatchDepth() > 1) return;
    if (boxes_.empty()) {
      timer_.SetInterval(0);
      return;
    }
    const std::string words = boxes_.front();
    boxes_.erase(boxes_.begin());
    if (boxes_.empty()) timer_.SetInterval(0);
    MsgBox(words, vbExclamation);
  }

 private:
  Timer& timer_;
  std::vector<std::string> boxes_;
};

}  // namespace forms
