// The console in real windows: the main screen on a prepared data root, with the controller
// simulator on COM 1, opens every screen through its own buttons, each screen shows in a
// window with a caption and is closed again with its END button. The main screen's
// calibration buttons go away while a screen is open and come back when the screen that
// hands them back closes. Each window is saved as a PNG.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/vbdat.h"
#include "console/PP01.h"
#include "console/PP03.h"
#include "console/consolescreens.h"
#include "console/consoletables.h"
#include "console/hubstart.h"
#include "console/plsdat.h"
#include "platform/files/files.h"
#include "platform/files/testing/fulldisk.h"
#include "platform/launch/launch.h"
#include "platform/qtview/qtview.h"
#include "platform/serial/serial.h"
#include "tools/controllersim/controllersim.h"
#include "tools/controllersim/simdevice.h"
#include "tools/prepare/prepare.h"

using consoletables::Ax;
using consoletables::T;

namespace {

int argc = 1;
char arg0[] = "console_tests";
char* argv[] = {arg0, nullptr};

namespace fs = std::filesystem;

// Where the PNGs of a run are kept for a look: a folder of the run's own, so that two runs at
// once (two build folders, two users) never read each other's pictures half written.
fs::path PngFolder() {
  fs::path dir = fs::temp_directory_path() / ("dyelab_console_screens-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

class ScreensWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("dl_conscr_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(root_);
    const char* src = std::getenv("DYELAB_SOURCE");
    ASSERT_NE(src, nullptr) << "DYELAB_SOURCE names the source tree (set by the test runner)";
    prepare::Result r;
    ASSERT_TRUE(prepare::Prepare(root_, fs::path(src) / "catalog", r))
        << (r.problems.empty() ? std::string() : r.problems.front());
    consoletables::Reset();
    plsdat::Reset();
    vbdat::Reset();
    consolescreens::Reset();
    serial::UnplugAll();
    app_ = std::make_unique<qtview::QtApp>(argc, argv);
    sim_ = std::make_unique<controllersim::Simulator>([this] { return app_->NowMs() / 1000.0; });
    for (int a = 1; a <= 4; ++a) sim_->SetAxisPosition(a, 0);
    serial::Plug(1, std::make_shared<controllersim::SimDevice>(*sim_));
    for (int port : {2, 3}) serial::Plug(port, std::make_shared<serial::FakePort>());
    // A message box would wait for a person: note it and close it.
    boxCloser_ = std::make_unique<QTimer>();
    QObject::connect(boxCloser_.get(), &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxes_.push_back(box->text().toStdString());
        box->done(QMessageBox::Ok);
      }
    });
    boxCloser_->start(20);
  }
  void TearDown() override {
    boxCloser_.reset();
    consolescreens::Reset();
    main_.reset();
    serial::UnplugAll();
    sim_.reset();
    app_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  bool Wait(const std::function<bool()>& pred, int ms = 2000) { return app_->WaitUntil(pred, ms); }

  // Clicks the widget of a button as a person would; false when it cannot be clicked.
  bool Click(forms::Control& c) {
    auto* b = qobject_cast<QAbstractButton*>(app_->WidgetOf(c));
    if (!b || !b->isEnabled() || !b->isVisible()) return false;
    b->click();
    return true;
  }

  // The main screen's three buttons that an open screen takes away.
  bool MainButtonsEnabled() const {
    return main_->Command3[1].Enabled() && main_->Command3[2].Enabled() && main_->Command2[3].Enabled();
  }
  bool MainButtonsDisabled() const {
    return !main_->Command3[1].Enabled() && !main_->Command3[2].Enabled() && !main_->Command2[3].Enabled();
  }

  // Saves the form's window and checks the picture has the window's size.
  void Png(const forms::Form& f, const std::string& name) {
    fs::path png = PngFolder() / (name + ".png");
    ASSERT_TRUE(app_->SavePng(f, png.string())) << name;
    QImage img(QString::fromStdString(png.string()));
    ASSERT_FALSE(img.isNull()) << name;
    EXPECT_EQ(img.width(), app_->WindowOf(f)->width()) << name;
  }

  // Pixels of a control's area in a saved PNG of its form: dark ones (below grey 80) and
  // light ones (above grey 170).
  std::pair<int, int> DarkAndLight(const forms::Form& f, const forms::Control& c, const std::string& name) {
    QImage img(QString::fromStdString((PngFolder() / (name + ".png")).string()));
    QWidget* w = app_->WidgetOf(c);
    if (img.isNull() || !w) return {0, 0};
    QRect r(w->mapTo(app_->WindowOf(f), QPoint(0, 0)), w->size());
    r = r.intersected(img.rect());
    int dark = 0, light = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        int g = qGray(img.pixel(x, y));
        if (g < 80) ++dark;
        if (g > 170) ++light;
      }
    return {dark, light};
  }

