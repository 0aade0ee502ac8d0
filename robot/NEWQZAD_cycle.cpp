// NEWQZAD: the 50 ms tick, the balance lines with their settle clock, the status read of one
// axis, the bottle list per cup, the drip control and the valve primitive.
#include <cmath>
#include <cstdlib>

#include "platform/text/text.h"
#include "robot/robottime.h"
#include "robot/NEWQZAD.h"
#include "robot/dripmath.h"
#include "robot/plsdat.h"

namespace rp = robot::plsdat;

namespace {
constexpr int kBlack = 0, kGreen = 2, kBrown = 6, kDarkGrey = 8, kLightBlue = 9, kLightRed = 12, kYellow = 14,
              kWhite = 15;
// A balance line that has given no weight for this long is shown as not live.
constexpr double kLineSilentSeconds = 1;

using robottime::Now;
using robottime::Since;
}  // namespace

void NEWQZAD::Timer1_Timer() {
  // A tick never runs inside an exchange of a click handler: the link has one frame out at
  // a time, and the steps below read their replies.
  if (exchangeDepth_ > 0) return;
  // A box the cycle told waits to be shown: this tick, the outermost, gives way to the box
  // timer, which shows it outside the tick; the cycle then runs on inside the box's loop.
  if ((boxes_.Pending() || !questions_.empty()) && forms::app().DispatchDepth() <= 1) return;
  ++ticks_;
  int16_t unused = 0;
  // Once the controller answers again, where the axes stand is read back before any start.
  if (!readBackDue_ || ReadBackAxes()) {
    if (ST(31) > 0) plc444(unused);
    HomeLostAxes();
    autoa();
  }
  PLC111(unused);
  if (ST(11) == 1 && ST(4) == 0) PLC222(unused);
  if (ST(25) != 0 || ST(29) != 0) PLC555();
  if (ST(4) == 2 && ST(38) > 0) cccpc();
  for (int b = 1; b <= 2; ++b) {
    if (ST(22 + b) != 1) continue;
    autoc(static_cast<int16_t>(b - 1));
    // A balance whose start-up question (what its carriage holds, the bottles on its seats)
    // waits for the answer takes no step; its balance line is read on.
    if (StartQuestionWaiting(b)) continue;
    if (ST(b) > 0) ppddd(static_cast<int16_t>(b));
    if (ST(b) > 0) autot(static_cast<int16_t>(b));
    if (ST(b) > 0) autob(static_cast<int16_t>(4 + b));
  }
  SaveSeatRecord();
  forms::DoEvents();
}

void NEWQZAD::autoc(int16_t index) {
  if (index < 0 || index > 1) return;
  serial::Port& port = MSComm2[static_cast<size_t>(index)];
  if (!port.PortOpen()) return;
  const int c = 50 * index;
  port.SetInputLen(0);
  {
    serial::Awaiting awaiting(port, 25);
    forms::WaitUntil([&port] { return port.InBufferCount() >= 25; }, 80);
  }
  // The newest complete line is the weight now: lines that waited in the buffer (the cycle was
  // held up) tell an older weight. Any of them that was not stable restarts the settle clock.
  const std::string input = port.Input();
  std::string L;
  bool unstable = false;
  const size_t lastEnd = input.rfind('\n');
  if (lastEnd == std::string::npos) {
    L = text::Trim(input);
  } else {
    size_t from = 0;
    while (from <= lastEnd) {
      const size_t end = input.find('\n', from);
      std::string line = input.substr(from, end - from);
      from = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      line = text::Trim(line);
      if (line.empty()) continue;
      if (line.find("ST") == std::string::npos) unstable = true;
      L = line;
    }
  }
  const size_t commaAt = L.find(','), stAt = L.find("ST");
  const size_t comma = commaAt == std::string::npos ? 0 : commaAt + 1;
  const size_t st = stAt == std::string::npos ? 0 : stAt + 1;
  if (st == 0 || unstable) DS(c + 19) = Now();
  if (Since(DS(c + 19)) > 99) DS(c + 19) = Now();
  Label4[index == 0 ? 15 : 12].SetCaption(text::Format(Since(DS(c + 19)), "#0.0"));
  const std::string W = comma > 0 ? L.substr(comma, 9) : L.substr(0, 9);
  const size_t dot = W.find('.') == std::string::npos ? 0 : W.find('.') + 1;
  if (L.size() > comma + 10 && comma >= 3 && dot >= 1) {
    const float weight = static_cast<float>(text::Val(W));
    int colour = kLightRed;
    if (st >= 1) {
      DS(c + 18) = weight;
      colour = kGreen;
    }
    forms::Label& w = Label4[index == 0 ? 4 : 5];
    w.SetBackColor(colour);
    w.SetCaption(W);
    lineSeen_[static_cast<size_t>(index)] = Now();
    forms::PictureBox& bar = Picture1[index];
    bar.Cls();
    const double value = ST(4) == 1 ? DS(c + 0) - (weight - DS(c + 7)) : weight - DS(c + 7);
    Label4[index == 0 ? 8 : 9].SetCaption(text::Format(value, "###0.00"));
    if (ST(index == 0 ? 64 : 84) == 1 && DS(c + 0) != 0) {
      bar.canvas.Scale(0, 0, 390, 7575);
      bar.canvas.Line(0, 657.5, 390, 757.5, forms::QBColor(kLightRed), print::LineKind::FilledBox);
      bar.canvas.Line(100, 757.5 + 6817.5 * value / DS(c + 0), 290, 7575, forms::RGB(0, 240, 160),
                      print::LineKind::FilledBox);
    }
  } else if (Since(lineSeen_[static_cast<size_t>(index)]) > kLineSilentSeconds) {
    // A silent or lost line: the last weight shown is not live.
    Label4[index == 0 ? 4 : 5].SetBackColor(kDarkGrey);
  }
  forms::DoEvents();
}

