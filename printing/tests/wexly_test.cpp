// The history browser: its history set and files, the price, the prefix search, the selection,
// the watched file and the printing of the selection with prices.
#include <gtest/gtest.h>

#include "common/numberedsettings.h"
#include "printing/tests/printing_fixture.h"
#include "printing/wexly/W901.h"
#include "printing/wexly/tres.h"
#include "tools/prepare/prepare.h"

namespace {

namespace fs = std::filesystem;
using printingtest::HistoryOf;
using printingtest::Line;
using printingtest::Texts;

class Wexly : public printingtest::Root {
 protected:
  void SetUp() override {
    Root::SetUp();
    W901::Reset();
  }
  // Appends records to the browser's August 2024 set: A in DATM, amounts and weights in the
  // console's companions in ROROZA2 (the weights as 16-bit hundredths).
  void Append(const records::DispenseHistoryRecord& h, int16_t weighed = 0) {
    files::RecordFile a(W901::HistoryPath("A", "2408"), 640), b(W901::HistoryPath("b", "2408"), 60),
        c(W901::HistoryPath("c", "2408"), 60);
    long n = a.Count();
    records::DispenseHistoryAmountsRecord am;
    records::DispenseHistoryWeightsRecord w;
    for (int l = 1; l <= 15; ++l) w.SetWeighed(l, weighed);
    ASSERT_TRUE(a.Write(n + 1, h.data()));
    ASSERT_TRUE(b.Write(n + 1, am.data()));
    ASSERT_TRUE(c.Write(n + 1, w.data()));
  }
  void Jobs(const std::vector<std::string>& codes) {
    for (const auto& c : codes) Append(HistoryOf(c, {{"C1", 1.0}}));
  }
  static void PutBytes(const std::string& win, const std::string& bytes) {
    ASSERT_TRUE(files::ReplaceAtomic(win, bytes));
  }
  static std::string GetBytes(const std::string& win) {
    std::string bytes;
    EXPECT_TRUE(files::ReadAll(win, bytes)) << win;
    return bytes;
  }
  // The window after its start-up.
  std::unique_ptr<wexly::tres> Open() {
    auto w = std::make_unique<wexly::tres>();
    w->Show();
    return w;
  }
  std::vector<std::string> Hits(wexly::tres& w) {
    std::vector<std::string> v;
    for (int i = 0; i < 40; ++i)
      if (!w.Label15[i].Caption().empty()) v.push_back(text::Trim(w.Label15[i].Caption()));
    return v;
  }
};

TEST_F(Wexly, PriceFromTheDyeMaster) {
  Master(1, "LR-101", "D", "%", "800");
  Master(2, "AS-201", "A", "g/l", "30");
  Master(3, "ABCDEFGHIJKL", "D", "%", "100");
  Master(4, "NOPRICE", "D", "%", "");
  struct Case {
    std::vector<Line> lines;
    std::string price;
  };
  const std::vector<Case> cases = {
      {{{"LR-101", 0.5}, {"AS-201", 40, "g/l", "A"}}, "5.20"},   // 0.5/100*800 + 40/1000*30
      {{{"lr-101", 0.5}}, "4.00"},                                // lower-cased compare
      {{{"ZZ-999", 3}, {"LR-101", 0.25}}, "2.00"},                // unknown code adds nothing
      {{{"ABCDEFGHIJKLMN", 2}}, "2.00"},                          // priced by its first 12 characters
      {{{"NOPRICE", 5}}, "0.00"},
      {{}, "0.00"},                                               // no amount: price 0, no header
  };
  for (const auto& c : cases) Append(HistoryOf("JOB", c.lines));
  auto w = Open();
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    w->PRINTS2(static_cast<int32_t>(i + 1));
    EXPECT_EQ(w->Label1[13].Caption(), cases[i].price);
    EXPECT_EQ(w->Label4[0].ForeColor(), print::Color::Palette(15)) << "amounts in bright white before a record shows";
  }
  EXPECT_EQ(w->Label1[1].Caption(), "") << "a record without amounts leaves the header empty";
}

