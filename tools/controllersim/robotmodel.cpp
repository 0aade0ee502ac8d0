/*
 * Models the robot's machine behind the simulated controller: eight axes, drip valves and pipes,
 * two balances, two gripper carriages and the places they reach. Bits from the program start
 * actions in OnBit, with distances and times taken from the simulator's registers. Advance then
 * carries those actions through time, and Publish writes counts and states back for the program to
 * read. The model's clock now_ moves only at the end of Advance, so actions started between two
 * steps count from the last one. LoadPlaces must run before LoadState, which only updates rack and
 * cup places that exist already. SaveState keeps the machine for the next start.
 */
#include "tools/controllersim/robotmodel.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/controllersim/statefile.h"

namespace controllersim {

namespace {
// Axis n has its move block 100 registers and its count and status 4 registers after those of the
// axis before. Axis 3 takes its distance from 4300 and its speed from 4302, and reports at 3108
// and 3110.
constexpr int kMoveBlock = 4100, kCount = 3100, kStatus = 3102;
constexpr int kHoming = 1100, kForward = 1101, kBackward = 1102;
// Balances and carriages count from 1, so entry 0 of these tables is a filler.
constexpr int kDripRegister[3] = {0, 5000, 5002};
constexpr int kDripBit[3] = {0, 701, 801};
constexpr int kPipeRegister[3] = {0, 6000, 6010};
constexpr int kPipeBit[3] = {0, 791, 891};
constexpr int kLiftDepth[3] = {0, 4110, 4210};
constexpr int kGripperState[3] = {0, 3132, 3134};
}  // namespace

RobotModel::RobotModel(Simulator& sim) : sim_(sim) {
  for (int b = 1; b <= 2; ++b) pipeRates_[{b, 91}] = 1;
  sim_.SetModel(this);
  Publish();
}

RobotModel::~RobotModel() { sim_.SetModel(nullptr); }

// Bit 1109 drives the simulated operator when it is set and when it is reset; everything below the
// early return starts on a reset only. The closing Publish shows a started move as running before
// the next Advance.
void RobotModel::OnBit(Simulator&, int bit, bool set) {
  if (bit == 1109 && operatorOn) {
    if (set) {
      // Stage 4 means the operator finished the last round, so a new request starts from an
      // emptied balance 1.
      if (operatorStage_ == 4) SetWeight(1, 0);
      operatorStage_ = 1;
      operatorStamp_ = now_;
    } else {
      operatorStage_ = 0;
    }
  }
  if (set) return;  // the machine acts on "70"
  for (int u = 1; u <= 2; ++u) {
    // Carriage 1 closes on 1105 and opens on 1106, carriage 2 on 1205 and 1206.
    if (bit == 1005 + 100 * u) Grip(u, true);
    if (bit == 1006 + 100 * u) Grip(u, false);
  }
  for (int n = 1; n <= 8; ++n) {
    const int off = 100 * (n - 1);
    if (bit == kHoming + off) StartHoming(n);
    if (bit == kForward + off) StartMove(n, +1);
    if (bit == kBackward + off) StartMove(n, -1);
  }
  for (int b = 1; b <= 2; ++b) {
    // Bit 705 is channel 4 of balance 1, which drips from seat 5. All 90 channels of a balance
    // share one time register, in hundredths of a second: 250 keeps the valve open for 2.5 s.
    if (bit >= kDripBit[b] && bit < kDripBit[b] + 90) {
      const int32_t hundredths = sim_.Value(kDripRegister[b]);
      Timed& t = drips_[{b, bit - kDripBit[b]}];
      t.reg = kDripRegister[b];
      ++openings_;
      if (hundredths > 0) t.until = now_ + hundredths / 100.0;
      else sim_.SetValue(kDripRegister[b], 0);
    }
    // Each pipe has a time register of its own. Bit 792 gives w = 1, register 6002 and key {1,
    // 91}, the pipe whose rate the constructor sets to 1.
    if (bit >= kPipeBit[b] && bit < kPipeBit[b] + 5) {
      const int w = bit - kPipeBit[b];
      const int reg = kPipeRegister[b] + 2 * w;
      const int32_t hundredths = sim_.Value(reg);
      Timed& t = pipes_[{b, 90 + w}];
      t.reg = reg;
      ++openings_;
      if (hundredths > 0) t.until = now_ + hundredths / 100.0;
    }
  }
  Publish();
}

// Since the drip channels of a balance share a register, a 0 there stops all of that balance's
// running drips, while a pipe's register stops just that pipe.
void RobotModel::OnWrite(Simulator&, int first, int words) {
  // 0 written into the register of a running valve or pipe stops it.
  for (auto* valves : {&drips_, &pipes_})
    for (auto& [key, t] : *valves)
      if (t.until >= 0 && t.reg >= first && t.reg < first + words && sim_.Value(t.reg) == 0) t.until = -1;
}

void RobotModel::StartMove(int n, int dir) {
  Axis& a = axes_[Slot(n)];
  const int off = 100 * (n - 1);
  // A gripper lift goes down by the depth written for its carriage, at its own speed.
  const bool lift = n >= 7;
  const int32_t dist = lift ? sim_.Value(kLiftDepth[n - 6]) : sim_.Value(kMoveBlock + off);
  const int32_t speed = lift ? static_cast<int32_t>(liftSpeed) : sim_.Value(kMoveBlock + off + 2);
  int error = 0;
  auto e = errors_.find(n);
  // A test can make an axis miss its target: a distance of 500 with an error of -3 travels 497.
  if (e != errors_.end() && e->second) error = e->second(dir, dist);
  a.start = a.position;
  a.travelled = 0;
  a.length = std::max(0, dist + error);
  a.dir = dir;
  a.speed = (speed > 0 ? speed : defaultSpeed) * speedFactor;
  // Mode 1 is a move, 2 a homing run and 0 rest. A move of no length stays at rest, as Advance
  // would have nothing to finish.
  a.mode = a.length > 0 ? 1 : 0;
}

void RobotModel::StartHoming(int n) {
  Axis& a = axes_[Slot(n)];
  a.start = a.position;
  a.travelled = 0;
  a.length = a.position;
  a.dir = -1;
  a.speed = homingSpeed * speedFactor;
  a.mode = a.position > 0 ? 2 : 0;
  if (a.mode == 0) a.position = 0;
}

// A generator with its own seed, so the same seed and calls give the same weights again. u lies
// between -1 and 1; with noise 0.01, 100 g comes out between 99 and 101 g.
double RobotModel::Noisy(double grams) {
  seed_ = seed_ * 1103515245u + 12345u;
  const double u = ((seed_ >> 8) & 0xFFFF) / 65535.0 * 2 - 1;
  return grams * (1 + noise * u);
}

void RobotModel::SetWeight(int balance, double grams) {
  weight_[balance & 3] = grams;
  changed_[balance & 3] = now_;
}

// Takes the time as an argument because Advance calls it before now_ has moved on; the settling
// time must count from when the grams arrived.
void RobotModel::Flow(int balance, double grams, double now) {
  weight_[balance & 3] += grams;
  changed_[balance & 3] = now;
}

// The order matters: axes move first so that a grip is judged where the carriage stands at the end
// of the step, and valves still need the old now_ as the start of their flow.
void RobotModel::Advance(Simulator&, double now, double dt) {
  for (Axis& a : axes_) {
    if (a.mode == 0) continue;
    a.travelled = std::min(a.length, a.travelled + a.speed * dt);
    // The position stops at 0 but the distance travelled runs on, so a backward move of 100 from
    // 30 still reports a count of 100.
    a.position = std::max(0.0, a.start + a.dir * a.travelled);
    if (a.travelled >= a.length || (a.mode == 2 && a.position <= 0)) {
      const size_t n = static_cast<size_t>(&a - axes_.data()) + 1;
      // A backward move of axes 1 to 6 stops short by the backlash: from 500 back by 200 with a
      // backlash of 2 ends at 302, though the count says 200.
      if (a.mode == 1 && a.dir < 0 && n <= 6) a.position = std::max(0.0, a.position + backlash);
      if (a.mode == 2) a.position = 0;
      a.mode = 0;
    }
  }
  auto run = [&](std::map<std::pair<int, int>, Timed>& valves, bool pipes) {
    for (auto& [key, t] : valves) {
      if (t.until < 0) continue;
      // Flow ends with the valve, not with the step: for a step from 10.00 to 10.05 and a valve
      // open until 10.03, only 0.03 s of flow is weighed.
      const double from = now_, to = std::min(now, t.until);
      if (to > from) {
        const auto [b, ch] = key;
        bool dry;
        double rate;
        if (pipes) {
          auto r = pipeRates_.find(key);
          rate = r != pipeRates_.end() ? r->second : pipeRate;
          dry = dryPipe_[key];
        } else {
          rate = dripRate;
          // A seat known to hold no bottle drips nothing.
          dry = dry_[{b, ch + 1}] || SeatBottle(b, ch + 1) == 0;
        }
        if (!dry) {
          const double g = Noisy(rate * (to - from));
          Flow(b, g, to);
          if (!pipes) {
            dripped_[{b, ch + 1}] += g;
            // SeatBottle gives -1 for a seat nothing is known of; what such seats drip is summed
            // under bottle -1.
            bottleDripped_[SeatBottle(b, ch + 1)] += g;
          }
        }
      }
      if (now >= t.until) {
        t.until = -1;
        // The register falling to 0 shows the program that the time has run out.
        sim_.SetValue(t.reg, 0);
      }
    }
  };
  run(drips_, false);
  run(pipes_, true);
  for (int u = 1; u <= 2; ++u)
    if (carriages_[Slot2(u)].pending != 0 && now >= carriages_[Slot2(u)].until) FinishGrip(u);
  // The operator puts the cup on balance 1, adds the dye, then reports through register 4118, each
  // operatorDelay after the step before. Stage 4 waits for the next request.
  if (operatorStage_ >= 1 && operatorStage_ <= 3 && now - operatorStamp_ >= operatorDelay) {
    if (operatorStage_ == 1) Flow(1, cupGrams, now);
    if (operatorStage_ == 2) Flow(1, dyeGrams, now);
    if (operatorStage_ == 3) sim_.SetValue(4118, 1);
    ++operatorStage_;
    operatorStamp_ = now;
  }
  now_ = now;
  Publish();
  SaveState(false);
}

void RobotModel::Publish() {
  for (int n = 1; n <= 8; ++n) {
    const Axis& a = axes_[Slot(n)];
    // A running sum just under a whole count, such as 249.9999999999, is reported as 250, not 249.
    sim_.SetValue(kCount + 4 * (n - 1), static_cast<int32_t>(std::floor(a.travelled + 1e-9)));
    // 2 is moving, 0 at rest at the zero point, 1 at rest anywhere else.
    sim_.SetValue(kStatus + 4 * (n - 1), a.mode != 0 ? 2 : (a.position <= 0 ? 0 : 1));
  }
  for (int u = 1; u <= 2; ++u) sim_.SetValue(kGripperState[u], carriages_[Slot2(u)].state);
}

// --- the carriages' world ------------------------------------------------------------------

void RobotModel::SetRackPlace(int place, int x, int y, int bottle) { rack_[place] = {Point{x, y}, bottle}; }

void RobotModel::SetLoadingPoint(int turntable, int point, int x, int y) { loading_[{turntable, point}] = Point{x, y}; }

void RobotModel::SetSeatPositions(int turntable, std::vector<int> positions) {
  seatPositions_[turntable] = std::move(positions);
}

void RobotModel::SetCupPlace(int turntable, int n, int x, int y, bool cup) { cups_[{turntable, n}] = {Point{x, y}, cup}; }

// -1 means nothing is known of the seat, 0 that it is empty. Advance lets the first drip but not
// the second.
int RobotModel::SeatBottle(int turntable, int seat) const {
  auto it = seats_.find({turntable, seat});
  return it == seats_.end() ? -1 : it->second;
}

int RobotModel::RackBottle(int place) const {
  auto it = rack_.find(place);
  return it == rack_.end() ? 0 : it->second.second;
}

bool RobotModel::LoadPlaces(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  auto lower = [](std::string t) {
    for (auto& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return t;
  };
  // Compares names without regard to case, as the folders may be spelt either way on a file system
  // that tells them apart. The name passed in must be lower case.
  auto child = [&](const fs::path& dir, const char* name) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
      if (lower(e.path().filename().string()) == name) return e.path();
    return fs::path();
  };
  fs::path at = root;
  for (const char* part : {"c", "veskexe", "data", "plc8.dat"}) {
    at = child(at, part);
    if (at.empty()) return false;
  }
  std::ifstream in(at, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  // Record n: two 8-character numbers.
  auto whole = [&](int n, int field) {
    // Records count from 1: record 65, the first rack place, has x at byte 1024 and y at 1032.
    // Numbers beyond the end of a short file read as 0.
    const size_t from = static_cast<size_t>(16 * (n - 1) + 8 * field);
    if (from + 8 > bytes.size()) return 0;
    return static_cast<int>(std::lround(std::atof(bytes.substr(from, 8).c_str())));
  };
  for (int m = 1; m <= 120; ++m) SetRackPlace(m, whole(64 + m, 0), whole(64 + m, 1), m);
  for (int t = 1; t <= 2; ++t) {
    // Turntable 2 has the same layout 256 records on: its seat positions are in records 513 to
    // 524, those of turntable 1 in 257 to 268.
    const int side = 256 * (t - 1);
    std::vector<int> positions;
    for (int k = 1; k <= 12; ++k) {
      SetLoadingPoint(t, k, whole(320 + side + k, 0), whole(320 + side + k, 1));
      SetCupPlace(t, k, whole(448 + side + k, 0), whole(448 + side + k, 1), true);
      positions.push_back(whole(256 + side + k, 0));
    }
    SetSeatPositions(t, positions);
  }
  return true;
}

// Finds which seat the turntable's present angle brings to a loading point; the highest point
// number is taken as the number of seats.
int RobotModel::SeatAt(int turntable, int point) const {
  int n = 0;
  for (const auto& [key, p] : loading_)
    if (key.first == turntable) n = std::max(n, key.second);
  if (n <= 0 || point < 1) return 0;
  // The seat standing at the drip station: the one whose position the turntable stands at.
  int atStation = 0;
  auto sp = seatPositions_.find(turntable);
  const double pos = axes_[Slot(4 + turntable)].position;
  if (sp != seatPositions_.end())
    for (size_t k = 0; k < sp->second.size(); ++k)
      if (sp->second[k] > 0 && std::abs(pos - sp->second[k]) <= placeTolerance) atStation = static_cast<int>(k) + 1;
  // With 12 points and seat 3 at the drip station, point 1 has seat 4 and point 10 wraps round to
  // seat 1. With no seat at the station, point 1 has seat 1.
  return (point - 1 + atStation) % n + 1;
}

// A carriage is at a place only when both its axes rest there, so passing over one does not count.
bool RobotModel::At(int carriage, const Point& p) const {
  const Axis& x = axes_[Slot(carriage)];
  const Axis& y = axes_[Slot(carriage + 2)];
  return x.mode == 0 && y.mode == 0 && std::abs(x.position - p.x) <= placeTolerance &&
         std::abs(y.position - p.y) <= placeTolerance;
}

void RobotModel::Grip(int carriage, bool close) {
  Carriage& c = carriages_[Slot2(carriage)];
  const Axis& lift = axes_[Slot(carriage + 6)];
  // The gripper works only down at a place, with its lift at rest; one that closed on nothing
  // opens anywhere.
  const bool emptyOpening = !close && c.held == 0;
  if (!emptyOpening && (lift.mode != 0 || lift.position <= 0)) return;
  // Only noted here; Advance calls FinishGrip when the time is up. A new command before then
  // replaces this one and starts the time again. The lower limit on speedFactor avoids a division
  // by zero.
  c.pending = close ? 1 : -1;
  c.until = now_ + gripSeconds / std::max(speedFactor, 1e-6);
}

// Settles a grip by what lies under the carriage now. held is a bottle number, -1 for a cup or 0
// for nothing; state is 0 open, 1 holding, 2 closed on nothing. Closing looks in the rack, then at
// the loading points, then at the cup places.
void RobotModel::FinishGrip(int u) {
  Carriage& c = carriages_[Slot2(u)];
  const int action = c.pending;
  c.pending = 0;
  if (action > 0) {
    if (c.held != 0) return;
    int taken = 0;
    for (auto& [place, entry] : rack_)
      if (At(u, entry.first) && entry.second > 0) {
        taken = entry.second;
        entry.second = 0;
        break;
      }
    if (taken == 0)
      for (const auto& [key, p] : loading_) {
        if (key.first != u || !At(u, p)) continue;
        const int seat = SeatAt(u, key.second);
        if (SeatBottle(u, seat) > 0) {
          taken = SeatBottle(u, seat);
          // Stored as 0 rather than erased, so that the seat is known to be empty and stops
          // dripping.
          seats_[{u, seat}] = 0;
        }
        break;
      }
    if (taken == 0)
      for (auto& [key, entry] : cups_)
        if (key.first == u && At(u, entry.first) && entry.second) {
          entry.second = false;
          taken = -1;
          break;
        }
    c.held = taken;
    c.state = taken != 0 ? 1 : 2;
    Publish();
    SaveState(true);
    return;
  }
  if (c.held == 0) {
    c.state = 0;
    Publish();
    SaveState(true);
    return;
  }
  // Where nothing can take the load, put stays false and the gripper keeps both its load and its
  // state.
  bool put = false;
  for (auto& [place, entry] : rack_)
    if (At(u, entry.first)) {
      if (entry.second == 0 && c.held > 0) {
        entry.second = c.held;
        put = true;
      }
      break;
    }
  if (!put)
    for (const auto& [key, p] : loading_) {
      if (key.first != u || !At(u, p)) continue;
      if (c.held < 0) {
        // A cup goes onto the balance beside the first loading point.
        if (key.second == 1) {
          ++cupsOnBalance_[u & 3];
          AddWeight(u, cupWeight);
          put = true;
        }
        break;
      }
      const int seat = SeatAt(u, key.second);
      // Both an empty seat and one nothing is known of take the bottle.
      if (SeatBottle(u, seat) <= 0) {
        seats_[{u, seat}] = c.held;
        put = true;
      }
      break;
    }
  if (!put && c.held < 0)
    for (auto& [key, entry] : cups_)
      if (key.first == u && At(u, entry.first)) {
        if (!entry.second) entry.second = put = true;
        break;
      }
  if (put) {
    c.held = 0;
    c.state = 0;
  }
  Publish();
  // Saved without the usual delay, so that a restart right after finds the bottle or cup where it
  // went.
  SaveState(true);
}

// --- the machine across a restart ------------------------------------------------------------

// "axis N POSITION", "carriage U HELD STATE", "seat T K BOTTLE", "rack PLACE BOTTLE",
// "cup T N 0|1", "balance B GRAMS CUPS", "dripped B SEAT GRAMS", "bottle N GRAMS", "openings N".
std::string RobotModel::StateText() const {
  std::ostringstream out;
  // The default of six digits would turn 1234.5678 into 1234.57 and lose weight at each restart.
  out.precision(12);
  for (int n = 1; n <= 8; ++n) out << "axis " << n << ' ' << axes_[Slot(n)].position << '\n';
  for (int u = 1; u <= 2; ++u)
    out << "carriage " << u << ' ' << carriages_[Slot2(u)].held << ' ' << carriages_[Slot2(u)].state << '\n';
  for (const auto& [key, bottle] : seats_) out << "seat " << key.first << ' ' << key.second << ' ' << bottle << '\n';
  for (const auto& [place, entry] : rack_) out << "rack " << place << ' ' << entry.second << '\n';
  for (const auto& [key, entry] : cups_) out << "cup " << key.first << ' ' << key.second << ' ' << (entry.second ? 1 : 0) << '\n';
  for (int b = 1; b <= 2; ++b) out << "balance " << b << ' ' << weight_[static_cast<size_t>(b)] << ' ' << cupsOnBalance_[static_cast<size_t>(b)] << '\n';
  for (const auto& [key, grams] : dripped_) out << "dripped " << key.first << ' ' << key.second << ' ' << grams << '\n';
  for (const auto& [bottle, grams] : bottleDripped_) out << "bottle " << bottle << ' ' << grams << '\n';
  out << "openings " << openings_ << '\n';
  return out.str();
}

// Lays the saved machine over the places already loaded. False means no file name or no readable
// file. A line that does not parse or fails its checks is skipped and the rest still counts.
bool RobotModel::LoadState() {
  if (stateFile.empty()) return false;
  std::error_code ec;
  // Made here so that later saves have a folder even when there is no state to read yet.
  std::filesystem::create_directories(std::filesystem::path(stateFile).parent_path(), ec);
  std::ifstream in(stateFile);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string what;
    if (!(f >> what)) continue;
    int a = 0, b = 0;
    double g = 0;
    if (what == "axis" && f >> a >> g && a >= 1 && a <= 8 && std::isfinite(g)) {
      Axis& x = axes_[Slot(a)];
      x = Axis{};
      x.position = x.start = std::max(0.0, g);
    } else if (what == "carriage" && f >> a >> b >> g && (a == 1 || a == 2)) {
      Carriage& c = carriages_[Slot2(a)];
      c = Carriage{};
      c.held = b;
      c.state = static_cast<int>(g);
    } else if (what == "seat" && f >> a >> b >> g) {
      // Unlike rack and cup places, seats are not listed by LoadPlaces, so a saved seat is added
      // if it is new.
      seats_[{a, b}] = static_cast<int>(g);
    } else if (what == "rack" && f >> a >> b) {
      auto it = rack_.find(a);
      if (it != rack_.end()) it->second.second = b;
    } else if (what == "cup" && f >> a >> b >> g) {
      auto it = cups_.find({a, b});
      if (it != cups_.end()) it->second.second = g != 0;
    } else if (what == "balance" && f >> a >> g >> b && (a == 1 || a == 2) && std::isfinite(g)) {
      weight_[static_cast<size_t>(a)] = g;
      cupsOnBalance_[static_cast<size_t>(a)] = b;
    } else if (what == "dripped" && f >> a >> b >> g && std::isfinite(g)) {
      dripped_[{a, b}] = g;
    } else if (what == "bottle" && f >> a >> g && std::isfinite(g)) {
      bottleDripped_[a] = g;
    } else if (what == "openings" && f >> a) {
      openings_ = a;
    }
  }
  saved_ = StateText();
  Publish();
  return true;
}

void RobotModel::SaveState(bool now) {
  // Advance may run every few milliseconds; this holds its saves to one per 0.05 s of model time,
  // while a finished grip passes true and skips the limit.
  if (stateFile.empty() || (!now && now_ - savedAt_ < 0.05)) return;
  savedAt_ = now_;
  SaveStateText(stateFile, StateText(), saved_);
}

// Each change of weight starts the settling time again, so a balance under a running valve stays
// unstable.
bool RobotModel::Stable(int balance) const {
  return !restless_[balance & 3] && now_ - changed_[balance & 3] >= settleSeconds;
}

double RobotModel::Dripped(int balance, int seat) const {
  auto it = dripped_.find({balance, seat});
  return it == dripped_.end() ? 0 : it->second;
}

double RobotModel::DrippedFromBottle(int bottle) const {
  auto it = bottleDripped_.find(bottle);
  return it == bottleDripped_.end() ? 0 : it->second;
}

std::string RobotModel::Line(double grams, bool stable) {
  char buf[48];
  // The number is padded with zeros to nine characters, sign included: a stable 12.5 g reads
  // "ST,+0012.500  g".
  std::snprintf(buf, sizeof buf, "%s,%+09.3f  g\r\n", stable ? "ST" : "US", grams);
  return buf;
}

std::string RobotModel::TakeLine(int balance) {
  // Brings the model up to the present first, so that the interval and the weight below are
  // current.
  sim_.Advance();
  const int b = balance & 3;
  // Intervals missed by a slow reader are not made up: it gets one line with the weight of now.
  if (silent_[b] || now_ - lastLine_[b] < lineInterval) return {};
  lastLine_[b] = now_;
  return Line(weight_[b], Stable(b));
}

}  // namespace controllersim
