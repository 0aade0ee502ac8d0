// The drip-dispensing robot's machine for the controller simulator: eight positioning axes,
// the drip valves of the two turntables' seats, the water pipes and the two balances whose
// lines the robot reads. Written from what the robot's controller must do; the registers and
// bits (32-bit items, n = axis 1..8, p = seat channel 0..11, b = balance 1, 2):
//   D4100 + 100(n-1)  write  move block: distance, speed (counts/s), acceleration, deceleration
//   D4114 + 100(n-1)  write  speed pair (10, 100), kept
//   bit 1101 + 100(n-1) "70" move forward by the distance; 1102 backward; 1100 homing
//   D3100 + 4(n-1)    read   counts travelled since the last start
//   D3102 + 4(n-1)    read   status: 0 at home, 1 away, 2 moving
//   D5000 / D5002     write  drip time of balance 1 / 2 in hundredths of a second
//   bit 701 + p / 801 + p "70" opens drip valve p: seat p + 1's bottle drips into the cup on
//                      balance 1 / 2 for the time held, then the register is cleared
//   D6000 + 2w / D6010 + 2w (w = 0..4: channels 90..94) water time in hundredths of a second;
//   bit 791 + w / 891 + w "70" runs the pipe onto balance 1 / 2, the register reads non-zero
//                      while water runs and 0 when done
//   D4118            the add-water request of the simulated operator (1), kept as written
// The two carriages with their grippers (u = carriage 1, 2): axis u carries it along the track
// (X), axis u + 2 across (Y), axis u + 6 is its gripper's lift:
//   D4110 / D4210     write  the depth the lift of carriage 1 / 2 goes down by (counts)
//   bit 1701 / 1801   "70" lowers the lift by that depth; 1700 / 1800 raises it home
//                      (the lift's status at D3126 / D3130 as any axis: 0 up, 1 down, 2 moving)
//   bit 1105 / 1205   "70" closes gripper 1 / 2, 1106 / 1206 opens it (D4112 the grip steps);
//                      the gripper acts only with its lift down and at rest (an empty one
//                      opens anywhere)
//   D3132 / D3134     read   gripper 1 / 2: 0 open and empty, 1 holding, 2 closed on nothing
// The places a gripper reaches are points of its carriage (X, Y within placeTolerance): the
// rack (one bottle per place, shared by both carriages), the loading points of the carriage's
// turntable (each over the seat that the turntable's rotation brings there) and the cup places
// of its side. Closing over a place takes what stands there; opening over a place that holds
// something does not open (the bottle cannot be set down). A cup let go at the first loading
// point of its turntable is set on the balance.
//   bits 1107/1108, 1111/1112, D4112: kept as written
// Each balance line is "ST,+0012.345  g" ("US" while the weight settles), CR LF.
#pragma once
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/controllersim/controllersim.h"

namespace controllersim {

class RobotModel : public Model {
 public:
  explicit RobotModel(Simulator& sim);
  ~RobotModel() override;
  RobotModel(const RobotModel&) = delete;
  RobotModel& operator=(const RobotModel&) = delete;

  void OnBit(Simulator& sim, int bit, bool set) override;
  void OnWrite(Simulator& sim, int firstRegister, int words) override;
  void Advance(Simulator& sim, double now, double dt) override;

