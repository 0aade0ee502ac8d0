// The card window tres: batch printing from the command line, the card grid and the card
// drawing as recorded by the printer canvas, the record display and the layout boxes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/cardprint/cardfiles.h"
#include "common/cardprint/tres.h"
#include "common/records/history.h"
#include "common/records/printlayout.h"
#include "common/vbdat.h"
#include "platform/files/files.h"
#include "platform/forms/headless.h"
#include "platform/print/print.h"
#include "platform/print/testing/printserver.h"
#include "platform/text/text.h"
#include "tools/prepare/prepare.h"

namespace fs = std::filesystem;

namespace {

// One history line of a fixture record.
struct Line {
  int line;
  std::string code;
  std::string amount;   // as stored, "0000.00000"
  float requested;
  int16_t target = 0, weighed = 0;   // hundredths of a gram
  std::string unit = "%";
  std::string kind = "D";
  int mark = 0;
};

class Tres : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("tresb-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    files::SetRoot(root_);
    for (const char* d : {"c:\\ROROZA2", "c:\\veskexe\\data", "c:\\veskexe\\vbpp"}) files::MkDir(d);
    vbdat::Reset();
    cardprint::plsdat::Reset();
    print::ResetPrinter();
    app_ = std::make_unique<forms::HeadlessApp>(text::DateTime{2024, 8, 15, 9, 30, 0, 0});
  }
  void TearDown() override {
    app_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Writes records 1..count of history set `name`: record r has job code "JOB-<r>" and one line
  // (code "C<r>", amount 1.5), unless `lines` gives the lines of every record.
  void WriteHistory(const std::string& name, int count, const std::vector<Line>& lines = {}) {
    files::RecordFile a(cardprint::plsdat::HistoryPath("A", name), 640);
    files::RecordFile b(cardprint::plsdat::HistoryPath("b", name), 60);
    files::RecordFile c(cardprint::plsdat::HistoryPath("c", name), 60);
    for (int r = 1; r <= count; ++r) {
      records::DispenseHistoryRecord h;
      records::DispenseHistoryAmountsRecord am;
      records::DispenseHistoryWeightsRecord w;
      h.SetJobCode("JOB-" + std::to_string(r));
      h.SetMaterial("COTTON");
      h.SetText20("LEE");
      h.SetLiquorRatio("010");
      h.SetGoodsWeight("05.00");
      h.SetTotalBath("0050.00");
      h.Stamp(text::DateTime{2024, 8, 3, 7, 5, 0, 0});
      for (int l = 1; l <= 15; ++l) h.SetAmount(l, "0000.00000");
      std::vector<Line> ls = lines;
      if (ls.empty()) ls.push_back({1, "C" + std::to_string(r), "0001.50000", 1.5f});
      for (const Line& l : ls) {
        h.SetComponentCode(l.line, l.code);
        h.SetAmount(l.line, l.amount);
        h.SetUnit(l.line, l.unit);
        h.SetKind(l.line, l.kind);
        h.bytes[records::DispenseHistoryRecord::kBottleMarks - 2 + l.line] = static_cast<uint8_t>(l.mark);
        am.SetOrderedAmount(l.line, l.requested);
        w.SetTarget(l.line, l.target);
        w.SetWeighed(l.line, l.weighed);
      }
      ASSERT_TRUE(a.Write(r, h.data()));
      ASSERT_TRUE(b.Write(r, am.data()));
      ASSERT_TRUE(c.Write(r, w.data()));
    }
  }

  // Layout 1 of tres.dat with the given values (value number -> value); 12 records in all.
  void WriteLayout(const std::vector<std::pair<int, int>>& values, int record = 1) {
    files::RecordFile f("c:\\veskexe\\data\\tres.dat", 100);
    records::PrintLayoutRecord zero;
    for (int n = 1; n <= 12; ++n) {
      records::PrintLayoutRecord l;
      if (n == record)
        for (auto [k, v] : values) l.SetValue(k, static_cast<int16_t>(v));
      if (n == record || f.Count() < n) {
        ASSERT_TRUE(f.Write(n, l.data(), zero.data()));
      }
    }
  }

  // A grid layout: card number at (100, 50) of the card, the given pitch and grid.
  void GridLayout(int dx, int dy, int perRow, int rows) {
    WriteLayout({{40, 100}, {41, 50}, {21, dx}, {22, dy}, {24, perRow}, {25, rows}});
  }

  void WriteCaption(int record, const std::string& caption) {
    records::MessageRecord m;
    m.SetText80(caption);
    vbdat::G().CurrentMessage = m;
    int16_t mode = 2, rec = static_cast<int16_t>(record), set = 2;
    ASSERT_TRUE(vbdat::TextStoreFile(mode, rec, set));
  }

  // Runs the card printer with a command line; returns the ended documents.
  const std::vector<print::PrinterCanvas::Document>& Run(const std::string& cmd) {
    tres form;
    form.CommandLine = cmd;
    form.Load();
    EXPECT_TRUE(app_->Ended()) << "the card printer must end after its start-up: " << cmd;
    return print::Printer().documents;
  }

  fs::path root_;
  std::unique_ptr<forms::HeadlessApp> app_;
};

// Print operations of a document whose text begins with `prefix`.
std::vector<const print::Op*> Texts(const std::vector<print::Op>& ops, const std::string& prefix = "") {
  std::vector<const print::Op*> out;
  for (const auto& op : ops)
    if (op.kind == print::OpKind::Print && op.text.rfind(prefix, 0) == 0) out.push_back(&op);
  return out;
}

// The records whose cards a document holds, from their card numbers "No. 2408<r>".
std::vector<int> CardsOf(const std::vector<print::Op>& ops) {
  std::vector<int> r;
  for (const auto* op : Texts(ops, "No. 2408")) r.push_back(std::stoi(op->text.substr(8)));
  return r;
}

// Page position of a drawn text (twips from the page's top-left corner).
std::pair<double, double> At(const print::Op& op) {
  // The page's scale is twips; rounding only removes the last bits of the scale arithmetic.
  return {std::round(op.state.ToTwipsX(op.x1) * 100) / 100, std::round(op.state.ToTwipsY(op.y1) * 100) / 100};
}

std::vector<int> Range(int first, int last) {
  std::vector<int> v;
  for (int r = first; r <= last; ++r) v.push_back(r);
  return v;
}

// ---------------------------------------------------------------------------------------
// Command line

struct CommandCase {
  std::string cmd;
  int records;              // records in the month's history
  std::vector<int> cards;   // cards printed, in order; empty: no document
};

TEST_F(Tres, CommandLineCases) {
  const std::vector<CommandCase> cases = {
      {"0000012000015", 20, {12, 13, 14, 15}},
      {"0000020000015", 30, {20}},                    // last below first
      {"0000012000015", 10, {10}},                    // range beyond the month: its last record
      {"0000001000150", 150, Range(1, 100)},          // at most 100 cards
      {"0000001000101", 150, Range(1, 100)},
      {"3000004000099000002", 10, {4, 2}},            // list order; 99 is beyond the count
      {"1000037", 40, {37}},                          // the console's one-record list
      {"2000005000003", 10, {5, 3}},
      {"100003", 40, {}},                             // too short for its one number
      {"00000120000", 20, {}},                        // 11 characters
      {"9000001000002000003", 10, {}},                // mode digit 9
      {"0000000000015", 20, {}},                      // first record 0
      {"0000012000000", 20, {}},                      // last record 0
      {"1000000", 20, {}},                            // a zero record
      {"", 20, {}},
      {"0000012000015", 0, {}},                       // a month without history
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cmd + " with " + std::to_string(c.records) + " records");
    TearDown();
    SetUp();
    GridLayout(2000, 3000, 5, 100);
    WriteHistory("2408", c.records);
    const auto& docs = Run(c.cmd);
    if (c.cards.empty()) {
      EXPECT_TRUE(docs.empty());
      EXPECT_FALSE(fs::exists(root_ / "print") && !fs::is_empty(root_ / "print"));
      // Nothing printed is said in words, and the run ends as failed.
      ASSERT_EQ(app_->messages().size(), 1u);
      EXPECT_NE(app_->messages()[0].prompt.find("No card to print"), std::string::npos);
      EXPECT_EQ(app_->ExitCode(), 1);
      continue;
    }
    EXPECT_TRUE(app_->messages().empty());
    EXPECT_EQ(app_->ExitCode(), 0);
    ASSERT_EQ(docs.size(), 1u);   // one document per run
    EXPECT_EQ(CardsOf(docs[0].ops), c.cards);
    EXPECT_FALSE(docs[0].pdf.empty());
    EXPECT_TRUE(fs::exists(docs[0].pdf));
  }
}

