/*
 * Edits the X, Y and Z coordinates of 181 positions, moves three axes by hand and runs a test that
 * sends one pipe from hole to hole. The shared hole tables are the working copy: the first
 * activation fills them from store 57, the interpolation, shift and common Z change only them, and
 * SaveAll writes them back. Moves are started by writing targets and request flags into shared
 * tables or through QZQZ, and Timer1_Timer polls those tables to show the progress. The test is a
 * state machine held in test_, which Timer2_Timer advances while no transfer is running.
 */
#include "production/QZADSX7.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/text/text.h"
#include "production/DRAW3.h"
#include "production/QZQZ.h"
#include "production/noyes.h"
#include "production/prodsetup.h"
#include "production/prodtables.h"
#include "production/prodwords.h"

using prodtables::T;

namespace {
std::unique_ptr<QZADSX7> g_form;
constexpr int16_t kStore = 57;
constexpr int kCorners[4] = {1, 13, 157, 169};
// Buttons the automatic test locks while it runs.
constexpr int kLocked[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 18, 21, 22, 23, 24};

// Each axis has a block of 20 elements, so Axis(7, 11) is element 131. As used here, element 1
// above 0 marks a pending move, 3 is the position a move starts from, 4 its target and 11 its
// upper limit.
float& Axis(int k, int e) { return T().ProductionAxisTable[static_cast<size_t>((k - 1) * 20 + e)]; }
// Position 1 is element 0 in the X and Y tables but element 1 in the Z table. These accessors hide
// the difference, so the rest of the code can use position numbers 1 to 181.
int32_t& X(int p) { return T().HoleXTable[static_cast<size_t>(p - 1)]; }
int32_t& Y(int p) { return T().HoleYTable[static_cast<size_t>(p - 1)]; }
int32_t& Z(int p) { return T().HoleZTable[static_cast<size_t>(p)]; }
int32_t Field(const std::string& row, size_t from) { return prodsetup::Whole(text::Mid(row, from, 6)); }
// A corner hole's coordinates from the store into the hole tables (values of 32000 and more
// are no coordinates and leave the table as it is).
void LoadCorner(int p) {
  const std::string row = prodsetup::StoreRow(kStore, static_cast<int16_t>(p));
  const int32_t x = Field(row, 1), y = Field(row, 7), z = Field(row, 13);
  if (x < 32000) X(p) = x;
  if (y < 32000) Y(p) = y;
  if (z < 32000) Z(p) = z;
}

// A text at character `from` of a 20-character row, cut or padded to `width`.
void Put(std::string& row, size_t from, size_t width, const std::string& value) {
  // Padding first makes sure that the replaced range exists, and the value is brought to exactly
  // the given width so that later fields do not shift. Positions count from 1: the text 12 put at
  // 7 with width 6 fills characters 7 to 12 with 12 and four blanks.
  row = text::PadRight(row, 20);
  row.replace(from - 1, width, text::PadRight(value.substr(0, width), width));
}
// The single-precision interpolation of the grid, rounded halves to even.
long long Between(long long start, long long end, int i) {
  // Thirteen points have twelve steps between them, so i = 1 gives the start and i = 13 the end.
  // From 100 to 10000 the step is 825 and i = 2 gives 925; from 0 to 6 the step is 0.5, where i =
  // 2 gives 0 and i = 4 gives 2. The treatment of halves depends on the rounding mode that putget
  // sets.
  const float step = static_cast<float>(end - start) / 12.0f;
  const float v = static_cast<float>(start) + static_cast<float>(i - 1) * step;
  return static_cast<long long>(std::nearbyintf(v));
}
// Callers check their values before the first write, because the message promises that nothing was
// changed.
void TooLarge() { prodsetup::Say("數值超出範圍 A value does not fit the coordinates (-32768 .. 32767): nothing was changed"); }
}  // namespace

namespace lundr {
QZADSX7& PipeCoordinates() {
  if (!g_form) g_form = std::make_unique<QZADSX7>();
  return *g_form;
}
void OpenQZADSX7() { PipeCoordinates().Show(); }
bool PipeCoordinatesMade() { return g_form != nullptr; }
void ResetPipeCoordinates() { g_form.reset(); }
}  // namespace lundr

