#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScreen>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QListWidget>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <fontconfig/fontconfig.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "platform/files/files.h"
#include "platform/forms/colours.h"
#include "platform/forms/layout.h"
#include "platform/qtview/qtview.h"
#include "platform/serial/serial.h"

using namespace forms;

namespace {

int argc = 1;
char arg0[] = "qtview_tests";
char* argv[] = {arg0, nullptr};

// What a screen reader reads of a control: the name its accessible interface gives.
std::string ReadAloud(QWidget* w) {
  QAccessibleInterface* i = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
  return i ? i->text(QAccessible::Name).toStdString() : std::string();
}

struct Dialog : Form {
  CommandButton Command1{this, "Command1"};
  Dialog() : Form("Dialog") {
    SetSize(3000, 2000);
    Command1.SetCaption("確定");
    Command1.Move(600, 300, 1500, 450);
  }
};

// A small form with a Chinese caption, a box, a button, a picture and a timer.
struct Small : Form {
  ControlArray<Label> Label1{this, "Label1", 0, 1};
  TextBox Text1{this, "Text1"};
  ControlArray<CommandButton> Command1{this, "Command1", 0, 1};
  PictureBox Picture1{this, "Picture1"};
  Timer Timer1{this, "Timer1"};
  Dialog* dialog = nullptr;
  int clicks = 0, ticks = 0, activations = 0;
  std::string afterModal;

  Small() : Form("Small") {
    SetCaption("配方輸入");
    SetSize(6000, 4800);
    Label1[0].SetCaption("配方輸入測試");
    Label1[0].SetFontSize(14);
    Label1[0].SetFontBold(true);
    Label1[0].Move(240, 120, 3600, 450);
    Label1[1].Move(240, 660, 3600, 300);
    Text1.Move(240, 1080, 2000, 330);
    Text1.SetOvertype(true);
    Command1[0].SetCaption("計量");
    Command1[0].Move(2400, 1080, 1200, 450);
    Command1[1].SetCaption("對話");
    Command1[1].Move(3700, 1080, 1200, 450);
    Picture1.Move(240, 1700, 3000, 1500);
    Picture1.SetBackColor(15);
    Timer1.SetInterval(20);
    OnActivate([this] { ++activations; });
    Timer1.OnTimer([this] { ++ticks; });
    Command1.OnClick([this](int i) {
      if (i == 0) {
        ++clicks;
        Label1[1].SetCaption("已按下 " + std::to_string(clicks));
        Label1[1].SetBackColor(12);
        Picture1.canvas.Line(0, 0, 2900, 1400, QBColor(9));
        Picture1.canvas.SetCurrentX(200);
        Picture1.canvas.SetCurrentY(200);
        Picture1.canvas.Print("圖");
      } else {
        dialog->Show(vbModal);
        afterModal = "returned, activations " + std::to_string(activations);
      }
    });
  }
};

TEST(QtView, SmallFormInRealWindowsClickKeysModalAndPng) {
  qtview::QtApp app(argc, argv);
  Small f;
  Dialog dlg;
  f.dialog = &dlg;
  dlg.Command1.OnClick([&] { dlg.Hide(); });
  f.Show();
  ASSERT_NE(app.WindowOf(f), nullptr);
  EXPECT_EQ(app.WindowOf(f)->windowTitle().toStdString(), "配方輸入");
  QWidget* label = app.WidgetOf(f.Label1[0]);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(ReadAloud(label), "配方輸入測試");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(label)->role(), QAccessible::StaticText);
  EXPECT_EQ(label->geometry(), QRect(16, 8, 240, 30));  // twips / 15

  // A real mouse click reaches the handler; the widgets follow the model.
  auto* button = qobject_cast<QPushButton*>(app.WidgetOf(f.Command1[0]));
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(f.clicks, 1);
  EXPECT_TRUE(f.Command1[0].HasFocus());
  EXPECT_EQ(ReadAloud(app.WidgetOf(f.Label1[1])), "已按下 1");

  // Keys typed into the box go through the model (overtype, upper-case untouched).
  auto* box = qobject_cast<QLineEdit*>(app.WidgetOf(f.Text1));
  ASSERT_NE(box, nullptr);
  f.Text1.SetText("1234");
  f.Text1.SetFocus();
  QTest::keyClicks(box, "98");
  EXPECT_EQ(f.Text1.Text(), "9834");
  EXPECT_EQ(box->text().toStdString(), "9834");

  // Timers run on Qt's loop.
  int t0 = f.ticks;
  EXPECT_TRUE(app.WaitUntil([&] { return f.ticks >= t0 + 3; }, 3000));

  // A modal dialog runs a nested loop; clicking its button ends it and the caller is activated
  // again before Show returns.
  int activationsBefore = f.activations;
  QTimer::singleShot(50, [&] {
    auto* ok = qobject_cast<QPushButton*>(app.WidgetOf(dlg.Command1));
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
  });
  QTest::mouseClick(qobject_cast<QPushButton*>(app.WidgetOf(f.Command1[1])), Qt::LeftButton);
  EXPECT_EQ(f.afterModal, "returned, activations " + std::to_string(activationsBefore + 1));
  EXPECT_FALSE(dlg.Visible());

  // The window as a PNG, with the Chinese caption drawn (dark pixels where the label is).
  auto dir = std::filesystem::temp_directory_path() / ("dyelab_qtview_test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto png = dir / "small.png";
  ASSERT_TRUE(app.SavePng(f, png.string()));
  QImage img(QString::fromStdString(png.string()));
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.width(), (6000 - 2 * Form::kFrameTwips) / 15);
  int dark = 0;
  for (int y = 8; y < 38; ++y)
    for (int x = 16; x < 256; ++x)
      if (qGray(img.pixel(x, y)) < 100) ++dark;
  EXPECT_GT(dark, 100);
  // The picture box shows its canvas: a blue line from its corner.
  bool blue = false;
  for (int y = 113 + 2; y < 113 + 8; ++y) {
    QColor c = img.pixelColor(16 + 10, y);
    blue = blue || (c.blue() == 255 && c.red() == 0 && c.green() == 0);
  }
  EXPECT_TRUE(blue);

  // Ending the program from a handler leaves it and closes the windows.
  f.Command1[0].OnClick([&] { EndProgram(0); });
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(app.Ended());
  EXPECT_FALSE(app.WindowOf(f)->isVisible());
}

// A form whose back colour follows its state, with its controls in a titled group.
struct Stateful : Form {
  Label Label1{this, "Label1"};
  Stateful() : Form("Stateful") {
    SetCaption("計量程式");
    Label1.SetCaption("0.00");
    Label1.SetBackColor(15);
    SetLayout(lay::Group("重量 Weights", lay::Cell(Label1).W(2400)));
  }
};