void NEWQZAD::pwllcc(int16_t n, int16_t& status) {
  if (n == 0) return;
  int16_t reg = RobotReadRegisterTable[0];
  if (n >= 1 && n <= 8) reg = RobotReadRegisterTable[static_cast<size_t>(2 * n)];
  if (n == 9) reg = RobotReadRegisterTable[17];
  if (n == 10) reg = RobotReadRegisterTable[18];
  RobotReadBuffer[1] = 0;
  if (reg > 0 && !ReadValues(reg, 1)) {
    // No answer is not a status: the axis counts as not ready.
    status = -9;
    return;
  }
  const int32_t v = RobotReadBuffer[1];
  status = (v > 31999 || v < -32768) ? int16_t{-9} : static_cast<int16_t>(v);
}

// --- the bottle list per cup --------------------------------------------------------------

namespace {

// Recipe panel cells of line m (1..15) of balance b.
struct Panel {
  int b;
  int Amount(int m) const { return b == 1 ? 14 + m : 149 + m; }
  int Bottle(int m) const { return b == 1 ? 29 + m : 134 + m; }
  int Solution(int m) const { return b == 1 ? 59 + m : 104 + m; }
  int Dispensed(int m) const { return b == 1 ? 74 + m : 89 + m; }
};

}  // namespace

