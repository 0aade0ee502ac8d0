// The view: the widgets that mirror the controls (pictures, labels with their readability
// band, group frames, the windows of the forms) and QtApp::Impl, which builds them for each
// form, applies what the program changed, feeds clicks, keys and focus back to the control
// model and runs the application's hooks of the view. The other units (internal.h maps them)
// hold what needs no widget: key translation, fonts and text extents, the event loop's waits,
// message and input boxes.
#include "platform/qtview/qtview.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QInputDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyleOption>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>

#include "platform/files/files.h"
#include "platform/forms/colours.h"
#include "platform/print/print.h"
#include "platform/qtview/internal.h"
#include "platform/qtview/waits.h"
#include "platform/text/text.h"

namespace qtview {

using namespace forms;
using namespace detail;

namespace {

bool SameState(const print::State& a, const print::State& b) {
  return a.deviceWidth == b.deviceWidth && a.deviceHeight == b.deviceHeight && a.scaleMode == b.scaleMode &&
         a.scaleLeft == b.scaleLeft && a.scaleTop == b.scaleTop && a.scaleWidth == b.scaleWidth &&
         a.scaleHeight == b.scaleHeight && a.currentX == b.currentX && a.currentY == b.currentY &&
         a.fontName == b.fontName && a.fontSize == b.fontSize && a.fontBold == b.fontBold &&
         a.foreColor == b.foreColor && a.fillColor == b.fillColor && a.fillStyle == b.fillStyle &&
         a.drawWidth == b.drawWidth && a.drawStyle == b.drawStyle;
}
bool SameOp(const print::Op& a, const print::Op& b) {
  return a.kind == b.kind && a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.value == b.value &&
         a.text == b.text && a.color == b.color && SameState(a.state, b.state);
}

// Draws a canvas's recorded operations. Drawing on a canvas tells no view, so the view looks
// for changes after each handler (UpdateWhenChanged) and repaints only a canvas whose drawing
// differs from what it painted last: a program that clears and draws the same picture every
// tick costs no painting.
class PictureWidget : public QWidget {
 public:
  PictureWidget(PictureBox& pb, QWidget* parent) : QWidget(parent), pb_(pb) { setMouseTracking(true); }
  void UpdateWhenChanged() {
    if (pending_) return;
    const auto& ops = pb_.canvas.ops;
    bool same = painted_ && back_ == pb_.BackColor().ToRgb() && border_ == pb_.BorderStyle() && ops.size() == shown_.size() &&
                std::equal(ops.begin(), ops.end(), shown_.begin(), SameOp);
    if (same) return;
    pending_ = true;
    update();
  }
  void paintEvent(QPaintEvent*) override {
    pending_ = false;
    painted_ = true;
    back_ = pb_.BackColor().ToRgb();
    border_ = pb_.BorderStyle();
    shown_ = pb_.canvas.ops;
    QPainter p(this);
    p.fillRect(rect(), ToQ(pb_.BackColor()));
    // The same drawing code as the printer's, one device unit a screen pixel.
    std::vector<const print::Op*> drawing;
    drawing.reserve(shown_.size());
    for (const print::Op& op : shown_) drawing.push_back(&op);
    print::Paint(p, drawing, 1.0 / kTwipsPerPixel, false);
    if (pb_.BorderStyle() == 1) {
      p.setPen(QColor(100, 100, 100));
      p.setBrush(Qt::NoBrush);
      p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
  }

 private:
  PictureBox& pb_;
  std::vector<print::Op> shown_;   // the drawing painted last
  uint32_t back_ = 0;
  int border_ = 0;
  bool painted_ = false, pending_ = false;
};

// The palette a style sheet of "color" and "background-color" would give a widget: the same
// roles in every colour group (a disabled control keeps its colours), so the widget draws as it
// would under the sheet. A style sheet costs each widget a parse of its own and a style object,
// which made a form of some hundred labels slow to show.
// The palette holds only those roles: the others the widget takes from its parent, as it did
// under the sheet. Palettes are kept by colours and roles, so the controls of a form share a few.
const QPalette& SheetPalette(const QColor& fore, const QColor& ground, QPalette::ColorRole backRole,
                             QPalette::ColorRole foreRole) {
  using Key = std::tuple<QRgb, QRgb, int, int>;
  static std::map<Key, QPalette> made;
  const Key key{fore.rgba(), ground.rgba(), backRole, foreRole};
  auto it = made.find(key);
  if (it == made.end()) {
    QPalette p;
    p.setResolveMask(0);
    for (QPalette::ColorRole r : {QPalette::Base, QPalette::Button, backRole, QPalette::Window})
      p.setColor(r, ground);
    for (QPalette::ColorRole r : {QPalette::ButtonText, foreRole, QPalette::WindowText, QPalette::Text})
      p.setColor(r, fore);
    QColor placeholder = fore;
    placeholder.setAlpha((fore.alpha() + 1) / 2);
    p.setColor(QPalette::PlaceholderText, placeholder);
    if (made.size() > 1000) made.clear();
    it = made.emplace(key, p).first;
  }
  return it->second;
}

// Those colours set in the widget's palette.
void SetSheetColours(QWidget* w, const QColor& fore, const QColor& ground) {
  w->setPalette(SheetPalette(fore, ground, w->backgroundRole(), w->foregroundRole()));
}

// A label paints itself: its ground, its text and, with a border, a frame of one pixel in dark
// grey. Its colours are its own, not set in its palette: a palette set on a widget is resolved
// against its parent's and passed on to it again, and a form of some hundred labels paid that
// for each. The text is laid out where a plain QLabel with a one-pixel box frame lays it out:
// inside the border, indented by half an x on the sides it is aligned to.
//
// A label whose text does not read on its ground is drawn on a band of a colour it reads on
// that follows the letters: an outline of a pixel around each stroke. The ground shows between
// and around them, so a back colour that tells a state (an axis not homed, the cup being
// dripped) stays visible however little room the text leaves in its cell.
//
// It is a plain widget holding its text, alignment and wrapping, not a QLabel: a QLabel makes a
// frame, a text layout's state and a text control's bookkeeping at each construction and each
// change of text, and a form shows some hundreds of labels. What a screen reader reads of it
// (a static text with the label's caption) comes from PlainWidgetAccessible below.
// A screen reader, while one listens, is told that the name it reads of `w` changed.
void TellNameChanged(QWidget* w) {
  if (!QAccessible::isActive()) return;
  QAccessibleEvent event(w, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
}

class BandLabel : public QWidget {
 public:
  using QWidget::QWidget;
  const QString& text() const { return text_; }
  void setText(const QString& t) {
    if (t == text_) return;
    text_ = t;
    update();
    TellNameChanged(this);
    UpdateTip();
  }
  Qt::Alignment alignment() const { return alignment_; }
  void setAlignment(Qt::Alignment a) {
    if (a == alignment_) return;
    alignment_ = a;
    update();
  }
  bool wordWrap() const { return wordWrap_; }
  void setWordWrap(bool on) {
    if (on == wordWrap_) return;
    wordWrap_ = on;
    update();
    UpdateTip();
  }
  void SetBorder(bool on) {
    if (on == border_) return;
    border_ = on;
    update();
    UpdateTip();
  }
  void SetBand(std::optional<QColor> band) {
    if (band == band_) return;
    band_ = band;
    update();
  }
  // The text colour and the ground, filled under the whole label unless transparent.
  void SetColours(const QColor& fore, const QColor& ground) {
    colours_ = SheetPalette(fore, ground, QPalette::Window, QPalette::WindowText);
    update();
  }
  const std::optional<QColor>& band() const { return band_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QColor ground = colours_.color(QPalette::Window);
    if (ground.alpha() != 0) p.fillRect(rect(), ground);
    const int flags = Flags();
    const QRect area = Indented(flags);
    if (band_ && !text().isEmpty()) {
      const QPalette outline = SheetPalette(*band_, Qt::transparent, QPalette::Window, QPalette::WindowText);
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (dx || dy) style()->drawItemText(&p, area.translated(dx, dy), flags, outline, isEnabled(), text(), foregroundRole());
    }
    style()->drawItemText(&p, area, flags, colours_, isEnabled(), text(), foregroundRole());
    DrawBorder(p);
  }

  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    UpdateTip();
  }
  void changeEvent(QEvent* e) override {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::FontChange) UpdateTip();
  }

