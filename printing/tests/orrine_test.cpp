// The print-queue server: stock quantities of ticket lines, the ticket printing with its
// layout values, the queue files and the poll cycle with the stand-in producer.
#include <gtest/gtest.h>

#include "common/numberedsettings.h"
#include "printing/orrine/lista.h"
#include "printing/orrine/listb.h"
#include "printing/tests/printing_fixture.h"
#include "tools/ticketdrop/ticketdrop.h"

namespace {

namespace fs = std::filesystem;
using printingtest::HistoryOf;
using printingtest::Texts;

// Checks the ticket server from the single quantity up to the timed poll cycle. The helpers write
// settings, history pairs and requests where the server looks for them: layout and pairs as files,
// a direct request into the shared state listb::G(). A test then loads the layout, lets a lista
// form print, and reads back the print operations the printer recorded. The layout file has to be
// written before LoadTicketLayout, or before the form is shown, because later edits to it are not
// picked up by themselves. The Server tests drop queue files instead and move the app clock
// forward.
class Orrine : public printingtest::Root {
 protected:
  void SetUp() override {
    Root::SetUp();
    listb::Reset();
  }
  // Settings file 80 (the ticket layout) with the given records.
  void Layout(const std::vector<std::pair<int, std::string>>& values) {
    // Settings are addressed by record number, so a second call changes just the numbers it names.
    // AmountsBlockAndEmptyTickets relies on that to set record 41 on top of the placed layout.
    files::RecordFile f(numberedsettings::Path(80), 20);
    for (const auto& [n, v] : values) {
      records::NumberedSettingRecord r;
      r.SetText20(v);
      // A fatal assertion inside a helper leaves only the helper. After a failed write the test
      // body still runs on, with the layout partly written.
      ASSERT_TRUE(f.Write(n, r.data(), records::NumberedSettingRecord{}.data()));
    }
  }
  // Placed layout: job code at (1000, 500) size 12, lines from Y 1000 step 200 at X 100 / 2000.
  void PlacedLayout(const std::string& ticketsPerPage = "10", const std::string& pageStep = "0") {
    // Record 45 is the distance between tickets: the second job code lands at Y 500 + 3000 = 3500.
    // Records 42 and 48 are parameters because the page tests vary them.
    Layout({{1, "12"}, {2, "1000"}, {3, "500"}, {4, "0"}, {29, "200"}, {30, "10"}, {32, "1000"},
            {33, "100"}, {34, "2000"}, {35, "3000"}, {36, "3500"}, {42, ticketsPerPage}, {43, "1"},
            {45, "3000"}, {48, pageStep}});
  }
  // Pair "AB  " with `count` records, record r with job "J<r>" and one line.
  void Pair(const std::string& name, int count) {
    // A pair is two files that share record numbers, 640 bytes of history and 60 bytes of amounts.
    // The history says 2 and the amounts file 1.75, so a test can tell from the printed text which
    // of the two was used.
    files::RecordFile q("C:\\LINE5\\QZ" + name + ".dat", 640), b("C:\\LINE5\\BB" + name + ".dat", 60);
    for (int r = 1; r <= count; ++r) {
      ASSERT_TRUE(q.Write(r, HistoryOf("J" + std::to_string(r), {{"LR-101", 2}}).data()));
      records::DispenseHistoryAmountsRecord a;
      a.SetOrderedAmount(1, 1.75f);
      ASSERT_TRUE(b.Write(r, a.data()));
    }
  }
  void Request(const std::string& name, std::vector<int32_t> numbers) {
    auto& t = listb::G().Ticket;
    // The whole ticket is replaced first, so numbers of an earlier request cannot remain. Slots
    // count from 1: {5, 0, 7} gives Number(1) = 5, Number(2) = 0 and Number(3) = 7.
    t = records::PrintTicketRecord{};
    t.SetName(name);
    for (size_t i = 0; i < numbers.size(); ++i) t.SetNumber(static_cast<int>(i) + 1, numbers[i]);
  }
  const std::vector<print::Op>& LastDoc() {
    // The static empty list gives the function something to refer to when nothing was printed.
    // Otherwise the reference points into the printer's own documents and must not be kept across
    // ResetPrinter.
    static const std::vector<print::Op> none;
    return print::Printer().documents.empty() ? none : print::Printer().documents.back().ops;
  }
};

TEST_F(Orrine, StockQuantityOfALine) {
  struct Case {
    std::string kind, unit;
    std::vector<float> concentrations;
    float minimum, amount, goods, total, quantity;
  };
  // In row 2 the first stock entry gives 5, below the minimum of 6, so the second is tried: 0.0002
  // / 0.01 * 1000 = 20. Row 3 gives 1 although its minimum is 4, since the last usable entry
  // stands when none reaches the minimum.
  const std::vector<Case> cases = {
      {"D", "%", {4}, 4, 2, 10, 0, 5},          // 10/1000/100*2 / 0.04 * 1000
      {"D", "%", {4, 1}, 6, 2, 10, 0, 20},      // entry 1 below the minimum, entry 2 taken
      {"A", "g/l", {10}, 4, 2, 0, 50, 1},       // 50*2/100*(100/10) / 10, the last usable entry
      {"D", "%", {1500, 4}, 4, 2, 10, 0, 5},    // a concentration above 1000 is passed over
      {"D", "%", {}, 4, 2, 10, 0, 0},           // no stock entry
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind + " " + std::to_string(c.quantity));
    Master(1, "ABC", c.kind, c.unit, "", c.concentrations);
    listb::G().MinimumQuantity = c.minimum;
    // The master holds "ABC" and the call passes " abc", so the look-up has to ignore both the
    // blank and the case.
    EXPECT_NEAR(listb::LineDispenseAmount(" abc", c.amount, c.goods, c.total), c.quantity, 1e-4);
  }
  EXPECT_EQ(listb::LineDispenseAmount("XYZ", 2, 10, 50), 0) << "a code not in the master";
}

