// History form tresbb and label form hub::tres over a small history set.
#include <gtest/gtest.h>

#include "fixture.h"
#include "hub/adppd_services.h"
#include "hub/tres.h"
#include "hub/tresbb.h"
#include "platform/forms/headless.h"
#include "platform/print/print.h"
#include "platform/print/testing/printserver.h"

namespace {

class History : public HubFiles {
 protected:
  void SetUp() override {
    HubFiles::SetUp();
    hollck::Reset();
  }
  // Record as the console writes it: code, material, two lines, header, stamp.
  static records::DispenseHistoryRecord Job(const std::string& code, float metered) {
    records::DispenseHistoryRecord h;
    h.SetJobCode(code);
    h.SetMaterial("COTTON");
    h.SetComponentCode(1, "RED-01");
    h.SetAmount(1, text::Format(metered, "0000.00000"));
    h.SetUnit(1, "%");
    h.SetKind(1, "D");
    h.SetComponentCode(2, "SALT");
    h.SetAmount(2, "0040.00000");
    h.SetUnit(2, "g/l");
    h.SetKind(2, "A");
    h.SetLiquorRatio("12");
    h.SetGoodsWeight("05.00");
    h.SetTotalBath("0060.00");
    h.Stamp(text::DateTime{2024, 3, 10, 14, 30, 0, 0});
    return h;
  }
  // Writes a month: A file in the history folder, companions where the history access reads them.
  void WriteMonth(const std::string& yymm, const std::vector<records::DispenseHistoryRecord>& jobs,
                  float ordered1, int16_t target1, int16_t weighed1) {
    files::RecordFile a("c:\\QZ07EXE\\DATM\\A" + yymm + ".dat", 640);
    files::RecordFile b("c:\\ROROZA2\\b" + yymm + ".dat", 60);
    files::RecordFile c("c:\\ROROZA2\\c" + yymm + ".dat", 60);
    long n = 0;
    for (const auto& h : jobs) {
      ++n;
      a.Write(n, h.data());
      records::DispenseHistoryAmountsRecord am;
      am.SetOrderedAmount(1, ordered1);
      am.SetOrderedAmount(2, 40);
      b.Write(n, am.data());
      records::DispenseHistoryWeightsRecord w;
      w.SetTarget(1, target1);
      w.SetWeighed(1, weighed1);
      c.Write(n, w.data());
    }
  }
  forms::HeadlessApp app;   // 2024-03-15
};

TEST_F(History, SearchFindsTheJobInItsMonthAndHandsItBack) {
  WriteMonth("2403", {Job("OTHER-1", 1.0f), Job("ABC-7", 1.05f)}, 1.0f, 100, 105);
  WriteMonth("2401", {Job("ABC-2", 2.0f)}, 2.0f, 200, 200);
  tresbb f;
  f.Show();
  EXPECT_EQ(f.Label14[2].Caption(), "2");
  f.Text1[0].SetText("ABC");
  f.Command1_Click(2);
  EXPECT_EQ(f.HitRecords[0], 2);
  EXPECT_EQ(f.HitRecords[1], 2);
  EXPECT_EQ(f.HitMonths[1], 3);
  EXPECT_EQ(f.HitRecords[2], 1);
  EXPECT_EQ(f.HitMonths[2], 1);
  EXPECT_EQ(f.HitYears[2], 2024);
  // Row 0 holds the highest hit number: the oldest hit, January's.
  EXPECT_EQ(f.Label8[0].Caption(), "ABC-2");
  f.Label7_Click(1);   // hit 1: March record 2
  EXPECT_EQ(f.Label17[0].Caption(), "ABC-7");
  EXPECT_EQ(f.Label16[0].Caption(), "5.00");
  EXPECT_EQ(f.Label4[0].ForeColor(), forms::QBColor(12));   // 5 % off and 0.05 g off
  EXPECT_EQ(f.Label9[0].Caption(), "1.0");
  f.Command1_Click(7);
  EXPECT_EQ(hollck::G().HistoryTakeOverMark, "okokok");
  const auto& job = adppdat::G().CurrentJob;
  EXPECT_EQ(text::Trim(job.JobCode()), "ABC-7");
  EXPECT_EQ(job.Amount(1), "0001.05000");
  EXPECT_EQ(text::Trim(job.LiquorRatio()), "12");
  EXPECT_EQ(job.ActualAmount(1), std::string(10, ' '));
  EXPECT_FALSE(f.Visible());
}

TEST_F(History, OkWithAnEmptyListHandsNothingOver) {
  tresbb f;
  f.Show();
  adppdat::G().CurrentJob.SetJobCode("KEEP");
  hollck::G().HistoryTakeOverMark = "STATION";
  f.Command1_Click(7);
  EXPECT_EQ(hollck::G().HistoryTakeOverMark, "");
  EXPECT_EQ(text::Trim(adppdat::G().CurrentJob.JobCode()), "KEEP");
  EXPECT_FALSE(Exists("c:\\QZ07EXE\\DATM\\A2403.dat"));   // an empty month leaves no file
}

TEST_F(History, CopyPutsCompanionsWhereTheyAreRead) {
  tresbb f;
  f.Show();
  const std::string station = "\\\\" + f.FirstStationHost + "\\C\\";
  std::filesystem::create_directories(Local(station + "QZ07EXE\\DATM"));
  std::filesystem::create_directories(Local(station + "ROROZA2"));
  PutBytes(station + "QZ07EXE\\DATM\\A2403.dat", std::string(640, 'a'));
  PutBytes(station + "ROROZA2\\b2403.dat", std::string(60, 'b'));
  PutBytes(station + "ROROZA2\\c2403.dat", std::string(60, 'c'));
  f.Label1_Click(7);   // one month, copy enabled
  f.Command1_Click(1);
  EXPECT_EQ(Bytes("c:\\QZ07EXE\\DATM\\A2403.dat"), std::string(640, 'a'));
  EXPECT_EQ(Bytes("c:\\ROROZA2\\b2403.dat"), std::string(60, 'b'));
  EXPECT_EQ(Bytes("c:\\ROROZA2\\c2403.dat"), std::string(60, 'c'));
  EXPECT_EQ(f.Label17[7].BackColor(), forms::QBColor(10));
  EXPECT_EQ(f.Text1[2].Text(), "12");
}

TEST_F(History, LabelPrintPlacesTheLayoutItems) {
  WriteMonth("2403", {Job("ABC-7", 1.5f)}, 1.5f, 150, 150);
  // Block 1: job code at 100/200, first line at Y 1000 with codes at X 50 and amounts at X 2000,
  // 2 across with an X pitch of 4000, font 40 (held to 36).
  records::PrintLayoutRecord block;
  block.SetValue(1, 100);
  block.SetValue(2, 200);
  block.SetValue(15, 50);
  block.SetValue(16, 1000);
  block.SetValue(17, 2000);
  block.SetValue(20, 250);
  block.SetValue(21, 4000);
  block.SetValue(22, 3000);
  block.SetValue(23, 40);
  block.SetValue(24, 2);
  block.SetValue(25, 1);
  block.SetValue(40, 300);
  block.SetValue(41, 2500);
  files::RecordFile("c:\\veskexe\\data\\tres.dat", 100).Write(1, block.data());
  hub::tres f;
  f.Show();
  EXPECT_EQ(f.Text2[0].Text(), "100");
  f.Text2[43].SetText("1");
  f.Text2[44].SetText("1");
  f.Command1_Click(6);
  std::vector<print::Op> prints;
  for (const auto& op : f.Picture1.canvas.ops)
    if (op.kind == print::OpKind::Print) prints.push_back(op);
  auto find = [&](const std::string& t) -> const print::Op* {
    for (const auto& op : prints)
      if (op.text == t) return &op;
    return nullptr;
  };
  const print::Op* code = find("ABC-7");
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->state.ToTwipsX(code->x1), 300 + 100);
  EXPECT_EQ(code->state.ToTwipsY(code->y1), 300 + 200);
  EXPECT_EQ(code->state.fontSize, 36);
  const print::Op* number = find("No. 24031");
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->state.ToTwipsX(number->x1), 600);
  const print::Op* amount = find("   1.5    ");
  ASSERT_NE(amount, nullptr);
  EXPECT_EQ(amount->state.ToTwipsX(amount->x1), 2300);
  EXPECT_EQ(amount->state.ToTwipsY(amount->y1), 1300);
  const print::Op* salt = find("SALT");
  ASSERT_NE(salt, nullptr);
  EXPECT_EQ(salt->state.ToTwipsY(salt->y1), 1550);
  // Nothing at a position with X or Y 0: the material has no place in this block.
  EXPECT_EQ(find("COTTON"), nullptr);
}

