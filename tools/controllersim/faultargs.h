// The fault and line options that every simulated controller program takes:
//   --silent | --late SECONDS | --bad-status [SS] | --garble | --bad-sum | --wrong-echo |
//   --doubled | --doubled-later GAP | --other-peer | --short
//   --pacing on|off   (default: on, unless DYELAB_SIM_PACING=off)
//   --line SETTINGS   (the line's framing, default "19200,E,7,1")
//   --adapter-ms MS   (hand the characters over as a USB adapter's latency timer of MS ms does)
#pragma once

#include <cstdlib>
#include <string>

#include "tools/controllersim/controllersim.h"
#include "tools/controllersim/linepace.h"

namespace controllersim {

struct LineOptions {
  Fault fault = Fault::None;
  double delay = 1.5;          // --late: seconds after the request was heard; --doubled-later: the gap
  std::string status = "01";   // --bad-status
  bool paced = linepace::PacingByDefault();
  linepace::Framing framing;   // --line
  double adapterSeconds = 0;   // --adapter-ms / 1000
};

// Takes the option at argv[i] (and its value, moving i on) when it is one of the above: true
// then, with good false when its value is missing or wrong.
inline bool ParseLineOption(int argc, char** argv, int& i, LineOptions& o, bool& good) {
  const std::string a = argv[i];
  auto value = [&](std::string& out) {
    if (i + 1 >= argc) return false;
    out = argv[++i];
    return true;
  };
  std::string v;
  good = true;
  if (a == "--silent") {
    o.fault = Fault::Silent;
  } else if (a == "--late" || a == "--doubled-later") {
    good = value(v) && std::atof(v.c_str()) >= 0;
    o.fault = a == "--late" ? Fault::Late : Fault::DoubledLater;
    if (good) o.delay = std::atof(v.c_str());
  } else if (a == "--bad-status") {
    o.fault = Fault::BadStatus;
    if (i + 1 < argc && argv[i + 1][0] != '-') o.status = argv[++i];
  } else if (a == "--garble") {
    o.fault = Fault::Garble;
  } else if (a == "--bad-sum") {
    o.fault = Fault::BadSum;
  } else if (a == "--wrong-echo") {
    o.fault = Fault::WrongEcho;
  } else if (a == "--doubled") {
    o.fault = Fault::Doubled;
  } else if (a == "--other-peer") {
    o.fault = Fault::OtherPeer;
  } else if (a == "--short") {
    o.fault = Fault::Short;
  } else if (a == "--pacing") {
    good = value(v) && (v == "on" || v == "off");
    if (good) o.paced = v == "on";
  } else if (a == "--line") {
    good = value(v) && linepace::ParseFraming(v, o.framing);
  } else if (a == "--adapter-ms") {
    good = value(v) && std::atof(v.c_str()) >= 0;
    if (good) o.adapterSeconds = std::atof(v.c_str()) / 1000;
  } else {
    return false;
  }
  return true;
}

}  // namespace controllersim
