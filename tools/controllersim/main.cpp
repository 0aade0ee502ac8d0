// dyelab-controllersim: a simulated controller on a pseudo-terminal.
//
//   dyelab-controllersim [--link PATH | --port N] [--silent | --late SECONDS | --bad-status [SS] | --garble | --bad-sum |
//    --wrong-echo | --doubled | --doubled-later GAP | --other-peer]
//                        [--reply-delay SECONDS] [--tray-seconds SECONDS]
//                        [--balance-port N | --balance-link PATH]... [--line-length L] [--column C]
//                        [--decimals D] [--positions FILE] [--cup-place B Y]... [--cup-grams G]
//                        [--cup-delay SECONDS] [--drip-rate G] [--pipe-rate G]
//                        [--line SETTINGS] [--balance-line SETTINGS] [--pacing on|off] [--adapter-ms MS]
//                        [--valve-bench LINK [--dry-valve] [--silent-balance]] [--machine-state FILE]
//
// With --valve-bench it is the calibration tool's bench (valvemodel.h): a register 410 write
// makes the output selected in register 500 deliver into a balance whose lines go out on a
// pseudo-terminal linked as LINK; --dry-valve delivers nothing, --silent-balance sends no lines.
//
// With --model robot it is the drip-dispensing robot's machine instead (robotmain.cpp).
//
// Prints the slave device path on the first line of standard output and then
// serves requests until it gets SIGINT or SIGTERM. With --link the slave is
// also reachable under PATH; --port N takes PATH from the data root's port
// table entry of port N. Only a symbolic link is ever replaced there.
//
// With balances it is a whole dispensing machine: each --balance-port / --balance-link
// serves the next balance (1, then 2; a link "-" leaves that balance without a line) on a
// pseudo-terminal of its own, sending the console's weight line (L characters, weight from
// column C, D decimals) every 100 ms. The weights come from the dispensing model: an open drip
// valve drips into the balance whose carriage stands at the valve's place in the position
// table FILE (20-byte records: X1, Y1, X2, Y2 as 16-bit numbers), giving the standard drip
// bottle's amounts for its open time (--drip-rate G: G grams a second instead), water pipes 121..124 fill
// balance 1 and 125..128 balance 2, and an operator puts a cup on a balance when its carriage
// comes to rest at the cup place Y (--cup-place) and takes it off when the carriage comes back
// there after the run. After the controller's slave path it prints one line
// "balance B <slave path>" for each balance. With --machine-state FILE it keeps the machine's
// state there (controller registers, axes, valve timers, weights, what each valve delivered,
// the cups) and, started again, takes it up: a kill and a start are a line pulled and plugged back.
// Replies go out at the line's speed: each character one character time after the one before,
// at the baud the program opened the line with and the data, parity and stop bits of --line
// (default "19200,E,7,1"; the balances' lines --balance-line, default "9600,E,7,1"). A
// pseudo-terminal keeps no framing, so the settings name it. --pacing off (or DYELAB_SIM_PACING=off
// in the environment, as the test suite sets it) sends every reply at once. --adapter-ms MS hands
// the controller's characters over as a USB serial adapter with a latency timer of MS ms does:
// what crossed the wire, all at once at each tick.
// With DYELAB_SIM_TRACE set in the environment it reports on standard error how many
// requests it received when it stops.
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifdef DYELAB_HAVE_SERIAL
#include "platform/serial/serial.h"
#endif
#include "console/plsdat_records.h"
#include "tools/balancesim/balancesim.h"
#include "tools/controllersim/controllersim.h"
#include "tools/controllersim/valvemodel.h"
#include "tools/controllersim/dispensemodel.h"
#include "tools/controllersim/ptyserver.h"
#include "tools/controllersim/dyeingmodel.h"
#include "tools/controllersim/stationmodel.h"
#include "tools/controllersim/stockmodel.h"
#include "tools/controllersim/productionmodel.h"
#include "tools/controllersim/statefile.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int Usage() {
  std::fprintf(stderr,
               "usage: dyelab-controllersim [--link PATH | --port N] [--silent | --late SECONDS | "
               "--bad-status [SS] | --garble | --bad-sum | --wrong-echo | --doubled | --doubled-later GAP | --other-peer] [--reply-delay SECONDS] [--tray-seconds SECONDS] "
               "[--balance-port N | --balance-link PATH]... [--line-length L] [--column C] [--decimals D] "
               "[--positions FILE] [--cup-place B Y]... [--cup-grams G] [--cup-delay SECONDS] "
               "[--valve-bench LINK [--dry-valve] [--silent-balance]] "
               "[--drip-rate G] [--pipe-rate G] [--line SETTINGS] [--balance-line SETTINGS] "
               "[--pacing on|off] [--adapter-ms MS] [%s] [--model production %s] [%s] [%s]\n",
               controllersim::StockModel::Usage(), controllersim::ProductionModel::Usage(),
               controllersim::DyeingModel::Usage(), controllersim::StationModel::Usage());
  return 2;
}

