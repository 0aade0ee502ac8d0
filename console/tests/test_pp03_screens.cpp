// The screens around the dispensing run: the bottle map editor, the bottle stock table, the
// queue list of the dispensing screen with its marking, the job status window and the
// accuracy statistics, each on a small fixture of record files.
#include <cmath>

#include "console/PP03.h"
#include "console/PP03_windows.h"
#include "console/PP11.h"
#include "console/PP67.h"
#include "test_pp01_fixture.h"

using consoletables::MS;
using consoletables::T;

namespace {

// Drives the forms by calling their event handlers, then checks the captions, the colours, the
// shared tables and the bytes of the record files. Each fixture writes the files and tables before
// a form is shown, so the order is records first, form second, clicks last. The record functions
// exchange data through the shared buffers of plsdat::G(), and T(), MS() and PP03shared::S() hold
// state outside the forms, so setup has to put it in a known condition. CupControls builds on
// QueueList and adds tray boxes and balance steps to the same dispensing screen.
constexpr const char* kStore = "c:\\veskexe\\dAT\\AD001.DAT";

// The record is the 1-based place in the master file. It matters apart from the bottle, because
// the queue list finds a different bottle for the same code depending on the end from which it
// searches.
struct Material {
  int record;
  const char* code;
  int16_t bottle;
  float concentration;
  const char* validity;
};

// Replaces the whole master with 264 records. Those not listed stay zero bytes, and when two
// entries name the same record the later one wins. The record must lie in 1 to 264, since the copy
// position (record - 1) * kLength is not checked.
void WriteMaster(const std::vector<Material>& list) {
  std::string bytes(264 * records::DyeMasterRecord::kLength, '\0');
  for (const auto& m : list) {
    records::DyeMasterRecord r;
    r.SetCode(m.code);
    r.SetKind("D");
    r.SetUnit("%");
    r.SetConcentration(1, m.concentration);
    r.SetBottle(1, m.bottle);
    r.SetValidity(m.validity);
    std::copy_n(reinterpret_cast<const char*>(r.data()), records::DyeMasterRecord::kLength,
                bytes.begin() + (m.record - 1) * records::DyeMasterRecord::kLength);
  }
  // A failed ASSERT leaves only this helper. The calling test is marked as failed but runs on.
  ASSERT_TRUE(files::ReplaceAtomic(plsdat::DyeMasterPath(), bytes));
}

// Reads the map file directly, so a check does not depend on the tables in memory. A map takes 240
// bytes, which is 120 two-byte entries with the low byte first: map 7, position 1 starts at 6 *
// 240 = 1440. A file too short for the entry gives -1.
int16_t MapEntry(int16_t map, int p) {
  std::string bytes;
  files::ReadAll(plsdat::kBottleMapFile, bytes);
  const size_t off = (map - 1) * 240 + (p - 1) * 2;
  if (bytes.size() < off + 2) return -1;
  // Without the unsigned casts, a byte of 128 or more would be sign-extended where char is signed,
  // and would spoil the high half of the entry.
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[off]) | (static_cast<uint8_t>(bytes[off + 1]) << 8));
}

std::string T3(const forms::Label& l) { return text::Trim(l.Caption()); }

}  // namespace

// --- bottle map editor -------------------------------------------------------------------------

class BottleMapEditor : public Console {
 protected:
  // The material master must be in place before Show, because the first test checks the labels
  // with no further step. No bottle map is written here.
  void SetUp() override {
    Console::SetUp();
    T().OperatorPassword = "1234567890*";
    T().BottleMapSet = 1;
    WriteMaster({{1, "RED", 5, 0.5f, "48"}, {2, "BLUE", 99, 2.25f, ""}});
    f_ = std::make_unique<PP11>();
    f_->Show();
  }
  // The form goes first, since as a member it would otherwise outlive the console that the base
  // class tears down.
  void TearDown() override {
    f_.reset();
    Console::TearDown();
  }
  // Goes through both focus handlers, so that what the editor does on entering and leaving a box
  // is part of the test, not just the text.
  void Type(int box, const std::string& s) {
    f_->Text1_GotFocus(box);
    f_->Text1[box].SetText(s);
    f_->Text1_LostFocus(box);
  }
  std::unique_ptr<PP11> f_;
};

TEST_F(BottleMapEditor, ANewMapShowsEachPositionsOwnBottleWithItsMaterial) {
  // Boxes count from 0 and positions from 1, so box 4 on the first page is position 5.
  EXPECT_EQ(text::Trim(f_->Text1[4].Text()), "5");
  EXPECT_EQ(T3(f_->Label2[4]), "RED");
  EXPECT_EQ(T3(f_->Label3[4]), "0.5");
  EXPECT_EQ(T3(f_->Label4[4]), "%");
  EXPECT_EQ(T3(f_->Label2[5]), "");      // bottle 6: no material
  EXPECT_EQ(f_->Label7[0].BackColor(), forms::QBColor(12));
  // A page holds 40 positions. On the third page, index 18 is position 2 * 40 + 18 + 1 = 99.
  f_->Label6_Click(2);
  EXPECT_EQ(T3(f_->Label1[18]), "99");
  EXPECT_EQ(T3(f_->Label2[18]), "BLUE");
  EXPECT_EQ(T3(f_->Label3[18]), "2.25");
}

