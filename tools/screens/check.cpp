// The layout check of a shown form and the runner over the programs' screens.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

#include <unistd.h>

#include "platform/files/files.h"
#include "platform/forms/colours.h"
#include "platform/qtview/qtview.h"
#include "tools/prepare/prepare.h"
#include "tools/screens/screens.h"

namespace screens {

using forms::Control;
using forms::Kind;

namespace {
// A small window manager's frame, in pixels: a title bar (with the border above it) over the
// window, and a border on its other sides.
constexpr int kTitleBar = 20;
// The width counts this border twice but the height only once, because the title bar's height
// already includes the border above it. A window of 1022x747 pixels is 1024x768 in its frame.
constexpr int kBorder = 1;
}  // namespace

// The closing actions run first, in the order they were added, while the kept objects still exist.
// The objects then go last made first, so that one made later can still use an earlier one as it
// ends.
Session::~Session() {
  for (auto& f : atEnd_) f();
  while (!kept_.empty()) kept_.pop_back();
}

// The condition is never true, so the wait ends only when the time is up.
void Session::Run(int ms) {
  app_.WaitUntil([] { return false; }, ms);
}

bool Session::WaitUntil(const std::function<bool()>& pred, int ms) { return app_.WaitUntil(pred, ms); }

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The text a control shows now, for measuring and for messages. A text box with a password
// character yields nothing, so its content never gets into a report. A list box yields nothing
// either: its rows are measured in CheckForm.
std::string TextOf(const Control& c) {
  switch (c.kind()) {
    case Kind::Label: return static_cast<const forms::Label&>(c).Caption();
    case Kind::TextBox: {
      auto& t = static_cast<const forms::TextBox&>(c);
      return t.PasswordChar().empty() ? t.Text() : std::string();
    }
    case Kind::CommandButton: return static_cast<const forms::CommandButton&>(c).Caption();
    case Kind::CheckBox: return static_cast<const forms::CheckBox&>(c).Caption();
    case Kind::OptionButton: return static_cast<const forms::OptionButton&>(c).Caption();
    case Kind::Frame: return static_cast<const forms::Frame&>(c).Caption();
    case Kind::ComboBox: return static_cast<const forms::ComboBox&>(c).Text();
    default: return {};
  }
}

// A control counts as shown only if its containers, up to the outermost, are visible too. A timer
// has no face and never counts.
bool Shown(const Control& c) {
  for (const Control* x = &c; x; x = x->Container())
    if (!x->Visible()) return false;
  return c.kind() != Kind::Timer;
}

// The walk starts at the inner control's container, so nesting of any depth is found but a control
// does not hold itself.
bool Holds(const Control& outer, const Control& inner) {
  for (const Control* x = inner.Container(); x; x = x->Container())
    if (x == &outer) return true;
  return false;
}

std::string Px(QSize s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); }

}  // namespace

// Call this before the QApplication is made, since Qt picks its platform then. A platform chosen
// from outside, or an offscreen one that already has a configuration, is left as it is.
void UseOffscreenScreen(int w, int h) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && std::string(platform) != "offscreen") return;
  const fs::path config = fs::temp_directory_path() / ("dyelab-screen-" + std::to_string(w) + "x" + std::to_string(h) + ".json");
  // Programs checked side by side share the file: each writes its own copy and renames it over
  // the file, so that none reads the file while another is writing it.
  const fs::path mine = config.string() + "." + std::to_string(::getpid());
  FILE* out = std::fopen(mine.c_str(), "w");
  if (!out) return;
  std::fprintf(out,
               "{\"screens\":[{\"name\":\"screen\",\"x\":0,\"y\":0,\"width\":%d,\"height\":%d,"
               "\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}]}\n",
               w, h);
  // Buffered text may reach the disk only at the close, so a full disk shows up here and not at
  // the print.
  const bool written = std::fclose(out) == 0;
  // If the copy is incomplete or cannot be moved into place, it is removed and the environment
  // stays unchanged.
  if (!written || std::rename(mine.c_str(), config.c_str()) != 0) {
    std::remove(mine.c_str());
    return;
  }
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.string()).c_str(), 1);
}

