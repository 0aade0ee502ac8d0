// NEWQZAD: the machine parameters into the tables, and the axes: move start, read-back of
// the travelled counts, homing, grippers and the move scheduler.
#include <cmath>
#include <cstdlib>

#include "platform/text/text.h"
#include "robot/NEWQZAD.h"
#include "robot/plsdat.h"
#include "robot/robottime.h"

namespace rp = robot::plsdat;

namespace {
constexpr int kBlack = 0, kLightBlue = 9, kLightRed = 12;

int32_t R(double v) { return text::CLng(v); }
// How long a started axis may stand with no count before its start counts as not heard.
constexpr double kUnheardStartSeconds = 3;
}  // namespace

void NEWQZAD::GETPPP() {
  double v = 0, s = 0;
  for (int n = 1; n <= 8; ++n) {
    rp::ParameterValues(static_cast<int16_t>(3 + n), v, s);
    Ax(n, 14) = text::CInt(v);
  }
  for (int n = 1; n <= 8; ++n) {
    rp::ParameterValues(static_cast<int16_t>(11 + n), v, s);
    Ax(n, 15) = text::CInt(v);
  }
  rp::ParameterValues(39, v, s);
  ST(23) = text::CInt(v);
  ST(24) = text::CInt(s);
  for (int b = 0; b <= 1; ++b) {
    const bool on = ST(23 + b) != 0;
    Command1[11 + b].SetEnabled(on);
    Label4[b == 0 ? 11 : 14].SetBackColor(on ? kLightBlue : kLightRed);
  }
  rp::ParameterValues(36, v, s);
  RobotAxisTable[249] = text::CInt(v - 1);
  RobotAxisTable[299] = text::CInt(s - 1);
  rp::ParameterValues(38, v, s);
  ST(3) = text::CInt(v);
  rp::ParameterValues(40, v, s);
  ST(43) = text::CInt(v);
  ST(44) = text::CInt(s);
  for (int k = 41; k <= 44; ++k) {
    rp::ParameterValues(static_cast<int16_t>(k), v, s);
    DS(56 + k) = static_cast<float>(v);
  }
  for (int n = 1; n <= 8; ++n) {
    rp::ParameterValues(static_cast<int16_t>(44 + n), v, s);
    Ax(n, 1) = text::CInt(v);
  }
  for (int h = 1; h <= 12; ++h) {
    rp::ParameterValues(static_cast<int16_t>(256 + h), v, s);
    CupPositionTable[static_cast<size_t>(h - 1)] = text::CInt(v);
    rp::ParameterValues(static_cast<int16_t>(512 + h), v, s);
    CupPositionTable[static_cast<size_t>(h + 11)] = text::CInt(v);
  }
  rp::ParameterValues(320, v, s);
  ST(63) = text::CInt(v);
  rp::ParameterValues(576, v, s);
  ST(83) = text::CInt(v);
  for (int m = 1; m <= 120; ++m) {
    rp::ParameterValues(static_cast<int16_t>(64 + m), v, s);
    BottlePositionX[static_cast<size_t>(m)] = text::CInt(v);
    BottlePositionY[static_cast<size_t>(m)] = text::CInt(s);
  }
  for (int t = 1; t <= 12; ++t) {
    for (int side = 0; side <= 1; ++side) {
      const size_t e = static_cast<size_t>(t - 1 + 12 * side);
      rp::ParameterValues(static_cast<int16_t>(320 + 256 * side + t), v, s);
      TransferTargetX[e] = text::CInt(v);
      TransferTargetY[e] = text::CInt(s);
      rp::ParameterValues(static_cast<int16_t>(448 + 256 * side + t), v, s);
      TransferSourceX[e] = text::CInt(v);
      TransferSourceY[e] = text::CInt(s);
    }
  }
  static const char* const kTips[] = {"標準滴液瓶", "水管小", "水管大", "熱大水管"};
  for (int i = 0; i <= 3; ++i) Label10[i].SetTag(kTips[i]);
}

