// The eight-pot sample-dyeing machine behind the controller simulator's frames (32-bit items;
// register n and n + 1 hold one item):
//   D1000 + 2(i-1)  read   items 1..8 pot temperatures x 10, 9..16 pot call words, 17..24 the
//                          carriage inputs A, B, C, D of set 1 (17..20) and set 2 (21..24)
//   D204 + 6(n-1)   read   drive n = 1..14: busy (0/1), home word (0 at the home switch, at
//                          position 0), steps done in the move under way
//   D716 + 8(n-1)   write  move of drive n: direction (1 up, 2 down), speed (steps/s), distance,
//                          acceleration; a move down ends at the home switch
//   D1200 + 2(p-1)  write  heating pulse of pot p in tenths of a second
//   D1216 + 6(p-1)  write  three-value command of pot p (x 10); 1, 1, 1 calls the cup feeder
//   D1264, D1280 + 2(p-1)  kept as written (controller command, pot outputs)
// Drives 1..3 are carriage set 2 (carriage, first and second stroke drive), 4..6 set 1, 7..14
// the rotation drives of pots 1..8.
//
// Temperatures: a pot heats at heatRate degrees/s while its pulse runs and otherwise cools towards
// ambient by coolRate of the difference per second, with a little noise on each reading.
//
// Cup model, per carriage set: the carriage holds one cup or none; a cup position of a pot is the
// pair (carriage position, pot drive position) while the carriage stands inside the pot's
// carriage range. A move of the first stroke drive that ends at its stroke (position > 0) puts
// the carriage's cup into the position in front (a carriage in front of no pot drops it); one of
// the second stroke drive takes the cup in front onto the carriage. Inputs: A, B and D = 1 while
// the carriage holds a cup, C = 1 while a cup stands at the position in front. The feeder puts
// a cup on an empty carriage when its pot gets the command 1, 1, 1. With handCup above 0 the
// technician keeps a test cup at hand: an empty carriage that has stood handCup seconds in front
// of a pot, its three drives and the pot's drive idle, gets a cup put on it (what the in/out test
// of the coordinate screen waits for). Tests can turn put-in and take-out off, stop a drive short
// or keep one from ever reaching home.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "tools/controllersim/controllersim.h"

namespace controllersim {

class DyeingModel : public Model {
 public:
  struct Settings {
    double ambient = 22.0;
    double heatRate = 0.5;      // degrees per second while a pulse runs
    double coolRate = 0.002;    // share of the difference to ambient lost per second
    double noise = 0.05;        // degrees, either side
    double defaultSpeed = 2000;
    double travelLimit = 400000;
    // Pot p's carriage range (inclusive) and carriage set; pots of set 0 are not on the machine.
    std::array<std::pair<double, double>, 9> carriageRange{};
    std::array<int, 9> setOf{};
    bool feeder = true;
    int feederCups = 1000000;    // cups the feeder still has
    bool putIn = true, takeOut = true;
    int stallDrive = 0;          // fault: this drive stops short of every move
    double stallFraction = 0.5;
    int noHomeDrive = 0;         // fault: this drive never reaches its home switch
    double handCup = 0;          // seconds an empty carriage waits at a pot for the technician's cup; 0 = never
  };
  struct Drive {
    double position = 0, start = 0, distance = 0, travelled = 0, speed = 0;
    int dir = 0;
    bool busy = false;
  };

  explicit DyeingModel(Simulator& sim);
  DyeingModel(Simulator& sim, Settings settings);

  void OnWrite(Simulator& sim, int first, int words) override;
  void Advance(Simulator& sim, double now, double dt) override;

  Settings& settings() { return settings_; }
  const Drive& DriveAt(int n) const { return drives_[static_cast<size_t>(n)]; }
  double Temperature(int p) const { return temps_[static_cast<size_t>(p)]; }
  void SetTemperature(int p, double t) { temps_[static_cast<size_t>(p)] = t; }
  // Call word of pot p (1 = the operator calls for a cup).
  void SetCall(int p, int word);
  bool Carrying(int s) const { return carrying_[static_cast<size_t>(s)]; }
  void SetCarrying(int s, bool on) { carrying_[static_cast<size_t>(s)] = on; }
  // Cups standing in pot p.
  int CupsIn(int p) const;
  // Seconds of heating each pot was given.
  double HeatedSeconds(int p) const { return heated_[static_cast<size_t>(p)]; }

  // Parses one argument of the simulator program for this machine (see Usage).
  static bool ParseArgument(int argc, char** argv, int& i, Settings& settings, bool& ok);
  static const char* Usage();

 private:
  int PotInFront(int s) const;
  void Hand(int s, double now);
  void Stroke(int s, bool put);
  void Publish(Simulator& sim);
  Simulator& sim_;
  Settings settings_;
  std::array<Drive, 15> drives_{};
  std::array<double, 9> temps_{};
  std::array<double, 9> heatUntil_{};
  std::array<double, 9> heated_{};
  std::array<int, 9> calls_{};
  std::array<bool, 3> carrying_{};
  std::array<double, 3> waitingSince_{-1, -1, -1};  // an empty carriage has stood at a pot since
  std::map<std::tuple<int, long, long>, int> cups_;   // (pot, carriage, pot drive) -> 1
  uint32_t seed_ = 4242;
};

}  // namespace controllersim
