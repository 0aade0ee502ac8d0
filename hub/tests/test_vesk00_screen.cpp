// The dye master editor in a real window under Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QImage>

#include "fixture.h"
#include "hub/vesk00.h"
#include "platform/qtview/qtview.h"

namespace {

TEST_F(HubFiles, DyeMasterEditorWindowShowsItsGridWithChineseCaptions) {
  vbdat::G().TextStoreFolder = vbdat::kHubTextFolder;
  auto caption = [](int16_t rec, const std::string& t) {
    records::MessageRecord m;
    m.SetText80(t);
    vbdat::G().CurrentMessage = m;
    int16_t mode = 2, set = 2;
    vbdat::TextStoreFile(mode, rec, set);
  };
  caption(61, "染料助劑資料");
  caption(62, "代碼");
  caption(79, "存檔");
  records::DyeMasterRecord d;
  d.SetCode("RED 3");
  d.SetConcentration(1, 2);
  d.SetBottle(1, 17);
  adppdat::G().CurrentDyeMaster = d;
  int16_t n = 1;
  std::string key;
  adppdat::DyeMasterFile(2, n, key);

  int argc = 1;
  char arg0[] = "hub_tests";
  char* argv[] = {arg0, nullptr};
  qtview::QtApp app(argc, argv);
  vesk00 f;
  f.Show();
  app.DoEvents();
  EXPECT_EQ(f.Caption(), "染料助劑資料");
  EXPECT_EQ(f.Label1[0].Caption(), "代碼");
  EXPECT_EQ(f.Label3[0].Caption(), "RED 3");
  std::string png = (root_ / "vesk00.png").string();
  ASSERT_TRUE(app.SavePng(f, png));
  QImage img(QString::fromStdString(png));
  ASSERT_FALSE(img.isNull());
  EXPECT_GT(img.width(), 600);
  // The bottle map cells are black: a dark pixel in the lower half of the window.
  bool dark = false;
  for (int y = img.height() / 2; y < img.height() && !dark; y += 4)
    for (int x = 0; x < img.width() && !dark; x += 4) dark = qGray(img.pixel(x, y)) < 40;
  EXPECT_TRUE(dark);
  f.Unload();
}

}  // namespace