TEST_F(BottleMapEditor, ZeroOrEmptyRestoresAndATypedBottleShowsItsMaterial) {
  Type(1, "0");
  EXPECT_EQ(text::Trim(f_->Text1[1].Text()), "2");
  Type(1, "");
  EXPECT_EQ(text::Trim(f_->Text1[1].Text()), "2");
  Type(1, "99");
  EXPECT_EQ(T3(f_->Label2[1]), "BLUE");
  // Bottle 7 has no material. Typing it right after 99 shows that BLUE and its concentration are
  // cleared and not left standing.
  Type(1, "7");
  EXPECT_EQ(T3(f_->Label2[1]), "");
  EXPECT_EQ(T3(f_->Label3[1]), "");
}

TEST_F(BottleMapEditor, SaveNeedsThePasswordAndWritesThePageOverTheMapAsLastRead) {
  EXPECT_FALSE(f_->Command1[0].Enabled());
  Type(PP11::kPasswordBox, "wrong");
  EXPECT_FALSE(f_->Command1[0].Enabled());
  Type(0, "77");                 // page 1 edit, lost by changing the page
  f_->Label6_Click(1);
  Type(0, "99");                 // position 41
  Type(39, "12");                // position 80
  Type(PP11::kPasswordBox, "1234567890*");
  ASSERT_TRUE(f_->Command1[0].Enabled());
  // Only the page on display is laid over the map. Positions 41 and 80 change, while position 1
  // keeps 1 because its 77 was dropped with the page change, and position 120 keeps its own
  // number.
  f_->Command1_Click(0);
  EXPECT_TRUE(f_->Command1[0].Enabled());
  EXPECT_EQ(MapEntry(1, 1), 1);
  EXPECT_EQ(MapEntry(1, 41), 99);
  EXPECT_EQ(MapEntry(1, 80), 12);
  EXPECT_EQ(MapEntry(1, 120), 120);
  // Read back through a fresh activation.
  T().BottleMapTable.fill(0);
  // The table was zeroed just before, so the 99 at position 41 can only come from the file that
  // the activation reads.
  f_->Form_Activate();
  EXPECT_EQ(T().BottleMapTable[41], 99);
  f_->Label6_Click(1);
  EXPECT_EQ(text::Trim(f_->Text1[0].Text()), "99");
  EXPECT_EQ(T3(f_->Label2[0]), "BLUE");
  // A number that does not fit a map entry refuses the whole save.
  Type(1, "40000");
  // Box 1 of the second page is position 42. Since 40000 is above 32767, the largest 16-bit entry,
  // the file still holds 42 there.
  f_->Command1_Click(0);
  EXPECT_EQ(MapEntry(1, 42), 42);
}

TEST_F(BottleMapEditor, CopyArmsWithThePasswordAndWritesTheShownMapOverTheClickedOne) {
  f_->Label7_Click(2);
  Type(0, "55");
  Type(PP11::kPasswordBox, "1234567890*");
  f_->Command1_Click(0);          // map 3: position 1 holds bottle 55
  Type(1, "66");                   // not saved: not copied
  // The copy label is a switch: the first click arms it and turns it red, the second drops it, the
  // third arms it again for the copy below.
  f_->Label8_Click();
  EXPECT_EQ(f_->Label8.BackColor(), forms::QBColor(12));
  f_->Label8_Click();
  EXPECT_EQ(f_->CopyFlag, 0);
  f_->Label8_Click();
  // While the copy is armed, a click on a map label writes to that map instead of just choosing
  // it. Index 6 is map 7, which also becomes the selected map, and the arming ends with this one
  // copy.
  f_->Label7_Click(6);
  EXPECT_EQ(MapEntry(7, 1), 55);
  // Map 7 gets 2 and not 66, so the source is the saved map and not the text in the boxes.
  EXPECT_EQ(MapEntry(7, 2), 2);
  EXPECT_EQ(T().BottleMapSet, 7);
  EXPECT_EQ(f_->CopyFlag, 0);
  EXPECT_EQ(f_->Label8.BackColor(), forms::QBColor(0));
  EXPECT_EQ(text::Trim(f_->Text1[0].Text()), "55");
  // Without the password nothing is armed.
  f_->Text1[PP11::kPasswordBox].SetText("x");
  f_->Label8_Click();
  EXPECT_EQ(f_->CopyFlag, 0);
}

// --- bottle stock table ------------------------------------------------------------------------

