// The stock-solution machine behind the controller simulator's frames (32-bit items; register
// n and n + 1 hold one item):
//   D716 + 8(n-1)   write  move of stepper axis n = 1..21: direction (1 up, 2 down), speed
//                          (steps/s), distance, acceleration; a move down ends at the home sensor
//   D716 / D748     write  one word: the two-position axis 1 / 5 (balance lift of turntable 1 /
//                          2): 1 extend, 2 retract
//   D208 + 6(n-1)   read   axis n: busy (0/1), home flag (0 at home, 1 away; axes 1, 5: 0
//                          retracted, 2 extended, 1 travelling), counted distance of the move
//   D184 .. D198    read   balances 4, 3, 2, 1: count (0.001 g for balance 4, 0.01 g for the
//                          others) and the sign's character code; a little noise on each read
//   D500 + 2(i-1)   write  valve i open for the value in ms (valves 1, 2) or 1/100 s (3 and up)
//   D520            write  the valve group: open time in 1/100 s and two further values
//   D1500           read   two analog values (tenths) and six photo-eye inputs (1)
//   D1646           kept   the machine stop word: axes stand while it is 1 or more
// With turntable t's balance lift extended, balance t weighs the vessel at the station seat
// (the seat whose stored position the rotation axis 2 / 6 stands at). Valve 1 / 2 drains the
// vessel at the station seat of turntable 1 / 2; water valves 3, 4 / 5, 6 fill it; valves 7, 8
// fill the vessel at place 7 on balance 3, valves 9 and 10 the one at place 8; the group fills
// the vessel of balance 4. Every other register is kept as written.
//
// Vessels travel with the carriage stations: a gripper that closes (moves up) with its lift
// lowered (more than 1000 steps down) takes the vessel standing at the station's X (axis 10 / 14) and Y (9 / 13), one that
// opens (moves down) with its lift lowered puts the vessel it holds there. Places 6, 7 and 8
// are balance 4, balance 3 and the water filling place; the turntable places (BBXYZ.222
// records 361..368, 369..376) hold the seats that stand there as the turntable is turned (the
// station seat at place 1, the next seats after it); any other place keeps what is put down.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/controllersim/controllersim.h"

namespace controllersim {

class StockModel : public Model {
 public:
  struct Settings {
    int axes = 21;
    double travelLimit = 400000;        // end switch of every axis
    double carriageSeconds = 0.8;       // the two-position axes' travel
    double drainRate = 2.0;             // g/s of valves 1 and 2
    double fillRate = 5.0;              // g/s of the water valves and the group
    double noise = 0.004;               // g, either side
    double defaultSpeed = 1000;         // steps/s of a move written with speed 0
    // Stored seat positions of the turntables (CCXX records 1..10 and 11..20).
    std::array<std::array<int32_t, 10>, 2> seats{};
    // Grams in the vessel on each seat; 0 = no vessel there.
    std::array<std::array<double, 10>, 2> vessels{};
    double balance3 = 0, balance4 = 0;  // vessels on balances 3 and 4
    double place8 = -1;                 // the vessel at place 8 (-1: none)
    // The part of each seat's weight that stays on the seat (a cup holder): a hand takes only
    // what stands in it.
    std::array<std::array<double, 10>, 2> holders{};
    // Coordinates (X, Y) of places 6, 7, 8 and of the eight turntable places of each turntable;
    // 0, 0: not known.
    struct Point {
      double x = 0, y = 0;
    };
    Point place6, place7, place8At;
    std::array<std::array<Point, 8>, 2> turntablePlaces{};
    // Vessels standing at other places.
    struct Loose {
      double x = 0, y = 0, grams = 0;
    };
    std::vector<Loose> loose;
    int stallAxis = 0;                  // fault: this axis stops short of every move
    double stallFraction = 0.5;
    // The machine's physical state (where the axes and lifts stand, what every vessel holds and
    // where it stands) is kept in this file as it changes and read back at the next start: a
    // controller killed and started again loses its registers and open valves, not the machine.
    std::string stateFile;
  };

  struct Axis {
    double position = 0;
    double start = 0;      // position where the run started
    bool busy = false;
    int dir = 0;
    double speed = 0;
    double distance = 0;   // length of the run
    double travelled = 0;  // counted distance
    double stopAfter = -1; // a stalling axis stops after this distance
    // Two-position axes 1 and 5.
    int lift = 0;          // 0 retracted, 2 extended, 1 travelling
    int liftTarget = 0;
    double liftArrive = 0;
  };

  explicit StockModel(Simulator& sim);
  StockModel(Simulator& sim, Settings settings);

  void OnWrite(Simulator& sim, int first, int words) override;
  // The controller starts again while the machine stays where it is (a reboot behind a line
  // that stays open): moves and valve openings under way stop, every axis's counted distance
  // starts again from 0, the registers written to it are cleared; where the axes, lifts and
  // vessels stand is kept. What a controller process killed and started again on the same
  // state file does, for tests that keep the simulator in their own process.
  void RestartController(Simulator& sim);
  void Advance(Simulator& sim, double now, double dt) override;

  const Axis& AxisAt(int n) const { return axes_[static_cast<size_t>(n)]; }
  void SetAxisPosition(int n, double position);
  // The seat (1..10) standing at the station on turntable t, 0 when none.
  int StationSeat(int t) const;
  double& Vessel(int t, int seat) { return settings_.vessels[static_cast<size_t>(t - 1)][static_cast<size_t>(seat - 1)]; }
  double Weight(int balance) const;   // without noise
  // Grams of the vessel that station s holds, -1 when it holds none.
  double Carried(int s) const { return carried_[static_cast<size_t>(s)]; }
  Settings& settings() { return settings_; }
  // Openings seen: valve (0 = the group) and seconds.
  struct Opening {
    int valve;
    double seconds;
  };
  const std::vector<Opening>& Openings() const { return openings_; }

  // Parses one stock-machine argument of the simulator program at argv[i] (and its values);
  // false when argv[i] is not one of them. ok becomes false on a bad value.
  static bool ParseArgument(int argc, char** argv, int& i, Settings& settings, bool& ok);
  // Places 6..8 and the turntable places from the coordinate file BBXYZ.222; false when it
  // cannot be read.
  static bool LoadPlaces(const std::string& path, Settings& settings);
  static const char* Usage();

 private:
  void Publish(Simulator& sim);
  void LoadState();
  void SaveState(double now);
  double savedAt_ = -1;
  std::string saved_;
  // The gripper of station s has closed (take) or opened (put).
  void Gripped(int s, bool closed);
  Simulator& sim_;
  Settings settings_;
  std::array<Axis, 26> axes_{};
  std::array<double, 21> valveUntil_{};
  double groupUntil_ = 0;
  uint32_t seed_ = 12345;
  std::vector<Opening> openings_;
  std::array<double, 3> carried_{-1, -1, -1};
};

}  // namespace controllersim