// A label run prints every record of its range, first and last 100 apart included (101
// labels); only a range more than 100 past its first record is cut to 100 labels; the range
// stays within the month's records. The boxes show the range printed.
TEST_F(History, LabelRangePrintsEveryRecordUpToAHundredPastTheFirst) {
  WriteMonth("2403", std::vector<records::DispenseHistoryRecord>(112, Job("ABC-7", 1.5f)), 1.5f, 150, 150);
  hub::tres f;
  f.Show();
  struct Case {
    const char* first;
    const char* last;
    int shownFirst, shownLast, labels;
  };
  const Case cases[] = {
      {"10", "110", 10, 110, 101}, {"1", "101", 1, 101, 101}, {"10", "109", 10, 109, 100},
      {"10", "111", 10, 109, 100}, {"1", "102", 1, 100, 100}, {"1", "5000", 1, 100, 100},
      {"100", "200", 100, 112, 13}, {"7", "3", 7, 7, 1},      {"120", "130", 112, 112, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " to " + c.last);
    // The job code at 100/200 of each label; every label of the run on the preview's page.
    f.Text2[0].SetText("100");
    f.Text2[1].SetText("200");
    f.Text2[23].SetText("5");
    f.Text2[24].SetText("100");
    f.Text2[43].SetText(c.first);
    f.Text2[44].SetText(c.last);
    f.Command1_Click(6);
    EXPECT_EQ(text::Trim(f.Text2[43].Text()), std::to_string(c.shownFirst));
    EXPECT_EQ(text::Trim(f.Text2[44].Text()), std::to_string(c.shownLast));
    int labels = 0;
    for (const auto& op : f.Picture1.canvas.ops) labels += op.kind == print::OpKind::Print && op.text == "ABC-7";
    EXPECT_EQ(labels, c.labels);
    f.Command1_Click(4);
  }
}