 private:
  int Flags() const {
    const bool rtl = text().isRightToLeft();
    return QStyle::visualAlignment(rtl ? Qt::RightToLeft : Qt::LeftToRight, alignment()) | Qt::TextExpandTabs |
           (wordWrap() ? Qt::TextWordWrap : 0) | (rtl ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight);
  }
  // Words that do not fit the label (wrapped, where it wraps) are cut at its edge: its
  // tooltip shows them whole. Words that fit need none.
  void UpdateTip() {
    QString tip;
    if (!text_.isEmpty()) {
      const int flags = Flags();
      const QRect area = Indented(flags);
      const QFontMetrics fm = fontMetrics();
      // One line that fits is the common case, told without laying the text out.
      const bool oneLine = !text_.contains(QLatin1Char('\n')) && !text_.contains(QLatin1Char('\t')) &&
                           fm.horizontalAdvance(text_) <= area.width() && fm.height() <= area.height();
      if (!oneLine) {
        const QRect need = fm.boundingRect(area, flags, text_);
        if (need.width() > area.width() || need.height() > area.height()) tip = text_;
      }
    }
    if (toolTip() != tip) setToolTip(tip);
  }
  // Inside the border: the area the label lays its text out in.
  QRect Inside() const { return border_ ? rect().adjusted(1, 1, -1, -1) : rect(); }
  // The text area indented on the sides the text is aligned to: by half an x inside a border.
  QRect Indented(int align) const {
    QRect r = Inside();
    const int m = border_ ? fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    if (m <= 0) return r;
    if (align & Qt::AlignLeft) r.setLeft(r.left() + m);
    if (align & Qt::AlignRight) r.setRight(r.right() - m);
    if (align & Qt::AlignTop) r.setTop(r.top() + m);
    if (align & Qt::AlignBottom) r.setBottom(r.bottom() - m);
    return r;
  }

  void DrawBorder(QPainter& p) const {
    if (!border_) return;
    const QColor line(0x40, 0x40, 0x40);
    const QRect r = rect();
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), line);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), line);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), line);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), line);
  }

  QPalette colours_ = SheetPalette(Qt::black, Qt::transparent, QPalette::Window, QPalette::WindowText);
  QString text_;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
  bool wordWrap_ = false;
  bool border_ = false;
  std::optional<QColor> band_;
};

// A titled frame of a form's layout, behind its controls: the frame and title a QGroupBox draws
// under the frames' style sheet, drawn by one hidden QGroupBox of the form (the template) into a
// picture the frame keeps for its size. A QGroupBox of its own under the sheet cost each frame a
// style object's polish and the group box's bookkeeping at every start.
class GroupFrame : public QWidget {
 public:
  GroupFrame(QWidget* parent, QGroupBox& look, const QString& title) : QWidget(parent), look_(look), title_(title) {}
  const QString& title() const { return title_; }
  void SetTitle(const QString& t) {
    if (t == title_) return;
    title_ = t;
    update();
    TellNameChanged(this);
  }

 protected:
  // The picture is drawn again when the frame's size, title or the template's ink differ from
  // those it was drawn with.
  void paintEvent(QPaintEvent*) override {
    const qreal dpr = devicePixelRatioF();
    const QColor ink = look_.palette().color(QPalette::WindowText);
    if (drawn_.isNull() || drawn_.deviceIndependentSize() != QSizeF(size()) || drawn_.devicePixelRatio() != dpr ||
        drawnTitle_ != title_ || drawnInk_ != ink) {
      drawnTitle_ = title_;
      drawnInk_ = ink;
      if (look_.title() != title_) look_.setTitle(title_);
      if (look_.size() != size()) look_.resize(size());
      drawn_ = QPixmap((QSizeF(size()) * dpr).toSize());
      drawn_.setDevicePixelRatio(dpr);
      drawn_.fill(Qt::transparent);
      look_.render(&drawn_, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    QPainter p(this);
    p.drawPixmap(0, 0, drawn_);
  }

 private:
  QGroupBox& look_;
  QString title_;
  QPixmap drawn_;
  QString drawnTitle_;  // what the picture was drawn with
  QColor drawnInk_;
};

// A label as a screen reader sees it: a static text named by its caption, and a layout's
// titled frame as a group named by its title. Every plain widget
// gets this interface (a label's class has no meta-object of its own, so it is asked for as a
// QWidget), and it looks at what the widget is when asked: an interface made while a label was
// still being constructed (as a plain widget) reads it as a label once it is one. For any other
// plain widget it is what Qt gives a QWidget.
class PlainWidgetAccessible : public QAccessibleWidget {
 public:
  explicit PlainWidgetAccessible(QWidget* w) : QAccessibleWidget(w) {}
  QAccessible::Role role() const override {
    if (Label()) return QAccessible::StaticText;
    if (Group()) return QAccessible::Grouping;
    return QAccessibleWidget::role();
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && (Label() || Group())) {
      const QString set = widget()->accessibleName();
      if (!set.isEmpty()) return set;
      return Label() ? Label()->text() : Group()->title();
    }
    return QAccessibleWidget::text(t);
  }

 private:
  const BandLabel* Label() const { return dynamic_cast<const BandLabel*>(object()); }
  const GroupFrame* Group() const { return dynamic_cast<const GroupFrame*>(object()); }
};

QAccessibleInterface* PlainWidgetAccessibleFactory(const QString& className, QObject* o) {
  if (className != QLatin1StringView("QWidget") || !o || !o->isWidgetType()) return nullptr;
  return new PlainWidgetAccessible(static_cast<QWidget*>(o));
}

// Calls back each time its window is exposed (mapped and shown on the screen).
class ExposeWatch : public QObject {
 public:
  ExposeWatch(QObject* parent, std::function<void()> exposed) : QObject(parent), exposed_(std::move(exposed)) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Expose && static_cast<QWindow*>(o)->isExposed()) exposed_();
    return false;
  }

 private:
  std::function<void()> exposed_;
};

class FormWindow : public QWidget {
 public:
  FormWindow(Form& f, QtApp::Impl& d) : f_(f), d_(d) {}
  void closeEvent(QCloseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;

 private:
  Form& f_;
  QtApp::Impl& d_;
};

}  // namespace

struct QtApp::Impl : public QObject {
  QtApp& app;
  std::unique_ptr<QApplication> ownApp;
  detail::HeldKeys heldKeys;   // after the application: removed from it before it goes
  QElapsedTimer clock;
  struct FormView {
    FormWindow* window = nullptr;
    QScrollArea* scroll = nullptr;
    QWidget* client = nullptr;
    QEventLoop* loop = nullptr;
    Qt::WindowFlags askedFlags{}, reportedFlags{};   // the flags set last, and as Qt reads them back
    int flagsSet = 0;
    std::optional<QPoint> placed;                    // where the window was moved last
    QSize placedFrame;                               // the frame's width and height it was placed with
    bool minimiseWhenExposed = false;                // minimised before the window system mapped it
    ExposeWatch* exposeWatch = nullptr;
    std::optional<int> shownState;                   // the form's window state shown last (while shown)
    std::vector<QWidget*> groups;   // the titled frames and headings of the form's layout
    QGroupBox* groupLook = nullptr;  // draws the titled frames (GroupLook)
    std::vector<GroupBox> shownGroups;
    uint32_t groupInk = 0;            // the colour their titles are drawn in
  };
  struct ControlView {
    QWidget* w = nullptr;
    std::optional<std::pair<QRgb, QRgb>> colours;   // the text and ground colours set last (ARGB)
  };
  std::map<const Form*, std::unique_ptr<FormView>> formViews;
  std::map<const Control*, std::unique_ptr<ControlView>> controlViews;
  std::map<Timer*, QTimer*> timers;
  QTimer timerReport;
  QTimer endWatch;   // DYELAB_END_WHEN
  // Timers that owe a tick, their handler having outlasted the interval: it runs at the next
  // events (a timer deleted meanwhile owes nothing).
  std::multiset<const QTimer*> owing;
  std::string reported = "-";
  bool syncing = false;
  PaintHold paintHold{clock};