QZADSX7::QZADSX7() : Form("QZADSX7") {
  SetCaption("輸送管座標 Pipe coordinates");
  // Box numbers carry the layout: 1 to 12 are the corners in X, Y, Z order, 15 to 17 the current
  // position, and 25 to 84 five blocks of twelve pipe offsets. Boxes 20 and 21 are not created, so
  // a loop or focus move over the boxes has to skip them.
  for (int i = 0; i <= 84; ++i)
    if (i != 20 && i != 21) Text1.Load(i);
  static const std::pair<int, const char*> kButtons[] = {
      {0, "end"}, {1, "save"}, {2, "修"}, {3, "自動計算"}, {4, "0"}, {5, "0"}, {6, "0"}, {7, "修"}, {8, "自動測試"},
      {9, "+"}, {10, "-"}, {11, "管路名稱輸入"}, {12, "取消"}, {13, "TO"}, {14, "步進"}, {15, "0"}, {18, "save"},
      {21, "+"}, {22, "-"}, {23, "+"}, {24, "-"}};
  for (const auto& [i, c] : kButtons) Command1[i].SetCaption(c);
  static const char* const kCornerBoxes[] = {"100", "100", "", "10000", "200", "", "120", "20000", "", "10000", "20000", ""};
  for (int i = 1; i <= 12; ++i) Text1[i].SetText(kCornerBoxes[i - 1]);
  Text1[18].SetText("6");
  Text1[22].SetText("600");
  Text1[0].SetPasswordChar("*");
  auto dark = [](forms::Label& l) {
    l.SetBackColor(0);
    l.SetForeColor(15);
    l.SetAlignment(forms::vbCenter);
  };
  Label1.ForEach([&](int i, forms::Label& l) {
    dark(l);
    l.SetCaption(text::Format(i + 1, "##0"));
  });
  for (int i = 0; i <= 9; ++i) {
    dark(Label2[i]);
    Label2[i].SetCaption(std::to_string(i + 1));
  }
  static const int kSteps[] = {5, 10, 20, 30, 60, 100, 200, 300};
  for (int i = 0; i <= 7; ++i) {
    dark(Label3[i]);
    Label3[i].SetCaption(std::to_string(kSteps[i]));
  }
  static const char* const kCornerNames[] = {"X1", "Y1", "Z1", "X13", "Y13", "Z13", "X157", "Y157", "Z157", "X169", "Y169", "Z169"};
  Label4.ForEach([&](int, forms::Label& l) { dark(l); });
  for (int i = 4; i <= 15; ++i) {
    Label4[i].SetCaption(kCornerNames[i - 4]);
    Label4[i].SetBackColor(7);
    Label4[i].SetForeColor(0);
  }
  static const std::pair<int, const char*> kLabel4[] = {
      {0, "X"}, {1, "Y"}, {2, "Z"}, {17, "後移距離"}, {18, "on/off"}, {19, "手運行距"}, {20, "0"}, {21, "Z"}, {22, "0"},
      {23, "輸送管座標修正"}, {24, "0"}, {25, "Z ->"}, {26, "0"}, {27, "-"}, {28, "0"}, {29, "機手壓到底"}, {30, "-"},
      {31, "輸送管號"}, {32, "輸送洞號"}, {36, "取 xy 誤差"}};
  for (const auto& [i, c] : kLabel4) Label4[i].SetCaption(c);
  for (int i = 0; i <= 11; ++i) {
    dark(Label5[i]);
    Label5[i].SetCaption(std::to_string(i + 1));
    dark(Label8[i]);
    Label8[i].SetCaption("0");
    dark(Label9[i]);
    Label9[i].SetCaption(std::to_string(i + 1));
  }
  for (int i = 0; i <= 5; ++i) {
    dark(Label6[i]);
    Label6[i].SetCaption("0");
  }
  Label6[5].SetCaption("STEP");
  for (int i = 0; i <= 2; ++i) {
    dark(Label7[i]);
    Label7[i].SetCaption("0");
    Label7[i].SetAlignment(forms::vbRightJustify);
  }
  // Buttons stay off until their condition holds: 1 and 18 wait for the code, 8 for a chosen pipe,
  // 13 for a position without conflicts, and 12 for a running test.
  Command1[8].SetEnabled(false);
  Command1[12].SetEnabled(false);
  Command1[13].SetEnabled(false);
  Command1[1].SetEnabled(false);
  Command1[18].SetEnabled(false);
  Timer1.SetInterval(0);
  Timer2.SetInterval(0);

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Label9.OnClick([this](int i) { Label9_Click(i); });
  prodsetup::OvertypeBoxes(Text1, [this](int i) {
    // Box 19 would lead to the absent box 20 and goes to 22 instead; boxes from 22 on return to
    // the code box.
    int next = i > 21 ? 0 : i + 1;
    if (!Text1.Exists(next)) next = 22;
    if (i == 84) next = 0;
    Text1[next].SetFocus();
  });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Timer2.OnTimer([this] { Timer2_Timer(); });

  using namespace forms::lay;
  std::vector<Node> grid;
  for (int r = 0; r < 13; ++r)
    for (int c = 0; c < 13; ++c) grid.push_back(Cell(Label1[c * 13 + r]).Chars(3).Says({prodwords::kHole}));
  std::vector<Node> extra = Each(Label1, 169, 180);
  for (Node& n : extra) n.Says({prodwords::kHole});
  std::vector<Node> pipeHoles = Each(Label8);
  for (Node& n : pipeHoles) n.Says({prodwords::kHole});
  std::vector<Node> corners;
  for (int i = 0; i < 12; ++i) {
    corners.push_back(Cell(Label4[i + 4]).Chars(4));
    corners.push_back(Cell(Text1[i + 1]).Chars(6));
  }
  std::vector<Node> offsets = {Text("管 Pipe"), Text("X + -"), Text("Y + -"), Text("Z + -"), Text("X + -"), Text("Y + -")};
  for (int k = 1; k <= 12; ++k) {
    offsets.push_back(Cell(Label9[k - 1]).Chars(3).Says({prodwords::kHole}));
    for (int c = 0; c < 5; ++c) offsets.push_back(Cell(Text1[24 + 12 * c + k]).Chars(5));
  }
  std::vector<Node> axes;
  static const char* const kRows[] = {"Y", "X", "Z"};
  // Plus, minus and zero button of each row. The rows are Y, X, Z, the order in which Timer1_Timer
  // fills Label6 and Label7 from axes 5, 6 and 7; changing one order alone would show values
  // beside the wrong letter.
  static const int kJog[3][3] = {{9, 10, 5}, {21, 22, 4}, {23, 24, 6}};
  static const int kBox[3] = {16, 15, 17};
  static const int kRowLabel[3] = {1, 0, 2};
  for (int a = 0; a < 3; ++a) {
    axes.push_back(Cell(Label4[kRowLabel[a]]).Chars(2));
    axes.push_back(Cell(Label6[a]).Chars(3).Says({prodwords::kWord}));
    axes.push_back(Cell(Label7[a]).Chars(8).Says({prodwords::kWord}));
    axes.push_back(Cell(Text1[kBox[a]]).Chars(6));
    axes.push_back(Cell(Command1[kJog[a][0]]).W(450));
    axes.push_back(Cell(Command1[kJog[a][1]]).W(450));
    axes.push_back(Cell(Command1[kJog[a][2]]).W(450));
    (void)kRows;
  }
  SetLayout(Row({
      Col({Group("位置 Positions 1 - 169", Grid(13, grid).Uniform()), Group("其他位置 Positions 170 - 181", Row(extra)),
           Group("輸送管 Pipes", Grid(12, Join({Each(Label5), pipeHoles})).Uniform())}),
      Col({Group("軸 Axes", Grid(7, axes)), Group("步距 Jog step", Cells(Label3)),
           Group("移動 Moves", Grid(4, {Cell(Label4[24]).Chars(4).Says({prodwords::kHole}), Cell(Label4[18]), Cell(Label4[25]),
                                       Cell(Text1[22]).Chars(5), Cell(Label4[26]).Chars(6).Says({prodwords::kWord}),
                                       Cell(Label4[22]).Chars(3).Says({prodwords::kWord}), Cell(Label4[29]),
                                       Cell(Label6[4]).Chars(2).Says({prodwords::kWord}), Cell(Command1[15]),
                                       Cell(Label6[3]).Chars(3).Says({prodwords::kWord}), Gap(10, 10), Gap(10, 10)})),
           Group("角洞 Corners", Grid(6, corners)),
           Group("修正 Shift and common Z", Grid(4, {Cell(Label4[23]), Cell(Text1[13]).Chars(6), Cell(Text1[14]).Chars(6), Cell(Command1[2]),
                                                    Cell(Label4[36]), Cell(Label4[21]).Chars(2), Cell(Text1[19]).Chars(6), Cell(Command1[7])})),
           Group("指定 Assign", Grid(6, {Cell(Label4[31]), Cell(Label4[28]).Chars(3).Says({"88"}), Cell(Label4[32]),
                                        Cell(Label4[30]).Chars(4).Says({prodwords::kHole, "-"}),
                                        Cell(Command1[13]), Cell(Command1[3])}))}),
      Col({Group("偏移 Pipe offsets", Grid(6, offsets)),
           Group("參數 Transfer", Grid(4, {Cell(Label4[17]), Cell(Text1[23]).Chars(5), Cell(Label4[19]), Cell(Text1[24]).Chars(5)})),
           Group("自動測試 Reach test", Grid(6, Join({Each(Label2), {Cell(Label4[20]).Chars(3).Says({"88"}), Cell(Label6[5]), Cell(Text1[18]).Chars(3),
                                                                 Cell(Label4[27]).Sample("169 - 181"), Cell(Command1[8]), Cell(Command1[12])}}))),
           Group("存檔 Save", Row({Cell(Text1[0]).Chars(12), Cell(Command1[1]), Cell(Command1[18]), Cell(Command1[11]), Cell(Command1[14]),
                                   Cell(Command1[0])}))}),
  }));
}

