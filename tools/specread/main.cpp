// dyelab-specread [--hub]: answers one measurement request and ends (see specread.h).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "tools/specread/specread.h"

// Exit code 0 covers both a given answer and a deliberate silence; 1 means the answer failed, with
// the reason on stderr. Mode "late" only delays the answer, other modes answer at once.
int main(int argc, char** argv) {
  const bool hub = argc > 1 && std::strcmp(argv[1], "--hub") == 0;
  const std::string mode = specread::AnswerMode();
  if (mode == "silent") return 0;
  if (mode == "late") std::this_thread::sleep_for(std::chrono::milliseconds(specread::DelayMs()));
  std::string why;
  if (!(hub ? specread::AnswerHub(why) : specread::AnswerStation(why))) {
    std::fprintf(stderr, "dyelab-specread: %s\n", why.c_str());
    return 1;
  }
  return 0;
}
