// dyelab-ticketdrop --root R [--every S] [--tickets N]: drops recipe-ticket requests for the
// print-queue server: one at once, then one every S seconds (0: only the first) until stopped.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/files/files.h"
#include "tools/ticketdrop/ticketdrop.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  int every = 0, tickets = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--root") files::SetRoot(argv[i + 1]);
    else if (a == "--every") every = std::atoi(argv[i + 1]);
    else if (a == "--tickets") tickets = std::atoi(argv[i + 1]);
    else {
      std::fprintf(stderr, "usage: dyelab-ticketdrop --root <data root> [--every seconds] [--tickets n]\n");
      return 2;
    }
  }
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  int seed = static_cast<int>(::getpid() % 500);
  for (;;) {
    int q = ticketdrop::DropOne(seed++, tickets);
    if (q > 0) std::printf("request of %d tickets in queue %d\n", tickets, q);
    else std::printf("no free queue\n");
    std::fflush(stdout);
    if (every <= 0) return 0;
    for (int s = 0; s < every && !g_stop; ++s) ::sleep(1);
    if (g_stop) return 0;
  }
}
