// The main screen's job slots and queue reading, and each station's job cycle.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "common/stockfiles/W901.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "stockmachine/PLC09B.h"
#include "stockmachine/QZKELVB.h"
#include "stockmachine/machinetables.h"
#include "stockmachine/w900.h"

using namespace machinetables;

namespace {
constexpr int kBlack = 0, kLightGrey = 7, kGrey = 8, kLightBlue = 9, kLightGreen = 10, kLightRed = 12, kWhite = 15;
kelvbmain::Shared& S() { return kelvbmain::G(); }
int16_t QueueSelector() { return S().QueueView == 1 ? 0 : 1; }
int LeadNumber(const std::string& s) { return static_cast<int>(text::Val(text::Trim(s))); }
}  // namespace

// --- the words of the station's faults -----------------------------------------------------------

std::string QZKELVB::ControllerRestartWords(int port) {
  return "控制器重新啟動 The controller on COM" + std::to_string(port) +
         " started again (its axis counters began again with no move asked): its moves under way are gone, so "
         "where every axis and turntable stands is learnt again (homed) before anything is drawn";
}

std::string QZKELVB::SlotCancelledWords(int s, int k, int record, const std::string& shown, const std::string& now) {
  return "工作槽已取消 Slot " + std::to_string(k) + " of station " + std::to_string(s) + " held job " +
         (shown.empty() ? std::string("(no code)") : shown) + " of " + W901::kMainQueue + " record " +
         std::to_string(record) + ", which now holds " + (now.empty() ? std::string("no job") : "job " + now) + ": " +
         (shown.empty() ? std::string("the job") : shown) + " is dropped from the slot and nothing more is dosed for it there" +
         (now.empty() ? std::string() : "; put " + now + " into a slot to dose it");
}

std::string QZKELVB::BottleWeightWords(int s, int seat, int bottle, float now, float last) {
  return "母液瓶重量不符 Seat " + std::to_string(seat) + " of turntable " + std::to_string(s) + " (瓶號 " +
         text::Format(bottle, "##0") + ") weighs " + text::Format(now, "##0.00") + " g on balance " + std::to_string(s) +
         ", but its bottle weighed " + text::Format(last, "##0.00") +
         " g when the station last weighed it there (less what was drawn since): the bottle standing there is "
         "not taken for 瓶號 " +
         text::Format(bottle, "##0") +
         "; nothing is drawn from it and the station is stopped. Put the seat's own bottle back and start again";
}

std::string QZKELVB::DoseWhereWords(int s, int k, int line, int bottle) {
  return "瓶號 " + text::Format(bottle, "##0") + "  line " + std::to_string(line) + " of slot " + std::to_string(k) +
         " (站 " + std::to_string(s) + ")";
}

std::string QZKELVB::ReadingLostWords(bool restarted, const std::string& where, float weighed, float open) {
  return std::string(restarted ? "控制器重新啟動 天平讀數中斷 The controller started again (its axis counters began again "
                                 "with no move asked), cutting the dose, while "
                               : "天平讀數中斷 The balance reading was lost while ") +
         where + " was dosed: " + text::Format(weighed, "##0.00") + " g weighed before the loss are recorded, " +
         text::Format(open, "##0.00") + " g are still open";
}

std::string QZKELVB::CutDoseNotKeptWords() {
  return "; the cut dose could not be kept in " + std::string(kLostFile) +
         ": if the program ends before the controller is back, check the cup";
}

std::string QZKELVB::BalanceJumpWords(int s, float jump, const std::string& where, float recorded, float shot,
                                      float open) {
  return "天平重量突變 Balance " + std::to_string(s) + " moved by " + text::Format(std::fabs(jump), "##0.00") +
         " g at once (" + (jump > 0 ? "a drop" : "a rise") + ") while " + where +
         " was dosed, more than the outlet can give in that time: it is not counted as a dose. " +
         text::Format(recorded, "##0.00") + " g are recorded (" + text::Format(recorded - shot, "##0.00") +
         " g weighed before and the shot under way, " + text::Format(shot, "##0.00") + " g by its valve time), " +
         text::Format(open, "##0.00") + " g are still open; the station is stopped: check the bottle and the cup";
}

std::vector<std::string> QZKELVB::FaultWordsAtTheirLongest() {
  // Widest numbers: port 88, station 2, seat 8, slot 16, line 15, bottle 888, record 4608,
  // grams up to 8888.88.
  const std::string code(kWidestJobCode);
  const std::string where = DoseWhereWords(2, 16, 15, 888);
  return {ControllerRestartWords(88),
          SlotCancelledWords(2, 16, 4608, code, code),
          BottleWeightWords(2, 8, 888, 8888.88f, 8888.88f),
          ReadingLostWords(true, where, 8888.88f, 8888.88f) + CutDoseNotKeptWords(),
          BalanceJumpWords(2, -8888.88f, where, 8888.88f, 888.88f, 8888.88f)};
}

// --- loading and showing slots ------------------------------------------------------------------

bool QZKELVB::JobLines(int32_t record, JobLineTable& lines, records::JobRecord* out) {
  lines = JobLineTable{};
  int16_t rec = static_cast<int16_t>(record), err = 0;
  W901::JobQueueFile(1, rec, 0, 0, 0, err);
  const records::JobRecord job = W901::G().Job;
  if (out) *out = job;
  if (err != 0) return false;
  const float goods = static_cast<float>(text::Val(job.GoodsWeight()));
  const float bath = static_cast<float>(text::Val(job.TotalBath()));
  float sum = 0;
  for (int j = 0; j <= 14; ++j) {
    const std::string code = text::Trim(job.ComponentCode(j + 1));
    const float amount = static_cast<float>(text::Val(job.Amount(j + 1)));
    if (code.empty() || !(amount > 0)) continue;
    std::string type, unit, stored;
    int16_t bottle = static_cast<int16_t>(text::Val(job.BottleChoice(j + 1)));
    float conc = 0, q = 0;
    W901::LineDispenseAmount(code, amount, goods, bath, type, unit, stored, bottle, conc, q);
    if (bottle < 1)
      lines.unreachable += (lines.unreachable.empty() ? "" : ", ") + std::string("line ") + std::to_string(j + 1) + " (" + code + ")";
    if (q > 0.025f) {
      const size_t u = static_cast<size_t>(j);
      lines.bottle[u] = bottle;
      lines.quantity[u] = q;
      // What the line has received is its actual amount in the units of its amount (written as
      // each dose goes in, see LineDosed): a line dosed before a restart is not dosed again, and
      // one cut short doses only what it lacks. A write still owed (the disk was full) counts.
      const float actual = static_cast<float>(text::Val(job.ActualAmount(j + 1)));
      if (actual > 0) lines.done[u] = actual / amount * q;
      const auto owed = OwedWrites.find(static_cast<int32_t>(record) * 16 + j + 1);
      if (owed != OwedWrites.end()) lines.done[u] = std::max(lines.done[u], owed->second.received);
      sum += q;
    }
  }
  lines.water = text::Val(job.Status()) < -9999 ? 0 : bath - sum;
  return true;
}

