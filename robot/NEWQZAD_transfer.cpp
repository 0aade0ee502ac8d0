// NEWQZAD: the carriage of a balance serving the transfer request that the bottle list posts.
// Carriage u (balance u) travels with axis u along the track and axis u + 2 across it, and
// lowers its gripper with the lift of axis u + 6 by one of the gripper descent presets: the
// pick or place kind of the request names the preset. The steps, one per tick:
//   0 idle, waiting for a request            7 the destination point as axis targets
//   1 the source point as axis targets        8 travelling to the destination
//   2 travelling to the source                9 lift down by the place kind's preset
//   3 lift down by the pick kind's preset     10 lift down: let go
//   4 lift down: grip                         11 gripper open and empty? lift home
//   5 gripper closed: holding? lift home      12 lift home: the request is served
//   6 lift coming up with the load
// A move that is refused or does not arrive in time, a lift that does not answer, a gripper
// that closed on nothing or could not set its load down stops the balance with a message and
// leaves the request posted, so nothing is dripped at a seat before its bottle stands there.
#include <cmath>
#include <cstdlib>

#include "platform/text/text.h"
#include "robot/NEWQZAD.h"
#include "robot/plsdat.h"
#include "robot/robottime.h"

namespace rp = robot::plsdat;

namespace {
// Longest travel of the carriage to one point, and longest wait for the lift or the gripper.
constexpr double kTravelSeconds = 60, kLiftSeconds = 20;
// The gripper is given this long to close or open before it is asked how it stands, and is
// then asked until it has closed or opened, at most this long.
constexpr double kGripSeconds = 1, kGripLimitSeconds = 10;
constexpr int kHolding = 1, kOpen = 0, kClosedOnNothing = 2;

std::string Point(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }
}  // namespace

int NEWQZAD::DripStationSeat(int b) {
  const int o = 12 * (b - 1), axis = 4 + b;
  const int position = Ax(axis, 3), tolerance = Ax(axis, 15) + 30;
  for (int k = 0; k <= 11; ++k) {
    const int at = CupPositionTable[static_cast<size_t>(o + k)];
    if (at > 0 && std::abs(at - position) <= tolerance) return k + 1;
  }
  return 0;
}

void NEWQZAD::PostTransfer(int b, int16_t sx, int16_t sy, int16_t dx, int16_t dy, int16_t pick, int16_t place) {
  const size_t c = static_cast<size_t>(50 * (b - 1));
  RobotAxisTable[c + 17] = sx;
  RobotAxisTable[c + 18] = sy;
  RobotAxisTable[c + 19] = dx;
  RobotAxisTable[c + 20] = dy;
  RobotAxisTable[c + 21] = pick;
  RobotAxisTable[c + 22] = place;
  RobotAxisTable[c + 117] = 1;
}

bool NEWQZAD::BottleOnOtherSide(int b, int32_t bottle) {
  const int other = 3 - b, o = 12 * (other - 1);
  for (int k = 0; k <= 11; ++k)
    if (Whole(Label18[o + k].Caption()) == bottle) return true;
  // Carried by the other carriage (on its way back to the rack).
  return RobotAxisTable[static_cast<size_t>(50 * (other - 1) + 117)] > 0 && TransferBottle[static_cast<size_t>(other)] == bottle;
}

void NEWQZAD::NoteWait(int b, const std::string& text, bool lasting) {
  const size_t i = static_cast<size_t>(b);
  if (lasting) {
    lastingNote_[i] = text;
  } else {
    waitNow_[i] = text;
  }
  std::string& noted = waitNoted_[i];
  if (noted.find("\n" + text + "\n") == std::string::npos) noted += "\n" + text + "\n";
  ShowNote(b);
}

void NEWQZAD::ShowNote(int b) {
  const size_t i = static_cast<size_t>(b);
  const std::string& text = !lastingNote_[i].empty() ? lastingNote_[i] : waitNow_[i];
  if (BalanceNote[b - 1].Caption() != text) BalanceNote[b - 1].SetCaption(text);
}

void NEWQZAD::TransferFailed(int b, int16_t resume, const std::string& why) {
  const size_t i = static_cast<size_t>(b);
  TransferStep[i] = resume;
  ST(b) = 0;
  transferStopped_[i] = true;
  if (homedInTransfer_[i]) {
    // The carriage went home on the operator's request: that, not the machine, ended the
    // transfer. It resumes at the pick (nothing held) or at the place (the gripper holds it).
    homedInTransfer_[i] = false;
    const size_t c = static_cast<size_t>(50 * (b - 1));
    const std::string what = RobotAxisTable[c + 22] == 4 ? std::string("杯") : "瓶號 " + std::to_string(TransferBottle[i]);
    const bool held = resume >= 6 && resume <= 11;
    Report("<<<<   天平 " + std::to_string(b) + " 停止: 按了歸零, 台車 " + std::to_string(b) + " 停止搬運 " + what +
           (held ? " (" + what + " 還在夾子裡)" : " (還沒有取)") + "   >>>>");
    return;
  }
  Report("<<<<   天平 " + std::to_string(b) + " 停止: " + why + "   >>>>");
}