TEST_F(Tres, BatchPrintsTheCurrentMonthOnly) {
  GridLayout(2000, 3000, 5, 10);
  WriteHistory("2407", 20);
  WriteHistory("2408", 3);
  const auto& docs = Run("0000001000005");
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(CardsOf(docs[0].ops), (std::vector<int>{1, 2, 3}));
}

// ---------------------------------------------------------------------------------------
// Grid

TEST_F(Tres, GridOriginAndSteps) {
  GridLayout(2000, 3000, 5, 2);
  WriteHistory("2408", 11);
  const auto& docs = Run("0000001000011");
  ASSERT_EQ(docs.size(), 1u);
  auto pages = print::Pages(docs[0].ops);
  ASSERT_EQ(pages.size(), 2u);
  auto cards = Texts(docs[0].ops, "No. ");
  ASSERT_EQ(cards.size(), 11u);
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(At(*cards[k]), std::make_pair(300.0 + 100 + 2000 * (k % 5), 300.0 + 50 + 3000 * (k / 5)));
  }
  // The eleventh card starts page two at the origin.
  EXPECT_EQ(At(*cards[10]), std::make_pair(400.0, 350.0));
  bool onPageTwo = false;
  for (const auto* op : pages[1]) onPageTwo = onPageTwo || op->text == "No. 240811";
  EXPECT_TRUE(onPageTwo);
}