bool QZKELVB::JobFinished(int32_t record) {
  JobLineTable lines;
  if (!JobLines(record, lines)) return false;
  bool any = false;
  for (size_t j = 0; j < 15; ++j) {
    if (lines.bottle[j] < 1) continue;
    any = true;
    if (lines.quantity[j] - lines.done[j] > 0.025f) return false;
  }
  return any;
}

std::string QZKELVB::AwayLines(int s, const JobLineTable& lines) {
  std::string away;
  for (int j = 0; j <= 14; ++j) {
    const size_t i = static_cast<size_t>(j);
    if (lines.bottle[i] < 1 || !(lines.quantity[i] - lines.done[i] > 0.025f)) continue;
    bool seated = false;
    for (int h = (s - 1) * 8; h <= (s - 1) * 8 + 7 && !seated; ++h) seated = LeadNumber(Label8[h].Caption()) == lines.bottle[i];
    if (!seated)
      away += (away.empty() ? "" : ", ") + std::string("line ") + std::to_string(j + 1) + " (瓶號 " +
              text::Format(lines.bottle[i], "##0") + ")";
  }
  return away;
}

void QZKELVB::rd0001(int s, int k, int clearOnly) {
  const int B = Base(s, k);
  for (int j = 0; j <= 15; ++j) {
    LineQuantity[static_cast<size_t>(B + j)] = 0;
    LineDone[static_cast<size_t>(B + j)] = 0;
    LineBottle[static_cast<size_t>(B + j)] = 0;
  }
  if (clearOnly == 1) return;
  const int16_t r = LoadedSlots[static_cast<size_t>((s - 1) * 16 + k)];
  if (r < 1) {
    Tell(" rd0001 <<  CODE NO. = 0  ? >> NF= 0 ? ");
    return;
  }
  if (!SlotShowsItsRecord(s, k)) return;
  JobLineTable lines;
  records::JobRecord job;
  JobLines(r, lines, &job);
  if (!lines.unreachable.empty()) {
    // A line no bottle can dose would leave the job short for ever: the job is not taken, and
    // the operator is told which lines stop it.
    LoadedSlots[static_cast<size_t>((s - 1) * 16 + k)] = 0;
    AssignedSlots[static_cast<size_t>((s - 1) * 16 + k)] = 0;
    rd0002(s);
    Tell("無母液瓶 " + text::Trim(job.JobCode()) + " (" + W901::kMainQueue + " record " + std::to_string(r) +
                      "): " + lines.unreachable + " has no stock-solution bottle in the dye master; the job is not dosed");
    return;
  }
  // Nothing brings a bottle to a turntable during a run: a job with an open line whose bottle
  // stands on no seat of this station's turntable could never be finished here and would stop
  // the station at that bottle with the rest of its slots. It is not taken, and the operator
  // is told which bottle and line it waits for (its bottles may stand on the other station's
  // turntable).
  const std::string away = AwayLines(s, lines);
  if (!away.empty()) {
    LoadedSlots[static_cast<size_t>((s - 1) * 16 + k)] = 0;
    AssignedSlots[static_cast<size_t>((s - 1) * 16 + k)] = 0;
    rd0002(s);
    Tell("不在轉盤上 " + text::Trim(job.JobCode()) + " (" + W901::kMainQueue + " record " + std::to_string(r) +
                      "): " + away + " stands on no seat of station " + std::to_string(s) +
                      "'s turntable; the job is not dosed on station " + std::to_string(s));
    return;
  }
  for (int j = 0; j <= 14; ++j) {
    const size_t u = static_cast<size_t>(B + j), i = static_cast<size_t>(j);
    LineBottle[u] = lines.bottle[i];
    LineQuantity[u] = lines.quantity[i];
    LineDone[u] = lines.done[i];
  }
  LineQuantity[static_cast<size_t>(B + 15)] = lines.water;
  LineBottle[static_cast<size_t>(B + 15)] = 0;
  rd0002(s);
}

void QZKELVB::rd0002(int s) {
  auto& needed = NeededBottles[static_cast<size_t>(s)];
  needed.fill(0);
  int count = 0;
  for (int e = 1; e <= 16; ++e) {
    const size_t slot = static_cast<size_t>((s - 1) * 16 + e);
    const int B = Base(s, e);
    int colour = 0;
    if (LoadedSlots[slot] < 1) {
      for (int m = 0; m <= 15; ++m) {
        LineBottle[static_cast<size_t>(B + m)] = 0;
        LineQuantity[static_cast<size_t>(B + m)] = 0;
        LineDone[static_cast<size_t>(B + m)] = 0;
      }
    } else {
      for (int m = 0; m <= 15; ++m) {
        if (!OpenLine(B + m)) continue;
        colour = kLightGreen;
        const int16_t bottle = LineBottle[static_cast<size_t>(B + m)];
        bool listed = false;
        for (int h = 1; h <= count; ++h)
          if (needed[static_cast<size_t>(h)] == bottle) listed = true;
        if (!listed && count < 160) needed[static_cast<size_t>(++count)] = bottle;
      }
      // A loaded slot without open lines is finished and free; a slot assigned but not yet
      // loaded keeps its assignment.
      if (colour == 0) {
        LoadedSlots[slot] = 0;
        AssignedSlots[slot] = 0;
      }
    }
    Label2[s == 1 ? e - 1 : e + 31].SetForeColor(colour == kLightGreen ? kLightGreen : kBlack);
  }
  for (int h = 1; h <= 20; ++h) {
    auto& label = Label5[(s - 1) * 20 + h - 1];
    label.SetCaption(h <= count ? text::Format(needed[static_cast<size_t>(h)], "###0") : "");
  }
}

void QZKELVB::rd0003(int s, int k) {
  const int first = s == 1 ? 48 : 108;
  for (int i = first; i < first + 45; ++i) Label2[i].SetCaption("");
  if (LoadedSlots[static_cast<size_t>((s - 1) * 16 + k)] == 0) return;
  const int B = Base(s, k);
  for (int j = 0; j <= 14; ++j) {
    const size_t u = static_cast<size_t>(B + j);
    if (LineBottle[u] <= 0) continue;
    const int v = first + 3 * j;
    const std::string bottle = text::Format(LineBottle[u], "##0");
    const std::string quantity = text::Format(LineQuantity[u], "###0.00");
    const std::string rest = text::Format(LineQuantity[u] - LineDone[u], "###0.00");
    Label2[v].SetCaption(s == 1 ? bottle : rest);
    Label2[v + 1].SetCaption(quantity);
    Label2[v + 2].SetCaption(s == 1 ? rest : bottle);
  }
  const float water = LineQuantity[static_cast<size_t>(B + 15)];
  Label4[s == 1 ? 9 : 10].SetCaption(water > 0 ? text::Format(water, "###0.00") : "");
  movekk(s);
}