bool NEWQZAD::AimAtSeat(int b, bool source) {
  const size_t i = static_cast<size_t>(b);
  const int seat = source ? TransferReturnSeat[i] : TransferSeat[i];
  if (seat < 1 || seat > 12) return true;  // a rack place or a cup place: it does not move
  const int axis = 4 + b;
  // The seat is reached only with the turntable at rest, and it stays there until the
  // transfer is served.
  Ax(axis, 12) = 1;
  if (Ax(axis, 9) > 0) return false;
  const size_t c = static_cast<size_t>(50 * (b - 1));
  const int ring = RobotAxisTable[c + 249];
  const int L = LoadingPoint(seat, DripStationSeat(b) + 1, ring + 1);
  const size_t t = static_cast<size_t>(12 * (b - 1) + L - 1);
  const bool known = L >= 1 && L <= 12;
  RobotAxisTable[c + (source ? 17 : 19)] = known ? TransferTargetX[t] : int16_t{0};
  RobotAxisTable[c + (source ? 18 : 20)] = known ? TransferTargetY[t] : int16_t{0};
  return true;
}

void NEWQZAD::autot(int16_t balance) {
  const int b = balance;
  if (b != 1 && b != 2) return;
  const size_t i = static_cast<size_t>(b);
  const size_t c = static_cast<size_t>(50 * (b - 1));
  const int xAxis = b, yAxis = b + 2, lift = b + 6;
  int16_t& step = TransferStep[i];
  float& since = TransferStepTime[i];
  const int16_t sx = RobotAxisTable[c + 17], sy = RobotAxisTable[c + 18];
  const int16_t dx = RobotAxisTable[c + 19], dy = RobotAxisTable[c + 20];
  const int16_t pick = RobotAxisTable[c + 21], place = RobotAxisTable[c + 22];
  const int16_t liftDepthRegister = static_cast<int16_t>(b == 1 ? 4110 : 4210);
  const int16_t liftDown = static_cast<int16_t>(b == 1 ? 1701 : 1801), liftHome = static_cast<int16_t>(b == 1 ? 1700 : 1800);
  const int gripRequest = b == 1 ? 25 : 29;
  auto next = [&](int16_t s) {
    step = s;
    since = robottime::Now();
  };
  auto elapsed = [&] { return robottime::Since(since); };
  // The carriage stands still at (x, y) within its allowed error.
  auto arrived = [&](int16_t x, int16_t y) {
    return Ax(xAxis, 9) == 0 && Ax(yAxis, 9) == 0 && std::abs(Ax(xAxis, 3) - x) <= Ax(xAxis, 15) + 30 &&
           std::abs(Ax(yAxis, 3) - y) <= Ax(yAxis, 15) + 30;
  };
  // The move scheduler gave the target up (a target beyond the travel limit is refused and
  // set back to the position).
  auto refused = [&](int16_t x, int16_t y) {
    return Ax(xAxis, 9) == 0 && Ax(yAxis, 9) == 0 && (Ax(xAxis, 2) != x || Ax(yAxis, 2) != y);
  };
  auto lower = [&](int16_t kind) {
    double v = 0, s = 0;
    rp::ParameterValues(static_cast<int16_t>(224 + kind), v, s);
    RobotWriteBuffer[1] = text::CLng((b == 1 ? v : s) * 100);
    WriteValues(liftDepthRegister, 1);
    BitCommand("70", liftDown);
  };
  auto liftStatus = [&] {
    int16_t status = -9;
    pwllcc(static_cast<int16_t>(lift), status);
    return status;
  };
  auto gripper = [&] {
    int16_t status = -9;
    pwllcc(static_cast<int16_t>(8 + b), status);
    return status;
  };
  auto grip = [&](int16_t way) {
    ST(gripRequest) = way;
    ST(gripRequest + 1) = 6;
  };
  const std::string what = place == 4 ? std::string("杯") : "瓶號 " + std::to_string(TransferBottle[i]);

  if (step == 0) {
    if (RobotAxisTable[c + 117] <= 0) return;
    next(1);
  }
  switch (step) {
    case 1:
      // A seat is aimed at as the turntable stands now: it may have turned since the request
      // was posted (a stop and a new start homes it).
      if (!AimAtSeat(b, true)) return;
      {
        // A pick is made only with the gripper open and empty.
        const int16_t state = gripper();
        if (state == kHolding) {
          TransferFailed(b, 1, "台車 " + std::to_string(b) + " 的夾子夾著東西, 不去取 " + what + " (請先取下)");
          return;
        }
        if (state != kOpen) {
          if (state == kClosedOnNothing && ST(gripRequest) == 0) grip(-1);
          if (elapsed() > kGripLimitSeconds)
            TransferFailed(b, 1, "台車 " + std::to_string(b) + " 的夾子沒有打開, 不去取 " + what);
          return;
        }
      }
      Ax(xAxis, 2) = RobotAxisTable[c + 17];
      Ax(yAxis, 2) = RobotAxisTable[c + 18];
      next(2);
      return;
    case 2:
      if (arrived(sx, sy)) {
        next(3);
        break;
      }
      if (refused(sx, sy) || elapsed() > kTravelSeconds)
        TransferFailed(b, 1, "台車 " + std::to_string(b) + " 到不了取 " + what + " 的位置 " + Point(sx, sy));
      return;
    case 7:
      if (!AimAtSeat(b, false)) return;
      Ax(xAxis, 2) = RobotAxisTable[c + 19];
      Ax(yAxis, 2) = RobotAxisTable[c + 20];
      next(8);
      return;
    case 8:
      if (arrived(dx, dy)) {
        next(9);
        break;
      }
      if (refused(dx, dy) || elapsed() > kTravelSeconds)
        TransferFailed(b, 7, "台車 " + std::to_string(b) + " 到不了放 " + what + " 的位置 " + Point(dx, dy));
      return;
    default:
      break;
  }
  switch (step) {
    case 3:
    case 9:
      lower(step == 3 ? pick : place);
      next(static_cast<int16_t>(step + 1));
      return;
    case 4:
    case 10: {
      const int16_t lift = liftStatus();
      if (!lastExchangeOk_) {
        since = robottime::Now();  // the limits count while the controller answers
        return;
      }
      if (lift == 1) {
        grip(step == 4 ? int16_t{1} : int16_t{-1});
        next(static_cast<int16_t>(step + 1));
      } else if (elapsed() > kLiftSeconds) {
        BitCommand("70", liftHome);
        TransferFailed(b, step == 4 ? int16_t{1} : int16_t{7}, "台車 " + std::to_string(b) + " 的夾子升降沒有下降");
      }
      return;
    }
    case 5:
    case 11: {
      if (ST(gripRequest) != 0 || elapsed() < kGripSeconds) return;
      const int16_t state = gripper();
      if (!lastExchangeOk_) {
        since = robottime::Now();
        return;
      }
      // Still closing (open, or no answer), or still opening: asked again on the next tick.
      const bool settled = step == 5 ? state == kHolding || state == kClosedOnNothing : state == kOpen;
      if (!settled && elapsed() < kGripLimitSeconds) return;
      if (step == 5 && state != kHolding) {
        // Nothing stood there: the gripper opens again and goes up; the next start looks again.
        grip(-1);
        BitCommand("70", liftHome);
        TransferFailed(b, 1, "台車 " + std::to_string(b) + " 在 " + Point(sx, sy) + " 沒有夾到 " + what + " (位置是空的)");
        return;
      }
      if (step == 11 && state != kOpen) {
        // The place is taken: the load stays in the gripper, which goes up with it.
        BitCommand("70", liftHome);
        TransferFailed(b, 7, "台車 " + std::to_string(b) + " 無法在 " + Point(dx, dy) + " 放下 " + what + " (位置已有東西)");
        return;
      }
      BitCommand("70", liftHome);
      next(static_cast<int16_t>(step + 1));
      return;
    }
    case 6:
    case 12: {
      const int16_t lift = liftStatus();
      if (!lastExchangeOk_) {
        since = robottime::Now();
        return;
      }
      if (lift == 0) {
        if (step == 6) {
          next(7);
          return;
        }
        // Served: a bottle brought to a seat now gives the seat its line's amount, so the drip
        // control finds it only with the bottle standing there; the turntable may turn again.
        const int o = 12 * (b - 1);
        const int seat = TransferSeat[i];
        if (seat >= 1 && seat <= 12) {
          const int m = Whole(Label17[o + seat - 1].Caption());
          if (m >= 1 && m <= 15)
            Label19[o + seat - 1].SetCaption(Label11[b == 1 ? 59 + m : 104 + m].Caption());
        }
        TransferSeat[i] = 0;
        TransferReturnSeat[i] = 0;
        TransferBottle[i] = 0;
        RobotAxisTable[c + 117] = 0;
        Ax(4 + b, 12) = 0;
        homedInTransfer_[i] = false;
        step = 0;
      } else if (elapsed() > kLiftSeconds) {
        TransferFailed(b, step, "台車 " + std::to_string(b) + " 的夾子升降沒有回到上面");
      }
      return;
    }
    default:
      return;
  }
}
