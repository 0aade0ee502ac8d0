// The free entry window: scales, series modes, guards, ring sets and the entry records.
#include "atlas/quillo/KRV01.h"
#include "atlas/quillo/KRVAA.h"
#include "platform/text/text.h"
#include "quillo_fixture.h"

namespace {

using quillo::KRV01;

// Counts from the top down to the first "---" caption, so an empty row ends the count; a full grid
// gives kRows.
int Rows(const KRV01& f) {
  int n = 0;
  while (n < KRV01::kRows && f.Label6[n].Caption() != "---") ++n;
  return n;
}

// A new entry file holds 32 records of 540 zero bytes, 32 * 540 = 17280. Activation loads the
// first one, so all-zero fields have to read as empty boxes and first scale labels.
TEST_F(QuilloTest, FirstActivationMakesTheEntryFile) {
  KRV01 f;
  f.Show();
  EXPECT_EQ(files::FileLen(GETPUT::kEntryPath), 17280);
  std::string bytes;
  files::ReadAll(GETPUT::kEntryPath, bytes);
  EXPECT_EQ(bytes, std::string(17280, '\0'));
  // An empty record: scales on their first labels, the view from the dye table.
  EXPECT_EQ(f.PickDepth, 6);
  EXPECT_EQ(f.Text1[36].Text(), "");
  EXPECT_EQ(f.Label1[4].Caption(), "RF");
  EXPECT_EQ(f.Text1[4].Text(), "0.50");
  EXPECT_EQ(f.Text1[6].Text(), "03.50");
  EXPECT_EQ(f.Text1[7].Text(), "32.00");
  // A "C H" count of 0 computes nothing: the grid is cleared.
  EXPECT_EQ(f.SetName, "CH");
  EXPECT_EQ(Rows(f), 0);
}

TEST_F(QuilloTest, SeriesModesAndTheirGuards) {
  KRV01 f;
  f.Show();
  f.Text1[43].SetText("YA");
  f.Text1[44].SetText("RA");
  f.Text1[45].SetText("BA");
  f.Text1[36].SetText("24");
  f.Label2_Click(15);   // depth 36
  f.Label3_Click(15);   // chroma 45
  f.Label1_Click(39);
  // A count of 24 gives one row more than the hues. The hues lie 360 / 24 = 15 degrees apart, so
  // the last row holds 23 * 15 = 345.
  EXPECT_EQ(Rows(f), 25);
  EXPECT_EQ(f.SwatchHue[24], 345);
  struct Case {
    int mode;
    const char *box1, *box2, *box3;
    int rows;
  };
  // Both ends of a range count: 100 / 4 + 1 = 26 chromas and (24 - 12) / 2 + 1 = 7 depths. A step
  // of 0 would never reach the end value, so zero and empty steps must leave a cleared grid.
  const Case cases[] = {
      {40, "4", "", "", 26},     // H C: chroma 0..100 by 4
      {40, "0", "", "", 0},      // no chroma step
      {40, "", "", "", 0},       // empty step
      {41, "12", "24", "2", 7},  // DD: depths 12..24
      {41, "12", "24", "0", 0},  // no depth step
      {39, "0", "", "", 0},      // C H count outside 1..200
      {39, "201", "", "", 0},
      {39, "-3", "", "", 0},
  };
  // Each case fills only the boxes its mode reads; the others keep what an earlier case left. Box
  // 36 therefore ends at "-3" and is set to 24 again further down.
  for (const auto& c : cases) {
    if (c.mode == 40) f.Text1[39].SetText(c.box1);
    if (c.mode == 41) {
      f.Text1[40].SetText(c.box1);
      f.Text1[41].SetText(c.box2);
      f.Text1[42].SetText(c.box3);
    }
    if (c.mode == 39) f.Text1[36].SetText(c.box1);
    f.Label1_Click(c.mode);
    EXPECT_EQ(Rows(f), c.rows) << c.mode << " " << c.box1;
  }
  // The guard case left the step at 0, so the boxes are filled again. Row 6 is then 12 + 6 * 2 =
  // 24, the upper end.
  f.Text1[40].SetText("12");
  f.Text1[41].SetText("24");
  f.Text1[42].SetText("2");
  f.Label1_Click(41);
  EXPECT_EQ(f.SwatchDepth[6], 24);
  EXPECT_EQ(f.SetName, "DD");
  // The depth "--" gives zero amounts and no order lines.
  f.Text1[36].SetText("24");
  f.Label1_Click(39);
  f.Label2_Click(29);
  EXPECT_EQ(f.Label6[0].Caption(), "0.0");
  f.Command1[3].Click();
  EXPECT_FALSE(files::Exists(GETPUT::kOrderPath));
}

TEST_F(QuilloTest, RingSetsOfTheEntryWindow) {
  KRV01 f;
  f.Show();
  f.Label13[8].Click();   // preset 9
  EXPECT_EQ(f.Label11[1].Caption() + f.Label11[3].Caption() + f.Label11[5].Caption(), "302080");
  EXPECT_EQ(Rows(f), 37);
  EXPECT_EQ(f.RowCodes[0][0] + f.RowCodes[0][1] + f.RowCodes[0][2], "OYRUBB");
  // Circles of 6, 12, 18, 24, 30 and 36 swatches add up to 126 and just fill the grid. Chroma
  // grows by 7.8 per circle to 6 * 7.8 = 46.8, and the outermost one steps by 360 / 36 = 10
  // degrees, ending at 350.
  f.Command2[0].Click();   // six hue circles at depth 36
  EXPECT_EQ(Rows(f), 126);
  EXPECT_NEAR(f.SwatchChroma[5], 7.8f, 1e-5);
  EXPECT_EQ(f.SwatchHue[5], 300);
  EXPECT_NEAR(f.SwatchChroma[6], 15.6f, 1e-5);
  EXPECT_NEAR(f.SwatchChroma[125], 46.8f, 1e-4);
  EXPECT_EQ(f.SwatchHue[125], 350);
  f.Label2_Click(15);
  f.Text1[57].SetText("6");
  f.Text1[56].SetText("2");
  f.Command2[3].Click();
  EXPECT_EQ(Rows(f), 6);
  // Box 57 gives the number of rows. Each value outside the range must also clear the six rows of
  // the run before, not leave them standing.
  for (const char* n : {"0", "-1", "201"}) {
    f.Text1[57].SetText(n);
    f.Command2[3].Click();
    EXPECT_EQ(Rows(f), 0) << n;
  }
}

TEST_F(QuilloTest, EntryRecordRoundTrip) {
  KRV01 f;
  f.Show();
  f.Text1[36].SetText("24");
  f.Label2_Click(15);
  f.Label3_Click(15);
  f.Label4_Click(3);
  f.Label1_Click(39);
  f.Text1[46].SetText("ABCDEFGHIJ");
  // Choosing a record loads it over the boxes, so the whole entry is typed again afterwards; only
  // then does Save have something to store in record 40.
  f.Label9_Click(39);   // record 40, past the 32 of a new file
  f.Text1[36].SetText("24");
  f.Text1[46].SetText("ABCDEFGHIJ");
  f.Label2_Click(15);
  f.Label3_Click(15);
  f.Label4_Click(3);
  f.Label1_Click(39);
  f.Command1[2].Click();
  // Saving past the end lengthens the file up to the chosen record, 40 * 540 = 21600 bytes.
  EXPECT_EQ(files::FileLen(GETPUT::kEntryPath), 40 * 540);
  auto& rec = GETPUT::G().Entry;
  // Field numbers are one above the box index: Text1[36] is field 37. Texts are padded or cut to
  // eight characters, and fields 57 to 59 hold the picked labels 15, 15 and 3 as eight-digit
  // numbers.
  EXPECT_EQ(rec.Field(37), "24      ");
  EXPECT_EQ(rec.Field(47), "ABCDEFGH");
  EXPECT_EQ(rec.Field(57) + rec.Field(58) + rec.Field(59), "000000150000001500000003");
  // Loading it back picks the same scales and series.
  f.Text1[36].SetText("");
  f.Label2_Click(0);
  f.Label9_Click(39);
  EXPECT_EQ(f.Text1[36].Text(), "24");
  EXPECT_EQ(f.PickDepth, 36);
  // PickHue holds the value picked on the Label3 scale, whose entry 15 is 45.
  EXPECT_EQ(f.PickHue, 45);
  EXPECT_EQ(Rows(f), 25);
}

TEST_F(QuilloTest, EntryBoxesKeysAndTheLockedView) {
  KRV01 f;
  f.Show();
  f.Text1[50].SetFocus();
  f.Text1[50].PressKey(forms::vbKeyReturn);
  EXPECT_TRUE(f.Text1[51].HasFocus());
  f.Text1[51].PressKey(forms::vbKeyReturn);
  EXPECT_TRUE(f.Command1[3].HasFocus());
  // Box 4 belongs to the view of the dye table: a typed character does not last, and the old text
  // is back once the focus has moved on.
  f.Text1[4].SetFocus();
  f.Text1[4].Type("9");
  f.Text1[5].SetFocus();
  EXPECT_EQ(f.Text1[4].Text(), "0.50");
  f.Label15[1].Click();
  EXPECT_EQ(f.Text1[43].Text() + f.Text1[44].Text() + f.Text1[45].Text(), "YYRFBG");
  EXPECT_EQ(f.SeriesMode, 39);
  // The step typed in box 37 rebuilds the scale of 30 labels, from 3.00 to 30 * 3 = 90.00.
  f.Text1[37].SetText("3");
  f.Label1_Click(37);
  EXPECT_EQ(f.Label3[0].Caption(), "3.00");
  EXPECT_EQ(f.Label3[29].Caption(), "90.00");
}

}  // namespace