  explicit Impl(QtApp& a) : app(a) {
    flushTimer.setSingleShot(true);
    flushTimer.setInterval(0);
    QObject::connect(&flushTimer, &QTimer::timeout, this, [this] { Flush(); });
  }

  // Runs what a window event asks of the model; the program's end unwinds to here.
  template <class F>
  void FromQt(F fn) {
    try {
      fn();
    } catch (ProgramEnded&) {
    } catch (std::exception& e) {
      std::fprintf(stderr, "unhandled error in an event handler: %s\n", e.what());
    }
    // What the handler changed shows before the next window event is taken.
    Flush();
    CheckPictures();
  }

  // One tick of a timer. A tick that outlasted its interval is followed by the next one at
  // once, as in the headless loop, rather than a whole interval after it ends: a machine cycle
  // whose exchanges take longer than its interval then runs back to back, without idling.
  void FireTimer(Timer* t, QTimer* q) {
    QPointer<QTimer> guard(q);
    const qint64 start = clock.nsecsElapsed();
    FromQt([&] { t->Tick(); });
    if (!guard || !guard->isActive()) return;
    if (static_cast<double>(clock.nsecsElapsed() - start) / 1e6 < guard->interval()) return;
    guard->start();  // the regular countdown from now
    owing.insert(q);
    QTimer::singleShot(0, guard.data(), [this, t, guard] {
      if (auto it = owing.find(guard.data()); it != owing.end()) owing.erase(it);
      if (guard && guard->isActive()) FireTimer(t, guard.data());
    });
  }

  // When each key last came up (its event's timestamp), until its next press.
  std::map<int, quint64> keyReleasedAt;
  std::map<const QObject*, Control*> byWidget;
  Control* ControlOf(QObject* o) const {
    auto it = byWidget.find(o);
    return it == byWidget.end() ? nullptr : it->second;
  }

  bool eventFilter(QObject* o, QEvent* e) override {
    Control* c = nullptr;
    switch (e->type()) {
      case QEvent::KeyPress: {
        c = ControlOf(o);
        if (!c) return false;
        auto* ke = static_cast<QKeyEvent*>(e);
        int code = VbKey(ke);
        int ch = TypedChar(code, ke->text(), ke->modifiers());
        if (ke->key() == Qt::Key_Backtab) {
          FromQt([&] { c->Key(vbKeyTab, vbShiftMask, 0); });
          return true;
        }
        // A held key repeats its press: a button takes one press of Enter or Space, as one
        // click, however long the key stays down (a held or stuck key would otherwise press it
        // again at the keyboard's repeat rate, starting a program or a move each time).
        // A window system that cannot flag the repeats gives each as a release and a press at
        // one moment (one timestamp): that press is a repeat too.
        const bool button =
            c->kind() == Kind::CommandButton || c->kind() == Kind::CheckBox || c->kind() == Kind::OptionButton;
        if ((code == vbKeyReturn || code == vbKeySpace) && button) {
          auto released = keyReleasedAt.find(ke->key());
          const bool pair = released != keyReleasedAt.end() && ke->timestamp() != 0 &&
                            released->second == ke->timestamp();
          if (released != keyReleasedAt.end()) keyReleasedAt.erase(released);
          if (ke->isAutoRepeat() || pair) return true;
        }
        FromQt([&] { c->Key(code, VbShift(ke->modifiers()), ch); });
        return true;
      }
      case QEvent::KeyRelease: {
        if (!ControlOf(o)) return false;
        auto* ke = static_cast<QKeyEvent*>(e);
        if (!ke->isAutoRepeat()) keyReleasedAt[ke->key()] = ke->timestamp();
        return true;
      }
      case QEvent::InputMethod: {
        c = ControlOf(o);
        if (!c) return false;
        auto* ie = static_cast<QInputMethodEvent*>(e);
        if (!ie->commitString().isEmpty()) {
          std::string s = U(ie->commitString());
          FromQt([&] { c->Type(s); });
        }
        return true;
      }
      case QEvent::FocusIn: {
        c = ControlOf(o);
        if (!c || syncing) return false;
        if (!c->HasFocus()) FromQt([&] { if (!c->SetFocus()) SyncFocus(); });
        SyncFocus();
        return false;
      }
      case QEvent::MouseButtonPress: {
        c = ControlOf(o);
        if (!c) return false;
        auto* me = static_cast<QMouseEvent*>(e);
        if (c->kind() == Kind::PictureBox || c->kind() == Kind::Label) {
          auto [x, y] = ScalePoint(*c, me->position());
          FromQt([&] { c->MouseDown(VbButton(me->button()), x, y, VbShift(me->modifiers())); });
          return c->kind() == Kind::PictureBox;
        }
        if (c->kind() == Kind::TextBox) {
          if (!c->AcceptsInput()) return true;
          if (!c->HasFocus()) FromQt([&] { c->SetFocus(); });
        }
        return false;
      }
      case QEvent::MouseMove: {
        c = ControlOf(o);
        if (!c || c->kind() != Kind::PictureBox) return false;
        auto* me = static_cast<QMouseEvent*>(e);
        auto [x, y] = ScalePoint(*c, me->position());
        const Qt::MouseButtons held = me->buttons();
        const int buttons = (held & Qt::LeftButton ? vbLeftButton : 0) | (held & Qt::RightButton ? vbRightButton : 0) |
                            (held & Qt::MiddleButton ? vbMiddleButton : 0);
        FromQt([&] { c->MouseMove(buttons, x, y, VbShift(me->modifiers())); });
        return true;
      }
      case QEvent::MouseButtonRelease: {
        c = ControlOf(o);
        if (!c) return false;
        auto* me = static_cast<QMouseEvent*>(e);
        if (c->kind() == Kind::PictureBox || c->kind() == Kind::Label) {
          auto [x, y] = ScalePoint(*c, me->position());
          FromQt([&] {
            c->MouseUp(VbButton(me->button()), x, y, VbShift(me->modifiers()));
            if (me->button() == Qt::LeftButton && c->view) c->Click();
          });
          return true;
        }
        if (c->kind() == Kind::TextBox) FromQt([&] { ReadCaret(*c); });
        return false;
      }
      case QEvent::MouseButtonDblClick: {
        c = ControlOf(o);
        if (!c) return false;
        FromQt([&] { c->DblClick(); });
        return c->kind() == Kind::PictureBox || c->kind() == Kind::Label;
      }
      default:
        return false;
    }
  }

  std::pair<double, double> ScalePoint(Control& c, QPointF pos) {
    double tx = pos.x() * kTwipsPerPixel, ty = pos.y() * kTwipsPerPixel;
    if (c.kind() != Kind::PictureBox) return {tx, ty};
    const print::State& s = static_cast<PictureBox&>(c).canvas.state();
    double x = s.scaleLeft + tx * s.scaleWidth / std::max(1.0, s.deviceWidth);
    double y = s.scaleTop + ty * s.scaleHeight / std::max(1.0, s.deviceHeight);
    return {x, y};
  }