  fs::path root_;
  std::unique_ptr<qtview::QtApp> app_;
  std::unique_ptr<controllersim::Simulator> sim_;
  std::unique_ptr<QTimer> boxCloser_;
  std::unique_ptr<PP01> main_;
  std::vector<std::string> boxes_;
};

enum class Row { Command3, Command2, Command4 };

struct ScreenCase {
  const char* screen;
  Row row;
  int index;             // button of the main screen that opens it
  const char* endArray;  // the screen's END button
  int endIndex;
  bool takesButtons;     // the main screen disables its calibration buttons while it is open
  bool givesBack;        // closing it enables them again
};

// In this order the screens that do not give the buttons back come last.
const ScreenCase kScreens[] = {
    {"PP09", Row::Command3, 0, "Command1", 1, true, true},
    {"pp05", Row::Command3, 1, "Command1", 0, true, true},
    {"PP06", Row::Command3, 2, "Command1", 2, true, true},
    {"PP03", Row::Command3, 3, "Command3", 1, true, true},
    {"pp10", Row::Command3, 5, "Command1", 0, true, true},
    {"pp04", Row::Command2, 1, "Command1", 1, false, false},
    {"PP08", Row::Command2, 5, "Command1", 1, false, false},
    {"PP120B", Row::Command2, 8, "Command1", 4, false, false},
    {"ppw7", Row::Command4, 16, "Command1", 3, false, false},
    {"tres", Row::Command3, 13, "Command1", 4, true, false},
};

forms::Control* FindControl(const forms::Form& f, const std::string& name, int index) {
  for (forms::Control* c : f.Controls())
    if (c->Name() == name && c->Index() == index) return c;
  return nullptr;
}

