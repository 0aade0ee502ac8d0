// NEWQZAD: the manual panel (carriage and axis choice, number grid, axis targets, grippers,
// turntables, test dose, gripper descent presets, entry boxes) and the two calibration runs:
// the metering tables (preset and condense), the metering calibration run and the axis
// calibration run with its tables.
#include <cmath>
#include <cstdlib>

#include "platform/text/text.h"
#include "robot/robottime.h"
#include "robot/NEWQZAD.h"
#include "robot/plsdat.h"

namespace rp = robot::plsdat;

namespace {
constexpr int kBlack = 0, kDarkGrey = 8, kLightBlue = 9, kLightRed = 12;

using robottime::Now;
using robottime::Since;

// Pairs of a group's first label in Label1 and its axis. They must agree with the group bases
// ptptpt puts in Ax(n, 4): label 47 belongs to axis 2 in both places.
const int kAxisOfLabel[][2] = {{3, 1}, {47, 2}, {27, 3}, {71, 4}, {37, 5}, {81, 6}, {17, 7}, {61, 8}};

// The step distances of the axis calibration (30 each); axes 2 and 7 have none of their own.
const int32_t kSteps14[30] = {12000, 11000, 10000, 9000, 8000, 7500, 7000, 6500, 6000, 5500,
                              5000,  4500,  4000,  3700, 3400, 3100, 2800, 2500, 2000, 1700,
                              1200,  1000,  800,   600,  400,  240,  120,  60,   30,   15};
const int32_t kSteps38[30] = {3400, 3200, 3000, 2800, 2600, 2400, 2200, 2000, 1900, 1800,
                              1600, 1400, 1300, 1200, 1100, 1000, 900,  800,  700,  600,
                              500,  400,  300,  200,  100,  75,   50,   25,   10,   5};
const int32_t kSteps56[30] = {3000, 2800, 2600, 2400, 2200, 2000, 1900, 1800, 1700, 1600,
                              1500, 1400, 1300, 1200, 1100, 1000, 900,  800,  700,  600,
                              500,  400,  300,  200,  100,  75,   50,   35,   25,   15};

// Groups of the metering grid: table entries 13..30, first cell and number of cells.
struct Group {
  int first, cells;
};
// The groups cover cells 12 to 98 without a gap or overlap, and the shorter the dose the more
// cells it gets: three at 0.3 s, seven at 0.07 s. Cell 99 belongs to no group.
const Group kGroups[18] = {{12, 3}, {15, 3}, {18, 3}, {21, 3}, {24, 3}, {27, 3}, {30, 3}, {33, 3}, {36, 4},
                           {40, 5}, {45, 5}, {50, 7}, {57, 7}, {64, 7}, {71, 7}, {78, 7}, {85, 7}, {92, 7}};
// The first 12 times fill one cell each (cells 0 to 11); the other 11 are the times of groups 0 to
// 10. tres8 counts the last seven groups down by itself.
const char* const kPresetTimes[] = {"10", "7.5", "5",   "3.5",  "2",   "1.5",  "1",    "0.8",  "0.6",  "0.5",
                                    "0.4", "0.35", "0.3", "0.25", "0.2", "0.15", "0.14", "0.13", "0.12", "0.11",
                                    "0.1", "0.09", "0.08"};
}  // namespace

// The four labels work as two separate pairs, so a click clears only its own partner. Only the
// first pair sets ST(47), the carriage (0 or 1) that the turntable, descent and metering code go
// by.
void NEWQZAD::Label21_Click(int index) {
  const int lo = index <= 1 ? 0 : 2;
  for (int i = lo; i <= lo + 1; ++i) Label21[i].SetBackColor(i == index ? kLightRed : kBlack);
  if (index <= 1) ST(47) = static_cast<int16_t>(index);
}