  // The user moved the caret or the selection with the mouse.
  void ReadCaret(Control& c) {
    auto* le = qobject_cast<QLineEdit*>(controlViews[&c]->w);
    auto& t = static_cast<TextBox&>(c);
    if (!le) return;
    int start = le->hasSelectedText() ? le->selectionStart() : le->cursorPosition();
    int len = le->hasSelectedText() ? static_cast<int>(le->selectedText().size()) : 0;
    t.SetSelStart(start);
    t.SetSelLength(len);
  }

  void SyncFocus() {
    Control* f = app.Focused();
    if (!f) return;
    auto it = controlViews.find(f);
    if (it == controlViews.end() || !it->second->w) return;
    QWidget* w = it->second->w;
    // A minimised window keeps its focus for when it is restored: activating it would restore it.
    if (w->window()->isMinimized()) return;
    if (!w->hasFocus()) {
      syncing = true;
      w->window()->activateWindow();
      w->setFocus(Qt::OtherFocusReason);
      syncing = false;
    }
  }

  void BuildForm(Form& f) {
    auto fv = std::make_unique<FormView>();
    fv->window = new FormWindow(f, *this);
    fv->window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* lay = new QVBoxLayout(fv->window);
    lay->setContentsMargins(0, 0, 0, 0);
    fv->scroll = new QScrollArea(fv->window);
    fv->scroll->setFrameShape(QFrame::NoFrame);
    fv->scroll->setWidgetResizable(false);
    fv->client = new QWidget();
    fv->client->setAutoFillBackground(true);
    fv->scroll->setWidget(fv->client);
    lay->addWidget(fv->scroll);
    new PanOnlyWhenScrolled(*fv->scroll);
    // The form's colour first: set on a window that already holds its controls, a palette is
    // passed down to each of them (a form of some hundred labels resolves a hundred palettes).
    ApplyBack(f, *fv);
    f.view = fv.get();
    formViews[&f] = std::move(fv);
    for (Control* c : f.Controls()) BuildControl(*c);
    ApplyForm(f);
  }

  // A scroll area takes the touch pan gesture on its viewport, and a gesture taken anywhere has
  // every event sent to a widget within it (every control of a form) go through the gesture
  // recognisers first: some thousand instructions an event. A form's area scrolls only when its
  // controls reach beyond the shown window, so it takes the gesture only while it has a range.
  // It looks once the events of the moment are done: a window shown at its form's size and then
  // sized by the form's own code (as it is activated) does not take it between the two.
  class PanOnlyWhenScrolled : public QObject {
   public:
    explicit PanOnlyWhenScrolled(QScrollArea& area) : QObject(&area), area_(area) {
      area.viewport()->ungrabGesture(Qt::PanGesture);
      area.installEventFilter(this);
      for (QScrollBar* bar : {area.horizontalScrollBar(), area.verticalScrollBar()})
        QObject::connect(bar, &QScrollBar::rangeChanged, this, [this] { Look(); });
    }
    bool eventFilter(QObject* o, QEvent* e) override {
      if (o == &area_ && (e->type() == QEvent::Show || e->type() == QEvent::Hide)) Look();
      return false;
    }

   private:
    void Look() {
      if (looking_) return;
      looking_ = true;
      QMetaObject::invokeMethod(this, [this] { Follow(); }, Qt::QueuedConnection);
    }
    void Follow() {
      looking_ = false;
      const auto ranges = [](const QScrollBar* bar) { return bar->maximum() > bar->minimum(); };
      const bool scrolls =
          area_.isVisible() && (ranges(area_.horizontalScrollBar()) || ranges(area_.verticalScrollBar()));
      if (scrolls == panning_) return;
      panning_ = scrolls;
      if (scrolls) area_.viewport()->grabGesture(Qt::PanGesture);
      else area_.viewport()->ungrabGesture(Qt::PanGesture);
    }
    QScrollArea& area_;
    bool looking_ = false, panning_ = false;
  };

  QWidget* ParentOf(Control& c) {
    if (c.Container()) {
      auto it = controlViews.find(c.Container());
      if (it != controlViews.end() && it->second->w) return it->second->w;
    }
    return formViews[&c.form()]->client;
  }

  void BuildControl(Control& c) {
    if (controlViews.count(&c)) return;
    if (c.Container() && !controlViews.count(c.Container())) BuildControl(*c.Container());
    auto cv = std::make_unique<ControlView>();
    QWidget* parent = ParentOf(c);
    QWidget* w = nullptr;
    switch (c.kind()) {
      case Kind::Label: {
        w = new BandLabel(parent);
        break;
      }
      case Kind::TextBox: {
        auto* le = new QLineEdit(parent);
        le->setFrame(true);
        w = le;
        break;
      }
      case Kind::CommandButton: {
        auto* b = new QPushButton(parent);
        b->setAutoDefault(false);
        QObject::connect(b, &QPushButton::clicked, this, [this, &c] { FromQt([&] { c.Click(); }); });
        w = b;
        break;
      }
      case Kind::PictureBox:
        w = new PictureWidget(static_cast<PictureBox&>(c), parent);
        pictures[&c] = static_cast<PictureWidget*>(w);
        break;
      case Kind::Frame:
        w = new QGroupBox(parent);
        break;
      case Kind::CheckBox: {
        auto* b = new QCheckBox(parent);
        b->setAutoFillBackground(true);   // the ground (ApplyColours) under the whole box
        QObject::connect(b, &QCheckBox::clicked, this, [this, &c] {
          FromQt([&] { c.Click(); });
          Apply(c);
        });
        w = b;
        break;
      }
      case Kind::OptionButton: {
        auto* b = new QRadioButton(parent);
        b->setAutoFillBackground(true);
        b->setAutoExclusive(false);
        QObject::connect(b, &QRadioButton::clicked, this, [this, &c] {
          FromQt([&] { c.Click(); });
          for (Control* o : c.form().Controls())
            if (o->kind() == Kind::OptionButton) Apply(*o);
        });
        w = b;
        break;
      }
      case Kind::ListBox: {
        auto* lw = new QListWidget(parent);
        QObject::connect(lw, &QListWidget::itemClicked, this, [this, &c, lw](QListWidgetItem* it) {
          if (syncing) return;
          int row = lw->row(it);
          FromQt([&] { static_cast<ListBox&>(c).ClickItem(row); });
          Apply(c);
        });
        w = lw;
        break;
      }
      case Kind::ComboBox: {
        auto* cb = new QComboBox(parent);
        QObject::connect(cb, &QComboBox::activated, this, [this, &c](int row) {
          if (syncing) return;
          FromQt([&] { static_cast<ComboBox&>(c).ClickItem(row); });
          Apply(c);
        });
        w = cb;
        break;
      }
      case Kind::Timer:
        break;
    }
    if (w) {
      w->setFocusPolicy(c.TakesFocus() ? Qt::ClickFocus : Qt::NoFocus);
      w->installEventFilter(this);
      w->setAttribute(Qt::WA_InputMethodEnabled, c.kind() == Kind::TextBox);
    }
    cv->w = w;
    if (w) byWidget[w] = &c;
    c.view = cv.get();
    controlViews[&c] = std::move(cv);
    ApplyOnly(c);  // the form's client area grows once, when the whole form is applied
  }

  // The text in its shown colour; the ground in the control's back colour, or in the band a
  // fore colour needs to read (then also under a transparent label; a label draws its band
  // itself, behind its text), or none. Set only when they changed.
  static void ApplyColours(ControlView& v, Control& c, bool back, bool bandAsBack = true) {
    const ShownColors shown = ShownColorsOf(c);
    const bool band = shown.band && bandAsBack;
    QColor ground = Qt::transparent;
    if (back || band) ground = Packed(band ? shown.ground : c.BackColor().ToRgb());
    const std::pair<QRgb, QRgb> colours{Packed(shown.fore).rgba(), ground.rgba()};
    if (v.colours == colours) return;
    if (c.kind() == Kind::Label)
      static_cast<BandLabel*>(v.w)->SetColours(Packed(shown.fore), ground);
    else
      SetSheetColours(v.w, Packed(shown.fore), ground);
    v.colours = colours;
  }

