// The live side of the coordinate screen: the monitor tick (station table, temperatures, calls,
// inputs, the turn test) and go88wa, one step of the automatic in/out test of a pot's seats.
#include <cmath>
#include <string>

#include "dyeing/sorbi/PLC999.h"
#include "dyeing/sorbi/RD88A.h"
#include "dyeing/sorbi/ZEVRO.h"
#include "dyeing/sorbi/sorbitables.h"
#include "platform/text/text.h"

using namespace sorbi;

void RD88A::Timer1_Timer() {
  auto& t = T();
  const double now = Now();
  // The port box: the controller's port, or, red, that the controller there does not answer.
  // The box holds a few characters: the whole words stand on the message line, unless it
  // tells something else, and go from it when the controller answers again.
  if (sorbi::LinkMade() && t.PlcWordBuffer[0] > 0) {
    const bool silent = sorbi::Link().LineSilent();
    const int port = static_cast<int>(t.PlcWordBuffer[0]);
    const std::string words = controllerframe::SilentLineText(port);
    Label1[9].SetCaption(silent ? "無回應" : text::Format(port, "###0"));
    Label1[9].SetBackColor(silent ? 12 : 8);
    if (silent && Label16.Caption().empty()) Label16.SetCaption(words);
    else if (!silent && Label16.Caption() == words) Label16.SetCaption("");
  }
  Label10[4].SetCaption(text::Format(t.PositionResetRequest[1], "###0"));
  if (TurnStartTime != 0 && SelectedPot >= 1) {
    // Seconds of the turn test, across midnight too.
    const double el = Elapsed(TurnStartTime, now);
    // The first second is skipped, which also keeps the division below away from zero. Five turns
    // after 15 seconds show as 60 / 15 * 5 = 20.0 per minute.
    if (el > 1.0) {
      Label1[6].SetCaption(text::Format(el, "##0"));
      Label1[22].SetCaption(text::Format(60 / el * TurnCount, "##0.0"));
      if (St(SelectedPot + 6, 1) == 0 && St(SelectedPot + 6, 5) == 0) {
        TurnStartTime = 0;
        Label1_Click(4);
      }
    }
  }
  int16_t s1 = 1, s2 = 2;
  if (InOutTestTable[1] > 0) go88wa(s1);
  if (InOutTestTable[6] > 0) go88wa(s2);
  if (SelectedPot >= 1) Text1[70].SetBackColor(AtHome(SelectedPot + 6) ? 9 : 0);
  const bool both = t.PotCounts[1] > 0 && t.PotCounts[2] > 0;
  // Pot p runs on drive p + 6. With 4 and 4 pots both sets are in use and drives 1 to 14 are
  // shown; with 6 and 0 it is drives 4 to 12, the same range LoadMachineSettings reads.
  const int first = both ? 1 : 4, last = both ? t.PotCounts[0] + 6 : t.PotCounts[1] + 6;
  for (int n = first; n <= last && n <= 14; ++n) {
    const int row = n - 1;
    Label8[row].SetCaption(text::Format(St(n, 4), "#######0"));
    // During a move, column 3 is taken as the start, 4 as the target and 13 as the way gone: from
    // 5000 to 1000 with 300 gone the label shows 4700, from 1000 to 5000 it shows 1300.
    const double position = St(n, 5) > 0 ? (St(n, 3) < St(n, 4) ? St(n, 3) + St(n, 13) : St(n, 3) - St(n, 13)) : St(n, 3);
    Label7[row].SetCaption(text::Format(position, "#######0"));
    Label6[row].SetCaption(text::Format(St(n, 6), "#######0"));
    Label6[row].SetBackColor(St(n, 6) != 0 ? 9 : 8);
  }
  for (int p = 1; p <= 8; ++p) {
    Label14[p + 39].SetCaption(p <= t.PotCounts[0] ? text::Format(t.PlcInputValues[static_cast<size_t>(p)], "##0.0") : "---");
    const float call = t.PotCallTimes[static_cast<size_t>(p)];
    Label14[p + 7].SetCaption(text::Format(call, "####0"));
    Label14[p + 7].SetBackColor(call == 1 ? 12 : 0);
  }
  for (int s = 1; s <= 2; ++s) {
    const int a = s == 1 ? 2 : 4;
    Label12[a].SetBackColor(Input(s, 0) > 0 ? 12 : 0);
    Label12[a].SetCaption(text::Format(Input(s, 2), "#0"));
    Label12[a + 1].SetBackColor(Input(s, 1) > 0 ? 12 : 0);
    Label12[a + 1].SetCaption(text::Format(Input(s, 3), "#0"));
  }
}

// A seat gets mark 2 on a missed first stroke and keeps it even when the repeat succeeds. Mark 0
// leaves the colour alone.
void RD88A::ShowMarks() {
  for (int n = 1; n <= 24; ++n) {
    const int16_t m = SeatTestMarks[static_cast<size_t>(n)];
    if (m == 1) Label2[n - 1].SetForeColor(11);
    if (m == 2) Label2[n - 1].SetForeColor(2);
  }
}

// The end of a test: the start button back, automatic mode, the first row selected.
void RD88A::CloseTest(int s) {
  // Each set has five cells, 1 to 5 and 6 to 10; cell 0 is shared by both and asks for a stop.
  const size_t b = s == 1 ? 0 : 5;
  Command2[17].SetEnabled(false);
  Command2[16].SetEnabled(true);
  Label1_Click(40);
  InOutTestTable[0] = 0;
  Label2_Click(0);
  InOutTestTable[b + 1] = 0;
}

