// dyelab-controllersim: a simulated controller on a pseudo-terminal.
//
//   dyelab-controllersim [--link PATH | --port N] [--silent | --late SECONDS | --bad-status [SS] | --garble]
//                        [--reply-delay SECONDS] [--tray-seconds SECONDS]
//
// Prints the slave device path on the first line of standard output and then
// serves requests until it gets SIGINT or SIGTERM. With --link the slave is
// also reachable under PATH; --port N takes PATH from the data root's port
// table entry of port N. Only a symbolic link is ever replaced there.
// With DYELAB_SIM_TRACE set in the environment it reports on standard error how many
// requests it received when it stops.
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef DYELAB_HAVE_SERIAL
#include "platform/serial/serial.h"
#endif
#include "tools/controllersim/controllersim.h"
#include "tools/controllersim/ptyserver.h"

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
               "--bad-status [SS] | --garble] [--reply-delay SECONDS] [--tray-seconds SECONDS]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string link;
  controllersim::Options options;
  controllersim::Fault fault = controllersim::Fault::None;
  double late = 1.5;
  std::string status = "01";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--link") {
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
    } else if (a == "--reply-delay") {
      if (!next(v)) return Usage();
      options.replyDelay = std::atof(v.c_str());
    } else if (a == "--tray-seconds") {
      if (!next(v)) return Usage();
      options.trayTravelSeconds = std::atof(v.c_str());
    } else {
      return Usage();
    }
  }

  controllersim::Simulator sim(Now, options);
  if (fault != controllersim::Fault::None) sim.SetFault(fault, -1, late, status);
  controllersim::PtyServer server(sim);
  std::string error;
  if (!server.Open(link, error)) {
    std::fprintf(stderr, "dyelab-controllersim: %s\n", error.c_str());
    return 1;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::printf("%s\n", server.SlavePath().c_str());
  std::fflush(stdout);
  while (!g_stop) server.Poll(5);
  server.Close();
  if (const char* trace = std::getenv("DYELAB_SIM_TRACE"); trace && *trace)
    std::fprintf(stderr, "dyelab-controllersim: %zu requests received\n", sim.Requests().size());
  return 0;
}