void QZKELVB::movekk(int s) {
  for (int i = (s - 1) * 8; i <= (s - 1) * 8 + 7; ++i) {
    const int n = LeadNumber(Label8[i].Caption());
    int16_t state = 0;
    if (n > 0) {
      state = static_cast<int16_t>(-n);
      for (int h = (s - 1) * 20; h <= (s - 1) * 20 + 19; ++h)
        if (LeadNumber(Label5[h].Caption()) == n) state = static_cast<int16_t>(n);
    }
    SeatState[static_cast<size_t>(i + 1)] = state;
    Label8[i].SetForeColor(state > 0 ? kWhite : kLightGrey);
  }
  SeatState[static_cast<size_t>(s + 16)] = 0;
}

void QZKELVB::PRINTM(int what, int /*unused*/) {
  const int16_t selector = QueueSelector();
  auto occupied = [&](int first, int count) {
    for (int r = first; r < first + count; ++r) {
      int16_t rec = static_cast<int16_t>(r), err = 0;
      W901::JobQueueFile(1, rec, selector, 0, 0, err);
      if (!text::Trim(W901::G().Job.JobCode()).empty()) return true;
    }
    return false;
  };
  if (what == 0) {
    for (int t = 0; t < 8; ++t)
      Label7[t].SetForeColor(occupied(S().SelectedGroup * 192 + t * 24 + 1, 24) ? kWhite : kGrey);
  } else {
    int16_t n = 0, err = 0;
    W901::JobQueueFile(4, n, selector, 0, 0, err);
    const auto& colours = selector == 0 ? W901::G().MainQueueGroupColours : W901::G().WaitingQueueGroupColours;
    for (int g = 0; g < 24; ++g) Label3[g].SetForeColor(colours[static_cast<size_t>(g + 1)]);
  }
}

void QZKELVB::ppddxxoo(int32_t record, std::string& name, int16_t& selectorCount, float& metered, float& target) {
  int16_t rec = static_cast<int16_t>(record), err = 0;
  W901::JobQueueFile(1, rec, selectorCount, 0, 0, err);
  const records::JobRecord job = W901::G().Job;
  name = text::Trim(job.JobCode());
  if (name.empty()) return;
  const float goods = static_cast<float>(text::Val(job.GoodsWeight()));
  const float bath = static_cast<float>(text::Val(job.TotalBath()));
  int16_t count = 0;
  target = 0;
  float worst = 0;
  for (int j = 1; j <= 15; ++j) {
    const float amount = static_cast<float>(text::Val(job.Amount(j)));
    const float actual = static_cast<float>(text::Val(job.ActualAmount(j)));
    if (!(amount > 0) || actual == 0) continue;
    ++count;
    std::string type, unit, stored;
    int16_t bottle = static_cast<int16_t>(text::Val(job.BottleChoice(j)));
    float conc = 0, q = 0;
    W901::LineDispenseAmount(text::Trim(job.ComponentCode(j)), amount, goods, bath, type, unit, stored, bottle, conc, q);
    const float m = actual / amount * q;
    float dev = 0;
    if (q > 0) dev = std::fabs(q - m) / q * 100;
    // The first metered line stands for a record whose lines all came out exact.
    if (dev > worst || (target == 0 && q > 0)) {
      worst = dev;
      target = q;
      metered = m;
    }
  }
  selectorCount = count;
}

void QZKELVB::prints1() {
  for (int h = 1; h <= 24; ++h) {
    std::string name;
    int16_t selector = QueueSelector();
    float metered = 0, target = 0;
    ppddxxoo(S().SelectedGroup * 192 + S().SelectedTray * 24 + h, name, selector, metered, target);
    int colour = kBlack;
    if (name.empty()) {
      Label12[h - 1].SetCaption("");
      for (auto* l : {&Label13, &Label14, &Label15}) (*l)[h - 1].SetCaption("-");
    } else {
      Label12[h - 1].SetCaption(name);
      if (selector == 0) {
        for (auto* l : {&Label13, &Label14, &Label15}) (*l)[h - 1].SetCaption("-");
      } else {
        Label13[h - 1].SetCaption(text::Format(target, "#0.00"));
        Label14[h - 1].SetCaption(text::Format(metered, "##0.00"));
        if (target != 0) {
          const float d = std::fabs(1 - metered / target);
          Label15[h - 1].SetCaption(text::Format(d * 100, "##0.0") + "%");
          colour = d >= 0.01f ? kLightRed : d > 0.005f ? kLightBlue : kGrey;
        } else {
          Label15[h - 1].SetCaption("-");
        }
      }
    }
    Label15[h - 1].SetBackColor(colour);
  }
  forms::DoEvents();
}

void QZKELVB::delp11(int what, int position, const std::string& name, int16_t& found) {
  const int16_t selector = QueueSelector() == 0 ? 3 : 4;
  auto slotOf = [&](const std::string& n) -> int16_t {
    for (int i = 0; i < 16; ++i) {
      if (text::Trim(Label2[i].Caption()) == n) return static_cast<int16_t>(i);
      if (text::Trim(Label2[i + 32].Caption()) == n) return static_cast<int16_t>(i + 16);
    }
    return -1;
  };
  auto blank = [&](int p) {
    int16_t n = 0, err = 0;
    const int16_t r = static_cast<int16_t>(RecordOf(S().SelectedGroup, S().SelectedTray, p));
    W901::JobQueueFile(0, n, selector, r, r, err);
  };
  if (what == 0) {
    found = slotOf(name);
    if (found >= 0) return;
    DeleteMode = 0;
    blank(position);
    PRINTM(0, 0);
    return;
  }
  for (int b = 0; b <= 23; ++b)
    if (slotOf(text::Trim(Label12[b].Caption())) < 0) blank(b);
  prints1();
  DeleteMode = 0;
}