// A step that never blocks: it returns until both stroke drives are idle and home, the pot drive
// is idle, the turntable request is gone and 1.5 seconds have passed since the last stamp. States
// 1 to 3 prepare, 4 to 7 repeat for each seat, 20 and 21 finish.
void RD88A::go88wa(int16_t& set) {
  const int s = set;
  auto& t = T();
  const size_t b = s == 1 ? 0 : 5;
  auto& state = InOutTestTable[b + 1];
  auto& stamp = InOutTestTable[b + 2];
  auto& seat = InOutTestTable[b + 4];
  auto& retries = InOutTestTable[b + 5];
  const int f = FirstStroke(s), g = SecondStroke(s);
  const size_t tb = static_cast<size_t>(5 * (s - 1));
  if (SelectedPot < 1) return;
  const int pd = SelectedPot + 6;
  if (!Idle(f) || !Idle(g)) return;
  // The strokes get their return here: states 5 to 7 post only the way out, and the next state is
  // judged once the drive is back home.
  if (!AtHome(f)) {
    SendHome(f);
    return;
  }
  if (!AtHome(g)) {
    SendHome(g);
    return;
  }
  if (!Idle(pd) || t.TurntableRequests[tb + 1] > 0) return;
  Label12[0].SetCaption(text::Format(state, "#0"));
  const double now = Now();
  if (!(Elapsed(stamp, now) > 1.5)) return;
  auto mark = [&] { stamp = static_cast<float>(now); };
  const float firstStroke = t.MachineSettings[s == 1 ? 2 : 6], secondStroke = t.MachineSettings[s == 1 ? 3 : 7];
  int16_t pot = static_cast<int16_t>(SelectedPot);
  switch (Whole(state)) {
    case 1:
      SeatTestMarks.fill(0);
      Label1_Click(38);
      t.TurntableRequests[tb + 4] = pot;
      t.TurntableRequests[tb + 1] = 1;
      // One less than the chosen row, since state 4 adds one first: row 5 gives 4 and the test
      // begins at seat 5.
      seat = static_cast<float>(SelectedRow - 1);
      mark();
      state = 2;
      return;
    case 2: {
      int16_t outer = 1, inner = 0, result = 0;
      ZEVRO::MoveToPotPosition(pot, outer, inner, result);
      // A result of 1 means no move was posted, for instance because the pot was sent home at its
      // move limit; the state stays and a later tick tries again.
      if (result == 0) {
        mark();
        state = 3;
      }
      return;
    }
    case 3:
      // The test strokes a cup through the seats: it waits for one put on the carriage.
      if (InOutTestTable[0] == 1) {
        InOutTestTable[0] = 0;
        Label16.SetCaption("");
        state = 20;
      } else if (Input(s, 0) == 1) {
        retries = 0;
        Label16.SetCaption("");
        state = 4;
      } else {
        Label16.SetCaption(CupWantedText(s));
      }
      return;
    case 4: {
      // A stop is looked at only in states 3 and 4, so strokes already begun on a seat are not cut
      // short by it.
      if (InOutTestTable[0] == 1) {
        InOutTestTable[0] = 0;
        state = 20;
        return;
      }
      ShowMarks();
      if (seat < 0) seat = 0;
      seat += 1;
      if (seat > 24) {
        state = 20;
        return;
      }
      const int n = Whole(seat);
      SeatTestMarks[static_cast<size_t>(n)] = 1;
      for (int k = 0; k <= 31; ++k) Label2[k].SetBackColor(0);
      Label2[n - 1].SetBackColor(12);
      // Seats 1 to 8 are inner, 9 to 24 are outer 1 to 16: seat 12 gives outer 4, inner 0.
      // MoveToPotPosition refuses a call with both above zero.
      int16_t outer = static_cast<int16_t>(n > 8 ? n - 8 : 0), inner = static_cast<int16_t>(n <= 8 ? n : 0), result = 0;
      ZEVRO::MoveToPotPosition(pot, outer, inner, result);
      if (result == 0) {
        mark();
        state = 5;
      }
      return;
    }
    case 5:
      St(f, 4) = firstStroke;
      mark();
      state = 6;
      return;
    case 6: {
      ShowMarks();
      const int n = Whole(seat);
      if (Input(s, 2) == 1) {
        retries = 0;
        St(g, 4) = secondStroke;
        mark();
        state = 7;
        return;
      }
      if (n >= 1 && n <= 24) SeatTestMarks[static_cast<size_t>(n)] = 2;
      Link().bbbeee(pot, 10, 2, 1);
      retries += 1;
      // Counted from zero, three misses each repeat the stroke and the fourth closes the test,
      // without the turntable request of state 20.
      if (retries > 3) {
        // Stopped by its retries: closed as at its end, so the screen takes clicks again.
        ShowMarks();
        CloseTest(s);
        return;
      }
      St(f, 4) = firstStroke;
      mark();
      return;
    }
    case 7:
      if (Input(s, 3) == 1) {
        state = 4;
        return;
      }
      Link().bbbeee(pot, 10, 2, 1);
      retries += 1;
      if (retries > 3) {
        ShowMarks();
        CloseTest(s);
        return;
      }
      St(g, 4) = secondStroke;
      mark();
      return;
    // Reached past seat 24 or by a stop. State 21 closes the test only when the check above finds
    // this turntable request back at zero.
    case 20:
      t.TurntableRequests[tb + 4] = pot;
      t.TurntableRequests[tb + 1] = 1;
      mark();
      state = 21;
      return;
    case 21:
      ShowMarks();
      CloseTest(s);
      return;
    default:
      state = 0;
      return;
  }
}
