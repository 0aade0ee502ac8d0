// The QC station's main screen in a real (offscreen) window on a prepared root: it shows its
// catalogue captions and measures the standard through the measuring stand-in.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>

#include "colorqc/NEQCA.h"
#include "colorqc/cie.h"
#include "colorqc/neqc.h"
#include "colorqc/putgetrr.h"
#include "colorqc/qcshared.h"
#include "colorqc/tests/fixture.h"
#include "colorqc/vbdatm.h"
#include "platform/files/files.h"
#include "platform/launch/launch.h"
#include "platform/qtview/qtview.h"

// The window system's way in for a key (what a keyboard's presses and repeats come by).
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text = QString(), bool autorep = false, ushort count = 1);

namespace {

namespace fs = std::filesystem;

int argc = 1;
char arg0[] = "colorqc_tests";
char* argv[] = {arg0, nullptr};

// A prepared root of the test's own, the programs' shared state reset; gone again at the end.
struct QcRoot {
  fs::path path;
  bool ok = false;
  QcRoot() {
    std::random_device rd;
    path = fs::temp_directory_path() / ("dl_qcwin_" + std::to_string(rd()));
    ok = PrepareRoot(path);
    NEQC::Reset();
    VBDATM::Reset();
    cie::Reset();
    putgetrr::Reset();
    colorqc::ResetShared();
  }
  ~QcRoot() {
    files::SetRoot({});
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  QcRoot(const QcRoot&) = delete;
  QcRoot& operator=(const QcRoot&) = delete;
};

TEST(QcWindow, MainScreenMeasuresThroughTheStandIn) {
  const QcRoot root;
  ASSERT_TRUE(root.ok);
  {
    qtview::QtApp app(argc, argv);
    NEQCA main;
    main.Show();
    ASSERT_NE(app.WindowOf(main), nullptr);
    EXPECT_EQ(main.Command1[0].Caption(), "結束 END");
    main.Label1[77].Click();
    auto* measure = qobject_cast<QAbstractButton*>(app.WidgetOf(main.Command2[0]));
    ASSERT_NE(measure, nullptr);
    ASSERT_TRUE(measure->isEnabled());
    measure->click();
    ASSERT_TRUE(app.WaitUntil([&] { return main.Label1[11].Caption() == "-1"; }, 10000));
    EXPECT_GT(text::Val(main.Label1[20].Caption()), 0);
  }
}

// The measure button with the focus and Enter held down: the key's repeats (at the keyboard's
// rate) are not presses. One measurement is asked for and the measuring program started once,
// where each repeat used to write a new request and start another copy, none of them
// answering a request still there.
TEST(QcWindow, AHeldEnterOnTheMeasureButtonMeasuresOnce) {
  const QcRoot root;
  ASSERT_TRUE(root.ok);
  int starts = 0;
  launch::SetRecorder([&](const launch::Start&) {
    ++starts;
    return true;
  });
  {
    qtview::QtApp app(argc, argv);
    NEQCA main;
    main.Show();
    main.Label1[77].Click();
    QWidget* measure = app.WidgetOf(main.Command2[0]);
    ASSERT_NE(measure, nullptr);
    main.Command2[0].SetFocus();
    for (int i = 0; i < 50; ++i) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", i > 0);
      QApplication::sendEvent(measure, &press);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r", false);
    QApplication::sendEvent(measure, &release);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(putgetrr::G().MeasurementSequence, 1) << "one request";
    EXPECT_EQ(main.Timer1.Interval(), 50);
  }
  launch::ClearRecorder();
}

// Enter held on the measure button for two seconds while the measuring stand-in answers: the
// key's repeats go where the keyboard sends them (the window's focus, wherever a measurement
// left it), as a real keyboard's do. One press, one measurement.
TEST(QcWindow, EnterHeldWhileTheStandInAnswersMeasuresOnce) {
  const QcRoot root;
  ASSERT_TRUE(root.ok);
  // The stand-in answers at once: many answers could come while the key is held.
  {
    qtview::QtApp app(argc, argv);
    NEQCA main;
    main.Show();
    main.Label1[77].Click();
    QWidget* window = app.WindowOf(main);
    ASSERT_NE(window, nullptr);
    main.Command2[0].SetFocus();
    QWindow* handle = window->windowHandle();
    ASSERT_NE(handle, nullptr);
    const auto keyTo = [&](QEvent::Type type, bool repeat) {
      qt_handleKeyEvent(handle, type, Qt::Key_Return, Qt::NoModifier, "\r", repeat);
      QCoreApplication::processEvents();
    };
    keyTo(QEvent::KeyPress, false);
    // The keyboard's repeat: a press every 40 ms for two seconds.
    for (int i = 0; i < 50; ++i) {
      app.WaitUntil([] { return false; }, 40);
      keyTo(QEvent::KeyPress, true);
    }
    keyTo(QEvent::KeyRelease, false);
    ASSERT_TRUE(app.WaitUntil([&] { return main.Label1[11].Caption() == "-1"; }, 10000));
    app.WaitUntil([] { return false; }, 300);
    EXPECT_EQ(putgetrr::G().MeasurementSequence, 1) << "one request";
    EXPECT_EQ(main.Label1[11].Caption(), "-1") << "one curve measured and taken";
  }
}

// The same hold from a keyboard whose repeats come as a release and a press at one moment (an
// X server without detectable repeats: the window system cannot flag them, and they carry the
// repeat's one timestamp). Still one press, one measurement.
TEST(QcWindow, EnterHeldAsReleasePressPairsMeasuresOnce) {
  const QcRoot root;
  ASSERT_TRUE(root.ok);
  {
    qtview::QtApp app(argc, argv);
    NEQCA main;
    main.Show();
    main.Label1[77].Click();
    main.Command2[0].SetFocus();
    QWidget* measure = app.WidgetOf(main.Command2[0]);
    ASSERT_NE(measure, nullptr);
    const auto keyTo = [&](QEvent::Type type, unsigned long at) {
      QWidget* to = QApplication::focusWidget();
      if (!to) to = measure;
      QKeyEvent e(type, Qt::Key_Return, Qt::NoModifier, "\r", false);
      e.setTimestamp(at);
      QApplication::sendEvent(to, &e);
    };
    unsigned long at = 100000;
    keyTo(QEvent::KeyPress, at);
    for (int i = 0; i < 50; ++i) {
      app.WaitUntil([] { return false; }, 40);
      at += 40;
      keyTo(QEvent::KeyRelease, at);
      keyTo(QEvent::KeyPress, at);
    }
    keyTo(QEvent::KeyRelease, at + 300);
    ASSERT_TRUE(app.WaitUntil([&] { return main.Timer1.Interval() == 0; }, 10000));
    EXPECT_EQ(putgetrr::G().MeasurementSequence, 1) << "one request";
    EXPECT_EQ(main.Label1[11].Caption(), "-1") << "one curve measured and taken";
    // A press after the key came up is a press again.
    keyTo(QEvent::KeyPress, at + 1000);
    keyTo(QEvent::KeyRelease, at + 1100);
    ASSERT_TRUE(app.WaitUntil([&] { return main.Label1[11].Caption() == "-2"; }, 10000));
  }
}

}  // namespace