  // Changes of the model reach the widgets once per pass of the event loop: a handler that
  // sets a caption or colour many times (a machine cycle redrawing its panels) costs one widget
  // update per control, not one per change. Anything that reads the widgets flushes first.
  // The pass is asked for with a timer of no interval rather than a posted call: a timer of
  // this thread is taken up by the loop's next pass without waking it through its event
  // descriptor (a write and a read for every change that a loop calling DoEvents makes).
  std::vector<Control*> dirty;
  std::set<Control*> dirtySet;
  QTimer flushTimer;
  void MarkDirty(Control& c) {
    if (!dirtySet.insert(&c).second) return;
    dirty.push_back(&c);
    if (!flushTimer.isActive()) flushTimer.start();
  }
  void Forget(Control& c) {
    if (dirtySet.erase(&c)) dirty.erase(std::remove(dirty.begin(), dirty.end(), &c), dirty.end());
    pictures.erase(&c);
  }
  // The pictures whose drawing changed are painted anew.
  std::map<const Control*, PictureWidget*> pictures;
  double picturesChecked = 0;  // ms on the clock
  void CheckPictures() {
    picturesChecked = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    for (auto& [c, w] : pictures)
      if (w->isVisible()) w->UpdateWhenChanged();
  }
  void Flush() {
    flushTimer.stop();
    if (dirty.empty()) return;
    std::vector<Control*> todo;
    todo.swap(dirty);
    dirtySet.clear();
    std::vector<Form*> grown;
    for (Control* c : todo) {
      if (!controlViews.count(c)) continue;
      // Only a control moved, resized, shown or hidden can change what the client must hold.
      if (!ApplyOnly(*c)) continue;
      Form* f = &c->form();
      if (c->kind() != Kind::PictureBox && std::find(grown.begin(), grown.end(), f) == grown.end()) grown.push_back(f);
    }
    for (Form* f : grown) GrowClient(*f);
  }

  void Apply(Control& c) {
    ApplyOnly(c);
    if (controlViews.count(&c) && c.kind() != Kind::PictureBox) GrowClient(c.form());
  }

  // True when the control's place, size or visibility changed.
  bool ApplyOnly(Control& c) {
    auto it = controlViews.find(&c);
    if (it == controlViews.end() || !it->second->w) return false;
    QWidget* w = it->second->w;
    syncing = true;
    // Only what differs is set: a style sheet or font set again re-polishes the widget.
    const QRect box(Px(c.Left()), Px(c.Top()), std::max(1, Px(c.Width())), std::max(1, Px(c.Height())));
    bool placed = w->geometry() != box;
    if (placed) w->setGeometry(box);
    const QFont font = MakeFont(c.FontName(), c.FontSize(), c.FontBold());
    if (w->font() != font) w->setFont(font);
    if (w->isEnabled() != c.Enabled()) w->setEnabled(c.Enabled());
    switch (c.kind()) {
      case Kind::Label: {
        auto& l = static_cast<Label&>(c);
        auto* q = static_cast<BandLabel*>(w);
        const QString caption = Q(l.Caption());
        if (q->text() != caption) q->setText(caption);
        if (!q->wordWrap()) q->setWordWrap(true);  // captions wrap inside the label, as on the platform
        Qt::Alignment a = l.Alignment() == vbRightJustify ? Qt::AlignRight : l.Alignment() == vbCenter ? Qt::AlignHCenter : Qt::AlignLeft;
        if (q->alignment() != (a | Qt::AlignTop)) q->setAlignment(a | Qt::AlignTop);
        ApplyColours(*it->second, c, l.BackStyle() != 0, false);
        const ShownColors shown = ShownColorsOf(c);
        q->SetBand(shown.band ? std::optional<QColor>(Packed(shown.ground)) : std::nullopt);
        q->SetBorder(l.BorderStyle() == 1);
        break;
      }
      case Kind::TextBox: {
        auto& t = static_cast<TextBox&>(c);
        auto* le = static_cast<QLineEdit*>(w);
        QString txt = Q(t.Text());
        if (le->text() != txt) le->setText(txt);
        const auto echo = t.PasswordChar().empty() ? QLineEdit::Normal : QLineEdit::Password;
        if (le->echoMode() != echo) le->setEchoMode(echo);
        const Qt::Alignment align = t.Alignment() == vbRightJustify ? Qt::AlignRight : t.Alignment() == vbCenter ? Qt::AlignHCenter : Qt::AlignLeft;
        if ((le->alignment() & Qt::AlignHorizontal_Mask) != align) le->setAlignment(align);
        if (t.SelLength() > 0) {
          if (le->selectionStart() != t.SelStart() || le->selectionLength() != t.SelLength())
            le->setSelection(t.SelStart(), t.SelLength());
        } else if (le->hasSelectedText() || le->cursorPosition() != t.SelStart()) {
          le->setCursorPosition(t.SelStart());
        }
        ApplyColours(*it->second, c, true);
        break;
      }
      case Kind::CommandButton: {
        auto* b = static_cast<QPushButton*>(w);
        const QString caption = Q(static_cast<CommandButton&>(c).Caption());
        if (b->text() != caption) b->setText(caption);
        break;
      }
      case Kind::PictureBox:
        static_cast<PictureWidget*>(w)->UpdateWhenChanged();
        break;
      case Kind::Frame: {
        auto* g = static_cast<QGroupBox*>(w);
        const QString title = Q(static_cast<Frame&>(c).Caption());
        if (g->title() != title) g->setTitle(title);
        break;
      }
      case Kind::CheckBox: {
        auto& cb = static_cast<CheckBox&>(c);
        auto* q = static_cast<QCheckBox*>(w);
        const QString caption = Q(cb.Caption());
        if (q->text() != caption) q->setText(caption);
        const Qt::CheckState state = cb.Value() == vbChecked ? Qt::Checked : cb.Value() == vbGrayed ? Qt::PartiallyChecked : Qt::Unchecked;
        if (q->checkState() != state) q->setCheckState(state);
        ApplyColours(*it->second, c, true);
        break;
      }
      case Kind::OptionButton: {
        auto& ob = static_cast<OptionButton&>(c);
        auto* q = static_cast<QRadioButton*>(w);
        const QString caption = Q(ob.Caption());
        if (q->text() != caption) q->setText(caption);
        if (q->isChecked() != ob.Value()) q->setChecked(ob.Value());
        ApplyColours(*it->second, c, true);
        break;
      }
      case Kind::ListBox: {
        auto& lb = static_cast<ListBox&>(c);
        auto* lw = static_cast<QListWidget*>(w);
        QStringList items;
        for (int i = 0; i < lb.ListCount(); ++i) items << Q(lb.List(i));
        QStringList now;
        for (int i = 0; i < lw->count(); ++i) now << lw->item(i)->text();
        if (now != items) {
          lw->clear();
          lw->addItems(items);
        }
        if (lw->currentRow() != lb.ListIndex()) lw->setCurrentRow(lb.ListIndex());
        ApplyColours(*it->second, c, true);
        break;
      }
      case Kind::ComboBox: {
        auto& cb = static_cast<ComboBox&>(c);
        auto* q = static_cast<QComboBox*>(w);
        if (q->isEditable() != (cb.Style() == 0)) q->setEditable(cb.Style() == 0);
        QStringList items;
        for (int i = 0; i < cb.ListCount(); ++i) items << Q(cb.List(i));
        QStringList now;
        for (int i = 0; i < q->count(); ++i) now << q->itemText(i);
        if (now != items) {
          q->clear();
          q->addItems(items);
        }
        if (q->currentIndex() != cb.ListIndex()) q->setCurrentIndex(cb.ListIndex());
        if (q->isEditable() && q->currentText() != Q(cb.Text())) q->setEditText(Q(cb.Text()));
        break;
      }
      case Kind::Timer:
        break;
    }
    bool shown = c.Visible();
    if (w->isVisibleTo(w->parentWidget()) != shown) {
      w->setVisible(shown);
      placed = true;
    }
    syncing = false;
    return placed;
  }