// Pixels of the group's title that stand out from the back colour: near white on a dark
// ground, near black on a light one (the frame's grey line counts as neither).
int TitleInk(qtview::QtApp& app, const Form& f, bool white) {
  auto dir = std::filesystem::temp_directory_path() / ("dyelab_qtview_test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto png = dir / "stateful.png";
  if (!app.SavePng(f, png.string())) return -1;
  QImage img(QString::fromStdString(png.string()));
  const GroupBox& g = f.Groups().at(0);
  int n = 0;
  for (int y = g.top / 15; y < g.top / 15 + 16; ++y)
    for (int x = g.left / 15 + 4; x < (g.left + g.width) / 15 - 4; ++x) {
      QColor c = img.pixelColor(x, y);
      if (white ? std::min({c.red(), c.green(), c.blue()}) > 220 : std::max({c.red(), c.green(), c.blue()}) < 40) ++n;
    }
  return n;
}

// The titled frames a screen reader finds among the form's visible widgets, named `title`.
int FramesNamed(qtview::QtApp& app, Stateful& f, const std::string& title) {
  int named = 0;
  for (QWidget* w : app.WidgetOf(f.Label1)->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
    if (w->isVisible() && i && i->role() == QAccessible::Grouping && ReadAloud(w) == title) ++named;
  }
  return named;
}

TEST(QtView, GroupTitlesReadOnTheBackColourOfTheMoment) {
  qtview::QtApp app(argc, argv);
  Stateful f;
  f.SetBackColor(1);   // blue
  f.Show();
  ASSERT_EQ(f.Groups().size(), 1u);
  EXPECT_GT(TitleInk(app, f, true), 20);
  EXPECT_EQ(TitleInk(app, f, false), 0);
  // A screen reader finds the group by its title.
  EXPECT_EQ(FramesNamed(app, f, "重量 Weights"), 1);
  f.SetBackColor(12);   // light red
  app.DoEvents();
  EXPECT_GT(TitleInk(app, f, false), 20);
  EXPECT_EQ(TitleInk(app, f, true), 0);
  f.Hide();
}

// A group arranged again under another title (one that follows a caption) is shown and read
// with the new title, in the frame that stood in its place.
TEST(QtView, GroupArrangedAgainShowsItsNewTitle) {
  qtview::QtApp app(argc, argv);
  Stateful f;
  f.Show();
  app.DoEvents();
  ASSERT_EQ(FramesNamed(app, f, "重量 Weights"), 1);
  const int before = TitleInk(app, f, false);
  f.SetLayout(lay::Group("W", lay::Cell(f.Label1).W(2400)));
  app.DoEvents();
  EXPECT_EQ(FramesNamed(app, f, "W"), 1);
  EXPECT_EQ(FramesNamed(app, f, "重量 Weights"), 0);
  const int after = TitleInk(app, f, false);
  EXPECT_GT(after, 0);
  EXPECT_LT(after, before / 2);  // one letter drawn where five characters were
  f.Hide();
}

// Controls in the colours, grounds, borders and states a form gives them, a row of each kind
// for each case.
struct Coloured : Form {
  struct Case {
    int fore, back, backStyle, border;
    bool enabled;
  };
  static constexpr Case kCases[] = {
      {0, 15, 1, 1, true},  {12, 7, 1, 0, true},  {15, 0, 1, 1, false}, {0, 14, 0, 1, true},
      {1, 14, 0, 0, true},  {7, 15, 1, 0, false}, {15, 1, 1, 1, true},  {0, 7, 0, 0, false},
  };
  static constexpr int kRows = static_cast<int>(std::size(kCases));
  static constexpr int kRowTwips = 600;
  ControlArray<CommandButton> Command1{this, "Command1", 0, 0};   // takes the focus
  ControlArray<Label> Label1{this, "Label1", 0, kRows - 1};
  ControlArray<TextBox> Text1{this, "Text1", 0, kRows - 1};
  ControlArray<CheckBox> Check1{this, "Check1", 0, kRows - 1};
  ControlArray<OptionButton> Option1{this, "Option1", 0, kRows - 1};
  ControlArray<ListBox> List1{this, "List1", 0, kRows - 1};
  Coloured() : Form("Coloured") {
    SetCaption("顏色 Colours");
    SetSize(10800, 2 * kRowTwips * kRows + 2400);
    SetBackColor(11);
    Command1[0].SetCaption("OK");
    Command1[0].Move(120, kRowTwips * kRows + 120, 900, 360);
    for (int i = 0; i < kRows; ++i) {
      const Case& c = kCases[i];
      const int y = 120 + kRowTwips * i;
      // Every alignment, and tabs, which a label expands as it lays its text out.
      Label1[i].SetCaption(i % 2 ? "重量\tWeight\t88.8 — a caption long enough to wrap" : "重量 Weight 88.8 — a caption long enough to wrap");
      Label1[i].SetAlignment(i % 3);
      Label1[i].SetBackStyle(c.backStyle);
      Label1[i].SetBorderStyle(c.border);
      Label1[i].Move(120, y, 3600, 480);
      Text1[i].SetText("計量 12.5");
      Text1[i].Move(3840, y, 1500, 360);
      Check1[i].SetCaption("攪拌 Stir");
      Check1[i].SetValue(i % 3 == 0 ? vbChecked : i % 3 == 1 ? vbUnchecked : vbGrayed);
      Check1[i].Move(5460, y, 1500, 360);
      Option1[i].SetCaption("熱 Hot");
      Option1[i].SetValue(i % 2 == 0);
      Option1[i].Move(7080, y, 1500, 360);
      List1[i].AddItem("紅 Red");
      List1[i].AddItem("藍 Blue");
      List1[i].SetListIndex(i % 2 ? 1 : -1);
      List1[i].Move(8700, y, 1500, 480);
      for (Control* k : std::initializer_list<Control*>{&Label1[i], &Text1[i], &Check1[i], &Option1[i], &List1[i]}) {
        k->SetForeColor(c.fore);
        k->SetBackColor(c.back);
        k->SetEnabled(c.enabled);
      }
    }
  }
};

// A widget of the same kind, text, state, font and place (moved down by dy), drawn by the style
// sheet its colours made before.
QWidget* SheetDrawn(QWidget* client, QWidget* w, const Control& c, int dy) {
  const ShownColors shown = ShownColorsOf(c);
  auto name = [](uint32_t v) { return QColor(v & 255, (v >> 8) & 255, (v >> 16) & 255).name(); };
  const bool label = c.kind() == Kind::Label;
  const bool back = !label || static_cast<const Label&>(c).BackStyle() != 0;
  const bool band = shown.band && !label;   // a label draws its band itself, behind its text
  QString colours = "color:" + name(shown.fore) + ";";
  if (back || band) colours += "background-color:" + name(band ? shown.ground : c.BackColor().ToRgb()) + ";";
  QWidget* ref = nullptr;
  QString sheet;
  switch (c.kind()) {
    case Kind::Label: {
      const auto& from = static_cast<const Label&>(c);
      auto* l = new QLabel(client);
      l->setTextFormat(Qt::PlainText);
      l->setAutoFillBackground(true);
      l->setWordWrap(true);
      const Qt::Alignment a = from.Alignment() == vbRightJustify ? Qt::AlignRight
                              : from.Alignment() == vbCenter   ? Qt::AlignHCenter
                                                               : Qt::AlignLeft;
      l->setAlignment(a | Qt::AlignTop);
      l->setText(QString::fromStdString(from.Caption()));
      if (!back) colours += "background:transparent;";
      sheet = "QLabel{" + colours + (static_cast<const Label&>(c).BorderStyle() == 1 ? "border:1px solid #404040;}" : "border:none;}");
      ref = l;
      break;
    }
    case Kind::TextBox: {
      auto* from = qobject_cast<QLineEdit*>(w);
      auto* e = new QLineEdit(client);
      e->setFrame(true);
      e->setText(from->text());
      e->setAlignment(from->alignment());
      e->setCursorPosition(from->cursorPosition());
      sheet = "QLineEdit{" + colours + "}";
      ref = e;
      break;
    }
    case Kind::CheckBox: {
      auto* from = qobject_cast<QCheckBox*>(w);
      auto* b = new QCheckBox(client);
      b->setText(from->text());
      b->setTristate(from->isTristate());
      b->setCheckState(from->checkState());
      sheet = "QCheckBox{" + colours + "}";
      ref = b;
      break;
    }
    case Kind::OptionButton: {
      auto* from = qobject_cast<QRadioButton*>(w);
      auto* b = new QRadioButton(client);
      b->setAutoExclusive(false);
      b->setText(from->text());
      b->setChecked(from->isChecked());
      sheet = "QRadioButton{" + colours + "}";
      ref = b;
      break;
    }
    case Kind::ListBox: {
      auto* from = qobject_cast<QListWidget*>(w);
      auto* lw = new QListWidget(client);
      for (int i = 0; i < from->count(); ++i) lw->addItem(from->item(i)->text());
      lw->setCurrentRow(from->currentRow());
      sheet = "QListWidget{" + colours + "}";
      ref = lw;
      break;
    }
    default:
      return nullptr;
  }
  ref->setFocusPolicy(Qt::NoFocus);
  ref->setFont(w->font());
  ref->setEnabled(w->isEnabled());
  ref->setStyleSheet(sheet);
  ref->setGeometry(w->geometry().translated(0, dy));
  ref->show();
  return ref;
}

// A control shows exactly what the style sheet of its colours (and a label's border) showed:
// each control carried one, and a form's first window took most of its start to make them.
TEST(QtView, ControlsLookAsTheirStyleSheetsDrewThem) {
  qtview::QtApp app(argc, argv);
  Coloured f;
  f.Show();
  app.DoEvents();
  QWidget* client = app.WidgetOf(f.Label1[0])->parentWidget();
  ASSERT_NE(client, nullptr);
  const int dy = Coloured::kRowTwips * Coloured::kRows / 15 + 60;
  std::vector<const Control*> shown;
  for (const Control* c : f.Controls())
    if (c->kind() != Kind::CommandButton && !(c->kind() == Kind::Label && ShownColorsOf(*c).band)) shown.push_back(c);
  for (const Control* c : shown) {
    QWidget* w = app.WidgetOf(*c);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->styleSheet().isEmpty()) << c->FullName();
    ASSERT_NE(SheetDrawn(client, w, *c, dy), nullptr) << c->FullName();
  }
  app.DoEvents();
  const QImage img = client->grab().toImage().convertToFormat(QImage::Format_RGB32);
  for (const Control* c : shown) {
    const QRect r = app.WidgetOf(*c)->geometry();
    int differ = 0, dark = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        differ += img.pixel(x, y) != img.pixel(x, y + dy);
        dark += qGray(img.pixel(x, y)) < 128;
      }
    EXPECT_EQ(differ, 0) << c->FullName() << " differs from its style sheet's drawing";
    EXPECT_GT(dark + differ, 0);
  }
  f.Hide();
}

}  // namespace