void QZADSX7::Form_Load() {
  CenterOnScreen();
  moveOnClick_ = pressLimit_ = fastTest_ = false;
  activated_ = false;
  Label1.ForEach([](int i, forms::Label& l) { l.SetCaption(text::Format(i + 1, "##0")); });
  pvbvb();
}

void QZADSX7::pvbvb() {
  using prodsetup::Caption;
  Caption(Command1[0], 80);
  Caption(Command1[1], 41);
  Caption(Label4[17], 1945);
  Caption(Label4[29], 1135);
  Caption(Label4[31], 1134);
  Caption(Label4[32], 1133);
  Caption(Label4[19], 1947);
  Caption(Command1[11], 2380);
  Caption(Command1[3], 1146);
  Caption(Command1[14], 1961);
  Caption(Command1[2], 1383);
  Caption(Command1[7], 1383);
}

void QZADSX7::Form_Activate() {
  Label4[26].SetCaption(text::Format(text::CLng(Axis(7, 11)), "####0"));
  // The rest runs once per load, since coming back from another window would otherwise overwrite
  // unsaved table changes with stored values.
  if (activated_) return;
  // PRINTS has to come first because Label1_Click copies position 1 from the tables into the
  // boxes. Form_Load has switched moveOnClick_ off, so that simulated click cannot start a move.
  PRINTS();
  Label3_Click(7);
  Label1_Click(0);
  Timer1.SetInterval(10);
  PRINT5();
  print3();
  activated_ = true;
}