// Also called by autoa for each move it starts, with ST(37) set to 1 beforehand so that ppkkcc
// leaves the grid alone.
void NEWQZAD::Label9_Click(int index) {
  for (int i = 0; i <= 7; ++i) Label9[i].SetBackColor(i == index ? kLightRed : kBlack);
  ST(5) = static_cast<int16_t>(index + 1);
  if (ST(4) != 0) return;
  ppkkcc();
  // The stored tables come into the grid on request, never over the errors a running
  // calibration is measuring.
  if (Whole(Text1[0].Text()) > 0 && ST(11) != 1) {
    PLC333(2);
    Command1[1].SetEnabled(true);
  }
}

void NEWQZAD::ppkkcc() {
  // A one-time pass: the request is used up here, so the next click on an axis fills the grid
  // again.
  if (ST(37) >= 1) {
    ST(37) = 0;
    return;
  }
  const int n = ST(5);
  const int32_t* list = nullptr;
  if (n == 1 || n == 4) list = kSteps14;
  if (n == 3 || n == 8) list = kSteps38;
  if (n == 5 || n == 6) list = kSteps56;
  // An axis without a list keeps the distances of the axis chosen before it.
  if (list)
    for (int i = 0; i < 30; ++i) StepDistances[static_cast<size_t>(i)] = list[i];
  for (int k = 0; k <= 99; ++k) {
    Label2[k].SetCaption("");
    Label3[k].SetCaption("");
  }
  // The same 30 distances stand twice because PLC222 measures cells 0 to 29 going up and cells 30
  // to 59 coming back down.
  for (int i = 0; i < 30; ++i) {
    const std::string v = std::to_string(StepDistances[static_cast<size_t>(i)]);
    Label3[i].SetCaption(v);
    Label3[i + 30].SetCaption(v);
  }
}

void NEWQZAD::Label7_Click(int index) {
  for (int i = 0; i <= 14; ++i) Label7[i].SetBackColor(i == index ? kLightBlue : kBlack);
  for (int j = 0; j <= 99; ++j) {
    int32_t left, right;
    // The first nine pages list 200 consecutive numbers, and their starts lie 400 apart: page 3
    // runs from 1200 to 1399. Later pages go in fives: page 9 runs from 3000 to 3995.
    if (index <= 8) {
      left = 400 * index + 2 * j;
      right = left + 1;
    } else {
      left = 3000 * (index - 8) + 10 * j;
      right = left + 5;
    }
    Label2[j].SetCaption(text::Format(left, "###0"));
    Label3[j].SetCaption(text::Format(right, "###0"));
  }
  // Picks the page's first number, unless Text1[0] holds a number: then that number is written
  // over the first cell and the earlier pick stays.
  Label2_Click(0);
}

// With a number of 1 or more in Text1[0] a click edits the cell and leaves the pick and its colour
// alone; otherwise it picks the cell's number.
void NEWQZAD::Label2_Click(int index) {
  const int32_t v = Whole(Text1[0].Text());
  if (v >= 1) {
    Label2[index].SetCaption(text::Format(v, "##0"));
    return;
  }
  for (int j = 0; j <= 99; ++j) {
    Label2[j].SetBackColor(kDarkGrey);
    Label3[j].SetBackColor(kBlack);
  }
  Label2[index].SetBackColor(kLightRed);
  PickedNumber = text::CInt(text::Val(Label2[index].Caption()));
}

void NEWQZAD::Label3_Click(int index) {
  for (int j = 0; j <= 99; ++j) {
    Label2[j].SetBackColor(kDarkGrey);
    Label3[j].SetBackColor(kBlack);
  }
  Label3[index].SetBackColor(kLightRed);
  PickedNumber = text::CInt(text::Val(Label3[index].Caption()));
}