namespace {

// Counts the window events that show a window being made, moved, resized or painted again.
struct EventCount : QObject {
  std::map<QEvent::Type, int> n;
  bool eventFilter(QObject*, QEvent* e) override {
    ++n[e->type()];
    return false;
  }
  int operator[](QEvent::Type t) const {
    auto it = n.find(t);
    return it == n.end() ? 0 : it->second;
  }
};

// A panel without a close command whose timer shows the machine's state in the form's back
// colour every tick, as the production line's main screen does.
struct Blinking : Form {
  Label Label1{this, "Label1"};
  Label Label2{this, "Label2"};
  PictureBox Picture1{this, "Picture1"};
  Timer Timer1{this, "Timer1"};
  int ticks = 0;
  bool blink = true, changeLabel2 = false;
  Blinking() : Form("Blinking") {
    SetCaption("生產線");
    SetControlBox(false);
    SetSize(6000, 4000);
    Label1.Move(240, 120, 2400, 300);
    Label2.Move(240, 600, 2400, 300);
    Label2.SetCaption("0");
    Picture1.Move(240, 1100, 2400, 1500);
    Timer1.SetInterval(1);
    Timer1.OnTimer([this] {
      ++ticks;
      if (blink) SetBackColor(ticks % 2 ? 12 : 10);
      // The same state again: the same caption, colours and drawing.
      Label1.SetCaption("待機 Idle");
      Label1.SetBackColor(14);
      Label1.SetForeColor(0);
      Picture1.canvas.Cls();
      Picture1.canvas.Line(0, 0, 2000, 1000, QBColor(9));
      if (changeLabel2) Label2.SetCaption(std::to_string(ticks));
    });
  }
};

TEST(QtView, AWindowIsMadeOnceAndChangesOnlyWhatChanged) {
  qtview::QtApp app(argc, argv);
  Blinking f;
  f.Show();
  QWidget* win = app.WindowOf(f);
  ASSERT_NE(win, nullptr);
  app.DoEvents();
  const WId id = win->winId();   // the native window as first shown
  ASSERT_TRUE(app.WaitUntil([&] { return f.ticks >= 3; }, 5000));
  app.DoEvents();
  EXPECT_EQ(win->winId(), id);
  QWidget* client = app.WidgetOf(f.Label1)->parentWidget();
  EventCount onWindow, onClient, onLabel;
  win->installEventFilter(&onWindow);
  client->installEventFilter(&onClient);
  app.WidgetOf(f.Label1)->installEventFilter(&onLabel);
  const int t0 = f.ticks;
  ASSERT_TRUE(app.WaitUntil([&] { return f.ticks >= t0 + 200; }, 20000));
  app.DoEvents();
  const int ticks = f.ticks - t0;
  EXPECT_EQ(win->winId(), id);
  EXPECT_TRUE(win->isVisible());
  for (QEvent::Type t : {QEvent::Show, QEvent::Hide, QEvent::WinIdChange, QEvent::Move, QEvent::Resize,
                         QEvent::WindowTitleChange, QEvent::ParentChange})
    EXPECT_EQ(onWindow[t], 0) << "window event " << t;
  for (QEvent::Type t : {QEvent::Move, QEvent::Resize})
    EXPECT_EQ(onClient[t], 0) << "client event " << t;
  // The back colour changed every tick: one palette change a tick at most, nothing else.
  EXPECT_GE(onClient[QEvent::PaletteChange], 1);
  EXPECT_LE(onClient[QEvent::PaletteChange], ticks + 1);
  for (QEvent::Type t : {QEvent::StyleChange, QEvent::Move, QEvent::Resize, QEvent::FontChange})
    EXPECT_EQ(onLabel[t], 0) << "label event " << t;
  EXPECT_EQ(client->palette().color(QPalette::Window), QColor(f.BackColor().R(), f.BackColor().G(), f.BackColor().B()));
  f.Hide();
}

// A text measured once is kept for its face, size, weight and text: asked in turns that would
// meet one another's entries under a coarser key, each keeps what its own measuring gave.
TEST(QtView, KeptTextExtentsAreThoseOfTheirOwnFontAndText) {
  qtview::QtApp app(argc, argv);
  const std::string t = "量尺 88";   // a text no other test measures: each first ask measures
  const Extent base = app.TextExtent("", 9, false, t);
  const Extent big = app.TextExtent("", 18, false, t);
  const Extent bold = app.TextExtent("", 9, true, t + "WWWW");
  const Extent longer = app.TextExtent("", 9, false, t + "8888888");
  const Extent twoLines = app.TextExtent("", 9, false, t + "\n" + t);
  EXPECT_LT(base.width, big.width);
  EXPECT_LT(base.height, big.height);
  EXPECT_LT(base.width, longer.width);
  EXPECT_EQ(twoLines.width, base.width);
  EXPECT_GT(twoLines.height, base.height);
  // Asked again, in another order, each gives what it gave.
  EXPECT_EQ(app.TextExtent("", 9, false, t + "\n" + t).height, twoLines.height);
  EXPECT_EQ(app.TextExtent("", 9, true, t + "WWWW").width, bold.width);
  EXPECT_EQ(app.TextExtent("", 18, false, t).width, big.width);
  EXPECT_EQ(app.TextExtent("", 9, false, t).width, base.width);
  EXPECT_EQ(app.TextExtent("", 9, false, t).height, base.height);
}

TEST(QtView, ATickThatChangesNothingPaintsNothing) {
  qtview::QtApp app(argc, argv);
  Blinking f;
  f.blink = false;
  f.Show();
  QWidget* win = app.WindowOf(f);
  ASSERT_NE(win, nullptr);
  ASSERT_TRUE(app.WaitUntil([&] { return f.ticks >= 3; }, 5000));
  app.Sleep(150);
  app.DoEvents();
  QWidget* label1 = app.WidgetOf(f.Label1);
  QWidget* label2 = app.WidgetOf(f.Label2);
  QWidget* picture = app.WidgetOf(f.Picture1);
  EventCount onClient, on1, on2, onPicture;
  label1->parentWidget()->installEventFilter(&onClient);
  label1->installEventFilter(&on1);
  label2->installEventFilter(&on2);
  picture->installEventFilter(&onPicture);
  // 300 ms of ticks (and of the canvases' repaint checks) that set the same state.
  const int t0 = f.ticks;
  QElapsedTimer clock;
  clock.start();
  app.WaitUntil([&] { return clock.elapsed() >= 300 && f.ticks >= t0 + 20; }, 10000);
  app.DoEvents();
  EXPECT_EQ(onClient[QEvent::Paint], 0);
  EXPECT_EQ(on1[QEvent::Paint], 0);
  EXPECT_EQ(on2[QEvent::Paint], 0);
  EXPECT_EQ(onPicture[QEvent::Paint], 0);
  // A change repaints its own control only.
  f.changeLabel2 = true;
  const int t1 = f.ticks;
  app.WaitUntil([&] { return f.ticks >= t1 + 5; }, 5000);
  f.changeLabel2 = false;
  app.Sleep(20);
  app.DoEvents();
  EXPECT_GE(on2[QEvent::Paint], 1);
  EXPECT_EQ(on1[QEvent::Paint], 0);
  EXPECT_EQ(onPicture[QEvent::Paint], 0);
  EXPECT_EQ(ReadAloud(label2), f.Label2.Caption());
  f.Hide();
}

// A form that counts down what a long loop has left, as the rebuilds and clearing passes do.
struct Progress : Form {
  Label Left{this, "Left"};
  Progress() : Form("Progress") {
    SetCaption("重建 Rebuild");
    SetSize(4000, 1500);
    Left.Move(240, 240, 2400, 300);
  }
};

// The text a label showed each time it was painted.
struct PaintedTexts : QObject {
  std::vector<std::string> texts;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) texts.push_back(ReadAloud(static_cast<QWidget*>(o)));
    return false;
  }
};