// Returns one line for each problem found, and an empty list when the form passes. The form must
// already be shown and arranged, because the widgets are measured where they stand.
std::vector<std::string> CheckForm(qtview::QtApp& app, const forms::Form& f, int maxW, int maxH) {
  std::vector<std::string> out;
  auto problem = [&](const std::string& what) { out.push_back(f.Name() + ": " + what); };
  // All the later checks measure this window, so without one there is nothing more to say.
  QWidget* win = app.WindowOf(f);
  if (!win) {
    problem("has no window");
    return out;
  }
  // At most one of these two size problems is reported. With a limit of 1024x768, a window of
  // 1024x740 passes the first test but fails the second, being 1026 pixels wide in its frame.
  if (win->width() > maxW || win->height() > maxH)
    problem("window is " + Px(win->size()) + " pixels, more than " + std::to_string(maxW) + "x" + std::to_string(maxH));
  // The offscreen window system frames a window with 2 pixels a side; a window manager's frame
  // (its title bar and borders) must fit on the screen with the window inside it.
  else if (const QSize framed(win->width() + 2 * kBorder, win->height() + kTitleBar + kBorder);
           framed.width() > maxW || framed.height() > maxH)
    problem("window is " + Px(win->size()) + " pixels: in a window manager's frame (a " + std::to_string(kTitleBar) +
            " pixel title bar, " + std::to_string(kBorder) + " pixel borders) it is " + Px(framed) + ", more than the " +
            std::to_string(maxW) + "x" + std::to_string(maxH) + " screen");
  // The whole window, frame included, where it really stands.
  const QRect outer = win->frameGeometry();
  // A window of a permitted size can still stand partly off the screen. This test uses the frame
  // the window system really gave it, not the constants above.
  if (!QRect(0, 0, maxW, maxH).contains(outer))
    problem("window at " + std::to_string(outer.x()) + "," + std::to_string(outer.y()) + " (" + Px(outer.size()) +
            ") reaches outside the " + std::to_string(maxW) + "x" + std::to_string(maxH) + " screen");
  // Content larger than the viewport in either direction would have to be scrolled to be seen.
  if (auto* scroll = win->findChild<QScrollArea*>()) {
    QWidget* client = scroll->widget();
    if (client && (client->width() > scroll->viewport()->width() || client->height() > scroll->viewport()->height()))
      problem("content " + Px(client->size()) + " needs scroll bars in a window of " + Px(win->size()));
  }
  // Trailing spaces are dropped for the test only; the message quotes the title as the form gives
  // it.
  std::string title = f.WindowTitle();
  while (!title.empty() && title.back() == ' ') title.pop_back();
  if (title.empty() || title == "~") problem("window title is \"" + f.WindowTitle() + "\"");

  struct Item {
    const Control* c;
    QRect r;
  };
  // The rectangles are in the window's pixels, so controls in different containers can be compared
  // directly. The overlap, text and colour checks all work from this list.
  std::vector<Item> items;
  for (const Control* c : f.Controls()) {
    if (!Shown(*c)) continue;
    QWidget* w = app.WidgetOf(*c);
    if (!w || !w->isVisibleTo(win)) continue;
    QRect r(w->mapTo(win, QPoint(0, 0)), w->size());
    if (r.width() <= 1 || r.height() <= 1) continue;   // shrunk out of sight
    items.push_back({c, r});
  }
  // Overlaps.
  for (size_t i = 0; i < items.size(); ++i)
    for (size_t j = i + 1; j < items.size(); ++j) {
      const Item& a = items[i];
      const Item& b = items[j];
      QRect x = a.r.intersected(b.r);
      // Neighbours that only touch share no pixel: one covering x 0 to 99 and one starting at 100
      // give an empty intersection.
      if (x.isEmpty()) continue;
      // A frame or picture box may lie under what it contains, whether that is its child or merely
      // stands wholly within its rectangle. A control that crosses its edge without being its
      // child is still reported.
      auto holder = [](const Item& o, const Item& in) {
        bool frame = o.c->kind() == Kind::Frame || o.c->kind() == Kind::PictureBox;
        return frame && (Holds(*o.c, *in.c) || o.r.contains(in.r));
      };
      if (holder(a, b) || holder(b, a)) continue;
      problem(a.c->FullName() + " and " + b.c->FullName() + " overlap by " + Px(x.size()));
    }
  // Whether a text fits its control by the font's metrics: the size it needs, or an invalid size
  // when the control's kind has no such measure.
  auto needed = [&](const Control& c, QWidget* w, const QString& t) {
    // A size left as constructed is invalid in Qt, and fits() takes that as nothing to check.
    // Empty labels and buttons therefore pass.
    QFontMetrics fm(w->font());
    QSize have = w->size();
    QSize need;
    switch (c.kind()) {
      case Kind::Label: {
        if (t.isEmpty()) break;
        int border = static_cast<const forms::Label&>(c).BorderStyle() == 1 ? 2 : 0;
        // The text wraps at the label's own inner width and has practically unlimited height. Too
        // many lines show up as too much height; a single word wider than the label shows up as
        // too much width.
        QRect br = fm.boundingRect(QRect(0, 0, std::max(1, have.width() - border), 100000),
                                   Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, t);
        need = QSize(br.width() + border, br.height() + border);
        break;
      }
      case Kind::CommandButton:
        if (!t.isEmpty()) need = QSize(fm.horizontalAdvance(t) + 8, fm.height() + 4);
        break;
      case Kind::TextBox:
        // An empty text box must still be tall enough for a line, since text can be entered later.
        need = QSize(t.isEmpty() ? 0 : fm.horizontalAdvance(t) + 6, fm.height() + 4);
        break;
      case Kind::CheckBox:
      case Kind::OptionButton:
        if (!t.isEmpty()) need = QSize(fm.horizontalAdvance(t) + 22, fm.height());
        break;
      case Kind::ComboBox:
        need = QSize(fm.horizontalAdvance(t) + 26, fm.height() + 4);
        break;
      case Kind::ListBox: {
        auto& lb = static_cast<const forms::ListBox&>(c);
        int widest = 0;
        // Only the widest row and the height of one line count, since a list may hold more rows
        // than it shows at once.
        for (int i = 0; i < lb.ListCount(); ++i) widest = std::max(widest, fm.horizontalAdvance(Q(lb.List(i))));
        if (widest > 0) need = QSize(widest + 6, fm.height() + 4);
        break;
      }
      case Kind::Frame:
        if (!t.isEmpty()) need = QSize(fm.horizontalAdvance(t) + 16, fm.height() + 4);
        break;
      default:
        break;
    }
    return need;
  };
  auto fits = [](QSize need, QSize have) {
    return !need.isValid() || (need.width() <= have.width() && need.height() <= have.height());
  };
  // Texts that do not fit, colours that do not read.
  struct Colours {
    // The set colours are what the form asked for; the shown ones are what is drawn after any
    // adjustment for legibility. Both are needed to tell whether an adjustment made two different
    // colours look the same.
    const Control* c;
    uint32_t setFore, setGround;
    forms::ShownColors shown;
  };
  std::vector<Colours> coloured;
  for (const Item& it : items) {
    const Control& c = *it.c;
    QWidget* w = app.WidgetOf(c);
    std::string text = TextOf(c);
    QString t = Q(text);
    QSize have = w->size();
    QSize need = needed(c, w, t);
    if (!fits(need, have))
      problem(c.FullName() + ": \"" + text + "\" does not fit: needs " + Px(need) + ", has " + Px(have));
    // The widest values the form's description says the control must hold.
    for (const std::string& sample : forms::SamplesOf(f, c)) {
      // Samples are measured like the current text, in the same font, so a control that fits today
      // is still reported if a declared value would not.
      QSize sneed = needed(c, w, Q(sample));
      if (!fits(sneed, have))
        problem(c.FullName() + ": its widest value \"" + sample + "\" does not fit: needs " + Px(sneed) + ", has " + Px(have));
    }
    // Text boxes and lists are checked even when no text was obtained: they may be filled later,
    // and password boxes and lists give none here.
    bool readable = !t.isEmpty() || c.kind() == Kind::TextBox || c.kind() == Kind::ListBox;
    bool colouredKind = c.kind() == Kind::Label || c.kind() == Kind::TextBox || c.kind() == Kind::ListBox ||
                        c.kind() == Kind::CheckBox || c.kind() == Kind::OptionButton;
    if (readable && colouredKind) {
      // Contrast is judged on the colours as drawn, so a poor pair set by the form passes if the
      // display corrects it.
      const forms::ShownColors shown = forms::ShownColorsOf(c);
      double ratio = forms::ContrastRatio(shown.fore, shown.ground);
      if (ratio < 4.5) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f", ratio);
        problem(c.FullName() + ": text colour on its back colour has a contrast of " + buf + " : 1");
      }
      if (c.ForeColorSet()) coloured.push_back({&c, c.ForeColor().ToRgb(), forms::GroundOf(c), shown});
      // A back colour the form sets tells a state (an axis not homed, a cup being dripped): what
      // the text needs to read on it must leave it on a good part of the control (a third).
      const bool opaque = c.kind() != Kind::Label || static_cast<const forms::Label&>(c).BackStyle() != 0;
      if (shown.band && c.BackColorSet() && opaque) {
        const QImage img = w->grab().toImage();
        const uint32_t back = c.BackColor().ToRgb();
        // The form's colour has red in its lowest byte while QRgb has it in the highest of the
        // three, so the bytes are taken apart: 0x0000FF becomes qRgb(255, 0, 0).
        const QRgb want = qRgb(static_cast<int>(back & 255), static_cast<int>((back >> 8) & 255), static_cast<int>((back >> 16) & 255));
        long seen = 0, all = 0;
        for (int y = 1; y + 1 < img.height(); ++y)
          for (int x = 1; x + 1 < img.width(); ++x, ++all)
            if ((img.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF)) ++seen;
        // Compared without division: 900 of 3000 pixels is reported, since 2700 is less than 3000,
        // while 1000 passes. The outermost ring of pixels, where a border would be, is not
        // counted.
        if (all > 0 && 3 * seen < all)
          problem(c.FullName() + ": its back colour shows on " + std::to_string(100 * seen / all) +
                  " % of it: the band its text reads on covers the rest");
      }
    }
  }
  // Colours the form sets apart on one ground (states told by the text's colour) are shown apart.
  auto apart = [](uint32_t a, uint32_t b) {
    // The largest difference in a single channel decides. 0x0000FF and 0x0000C0 differ by 63 and
    // are apart; 0x0000FF and 0x0000E0 differ by 31 and are not.
    int d = 0;
    for (int sh = 0; sh < 24; sh += 8)
      d = std::max(d, std::abs(static_cast<int>((a >> sh) & 255) - static_cast<int>((b >> sh) & 255)));
    return d >= 48;
  };
  // Each pair is stored smaller value first, so two colours used by many controls, in whichever
  // order, give one message per form.
  std::set<std::pair<uint32_t, uint32_t>> reported;
  for (size_t i = 0; i < coloured.size(); ++i)
    for (size_t j = i + 1; j < coloured.size(); ++j) {
      const Colours& a = coloured[i];
      const Colours& b = coloured[j];
      // Only colours the form clearly meant to differ on the same ground matter; two nearly equal
      // ones tell no states apart.
      if (a.setGround != b.setGround || !apart(a.setFore, b.setFore)) continue;
      // A visible difference in either the text or the ground it is drawn on is enough.
      if (apart(a.shown.fore, b.shown.fore) || apart(a.shown.ground, b.shown.ground)) continue;
      if (!reported.insert({std::min(a.setFore, b.setFore), std::max(a.setFore, b.setFore)}).second) continue;
      // Prints the low byte first, which gives the usual red, green, blue order.
      auto hex = [](uint32_t v) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X", v & 255, (v >> 8) & 255, (v >> 16) & 255);
        return std::string(buf);
      };
      problem(a.c->FullName() + " and " + b.c->FullName() + ": colours " + hex(a.setFore) + " and " + hex(b.setFore) +
              " on " + hex(a.setGround) + " are shown alike");
    }
  // Titles of the layout's groups.
  QFont bold = win->font();
  bold.setBold(true);
  QFontMetrics gm(bold);
  for (const auto& g : f.Groups()) {
    // Framed titles are measured in bold and need more room at the sides than unframed ones, which
    // use the window's own font.
    int need = (g.frame ? gm : QFontMetrics(win->font())).horizontalAdvance(Q(g.title)) + (g.frame ? 20 : 2);
    if (need > g.width / forms::kTwipsPerPixel)
      problem("group \"" + g.title + "\": title does not fit its frame");
  }
  return out;
}

