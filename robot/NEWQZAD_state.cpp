// NEWQZAD: the seats' record. What stands on each seat, each balance's posted transfer and
// the cup in progress (the lines dripped so far and the tare of the line being dripped) are
// kept in "c:\veskexe\data\dorlseat.DAT", replaced whole at the end of every tick in which they
// changed. After a restart the seats and transfers come back from it, the grippers are read
// from the machine and what is found is said before any cup starts, and a cup taken again
// drips only what its lines lack.
//
// The record is text, one item a line: "<b> S" and the twelve seats' bottles (0 none, -1 a
// bottle the program cannot name); "<b> T" posted, step, source x y, destination x y, pick and
// place kinds, the seat brought to, the seat taken from and the bottle; "<b> C" the cup's slot
// and job record; "<b> L" a finished line: number, dispensed text, stock-solution text; "<b> P"
// the line being dripped: seat, line, target grams and tare.
#include <cstdio>
#include <sstream>

#include "platform/files/files.h"
#include "platform/text/text.h"
#include "robot/NEWQZAD.h"
#include "robot/dripmath.h"
#include "robot/plsdat.h"
#include "robot/robottime.h"

namespace rp = robot::plsdat;

namespace {
constexpr int kYellow = 14, kWhite = 15;

// Recipe panel cells of line m (1..15) of balance b.
int BottleCell(int b, int m) { return b == 1 ? 29 + m : 134 + m; }
int SolutionCell(int b, int m) { return b == 1 ? 59 + m : 104 + m; }
int DispensedCell(int b, int m) { return b == 1 ? 74 + m : 89 + m; }

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  return buf;
}
// A panel text kept as one word ("" as "-").
std::string Word(const std::string& s) {
  const std::string t = text::Trim(s);
  return t.empty() ? "-" : t;
}
std::string Unword(const std::string& s) { return s == "-" ? "" : s; }
}  // namespace

std::string NEWQZAD::SeatRecordText() {
  std::ostringstream out;
  for (int b = 1; b <= 2; ++b) {
    const size_t i = static_cast<size_t>(b);
    const int o = 12 * (b - 1), c = 50 * (b - 1);
    out << b << " S";
    for (int k = 0; k <= 11; ++k) {
      const std::string cap = text::Trim(Label18[o + k].Caption());
      out << ' ' << (cap == "?" ? -1 : Whole(cap));
    }
    out << '\n';
    if (RobotAxisTable[static_cast<size_t>(c + 117)] > 0) {
      // Only where the load is counts at a restart: at its source (steps up to 5), in the
      // gripper (6 to 9) or let go at its destination (10 on); the record changes with that.
      const int16_t step = TransferStep[i];
      out << b << " T 1 " << (step <= 5 ? 1 : step <= 9 ? 6 : 10);
      for (int k = 17; k <= 22; ++k) out << ' ' << RobotAxisTable[static_cast<size_t>(c + k)];
      out << ' ' << TransferSeat[i] << ' ' << TransferReturnSeat[i] << ' ' << TransferBottle[i] << '\n';
    }
    const SavedCup& saved = savedCup_[i];
    const int16_t step = RobotAxisTable[static_cast<size_t>(c + 210)];
    const int16_t slot = RobotAxisTable[static_cast<size_t>(c + 244)];
    if (saved.slot > 0) {
      // Not taken again yet: the record keeps it as it was.
      out << b << " C " << saved.slot << ' ' << saved.job << '\n';
      for (const SavedLine& l : saved.lines) out << b << " L " << l.m << ' ' << l.dispensed << ' ' << l.solution << '\n';
      if (saved.tare.seat > 0)
        out << b << " P " << saved.tare.seat << ' ' << saved.tare.line << ' ' << Num(saved.tare.target) << ' '
            << Num(saved.tare.tare) << '\n';
      continue;
    }
    if (step < 2 || slot < 1 || slot > 12) continue;
    const int32_t job = CupJobRecords[static_cast<size_t>(o + slot - 1)];
    if (job <= 0) continue;
    out << b << " C " << slot << ' ' << job << '\n';
    for (int m = 1; m <= 15; ++m) {
      const std::string done = text::Trim(Label11[DispensedCell(b, m)].Caption());
      // A line is finished when its dispensed cell shows the remaining grams.
      if (done.empty() || done == "~~~" || done == "----") continue;
      out << b << " L " << m << ' ' << Word(done) << ' ' << Word(Label11[SolutionCell(b, m)].Caption()) << '\n';
    }
    const PendingTare& p = pendingTare_[i];
    const int16_t position = RobotAxisTable[static_cast<size_t>(c + 246)];
    const int16_t drip = RobotAxisTable[static_cast<size_t>(c + 248)];
    if (p.seat > 0) {
      out << b << " P " << p.seat << ' ' << p.line << ' ' << Num(p.target) << ' ' << Num(p.tare) << '\n';
    } else if (position >= 1 && position <= 12 && drip >= 2) {
      const int m = Whole(Label17[o + position - 1].Caption());
      if (m >= 1 && m <= 15) out << b << " P " << position << ' ' << m << ' ' << Num(DS(c + 0)) << ' ' << Num(DS(c + 7)) << '\n';
    }
  }
  return out.str();
}