TEST_F(Tres, TenCardsFillOnePageWithoutAnEmptySecondPage) {
  GridLayout(2000, 3000, 5, 2);
  WriteHistory("2408", 10);
  const auto& docs = Run("0000001000010");
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(print::Pages(docs[0].ops).size(), 1u);
  // The page break after the full page was made, and the document still has one page.
  int newPages = 0;
  for (const auto& op : docs[0].ops) newPages += op.kind == print::OpKind::NewPage;
  EXPECT_EQ(newPages, 1);
}

TEST_F(Tres, CardsPerRowAndRowsAreClamped) {
  struct Case {
    int perRow, rows;
    std::vector<std::pair<double, double>> at;   // cards 1..6
    size_t pages;
  };
  const std::vector<Case> cases = {
      // 7 per row gives 5: the sixth card opens row two.
      {7, 10, {{400, 350}, {2400, 350}, {4400, 350}, {6400, 350}, {8400, 350}, {400, 3350}}, 1},
      // 0 per row gives 1.
      {0, 10, {{400, 350}, {400, 3350}, {400, 6350}, {400, 9350}, {400, 12350}, {400, 15350}}, 1},
      // 0 rows gives 1: each row of two fills a page.
      {2, 0, {{400, 350}, {2400, 350}, {400, 350}, {2400, 350}, {400, 350}, {2400, 350}}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.perRow) + " x " + std::to_string(c.rows));
    TearDown();
    SetUp();
    GridLayout(2000, 3000, c.perRow, c.rows);
    WriteHistory("2408", 6);
    const auto& docs = Run("0000001000006");
    ASSERT_EQ(docs.size(), 1u);
    auto cards = Texts(docs[0].ops, "No. ");
    ASSERT_EQ(cards.size(), 6u);
    for (size_t k = 0; k < 6; ++k) EXPECT_EQ(At(*cards[k]), c.at[k]) << "card " << k + 1;
    EXPECT_EQ(print::Pages(docs[0].ops).size(), c.pages);
  }
}