void QZADSX7::PRINTS() {
  for (int p = 1; p <= 181; ++p) {
    const std::string row = prodsetup::StoreRow(kStore, static_cast<int16_t>(p));
    int32_t x = Field(row, 1), y = Field(row, 7), z = Field(row, 13);
    if (x > 32000) x = 0;
    if (y > 32000) y = 0;
    if (z > 32000) z = 0;
    // A position counts as set only when X or Y is above 0; a row with 0, 0 and Z 500 is cleared
    // to zeros as a whole.
    if (x > 0 || y > 0) {
      X(p) = x, Y(p) = y, Z(p) = z;
    } else {
      X(p) = Y(p) = Z(p) = 0;
    }
  }
  const std::string r182 = prodsetup::StoreRow(kStore, 182);
  Text1[23].SetText(text::Format(Field(r182, 1), "###0"));
  Text1[24].SetText(text::Format(Field(r182, 7), "###0"));
  Text1[18].SetText(text::Format(prodsetup::Whole(text::Mid(r182, 13, 2)), "###0"));
  auto& off = T().PipeOffsetTable;
  auto take = [&](size_t e, int32_t v) {
    if (std::abs(v) < 1000) off[e] = v;
  };
  for (int k = 1; k <= 12; ++k) {
    // The offsets lie in blocks of twelve, so the second offset of pipe 3 is element 15. Its box
    // is always 24 higher, here 39.
    const size_t e = static_cast<size_t>(k);
    const std::string a = prodsetup::StoreRow(kStore, static_cast<int16_t>(200 + k));
    const int32_t a1 = Field(a, 1), a2 = Field(a, 7), a3 = Field(a, 13);
    take(e, a1), take(e + 12, a2), take(e + 24, a3);
    Text1[24 + k].SetText(text::Format(a1, "####"));
    Text1[36 + k].SetText(text::Format(a2, "####"));
    Text1[48 + k].SetText(text::Format(a3, "####"));
    const std::string b = prodsetup::StoreRow(kStore, static_cast<int16_t>(220 + k));
    const int32_t b1 = Field(b, 1), b2 = Field(b, 7);
    take(e + 36, b1), take(e + 48, b2);
    Text1[60 + k].SetText(text::Format(b1, "####"));
    Text1[72 + k].SetText(text::Format(b2, "####"));
  }
}

void QZADSX7::print3() {
  for (int c = 0; c < 4; ++c) {
    const int p = kCorners[c];
    // The corners come from the store, not from memory, so a corner changed in the tables but not
    // saved falls back to its stored values. Corner c fills three boxes from c * 3 + 1: position
    // 157 is c = 2 and uses 7, 8 and 9.
    LoadCorner(p);
    Text1[c * 3 + 1].SetText(text::Format(X(p), "####0"));
    Text1[c * 3 + 2].SetText(text::Format(Y(p), "####0"));
    Text1[c * 3 + 3].SetText(text::Format(Z(p), "####0"));
  }
}

void QZADSX7::PRINT5() {
  // Everything is reset first, which removes the highlight and the marks of pipes that have moved
  // on. After that the caption of an occupied hole is the pipe number, so code that needs the
  // position uses the label index.
  Label1.ForEach([](int i, forms::Label& l) {
    l.SetCaption(text::Format(i + 1, "##0"));
    l.SetForeColor(15);
    l.SetBackColor(0);
  });
  const auto& t = T();
  for (int k = 1; k <= t.PipeCount && k <= 12; ++k) {
    const int h = t.PipeHoleTable[static_cast<size_t>(k)];
    if (h <= 0 || h > 181) continue;
    Label8[k - 1].SetCaption(text::Format(h, "##0"));
    Label1[h - 1].SetBackColor(2);
    Label1[h - 1].SetCaption(text::Format(k, "##0"));
  }
}

// Mode 1 fills the 13 x 13 grid from the four corner boxes, by lines along two edges first and
// then between them. It works on the tables only; Z is left as it is and nothing is stored.
bool QZADSX7::putget(int mode) {
  if (mode != 1) return true;
  long long box[13];
  for (int i = 1; i <= 12; ++i) box[i] = static_cast<long long>(std::llround(text::Val(Text1[i].Text())));
  for (int i = 1; i <= 12; ++i)
    if (!prodsetup::Fits16(box[i])) return TooLarge(), false;
  // Computed into copies: the tables change only when every value fits.
  std::array<long long, 170> x{}, y{};
  for (int p = 1; p <= 169; ++p) x[static_cast<size_t>(p)] = X(p), y[static_cast<size_t>(p)] = Y(p);
  bool fits = true;
  auto line = [&](std::array<long long, 170>& v, int first, int stride, long long start, long long end, bool ends) {
    // The difference has to fit 16 bits too: -20000 and 20000 are valid corners, but their
    // distance of 40000 is refused.
    if (!prodsetup::Fits16(end - start)) fits = false;
    for (int i = 1; i <= 13; ++i) {
      if (!ends && (i == 1 || i == 13)) continue;
      const long long r = Between(start, end, i);
      if (!prodsetup::Fits16(r)) fits = false;
      v[static_cast<size_t>(first + (i - 1) * stride)] = r;
    }
  };
  const int rounding = std::fegetround();
  // nearbyintf follows the current rounding mode. The caller's mode is put back before the range
  // result is checked, so both ways out restore it.
  std::fesetround(FE_TONEAREST);
  // The first and last columns must be ready before the rows, which read their ends from them.
  // With X1 = 100, X13 = 10000, X157 = 120 and X169 = 10000, position 7 becomes 5050 and position
  // 163 becomes 5060, and the row between them gives 5055 at position 85.
  line(x, 1, 1, box[1], box[4], true);
  line(x, 157, 1, box[7], box[10], true);
  for (int r = 1; r <= 13; ++r) line(x, r, 13, x[static_cast<size_t>(r)], x[static_cast<size_t>(r + 156)], true);
  // Y is built the other way round: rows 1 and 13 first, then the eleven inner points of each
  // column.
  line(y, 1, 13, box[2], box[8], true);
  line(y, 13, 13, box[5], box[11], true);
  for (int c = 0; c < 13; ++c) {
    const int first = c * 13 + 1;
    line(y, first, 1, y[static_cast<size_t>(first)], y[static_cast<size_t>(first + 12)], false);
  }
  std::fesetround(rounding);
  if (!fits) return TooLarge(), false;
  for (int p = 1; p <= 169; ++p) {
    X(p) = static_cast<int32_t>(x[static_cast<size_t>(p)]);
    Y(p) = static_cast<int32_t>(y[static_cast<size_t>(p)]);
  }
  return true;
}

