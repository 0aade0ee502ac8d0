// The main screen's window on machines of every pot count: it holds the panels of the pots the
// machine has and the centre panel, and fits the screen.
#include "dyeing/sorbi/tests/sorbi_fixture.h"

using namespace sorbi;

namespace {

struct PotSplit {
  const char* group1;
  const char* group2;
  int pots;
};

class SorbiWindow : public Sorbi, public ::testing::WithParamInterface<PotSplit> {};

}  // namespace

TEST_P(SorbiWindow, HoldsTheCentrePanelAndThePanelsOfItsPots) {
  const PotSplit split = GetParam();
  Prepared();
  Setting(22, 395, split.group1);
  Setting(22, 396, split.group2);
  Plug();
  dq0bb& main = MainScreen();
  main.Show();
  app_->Advance(500);
  ASSERT_EQ(T().PotCounts[0], split.pots);
  const int w = main.ScaleWidth(), h = main.ScaleHeight();
  EXPECT_LE(main.Width(), forms::ScreenWidth());
  EXPECT_LE(main.Height(), forms::ScreenHeight());
  int outside = 0;
  for (const forms::Control* c : main.Controls()) {
    if (!c->Visible() || c->Container() || c->kind() == forms::Kind::Timer) continue;
    if (c->Left() < 0 || c->Top() < 0 || c->Left() + c->Width() > w || c->Top() + c->Height() > h) {
      ADD_FAILURE() << c->FullName() << " at " << c->Left() << "," << c->Top() << " (" << c->Width() << "x" << c->Height()
                    << ") lies outside the window's " << w << "x" << h << " with " << split.pots << " pots";
      if (++outside == 5) break;
    }
  }
  // The centre panel's controls are all shown, and every pot the machine has has its panel.
  const std::vector<const forms::Control*> centre{&main.StatusLine, &main.Label14[0], &main.Label4[20], &main.Command1[7]};
  for (const forms::Control* c : centre)
    EXPECT_TRUE(c->Visible()) << c->FullName();
  for (int p = 1; p <= 8; ++p) {
    EXPECT_EQ(main.Picture1[p - 1].Visible(), p <= split.pots) << "pot " << p;
    EXPECT_EQ(main.Label2[p - 1].Visible(), p <= split.pots) << "pot " << p;
  }
}

INSTANTIATE_TEST_SUITE_P(PotCounts, SorbiWindow,
                         ::testing::Values(PotSplit{"1", "0", 1}, PotSplit{"2", "0", 2}, PotSplit{"1", "1", 2},
                                           PotSplit{"2", "1", 3}, PotSplit{"2", "2", 4}, PotSplit{"3", "2", 5},
                                           PotSplit{"3", "3", 6}, PotSplit{"4", "4", 8}));
