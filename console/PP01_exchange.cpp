// PP01: the register exchange of carriages, drips, water pipes and the stock-solution water
// register. These tasks turn the requests of AxisTable and DripCommandTable into register
// writes and relay commands, and the controller's registers back into table values.
#include <cmath>
#include <cstdlib>

#include "console/PP01.h"
#include "console/consolefiles.h"
#include "console/consoletables.h"
#include "platform/text/text.h"

using consoletables::Ax;
using consoletables::DCT;
using consoletables::MS;
using consoletables::T;

namespace {

constexpr int kBlack = 0, kGreen = 2, kLightBlue = 9, kLightRed = 12;

// Seconds since a Timer stamp; a negative difference (the stamp lies after midnight's reset)
// counts as Timer itself.
double Since(float stamp) { return text::ElapsedSince(stamp); }

int16_t Round16(double v) { return text::CInt(v); }

}  // namespace

// Registers 3100 to 3107 hold a distance and a status per axis; axis 3 is read from entries 4 and
// 5. A failed read or a distance out of range leaves the axis with its previous values.
void PP01::KPLC2() {
  PlcTable.fill(0);
  if (!ReadRegisters(3100, 8)) return;
  for (int a = 1; a <= 4; ++a) {
    int32_t dist = PlcTable[2 * a - 2];
    int32_t status = PlcTable[2 * a - 1];
    if (static_cast<uint32_t>(dist) < 20000u) {
      Ax(a, 11) = static_cast<int16_t>(dist);
      // A status out of range is stored as 1, not 0, because J777P and kk0000 take 0 as standing
      // at home.
      Ax(a, 10) = static_cast<int16_t>(std::abs(status) < 20000 ? status : 1);
      Label2[a - 1].SetCaption(text::Format(Ax(a, 11), "####0"));
    }
  }
}

// Follows the moves under way: takes the new readings, decides when an axis has stopped, then ends
// the move or sets column 17 back to 1 so that PPPKK sends the rest.
void PP01::J777P(int16_t) {
  if (MS(44) == 1 || MS(44) == 9) return;
  KPLC2();
  auto& t = T();
  for (int a = 1; a <= 4; ++a) {
    if (!(Ax(a, 3) > 0 && Ax(a, 17) > 2 && Ax(a, 8) == 0)) continue;
    bool recent = Since(MS(89 + a)) <= 5;
    // A move the controller lost: the axis reports home long after the send and has moved on.
    if (Ax(a, 10) == 0 && !recent && Ax(a, 9) != Ax(a, 11)) {
      Ax(a, 11) = 0;
      Ax(a, 9) = 0;
      Ax(a, 1) = 0;
      Ax(a, 2) = 0;
    }
    // Column 2 keeps the start position until the move ends, so the current one is start plus or
    // minus travel: 500 with 120 travelled downwards shows 380.
    int current = Ax(a, 4) == 1 ? Ax(a, 2) + Ax(a, 11) : Ax(a, 2) - Ax(a, 11);
    int length = std::abs(Ax(a, 1) - Ax(a, 2));
    Label3[6 * (a - 1)].SetCaption(text::Format(current, "####0"));
    Label2[4 + a - 1].SetCaption(text::Format(length - Ax(a, 11), "####0"));
    if (Ax(a, 9) == Ax(a, 11)) {
      // The travelled distance did not change since it was latched: the move has ended.
      Ax(a, 11) = 0;
      Ax(a, 9) = 0;
      Ax(a, 2) = static_cast<int16_t>(current);
      if (Ax(a, 10) == 0) {
        Ax(a, 1) = 0;
        Ax(a, 2) = 0;
      }
      int d = std::abs(Ax(a, 1) - Ax(a, 2));
      Label2[4 + a - 1].SetCaption(text::Format(d, "####0"));
      bool within = d <= Ax(a, 7);
      if (Ax(a, 19) != 0 || within || t.MoveRetrySwitch < 1) {
        Ax(a, 17) = 0;
        t.AxisRetryCounts[a - 1] = 0;
      } else {
        Ax(a, 17) = 1;
        t.AxisRetryCounts[a - 1]++;
        if (t.AxisRetryCounts[a - 1] > 20) consolefiles::ShowMessage(19);
      }
      // A limit below 40 is ignored, which leaves the fixed 650: at 30 an error of 600 passes, at
      // 100 an error of 101 does not. The test follows the retry choice so that clearing column 17
      // calls off the repeat.
      if ((t.PositionErrorLimit >= 40 && d > t.PositionErrorLimit) || d > 650) {
        t.AxisWatchdogTable[4 + a - 1] = 9999;
        Ax(a, 17) = 0;
      }
      Ax(a, 3) = 0;
      // An approach leg ordered by kk0000 (marker 2) ends here. Column 8 now holds PPPKK off the
      // axis, and column 17 at 0 lets kk0000 send the homing command.
      if (Ax(a, 16) == 1 || PreMoveMarker[a] == 2) {
        Ax(a, 17) = 0;
        Ax(a, 16) = 0;
        Ax(a, 8) = 1;
      }
      for (int k = 0; k <= 4; ++k) Label21[7 * (a - 1) + k].SetBackColor(kBlack);
      Label21[7 * (a - 1) + (Ax(a, 4) == 1 ? 0 : 1)].SetBackColor(kLightBlue);
      int origin = Ax(a, 10) > 2 || Ax(a, 10) < 0 ? 0 : Ax(a, 10);
      Label21[7 * (a - 1) + 2 + origin].SetBackColor(kGreen);
    } else {
      // The latch takes a reading only past an eighth of the way (50 for a length of 400, 2 for
      // lengths up to 100), so a slow start is not mistaken for the end.
      int threshold = length < 101 ? 2 : text::CInt(length / 8.0);
      if (Ax(a, 11) > threshold) Ax(a, 9) = Ax(a, 11);
    }
  }
}