TEST_F(ScreensWindow, MainScreenOpensEachScreenInAWindowAndEndClosesIt) {
  main_ = std::make_unique<PP01>();
  main_->Show();
  ASSERT_NE(app_->WindowOf(*main_), nullptr);
  EXPECT_FALSE(main_->Caption().empty());
  EXPECT_FALSE(app_->WindowOf(*main_)->windowTitle().isEmpty());
  ASSERT_EQ(main_->Timer1.Interval(), 30);
  // Start-up: the carriages are homed; the stock-solution button needs axis 1 at home.
  ASSERT_TRUE(Wait([] { return T().HomingStep == 0; }, 5000));
  ASSERT_TRUE(Wait([this] { return MainButtonsEnabled(); }));
  Png(*main_, "PP01");
  // The coloured labels carry readable text: a black target label and a blue drip-time label
  // show light characters on their dark ground.
  for (forms::Label* c : {&main_->Label8[3], &main_->Label15[0]}) {
    auto [dark, light] = DarkAndLight(*main_, *c, "PP01");
    EXPECT_GT(dark, 100) << c->FullName();
    EXPECT_GT(light, 8) << c->FullName();
  }

  for (const ScreenCase& sc : kScreens) {
    SCOPED_TRACE(sc.screen);
    forms::Control* opener = nullptr;
    switch (sc.row) {
      case Row::Command3: opener = &main_->Command3[sc.index]; break;
      case Row::Command2: opener = &main_->Command2[sc.index]; break;
      case Row::Command4: opener = &main_->Command4[sc.index]; break;
    }
    // A screen that made the main screen start up again leaves it homing the carriages (its
    // buttons are away meanwhile); the stock-solution button also needs axis 1 at home.
    ASSERT_TRUE(Wait([] { return T().HomingStep == 0 && Ax(1, 10) == 0 && Ax(1, 19) < 1; }));
    ASSERT_TRUE(Click(*opener));
    forms::Form* f = consolescreens::Find(sc.screen);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(Wait([f] { return f->Visible(); }));
    QWidget* w = app_->WindowOf(*f);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(f->Caption().empty());
    EXPECT_FALSE(w->windowTitle().isEmpty());
    if (sc.takesButtons) {
      EXPECT_TRUE(Wait([this] { return MainButtonsDisabled(); }));
    }
    Png(*f, sc.screen);

    forms::Control* end = FindControl(*f, sc.endArray, sc.endIndex);
    ASSERT_NE(end, nullptr);
    ASSERT_TRUE(Click(*end));
    EXPECT_TRUE(Wait([f] { return !f->Visible(); }));
    EXPECT_FALSE(w->isVisible());
    if (sc.givesBack) {
      EXPECT_TRUE(Wait([this] { return MainButtonsEnabled(); }, 10000));
    } else if (sc.takesButtons) {
      // A few main cycles later the buttons are still away.
      Wait([] { return false; }, 150);
      EXPECT_EQ(T().MainButtonsRequest, 1);
      EXPECT_TRUE(MainButtonsDisabled());
    }
  }
  // Starting up again after pp05, pp10 and PP03 lost no exchange with the controller.
  EXPECT_EQ(T().PlcRetryCount, 0);
  // The card window of the console does not end the program.
  EXPECT_FALSE(app_->Ended());
  EXPECT_TRUE(app_->WindowOf(*main_)->isVisible());
  for (const auto& b : boxes_) ADD_FAILURE() << "message box: " << b;
}

// The carriage jog screen opened from the main screen (a window without a caption of its
// own); its END closes it.
TEST_F(ScreensWindow, JogScreenOpensFromTheMainScreenAndEndClosesIt) {
  main_ = std::make_unique<PP01>();
  main_->Show();
  ASSERT_TRUE(Wait([this] { return MainButtonsEnabled(); }));
  ASSERT_TRUE(Click(main_->Command3[6]));
  forms::Form* f = consolescreens::Find("PP95");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(Wait([f] { return f->Visible(); }));
  EXPECT_TRUE(app_->WindowOf(*f)->isVisible());
  EXPECT_TRUE(Wait([this] { return MainButtonsDisabled(); }));
  Png(*f, "PP95");
  forms::Control* end = FindControl(*f, "Command1", 4);
  ASSERT_NE(end, nullptr);
  ASSERT_TRUE(Click(*end));
  EXPECT_TRUE(Wait([f] { return !f->Visible(); }));
  for (const auto& b : boxes_) ADD_FAILURE() << "message box: " << b;
}

}  // namespace

