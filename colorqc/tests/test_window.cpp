// The QC station's main screen in a real (offscreen) window on a prepared root: it shows its
// catalogue captions and measures the standard through the measuring stand-in.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>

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
#include "platform/qtview/qtview.h"

namespace {

namespace fs = std::filesystem;

int argc = 1;
char arg0[] = "colorqc_tests";
char* argv[] = {arg0, nullptr};

TEST(QcWindow, MainScreenMeasuresThroughTheStandIn) {
  std::random_device rd;
  const fs::path root = fs::temp_directory_path() / ("dl_qcwin_" + std::to_string(rd()));
  ASSERT_TRUE(PrepareRoot(root));
  NEQC::Reset();
  VBDATM::Reset();
  cie::Reset();
  putgetrr::Reset();
  colorqc::ResetShared();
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
  files::SetRoot({});
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