// A loop that sets its progress and lets the events run thousands of times a second paints
// its window about once a frame, not at every call; the control holds each new text at once,
// and the last one is painted soon after the loop, with no further call. A call that comes
// after some work of the program's own paints at once, as a caption set before a long step is.
TEST(QtView, ALongLoopsProgressPaintsOnceAFrameAndEndsPaintedAsItStands) {
  qtview::QtApp app(argc, argv);
  Progress f;
  f.Show();
  app.Sleep(50);
  app.DoEvents();
  QWidget* left = app.WidgetOf(f.Left);
  ASSERT_NE(left, nullptr);
  PaintedTexts painted;
  left->installEventFilter(&painted);
  QElapsedTimer clock;
  clock.start();
  long calls = 0;
  while (clock.elapsed() < 300) {
    f.Left.SetCaption(std::to_string(++calls));
    app.DoEvents();
    ASSERT_EQ(ReadAloud(left), std::to_string(calls));
  }
  const double frames = static_cast<double>(clock.elapsed()) / 20.0;
  ASSERT_GT(calls, 10 * frames);  // far more calls than frames, or the test shows nothing
  EXPECT_GE(painted.texts.size(), 3u);  // the progress is seen while the loop runs
  // About a paint a frame (more where the machine, busy elsewhere, kept the loop waiting
  // between two calls: each such call paints), against one a call.
  EXPECT_LT(static_cast<double>(painted.texts.size()), std::max(frames + 3, calls / 20.0));
  // The loop's last change, then back to the window system's own event loop (not a call of
  // ours): it is painted as it stands.
  f.Left.SetCaption("0");
  app.DoEvents();
  QTest::qWait(120);
  ASSERT_FALSE(painted.texts.empty());
  EXPECT_EQ(painted.texts.back(), "0");
  // Steps of a few milliseconds' work each, each shown before the next begins.
  for (int step = 1; step <= 5; ++step) {
    app.Sleep(4);
    f.Left.SetCaption("step " + std::to_string(step));
    app.DoEvents();
    ASSERT_FALSE(painted.texts.empty());
    EXPECT_EQ(painted.texts.back(), "step " + std::to_string(step));
  }
  f.Hide();
}

struct Keys : Form {
  TextBox Plain{this, "Plain"};
  TextBox Over{this, "Over"};
  Keys() : Form("Keys") {
    SetCaption("鍵");
    SetSize(5000, 2500);
    Plain.Move(240, 120, 3000, 330);
    Over.Move(240, 600, 3000, 330);
    Over.SetOvertype(true);
  }
};

// Real key events into a plain and an overtype box: Delete removes the character at the caret,
// the moving and editing keys never type, and no control character reaches the text.
TEST(QtView, KeysInTextBoxesDoWhatATextBoxDoes) {
  qtview::QtApp app(argc, argv);
  Keys f;
  f.Show();
  for (TextBox* t : {&f.Plain, &f.Over}) {
    SCOPED_TRACE(t->Name());
    auto* box = qobject_cast<QLineEdit*>(app.WidgetOf(*t));
    ASSERT_NE(box, nullptr);
    t->SetFocus();
    t->SetText("150");
    t->SetSelStart(0);
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_EQ(t->Text(), "50");
    // Delete as the window system passes it, with DEL as its text.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(127)));
    QApplication::sendEvent(box, &del);
    EXPECT_EQ(t->Text(), "0");
    t->SetText("");
    for (int i = 0; i < 8; ++i) QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, "NAVY2");
    EXPECT_EQ(t->Text(), "NAVY2");
    for (Qt::Key k : {Qt::Key_Home, Qt::Key_Right, Qt::Key_Insert, Qt::Key_End, Qt::Key_Left, Qt::Key_Up, Qt::Key_Down,
                      Qt::Key_PageUp, Qt::Key_Escape, Qt::Key_F2})
      QTest::keyClick(box, k);
    EXPECT_EQ(t->Text(), "NAVY2");
    EXPECT_EQ(t->SelStart(), 4);   // End, then one to the left
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_EQ(t->Text(), "NAVY");
    QTest::keyClick(box, Qt::Key_Home);
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_EQ(t->Text(), "AVY");
    // Control letters and other control characters as a window system may pass them.
    for (int ch : {1, 3, 8 + 1, 22, 26, 27, 31, 127}) {
      QKeyEvent e(QEvent::KeyPress, Qt::Key_A + (ch % 26), Qt::ControlModifier, QString(QChar(ch)));
      QApplication::sendEvent(box, &e);
    }
    EXPECT_EQ(t->Text(), "AVY");
    for (char c : t->Text()) EXPECT_GE(static_cast<unsigned char>(c), 32);
    EXPECT_EQ(box->text().toStdString(), t->Text());
  }
  // Backspace deletes (before the caret in a plain box) and never types.
  f.Plain.SetFocus();
  f.Plain.SetText("150");
  f.Plain.SetSelStart(3);
  QTest::keyClick(qobject_cast<QLineEdit*>(app.WidgetOf(f.Plain)), Qt::Key_Backspace);
  EXPECT_EQ(f.Plain.Text(), "15");
  f.Hide();
}

