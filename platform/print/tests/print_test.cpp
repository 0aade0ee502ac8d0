/*
 * Prints documents through the process-wide printer into a temporary root folder and examines the
 * PDF files that result. The first checks need only the file system; where the poppler tools are
 * installed, their output is parsed to compare page count, paper size, word positions and rendered
 * pixels with what was asked for in twips. Twenty twips make a point, so 1440 in a print call is
 * 72 in a check. Other tests cover what must leave no file, and a printer name that leads nowhere.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files/files.h"
#include "platform/files/syscalls.h"
#include "platform/print/print.h"

namespace fs = std::filesystem;

namespace {

// Returns what the command wrote to its standard output, empty when it could not be started. The
// exit status is dropped, so a failing tool shows up as missing text. The shell parses cmd, which
// is why callers put paths in single quotes.
std::string Shell(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Pages and page size (points) from pdfinfo.
struct Info {
  int pages = 0;
  double w = 0, h = 0;
};
// Fields that pdfinfo did not report stay 0, so a failed run fails the comparisons instead of
// passing by chance.
Info PdfInfo(const fs::path& pdf) {
  std::string out = Shell("pdfinfo '" + pdf.string() + "'");
  Info i;
  size_t at = out.find("Pages:");
  if (at != std::string::npos) std::sscanf(out.c_str() + at, "Pages: %d", &i.pages);
  at = out.find("Page size:");
  if (at != std::string::npos) std::sscanf(out.c_str() + at, "Page size: %lf x %lf", &i.w, &i.h);
  return i;
}

bool HavePoppler() { return system("command -v pdftotext >/dev/null 2>&1 && command -v pdftoppm >/dev/null 2>&1") == 0; }

// Word boxes of pdftotext -bbox: word -> (xMin, yMin) in points.
struct Word {
  std::string text;
  double xMin, yMin, xMax, yMax;
  int page;
};
// Walks the output once, always taking the nearer of the next page tag and the next word tag, so
// each word gets the number of the last page opened before it. Pages count from 1, and the loop
// ends when no word is left.
std::vector<Word> Words(const fs::path& pdf) {
  std::string html = Shell("pdftotext -bbox '" + pdf.string() + "' -");
  std::vector<Word> words;
  int page = 0;
  size_t at = 0;
  while (true) {
    size_t pg = html.find("<page ", at), w = html.find("<word ", at);
    if (w == std::string::npos) break;
    if (pg != std::string::npos && pg < w) {
      ++page;
      // One step past the tag's start is enough to keep find from returning the same page again.
      at = pg + 1;
      continue;
    }
    Word word{};
    word.page = page;
    std::sscanf(html.c_str() + w, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">", &word.xMin,
                &word.yMin, &word.xMax, &word.yMax);
    size_t gt = html.find('>', w), end = html.find("</word>", w);
    word.text = html.substr(gt + 1, end - gt - 1);
    words.push_back(word);
    at = end;
  }
  return words;
}

// Page 1 rendered in grey at 72 dpi (one pixel per point): PGM pixels.
struct Gray {
  int w = 0, h = 0;
  std::string px;
  // Rows follow each other without padding. Without the cast, bytes from 128 up would come out
  // negative where char is signed, and white would read as darker than black.
  int at(int x, int y) const { return static_cast<unsigned char>(px[static_cast<size_t>(y * w + x)]); }
};
Gray Render(const fs::path& pdf, const fs::path& dir) {
  fs::path base = dir / "page";
  Shell("pdftoppm -r 72 -gray -f 1 -l 1 -singlefile '" + pdf.string() + "' '" + base.string() + "'");
  std::ifstream in(base.string() + ".pgm", std::ios::binary);
  Gray g;
  std::string magic;
  int maxv;
  in >> magic >> g.w >> g.h >> maxv;
  // A single whitespace byte separates the PGM header from the pixels. The >> above leaves it
  // unread, and keeping it would shift every pixel by one.
  in.get();
  g.px.assign((std::istreambuf_iterator<char>(in)), {});
  return g;
}

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/dyelab-print-XXXXXX";
    root_ = mkdtemp(tmpl);
    files::SetRoot(root_);
    // The printer outlives a single test; resetting it after the root is set drops the documents
    // and settings of the test before.
    print::ResetPrinter();
  }
  void TearDown() override {
    files::SetRoot({});
    // With an error code, a failed removal does not throw out of TearDown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path root_;
};

TEST_F(PrintTest, DocumentBecomesPdfWithTextAndLinesWhereAsked) {
  auto& p = print::Printer();
  EXPECT_EQ(p.DeviceName(), "PDF");
  p.SetFontSize(12);
  p.SetCurrentX(1440);  // one inch = 72 points
  p.SetCurrentY(2880);
  p.Print("Hello 色號");
  p.SetDrawWidth(2);
  p.Line(1440, 4320, 5760, 4320);                       // y = 216 pt, x 72..288 pt
  p.Line(7200, 7200, 8640, 8640, print::Color::Palette(0), print::LineKind::FilledBox);  // 360..432 pt
  p.NewPage();
  // With the left edge at -720, x = 0 lies 720 twips, or 36 points, from the paper's edge; the
  // check of "second" below expects that.
  p.SetScaleLeft(-720);  // the origin moves half an inch to the right
  p.SetCurrentX(0);
  p.SetCurrentY(1440);
  p.Print("second");
  p.NewPage();  // right before the end: no empty third page
  p.EndDoc();

  ASSERT_EQ(p.documents.size(), 1u);
  const auto& doc = p.documents[0];
  ASSERT_FALSE(doc.pdf.empty());
  EXPECT_EQ(doc.pdf.parent_path(), root_ / "print");
  ASSERT_TRUE(fs::exists(doc.pdf));
  EXPECT_GT(fs::file_size(doc.pdf), 0u);
  EXPECT_FALSE(doc.sentToPrinter);
  EXPECT_EQ(doc.ops.back().kind, print::OpKind::EndDoc);
  // The printer starts the next document afresh.
  EXPECT_EQ(p.ops.size(), 1u);
  EXPECT_DOUBLE_EQ(p.CurrentY(), 0);

  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils not installed";
  Info info = PdfInfo(doc.pdf);
  EXPECT_EQ(info.pages, 2);
  EXPECT_NEAR(info.w, 595, 1);  // A4 portrait in points
  EXPECT_NEAR(info.h, 842, 1);

  auto words = Words(doc.pdf);
  // These point into words, which must not change while they are in use.
  const Word* hello = nullptr;
  const Word* cjk = nullptr;
  const Word* second = nullptr;
  for (auto& w : words) {
    if (w.text == "Hello") hello = &w;
    if (w.text == "色號") cjk = &w;
    if (w.text == "second") second = &w;
  }
  ASSERT_TRUE(hello) << "no Hello in the PDF";
  ASSERT_TRUE(cjk) << "Chinese text missing (no CJK font?)";
  ASSERT_TRUE(second);
  EXPECT_NEAR(hello->xMin, 72, 2);
  EXPECT_NEAR(hello->yMin, 144, 3);  // the text's top at the current position
  EXPECT_LT(hello->yMax, 144 + 16);
  EXPECT_GT(cjk->xMin, hello->xMax);
  EXPECT_EQ(hello->page, 1);
  EXPECT_EQ(second->page, 2);
  EXPECT_NEAR(second->xMin, 36, 2);
  EXPECT_NEAR(second->yMin, 72, 3);

  Gray g = Render(doc.pdf, root_);
  ASSERT_GT(g.w, 500);
  // 0 is black and 255 white. At 72 dpi a pixel is a point, so coordinates in points can be looked
  // up directly: x = 150 lies within the line's 72 to 288.
  EXPECT_LT(g.at(150, 216), 128);  // on the line
  EXPECT_GT(g.at(150, 230), 200);  // below it
  EXPECT_GT(g.at(300, 216), 200);  // past its end
  // 396 is the middle of the square from 360 to 432.
  EXPECT_LT(g.at(396, 396), 128);  // inside the filled box
  EXPECT_GT(g.at(350, 396), 200);  // left of it
}

TEST_F(PrintTest, PaperAndOrientationOfTheJob) {
  auto& p = print::Printer();
  // The sizes are in tenths of a millimetre: 2970 / 254 * 1440 is about 16838 twips, which is 842
  // points.
  p.SetPaper(2, 2970, 2100);  // landscape A4
  EXPECT_NEAR(p.ScaleWidth(), 16838, 1);
  EXPECT_NEAR(p.ScaleHeight(), 11906, 1);
  p.Print("wide");
  p.EndDoc();
  ASSERT_EQ(p.documents.size(), 1u);
  if (!HavePoppler()) GTEST_SKIP();
  Info info = PdfInfo(p.documents[0].pdf);
  EXPECT_NEAR(info.w, 842, 1);
  EXPECT_NEAR(info.h, 595, 1);
}

TEST_F(PrintTest, NothingIsWrittenForCancelledOrEmptyDocuments) {
  auto& p = print::Printer();
  p.Print("never");
  p.KillDoc();
  p.EndDoc();   // empty
  p.SetFontSize(12);
  p.NewPage();
  p.EndDoc();   // only settings and a page break
  EXPECT_TRUE(p.documents.empty());
  // Not even the output folder is made for a document that has nothing to print.
  EXPECT_FALSE(fs::exists(root_ / "print"));
}

// The document is on the disk before it counts as printed: a sync that fails leaves no document
// under its name, and the printer says it printed none.
TEST_F(PrintTest, ADocumentThatCannotBeSyncedIsNotPlaced) {
  auto& p = print::Printer();
  // The table of system calls is shared by the whole process, so it is copied here and put back
  // before the checks.
  const files::testing::SystemCalls saved = files::testing::Calls();
  files::testing::Calls().fdatasync = [](int) {
    errno = EIO;
    return -1;
  };
  p.Print("lost");
  p.EndDoc();
  files::testing::Calls() = saved;
  // Either outcome passes: no document listed, or one whose PDF is not there.
  for (const auto& doc : p.documents) EXPECT_TRUE(doc.pdf.empty() || !fs::exists(doc.pdf)) << doc.pdf;
  std::error_code ec;
  // This also catches a scratch file left under another name. If the folder was never made, the
  // error code turns the loop into an empty one.
  for (const auto& e : fs::directory_iterator(root_ / "print", ec)) ADD_FAILURE() << "left " << e.path();
}

TEST_F(PrintTest, UnknownPrinterStillLeavesThePdf) {
  fs::create_directories(root_ / "config");
  std::ofstream(root_ / "config" / "printer.txt") << "  NoSuchPrinter-dyelab  \r\n";
  // SetUp reset the printer before this file existed, so it needs another reset to pick up the
  // name. The blanks and the CR around the name must not become part of it.
  print::ResetPrinter();
  auto& p = print::Printer();
  EXPECT_EQ(p.DeviceName(), "NoSuchPrinter-dyelab");
  p.Print("card");
  p.EndDoc();
  ASSERT_EQ(p.documents.size(), 1u);
  EXPECT_FALSE(p.documents[0].sentToPrinter);
  EXPECT_TRUE(fs::exists(p.documents[0].pdf));
}

// Documents ended in quick succession must not overwrite each other, so both the names and the
// number of files are checked.
TEST_F(PrintTest, DocumentsGetTheirOwnFiles) {
  auto& p = print::Printer();
  for (int i = 0; i < 3; ++i) {
    p.Print("n");
    p.EndDoc();
  }
  ASSERT_EQ(p.documents.size(), 3u);
  EXPECT_NE(p.documents[0].pdf, p.documents[1].pdf);
  EXPECT_NE(p.documents[1].pdf, p.documents[2].pdf);
  int n = 0;
  for (auto& e : fs::directory_iterator(root_ / "print")) n += e.path().extension() == ".pdf";
  EXPECT_EQ(n, 3);
}

}  // namespace