  // The client area takes the form's size, or more when visible controls reach beyond it
  // (scrolled); a hidden control takes no room.
  void GrowClient(Form& f) {
    auto it = formViews.find(&f);
    if (it == formViews.end()) return;
    int w = Px(f.ScaleWidth()), h = Px(f.ScaleHeight());
    for (Control* c : f.Controls()) {
      if (c->Container() || c->kind() == Kind::Timer || !c->Visible()) continue;
      w = std::max(w, Px(c->Left() + c->Width()));
      h = std::max(h, Px(c->Top() + c->Height()));
    }
    if (it->second->client->size() != QSize(w, h)) it->second->client->resize(w, h);
  }

  // The window follows its form: each notification sets only what differs from what the window
  // shows, so a form that changes its back colour every tick costs one palette change a tick, and
  // its native window is made once (setting the flags of a shown window makes it anew).
  void ApplyForm(Form& f) {
    auto it = formViews.find(&f);
    if (it == formViews.end()) return;
    FormView& fv = *it->second;
    const QString title = Q(f.WindowTitle());
    if (fv.window->windowTitle() != title) fv.window->setWindowTitle(title);
    const QSize size(std::max(1, Px(f.ScaleWidth())), std::max(1, Px(f.ScaleHeight())));
    if (fv.window->minimumSize() != size || fv.window->maximumSize() != size) {
      fv.window->setFixedSize(size);
      // Resizing a made window has the window system take its place as the client's: placed
      // again, by its frame.
      fv.placed.reset();
    }
    if (ApplyBack(f, fv)) {
      // Text on a transparent ground is shown in a colour that reads on the form's colour.
      for (Control* c : f.Controls())
        if (c->kind() == Kind::Label && static_cast<Label*>(c)->BackStyle() == 0) MarkDirty(*c);
    }
    if (fv.window->isEnabled() != f.Enabled()) fv.window->setEnabled(f.Enabled());
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint;
    if (f.ControlBox()) flags |= Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint;
    if (f.TopMost()) flags |= Qt::WindowStaysOnTopHint;
    // Qt reads flags back with hints of its own added (a system menu with the title): what it
    // reported for the flags asked last is what the window shows while the form wants the same.
    if (flags != fv.askedFlags || fv.window->windowFlags() != fv.reportedFlags) {
      bool vis = fv.window->isVisible();
      fv.window->setWindowFlags(flags);
      fv.askedFlags = flags;
      fv.reportedFlags = fv.window->windowFlags();
      ++fv.flagsSet;
      if (vis) fv.window->show();
    }
    GrowClient(f);
    Place(f, fv);
    SyncGroups(f, fv);
    // A shown form that is minimised, maximised or restored: the window follows when the form's
    // state changes, not when the window's differs (one the user minimised stays so).
    if (fv.shownState && *fv.shownState != f.WindowState()) {
      ShowState(f, fv);
      if (f.WindowState() == 0) {
        fv.window->raise();
        fv.window->activateWindow();
      }
    }
  }

  // The window and its client take the form's back colour; true when it changed.
  static bool ApplyBack(Form& f, FormView& fv) {
    const QColor back = ToQ(f.BackColor());
    if (fv.client->palette().color(QPalette::Window) == back) return false;
    QPalette pal = fv.client->palette();
    pal.setColor(QPalette::Window, back);
    fv.client->setPalette(pal);
    QPalette outer = fv.window->palette();
    outer.setColor(QPalette::Window, back);
    fv.window->setPalette(outer);
    return true;
  }

  // Shows the window in the form's window state (normal, minimised or maximised).
  void ShowState(Form& f, FormView& fv) {
    fv.shownState = f.WindowState();
    fv.minimiseWhenExposed = false;
    if (f.WindowState() == 1) {
      if (!fv.window->isMinimized()) fv.window->showMinimized();
      // A window minimised before it was mapped: the window system activates it once mapped
      // (as it was asked when shown), which restores it, so it is minimised again then.
      QWindow* h = fv.window->windowHandle();
      if (h && !h->isExposed()) {
        fv.minimiseWhenExposed = true;
        if (!fv.exposeWatch) {
          Form* form = &f;
          fv.exposeWatch = new ExposeWatch(fv.window, [this, form] { MinimiseWhenExposed(*form); });
          h->installEventFilter(fv.exposeWatch);
        }
      }
    } else if (f.WindowState() == 2) {
      if (!fv.window->isMaximized()) fv.window->showMaximized();
    } else if (!fv.window->isVisible() || fv.window->isMinimized() || fv.window->isMaximized()) {
      fv.window->showNormal();
    }
  }

  void MinimiseWhenExposed(Form& f) {
    auto it = formViews.find(&f);
    if (it == formViews.end() || !it->second->minimiseWhenExposed) return;
    FormView& fv = *it->second;
    fv.minimiseWhenExposed = false;
    if (f.WindowState() != 1 || !fv.window->isVisible()) return;
    // Qt takes the window for minimised already: the state is asked of the window system anew.
    QTimer::singleShot(0, fv.window, [w = fv.window] {
      w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
      w->showMinimized();
    });
  }

  // The window's place: the form's, moved as little as needed for the whole window (frame and
  // title bar included, at the size it really has) to stand on the screen. The window is moved
  // only when that place changes, so a window the user dragged stays where it is until the
  // form moves it.
  void Place(Form& f, FormView& fv) {
    QPoint want(Px(f.Left()), Px(f.Top()));
    QSize frame;   // the frame's width and height beyond the window's
    if (QScreen* s = QGuiApplication::primaryScreen()) {
      const QRect screen = s->geometry();
      // The frame the window system put around it (none before it is shown, or without a
      // window manager); placed again once framed.
      const QRect outer = fv.window->frameGeometry(), inner = fv.window->geometry();
      frame = QSize(std::max(0, outer.width() - inner.width()), std::max(0, outer.height() - inner.height()));
      const QSize whole = fv.window->size() + frame;
      want.setX(std::max(screen.left(), std::min(want.x(), screen.left() + screen.width() - whole.width())));
      want.setY(std::max(screen.top(), std::min(want.y(), screen.top() + screen.height() - whole.height())));
    }
    if (fv.placed && *fv.placed == want && fv.placedFrame == frame) return;
    fv.placed = want;
    fv.placedFrame = frame;
    // The place is that of the frame's top-left corner, also for a window that the window
    // manager has not framed yet (moving a made window's client would leave its title bar
    // above the screen once framed).
    if (QWindow* h = fv.window->windowHandle()) h->setFramePosition(want);
    else fv.window->move(want);
  }

  // The window moved: once the window manager has put its frame around it (the frame's size
  // differs from the one it was placed with), it is placed again for the whole of it to stand
  // on the screen. A window the user moves keeps its frame and stays where it was put.
  void Moved(Form& f) {
    auto it = formViews.find(&f);
    if (it == formViews.end() || !it->second->window->isVisible() || !it->second->placed) return;
    FormView& fv = *it->second;
    const QRect outer = fv.window->frameGeometry(), inner = fv.window->geometry();
    const QSize frame(std::max(0, outer.width() - inner.width()), std::max(0, outer.height() - inner.height()));
    if (frame != fv.placedFrame) Place(f, fv);
  }