  // --- settings ---------------------------------------------------------------------
  double homingSpeed = 4000;      // counts/s
  double defaultSpeed = 1000;     // counts/s of a move written with speed 0
  double speedFactor = 1;         // all axes run this much faster (fast tests)
  double dripRate = 0.5;          // grams per second of an open drip valve
  double pipeRate = 20;           // grams per second of a water pipe (the small pipe 91: 1 g/s)
  double noise = 0.02;            // relative, drawn per flow step
  double settleSeconds = 0.3;     // a balance shows "US" this long after its weight changed
  double lineInterval = 0.05;     // seconds between two lines of a balance
  // The play of the drives of axes 1..6: a backward run ends this many counts short of the
  // counts it reports travelled (the robot's read-back allows for 2 counts, the simulated
  // robot has them).
  int backlash = 0;
  // The error of an axis's move (counts travelled minus counts commanded) by direction
  // (+1 / -1) and commanded distance.
  void SetAxisError(int axis, std::function<int(int dir, int distance)> error) { errors_[axis] = std::move(error); }
  void SetPipeRate(int balance, int channel, double gramsPerSecond) { pipeRates_[{balance, channel}] = gramsPerSecond; }
  void SetDrySeat(int balance, int seat, bool dry) { dry_[{balance, seat}] = dry; }
  void SetDryPipe(int balance, int channel, bool dry) { dryPipe_[{balance, channel}] = dry; }
  void SetSilentBalance(int balance, bool silent) { silent_[balance & 3] = silent; }
  void SetNeverSettles(int balance, bool on) { restless_[balance & 3] = on; }

  // A simulated operator at balance 1 for the stock-solution preparation: once bit 1109 is set
  // he puts a cup of cupGrams on the balance after operatorDelay seconds, pours dyeGrams into it
  // after as long again and then asks for water through register 4118 (1). The next time the
  // bit is set he first takes the cup away. Resetting the bit stops him.
  bool operatorOn = false;
  double cupGrams = 150, dyeGrams = 10.5, operatorDelay = 3;

  // --- the carriages' world ------------------------------------------------------------
  double liftSpeed = 2000;       // counts/s of a gripper lift
  double gripSeconds = 0.3;      // a gripper closes or opens in this time
  int placeTolerance = 30;       // counts: how near a carriage must stand to a place
  double cupWeight = 80;         // grams of a cup set on a balance
  // Rack place `place` (1..120) at (x, y) holding `bottle` (0 = empty).
  void SetRackPlace(int place, int x, int y, int bottle);
  // Loading point L (1..) of turntable t (1, 2) at (x, y) of carriage t.
  void SetLoadingPoint(int turntable, int point, int x, int y);
  // The turntable positions that bring each seat (1..n) of turntable t to the drip station;
  // standing at none of them, seat 1 is under loading point 1.
  void SetSeatPositions(int turntable, std::vector<int> positions);
  // Cup place n of turntable t's side at (x, y), with a cup on it or not.
  void SetCupPlace(int turntable, int n, int x, int y, bool cup);
  // What a seat holds: a bottle number, 0 = known empty (it drips nothing); a seat never set
  // and never served by a gripper holds the operator's bottle and drips.
  void SetSeatBottle(int turntable, int seat, int bottle) { seats_[{turntable, seat}] = bottle; }
  int SeatBottle(int turntable, int seat) const;   // -1 = the operator's, never set
  int RackBottle(int place) const;
  int Holding(int carriage) const { return carriages_[Slot2(carriage)].held; }   // 0 none, -1 a cup
  int GripperState(int carriage) const { return carriages_[Slot2(carriage)].state; }
  int CupsOnBalance(int balance) const { return cupsOnBalance_[balance & 3]; }
  // The places of the machine as a station root's machine parameters give them
  // (<root>/c/veskexe/data/plc8.DAT, folders matched without regard to case): rack place m at
  // the point of parameter 64 + m holding bottle m, the loading points, cup places (each with
  // a cup) and seat positions of both turntables. False when the file is not there.
  bool LoadPlaces(const std::filesystem::path& root);
  // The seat of turntable t standing under loading point L now.
  int SeatAt(int turntable, int point) const;

  // --- state --------------------------------------------------------------------------
  double Position(int axis) const { return axes_[Slot(axis)].position; }
  bool AxisMoving(int axis) const { return axes_[Slot(axis)].mode != 0; }
  double Weight(int balance) const { return weight_[balance & 3]; }
  void SetWeight(int balance, double grams);
  void AddWeight(int balance, double grams) { SetWeight(balance, Weight(balance) + grams); }
  bool Stable(int balance) const;
  // Grams seat `seat` (1..12) of balance b has dripped, and the valve openings seen.
  double Dripped(int balance, int seat) const;
  // Grams bottle n has dripped (from whichever seat it stood on).
  double DrippedFromBottle(int bottle) const;
  int Openings() const { return openings_; }