int16_t QZADSX7::Conflicts(int pipe, int position) {
  conflicts_.fill(0);
  DRAW3::CountPipeConflicts(conflicts_, static_cast<int16_t>(pipe), static_cast<int16_t>(position));
  return static_cast<int16_t>(conflicts_[0]);
}

void QZADSX7::Jog(int axis, int box, bool up) {
  // A jog is refused while the axis still has a move pending. The box is stepped for display and
  // range, while the target is worked out from the axis position.
  if (Axis(axis, 1) > 0) return;
  const long long v = prodsetup::Whole(Text1[box].Text()) + (up ? jogStep_ : -jogStep_);
  if (!prodsetup::Fits16(v)) return TooLarge();
  float target = Axis(axis, 3) + static_cast<float>(up ? jogStep_ : -jogStep_);
  // The inner max keeps the bounds in order, since std::clamp is undefined when the upper one is
  // below the lower. From position 100, a step of 300 down gives -200 and becomes 0.
  target = std::clamp(target, 0.0f, std::max(0.0f, Axis(axis, 11)));
  Axis(axis, 4) = target;
  Axis(axis, 1) = 1;
  Text1[box].SetText(text::Format(static_cast<double>(v), "#####0"));
}

void QZADSX7::SaveAll() {
  bool ok = true;
  auto z6 = [](long long v) { return text::Format(static_cast<double>(v), "000000"); };
  // Coordinates come from the tables, the remaining rows from the text boxes. Six digits per value
  // put the fields at characters 1, 7 and 13, so 925 is written as 000925. PutRow runs before &&
  // so that one failed row does not hold back the others.
  for (int p = 1; p <= 181; ++p) ok = prodsetup::PutRow(kStore, static_cast<int16_t>(p), z6(X(p)) + z6(Y(p)) + z6(Z(p))) && ok;
  std::string r(20, ' ');
  Put(r, 1, 6, text::Format(prodsetup::Whole(Text1[23].Text()), "####"));
  Put(r, 7, 6, text::Format(prodsetup::Whole(Text1[24].Text()), "####"));
  Put(r, 13, 2, text::Format(prodsetup::Whole(Text1[18].Text()), "####"));
  ok = prodsetup::PutRow(kStore, 182, r) && ok;
  auto z4 = [&](int box) { return text::Format(prodsetup::Whole(Text1[box].Text()), "0000"); };
  for (int k = 1; k <= 12; ++k) {
    std::string row(20, ' ');
    Put(row, 1, 6, z4(24 + k));
    Put(row, 7, 6, z4(36 + k));
    Put(row, 13, 6, z4(48 + k));
    ok = prodsetup::PutRow(kStore, static_cast<int16_t>(200 + k), row) && ok;
    Put(row, 1, 6, z4(60 + k));
    Put(row, 7, 6, z4(72 + k));
    ok = prodsetup::PutRow(kStore, static_cast<int16_t>(220 + k), row) && ok;
  }
  if (!ok) prodsetup::Say("存檔失敗 The coordinates could not be saved: " + QZQZ::ConfigStorePath(kStore));
  QZQZ::LoadMachineConfig();
}