// A click on a target cell only records the target. autoa starts the move later, when it finds the
// target further from Ax(n, 3) than the tolerance. A click on an axis that is moving or homing
// changes nothing.
void NEWQZAD::Label1_Click(int index) {
  for (const auto& [b, n] : kAxisOfLabel) {
    if (index != b || Ax(n, 9) != 0) continue;
    int32_t value = PickedNumber;
    const int32_t typed = Whole(Text1[0].Text());
    // A typed number wins over the one picked in the grid, and is then cleared so that it does not
    // go into the next axis too.
    if (typed > 0) value = typed;
    Text1[0].SetText("");
    Ax(n, 4) = static_cast<int16_t>(b);
    Ax(n, 2) = static_cast<int16_t>(value);
    Label1[b].SetCaption(text::Format(value, "###0"));
    ST(5) = static_cast<int16_t>(n);
    // Target 0 is reached by homing, not by a counted move: plc444 serves the request in ST(31).
    if (value == 0) ST(31) = static_cast<int16_t>(n);
  }
  // The count can be changed only while no request waits, as PLC555 reads it when it serves the
  // request. PLC555 caps it at 6: a pick of 8 shows 8 here but is written as 600.
  if (index == 10 && ST(25) == 0) {
    ST(26) = PickedNumber;
    Label1[10].SetCaption(text::Format(PickedNumber, "####0"));
  }
  if (index == 54 && ST(29) == 0) {
    ST(30) = PickedNumber;
    Label1[54].SetCaption(text::Format(PickedNumber, "####0"));
  }
  // 1 closes the gripper and -1 opens it; PLC555 sets the request back to 0 once it has sent the
  // command.
  if ((index == 11 || index == 12) && ST(25) == 0) ST(25) = index == 11 ? 1 : -1;
  if ((index == 55 || index == 56) && ST(29) == 0) ST(29) = index == 55 ? 1 : -1;
}

void NEWQZAD::Label22_Click(int index) {
  // Carriage 0 works with axis 5 and carriage 1 with axis 6. Any other value is reported and the
  // click goes on with axis 6.
  int axis = ST(47) + 5;
  if (axis != 5 && axis != 6) {
    Report("<<<<   沒有台車指定 ???  >>>>");
    axis = 6;
  }
  ST(5) = static_cast<int16_t>(axis);
  const int side = axis - 5;
  if (Ax(axis, 9) > 0) return;
  for (int i = 0; i <= 14; ++i) Label22[i].SetBackColor(i == index ? kLightBlue : kBlack);
  TestDoseChannel = 0;
  Command1[10].SetEnabled(false);
  const int n = index + 1;
  int32_t value = 0;
  // Index 12 (n = 13) matches neither branch, so its value stays 0: it homes the turntable and
  // leaves no test dose channel.
  if (n >= 1 && n <= 12) {
    value = CupPositionTable[static_cast<size_t>(n - 1 + 12 * side)];
    TestDoseChannel = static_cast<int16_t>(n);
  } else if (n == 14 || n == 15) {
    value = side == 0 ? ST(63) : ST(83);
    Command1[10].SetEnabled(true);
    // "水大" is the large pipe (channel 90), "水小" the small one (channel 91).
    TestDoseChannel = static_cast<int16_t>(n == 14 ? 90 : 91);
  }
  // A seat whose stored position is 0 is also reached by homing, since its value cannot be told
  // from "home".
  if (value == 0)
    ST(31) = static_cast<int16_t>(axis);
  else
    Ax(axis, 2) = static_cast<int16_t>(value);
}

