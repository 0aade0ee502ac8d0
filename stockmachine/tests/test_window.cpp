// kelvb in real windows on a prepared station root, the simulated machine on COM 1: the main
// screen opens its windows through its own buttons and each shows with its caption.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <random>

#include "common/stockfiles/W901.h"
#include "common/vbdat.h"
#include "platform/files/files.h"
#include "platform/qtview/qtview.h"
#include "platform/serial/serial.h"
#include "stockmachine/KELVB.h"
#include "stockmachine/KELVC.h"
#include "stockmachine/KELVD.h"
#include "stockmachine/KELVH.h"
#include "stockmachine/PLC09B.h"
#include "stockmachine/QZKELVA.h"
#include "stockmachine/QZKELVB.h"
#include "stockmachine/kelvbwindows.h"
#include "stockmachine/machinetables.h"
#include "stockmachine/stockbuild.h"
#include "tools/controllersim/controllersim.h"
#include "tools/controllersim/simdevice.h"
#include "tools/controllersim/stockmodel.h"
#include "tools/prepare/prepare.h"

namespace {
namespace fs = std::filesystem;
// Qt keeps referring to argc and argv for as long as the application object lives, so they sit at
// namespace scope and not inside the test.
int argc = 1;
char arg0[] = "stockmachine_tests";
char* argv[] = {arg0, nullptr};
}  // namespace

TEST(KelvbWindow, MainScreenAndItsWindowsShowInRealWindows) {
  std::random_device rd;
  const fs::path root = fs::temp_directory_path() / ("dl_kelvbw_" + std::to_string(rd()));
  const char* src = std::getenv("DYELAB_SOURCE");
  ASSERT_NE(src, nullptr);
  prepare::Result r;
  ASSERT_TRUE(prepare::Prepare(root, fs::path(src) / "catalog", r));
  {
    // One application serves both builds, as Qt allows a single application object at a time. The
    // block ends it before the station root is deleted.
    qtview::QtApp app(argc, argv);
   for (auto build : {stockbuild::Build::kelvb, stockbuild::Build::kelv}) {
    stockbuild::Set(build);
    // The build is set first because P().program names the station folder, and the root is set
    // before the resets so that whatever is read afterwards comes from this build's station.
    files::SetRoot(root / "stations" / stockbuild::P().program);
    W901::Reset();
    machinetables::Reset();
    kelvbmain::Reset();
    vbdat::Reset();
    ResetLink();
    ResetMainScreen();
    serial::UnplugAll();
    // The simulator's clock is the application's, turned from milliseconds into seconds: 1500 ms
    // reads as 1.5.
    controllersim::Simulator sim([&] { return app.NowMs() / 1000.0; });
    controllersim::StockModel model(sim);
    sim.SetModel(&model);
    // The device works on this pass's local simulator, so it must be unplugged before the pass
    // ends.
    serial::Plug(1, std::make_shared<controllersim::SimDevice>(sim));
    std::vector<std::string> boxes;
    QTimer closer;
    // A modal box runs its own event loop and would hold the test up. The timer still fires inside
    // that loop and answers the box with OK.
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxes.push_back(box->text().toStdString());
        box->done(QMessageBox::Ok);
      }
    });
    closer.start(20);
    // Clicks through the real widget. A control without a button widget, or a disabled one, gives
    // false, so the assertion fails where Qt would silently ignore the click.
    auto click = [&](forms::Control& c) {
      auto* b = qobject_cast<QAbstractButton*>(app.WidgetOf(c));
      if (!b || !b->isEnabled()) return false;
      b->click();
      return true;
    };
    QZKELVB& main = MainScreen();
    main.Show();
    ASSERT_NE(app.WindowOf(main), nullptr);
    EXPECT_FALSE(app.WindowOf(main)->windowTitle().isEmpty());
    EXPECT_EQ(main.Timer1.Interval(), 30);
    EXPECT_EQ(main.Label12[0].Caption(), "K-0001");
    EXPECT_EQ(main.Label8[0].Caption(), "161");
    ASSERT_TRUE(click(main.Command1[12]));
    QZKELVA* panel = kelvbwindows::ManualPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(app.WaitUntil([&] { return app.WindowOf(*panel) && app.WindowOf(*panel)->isVisible(); }, 2000));
    EXPECT_EQ(app.WindowOf(*panel)->windowTitle().toStdString(), "機台操作");
    for (int i : {4, 6, 7}) ASSERT_TRUE(click(panel->Command2[i]));
    KELVD* turntables = kelvbwindows::TurntablePositions();
    ASSERT_NE(turntables, nullptr);
    EXPECT_TRUE(app.WaitUntil([&] { return app.WindowOf(*turntables) && app.WindowOf(*turntables)->isVisible(); }, 2000));
    EXPECT_EQ(app.WindowOf(*turntables)->windowTitle().toStdString(), "轉盤座標設定");
    ASSERT_TRUE(click(main.Command1[14]));
    // No waiting here: all three must already be visible. The casts give the list one element
    // type.
    for (forms::Form* f : {static_cast<forms::Form*>(kelvbwindows::Settings()),
                           static_cast<forms::Form*>(kelvbwindows::BottleData()),
                           static_cast<forms::Form*>(kelvbwindows::PreparedSolutions())}) {
      ASSERT_NE(f, nullptr);
      ASSERT_NE(app.WindowOf(*f), nullptr) << f->Name();
      EXPECT_TRUE(app.WindowOf(*f)->isVisible()) << f->Name();
      EXPECT_FALSE(app.WindowOf(*f)->windowTitle().isEmpty()) << f->Name();
    }
    main.Label13[0].Click();
    // The condition is never true, so this just runs the event loop for 200 ms before the result
    // is read.
    app.WaitUntil([] { return false; }, 200);
    EXPECT_EQ(kelvbmain::G().SheetRecord, 0);  // the job sheet took the job
    // Windows, main screen and link go before the line is unplugged, and all of it before the
    // simulator leaves scope.
    kelvbwindows::Reset();
    ResetMainScreen();
    ResetLink();
    serial::UnplugAll();
   }
    // The build is a process-wide setting and the loop ends on kelv; later tests in this program
    // expect kelvb.
    stockbuild::Set(stockbuild::Build::kelvb);
  }
  std::error_code ec;
  // With an error code, a failed removal does not throw.
  fs::remove_all(root, ec);
}