void NEWQZAD::SaveSeatRecord() {
  if (!seatRecordLoaded_) return;
  const std::string now = SeatRecordText();
  if (now == seatRecord_) return;
  if (files::ReplaceAtomic(kSeatRecordFile, now)) {
    seatRecord_ = now;
    seatRecordFailed_ = false;
    return;
  }
  // Without the record a restart would not know the seats: the balances stop.
  if (seatRecordFailed_) return;
  seatRecordFailed_ = true;
  const bool running = ST(1) > 0 || ST(2) > 0;
  ST(1) = 0;
  ST(2) = 0;
  Report(std::string("座位記錄檔 dorlseat.DAT 無法寫入") + (running ? ": 天平停止" : ""));
}

void NEWQZAD::LoadSeatRecord() {
  seatRecordLoaded_ = true;
  std::string bytes;
  if (!files::Exists(kSeatRecordFile) || !files::ReadAll(kSeatRecordFile, bytes)) return;
  seatRecord_ = bytes;
  std::istringstream in(bytes);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    int b = 0;
    std::string key;
    if (!(f >> b >> key) || (b != 1 && b != 2)) continue;
    const size_t i = static_cast<size_t>(b);
    const int c = 50 * (b - 1);
    if (key == "S") {
      std::array<int, 12> seats{};
      bool whole = true;
      for (int& s : seats) whole = whole && static_cast<bool>(f >> s);
      if (!whole) continue;
      restoredSeats_[i] = true;
      recordSeats_[i] = seats;
    } else if (key == "T") {
      int posted = 0, step = 0, seat = 0, back = 0, bottle = 0;
      std::array<int, 6> v{};
      if (!(f >> posted >> step)) continue;
      bool whole = true;
      for (int& x : v) whole = whole && static_cast<bool>(f >> x);
      if (!whole || !(f >> seat >> back >> bottle) || posted != 1) continue;
      for (int k = 0; k < 6; ++k) RobotAxisTable[static_cast<size_t>(c + 17 + k)] = static_cast<int16_t>(v[static_cast<size_t>(k)]);
      RobotAxisTable[static_cast<size_t>(c + 117)] = 1;
      TransferStep[i] = static_cast<int16_t>(step);
      TransferSeat[i] = static_cast<int16_t>(seat);
      TransferReturnSeat[i] = static_cast<int16_t>(back);
      TransferBottle[i] = static_cast<int16_t>(bottle);
    } else if (key == "C") {
      SavedCup cup;
      if (!(f >> cup.slot >> cup.job)) continue;
      savedCup_[i] = cup;
    } else if (key == "L") {
      SavedLine l;
      if (!(f >> l.m >> l.dispensed >> l.solution)) continue;
      l.dispensed = Unword(l.dispensed);
      l.solution = Unword(l.solution);
      savedCup_[i].lines.push_back(l);
    } else if (key == "P") {
      PendingTare p;
      if (!(f >> p.seat >> p.line >> p.target >> p.tare)) continue;
      savedCup_[i].tare = p;
    }
  }
}