void NEWQZAD::pplc000(int16_t&) {
  const int n = ST(5);
  if (n < 1 || n > 8) return;
  const int off = 100 * (n - 1);
  if (Ax(1, 2) + Ax(2, 2) > ST(3)) return;
  if (robottime::Since(AxisHomingTimes[static_cast<size_t>(n)]) < 1.5) return;
  // A turntable stays where a carriage is to reach its seat.
  if ((n == 5 || n == 6) && Ax(n, 12) == 1) return;
  const int b = Ax(n, 4);
  const int32_t target = Ax(n, 2);
  // A target beyond the travel limit is refused: the axis stays where it is.
  if (target > Ax(n, 1)) {
    Ax(n, 2) = Ax(n, 3);
    Report("台車移動超過限制 ? " + text::Format(target, "#####0"));
    return;
  }
  const int32_t diff = target - Ax(n, 3);
  int32_t dist = std::abs(diff);
  Label1[b].SetCaption(text::Format(target, "###0"));
  Label1[b - 2].SetCaption(text::Format(dist, "###0"));
  const bool forward = diff >= 0;
  Ax(n, 6) = forward ? 1 : -1;
  Label1[b + 2].SetBackColor(forward ? kLightRed : kBlack);
  Label1[b + 3].SetBackColor(forward ? kBlack : kLightRed);

  int32_t speed = 0, accel = 0, decel = 0;
  const double d = dist;
  if (n == 1 || n == 2) {
    if (dist > 5000) {
      speed = 2000, accel = 1429, decel = 1000;
    } else {
      speed = std::max(R(d / 5000 * 2000), 800);
      accel = R(d / 3.5);
      decel = std::max(R(speed / 2.0), 800);
    }
  } else if (n == 3 || n == 4) {
    if (dist > 8000) {
      speed = 2000, accel = 1000, decel = 1000;
    } else {
      speed = std::max(R(d / 2500 * 2000), 700);
      accel = std::min(R(d / 8), 1000);
      decel = std::max(R(speed / 2.0), 500);
    }
  } else if (n == 5 || n == 6) {
    accel = std::min(R(d / 6), 112);
    if (dist > 450) {
      speed = 2000, decel = 1000;
    } else {
      speed = std::max(R(d / 450 * 2000), 600);
      decel = std::max(R(speed / 2.0), 600);
    }
  }
  if (n == 5 || n == 6) {
    RobotWriteBuffer[1] = 10;
    RobotWriteBuffer[2] = 100;
    WriteValues(static_cast<int16_t>(RobotAxisRegisterTable[28] + off), 2);
  }
  if (n <= 6) {
    if (ST(33) == 1 || ST(4) == 1) {
      int16_t corrected = 0;
      rp::AxisCorrectedTarget(static_cast<int16_t>(forward ? 2 * n - 1 : 2 * n), static_cast<int16_t>(dist), corrected);
      dist = corrected;
    }
    if (dist < 2) return;
  }
  RobotWriteBuffer[1] = dist;
  RobotWriteBuffer[2] = speed;
  RobotWriteBuffer[3] = accel;
  RobotWriteBuffer[4] = decel;
  WriteValues(static_cast<int16_t>(RobotAxisRegisterTable[21] + off), 4);
  const bool blockAnswered = lastExchangeOk_;
  BitCommand("70", static_cast<int16_t>(RobotBitTable[forward ? 1 : 2] + off));
  startUncertain_[static_cast<size_t>(n)] = !blockAnswered || !lastExchangeOk_;
  Ax(n, 8) = 0;
  Ax(n, 9) = 1;
  ST(36) = 1;
  AxisMoveTimes[static_cast<size_t>(n)] = static_cast<float>(text::Timer());
  forms::DoEvents();
}