TEST_F(Tres, PreviewStopsAfterOnePage) {
  GridLayout(2000, 3000, 2, 2);
  WriteHistory("2408", 9);
  tres form(tres::Build::Console);
  form.Load();
  EXPECT_FALSE(app_->Ended());
  form.Text2[43].SetText("1");
  form.Text2[44].SetText("9");
  form.Command1_Click(6);   // Preview
  EXPECT_EQ(form.PreviewShown, 1);
  EXPECT_EQ(CardsOf(form.Picture1.canvas.ops), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(print::Printer().documents.empty());
  EXPECT_TRUE(Texts(print::Printer().ops).empty());
  form.Command1_Click(4);   // END hides the preview first
  EXPECT_EQ(form.PreviewShown, 0);
  EXPECT_TRUE(form.Loaded());
}

TEST_F(Tres, ConsoleBuildEndsItsDocumentWithTheLastCard) {
  GridLayout(2000, 3000, 5, 2);
  WriteHistory("2408", 5);
  tres form(tres::Build::Console);
  form.Show();
  form.Label11_Click(7);   // quick range "4": records 2 to 5
  EXPECT_EQ(form.Text2[43].Text(), "2");
  EXPECT_EQ(form.Text2[44].Text(), "5");
  EXPECT_TRUE(form.Command1[7].Enabled());
  form.Command1_Click(7);   // Print
  const auto& docs = print::Printer().documents;
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(CardsOf(docs[0].ops), (std::vector<int>{2, 3, 4, 5}));
  EXPECT_EQ(form.PreviewShown, 0);
  EXPECT_FALSE(app_->Ended());   // the console goes on
}

// ---------------------------------------------------------------------------------------
// Card drawing

TEST_F(Tres, AmountsAlignOnTheirPoint) {
  const std::vector<std::pair<double, std::string>> cases = {
      {1.5, "   1.5    "}, {12.345, "  12.345  "}, {250, " 250.0    "},
      {0, "   0.0    "},  {1234.5678, "1234.5678 "}, {0.00005, "   0.0001 "},
  };
  for (const auto& [v, want] : cases) EXPECT_EQ(cardprint::AlignAmount(v), want) << v;
}

TEST_F(Tres, CardItemsAndComponentLines) {
  // Items at distinct positions; component lines from Y 1000 in steps of 250.
  WriteLayout({{1, 200},  {2, 400},  {3, 1800}, {4, 400},  {5, 3400}, {6, 400},  {7, 200},
               {8, 700},  {9, 1800}, {10, 700}, {11, 3400}, {12, 700}, {13, 200}, {14, 900},
               {15, 200}, {16, 1000}, {17, 1500}, {18, 3000}, {19, 3300}, {20, 250},
               {21, 6000}, {22, 6000}, {23, 12}, {24, 1}, {25, 1}, {26, 100}, {27, 200},
               {40, 4000}, {41, 100}, {42, 2300}});
  WriteCaption(876, "配方碼");
  WriteHistory("2408", 7, {{1, "RED-1", "0001.50000", 1.5f, 0, 0, "%", "D", 3},
                           {4, "BLUE-2", "0012.34500", 12.0f, 0, 0, "g/l", "A", 4},
                           {9, "YEL-3", "0250.00000", 250.0f, 0, 0, "%", "D", 5},
                           {11, "", "0003.00000", 3.0f}});   // no code: not printed
  const auto& docs = Run("1000007");
  ASSERT_EQ(docs.size(), 1u);
  const auto& ops = docs[0].ops;
  auto find = [&](const std::string& t) -> const print::Op* {
    for (const auto* op : Texts(ops))
      if (op->text == t) return op;
    return nullptr;
  };
  struct Item {
    std::string text;
    double x, y;
  };
  const std::vector<Item> items = {
      {"No. 24087", 300 + 4000, 300 + 100},
      {"配方碼", 400, 500},
      {"JOB-7", 500, 700},
      {"COTTON", 2100, 700},
      {"LEE", 3700, 700},
      {"010", 500, 1000},
      {"05.00", 2100, 1000},
      {"0050.00", 3700, 1000},
      {"2024\\08\\03 07:05", 500, 1200},
      {"RED-1", 500, 1300},
      {"   1.5    ", 1800, 1300},
      {"   1.5    ", 2600, 1300},
      {"%", 3300, 1300},
      {"D", 3600, 1300},
      {"BLUE-2", 500, 1550},
      {"  12.345  ", 1800, 1550},
      {"  12.0    ", 2600, 1550},
      {"g/l", 3300, 1550},
      {"A", 3600, 1550},
      {"YEL-3", 500, 1800},
      {" 250.0    ", 1800, 1800},
      {" 250.0    ", 2600, 1800},
      {"%", 3300, 1800},
      {"D", 3600, 1800},
  };
  // Every item is drawn once, in this order, where the layout puts it. Titles without a
  // position (values 28 to 39 are 0), the cup column (no X) and the line without a code are
  // left out.
  auto drawn = Texts(ops);
  ASSERT_EQ(drawn.size(), items.size());
  for (size_t k = 0; k < items.size(); ++k) {
    SCOPED_TRACE(items[k].text);
    EXPECT_EQ(drawn[k]->text, items[k].text);
    EXPECT_EQ(At(*drawn[k]), std::make_pair(items[k].x, items[k].y));
    EXPECT_EQ(drawn[k]->state.fontSize, 12);
    EXPECT_EQ(drawn[k]->color, print::Color::Palette(0));
  }
  EXPECT_EQ(find("   3.0    "), nullptr);
}

TEST_F(Tres, FontSizeIsClampedAndLineStartZeroStillUsesItsLine) {
  for (auto [size, want] : {std::pair{4, 6}, std::pair{40, 36}, std::pair{0, 6}}) {
    SCOPED_TRACE(size);
    TearDown();
    SetUp();
    WriteLayout({{15, 200}, {16, 0}, {20, 250}, {23, size}, {40, 100}, {41, 50}});
    WriteHistory("2408", 1, {{1, "A1", "0001.00000", 1.0f}, {2, "A2", "0002.00000", 2.0f},
                             {3, "A3", "0003.00000", 3.0f}});
    const auto& docs = Run("1000001");
    ASSERT_EQ(docs.size(), 1u);
    auto lines = Texts(docs[0].ops, "A");
    ASSERT_EQ(lines.size(), 2u);   // line 1 stands at Y 0 and is not drawn
    EXPECT_EQ(lines[0]->text, "A2");
    EXPECT_EQ(At(*lines[0]).second, 300 + 250);
    EXPECT_EQ(At(*lines[1]).second, 300 + 500);
    EXPECT_EQ(lines[0]->state.fontSize, want);
  }
}

// A job given up before anything was weighed: its card has no lines, but names the job and
// its time, as every card does.
TEST_F(Tres, RecordWithoutAmountsPrintsItsJobWithoutLines) {
  WriteCaption(876, "配方碼");
  WriteLayout({{1, 200}, {2, 400}, {13, 200}, {14, 900}, {15, 200}, {16, 1000}, {20, 250}, {26, 100}, {27, 200},
               {40, 4000}, {41, 100}});
  WriteHistory("2408", 1, {{1, "RED-1", "0000.00000", 1.0f}});
  const auto& docs = Run("1000001");
  ASSERT_EQ(docs.size(), 1u);
  std::vector<std::string> texts;
  for (const auto* op : Texts(docs[0].ops)) texts.push_back(op->text);
  EXPECT_EQ(texts, (std::vector<std::string>{"No. 24081", "配方碼", "JOB-1", "2024\\08\\03 07:05"}));
}

// The records of a print run or a list page read at once are each what its own read gives:
// the history, amounts and weights of its number, zeros past the end of a shorter companion,
// nothing past the last whole history record (a record cut short by a killed writer is none).
TEST_F(Tres, RecordsReadAtOnceAreWhatEachReadGives) {
  WriteHistory("2408", 12);
  files::RecordFile b(cardprint::plsdat::HistoryPath("b", "2408"), 60), c(cardprint::plsdat::HistoryPath("c", "2408"), 60);
  for (int r = 1; r <= 12; ++r) {
    records::DispenseHistoryAmountsRecord am;
    records::DispenseHistoryWeightsRecord w;
    am.SetOrderedAmount(1, static_cast<float>(r) / 4);
    w.SetTarget(1, static_cast<int16_t>(100 + r));
    w.SetWeighed(3, static_cast<int16_t>(200 + r));
    ASSERT_TRUE(b.Write(r, am.data()));
    ASSERT_TRUE(c.Write(r, w.data()));
  }
  fs::resize_file(b.path(), 7 * 60);
  fs::resize_file(c.path(), 9 * 60 + 20);
  {
    std::ofstream a(files::Map(cardprint::plsdat::HistoryPath("A", "2408")), std::ios::app | std::ios::binary);
    a << std::string(100, 'x');
  }
  struct Case {
    int32_t first, last;
    int32_t count;  // records the run holds
  };
  for (const Case k : {Case{1, 12, 12}, Case{5, 20, 8}, Case{11, 11, 1}, Case{13, 20, 0}}) {
    SCOPED_TRACE(std::to_string(k.first) + ".." + std::to_string(k.last));
    cardprint::plsdat::HistoryRun run;
    EXPECT_EQ(cardprint::plsdat::ReadHistoryRun("2408", k.first, k.last, run), k.count > 0);
    ASSERT_EQ(run.count, k.count);
    for (int32_t r = k.first; r < k.first + k.count; ++r) {
      ASSERT_TRUE(run.Holds("2408", r));
      int32_t rec = r;
      cardprint::plsdat::DispenseHistoryFile(1, rec, "2408");
      ASSERT_EQ(rec, r);
      const auto& g = cardprint::plsdat::G();
      const size_t i = static_cast<size_t>(r - run.first);
      EXPECT_EQ(run.history[i].bytes, g.History.bytes) << r;
      EXPECT_EQ(run.amounts[i].bytes, g.Amounts.bytes) << r;
      EXPECT_EQ(run.weights[i].bytes, g.Weights.bytes) << r;
    }
    EXPECT_FALSE(run.Holds("2408", k.first + k.count));
    EXPECT_FALSE(run.Holds("2407", k.first));
  }
  // A companion that is not there: nothing is read at once (the reads one by one make it).
  ASSERT_TRUE(c.Delete());
  cardprint::plsdat::HistoryRun run;
  EXPECT_FALSE(cardprint::plsdat::ReadHistoryRun("2408", 1, 12, run));
  EXPECT_EQ(run.count, 0);
}

// ---------------------------------------------------------------------------------------
// Record display and screen

TEST_F(Tres, ToleranceColours) {
  struct Case {
    std::string actual;
    float requested;
    int16_t target, weighed;
    int colour;
  };
  const std::vector<Case> cases = {
      {"0001.05000", 1.0f, 100, 97, 12},   // 5 % and 0.03 g off
      {"0001.05000", 1.0f, 100, 99, 14},   // 5 % but 0.01 g off
      {"0001.05000", 1.0f, 100, 98, 14},   // 0.02 g is within
      {"0001.01000", 1.0f, 100, 90, 7},    // 1 % off
      {"0001.01000", 0.0f, 100, 90, 0},    // nothing requested: no colour
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.actual + " / " + std::to_string(c.requested) + " weighed " + std::to_string(c.weighed));
    TearDown();
    SetUp();
    WriteHistory("2408", 1, {{1, "X", c.actual, c.requested, c.target, c.weighed}});
    tres form(tres::Build::Console);
    form.Load();
    int16_t worst = 0;
    form.PRINTS2(1, worst);
    EXPECT_EQ(form.Label4[0].ForeColor(), print::Color::Palette(c.colour));
    EXPECT_EQ(worst, c.colour == 0 ? 7 : c.colour);
  }
}

