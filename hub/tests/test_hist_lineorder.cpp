// Line-order file, the export form's transfers, and the closing-state file.
#include <gtest/gtest.h>

#include "fixture.h"
#include "hub/adppd_services.h"
#include "hub/lines.h"
#include "hub/linep.h"
#include "platform/forms/headless.h"
#include "platform/launch/launch.h"
#include <cstring>

namespace {

// Runs the line-order access, the closing-state access and the export form against files in the
// test's own folder tree. The line-order access takes mode and record number by reference and
// answers through them, while the record itself travels through the shared buffer
// linep::G().CurrentLineOrder. Tests therefore fill that buffer before a write and look at it
// after a read. The form tests build on this class: they save typed recipes into the same order
// file and then transfer them to a job file or the recipe store.
class LineOrder : public HubFiles {
 protected:
  // The base SetUp has to come first because root_ is used right after it. C:\LINE3 maps to
  // c/LINE3 under that root. Both module states are reset so that a buffer or closing value from
  // an earlier test cannot leak in.
  void SetUp() override {
    HubFiles::SetUp();
    std::filesystem::create_directories(root_ / "c/LINE3");
    linep::Reset();
    hollck::Reset();
  }
  const std::string kPath = "C:\\LINE3\\adline.TXT";
};

// A generator line: 798 characters then CR LF, Ratio 3 wide.
std::string GeneratorLine(const std::string& name, const std::string& ratio, const std::string& wt,
                          const std::string& total) {
  // Offsets count from 0: the name starts at 0, codes at 60, fifteen amounts of 10 characters at
  // 360, fifteen units at 510 and fifteen kinds at 525. Each replace removes as many characters as
  // it inserts, so later offsets hold. With CR LF the line is 800 bytes, two fewer than a hub
  // record.
  std::string l(798, ' ');
  l.replace(0, name.size(), name);
  l.replace(60, 6, "RED-01");
  l.replace(360, 10, "0001.50000");
  l[510] = '%';
  l[525] = 'D';
  l.replace(540, 3, "500");
  // The ratio has only offsets 544 to 546, since the weight follows at 547 without a gap; a fourth
  // character would be overwritten by the next replace.
  l.replace(544, ratio.size(), ratio);
  l.replace(547, wt.size(), wt);
  l.replace(553, total.size(), total);
  l[600] = '\0';   // a field the generator never set
  return l + "\r\n";
}

TEST_F(LineOrder, AppendsReplacesAndCountsHubRecords) {
  auto& buf = linep::G().CurrentLineOrder;
  for (int i = 1; i <= 3; ++i) {
    buf.Clear();
    buf.SetName("R" + std::to_string(i));
    // Mode 2 writes, and record 0 asks for an append. The number given to the new record comes
    // back in rec, so the three passes yield 1, 2 and 3.
    int16_t mode = 2, rec = 0;
    linep::LineOrderFileAccess(mode, rec, kPath);
    ASSERT_EQ(mode, 2);
    EXPECT_EQ(rec, i);
  }
  buf.Clear();
  buf.SetName("R2b");
  // An existing record number overwrites in place: the file stays at 3 * 802 = 2406 bytes and only
  // the stretch from 802 changes.
  int16_t mode = 2, rec = 2;
  linep::LineOrderFileAccess(mode, rec, kPath);
  const std::string b = Bytes(kPath);
  ASSERT_EQ(b.size(), 3u * 802u);
  EXPECT_EQ(b.substr(802, 3), "R2b");
  EXPECT_EQ(b.substr(0, 2), "R1");
  EXPECT_EQ(b.substr(1604, 2), "R3");
  EXPECT_EQ(b.substr(800, 2), "\r\n");
  // Unset fields are blanks, never NUL bytes.
  EXPECT_EQ(b.find('\0'), std::string::npos);
  // The last text field ends at offset 560, so blanks run from 561 to 799, up to the CR LF at 800.
  EXPECT_EQ(b.substr(561, 239), std::string(239, ' '));
}

TEST_F(LineOrder, GeneratorLineIsReadFieldByField) {
  PutBytes(kPath, GeneratorLine("SET - 001", "12", "5", "60") + GeneratorLine("SET - 002", "8", "10.5", "84"));
  // Two generator lines make 1600 bytes, and 1600 / 802 = 1.995 is rounded to 2; cutting the
  // fraction off would lose the second order.
  int16_t mode = 0, count = 0;
  linep::LineOrderFileAccess(mode, count, kPath);
  EXPECT_EQ(count, 2);
  mode = 1;
  // The second generator line starts at byte 800, not 802, so reading it at the hub's fixed offset
  // would drop the first two characters of the name.
  int16_t rec = 2;
  linep::LineOrderFileAccess(mode, rec, kPath);
  const auto& r = linep::G().CurrentLineOrder;
  EXPECT_EQ(text::Trim(r.Name()), "SET - 002");
  EXPECT_EQ(text::Trim(r.Code(1)), "RED-01");
  EXPECT_EQ(r.Amount(1), "0001.50000");
  EXPECT_EQ(r.Unit(1), "%");
  EXPECT_EQ(r.Kind(1), "D");
  EXPECT_EQ(text::Trim(r.Vol()), "500");
  EXPECT_EQ(text::Trim(r.Ratio()), "8");
  EXPECT_EQ(text::Trim(r.Wt()), "10.5");
  EXPECT_EQ(text::Trim(r.Total()), "84");
  // Raw counts from 1, so this covers offsets 561 to 799. The NUL at 600 and the CR LF at 798 and
  // 799 must all come back as blanks.
  EXPECT_EQ(r.Raw(562, 239), std::string(239, ' '));
}

TEST_F(LineOrder, CountRoundsPartialRecordsAndFailsWithoutFolder) {
  // Halves round to the even number: 2005 / 802 = 2.5 gives 2, while 2807 / 802 = 3.5 gives 4.
  // 1302 / 802 is about 1.62 and gives 2.
  const struct { size_t bytes; int16_t count; } cases[] = {{0, 0}, {802 * 2 + 401, 2}, {802 * 3 + 401, 4}, {802 + 500, 2}};
  for (const auto& c : cases) {
    std::string b;
    while (b.size() + 802 <= c.bytes) b += std::string(800, 'x') + "\r\n";
    b += std::string(c.bytes - b.size(), 'y');
    PutBytes(kPath, b);
    int16_t mode = 0, count = -1;
    linep::LineOrderFileAccess(mode, count, kPath);
    EXPECT_EQ(count, c.count) << c.bytes;
  }
  for (int16_t m : {0, 1, 2, 3}) {
    // The mode is set afresh on each pass because a failed call overwrites it with kFail.
    int16_t mode = m, rec = 1;
    linep::LineOrderFileAccess(mode, rec, "C:\\NOFOLDER\\adline.TXT");
    EXPECT_EQ(mode, linep::kFail) << m;
  }
}

TEST_F(LineOrder, ClosingStateRecords) {
  hollck::G().ClosingStateValue = 999;
  // Records are 4-byte floats, so writing record 2 first leaves record 1 as a gap of zero bytes.
  // LeF32 counts from 1, which puts records 2 and 3 at 5 and 9.
  linep::ClosingStateFile(2, 2);
  hollck::G().ClosingStateValue = 125;
  linep::ClosingStateFile(2, 3);
  const std::string b = Bytes(linep::kClosingStatePath);
  ASSERT_EQ(b.size(), 12u);
  EXPECT_EQ(b.substr(0, 4), std::string(4, '\0'));
  EXPECT_EQ(LeF32(b, 5), 999.0f);
  EXPECT_EQ(LeF32(b, 9), 125.0f);
  // Mode 1 reads into the shared value, which still holds 125 from the last write, so 999 can only
  // come from the file.
  linep::ClosingStateFile(1, 2);
  EXPECT_EQ(hollck::G().ClosingStateValue, 999.0f);
}

class LinesForm : public LineOrder {
 protected:
  // Types a recipe of two lines (the second g/l, auxiliary) and saves it.
  void SaveRecipe(lines& f, const std::string& name) {
    f.Text1[0].SetText(name);
    f.Text1[1].SetText("COTTON");
    f.Text1[2].SetText("RED-01");
    f.Text1[17].SetText("1.25");
    f.Text1[3].SetText("SALT");
    f.Text1[18].SetText("40");
    f.Label3_Click(1);   // "g"
    f.Label4_Click(1);   // "A"
    f.Command1_Click(5);
    f.Label3_Click(1);
    f.Label4_Click(1);
  }
  forms::HeadlessApp app;
};

TEST_F(LinesForm, ToTwoAppendsJobsWithUnitAndKindAndDeletesTheOrderFile) {
  lines f;
  f.Show();
  SaveRecipe(f, "JOB-A");
  SaveRecipe(f, "JOB-B");
  const std::string order = Bytes(kPath);
  ASSERT_EQ(order.size(), 2u * 802u);
  EXPECT_EQ(order.substr(510, 2), "%g");
  EXPECT_EQ(order.substr(525, 2), "DA");

  f.Label9_Click(6);
  f.Text1[36].SetText("1");
  f.Text1[37].SetText("2");
  f.Command1_Click(8);
  const std::string q = Bytes(lines::kDestination6);
  ASSERT_EQ(q.size(), 2u * 872u);
  for (int j = 0; j < 2; ++j) {
    records::JobRecord r;
    // The size assertion above stops the test on a short file, so this copy stays inside q.
    std::memcpy(r.data(), q.data() + 872 * j, 872);
    EXPECT_EQ(text::Trim(r.JobCode()), j == 0 ? "JOB-A" : "JOB-B");
    EXPECT_EQ(r.Amount(1), "0001.25000");
    EXPECT_EQ(r.Amount(2), "0040.00000");
    EXPECT_EQ(r.UnitFlag(1), "%");
    EXPECT_EQ(r.UnitFlag(2), "g");
    EXPECT_EQ(r.KindFlag(1), "D");
    EXPECT_EQ(r.KindFlag(2), "A");
    // SaveRecipe types no ratio; the 12 is the form's own.
    EXPECT_EQ(r.LiquorRatio(), "0012.00000");
    EXPECT_EQ(r.BottleChoices(), std::string(15, ' '));
  }
  EXPECT_EQ(f.Label9[13].Caption(), "2");
  EXPECT_FALSE(Exists(kPath));
  EXPECT_FALSE(f.Loaded());
}

TEST_F(LinesForm, FailedAppendKeepsTheOrderFile) {
  lines f;
  f.Show();
  SaveRecipe(f, "JOB-A");
  // Label9[7] carries the path for destination 1, so changing its caption redirects the append.
  f.Label9[7].SetCaption("\\\\OFFLINE\\C\\ROROZA\\AD000.DAT");   // a station nobody can reach
  f.Label9_Click(1);
  f.Text1[36].SetText("1");
  f.Text1[37].SetText("1");
  f.Command1_Click(8);
  EXPECT_TRUE(Exists(kPath));
  EXPECT_EQ(f.Label9[13].Caption(), "0");
}

TEST_F(LinesForm, ToStoresIntoTheRecipeStoreSlot) {
  lines f;
  f.Show();
  SaveRecipe(f, "JOB-A");
  f.Label5_Click(1);   // page B, row 1, position 1
  f.Label6_Click(0);
  f.Label7_Click(0);
  f.Text1[36].SetText("1");
  f.Text1[37].SetText("1");
  f.Command1_Click(7);
  files::RecordFile store("c:\\veskexe\\dAT\\AD001.DAT", 872);
  records::JobRecord r;
  // A page spans 1728 records, so the first slot of page B is record 1729.
  ASSERT_TRUE(store.Read(1728 + 1, r.data()));
  EXPECT_EQ(text::Trim(r.JobCode()), "JOB-A");
  EXPECT_EQ(r.UnitFlag(2), "g");
  files::RecordFile slots("c:\\veskexe\\dat\\AD003.DAT", 10);
  uint8_t s[10];
  // Page A takes the first 192 slot records, which makes 193 the first of page B; the first of its
  // ten characters marks the stored job.
  ASSERT_TRUE(slots.Read(193, s));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s), 10), "1000000000");
  EXPECT_FALSE(Exists(kPath));
}

