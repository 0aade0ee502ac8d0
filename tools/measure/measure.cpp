/*
 * Reads a request from record 1 of a hand-off file, checks its marks and writes an answer made
 * from the next sample curve over it. AnswerStation and AnswerHub check the request before they
 * take a curve, so a refused request uses up none of the book. What has to last from one run to
 * the next, the place in the book, is kept in a file and not in memory.
 */
#include "tools/measure/measure.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include "common/records/reflectance.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace measure {
namespace {

using records::ReflectanceRecord;

// A mid blue-green, for a stand-in without a book.
const Curve kBuiltIn = {1210, 1350, 1590, 1920, 2330, 2790, 3240, 3610, 3860, 3990, 4010, 3920, 3710, 3400,
                        3030, 2640, 2270, 1950, 1700, 1530, 1430, 1380, 1370, 1390, 1440, 1520, 1630, 1770,
                        1940, 2140, 2360, 2600, 2850, 3100, 3340, 3560, 3760, 3930, 4070, 4180, 4260};

// A line with fewer than 41 readable numbers is skipped, and numbers after the 41st are ignored. A
// book that cannot be read counts as empty, which makes NextCurve take the built-in curve.
std::vector<Curve> Book() {
  std::vector<Curve> book;
  std::vector<std::string> lines;
  if (!files::ReadLines(kBook, lines)) return book;
  for (const auto& line : lines) {
    std::istringstream in(line);
    Curve c{};
    int n = 0;
    long v = 0;
    while (n < 41 && in >> v) c[static_cast<size_t>(n++)] = static_cast<int16_t>(v);
    if (n == 41) book.push_back(c);
  }
  return book;
}

// Points count from 1 and the array from 0, so point 41 is c[40].
ReflectanceRecord RecordOf(const Curve& c) {
  ReflectanceRecord r;
  for (int k = 1; k <= 41; ++k) r.SetPoint(k, c[static_cast<size_t>(k - 1)]);
  return r;
}

// What the settings ask for: a short answer keeps only 15 points above 0.
Curve Measured() {
  // The curve is taken before it is cut, so a short answer moves the book on as well.
  Curve c = NextCurve();
  if (AnswerMode() == "short")
    for (size_t k = 15; k < 41; ++k) c[k] = 0;
  return c;
}

bool RequestMarks(const ReflectanceRecord& r, std::string& why) {
  if (r.Point(1) != -999 || r.Point(41) != 999) {
    why = "no request in the hand-off file (marks " + std::to_string(r.Point(1)) + ", " +
          std::to_string(r.Point(41)) + ")";
    return false;
  }
  if (r.Point(2) < 1 || r.Point(2) > 100) {
    why = "request sequence " + std::to_string(r.Point(2)) + " outside 1..100";
    return false;
  }
  return true;
}

}  // namespace

std::string AnswerMode() { return files::ConfigValue("measure.txt", "answer", "normal"); }
// Text that is no number gives 0, and a late answer then comes at once.
int DelayMs() { return std::atoi(files::ConfigValue("measure.txt", "delay-ms", "1500").c_str()); }

Curve NextCurve() {
  const std::vector<Curve> book = Book();
  if (book.empty()) return kBuiltIn;
  std::vector<std::string> pos;
  size_t next = 0;
  if (files::ReadLines(kNext, pos) && !pos.empty()) next = static_cast<size_t>(std::atol(pos[0].c_str()));
  // The file holds the index after the last curve used. With two curves it goes 0, 1, then the
  // stored 2 wraps to 0; a book that has become shorter wraps the same way.
  if (next >= book.size()) next = 0;
  files::WriteLines(kNext, {std::to_string(next + 1)});
  return book[next];
}

bool AnswerStation(std::string& why) {
  files::RecordFile f(kStationFile, ReflectanceRecord::kLength);
  ReflectanceRecord request;
  if (!f.exists() || !f.Read(1, request.data())) {
    why = std::string(kStationFile) + ": no request to answer";
    return false;
  }
  if (!RequestMarks(request, why)) return false;
  const ReflectanceRecord answer = RecordOf(Measured());
  // Record 1 first, record 2 last: the station takes a second record as the end of the answer.
  if (!f.Write(1, answer.data()) || !f.Write(2, ReflectanceRecord().data())) {
    why = std::string(kStationFile) + ": the answer cannot be written";
    return false;
  }
  return true;
}

bool AnswerHub(std::string& why) {
  files::RecordFile f(kHubFile, ReflectanceRecord::kLength);
  ReflectanceRecord request, standard, sample;
  if (!f.exists() || !f.Read(1, request.data())) {
    why = std::string(kHubFile) + ": no request to answer";
    return false;
  }
  if (!RequestMarks(request, why)) return false;
  const ReflectanceRecord zero;
  // Both are read before anything is written, because the answer moves them up one record: the
  // standard from 2 to 1, the sample from 3 to 2.
  f.Read(2, standard.data(), zero.data());
  f.Read(3, sample.data(), zero.data());
  const ReflectanceRecord measured = RecordOf(Measured());
  // Any kind other than 2 is taken as a standard.
  if (request.Point(40) == 2)
    sample = measured;
  else
    standard = measured;
  // A rough screen colour of what was measured: red, green and blue from 650, 550, 450 nm.
  ReflectanceRecord rgb;
  // The points lie 10 nm apart from 380 nm, so 650 nm is point 1 + 270 / 10 = 28. A value of 10000
  // is 100 percent and becomes 255; 3027 becomes 77. Values outside 0 to 255 are clamped.
  const int16_t pts[3] = {28, 18, 8};
  for (int c = 0; c < 3; ++c)
    rgb.SetPoint(c + 1, static_cast<int16_t>(std::min(255, std::max(0, measured.Point(pts[c]) * 255 / 10000))));
  if (!f.Write(1, standard.data()) || !f.Write(2, sample.data()) || !f.Write(3, rgb.data()) ||
      !f.Write(4, zero.data())) {
    why = std::string(kHubFile) + ": the answer cannot be written";
    return false;
  }
  return true;
}

}  // namespace measure