void NEWQZAD::PLC111(int16_t&) {
  bool busy = false;
  for (int n = 1; n <= 8; ++n) busy = busy || Ax(n, 9) > 0;
  if (!busy) return;
  // After a lost or silent line the read-back comes first (ReadBackAxes): what the counts
  // mean is told there.
  if (readBackDue_) return;
  if (!ReadValues(RobotReadRegisterTable[1], 18)) return;
  int lamps[3] = {kBlack, kBlack, kBlack};
  for (int k = 1; k <= 8; ++k) {
    const int32_t t = RobotReadBuffer[static_cast<size_t>(2 * k - 1)];
    const int32_t s = RobotReadBuffer[static_cast<size_t>(2 * k)];
    if (std::abs(t) > 32000 || std::abs(s) > 32000) break;
    const int b = Ax(k, 4);
    const size_t i = static_cast<size_t>(k);
    if (Ax(k, 9) == 1 && startUncertain_[i]) {
      if (s == 2 || t != restCount_[i]) {
        startUncertain_[i] = false;  // heard: the count is this move's
      } else if (t != 0) {
        // At rest with the count of the move before: this start was not carried out, or was
        // carried out unseen with a move of the same length. Until that is told nothing is
        // taken from the count; then the axis is homed to find where it stands, and goes on
        // to its target from there.
        if (robottime::Since(AxisMoveTimes[i]) > kUnheardStartSeconds) {
          startUncertain_[i] = false;
          Ax(k, 9) = 0;
          if (s == 0)
            Ax(k, 3) = 0;  // it reads at home: it stands there
          else
            FindByHoming(k);
        }
        continue;
      }
    }
    if (Ax(k, 9) > 0) {
      Label1[b - 2].SetCaption(text::Format(t, "###0"));
      Ax(k, 16) = static_cast<int16_t>(s);
      if (s >= 0 && s <= 2)
        for (int i = 0; i <= 2; ++i) lamps[i] = i == s ? kLightBlue : kBlack;
      for (int i = 0; i <= 2; ++i) Label1[b + 4 + i].SetBackColor(lamps[i]);
    }
    if (Ax(k, 9) == 1 && t > 0) {
      const int32_t target = Ax(k, 2), current = Ax(k, 3);
      const int32_t d = target - current;
      int32_t p, r;
      if (d >= 0) {
        p = current + t;
        r = p - target;
      } else {
        p = current - t;
        r = target - p;
      }
      if (t == Ax(k, 8)) {
        const int corr = ST(10);
        if (d > 0) {
          Ax(k, 3) = static_cast<int16_t>(p - corr);
          Ax(k, 2) = static_cast<int16_t>(target - corr);
        } else {
          Ax(k, 3) = static_cast<int16_t>(p + corr + 2);
          Ax(k, 2) = static_cast<int16_t>(target + corr + 2);
        }
        r = Ax(k, 2) - Ax(k, 3);
        Ax(k, 9) = 0;
        restCount_[i] = t;
        if (ST(4) == 0) ST(13) = 1;
      } else {
        Ax(k, 8) = static_cast<int16_t>(t);
      }
      Label1[b + 1].SetCaption(text::Format(p, "###0"));
      Label1[b - 1].SetCaption(text::Format(r, "###0"));
    }
    // A move that had shown a count and rests with none: the controller started anew and
    // dropped it part way; where the axis stands is found by homing it.
    if (Ax(k, 9) == 1 && t == 0 && s != 2 && Ax(k, 8) > 0) {
      Ax(k, 9) = 0;
      FindByHoming(k);
    }
    // A start the controller never heard (it did not answer) leaves the axis still with no
    // count: after a while the move is given up and the scheduler offers the target again.
    if (Ax(k, 9) == 1 && t == 0 && s != 2 && robottime::Since(AxisMoveTimes[static_cast<size_t>(k)]) > kUnheardStartSeconds)
      Ax(k, 9) = 0;
    if (Ax(k, 9) == 2 && s == 0) {
      Ax(k, 9) = 0;
      Ax(k, 2) = 0;
      Ax(k, 3) = 0;
      restCount_[i] = t;
      startUncertain_[i] = false;
      if (resumeTarget_[i] >= 0) {
        Ax(k, 2) = static_cast<int16_t>(resumeTarget_[i]);
        resumeTarget_[i] = -1;
      }
      Label1[b].SetCaption("");
      if (ST(4) == 0) ST(13) = 1;
    }
  }
  forms::DoEvents();
}

bool NEWQZAD::ReadBackAxes() {
  if (!ReadValues(RobotReadRegisterTable[1], 18)) return false;
  const float now = static_cast<float>(text::Timer());
  for (int k = 1; k <= 8; ++k) {
    const int32_t t = RobotReadBuffer[static_cast<size_t>(2 * k - 1)];
    const int32_t s = RobotReadBuffer[static_cast<size_t>(2 * k)];
    if (std::abs(t) > 32000 || std::abs(s) > 32000) return false;
    Ax(k, 16) = static_cast<int16_t>(s);
    if (Ax(k, 9) == 2) continue;  // a homing ends on its own once the axis reads at home
    if (s == 0) {
      // The axis stands still at home (the controller started anew, or the axis was homed
      // while its line was gone), whatever its count says: a move under way is over, and the
      // scheduler takes the axis to its target from there.
      Ax(k, 9) = 0;
      Ax(k, 3) = 0;
      Label1[Ax(k, 4) + 1].SetCaption("0");
    } else if (Ax(k, 9) == 1 && t == 0 && s != 2 && Ax(k, 8) > 0) {
      // It had begun its move (a count was seen) and rests now with none: the controller
      // started anew and dropped the move part way. Where it stands is found by homing it.
      Ax(k, 9) = 0;
      FindByHoming(k);
    } else if (Ax(k, 9) == 1 && t == 0 && s != 2) {
      // A start not heard yet: the time it is given to show a count begins with the answer.
      AxisMoveTimes[static_cast<size_t>(k)] = now;
    }
  }
  readBackDue_ = false;
  return true;
}

