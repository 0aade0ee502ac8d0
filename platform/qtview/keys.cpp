// Keys and buttons: a Qt key, its modifiers, the text it types and a mouse button as the
// programs' key codes, shift mask, characters and button codes, for the view's event filter.
#include "platform/qtview/qtview.h"

#include <QEvent>
#include <QKeyEvent>
#include <QString>

#include <string>

#include "platform/text/text.h"

#include "platform/qtview/internal.h"

namespace qtview {

using namespace forms;
using namespace detail;

namespace detail {

// Qt key -> the programs' key code.
int VbKey(const QKeyEvent* e) {
  int k = e->key();
  bool keypad = e->modifiers() & Qt::KeypadModifier;
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return vbKeyA + (k - Qt::Key_A);
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return keypad ? vbKeyNumpad0 + (k - Qt::Key_0) : vbKey0 + (k - Qt::Key_0);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return vbKeyF1 + (k - Qt::Key_F1);
  switch (k) {
    case Qt::Key_Return: case Qt::Key_Enter: return vbKeyReturn;
    case Qt::Key_Escape: return vbKeyEscape;
    case Qt::Key_Backspace: return vbKeyBack;
    case Qt::Key_Tab: case Qt::Key_Backtab: return vbKeyTab;
    case Qt::Key_Space: return vbKeySpace;
    case Qt::Key_PageUp: return vbKeyPageUp;
    case Qt::Key_PageDown: return vbKeyPageDown;
    case Qt::Key_End: return vbKeyEnd;
    case Qt::Key_Home: return vbKeyHome;
    case Qt::Key_Left: return vbKeyLeft;
    case Qt::Key_Up: return vbKeyUp;
    case Qt::Key_Right: return vbKeyRight;
    case Qt::Key_Down: return vbKeyDown;
    case Qt::Key_Insert: return vbKeyInsert;
    case Qt::Key_Delete: return vbKeyDelete;
    case Qt::Key_Shift: return vbKeyShift;
    case Qt::Key_Control: return vbKeyControl;
    case Qt::Key_Alt: return vbKeyMenu;
    case Qt::Key_Period: return keypad ? vbKeyDecimal : 190;
    case Qt::Key_Minus: return keypad ? vbKeySubtract : 189;
    case Qt::Key_Plus: return keypad ? vbKeyAdd : 187;
    case Qt::Key_Asterisk: return vbKeyMultiply;
    case Qt::Key_Slash: return keypad ? vbKeyDivide : 191;
    default: return 0;
  }
}
int VbShift(Qt::KeyboardModifiers m) {
  return ((m & Qt::ShiftModifier) ? vbShiftMask : 0) | ((m & Qt::ControlModifier) ? vbCtrlMask : 0) |
         ((m & Qt::AltModifier) ? vbAltMask : 0);
}
int VbChar(const QString& t) {
  if (t.isEmpty()) return 0;
  std::string u = U(t);
  if (u.size() == 1) return static_cast<unsigned char>(u[0]);
  return text::Asc(u);
}
// The character a key types, as the platform's text box gets it: the editing and moving keys
// type none (the window system's text for Delete is DEL, 127), Backspace is 8 whatever the
// modifiers; Enter, Escape and the control letters keep their codes for the programs' KeyPress
// handlers, and the text box itself types none of them. A chord with Ctrl types no printable
// character: the window system hands Ctrl+? over with the text "?" (only letters and a few
// signs become control codes, a letter is one whatever the backend), where the platform's text box takes it for a shortcut and types
// nothing. (Ctrl with Alt is AltGr on the platform's keyboards, which types its sign.)
int TypedChar(int code, const QString& text, Qt::KeyboardModifiers m) {
  switch (code) {
    case vbKeyTab: case vbKeyDelete: case vbKeyInsert: case vbKeyHome: case vbKeyEnd: case vbKeyLeft:
    case vbKeyRight: case vbKeyUp: case vbKeyDown: case vbKeyPageUp: case vbKeyPageDown:
    case vbKeyShift: case vbKeyControl: case vbKeyMenu:
      return 0;
    case vbKeyBack:
      return 8;
    default:
      break;
  }
  if (code >= vbKeyF1 && code <= vbKeyF12) return 0;
  const int ch = VbChar(text);
  if (ch == 127) return 0;
  const bool chord = (m & Qt::ControlModifier) && !(m & Qt::AltModifier);
  if (!chord || (ch > 0 && ch < 32)) return ch;
  // A backend that leaves a control letter as its letter: the letter's control code.
  if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) return ch & 0x1F;
  return 0;
}
int VbButton(Qt::MouseButton b) {
  return b == Qt::RightButton ? vbRightButton : b == Qt::MiddleButton ? vbMiddleButton : vbLeftButton;
}

bool HeldKeys::eventFilter(QObject* o, QEvent* e) {
  if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
  // A key event goes to the window first and then, as the same event, to its focus widget and
  // on to that widget's parents: it is judged at each widget alike (nothing is changed but
  // the note of a press, which is the same each time).
  if (!o->isWidgetType()) return false;
  auto* ke = static_cast<QKeyEvent*>(e);
  if (ke->key() == 0 || ke->key() == Qt::Key_unknown) return false;
  QWidget* window = static_cast<QWidget*>(o)->window();
  if (e->type() == QEvent::KeyPress && !ke->isAutoRepeat()) {
    pressedIn_[ke->key()] = window;
    return false;
  }
  // A repeat, or the release: only where the key was pressed.
  auto it = pressedIn_.find(ke->key());
  return it == pressedIn_.end() || it->second.data() != window;
}

}  // namespace detail

}  // namespace qtview
