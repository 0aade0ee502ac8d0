// gantl in a real window on a prepared station root: the first click on a freshly shown main
// screen reaches its button, as the person made it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "platform/files/files.h"
#include "platform/forms/forms.h"
#include "platform/launch/launch.h"
#include "platform/qtview/qtview.h"
#include "platform/serial/serial.h"
#include "tools/prepare/prepare.h"
#include "weighing/GANTLA.h"
#include "weighing/QZ06B.h"
#include "weighing/TTBB02.h"
#include "weighing/gantltables.h"

namespace {

namespace fs = std::filesystem;

int argc = 1;
char arg0[] = "weighing_tests";
char* argv[] = {arg0, nullptr};

class FirstClick : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    lab_ = fs::temp_directory_path() / ("dl_gantl_click_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(lab_);
    const char* src = std::getenv("DYELAB_SOURCE");
    ASSERT_NE(src, nullptr) << "DYELAB_SOURCE names the source tree (set by the test runner)";
    prepare::Result r;
    ASSERT_TRUE(prepare::Prepare(lab_, fs::path(src) / "catalog", r));
    files::SetRoot(lab_ / "stations" / "gantl");
    gantl::Reset();
    gantl::ResetLink();
    serial::UnplugAll();
    launch::SetRecorder([this](const launch::Start& s) {
      started_.push_back(s.program);
      return true;
    });
  }
  void TearDown() override {
    gantl::ResetStockScreen();
    gantl::ResetMainScreen();
    gantl::ResetLink();
    launch::ClearRecorder();
    serial::UnplugAll();
    std::error_code ec;
    fs::remove_all(lab_, ec);
  }
  // A quick left click in the middle of `w`: its release already waits in the queue while the
  // window system delivers the press (which moves the focus to the button first).
  static void Click(QWidget* w) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0), global = w->mapToGlobal(at);
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at.toPoint());
  }
  fs::path lab_;
  std::vector<std::string> started_;
};

// Three starts: the first click of each, made as soon as the window is shown, opens what the
// button opens (the stock-solution screen, the hub for the recipe entry).
TEST_F(FirstClick, TheFirstClickOnAFreshlyShownMainScreenIsTaken) {
  qtview::QtApp app(argc, argv);
  struct Case {
    int button;
    const char* what;
  } cases[] = {{8, "製母液"}, {10, "配方輸入"}, {8, "製母液 again"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gantl::ResetStockScreen();
    gantl::ResetMainScreen();
    gantl::ResetLink();
    gantl::Reset();
    started_.clear();
    QZ06B& main = gantl::MainScreen();
    main.Show();
    // Both axes report their origin, so the stock-solution screen may open.
    gantl::G().AxisStatusText[1] = gantl::G().AxisStatusText[2] = "0000000000";
    main.Label15[3].SetCaption("");
    QWidget* w = app.WidgetOf(main.Command1[c.button]);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w->window()));
    // The press and its release wait in the queue together, as the window system hands a
    // quick click over; the focus then moves from the box that held it to the button.
    ASSERT_NE(forms::app().Focused(), nullptr);
    EXPECT_EQ(forms::app().Focused()->kind(), forms::Kind::TextBox);
    Click(w);
    if (c.button == 8) {
      EXPECT_TRUE(app.WaitUntil([] { return gantl::StockScreen().Visible(); }, 2000)) << main.Label15[3].Caption();
    } else {
      // The hub started, or the words why it could not be.
      EXPECT_TRUE(app.WaitUntil([&] { return !started_.empty() || !main.Label15[3].Caption().empty(); }, 2000));
    }
    if (c.button == 8 && gantl::StockScreen().Visible()) {
      // The just-opened screen's End takes its first click too.
      QWidget* end = app.WidgetOf(gantl::StockScreen().Command1[0]);
      ASSERT_NE(end, nullptr);
      ASSERT_TRUE(QTest::qWaitForWindowExposed(end->window()));
      Click(end);
      EXPECT_TRUE(app.WaitUntil([] { return !gantl::StockScreen().Visible(); }, 2000));
      if (gantl::StockScreen().Visible()) gantl::StockScreen().Hide();
    }
    main.Hide();
    app.DoEvents();
  }
}

}  // namespace