namespace {

// Mode and record number go in and come back through the same variables. Mode 2 with number 0
// appends and returns the new line's number, mode 1 reads line n into the shared Line, and a
// failure comes back as mode -9999.
TEST_F(QuilloTest, OrderLineProcedureAppendsAndReportsFailures) {
  std::string path = GETPUT::kOrderPath;
  for (int i = 0; i < 3; ++i) {
    int16_t mode = 2, n = 0;
    GETPUT::FixedLineFile(mode, n, path);
    EXPECT_EQ(n, i + 1);
  }
  GETPUT::G().Line.SetName("fourth");
  int16_t mode = 2, n = 0;
  GETPUT::FixedLineFile(mode, n, path);
  EXPECT_EQ(n, 4);
  mode = 0;
  GETPUT::FixedLineFile(mode, n, path);
  EXPECT_EQ(n, 4);
  mode = 1, n = 4;
  // The name is blanked before reading, so "fourth" has to come from the file and not from the
  // append above.
  GETPUT::G().Line.SetName("");
  GETPUT::FixedLineFile(mode, n, path);
  EXPECT_EQ(text::Trim(GETPUT::G().Line.Name()), "fourth");
  std::string missing = "C:\\NOWHERE\\x.TXT";
  mode = 2, n = 0;
  GETPUT::FixedLineFile(mode, n, missing);
  EXPECT_EQ(mode, -9999);
}

}  // namespace