TEST_F(Wexly, PriceInTheWeightsViewUsesTheWeighedWeights) {
  Master(1, "LR-101", "D", "%", "800");
  Append(HistoryOf("JOB", {{"LR-101", 0.5}}), 150);   // weighed 1.50 g
  auto w = Open();
  w->PRINTS2(1);
  EXPECT_EQ(w->Label1[13].Caption(), "4.00");
  w->Label1[50].Click();   // the weights view
  EXPECT_EQ(w->Label4[0].Caption(), "1.50");
  EXPECT_EQ(w->Label1[13].Caption(), "12.00");
}

TEST_F(Wexly, DyeMasterLookupComparesTheWholeCodeField) {
  Master(1, "OTHER", "D", "%", "1");
  Master(2, "abc", "D", "%", "1");
  Master(201, "LATE", "D", "%", "1");
  auto find = [](const std::string& key) {
    int16_t mode = 6, record = -1;
    int32_t value = 0;
    EXPECT_TRUE(W901::DyeMasterLookup(mode, record, key, value));
    return record;
  };
  EXPECT_EQ(find("ABC         "), 2);
  EXPECT_EQ(find("abc"), 0);
  EXPECT_EQ(find("LATE        "), 0) << "records beyond 200 are not searched";
}

TEST_F(Wexly, PrefixSearch) {
  Jobs({"AB12-1", "XAB", "AB-3", "ab-7"});
  auto w = Open();
  struct Case {
    std::string key;
    std::vector<std::string> hits;
  };
  for (const Case& c : std::vector<Case>{{"AB", {"3", "1"}}, {"ab", {"4"}}, {"AB12", {"1"}}, {"Q", {}}}) {
    w->Text3.SetText(c.key);
    w->Command1[2].Click();
    EXPECT_EQ(Hits(*w), c.hits) << c.key;
  }
}

TEST_F(Wexly, EmptySearchListsTheFortyNewest) {
  std::vector<std::string> codes;
  for (int i = 1; i <= 45; ++i) codes.push_back("J" + std::to_string(i));
  Jobs(codes);
  auto w = Open();
  w->Text3.SetText("");
  w->Command1[2].Click();
  auto hits = Hits(*w);
  ASSERT_EQ(hits.size(), 40u);
  EXPECT_EQ(hits.front(), "45");
  EXPECT_EQ(hits.back(), "6");
}

TEST_F(Wexly, SelectionKeepsTheOrderAndClosesGaps) {
  std::vector<std::string> codes;
  for (int i = 1; i <= 20; ++i) codes.push_back("J" + std::to_string(i));
  Jobs(codes);
  auto w = Open();
  // The list shows 20 at row 0 down to 1 at row 19: record r stands in row 20 - r.
  auto row = [](int r) { return 20 - r; };
  for (int r : {17, 5, 9}) w->Label8[row(r)].Click();
  EXPECT_EQ(w->Label1[51].Caption(), "3");
  w->Label8[row(5)].Click();
  EXPECT_EQ(w->SelectedRecords[1], 17);
  EXPECT_EQ(w->SelectedRecords[2], 9);
  EXPECT_EQ(w->SelectedRecords[3], 0);
  EXPECT_EQ(w->Label1[51].Caption(), "2");
  EXPECT_EQ(w->Label8[row(17)].BackColor(), print::Color::Palette(9));
  EXPECT_EQ(w->Label8[row(5)].BackColor(), print::Color::Palette(0));
  EXPECT_TRUE(w->Command1[7].Enabled());
  w->Label8[30].Click();   // an empty row changes nothing
  EXPECT_EQ(w->Label1[51].Caption(), "2");
  // A month change empties the selection and disables printing.
  w->Label13[6].Click();
  EXPECT_EQ(w->Label1[51].Caption(), "0");
  EXPECT_EQ(w->SelectedRecords[1], 0);
  EXPECT_FALSE(w->Command1[7].Enabled());
}