TEST_F(Orrine, MinimumQuantityOutsideOneToTenBecomesFour) {
  // This minimum comes from record 28 of settings file 44, not from the ticket layout in file 80.
  // An empty text falls back to 4 just as 0.5 and 11 do.
  for (auto [text, expected] : std::vector<std::pair<std::string, float>>{{"6", 6}, {"0.5", 4}, {"11", 4}, {"", 4}}) {
    files::RecordFile f(numberedsettings::Path(44), 20);
    records::NumberedSettingRecord r;
    r.SetText20(text);
    ASSERT_TRUE(f.Write(28, r.data(), records::NumberedSettingRecord{}.data()));
    listb::LoadTicketLayout();
    EXPECT_EQ(listb::G().MinimumQuantity, expected) << text;
  }
}

TEST_F(Orrine, LayoutValuesAndTheirRules) {
  // Each header item takes four records: size, X, Y, colour. Records 2 to 4 therefore belong to
  // item 1, while 5 and 8 are the size and colour of item 2.
  Layout({{2, "31000"}, {3, "29999"}, {4, "15"}, {8, "14"}, {40, "2"}, {41, "9"}, {42, "0"}, {43, "5"},
          {45, "-1"}, {5, "12.5"}});
  listb::LoadTicketLayout();
  const auto& L = listb::G().Layout;
  EXPECT_EQ(L.HeaderX[1], 0) << "30000 or more is not taken";
  EXPECT_EQ(L.HeaderY[1], 29999);
  EXPECT_EQ(L.HeaderColour[1], 0) << "colour 15 keeps 0";
  EXPECT_EQ(L.HeaderColour[2], 14);
  EXPECT_EQ(L.HeaderSize[2], 12) << "halves to even";
  // Values outside their range are replaced, not clipped to one common default: 2 lines become 3,
  // 0 tickets per page become 10, flow mode 5 becomes 2 and a step of -1 becomes 2000.
  EXPECT_EQ(L.MinLines, 3);
  EXPECT_EQ(L.AmountSource, 0);
  EXPECT_EQ(L.TicketsPerPage, 10);
  EXPECT_EQ(L.FlowMode, 2);
  EXPECT_EQ(L.TicketStep, 2000);
}