class BottleStockTable : public Console {
 protected:
  void SetUp() override {
    Console::SetUp();
    T().OperatorPassword = "1234567890*";
    WriteMaster({{1, "RED", 5, 0.5f, "48"}});
    // The stock file as a prepared machine has it: 120 empty records.
    ASSERT_TRUE(files::ReplaceAtomic(plsdat::kBottleStockFile, std::string(120 * 40, '\0')));
  }
  void TearDown() override {
    f_.reset();
    Console::TearDown();
  }
  // Writes one stock record through the shared buffer, overwriting whatever record the buffer
  // held. Stamps are padded to 12 characters, so an empty one is stored as blanks.
  void Stock(int16_t bottle, int16_t filled, float remaining, float estimated, const std::string& fill,
             const std::string& update) {
    auto& r = plsdat::G().BottleStock;
    // Starts from an empty record, so that no field of the bottle written before is carried over.
    r = records::BottleStockRecord{};
    r.SetFilled(filled);
    r.SetRemaining(remaining);
    r.SetEstimated(estimated);
    r.SetFillTime(text::PadRight(fill, 12));
    r.SetUpdateTime(text::PadRight(update, 12));
    int16_t mode = 2, rec = bottle;
    ASSERT_TRUE(plsdat::BottleStockFile(mode, rec));
  }
  // Returns a copy, so a result stays valid when later clicks load other bottles into the shared
  // buffer.
  records::BottleStockRecord Read(int16_t bottle) {
    int16_t mode = 1, rec = bottle;
    plsdat::BottleStockFile(mode, rec);
    return plsdat::G().BottleStock;
  }
  // To be called after the test has written its stock records, since the colours and ages are
  // checked straight after Show.
  PP67& Open() {
    f_ = std::make_unique<PP67>();
    f_->Show();
    return *f_;
  }
  std::unique_ptr<PP67> f_;
};

// The stamp is taken from the shared buffer and the present from the simulated clock, so the form
// need not be shown. February counts 28 days: from 28 February 23:00 to 1 March 01:00 is 2 hours,
// not the true 26 of 2024. A long gap within the year stops at 999, and -99 stands for a later
// year or no stamp.
TEST_F(BottleStockTable, HoursSinceAStampOnTheTablesCalendar) {
  PP67 f;
  struct Case {
    text::DateTime now;
    const char* stamp;
    float hours;
  } cases[] = {
      {{2024, 3, 15, 10, 20}, "202403150850", 1.5f},
      {{2024, 3, 1, 1, 0}, "202402282300", 2.0f},     // a leap year counts February as 28 days
      {{2024, 3, 15, 10, 20}, "202403151000", 20.0f / 60},
      {{2024, 3, 15, 10, 0}, "202401010000", 999},
      {{2024, 3, 15, 10, 0}, "202501010000", -99},   // a later year than today
      {{2024, 3, 15, 10, 0}, "", -99},               // cleared
  };
  for (const auto& c : cases) {
    app().SetClock(c.now);
    plsdat::G().BottleStock.SetFillTime(text::PadRight(c.stamp, 12));
    // The argument 0 measures from the fill time, the only stamp this test sets.
    EXPECT_NEAR(f.YMDDD(0), c.hours, 1e-4) << c.stamp;
  }
}

// Labels are indexed by bottle number minus 1. Bottle 5 was filled on the 13th at 10:00 and the
// clock says the 15th at 12:00, so its age is 50 hours against a validity of 48, and the age turns
// red. Bottle 1 has no material in the master, and its age keeps the normal colour.
TEST_F(BottleStockTable, ColoursFollowAmountAgeAndTheHourLimit) {
  app().SetClock({2024, 3, 15, 12, 0});
  Stock(1, 900, 150, 150, "202403151100", "202403151100");
  Stock(2, 900, 50, 50, "202403151100", "202403151100");
  Stock(3, 900, 250, 250, "202403150900", "202403150900");   // updated 3 hours ago
  Stock(4, 900, 250, 250, "202403081200", "202403081200");   // a week ago: dark grey
  Stock(5, 900, 500, 500, "202403131000", "202403151100");   // RED, valid 48 h, filled 50 h ago
  PP67& f = Open();
  EXPECT_EQ(f.Label4[0].ForeColor(), forms::QBColor(5));
  EXPECT_EQ(f.Label4[1].ForeColor(), forms::QBColor(12));
  EXPECT_EQ(f.Label4[2].ForeColor(), forms::QBColor(11));    // 4-hour limit at the start
  EXPECT_EQ(f.Label4[3].ForeColor(), forms::QBColor(8));
  EXPECT_EQ(f.Label8[3].ForeColor(), forms::QBColor(8));
  EXPECT_EQ(T3(f.Label5[4]), "50");
  EXPECT_EQ(f.Label5[4].ForeColor(), forms::QBColor(12));
  EXPECT_EQ(f.Label5[0].ForeColor(), forms::QBColor(7));
  EXPECT_EQ(T3(f.Label5[10]), "-");                          // never filled
  EXPECT_EQ(T3(f.Label3[10]), "");
  EXPECT_EQ(T3(f.Label8[10]), "-");
  f.Label6_Click(2);                                         // 2 hours
  // Bottle 3 was updated 3 hours ago: inside the limit of 4 hours it had colour 11, and beyond the
  // limit of 2 it falls back to 7.
  EXPECT_EQ(f.Label4[2].ForeColor(), forms::QBColor(7));
}