void QZADSX7::Command1_Click(int index) {
  auto& t = T();
  auto& tb = t.TransferBlock;
  auto home = [](int axis) {
    int16_t result = 0;
    int32_t target = 0;
    QZQZ::RequestAxisMove(result, static_cast<int16_t>(axis), target);
  };
  switch (index) {
    case 0:
      Timer1.SetInterval(0);
      Timer2.SetInterval(0);
      Unload();
      return;
    case 1:
      if (codeEntered_) SaveAll();
      return;
    case 2: {
      const long long dx = prodsetup::Whole(Text1[13].Text()), dy = prodsetup::Whole(Text1[14].Text());
      // All 169 positions are tried before one is changed, so an overflow at any of them refuses
      // the whole shift: X 32700 plus 100 is out of range. Positions 170 to 181 take no part.
      for (int p = 1; p <= 169; ++p)
        if (!prodsetup::Fits16(dx) || !prodsetup::Fits16(dy) || !prodsetup::Fits16(X(p) + dx) || !prodsetup::Fits16(Y(p) + dy))
          return TooLarge();
      for (int p = 1; p <= 169; ++p) X(p) += static_cast<int32_t>(dx), Y(p) += static_cast<int32_t>(dy);
      return;
    }
    case 3: putget(1); return;
    case 4: home(6); return;
    case 5: home(5); return;
    case 6: home(7); return;
    case 7: {
      const long long z = prodsetup::Whole(Text1[19].Text());
      if (!prodsetup::Fits16(z)) return TooLarge();
      for (int p = 1; p <= 181; ++p) Z(p) = static_cast<int32_t>(z);
      return;
    }
    case 8:
      for (int i : kLocked) Command1[i].SetEnabled(false);
      Command1[12].SetEnabled(true);
      // test_ holds the state, the pipe, the time of the last step and the hole reached, in that
      // order.
      test_ = {1, 0, 0, 0};
      Timer2.SetInterval(10);
      return;
    case 9: Jog(5, 16, true); return;
    case 10: Jog(5, 16, false); return;
    case 21: Jog(6, 15, true); return;
    case 22: Jog(6, 15, false); return;
    case 23: Jog(7, 17, true); return;
    case 24: Jog(7, 17, false); return;
    case 11: prodsetup::Open("QZADSX6"); return;
    case 12: StopTest(); return;
    case 13: {
      // Off again at once: each assignment needs a new position click, which is where the button
      // is enabled.
      Command1[13].SetEnabled(false);
      Label4[28].SetBackColor(0);
      const int k = text::CInt(text::Val(Label4[28].Caption())), h = text::CInt(text::Val(Label4[24].Caption()));
      if (tb[0] > 0 || k <= 0 || h <= 0) return;
      // Checked again although Label1_Click did so, because a pipe may have moved or another pipe
      // may have been chosen since the button was enabled.
      if (Conflicts(k, h) > 0) {
        Label4[28].SetBackColor(12);
        return;
      }
      Label4[28].SetBackColor(9);
      t.PipeTargetTable[static_cast<size_t>(k)] = static_cast<float>(h);
      return;
    }
    case 14: prodsetup::Open("QZ09A"); return;
    case 15:
      if (tb[0] <= 0) {
        tb[3] = 0;
        tb[0] = 1;
      }
      return;
    case 18: {
      const int p = current_;
      if (!codeEntered_ || p <= 0) return;
      const long long x = prodsetup::Whole(Text1[15].Text()), y = prodsetup::Whole(Text1[16].Text()), z = prodsetup::Whole(Text1[17].Text());
      if (!prodsetup::Fits16(x) || !prodsetup::Fits16(y) || !prodsetup::Fits16(z)) return TooLarge();
      // Reading the stored row first keeps what stands in characters 19 and 20, since the three
      // fields end at 18.
      std::string row = prodsetup::StoreRow(kStore, static_cast<int16_t>(p));
      X(p) = static_cast<int32_t>(x), Y(p) = static_cast<int32_t>(y), Z(p) = static_cast<int32_t>(z);
      Put(row, 1, 6, text::Format(static_cast<double>(x), "000000"));
      Put(row, 7, 6, text::Format(static_cast<double>(y), "000000"));
      Put(row, 13, 6, text::Format(static_cast<double>(z), "000000"));
      if (!prodsetup::PutRow(kStore, static_cast<int16_t>(p), row))
        prodsetup::Say("存檔失敗 The position could not be saved: " + QZQZ::ConfigStorePath(kStore));
      if (p == 1 || p == 13 || p == 157 || p == 169) print3();
      return;
    }
    default: return;
  }
}

void QZADSX7::StopTest() {
  for (int i : kLocked) Command1[i].SetEnabled(true);
  // The loop has just enabled the two save buttons too, so they are set back to what the code
  // entry allows.
  Command1[1].SetEnabled(codeEntered_);
  Command1[18].SetEnabled(codeEntered_);
  Command1[12].SetEnabled(false);
  // State 0 also ends the search loop of Timer2_Timer when cancel is pressed during its DoEvents.
  test_[0] = 0;
  Timer2.SetInterval(0);
}

void QZADSX7::Label1_Click(int index) {
  auto& tb = T().TransferBlock;
  const int p = index + 1;
  // Repainting first removes the previous highlight; the new one would be wiped if the order were
  // reversed.
  PRINT5();
  Label1[index].SetBackColor(9);
  current_ = p;
  Label4[24].SetCaption(text::Format(p, "##0"));
  const int q = text::CInt(text::Val(Label4[28].Caption()));
  // Without a chosen pipe q is below 1 and Conflicts is not asked. The colours and the TO button
  // then show the same result as a conflict.
  const bool clear = q >= 1 && Conflicts(q, p) == 0;
  Command1[13].SetEnabled(clear);
  Label4[30].SetCaption(clear ? text::Format(p, "##0") : "-");
  Label4[28].SetBackColor(clear ? 9 : 12);
  Text1[15].SetText(text::Format(X(p), "####0"));
  Text1[16].SetText(text::Format(Y(p), "####0"));
  Text1[17].SetText(text::Format(Z(p), "####0"));
  if (tb[0] == 0 && moveOnClick_) {
    // The target goes in before element 0 is set to 20, which starts the move and blocks further
    // moves from here until it is 0 again. Element 4 comes from Label4[26] or from box 22,
    // depending on pressLimit_.
    tb[3] = static_cast<float>(X(p));
    tb[5] = static_cast<float>(Y(p));
    tb[4] = static_cast<float>(pressLimit_ ? text::Val(Label4[26].Caption()) : prodsetup::Whole(Text1[22].Text()));
    tb[0] = 20;
  }
}

