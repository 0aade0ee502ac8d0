// lch555: where the controls stand (twips, client area 15240 x 11010): the chart at the top left,
// the result grid to its right, the hue-sector panels and the strength bands below the chart, the
// value palette along the bottom, the options, reference line and commands under the grid.
#include <algorithm>

#include "colorqc/lch555.h"
#include "platform/forms/layout.h"

namespace {

void Put(forms::Control& c, int left, int top, int width, int height = 240) {
  c.SetLeft(left);
  c.SetTop(top);
  c.SetWidth(width);
  c.SetHeight(height);
}

// A bordered label of one 240-twip row: 8-point text fits it.
void Cell(forms::Label& l, int left, int top, int width, int height = 240) {
  Put(l, left, top, width, height);
  l.SetFontSize(8);
  l.SetBorderStyle(1);
  l.SetAlignment(forms::vbCenter);
}

}  // namespace

void lch555::PlaceControls() {
  SetSize(15240 + 2 * kFrameTwips, 11010 + 2 * kFrameTwips + kTitleTwips);
  Put(Picture1, 120, 120, 8295, 7575);
  Picture1.SetFontSize(12);
  Picture1.SetFontBold(true);
  Picture1.SetBackColor(8);

  // Result grid: 28 rows from 960, 240 apart.
  const int cols[6] = {8520, 10200, 10920, 11640, 12480, 14400};
  const int widths[6] = {1680, 720, 720, 840, 1920, 780};
  forms::ControlArray<forms::Label>* grid[6] = {&Label16, &Label17, &Label18, &Label19, &Label20, &Label21};
  for (int c = 0; c < 6; ++c)
    for (int r = 0; r < kRows; ++r) {
      forms::Label& l = (*grid[c])[r];
      Put(l, cols[c], 960 + 240 * r, widths[c]);
      l.SetFontSize(8);
      l.SetBorderStyle(1);
      l.SetBackColor(15);
      l.SetAlignment(c == 0 || c == 4 ? forms::vbLeftJustify : forms::vbRightJustify);
    }
  for (int r = 0; r < kRows; ++r) Label21[r].SetBackColor(7);
  // Grid headers over the columns.
  for (int c = 0; c < 5; ++c) Cell(Label7[10 + c], cols[c], 720, widths[c]);
  Cell(Label7[15], cols[5], 720, widths[5]);

  // Page buttons: two columns of five.
  for (int k = 0; k <= 9; ++k) {
    Cell(Label22[k], k < 5 ? 14280 : 14640, 8160 + 240 * (k % 5), 360);
    Label22[k].SetCaption(std::to_string(k + 1));
    Label22[k].SetBackColor(7);
  }

  // The batch's identification above the grid.
  Cell(Label7[16], 8520, 120, 600);
  Cell(Label7[17], 9120, 120, 1740);
  Cell(Label7[18], 10860, 120, 600);
  Cell(Label7[19], 11460, 120, 600);
  Cell(Label7[6], 12120, 120, 480);
  Cell(Label7[7], 12600, 120, 600);
  Cell(Label7[8], 13260, 120, 480);
  Cell(Label7[9], 13740, 120, 360);
  Cell(Label7[62], 14160, 120, 480);
  Cell(Label7[63], 14640, 120, 360);
  Cell(Label7[20], 8520, 420, 1080);
  Cell(Label7[21], 9600, 420, 1860);
  Cell(Label7[22], 11520, 420, 1080);
  Cell(Label7[23], 12600, 420, 1860);
  Cell(Label7[34], 14520, 420, 600);
  for (int i : {17, 18, 19, 7, 9, 63, 21, 23, 34}) Label7[i].SetBackColor(15);

  // Hue-sector panels: two rows of four under the chart, the centre column beside them.
  for (int k = 0; k <= 7; ++k) {
    const int x = 120 + 1080 * (k % 4), y = k < 4 ? 7800 : 9480;
    Cell(Label1[k], x, y, 1020);
    Label1[k].SetCaption(std::to_string(k + 1));
    Label1[k].SetBackColor(7);
    Cell(Label2[2 * k], x, y + 240, 510);
    Cell(Label2[2 * k + 1], x + 510, y + 240, 510);
    Cell(Label3[k], x, y + 480, 1020);
    Cell(Label4[k], x, y + 720, 1020);
    Cell(Label5[k], x, y + 960, 1020);
    Cell(Label6[k], x, y + 1200, 1020);
  }
  Cell(Label1[8], 4440, 7800, 1020);
  Label1[8].SetBackColor(7);
  Cell(Label2[16], 4440, 8040, 1020);
  Cell(Label3[8], 4440, 8280, 1020);
  Cell(Label4[8], 4440, 8520, 1020);
  Cell(Label5[8], 4440, 8760, 1020);
  Cell(Label6[8], 4440, 9000, 1020);
  Label2[16].SetCaption("30");
  // Legends of the panel rows, each in the colour of its row.
  const int rowColours[6] = {7, 15, 0, 15, 15, 15};
  forms::ControlArray<forms::Label>* rows[6] = {&Label1, &Label2, &Label3, &Label4, &Label5, &Label6};
  for (int k = 0; k <= 5; ++k) {
    Cell(Label7[k], 4440, 9480 + 240 * k, 1020);
    Label7[k].SetFontSize(8);
    Label7[k].SetBackColor(rowColours[k]);
    for (int e : (*rows[k]).Indexes())
      if (k != 0 && k != 2) (*rows[k])[e].SetBackColor(rowColours[k]);
  }
  for (int k = 0; k <= 8; ++k) Label3[k].SetBackColor(0);

  // Strength bands: limits, counts, statistics.
  Cell(Label7[55], 5520, 7920, 1140);
  Cell(Label7[56], 7200, 7920, 1200);
  for (int a = 0; a <= 8; ++a) {
    Cell(Label9[2 * a], 5520, 8160 + 240 * a, 600);
    Cell(Label9[2 * a + 1], 6120, 8160 + 240 * a, 600);
    Cell(Label10[a], 6720, 8160 + 240 * a, 480);
    Cell(Label11[a], 7200, 8160 + 240 * a, 600);
    Cell(Label12[a], 7800, 8160 + 240 * a, 600);
    Label9[2 * a].SetBackColor(15);
    Label9[2 * a + 1].SetBackColor(15);
    Label10[a].SetBackColor(0);
    Label11[a].SetBackColor(15);
    Label12[a].SetBackColor(7);
  }

  // Value palette and its ranges.
  for (int j = 0; j <= 19; ++j) {
    Cell(Label14[j], 5520 + 480 * (j % 10), j < 10 ? 10440 : 10680, 480);
    Label14[j].SetBackColor(0);
  }
  const char* ranges[6] = {"0", "1", "20", "40", "60", "80"};
  for (int i = 0; i <= 5; ++i) {
    Cell(Label15[i], 10320 + 360 * (i % 3), i < 3 ? 10440 : 10680, 360);
    Label15[i].SetCaption(ranges[i]);
    Label15[i].SetBackColor(7);
  }

  // Reference line, reference and order buttons, views, charts, scales, settings, rankings.
  const char* refCaptions[5] = {"L", "a", "b", "c", "h"};
  for (int k = 0; k <= 4; ++k) {
    Cell(Label7[45 + 2 * k], 8520 + 1140 * k, 7800, 360);
    Label7[45 + 2 * k].SetCaption(refCaptions[k]);
    Cell(Label7[46 + 2 * k], 8880 + 1140 * k, 7800, 720);
    Label7[46 + 2 * k].SetBackColor(15);
  }
  Cell(Label7[67], 14280, 7800, 420);
  Cell(Label7[68], 14760, 7800, 420);
  for (int i : {67, 68}) Label7[i].SetBackColor(15);
  Cell(Label7[30], 8520, 8160, 960);
  Cell(Label7[31], 9540, 8160, 960);
  Cell(Label7[66], 10560, 8160, 480);
  Cell(Label7[32], 11100, 8160, 660);
  Cell(Label7[33], 11790, 8160, 660);
  Put(Command1[2], 12480, 8160, 480, 270);
  Command1[2].SetCaption("0");
  const char* views[4] = {"DL Da  Db", "DL Dc Dh", "L a b", "L  c  h"};
  for (int k = 0; k <= 3; ++k) {
    Cell(Label7[40 + k], 8520 + 960 * k, 8460, 930);
    Label7[40 + k].SetCaption(views[k]);
  }
  Cell(Label7[44], 12360, 8460, 1860);
  for (int k = 0; k <= 2; ++k) Cell(Label7[57 + k], 8520 + 960 * k, 8760, 930);
  Cell(Label7[64], 11400, 8760, 540);
  Cell(Label7[65], 12000, 8760, 540);
  Cell(Label7[35], 8520, 9060, 1380);
  Cell(Label7[37], 9960, 9060, 720);
  Cell(Label7[36], 10740, 9060, 1140);
  Cell(Label7[38], 11940, 9060, 480);
  Cell(Label7[39], 12480, 9060, 1080);
  Cell(Label7[24], 8520, 9360, 1140);
  Cell(Label7[25], 9720, 9360, 480);
  Cell(Label7[26], 10320, 9360, 780);
  Cell(Label7[27], 11160, 9360, 720);
  Cell(Label7[28], 11940, 9360, 480);
  Cell(Label7[29], 12480, 9360, 480);
  for (int i : {64, 65, 25, 27, 28, 29}) Label7[i].SetBackColor(15);
  for (int i : {30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 57, 58, 59}) Label7[i].SetBackColor(7);
  // Two labels of the design stand outside the client area and are never shown.
  Label7[60].SetCaption("日");
  for (int i : {60, 61}) {
    Put(Label7[i], 15600, 0, 240);
    Label7[i].SetVisible(false);
  }

  Put(Label8, 9720, 9840, 900, 360);
  Label8.SetCaption("DEL");
  Label8.SetFontSize(12);
  Label8.SetFontBold(true);
  Label8.SetBorderStyle(1);
  Label8.SetAlignment(forms::vbCenter);
  Label8.SetBackColor(7);
  Cell(Label13, 11520, 10560, 840);
  Label13.SetBackColor(7);
  Put(Command2, 12480, 10440, 780, 450);
  Command2.SetCaption("555");
  Put(Command1[3], 13320, 10440, 780, 450);
  Command1[3].SetCaption("Print");
  Put(Command1[0], 14160, 10440, 960, 450);
  Command1[0].SetCaption("END");
}