TEST_F(Tres, ListPagingAndWeightsView) {
  WriteHistory("2408", 130, {{2, "W", "0001.25000", 1.2f, 120, 125}});
  tres form(tres::Build::Console);
  form.Load();
  EXPECT_EQ(form.HistoryName, "2408");
  EXPECT_EQ(form.Label1[46].Caption(), "2408");
  EXPECT_EQ(form.Label14[7].Caption(), "130");
  auto top = [&] { return std::make_pair(form.Label7[0].Caption(), form.Label7[59].Caption()); };
  EXPECT_EQ(top(), std::make_pair(std::string("130"), std::string("71")));
  EXPECT_EQ(form.Label8[0].Caption(), "JOB-130");
  form.Command1_Click(1);
  EXPECT_EQ(top(), std::make_pair(std::string("70"), std::string("11")));
  form.Command1_Click(1);
  EXPECT_EQ(top(), std::make_pair(std::string("60"), std::string("1")));
  form.Command1_Click(0);
  EXPECT_EQ(top(), std::make_pair(std::string("120"), std::string("61")));
  form.Command1_Click(0);
  EXPECT_EQ(top(), std::make_pair(std::string("130"), std::string("71")));
  // The newest record of the page is shown; the weights view shows its weights.
  EXPECT_EQ(form.ShownRecord, 130);
  EXPECT_EQ(form.Label4[1].Caption(), "1.25");
  EXPECT_EQ(form.Label9[1].Caption(), "1.2");
  form.Label1_Click(50);
  EXPECT_EQ(form.Label4[1].Caption(), "1.25");
  EXPECT_EQ(form.Label9[1].Caption(), "1.20");
  EXPECT_EQ(form.Label5[1].Caption(), "0.05");
}

