// The production dissolving and delivery machine behind the controller simulator's frames
// (16-bit words; a 32-bit item at D(n) is D(n) low word and D(n+1) high word):
//   D212 + 3(k-1)  read   axis k = 1..7: word A (0 idle, 1 busy), word B (0 at the origin
//                         switch, 1 away), word C (steps done in the current move)
//   D708 + 4(k-1)  write  move of axis k: direction (1 up, 2 down), speed (steps/s), distance,
//                         acceleration x 100; four zeros stop the axis. A move down ends at the
//                         origin switch (position 0), a move up at the travel limit.
//   D300, D301     kept   auxiliary words of axes 4 and 7
//   D500           kept   stop word: the axes stand while it is 1 (two-unit: see below)
//   D556..D558     write  alarm-signal values x 10 (each write recorded)
//   D206 + (i-1)   read   sign code of balance i: 43 "+", 45 "-" (0 with the no-sign fault)
//   D196 + 2(i-1)  read   weight of balance i without sign, 32-bit, in tenths (balances 1, 2,
//                         4) or hundredths (3, 5)
//   D702 + j       write  balance command x 10 (recorded; 5 zeroes the balance's display)
//   D699 + i       write  5: balance i calibrates (recorded): for calibrationSeconds its
//                         reading is restless (50 g either side), then it reads again
//   D233..D256     read   24 input words: 13 a pipe pressed (the transfer head holds a pipe
//                         and axis 7 stands at the press depth or deeper), 14 axis 1 at a
//                         station (the suction pipe may go down), 15 and 16 the level of buffer
//                         bucket 1 and 2, 23 and 24 water tank 1 and 2 full; any word set by
//                         hand stays as set
//   D900 + k       write  output A k on for the value / 100 s (k <= 12) or / 10 s; 0 off
//   D400 + k       write  output B k on for the value / 10 s; 0 off
// Every other register is kept as written.
//
// The two-unit machine (--two-unit) has axes 1..4, balances 1..3, outputs A1..A15 and B1..B14
// and its inputs as one block of elements from D242: D242 (element 10) the tank full (balance
// 3 at tankFull), D246 (element 14) axis 1 at a station, the interlock of the suction pipe;
// D247..D258 the second block, kept as set.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/controllersim/controllersim.h"

namespace controllersim {

class ProductionModel : public Model {
 public:
  struct Settings {
    bool twoUnit = false;
    int balances = 5;
    std::array<double, 6> weights{};    // grams on balances 1..5
    double travelLimit = 40000;         // far end of every axis, in steps
    double defaultSpeed = 2000;         // steps/s of a move written with speed 0
    // The machine: axis 1 carries the two buckets (on balances 1 and 2) between station 1 and
    // station 2 (within 5 steps of these positions). At station m the metering valves A1..A12
    // pour into bucket m, while the suction pipe (axis 2 lowered) with the transfer pump B13,
    // the water valve A13 and the rinse valve A14 serve the other bucket. Tank 1 on balance 3
    // is filled by A15 and feeds A13; tank 2 on balance 5 is filled by A42.
    std::array<double, 3> stations{0, 1000, 3000};
    std::array<double, 13> valveRate{0, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30};  // g/s
    double noise = 0;                   // g, either side, on the bucket balances
    // The rinse valve A14 gives 640 g in the 8 s the program opens it uncalibrated: more than
    // the 500 g below which it asks for more rinse water.
    double tankFillRate = 50, waterRate = 20, rinseRate = 80, pumpRate = 300;  // g/s
    double tankFull = 180000;           // g: the full switch of a tank (input words 23, 24)
    // The delivery pipes on the transfer head's field: pipe k (1..12) stands with its head at
    // (axis-6 steps, axis-5 steps). The head (axis 6 X, axis 5 Y, axis 7 Z from the top) takes
    // hold of a pipe when it is lowered (axis 7 above 0) within pipeReach of the pipe's head in
    // X and Y; lifted to the top (axis 7 at 0) it carries the pipe along in X and Y; lowered,
    // it lets go once it moves more than pipeReach away. A held pipe pressed to pressDepth or
    // deeper sets input word 13. The default pipes are those of the start data: pipes 1..9 at
    // their park positions.
    struct Pipe {
      bool present = false;
      double x = 0, y = 0;
    };
    std::array<Pipe, 13> pipes = StartPipes();
    double pipeReach = 30;
    double pressDepth = 800;
    static std::array<Pipe, 13> StartPipes();
    // Buffer buckets 1..2 of the rinse: the spare pipes' fill outputs B27 (pipe 9) and B28
    // (pipe 10) pour water from tank 2 (balance 5) through the pipe into the bucket whose hole
    // it stands at (within pipeReach of bucketAt; elsewhere the water is lost), its drain
    // B(14 + b) empties it; its level input (word 14 + b) says full from levelFull grams. The
    // default buckets stand at the start data's holes 7 and 163.
    double rinseFillRate = 100, drainRate = 200, levelFull = 2000;
    std::array<double, 3> rinseWater{};
    std::array<Pipe, 3> bucketAt{Pipe{}, Pipe{true, 1000, 7000}, Pipe{true, 13000, 7000}};
    int dryValve = 0;                   // fault: this metering valve gives nothing
    int restlessBalance = 0;            // fault: this balance never settles (noise of 50 g)
    bool noValidSign = false;           // fault: every sign word reads 0
    int signless = 0;                   // fault: bit i set, balance i's sign word reads 0
    int stallAxis = 0;                  // fault: this axis stops half-way through every move
    int noOrigin = 0;                   // fault: this axis's origin switch never closes
    bool noPress = false;               // fault: a lowered pipe never reports pressed
    double calibrationSeconds = 2;      // how long a balance calibrates after D699 + i = 5
    // Axis 4 (the delivery arm, on lundr and on the two-unit machine alike) has a long origin
    // cam: while its auxiliary word D300 is 1 (the program writes it once the axis is homed and
    // before the centring), word B reads 0
    // with the axis standing still anywhere from the origin to axis4Zone steps, where the
    // positions' arm stops lie, reached by a move out from the origin; while moving, beyond the
    // zone, after a move back towards the origin (the homing's approach), or with D300 at 0
    // (the homing search), only at the origin itself. The centre of the travel lies beyond the
    // zone.
    double axis4Zone = 9000;
    // The machine's physical state (where the axes stand, what the balances, tanks and buckets
    // hold) is kept in this file as it changes, and read back when the controller starts
    // again: a controller restart loses its registers, not the machine around it.
    std::string stateFile;
  };