bool QZKELVB::SlotShowsItsRecord(int s, int k) {
  if (s < 1 || s > 2 || k < 1 || k > 16) return true;
  const size_t e = static_cast<size_t>((s - 1) * 16 + k);
  const int16_t r = LoadedSlots[e] > 0 ? LoadedSlots[e] : AssignedSlots[e];
  if (r < 1) return true;
  auto& label = Label2[s == 1 ? k - 1 : k + 31];
  const std::string shown = text::Trim(label.Caption());
  int16_t rec = r, err = 0;
  W901::JobQueueFile(1, rec, 0, 0, 0, err);
  // A record that cannot be read says nothing about its job: the slot stays.
  if (err != 0) return true;
  const std::string now = text::Trim(W901::G().Job.JobCode());
  if (now == shown) return true;
  LoadedSlots[e] = 0;
  AssignedSlots[e] = 0;
  label.SetCaption("");
  const int B = Base(s, k);
  for (int j = 0; j <= 15; ++j) {
    LineQuantity[static_cast<size_t>(B + j)] = 0;
    LineDone[static_cast<size_t>(B + j)] = 0;
    LineBottle[static_cast<size_t>(B + j)] = 0;
  }
  rd0002(s);
  if (k == ShownSlot) rd0003(s, k);
  Tell(SlotCancelledWords(s, k, r, shown, now));
  return false;
}

// --- the station job cycle ------------------------------------------------------------------------

int QZKELVB::CalibrationCode(int bottle) {
  if (bottle < 1 || bottle > 180) return 0;
  std::vector<std::string> unused;
  W901::BottleDataFile(1, static_cast<int16_t>(bottle), 26, unused);
  return static_cast<int>(text::Val(text::Left(W901::G().BottleData.Value(), 2)));
}