void NEWQZAD::Label23_Click(int index) {
  // The two numbers come from the first two entry boxes and become the targets of axes 1 and 3,
  // whichever carriage is chosen.
  if (index == 8) {
    Ax(1, 2) = static_cast<int16_t>(Whole(Text1[0].Text()));
    Ax(3, 2) = static_cast<int16_t>(Whole(Text1[1].Text()));
    return;
  }
  if (index == 9) {
    ST(31) = ST(47) == 1 ? 2 : 1;
    return;
  }
  for (int i = 0; i <= 7; ++i) Label23[i].SetBackColor(i == index ? kLightRed : kBlack);
  const int c = ST(47) + 1;
  if (c != 1 && c != 2) {
    Report("<<<<   沒有台車指定 ??? 1 or 2   >>>>");
    return;
  }
  if (index == 0) {
    BitCommand("70", static_cast<int16_t>(c == 1 ? 1700 : 1800));
    return;
  }
  // Presets 1 to 7 are parameters 225 to 231, the first value for carriage 1 and the second for
  // carriage 2.
  double v1 = 0, v2 = 0;
  rp::ParameterValues(static_cast<int16_t>(224 + index), v1, v2);
  const double v = c == 1 ? v1 : v2;
  Label23[8].SetCaption(text::Format(v, "#0.00"));
  // The depth goes out in hundredths, 12.5 as 1250, and before the bit that starts the descent. If
  // the link is busy both are deferred, and RunDeferred keeps their order.
  RobotWriteBuffer[1] = text::CLng(v * 100);
  WriteValues(static_cast<int16_t>(c == 1 ? 4110 : 4210), 1);
  BitCommand("70", static_cast<int16_t>(c == 1 ? 1701 : 1801));
}

void NEWQZAD::Label10_Click(int index) {
  // The choice selects the channel that cccpc doses from. Loading the preset times also wipes the
  // amounts measured so far.
  if (ST(4) != 2) return;
  for (int i = 0; i <= 3; ++i) Label10[i].SetBackColor(i == index ? kLightRed : kBlack);
  ST(39) = static_cast<int16_t>(index + 1);
  tres8(0);
}

// --- entry boxes --------------------------------------------------------------------------

void NEWQZAD::Text1_GotFocus(int index) {
  Text1[index].SetMaxLength(0);
  Text1[index].SetSelStart(0);
}

// Selecting the character at the caret before the key is entered makes typing overwrite: with the
// caret at the start of "123", a 4 gives "423".
void NEWQZAD::Text1_KeyPress(int index, int&) { Text1[index].SetSelLength(1); }

void NEWQZAD::Text1_KeyDown(int index, int& keyCode, int) {
  if (keyCode == forms::vbKeyReturn) {
    // Return walks down the boxes, but box 3 ends the range entry at its button and box 5 keeps
    // the focus.
    if (index == 3)
      Command2[0].SetFocus();
    else if (index != 5 && Text1.Exists(index + 1))
      Text1[index + 1].SetFocus();
  } else if (keyCode == forms::vbKeyUp && index > 0) {
    Text1[index - 1].SetFocus();
  }
}

// --- metering tables ----------------------------------------------------------------------

void NEWQZAD::tres8(int16_t mode) {
  // Mode 0 lays out the preset times with empty amounts; mode 1 condenses the 100 cells into the
  // 30 entries of the metering table.
  if (mode == 0) {
    for (int k = 0; k <= 99; ++k) {
      Label2[k].SetCaption("");
      Label3[k].SetCaption("");
    }
    for (int k = 0; k <= 11; ++k) Label2[k].SetCaption(kPresetTimes[k]);
    // Groups 11 to 17 take 0.07 down to 0.01. Formatting to two decimals hides the rounding that
    // the repeated subtraction builds up.
    float small = 0.07f;
    for (int g = 0; g < 18; ++g) {
      std::string caption;
      if (g < 11) {
        caption = kPresetTimes[12 + g];
      } else {
        caption = text::Format(small, "0.00");
        small -= 0.01f;
      }
      for (int i = 0; i < kGroups[g].cells; ++i) Label2[kGroups[g].first + i].SetCaption(caption);
    }
    return;
  }
  if (mode != 1) return;
  // Works on a copy, so that leaving early on a bad group keeps the table in use whole.
  records::RobotMeteringCalibrationRecord t = robot::plsdat::G().Metering;
  for (int k = 1; k <= 12; ++k) {
    t.SetTime(k, static_cast<float>(text::Val(Label2[k - 1].Caption())));
    t.SetAmount(k, static_cast<float>(text::Val(Label3[k - 1].Caption())));
  }
  for (int g = 0; g < 18; ++g) {
    const float time = static_cast<float>(text::Val(Label2[kGroups[g].first].Caption()));
    double sum = 0;
    for (int i = 0; i < kGroups[g].cells; ++i) {
      // A group is averaged into one entry, which has a meaning only if its cells share one time.
      // Label2_Click can change a single cell, hence the check.
      if (static_cast<float>(text::Val(Label2[kGroups[g].first + i].Caption())) != time) {
        Report("555: 同一組的滴液秒數不同 (格 " + std::to_string(kGroups[g].first + 1) + " 起), 計量表沒有更新");
        return;
      }
      sum += text::Val(Label3[kGroups[g].first + i].Caption());
    }
    // Group 8, cells 36 to 39 at 0.1 s with 0.10, 0.12, 0.11 and 0.11, becomes entry 21 with the
    // amount 0.11.
    t.SetTime(13 + g, time);
    t.SetAmount(13 + g, static_cast<float>(sum / kGroups[g].cells));
  }
  robot::plsdat::G().Metering = t;
}