// Ctrl chords as the window system delivers them (the key, Ctrl among its modifiers, and the
// text it gives: a sign stays itself, a letter may come as its letter or as its control code):
// the box types nothing, its KeyPress sees a control letter's code and no sign, and the same
// keys without Ctrl type as before.
TEST(QtView, ControlChordsTypeNothing) {
  qtview::QtApp app(argc, argv);
  Keys f;
  std::vector<int> pressed;
  f.Plain.OnKeyPress([&](int& k) { pressed.push_back(k); });
  f.Show();
  auto* box = qobject_cast<QLineEdit*>(app.WidgetOf(f.Plain));
  ASSERT_NE(box, nullptr);
  f.Plain.SetFocus();
  const auto shiftCtrl = Qt::ControlModifier | Qt::ShiftModifier;
  struct Chord {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    QString text;
    int pressed;  // the KeyPress character, 0 for none
  };
  const Chord chords[] = {
      {Qt::Key_Question, shiftCtrl, "?", 0},
      {Qt::Key_Slash, Qt::ControlModifier, "/", 0},
      {Qt::Key_1, Qt::ControlModifier, "1", 0},
      {Qt::Key_Period, Qt::ControlModifier, ".", 0},
      {Qt::Key_Space, Qt::ControlModifier, " ", 0},
      {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, "-", 0},
      {Qt::Key_C, Qt::ControlModifier, "c", 3},
      {Qt::Key_V, shiftCtrl, "V", 22},
      {Qt::Key_A, Qt::ControlModifier, QString(QChar(1)), 1},
  };
  f.Plain.SetText("AB");
  f.Plain.SetSelStart(2);
  for (const Chord& c : chords) {
    SCOPED_TRACE(c.text.toStdString());
    pressed.clear();
    QKeyEvent e(QEvent::KeyPress, c.key, c.mods, c.text);
    QApplication::sendEvent(box, &e);
    QKeyEvent up(QEvent::KeyRelease, c.key, c.mods, c.text);
    QApplication::sendEvent(box, &up);
    EXPECT_EQ(f.Plain.Text(), "AB");
    EXPECT_EQ(box->text().toStdString(), "AB");
    EXPECT_EQ(pressed, c.pressed ? std::vector<int>{c.pressed} : std::vector<int>{});
  }
  // Without Ctrl the same keys type their signs.
  for (const Chord& c : {Chord{Qt::Key_Question, Qt::ShiftModifier, "?", '?'}, Chord{Qt::Key_1, Qt::NoModifier, "1", '1'}}) {
    QKeyEvent e(QEvent::KeyPress, c.key, c.mods, c.text);
    QApplication::sendEvent(box, &e);
  }
  EXPECT_EQ(f.Plain.Text(), "AB?1");
  f.Hide();
}

// A window lies wholly on the screen at the size it really has, wherever its form put it.
struct Wide : Form {
  Label Label1{this, "Label1"};
  Wide() : Form("Wide") {
    SetCaption("寬");
    Label1.Move(120, 120, 2000, 300);
  }
};

// A data root whose port 4 is a pseudo-terminal: the program's end is the slave, the test
// plays the machine on the master.
// A window opened by a held key (a button pressed with Enter, or another program started on
// it) and the key's repeats, as the window system delivers them: the presses the keyboard
// repeats while the key stays down, each with its repeated release, and at last its release.
struct HeldOpener : Form {
  CommandButton Open{this, "Open"};
  Form* opens = nullptr;
  HeldOpener() : Form("HeldOpener") {
    SetCaption("開");
    SetSize(4000, 2000);
    Open.SetCaption("開啟");
    Open.Move(240, 120, 1500, 450);
    Open.OnClick([this] { opens->Show(); });
  }
};
struct HeldEntry : Form {
  TextBox Entry{this, "Entry"};
  int enters = 0;
  HeldEntry() : Form("HeldEntry") {
    SetCaption("收");
    SetSize(4000, 2000);
    Move(5000, 0);
    Entry.Move(240, 120, 3000, 330);
    Entry.OnKeyPress([this](int& k) {
      if (k == vbKeyReturn) ++enters;
    });
  }
};

void Key(QWidget* window, bool press, Qt::Key key, const QString& text, bool repeat) {
  QTest::simulateEvent(window->windowHandle(), press, key, Qt::NoModifier, text, repeat);
}
// The repeats of a held key and, last, its release.
void Held(QWidget* window, Qt::Key key, const QString& text, int repeats) {
  for (int i = 0; i < repeats; ++i) {
    Key(window, false, key, text, true);
    Key(window, true, key, text, true);
  }
  Key(window, false, key, text, false);
}

TEST(QtView, AKeyHeldAsAWindowOpensTypesNothingIntoIt) {
  qtview::QtApp app(argc, argv);
  HeldOpener opener;
  HeldEntry entry;
  opener.opens = &entry;
  opener.Show();
  QWidget* first = app.WindowOf(opener);
  ASSERT_NE(first, nullptr);
  opener.Open.SetFocus();
  // Enter pressed on the button opens the other window; held on, it repeats there.
  Key(first, true, Qt::Key_Return, "\r", false);
  ASSERT_TRUE(entry.Visible());
  QWidget* second = app.WindowOf(entry);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(entry.Entry.HasFocus());
  Held(second, Qt::Key_Return, "\r", 9);
  EXPECT_EQ(entry.enters, 0) << "repeats of an Enter pressed in another window reached the box";
  // A letter held since before the window opened (in the program that started this one)
  // types nothing either.
  Held(second, Qt::Key_A, "a", 5);
  EXPECT_EQ(entry.Entry.Text(), "");
  // Pressed again in the window, the keys type, and repeat, as ever.
  Key(second, true, Qt::Key_Return, "\r", false);
  EXPECT_EQ(entry.enters, 1);
  Key(second, true, Qt::Key_A, "a", false);
  Held(second, Qt::Key_A, "a", 2);
  EXPECT_EQ(entry.Entry.Text(), "aaa");
  entry.Hide();
  opener.Hide();
}

// A label's words wrap inside it; words that do not fit even so are cut at its edge and shown
// whole in its tooltip, which words that fit do without.
TEST(QtView, ALabelsCutWordsAreWholeInItsTooltip) {
  qtview::QtApp app(argc, argv);
  struct Tips : Form {
    Label Line{this, "Line"};
    Tips() : Form("Tips") {
      SetCaption("線");
      SetSize(6000, 2000);
      Line.Move(240, 120, 2400, 300);   // 160 x 20 pixels: one line
      Line.SetBorderStyle(1);
    }
  } f;
  f.Show();
  QWidget* w = app.WidgetOf(f.Line);
  ASSERT_NE(w, nullptr);
  const std::string fits = "COM1", cut = "控制器無回應 The controller on COM1 does not answer";
  struct Case {
    std::string words;
    int height;   // twips
    bool tip;
  } cases[] = {{fits, 300, false}, {cut, 300, true}, {cut, 3000, false}, {"", 300, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words + " " + std::to_string(c.height));
    f.Line.SetHeight(c.height);
    f.Line.SetCaption(c.words);
    app.DoEvents();
    EXPECT_EQ(w->toolTip().toStdString(), c.tip ? c.words : std::string());
  }
  f.Hide();
}

struct PtyRoot {
  std::filesystem::path root;
  int master = -1, slave = -1;
  PtyRoot() {
    char tmpl[] = "/tmp/dyelab-qtwait-XXXXXX";
    root = mkdtemp(tmpl);
    char name[256];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) ADD_FAILURE() << "no pseudo-terminal";
    std::filesystem::create_directories(root / "config");
    std::ofstream(root / "config" / "ports.txt") << "4\t" << name << "\n";
    files::SetRoot(root);
  }
  ~PtyRoot() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
    files::SetRoot({});
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