void NEWQZAD::ReconcileWithMachine() {
  std::string found;
  for (int b = 1; b <= 2; ++b) {
    const size_t i = static_cast<size_t>(b);
    const int o = 12 * (b - 1), c = 50 * (b - 1);
    const std::string carriage = "台車 " + std::to_string(b);
    // The seats as recorded; the fixed bottles stand on their seats whatever the record says.
    const auto& fixed = rp::G().FixedBottles;
    for (int k = 0; k <= 11 && restoredSeats_[i]; ++k) {
      const int16_t bottle = fixed.Bottle(b, k + 1);
      const int s = recordSeats_[i][static_cast<size_t>(k)];
      Label18[o + k].SetForeColor(bottle > 0 ? kYellow : kWhite);
      Label18[o + k].SetCaption(bottle > 0 ? text::Format(bottle, "##0") : s < 0 ? "?" : s == 0 ? "" : text::Format(s, "##0"));
    }
    int16_t gripper = -9;
    pwllcc(static_cast<int16_t>(8 + b), gripper);
    const bool posted = RobotAxisTable[static_cast<size_t>(c + 117)] > 0;
    const int16_t step = TransferStep[i];
    const int bottle = TransferBottle[i];
    const bool cup = RobotAxisTable[static_cast<size_t>(c + 22)] == 4;
    const std::string what = cup ? std::string("杯") : "瓶號 " + std::to_string(bottle);
    if (gripper == 2) {
      // Closed on nothing: it opens before anything is picked.
      ST(b == 1 ? 25 : 29) = -1;
      ST(b == 1 ? 26 : 30) = 6;
    }
    if (!posted) {
      if (gripper == 1) found += carriage + " 的夾子夾著不明的東西: 請用手動取下, 台車不會去取瓶\n";
      continue;
    }
    const int back = TransferReturnSeat[i], seat = TransferSeat[i];
    if (gripper == 1) {
      found += carriage + " 夾著 " + what + "\n";
      const bool toRack = !cup && bottle >= 1 && bottle <= 120;
      // Up with the load, then on to its destination (a send-back goes on to the rack anyway).
      BitCommand("70", static_cast<int16_t>(b == 1 ? 1700 : 1800));
      TransferStep[i] = 6;
      if (back == 0 && toRack && seat > 0) {
        // Asked once the window is up; this carriage waits for the answer, the other goes on.
        ++startQuestions_[i];
        AskLater(b, carriage + " 夾著 " + what + ": 送回瓶架 ?", [this, i, o, c, seat, bottle](int answer) {
          --startQuestions_[i];
          const bool same = RobotAxisTable[static_cast<size_t>(c + 117)] > 0 && TransferSeat[i] == seat &&
                            TransferBottle[i] == bottle && TransferReturnSeat[i] == 0;
          if (answer != forms::vbYes || !same) return;
          // The seat it was brought for is free again; its line is served anew.
          Label18[o + seat - 1].SetCaption("");
          Label17[o + seat - 1].SetCaption("");
          Label19[o + seat - 1].SetCaption("");
          const size_t r = static_cast<size_t>(bottle);
          RobotAxisTable[static_cast<size_t>(c + 19)] = BottlePositionX[r];
          RobotAxisTable[static_cast<size_t>(c + 20)] = BottlePositionY[r];
          RobotAxisTable[static_cast<size_t>(c + 22)] = 3;
          TransferSeat[i] = 0;
        });
      }
      continue;
    }
    if (step >= 6 && step <= 9) {
      found += carriage + " 應夾著 " + what + ", 但夾子是空的: 請檢查瓶子在哪裡\n";
      if (seat > 0) Label18[o + seat - 1].SetCaption("?");
      RobotAxisTable[static_cast<size_t>(c + 117)] = 0;
      TransferSeat[i] = TransferReturnSeat[i] = TransferBottle[i] = 0;
      TransferStep[i] = 0;
      continue;
    }
    if (step >= 10) {
      // Let go before the stop: the load stands at its destination.
      RobotAxisTable[static_cast<size_t>(c + 117)] = 0;
      TransferSeat[i] = TransferReturnSeat[i] = TransferBottle[i] = 0;
      TransferStep[i] = 0;
      continue;
    }
    // Not picked yet: it stands at its source (a seat sending its bottle back is named by the
    // transfer, as when it was posted); the transfer starts again.
    TransferStep[i] = 1;
  }
  // Rack bottles the record puts on seats: not a fixed bottle, not one that a posted transfer
  // brings there, not the bottle of the line being dripped at the stop (that line goes on at its
  // seat against its old tare). The operator has them taken back to the rack before any cup, or
  // leaves them on their seats, known, to serve the cups (the cycle sends back what no line
  // needs, as always).
  for (int b = 1; b <= 2; ++b) {
    const size_t i = static_cast<size_t>(b);
    const int o = 12 * (b - 1), c = 50 * (b - 1);
    strayBack_[i].clear();
    if (!restoredSeats_[i]) continue;
    const bool posted = RobotAxisTable[static_cast<size_t>(c + 117)] > 0;
    std::vector<int> seats;
    std::string names;
    for (int k = 1; k <= 12; ++k) {
      const int bottle = Whole(Label18[o + k - 1].Caption());
      if (bottle <= 0 || bottle > 120 || rp::G().FixedBottles.Bottle(b, k) > 0) continue;
      if (posted && TransferSeat[i] == k) continue;
      if (savedCup_[i].tare.seat == k) continue;
      seats.push_back(k);
      names += (names.empty() ? " 瓶號 " : ", 瓶號 ") + std::to_string(bottle) + " (座位 " + std::to_string(k) + ")";
    }
    if (seats.empty()) continue;
    const std::string ask = "轉盤 " + std::to_string(b) + " 的座位上有瓶架的瓶子:" + names + ": 送回瓶架 ?";
    ++startQuestions_[i];
    AskLater(b, ask, [this, i, seats](int answer) {
      --startQuestions_[i];
      if (answer == forms::vbYes) strayBack_[i] = seats;
    });
  }
  for (int b = 1; b <= 2; ++b) {
    const int o = 12 * (b - 1);
    for (int k = 0; k <= 11; ++k)
      if (text::Trim(Label18[o + k].Caption()) == "?")
        found += "轉盤 " + std::to_string(b) + " 座位 " + std::to_string(k + 1) + " 的瓶子不明: 這個座位不用\n";
  }
  if (!found.empty()) Report("開機檢查:\n" + found);
}

