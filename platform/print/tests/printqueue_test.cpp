// Documents reach a real print queue: a private print server with a PDF queue, started for
// these tests only.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "platform/files/files.h"
#include "platform/print/print.h"
#include "platform/print/testing/printserver.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own root folder with a config folder for the printer's name, and collects the
// printer's failure messages instead of letting them go elsewhere.
class PrintQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/dyelab-printq-XXXXXX";
    root_ = mkdtemp(tmpl);
    fs::create_directories(root_ / "config");
    files::SetRoot(root_);
    messages_.clear();
    print::SetPrinterFailureHandler([this](const std::string& m) { messages_.push_back(m); });
  }
  void TearDown() override {
    // The handler captures this fixture, so it has to go before the fixture does.
    print::SetPrinterFailureHandler(nullptr);
    files::SetRoot({});
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // The name is read from the file, so the file must be written before the reset.
  void NamePrinter(const std::string& name) {
    std::ofstream(root_ / "config" / "printer.txt") << name << "\n";
    print::ResetPrinter();
  }
  // Two pages with Chinese and Latin text.
  static const print::PrinterCanvas::Document& PrintTwoPages() {
    auto& p = print::Printer();
    p.SetFontSize(14);
    p.SetCurrentX(1440);
    p.SetCurrentY(1440);
    p.Print("色號 JOB-4711 配方");
    p.NewPage();
    p.SetCurrentX(1440);
    p.SetCurrentY(1440);
    p.Print("第二頁 page two");
    p.EndDoc();
    // The reference leads into the printer's own list; finish with it before printing again or
    // resetting the printer.
    return p.documents.back();
  }
  fs::path root_;
  std::vector<std::string> messages_;
};

TEST_F(PrintQueueTest, DocumentGoesThroughTheQueueAndKeepsItsPdf) {
  std::string why = printserver::PrintServer::Unavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  printserver::PrintServer server;
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  NamePrinter(server.Queue());

  const auto& doc = PrintTwoPages();
  EXPECT_TRUE(doc.sentToPrinter) << doc.printerError;
  EXPECT_TRUE(messages_.empty());
  ASSERT_FALSE(doc.pdf.empty());
  EXPECT_TRUE(fs::exists(doc.pdf));

  // EndDoc returns once the job is handed over, while the queue makes its PDF later, hence the
  // wait of up to 20 seconds.
  auto out = server.WaitForOutputs(1, 20);
  ASSERT_EQ(out.size(), 1u) << "the queue produced no PDF";
  EXPECT_EQ(printserver::PdfPages(out[0]), 2);
  std::string text = printserver::PdfText(out[0]);
  EXPECT_NE(text.find("JOB-4711"), std::string::npos) << text;
  // Finding the Chinese text shows that it is still readable as characters after the queue has
  // made its own PDF.
  EXPECT_NE(text.find("色號"), std::string::npos) << text;
  EXPECT_NE(text.find("第二頁"), std::string::npos) << text;
}

TEST_F(PrintQueueTest, MissingPrinterOrStoppedServerKeepsThePdfAndSaysSo) {
  // A server that does not run: nothing listens on this loopback port.
  printserver::PointClientsAt("127.0.0.1:1");
  // The second name is outside ASCII and must come through unchanged in both the document and the
  // message.
  for (const char* name : {"no-such-printer", "實驗室印表機"}) {
    SCOPED_TRACE(name);
    messages_.clear();
    NamePrinter(name);
    auto start = std::chrono::steady_clock::now();
    const auto& doc = PrintTwoPages();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A generous bound: an unreachable server may delay the program but must not hang it.
    EXPECT_LT(seconds, 30);
    EXPECT_FALSE(doc.sentToPrinter);
    EXPECT_EQ(doc.printer, name);
    ASSERT_FALSE(doc.pdf.empty());
    EXPECT_TRUE(fs::exists(doc.pdf));
    // One failure gives one message, naming the printer and the PDF that was kept.
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find(name), std::string::npos) << messages_[0];
    EXPECT_NE(messages_[0].find(doc.pdf.string()), std::string::npos) << messages_[0];
  }
  // The server setting belongs to the process, so later tests need the default back.
  printserver::PointClientsAt("");
}

TEST_F(PrintQueueTest, NoPrinterNamedMeansPdfOnlyAndNoMessage) {
  // The new root has no printer.txt, so the reset leaves no printer named.
  print::ResetPrinter();
  const auto& doc = PrintTwoPages();
  EXPECT_FALSE(doc.sentToPrinter);
  EXPECT_TRUE(doc.printer.empty());
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(fs::exists(doc.pdf));
}

}  // namespace