TEST_F(Wexly, SelectionRefusesTheHundredAndFirst) {
  std::vector<std::string> codes;
  for (int i = 1; i <= 60; ++i) codes.push_back("J" + std::to_string(i));
  Jobs(codes);
  auto w = Open();
  for (int r = 1; r <= 100; ++r) w->SelectedRecords[r] = 1000 + r;
  w->Label1[51].SetCaption("100");
  w->Label8[0].Click();
  EXPECT_EQ(w->Label1[51].Caption(), "100");
  EXPECT_EQ(w->SelectedRecords[100], 1100);
}

TEST_F(Wexly, PrintsTheSelectionInOrderWithPrices) {
  Master(1, "LR-101", "D", "%", "800");
  std::vector<std::string> codes;
  for (int i = 1; i <= 30; ++i) Append(HistoryOf("J" + std::to_string(i), {{"LR-101", i / 100.0}}));
  files::RecordFile f("c:\\veskexe\\data\\tres.dat", 100);
  records::PrintLayoutRecord l;
  for (auto [k, v] : std::vector<std::pair<int, int>>{{5, 700}, {6, 300}, {40, 100}, {41, 50}, {21, 3000},
                                                      {22, 3000}, {24, 2}, {25, 5}})
    l.SetValue(k, static_cast<int16_t>(v));
  ASSERT_TRUE(f.Write(1, l.data()));
  auto w = Open();
  for (int r : {30, 12, 25}) w->Label8[30 - r].Click();
  w->Text2[43].SetText("1");
  w->Text2[44].SetText("10");
  w->Command1[7].Click();
  EXPECT_TRUE(app_->Ended()) << "the browser ends after a print run";
  ASSERT_FALSE(print::Printer().documents.empty());
  const auto& ops = print::Printer().documents.back().ops;
  std::vector<std::string> cards;
  for (const auto* op : Texts(ops, "No. ")) cards.push_back(op->text);
  EXPECT_EQ(cards, (std::vector<std::string>{"No. 240830", "No. 240812", "No. 240825"}));
  auto prices = Texts(ops, "Price: ");
  ASSERT_EQ(prices.size(), 3u);
  EXPECT_EQ(prices[0]->text, "Price: 2.40");   // 0.30 % of 800
  EXPECT_EQ(prices[1]->text, "Price: 0.96");
  EXPECT_EQ(prices[0]->x1, 1200);
  EXPECT_EQ(prices[0]->y1, 300);
}

// The selection prints whatever the range boxes hold, also when they are empty.
TEST_F(Wexly, PrintsTheSelectionWithEmptyRangeBoxes) {
  Master(1, "LR-101", "D", "%", "800");
  for (int i = 1; i <= 5; ++i) Append(HistoryOf("J" + std::to_string(i), {{"LR-101", i / 100.0}}));
  files::RecordFile f("c:\\veskexe\\data\\tres.dat", 100);
  records::PrintLayoutRecord l;
  for (auto [k, v] : std::vector<std::pair<int, int>>{{40, 100}, {41, 50}, {21, 3000}, {22, 3000}, {24, 2}, {25, 5}})
    l.SetValue(k, static_cast<int16_t>(v));
  ASSERT_TRUE(f.Write(1, l.data()));
  auto w = Open();
  w->Label8[5 - 4].Click();   // record 4
  ASSERT_EQ(w->Label1[51].Caption(), "1");
  ASSERT_TRUE(w->Command1[7].Enabled());
  w->Text2[43].SetText("");
  w->Text2[44].SetText("");
  w->Command1[7].Click();
  ASSERT_FALSE(print::Printer().documents.empty()) << "the selection was not printed";
  std::vector<std::string> cards;
  for (const auto* op : Texts(print::Printer().documents.back().ops, "No. ")) cards.push_back(op->text);
  EXPECT_EQ(cards, (std::vector<std::string>{"No. 24084"}));
}