// Links `link` to `target`, replacing only a symbolic link that is there.
bool MakeLink(const std::string& link, const std::string& target, std::string& error) {
  struct stat st{};
  if (lstat(link.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      error = "not a symbolic link, left alone: " + link;
      return false;
    }
    ::unlink(link.c_str());
  }
  if (symlink(target.c_str(), link.c_str()) != 0) {
    error = "cannot link " + link;
    return false;
  }
  return true;
}

void RemoveLink(const std::string& link, const std::string& target) {
  char buf[4096];
  const ssize_t n = readlink(link.c_str(), buf, sizeof buf);
  if (n > 0 && std::string(buf, static_cast<size_t>(n)) == target) ::unlink(link.c_str());
}

// The balance carriages' places at the drip valves, from the position table (record n is
// position n; a record with X = 0 is no place for that balance).
void LoadSpots(const std::string& file, controllersim::DispenseModel& model) {
  std::ifstream in(file, std::ios::binary);
  records::PositionCoordinateRecord r;
  for (int n = 1; n <= 120 && in.read(reinterpret_cast<char*>(r.data()), r.kLength); ++n) {
    if (r.X1() > 0) model.SetSpot(n, 1, r.X1(), r.Y1());
    if (r.X2() > 0) model.SetSpot(n, 2, r.X2(), r.Y2());
  }
}

struct HostedBalance {
  int number = 0;
  std::string link;
  std::unique_ptr<balancesim::Balance> line;
};

}  // namespace

int RunRobotModel(int argc, char** argv);

