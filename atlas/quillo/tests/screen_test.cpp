// The screens of the three windows once loaded and arranged: the controls the screen places by
// twips keep their places beside the titled frames, and the windows keep their client width.
#include "atlas/quillo/KRV01.h"
#include "atlas/quillo/KRV02.h"
#include "atlas/quillo/KRVAA.h"
#include "quillo_fixture.h"

namespace {

// Expected position of one control in twips. The pointer is borrowed from the form, which has to
// outlive the list.
struct Place {
  const forms::Control* control;
  int left, top;
};

void ExpectPlaces(const std::vector<Place>& places) {
  for (const auto& p : places) {
    EXPECT_EQ(p.control->Left(), p.left) << p.control->FullName();
    EXPECT_EQ(p.control->Top(), p.top) << p.control->FullName();
  }
}

// Counts only groups that have both a frame and a title. The number is a lower bound, so further
// frames may be added without changing the test. "Form1" would mean that the window never got a
// title of its own.
void ExpectTitledFrames(const forms::Form& f, size_t atLeast) {
  size_t titled = 0;
  for (const auto& g : f.Groups()) titled += g.frame && !g.title.empty();
  EXPECT_GE(titled, atLeast) << f.Name();
  EXPECT_NE(f.WindowTitle(), "Form1") << f.Name();
}

// One table serves both windows because the shared constructor places these controls. The entries
// sample the ends of each block: Label8[125] is block 2, row 41, hence left 2520 + 2 * 2880 = 8280
// and top 360 + 240 * 41 = 10200.
TEST_F(QuilloTest, SetMenusKeepTheirPlacesInsideTheirFrames) {
  quillo::KRVAA first;
  first.Show();
  auto& second = first.ShowSecond();
  for (quillo::SetMenuForm* f : {static_cast<quillo::SetMenuForm*>(&first), static_cast<quillo::SetMenuForm*>(&second)}) {
    ExpectPlaces({{&f->Label13[0], 9120, 360},   {&f->Label13[26], 9120, 7320}, {&f->Label13[38], 9120, 10200},
                  {&f->Label13[39], 11760, 360}, {&f->Label13[51], 11760, 3360}, {&f->Label13[67], 11760, 7560},
                  {&f->Label5[0], 480, 360},     {&f->Label8[125], 8280, 10200}, {&f->Label6[42], 3960, 360},
                  {&f->Command1[0], 14040, 8520}, {&f->Command1[1], 11760, 8520}, {&f->Command1[2], 10200, 6720},
                  {&f->Command1[3], 13320, 8520}, {&f->Text1[46], 12240, 8520}, {&f->Text1[55], 13920, 8160},
                  {&f->Label1[0], 9120, 6720},   {&f->Label10[5], 13920, 10080}});
    ExpectTitledFrames(*f, 3);
    EXPECT_EQ(f->ScaleWidth(), 15150);
    // The legend stands below the grid, clear of it.
    EXPECT_GE(f->Label11[0].Top(), f->Label5[41].Top() + f->Label5[41].Height());
  }
}

// The entry window has its own coordinates and is 15240 twips wide, not 15150. Label5[84] stands
// at top 360 again because a new grid block begins with it.
TEST_F(QuilloTest, EntryWindowKeepsItsPlacesInsideItsFrames) {
  quillo::KRV01 f;
  f.Show();
  ExpectPlaces({{&f.Label1[4], 480, 1440},    {&f.Text1[35], 960, 9810},   {&f.Label2[0], 1800, 600},
                {&f.Label4[29], 3480, 7560},  {&f.Label1[41], 1800, 8640}, {&f.Text1[40], 2460, 8880},
                {&f.Label15[0], 1800, 9240},  {&f.Text1[43], 1800, 9600},  {&f.Command2[3], 480, 10080},
                {&f.Label5[84], 10200, 360},  {&f.Label13[39], 14520, 2040}, {&f.Label9[49], 14520, 5880},
                {&f.Command1[4], 13080, 6120}, {&f.Command1[2], 13800, 6120}, {&f.Text1[52], 14040, 7320},
                {&f.Command1[3], 13080, 8880}, {&f.Command1[0], 13080, 9960}});
  ExpectTitledFrames(f, 4);
  EXPECT_EQ(f.ScaleWidth(), 15240);
  EXPECT_EQ(f.ScaleHeight(), 10800);
  // The legend sits between the presets and the entry records.
  EXPECT_GT(f.Label11[0].Top(), f.Label13[35].Top());
  // The bottom edge of the last legend label is compared, so the legend has to end above the first
  // record label, not just start above it.
  EXPECT_LT(f.Label11[8].Top() + f.Label11[8].Height(), f.Label9[0].Top());
}

}  // namespace