  // --- the machine across a restart of its controller ----------------------------------
  // When set, the machine itself (where the axes stand, what each gripper holds, what stands on
  // the seats, in the rack and at the cup places, what the balances weigh and the grams each
  // seat and bottle dripped) is kept in this file as it changes: a controller killed and
  // started again loses its registers, open valves and moves under way, not the machine.
  std::string stateFile;
  // Reads stateFile back over the places set so far (a line that does not read leaves that
  // part as it is); false when there is no file.
  bool LoadState();
  std::string StateText() const;

  // The balance's next line, or empty when none is due (silent balance, or less than
  // lineInterval since the last one).
  std::string TakeLine(int balance);
  static std::string Line(double grams, bool stable);

 private:
  struct Axis {
    int mode = 0;          // 0 idle, 1 moving, 2 homing
    double position = 0;   // true position; 0 = home
    double start = 0;
    double travelled = 0;  // counts since the last start
    double length = 0;     // counts this run travels
    int dir = 1;
    double speed = 0;
  };
  struct Timed {
    double until = -1;     // clock when the valve or pipe closes; -1 closed
    int reg = 0;
  };
  struct Carriage {
    int held = 0;        // bottle number held, -1 a cup, 0 nothing
    int state = 0;       // 0 open, 1 holding, 2 closed on nothing
    int pending = 0;     // 1 closing, -1 opening, 0 none
    double until = 0;    // clock when the pending grip ends
  };
  struct Point {
    int x = 0, y = 0;
  };
  static size_t Slot(int axis) { return static_cast<size_t>(axis < 1 ? 0 : axis > 8 ? 7 : axis - 1); }
  static size_t Slot2(int carriage) { return carriage == 2 ? 1 : 0; }
  bool At(int carriage, const Point& p) const;
  void Grip(int carriage, bool close);
  void FinishGrip(int carriage);
  void Publish();
  // Writes the state file when it changed, at most every 50 ms unless `now`.
  void SaveState(bool now);
  void StartMove(int n, int dir);
  void StartHoming(int n);
  void Flow(int balance, double grams, double now);
  double Noisy(double grams);

  Simulator& sim_;
  double now_ = 0;
  std::array<Axis, 8> axes_{};
  std::map<int, std::function<int(int, int)>> errors_;
  std::map<std::pair<int, int>, Timed> drips_;   // (balance, seat channel)
  std::map<std::pair<int, int>, Timed> pipes_;   // (balance, channel 90..94)
  std::map<std::pair<int, int>, double> pipeRates_;
  std::map<std::pair<int, int>, bool> dry_, dryPipe_;
  std::map<std::pair<int, int>, double> dripped_;
  std::map<int, double> bottleDripped_;
  std::array<double, 4> weight_{};
  std::array<double, 4> changed_{-1e9, -1e9, -1e9, -1e9};
  std::array<double, 4> lastLine_{-1e9, -1e9, -1e9, -1e9};
  std::array<bool, 4> silent_{}, restless_{};
  int openings_ = 0;
  std::array<Carriage, 2> carriages_{};
  std::map<int, std::pair<Point, int>> rack_;                  // place -> (point, bottle)
  std::map<std::pair<int, int>, Point> loading_;               // (turntable, point)
  std::map<int, std::vector<int>> seatPositions_;              // turntable -> positions
  std::map<std::pair<int, int>, std::pair<Point, bool>> cups_; // (turntable, n) -> (point, cup)
  std::map<std::pair<int, int>, int> seats_;                   // (turntable, seat) -> bottle
  std::array<int, 4> cupsOnBalance_{};
  int operatorStage_ = 0;   // 0 idle, 1 cup to come, 2 dye to come, 3 water to ask, 4 done
  double operatorStamp_ = 0;
  uint32_t seed_ = 4711;
  std::string saved_;
  double savedAt_ = -1e9;
};

}  // namespace controllersim