TEST_F(History, KillDeletesTheWholeSet) {
  WriteMonth("2403", {Job("ABC-7", 1.5f)}, 1.5f, 150, 150);
  hub::tres f;
  f.Show();
  f.Command1_Click(5);
  // The list is counted again afterwards, which opens the set anew: all three start empty.
  EXPECT_EQ(Size("c:\\QZ07EXE\\DATM\\A2403.dat"), 0);
  EXPECT_EQ(Size("c:\\ROROZA2\\b2403.dat"), 0);
  EXPECT_EQ(Size("c:\\ROROZA2\\c2403.dat"), 0);
}

TEST_F(History, LayoutSaveKeepsOtherBlocksAndValues) {
  hub::tres f;
  f.Show();
  EXPECT_EQ(f.Text2[22].Text(), "0");   // a new layout file: zeros
  f.Label10_Click(1);
  f.Text2[22].SetText("12");
  f.Command1_Click(8);
  records::PrintLayoutRecord b2, b1;
  files::RecordFile lay("c:\\veskexe\\data\\tres.dat", 100);
  ASSERT_TRUE(lay.Read(2, b2.data()));
  ASSERT_TRUE(lay.Read(1, b1.data()));
  EXPECT_EQ(b2.Value(23), 12);
  EXPECT_EQ(b1.Value(23), 0);
  EXPECT_EQ(lay.Count(), 12);
}

// A label printed on the printer reaches the print queue that the data root names.
TEST_F(History, LabelOnThePrinterReachesTheNamedPrintQueue) {
  std::string why = printserver::PrintServer::Unavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  printserver::PrintServer server;
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  ASSERT_TRUE(files::ReplaceAtomic(files::Root() / "config" / "printer.txt", server.Queue() + "\n"));
  print::ResetPrinter();
  WriteMonth("2403", {Job("ABC-7", 1.5f), Job("標籤-8", 2.0f)}, 1.5f, 150, 150);
  records::PrintLayoutRecord block;
  block.SetValue(1, 100);    // job code
  block.SetValue(2, 200);
  block.SetValue(15, 50);    // component lines
  block.SetValue(16, 1000);
  block.SetValue(17, 2000);
  block.SetValue(20, 250);
  block.SetValue(21, 5000);  // two labels across
  block.SetValue(22, 3000);
  block.SetValue(23, 12);
  block.SetValue(24, 2);
  block.SetValue(25, 3);
  files::RecordFile("c:\\veskexe\\data\\tres.dat", 100).Write(1, block.data());
  hub::tres f;
  f.Show();
  f.Text2[43].SetText("1");
  f.Text2[44].SetText("2");
  f.Command1_Click(7);
  ASSERT_FALSE(print::Printer().documents.empty());
  const auto& doc = print::Printer().documents.back();
  EXPECT_TRUE(doc.sentToPrinter) << doc.printerError;
  auto out = server.WaitForOutputs(1, 20);
  ASSERT_EQ(out.size(), 1u) << "the queue produced no PDF";
  EXPECT_EQ(printserver::PdfPages(out[0]), 1);
  std::string text = printserver::PdfText(out[0]);
  EXPECT_NE(text.find("ABC-7"), std::string::npos) << text;
  // The PDF queue's PostScript step keeps some of the label's Chinese texts as drawn glyphs
  // without their text, so only the Latin part of this job code is read back.
  EXPECT_NE(text.find("-8"), std::string::npos) << text;
  EXPECT_NE(text.find("RED-01"), std::string::npos) << text;
}

}  // namespace