  // The layout's groups as titled frames behind the controls, and its headings, their titles in
  // black or white as reads on the form's back colour of the moment (some forms change it with
  // their state).
  void SyncGroups(Form& f, FormView& fv) {
    const auto& gs = f.Groups();
    auto same = [](const GroupBox& a, const GroupBox& b) {
      return a.title == b.title && a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height &&
             a.frame == b.frame;
    };
    const uint32_t back = f.BackColor().ToRgb();
    const uint32_t ink = forms::ContrastRatio(back, 0) >= forms::ContrastRatio(back, 0xFFFFFF) ? 0 : 0xFFFFFF;
    if (ink == fv.groupInk && gs.size() == fv.shownGroups.size() &&
        std::equal(gs.begin(), gs.end(), fv.shownGroups.begin(), same))
      return;
    fv.shownGroups = gs;
    fv.groupInk = ink;
    const QColor inkColour = ink == 0 ? QColor(0, 0, 0) : QColor(255, 255, 255);
    // The frame or heading shown in a group's place is kept when the group is of its kind,
    // given the group's title, place and ink: a form arranged again at its first showing (its
    // size set) made and destroyed some tens of widgets for its groups otherwise.
    std::vector<QWidget*> shown;
    for (size_t i = 0; i < gs.size(); ++i) {
      const GroupBox& g = gs[i];
      QWidget* old = i < fv.groups.size() ? fv.groups[i] : nullptr;
      QWidget* w = nullptr;
      if (g.frame) {
        QGroupBox& look = GroupLook(fv, inkColour);
        if (auto* frame = dynamic_cast<GroupFrame*>(old)) {
          frame->SetTitle(Q(g.title));
          frame->update();  // its ink may have changed
          w = frame;
        } else {
          w = new GroupFrame(fv.client, look, Q(g.title));
        }
      } else {
        auto* l = dynamic_cast<BandLabel*>(old);
        if (!l) {
          l = new BandLabel(fv.client);
          l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
          l->setFont(MakeFont("", 9, false));
        }
        l->setText(Q(g.title));
        l->SetColours(inkColour, Qt::transparent);
        w = l;
      }
      if (w != old) {
        delete old;
        w->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        w->setFocusPolicy(Qt::NoFocus);
      }
      w->setGeometry(Px(g.left), Px(g.top), Px(g.width), Px(g.height));
      w->show();
      w->lower();
      shown.push_back(w);
    }
    for (size_t i = gs.size(); i < fv.groups.size(); ++i) delete fv.groups[i];
    fv.groups = std::move(shown);
  }

  // The hidden group box that draws a form's titled frames, under their style sheet (one sheet
  // and one polish for all of the form's frames, and none on its controls), their titles in
  // `ink`.
  QGroupBox& GroupLook(FormView& fv, const QColor& ink) {
    if (!fv.groupLook) {
      fv.groupLook = new QGroupBox(fv.client);
      fv.groupLook->hide();
      fv.groupLook->setFont(MakeFont("", 9, false));
      fv.groupLook->setStyleSheet(
          "QGroupBox{font-weight:bold;border:1px solid #8a8a8a;border-radius:3px;margin-top:0.6em;}"
          "QGroupBox::title{subcontrol-origin:margin;left:6px;padding:0 3px;}");
    }
    if (fv.groupLook->palette().color(QPalette::WindowText) != ink) {
      QPalette pal = fv.groupLook->palette();
      pal.setColor(QPalette::WindowText, ink);
      fv.groupLook->setPalette(pal);
    }
    return *fv.groupLook;
  }
};

namespace {
void FormWindow::closeEvent(QCloseEvent* e) {
  e->ignore();
  d_.FromQt([&] { f_.UserClose(); });
}

void FormWindow::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  d_.Moved(f_);
}
}  // namespace


QtApp::QtApp(int& argc, char** argv) : d_(std::make_unique<Impl>(*this)) {
  // A program's first second: its start reads its settings, catalogues and start data from a
  // few folders, which are checked by their times rather than watched until then.
  files::DeferWatches(1000);
  if (!QApplication::instance()) {
    // Qt's own event loop rather than GLib's (which nothing here needs): GLib's loop is woken
    // with a write to its event descriptor for every event posted, and each widget made posts
    // some, so a form of some hundred controls paid a thousand writes before its window showed.
    // Asked for this application only: the programs it starts get the environment as it was.
    const bool asked = qEnvironmentVariableIsSet("QT_NO_GLIB");
    if (!asked) qputenv("QT_NO_GLIB", "1");
    UseOwnFontConfiguration();
    d_->ownApp = std::make_unique<QApplication>(argc, argv);
    if (!asked) qunsetenv("QT_NO_GLIB");
  }
  // Asked before the widgets' own factory, which each new application installs anew.
  QAccessible::removeFactory(PlainWidgetAccessibleFactory);
  QAccessible::installFactory(PlainWidgetAccessibleFactory);
  QApplication::setStyle("Fusion");
  // The windows' colour is a form's until it sets its own: a form of that colour then needs no
  // palette of its own, which each of its controls would resolve against as it is made (some
  // hundred palette changes a form). Set before any window is made, so nothing is passed on.
  if (QPalette pal = QApplication::palette(); pal.color(QPalette::Window) != ToQ(DefaultBackColor())) {
    pal.setColor(QPalette::Window, ToQ(DefaultBackColor()));
    QApplication::setPalette(pal);
  }
  QApplication::setFont(MakeFont("", 9, false));
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::instance()->installEventFilter(&d_->heldKeys);
  d_->clock.start();
  // For the benchmark of programs at rest: with DYELAB_TIMER_REPORT naming a file, the intervals
  // of the timers running (one line, in milliseconds) are written there once a second when
  // they changed.
  if (const char* report = std::getenv("DYELAB_TIMER_REPORT"); report && *report) {
    const std::string path = report;
    d_->timerReport.setInterval(1000);
    QObject::connect(&d_->timerReport, &QTimer::timeout, d_.get(), [this, path] {
      std::vector<int> running;
      for (auto& [t, q] : d_->timers)
        if (q->isActive()) running.push_back(q->interval());
      std::sort(running.begin(), running.end());
      std::string line;
      for (int ms : running) line += (line.empty() ? "" : " ") + std::to_string(ms);
      // A text box with the focus blinks its caret: a timer of the window system's own.
      if (qobject_cast<QLineEdit*>(QApplication::focusWidget())) line += line.empty() ? "caret" : " caret";
      if (line == d_->reported) return;
      d_->reported = line;
      if (FILE* out = std::fopen(path.c_str(), "w")) {
        std::fprintf(out, "%s\n", line.c_str());
        std::fclose(out);
      }
    });
    d_->timerReport.start();
  }
  // For the tests of a program's end in a process of its own: with DYELAB_END_WHEN naming a
  // file, the program ends (as its End does, with status 0) once that file is there.
  if (const char* when = std::getenv("DYELAB_END_WHEN"); when && *when) {
    const std::string path = when;
    d_->endWatch.setInterval(50);
    QObject::connect(&d_->endWatch, &QTimer::timeout, d_.get(), [this, path] {
      std::error_code ec;
      if (ended_ || !std::filesystem::exists(path, ec)) return;
      d_->endWatch.stop();
      // Inside a handler's wait the handler is left at its next look at the loop.
      try {
        EndProgram(0);
      } catch (const ProgramEnded&) {
      }
    });
    d_->endWatch.start();
  }
  SetApp(this);
}

QtApp::~QtApp() {
  MadeFonts().clear();
  for (auto& [t, q] : d_->timers) delete q;
  d_->timers.clear();
  for (auto& [f, fv] : d_->formViews) {
    const_cast<Form*>(f)->view = nullptr;
    delete fv->window;
  }
  for (auto& [c, cv] : d_->controlViews) const_cast<Control*>(c)->view = nullptr;
  d_->controlViews.clear();
  d_->formViews.clear();
  if (CurrentAppOrNull() == this) SetApp(nullptr);
}

