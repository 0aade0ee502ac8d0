#include "tools/controllersim/stationmodel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/controllersim/statefile.h"

namespace controllersim {

namespace {
constexpr int kRead = 996, kCarriage = 3000, kPositioner = 3006, kPulse = 2000, kStop = 5000, kBell = 5002;
constexpr int kOutlets = 130;

// The reference outlet: pulse length (s) and grams, grams falling.
constexpr double kSeconds[30] = {10,   7.5,  5.0,  3.5,  2.0,  1.5,  1.0,  0.8,  0.6,  0.4,
                                 0.35, 0.3,  0.25, 0.2,  0.18, 0.16, 0.14, 0.13, 0.12, 0.11,
                                 0.1,  0.09, 0.08, 0.07, 0.06, 0.05, 0.04, 0.03, 0.02, 0.01};
constexpr double kGrams[30] = {40.6, 30.0, 19.55, 13.5, 7.6,  5.61, 3.7,  2.92, 2.14, 1.4,
                               1.2,  1.01, 0.82,  0.63, 0.55, 0.48, 0.4,  0.37, 0.33, 0.29,
                               0.25, 0.21, 0.18,  0.15, 0.12, 0.09, 0.06, 0.04, 0.02, 0.01};

bool Covers(int first, int words, int reg) { return reg >= first && reg < first + words; }
}  // namespace

double StationModel::TableGrams(double seconds) {
  if (seconds <= 0) return 0;
  if (seconds >= kSeconds[0]) return seconds / 10 * kGrams[0];
  for (int i = 1; i < 30; ++i)
    if (seconds >= kSeconds[i])
      return kGrams[i] + (kGrams[i - 1] - kGrams[i]) * (seconds - kSeconds[i]) / (kSeconds[i - 1] - kSeconds[i]);
  return seconds / kSeconds[29] * kGrams[29];
}

StationModel::StationModel(Simulator& sim) : StationModel(sim, Settings{}) {}

StationModel::StationModel(Simulator& sim, Settings settings) : sim_(sim), settings_(std::move(settings)) {
  weight_ = settings_.startWeight;
  LoadState();
  sim_.SetModel(this);
  Publish();
}

StationModel::~StationModel() { sim_.SetModel(nullptr); }

// "weight G", "cup ON GRAMS", "held GRAMS", "carriage POSITION", "positioner INDEX", "here PULSES",
// "stopheard 0|1", "pulses N", "poured G" and "delivered OUTLET G" lines; a line that does not
// read leaves that part as it starts. Pulses under way at the kill are gone (the valves closed
// with the controller); the carriage stands where it was.
void StationModel::LoadState() {
  if (settings_.stateFile.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(settings_.stateFile).parent_path(), ec);
  std::ifstream in(settings_.stateFile);
  if (!in) return;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string what;
    if (!(f >> what)) continue;
    double a = 0, b = 0;
    if (what == "weight" && f >> a && std::isfinite(a)) {
      weight_ = a;
    } else if (what == "cup" && f >> a >> b && std::isfinite(b)) {
      cupOn_ = a == 1;
      cupGramsOn_ = cupOn_ ? b : 0;
    } else if (what == "held" && f >> a && std::isfinite(a)) {
      heldCup_ = a;
    } else if (what == "carriage" && f >> a && std::isfinite(a) && a >= 0) {
      // The carriage stands where it stood; the controller's step counter starts again at 0
      // there, until the home switch sets it.
      position_ = target_ = a;
      counterOffset_ = a;
    } else if (what == "positioner" && f >> a && a >= 0 && a <= 9) {
      index_ = indexTarget_ = static_cast<int>(a);
    } else if (what == "here" && f >> a && a >= 0) {
      pulsesHere_ = static_cast<int>(a);
    } else if (what == "stopheard" && f >> a) {
      heardStop_ = a == 1;
    } else if (what == "pulses" && f >> a && a >= 0) {
      pulses_ = static_cast<int>(a);
    } else if (what == "poured" && f >> a && std::isfinite(a)) {
      poured_ = a;
    } else if (what == "delivered" && f >> a >> b && a >= 1 && a <= kOutlets && std::isfinite(b)) {
      delivered_[static_cast<int>(a)] = b;
    }
  }
  loaded_ = true;
}

