// dyelab-balancesim: a balance on a pseudo-terminal.
//
//   dyelab-balancesim [--weight G] [--unstable] [--interval MS]
//                     [--line-length L] [--column C] [--decimals D]
//                     [--rule SEARCH OFFSET LENGTH DECIMALS REPLYLENGTH]
//                     [--own-line SETTINGS] [--control FILE] [--register N] [--line SETTINGS]
//                     [--pacing on|off]
//
// Prints the slave path of the pseudo-terminal on the first line of its output, then sends a
// weight line every interval (100 ms by default). The default line is the console's: L = 17
// characters with CR LF, weight from column C = 4. --rule makes lines for a device-table
// reading rule instead (SEARCH "10"/"13" for LF/CR). Commands, from standard input or from
// the control file (read again whenever it changes): "w G", "add G", "stable", "unstable",
// "quit". --register N puts the slave into the data root's port table as port N.
// Each line's characters go out at the line's speed: the baud the program opened its port with,
// the data, parity and stop bits of --line (default "9600,E,7,1": a pseudo-terminal keeps no
// framing). --pacing off (or DYELAB_SIM_PACING=off in the environment) sends a line at once.
#include <algorithm>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/files.h"
#include "tools/balancesim/balancesim.h"

namespace {

volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

int Usage() {
  std::fprintf(stderr,
               "usage: dyelab-balancesim [--weight G] [--unstable] [--interval MS] "
               "[--line-length L] [--column C] [--decimals D] "
               "[--rule SEARCH OFFSET LENGTH DECIMALS REPLYLENGTH] [--own-line SETTINGS] [--control FILE] "
               "[--register N] [--line SETTINGS] [--pacing on|off]\n");
  return 2;
}

// Replaces or adds the line of port n in <root>/config/ports.txt.
bool Register(int n, const std::string& device) {
  namespace fs = std::filesystem;
  fs::path table = files::Root() / "config" / "ports.txt";
  std::vector<std::string> lines;
  {
    std::ifstream in(table);
    std::string line;
    while (std::getline(in, line)) {
      std::string num = line.substr(0, line.find_first_of("\t "));
      if (std::atoi(num.c_str()) == n && !num.empty()) continue;
      lines.push_back(line);
    }
  }
  lines.push_back(std::to_string(n) + "\t" + device);
  std::string text;
  for (auto& l : lines) text += l + "\n";
  std::error_code ec;
  fs::create_directories(table.parent_path(), ec);
  return files::ReplaceAtomic(table, text);
}

}  // namespace

