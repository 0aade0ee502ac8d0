#include "tools/simulators/simulators.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "common/records/machineparam.h"
#include "common/records/stationsetting.h"
#include "common/records/stockrecords.h"
#include "common/serialdevice.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "tools/controllersim/linepace.h"

namespace simulators {

namespace {

constexpr const char* kMachineParameters = "c:\\veskexe\\data\\plc8.DAT";
constexpr const char* kPositionTable = "c:\\veskexe\\data\\pbt.DAT";

records::MachineParameterRecord Parameter(long n) {
  records::MachineParameterRecord r;
  files::RecordFile f(kMachineParameters, r.kLength);
  f.Read(n, r.data());  // a missing record reads blank
  return r;
}

int Number(const std::string& field) { return text::CInt(text::Val(text::Trim(field))); }

// Data, parity and stop bits of a frame code of the console's parameters ("E7" -> "E,7,1").
std::string Frame(const std::string& code) {
  if (code == "E7") return "E,7,1";
  if (code == "E8") return "E,8,1";
  if (code == "N7") return "N,7,1";
  if (code == "N8") return "N,8,1";
  return "";
}

// Settings text the simulators can pace a line by; empty (their default) when it is no such text.
std::string Paceable(const std::string& settings) {
  linepace::Framing f;
  return linepace::ParseFraming(settings, f) ? settings : std::string();
}

// The settings a console line is opened with: baud and frame of a parameter, else the default.
std::string ConsoleLine(const std::string& baud, const std::string& frame, const char* fallback) {
  return (!baud.empty() && !frame.empty()) ? baud + "," + frame : fallback;
}

// The console: controller on the port of parameter 1, balances on those of 2 and 3, their
// lines as parameter 73 describes them (17 characters, weight from column 4 by default).
std::vector<Simulator> Console() {
  std::vector<Simulator> out;
  int controller = Number(Parameter(1).First());
  const records::MachineParameterRecord p72 = Parameter(72), p73 = Parameter(73);
  const std::string controllerLine =
      ConsoleLine(text::Trim(p72.First()), Frame(text::Trim(p72.Second())), "19200,E,7,1");
  const std::string code73 = text::Trim(p73.Second());
  const std::string balanceLine = ConsoleLine(
      text::Trim(p73.First()), text::Len(code73) == 6 ? Frame(text::Mid(code73, 1, 2)) : "", "9600,E,7,1");
  // The controller's simulator serves the balances too: it keeps the machine (carriages, valve
  // timers, what stands on the balances) across a restart, as a controller restarted leaves the
  // balances and the cups on them as they were.
  if (controller > 0)
    out.push_back({Simulator::Kind::Controller,
                   controller,
                   {"--machine-state", (files::Root() / "sim" / "console-machine.state").string()},
                   "controller",
                   0,
                   false,
                   controllerLine});
  std::vector<std::string> line;
  std::string code = text::Trim(Parameter(73).Second());
  if (text::Len(code) == 6) {
    int length = Number(text::Mid(code, 3, 2)), column = Number(text::Mid(code, 5, 2));
    if (length >= 4 && column >= 1 && column <= length - 2)
      line = {"--line-length", std::to_string(length), "--column", std::to_string(column)};
  }
  for (int b = 1; b <= 2; ++b) {
    int port = Number(Parameter(1 + b).First());
    if (port > 0)
      out.push_back({Simulator::Kind::Balance, port, line, "balance " + std::to_string(b), b, false, balanceLine});
  }
  return out;
}

// The robot: its own machine model on the controller port of parameter 1, which also serves
// the two balance lines on the ports of parameters 2 and 3 (the robot's own plc8.DAT); the
// machine is kept across a restart of the simulator in <root>/sim/robot-machine.state.
std::vector<Simulator> Robot() {
  std::vector<Simulator> out;
  int controller = Number(Parameter(1).First());
  if (controller > 0)
    out.push_back({Simulator::Kind::Controller,
                   controller,
                   {"--model", "robot", "--machine-state", (files::Root() / "sim" / "robot-machine.state").string()},
                   "controller"});
  for (int b = 1; b <= 2; ++b) {
    int port = Number(Parameter(1 + b).First());
    if (port > 0) out.push_back({Simulator::Kind::Balance, port, {}, "balance " + std::to_string(b), b});
  }
  return out;
}

// The weighing station: its controller on the port of Single 22 of settings record 101, run as
// the station model with the coarse liquid outlet 122 at its set flow (Single 19) and the
// simulated operator at the cup station; the station (balance, cup, carriage) outlives a restart
// of its controller in <root>/sim/station-machine.state.
std::vector<Simulator> WeighingStation() {
  records::WeighingStationSettingRecord r;
  files::RecordFile f("c:\\veskexe\\data\\vesk10.80", r.kLength);
  if (!f.Read(101, r.data())) return {};
  const int port = static_cast<int>(std::lround(r.Single(22)));
  if (port < 1 || port > 99) return {};
  std::vector<std::string> args{"--model", "station", "--station-operator"};
  for (int k : {18, 19}) {
    const float flow = r.Single(k);
    if (flow > 0) {
      args.push_back("--station-flow");
      args.push_back(k == 18 ? "121" : "122");
      args.push_back(std::to_string(flow));
    }
  }
  args.push_back("--station-state");
  args.push_back((files::Root() / "sim" / "station-machine.state").string());
  return {{Simulator::Kind::Controller, port, args, "weighing station controller", 0, false, "19200,E,7,1"}};
}

// The hub: one balance whose lines follow the reading rule of device entry 1.
std::vector<Simulator> Hub() {
  int16_t mode = 1, record = 1, replyLength = 0, offset = 0, length = 0, port = 0;
  std::string settings, search, format;
  if (!HADRA::SerialDeviceFile(mode, record, settings, replyLength, search, offset, length, format, port))
    return {};
  if (port < 1 || port > 9) return {};
  const auto& r = HADRA::G().CurrentSerialDevice;
  std::string decimals = r.Decimals();
  int d = (decimals[0] >= '0' && decimals[0] <= '9') ? decimals[0] - '0' : 0;
  // The search text as the table holds it ("10" and "13" stand for LF and CR).
  std::string marker = text::Trim(r.SearchText());
  return {{Simulator::Kind::Balance,
           port,
           {"--rule", marker, std::to_string(offset), std::to_string(length), std::to_string(d),
            std::to_string(replyLength > 0 ? replyLength : 17), "--own-line", settings},
           "balance", 0, false, Paceable(text::Trim(settings))}};
}

// The stock-solution machine: the controller on the port of CC33 record 1, run as the
// stock-machine model with the turntable seats of CCXX records 1..20, an empty cup holder on
// seat 8 of each turntable (where the standard-cup run sets its cup) and a full stock bottle on
// every other seat, as the start data's dye master names them (161-167, 171-177); the standard
// cup at station 1's take-cup place, which the calibration runs fetch when a seat has no cup.
std::vector<Simulator> StockMachine() {
  auto setting = [](const char* file, long n) {
    std::string rec(20, ' ');
    files::RecordFile f(std::string("c:\\VESK09\\data\\") + file, 20);
    f.Read(n, reinterpret_cast<uint8_t*>(rec.data()));
    return text::Val(text::Left(text::FromCp950(rec), 6));
  };
  const int port = text::CInt(setting("CC33.DAT", 1));
  if (port < 1) return {};
  std::string seats, vessels, holders;
  for (long n = 1; n <= 20; ++n) {
    seats += (n > 1 ? "," : "") + std::to_string(text::CLng(setting("CCXX.DAT", n)));
    // The cup holders stay on their seats when a station takes the cup.
    const bool holder = n == 8 || n == 18;
    const int holderWeight = text::CInt(setting("CC33.DAT", 8));
    holders += (n > 1 ? "," : "") + std::to_string(holder ? holderWeight : 0);
    const int grams = holder ? holderWeight : 600;
    vessels += (n > 1 ? "," : "") + std::to_string(grams);
  }
  std::vector<std::string> args = {"--model", "stock", "--seats", seats, "--vessels", vessels, "--holders", holders, "--axes",
                                   std::to_string(std::clamp<int>(text::CInt(setting("CC33.DAT", 2)), 1, 21)),
                                   "--machine-state", (files::Root() / "sim" / "stock-machine.state").string()};
  // The places the carriage stations carry vessels between, and the empty metering bottle (CC33
  // record 9) at place 1 of station 2, where the calibration runs take it from.
  const char* places = "c:\\VESK09\\data\\BBXYZ.222";
  records::MachinePositionRecord take;
  if (files::RecordFile(places, records::MachinePositionRecord::kLength).Read(1, take.data())) {
    args.insert(args.end(), {"--places", files::Map(places).string()});
    if (take.Value(1) > 0 && take.Value(2) > 0)
      args.insert(args.end(), {"--vessel-at", std::to_string(take.Value(1)) + "," + std::to_string(take.Value(2)) + "," +
                                                  std::to_string(text::CInt(setting("CC33.DAT", 9)))});
  }
  // The empty standard cup (CC33 record 9) at place 1 of station 1, its take-cup place.
  records::MachinePositionRecord cupPlace;
  if (files::RecordFile("c:\\VESK09\\data\\BBXYZ.111", records::MachinePositionRecord::kLength).Read(1, cupPlace.data()) &&
      cupPlace.Value(1) > 0 && cupPlace.Value(2) > 0)
    args.insert(args.end(), {"--vessel-at", std::to_string(cupPlace.Value(1)) + "," + std::to_string(cupPlace.Value(2)) + "," +
                                                std::to_string(text::CInt(setting("CC33.DAT", 9)))});
  return {{Simulator::Kind::Controller, port, args, "stock-solution machine controller"}};
}

// The production machine: the controller on the port of row 1 of its machine configuration
// (store 44, D:\di2zi\DATM\No.1_45.DAT), with as many balances as row 6 names; the machine
// outlives a restart of its controller in <root>/sim/lundr-machine.state.
std::vector<Simulator> ProductionMachine() {
  auto row = [](long n) {
    std::string rec(20, ' ');
    files::RecordFile f("D:\\di2zi\\DATM\\No.1_45.DAT", 20);
    f.Read(n, reinterpret_cast<uint8_t*>(rec.data()));
    return text::Val(text::FromCp950(rec));
  };
  const int port = text::CInt(row(1));
  if (port < 1) return {};
  const int balances = std::clamp<int>(text::CInt(row(6)), 0, 5);
  return {{Simulator::Kind::Controller,
           port,
           {"--model", "production", "--balances", std::to_string(balances), "--weight", "1", "500", "--weight", "2", "500",
            "--weight", "3", "120000", "--weight", "5", "120000", "--noise", "0.02", "--machine-state",
            (files::Root() / "sim" / "lundr-machine.state").string()},
           "production machine controller", 0, false, Paceable("19200,E,7,1")}};
}

// The two-unit production machine: its controller on the port of row 38 of its store 21
// (D:\di2zi2\DATM\No.2_22.DAT), four axes, three balances (the supply tank on balance 3); the
// machine outlives a restart of its controller in <root>/sim/ferra_2-machine.state.
std::vector<Simulator> TwoUnitProductionMachine() {
  std::string rec(20, ' ');
  files::RecordFile f("D:\\di2zi2\\DATM\\No.2_22.DAT", 20);
  f.Read(38, reinterpret_cast<uint8_t*>(rec.data()));
  const int port = text::CInt(text::Val(text::FromCp950(rec)));
  if (port < 1) return {};
  return {{Simulator::Kind::Controller,
           port,
           {"--model", "production", "--two-unit", "--balances", "3", "--weight", "1", "500", "--weight", "2", "500",
            "--weight", "3", "120000", "--noise", "0.02", "--machine-state",
            (files::Root() / "sim" / "ferra_2-machine.state").string()},
           "two-unit production machine controller", 0, false, Paceable("19200,E,7,1")}};
}

// The sample-dyeing machine: the controller on the port of CC33 record 89 (its first two
// characters), run as the dyeing model with the prepared machine's pots and carriage ranges and
// a technician who puts a cup on a carriage left empty at a pot for 5 s (the in/out test's cup).
std::vector<Simulator> SampleDyeing() {
  std::string rec(10, ' ');
  files::RecordFile f("c:\\RD09\\data\\CC33.DAT", 10);
  f.Read(89, reinterpret_cast<uint8_t*>(rec.data()));
  const int port = text::CInt(text::Val(text::Left(text::FromCp950(rec), 2)));
  if (port < 1) return {};
  return {{Simulator::Kind::Controller, port, {"--model", "dyeing", "--hand-cup", "5"}, "sample-dyeing machine controller"}};
}

bool Simulated(const fs::path& root, const std::string& device) {
  std::string dev = root.string() + "/dev/";
  if (device.rfind(dev, 0) == 0 || device.rfind("/dev/pts/", 0) == 0) return true;
  // The link of a data root that was moved or copied from elsewhere (<old root>/dev/comN):
  // no real device is named so, and the old root's simulators are not this root's.
  const fs::path p(device);
  const std::string name = p.filename().string();
  return device.rfind("/dev/", 0) != 0 && p.parent_path().filename() == "dev" && name.size() > 3 &&
         name.rfind("com", 0) == 0 && name.find_first_not_of("0123456789", 3) == std::string::npos;
}

std::string TrimBlanks(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The calibration tool: its controller (port of record 300, value 1) with the valve bench,
// which serves the balance (value 2) on a line of its own.
std::vector<Simulator> CalibrationBench() {
  files::RecordFile f("c:\\veskexe\\data\\ADCCC.DAT", 192);
  std::array<uint8_t, 192> r{};
  if (!f.Read(300, r.data())) return {};
  const int plc = static_cast<int>(std::lround(text::GetF32(r.data(), 1)));
  const int balance = static_cast<int>(std::lround(text::GetF32(r.data(), 5)));
  if (plc < 1 || plc > 9 || balance < 1 || balance > 9 || plc == balance) return {};
  Simulator controller{Simulator::Kind::Controller, plc, {"--valve-bench", LinkPath(files::Root(), balance).string()},
                       "controller with the valve bench"};
  Simulator line{Simulator::Kind::Balance, balance, {}, "balance under the valve"};
  line.servedByController = true;
  return {controller, line};
}

}  // namespace

std::vector<Simulator> Needed(const std::string& program) {
  if (program == "tarv") return Console();
  if (program == "hollck") return Hub();
  if (program == "kelvb" || program == "kelv") {
    // The hub that the stock-solution machine starts runs on the same station root with its balance.
    std::vector<Simulator> all = StockMachine();
    for (auto& s : Hub()) all.push_back(s);
    return all;
  }
  // The device-table tool tests the hub's balance: the same simulated balance on entry 1's port.
  if (program == "hadr") return Hub();
  // The serial-port tester's defaults: a controller on port 1 (its command tester and log), a
  // balance on port 5 (its receive monitor, 9600,E,7,1, lines of 17 characters).
  if (program == "mabbo") return CalibrationBench();
  if (program == "fenwold")
    return {{Simulator::Kind::Controller, 1, {}, "controller"},
            {Simulator::Kind::Balance, 5, {"--weight", "12.34"}, "balance"}};
  if (program == "dorl") return Robot();
  if (program == "lundr") return ProductionMachine();
  if (program == "ferra_2") return TwoUnitProductionMachine();
  if (program == "sorbi") return SampleDyeing();
  if (program == "gantl") {
    // The hub that the station starts runs on the same station root with its balance.
    std::vector<Simulator> all = WeighingStation();
    for (auto& s : Hub()) all.push_back(s);
    return all;
  }
  return {};
}

std::vector<std::string> DispensingArguments(const fs::path& root, const std::vector<Simulator>& hosted) {
  std::vector<std::string> args;
  int last = 0;
  for (const auto& s : hosted) last = std::max(last, s.balance);
  if (last == 0) return args;
  for (int b = 1; b <= last; ++b) {
    auto it = std::find_if(hosted.begin(), hosted.end(), [b](const Simulator& s) { return s.balance == b; });
    args.push_back("--balance-link");
    args.push_back(it == hosted.end() ? std::string("-") : LinkPath(root, it->port).string());
  }
  // Both balances send the same line (parameter 73).
  for (const auto& s : hosted)
    if (!s.arguments.empty()) {
      args.insert(args.end(), s.arguments.begin(), s.arguments.end());
      break;
    }
  for (const auto& s : hosted)
    if (!s.line.empty()) {
      args.push_back("--balance-line");
      args.push_back(s.line);
      break;
    }
  args.push_back("--positions");
  args.push_back(files::Map(kPositionTable).string());
  const records::MachineParameterRecord trays = Parameter(33);
  const std::string y[2] = {text::Trim(trays.First()), text::Trim(trays.Second())};
  for (int b = 1; b <= 2; ++b) {
    if (y[b - 1].empty()) continue;
    args.push_back("--cup-place");
    args.push_back(std::to_string(b));
    args.push_back(std::to_string(Number(y[b - 1])));
  }
  return args;
}

fs::path LinkPath(const fs::path& root, int port) { return root / "dev" / ("com" + std::to_string(port)); }

bool PointPortTable(const fs::path& root, const std::vector<int>& ports, std::vector<int>& skipped,
                    const std::vector<int>& instant) {
  auto entry = [&](int n) {
    const bool unpaced = std::find(instant.begin(), instant.end(), n) != instant.end();
    return std::to_string(n) + "\t" + LinkPath(root, n).string() + (unpaced ? "\tinstant" : "");
  };
  fs::path table = root / "config" / "ports.txt";
  std::vector<std::string> lines;
  std::vector<int> todo = ports;
  {
    std::ifstream in(table);
    std::string line;
    while (std::getline(in, line)) {
      std::string t = TrimBlanks(line);
      size_t sep = t.find_first_of("\t ");
      std::string num = t.substr(0, sep);
      char* end = nullptr;
      long n = num.empty() || t[0] == '#' ? 0 : std::strtol(num.c_str(), &end, 10);
      auto it = std::find(todo.begin(), todo.end(), static_cast<int>(n));
      if (n > 0 && end && !*end && it != todo.end()) {
        std::string device = sep == std::string::npos ? std::string() : TrimBlanks(t.substr(sep + 1));
        // The word a test's unpaced simulator left after its link is not part of the device.
        if (device.size() > 7 && device.compare(device.size() - 7, 7, "instant") == 0 &&
            (device[device.size() - 8] == '\t' || device[device.size() - 8] == ' '))
          device = TrimBlanks(device.substr(0, device.size() - 8));
        todo.erase(it);
        // A number without a device stands for the machine's own serial line.
        if (device.empty() || !Simulated(root, device)) {
          skipped.push_back(static_cast<int>(n));
          lines.push_back(line);
        } else {
          lines.push_back(entry(static_cast<int>(n)));
        }
        continue;
      }
      lines.push_back(line);
    }
  }
  for (int n : todo) lines.push_back(entry(n));
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  std::error_code ec;
  fs::create_directories(table.parent_path(), ec);
  return files::ReplaceAtomic(table, text);
}

}  // namespace simulators
