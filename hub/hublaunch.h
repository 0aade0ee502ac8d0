// The starters of the outside colour programs on the recipe screen (Command2(0..10)): the
// mailbox records of a colour-matching request, the measurement request in the hand-off
// file, the match request of matchmax, and the two watches of the answers (Timer2 for the
// measurement, Timer3 for colour matching).
#pragma once
#include <array>
#include <cstdint>
#include <string>

class adppd;

namespace hublaunch {

struct State {
  int16_t MeasurementSequence = 0;   // 1..100
  int16_t AwaitedAnswerRecord = 0;   // match request awaited in the answer file, 0 = none
  std::array<int16_t, 7> MeasuredColours{};   // 1-3 standard, 4-6 sample (red, green, blue)
};
State& G();
void Reset();

// Command line of launch button `index` (0..10), empty outside.
std::string ProgramOf(int index);

// The mailbox records of a colour-matching request: "YYYYY" in record 49, the job texts in 6
// and 5, the selected lines (code cut to 12, amount to 8) in 24..38 and the mask in 42.
void WriteMatchingRequest(adppd& f);
// The measurement request for a standard (index 8) or a sample (index 9).
void WriteMeasurementRequest(int index);

// The measurement buttons (8 and 9) start the measuring program one copy at a time: a press
// while the copy started before still runs only rewrites the request it answers; a program
// that cannot be started is told at each press.
void Command2_Click(adppd& f, int index);
void Timer2_Timer(adppd& f);
void Timer3_Timer(adppd& f);
// s = 1 appends the recipe as a match request and returns its record (0 when it could not
// be written); s = 0 imports the last answer.
int16_t getputs(adppd& f, int16_t s);

}  // namespace hublaunch
