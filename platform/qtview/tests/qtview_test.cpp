#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/qtview/qtview.h"

using namespace forms;

namespace {

int argc = 1;
char arg0[] = "qtview_tests";
char* argv[] = {arg0, nullptr};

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
  auto* label = qobject_cast<QLabel*>(app.WidgetOf(f.Label1[0]));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text().toStdString(), "配方輸入測試");
  EXPECT_EQ(label->geometry(), QRect(16, 8, 240, 30));  // twips / 15

  // A real mouse click reaches the handler; the widgets follow the model.
  auto* button = qobject_cast<QPushButton*>(app.WidgetOf(f.Command1[0]));
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(f.clicks, 1);
  EXPECT_TRUE(f.Command1[0].HasFocus());
  EXPECT_EQ(qobject_cast<QLabel*>(app.WidgetOf(f.Label1[1]))->text().toStdString(), "已按下 1");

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
  auto dir = std::filesystem::temp_directory_path() / "dyelab_qtview_test";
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
  auto dir = std::filesystem::temp_directory_path() / "dyelab_qtview_test";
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

TEST(QtView, GroupTitlesReadOnTheBackColourOfTheMoment) {
  qtview::QtApp app(argc, argv);
  Stateful f;
  f.SetBackColor(1);   // blue
  f.Show();
  ASSERT_EQ(f.Groups().size(), 1u);
  EXPECT_GT(TitleInk(app, f, true), 20);
  EXPECT_EQ(TitleInk(app, f, false), 0);
  f.SetBackColor(12);   // light red
  app.DoEvents();
  EXPECT_GT(TitleInk(app, f, false), 20);
  EXPECT_EQ(TitleInk(app, f, true), 0);
  f.Hide();
}

}  // namespace