void QZKELVB::toadaaa(int s) {
  const int Sb = (s - 1) * 20, P = (s - 1) * 8, o = (s - 1) * 16, a = Positioner(s);
  auto C = [&](int k) -> float& { return StationCycle[static_cast<size_t>(Sb + k)]; };
  const int state = Whole(C(1));
  if (state == 0) return;
  const double elapsed = Since(C(2));
  Label4[0].SetCaption(text::Format(state, "#0"));
  if (!(elapsed > 1)) return;
  auto stamp = [&] { C(2) = static_cast<float>(Now()); };
  int16_t refused = 0;
  auto turn = [&](int seat) { w900::RequestSeatMove(static_cast<int16_t>(s), static_cast<int16_t>(seat), 0, refused); };
  switch (state) {
    case 1: {
      // A dose cut by a lost line is first counted from the balance: nothing is dosed until
      // its line's record holds what went into the cup.
      if (!SettleLostDose(s)) return;
      if (St(1, 1) <= 0 && Tt(s, 1) <= 0) w900::RequestStationHoming(0, static_cast<int16_t>(s), refused);
      int loaded = 0;
      for (int j = 1; j <= 16; ++j) {
        const size_t e = static_cast<size_t>(o + j);
        LoadedSlots[e] = 0;
        if (AssignedSlots[e] > 0) {
          LoadedSlots[e] = AssignedSlots[e];
          ++loaded;
          rd0001(s, j, 0);
          if (j == ShownSlot) rd0003(s, j);   // the line table shows what was loaded
        }
      }
      if (loaded > 0) {
        C(1) = 3;
      } else {
        C(1) = 0;
        StopStation(s);
      }
      return;
    }
    case 3: {
      rd0002(s);
      movekk(s);
      bool anyNeeded = false;
      for (int h = 0; h < 20; ++h) {
        const int v = LeadNumber(Label5[(s - 1) * 20 + h].Caption());
        if (v <= 0) continue;
        anyNeeded = true;
        for (int k = 1; k <= 8; ++k)
          if (SeatState[static_cast<size_t>(P + k)] == v) {
            // A turntable still busy (its turn home at the start) refuses the seat: try again
            // on a later tick rather than dose from the seat standing there now.
            turn(k);
            if (refused != 0) return;
            C(9) = static_cast<float>(v);  // the bottle now at the station
            C(10) = static_cast<float>(k);  // on this seat
            C(1) = 20;
            stamp();
            return;
          }
      }
      if (!anyNeeded) {
        C(1) = 1;
        return;
      }
      // Nothing brings bottles to the turntable: the station shows the first needed bottle
      // that stands on no seat and stops.
      const int missing = LeadNumber(Label5[(s - 1) * 20].Caption());
      StopStation(s);
      Tell("瓶號 " + text::Format(missing, "##0") + " 不在轉盤上  (站 " + std::to_string(s) + ")");
      return;
    }
    case 20: {
      for (int i = 1; i <= 16; ++i) {
        if (LoadedSlots[static_cast<size_t>(o + i)] <= 0) continue;
        // The cup of a slot whose record now holds another job is not dosed into.
        if (!SlotShowsItsRecord(s, i)) continue;
        const int B = Base(s, i);
        for (int u = B; u <= B + 14; ++u) {
          // Only a line of the bottle standing at the station is dosed from it; the others wait
          // until state 3 has turned their bottle to the station.
          if (!(LineQuantity[static_cast<size_t>(u)] - LineDone[static_cast<size_t>(u)] > 0.025f) ||
              LineBottle[static_cast<size_t>(u)] <= 0 || LineBottle[static_cast<size_t>(u)] != Whole(C(9)))
            continue;
          C(4) = LineQuantity[static_cast<size_t>(u)] - LineDone[static_cast<size_t>(u)];
          C(6) = static_cast<float>(u);
          C(5) = static_cast<float>(i);
          Label2[s == 1 ? i - 1 : i + 31].SetForeColor(kLightRed);
          // The slot's cup position: the stored positions of axis 3 (CCXX 21..40) for station
          // 1, of axis 7 (CCXX 41..60) for station 2.
          const int32_t target = Whole(W901::SettingNumber(44, static_cast<int16_t>((s == 1 ? 20 : 40) + i)));
          w900::RequestAxisMove(target, static_cast<int16_t>(a), refused);
          C(1) = 25;
          stamp();
          return;
        }
      }
      C(1) = 3;
      return;
    }
    case 25: {
      if (Tt(s, 1) > 0 || Ax(a, 1) > 0 || Ax(a, 5) > 0) return;
      if (!SlotShowsItsRecord(s, Whole(C(5)))) {
        C(1) = 3;
        return;
      }
      const int bottle = LineBottle[static_cast<size_t>(Whole(C(6)))];
      {
        // Nothing is drawn from a seat other than the one the line's bottle stands on: a turn
        // cut short, or one that a controller started again forgot, is made again.
        const int rot = RotationAxis(s), seat = Whole(C(10));
        const int idx = (s - 1) * 10 + seat;
        const int32_t want = seat >= 1 && seat <= 10 ? T().SeatPositionsA[static_cast<size_t>(idx)] : -1;
        if (!Idle(rot) || Whole(Ax(rot, 3)) != want) {
          if (++C(13) > 3) {
            C(13) = 0;
            StopStation(s);
            Tell("轉盤未到位 Turntable " + std::to_string(s) + " did not reach seat " + std::to_string(seat) + " of 瓶號 " +
                 text::Format(bottle, "##0") + " (it stands at " + std::to_string(Whole(Ax(rot, 3))) + " steps, the seat at " +
                 std::to_string(want) + "); nothing is drawn from it and the station is stopped");
            return;
          }
          C(1) = 3;
          return;
        }
        C(13) = 0;
      }
      {
        // The bottle at the outlet is the seat's only if it weighs what the seat's bottle last
        // weighed, less what was drawn since: a bottle moved by hand (another dye, another
        // strength) is not drawn from.
        if (!Settled(s)) return;
        const int seat = Whole(C(10));
        const size_t w = static_cast<size_t>(std::clamp(P + seat, 0, 16));
        const float now = Weight(s);
        if (SeatWeight[w] > 0 && std::fabs(now - SeatWeight[w]) > kSeatWeightPlay) {
          const float last = SeatWeight[w];
          StopStation(s);
          Tell(BottleWeightWords(s, seat, bottle, now, last));
          // Once the operator has put it right and starts again, the seat is weighed afresh.
          SeatWeight[w] = 0;
          KeepSeatWeights();
          return;
        }
        SeatWeight[w] = now;
      }
      const int code = CalibrationCode(bottle);
      if (code < 1) {
        KeepSeatWeights();
        StopStation(s);
        Tell("<<<   ad5995    校正碼    P%=0  >>>  瓶號 " + text::Format(bottle, "##0"));
        return;
      }
      Dz(s, 3) = static_cast<float>(s);
      Dz(s, 4) = static_cast<float>(s);
      Dz(s, 5) = C(4);
      Dz(s, 6) = 0;
      Dz(s, 7) = Bs(s, 9);
      Dz(s, 8) = 120;
      Dz(s, 9) = 0.01f;
      Dz(s, 10) = 0;
      Dz(s, 14) = static_cast<float>(code);
      Dz(s, 19) = 0;
      T().DoseReadingLost[static_cast<size_t>(s)] = 0;
      C(11) = 0;
      C(12) = 0;
      inFlightTold_[static_cast<size_t>(s)] = false;
      // On disk the seat is not known until the dose has ended and been weighed.
      dosingSeat_[static_cast<size_t>(s)] = static_cast<size_t>(std::clamp(P + Whole(C(10)), 0, 16));
      KeepSeatWeights();
      Dz(s, 1) = 1;
      C(1) = 26;
      stamp();
      return;
    }
    case 26: {
      const int k = Whole(C(5)), u = Whole(C(6));
      if (u < 1 || u > 512) {
        C(1) = 20;
        return;
      }
      const size_t ui = static_cast<size_t>(u);
      if (Dz(s, 1) > 0) {
        // What the running dose has put in is written as it is weighed, so that a kill leaves
        // the record with what the cup holds and a restart doses only what the line lacks.
        const float sofar = Dz(s, 19);
        // The dose itself (its tare, what it weighed, the shot asked for) is kept on disk from
        // its tare on, before its first shot, and again with each shot: a program killed with a
        // shot under way counts that shot from the balance at its next start.
        if (Dz(s, 1) >= 2 && (C(12) != Dz(s, 13) + 1 || sofar > C(11) + 0.005f)) {
          C(12) = Dz(s, 13) + 1;
          KeepInFlight(s, k, u, sofar);
        }
        if (sofar > C(11) + 0.005f) {
          C(11) = sofar;
          LineReceived(s, k, u, LineDone[ui] + sofar);
        }
        return;
      }
      C(12) = 0;
      const float dispensed = Dz(s, 6);
      const int bottle = LineBottle[ui];
      // The seat's bottle now weighs what it weighed before the dose less what the dose drew;
      // a dose whose weighing went astray leaves the seat to be weighed afresh.
      {
        const size_t w = static_cast<size_t>(std::clamp(P + Whole(C(10)), 0, 16));
        const bool weighed = T().DoseReadingLost[static_cast<size_t>(s)] == 0 && T().DoseJump[static_cast<size_t>(s)] == 0;
        SeatWeight[w] = weighed && SeatWeight[w] > 0 ? SeatWeight[w] - dispensed : 0;
        dosingSeat_[static_cast<size_t>(s)] = 0;
        KeepSeatWeights();
      }
      const int line = u - Base(s, k) + 1;
      const std::string where = DoseWhereWords(s, k, line, bottle);
      if (T().DoseReadingLost[static_cast<size_t>(s)] != 0) {
        // The balance reading went away during the dose: only what was weighed before counts,
        // the line stays open and the station stops until the line is back.
        T().DoseReadingLost[static_cast<size_t>(s)] = 0;
        LineDosed(s, k, u, dispensed);
        std::string kept;
        if (T().DoseLostTare[static_cast<size_t>(s)] >= 0) {
          LostDose& l = lostDose_[static_cast<size_t>(s)];
          l = LostDose{};
          l.pending = true;
          l.slot = k;
          l.line = u;
          l.record = LoadedSlots[static_cast<size_t>((s - 1) * 16 + k)];
          l.jobLine = static_cast<int16_t>(line);
          l.tare = T().DoseLostTare[static_cast<size_t>(s)];
          l.recorded = dispensed;
          l.shot = T().DoseLostShot[static_cast<size_t>(s)];
          l.received = LineDone[ui];
          l.quantity = LineQuantity[ui];
          // Kept on disk as well, so that a program ended before the controller is back
          // counts the dose at its next start.
          if (!KeepLost(s)) kept = CutDoseNotKeptWords();
        } else {
          // Nothing left to count from the balance: the dose kept while it ran goes.
          ClearLost(s);
        }
        StopStation(s);
        const bool restarted = T().DoseCutByRestart[static_cast<size_t>(s)] != 0;
        T().DoseCutByRestart[static_cast<size_t>(s)] = 0;
        Tell(ReadingLostWords(restarted, where, dispensed, LineQuantity[ui] - LineDone[ui]) + kept);
        return;
      }
      // The dose has ended and is weighed: once its grams are written (below), nothing of it
      // is left to count at a next start. The note goes only then: a program ended or a power
      // cut between the two would otherwise leave neither the note nor the grams of its last shot.
      if (const float jump = T().DoseJump[static_cast<size_t>(s)]; jump != 0) {
        // The balance moved by more than the outlet can give: not a dose. What was weighed
        // before is the line's, the rest stays open and the station stops in words.
        T().DoseJump[static_cast<size_t>(s)] = 0;
        const float shot = T().DoseJumpShot[static_cast<size_t>(s)];
        T().DoseJumpShot[static_cast<size_t>(s)] = 0;
        LineDosed(s, k, u, dispensed);
        ClearLost(s);
        StopStation(s);
        Tell(BalanceJumpWords(s, jump, where, dispensed, shot, LineQuantity[ui] - LineDone[ui]));
        return;
      }
      if (stopAfterDose_[static_cast<size_t>(s)]) {
        // The operator's stop: what the dose weighed is the line's, the rest stays open.
        LineDosed(s, k, u, dispensed);
        ClearLost(s);
        StopStation(s);
        return;
      }
      if (C(4) - dispensed > Bs(s, 9)) {
        auto& sp = T().SetpointRequests;
        sp[1] = 8;
        sp[2] = 2;
        sp[3] = 1;
        // The dose ran out of its time short of its grams: the bottle does not give (empty,
        // blocked). Dosing it again would only repeat that, so the station stops and says so.
        LineDosed(s, k, u, dispensed);
        ClearLost(s);
        StopStation(s);
        Tell("母液瓶未出料 " + where + " gave " + text::Format(dispensed, "##0.00") + " g of " +
                          text::Format(C(4), "##0.00") + " g within its time; the station is stopped");
        return;
      }
      LineDosed(s, k, u, dispensed);
      ClearLost(s);
      C(1) = 20;
      return;
    }
    default:
      return;
  }
}

