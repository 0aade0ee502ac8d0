/*
 * Shows the pipes on a hole map and turns clicks into planned holes or move requests. The tables
 * behind T() and DRAW3::G() are shared state; slot 0 of PlannedPipeHoleTable decides whether the
 * planned or the live holes and carriages are shown and edited. PRINTS writes the hole captions,
 * and PA111 redraws the map from those captions, so they must be current before a redraw or a
 * save. A pipe is selected first, then a map click places it. Timer1_Timer refreshes the display
 * and steps the automatic check.
 */
#include "production/DRAW2.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "common/DRAW3.h"
#include "platform/text/text.h"
#include "production/DRAW3.h"
#include "production/QZQZ.h"
#include "production/noyes.h"
#include "production/opsdoors.h"
#include "production/prodaccess.h"
#include "production/prodtables.h"
#include "production/prodwords.h"

using prodtables::T;

namespace {
std::unique_ptr<DRAW2> g_map;
forms::Color Rgb(int r, int g, int b) { return forms::RGB(r, g, b); }
}  // namespace

namespace lundr {
// Makes the form at the first request and hands out the same one until ResetMapScreen destroys it;
// references taken before that are then invalid. MapScreenMade tests for it without creating it.
DRAW2& MapScreen() {
  if (!g_map) g_map = std::make_unique<DRAW2>();
  return *g_map;
}
bool MapScreenMade() { return g_map != nullptr; }
void ResetMapScreen() { g_map.reset(); }
}  // namespace lundr

// PA333 tests these holes before the bucket and rest tables, so a hole listed here keeps this
// group's colour even when it is in one of those as well.
const std::array<int16_t, 48> DRAW2::MarkedHoleTable = {5,   2,   18,  15,  27,  28,  40,  41,  3,   16,  4,   17,
                                                        148, 161, 145, 158, 146, 159, 147, 160, 131, 132, 118, 119,
                                                        10,  23,  11,  24,  12,  25,  9,   22,  38,  39,  51,  52,
                                                        153, 166, 154, 167, 155, 168, 152, 165, 142, 143, 129, 130};