TEST_F(Orrine, TicketsOfARequestAreOneTicketStepApart) {
  PlacedLayout();
  Pair("AB  ", 8);
  listb::LoadTicketLayout();
  lista form;
  // The zero in the middle takes no place on the paper. Record 7 is the second ticket printed and
  // stands at 500 + 3000 = 3500, not at 6500.
  Request("AB  ", {5, 0, 7});
  form.printt(3);
  auto jobs = Texts(LastDoc(), "J");
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0]->text, "J5");
  EXPECT_EQ(jobs[1]->text, "J7");
  EXPECT_EQ(jobs[0]->y1, 500);
  EXPECT_EQ(jobs[1]->y1, 3500);
  EXPECT_EQ(jobs[0]->x1, 1000);
  // The labels count from 0 and the ticket's numbers from 1, so Label3[1] belongs to the zero in
  // slot 2 and stays empty.
  EXPECT_EQ(form.Label3[0].Caption(), "5");
  EXPECT_EQ(form.Label3[1].Caption(), "");
  EXPECT_EQ(form.Label2[20].Caption(), "3");
  // Line columns: code, amount "###0.0###" of the history, unit as stored, kind.
  auto code = Texts(LastDoc(), "LR-101");
  ASSERT_EQ(code.size(), 2u);
  EXPECT_EQ(code[0]->x1, 100);
  EXPECT_EQ(code[0]->y1, 1000);
  EXPECT_EQ(Texts(LastDoc(), "2.0").size(), 2u);
  EXPECT_EQ(Texts(LastDoc(), "%  ").size(), 2u);
  EXPECT_EQ(listb::G().Ticket.Number(1), 0) << "printed numbers are cleared";
}

TEST_F(Orrine, PagesOfTickets) {
  struct Case {
    int tickets;
    size_t pages;
  };
  // With two tickets a page, three tickets need a second page and so do four. Two must end on page
  // one, so a new page may begin only when another ticket follows.
  for (const Case& c : std::vector<Case>{{3, 2}, {2, 1}, {4, 2}}) {
    SCOPED_TRACE(c.tickets);
    // Without the reset the documents of the previous case would stay in the printer's list.
    print::ResetPrinter();
    PlacedLayout("2", "100");
    Pair("AB  ", 8);
    listb::LoadTicketLayout();
    lista form;
    std::vector<int32_t> numbers;
    for (int i = 1; i <= c.tickets; ++i) numbers.push_back(i);
    Request("AB  ", numbers);
    form.printt(1);
    auto pages = print::Pages(LastDoc());
    EXPECT_EQ(pages.size(), c.pages) << "exactly TicketsPerPage leaves no empty page";
    if (c.tickets == 3) {
      auto third = Texts(LastDoc(), "J3");
      ASSERT_EQ(third.size(), 1u);
      EXPECT_EQ(third[0]->y1, 500 + 100) << "the first ticket's Y plus PageStep";
    }
  }
}

TEST_F(Orrine, AmountsBlockAndEmptyTickets) {
  PlacedLayout();
  Layout({{41, "9"}});
  Pair("AB  ", 2);
  listb::LoadTicketLayout();
  lista form;
  // The pair has two records, so number 1 prints normally and number 9 has nothing to read. The
  // counts below show that it adds neither a job code nor a line.
  Request("AB  ", {1, 9});   // 9 lies beyond the pair's end
  form.printt(1);
  EXPECT_EQ(Texts(LastDoc(), "1.75").size(), 1u) << "record 41 = 9 prints the amounts block";
  EXPECT_EQ(Texts(LastDoc(), "J").size(), 1u) << "a number beyond the end prints an empty ticket";
  EXPECT_EQ(Texts(LastDoc(), "LR-101").size(), 1u);
}