// Through a scratch file and a rename (a simulator killed meanwhile leaves the last whole
// state), only when it changed, at most every 50 ms.
void StationModel::SaveState(double now) {
  if (settings_.stateFile.empty() || (savedAt_ >= 0 && now - savedAt_ < 0.05)) return;
  savedAt_ = now;
  std::ostringstream out;
  out.precision(12);
  out << "weight " << weight_ << "\n"
      << "cup " << (cupOn_ ? 1 : 0) << " " << cupGramsOn_ << "\n"
      << "held " << heldCup_ << "\n"
      << "carriage " << position_ << "\n"
      << "positioner " << index_ << "\n"
      << "here " << pulsesHere_ << "\n"
      << "stopheard " << (heardStop_ ? 1 : 0) << "\n"
      << "pulses " << pulses_ << "\n"
      << "poured " << poured_ << "\n";
  for (const auto& [outlet, grams] : delivered_) out << "delivered " << outlet << " " << grams << "\n";
  SaveStateText(settings_.stateFile, out.str(), saved_);
}

double StationModel::Delivered(int outlet) const {
  auto it = delivered_.find(outlet);
  return it == delivered_.end() ? 0 : it->second;
}

double StationModel::Noisy(double grams) {
  seed_ = seed_ * 1103515245u + 12345u;
  const double u = ((seed_ >> 8) & 0xFFFF) / 65535.0 * 2 - 1;
  return grams * (1 + settings_.noise * u);
}

void StationModel::OnWrite(Simulator&, int first, int words) {
  if (Covers(first, words, kCarriage + 4)) {
    const int32_t dir = sim_.Value(kCarriage), speed = sim_.Value(kCarriage + 2), dist = sim_.Value(kCarriage + 4);
    if (dist > 0 && (dir == 1 || dir == 2)) {
      target_ = dir == 1 ? position_ + dist : std::max(0.0, position_ - dist);
      speed_ = std::max(1, speed) * settings_.speedFactor;
      moving_ = target_ != position_;
      lastActivity_ = now_;
      heardStop_ = false;
      pulsesHere_ = 0;
      // The cup is carried away from under his bottle: he stops pouring.
      pouring_ = false;
    }
  }
  if (Covers(first, words, kPositioner + 4)) {
    indexTarget_ = std::clamp(static_cast<int>(sim_.Value(kPositioner + 4)), 0, 9);
    if (indexTarget_ != index_) {
      indexMoving_ = true;
      indexArrive_ = now_ + settings_.positionerSeconds;
      lastActivity_ = now_;
      heardStop_ = false;
      pulsesHere_ = 0;
    }
  }
  for (int n = 1; n <= kOutlets; ++n) {
    const int reg = kPulse + 2 * (n - 1);
    if (!Covers(first, words, reg)) continue;
    const int32_t hundredths = sim_.Value(reg);
    if (hundredths <= 0) continue;
    Pulse p;
    p.outlet = n;
    p.seconds = hundredths / 100.0;
    double flow = settings_.referenceFlow;
    if (auto f = settings_.flow.find(n); f != settings_.flow.end()) flow = f->second;
    if (auto w = settings_.weak.find(n); w != settings_.weak.end() && w->second > 0) flow /= w->second;
    if (settings_.dry.count(n)) flow = 0;
    p.grams = Noisy(TableGrams(p.seconds) * flow / kGrams[0]);
    pulses_list_.push_back(p);
    ++pulses_;
    ++pulsesHere_;
    lastActivity_ = now_;
  }
  if (Covers(first, words, kStop)) {
    stop_ = sim_.Value(kStop) == 1;
    // The station stopped (an abort): he stops pouring too.
    if (stop_ && pouring_) {
      pouring_ = false;
      heardStop_ = true;
      lastActivity_ = now_;
    }
  }
  if (Covers(first, words, kBell)) {
    const int tenths = sim_.Value(kBell);
    bells_.push_back(tenths);
    OnBell(tenths);
  }
  Publish();
}