TEST_F(Wexly, PriceItemNeedsTheTechnicianY) {
  Append(HistoryOf("J1", {{"C1", 1}}));
  files::RecordFile f("c:\\veskexe\\data\\tres.dat", 100);
  records::PrintLayoutRecord l;
  l.SetValue(5, 700);   // technician X, Y 0
  ASSERT_TRUE(f.Write(1, l.data()));
  auto w = Open();
  w->Label11[9].Click();   // the newest record
  w->Command1[6].Click();
  EXPECT_TRUE(Texts(w->Picture1.canvas.ops, "Price: ").empty());
}

TEST_F(Wexly, HistorySetFilesAndTheWeightsLayouts) {
  // Counting a month creates its three files empty.
  int16_t mode = 0;
  int32_t record = 5;
  W901::HistorySetFile(mode, record, "2407");
  EXPECT_EQ(record, 0);
  for (const char* l : {"A", "b", "c"}) EXPECT_EQ(Size(W901::HistoryPath(l, "2407")), 0) << l;
  // Appending to a new set writes the weights in the console's 60-byte hundredths, stamped
  // with the clock, and reads them back as the browser's Singles.
  auto& g = W901::G();
  g.History = HistoryOf("NEW", {{"C1", 1}});
  g.Weights.SetWeighed(1, 250);
  mode = 2;
  record = 0;
  W901::HistorySetFile(mode, record, "2407");
  EXPECT_EQ(record, 1);
  EXPECT_EQ(Size(W901::HistoryPath("c", "2407")), 60);
  EXPECT_EQ(g.History.Year() + g.History.Month() + g.History.Day(), "20240815");
  g.Weights = {};
  mode = 1;
  record = 1;
  W901::HistorySetFile(mode, record, "2407");
  EXPECT_FLOAT_EQ(g.Weights.Weighed(1), 250);
  // Reading record 0 fails; reading count + 1 keeps the buffers.
  record = 0;
  W901::HistorySetFile(mode, record, "2407");
  EXPECT_EQ(record, W901::kFailed);
  record = 2;
  W901::HistorySetFile(mode, record, "2407");
  EXPECT_EQ(text::Trim(g.History.JobCode()), "NEW");
}