TEST_F(Orrine, FlowingTicketFillsUpToMinLines) {
  // Record 43 = 2 selects flowing output and record 40 asks for at least 10 lines. Job, material
  // and three components make 5 lines, so 5 blank ones of eight spaces follow.
  Layout({{1, "12"}, {5, "10"}, {30, "10"}, {40, "10"}, {43, "2"}});
  files::RecordFile q("C:\\LINE5\\QZAB  .dat", 640);
  ASSERT_TRUE(q.Write(1, HistoryOf("J1", {{"A1", 1}, {"A2", 2}, {"A3", 3}}).data()));
  listb::LoadTicketLayout();
  lista form;
  Request("AB  ", {1});
  form.printt(1);
  auto all = Texts(LastDoc());
  ASSERT_EQ(all.size(), 10u);
  EXPECT_EQ(all[0]->text, "J1");
  EXPECT_EQ(all[1]->text, "COTTON");
  EXPECT_EQ(all[2]->text, "A1  1.0  %    D");
  for (int i = 5; i < 10; ++i) EXPECT_EQ(all[i]->text, std::string(8, ' '));
}

TEST_F(Orrine, DateItem) {
  Layout({{1, "12"}, {2, "100"}, {3, "100"}, {32, "1000"}, {29, "200"}, {37, "400"}});
  files::RecordFile q("C:\\LINE5\\QZAB  .dat", 640);
  auto h = HistoryOf("J1", {{"A1", 1}});
  // This replaces the stamp HistoryOf sets. The text runs year/month, two blanks, then
  // day:hour:minute.
  h.Stamp(text::DateTime{2011, 12, 26, 14, 30, 0, 0});
  ASSERT_TRUE(q.Write(1, h.data()));
  listb::LoadTicketLayout();
  lista form;
  Request("AB  ", {1});
  form.printt(1);
  auto date = Texts(LastDoc(), "2011/");
  ASSERT_EQ(date.size(), 1u);
  EXPECT_EQ(date[0]->text, "2011/12  26:14:30");
  EXPECT_EQ(date[0]->x1, 400);
  // The date goes on the row after the last component line: 1000 + 1 * 200 = 1200.
  EXPECT_EQ(date[0]->y1, 1200);
  EXPECT_EQ(date[0]->state.fontSize, 12) << "the size of the last header item";
}

TEST_F(Orrine, QueueFilesAreNeitherCreatedNorDeletedByCounting) {
  // The record starts at 9 so that the 0 expected below must have been written by the call.
  int16_t mode = 0, record = 9, queue = 4, failed = 0;
  listb::PrintQueueFile(mode, record, queue, failed);
  EXPECT_EQ(record, 0);
  EXPECT_FALSE(Exists("c:\\wexlys\\no04.DAT"));
  // A producer has created its file but not written it yet: it stays.
  ASSERT_TRUE(files::AppendBytes("c:\\wexlys\\no04.DAT", ""));
  listb::PrintQueueFile(mode, record, queue, failed);
  EXPECT_TRUE(Exists("c:\\wexlys\\no04.DAT"));
  EXPECT_EQ(failed, 0);
}

TEST_F(Orrine, PairNames) {
  // All the names are four characters long, so a refusal is due to the characters and not to the
  // length. The string with \x01 is built from two literals because a hex escape would otherwise
  // swallow the following "bc" as further digits.
  for (auto [name, ok] : std::vector<std::pair<std::string, bool>>{
           {"AB  ", true}, {"T001", true}, {"..\\x", false}, {"a/bc", false}, {"c:ab", false},
           {std::string("a\x01") + "bc", false}, {"a..b", false}})
    EXPECT_EQ(listb::PairNameAllowed(name), ok) << name;
  // A missing pair reads as empty and is not created.
  int32_t record = 1;
  listb::TicketHistoryFile(1, record, "ZZ  ");
  EXPECT_EQ(text::Trim(listb::G().History.JobCode()), "");
  EXPECT_FALSE(Exists("C:\\LINE5\\QZZZ  .dat"));
  EXPECT_FALSE(Exists("C:\\LINE5\\BBZZ  .dat"));
}