void QZADSX7::Label2_Click(int index) {
  const int k = index + 1;
  if (T().PipeLockTable[static_cast<size_t>(k)] != 0 || test_[0] > 0) return;
  // One choice serves two uses: Label4[20] names the pipe for the test, Label4[28] the pipe to
  // assign.
  Label4[20].SetCaption(text::Format(k, "#0"));
  Label4[28].SetCaption(text::Format(k, "#0"));
  Command1[8].SetEnabled(true);
}

void QZADSX7::Label3_Click(int index) {
  Label3.ForEach([](int, forms::Label& l) { l.SetBackColor(0); });
  Label3[index].SetBackColor(9);
  jogStep_ = text::CInt(text::Val(Label3[index].Caption()));
}

void QZADSX7::Label4_Click(int index) {
  auto& tb = T().TransferBlock;
  if (index >= 0 && index <= 2) {
    for (int i = 0; i <= 2; ++i) Label4[i].SetBackColor(0);
    Label4[index].SetBackColor(9);
    // Maps X, Y, Z to axes 6, 5 and 7. Values below 1 are ignored, so going to 0 is left to the
    // zero buttons and the jog.
    static const int kAxis[3] = {6, 5, 7};
    int32_t v = prodsetup::Whole(Text1[15 + index].Text());
    if (v >= 1) {
      int16_t result = 0;
      QZQZ::RequestAxisMove(result, static_cast<int16_t>(kAxis[index]), v);
    }
    return;
  }
  if (index >= 4 && index <= 15) {
    for (int i = 4; i <= 15; ++i) Label4[i].SetBackColor(7);
    // Three labels belong to each corner: index 12 gives (12 - 4) / 3 = 2, which is position 157.
    const int c = (index - 4) / 3;
    for (int i = 0; i < 3; ++i) Label4[4 + c * 3 + i].SetBackColor(11);
    const int p = kCorners[c];
    LoadCorner(p);
    if (tb[0] == 0) {
      tb[3] = static_cast<float>(X(p));
      tb[5] = static_cast<float>(Y(p));
      tb[0] = 20;
    }
    return;
  }
  switch (index) {
    case 18:
      moveOnClick_ = !moveOnClick_;
      Label4[18].SetBackColor(moveOnClick_ ? 12 : 0);
      return;
    case 21:
      // Only whoever has typed the code: the label is a shortcut to the check, not a way in.
      if (prodsetup::IsCode(Text1[0].Text())) {
        Text1[0].SetText(prodsetup::TechnicianCode());
        Text1_LostFocus(0);
      }
      return;
    case 25: {
      int16_t result = 0;
      int32_t v = prodsetup::Whole(Text1[22].Text());
      QZQZ::RequestAxisMove(result, 7, v);
      return;
    }
    case 26:
      pressLimit_ = !pressLimit_;
      Label4[26].SetBackColor(pressLimit_ ? 12 : 0);
      return;
    default: return;
  }
}

void QZADSX7::Label6_Click(int index) {
  if (index != 3) return;
  fastTest_ = !fastTest_;
  Label6[3].SetBackColor(fastTest_ ? 12 : 0);
}

void QZADSX7::Label9_Click(int index) {
  const int h = current_;
  for (int i = 0; i <= 11; ++i)
    if (text::CInt(text::Val(Label9[i].Caption())) == h) return;
  if (Conflicts(index + 1, h) > 0) return;
  // Only the caption changes here; the pipe tables and the store are not touched.
  Label9[index].SetCaption(text::Format(h, "###"));
  PRINT5();
}

void QZADSX7::Text1_LostFocus(int index) {
  const std::string s = text::Trim(Text1[index].Text());
  const double v = text::Val(s);
  // The code check comes first, whichever box is left.
  if (prodsetup::IsCode(Text1[0].Text()) && test_[0] <= 0) {
    // During a test the buttons are locked, so the code is not taken up until the test has ended
    // and a box is left again.
    codeEntered_ = true;
    Command1[1].SetEnabled(true);
    Command1[18].SetEnabled(true);
  }
  switch (index) {
    case 0: return;
    // Keeps the test step between 1 and 13: a box holding 0 becomes 1 and one holding 20 becomes
    // 13.
    case 18:
      if (s.size() > 2)
        Text1[18].SetText("");
      else if (v > 13)
        Text1[18].SetText("13");
      else if (v < 1)
        Text1[18].SetText("1");
      return;
    case 22:
    case 24:
      if (s.size() > 4 || v > text::CLng(Axis(7, 11))) Text1[index].SetText("");
      return;
    case 23: {
      // The allowed range depends on the distance between positions 5 and 6: with X 800 apart the
      // box takes 400 to 800. Four characters are refused whatever the distance.
      const long long d = std::llabs(static_cast<long long>(X(6)) - X(5));
      if (s.size() >= 4 || v < text::CLng(static_cast<double>(d) / 2) || v > static_cast<double>(d)) Text1[23].SetText("");
      return;
    }
    default: return;
  }
}