void NEWQZAD::ppddd(int16_t balance) {
  const int b = balance;
  if (b != 1 && b != 2) return;
  const int c = 50 * (b - 1), o = 12 * (b - 1), axis = 4 + b;
  const Panel panel{b};
  if (Ax(axis, 9) > 0) return;
  int16_t& step = RobotAxisTable[static_cast<size_t>(c + 210)];
  int16_t& cupSlot = RobotAxisTable[static_cast<size_t>(c + 244)];
  int16_t& transfer = RobotAxisTable[static_cast<size_t>(c + 117)];
  const int ring = RobotAxisTable[static_cast<size_t>(c + 249)];
  const auto& fixed = rp::G().FixedBottles;
  auto cell = [this](int i) -> forms::Label& { return Label11[i]; };
  auto empty = [](const forms::Label& l) { return text::Trim(l.Caption()).empty(); };

  if (step == 0) {
    BitCommand("71", RobotBitTable[7]);
    BitCommand("71", RobotBitTable[8]);
    for (int k = 0; k <= 11; ++k) {
      Label6[o + k].SetBackColor(kBlack);
      Label17[o + k].SetCaption("");
      Label19[o + k].SetCaption("");
      // After a restart the seats hold what the record and the machine said.
      if (restoredSeats_[static_cast<size_t>(b)]) continue;
      Label18[o + k].SetCaption("");
      const int16_t bottle = fixed.Bottle(b, k + 1);
      if (bottle > 0) {
        Label18[o + k].SetForeColor(kYellow);
        Label18[o + k].SetCaption(text::Format(bottle, "##0"));
      }
    }
    step = 1;
  }
  if (step == 1) {
    if (transfer != 0) return;
    int16_t status = 0;
    pwllcc(static_cast<int16_t>(axis), status);
    if (status != 0) {
      ST(31) = static_cast<int16_t>(axis);
      return;
    }
    // Rack bottles that the operator had sent back at the start go before the next cup.
    if (PostStraySendBack(b)) return;
    RobotAxisTable[static_cast<size_t>(c + 246)] = 0;
    cupSlot = 0;
    int32_t job = 0;
    int16_t first = static_cast<int16_t>(o + 1);
    print24(0, first, 0);
    for (int k = 0; k <= 11; ++k) Label16[o + k].SetBackColor(kLightBlue);
    first = static_cast<int16_t>(o + 1);
    print24(3, first, static_cast<int16_t>(o + 12));
    int n = first;
    if (n > 0) {
      job = CupJobRecords[static_cast<size_t>(o + n - 1)];
      cupSlot = static_cast<int16_t>(n);
    }
    forms::TextBox& box = Text1[b == 1 ? 4 : 5];
    const int32_t typed = Whole(box.Text());
    box.SetText("");
    if (typed >= 1 && typed <= 12) {
      int16_t one = static_cast<int16_t>(o + typed);
      print24(3, one, static_cast<int16_t>(o + typed));
      if (one > 0) {
        // The typed cup is waiting: the carriage brings it onto the balance.
        n = one;
        job = CupJobRecords[static_cast<size_t>(o + n - 1)];
        cupSlot = static_cast<int16_t>(n);
        Ax(axis, 12) = 1;
        const size_t from = static_cast<size_t>(o + n - 1), to = static_cast<size_t>(o);
        PostTransfer(b, TransferSourceX[from], TransferSourceY[from], TransferTargetX[to], TransferTargetY[to], 2, 4);
        TransferSeat[static_cast<size_t>(b)] = 0;
        TransferReturnSeat[static_cast<size_t>(b)] = 0;
        TransferBottle[static_cast<size_t>(b)] = 0;
      }
    }
    if (job == 0) {
      ST(b) = 0;
      return;
    }
    waitNoted_[static_cast<size_t>(b)].clear();
    waitNow_[static_cast<size_t>(b)].clear();
    lastingNote_[static_cast<size_t>(b)].clear();
    ShowNote(b);
    Label4_Click(34);
    Label16_Click(o + n - 1);
    RestoreCupLines(b, n, job);
    AxisMoveTimes[10] = Now();
    step = 2;
  }
  if (step == 2) {
    int16_t status = 0;
    pwllcc(static_cast<int16_t>(axis), status);
    if (status != 0) {
      ST(31) = static_cast<int16_t>(axis);
      return;
    }
    // The turntable is free again, unless a transfer (the typed cup) holds it.
    if (transfer == 0) Ax(axis, 12) = 0;
    for (int k = 0; k < ring && k <= 11; ++k) {
      const int32_t bottle = Whole(Label18[o + k].Caption());
      // A seat serves one line at a time.
      if (bottle <= 0 || !empty(Label17[o + k])) continue;
      for (int m = 1; m <= 15; ++m) {
        if (!empty(cell(panel.Dispensed(m)))) continue;
        if (text::Val(cell(panel.Solution(m)).Caption()) < 0.03) continue;
        if (Whole(cell(panel.Bottle(m)).Caption()) != bottle) continue;
        Label19[o + k].SetCaption(cell(panel.Solution(m)).Caption());
        cell(panel.Dispensed(m)).SetCaption("~~~");
        Label17[o + k].SetCaption(text::Format(m, "#0"));
        break;
      }
    }
    step = 3;
  }
  if (step == 3) {
    if (transfer > 0) {
      step = 4;
      return;
    }
    // The status line keeps a wait while some line still waits.
    bool waited = false;
    const auto leave = [&] {
      if (!waited) waitNow_[static_cast<size_t>(b)].clear();
      ShowNote(b);
    };
    // A line whose bottle stands on a seat of this turntable that serves no line takes that
    // seat (there is no second copy of a bottle to bring).
    for (int m = 1; m <= 15; ++m) {
      const double amount = text::Val(cell(panel.Solution(m)).Caption());
      const int32_t bottle = Whole(cell(panel.Bottle(m)).Caption());
      if (!empty(cell(panel.Dispensed(m))) || amount <= 0.029 || bottle <= 0) continue;
      for (int k = 0; k < ring && k <= 11; ++k) {
        if (Whole(Label18[o + k].Caption()) != bottle || !empty(Label17[o + k])) continue;
        Label19[o + k].SetCaption(cell(panel.Solution(m)).Caption());
        cell(panel.Dispensed(m)).SetCaption("~~~");
        Label17[o + k].SetCaption(text::Format(m, "#0"));
        break;
      }
    }
    int freeSeat = -1;
    for (int k = 0; k < ring && k <= 11; ++k) {
      if (fixed.Bottle(b, k + 1) > 0) continue;
      if (empty(Label18[o + k]) && empty(Label17[o + k]) && empty(Label19[o + k])) {
        freeSeat = k;
        break;
      }
    }
    for (int m = 1; m <= 15; ++m) {
      const double amount = text::Val(cell(panel.Solution(m)).Caption());
      const int32_t bottle = Whole(cell(panel.Bottle(m)).Caption());
      if (amount < 0.03) cell(panel.Bottle(m)).SetCaption("");
      if (!empty(cell(panel.Dispensed(m))) || amount <= 0.029 || bottle <= 0) continue;
      bool onSeat = false;
      for (int k = 0; k < ring && k <= 11; ++k) onSeat = onSeat || Whole(Label18[o + k].Caption()) == bottle;
      if (onSeat) continue;  // its seat is busy with another line: it waits for it
      if (bottle > 120) {
        // No rack place holds it: the line is not served and the cup stays open.
        cell(panel.Dispensed(m)).SetCaption("----");
        NoteWait(b,
                 "<<<<   天平 " + std::to_string(b) + ": 瓶號 " + std::to_string(bottle) + " 沒有瓶架位置 (1 - 120), 第 " +
                     std::to_string(m) + " 行不滴, 杯子保留不存   >>>>",
                 true);
        step = 4;
        leave();
        return;
      }
      if (freeSeat < 0) {
        NoteWait(b, "天平 " + std::to_string(b) + ": 瓶號 " + std::to_string(bottle) + " 等待中, 轉盤上沒有空座位 (第 " +
                        std::to_string(m) + " 行)");
        waited = true;
        step = 4;
        leave();
        return;
      }
      if (BottleOnOtherSide(b, bottle)) {
        NoteWait(b, "天平 " + std::to_string(b) + ": 瓶號 " + std::to_string(bottle) + " 等待中, 瓶子在另一個轉盤使用 (第 " +
                        std::to_string(m) + " 行)");
        waited = true;
        continue;
      }
      const int k = freeSeat;
      cell(panel.Dispensed(m)).SetCaption("~~~");
      Label18[o + k].SetForeColor(kWhite);
      Label18[o + k].SetCaption(cell(panel.Bottle(m)).Caption());
      Label17[o + k].SetCaption(text::Format(m, "#0"));
      Ax(axis, 12) = 1;
      const int L = LoadingPoint(k + 1, DripStationSeat(b) + 1, ring + 1);
      const size_t t = static_cast<size_t>(o + L - 1);
      const size_t r = static_cast<size_t>(bottle);
      PostTransfer(b, BottlePositionX[r], BottlePositionY[r], t < 24 ? TransferTargetX[t] : int16_t{0},
                   t < 24 ? TransferTargetY[t] : int16_t{0}, 3, 2);
      TransferSeat[static_cast<size_t>(b)] = static_cast<int16_t>(k + 1);
      TransferReturnSeat[static_cast<size_t>(b)] = 0;
      TransferBottle[static_cast<size_t>(b)] = static_cast<int16_t>(bottle);
      leave();
      return;
    }
    step = 4;
    leave();
    return;
  }
  if (step == 4) {
    if (transfer > 0) {
      step = 5;
      return;
    }
    for (int k = 0; k < ring && k <= 11; ++k) {
      const int32_t bottle = Whole(Label18[o + k].Caption());
      if (bottle <= 0 || Whole(Label17[o + k].Caption()) != 0 || fixed.Bottle(b, k + 1) > 0) continue;
      if (bottle > 120) continue;  // no rack place for it
      Ax(axis, 12) = 1;
      const int L = LoadingPoint(k + 1, DripStationSeat(b) + 1, ring + 1);
      const size_t t = static_cast<size_t>(o + L - 1);
      const size_t r = static_cast<size_t>(bottle);
      PostTransfer(b, t < 24 ? TransferTargetX[t] : int16_t{0}, t < 24 ? TransferTargetY[t] : int16_t{0},
                   BottlePositionX[r], BottlePositionY[r], 1, 3);
      TransferSeat[static_cast<size_t>(b)] = 0;
      TransferReturnSeat[static_cast<size_t>(b)] = static_cast<int16_t>(k + 1);
      TransferBottle[static_cast<size_t>(b)] = static_cast<int16_t>(bottle);
      Label18[o + k].SetCaption("");
      Label19[o + k].SetCaption("");
      return;
    }
    step = 5;
  }
  if (step == 5) {
    Label4[b == 1 ? 24 : 28].SetCaption(text::Format(Since(AxisMoveTimes[10]), "###0.0"));
    bool open = false;
    for (int m = 1; m <= 15; ++m) open = open || Whole(cell(panel.Bottle(m)).Caption()) > 0;
    // The cup is finished only when the carriage is free and every bottle it brought is back
    // in the rack: the turntable is homed next, under a carriage that might be at a seat, and
    // the next cup starts from seats cleared of their labels.
    open = open || transfer > 0;
    for (int k = 0; k < ring && k <= 11; ++k) {
      const int32_t bottle = Whole(Label18[o + k].Caption());
      if (bottle > 0 && bottle <= 120 && Whole(Label17[o + k].Caption()) == 0 && fixed.Bottle(b, k + 1) <= 0) open = true;
    }
    if (open) {
      step = 3;
      return;
    }
    step = 6;
  }
  if (step == 6) {
    ST(31) = static_cast<int16_t>(axis);
    if (cupSlot >= 1) {
      int32_t job = CupJobRecords[static_cast<size_t>(o + cupSlot - 1)];
      if (job >= 1) {
        bool ok = rp::RecipeJobFile(1, job, 1);
        if (ok) {
          auto& r = rp::G().Job;
          for (int m = 1; m <= 15; ++m) r.SetActualAmount(m, text::Trim(cell(panel.Solution(m)).Caption()));
          ok = rp::RecipeJobFile(2, job, 1);
        }
        if (!ok) {
          // The cup is kept: the next start stores it again.
          ST(b) = 0;
          Report("配方檔 AD001.DAT 無法寫入: 天平 " + std::to_string(b) + " 停止");
          return;
        }
      }
    }
    step = 7;
  }
  if (step == 7) {
    waitNow_[static_cast<size_t>(b)].clear();
    lastingNote_[static_cast<size_t>(b)].clear();
    ShowNote(b);
    step = 1;
  }
}