// --- the server ----------------------------------------------------------------------

class Server : public Orrine {
 protected:
  std::unique_ptr<lista> Start() {
    PlacedLayout();
    auto f = std::make_unique<lista>();
    f->Show();
    return f;
  }
  // Jobs printed in each document, in order.
  std::vector<std::vector<std::string>> Printed() {
    // One inner list per document, so the result shows both what was printed and how the jobs were
    // split over the cycles.
    std::vector<std::vector<std::string>> v;
    for (const auto& d : print::Printer().documents) {
      std::vector<std::string> jobs;
      for (const auto* op : Texts(d.ops, "TK")) jobs.push_back(op->text);
      v.push_back(jobs);
    }
    return v;
  }
};

TEST_F(Server, ServesQueuesInTurnOnePerCycle) {
  auto numbers3 = ticketdrop::WritePair("T003", 2, 10);
  auto numbers7 = ticketdrop::WritePair("T007", 3, 20);
  ASSERT_TRUE(ticketdrop::Drop(3, "T003", numbers3));
  ASSERT_TRUE(ticketdrop::Drop(7, "T007", numbers7));
  // A second record of queue 3 is never printed.
  {
    records::PrintTicketRecord extra;
    extra.SetName("T003");
    extra.SetNumber(1, 1);
    ASSERT_TRUE(files::AppendBytes("c:\\wexlys\\no03.DAT",
                                   std::string_view(reinterpret_cast<const char*>(extra.data()), extra.kLength)));
  }
  auto f = Start();
  EXPECT_TRUE(Exists("c:\\wexlys\\no11.DAT"));
  app_->Advance(100);
  EXPECT_EQ(Printed(), (std::vector<std::vector<std::string>>{{"TK0010-1", "TK0011-1"}}));
  EXPECT_FALSE(Exists("c:\\wexlys\\no03.DAT"));
  EXPECT_TRUE(Exists("c:\\wexlys\\no07.DAT"));
  // Queue q has its name at Label2[q - 1] and its count at Label2[9 + q]; queue 3 thus uses labels
  // 2 and 12.
  EXPECT_EQ(f->Label2[12].Caption(), "2") << "queue 3 waiting with 2 numbers";
  EXPECT_EQ(f->Label2[2].BackColor(), print::Color::Palette(11));
  // The clock now stands at 4100 ms. The next advance takes it to 5600 ms, past the second cycle.
  app_->Advance(4000);
  EXPECT_EQ(Printed().size(), 1u) << "cycles are five seconds apart";
  app_->Advance(1500);
  ASSERT_EQ(Printed().size(), 2u);
  EXPECT_EQ(Printed()[1], (std::vector<std::string>{"TK0020-1", "TK0021-1", "TK0022-1"}));
  EXPECT_FALSE(Exists("c:\\wexlys\\no07.DAT"));
  for (const auto& d : print::Printer().documents) EXPECT_TRUE(fs::exists(d.pdf)) << d.pdf;
  // No queue files were made by the counting.
  for (int q = 1; q <= 10; ++q) EXPECT_FALSE(Exists(listb::QueuePath(q))) << q;
}

TEST_F(Server, SingleTicketModePausesAfterOneQueue) {
  ASSERT_TRUE(ticketdrop::Drop(2, "T002", ticketdrop::WritePair("T002", 1, 30)));
  ASSERT_TRUE(ticketdrop::Drop(5, "T005", ticketdrop::WritePair("T005", 1, 40)));
  auto f = Start();
  f->Label2[22].Click();
  EXPECT_EQ(f->SingleTicketMode, 111);
  EXPECT_EQ(f->Label2[22].ForeColor(), print::Color::Palette(11));
  app_->Advance(100);
  ASSERT_EQ(Printed().size(), 1u);
  // A whole cycle passes and queue 5 stays unprinted, until the click on Label2[20] lets the
  // server go on.
  app_->Advance(5100);
  EXPECT_EQ(Printed().size(), 1u);
  EXPECT_EQ(f->Label2[20].BackColor(), print::Color::Palette(14));
  EXPECT_EQ(f->Label2[14].Caption(), "1") << "the paused server still counts the queues";
  f->Label2[20].Click();
  app_->Advance(5100);
  EXPECT_EQ(Printed().size(), 2u);
  // The switch is kept in record 50 of settings file 80.
  lista again;
  again.Load();
  EXPECT_EQ(again.SingleTicketMode, 111);
}