// The companions of a month are the console's files: what the console wrote there stays byte
// for byte whatever the browser appends, whichever of the two has more records.
TEST_F(Wexly, TestRecordsLeaveTheConsolesHistoryAlone) {
  struct Case {
    int browserRecords, consoleRecords;
    long amountsAt, weightsAt;   // where the appended record's companions land
    long long shortTail;         // bytes of a torn console record at the end of both files
  };
  const std::vector<Case> cases = {
      {0, 3, 4, 4, 0},   // console ahead: appended after its records
      {5, 3, 6, 6, 0},   // browser ahead: paired with its own A record
      {2, 2, 3, 3, 0},
      {1, 2, 4, 4, 10},  // a torn record counts as taken (completed with zeros)
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(k);
    const std::string name = "23" + text::Format(static_cast<int>(k + 1), "00");
    files::RecordFile a(W901::HistoryPath("A", name), 640);
    for (int r = 1; r <= c.browserRecords; ++r) ASSERT_TRUE(a.Write(r, HistoryOf("OWN", {{"C1", 1}}).data()));
    std::string consoleB, consoleC;
    for (int r = 1; r <= c.consoleRecords; ++r) {
      records::DispenseHistoryAmountsRecord am;
      am.SetOrderedAmount(1, static_cast<float>(r));
      records::DispenseHistoryWeightsRecord w;
      w.SetWeighed(1, static_cast<int16_t>(100 * r));
      consoleB += std::string(reinterpret_cast<const char*>(am.data()), 60);
      consoleC += std::string(reinterpret_cast<const char*>(w.data()), 60);
    }
    consoleB += std::string(static_cast<size_t>(c.shortTail), 'b');
    consoleC += std::string(static_cast<size_t>(c.shortTail), 'c');
    PutBytes(W901::HistoryPath("b", name), consoleB);
    PutBytes(W901::HistoryPath("c", name), consoleC);

    auto& g = W901::G();
    g.History = HistoryOf("TEST", {{"C1", 1}});
    g.Amounts.SetOrderedAmount(1, 7);
    g.Weights.SetWeighed(1, 444);
    int16_t mode = 2;
    int32_t record = 0;
    W901::HistorySetFile(mode, record, name);
    EXPECT_EQ(record, c.browserRecords + 1);

    const std::string b = GetBytes(W901::HistoryPath("b", name)), cc = GetBytes(W901::HistoryPath("c", name));
    EXPECT_EQ(b.substr(0, consoleB.size()), consoleB);
    EXPECT_EQ(cc.substr(0, consoleC.size()), consoleC);
    EXPECT_EQ(static_cast<long long>(b.size()), 60LL * c.amountsAt);
    EXPECT_EQ(static_cast<long long>(cc.size()), 60LL * c.weightsAt);
    records::DispenseHistoryAmountsRecord am;
    records::DispenseHistoryWeightsRecord w;
    ASSERT_TRUE(files::RecordFile(W901::HistoryPath("b", name), 60).Read(c.amountsAt, am.data()));
    ASSERT_TRUE(files::RecordFile(W901::HistoryPath("c", name), 60).Read(c.weightsAt, w.data()));
    EXPECT_FLOAT_EQ(am.OrderedAmount(1), 7);
    EXPECT_EQ(w.Weighed(1), 444);

    // Record n of the set reads back what was written for it, wherever its companions went;
    // the records before it keep reading theirs at their own numbers.
    g = W901::State{};
    mode = 1;
    W901::HistorySetFile(mode, record, name);
    ASSERT_EQ(record, c.browserRecords + 1);
    EXPECT_EQ(text::Trim(g.History.JobCode()), "TEST");
    EXPECT_FLOAT_EQ(g.Amounts.OrderedAmount(1), 7);
    EXPECT_FLOAT_EQ(g.Weights.Weighed(1), 444);
    if (c.browserRecords >= 1 && c.consoleRecords >= 1) {
      record = 1;
      W901::HistorySetFile(mode, record, name);
      EXPECT_FLOAT_EQ(g.Amounts.OrderedAmount(1), 1);
    }
  }
}

TEST_F(Wexly, KillDeletesTheSetButKeepsTheSharedAmounts) {
  Jobs({"J1", "J2"});
  const std::string amounts = GetBytes(W901::HistoryPath("b", "2408"));
  ASSERT_EQ(amounts.size(), 120u);
  auto w = Open();
  w->Command1[5].Click();
  // The list rebuild counts the month again, which leaves the A and c files empty; the amounts
  // file is the console's too and keeps its records.
  for (const char* l : {"A", "c"}) EXPECT_EQ(Size(W901::HistoryPath(l, "2408")), 0) << l;
  EXPECT_EQ(GetBytes(W901::HistoryPath("b", "2408")), amounts);
  // A later append puts its amounts after them.
  auto& g = W901::G();
  g.History = HistoryOf("NEXT", {{"C1", 1}});
  g.Amounts.SetOrderedAmount(1, 7);
  int16_t mode = 2;
  int32_t record = 0;
  W901::HistorySetFile(mode, record, "2408");
  EXPECT_EQ(record, 1);
  EXPECT_EQ(Size(W901::HistoryPath("b", "2408")), 180);
  EXPECT_EQ(GetBytes(W901::HistoryPath("b", "2408")).substr(0, 120), amounts);
  // Record 1 of the new set reads its own amounts, not the console's first.
  g.Amounts = {};
  mode = 1;
  W901::HistorySetFile(mode, record, "2408");
  EXPECT_FLOAT_EQ(g.Amounts.OrderedAmount(1), 7);
}