// Starts the moves waiting with column 17 at 1: writes distance and speeds, sets the direction bit
// and hands the axis to J777P with column 17 at 3.
void PP01::PPPKK() {
  if (MS(44) == 1 || MS(44) == 9) return;
  auto& t = T();
  const int axes = std::min<int>(t.AxisCount > 0 ? t.AxisCount : 4, 4);
  for (int a = 1; a <= axes; ++a) {
    int target = Ax(a, 1), pos = Ax(a, 2);
    int dir = target < pos ? -1 : 1;
    int dist = std::abs(target - pos);
    if (Ax(a, 5) < target) consolefiles::ShowMessage(8);
    if (Ax(a, 19) == 0 && target == 0 && pos > 0) {
      Ax(a, 19) = 1;  // a target of 0 means: go home
      continue;
    }
    // Homing step 2 is let through, because the approach leg is an ordinary move. A distance
    // within the tolerance of column 7 sends nothing.
    if (Ax(a, 19) > 2 || Ax(a, 3) > 0 || Ax(a, 8) == 1 || Ax(a, 17) != 1 || Ax(a, 7) >= dist) continue;
    if ((a == 1 || a == 3) && dir == 1) {
      if (Ax(3, 5) < 1) Ax(3, 5) = 1;
      double sum = static_cast<double>(Ax(1, 1)) / Ax(1, 5) + static_cast<double>(Ax(3, 1)) / Ax(3, 5);
      if (sum > MS(20)) consolefiles::ShowMessage(37);
    }
    // With axes 1 and 3 both busy in opposite counting directions, this one waits until the other
    // has reported travel and, when counting up, until a second after the other's send. Column 17
    // stays 1, so the next call tries again.
    if ((a == 1 || a == 3) && Ax(1, 17) > 0 && Ax(3, 17) > 0) {
      int other = a == 1 ? 3 : 1;
      int otherDir = Ax(other, 1) - Ax(other, 2) < 0 ? -1 : 1;
      if (otherDir != dir) {
        bool wait = false;
        if (a == 3 && dir == 1 && Since(MS(90)) < 1) wait = true;
        if (a == 1 && dir == 1 && Since(MS(92)) < 1) wait = true;
        if (Ax(other, 11) == 0) wait = true;
        if (wait) continue;
      }
    }
    Ax(a, 4) = static_cast<int16_t>(dir);
    Ax(a, 17) = 2;
    double vmax = Ax(a, 12), vmin = Ax(a, 13), D = Ax(a, 14), R = Ax(a, 15);
    if (R == 0 || Ax(a, 5) == 0 || vmax == 0 || vmin == 0 || D == 0) {
      if (SpeedMessageShown == 0) {
        SpeedMessageShown = 1;
        consolefiles::ShowMessage(9);
      }
      return;
    }
    int speed = Round16(vmax), dec = Round16(D / R);
    // Too short for full speed: with vmax 1000, vmin 200, D 400 and R 5, a distance of 100 gives
    // 0.25 * 800 + 200 = 400, and dec falls from 80 to 5.
    if (dist < D) {
      speed = Round16(dist / D * (vmax - vmin) + vmin);
      dec = Round16(dist / R * dist / D);
    }
    double k = t.StartSpeedDivisor;
    if (!(k > 1 && k <= 2)) {
      k = 1.7;
      t.StartSpeedDivisor = 1.7f;
    }
    int start = Round16(speed / k);
    if (start < vmin) start = Round16(vmin);
    if (Ax(a, 16) != 1) {
      int16_t corrected = consolefiles::CompensateAxisTarget(static_cast<int16_t>(a), static_cast<int16_t>(dist),
                                                             static_cast<int16_t>(dir));
      if (corrected != -888) dist = corrected;
    }
    PlcTable[0] = dist;
    PlcTable[1] = speed;
    PlcTable[2] = dec;
    PlcTable[3] = start;
    WriteRegisters(static_cast<int16_t>(4100 + 100 * (a - 1)), 4);
    // The four registers are written before this bit is set, since they describe the move it
    // starts. Axis 3 downwards uses the registers from 4300 and bit 1112 + 20 = 1132.
    BitCommand("70", static_cast<int16_t>((dir == 1 ? 1111 : 1112) + 10 * (a - 1)));
    Ax(a, 17) = 3;
    Ax(a, 3) = 1;
    MS(89 + a) = static_cast<float>(text::Timer());
    // Readings are not negative, so J777P cannot find the move ended before it has latched a
    // distance.
    Ax(a, 9) = -999;
    if (Ax(a, 19) == 0) t.AxisWatchdogTable[4 + a - 1]++;
    Text1[a - 1].SetText(text::Format(Ax(a, 1), "####0"));
    Label3[6 * (a - 1) + 2].SetCaption(text::Format(dist, "####0"));
    Label3[6 * (a - 1) + 3].SetCaption(text::Format(speed, "####0"));
    Label3[6 * (a - 1) + 4].SetCaption(text::Format(dec, "####0"));
    Label3[6 * (a - 1) + 5].SetCaption(text::Format(start, "####0"));
    Label21[7 * (a - 1) + 5].SetBackColor(kLightRed);
    forms::DoEvents();
  }
}

