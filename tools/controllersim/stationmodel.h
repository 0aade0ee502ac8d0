// The weighing station's machine behind the controller simulator's frames (32-bit items):
//   D996 .. D1011  read   balance weight x 100 (magnitude), 45 when negative, carriage position
//                         (steps), carriage flag (0 at home), carriage busy, positioner index,
//                         positioner index, positioner busy
//   D3000          write  carriage move: direction (1 up, 2 down), speed (steps/s), distance; a
//                         move down ends at the home switch (position 0)
//   D3006          write  positioner move: 1, 2, target index (0 = home); it takes a while
//   D2000+2(n-1)   write  pulse of outlet n in 1/100 s: the outlet delivers the grams of the
//                         station's pulse table for that time, scaled by its flow (g per 10 s;
//                         the reference outlet gives 40.6 g), with a little noise
//   D5000          write  1 = stop: moves and pulses are held until 0 comes
//   D4000, D5002 (bell x 10), D7000, D7002: kept as written
// A simulated operator works at the cup station: on a bell of 0.5 s or 1 s with no cup on he
// puts a cup on once the carriage stands at rest away from home (brought to the cup station);
// after a bell at which the carriage stays home (the end of a job) he does nothing; on a bell of
// 0.5 s or 0.3 s with the cup on (not just put there) and while not pouring he lifts it off, and
// a bell of 0.5 s while he pours stops his pour and he lifts it, and the station stopped (the
// stop word) or the carriage moving off stops his pour; when the cup stands still under
// a carriage at rest where no pulse came since it arrived, for a while, he pours by hand, slows
// down on the acoustic guide's 0.1 s and 0.3 s signals and stops at its 0.2 s signal (the target
// is reached) with a last drop. A cup he lifts with something in it stays in his hand: the next
// cup the station asks for is that one again (the job goes on into it), unless the end-of-job
// bell rang meanwhile (he took the finished cup away).
// With a state file the machine (balance, cup, carriage, positioner, what every outlet and his
// hand gave) is written as it changes and read back at the next start: a controller killed and
// started again loses its registers and the pulses under way, not the cup on its balance; its
// carriage step counter starts again at 0 where the carriage stands (the carriage position
// read is counted from there until the carriage reaches the home switch).
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "tools/controllersim/controllersim.h"

namespace controllersim {

class StationModel : public Model {
 public:
  struct Settings {
    double speedFactor = 1;          // steps/s = written speed x this
    double positionerSeconds = 1.2;  // one index move
    double noise = 0.02;             // relative, per pulse
    double referenceFlow = 40.6;     // g per 10 s of an outlet without its own flow
    std::map<int, double> flow;      // outlet -> g per 10 s
    std::set<int> dry;               // outlets that deliver nothing
    std::map<int, double> weak;      // outlet -> divisor of its flow
    bool stuckBusy = false;          // the carriage reports busy for ever
    double startWeight = 0;          // grams on the balance at the start
    // The operator.
    bool operatorOn = false;
    double cupGrams = 120;
    double operatorDelay = 1.5;      // s from a bell to his act
    double quietSeconds = 5;         // s of a still station before he pours
    double pourRate = 1;             // g/s; a quarter of it after the guide's first signal, a tenth
                                     // after its second
    double lastDrop = 0.02;          // g he still pours at the stop signal
    std::string stateFile;           // the machine kept across a restart (none when empty)
  };

  explicit StationModel(Simulator& sim);
  StationModel(Simulator& sim, Settings settings);
  ~StationModel() override;
  StationModel(const StationModel&) = delete;
  StationModel& operator=(const StationModel&) = delete;

  void OnWrite(Simulator& sim, int first, int words) override;
  void Advance(Simulator& sim, double now, double dt) override;

  Settings& settings() { return settings_; }
  double Weight() const { return weight_; }
  void SetWeight(double grams) { weight_ = grams; }
  double CarriagePosition() const { return position_; }
  bool CarriageMoving() const { return moving_; }
  int PositionerIndex() const { return index_; }
  bool CupOn() const { return cupOn_; }
  bool Pouring() const { return pouring_; }
  bool Stopped() const { return stop_; }
  // Grams delivered per outlet so far, and the pulses seen.
  double Delivered(int outlet) const;
  int Pulses() const { return pulses_; }
  // Grams the operator poured by hand so far.
  double HandPoured() const { return poured_; }
  // Bells heard (tenths of seconds, in order).
  const std::vector<int>& Bells() const { return bells_; }

  // Grams the reference outlet gives for a pulse of `seconds` (the station's pulse table).
  static double TableGrams(double seconds);

  // Parses one station argument at argv[i] (and its values); false when argv[i] is not one.
  static bool ParseArgument(int argc, char** argv, int& i, Settings& settings, bool& ok);
  static const char* Usage();

 private:
  struct Pulse {
    int outlet = 0;
    double grams = 0;    // to deliver in all
    double seconds = 0;  // open time
    double done = 0;     // open time passed
  };
  void Publish();
  void OnBell(int tenths);
  void LoadState();
  void SaveState(double now);
  double Noisy(double grams);

  Simulator& sim_;
  Settings settings_;
  double now_ = 0;
  bool first_ = true;
  double weight_ = 0;
  // Carriage.
  double position_ = 0, target_ = 0, speed_ = 0;
  // Steps between the home switch and where the step counter counts from (a controller started
  // again on a carriage away from home counts from there).
  double counterOffset_ = 0;
  bool moving_ = false;
  // Positioner.
  int index_ = 0, indexTarget_ = 0;
  double indexArrive_ = 0;
  bool indexMoving_ = false;
  bool stop_ = false;
  std::vector<Pulse> pulses_list_;
  std::map<int, double> delivered_;
  int pulses_ = 0;
  std::vector<int> bells_;
  // Operator.
  bool cupOn_ = false, pouring_ = false, heardStop_ = false;
  double cupGramsOn_ = 0;       // grams of the cup and what is in it
  double cupPlacedAt_ = -1e9, lastActivity_ = -1e9;
  double placeAt_ = -1, liftAt_ = -1;
  // When a bell asked for the cup and the carriage was not yet at rest away from home; a bell
  // after which the carriage stays home this long asked nothing.
  double cupAskedAt_ = -1;
  static constexpr double kCupAskGrace = 2;
  double rate_ = 0;
  // Pulses since the carriage or the positioner last moved: he pours by hand only where the
  // station gave none.
  int pulsesHere_ = 0;
  uint32_t seed_ = 2718;
  double poured_ = 0;       // by hand, in all
  double heldCup_ = -1;     // grams of the cup he lifted and keeps for the job (-1: none)
  bool loaded_ = false;     // the machine came from the state file
  double savedAt_ = -1;
  std::string saved_;
};

}  // namespace controllersim
