// Teaching the delivery positions: the grid from its corners, the saved rows of store 57, the
// box checks, jogs, and the automatic reach test on the simulated machine.
#include "setup_fixture.h"
#include "tools/prepare/stations.h"

using prodtables::T;

namespace {
float& Axis(int k, int e) { return T().ProductionAxisTable[static_cast<size_t>((k - 1) * 20 + e)]; }
int32_t X(int p) { return T().HoleXTable[static_cast<size_t>(p - 1)]; }
int32_t Y(int p) { return T().HoleYTable[static_cast<size_t>(p - 1)]; }
}  // namespace

TEST_F(SetupScreens, CoordinatesGridFromTheRoundedEdges) {
  QZADSX7& f = lundr::PipeCoordinates();
  f.Show();
  const char* corners[] = {"100", "100", "", "10000", "200", "", "120", "20000", "", "10000", "20000", ""};
  for (int i = 1; i <= 12; ++i) f.Text1[i].SetText(corners[i - 1]);
  f.Command1[3].Click();
  EXPECT_EQ(X(1), 100);
  EXPECT_EQ(X(13), 10000);
  EXPECT_EQ(X(7), 5050);    // 100 + 6 x 825
  EXPECT_EQ(X(157), 120);
  EXPECT_EQ(X(163), 5060);  // 120 + 6 x 823.33
  EXPECT_EQ(X(85), 5055);   // row 7 from the rounded 5050 to 5060
  EXPECT_EQ(Y(1), 100);
  EXPECT_EQ(Y(157), 20000);
  EXPECT_EQ(Y(13), 200);
  EXPECT_EQ(Y(7), 150);
  EXPECT_EQ(Y(163), 20000);
  EXPECT_EQ(Y(79), 10050);
  EXPECT_EQ(Y(85), 10075);  // column 7 (holes 79..91) from the rounded 10050 to 10100
  // Corners that leave 16 bits: refused with a message, the tables as they were.
  f.Text1[10].SetText("40000");
  noyesbox::MessageBoxString().clear();
  f.Command1[3].Click();
  EXPECT_EQ(Prefix(), "1000128000");
  EXPECT_EQ(X(163), 5060);
  f.Text1[10].SetText("10000");
  f.Text1[7].SetText("-30000");
  f.Text1[1].SetText("30000");
  f.Command1[3].Click();  // a difference of 60000 does not fit either
  EXPECT_EQ(X(1), 100);
  // A shift that would leave 16 bits moves nothing.
  f.Text1[13].SetText("30000");
  f.Command1[2].Click();
  EXPECT_EQ(X(13), 10000);
  f.Text1[13].SetText("5");
  f.Text1[14].SetText("-5");
  f.Command1[2].Click();
  EXPECT_EQ(X(13), 10005);
  EXPECT_EQ(Y(13), 195);
}

TEST_F(SetupScreens, CoordinatesSaveAndLoadStoreFiftySeven) {
  Store(57, 201, "  1000    12     7");
  Store(57, 221, "   -40     3");
  Store(57, 5, "  2000  3000  4000");
  Store(57, 6, "  3000  3000  4000");
  QZADSX7& f = lundr::PipeCoordinates();
  f.Show();
  EXPECT_EQ(f.Text1[25].Text(), "1000");  // shown, but not taken
  EXPECT_EQ(T().PipeOffsetTable[1], 0);
  EXPECT_EQ(T().PipeOffsetTable[13], 12);
  EXPECT_EQ(T().PipeOffsetTable[37], -40);
  TypeInto(f.Text1[0], kCode, f.Text1[1]);
  // Back-off distance: between half the spacing of holes 5 and 6 and the spacing.
  struct Case {
    std::string typed, kept;
  } backoff[] = {{"400", ""}, {"500", "500"}, {"1000", ""}, {"999", "999"}};
  for (const auto& c : backoff) {
    TypeInto(f.Text1[23], c.typed, f.Text1[24]);
    EXPECT_EQ(f.Text1[23].Text(), c.kept) << c.typed;
  }
  struct Step {
    std::string typed, row;
  } steps[] = {{"6", "6 "}, {"13", "13"}, {"20", "13"}};
  for (const auto& s : steps) {
    TypeInto(f.Text1[18], s.typed, f.Text1[19]);
    f.Text1[49].SetText("15");
    f.Command1[1].Click();
    const std::string r182 = Row(57, 182);
    EXPECT_EQ(r182.substr(12, 2), s.row) << s.typed;
    EXPECT_EQ(r182.substr(0, 6), "999   ");
  }
  EXPECT_EQ(Row(57, 201), "1000  0012  0015    ");
  EXPECT_EQ(Row(57, 221).substr(0, 18), "-0040 0003  0015  ");  // the Z offset carried
  EXPECT_EQ(Row(57, 5).substr(0, 18), "002000003000004000");
  EXPECT_EQ(T().PipeOffsetTable[25], 15);  // the save reloaded the configuration
}