// --- metering calibration run -------------------------------------------------------------

void NEWQZAD::cccpc() {
  // Everything for the second balance lies at fixed offsets: 50 in the DS and axis tables, 12 in
  // the cup positions, 1 in the cycle and axis numbers.
  const int a = ST(47) == 1 ? 1 : 0;
  const int c = 50 * a, o = 12 * a, cycle = 5 + a, axis = 5 + a;
  int16_t& step = ST(38);
  // Settled means that more than DS(98) has passed since the time in DS(c + 19); GETPPP loads
  // DS(98) from parameter 42.
  const auto settled = [this, c] { return Since(DS(c + 19)) > DS(98); };
  auto channel = [this, c]() -> int16_t {
    switch (ST(39)) {
      case 1: return static_cast<int16_t>(RobotAxisTable[static_cast<size_t>(c + 246)] - 1);
      case 2: return 91;
      case 3: return 90;
      default: return 92;
    }
  };
  // The steps are separate ifs in rising order, so one call can run through several of them.
  // ST(41) is the cell being measured and ST(40) counts the runs.
  if (step == 1) {
    ST(41) = 0;
    ST(40) += 1;
    if (ST(39) == 1) {
      int32_t seat = Whole(Text1[0].Text());
      // The seat is forced into 1 to 12 and written back to the box, because it indexes the 12 cup
      // positions of this side: 15 becomes 12.
      if (seat < 1) {
        seat = 1;
        Text1[0].SetText("1");
      } else if (seat > 12) {
        seat = 12;
        Text1[0].SetText("12");
      }
      RobotAxisTable[static_cast<size_t>(c + 246)] = static_cast<int16_t>(seat);
      Text1[1].SetText(text::Format(ST(40), "#0"));
      Ax(axis, 2) = CupPositionTable[static_cast<size_t>(o + seat - 1)];
    } else {
      Ax(axis, 2) = a == 1 ? ST(83) : ST(63);
    }
    step = 2;
  }
  // Setting the target was enough to request the move; this waits until the turntable is within
  // its tolerance.
  if (step == 2 && std::abs(Ax(axis, 2) - Ax(axis, 3)) <= Ax(axis, 15)) step = 3;
  if (step == 3 && settled()) {
    // The weight before the dose is taken anew for each cell, so drift between doses does not
    // enter the amount. DS(48) keeps the first weight, for the total.
    DS(c + 7) = DS(c + 18);
    if (DS(48) == 0) DS(48) = DS(c + 18);
    Label4[a == 0 ? 3 : 6].SetCaption(text::Format(DS(c + 7), "###0.00"));
    for (int k = 0; k <= 99; ++k) Label2[k].SetBackColor(kBlack);
    Label2[ST(41)].SetBackColor(kLightRed);
    const float t = static_cast<float>(text::Val(Label2[ST(41)].Caption()));
    if (t > 0) {
      int16_t busy = 0;
      pdccc(0, static_cast<int16_t>(cycle), channel(), t, busy);
      step = 4;
      DS(c + 17) = Now();
    } else {
      step = 5;
    }
  }
  // The dose gets 1.5 seconds before its end is asked for, and its weight counts only when pdccc
  // reports it finished and the balance has settled.
  if (step == 4 && Since(DS(c + 17)) > 1.5) {
    int16_t busy = 1;
    pdccc(1, static_cast<int16_t>(cycle), channel(), 0, busy);
    if (settled() && busy == 0) {
      // The amount is the rise in weight: 120.00 before and 120.35 after give 0.35. The sum of
      // these and the total rise since DS(48) are shown in two cells for comparison.
      const float d = DS(c + 18) - DS(c + 7);
      Label3[ST(41)].SetCaption(text::Format(d, "###0.00"));
      DS(49) += d;
      Label11[0].SetCaption(text::Format(DS(49), "###0.00"));
      Label11[15].SetCaption(text::Format(DS(c + 18) - DS(48), "###0.00"));
      step = 5;
    }
  }
  if (step == 5) {
    ST(41) += 1;
    step = 3;
    if (ST(41) > 99) {
      tres8(1);
      ST(41) = 0;
      if (Label1.Exists(ST(40))) Label1[ST(40)].SetCaption(text::Format(DS(100), "###0.00"));
      ST(40) += 1;
      step = 0;
      Command1[8].SetEnabled(true);
    }
  }
}