TEST_F(Tres, SearchFindsWholeJobCodesNewestFirst) {
  WriteHistory("2408", 12);
  tres form(tres::Build::Console);
  form.Load();
  form.Text3.SetText("JOB-1");
  form.Command1_Click(2);
  EXPECT_EQ(form.Label15[0].Caption(), "1");   // "JOB-10" to "JOB-12" do not match
  EXPECT_EQ(form.Label15[1].Caption(), "");
}

TEST_F(Tres, LayoutSaveRoundsAndKeepsHiddenValues) {
  WriteLayout({{1, 11}, {44, 444}, {50, -5}}, 3);
  tres form(tres::Build::Console);
  form.Show();
  form.Label10_Click(2);
  EXPECT_EQ(form.Text2[0].Text(), "11");
  form.Text2[1].SetText("12.5");
  form.Text2[2].SetText("13.5");
  form.Command1_Click(8);
  EXPECT_FALSE(form.Command1[8].Enabled());
  records::PrintLayoutRecord l;
  ASSERT_TRUE(files::RecordFile("c:\\veskexe\\data\\tres.dat", 100).Read(3, l.data()));
  EXPECT_EQ(l.Value(1), 11);
  EXPECT_EQ(l.Value(2), 12);
  EXPECT_EQ(l.Value(3), 14);
  EXPECT_EQ(l.Value(44), 444);
  EXPECT_EQ(l.Value(50), -5);
}