  struct Axis {
    double position = 1000;   // steps from the origin switch
    double start = 0;
    bool busy = false;
    int dir = 0;
    double speed = 0;
    double distance = 0;
    double travelled = 0;
  };

  struct OutputWrite {
    char table;       // 'A' or 'B'
    int k;
    double seconds;   // 0 = off
    double at;        // simulator clock
  };
  struct Write {
    int reg;
    int value;
    double at;
  };

  explicit ProductionModel(Simulator& sim);
  ProductionModel(Simulator& sim, Settings settings);

  void OnWrite(Simulator& sim, int first, int words) override;
  void Advance(Simulator& sim, double now, double dt) override;

  Settings& settings() { return settings_; }
  void SetWeight(int balance, double grams);
  double Weight(int balance) const;
  // Sets input word 1..24 by hand; from then on the machine no longer drives it.
  void SetInput(int word, int value);
  void SetAxisPosition(int k, double position);
  const Axis& AxisAt(int k) const { return axes_[static_cast<size_t>(k)]; }
  const Settings::Pipe& PipeAt(int k) const { return settings_.pipes[static_cast<size_t>(std::clamp(k, 0, 12))]; }
  // The pipe the transfer head holds, 0 when none.
  int HeldPipe() const { return held_; }
  bool OutputOn(char table, int k) const;
  // The station (1, 2) axis 1 stands at, 0 when none.
  int Station() const;

  const std::vector<OutputWrite>& OutputWrites() const { return outputs_; }
  const std::vector<std::array<int, 3>>& AlarmWrites() const { return alarms_; }
  const std::vector<Write>& BalanceCommands() const { return commands_; }
  const std::vector<int>& Calibrations() const { return calibrations_; }

  // Axes and outputs of the machine (the two-unit machine has fewer).
  int Axes() const;
  int OutputsA() const;
  int OutputsB() const;

  static bool ParseArgument(int argc, char** argv, int& i, Settings& settings, bool& ok);
  static const char* Usage();

 private:
  void Publish(Simulator& sim);
  Simulator& sim_;
  Settings settings_;
  std::array<Axis, 8> axes_{};
  std::array<double, 45> untilA_{};
  std::array<double, 30> untilB_{};
  std::array<double, 45> fromA_{};        // when output A k was last switched on
  std::array<double, 6> calibratingUntil_{};
  // Seconds output A k was open within the last dt (a valve pours for exactly its time).
  double OpenA(int k, double now, double dt) const;
  std::vector<OutputWrite> outputs_;
  std::vector<std::array<int, 3>> alarms_;
  std::vector<Write> commands_;
  std::vector<int> calibrations_;
  uint32_t seed_ = 4711;
  uint32_t manualInputs_ = 0;  // bit w: input word w set by hand
  int held_ = 0;
  int aux4_ = 0;  // the last value written to D300
  void MovePipes();
  void LoadState();
  void SaveState(double now);
  double savedAt_ = -1;
  std::string saved_;
};

}  // namespace controllersim