int main(int argc, char** argv) {
  balancesim::LineFormat format;
  double weight = 0;
  bool stable = true;
  int interval = 100;
  int lineLength = 17, column = 4, decimals = 2;
  bool rule = false;
  std::string search;
  int offset = 0, length = 0, replyLength = 0;
  std::string control;
  int registerPort = 0;
  std::string ownLine;   // "9600,E,7,1": readable lines only at this baud and stop bits
  linepace::Framing lineFraming;
  lineFraming.baud = 9600;
  bool paced = linepace::PacingByDefault();

  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&](const char*& v) {
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    const char* v = nullptr;
    if (a == "--weight" && next(v)) weight = std::atof(v);
    else if (a == "--unstable") stable = false;
    else if (a == "--interval" && next(v)) interval = std::atoi(v);
    else if (a == "--line-length" && next(v)) lineLength = std::atoi(v);
    else if (a == "--column" && next(v)) column = std::atoi(v);
    else if (a == "--decimals" && next(v)) decimals = std::atoi(v);
    else if (a == "--control" && next(v)) control = v;
    else if (a == "--register" && next(v)) registerPort = std::atoi(v);
    else if (a == "--own-line" && next(v)) ownLine = v;
    else if (a == "--line" && next(v)) {
      if (!linepace::ParseFraming(v, lineFraming)) return Usage();
    } else if (a == "--pacing" && next(v)) {
      if (std::string(v) != "on" && std::string(v) != "off") return Usage();
      paced = std::string(v) == "on";
    }
    else if (a == "--rule" && i + 5 < argc) {
      rule = true;
      search = argv[++i];
      offset = std::atoi(argv[++i]);
      length = std::atoi(argv[++i]);
      decimals = std::atoi(argv[++i]);
      replyLength = std::atoi(argv[++i]);
    } else {
      return Usage();
    }
  }

  if (rule) {
    if (search == "10") search = "\n";
    else if (search == "13") search = "\r";
    format = balancesim::LineFormat::ForReadingRule(search, offset, length, decimals,
                                                    replyLength > 0 ? replyLength : 17);
  } else {
    if (lineLength < 4 || column < 1 || column > lineLength - 2) return Usage();
    format.text = std::string(static_cast<size_t>(lineLength - 2), ' ');
    format.text.replace(0, std::min<size_t>(3, static_cast<size_t>(column - 1)), "ST,", 0,
                        std::min<size_t>(3, static_cast<size_t>(column - 1)));
    format.valueColumn = column;
    int slot = lineLength - 2 - column + 1;  // characters from the column to the line end
    format.valueWidth = slot > 3 ? slot - 3 : slot;  // room for " g " after the weight
    if (slot > 3) format.text.replace(static_cast<size_t>(column - 1 + format.valueWidth), 2, " g");
    format.decimals = decimals;
  }

  balancesim::Balance balance(format);
  balance.SetWeight(weight);
  balance.SetStable(stable);
  if (!ownLine.empty()) {
    int baud = std::atoi(ownLine.c_str());
    size_t last = ownLine.rfind(',');
    int stops = std::count(ownLine.begin(), ownLine.end(), ',') >= 3 ? std::atoi(ownLine.c_str() + last + 1) : 1;
    balance.SetOwnLine(baud, stops);
  }
  if (!balance.Open()) {
    std::fprintf(stderr, "dyelab-balancesim: cannot open a pseudo-terminal\n");
    return 1;
  }
  if (paced) balance.PaceAtLineSpeed(lineFraming);
  if (registerPort > 0 && !Register(registerPort, balance.SlavePath())) {
    std::fprintf(stderr, "dyelab-balancesim: cannot write the port table\n");
    return 1;
  }
  std::printf("%s\n", balance.SlavePath().c_str());
  std::fflush(stdout);

  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  signal(SIGPIPE, SIG_IGN);

  bool stdinOpen = true;
  std::string pendingIn;
  std::filesystem::file_time_type controlStamp{};
  auto nextSend = std::chrono::steady_clock::now();
  while (!g_stop) {
    auto now = std::chrono::steady_clock::now();
    if (now >= nextSend) {
      balance.SendLine();
      nextSend = now + std::chrono::milliseconds(interval > 0 ? interval : 1);
    }
    if (!control.empty()) {
      std::error_code ec;
      auto stamp = std::filesystem::last_write_time(control, ec);
      if (!ec && stamp != controlStamp) {
        controlStamp = stamp;
        std::ifstream in(control);
        std::string line;
        while (std::getline(in, line)) {
          if (line.rfind("quit", 0) == 0) g_stop = 1;
          else balance.Command(line);
        }
      }
    }
    int waitMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      nextSend - std::chrono::steady_clock::now())
                                      .count());
    if (waitMs < 0) waitMs = 0;
    // A paced line wakes for its next character.
    if (const double next = balance.Pump(); next >= 0 && next * 1000 < waitMs) waitMs = static_cast<int>(next * 1000);
    if (!control.empty() && waitMs > 50) waitMs = 50;
    if (stdinOpen) {
      struct pollfd p{0, POLLIN, 0};
      if (poll(&p, 1, waitMs) > 0) {
        char buf[512];
        ssize_t n = read(0, buf, sizeof buf);
        if (n <= 0) {
          stdinOpen = false;  // no more commands; keep sending
        } else {
          pendingIn.append(buf, static_cast<size_t>(n));
          size_t nl;
          while ((nl = pendingIn.find('\n')) != std::string::npos) {
            std::string line = pendingIn.substr(0, nl);
            pendingIn.erase(0, nl + 1);
            if (line.rfind("quit", 0) == 0) g_stop = 1;
            else if (!balance.Command(line)) std::fprintf(stderr, "unknown command: %s\n", line.c_str());
          }
        }
      }
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    }
  }
  return 0;
}