void QtApp::DoEvents() {
  // What the program changed reaches the widgets first, to be painted by these events.
  d_->Flush();
  {
    std::optional<PaintHold::Held> held;
    if (!d_->paintHold.Paints()) held.emplace(d_->paintHold);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  RunPosted();
  // A handler that draws while it waits (a long run) shows its drawing as it goes.
  if (NowMs() - d_->picturesChecked >= 100) d_->CheckPictures();
  d_->paintHold.Returned();
  if (ended_ && DispatchDepth() > 0) throw ProgramEnded{};
}

int QtApp::NextTimerDueMs() const {
  if (!d_->owing.empty()) return 0;
  int due = -1;
  auto consider = [&](const QTimer& q) {
    if (!q.isActive()) return;
    const int r = q.remainingTime();
    if (r >= 0 && (due < 0 || r < due)) due = r;
  };
  // A timer whose tick is running cannot fire again until it returns, so a wait inside the
  // tick does not count it as due.
  for (const auto& [t, q] : d_->timers)
    if (!t->InTick()) consider(*q);
  consider(d_->timerReport);
  return due;
}

double QtApp::NowMs() const { return static_cast<double>(d_->clock.nsecsElapsed()) / 1e6; }

int QtApp::Run() {
  RunPosted();
  d_->CheckPictures();
  if (ended_) return exitCode_;
  bool anyLoaded = false;
  for (Form* f : Forms()) anyLoaded = anyLoaded || f->Loaded();
  if (!anyLoaded) return exitCode_;
  int r = QApplication::exec();
  return ended_ ? exitCode_ : r;
}

int QtApp::ScreenWidth() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return (s ? s->geometry().width() : 1920) * kTwipsPerPixel;
}
int QtApp::ScreenHeight() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return (s ? s->geometry().height() : 1080) * kTwipsPerPixel;
}

QWidget* QtApp::WindowOf(const Form& f) const {
  d_->Flush();
  auto it = d_->formViews.find(&f);
  return it == d_->formViews.end() ? nullptr : it->second->window;
}
QWidget* QtApp::WidgetOf(const Control& c) const {
  d_->Flush();
  auto it = d_->controlViews.find(&c);
  return it == d_->controlViews.end() ? nullptr : it->second->w;
}
bool QtApp::SavePng(const Form& f, const std::string& path) const {
  QWidget* w = WindowOf(f);
  if (!w) return false;
  return w->grab().save(Q(path), "PNG");
}

void QtApp::TimerChanged(Timer& t) {
  QTimer*& q = d_->timers[&t];
  if (!q) {
    q = new QTimer();
    q->setTimerType(Qt::PreciseTimer);
    Timer* tp = &t;
    QObject::connect(q, &QTimer::timeout, d_.get(), [this, tp, q] { d_->FireTimer(tp, q); });
  }
  if (t.Running()) q->start(t.Interval());
  else q->stop();
}

void QtApp::TimerDestroyed(Timer& t) {
  auto it = d_->timers.find(&t);
  if (it == d_->timers.end()) return;
  d_->owing.erase(it->second);
  delete it->second;
  d_->timers.erase(it);
}

void QtApp::ViewFormShown(Form& f) {
  if (!f.view) d_->BuildForm(f);
  else {
    for (Control* c : f.Controls()) d_->BuildControl(*c);  // controls loaded since
    for (Control* c : f.Controls()) d_->ApplyOnly(*c);
    d_->ApplyForm(f);
  }
  auto& fv = *d_->formViews[&f];
  const Qt::WindowModality modality = f.IsModal() ? Qt::ApplicationModal : Qt::NonModal;
  if (fv.window->windowModality() != modality) fv.window->setWindowModality(modality);
  d_->ShowState(f, fv);
  d_->Place(f, fv);   // now with the frame the window system gave it
  SaveKeptExtents();  // the captions its arrangement measured, for the next start
  fv.window->raise();
  fv.window->activateWindow();
  // For the tests of a program's end in a process of its own: with DYELAB_CLICK naming a control
  // of the first window shown ("Command1(2)", "Label1" outside an array), it is clicked once,
  // as a user would to open a line that the program opens only on request.
  static bool clickPosted = false;
  if (const char* what = std::getenv("DYELAB_CLICK"); !clickPosted && what && *what) {
    clickPosted = true;
    std::string name = what;
    int index = -1;
    if (const size_t open = name.find('('); open != std::string::npos) {
      index = std::atoi(name.c_str() + open + 1);
      name.resize(open);
    }
    Form* form = &f;
    QTimer::singleShot(0, d_.get(), [this, form, name, index] {
      if (!d_->formViews.count(form)) return;
      for (Control* c : form->Controls())
        if (c->Name() == name && c->Index() == index) {
          d_->FromQt([c] { c->Click(); });
          return;
        }
    });
  }
  // Start-up measurement: with DYELAB_EXIT_WHEN_SHOWN set the program ends as soon as its first
  // window is shown and painted, without tearing anything down.
  static bool exitPosted = false;
  if (!exitPosted && std::getenv("DYELAB_EXIT_WHEN_SHOWN")) {
    exitPosted = true;
    QTimer::singleShot(0, [] {
      std::fflush(nullptr);
      std::_Exit(0);
    });
  }
}

// Shown again while it is shown: a window behind others comes to the front (a minimised one
// stays minimised unless its form restores it).
void QtApp::ViewFormRaised(Form& f) {
  auto it = d_->formViews.find(&f);
  if (it == d_->formViews.end() || !it->second->window->isVisible()) return;
  QWidget* w = it->second->window;
  if (w->isMinimized() || w->isActiveWindow()) return;
  w->raise();
  w->activateWindow();
}

void QtApp::ViewFormHidden(Form& f) {
  auto it = d_->formViews.find(&f);
  if (it == d_->formViews.end()) return;
  it->second->shownState.reset();
  it->second->window->hide();
  if (it->second->loop) it->second->loop->quit();
}

void QtApp::ViewFormChanged(Form& f) { d_->ApplyForm(f); }

void QtApp::ViewControlChanged(Control& c, Change what) {
  if (d_->syncing && what == Change::Selection) return;
  d_->MarkDirty(c);
}

void QtApp::ViewFocusChanged(Control* c) {
  if (!c) return;
  d_->Flush();
  QTimer::singleShot(0, d_.get(), [this] { d_->SyncFocus(); });
  d_->SyncFocus();
}

void QtApp::ViewFormDestroyed(Form& f) {
  auto it = d_->formViews.find(&f);
  if (it == d_->formViews.end()) return;
  if (it->second->loop) it->second->loop->quit();
  for (Control* c : f.Controls()) {
    d_->Forget(*c);
    if (auto cv = d_->controlViews.find(c); cv != d_->controlViews.end()) d_->byWidget.erase(cv->second->w);
    d_->controlViews.erase(c);
    c->view = nullptr;
  }
  it->second->window->deleteLater();
  d_->formViews.erase(it);
  f.view = nullptr;
}

void QtApp::ViewControlDestroyed(Control& c) {
  d_->Forget(c);
  auto it = d_->controlViews.find(&c);
  if (it == d_->controlViews.end()) return;
  if (it->second->w) {
    d_->byWidget.erase(it->second->w);
    it->second->w->removeEventFilter(d_.get());
    it->second->w->hide();
    it->second->w->deleteLater();
  }
  d_->controlViews.erase(it);
  c.view = nullptr;
}

void QtApp::RunModal(Form& f) {
  auto it = d_->formViews.find(&f);
  if (it == d_->formViews.end() || !f.Visible()) return;
  QEventLoop loop;
  it->second->loop = &loop;
  loop.exec();
  auto again = d_->formViews.find(&f);
  if (again != d_->formViews.end()) {
    again->second->loop = nullptr;
    again->second->window->setWindowModality(Qt::NonModal);
  }
}

void QtApp::ViewEndProgram() {
  for (auto& [f, fv] : d_->formViews) {
    if (fv->loop) fv->loop->quit();
    fv->window->hide();
  }
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* mb = qobject_cast<QMessageBox*>(w)) mb->reject();
  for (auto& [t, q] : d_->timers) q->stop();
  QCoreApplication::exit(exitCode_);
}

void QtApp::LastFormUnloaded() { QCoreApplication::exit(exitCode_); }

}  // namespace qtview