void NEWQZAD::RestoreCupLines(int b, int slot, int32_t job) {
  const size_t i = static_cast<size_t>(b);
  SavedCup saved = savedCup_[i];
  savedCup_[i] = SavedCup{};
  pendingTare_[i] = PendingTare{};
  tareAnswer_[i] = 0;
  if (saved.slot != slot || saved.job != job) return;
  for (const SavedLine& l : saved.lines) {
    if (l.m < 1 || l.m > 15) continue;
    forms::Label& done = Label11[DispensedCell(b, l.m)];
    done.SetForeColor(robot::dripmath::ResultColour(static_cast<float>(text::Val(l.dispensed))));
    done.SetCaption(l.dispensed);
    Label11[SolutionCell(b, l.m)].SetCaption(l.solution);
    Label11[BottleCell(b, l.m)].SetCaption("");
  }
  if (saved.tare.seat >= 1 && saved.tare.seat <= 12 && saved.tare.line >= 1 && saved.tare.line <= 15) pendingTare_[i] = saved.tare;
}

int NEWQZAD::TakePendingTare(int b) {
  const size_t i = static_cast<size_t>(b);
  PendingTare& p = pendingTare_[i];
  if (p.seat <= 0) return 0;
  const int c = 50 * (b - 1), o = 12 * (b - 1);
  const int position = RobotAxisTable[static_cast<size_t>(c + 246)];
  const PendingTare kept = p;
  p = PendingTare{};
  if (position != kept.seat || Whole(Label17[o + position - 1].Caption()) != kept.line) return 0;
  const float given = DS(c + 18) - kept.tare;
  if (given < -0.05f) {
    // The cup is lighter than before the stop (taken away, or the balance set to zero): what
    // its line holds cannot be known.
    // The operator is asked after the tick; this balance waits at its seat for the answer
    // (the question stands for the line kept), the other balance and the line go on.
    int& answer = tareAnswer_[i];
    if (answer == 0) {
      const std::string ask = "天平 " + std::to_string(b) + " 第 " + std::to_string(kept.line) + " 行: 杯子比中斷前輕 " +
                              text::Format(-given, "0.00") + " g, 已滴的量無法確定. 整行重新滴 ?";
      AskLater(b, ask, [this, i](int given) { tareAnswer_[i] = given; });
      answer = -1;
    }
    if (answer == -1) {
      p = kept;
      return 2;
    }
    const int answered = answer;
    answer = 0;
    if (answered != forms::vbYes) {
      ST(b) = 0;
      BalanceNote[b - 1].SetCaption("天平 " + std::to_string(b) + ": 第 " + std::to_string(kept.line) + " 行沒有重新滴, 杯子等待檢查");
      p = kept;
      return 2;
    }
    return 0;
  }
  DS(c + 7) = kept.tare;
  DS(c + 0) = kept.target;
  const float r = kept.target - given;
  DS(c + 13) = static_cast<float>(text::CLng(static_cast<double>(r) * 100) / 100.0);
  return 1;
}