TEST_F(BottleStockTable, RefillClearAndClearAllWithThePassword) {
  app().SetClock({2024, 3, 15, 10, 20});
  Stock(7, 500, 120, 110, "202403150800", "202403150900");
  PP67& f = Open();
  // A click on the filled amount is a refill: filled, remaining and estimated all take the chosen
  // amount, and both stamps take the clock's time.
  f.Label3_Click(4);            // bottle 5, the default 900
  auto r = Read(5);
  EXPECT_EQ(r.Filled(), 900);
  EXPECT_EQ(r.Remaining(), 900.0f);
  EXPECT_EQ(r.Estimated(), 900.0f);
  EXPECT_EQ(r.FillTime(), "202403151020");
  EXPECT_EQ(r.UpdateTime(), "202403151020");
  EXPECT_EQ(T3(f.Label3[4]), "900");
  EXPECT_EQ(T3(f.Label4[4]), "900.0");
  // Changes the amount for the refills that follow. Bottle 5, filled before, keeps its 900.
  f.Label7_Click(1);            // 100
  f.Label3_Click(5);
  EXPECT_EQ(Read(6).Filled(), 100);
  f.Label2_Click(6);            // clear bottle 7
  r = Read(7);
  EXPECT_EQ(r.Filled(), 0);
  EXPECT_EQ(r.Remaining(), 0.0f);
  EXPECT_EQ(text::Trim(r.FillTime()), "");
  EXPECT_EQ(T3(f.Label5[6]), "-");

  int enter = forms::vbKeyReturn;
  f.Text1[0].SetText("wrong");
  f.Text1_KeyPress(0, enter);
  EXPECT_FALSE(f.Command1[0].Enabled());
  // The key is set afresh, so the second press does not depend on what the handler left in the
  // variable.
  enter = forms::vbKeyReturn;
  f.Text1[0].SetText("1234567890*");
  f.Text1_KeyPress(0, enter);
  ASSERT_TRUE(f.Command1[0].Enabled());
  f.Command1_Click(0);
  // Clearing everything uses up the permission, so another clearing needs the password again.
  EXPECT_FALSE(f.Command1[0].Enabled());
  EXPECT_EQ(Read(5).Filled(), 0);
  EXPECT_EQ(Read(6).Filled(), 0);
}

// --- the queue list of the dispensing screen ----------------------------------------------------

class QueueList : public Console {
 protected:
  // Reset drops what an earlier test left in the screen's shared state. The store gets eight blank
  // records, so a job handed back with a return record of 1 to 8 has a place to go.
  void SetUp() override {
    Console::SetUp();
    PP03shared::Reset();
    files::MkDir("c:\\veskexe\\dAT");
    MS(36) = 120;
    T().BalanceCount = 2;
    // D1 at bottle 5 for balance 1 (searched upwards) and at bottle 110 for balance 2 (downwards).
    WriteMaster({{1, "D1", 5, 1.0f, ""}, {264, "D1", 110, 1.0f, ""}, {2, "D2", 7, 1.0f, ""}});
    records::JobRecord blank;
    std::string store;
    for (int i = 0; i < 8; ++i) store.append(reinterpret_cast<const char*>(blank.data()), 872);
    ASSERT_TRUE(files::ReplaceAtomic(kStore, store));
  }
  void TearDown() override {
    f_.reset();
    Console::TearDown();
  }
  // Appends one job of 872 bytes to the queue file, so the order of calls gives the record numbers
  // from 1. An actual amount above 0 makes the job a weighed one, and 0 stores ten zeros for one
  // still to be weighed. The last argument is the store record to which the job is handed back.
  void Queue(const std::string& code, const std::string& dye, double amount, double actual, int back) {
    records::JobRecord j;
    j.SetJobCode(code);
    j.SetMaterial("COTTON");
    j.SetComponentCode(1, dye);
    j.SetAmount(1, text::Format(amount, "0.0000"));
    j.SetActualAmount(1, actual > 0 ? text::Format(actual, "0000.00000") : "0000000000");
    j.SetGoodsWeight("10");
    j.SetTotalBath("100");
    j.SetLiquorRatio("10");
    j.SetStatus("0000000");
    j.SetPath(kStore);
    j.SetReturnRecord(text::Format(back, "0000000000"));
    std::string bytes;
    files::ReadAll(plsdat::kQueueFile, bytes);
    bytes.append(reinterpret_cast<const char*>(j.data()), 872);
    ASSERT_TRUE(files::ReplaceAtomic(plsdat::kQueueFile, bytes));
  }
  // Loads the record into the shared current job and returns a copy, so two jobs can be compared.
  records::JobRecord Job(int32_t r) {
    int16_t mode = 1, sel = 0;
    plsdat::JobQueueFile(mode, r, sel);
    return plsdat::G().CurrentJob;
  }
  // In mode 0 the queue function gives the number of records back through r.
  int32_t Count() {
    int16_t mode = 0, sel = 0;
    int32_t r = 0;
    plsdat::JobQueueFile(mode, r, sel);
    return r;
  }
  PP03& Open() {
    // The new screen is built while the one before still exists, and the assignment then destroys
    // the old one before the new one is shown.
    f_ = std::make_unique<PP03>();
    f_->Show();
    return *f_;
  }
  std::unique_ptr<PP03> f_;
};