DRAW2::DRAW2() : Form("DRAW2") {
  Place();
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label5.OnClick([this](int i) { Label5_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Label9.OnClick([this](int i) { Label9_Click(i); });
  Text1.OnGotFocus([this](int) {
    Text1[0].SetSelStart(0);
    Text1[0].SetSelLength(static_cast<int>(Text1[0].Text().size()));
  });
  Picture1.OnMouseDown([this](int, int, double x, double y) {
    // The point is stored before the click is handled because NearestPosition reads MouseX and
    // MouseY; the other way round, a click would act on the previous point.
    Picture1_MouseMove(x, y);
    Picture1_Click();
  });
}

void DRAW2::Place() {
  SetCaption("管位 Delivery pipes");
  auto dark = [](forms::Label& l, std::string_view cap = "") {
    l.SetBorderStyle(1);
    l.SetAlignment(forms::vbCenter);
    l.SetBackColor(0);
    l.SetForeColor(15);
    if (!cap.empty()) l.SetCaption(cap);
  };
  const char* buttons[][2] = {{"0", "END"}, {"1", "自動位置檢測"}, {"2", "暫存桶"}, {"3", "取消"},
                              {"4", "狀態"}, {"5", "確認"},       {"6", "還原"},   {"8", "座標"}};
  for (auto& b : buttons) Command1[std::stoi(b[0])].SetCaption(b[1]);
  // Confirm stays off until Label4[0] is clicked with a technician code typed; cancel is enabled
  // while the automatic check runs.
  Command1[5].SetEnabled(false);
  Command1[3].SetEnabled(false);
  dark(Label4[0], "確認");
  dark(Label4[1], "on");
  dark(Label4[2], "off");
  dark(Label4[3], "x");
  dark(Label4[5], "y");
  dark(Label4[4], " ");
  dark(Label4[6], " ");
  dark(Label4[35], "異常");
  dark(Label4[36], "移動中");
  dark(Label4[37], "目前位置");
  dark(Label4[41], "鎖定");
  dark(Label4[43], "執行");
  Label4[35].SetBackColor(forms::RGB(250, 250, 250));
  Label4[35].SetForeColor(0);
  Label4[36].SetBackColor(forms::RGB(0, 100, 250));
  Label4[37].SetBackColor(forms::RGB(0, 160, 0));
  Label4[41].SetBackColor(forms::RGB(250, 0, 250));
  // The legend swatches without code of their own: the hole colours of the map.
  dark(Label4[38], "暫存桶 Bucket");
  Label4[38].SetBackColor(forms::RGB(200, 200, 0));
  Label4[38].SetForeColor(0);
  dark(Label4[39], "第二孔 Second");
  Label4[39].SetBackColor(forms::RGB(200, 0, 200));
  dark(Label4[40], "停放 Rest");
  Label4[40].SetBackColor(forms::RGB(0, 160, 0));
  dark(Label4[42], "其他 Other");
  Label4[42].SetBackColor(forms::RGB(210, 210, 210));
  Label4[42].SetForeColor(0);
  // Control arrays count pipes from 0 and the shared tables from 1, so control k belongs to table
  // entry k + 1 throughout the form.
  for (int k = 0; k <= 11; ++k) {
    dark(Label1[k], std::to_string(k + 1));
    dark(Label3[k], "-");
    dark(Label2[k], "-");
    dark(Label10[k], "-");
    dark(Label5[k], std::to_string(k + 1));
    dark(Label7[k], std::to_string(k + 1));
    dark(Label9[k], std::to_string(k + 1));
  }
  dark(Label1[12], "-");
  dark(Label1[13], "-");
  dark(Label1[14], "-");
  dark(Label3[12], "0");
  dark(Label6[24], "技 Code");
  Text1[0].SetPasswordChar("*");
  Picture1.SetBackColor(15);
  using namespace forms::lay;
  auto row = [](std::string_view title, std::vector<Node> cells) {
    std::vector<Node> v;
    v.push_back(Text(title));
    for (auto& c : cells) v.push_back(std::move(c));
    return v;
  };
  std::vector<Node> pipes;
  // The rows whose words the machine changes: holes, targets, clearances or distances, locks.
  auto says = [](std::vector<Node> cells, std::initializer_list<std::string_view> words) {
    for (Node& c : cells) c.Says(words);
    return cells;
  };
  // Each row must give one title and 12 cells to fill the 13 columns of the grid below; one cell
  // more or less would shift the rows after it. Label1 and Label3 are cut at 11 because their
  // higher entries sit in the nearest-pipe group.
  for (auto& r : {row("管 Pipe", Each(Label5)), row("移動 Move", Each(Label9)), row("規劃 Plan", Each(Label1, 0, 11)),
                  row("孔 Hole", says(Each(Label3, 0, 11), {prodwords::kHole, "-"})),
                  row("目標 Target", says(Each(Label10), {"-888", "-"})),
                  row("間距 Clearance", says(Each(Label2), {"8888.88", "---", "-"})),
                  row("鎖 Lock", says(Each(Label7), {"12", "-"}))})
    for (auto& c : r) pipes.push_back(std::move(c));
  SetLayout(Col({
      Row({Group("管位圖 Map", Cell(Picture1).W(12130).H(5000)),
           Col({Group("最近管 Nearest pipe", Grid(2, {Text("管 Pipe"), Cell(Label1[12]).Chars(5).Says({"12", "-"}), Text("距離 Distance"),
                                                     Cell(Label1[14]).Chars(7).Says({"8888.88", "-"}), Text("最小間距 Min."),
                                                     Cell(Label1[13]).Chars(6).Says({"888.8"}), Text("位置 Position"),
                                                     Cell(Label3[12]).Chars(4).Says({prodwords::kHole, "-"}), Cell(Label4[3]),
                                                     Cell(Label4[4]).Chars(4).Says({prodwords::kHole}), Cell(Label4[5]),
                                                     Cell(Label4[6]).Chars(4).Says({prodwords::kHole})})),
                Group("圖例 Legend", Grid(2, {Cell(Label4[35]), Cell(Label4[36]), Cell(Label4[37]), Cell(Label4[41]),
                                              Cell(Label4[38]), Cell(Label4[39]), Cell(Label4[40]), Cell(Label4[42])})),
                Group("技術員 Technician", Grid(3, {Cell(Text1[0]).Chars(12), Cell(Label4[0]), Cell(Label6[24]), Cell(Label4[1]),
                                                  Cell(Label4[2]), Cell(Label4[43])}))})}),
      Group("管 Pipes", Grid(13, std::move(pipes))),
      Row({Cell(Command1[5]).W(1300), Cell(Command1[6]).W(1300), Cell(Command1[4]).W(1300), Cell(Command1[1]).W(1900),
           Cell(Command1[3]).W(1300), Cell(Command1[2]).W(1300), Cell(Command1[8]).W(1300), Cell(Command1[0]).W(1300)}),
  }));
}

// Slot 0 is the mode switch and not a pipe, which is why loops over the holes start at 1.
bool DRAW2::Planning() const { return DRAW3::G().PlannedPipeHoleTable[0] == 1; }
bool DRAW2::CodeTyped() const { return prodaccess::IsTechnicianCode(Text1[0].Text()); }

void DRAW2::Form_Load() {
  auto& t = T();
  auto& d = DRAW3::G();
  Move((forms::ScreenWidth() - Width()) / 2, (forms::ScreenHeight() - Height()) / 2 - 100);
  NearestMode = 0;
  LockChoice = 0;
  AutoCheck = {};
  // END and confirm leave the planning switch at 0, so after either of them this reload fills
  // PipeHoleTable, which the unconfirmed branch below copies into the plan.
  PRINTS(1);
  Timer1.SetInterval(2);
  MoveSelection = PlanSelection = 0;
  Label1[13].SetCaption(text::Format(t.MinimumClearance, "##0.0"));
  if (t.PositionsConfirmed == 1) {
    d.PlannedPipeHoleTable[0] = 0;
    Label4[43].SetBackColor(12);
  } else {
    // Unconfirmed positions open in planning on a copy of the live carriages and holes, so picked
    // holes stay out of the live hole table until confirm copies them back.
    d.PlannedPipeHoleTable[0] = 1;
    for (int k = 1; k <= 12; ++k) {
      d.PlannedCarriageX[static_cast<size_t>(k)] = d.CarriageX[static_cast<size_t>(k)];
      d.PlannedCarriageY[static_cast<size_t>(k)] = d.CarriageY[static_cast<size_t>(k)];
      d.PlannedPipeHoleTable[static_cast<size_t>(k)] = t.PipeHoleTable[static_cast<size_t>(k)];
    }
    Label4[43].SetBackColor(0);
  }
  for (int k = 1; k <= 12; ++k) {
    QZQZ::StoreNumber(20, static_cast<int16_t>(k), 1);
    // A pipe is locked when its entry in store 20 starts with "1" or when its number lies beyond
    // PipeCount: with 10 pipes, 11 and 12 are locked whatever the store says. The test reads the
    // shared ConfigStoreRow, so it must directly follow the StoreNumber call.
    const bool lock = k > t.PipeCount || text::Left(QZQZ::G().ConfigStoreRow, 1) == "1";
    t.PipeLockTable[static_cast<size_t>(k)] = lock ? 1 : 0;
    if (lock) Label7[k - 1].SetCaption("-");
  }
  Label4[0].SetBackColor(t.PositionsConfirmed == 0 ? 12 : 0);
  pvbvb();
}

// Form_Load draws before it fills the lock table, so this redraw is the one that leaves out the
// pipes locked there.
void DRAW2::Form_Activate() { PRINTS(1); }

void DRAW2::pvbvb() {
  const std::pair<forms::Control*, int16_t> captions[] = {{&Command1[0], 80},   {&Command1[2], 2386}, {&Command1[5], 2079},
                                                          {&Command1[6], 1995}, {&Command1[8], 2268}, {&Label4[43], 1043}};
  for (const auto& [control, record] : captions) {
    const std::string s = noyesbox::CatalogueText(record);
    // Without a catalogue text the caption set in Place stays.
    if (s.empty()) continue;
    if (control->kind() == forms::Kind::CommandButton)
      static_cast<forms::CommandButton*>(control)->SetCaption(s);
    else
      static_cast<forms::Label*>(control)->SetCaption(s);
  }
}

// Mode 0 reloads the positions, 1 reads the stored holes, 3 puts the pipes back to their standard
// holes and 4 saves the holes shown. Whatever the mode, the hole captions are then rewritten from
// the table in force, the clearances are blanked and the map is redrawn.
void DRAW2::PRINTS(int16_t mode) {
  auto& t = T();
  auto& d = DRAW3::G();
  const bool planning = Planning();
  // Returns a reference, so the assignments below land in the planned or the live table according
  // to the mode on entry.
  auto holeOf = [&](int k) -> int16_t& {
    return planning ? d.PlannedPipeHoleTable[static_cast<size_t>(k)] : t.PipeHoleTable[static_cast<size_t>(k)];
  };
  if (mode == 0) DRAW3::LoadPipePositions(2);
  // A pipe whose read fails keeps the hole already in the table.
  if (mode == 1)
    for (int k = 1; k <= t.PipeCount && k <= 12; ++k)
      if (QZQZ::PipeHoleFile(1, static_cast<int16_t>(k), 0)) holeOf(k) = QZQZ::G().PipeHoleValue;
  if (mode == 3) {
    // Pipes 9 to 12 take these holes in both tables, for example pipe 10 takes 163. Pipes 1 to 8
    // take their rest holes in the table in force alone.
    const int16_t spare[4] = {7, 163, 173, 179};
    for (int k = 9; k <= 12; ++k) {
      t.PipeHoleTable[static_cast<size_t>(k)] = spare[k - 9];
      d.PlannedPipeHoleTable[static_cast<size_t>(k)] = spare[k - 9];
    }
    for (int k = 1; k <= 8; ++k) holeOf(k) = static_cast<int16_t>(t.PipeRestTable[static_cast<size_t>(k)]);
  }
  if (mode == 4) {
    bool saved = true;
    for (int k = 1; k <= t.PipeCount && k <= 12; ++k) {
      // The caption is the source here, not the table, so a changed hole must have been written to
      // Label3 before mode 4 is called.
      t.PipeHoleTable[static_cast<size_t>(k)] = static_cast<int16_t>(text::CInt(text::Val(Label3[k - 1].Caption())));
      QZQZ::G().PipeHoleValue = t.PipeHoleTable[static_cast<size_t>(k)];
      // The file call stands left of && so that the remaining pipes are still written after one
      // has failed; with saved first, the first failure would skip them.
      saved = QZQZ::PipeHoleFile(2, static_cast<int16_t>(k), 0) && saved;
    }
    if (!saved) forms::MsgBox("管位無法存檔 The pipe holes could not be saved: " + QZQZ::PipeHolePath(0));
  }
  for (int k = 1; k <= 12; ++k) {
    Label3[k - 1].SetCaption(text::Trim(text::Format(holeOf(k), "##0")));
    Label2[k - 1].SetCaption("");
    Label2[k - 1].SetBackColor(forms::RGB(60, 60, 60));
  }
  PA111();
}

// Shows the clearances that CountPipeConflicts works out for this pipe at this hole. Entries of
// -99 are passed over and keep their cell. A value equal to the minimum passes: with a minimum of
// 20, 20.0 gets colour 2 and 19.9 colour 12. Picture1_Click later tests slot 0 of the same array,
// so it must not be overwritten in between.
void DRAW2::PA000(int16_t pipe, int16_t hole) {
  const auto& t = T();
  DRAW3::CountPipeConflicts(PipeValueArray, pipe, hole);
  for (int k = 1; k <= 12; ++k) {
    const float v = PipeValueArray[static_cast<size_t>(k)];
    if (v == -99) continue;
    Label2[k - 1].SetCaption(text::Trim(text::Format(v, "##0.0#")));
    Label2[k - 1].SetBackColor(v >= t.MinimumClearance ? 2 : 12);
  }
}

void DRAW2::CarriagePoint(int16_t pipe, float& x, float& y) const {
  const auto& d = DRAW3::G();
  // Keeps a bad pipe number inside the table: 13 reads entry 12, and a negative number reads entry
  // 0.
  const size_t k = static_cast<size_t>(std::clamp<int>(pipe, 0, 12));
  x = Planning() ? d.PlannedCarriageX[k] : d.CarriageX[k];
  y = Planning() ? d.PlannedCarriageY[k] : d.CarriageY[k];
}

// Redraws the map and then the arms of the unlocked pipes. PA333 clears the canvas, so it has to
// come first, and anything a caller wants on top must be drawn after this returns.
void DRAW2::PA111() {
  const auto& t = T();
  PA333();
  for (int k = 1; k <= 12; ++k) {
    if (t.PipeLockTable[static_cast<size_t>(k)] != 0) continue;
    const int16_t hole = static_cast<int16_t>(text::CInt(text::Val(Label3[k - 1].Caption())));
    if (hole <= 0) continue;
    // Later rules override earlier ones. Pipe 9 at hole 175 gets the colour for holes from 170 up,
    // not the one for pipes from 9 up; with a target marker of -9 it turns blue instead. PA222 may
    // still replace the result with red.
    int r = 0, g = 250, b = 0;
    if (hole >= 170) {
      r = 0, g = 120, b = 120;
    } else if (k >= 9) {
      r = 200, g = 0, b = 200;
    }
    const float marker = t.PipeTargetTable[static_cast<size_t>(k)];
    if (marker == -99) r = 250, g = 250, b = 250;
    if (marker == -9) r = 0, g = 100, b = 250;
    if (marker == -1) r = 250, g = 0, b = 250;
    int16_t fault = 0;
    PA222(static_cast<int16_t>(k), hole, r, g, b, fault);
  }
}

// Draws one arm from carriage to hole and reports through fault whether the pipe cannot reach it.
// A blocked arm is drawn too, in red instead of the colour passed in, and the result also stays in
// ArmFault.
void DRAW2::PA222(int16_t pipe, int16_t hole, int red, int green, int blue, int16_t& fault) {
  int16_t blocked = 0;
  DRAW3::CheckPipeReach(pipe, hole, blocked);
  if (blocked) {
    red = 240, green = 0, blue = 0;
    ArmFault = 1;
  } else {
    ArmFault = 0;
  }
  fault = ArmFault;
  float cx = 0, cy = 0;
  CarriagePoint(pipe, cx, cy);
  auto& c = Picture1.canvas;
  c.SetFillStyle(print::kFillSolid);
  c.SetFillColor(Rgb(160, 0, 0));
  c.Circle(cx, cy, 100, Rgb(160, 0, 0));
  c.SetDrawWidth(5);
  const auto& d = DRAW3::G();
  const size_t h = static_cast<size_t>(std::clamp<int>(hole, 0, 181));
  c.Line(cx, cy, d.MapPositionX[h], d.MapPositionY[h], Rgb(red, green, blue));
  // The width goes back to 1 because RGBXY reads it when it places two-digit numbers.
  c.SetDrawWidth(1);
}

void DRAW2::RGBXY(float x, float y, int number, int red, int green, int blue) {
  auto& c = Picture1.canvas;
  c.SetFillStyle(print::kFillSolid);
  c.SetFillColor(Rgb(red, green, blue));
  c.Circle(x, y, 200, Rgb(red, green, blue));
  // Moves the text left by about half its width so that it sits on the disc: 7 shifts by 50, 42 by
  // 90 and 142 by 140. With a wider pen two digits shift by 120.
  const int shift = number < 10 ? 50 : number < 100 ? (c.DrawWidth() > 1 ? 120 : 90) : 140;
  c.SetCurrentX(x - shift);
  c.SetCurrentY(y - 80);
  c.SetForeColor(forms::QBColor(0));
  c.Print(text::Trim(text::Format(number, "##0")), false);
}

void DRAW2::PA333() {
  const auto& t = T();
  const auto& d = DRAW3::G();
  auto& c = Picture1.canvas;
  c.Cls();
  c.SetFontSize(9);
  // The scale is set before the first circle because the map and home positions are given in these
  // units.
  c.SetScaleHeight(8000);
  c.SetScaleWidth(19408);
  c.SetScaleTop(200);
  c.SetScaleLeft(160);
  // Compares as whole numbers, since the tables passed in need not share an element type.
  auto in = [](const auto& table, int from, int to, int h) {
    for (int i = from; i <= to; ++i)
      if (static_cast<int>(table[static_cast<size_t>(i)]) == h) return true;
    return false;
  };
  for (int h = 1; h <= 169; ++h) {
    int r = 210, g = 210, b = 210;
    // The first match decides the colour: marked hole, bucket, second bucket hole, rest hole, then
    // plain grey. A hole that is both bucket and rest is therefore shown as a bucket.
    if (std::find(MarkedHoleTable.begin(), MarkedHoleTable.end(), h) != MarkedHoleTable.end()) {
      r = 120, g = 160, b = 160;
    } else if (in(d.BucketHoleTable, 1, 8, h)) {
      r = 200, g = 200, b = 0;
    } else if (in(d.BucketSecondHoleTable, 1, 8, h)) {
      r = 200, g = 0, b = 200;
    } else if (in(t.PipeRestTable, 1, 8, h)) {
      r = 0, g = 250, b = 0;
    }
    RGBXY(d.MapPositionX[static_cast<size_t>(h)], d.MapPositionY[static_cast<size_t>(h)], h, r, g, b);
  }
  // Position 181 gets no disc here, although a click can still find it and MarkPosition can draw
  // it.
  for (int h = 170; h <= 180; ++h)
    RGBXY(d.MapPositionX[static_cast<size_t>(h)], d.MapPositionY[static_cast<size_t>(h)], h, 0, 0, 250);
  c.SetDrawWidth(15);
  c.SetFontSize(12);
  // These pipes have their line on the left, from the edge to 300 short of home: a home at 1000
  // gives a line from 0 to 700. The next loop draws the right side, starting 300 beyond home.
  // Pipes 11 and 12 get no line.
  for (int k : {1, 2, 3, 4, 9}) {
    const size_t u = static_cast<size_t>(k);
    c.Line(0, d.PipeHomeY[u], d.PipeHomeX[u] - 300, d.PipeHomeY[u], k <= 8 ? Rgb(80, 80, 80) : Rgb(200, 200, 200));
  }
  for (int k : {5, 6, 7, 8, 10}) {
    const size_t u = static_cast<size_t>(k);
    c.Line(d.PipeHomeX[u] + 300, d.PipeHomeY[u], d.PipeHomeX[u] + 10000, d.PipeHomeY[u],
           k <= 8 ? Rgb(80, 80, 80) : Rgb(200, 200, 200));
  }
  c.SetDrawWidth(1);
  c.SetFontSize(9);
}

void DRAW2::MarkPosition(int16_t position, int red, int green, int blue) {
  // NearestPosition answers 0 when nothing is near, and this test makes such a mark draw nothing.
  if (position < 1 || position > 181) return;
  const auto& d = DRAW3::G();
  RGBXY(d.MapPositionX[static_cast<size_t>(position)], d.MapPositionY[static_cast<size_t>(position)], position, red, green,
        blue);
}

void DRAW2::Picture1_MouseMove(double x, double y) {
  MouseX = static_cast<float>(x);
  MouseY = static_cast<float>(y);
}

// Finds the position closest to the stored mouse point. The point and each position are converted
// to polar form around position 61 and compared through PolarDistance, so closeness is measured in
// that function's units and not in map units.
int16_t DRAW2::NearestPosition() const {
  const auto& d = DRAW3::G();
  const int16_t cx = static_cast<int16_t>(std::lround(d.MapPositionX[61]));
  const int16_t cy = static_cast<int16_t>(std::lround(d.MapPositionY[61]));
  float ma = 0, md = 0, mx = MouseX, my = MouseY;
  DRAW3::ConvertPolarXY(1, ma, md, DRAW3::kRadius, cx, cy, mx, my);
  // Doubles as the cut-off: a distance of 3 or more is no hit and the result stays 0. The
  // comparison is strict, so of two equally close positions the lower number wins.
  float best = 3;
  int16_t found = 0;
  for (int16_t p = 1; p <= 181; ++p) {
    float a = 0, dist = 0, x = d.MapPositionX[static_cast<size_t>(p)], y = d.MapPositionY[static_cast<size_t>(p)];
    DRAW3::ConvertPolarXY(1, a, dist, DRAW3::kRadius, cx, cy, x, y);
    float chord = 0, height = 0, distance = 0;
    DRAW3::PolarDistance(ma, md, 34, a, dist, 34, chord, height, distance);
    if (distance < best) {
      best = distance;
      found = p;
    }
  }
  return found;
}

// Handles a map click according to mode and selection: it looks up the nearest pipe, marks the
// position, plans a hole or requests a move. The early returns let a click pass without effect
// while the automatic check runs or another movement is pending.
void DRAW2::Picture1_Click() {
  auto& t = T();
  Label4[4].SetCaption("");
  Label4[6].SetCaption("");
  if (AutoCheck[0] > 0) return;
  const bool planning = Planning();
  // A live move is accepted when the chosen pipe has no target or marker, no transfer runs and no
  // pipe has a positive target, so one request is open at a time.
  if (!planning && MoveSelection > 0) {
    if (t.PipeTargetTable[static_cast<size_t>(MoveSelection)] != 0 || t.TransferBlock[0] > 0) return;
    for (int k = 1; k <= t.PipeCount && k <= 12; ++k)
      if (t.PipeTargetTable[static_cast<size_t>(k)] > 0) return;
  }
  const int16_t position = NearestPosition();
  // Positions from 170 up have no column and row, so both cells stay blank for them.
  if (position >= 1 && position <= 169) {
    int16_t column = 0, row = 0;
    DRAW3::ColumnRow(position, column, row);
    Label4[4].SetCaption(text::Trim(text::Format(row, "##0")));
    Label4[6].SetCaption(text::Trim(text::Format(column, "##0")));
  }
  // Written before the nearest-pipe branch because Label1_Click(12) reads the position back from
  // this caption.
  Label3[12].SetCaption(text::Trim(text::Format(position, "##0")));
  auto& c = Picture1.canvas;
  if (NearestMode == 1) {
    PA111();
    Label1_Click(12);
    const int16_t pipe = static_cast<int16_t>(text::CInt(text::Val(Label1[12].Caption())));
    if (pipe >= 1 && pipe <= 12 && position >= 1) {
      float x = 0, y = 0;
      CarriagePoint(pipe, x, y);
      c.SetDrawWidth(5);
      const auto& d = DRAW3::G();
      c.Line(x, y, d.MapPositionX[static_cast<size_t>(position)], d.MapPositionY[static_cast<size_t>(position)], Rgb(0, 0, 250));
      c.SetDrawWidth(1);
    }
    MarkPosition(position, 0, 250, 250);
    return;
  }
  PickedPosition = position;
  // The two selections exclude each other, as Label9_Click clears one and Label1_Click the other.
  // With neither set, the click just marks the position.
  const int16_t pipe = MoveSelection > 0 ? MoveSelection : PlanSelection;
  if (pipe == 0) {
    PA111();
    MarkPosition(position, 0, 250, 250);
    return;
  }
  if (t.TransferBlock[0] > 0 && !planning) return;
  PA000(pipe, position);
  int16_t fault = 0;
  PA222(pipe, position, 0, 0, 250, fault);
  float x = 0, y = 0;
  CarriagePoint(pipe, x, y);
  const auto& d = DRAW3::G();
  const size_t pu = static_cast<size_t>(std::clamp<int>(position, 0, 181));
  auto line = [&](int r, int g, int b) {
    c.SetDrawWidth(5);
    c.Line(x, y, d.MapPositionX[pu], d.MapPositionY[pu], Rgb(r, g, b));
    c.SetDrawWidth(1);
  };
  const bool moving = MoveSelection > 0;
  // A conflict count above 0 stops a move selection, while a plan selection is stopped by reach
  // alone. In both cases the red line is shown and no table changes.
  if ((moving && PipeValueArray[0] > 0) || fault) {
    line(200, 0, 0);
    return;
  }
  // Planning comes first: even with a move selection the hole goes into the plan and no request is
  // made.
  if (planning) {
    DRAW3::G().PlannedPipeHoleTable[static_cast<size_t>(pipe)] = position;
    Label3[pipe - 1].SetCaption(text::Trim(text::Format(position, "##0")));
  } else if (moving) {
    // The positive entry is itself the move request; the timer shows it as the pipe's target.
    t.PipeTargetTable[static_cast<size_t>(pipe)] = position;
  }
  // The redraw clears the canvas, so the blue line and the mark have to follow it.
  PA111();
  line(0, 0, 250);
  MarkPosition(position, 0, 250, 250);
}

void DRAW2::Label9_Click(int index) {
  auto& t = T();
  if (t.TransferBlock[6] == 0) {
    QZQZ::ShowMessage1187();
    return;
  }
  const size_t k = static_cast<size_t>(index + 1);
  // A pipe can be moved when it is ready, unlocked and not marked -1.
  if (t.PipeReadyTable[k] != 1 || t.PipeLockTable[k] != 0 || t.PipeTargetTable[k] == -1) return;
  // Rereads the stored holes for the first selection; changing from one pipe to another skips
  // this.
  if (MoveSelection == 0) PRINTS(1);
  for (int i = 0; i <= 11; ++i) {
    Label1[i].SetBackColor(0);
    Label9[i].SetBackColor(0);
  }
  PlanSelection = 0;
  Label9[index].SetBackColor(9);
  MoveSelection = static_cast<int16_t>(k);
}

// Has three uses by index: 0 to 11 select a pipe for planning, 12 looks up the pipe nearest to the
// position shown, and 14 switches on the nearest-pipe mode. Picture1_Click calls index 12 directly
// in that mode.
void DRAW2::Label1_Click(int index) {
  auto& t = T();
  auto& d = DRAW3::G();
  if ((index <= 12 || index == 14) && index != 13 && t.TransferBlock[6] == 0) {
    QZQZ::ShowMessage1187();
    return;
  }
  if (index <= 11) {
    const size_t k = static_cast<size_t>(index + 1);
    if (!Planning()) return;
    if (t.PipeReadyTable[k] != 1 || t.PipeLockTable[k] != 0 || t.PipeTargetTable[k] == -1) return;
    for (int i = 0; i <= 11; ++i) {
      Label9[i].SetBackColor(0);
      Label1[i].SetBackColor(0);
    }
    MoveSelection = 0;
    Label1[index].SetBackColor(9);
    PlanSelection = static_cast<int16_t>(k);
    d.PlannedPipeHoleTable[0] = 1;
    Label4[43].SetBackColor(0);
    return;
  }
  if (index == 12) {
    Label1[12].SetCaption("-");
    Label1[14].SetCaption("-");
    const int16_t position = static_cast<int16_t>(text::CInt(text::Val(Label3[12].Caption())));
    // Without a position both results keep the "-" set just above.
    if (position < 1) return;
    int16_t pipe = 0;
    float distance = 0;
    DRAW3::FindNearestPipe(position, pipe, distance, PipeValueArray);
    Label1[12].SetCaption(text::Trim(text::Format(pipe, "###0")));
    Label1[14].SetCaption(text::Trim(text::Format(distance, "###0.00")));
    // The clearance cells now show distances to the position, for pipes 1 to 8; the others get
    // dashes. PRINTS blanks them again.
    for (int i = 0; i <= 7; ++i) {
      Label2[i].SetCaption(text::Trim(text::Format(PipeValueArray[static_cast<size_t>(i + 1)], "###0.00")));
      Label2[i].SetBackColor(14);
    }
    for (int i = 8; i <= 11; ++i) {
      Label2[i].SetCaption("---");
      Label2[i].SetBackColor(14);
    }
    return;
  }
  if (index == 14) {
    // Stays on until Form_Load sets it back to 0. Meanwhile the mode switch and the confirm
    // release in Label4_Click do nothing, so the planning set here is kept.
    NearestMode = 1;
    d.PlannedPipeHoleTable[0] = 1;
    Label4[43].SetBackColor(0);
    Label1[14].SetBackColor(14);
  }
}

void DRAW2::Label4_Click(int index) {
  auto& t = T();
  auto& d = DRAW3::G();
  switch (index) {
    case 43:
      if (NearestMode == 1) return;
      // Toggles the mode: 0 becomes 1, and 1 becomes 2 and is folded to 0. Entering planning
      // starts from a fresh copy of the live state; leaving it rereads the stored holes, so an
      // unconfirmed plan is dropped.
      d.PlannedPipeHoleTable[0] = static_cast<int16_t>(d.PlannedPipeHoleTable[0] + 1);
      if (d.PlannedPipeHoleTable[0] >= 2) d.PlannedPipeHoleTable[0] = 0;
      if (Planning()) {
        Label4[43].SetBackColor(0);
        for (int k = 1; k <= 12; ++k) {
          d.PlannedCarriageX[static_cast<size_t>(k)] = d.CarriageX[static_cast<size_t>(k)];
          d.PlannedCarriageY[static_cast<size_t>(k)] = d.CarriageY[static_cast<size_t>(k)];
          d.PlannedPipeHoleTable[static_cast<size_t>(k)] = t.PipeHoleTable[static_cast<size_t>(k)];
        }
      } else {
        Label4[43].SetBackColor(12);
        PRINTS(1);
      }
      break;
    case 35:
    case 36:
    case 37:
    case 41:
      // Before confirmation a legend click puts that legend's marker on the selected pipe, for
      // example index 36 sets -9, which PA111 draws in blue. Index 37 clears the marker.
      if (t.PositionsConfirmed == 0 && PlanSelection > 0)
        t.PipeTargetTable[static_cast<size_t>(PlanSelection)] = index == 35 ? -99 : index == 36 ? -9 : index == 37 ? 0 : -1;
      break;
    case 0:
      if (NearestMode == 1) return;
      if (CodeTyped()) Command1[5].SetEnabled(true);
      break;
    case 1:
    case 2:
      if (!CodeTyped()) return;
      // Changes no pipe yet; the next Label7_Click applies the choice.
      LockChoice = static_cast<int16_t>(index);
      Label4[1].SetBackColor(index == 1 ? 9 : 0);
      Label4[2].SetBackColor(index == 2 ? 9 : 0);
      break;
    default: break;
  }
}

// With a lock choice pending, locks or unlocks the pipe after a question; without one, toggles its
// readiness. Both need a technician code.
void DRAW2::Label7_Click(int index) {
  if (!CodeTyped()) return;
  auto& t = T();
  const size_t k = static_cast<size_t>(index + 1);
  if (LockChoice == 1 || LockChoice == 2) {
    const int16_t choice = LockChoice;
    Label4[1].SetBackColor(0);
    Label4[2].SetBackColor(0);
    // The choice is used up before the question, so after a refusal on or off must be clicked
    // again.
    LockChoice = 0;
    // The pipe's ready and request entries change only once the question is confirmed.
    if (noyesbox::Show("1100128000", noyesbox::CatalogueText(choice == 1 ? 1163 : 1164)) != "1") return;
    if (choice == 1) {
      t.PipeReadyTable[k] = 1;
      t.PipeTargetTable[k] = 0;
    } else {
      t.PipeReadyTable[k] = 0;
      t.PipeTargetTable[k] = -99;
    }
    t.PipeLockTable[k] = choice == 1 ? 0 : 1;
    // Form_Load reads this text back as the lock. The lock in memory is already changed and stands
    // even when saving fails.
    if (!QZQZ::PutStoreText(20, static_cast<int16_t>(k), choice == 1 ? "0" : "1"))
      forms::MsgBox("管鎖定無法存檔 The pipe lock could not be saved: " + QZQZ::ConfigStorePath(20));
    Label7[index].SetCaption(choice == 1 ? text::Trim(text::Format(static_cast<int>(k), "#0")) : "-");
    // An unlocked pipe is taken to be at its park hole.
    if (choice == 1) t.PipeHoleTable[k] = static_cast<int16_t>(t.PipeParkTable[k]);
    PA111();
    return;
  }
  // Also opens the move, planning and bucket functions, which refuse while this entry is 0.
  t.TransferBlock[6] = 1;
  t.PipeReadyTable[k] += 1;
  // A ready pipe counts up to 2, falls back to 0 and loses its target. One that was at 0 becomes 1
  // and is taken to be at its rest hole.
  if (t.PipeReadyTable[k] > 1) {
    t.PipeReadyTable[k] = 0;
    t.PipeTargetTable[k] = 0;
  } else if (t.PipeReadyTable[k] == 1) {
    t.PipeHoleTable[k] = static_cast<int16_t>(t.PipeRestTable[k]);
  }
  // A pipe without a hole cannot stay ready.
  if (t.PipeHoleTable[k] <= 0) t.PipeReadyTable[k] = 0;
}

void DRAW2::Label5_Click(int index) {
  if (index != 11 || !CodeTyped()) return;
  // A shortcut on the last pipe's number: it acts on pipes 1 to 10 as if each had been clicked.
  for (int i = 0; i <= 9; ++i) Label7_Click(i);
}

void DRAW2::Label6_Click(int index) {
  if (index != 24 || !CodeTyped()) return;
  Command1[1].SetEnabled(true);
}

void DRAW2::Command1_Click(int index) {
  auto& t = T();
  auto& d = DRAW3::G();
  switch (index) {
    case 0:
      d.PlannedPipeHoleTable[0] = 0;
      Timer1.SetInterval(0);
      Unload();
      break;
    case 1:
      for (int i : {1, 0, 2, 4, 6, 8}) Command1[i].SetEnabled(false);
      Command1[3].SetEnabled(true);
      // Starts the check at its first stage; the timer then carries it on through m12k12.
      AutoCheck[0] = 1;
      break;
    case 3:
      for (int i : {1, 0, 2, 4, 6, 8}) Command1[i].SetEnabled(true);
      Command1[3].SetEnabled(false);
      // Halts the stages but leaves TransferBlock alone, so a transfer already started is not
      // withdrawn. m12k12 also calls this case at its normal end to give the buttons back.
      AutoCheck[0] = 0;
      break;
    case 2:
    case 8:
      if (t.TransferBlock[6] == 0) {
        QZQZ::ShowMessage1187();
        break;
      }
      if (index == 2)
        opsdoors::ShowBucketWater();
      else
        opsdoors::ShowHoleTeaching();
      break;
    case 4: PRINTS(1); break;
    case 6: PRINTS(3); break;
    case 5:
      // The plan is copied before PRINTS(4) saves and before the planning switch is cleared, since
      // both the copy and the redraw depend on that switch.
      if (Planning())
        for (int k = 1; k <= 12; ++k) {
          const size_t u = static_cast<size_t>(k);
          d.CarriageX[u] = d.PlannedCarriageX[u];
          d.CarriageY[u] = d.PlannedCarriageY[u];
          t.PipeHoleTable[u] = d.PlannedPipeHoleTable[u];
        }
      PRINTS(4);
      for (int k = 1; k <= 12; ++k) {
        const size_t u = static_cast<size_t>(k);
        // Readiness follows from having a hole, and -99 markers are lifted so that those pipes
        // accept targets again. Locks are left as they are.
        if (t.PipeHoleTable[u] > 0) t.PipeReadyTable[u] = 1;
        if (t.PipeTargetTable[u] == -99) t.PipeTargetTable[u] = 0;
      }
      t.TransferBlock[6] = 1;
      t.PositionsConfirmed = 1;
      d.PlannedPipeHoleTable[0] = 0;
      Timer1.SetInterval(0);
      Unload();
      break;
    default: break;
  }
}

// Steps the automatic check: stage 1 starts a first transfer, stage 2 sends the next pipe and
// stage 3 records its result, then returns to 2. AutoCheck[0] holds the stage, [1] the pipe and
// [2] the time of the last start.
void DRAW2::m12k12() {
  auto& t = T();
  auto& tb = t.TransferBlock;
  // No stage advances while a transfer is running or too soon after the last start, so whatever
  // carries out the transfer must bring slot 0 back down.
  if (tb[0] > 0 || prodtables::Elapsed(AutoCheck[2]) < 1) return;
  switch (static_cast<int>(AutoCheck[0])) {
    case 1:
      AutoCheck[1] = 0;
      tb[0] = 0;
      tb[3] = 0;
      tb[0] = 1;
      AutoCheck[2] = prodtables::Now();
      AutoCheck[0] = 2;
      break;
    case 2:
      // A 1 in slot 1 ends the check; it is cleared here so that it does not stop the next one
      // too.
      if (tb[1] == 1) {
        tb[1] = 0;
        AutoCheck[0] = 0;
        break;
      }
      AutoCheck[1] += 1;
      // With 8 pipes the stage runs for 1 to 8, and the count of 9 ends the check.
      if (AutoCheck[1] > t.PipeCount) {
        AutoCheck[0] = AutoCheck[1] = 0;
        Command1_Click(3);
        break;
      }
      DRAW3::SetPipeTransferTarget(static_cast<int16_t>(AutoCheck[1]));
      tb[0] = 1;
      AutoCheck[2] = prodtables::Now();
      AutoCheck[0] = 3;
      break;
    case 3:
      if (tb[1] == 1) {
        tb[1] = 0;
        AutoCheck[0] = 0;
        break;
      }
      // A result of -99 leaves the pipe at -9, which is not 1, so it cannot be selected for a move
      // or a plan.
      t.PipeReadyTable[static_cast<size_t>(AutoCheck[1])] = tb[16] == -99 ? -9.0f : 1.0f;
      AutoCheck[0] = 2;
      break;
    default: break;
  }
}

void DRAW2::Timer1_Timer() {
  auto& t = T();
  // Limits the file reads to one round per elapsed interval, whatever the timer's rate. Planning
  // is left out so that a reload cannot overwrite holes being planned.
  if (prodtables::Elapsed(LastRefresh) > 1 && t.PositionsConfirmed > 0 && !Planning()) {
    PRINTS(1);
    LastRefresh = prodtables::Now();
  }
  const bool transfer = t.TransferBlock[0] > 0;
  Label3[12].SetBackColor(transfer && !Planning() ? 12 : 0);
  bool request = false;
  for (int k = 1; k <= t.PipeCount && k <= 12; ++k) {
    const size_t u = static_cast<size_t>(k);
    Label7[k - 1].SetBackColor(t.PipeLockTable[u] != 0 ? 7 : t.PipeReadyTable[u] == 1 ? 11 : 12);
    const float v = t.PipeTargetTable[u];
    // Negative entries are markers, so they are shown but do not count as a request.
    if (v > 0) request = true;
    if (v == 0) {
      Label10[k - 1].SetCaption("-");
      Label5[k - 1].SetBackColor(0);
    } else {
      Label10[k - 1].SetCaption(text::Trim(text::Format(v, "###0")));
      Label5[k - 1].SetBackColor(v < 0 ? 12 : 9);
    }
  }
  const int last = std::clamp<int>(t.PipeCount, 0, 12);
  Label3[last].SetBackColor(transfer || request ? 12 : 0);
  if (AutoCheck[1] > 0) {
    const int i = static_cast<int>(AutoCheck[1]) - 1;
    // Blinks the pipe under check, overriding its colour from the loop above: dark until
    // AutoCheck[3] is more than 1 old, then colour 12 until it passes 2 and the clock restarts.
    if (i >= 0 && i <= 11) Label7[i].SetBackColor(prodtables::Elapsed(AutoCheck[3]) > 1 ? 12 : 0);
    if (prodtables::Elapsed(AutoCheck[3]) > 2) AutoCheck[3] = prodtables::Now();
  }
  if (AutoCheck[0] > 0) m12k12();
}
