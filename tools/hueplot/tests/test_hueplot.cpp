// The viewer stand-in: reading the export file, its list lines and its chart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/files/files.h"
#include "platform/forms/headless.h"
#include "platform/text/text.h"
#include "tools/hueplot/hueplot.h"

namespace {

// Gives each test a data root of its own in the temp folder, so that the fixed export path leads
// there and no real file is touched.
class Hueplot : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() / ("dl_hueplot_" + std::to_string(rd()));
    std::filesystem::create_directories(root_ / "c" / "veskqz");
    files::SetRoot(root_);
  }
  void TearDown() override {
    // The root is reset before its folder goes. The error_code form keeps a failed removal from
    // throwing in the teardown.
    files::SetRoot({});
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  // The fields take columns 1 to 45 (8 + 8 + 8 + 1 + 20), the "1" falls in column 46, which Read
  // does not take, and padding brings the record to 100 bytes.
  static std::string Record(const std::string& L, const std::string& a, const std::string& b, char code,
                            const std::string& name) {
    std::string r = text::PadRight(L, 8) + text::PadRight(a, 8) + text::PadRight(b, 8) + code +
                    text::PadRight(name, 20) + "1";
    return text::PadRight(r, 100);
  }
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // Read opens it.
  void Write(const std::string& bytes) { std::ofstream(files::Map(hueplot::kExportPath), std::ios::binary) << bytes; }
  std::filesystem::path root_;
};

TEST_F(Hueplot, ListsEachRecordAsTheFileHoldsIt) {
  Write(Record("45.68", "-3.1", "20.0", '2', "STD-CODE") + Record("46.1", "-2.95", "19.5", '2', "LOT A"));
  std::vector<hueplot::Colour> colours;
  std::string why;
  ASSERT_TRUE(hueplot::Read(colours, why)) << why;
  ASSERT_EQ(colours.size(), 2u);
  EXPECT_EQ(hueplot::ListLine(colours[0]), "45.68\t-3.1\t20.0\t2\tSTD-CODE");
  EXPECT_EQ(hueplot::ListLine(colours[1]), "46.1\t-2.95\t19.5\t2\tLOT A");
  EXPECT_FLOAT_EQ(colours[1].av, -2.95f);
}

// Both cases return false, so the text of the reason tells them apart: first no file at all, then
// one of no bytes.
TEST_F(Hueplot, MissingOrEmptyFileIsNamed) {
  std::vector<hueplot::Colour> colours;
  std::string why;
  EXPECT_FALSE(hueplot::Read(colours, why));
  EXPECT_NE(why.find("hueplot.dat"), std::string::npos);
  Write("");
  EXPECT_FALSE(hueplot::Read(colours, why));
  EXPECT_NE(why.find("no colour"), std::string::npos);
}

// On 6000 by 6000 the half axis is 3000 * 0.9 = 2700. S1 differs by 2 in a*, which sets the scale;
// S2 differs by -1 in b*, half of that.
TEST_F(Hueplot, ChartPutsTheReferenceInTheCentre) {
  forms::HeadlessApp app;
  Write(Record("50.0", "10.0", "10.0", '1', "STD") + Record("50.0", "12.0", "10.0", '1', "S1") +
        Record("50.0", "10.0", "9.0", '1', "S2"));
  std::vector<hueplot::Colour> colours;
  std::string why;
  ASSERT_TRUE(hueplot::Read(colours, why));
  print::Canvas c;
  hueplot::Viewer::Draw(c, colours, 6000, 6000);
  // The rim is a circle too, but it is drawn before the fill turns solid, so the fill style leaves
  // just the dots.
  std::vector<print::Op> dots;
  for (const auto& op : c.ops)
    if (op.kind == print::OpKind::Circle && op.state.fillStyle == print::kFillSolid) dots.push_back(op);
  ASSERT_EQ(dots.size(), 3u);
  EXPECT_DOUBLE_EQ(dots[0].x1, 3000);
  EXPECT_DOUBLE_EQ(dots[0].y1, 3000);
  EXPECT_DOUBLE_EQ(dots[1].x1, 3000 + 2700);   // the largest difference reaches the rim
  EXPECT_DOUBLE_EQ(dots[2].y1, 3000 + 1350);   // -b* lies below
  hueplot::Viewer v;
  v.Show(colours);
  EXPECT_EQ(v.Label1[1].Caption(), "50.0\t12.0\t10.0\t1\tS1");
}

}  // namespace