TEST_F(Wexly, NumberedSettingsStore) {
  using numberedsettings::Program;
  records::NumberedSettingRecord buf;
  auto call = [&](Program p, int16_t mode, int16_t record, int16_t file) {
    EXPECT_TRUE(numberedsettings::NumberedSettingFile(p, mode, record, file, buf));
    return record;
  };
  // A missing file 13 of the browser becomes two blank records; the server leaves file 80 empty.
  EXPECT_EQ(call(Program::Browser, 0, 0, 13), 2);
  EXPECT_EQ(Size("C:\\VESKEXE\\WEXLY\\QZ13.DAT"), 40);
  EXPECT_EQ(call(Program::QueueServer, 0, 0, 80), 0);
  EXPECT_EQ(Size("C:\\VESKEXE\\WEXLY\\QZ80.DAT"), 0);
  // Writing record 50 into it extends it to 50 records.
  buf.SetText20("111");
  call(Program::QueueServer, 2, 50, 80);
  EXPECT_EQ(Size("C:\\VESKEXE\\WEXLY\\QZ80.DAT"), 1000);
  buf = {};
  call(Program::QueueServer, 1, 50, 80);
  EXPECT_EQ(text::Trim(buf.Text20()), "111");
  // 30 bytes count 1 (the short record after it is a torn write); 10 bytes count 0 and are filled like an empty file.
  ASSERT_TRUE(files::ReplaceAtomic("C:\\VESKEXE\\WEXLY\\QZ15.DAT", std::string(30, 'x')));
  EXPECT_EQ(call(Program::Browser, 0, 0, 15), 1);
  ASSERT_TRUE(files::ReplaceAtomic("C:\\VESKEXE\\WEXLY\\QZ15.DAT", std::string(10, 'x')));
  EXPECT_EQ(call(Program::Browser, 0, 0, 15), 10);
  EXPECT_EQ(Size("C:\\VESKEXE\\WEXLY\\QZ15.DAT"), 200);
  // Mode 3 deletes even a file just filled.
  call(Program::Browser, 3, 0, 15);
  EXPECT_FALSE(Exists("C:\\VESKEXE\\WEXLY\\QZ15.DAT"));
  // A missing folder is a failure.
  fs::remove_all(files::Map("C:\\VESKEXE\\WEXLY"));
  int16_t mode = 0, record = 0, file = 13;
  EXPECT_FALSE(numberedsettings::NumberedSettingFile(Program::Browser, mode, record, file, buf));
}

TEST_F(Wexly, WatchedFile) {
  Jobs({"J1", "J2"});
  files::MkDir("c:\\hwexly");
  auto w = Open();
  EXPECT_EQ(w->Timer1.Interval(), wexly::tres::kWatchIntervalMs);
  struct Case {
    std::string folder, name;
    int colour;
    bool created;
  };
  const std::vector<Case> cases = {
      {"c:\\hwexly", "w1.dat", 9, true},
      {"c:\\nofolder", "w2.dat", 12, false},
      {"c:\\hwexly\\..\\..\\..", "w3.dat", 12, false},   // climbs out of the root
      {"..\\x", "w4.dat", 12, false},                    // relative to the working folder
      {"c:\\hwexly", "a:b.dat", 12, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder + "\\" + c.name);
    w->Text2[46].SetText(c.name);
    w->Text2[47].SetText(c.folder);
    app_->Advance(wexly::tres::kWatchIntervalMs + 1);
    EXPECT_EQ(w->Label1[52].BackColor(), print::Color::Palette(c.colour));
    EXPECT_EQ(w->Label1[53].BackColor(), print::Color::Palette(c.colour));
    if (c.created) {
      EXPECT_EQ(w->Label1[54].Caption(), "0");
    }
    EXPECT_EQ(Exists(c.folder + "\\" + c.name), c.created);
  }
  EXPECT_FALSE(fs::exists(fs::current_path() / "x" / "w4.dat"));
  // "save" copies the shown record once; the button stays disabled until the next display.
  w->Text2[46].SetText("w1.dat");
  w->Text2[47].SetText("c:\\hwexly");
  w->Label7[0].Click();
  EXPECT_TRUE(w->Command1[9].Enabled());
  w->Command1[9].Click();
  w->Command1[9].Click();
  app_->Advance(5);
  EXPECT_EQ(w->Label1[54].Caption(), "1");
  EXPECT_EQ(Size("c:\\hwexly\\w1.dat"), 640);
  // "DEL" deletes it; the next poll creates it empty again.
  w->Command1[10].Click();
  EXPECT_FALSE(Exists("c:\\hwexly\\w1.dat"));
}

