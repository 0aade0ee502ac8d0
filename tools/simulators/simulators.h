// The simulated machines a program of the suite talks to: which simulators it needs on which
// COM ports, and the data root's port table entries that point those ports at them.
//
// Each simulated port N is reached through the link <root>/dev/comN (a symbolic link to the
// simulator's pseudo-terminal); the port table line of N names that link. A port that the
// table gives a real device (any device outside <root>/dev/ and /dev/pts/) is left to that
// device and not simulated.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace simulators {

namespace fs = std::filesystem;

struct Simulator {
  enum class Kind { Controller, Balance } kind = Kind::Balance;
  int port = 0;
  std::vector<std::string> arguments;  // for dyelab-controllersim / dyelab-balancesim
  std::string what;                    // "controller", "balance 1", ...
  int balance = 0;                     // the console's balance number (1, 2) of a balance
  bool servedByController = false;     // a line the controller simulator serves itself
  std::string line{};                  // settings of the line ("19200,E,7,1"): its pace
};

// The simulators program P needs, from the data root's settings (files::Root() must be the
// data root): tarv's controller and balances from its machine parameters 1, 2, 3 (line of
// parameter 73), hollck's balance from entry 1 of the serial device table. Empty for a
// program that talks to no machine.
std::vector<Simulator> Needed(const std::string& program);

// The arguments that make the controller simulator the console's whole dispensing machine,
// serving the balances `hosted` itself (their lines from their arguments) with the weights of
// its dispensing model: their links in balance order ("-" for a balance not served), the
// position table of the data root (files::Root()) for the valves' places, and the Y of each
// carriage at the trays (parameter 33) as the place where the cups go on and come off.
std::vector<std::string> DispensingArguments(const fs::path& root, const std::vector<Simulator>& hosted);

// The link of port n under the data root.
fs::path LinkPath(const fs::path& root, int port);

// Points the port table lines of `ports` at their links, keeping every other line. Ports that
// the table gives a real device are left and listed in `skipped`. The simulated ports among
// `instant` are served by a simulator that does not pace its line: their lines say "instant"
// after the link (serial::InstantPeer), so that a program's link judges no reply there by its
// timing. False when the table cannot be written.
bool PointPortTable(const fs::path& root, const std::vector<int>& ports, std::vector<int>& skipped,
                    const std::vector<int>& instant = {});

}  // namespace simulators