void QZADSX7::Timer1_Timer() {
  const auto& t = T();
  const bool pressed = t.PlcInputWords[13] == 1;
  Label6[4].SetCaption(prodsetup::Num(t.PlcInputWords[13]));
  Label4[29].SetForeColor(pressed ? 15 : 8);
  Label4[29].SetBackColor(pressed ? 12 : 0);
  Label4[22].SetCaption(prodsetup::Num(t.TransferBlock[0]));
  static const int kAxes[3] = {5, 6, 7};
  for (int i = 0; i < 3; ++i) {
    const int a = kAxes[i];
    Label6[i].SetCaption(prodsetup::Num(Axis(a, 6)));
    if (Axis(a, 1) <= 0 && Axis(a, 5) <= 0) {
      Label7[i].SetCaption(prodsetup::Num(Axis(a, 3)));
      Label6[i].SetBackColor(0);
    } else {
      // During a move element 3 is taken as the start and element 13 as the distance covered, so
      // the sign follows the direction: from 1000 with 200 covered, a target of 400 shows 800 and
      // one of 1600 shows 1200.
      const float shown = Axis(a, 3) >= Axis(a, 4) ? Axis(a, 3) - Axis(a, 13) : Axis(a, 13) + Axis(a, 3);
      Label7[i].SetCaption(prodsetup::Num(shown));
      Label6[i].SetBackColor(12);
    }
  }
  Label6[3].SetCaption(prodsetup::Num(Axis(7, 6)));
  for (int k = 1; k <= t.PipeCount && k <= 12; ++k) {
    const int h = t.PipeHoleTable[static_cast<size_t>(k)];
    if (h <= 0 || h > 181) continue;
    Label8[k - 1].SetCaption(prodsetup::Num(h));
    Label1[h - 1].SetBackColor(2);
    Label1[h - 1].SetCaption(prodsetup::Num(k));
  }
}

void QZADSX7::Timer2_Timer() {
  auto& t = T();
  Label4[22].SetCaption(prodsetup::Num(t.TransferBlock[0]));
  // Nothing happens until the transfer is idle and at least 1 has elapsed since the last step,
  // which gives a fresh request time to be taken up.
  if (test_[0] <= 0 || t.TransferBlock[0] > 0 || prodtables::Elapsed(test_[2]) < 1) return;
  const int pipe = static_cast<int>(test_[1]);
  switch (static_cast<int>(test_[0])) {
    case 1: {
      Label1.ForEach([](int i, forms::Label& l) {
        l.SetCaption(prodsetup::Num(i + 1));
        l.SetForeColor(15);
      });
      const int k = text::CInt(text::Val(Label4[20].Caption()));
      if (k <= 0 || k > 12) return StopTest();
      test_ = {2, static_cast<float>(k), prodtables::Now(), 0};
      startHole_ = t.PipeHoleTable[static_cast<size_t>(k)];
      return;
    }
    case 2: {
      // A step below 1 could keep the loop from ever passing 169.
      if (text::Val(Text1[18].Text()) < 1) Text1[18].SetText("5");
      for (;;) {
        // The counter grows by the step: with 6 it visits 6, 12 and so on to 168, and the next
        // value 174 ends the test. Holes with conflicts are coloured and skipped within the same
        // tick.
        test_[3] += static_cast<float>(text::Val(Text1[18].Text()));
        const int hole = static_cast<int>(test_[3]);
        if (hole > 169) {
          test_[0] = 100;
          return;
        }
        Label4[27].SetCaption("169 - " + prodsetup::Num(hole));
        // Lets the screen refresh and a cancel click come through, which is why the state is
        // tested straight after.
        forms::DoEvents();
        if (test_[0] != 2) return;  // stopped meanwhile
        if (Conflicts(pipe, hole) == 0) break;
        Label1[hole - 1].SetForeColor(12);
      }
      const int hole = static_cast<int>(test_[3]);
      Label1[hole - 1].SetForeColor(10);
      t.PipeTargetTable[static_cast<size_t>(pipe)] = static_cast<float>(hole);
      if (fastTest_) t.TransferBlock[13] = 1;
      test_[2] = prodtables::Now();
      test_[0] = 3;
      return;
    }
    case 3:
      // A target entry back at 0, with PositionMoveBlock[1] not 1, counts as a finished move, and
      // the search goes on from the hole reached. Otherwise the test ends through state 99.
      if (t.PipeTargetTable[static_cast<size_t>(pipe)] == 0 && t.PositionMoveBlock[1] != 1) {
        test_[2] = prodtables::Now();
        test_[0] = 2;
      } else {
        test_[0] = 99;
      }
      return;
    case 99:
      // The test stops before the box opens, so Timer2 does not tick behind the message.
      StopTest();
      noyesbox::Show("1000128000", noyesbox::CatalogueText(1171));
      return;
    case 100:
      StopTest();
      // The test pipe goes back to the hole it stood at when the test began.
      if (startHole_ >= 1 && startHole_ <= 181 && t.PipeHoleTable[static_cast<size_t>(pipe)] != startHole_)
        t.PipeTargetTable[static_cast<size_t>(pipe)] = startHole_;
      noyesbox::Show("1000148000", noyesbox::CatalogueText(1172));
      return;
    default: return;
  }
}