// --- axis calibration run -----------------------------------------------------------------

void NEWQZAD::PLC222(int16_t&) {
  const int n = ST(5);
  if (n < 1 || n > 8) return;
  const int top = Ax(n, 1);
  if (top == 0) {
    // Without a highest position the run cannot step the axis: it is refused, and the
    // parameter screen opens for the value. The program goes on running rather than ending
    // here: ending it for a missing setting would drop the cups both balances are dripping.
    ST(11) = 0;
    Report("<<<<   沒校正最高位置資料  >>>>");
    ShowScreen("qzad1");
    return;
  }
  // Margins kept free near the top: with a highest position of 4800 they are 336 and 480.
  const int m7 = text::CLng(top * 0.07), m10 = text::CLng(top * 0.1);
  int16_t& state = ST(8);
  int16_t& cell = ST(9);
  auto step = [this, &cell] { return Whole(Label3[cell < 0 || cell > 99 ? 0 : cell].Caption()); };
  if (state == 0) {
    // Both passes begin from home. If the axis already reads at home, ST(13) is set by hand, as no
    // homing will end to set it.
    if (Ax(n, 16) == 0) {
      ST(13) = 1;
    } else {
      ST(31) = static_cast<int16_t>(n);
      ST(13) = 0;
    }
    state = ST(12) == 1 ? 1 : 3;
  }
  if (state == 1 && ST(13) == 1) {
    const int32_t h = step();
    // A cell without a step (0 or 1) cannot be measured: it is passed like one too long.
    if (h + m7 > top || h < 2) {
      if (++cell == 30) ST(12) = 2;
      // Not enough room above the present position: the axis goes home and the same cell is tried
      // from there, where it fits.
      state = 0;
    } else if (Ax(n, 3) + h > top - m7) {
      state = 0;
    } else {
      Ax(n, 2) = static_cast<int16_t>(Ax(n, 3) + h);
      // ST(13) at 0 lets autoa start the move; PLC111 sets it to 1 when the axis has come to rest.
      ST(13) = 0;
      state = 2;
    }
  }
  if (state == 2 && ST(13) == 1) {
    // Positive means the axis ran past its target. If it stopped short, the cell is not advanced
    // and the step is measured again.
    const int e = Ax(n, 3) - Ax(n, 2);
    Label2[cell].SetCaption(text::Format(e, "##0"));
    if (e >= 0) ++cell;
    if (cell == 30) {
      ST(12) = 2;
      state = 0;
    } else {
      state = 1;
    }
  }
  if (state == 3 && ST(13) == 1) {
    Ax(n, 2) = static_cast<int16_t>(top - m7);
    ST(13) = 0;
    state = 4;
  }
  if (state == 4 && ST(13) == 1) {
    const int32_t h = step();
    // The limit for downward steps (4320 with 4800) lies below the starting height of 4464, so an
    // accepted step fits when started from the top.
    if (h > top - m10 || h < 2) {
      ++cell;
      state = cell >= 60 ? 9 : 4;
    } else if (h > Ax(n, 3)) {
      state = 0;
    } else {
      Ax(n, 2) = static_cast<int16_t>(Ax(n, 3) - h);
      ST(13) = 0;
      ST(36) = 0;
      state = 5;
    }
  }
  if (state == 5 && ST(13) == 1) {
    // The sign is turned round for the downward pass, so running past the target is positive here
    // too.
    const int e = Ax(n, 2) - Ax(n, 3);
    Label2[cell].SetCaption(text::Format(e, "##0"));
    if (e >= 0) ++cell;
    state = cell >= 60 ? 9 : 4;
  }
  if (state == 9) {
    // With ST(33) at 1 the run starts over instead of ending. pplc000 then corrects the distances
    // by the stored table, so the errors show what the correction leaves.
    if (ST(33) == 1) {
      ST(12) = 1;
      state = 0;
      cell = 0;
    } else {
      Command1[1].SetEnabled(true);
      ST(13) = 0;
      ST(11) = 0;
    }
  }
}