TEST_F(Server, RefusesANameThatLeavesTheLineFolder) {
  // The queue file is written directly with the raw four bytes. The server itself has to refuse
  // the name, and it also removes the request so that it is not met again in the next cycle.
  records::PrintTicketRecord r;
  r.SetRaw(1, 4, "..\\x");
  r.SetNumber(1, 1);
  ASSERT_TRUE(files::ReplaceAtomic("c:\\wexlys\\no01.DAT",
                                   std::string_view(reinterpret_cast<const char*>(r.data()), r.kLength)));
  auto f = Start();
  app_->Advance(100);
  EXPECT_TRUE(print::Printer().documents.empty());
  EXPECT_FALSE(Exists("c:\\wexlys\\no01.DAT"));
  EXPECT_EQ(f->Label2[21].Caption(), "名稱不符");
  EXPECT_FALSE(fs::exists(root_ / "c" / "x.dat"));
}

TEST_F(Server, EndsWhenTheMarkerGoes) {
  ASSERT_TRUE(ticketdrop::Drop(4, "T004", {}));   // a request without numbers stays queued
  auto f = Start();
  app_->Advance(100);
  EXPECT_TRUE(Exists("c:\\wexlys\\no04.DAT"));
  EXPECT_FALSE(app_->Ended());
  // Queue file 11 is the marker of a running server. Once it is gone the next poll ends the
  // program and takes the waiting no04.DAT along.
  files::DeleteFile("c:\\wexlys\\no11.DAT");
  app_->Advance(5100);
  EXPECT_TRUE(app_->Ended());
  for (int q = 1; q <= 11; ++q) EXPECT_FALSE(Exists(listb::QueuePath(q))) << q;
}

TEST_F(Server, EndAndClearButtons) {
  ASSERT_TRUE(ticketdrop::Drop(4, "T004", {}));
  auto f = Start();
  f->Move(20000, 500);
  f->Command1[1].Click();   // "D"
  EXPECT_FALSE(Exists("c:\\wexlys\\no04.DAT"));
  EXPECT_TRUE(Exists("c:\\wexlys\\no11.DAT"));
  EXPECT_EQ(f->Label3[0].Caption(), "-");
  f->Command1[0].Click();   // "End"
  EXPECT_TRUE(app_->Ended());
  for (int q = 1; q <= 11; ++q) EXPECT_FALSE(Exists(listb::QueuePath(q))) << q;
  // The window position is saved and clamped to the screen at the next start.
  app_ = std::make_unique<forms::HeadlessApp>(text::DateTime{2024, 8, 15, 9, 30, 0, 0});
  app_->SetScreenSize(15000, 12000);
  lista again;
  again.Load();
  EXPECT_EQ(again.SavedLeft, 15000 - 3800);
  EXPECT_EQ(again.SavedTop, 500);
}

TEST_F(Server, AFreshRootShowsTheWindowInTheMiddleOfTheScreen) {
  app_->SetScreenSize(28800, 16200);
  lista f;
  f.Load();
  EXPECT_EQ(f.Left(), (28800 - f.Width()) / 2);
  EXPECT_EQ(f.Top(), (16200 - f.Height()) / 2);
  // Guards the two equations above, which would also hold with a negative Left if the window were
  // wider than the screen.
  EXPECT_GT(f.Left(), 0);
}

}  // namespace