// A program waiting for a reply on a real line sleeps between its checks: over 200 ms without
// input its events run about once in 40 milliseconds (a loop without a sleep runs them thousands
// of times, one around a quarter-millisecond nap some 300 to 800), also when the other end of
// the line is gone; bytes that arrive end the wait at once.
TEST(QtView, AWaitForAReplySleepsOnTheLineAndWakesWhenBytesArrive) {
  PtyRoot line;
  int& master = line.master;
  {
    qtview::QtApp app(argc, argv);
    serial::Port port;
    port.SetCommPort(4);
    ASSERT_TRUE(port.SetPortOpen(true));
    std::string got;
    auto reply = [&] {
      got += port.Input();
      return got.find('\r') != std::string::npos;
    };

    long turns = app.WaitTurns();
    EXPECT_FALSE(app.WaitUntil(reply, 200));
    EXPECT_LT(app.WaitTurns() - turns, 250);

    std::thread machine([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      EXPECT_EQ(write(master, "OK\r", 3), 3);
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(app.WaitUntil(reply, 30000));
    EXPECT_LT(clock.elapsed(), 10000);
    machine.join();
    EXPECT_EQ(got, "OK\r");

    close(master);
    master = -1;
    got.clear();
    turns = app.WaitTurns();
    EXPECT_FALSE(app.WaitUntil(reply, 200));
    EXPECT_LT(app.WaitTurns() - turns, 250);
  }
}

// A program whose machine's port did not open (not in the port table, or closed) still waits
// its timeout for a reply: with no line open nothing can arrive, and it sleeps between its
// events rather than napping a quarter of a millisecond at a time.
TEST(QtView, AWaitWithNoLineOpenSleeps) {
  PtyRoot line;
  qtview::QtApp app(argc, argv);
  serial::Port port;
  port.SetCommPort(9);  // not in the port table
  ASSERT_FALSE(port.SetPortOpen(true));
  for (int round = 0; round < 2; ++round) {
    const long turns = app.WaitTurns();
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(app.WaitUntil([&] { return port.InBufferCount() >= 10; }, 200));
    EXPECT_GE(clock.elapsed(), 200);
    EXPECT_LT(app.WaitTurns() - turns, 50);
    // Once a line was open and closed again, the same.
    serial::Port open;
    open.SetCommPort(4);
    ASSERT_TRUE(open.SetPortOpen(true));
  }
}

// A window with a timer and a line open on a pseudo-terminal: what a machine program waits with.
struct TimerOnLine {
  PtyRoot line;
  qtview::QtApp app{argc, argv};
  serial::Port port;
  bool opened = false;
  Wide f;
  forms::Timer timer{&f, "Timer9"};
  int ticks = 0;
  TimerOnLine() {
    port.SetCommPort(4);
    opened = port.SetPortOpen(true);
    f.Show();
  }
};

// A tick that waits for a reply longer than its timer's interval: the timer cannot fire again
// while its handler runs, so the wait does not take it for due and sleeps on the line rather
// than running the events at every turn; the tick it owes comes at the next events.
TEST(QtView, AWaitInsideATimersTickSleepsThoughTheTimerIsOverdue) {
  TimerOnLine t;
  ASSERT_TRUE(t.opened);
  long turnsInTick = -1;
  t.timer.OnTimer([&] {
    if (++t.ticks > 1) return;
    const long before = t.app.WaitTurns();
    t.app.WaitUntil([&] { return t.port.InBufferCount() > 0; }, 300);
    turnsInTick = t.app.WaitTurns() - before;
  });
  t.timer.SetInterval(1);
  t.timer.SetEnabled(true);
  EXPECT_TRUE(t.app.WaitUntil([&] { return t.ticks >= 2; }, 30000));
  t.timer.SetEnabled(false);
  // About one turn each 40 ms of events (8); taking the timer for due, about one each
  // millisecond (300).
  EXPECT_GE(turnsInTick, 1);
  EXPECT_LT(turnsInTick, 100);
}

// A wait with a timer of 50 milliseconds running: the events, due every 40 milliseconds, wait
// the few milliseconds more for the timer, so that each wake runs both (one turn a tick) rather
// than the events and the timer 10 milliseconds apart (two turns a tick).
TEST(QtView, AWaitRunsItsEventsWithATimerThatFallsDueSoonAfter) {
  TimerOnLine t;
  ASSERT_TRUE(t.opened);
  t.timer.OnTimer([&] { ++t.ticks; });
  t.timer.SetInterval(50);
  t.timer.SetEnabled(true);
  t.app.DoEvents();
  const long before = t.app.WaitTurns();
  EXPECT_FALSE(t.app.WaitUntil([] { return false; }, 1000));
  const long turns = t.app.WaitTurns() - before;
  t.timer.SetEnabled(false);
  EXPECT_GE(t.ticks, 10);
  EXPECT_LE(turns, t.ticks + t.ticks / 4 + 2) << t.ticks << " ticks";
}

TEST(QtView, EveryWindowStandsOnTheScreen) {
  qtview::QtApp app(argc, argv);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const int sw = screen.width() * 15, sh = screen.height() * 15;
  struct Case {
    int left, top, width, height;
  } cases[] = {
      {sw - 3000, 1000, 6000, 4000},    // reaches past the right edge
      {1000, -915, 6000, 4000},         // above the top
      {-600, sh - 1000, 6000, 4000},    // left of the screen and below it
      {sw / 4, sh / 4, 6000, 4000},     // on the screen: left where it is
  };
  for (const Case& c : cases) {
    Wide f;
    f.Move(c.left, c.top, c.width, c.height);
    f.Show();
    QWidget* win = app.WindowOf(f);
    ASSERT_NE(win, nullptr);
    app.DoEvents();
    SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top));
    EXPECT_TRUE(screen.contains(win->frameGeometry())) << win->frameGeometry().x() << "," << win->frameGeometry().y();
    if (c.left == sw / 4) {
      EXPECT_EQ(win->pos(), QPoint(c.left / 15, c.top / 15));
    }
    // The form grows after it was centred: the window stays on the screen.
    f.CenterOnScreen();
    f.SetSize(sw - 300, 4000);
    app.DoEvents();
    EXPECT_TRUE(screen.contains(win->frameGeometry())) << win->frameGeometry().x() << "," << win->frameGeometry().width();
    f.Hide();
  }
}

// A two-finger drag on a form whose controls come to reach beyond its window pans it; a form that
// fits, or fits again, takes no pan gesture at all (its events do not go through the gesture
// recognisers).
TEST(QtView, ATwoFingerDragPansAFormOnlyWhileItScrolls) {
  qtview::QtApp app(argc, argv);
  QPointingDevice* finger = QTest::createTouchDevice();
  struct Case {
    const char* name;
    std::vector<int> labelTops;   // where the label is moved once the form is shown, in turn
    bool pans;
  } cases[] = {
      {"fits", {}, false},
      {"reaches below", {9000}, true},
      {"reaches below, then fits again", {9000, 900}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct Tall : Form {
      Label Label1{this, "Label1"};
      Tall() : Form("Tall") {
        SetSize(4500, 3000);
        Label1.SetCaption("下");
        Label1.Move(300, 600, 1500, 300);
      }
    } f;
    f.Show();
    app.DoEvents();
    for (int top : c.labelTops) {
      f.Label1.SetTop(top);
      app.DoEvents();
    }
    QTest::qWait(20);   // fingers come down a few passes of the event loop later
    QWidget* viewport = app.WidgetOf(f.Label1)->parentWidget()->parentWidget();
    auto* area = qobject_cast<QScrollArea*>(viewport->parentWidget());
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->verticalScrollBar()->maximum() > 0, c.pans);
    EventCount gestures;
    viewport->installEventFilter(&gestures);
    // Two fingers pressed on the form's ground and drawn upwards together.
    QPoint a(60, 100), b(140, 100);
    QTest::touchEvent(viewport, finger).press(0, a, viewport).press(1, b, viewport);
    app.DoEvents();
    for (int step = 0; step < 8; ++step) {
      a.ry() -= 10;
      b.ry() -= 10;
      QTest::touchEvent(viewport, finger).move(0, a, viewport).move(1, b, viewport);
      app.DoEvents();
    }
    QTest::touchEvent(viewport, finger).release(0, a, viewport).release(1, b, viewport);
    app.DoEvents();
    if (c.pans) EXPECT_GT(gestures[QEvent::Gesture], 0);
    else EXPECT_EQ(gestures[QEvent::Gesture] + gestures[QEvent::GestureOverride], 0);
    viewport->removeEventFilter(&gestures);
    f.Hide();
  }
}