TEST_F(QueueList, RowsShowClassesWorstErrorsAndColours) {
  Queue("J1", "D1", 1.0, 0, 1);      // balance 1 class "1", balance 2 class "2": "0"
  Queue("J2", "D1", 1.0, 0.97, 2);   // weighed, 3 % off
  Queue("J3", "D1", 1.0, 0.99, 3);   // weighed, 1 % off
  Queue("J4", "XX", 1.0, 0, 4);      // no stock bottle: "4"
  Queue("J5", "D2", 1.0, 0, 5);      // bottle 7 for both balances: "1" and "1"
  PP03& f = Open();
  EXPECT_EQ(T3(f.Label25[0]), "0");
  EXPECT_EQ(T3(f.Label10[0]), "J1");
  EXPECT_EQ(T3(f.Label21[0]), "COTTON");
  EXPECT_EQ(T3(f.Label4[0]), "10.0");
  EXPECT_EQ(T3(f.Label20[0]), "-");
  EXPECT_EQ(f.Label6[0].ForeColor(), forms::QBColor(15));
  EXPECT_EQ(T3(f.Label25[1]), "");
  // The error is the worst difference from the amount asked for: (1.0 - 0.97) / 1.0 = 3 %.
  EXPECT_EQ(T3(f.Label20[1]), "3.0");
  EXPECT_EQ(f.Label20[1].ForeColor(), forms::QBColor(12));
  EXPECT_EQ(f.Label6[1].ForeColor(), forms::QBColor(11));
  EXPECT_EQ(T3(f.Label20[2]), "1.0");
  EXPECT_EQ(f.Label20[2].ForeColor(), forms::QBColor(7));
  EXPECT_EQ(T3(f.Label25[3]), "4");
  EXPECT_EQ(f.Label6[3].ForeColor(), forms::QBColor(12));
  EXPECT_EQ(T3(f.Label25[4]), "1");
  EXPECT_EQ(f.Label6[5].ForeColor(), forms::QBColor(0));   // past the end of the queue
  // Demand view 2 (the start view): the listed jobs that are neither weighed nor "3"; the
  // list's classification leaves the search on balance 2's side of the master (D1 = bottle 110).
  EXPECT_EQ(f.DemandView, 2);
  EXPECT_EQ(T3(f.Label8[0]), "110");
  // J1 needs 1 % of 10 g goods, which is 0.1 g of dye or 10 g of a 1 % solution. J2 and J3 use the
  // same dye but are weighed and add nothing.
  EXPECT_EQ(T3(f.Label9[0]), "10.0");
  EXPECT_EQ(T3(f.Label8[1]), "7");
  EXPECT_EQ(T3(f.Label9[1]), "10.0");
  EXPECT_EQ(T3(f.Label8[2]), "");
  // View 0: the open plan lines, less what was weighed from the same bottle.
  f.LineBottle[1] = 12;
  f.LineTarget[1] = 3.5f;
  f.LineBottle[2] = 12;
  f.LineTarget[2] = 2;
  // A line with a weighed amount is no longer open, so its target of 2 does not count, but its 0.5
  // is still taken off the bottle's demand: 3.5 - 0.5 = 3.0.
  f.LineWeighed[2] = 0.5f;
  f.Label31_Click(0);
  EXPECT_EQ(T3(f.Label8[0]), "12");
  EXPECT_EQ(T3(f.Label9[0]), "3.0");
  EXPECT_EQ(T3(f.Label8[1]), "");
}

TEST_F(QueueList, ResetRangeWritesZerosWithoutCompacting) {
  Queue("J1", "D1", 1.0, 0.97, 1);
  Queue("J2", "D1", 1.0, 0.99, 2);
  PP03& f = Open();
  f.Label5_Click(6);                 // "1-24": reset mode
  EXPECT_EQ(f.MarkMode, 8);
  // Carries out the armed mode on the range in boxes 2 and 3, which the "1-24" label has filled,
  // and then ends the mode and empties the boxes.
  f.Command3_Click(2);
  EXPECT_EQ(f.MarkMode, 0);
  EXPECT_EQ(Count(), 2);
  for (int32_t r : {1, 2}) {
    const auto j = Job(r);
    // A reset amount is one "0" followed by blanks, unlike the ten zeros of a newly queued job.
    // The first and the last of the fifteen amounts are checked.
    EXPECT_EQ(j.ActualAmount(1), text::PadRight("0", 10));
    EXPECT_EQ(j.ActualAmount(15), text::PadRight("0", 10));
    EXPECT_EQ(j.Status(), text::PadRight("0", 7));
  }
  EXPECT_EQ(T3(f.Label25[0]), "0");
  EXPECT_TRUE(f.Text2[2].Text().empty());
  // A second "1-24" drops the mode again.
  f.Label5_Click(6);
  f.Label5_Click(6);
  EXPECT_EQ(f.MarkMode, 0);
}

TEST_F(QueueList, CancellingARangeSparesAJobInASlotAndCompacts) {
  Queue("J1", "D1", 1.0, 0, 1);
  Queue("J2", "D1", 1.0, 0, 2);
  Queue("J3", "D1", 1.0, 0, 3);
  PP03& f = Open();
  // Puts J1 into a tray slot. The cancelled range includes it, so only this entry keeps it in the
  // queue.
  T().QueueSlotRecords[0] = 1;
  f.Label7_Click(6);
  EXPECT_EQ(f.Label7[6].BackColor(), forms::QBColor(12));
  f.Text2[2].SetText("1");
  f.Text2[3].SetText("99");            // lowered to the queue length
  f.Command3_Click(2);
  // J2 and J3 were handed back to the store and dropped; J1 stays as it was.
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(text::Trim(Job(1).JobCode()), "J1");
  EXPECT_EQ(Job(1).ActualAmount(1), "0000000000");
  std::string store;
  files::ReadAll(kStore, store);
  records::JobRecord back;
  // Skips one record of 872 bytes to reach store record 2, the return record given to J2.
  std::copy_n(reinterpret_cast<const uint8_t*>(store.data()) + 872, 872, back.data());
  EXPECT_EQ(text::Trim(back.JobCode()), "J2");
  EXPECT_EQ(back.ActualAmount(1), text::PadRight("-1", 10));   // handed back as not metered
  EXPECT_EQ(f.Label7[6].BackColor(), forms::QBColor(0));
}