int NEWQZAD::PendingSeat(int b) const { return pendingTare_[static_cast<size_t>(b)].seat; }

bool NEWQZAD::PostStraySendBack(int b) {
  const size_t i = static_cast<size_t>(b);
  const int o = 12 * (b - 1), c = 50 * (b - 1), axis = 4 + b;
  std::vector<int>& seats = strayBack_[i];
  while (!seats.empty()) {
    const int seat = seats.front();
    seats.erase(seats.begin());
    const int bottle = Whole(Label18[o + seat - 1].Caption());
    // Taken meanwhile (a cup's line served from it and sent it back) or never a rack bottle.
    if (bottle <= 0 || bottle > 120 || rp::G().FixedBottles.Bottle(b, seat) > 0) continue;
    Ax(axis, 12) = 1;
    const int ring = RobotAxisTable[static_cast<size_t>(c + 249)];
    const int L = LoadingPoint(seat, DripStationSeat(b) + 1, ring + 1);
    const size_t t = static_cast<size_t>(o + L - 1);
    const size_t r = static_cast<size_t>(bottle);
    PostTransfer(b, t < 24 ? TransferTargetX[t] : int16_t{0}, t < 24 ? TransferTargetY[t] : int16_t{0},
                 BottlePositionX[r], BottlePositionY[r], 1, 3);
    TransferSeat[i] = 0;
    TransferReturnSeat[i] = static_cast<int16_t>(seat);
    TransferBottle[i] = static_cast<int16_t>(bottle);
    Label18[o + seat - 1].SetCaption("");
    Label19[o + seat - 1].SetCaption("");
    return true;
  }
  return false;
}