void StationModel::OnBell(int tenths) {
  if (!settings_.operatorOn) return;
  if (!cupOn_ && (tenths == 5 || tenths == 10)) {
    // The station asks for the cup as it brings the carriage to the cup station (the move may
    // start just after the bell); the same bells at the end of a job ring with the carriage
    // home and staying there, where there is nothing for him to do. He decides in Advance.
    if (placeAt_ < 0) cupAskedAt_ = now_;
    return;
  }
  if (!cupOn_) return;
  if (pouring_) {
    if (tenths == 1) rate_ = std::min(rate_, settings_.pourRate * 0.25);
    if (tenths == 3) rate_ = std::min(rate_, settings_.pourRate * 0.1);
    if (tenths == 2) {
      // The target is reached: he lets the last drop fall and stops.
      weight_ += settings_.lastDrop;
      cupGramsOn_ += settings_.lastDrop;
      poured_ += settings_.lastDrop;
      pouring_ = false;
      heardStop_ = true;
      lastActivity_ = now_;
    }
    if (tenths == 5) {
      // The station asks for the cup (a job aborted while he pours): he stops and lifts it.
      pouring_ = false;
      heardStop_ = true;
      lastActivity_ = now_;
      if (liftAt_ < 0) liftAt_ = now_ + settings_.operatorDelay;
    }
    return;
  }
  if ((tenths == 5 || tenths == 3) && now_ - cupPlacedAt_ > 3 && liftAt_ < 0) liftAt_ = now_ + settings_.operatorDelay;
}

void StationModel::Advance(Simulator&, double now, double dt) {
  if (first_) {
    first_ = false;
    now_ = now;
    cupPlacedAt_ = lastActivity_ = now - 1e6;
    // A controller started again on its machine: what stands there has been there a while, and
    // the operator waits for the station before he takes up a pour again.
    if (loaded_) lastActivity_ = now;
  }
  if (!stop_) {
    if (moving_) {
      const double step = speed_ * dt;
      if (std::fabs(target_ - position_) <= step) {
        position_ = target_;
        moving_ = false;
      } else {
        position_ += target_ > position_ ? step : -step;
      }
      lastActivity_ = now;
    }
    if (indexMoving_) {
      lastActivity_ = now;
      if (now >= indexArrive_) {
        index_ = indexTarget_;
        indexMoving_ = false;
      }
    }
    for (Pulse& p : pulses_list_) {
      const double open = std::min(dt, p.seconds - p.done);
      if (open <= 0) continue;
      const double g = p.seconds > 0 ? p.grams * open / p.seconds : p.grams;
      p.done += open;
      weight_ += g;
      if (cupOn_) cupGramsOn_ += g;
      delivered_[p.outlet] += g;
      lastActivity_ = now;
    }
    std::erase_if(pulses_list_, [](const Pulse& p) { return p.done >= p.seconds; });
  }
  // The operator.
  if (settings_.operatorOn) {
    if (cupAskedAt_ >= 0 && !moving_) {
      if (position_ > 0.5) {
        placeAt_ = std::max(now, cupAskedAt_ + settings_.operatorDelay);
        cupAskedAt_ = -1;
      } else if (now - cupAskedAt_ > kCupAskGrace) {
        // The end-of-job bell: he takes the finished cup away.
        cupAskedAt_ = -1;
        heldCup_ = -1;
      }
    }
    if (placeAt_ >= 0 && now >= placeAt_) {
      placeAt_ = -1;
      if (!cupOn_) {
        cupOn_ = true;
        // The cup of the job he lifted before its end, else an empty one.
        cupGramsOn_ = heldCup_ >= 0 ? heldCup_ : settings_.cupGrams;
        heldCup_ = -1;
        weight_ += cupGramsOn_;
        cupPlacedAt_ = now;
        heardStop_ = false;
      }
    }
    if (liftAt_ >= 0 && now >= liftAt_) {
      liftAt_ = -1;
      if (cupOn_) {
        weight_ -= cupGramsOn_;
        // A cup with something in it is kept for the job; an empty one goes back to the shelf.
        heldCup_ = cupGramsOn_ > settings_.cupGrams + 0.005 ? cupGramsOn_ : -1;
        cupGramsOn_ = 0;
        cupOn_ = false;
        pouring_ = false;
      }
    }
    // A row the station doses itself has had its pulses: a pause there (a slow settle, the line
    // away for a moment) is no call for his hand.
    if (cupOn_ && !pouring_ && !heardStop_ && liftAt_ < 0 && !stop_ && pulsesHere_ == 0 &&
        now - lastActivity_ > settings_.quietSeconds && now - cupPlacedAt_ > settings_.quietSeconds) {
      pouring_ = true;
      rate_ = settings_.pourRate;
    }
    if (pouring_) {
      const double g = rate_ * dt;
      weight_ += g;
      cupGramsOn_ += g;
      poured_ += g;
    }
  }
  now_ = now;
  Publish();
  SaveState(now);
}