// At rest the poll opens the watched file at the timer resolution of the desktop the program was
// made for (about 60 times a second), not at every millisecond; a record another program
// appends still shows at the next poll.
TEST_F(Wexly, WatchedFileIsOpenedAtTheClassicTimerResolution) {
  files::MkDir("c:\\hwexly");
  auto w = Open();
  w->Text2[46].SetText("w1.dat");
  w->Text2[47].SetText("c:\\hwexly");
  app_->Advance(100);
  EXPECT_EQ(w->Label1[54].Caption(), "0");
  const long before = w->WatchedFileOpens;
  app_->Advance(10000);
  const long opens = w->WatchedFileOpens - before;
  EXPECT_LE(opens, 10000 / 15);
  EXPECT_GE(opens, 10000 / 20);
  files::RecordFile("c:\\hwexly\\w1.dat", 640).Write(1, records::DispenseHistoryRecord{}.data());
  app_->Advance(wexly::tres::kWatchIntervalMs + 1);
  EXPECT_EQ(w->Label1[54].Caption(), "1");
}

TEST_F(Wexly, WatchedFileBoxesAreStoredCutToTwenty) {
  auto w = Open();
  w->Text2[46].SetFocus();
  w->Text2[46].Type("a-very-long-file-name-of-30.dat");
  w->Text2[47].SetFocus();   // leaving 46 stores it
  w->Text2[47].Type("c:\\hwexly");
  w->Text2[44].SetFocus();
  w.reset();
  auto again = Open();
  EXPECT_EQ(again->Text2[46].Text(), "a-very-long-file-nam");
  EXPECT_EQ(again->Text2[47].Text(), "c:\\hwexly");
}

TEST_F(Wexly, EnterMovesThroughTheWatchedFileBoxes) {
  auto w = Open();
  w->Text2[45].SetFocus();
  w->Text2[45].PressKey(forms::vbKeyReturn);
  EXPECT_TRUE(w->Text2[46].HasFocus());
  w->Text2[46].PressKey(forms::vbKeyReturn);
  EXPECT_TRUE(w->Text2[47].HasFocus());
  w->Text2[47].PressKey(forms::vbKeyReturn);
  EXPECT_TRUE(w->Text2[44].HasFocus());
}

}  // namespace

namespace {

// A fresh prepared root: the browser shows this month's sample history with prices and prints
// readable cards with them.
TEST_F(Wexly, PreparedRootBrowsesAndPrintsWithPrices) {
  const char* source = std::getenv("DYELAB_SOURCE");
  if (!source) GTEST_SKIP() << "run through ctest";
  prepare::Result prepared;
  ASSERT_TRUE(prepare::Prepare(root_, fs::path(source) / "catalog", prepared));
  auto w = Open();
  EXPECT_EQ(w->Label1[25].Caption(), "5");
  EXPECT_EQ(text::Trim(w->Label8[0].Caption()), "AB12-2");
  w->Label7[0].Click();
  EXPECT_NE(w->Label1[13].Caption(), "0.00");
  EXPECT_EQ(w->Label1[12].Caption(), "Price");
  app_->Advance(wexly::tres::kWatchIntervalMs + 1);
  EXPECT_EQ(w->Label1[52].BackColor(), print::Color::Palette(9)) << "the watched file lies inside the root";
  w->Label11[9].Click();   // the newest record
  w->Command1[7].Click();
  ASSERT_FALSE(print::Printer().documents.empty());
  const auto& doc = print::Printer().documents.back();
  EXPECT_TRUE(fs::exists(doc.pdf));
  EXPECT_EQ(Texts(doc.ops, "AB12-2").size(), 1u);
  EXPECT_EQ(Texts(doc.ops, "Price: " + w->Label1[13].Caption()).size(), 1u);
  EXPECT_EQ(Texts(doc.ops, "LR-101").size(), 1u);
}

}  // namespace