TEST_F(LinesForm, GeneratorLabelStartsQuillo) {
  // A stand-in binary of the generator where the family's programs are looked for.
  const auto bin = root_ / "bin";
  std::filesystem::create_directories(bin);
  { std::ofstream(bin / "quillo") << "#!/bin/sh\n"; }
  std::filesystem::permissions(bin / "quillo", std::filesystem::perms::owner_all);
  const char* old = std::getenv("DYELAB_BIN");
  // The value is copied before setenv, which may invalidate the pointer getenv returned;
  // afterwards old is only tested for null.
  const std::string saved = old ? old : "";
  setenv("DYELAB_BIN", bin.c_str(), 1);
  std::vector<std::string> started;
  launch::SetRecorder([&](const launch::Start& s) {
    started.push_back(s.program);
    return true;
  });
  lines f;
  f.Show();
  f.Label1_Click(0);
  // The recorder refers to the local list, and a failing ASSERT leaves the test at once, so
  // recorder and environment are restored before the checks.
  launch::ClearRecorder();
  if (old) setenv("DYELAB_BIN", saved.c_str(), 1);
  else unsetenv("DYELAB_BIN");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_NE(started[0].find("quillo"), std::string::npos);
}

// The frame whose title starts with `title`, as the last arrangement drew it.
const forms::GroupBox* Frame(const forms::Form& f, const std::string& title) {
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test; without a match the result is null.
  for (const auto& g : f.Groups())
    if (g.frame && g.title.rfind(title, 0) == 0) return &g;
  return nullptr;
}
bool Inside(const forms::GroupBox& g, const forms::Control& c) {
  return c.Left() >= g.left && c.Top() >= g.top && c.Left() + c.Width() <= g.left + g.width &&
         c.Top() + c.Height() <= g.top + g.height;
}