void StationModel::Publish() {
  const int32_t hundredths = static_cast<int32_t>(std::lround(std::fabs(weight_) * 100));
  sim_.SetValue(kRead, hundredths);
  sim_.SetValue(kRead + 2, weight_ < 0 && hundredths > 0 ? 45 : 0);
  // The step counter: 0 at the home switch, or where a controller started again found the
  // carriage.
  if (position_ <= 0.5) counterOffset_ = 0;
  sim_.SetValue(kRead + 4, static_cast<int32_t>(std::max(0L, std::lround(position_ - counterOffset_))));
  sim_.SetValue(kRead + 6, position_ <= 0.5 ? 0 : 1);
  sim_.SetValue(kRead + 8, settings_.stuckBusy || moving_ ? 1 : 0);
  sim_.SetValue(kRead + 10, index_);
  sim_.SetValue(kRead + 12, index_);
  sim_.SetValue(kRead + 14, indexMoving_ ? 1 : 0);
}

bool StationModel::ParseArgument(int argc, char** argv, int& i, Settings& s, bool& ok) {
  const std::string a = argv[i];
  auto value = [&](double& out) {
    if (i + 1 >= argc) {
      ok = false;
      return;
    }
    out = std::atof(argv[++i]);
  };
  auto outletPair = [&](std::map<int, double>& m) {
    if (i + 2 >= argc) {
      ok = false;
      return;
    }
    const int n = std::atoi(argv[++i]);
    m[n] = std::atof(argv[++i]);
  };
  if (a == "--station-operator") {
    s.operatorOn = true;
  } else if (a == "--station-flow") {
    outletPair(s.flow);
  } else if (a == "--station-weak") {
    outletPair(s.weak);
  } else if (a == "--station-dry") {
    double n = 0;
    value(n);
    s.dry.insert(static_cast<int>(n));
  } else if (a == "--station-stuck") {
    s.stuckBusy = true;
  } else if (a == "--station-speed-factor") {
    value(s.speedFactor);
  } else if (a == "--station-pour-rate") {
    value(s.pourRate);
  } else if (a == "--station-cup-grams") {
    value(s.cupGrams);
  } else if (a == "--station-state") {
    if (i + 1 >= argc) {
      ok = false;
    } else {
      s.stateFile = argv[++i];
    }
  } else {
    return false;
  }
  return true;
}

const char* StationModel::Usage() {
  return "--model station [--station-operator] [--station-flow N G10] [--station-weak N DIVISOR] "
         "[--station-dry N] [--station-stuck] [--station-speed-factor F] [--station-pour-rate G] "
         "[--station-cup-grams G] [--station-state FILE]";
}

}  // namespace controllersim