TEST_F(QueueList, AMarkedRowOfAnotherPageMarksTheRecordItShows) {
  // The return record i % 8 + 1 stays within the eight records of the store.
  for (int i = 1; i <= 50; ++i) Queue("J" + std::to_string(i), "D1", 1.0, 0.95, i % 8 + 1);
  PP03& f = Open();
  // A page lists 24 jobs, so the third one starts at 2 * 24 + 1 = 49 and its row 1 is record 50.
  // Taking the row for the record would reset job 2 instead.
  f.Label1_Click(2);
  EXPECT_EQ(T3(f.Label6[0]), "49");
  f.Label7_Click(8);
  f.Label6_Click(1);                   // record 50
  EXPECT_EQ(f.MarkMode, 0);
  EXPECT_EQ(Job(50).ActualAmount(1), text::PadRight("0", 10));
  EXPECT_EQ(text::Val(Job(49).ActualAmount(1)), 0.95);
  // A range with records not on the current page leaves them alone (the list is on page 1 now).
  f.Label7_Click(8);
  f.Text2[2].SetText("40");
  f.Text2[3].SetText("49");
  f.Command3_Click(2);
  EXPECT_EQ(text::Val(Job(49).ActualAmount(1)), 0.95);
}

// The row click only stores the record number in the shared state and opens the window. The window
// picks the number up as the virtual clock moves on, so each change needs an Advance before its
// labels are checked, and a 0 there hides it.
TEST_F(QueueList, ARowClickOpensTheJobStatusWindow) {
  Queue("J1", "D1", 1.0, 0.99, 1);
  Queue("J2", "XX", 2.0, 0, 2);
  PP03& f = Open();
  f.Label6_Click(0);
  EXPECT_EQ(PP03shared::S().StatusJobRecord, 1);
  auto& w = dynamic_cast<PP02&>(f.Window("PP02"));
  ASSERT_TRUE(w.Visible());
  app().Advance(100);
  EXPECT_EQ(T3(w.Label3[0]), "J1");
  EXPECT_EQ(T3(w.Label7[1]), "5");
  EXPECT_EQ(T3(w.Label1[1]), "0.99");
  EXPECT_EQ(T3(w.Label9[1]), "1.0%");    // 10 g of solution, 1 % short
  EXPECT_EQ(T3(w.Label2[10]), "10.0");
  // The water is the bath less the solution: 100 - 10 = 90 g.
  EXPECT_EQ(T3(w.Label2[8]), "90.0");
  f.Label6_Click(1);
  app().Advance(100);
  EXPECT_EQ(T3(w.Label3[0]), "J2");
  EXPECT_EQ(w.Label5[1].BackColor(), forms::QBColor(12));
  // Showing another record clears the values, not the water's heading that warns in red.
  EXPECT_EQ(w.Label2[7].Caption(), "加水 Water (g)");
  EXPECT_EQ(w.Label2[7].BackColor(), forms::QBColor(0));
  PP03shared::S().StatusJobRecord = 0;
  app().Advance(100);
  EXPECT_FALSE(w.Visible());
}

// --- cup controls of a running balance ------------------------------------------------------------

// Trays 1, 2 belong to balance 1, trays 3, 4 to balance 2; the balances wait at step 5.
class CupControls : public QueueList {
 protected:
  // Opens a new screen each time, so flags, captions and colours of an earlier case are gone.
  // Cells 1 and 21 hold the steps of balances 1 and 2.
  PP03& OpenAtStep5() {
    T().TrayBalanceTable = {1, 1, 2, 2, 0, 0, 0, 4};
    PP03& f = Open();
    f.StepCells[1] = 5;
    f.StepCells[21] = 5;
    return f;
  }
  // Empties all boxes before setting the given ones. Four boxes make a tray, so box k lies on tray
  // k / 4 + 1 at position k % 4 + 1: box 14 is tray 4, position 3.
  static void Boxes(PP03& f, std::initializer_list<std::pair<int, const char*>> boxes) {
    for (int k = 0; k < 28; ++k) f.Text1[k].SetText("");
    for (auto [k, v] : boxes) f.Text1[k].SetText(v);
  }
  static std::string States(PP03& f) {
    std::string s;
    for (int t = 0; t < 4; ++t) s += T3(f.Label28[t]) + (t < 3 ? "," : "");
    return s;
  }
};

