// Every form of every built program in an offscreen window on a 1600 x 900 screen at its natural
// size and place: no window beyond the screen, no visible controls overlapping once the scene's
// data are shown, every text (and every widest value the description names) fitting its control
// by the metrics of the suite's CJK font, text readable on its ground, and the colours a form
// tells states by shown apart. Each status label of a form shows its longest words as the form
// is arranged again: every control stays where it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>

#include <QWidget>

#include "platform/forms/layout.h"
#include "platform/qtview/qtview.h"
#include "tools/screens/screens.h"

namespace {

int argc = 1;
char arg0[] = "screens_tests";
char* argv[] = {arg0, nullptr};

TEST(Layout, EveryFormOfEveryBuiltProgramFitsReadsAndKeepsClear) {
  const char* src = std::getenv("DYELAB_SOURCE");
  ASSERT_NE(src, nullptr) << "DYELAB_SOURCE names the source tree (set by the test runner)";
  screens::UseOffscreenScreen();
  qtview::QtApp app(argc, argv);
  ASSERT_EQ(forms::ScreenWidth(), 1600 * forms::kTwipsPerPixel);
  ASSERT_EQ(forms::ScreenHeight(), 900 * forms::kTwipsPerPixel);
  std::random_device rd;
  auto scratch = std::filesystem::temp_directory_path() / ("dl_layout_" + std::to_string(rd()));
  screens::RunOptions o;
  o.catalog = std::filesystem::path(src) / "catalog";
  o.scratch = scratch;
  // DYELAB_SCREENS_PROGRAM=<name> checks that program's forms only (while working on them).
  const char* only = std::getenv("DYELAB_SCREENS_PROGRAM");
  if (only && *only) o.program = only;
  std::set<std::string> seen;
  // Forms whose description groups their controls under titles (once placed by the plain grid).
  const std::set<std::string> grouped = {
      "hollck codep",
      "hollck listaaa",
      "hollck Listp",
      "hollck list2b",
      "tarv pp10",
      "tarv ddadd",
      "kelvb KELVF",
      "kelvb KELVH",
      "kelvb KELVB",
      "kelvb QZKELVB",
      "kelvb KELVC",
      "kelvb QZKELVD",
      "kelvb AD2007E",
      "dorl qzad1",
      "dorl QZAD2",
      "dorl kdaaa",
      "sorbi RD88B",
      "sorbi DQ0DD",
      "sorbi dq0cc",
      "kelv QZKELVB",
      "navt dep",
      "navt mod3",
      "fenwold comppp",
      "fenwold mosk600",
      "fenwold mosk600b",
      "fenwold mosk600c",
      "mabbo mabbo2",
      "mabbo krrr1",
      "tarv PP08",
      "tarv DD120",
      "tarv pp04",
      "tarv PP120B",
      "tarv pp05",
      "tarv PP95",
      "tarv ppw7",
      "tarv PP02",
      "lundr noyes",
      "ferra_2 noyes",
      "lundr QZ09C",
      "vantry keya9",
      "vantry n123",
      "gantl TTBB01",
      "sindl LISPQ",
      "sindl Line2",
      "sindl KKFFf",
      "hadr HADR",
      "quillo KRVAA",
      "quillo KRV02",
      "quillo KRV01",
      "hollck P1515",
      "hollck namess",
      "hollck name15",
      "hollck PPXX",
      "hollck p1234",
      "hollck p3p3",
      "hollck okc",
      "hollck lines",
      "hollck ADPPE",
      "hollck twwat",
      "hollck pp03t",
      "hollck vbppp",
      "pellow vbppp",
  };
  o.each = [&](const screens::Program& p, const screens::Screen& s, forms::Form* f) {
    SCOPED_TRACE(p.name + " " + s.name);
    ASSERT_NE(f, nullptr) << "no form shown";
    EXPECT_TRUE(f->Visible());
    seen.insert(p.name + " " + s.name);
    if (grouped.count(p.name + " " + s.name)) {
      bool titled = false;
      for (const auto& g : f->Groups()) titled = titled || (g.frame && !g.title.empty());
      EXPECT_TRUE(titled) << "no titled group";
    }
    for (const auto& line : screens::CheckForm(app, *f)) ADD_FAILURE() << p.name << " " << line;
    for (const auto& line : screens::CheckStatusWords(app, *f)) ADD_FAILURE() << p.name << " " << line;
  };
  ASSERT_TRUE(screens::RunScreens(app, o));
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
  for (const auto& p : screens::Programs()) {
    if (!o.program.empty() && p.name != o.program) continue;
    EXPECT_FALSE(p.screens.empty()) << p.name;
    for (const auto& s : p.screens) EXPECT_TRUE(seen.count(p.name + " " + s.name)) << p.name << " " << s.name << " not shown";
  }
#ifdef DYELAB_SCREENS_LAB
  if (o.program.empty()) {
    EXPECT_TRUE(seen.count("tarv PP01") && seen.count("tarv PP03") && seen.count("hollck adppd") &&
                seen.count("tresb tres") && seen.count("pellow vbppp") &&
                seen.count("sorbi dq0bb") && seen.count("sorbi RD88A"));
  }
#endif
}

// A window must stand on the screen inside a window manager's frame: a 20 pixel title bar above
// it and a 1 pixel border round it. On a 900 pixel screen a window 879 pixels high fits, one of
// 880 reaches to 901 and does not; so with the width on a 1600 pixel screen.
TEST(Layout, AWindowFitsTheScreenOnlyWithItsFrame) {
  screens::UseOffscreenScreen();
  qtview::QtApp app(argc, argv);
  struct Case {
    int width, height;
    bool fits;
  } cases[] = {{1200, 879, true}, {1200, 880, false}, {1598, 600, true}, {1599, 600, false}};
  // A form of one label, shown in a window of the given size (the label and the layout's
  // margins round it, found by trying).
  auto show = [&](forms::Form& f, forms::Label& label, int width, int height) -> QWidget* {
    f.SetCaption("Plain");
    label.SetCaption("x");
    for (int dw = 0; dw <= 20; ++dw)
      for (int dh = 0; dh <= 20; ++dh) {
        f.SetLayout(forms::lay::At(label, 0, 0, (width - dw) * forms::kTwipsPerPixel, (height - dh) * forms::kTwipsPerPixel));
        f.Show();
        QWidget* win = app.WindowOf(f);
        if (win && win->size() == QSize(width, height)) return win;
      }
    return nullptr;
  };
  for (const Case& c : cases) {
    forms::Form f("Plain");
    forms::Label label(&f, "Label1");
    QWidget* win = show(f, label, c.width, c.height);
    ASSERT_NE(win, nullptr) << "no window of " << c.width << "x" << c.height;
    bool frameProblem = false;
    for (const auto& line : screens::CheckForm(app, f)) frameProblem = frameProblem || line.find("frame") != std::string::npos;
    EXPECT_EQ(frameProblem, !c.fits) << c.width << "x" << c.height;
    f.Hide();
  }
}

}  // namespace
