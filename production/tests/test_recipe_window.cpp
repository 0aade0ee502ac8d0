// The recipe entry in a real (offscreen) window on a prepared station root: a recipe typed
// key by key into its boxes and saved with the SAVE button lands in the month's recipe file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <random>
#include <string>

#include "platform/files/files.h"
#include "platform/qtview/qtview.h"
#include "production/ADCC.h"
#include "production/QZQZ.h"
#include "production/newpp.h"
#include "production/recipes/input22.h"
#include "production/recipes/recipeforms.h"
#include "production/recipes/screenshare.h"
#include "tools/prepare/stations.h"

namespace {

// QApplication keeps referring to argc and argv as long as it lives, so they stand at namespace
// scope; arg0 is an array because argv needs writable characters.
int argc = 1;
char arg0[] = "production_tests";
char* argv[] = {arg0, nullptr};

// Sends each character as the text of a key press with key code 0. The event goes straight to the
// widget and is handled before sendEvent returns, so it may live on the stack.
void Keys(QWidget* w, const std::string& text) {
  for (char c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
    QApplication::sendEvent(w, &press);
  }
}

void Enter(QWidget* w) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(w, &press);
}

}  // namespace

TEST(RecipeWindow, RecipeTypedIntoTheWindowIsSaved) {
  std::random_device rd;
  // The random suffix keeps runs at the same time out of each other's directory.
  const auto root = std::filesystem::temp_directory_path() / ("dl_lundrwin_" + std::to_string(rd()));
  std::filesystem::create_directories(root);
  // The root has to be set before the start data is written and the configuration is loaded from
  // it.
  files::SetRoot(root);
  QZQZ::Reset();
  ADCC::Reset();
  newpp::Reset();
  prodshare::Reset();
  std::vector<std::string> added;
  ASSERT_TRUE(prepare::AddLundrStartData(added));
  QZQZ::LoadMachineConfig();
  {
    // The block ends the Qt application before the directory is removed.
    qtview::QtApp app(argc, argv);
    input22& f = lundr::RecipeEntry();
    f.Show();
    app.DoEvents();
    // qobject_cast gives null if the widget is no line edit, hence the assertion before the first
    // use.
    auto box = [&](int i) { return qobject_cast<QLineEdit*>(app.WidgetOf(f.Text1[i])); };
    ASSERT_NE(box(0), nullptr);
    f.Text1[56].SetFocus();
    Keys(box(56), "7316284059*");
    f.Text1[0].SetFocus();
    f.Label1[21].Click();  // input mode
    const std::pair<int, std::string> typed[] = {{0, "WIN-1"}, {5, "100"}, {6, "10"}, {9, "SODA"}, {24, "3"}};
    for (const auto& [i, t] : typed) {
      f.Text1[i].SetFocus();
      Keys(box(i), t);
      Enter(box(i));
    }
    // 100 kg times ratio 10 gives the bath of 1000, and times 3 g/l the weight of 3000.
    f.Text1[10].SetFocus();
    EXPECT_EQ(f.Text1[7].Text(), "1000.0");
    EXPECT_EQ(f.Text1[39].Text(), "3000.0");  // 1000 kg bath x 3 g/l
    // Checks that the visible widget shows what the form's box holds.
    EXPECT_EQ(box(39)->text().toStdString(), "3000.0");
    auto* save = qobject_cast<QPushButton*>(app.WidgetOf(f.Command1[2]));
    ASSERT_NE(save, nullptr);
    save->click();
    app.DoEvents();
    int32_t rows = 0;
    int16_t e = 0;
    const std::string month = text::Yyyymm(text::Now());
    // Mode 0 returns the row count; mode 1 below reads the last row into the shared RecipeRow.
    newpp::RecipeMonthFile(0, rows, e, month, "");
    ASSERT_GT(rows, 0);
    int32_t row = rows;
    newpp::RecipeMonthFile(1, row, e, month, "");
    EXPECT_EQ(text::Trim(newpp::G().RecipeRow.Code()), "WIN-1");
    EXPECT_EQ(text::Trim(newpp::G().RecipeRow.LineCode(1)), "SODA");
    EXPECT_EQ(text::Trim(newpp::G().RecipeRow.Target(1)), "3000.0");
    // Resets the forms while the Qt application still exists.
    lundr::ResetRecipeForms();
  }
  std::error_code ec;
  // The overload with an error code does not throw, so a failed cleanup cannot fail the test.
  std::filesystem::remove_all(root, ec);
}