bool QZKELVB::SettleLostDose(int s) {
  if (s < 1 || s > 2) return true;
  LostDose& l = lostDose_[static_cast<size_t>(s)];
  if (!l.pending) return true;
  auto& t = T();
  const int b = s;  // station s's bottle stands on balance s
  if (Link().LineLost() || t.BalanceStaleSince > 0) {
    l.repliesBack = -1;
    return false;
  }
  if (l.repliesBack < 0) {
    l.repliesBack = t.BalanceReplies;
    return false;
  }
  // The ring of readings that tells a settled balance must hold readings taken since the line
  // came back only.
  const int32_t ring = std::clamp(Whole(Bs(b, 3)), 0, 8);
  if (t.BalanceReplies < l.repliesBack + ring + 1 || !Settled(b)) return false;
  l.pending = false;
  const float weighed = b <= 2 ? l.tare - Weight(b) : Weight(b) - l.tare;
  const int k = l.slot, u = l.line;
  // The line still stands in its slot (the same program, the slot not loaded again since);
  // otherwise it is written to its queue record alone.
  const bool inSlot = k >= 1 && k <= 16 && u >= 1 && u <= 512 && l.record > 0 &&
                      LoadedSlots[static_cast<size_t>((s - 1) * 16 + k)] == l.record &&
                      u - Base(s, k) + 1 == l.jobLine;
  // What the balance shows fits the dose only from the last reading up to the shot under way
  // (with the balance's play); anything else (the bottle moved, another one put there) is not
  // this dose's weight, and the record keeps what was weighed before the loss.
  if (l.record < 1 || weighed < l.recorded - 0.05f || weighed > l.recorded + 2 * l.shot + 0.1f) {
    Tell("天平讀數中斷 After the controller came back, balance " + std::to_string(b) + " showed " +
                      text::Format(weighed, "##0.00") + " g against the tare of the cut dose (" +
                      text::Format(l.recorded, "##0.00") +
                      " g weighed before the loss): that does not fit the dose, so the record keeps " +
                      text::Format(l.recorded, "##0.00") + " g; check the cup");
    ClearLost(s);
    return true;
  }
  // The bottle still stands on the lifted balance at its seat: what it weighs now is its weight.
  if (inSlot) {
    const int seat = Whole(StationCycle[static_cast<size_t>((s - 1) * 20 + 10)]);
    if (seat >= 1 && seat <= 8) SeatWeight[static_cast<size_t>((s - 1) * 8 + seat)] = Weight(b);
    KeepSeatWeights();
  }
  // The line's grams in all, not an increment: counting a dose again (a program ended after
  // the write and before the file's record was cleared) writes the same amount.
  const float received = l.received + (weighed - l.recorded);
  if (std::fabs(weighed - l.recorded) > 0.005f) {
    if (inSlot) {
      LineDone[static_cast<size_t>(u)] = received;
      if (k == ShownSlot) rd0003(s, k);
      LineReceived(s, k, u, received);
    } else {
      RecordReceived(l.record, l.jobLine, l.quantity, received);
    }
  }
  // Written (or owed, and kept in the owed-writes file): the dose is counted.
  ClearLost(s);
  return true;
}

void QZKELVB::LineDosed(int s, int k, int u, float grams) {
  if (k < 1 || k > 16 || u < 1 || u > 512) return;
  LineDone[static_cast<size_t>(u)] += grams;
  if (k == ShownSlot) rd0003(s, k);
  LineReceived(s, k, u, LineDone[static_cast<size_t>(u)]);
}

void QZKELVB::LineReceived(int s, int k, int u, float received) {
  if (k < 1 || k > 16 || u < 1 || u > 512) return;
  const int16_t record = LoadedSlots[static_cast<size_t>((s - 1) * 16 + k)];
  const int j = u - Base(s, k) + 1;
  RecordReceived(record, j, LineQuantity[static_cast<size_t>(u)], received);
}

void QZKELVB::RecordReceived(int16_t record, int j, float q, float received) {
  if (record < 1 || j < 1 || j > 15 || !(q > 0)) return;
  const int32_t key = static_cast<int32_t>(record) * 16 + j;
  auto owed = OwedWrites.find(key);
  if (!WriteActual(record, j, received, q)) {
    const bool told = owed != OwedWrites.end();
    OwedWrite w = told ? owed->second : OwedWrite{};
    const bool keptBefore = told && w.kept > 0;
    w.record = record;
    w.line = static_cast<int16_t>(j);
    w.received = received;
    w.quantity = q;
    const bool kept = KeepOwed(w);
    OwedWrites[key] = w;
    if (!told || (keptBefore && !kept))
      Tell("工作檔寫入失敗 The metered amount of line " + std::to_string(j) + " could not be written to " +
                        W901::kMainQueue + " record " + std::to_string(record) +
                        (kept ? "; it is kept and written again when the file can be written"
                              : "; it could not be kept in " + std::string(kOwedFile) +
                                    " either: it is written again when the file can be written, but lost if the "
                                    "program ends before then"), true);
    return;
  }
  if (owed != OwedWrites.end()) {
    ClearOwed(owed->second);
    OwedWrites.erase(owed);
  }
  const int32_t first = RecordOf(S().SelectedGroup, S().SelectedTray, 0);
  if (QueueSelector() == 0 && record >= first && record < first + 24) prints1();
}

bool QZKELVB::WriteActual(int16_t record, int j, float received, float q) {
  // The job's actual amount of the line, in the units of its amount: the share of the line's
  // stock-solution quantity dosed so far, so that the tray list reads it back as metered grams.
  int16_t rec = record, err = 0;
  W901::JobQueueFile(1, rec, 0, 0, 0, err);
  if (err != 0) return false;
  records::JobRecord job = W901::G().Job;
  const double amount = text::Val(job.Amount(j));
  if (!(amount > 0)) return true;
  job.SetActualAmount(j, text::Format(amount * received / q, "0000.00000"));
  W901::G().Job = job;
  W901::JobQueueFile(2, rec, 0, 0, 0, err);
  return err == 0;
}