// A form that minimises itself once shown, as a screen that waits in the task bar does, is
// minimised; its form restores it and it comes to the front on the same native window. A window
// the user minimised stays so while its form changes other things. Shown again while shown
// behind another window, a form's window becomes the active one.
TEST(QtView, AFormsWindowStateAndShowAgainReachTheWindow) {
  qtview::QtApp app(argc, argv);
  Wide waiting, front;
  waiting.Move(600, 600, 4000, 3000);
  front.Move(3000, 3000, 4000, 3000);
  waiting.Show();
  waiting.SetWindowState(1);
  app.DoEvents();
  QWidget* win = app.WindowOf(waiting);
  ASSERT_NE(win, nullptr);
  const WId id = win->winId();
  EXPECT_TRUE(win->isMinimized());
  front.Show();
  app.DoEvents();
  waiting.SetWindowState(0);
  app.DoEvents();
  EXPECT_FALSE(win->isMinimized());
  EXPECT_TRUE(win->isVisible());
  EXPECT_EQ(win->winId(), id);
  EXPECT_EQ(QApplication::activeWindow(), win);

  // The user minimises it; the form's caption changes, the window stays minimised.
  win->showMinimized();
  app.DoEvents();
  waiting.SetCaption("寬 2");
  app.DoEvents();
  EXPECT_TRUE(win->isMinimized());
  waiting.SetWindowState(0);
  win->showNormal();
  app.DoEvents();

  // Shown again behind the other window: to the front.
  front.Show();
  QWidget* other = app.WindowOf(front);
  other->activateWindow();
  app.DoEvents();
  ASSERT_TRUE(app.WaitUntil([&] { return QApplication::activeWindow() == other; }, 2000));
  waiting.Show();
  ASSERT_TRUE(app.WaitUntil([&] { return QApplication::activeWindow() == win; }, 2000));
  EXPECT_EQ(win->winId(), id);
  waiting.Hide();
  front.Hide();
}

// A state shown by a label's back colour stays on the screen when its text needs a band to
// read: the cup being dripped (white on light red), an empty cup of the balance in its cycle
// (black on light blue) and a production axis not homed (white on light red in a cell of the
// status panel, 15 x 17 pixels with a border, barely wider than its digit) keep their grounds
// on most of the label; the band only outlines the letters.
TEST(QtView, ABandBehindTheTextKeepsTheLabelsBackColour) {
  qtview::QtApp app(argc, argv);
  Wide f;
  f.SetSize(6000, 3000);
  struct Case {
    int back, fore, width, height;
    bool border;
    const char* caption;
  } cases[] = {{12, 15, 3000, 450, false, "1"}, {9, 0, 3000, 450, false, "1"}, {12, 15, 235, 255, true, "0"}, {12, 15, 465, 255, true, "上"}};
  std::vector<std::unique_ptr<Label>> labels;
  for (size_t i = 0; i < std::size(cases); ++i) {
    labels.push_back(std::make_unique<Label>(&f, "Cup" + std::to_string(i)));
    labels.back()->Move(240, 600 + 600 * static_cast<int>(i), cases[i].width, cases[i].height);
    labels.back()->SetCaption(cases[i].caption);
    labels.back()->SetBorderStyle(cases[i].border ? 1 : 0);
    if (cases[i].border) labels.back()->SetAlignment(forms::vbCenter);
    labels.back()->SetBackColor(cases[i].back);
    labels.back()->SetForeColor(cases[i].fore);
  }
  f.Show();
  app.DoEvents();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const ShownColors shown = ShownColorsOf(*labels[i]);
    ASSERT_TRUE(shown.band) << i;
    QWidget* w = app.WidgetOf(*labels[i]);
    ASSERT_NE(w, nullptr);
    const QImage img = w->grab().toImage();
    auto rgb = [](uint32_t v) { return QColor(int(v & 255), int((v >> 8) & 255), int((v >> 16) & 255)); };
    const QColor back = rgb(QBColor(cases[i].back).ToRgb()), band = rgb(shown.ground);
    // Inside the border, the back colour is most of the label; the band is there, around the text.
    int grounds = 0, bands = 0, all = 0;
    double best = 1;
    for (int y = 1; y + 1 < img.height(); ++y)
      for (int x = 1; x + 1 < img.width(); ++x, ++all) {
        const QColor p = img.pixelColor(x, y);
        grounds += p == back;
        // Letters are drawn smoothed: the outline of a thin stroke is near the band's colour.
        bands += std::abs(p.red() - band.red()) < 48 && std::abs(p.green() - band.green()) < 48 && std::abs(p.blue() - band.blue()) < 48;
        best = std::max(best, ContrastRatio(static_cast<uint32_t>(p.red() | p.green() << 8 | p.blue() << 16), shown.ground));
      }
    EXPECT_GT(2 * grounds, all) << i << ": " << grounds << " of " << all;
    EXPECT_GT(bands, 0) << i;
    // The text itself reads on the band.
    EXPECT_GE(best, 4.5) << i;
  }
  f.Hide();
}

// The application runs on Qt's own event loop: GLib's is woken with a write of its own for every
// event posted, a thousand of them while a large form's window is made. The programs it starts
// get the environment unchanged.
TEST(QtView, TheAppRunsOnQtsOwnEventLoopAndLeavesTheEnvironmentAsItWas) {
  ASSERT_EQ(QApplication::instance(), nullptr);
  qunsetenv("QT_NO_GLIB");
  qtview::QtApp app(argc, argv);
  const QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
  ASSERT_NE(loop, nullptr);
  EXPECT_FALSE(QString(loop->metaObject()->className()).contains("Glib")) << loop->metaObject()->className();
  EXPECT_EQ(std::getenv("QT_NO_GLIB"), nullptr);
  // Timers and posted events run on it as before.
  Blinking f;
  f.Show();
  EXPECT_TRUE(app.WaitUntil([&] { return f.ticks >= 3; }, 5000));
  f.Hide();
}