// Homing runs over several calls by column 19: 1 is requested, 2 approaching or ready, 3 command
// sent, 0 home.
void PP01::kk0000() {
  auto& t = T();
  for (int a = 1; a <= 4; ++a) {
    if (Ax(a, 19) <= 0) continue;
    if (Ax(a, 19) == 1) {
      // Beyond a tenth of the limit the axis first drives to a twentieth: with a limit of 2000,
      // position 900 gets a target of 100.
      if (Ax(a, 2) > text::CInt(0.1 * Ax(a, 5))) {
        // Approach the home position with a move first.
        if (PreMoveMarker[a] != 1) PreMoveMarker[a] = 2;
        Ax(a, 1) = text::CInt(0.05 * Ax(a, 5));
        Ax(a, 19) = 2;
        Ax(a, 17) = 1;
      } else {
        Ax(a, 19) = 2;
        Ax(a, 3) = 0;
        Ax(a, 17) = 0;
      }
    } else if (Ax(a, 19) == 2 && Ax(a, 17) == 0 && Ax(a, 3) == 0) {
      PlcTable[0] = Ax(a, 13);
      // A homing command the controller did not take (a silent controller, a lost line) is
      // sent again on the next cycle: the axis stays ready to home, instead of waiting for good
      // for a home position that no command was given for while its carriage takes no moves.
      if (!WriteRegisters(static_cast<int16_t>(4112 + 100 * (a - 1)), 1) ||
          !BitCommand("70", static_cast<int16_t>(1110 + 10 * (a - 1)))) {
        forms::DoEvents();
        continue;
      }
      Text1[a - 1].SetText("---");
      for (int k = 2; k <= 5; ++k) Label3[6 * (a - 1) + k].SetCaption("----");
      Ax(a, 17) = 3;
      Ax(a, 3) = 2;
      Ax(a, 1) = 0;
      Ax(a, 2) = 0;
      MS(89 + a) = static_cast<float>(text::Timer());
      Ax(a, 19) = 3;
      if (PreMoveMarker[a] == 2) {
        PreMoveMarker[a] = 0;
        Ax(a, 8) = 0;
      }
      Label21[7 * (a - 1) + 6].SetBackColor(kLightRed);
    } else if (Ax(a, 19) == 3) {
      t.AxisWatchdogTable[4 + a - 1] = 0;
      for (int k = 0; k <= 6; ++k) Label21[7 * (a - 1) + k].SetBackColor(kBlack);
      if (PreMoveMarker[a] == 2) {
        PreMoveMarker[a] = 0;
        Ax(a, 8) = 0;
      }
      // Status 0 from the controller ends the homing; until then this step repeats on each call.
      if (Ax(a, 10) == 0) {
        Ax(a, 19) = 0;
        Ax(a, 17) = 0;
        Ax(a, 3) = 0;
        Ax(a, 1) = 0;
        Ax(a, 2) = 0;
        Label3[6 * (a - 1)].SetCaption("0");
        Label2[a - 1].SetCaption("0");
      }
    }
    forms::DoEvents();
  }
}