TEST_F(CupControls, ACupMarkerArmsTheOnlyTrayOfItsBalanceThatHoldsJobs) {
  struct Case {
    const char* name;
    int marker;
    float step;
    int16_t manual;
    std::initializer_list<std::pair<int, const char*>> boxes;
    const char* states;
  };
  // In the first case, boxes 5 and 6 are both on tray 2 and the "0" is no job. Box 12 is on tray
  // 4, which belongs to balance 2 and does not count. That leaves tray 2 as the only candidate of
  // balance 1, and it is switched on.
  const Case cases[] = {
      {"one tray of balance 1", 2, 5, 0, {{5, "3"}, {6, "0"}, {12, "4"}}, "OFF,ON,OFF,OFF"},
      {"balance 2 counts only its trays", 5, 7, 0, {{1, "2"}, {5, "3"}, {14, "4"}, {15, "9"}}, "OFF,OFF,OFF,ON"},
      {"two trays with jobs", 0, 5, 0, {{1, "2"}, {5, "3"}}, "OFF,OFF,OFF,OFF"},
      {"no job (0 and text only)", 0, 5, 0, {{1, "0"}, {2, "abc"}}, "OFF,OFF,OFF,OFF"},
      {"before step 5", 0, 4, 0, {{1, "2"}}, "OFF,OFF,OFF,OFF"},
      {"already marked by hand", 0, 5, 1, {{1, "2"}}, "OFF,OFF,OFF,OFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PP03& f = OpenAtStep5();
    // Markers 0 to 3 belong to balance 1 and 4 to 7 to balance 2.
    const int b = c.marker < 4 ? 0 : 1;
    f.StepCells[b == 0 ? 1 : 21] = c.step;
    f.ManualCupFlag[b] = c.manual;
    Boxes(f, c.boxes);
    f.Label22[c.marker].Click();
    EXPECT_EQ(States(f), c.states);
    const bool armed = std::string(c.states) != "OFF,OFF,OFF,OFF";
    // A refused click leaves the flag as it was, so the case already marked by hand still expects
    // 1 although no tray is switched on.
    EXPECT_EQ(f.ManualCupFlag[b], armed ? 1 : c.manual);
    EXPECT_EQ(f.ManualCupFlag[1 - b], 0);
    for (int k = 0; k < 8; ++k)
      EXPECT_EQ(f.Label22[k].BackColor() == forms::QBColor(12), armed && k / 4 == b) << k;
  }
  // The one-balance screen has no markers for balance 2.
  PP03& f = OpenAtStep5();
  // Box 13 holds a job on tray 4, which would qualify with two balances. Only the lowered count
  // keeps the marker and the cup mode label from acting.
  T().BalanceCount = 1;
  Boxes(f, {{13, "4"}});
  f.Label22[4].Click();
  f.Label30[1].Click();
  EXPECT_EQ(States(f), "OFF,OFF,OFF,OFF");
  EXPECT_EQ(f.ManualCupFlag[1], 0);
  EXPECT_EQ(f.SingleCupPosition[1], 0);
}

TEST_F(CupControls, TheCupModeLabelRunsTheSingleJobOfABalanceAsOneCup) {
  struct Case {
    const char* name;
    int label;
    float step;
    const char* caption;
    std::initializer_list<std::pair<int, const char*>> boxes;
    const char* states;
    int16_t position;
  };
  // The position is the place on the tray, counted from 1: box 7 gives 7 % 4 + 1 = 4 on tray 2,
  // and box 13 gives 2 on tray 4. The job in box 12 or box 0 belongs to the other balance and does
  // not spoil the count. A 0 means that no single cup was chosen.
  const Case cases[] = {
      {"one job of balance 1", 0, 5, "4", {{7, "3"}, {12, "5"}}, "OFF,ON,OFF,OFF", 4},
      {"one job of balance 2", 1, 9, "4", {{0, "1"}, {13, "5"}}, "OFF,OFF,OFF,ON", 2},
      {"two jobs on one tray", 0, 5, "4", {{4, "3"}, {6, "5"}}, "OFF,OFF,OFF,OFF", 0},
      {"already one cup", 0, 5, "1", {{4, "3"}}, "OFF,OFF,OFF,OFF", 0},
      {"before step 5", 1, 3, "4", {{12, "3"}}, "OFF,OFF,OFF,OFF", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PP03& f = OpenAtStep5();
    f.StepCells[c.label == 0 ? 1 : 21] = c.step;
    f.Label30[c.label].SetCaption(c.caption);
    Boxes(f, c.boxes);
    f.Label30[c.label].Click();
    EXPECT_EQ(States(f), c.states);
    EXPECT_EQ(f.SingleCupPosition[c.label], c.position);
    EXPECT_EQ(f.SingleCupPosition[1 - c.label], 0);
    // The caption turns to "1" only when the request was accepted.
    EXPECT_EQ(T3(f.Label30[c.label]), c.position > 0 ? "1" : c.caption);
  }
}

// --- accuracy statistics --------------------------------------------------------------------------

class AccuracyStatistics : public Console {
 protected:
  void SetUp() override {
    Console::SetUp();
    PP03shared::Reset();
  }
  // Writes n records of 16 bytes, so a record's number is its place in the file. The callback runs
  // after the defaults and can override them. Bottles follow i % 10 + 1, which gives record 2240
  // bottle 1.
  void Log(int n, const std::function<void(int, records::AccuracyLogRecord&)>& fill) {
    std::string bytes;
    for (int i = 1; i <= n; ++i) {
      records::AccuracyLogRecord r;
      r.SetStamp(150900 + i % 60);
      r.SetBottle(static_cast<int16_t>(i % 10 + 1));
      r.SetDrips(3);
      r.SetTarget(2);
      r.SetError(0.03f);
      fill(i, r);
      bytes.append(reinterpret_cast<const char*>(r.data()), 16);
    }
    ASSERT_TRUE(files::ReplaceAtomic(plsdat::kAccuracyLogFile, bytes));
  }
};

TEST_F(AccuracyStatistics, BandViewsOfDD120) {
  // The first index is the error band, the second the bottle. With one bottle in each of three
  // bands, the labels tell which bands a view takes in: view 4 shows bands 3 and 4 but not 1, and
  // views 3 and 5 show one of the two each.
  auto& bands = PP03shared::S().BandCountsByBottle;
  bands[3][7] = 1;    // a dose 0.03 g off
  bands[1][8] = 2;
  bands[4][9] = 1;
  DD120 d;
  d.Show();
  EXPECT_EQ(d.View, 4);
  EXPECT_EQ(T3(d.Label2[6]), "1");
  EXPECT_EQ(T3(d.Label2[7]), "-");
  EXPECT_EQ(d.Label2[7].ForeColor(), forms::QBColor(7));
  struct Case {
    int view;
    const char* b7;
    const char* b8;
    const char* b9;
  } cases[] = {{0, "1", "2", "1"}, {1, "-", "2", "-"}, {3, "1", "-", "-"}, {4, "1", "-", "1"}, {5, "-", "-", "1"}};
  for (const auto& c : cases) {
    d.Label3_Click(c.view);
    EXPECT_EQ(T3(d.Label2[6]), c.b7) << c.view;
    EXPECT_EQ(T3(d.Label2[7]), c.b8) << c.view;
    EXPECT_EQ(T3(d.Label2[8]), c.b9) << c.view;
    EXPECT_EQ(d.Label3[c.view].BackColor(), forms::QBColor(12));
  }
}

TEST_F(AccuracyStatistics, PagesFiltersAndSizeClassesOfTheLog) {
  Log(2240, [](int i, records::AccuracyLogRecord& r) {
    if (i == 2240) r.SetError(0.16f);
    if (i == 2239) r.SetError(0.05f);
    if (i == 2238) {
      r.SetBottle(42);
      r.SetError(0.2f);
    }
  });
  ddadd a;
  a.Show();
  EXPECT_EQ(T3(a.Label9[8]), "2240");
  EXPECT_EQ(T3(a.Label1[0]), "2240");         // newest first
  EXPECT_EQ(T3(a.Label5[0]), "0.16");
  EXPECT_EQ(T3(a.Label6[0]), "2.00");
  // The error relative to the target: 0.16 / 2 = 8 %.
  EXPECT_EQ(T3(a.Label7[0]), "8.0%");
  // Pages hold 80 records, so button 27 starts at 27 * 80 + 1 = 2161. Unlike the opening list, a
  // page runs upwards, with record 2240 in its last row.
  a.Label11_Click(27);                        // page "2161"
  EXPECT_EQ(T3(a.Label11[27]), "2161");
  EXPECT_EQ(T3(a.Label1[0]), "2161");
  EXPECT_EQ(T3(a.Label1[79]), "2240");
  EXPECT_EQ(T3(a.Label6[79]), "2");
  // Records 2161..2240: 77 of 0.03 (first class), one 0.05, one 0.16 (last), one 0.2.
  EXPECT_EQ(T3(a.Label9[10]), "77");
  EXPECT_EQ(T3(a.Label9[12]), "1");
  // The last class is open at the top and takes both 0.16 and 0.2.
  EXPECT_EQ(T3(a.Label9[17]), "2");
  EXPECT_EQ(T3(a.Label9[11]), "-");
  // A bottle with logged records lists them from the newest; one without cannot be chosen.
  a.Label9_Click(4);                          // 0.08
  // Of bottle 42's records only 2238, with its 0.2, passes the 0.08 limit, and choosing the bottle
  // lists that record alone.
  EXPECT_EQ(T3(a.Label10[41]), "1");
  EXPECT_EQ(T3(a.Label10[0]), "1");           // bottle 1: record 2240 (0.16)
  a.Label8_Click(41);
  EXPECT_EQ(a.Label8[41].BackColor(), forms::QBColor(9));
  EXPECT_EQ(T3(a.Label1[0]), "2238");
  EXPECT_EQ(T3(a.Label1[1]), "");
  a.Label8_Click(5);
  EXPECT_EQ(a.Label8[5].BackColor(), forms::QBColor(0));
}

TEST_F(AccuracyStatistics, PagingKeepsTheAnchorWithinTheLog) {
  Log(200, [](int, records::AccuracyLogRecord&) {});
  ddadd a;
  a.Show();
  // The paging starts from the number in the first row, so setting this caption moves the anchor.
  a.Label1[0].SetCaption("50");
  // A step is 79 records, one less than the page, so neighbouring pages share a row. Going back
  // from 50 would give -29, and the anchor is held at 80, where the 80 rows still reach record 1.
  // Forward gives 80 + 79 = 159, and then 238 is held at 200, the newest record.
  a.Command1_Click(0);
  EXPECT_EQ(T3(a.Label1[0]), "80");
  a.Command1_Click(1);
  EXPECT_EQ(T3(a.Label1[0]), "159");
  a.Command1_Click(1);
  EXPECT_EQ(T3(a.Label1[0]), "200");
  a.Command1_Click(0);
  EXPECT_EQ(T3(a.Label1[0]), "121");
  a.Command1_Click(2);
  EXPECT_EQ(T3(a.Label1[0]), "200");
}