TEST_F(Tres, LayoutBoxEditing) {
  WriteLayout({{1, 250}});
  tres form(tres::Build::Console);
  form.Show();
  // Leaving a box without typing keeps its value.
  form.Text2[0].SetFocus();
  EXPECT_EQ(form.Text2[0].Text(), "");
  form.Text2[1].SetFocus();
  EXPECT_EQ(form.Text2[0].Text(), "250");
  // Typed 0 shows an empty box; Enter moves on; up arrow goes back.
  form.Text2[1].Type("0");
  form.Text2[1].PressKey(forms::vbKeyReturn);
  EXPECT_TRUE(form.Text2[2].HasFocus());
  EXPECT_EQ(form.Text2[1].Text(), "");
  form.Text2[2].PressKey(forms::vbKeyUp);
  EXPECT_TRUE(form.Text2[1].HasFocus());
  // Enter in the last-record box enables Preview and Print and goes to Preview.
  form.Text2[44].SetFocus();
  form.Text2[44].Type("3");
  form.Text2[44].PressKey(forms::vbKeyReturn);
  EXPECT_TRUE(form.Command1[6].Enabled());
  EXPECT_TRUE(form.Command1[7].Enabled());
  EXPECT_TRUE(form.Command1[6].HasFocus());
}

// ---------------------------------------------------------------------------------------
// The program on a prepared data root

TEST_F(Tres, ProgramPrintsTheConsolesOneRecordListOnAPreparedRoot) {
  const char* source = std::getenv("DYELAB_SOURCE");
  const char* bin = std::getenv("DYELAB_BIN");
  if (!source || !bin) GTEST_SKIP() << "run through ctest";
  app_.reset();   // the program reads the real date
  prepare::Result prepared;
  ASSERT_TRUE(prepare::Prepare(root_, fs::path(source) / "catalog", prepared));
  std::time_t t = std::time(nullptr);
  std::tm now{};
  localtime_r(&t, &now);
  std::string yymm = text::Format((now.tm_year + 1900) % 100, "00") + text::Format(now.tm_mon + 1, "00");
  WriteHistory(yymm, 3);
  GridLayout(2000, 3000, 5, 2);
  WriteLayout({{40, 100}, {41, 50}, {26, 100}, {27, 300}, {21, 2000}, {22, 3000}, {24, 5}, {25, 2}});

  // The card's field titles come from the catalogue the data root was prepared with.
  {
    forms::HeadlessApp app;
    text::ResetClock();
    tres form;
    form.CommandLine = "1000002";
    form.Load();
    ASSERT_EQ(print::Printer().documents.size(), 1u);
    EXPECT_EQ(CardsOf(print::Printer().documents[0].ops).size(), 0u);   // card numbers carry yymm
    EXPECT_EQ(Texts(print::Printer().documents[0].ops, "No. " + yymm + "2").size(), 1u);
    EXPECT_EQ(Texts(print::Printer().documents[0].ops, "配方碼").size(), 1u);
    EXPECT_EQ(form.Caption(), "計量配方列印");
  }
  fs::remove_all(root_ / "print");

  // The program itself, as the console starts it.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("DYELAB_ROOT", root_.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string exe = std::string(bin) + "/tresb";
    execl(exe.c_str(), exe.c_str(), "1000003", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  int pdfs = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(root_ / "print", ec)) pdfs += e.path().extension() == ".pdf";
  EXPECT_EQ(pdfs, 1);
}