TEST_F(LinesForm, ScreenHoldsTheRecipeLeftTheStoreRightAndTheTransfersBelow) {
  lines f;
  f.Show();
  EXPECT_EQ(f.WindowTitle(), "line");
  const forms::GroupBox* recipe = Frame(f, "配方行");
  const forms::GroupBox* bottom = Frame(f, "TO 2");
  const forms::GroupBox* buttons = Frame(f, "按鈕");
  ASSERT_TRUE(recipe && bottom && buttons);
  // Each line reads number, code, amount, unit, kind from left to right on one row.
  for (int i = 0; i <= 14; ++i) {
    const forms::Control* row[] = {&f.Label2[i], &f.Text1[i + 2], &f.Text1[i + 17], &f.Label3[i], &f.Label4[i]};
    for (int k = 0; k < 5; ++k) {
      EXPECT_TRUE(Inside(*recipe, *row[k])) << row[k]->FullName();
      EXPECT_EQ(row[k]->Top(), row[0]->Top()) << row[k]->FullName();
      if (k > 0) {
        EXPECT_GE(row[k]->Left(), row[k - 1]->Left() + row[k - 1]->Width()) << row[k]->FullName();
      }
    }
    if (i > 0) {
      EXPECT_GT(f.Text1[i + 2].Top(), f.Text1[i + 1].Top());
    }
  }
  // The bath figures, the path and the store selection stand right of the recipe.
  const int right = recipe->left + recipe->width;
  for (const forms::Control* c : std::vector<const forms::Control*>{&f.Text1[32], &f.Text1[35], &f.Text1[39], &f.Label5[0],
                                  &f.Label6[7], &f.Label7[23], &f.Label7[26], &f.Label8[6], &f.Text1[37]})
    EXPECT_GE(c->Left(), right) << c->FullName();
  // Pages and positions in three rows of eight.
  for (const auto* a : {&f.Label5, &f.Label7})
    for (int k = 0; k <= 23; ++k) {
      // k - k % 8 is the first index of the row: for k = 13 it is 8.
      EXPECT_EQ((*a)[k].Top(), (*a)[k - k % 8].Top()) << (*a)[k].FullName();
      if (k >= 8) {
        EXPECT_GT((*a)[k].Top(), (*a)[k - 8].Top()) << (*a)[k].FullName();
      }
    }
  // Destinations with their paths, the technician code and the buttons along the bottom.
  int lowest = 0;
  // Takes the lowest bottom edge among the last amount, the end of the record range and the first
  // Label8; the transfers must start at or below it.
  for (const forms::Control* c : std::vector<const forms::Control*>{&f.Text1[31], &f.Text1[37], &f.Label8[0]})
    lowest = std::max(lowest, c->Top() + c->Height());
  for (int d = 0; d <= 13; ++d) {
    EXPECT_TRUE(Inside(*bottom, f.Label9[d])) << d;
    EXPECT_GE(f.Label9[d].Top(), lowest) << d;
  }
  EXPECT_EQ(f.Label9[1].Top(), f.Label9[7].Top());
  EXPECT_GT(f.Label9[7].Left(), f.Label9[1].Left());
  EXPECT_GE(f.Text1[38].Top(), lowest);
  for (int i = 0; i <= 8; ++i) {
    EXPECT_TRUE(Inside(*buttons, f.Command1[i])) << i;
    EXPECT_GE(f.Command1[i].Top(), lowest) << i;
  }
}

}  // namespace