void QZKELVB::WriteOwed() {
  if (OwedWrites.empty()) return;
  bool wrote = false;
  for (auto it = OwedWrites.begin(); it != OwedWrites.end();) {
    OwedWrite& w = it->second;
    if (!WriteActual(w.record, w.line, w.received, w.quantity)) {
      // Still no room: next time. One that could not be kept on disk is tried there again.
      if (w.kept == 0) KeepOwed(w);
      ++it;
      continue;
    }
    ClearOwed(w);
    it = OwedWrites.erase(it);
    wrote = true;
  }
  if (wrote) prints1();
}

namespace {
// An owed-writes record: queue record (5), line (2), grams received (9), line quantity (9), a
// check of those 25 characters (5), CR LF. A record that fails its check is free.
int OwedCheck(const char* p) {
  int sum = 0;
  for (int i = 0; i < 25; ++i) sum = (sum * 31 + static_cast<unsigned char>(p[i])) % 99991;
  return sum;
}
bool ParseOwed(const uint8_t* rec, int& record, int& line, float& received, float& quantity) {
  const char* p = reinterpret_cast<const char*>(rec);
  for (int i = 0; i < 30; ++i)
    if (!((p[i] >= '0' && p[i] <= '9') || p[i] == '.')) return false;
  if (text::Val(std::string(p + 25, 5)) != OwedCheck(p)) return false;
  record = static_cast<int>(text::Val(std::string(p, 5)));
  line = static_cast<int>(text::Val(std::string(p + 5, 2)));
  received = static_cast<float>(text::Val(std::string(p + 7, 9)));
  quantity = static_cast<float>(text::Val(std::string(p + 16, 9)));
  return record >= 1 && record <= 32767 && line >= 1 && line <= 15 && quantity > 0;
}
}  // namespace

bool QZKELVB::KeepOwed(OwedWrite& w) {
  files::RecordFile f(kOwedFile, kOwedLength);
  long n = w.kept;
  if (n == 0) {
    // The first record no other owed write holds: the room made at the start, or one more.
    std::vector<bool> used(static_cast<size_t>(kOwedRoom) + OwedWrites.size() + 2, false);
    for (const auto& [key, other] : OwedWrites)
      if (other.kept > 0 && static_cast<size_t>(other.kept) < used.size()) used[static_cast<size_t>(other.kept)] = true;
    n = 1;
    while (used[static_cast<size_t>(n)]) ++n;
  }
  char rec[kOwedLength + 1];
  const float received = std::clamp(w.received, 0.0f, 9999.0f), quantity = std::clamp(w.quantity, 0.0f, 9999.0f);
  std::snprintf(rec, sizeof rec, "%05d%02d%09.4f%09.4f", w.record, w.line, static_cast<double>(received),
                static_cast<double>(quantity));
  std::snprintf(rec + 25, sizeof rec - 25, "%05d\r\n", OwedCheck(rec));
  uint8_t blank[kOwedLength];
  std::fill(std::begin(blank), std::end(blank), static_cast<uint8_t>(' '));
  if (!f.Write(n, reinterpret_cast<const uint8_t*>(rec), blank)) return false;
  w.kept = static_cast<int16_t>(n);
  return true;
}

void QZKELVB::ClearOwed(const OwedWrite& w) {
  if (w.kept < 1) return;
  uint8_t blank[kOwedLength];
  std::fill(std::begin(blank), std::end(blank), static_cast<uint8_t>(' '));
  // Left standing when this fails, it is written again at the next start, to the same amount.
  files::RecordFile(kOwedFile, kOwedLength).Write(w.kept, blank);
}

void QZKELVB::TakeUpOwed() {
  OwedWrites.clear();
  files::RecordFile f(kOwedFile, kOwedLength);
  uint8_t blank[kOwedLength];
  std::fill(std::begin(blank), std::end(blank), static_cast<uint8_t>(' '));
  // Its room is made now, while the disk has it: a record written into it later needs none.
  f.ExtendTo(kOwedRoom, blank);
  const long count = f.Count();
  for (long n = 1; n <= count; ++n) {
    uint8_t rec[kOwedLength];
    int record = 0, line = 0;
    float received = 0, quantity = 0;
    if (!f.Read(n, rec) || !ParseOwed(rec, record, line, received, quantity)) continue;
    OwedWrite w{static_cast<int16_t>(record), static_cast<int16_t>(line), received, quantity, static_cast<int16_t>(n)};
    // Already in the queue (its record here was left standing after it was written).
    JobLineTable now;
    if (JobLines(record, now) && now.done[static_cast<size_t>(line - 1)] >= received - 0.0005f) {
      ClearOwed(w);
      continue;
    }
    const int32_t key = record * 16 + line;
    auto it = OwedWrites.find(key);
    if (it != OwedWrites.end()) {
      // Kept twice: the larger amount is the later one.
      if (it->second.received >= received) {
        ClearOwed(w);
        continue;
      }
      ClearOwed(it->second);
      OwedWrites.erase(it);
    }
    OwedWrites[key] = w;
  }
  WriteOwed();
  if (!OwedWrites.empty()) {
    std::string lines;
    for (const auto& [key, w] : OwedWrites)
      lines += (lines.empty() ? "" : ", ") + std::to_string(w.record) + "/" + std::to_string(w.line);
    forms::MsgBox("工作檔寫入失敗 The metered amounts of the last run (record/line " + lines + ") could not be written to " +
                      W901::kMainQueue + "; they are kept and written again when the file can be written",
                  forms::vbExclamation);
  }
}

// --- doses cut by a lost controller line, kept on disk -------------------------------------------

namespace {
// A lost-doses record, one a station: queue record (5), line (2), the line's grams in all (10),
// its quantity (10), the dose's tare (11, signed), what it weighed before the loss (10), the
// shot under way (10), a check of those 58 characters (5), CR LF. A record that fails its check
// holds nothing.
constexpr int kLostText = 58;
int LostCheck(const char* p) {
  int sum = 0;
  for (int i = 0; i < kLostText; ++i) sum = (sum * 31 + static_cast<unsigned char>(p[i])) % 99991;
  return sum;
}
}  // namespace

bool QZKELVB::KeepLost(int s) { return KeepLostRecord(s, lostDose_[static_cast<size_t>(s)]); }