// Arranges the form with its longest status words, reports whatever moves or no longer fits, then
// puts the captions back and arranges it again. The callback runs while the long words are
// showing, and not at all for a form that declares no status labels.
std::vector<std::string> CheckStatusWords(qtview::QtApp& app, forms::Form& f, int maxW, int maxH,
                                          const std::function<void()>& withWords) {
  std::vector<std::string> out;
  // A label whose words have changed since the form was arranged shows words that come and go:
  // sized by the words it had then, another arrangement would size it (and move what stands
  // beside it) otherwise. Its longest words are declared instead.
  for (const Control* c : forms::LabelsWhoseWordsCameLater(f)) {
    // The lookup is used unchecked: it relies on each label in this list having a caption recorded
    // at the arrangement.
    auto it = f.CaptionsWhenArranged().find(c);
    out.push_back(f.Name() + ": " + c->FullName() + " was arranged with \"" + it->second + "\" and now says \"" +
                  static_cast<const forms::Label*>(c)->Caption() + "\": its words come and go, declare its longest words");
  }
  const std::vector<forms::StatusWords> statuses = forms::StatusLabelsOf(f);
  if (statuses.empty()) return out;
  struct Place {
    std::string name;
    int left, top, width, height;
  };
  // The window comes first and the controls follow in the form's order, so equal indexes in two
  // snapshots mean the same thing.
  auto places = [&f] {
    std::vector<Place> v{{"the window", f.Left(), f.Top(), f.Width(), f.Height()}};
    for (const Control* c : f.Controls()) v.push_back({c->FullName(), c->Left(), c->Top(), c->Width(), c->Height()});
    return v;
  };
  // Taken before any caption changes; a later snapshot would already contain the movement being
  // looked for.
  const std::vector<Place> before = places();
  // Each label with the longest of its words, in its own font.
  std::vector<std::pair<forms::Label*, std::string>> kept;
  for (const forms::StatusWords& s : statuses) {
    if (s.control->kind() != Kind::Label) continue;
    auto* label = static_cast<forms::Label*>(s.control);
    std::string longest;
    // Starting below zero lets even an empty word be chosen. Width in the label's font decides,
    // not the number of letters, and the first of equally wide words wins.
    int widest = -1;
    for (const std::string& w : s.words)
      if (const int width = app.TextExtent(*label, w).width; width > widest) {
        widest = width;
        longest = w;
      }
    // The present caption is saved before it is replaced, for the restoring loop at the end.
    kept.emplace_back(label, label->Caption());
    label->SetCaption(longest);
  }
  f.Arrange();
  // Lets the widgets take up the new arrangement before CheckForm measures them.
  app.DoEvents();
  const std::vector<Place> after = places();
  // Messages give pixels while the comparison is in twips, so a shift smaller than a pixel can be
  // reported with two equal boxes.
  auto box = [](const Place& p) {
    return std::to_string(p.left / forms::kTwipsPerPixel) + "," + std::to_string(p.top / forms::kTwipsPerPixel) + " (" +
           std::to_string(p.width / forms::kTwipsPerPixel) + "x" + std::to_string(p.height / forms::kTwipsPerPixel) + ")";
  };
  for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
    const Place& a = before[i];
    const Place& b = after[i];
    if (a.left != b.left || a.top != b.top || a.width != b.width || a.height != b.height)
      out.push_back(f.Name() + ": with its status labels' longest words " + b.name + " moves from " + box(a) + " to " + box(b));
  }
  for (const std::string& line : CheckForm(app, f, maxW, maxH)) out.push_back(line + " (status labels with their longest words)");
  if (withWords) withWords();
  for (auto& [label, caption] : kept) label->SetCaption(caption);
  // Without this second arrangement the form would keep the geometry of the long words for
  // whatever is done with it next.
  f.Arrange();
  app.DoEvents();
  return out;
}

