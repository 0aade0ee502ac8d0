// dyelab-measure: our stand-in for the outside measuring program. It answers one measurement
// request waiting in a hand-off file and ends.
//
//   dyelab-measure          the QC station's request in C:\Veskqz\rrr41.rrr: checks the marks
//                            (-999, a sequence 1..100, 999), puts the next curve of the sample
//                            book into record 1 and writes record 2 (the sign that it is done)
//   dyelab-measure --hub    the hub's request in C:\rrr41.rrr (kind 1 standard, 2 sample in
//                            point 40): the standard in record 1, the sample in record 2, red,
//                            green and blue in points 1-3 of record 3, four records in all
//
// The sample book C:\Veskqz\measure.book holds one curve a line (41 numbers, percent x 100);
// its next line is remembered in C:\Veskqz\measure.next. Without a book a built-in curve is
// measured. The setting <root>/config/measure.txt can make it answer otherwise:
//   answer <TAB> normal | silent | late | short      (short: only 15 points above 0)
//   delay-ms <TAB> 1500                              (how late a late answer comes)
#pragma once
#include <array>
#include <string>

namespace measure {

inline constexpr const char* kStationFile = "C:\\Veskqz\\rrr41.rrr";
inline constexpr const char* kHubFile = "C:\\rrr41.rrr";
inline constexpr const char* kBook = "C:\\Veskqz\\measure.book";
inline constexpr const char* kNext = "C:\\Veskqz\\measure.next";

using Curve = std::array<int16_t, 41>;

// The next curve of the book (cycling), or the built-in one.
Curve NextCurve();
// Answers the request; `why` says what was wrong when it returns false.
bool AnswerStation(std::string& why);
bool AnswerHub(std::string& why);
// The answer the settings ask for: "normal", "silent", "late" or "short", and the delay.
std::string AnswerMode();
int DelayMs();

}  // namespace measure