void NEWQZAD::FindByHoming(int n) {
  const size_t i = static_cast<size_t>(n);
  resumeTarget_[i] = Ax(n, 2);
  homeDue_[i] = true;
}

// Sends axis n home: its targets cleared, state 2 (homing), the homing speeds and the homing bit.
// False when the controller did not answer, so the axis is not known to be homing.
bool NEWQZAD::PostHoming(int n) {
  const int off = 100 * (n - 1);
  Ax(n, 2) = 0;
  Ax(n, 3) = 0;
  Ax(n, 9) = 2;
  RobotWriteBuffer[1] = 10;
  RobotWriteBuffer[2] = 100;
  WriteValues(static_cast<int16_t>(RobotAxisRegisterTable[28] + off), 2);
  BitCommand("70", static_cast<int16_t>(RobotBitTable[0] + off));
  return lastExchangeOk_;
}

void NEWQZAD::HomeLostAxes() {
  for (int n = 1; n <= 8; ++n) {
    const size_t i = static_cast<size_t>(n);
    if (!homeDue_[i] || Ax(n, 9) != 0) continue;
    const int16_t target = Ax(n, 2);
    if (!PostHoming(n)) {
      // Not known to be homing: asked again on the next tick.
      Ax(n, 2) = target;
      Ax(n, 9) = 0;
      continue;
    }
    homeDue_[i] = false;
    const float now = static_cast<float>(text::Timer());
    AxisMoveTimes[i] = now;
    AxisHomingTimes[i] = now;
    Label1[Ax(n, 4)].SetCaption("---");
  }
}

void NEWQZAD::plc444(int16_t& axis) {
  const int request = ST(31);
  const int first = request >= 9 ? 1 : request, last = request >= 9 ? 8 : request;
  int16_t held = 0;
  for (axis = static_cast<int16_t>(first); axis <= last; ++axis) {
    const int n = axis;
    if (n < 1 || n > 8) continue;
    // A turntable held for a carriage's transfer is homed once the transfer is served: its
    // seat would leave the loading point the carriage goes to.
    if ((n == 5 || n == 6) && Ax(n, 12) > 0) {
      if (request == n) held = static_cast<int16_t>(n);
      continue;
    }
    if (Ax(n, 16) == 0) continue;
    if (!PostHoming(n)) {
      // Not known to be homing: asked again on the next tick.
      Ax(n, 9) = 0;
      held = static_cast<int16_t>(request);
      continue;
    }
    const float now = static_cast<float>(text::Timer());
    AxisMoveTimes[static_cast<size_t>(n)] = now;
    AxisHomingTimes[static_cast<size_t>(n)] = now;
    const int b = Ax(n, 4);
    Label1[b].SetCaption("---");
    Label1[b + 1].SetCaption("---");
    Label1[b + 2].SetBackColor(kBlack);
    Label1[b + 3].SetBackColor(kLightRed);
  }
  ST(31) = held;
}

void NEWQZAD::PLC555() {
  struct Unit {
    int request, steps, grip, release;
  } units[] = {{25, 26, 1105, 1106}, {29, 30, 1205, 1206}};
  for (const Unit& u : units) {
    const int16_t r = ST(u.request);
    if (r != 1 && r != -1) continue;
    RobotWriteBuffer[1] = std::min<int32_t>(ST(u.steps), 6) * 100;
    WriteValues(RobotAxisRegisterTable[27], 1);
    BitCommand("70", static_cast<int16_t>(r == 1 ? u.grip : u.release));
    ST(u.request) = 0;
  }
}

void NEWQZAD::autoa() {
  if (ST(0) == 1 || ST(13) != 0) return;
  for (int n = 1; n <= 8; ++n) {
    int near = Ax(n, 12) > 0 ? 1 : 0;
    int tolerance = Ax(n, 15);
    bool calibrating = false;
    if (ST(11) == 1 && ST(4) == 0) {
      tolerance = 1;
      calibrating = true;
    }
    if (std::abs(Ax(n, 2) - Ax(n, 3)) <= tolerance) near = 1;
    // Where it stands is not known until it is homed.
    if (homeDue_[static_cast<size_t>(n)]) near = 1;
    if (Ax(n, 9) == 0 && near == 0) {
      ST(10) = (n >= 7 || calibrating) ? 0 : Ax(n, 14);
      ST(5) = static_cast<int16_t>(n);
      ST(37) = 1;
      Label9_Click(n - 1);
      int16_t unused = 0;
      pplc000(unused);
    }
  }
}