namespace {

// The hub's start from the console, as a person meets it: the hub started from the main screen
// is open; the dispensing screen's END pressed with the disk full; the Enter that answered its
// box held down, so that the key's repeats reach the recipe-entry button that has the focus.
// The hub is started once (the repeats are not presses, and no second copy starts beside the
// open one); once it has ended a press starts it again; a start that cannot be made is told,
// once for a press.
TEST_F(ScreensWindow, TheHubIsStartedOnceHoweverTheRecipeEntryButtonIsPressed) {
  const fs::path bin = root_ / "bin";
  fs::create_directories(bin);
  { std::ofstream(bin / "hollck") << "#!/bin/sh\n"; }
  fs::permissions(bin / "hollck", fs::perms::owner_all);
  const char* oldBin = std::getenv("DYELAB_BIN");
  const std::string keptBin = oldBin ? oldBin : "";
  setenv("DYELAB_BIN", bin.c_str(), 1);
  int hubStarts = 0;
  bool startsWork = true;
  launch::SetRecorder([&](const launch::Start& s) {
    if (fs::path(s.program).filename() == "hollck") ++hubStarts;
    return startsWork;
  });
  hubstart::Reset();
  main_ = std::make_unique<PP01>();
  main_->Show();
  ASSERT_TRUE(Wait([this] { return MainButtonsEnabled(); }));
  ASSERT_TRUE(Click(main_->Command3[4]));
  EXPECT_EQ(hubStarts, 1);

  auto holdEnter = [&](forms::Control& c, int repeats) {
    QWidget* w = app_->WidgetOf(c);
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < repeats; ++i) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", true);
      QApplication::sendEvent(w, &press);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r", false);
    QApplication::sendEvent(w, &release);
  };

  ASSERT_TRUE(Wait([] { return T().HomingStep == 0; }, 5000));
  ASSERT_TRUE(Click(main_->Command3[3]));
  auto* pp03 = dynamic_cast<PP03*>(consolescreens::Find("PP03"));
  ASSERT_NE(pp03, nullptr);
  ASSERT_TRUE(Wait([pp03] { return pp03->Visible(); }));
  // Enter in the last slot box hands the focus to the dispensing screen's recipe-entry button.
  pp03->Text1[23].SetFocus();
  {
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", false);
    QApplication::sendEvent(app_->WidgetOf(pp03->Text1[23]), &enter);
  }
  ASSERT_TRUE(pp03->Command3[4].HasFocus());
  {
    files::testing::FullDisk full;
    ASSERT_TRUE(full.ok());
    holdEnter(pp03->Command3[4], 40);
    ASSERT_TRUE(Click(pp03->Command3[1]));   // END
    EXPECT_TRUE(Wait([pp03] { return !pp03->Visible(); }));
    main_->Command3[4].SetFocus();
    holdEnter(main_->Command3[4], 60);
    Wait([] { return false; }, 100);
    EXPECT_EQ(hubStarts, 1) << "a held key and presses beside the open hub start nothing";
    // A real press while the hub started before is open starts no second one, and says so.
    boxes_.clear();
    ASSERT_TRUE(Click(main_->Command3[4]));
    EXPECT_EQ(hubStarts, 1);
    Wait([this] { return !boxes_.empty(); }, 2000);
    int open = 0;
    for (const auto& b : boxes_)
      if (b.find("still open") != std::string::npos) ++open;
    EXPECT_EQ(open, 1);
  }
  // The hub closed: the next press starts it.
  launch::EndRecordedStarts();
  ASSERT_TRUE(Click(main_->Command3[4]));
  EXPECT_EQ(hubStarts, 2);
  // A start that cannot be made is told for the press that asked for it.
  launch::EndRecordedStarts();
  startsWork = false;
  boxes_.clear();
  for (int press = 0; press < 2; ++press) {
    ASSERT_TRUE(Click(main_->Command3[4]));
    holdEnter(main_->Command3[4], 20);
  }
  Wait([this] { return boxes_.size() >= 2; }, 2000);
  int told = 0;
  for (const auto& b : boxes_)
    if (b.find("hollck.exe cannot be started") != std::string::npos) ++told;
  EXPECT_EQ(told, 2) << "one word for each press that could not start the hub";
  EXPECT_EQ(hubStarts, 4);
  launch::ClearRecorder();
  if (oldBin) setenv("DYELAB_BIN", keptBin.c_str(), 1);
  else unsetenv("DYELAB_BIN");
}

}  // namespace
