// The QC result list in a real (offscreen) window on a prepared root: the preview shows the
// report and the PRINT button writes it as a PDF under <root>/print/.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "colorqc/NELIST.h"
#include "colorqc/NEQCbatch.h"
#include "colorqc/cie.h"
#include "colorqc/lch555.h"
#include "colorqc/neqc.h"
#include "colorqc/qcshared.h"
#include "colorqc/tests/fixture.h"
#include "colorqc/vbdatm.h"
#include "platform/files/files.h"
#include "platform/print/print.h"
#include "platform/qtview/qtview.h"

namespace {

namespace fs = std::filesystem;

// A standard curve and two scaled samples are written as batch files, then the result list is
// opened over them and driven by real button clicks. The order matters: the root and the cleared
// shared state come first, then the files, then the window. A timer answers the modal message that
// the print click waits on.
int argc = 1;
char arg0[] = "colorqc_tests";
// QApplication refers to these for as long as it lives, so they have static storage.
char* argv[] = {arg0, nullptr};

TEST(QcWindow, ResultListPrintsItsReportFromTheWindow) {
  std::random_device rd;
  const fs::path root = fs::temp_directory_path() / ("dl_qclistwin_" + std::to_string(rd()));
  ASSERT_TRUE(PrepareRoot(root));
  // This state is shared by the whole test process, so values left by earlier tests are cleared
  // before the batch is stored.
  NEQC::Reset();
  VBDATM::Reset();
  cie::Reset();
  colorqc::ResetShared();
  colorqc::ResetAnalysisGlobals();
  // The batch: a standard and two samples, both selected, the standard as the reference.
  NEQCbatch::Curve standard{};
  // Points count from 1 and slot 0 stays zero: point 1 is 18, point 16 is 63.
  for (int i = 1; i <= 16; ++i) standard[static_cast<size_t>(i)] = 15.0f + 3.0f * static_cast<float>(i);
  ASSERT_TRUE(NEQCbatch::StoreReferenceCurve(standard));
  {
    files::RecordHandle curves = files::RecordFile(NEQCbatch::BatchPath("naqc2.d32"), 32).Use(true, true);
    files::RecordHandle names = files::RecordFile(NEQCbatch::BatchPath("naqc2.d12"), 12).Use(true, true);
    for (int k = 1; k <= 2; ++k) {
      // Each sample lies 3 percent further below the standard, in hundredths: point 1 is about
      // 1746 in the first and 1692 in the second.
      colorqc::QcCurveRecord c;
      for (int j = 1; j <= 16; ++j)
        c.SetValue(j, static_cast<int16_t>(standard[static_cast<size_t>(j)] * (1.0f - 0.03f * static_cast<float>(k)) * 100));
      colorqc::QcSampleNameRecord n;
      n.SetText(1, 12, "LOT " + std::to_string(k));
      ASSERT_TRUE(curves.Write(k, c.data()));
      ASSERT_TRUE(names.Write(k, n.data()));
    }
  }
  {
    qtview::QtApp app(argc, argv);
    print::ResetPrinter();
    NELIST f;
    f.Show();
    ASSERT_NE(app.WindowOf(f), nullptr);
    EXPECT_EQ(f.Command1[1].Caption(), "列印 PRINT");
    EXPECT_EQ(f.Label2[9].Caption(), "2");
    f.Text1[0].SetText("WINDOW REPORT");
    auto* print = qobject_cast<QAbstractButton*>(app.WidgetOf(f.Command1[1]));
    ASSERT_NE(print, nullptr);
    // The message that says where the report went is read and closed.
    std::vector<std::string> boxes;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxes.push_back(box->text().toStdString());
        box->done(QMessageBox::Ok);
      }
    });
    // The click returns only once the message box is gone, so the timer must already be running.
    closer.start(20);
    print->click();
    closer.stop();
    ASSERT_EQ(print::Printer().documents.size(), 1u);
    const fs::path pdf = print::Printer().documents.back().pdf;
    EXPECT_EQ(pdf.parent_path(), root / "print");
    EXPECT_TRUE(fs::exists(pdf));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("written to " + pdf.string()), std::string::npos) << boxes[0];
    auto* end = qobject_cast<QAbstractButton*>(app.WidgetOf(f.Command1[0]));
    ASSERT_NE(end, nullptr);
    end->click();
    EXPECT_FALSE(f.Loaded());
  }
  // The root is unset before its folder is deleted, and the error code keeps a failed removal from
  // throwing.
  files::SetRoot({});
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