void QZKELVB::KeepInFlight(int s, int k, int u, float sofar) {
  if (k < 1 || k > 16 || u < 1 || u > 512) return;
  LostDose l;
  l.record = LoadedSlots[static_cast<size_t>((s - 1) * 16 + k)];
  l.jobLine = static_cast<int16_t>(u - Base(s, k) + 1);
  l.tare = Dz(s, 12);
  l.recorded = sofar;
  l.shot = std::max(Dz(s, 16), 0.0f);
  l.received = LineDone[static_cast<size_t>(u)] + sofar;
  l.quantity = LineQuantity[static_cast<size_t>(u)];
  // The record is rewritten in its place (its room is made at the start): a failure here is
  // a disk that fails, told once a dose.
  if (!KeepLostRecord(s, l) && !inFlightTold_[static_cast<size_t>(s)]) {
    inFlightTold_[static_cast<size_t>(s)] = true;
    Tell("工作檔寫入失敗 The dose under way on station " + std::to_string(s) + " could not be kept in " +
         std::string(kLostFile) + ": if the program ends before the dose does, check the cup");
  }
}

bool QZKELVB::KeepLostRecord(int s, const LostDose& l) {
  auto g = [](float v) { return static_cast<double>(std::clamp(v, 0.0f, 99999.0f)); };
  char rec[kLostLength + 16];
  std::snprintf(rec, sizeof rec, "%05d%02d%010.4f%010.4f%+011.4f%010.4f%010.4f", std::clamp<int>(l.record, 0, 32767),
                std::clamp<int>(l.jobLine, 0, 15), g(l.received), g(l.quantity),
                static_cast<double>(std::clamp(l.tare, -99999.0f, 99999.0f)), g(l.recorded), g(l.shot));
  std::snprintf(rec + kLostText, sizeof rec - kLostText, "%05d\r\n", LostCheck(rec));
  uint8_t blank[kLostLength];
  std::fill(std::begin(blank), std::end(blank), static_cast<uint8_t>(' '));
  // The record holds the text, its check and CR (its LF would fall one byte past it).
  std::copy(rec, rec + std::min<size_t>(kLostText + 7, kLostLength), blank);
  return files::RecordFile(kLostFile, kLostLength).Write(s, blank);
}

void QZKELVB::ClearLost(int s) {
  uint8_t blank[kLostLength];
  std::fill(std::begin(blank), std::end(blank), static_cast<uint8_t>(' '));
  // Left standing when this fails, it is counted again at the next start, to the same amount.
  files::RecordFile(kLostFile, kLostLength).Write(s, blank);
}

void QZKELVB::TakeUpLost() {
  files::RecordFile f(kLostFile, kLostLength);
  uint8_t blank[kLostLength];
  std::fill(std::begin(blank), std::end(blank), static_cast<uint8_t>(' '));
  // Its room is made now, while the disk has it.
  f.ExtendTo(2, blank);
  for (int s = 1; s <= 2; ++s) {
    LostDose& l = lostDose_[static_cast<size_t>(s)];
    l = LostDose{};
    uint8_t rec[kLostLength];
    if (!f.Read(s, rec)) continue;
    const char* p = reinterpret_cast<const char*>(rec);
    bool digits = true;
    for (int i = 0; i < kLostText && digits; ++i)
      digits = (p[i] >= '0' && p[i] <= '9') || p[i] == '.' || ((p[i] == '+' || p[i] == '-') && i == 27);
    if (!digits || text::Val(std::string(p + kLostText, 5)) != LostCheck(p)) continue;
    auto val = [&](int at, int n) { return static_cast<float>(text::Val(std::string(p + at, static_cast<size_t>(n)))); };
    l.record = static_cast<int16_t>(val(0, 5));
    l.jobLine = static_cast<int16_t>(val(5, 2));
    l.received = val(7, 10);
    l.quantity = val(17, 10);
    l.tare = val(27, 11);
    l.recorded = val(38, 10);
    l.shot = val(48, 10);
    l.pending = l.record >= 1 && l.jobLine >= 1 && l.jobLine <= 15 && l.quantity > 0;
  }
}

// --- the seats' bottle weights, kept on disk ------------------------------------------------------

namespace {
// The seat weights file: seat (2) and grams (10, 0 not known) for seats 1..16, a check of those
// 192 characters (5), CR LF.
constexpr size_t kSeatText = 16 * 12;
int SeatsCheck(const char* p) {
  int sum = 0;
  for (size_t i = 0; i < kSeatText; ++i) sum = (sum * 31 + static_cast<unsigned char>(p[i])) % 99991;
  return sum;
}
}  // namespace

void QZKELVB::TakeUpSeatWeights() {
  SeatWeight.fill(0);
  seatsKept_.clear();
  std::string bytes;
  if (!files::ReadAll(kSeatsFile, bytes) || bytes.size() != kSeatText + 7) return;
  const char* p = bytes.data();
  for (size_t i = 0; i < kSeatText; ++i)
    if (!((p[i] >= '0' && p[i] <= '9') || p[i] == '.')) return;
  if (text::Val(bytes.substr(kSeatText, 5)) != SeatsCheck(p) || bytes.compare(kSeatText + 5, 2, "\r\n") != 0) return;
  std::array<float, 17> kept{};
  for (int seat = 1; seat <= 16; ++seat) {
    const size_t at = static_cast<size_t>(seat - 1) * 12;
    if (text::Val(bytes.substr(at, 2)) != seat) return;
    kept[static_cast<size_t>(seat)] = static_cast<float>(text::Val(bytes.substr(at + 2, 10)));
  }
  SeatWeight = kept;
  seatsKept_ = bytes;
}

void QZKELVB::KeepSeatWeights() {
  std::string bytes;
  char rec[16];
  for (int seat = 1; seat <= 16; ++seat) {
    const size_t w = static_cast<size_t>(seat);
    const bool dosing = w == dosingSeat_[1] || w == dosingSeat_[2];
    const float g = dosing ? 0.0f : std::clamp(SeatWeight[w], 0.0f, 99999.0f);
    std::snprintf(rec, sizeof rec, "%02d%010.4f", seat, static_cast<double>(g));
    bytes += rec;
  }
  std::snprintf(rec, sizeof rec, "%05d\r\n", SeatsCheck(bytes.data()));
  bytes += rec;
  if (bytes == seatsKept_) return;
  if (!files::ReplaceAtomic(kSeatsFile, bytes)) {
    // Owed: tried again with the owed writes, once a second, until the disk takes it. A disk
    // already told as refusing writes is not told again for this one.
    seatsOwed_ = true;
    if (!seatsTold_) {
      seatsTold_ = true;
      if (!faultIsWrite_)
        Tell("母液瓶重量未存 The bottle weights of the seats could not be kept in " + std::string(kSeatsFile) +
                 "; they are written again when the file can be written",
             true);
    }
    return;
  }
  seatsKept_ = bytes;
  seatsOwed_ = false;
  seatsTold_ = false;
}