// The programs' own font configuration lists the system's faces the programs use, draws the
// packaged face as the system's rules for it do (the same file, smoothing, no hinting, sub-pixel
// order, synthetic bold and slant), with a hint style that says "not hinted" to Qt too, and
// leads the generic families with it.
TEST(FontConfiguration, DrawsThePackagedFaceAsTheSystemsConfigurationDoes) {
  FcConfig* own = FcConfigCreate();
  ASSERT_TRUE(FcConfigParseAndLoadFromMemory(own, reinterpret_cast<const FcChar8*>(qtview::kFontConfiguration), FcTrue));
  ASSERT_TRUE(FcConfigBuildFonts(own));
  FcConfig* system = FcInitLoadConfigAndFonts();
  ASSERT_NE(system, nullptr);
  ASSERT_NE(FcConfigGetFonts(system, FcSetSystem), nullptr);
  // The faces listed: those of the system in the packaged face's families and the ones the
  // forms name.
  const auto faces = [](FcConfig* c, bool named) {
    std::set<std::pair<std::string, int>> found;
    const FcFontSet* set = FcConfigGetFonts(c, FcSetSystem);
    for (int i = 0; set && i < set->nfont; ++i) {
      bool wanted = !named;
      FcChar8* family = nullptr;
      for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &family) == FcResultMatch; ++k)
        for (const char* name : {"WenQuanYi Micro Hei", "WenQuanYi Micro Hei Mono", "新細明體", "PMingLiU", "Arial"})
          wanted = wanted || std::string(reinterpret_cast<const char*>(family)) == name;
      FcChar8* file = nullptr;
      int index = 0;
      FcPatternGetString(set->fonts[i], FC_FILE, 0, &file);
      FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
      if (wanted && file) found.emplace(reinterpret_cast<const char*>(file), index);
    }
    return found;
  };
  const auto listed = faces(own, false);
  EXPECT_EQ(listed, faces(system, true));
  EXPECT_GE(listed.size(), 2u);  // the packaged face and its fixed-width one
  const auto match = [](FcConfig* c, const char* family, double pixels, bool bold, bool italic = false) {
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddDouble(p, FC_PIXEL_SIZE, pixels);
    FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(c, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult r;
    FcPattern* m = FcFontMatch(c, p, &r);
    FcPatternDestroy(p);
    return m;
  };
  const auto text = [](FcPattern* m, const char* object) {
    FcValue v;
    if (FcPatternGet(m, object, 0, &v) != FcResultMatch) return std::string("(none)");
    FcPattern* one = FcPatternCreate();
    FcPatternAdd(one, object, v, FcTrue);
    FcChar8* t = FcNameUnparse(one);
    std::string s = t ? reinterpret_cast<const char*>(t) : "";
    std::free(t);
    FcPatternDestroy(one);
    return s;
  };
  for (double pixels : {11.0, 12.0, 16.0, 24.0})
    for (int style = 0; style < 4; ++style) {
      const bool bold = style & 1, italic = style & 2;
      FcPattern* a = match(own, "WenQuanYi Micro Hei", pixels, bold, italic);
      FcPattern* b = match(system, "WenQuanYi Micro Hei", pixels, bold, italic);
      ASSERT_TRUE(a && b);
      EXPECT_NE(text(a, FC_FILE).find("wqy-microhei"), std::string::npos) << text(a, FC_FILE);
      EXPECT_EQ(text(b, FC_HINTING), ":hinting=False");
      EXPECT_EQ(text(a, FC_HINT_STYLE), ":hintstyle=0");
      for (const char* object : {FC_FILE, FC_INDEX, FC_ANTIALIAS, FC_HINTING, FC_AUTOHINT, FC_RGBA,
                                 FC_LCD_FILTER, FC_EMBOLDEN, FC_EMBEDDED_BITMAP, FC_WEIGHT, FC_SLANT, FC_MATRIX})
        EXPECT_EQ(text(a, object), text(b, object))
            << object << " at " << pixels << " px" << (bold ? " bold" : "") << (italic ? " italic" : "");
      FcPatternDestroy(a);
      FcPatternDestroy(b);
    }
  for (const char* generic : {"sans-serif", "monospace"}) {
    FcPattern* m = match(own, generic, 12, false);
    EXPECT_NE(text(m, FC_FAMILY).find("WenQuanYi Micro Hei"), std::string::npos) << generic << ": " << text(m, FC_FAMILY);
    FcPatternDestroy(m);
  }
  FcConfigDestroy(own);
  FcConfigDestroy(system);
}

// A program's application hands fontconfig the programs' own configuration, not the system's
// files, and its texts come out in the packaged face.
// Extents kept from one start to the next come back as they were saved, whatever their texts
// hold, and only into the world they were measured in; a file cut short anywhere, or not of
// their form, gives nothing at all.
TEST(KeptExtents, ComeBackWholeAndOnlyIntoTheirOwnWorld) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kept-extents-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  const std::string file = (dir / "cache/extents.bin").string();   // its folder is made
  const std::string world = "measure 1\nexe 1 2 3 4.5\nface /f.ttc 10 20.0\n";
  const std::unordered_map<std::string, Extent> saved = {
      {std::string("WenQuanYi\x01\0\0\0\0\0\0\"@n\x01配方輸入", 28), {1815, 270}},
      {std::string("\x01\0\0\0\0\0\0\"@b\x01a\tb\nc\0d", 23), {0, 540}},
      {"", {2147483647, 1}},
  };
  ASSERT_TRUE(qtview::SaveExtents(file, world, saved));
  std::unordered_map<std::string, Extent> read = {{"kept", {7, 8}}};
  ASSERT_TRUE(qtview::LoadExtents(file, world, read));
  EXPECT_EQ(read.size(), saved.size() + 1);
  for (const auto& [key, e] : saved) {
    ASSERT_EQ(read.count(key), 1u);
    EXPECT_EQ(read[key].width, e.width);
    EXPECT_EQ(read[key].height, e.height);
  }
  std::unordered_map<std::string, Extent> none;
  EXPECT_FALSE(qtview::LoadExtents(file, world + "face /g.ttc 1 2.0\n", none));
  EXPECT_FALSE(qtview::LoadExtents(file, "", none));
  EXPECT_FALSE(qtview::LoadExtents((dir / "missing.bin").string(), world, none));
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string cut = (dir / "cut.bin").string();
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::ofstream(cut, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(n));
    EXPECT_FALSE(qtview::LoadExtents(cut, world, none)) << "cut to " << n << " bytes";
  }
  std::string other = bytes;
  other[7] = 'X';
  std::ofstream(cut, std::ios::binary | std::ios::trunc).write(other.data(), static_cast<std::streamsize>(other.size()));
  EXPECT_FALSE(qtview::LoadExtents(cut, world, none));
  EXPECT_TRUE(none.empty());
  std::filesystem::remove_all(dir);
}

// The world of a program's kept extents names its build, Qt, the screen and every face our
// configuration offers, each with its size and time: a rebuilt program or a changed face
// measures anew.
TEST(KeptExtents, TheirWorldNamesTheBuildAndEveryFaceOffered) {
  qtview::QtApp app(argc, argv);
  const std::string world = qtview::KeptExtentsWorld();
  ASSERT_FALSE(world.empty());
  EXPECT_NE(world.find("\nexe "), std::string::npos) << world;
  EXPECT_NE(world.find(std::string("\nqt ") + qVersion()), std::string::npos) << world;
  FcFontSet* set = FcConfigGetFonts(nullptr, FcSetSystem);
  ASSERT_NE(set, nullptr);
  ASSERT_GT(set->nfont, 0);
  for (int i = 0; i < set->nfont; ++i) {
    FcChar8* face = nullptr;
    ASSERT_EQ(FcPatternGetString(set->fonts[i], FC_FILE, 0, &face), FcResultMatch);
    EXPECT_NE(world.find(std::string("\nface ") + reinterpret_cast<const char*>(face) + " " +
                         std::to_string(std::filesystem::file_size(reinterpret_cast<const char*>(face))) + " "),
              std::string::npos)
        << world;
  }
}

TEST(FontConfiguration, TheAppUsesItsOwn) {
  ASSERT_EQ(QApplication::instance(), nullptr);
  ASSERT_EQ(std::getenv("FONTCONFIG_FILE"), nullptr);
  qtview::QtApp app(argc, argv);
  FcStrList* files = FcConfigGetConfigFiles(nullptr);
  ASSERT_NE(files, nullptr);
  std::vector<std::string> read;
  while (FcChar8* f = FcStrListNext(files)) read.emplace_back(reinterpret_cast<const char*>(f));
  FcStrListDone(files);
  EXPECT_TRUE(read.empty()) << read.front();
  QFont f = QApplication::font();
  EXPECT_EQ(QFontInfo(f).family(), "WenQuanYi Micro Hei");
  f.setFamilies({"Arial", "WenQuanYi Micro Hei"});
  EXPECT_EQ(QFontInfo(f).family(), "WenQuanYi Micro Hei");
}

}  // namespace