int main(int argc, char** argv) {
  // The robot's machine has a model and a main of its own.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--model" && std::string(argv[i + 1]) == "robot") return RunRobotModel(argc, argv);
  std::string link;
  controllersim::Options options;
  controllersim::Fault fault = controllersim::Fault::None;
  double late = 1.5;
  std::string status = "01";
  std::vector<HostedBalance> balances;
  std::string machine = "console";
  controllersim::StockModel::Settings stock;
  controllersim::ProductionModel::Settings production;
  controllersim::DyeingModel::Settings dyeing;
  controllersim::StationModel::Settings station;
  int lineLength = 17, column = 4, decimals = 2;
  std::string positions;
  std::vector<std::pair<int, double>> cupPlaces;
  double cupGrams = 30, cupDelay = 3, dripRate = -1, pipeRate = -1;
  std::string valveLink;   // --valve-bench: the calibration tool's valve and balance
  bool dryValve = false, silentBalance = false;
  linepace::Framing line, balanceLine;
  balanceLine.baud = 9600;
  bool paced = linepace::PacingByDefault();
  // The machine named by --model reads its options first: an option that two models share
  // (--machine-state, --noise, --dry-valve) is the named machine's, wherever --model stands.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--model") machine = argv[i + 1];
  auto modelOption = [&](int& i, bool& good) {
    if (machine == "production") return controllersim::ProductionModel::ParseArgument(argc, argv, i, production, good);
    if (machine == "dyeing") return controllersim::DyeingModel::ParseArgument(argc, argv, i, dyeing, good);
    if (machine == "station") return controllersim::StationModel::ParseArgument(argc, argv, i, station, good);
    return false;
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    bool good = true;
    if (a == "--model") {
      if (!next(v) || v != machine || (machine != "console" && machine != "stock" && machine != "production" &&
                              machine != "dyeing" && machine != "station"))
        return Usage();
    } else if (modelOption(i, good)) {
      if (!good) return Usage();
    } else if (controllersim::StockModel::ParseArgument(argc, argv, i, stock, good)) {
      if (!good) return Usage();
    } else if (controllersim::ProductionModel::ParseArgument(argc, argv, i, production, good)) {
      if (!good) return Usage();
    } else if (controllersim::DyeingModel::ParseArgument(argc, argv, i, dyeing, good)) {
      if (!good) return Usage();
    } else if (controllersim::StationModel::ParseArgument(argc, argv, i, station, good)) {
      if (!good) return Usage();
    } else if (a == "--link") {
      if (!next(link)) return Usage();
    } else if (a == "--port") {
      if (!next(v)) return Usage();
#ifdef DYELAB_HAVE_SERIAL
      link = serial::DevicePath(std::atoi(v.c_str()));
      if (link.empty()) {
        std::fprintf(stderr, "dyelab-controllersim: port %s is not in the port table\n", v.c_str());
        return 1;
      }
#else
      return Usage();
#endif
    } else if (a == "--silent") {
      fault = controllersim::Fault::Silent;
    } else if (a == "--late") {
      if (!next(v)) return Usage();
      fault = controllersim::Fault::Late;
      late = std::atof(v.c_str());
    } else if (a == "--bad-status") {
      fault = controllersim::Fault::BadStatus;
      if (i + 1 < argc && argv[i + 1][0] != '-') status = argv[++i];
    } else if (a == "--garble") {
      fault = controllersim::Fault::Garble;
    } else if (a == "--bad-sum") {
      fault = controllersim::Fault::BadSum;
    } else if (a == "--wrong-echo") {
      fault = controllersim::Fault::WrongEcho;
    } else if (a == "--doubled") {
      fault = controllersim::Fault::Doubled;
    } else if (a == "--doubled-later") {
      if (!next(v)) return Usage();
      fault = controllersim::Fault::DoubledLater;
      late = std::atof(v.c_str());
    } else if (a == "--other-peer") {
      fault = controllersim::Fault::OtherPeer;
    } else if (a == "--reply-delay") {
      if (!next(v)) return Usage();
      options.replyDelay = std::atof(v.c_str());
    } else if (a == "--tray-seconds") {
      if (!next(v)) return Usage();
      options.trayTravelSeconds = std::atof(v.c_str());
    } else if (a == "--valve-bench") {
      if (!next(valveLink)) return Usage();
    } else if (a == "--dry-valve") {
      dryValve = true;
    } else if (a == "--silent-balance") {
      silentBalance = true;
    } else if (a == "--balance-port" || a == "--balance-link") {
      if (!next(v)) return Usage();
      HostedBalance b;
      b.number = static_cast<int>(balances.size()) + 1;
      if (a == "--balance-link") {
        b.link = v == "-" ? std::string() : v;
      } else {
#ifdef DYELAB_HAVE_SERIAL
        b.link = serial::DevicePath(std::atoi(v.c_str()));
        if (b.link.empty()) {
          std::fprintf(stderr, "dyelab-controllersim: port %s is not in the port table\n", v.c_str());
          return 1;
        }
#else
        return Usage();
#endif
      }
      if (b.number > 2) return Usage();
      balances.push_back(std::move(b));
    } else if (a == "--line-length" || a == "--column" || a == "--decimals") {
      if (!next(v)) return Usage();
      (a == "--line-length" ? lineLength : a == "--column" ? column : decimals) = std::atoi(v.c_str());
    } else if (a == "--positions") {
      if (!next(positions)) return Usage();
    } else if (a == "--cup-place") {
      std::string y;
      if (!next(v) || !next(y)) return Usage();
      const int b = std::atoi(v.c_str());
      if (b < 1 || b > 2) return Usage();
      cupPlaces.emplace_back(b, std::atof(y.c_str()));
    } else if (a == "--cup-grams" || a == "--cup-delay" || a == "--drip-rate" || a == "--pipe-rate") {
      if (!next(v)) return Usage();
      (a == "--cup-grams" ? cupGrams : a == "--cup-delay" ? cupDelay : a == "--drip-rate" ? dripRate : pipeRate) =
          std::atof(v.c_str());
    } else if (a == "--line" || a == "--balance-line") {
      if (!next(v) || !linepace::ParseFraming(v, a == "--line" ? line : balanceLine)) return Usage();
    } else if (a == "--pacing") {
      if (!next(v) || (v != "on" && v != "off")) return Usage();
      paced = v == "on";
    } else if (a == "--adapter-ms") {
      if (!next(v) || std::atof(v.c_str()) < 0) return Usage();
      options.adapterSeconds = std::atof(v.c_str()) / 1000;
    } else {
      return Usage();
    }
  }
  if (lineLength < 4 || column < 1 || column > lineLength - 2) return Usage();

  controllersim::Simulator sim(Now, options);
  if (fault != controllersim::Fault::None) sim.SetFault(fault, -1, late, status);
  // The stock-solution machine: its own model behind the same frames.
  std::unique_ptr<controllersim::StockModel> stockModel;
  if (machine == "stock") {
    stockModel = std::make_unique<controllersim::StockModel>(sim, stock);
    sim.SetModel(stockModel.get());
  }
  // The production machine: axes, balances, inputs and outputs on 16-bit registers.
  std::unique_ptr<controllersim::ProductionModel> productionModel;
  if (machine == "production") {
    productionModel = std::make_unique<controllersim::ProductionModel>(sim, production);
    sim.SetModel(productionModel.get());
  }
  // The sample-dyeing machine: pots, drives and the cup model.
  std::unique_ptr<controllersim::DyeingModel> dyeingModel;
  if (machine == "dyeing") {
    dyeingModel = std::make_unique<controllersim::DyeingModel>(sim, dyeing);
    sim.SetModel(dyeingModel.get());
  }
  // The weighing station: its own model, with the simulated operator at the cup station.
  std::unique_ptr<controllersim::StationModel> stationModel;
  if (machine == "station") stationModel = std::make_unique<controllersim::StationModel>(sim, station);
  controllersim::PtyServer server(sim);
  server.SetPacing(paced, line);
  std::string error;
  if (!server.Open(link, error)) {
    std::fprintf(stderr, "dyelab-controllersim: %s\n", error.c_str());
    return 1;
  }

  // The dispensing machine: the model feeds the weights of the balances served here.
  std::unique_ptr<controllersim::DispenseModel> model;
  if (!balances.empty()) {
    model = std::make_unique<controllersim::DispenseModel>(sim);
    if (!positions.empty()) LoadSpots(positions, *model);
    for (const auto& [b, y] : cupPlaces) model->SetCupPlace(b, y);
    model->cupGrams = cupGrams;
    model->cupDelay = cupDelay;
    // The drip valves give the standard drip bottle's amounts, as the start data's drip
    // calibration holds them; --drip-rate makes them give a fixed rate instead.
    model->standardBottle = dripRate <= 0;
    if (dripRate > 0) model->dripRate = dripRate;
    if (pipeRate > 0) model->pipeRate = pipeRate;
    // --machine-state FILE: the dispensing machine started again takes up the machine it left
    // (the controller lived on while its line was gone: moves and valve timers ran out).
    if (machine == "console" && !stock.stateFile.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(std::filesystem::path(stock.stateFile).parent_path(), ec);
      std::ifstream in(stock.stateFile);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      sim.TakeMachineState(text);
      model->TakeState(text);
      sim.Advance();
    }
    const balancesim::LineFormat format = balancesim::LineFormat::ForConsole(lineLength, column, decimals);
    for (auto& b : balances) {
      b.line = std::make_unique<balancesim::Balance>(format);
      if (!b.line->Open()) {
        std::fprintf(stderr, "dyelab-controllersim: cannot open a pseudo-terminal for balance %d\n", b.number);
        return 1;
      }
      if (paced) b.line->PaceAtLineSpeed(balanceLine);
      if (!b.link.empty() && !MakeLink(b.link, b.line->SlavePath(), error)) {
        std::fprintf(stderr, "dyelab-controllersim: %s\n", error.c_str());
        for (auto& o : balances)
          if (o.line && &o != &b) RemoveLink(o.link, o.line->SlavePath());
        return 1;
      }
    }
  }

  // The calibration tool's bench: register 410 shots of the output selected in register 500
  // deliver into a balance whose lines go out on a pseudo-terminal of their own.
  std::unique_ptr<controllersim::ValveBench> bench;
  std::unique_ptr<balancesim::Balance> benchLine;
  if (!valveLink.empty()) {
    bench = std::make_unique<controllersim::ValveBench>(sim, Now);
    bench->SetWeight(50);
    bench->dryValve = dryValve;
    benchLine = std::make_unique<balancesim::Balance>();
    if (!benchLine->Open() || !MakeLink(valveLink, benchLine->SlavePath(), error)) {
      std::fprintf(stderr, "dyelab-controllersim: cannot serve the valve bench's balance\n");
      return 1;
    }
  }

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGPIPE, SIG_IGN);
  std::printf("%s\n", server.SlavePath().c_str());
  for (const auto& b : balances) std::printf("balance %d %s\n", b.number, b.line->SlavePath().c_str());
  std::fflush(stdout);
  double nextLine = Now();
  std::string savedState;
  while (!g_stop) {
    // Wake for the next balance character that falls due, else within 5 ms.
    int wait = 5;
    for (auto& b : balances) {
      const double next = b.line->Pump();
      if (next >= 0 && next * 1000 < wait) wait = static_cast<int>(next * 1000);
    }
    server.Poll(wait);
    if (bench) {
      const double now = Now();
      if (now >= nextLine) {
        nextLine = now + 0.1;
        if (!silentBalance) benchLine->SendRaw(bench->Line() + "\r\n");
      }
      continue;
    }
    if (!model) continue;
    const double now = Now();
    model->Tend(now);
    if (now < nextLine) continue;
    nextLine = now + 0.1;
    for (auto& b : balances) {
      b.line->SetWeight(model->Weight(b.number));
      b.line->SendLine();
    }
    if (machine == "console" && !stock.stateFile.empty()) {
      sim.Advance();
      controllersim::SaveStateText(stock.stateFile, sim.MachineStateText() + model->StateText(), savedState);
    }
  }
  for (auto& b : balances)
    if (!b.link.empty()) RemoveLink(b.link, b.line->SlavePath());
  if (benchLine) RemoveLink(valveLink, benchLine->SlavePath());
  server.Close();
  if (const char* trace = std::getenv("DYELAB_SIM_TRACE"); trace && *trace)
    std::fprintf(stderr, "dyelab-controllersim: %zu requests received\n", sim.Requests().size());
  return 0;
}