TEST_F(SetupScreens, CoordinatesBackOffWithEqualNeighbours) {
  Store(57, 5, "  2000  3000  4000");
  Store(57, 6, "  2000  4000  4000");
  QZADSX7& f = lundr::PipeCoordinates();
  f.Show();
  for (const std::string v : {"1", "50", "-5"}) {
    TypeInto(f.Text1[23], v, f.Text1[24]);
    EXPECT_EQ(f.Text1[23].Text(), "") << v;
  }
  TypeInto(f.Text1[23], "0", f.Text1[24]);
  EXPECT_EQ(f.Text1[23].Text(), "0");
}

TEST_F(SetupScreens, CoordinatesJogAndTeach) {
  QZADSX7& f = lundr::PipeCoordinates();
  f.Show();
  Axis(7, 3) = 3;
  Axis(7, 11) = 9000;
  f.Label3[0].Click();  // step 5
  f.Text1[17].SetText("3");
  f.Command1[24].Click();
  EXPECT_EQ(Axis(7, 4), 0);
  EXPECT_EQ(Axis(7, 1), 1);
  EXPECT_EQ(f.Text1[17].Text(), "-2");
  // The axis is requested: a second jog is ignored.
  f.Command1[23].Click();
  EXPECT_EQ(f.Text1[17].Text(), "-2");
  // Teaching needs the code: the label that fills it in does nothing without it.
  f.Label1[4].Click();
  EXPECT_EQ(f.CurrentPosition(), 5);
  f.Label4[21].Click();
  EXPECT_FALSE(f.Command1[18].Enabled());
  TypeInto(f.Text1[0], kCode, f.Text1[1]);
  f.Label4[21].Click();
  EXPECT_TRUE(f.Command1[18].Enabled());
  f.Text1[15].SetText("1234");
  f.Text1[16].SetText("2345");
  f.Text1[17].SetText("700");
  f.Command1[18].Click();
  EXPECT_EQ(Row(57, 5).substr(0, 18), "001234002345000700");
  EXPECT_EQ(X(5), 1234);
  // Choosing a locked pipe changes nothing.
  T().PipeLockTable[4] = 1;
  f.Label2[3].Click();
  EXPECT_FALSE(f.Command1[8].Enabled());
  f.Label2[1].Click();
  EXPECT_TRUE(f.Command1[8].Enabled());
  EXPECT_EQ(f.Label4[28].Caption(), "2");
}

// The reach test on the simulated machine with the start data: the other pipes held where
// they stand, pipe 1 walks over holes 13, 26, ..., 169 and comes back to its park position.
TEST_F(SetupScreens, CoordinatesReachTestWalksAPipeOverTheHoles) {
  std::vector<std::string> added;
  ASSERT_TRUE(prepare::AddLundrStartData(added));
  PlugController(1);
  QZAD5X2& main = lundr::MainScreen();
  main.Show();
  app_->Advance(500);
  auto& t = T();
  t.TransferBlock[6] = 1;
  for (int k = 1; k <= 9; ++k) t.PipeReadyTable[static_cast<size_t>(k)] = 1;
  for (int k = 2; k <= 9; ++k) t.PipeLockTable[static_cast<size_t>(k)] = 1;
  ASSERT_EQ(t.PipeHoleTable[1], 170);
  QZADSX7& f = lundr::PipeCoordinates();
  f.Show();
  f.Label2[0].Click();
  f.Text1[18].SetText("13");
  f.Label6[3].Click();  // fast test: no Z check before each transfer
  f.Command1[8].Click();
  EXPECT_FALSE(f.Command1[0].Enabled());
  std::vector<int> visited;
  for (int i = 0; i < 40000 && f.TestBlock()[0] != 0; ++i) {
    app_->Advance(50);
    const int h = t.PipeHoleTable[1];
    if (visited.empty() || visited.back() != h) visited.push_back(h);
  }
  EXPECT_EQ(f.TestBlock()[0], 0);
  EXPECT_EQ(noyesbox::MessageBoxString().substr(0, 10), "1000148000");
  for (int i = 0; i < 4000 && (t.PipeTargetTable[1] != 0 || t.TransferBlock[0] != 0); ++i) app_->Advance(50);
  EXPECT_EQ(t.PipeHoleTable[1], 170);
  const std::vector<int> road = {170, 13, 26, 39, 52, 65, 78, 91, 104, 117, 130, 143, 156, 169, 170};
  EXPECT_EQ(visited, road);
  EXPECT_NEAR(model_->PipeAt(1).y, 200, 5);
  EXPECT_TRUE(f.Command1[0].Enabled());
}
