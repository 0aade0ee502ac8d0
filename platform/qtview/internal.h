// What the units of the Qt view share (qtview.h is what the programs include):
//   qtview.cpp    the widgets and the view (QtApp::Impl), QtApp's view hooks, its start and end
//   keys.cpp      Qt keys, modifiers and mouse buttons as the programs' codes
//   fonts.cpp     the font configuration, the fonts made, text extents and their kept file
//   waits.cpp     the event loop's waits (WaitUntil, Sleep); waits.h the paints a loop holds
//   dialogs.cpp   message and input boxes
#pragma once
#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/forms/forms.h"

class QKeyEvent;

namespace qtview::detail {

using namespace forms;

inline constexpr const char* kDefaultFace = "WenQuanYi Micro Hei";

inline int Px(int twips) { return static_cast<int>(std::lround(twips / static_cast<double>(kTwipsPerPixel))); }
// A packed r + 256*g + 65536*b colour.
inline QColor Packed(uint32_t v) {
  return QColor(static_cast<int>(v & 255), static_cast<int>((v >> 8) & 255), static_cast<int>((v >> 16) & 255));
}
inline QColor ToQ(const Color& c) { return Packed(c.ToRgb()); }
inline QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string U(const QString& s) { return s.toUtf8().toStdString(); }

// --- fonts.cpp -----------------------------------------------------------------------------

// A form asks for the same few fonts for each of its controls: each is made once and shared,
// while the application lives (the App forgets them before the window system goes).
std::map<std::tuple<std::string, int, bool>, QFont>& MadeFonts();
QFont MakeFont(const std::string& name, double points, bool bold);
// Makes the font configuration fontconfig's own, before the application is made.
void UseOwnFontConfiguration();
// Saves the extents measured since the kept file was read, for the next start.
void SaveKeptExtents();

// --- keys.cpp ------------------------------------------------------------------------------

// Qt key -> the programs' key code.
int VbKey(const QKeyEvent* e);
int VbShift(Qt::KeyboardModifiers m);
int VbChar(const QString& t);
// The character a key types, as the platform's text box gets it.
int TypedChar(int code, const QString& text, Qt::KeyboardModifiers m);
int VbButton(Qt::MouseButton b);

// Keys held as a window opens type nothing into it. Each key's press is noted with the window
// it went to; its repeats (the presses the keyboard sends while it stays down) and its release
// reach only that window. A key pressed before the window was shown, in another window or in
// another program (a held Enter that started this one), sends the new window repeats without
// a press of its own there: those, and its release, are dropped. A fresh press types again.
// Installed on the application, it sees every key event before the widgets do.
class HeldKeys : public QObject {
 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  std::map<int, QPointer<QWidget>> pressedIn_;   // key -> the window its press went to
};

}  // namespace qtview::detail