int NEWQZAD::LoadingPoint(int seat, int dripPosition, int seats) {
  return seat >= dripPosition ? seat - dripPosition + 1 : seat - dripPosition + seats + 1;
}

// --- drip control -------------------------------------------------------------------------

void NEWQZAD::autob(int16_t cycle) {
  const int b = cycle - 4;
  if (b != 1 && b != 2) return;
  const int c = 50 * (b - 1), o = 12 * (b - 1), axis = cycle;
  const Panel panel{b};
  if (Ax(axis, 9) > 0) return;
  int16_t& step = RobotAxisTable[static_cast<size_t>(c + 248)];
  int16_t& position = RobotAxisTable[static_cast<size_t>(c + 246)];
  int16_t& next = RobotAxisTable[static_cast<size_t>(c + 245)];
  // Settled: the weight stood still long enough, and the line is giving weights now. A line
  // that went silent or was lost stops restarting the settle clock, and what it told last is
  // an old weight (a dose weighed on it would be dripped again).
  const auto settled = [this, c, b] {
    return Since(DS(c + 19)) > DS(98) && Since(lineSeen_[static_cast<size_t>(b - 1)]) <= kLineSilentSeconds;
  };
  const int16_t dripBit = RobotBitTable[b == 1 ? 7 : 8];

  if (step == 0) {
    // A cup the carriage is still bringing is not on the balance yet: nothing is dripped.
    if (RobotAxisTable[static_cast<size_t>(c + 117)] > 0 && RobotAxisTable[static_cast<size_t>(c + 22)] == 4) return;
    position = 0;
    for (int k = 0; k <= 11; ++k) Label6[o + k].SetBackColor(kBlack);
    int j = next < 0 || next > 11 ? 0 : next;
    // A line dripped before a restart goes first: its tare is the weight before any other seat
    // of the cup dripped again.
    if (PendingSeat(b) >= 1) {
      j = PendingSeat(b) - 1;
      if (text::Val(Label19[o + j].Caption()) <= DS(97)) {
        NoteWait(b, "天平 " + std::to_string(b) + ": 座位 " + std::to_string(j + 1) + " 中斷前在滴, 等它的行");
        return;
      }
    }
    int chosen = -1;
    float v = 0;
    for (int tries = 0; tries < 12; ++tries) {
      v = static_cast<float>(text::Val(Label19[o + j].Caption()));
      if (v > DS(97)) {
        chosen = j;
        next = static_cast<int16_t>(j == 11 ? 0 : j + 1);
        break;
      }
      j = j == 11 ? 0 : j + 1;
    }
    if (chosen < 0) return;
    const int16_t cup = CupPositionTable[static_cast<size_t>(o + chosen)];
    if (cup <= 0)
      DS(c + 19) = Now() - 1;
    else
      Ax(axis, 2) = cup;
    Label6[o + chosen].SetBackColor(kLightRed);
    DS(c + 0) = v;
    DS(c + 13) = v;
    position = static_cast<int16_t>(chosen + 1);
    step = 1;
    return;
  }
  if (step == 1 && settled()) {
    DS(c + 7) = DS(c + 18);
    Label4[b == 1 ? 3 : 6].SetCaption("-----");
    Label4[b == 1 ? 7 : 10].SetCaption("-----");
    if (std::abs(Ax(axis, 2) - Ax(axis, 3)) > Ax(axis, 15) + 30) return;
    // A line dripped before a restart keeps the tare of then: it lacks only what was not
    // given.
    const int resumed = TakePendingTare(b);
    if (resumed == 2) return;
    Label4[b == 1 ? 7 : 10].SetCaption(text::Format(DS(c + 0), "###0.00"));
    Label4[b == 1 ? 3 : 6].SetCaption(text::Format(DS(c + 7), "###0.00"));
    DS(c + 15) = robot::dripmath::EndTolerance(DS(c + 0), DS(97));
    DS(c + 9) = Now();
    DS(c + 10) = 0;
    DS(c + 11) = 0.9f;
    if (resumed == 1 && DS(c + 13) <= DS(c + 15)) {
      step = 4;  // it had all it needed: weighed and finished
    } else {
      step = 2;
      BitCommand("70", dripBit);
    }
  }
  if (step == 2) {
    int16_t record = 1;
    if (!rp::MeteringCalibrationFile(1, record)) {
      ST(b) = 0;
      Report("滴液計量表 plc30.DAT 無法讀取: 天平 " + std::to_string(b) + " 停止");
      return;
    }
    Label4[b == 1 ? 23 : 28].SetCaption(text::Format(DS(c + 11), "#0.0#"));
    float t = robot::dripmath::DoseTime(rp::G().Metering, DS(c + 13), DS(c + 11));
    if (t < DS(99)) t = DS(99);
    if (t > DS(100)) t = DS(100);
    DS(c + 14) = t;
    DS(c + 16) = DS(c + 13);
    DS(c + 10) += 1;
    int16_t busy = 0;
    pdccc(0, cycle, static_cast<int16_t>(position - 1), t, busy);
    doseCut_[static_cast<size_t>(b)] = false;
    ST(b == 1 ? 64 : 84) = 1;
    step = 3;
    DS(c + 17) = Now();
  }
  if (step == 3 && Since(DS(c + 17)) >= 1) {
    int16_t busy = 1;
    pdccc(1, cycle, static_cast<int16_t>(position - 1), 0, busy);
    // The controller did not answer while the valve was open: it may have started anew and
    // closed the valve early, so this dose's grams do not tell what its time gives.
    if (busy != 0 && !lastExchangeOk_) doseCut_[static_cast<size_t>(b)] = true;
    if (busy == 0) step = 4;
  }
  if (step == 4 && settled()) {
    if (Since(DS(c + 9)) > 70) {
      // The valve is closed and the balance waits; its cup and seat stay as they are.
      BitCommand("71", dripBit);
      ST(b) = 0;
      MarkDripStalled(b);
      Report("<<<<<    滴液不正常 ??? 請檢查 !   >>>>>");
      return;
    }
    Label4[b == 1 ? 25 : 26].SetCaption(text::Format(Since(DS(c + 9)), "###0.0"));
    const float r = DS(c + 0) - (DS(c + 18) - DS(c + 7));
    if (r < 100) DS(c + 13) = static_cast<float>(text::CLng(static_cast<double>(r) * 100) / 100.0);
    const float remaining = DS(c + 13);
    if (remaining <= DS(c + 15)) {
      BitCommand("71", dripBit);
      step = 0;
      const int seat = o + position - 1;
      Label19[seat].SetCaption(text::Format(remaining, "###0.00"));
      const int m = Whole(Label17[seat].Caption());
      Label17[seat].SetCaption("");
      if (m >= 1 && m <= 15) {
        forms::Label& done = Label11[panel.Dispensed(m)];
        done.SetForeColor(robot::dripmath::ResultColour(remaining));
        done.SetCaption(text::Format(remaining, "###0.00"));
        const double a = text::Val(Label11[panel.Amount(m)].Caption());
        const double target = DS(c + 0);
        double value = remaining + target != 0 ? target / (remaining + target) * a : a;
        // An overshoot as large as the target itself would give a negative or endless amount:
        // the amount is then the one given, in proportion to the target.
        if (remaining + target <= 0 || value < 0) value = target > 0 ? a * (target - remaining) / target : 0;
        Label11[panel.Solution(m)].SetCaption(text::Format(value, "###0.0###"));
        Label11[panel.Bottle(m)].SetCaption("");
      }
      position = 0;
      DS(c + 13) = 0;
      ST(b == 1 ? 64 : 84) = 0;
      return;
    }
    if (DS(c + 10) == 1 && doseCut_[static_cast<size_t>(b)]) {
      // A first dose cut short teaches nothing (the factor learnt from it would overdose the
      // next): the next dose is taken as the first, with the factor it started with.
      DS(c + 10) = 0;
      step = 2;
      return;
    }
    if (DS(c + 10) == 1) {
      float d = DS(c + 16) - DS(c + 13);
      if (d == 0) d = 0.000001f;
      DS(c + 11) = static_cast<float>(static_cast<double>(DS(c + 11)) * DS(c + 16) / d * 0.95);
      DS(c + 44) = DS(c + 11);
    }
    DS(c + 11) = robot::dripmath::NextDoseFactor(DS(c + 0), remaining, DS(c + 44), DS(c + 11));
    step = 2;
    return;
  }
}

void NEWQZAD::pdccc(int16_t read, int16_t cycle, int16_t channel, float seconds, int16_t& busy) {
  const int off = cycle == 5 ? 0 : 20;
  forms::Label& lamp = Label4[cycle == 5 ? 15 : 12];
  int16_t reg = 0, bit = 0;
  if (channel >= 90 && channel <= 94) {
    reg = ST(58 + off + channel - 90);
    bit = ST(52 + off + channel - 90);
  } else if (channel < 90) {
    reg = ST(57 + off);
    bit = static_cast<int16_t>(ST(51 + off) + channel);
  }
  if (reg <= 0) return;
  if (read != 0) {
    busy = 1;
    // A failed exchange says nothing about the valve: it stays busy.
    if (!ReadValues(reg, 1)) return;
    if (RobotReadBuffer[1] != 0) return;
    busy = 0;
    lamp.SetBackColor(kBlack);
    return;
  }
  RobotWriteBuffer[1] = text::CLng(static_cast<double>(seconds) * 100);
  WriteValues(reg, 1);
  BitCommand("70", bit);
  lamp.SetBackColor(kLightRed);
}
