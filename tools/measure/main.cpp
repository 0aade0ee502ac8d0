// dyelab-measure [--hub]: answers one measurement request and ends (see measure.h).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "tools/measure/measure.h"

int main(int argc, char** argv) {
  const bool hub = argc > 1 && std::strcmp(argv[1], "--hub") == 0;
  const std::string mode = measure::AnswerMode();
  // Ends with code 0 and leaves the request as it was, so the caller sees a normal end without an
  // answer.
  if (mode == "silent") return 0;
  // The wait comes before the file is read, so a request replaced meanwhile is the one answered.
  if (mode == "late") std::this_thread::sleep_for(std::chrono::milliseconds(measure::DelayMs()));
  std::string why;
  if (!(hub ? measure::AnswerHub(why) : measure::AnswerStation(why))) {
    std::fprintf(stderr, "dyelab-measure: %s\n", why.c_str());
    return 1;
  }
  return 0;
}