// Returns whether the requested program exists, or true when none was named. It says nothing about
// problems on the screens; those are for the callbacks to collect.
bool RunScreens(qtview::QtApp& app, const RunOptions& o) {
  bool found = o.program.empty();
  // A message box would wait for a person: note it and close it.
  std::string current;
  QTimer closer;
  // A modal dialog runs its own event loop inside the call that opened it, and this timer still
  // fires there. That is what lets a blocked screen go on. Other kinds of modal window are left
  // open.
  QObject::connect(&closer, &QTimer::timeout, [&] {
    QWidget* m = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(m)) {
      if (o.box) o.box(current, box->text().toStdString());
      box->done(QMessageBox::Ok);
    } else if (auto* in = qobject_cast<QInputDialog*>(m)) {
      if (o.box) o.box(current, in->labelText().toStdString());
      // An input box is dismissed as cancelled, so the program gets no entry.
      in->reject();
    }
  });
  closer.start(20);
  for (const Program& p : Programs()) {
    if (!o.program.empty() && p.name != o.program) continue;
    found = true;
    current = p.name;
    fs::path root = o.scratch / p.name;
    std::error_code ec;
    // Preparing leaves existing files alone, so remains of an earlier run would otherwise stay in
    // the start data.
    fs::remove_all(root, ec);
    fs::create_directories(root);
    prepare::Result r;
    prepare::Prepare(root, o.catalog, r);
    // Set before the session begins, so that the program's paths lead into its own scratch root
    // during set-up and on every screen.
    files::SetRoot(root);
    {
      // The inner block ends the session, with its closing actions and forms, while this program's
      // root is still in force and before the next one is prepared. A program's screens share the
      // session, so what one leaves behind is there for the next.
      Session s(app, root);
      if (p.setUp) p.setUp(s);
      for (const Screen& sc : p.screens) {
        // Printed before the screen is opened, so the last line names the screen that hangs or
        // crashes.
        if (std::getenv("DYELAB_SCREENS_TRACE")) std::fprintf(stderr, "screens: %s %s\n", p.name.c_str(), sc.name.c_str());
        forms::Form* f = sc.show ? sc.show(s) : nullptr;
        app.DoEvents();
        // Called while the form is still visible, so it can be measured or pictured. The form is
        // null when the screen has no show function or that function returned none.
        if (o.each) o.each(p, sc, f);
        if (f && f->Visible()) f->Hide();
        app.DoEvents();
      }
    }
    // Handles events left over from the closed session before the next program starts.
    app.DoEvents();
  }
  return found;
}

}  // namespace screens