// The program's batch print reaches a print queue as well as its PDF file.
TEST_F(Tres, ProgramBatchPrintReachesTheNamedPrintQueue) {
  const char* source = std::getenv("DYELAB_SOURCE");
  const char* bin = std::getenv("DYELAB_BIN");
  if (!source || !bin) GTEST_SKIP() << "run through ctest";
  std::string why = printserver::PrintServer::Unavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  printserver::PrintServer server;
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  app_.reset();
  prepare::Result prepared;
  ASSERT_TRUE(prepare::Prepare(root_, fs::path(source) / "catalog", prepared));
  std::time_t t = std::time(nullptr);
  std::tm now{};
  localtime_r(&t, &now);
  std::string yymm = text::Format((now.tm_year + 1900) % 100, "00") + text::Format(now.tm_mon + 1, "00");
  WriteHistory(yymm, 12);
  // Card number, the job code with its title, on a grid of two cards by five.
  WriteLayout({{40, 100}, {41, 50}, {26, 100}, {27, 300}, {1, 1300}, {2, 300}, {21, 5000}, {22, 3000},
               {24, 2}, {25, 5}});
  ASSERT_TRUE(files::ReplaceAtomic(root_ / "config" / "printer.txt", server.Queue() + "\n"));

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("DYELAB_ROOT", root_.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string exe = std::string(bin) + "/tresb";
    execl(exe.c_str(), exe.c_str(), "0000001000012", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // Twelve cards, ten to a page: two pages, in the kept PDF and out of the queue alike.
  std::vector<fs::path> kept;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(root_ / "print", ec))
    if (e.path().extension() == ".pdf") kept.push_back(e.path());
  ASSERT_EQ(kept.size(), 1u);
  auto out = server.WaitForOutputs(1, 20);
  ASSERT_EQ(out.size(), 1u) << "the queue produced no PDF";
  EXPECT_EQ(printserver::PdfPages(out[0]), printserver::PdfPages(kept[0]));
  EXPECT_EQ(printserver::PdfPages(out[0]), 2);
  std::string text = printserver::PdfText(out[0]);
  for (int r = 1; r <= 12; ++r) {
    std::string code = "JOB-" + std::to_string(r) + "\n";
    EXPECT_NE(text.find(code), std::string::npos) << code << text;
  }
}

}  // namespace

namespace {

// Cards that cannot be written (the folder for them cannot be made, as on a full disk) are
// said in words, noted for the console, and the run ends with an error code instead of 0.
TEST_F(Tres, CardsThatCannotBeWrittenAreToldAndNoted) {
  GridLayout(2000, 3000, 5, 10);
  WriteHistory("2408", 3);
  files::MkDir("c:\\veskexe\\dat");
  { std::ofstream(root_ / "print") << "in the way"; }
  tres form;
  form.RetrySeconds = 0;
  form.CommandLine = "0000001000003";
  form.Load();
  ASSERT_TRUE(app_->Ended());
  EXPECT_EQ(app_->ExitCode(), 2);
  ASSERT_FALSE(app_->messages().empty());
  const std::string said = app_->messages().back().prompt;
  EXPECT_NE(said.find("not written"), std::string::npos) << said;
  EXPECT_NE(said.find("2408"), std::string::npos) << said;
  std::string note;
  ASSERT_TRUE(files::ReadAll(tres::kMissingCardsFile, note));
  EXPECT_EQ(note.rfind("2408\t0000001000003\t", 0), 0u) << note;
}

}  // namespace