void NEWQZAD::PLC333(int16_t mode) {
  const int n = ST(5);
  auto& t = rp::G().AxisCorrection;
  int16_t record = 1;
  if (mode == 1) {
    if (n < 1 || n > 6) {
      Report("軸 " + std::to_string(n) + " 沒有校正表");
      return;
    }
    // Cells passed as too long have no error of their own and take the first measured one, if it
    // is positive. The upward and downward halves are filled separately.
    for (int lo : {0, 30}) {
      int firstSet = -1;
      for (int k = lo; k < lo + 30; ++k)
        if (text::Val(Label2[k].Caption()) != 0) {
          firstSet = k;
          break;
        }
      if (firstSet > lo && text::Val(Label2[firstSet].Caption()) > 0) {
        const std::string v = text::Format(text::Val(Label2[firstSet].Caption()), "##0");
        for (int k = lo; k < firstSet; ++k) Label2[k].SetCaption(v);
      }
    }
    // Each axis has two rows, 2n - 1 forward and 2n backward, the numbering pplc000 uses to look
    // them up: axis 3 has rows 5 and 6.
    for (int k = 0; k < 60; ++k)
      t.SetValue(k < 30 ? 2 * n - 1 : 2 * n, k % 30 + 1, text::CInt(text::Val(Label2[k].Caption())));
    for (int k = 0; k < 30; ++k) t.SetDistance(k + 1, text::CInt(text::Val(Label3[k].Caption())));
    if (!rp::AxisCorrectionFile(2, record)) Report("軸校正表 plc24a.DAT 無法寫入");
    return;
  }
  if (mode != 2) return;
  if (!rp::AxisCorrectionFile(1, record)) {
    Report("軸校正表 plc24a.DAT 無法讀取");
    return;
  }
  if (n < 1 || n > 6) return;
  for (int k = 0; k < 60; ++k) Label2[k].SetCaption(text::Format(t.Value(k < 30 ? 2 * n - 1 : 2 * n, k % 30 + 1), "##0"));
  // The stored distances go to cells 70 to 99 of Label2, because Label3 holds the steps that
  // PLC222 reads.
  for (int k = 0; k < 30; ++k) Label2[70 + k].SetCaption(text::Format(t.Distance(k + 1), "##0"));
}