// Opens the valves for the drip and the four water pipes of each balance. A drip goes from state 1
// to 2 when it is written and to 0 when its time has passed on the console's own clock.
void PP01::PPPYY(int16_t) {
  for (int bal = 1; bal <= 2; ++bal) {
    const int b = bal == 1 ? 0 : 50;
    const int firstPipe = bal == 1 ? 121 : 125;
    const int timeBase = bal == 1 ? 10 : 60;
    auto writeValve = [this, bal](int n, double seconds) {
      // Noted first: a console killed while the valve runs leaves the note to the next start,
      // which lets no cup under the valve until its time is out.
      const int slot = n <= 120 ? consolefiles::DripSlot(static_cast<int16_t>(bal)) : consolefiles::PipeSlot(static_cast<int16_t>(n));
      consolefiles::NoteValveOpen(slot, static_cast<int16_t>(n), static_cast<float>(seconds));
      // The register takes hundredths of a second: 2.5 seconds at n = 121 writes 250 to register
      // 2340.
      PlcTable[0] = text::CLng(seconds * 100);
      WriteRegisters(static_cast<int16_t>(2100 + 2 * (n - 1)), 1);
      if (n >= 126 && n <= 128) {
        PlcTable[0] = text::CLng(seconds * 100);
        WriteRegisters(static_cast<int16_t>(132 + 2 * (n - 126)), 1);
      }
    };
    // Drip at a bottle position.
    int n = text::CInt(DCT(b + 8));
    float time = DCT(b + 3);
    if (time > 0 && n > 0 && DCT(b + 4) != 0) {
      if (DCT(b + 4) == 1) {
        if (n <= 120) {
          Label19[bal - 1].SetCaption(text::Format(time, "##0.00"));
          Label19[bal - 1].SetBackColor(kLightRed);
        }
        writeValve(n, time);
        DCT(b + 5) = static_cast<float>(text::Timer());
        DCT(b + 4) = 2;
      } else if (DCT(b + 4) == 2) {
        if (Since(DCT(b + 5)) > time) {
          DCT(b + 4) = 0;
          if (n <= 120) {
            Label19[bal - 1].SetCaption("");
            Label19[bal - 1].SetBackColor(kBlack);
          }
        }
      }
    }
    // Water pipes.
    for (int k = 0; k <= 3; ++k) {
      float& pipeTime = DCT(timeBase + k);
      float& sent = DCT(timeBase + 4 + k);
      // A stamp of 0 means not yet sent. A time of 3 is written on one pass and cleared on the
      // first pass more than 3 seconds later, which frees the pipe for a new request.
      if ((pipeTime == 0 || sent != 0) && Since(sent) > pipeTime) {
        pipeTime = 0;
        sent = 0;
      } else if (pipeTime > 0 && sent == 0) {
        writeValve(firstPipe + k, pipeTime);
        sent = static_cast<float>(text::Timer());
      }
      forms::DoEvents();
    }
  }
}

void PP01::pppyyuu() {
  auto& t = T();
  if (t.Register3150Request == 1) {
    PlcTable.fill(0);
    // Request 1 is left standing, so the register is read on each call; a failed read or a value
    // of 20000 or more keeps the last one.
    if (ReadRegisters(3150, 1) && std::abs(PlcTable[0]) < 20000) {
      t.Register3150Value = static_cast<int16_t>(PlcTable[0]);
      Label16.SetCaption(text::Format(t.Register3150Value, "#0"));
    }
  } else if (t.Register3150Request == 2) {
    PlcTable[0] = 0;
    WriteRegisters(3150, 1);
    t.Register3150Request = 0;
    t.Register3150Value = 0;
  }
}
