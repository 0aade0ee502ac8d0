// Start data of the production machine's usage views: this month's usage log
// D:\di2zi\DATM\T<yyyymm>.dat with the meterings of a few recipes on the days so far, so that
// the usage search, its hit list, the usage list and the chemical master editor show something
// on a fresh station root. Each recipe meters chemicals of the start master (rows 1..6).
#include <string>
#include <vector>

#include "platform/text/text.h"
#include "production/prodrecords.h"
#include "tools/prepare/prepare.h"
#include "tools/prepare/stations.h"

namespace prepare {

namespace {

struct Metered {
  int16_t row;
  const char* code;
  const char* name;
  const char* type;
  float concentration;
};
const Metered kChemicals[] = {
    {1, "R-101", "活性紅 Reactive red", "D", 20},   {2, "Y-102", "活性黃 Reactive yellow", "D", 20},
    {3, "B-103", "活性藍 Reactive blue", "D", 20},  {4, "NACL", "元明粉 Salt", "A", 100},
    {5, "SODA", "純鹼 Soda ash", "A", 100},         {6, "LEV", "勻染劑 Levelling agent", "A", 50},
};

std::string UsageLog(const text::DateTime& now) {
  std::string bytes;
  int serial = 1;
  for (int day = 1; day <= now.day; ++day) {
    // Two recipes a day, each with three of the chemicals.
    for (int recipe = 0; recipe < 2; ++recipe, ++serial) {
      const std::string code = text::Format(now.year, "0000") + text::Format(now.month, "00") + text::Format(day, "00") +
                               text::Format(serial, "0000");
      for (int k = 0; k < 3; ++k) {
        const Metered& c = kChemicals[(serial + 2 * k) % 6];
        const float specified = c.type[0] == 'A' ? 2000.0f + 250.0f * k : 150.0f + 40.0f * k;
        const float actual = specified * (1.0f - 0.002f * static_cast<float>((serial + k) % 4));
        prodrecords::UsageLogRecord r;
        r.SetCode(c.code);
        r.SetText(21, 50, c.name);
        r.SetF32(71, actual);
        r.SetF32(75, specified - actual);
        r.SetF32(79, (specified - actual) / specified * 100);
        r.SetRaw(83, 6, text::Format(day, "00") + text::Format(8 + 4 * recipe + k, "00") + text::Format(10 * k, "00"));
        r.SetText(89, 30, code);
        r.SetText(119, 6, recipe == 0 ? "A" : "B");
        r.SetText(125, 6, "L1");
        r.SetText(131, 6, "");
        r.SetText(137, 1, c.type);
        r.SetI16(138, static_cast<int16_t>(k + 1));
        r.SetF32(140, c.concentration);
        r.SetF32(144, specified);
        r.SetI16(148, c.row);
        r.SetF32(150, c.type[0] == 'A' ? 2.0f : 1.5f);
        bytes.append(reinterpret_cast<const char*>(r.data()), r.kLength);
      }
    }
  }
  return bytes;
}

}  // namespace

bool AddLundrUsageStartData(std::vector<std::string>& added) {
  const text::DateTime now = text::Now();
  const std::string path = "D:\\di2zi\\DATM\\T" + text::Yyyymm(now) + ".dat";
  return WriteWhenMissing(path.c_str(), UsageLog(now), added);
}

}  // namespace prepare
