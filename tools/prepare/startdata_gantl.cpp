// Start data of the weighing station's station root: the lab's start data (the hub started from
// the station runs on this root too: its dye master, balance table and settings), and the
// station settings file vesk10.80: record 101 with the controller on COM 3, carriage positions of
// rows 1-16, positioner stations, rows 5 and 6 poured by hand, the outlets' flows and stirring
// 7 s / 7 s; bottle layout 1 with bottles of the sample dye master at positions 1-11; and a
// sample job G-0001 in the queue "c:\roroza\AD000.DAT" (a pulsed dye, a dye poured by hand, an
// auxiliary). Each file is written only when it is missing.
#include <string>
#include <vector>

#include "common/records/jobrecord.h"
#include "common/records/stationsetting.h"
#include "platform/text/text.h"
#include "platform/files/files.h"
#include "tools/prepare/prepare.h"

namespace prepare {

bool AddGantlStartData(std::vector<std::string>& added);

namespace {

constexpr const char* kSettingsFile = "c:\\veskexe\\data\\vesk10.80";
// Bottles of the sample dye master standing at the station's positions 1..15 in layout 1.
constexpr int kLayout1[15] = {1, 2, 3, 4, 5, 41, 42, 43, 21, 22, 23, 0, 0, 0, 0};

records::WeighingStationSettingRecord StationRecord() {
  records::WeighingStationSettingRecord r;
  for (int k = 1; k <= 15; ++k) r.SetSingle(k, static_cast<float>(600 * k));
  r.SetSingle(16, 200);  // the cup station
  for (int k = 1; k <= 16; ++k) {
    r.SetInteger(k, static_cast<int16_t>(k >= 7 && k <= 12 ? 2 : 1));
    r.SetFlag(k, k == 5 || k == 6 ? "F" : "A");
  }
  r.SetSingle(17, 40.6f);  // outlets 1..12: g in 10 s
  r.SetSingle(18, 40.6f);  // 121, the fine liquid outlet
  r.SetSingle(19, 400);    // 122, the coarse liquid outlet
  r.SetSingle(20, 40.6f);
  r.SetSingle(21, 40.6f);
  r.SetSingle(22, kGantlControllerPort);
  r.SetSingle(23, 7);
  r.SetSingle(24, 7);
  r.SetInteger(24, 30);
  r.SetInteger(25, 300);
  r.SetNote("");
  return r;
}

records::JobRecord SampleJob() {
  records::JobRecord j;
  j.SetJobCode("G-0001");
  j.SetMaterial("COTTON");
  const char* codes[3] = {"LR-101", "LN-105", "AS-201"};
  const double amounts[3] = {1, 0.5, 2};
  for (int m = 1; m <= 15; ++m) {
    if (m <= 3) j.SetComponentCode(m, codes[m - 1]);
    j.SetAmount(m, text::Format(m <= 3 ? amounts[m - 1] : 0, "0000.00000"));
    j.SetActualAmount(m, "0000000000");
  }
  j.SetVolume("150");
  j.SetLiquorRatio("10");
  j.SetGoodsWeight("10");
  j.SetTotalBath("100");
  j.SetCrLf();
  return j;
}

}  // namespace

bool AddGantlStartData(std::vector<std::string>& added) {
  bool ok = AddStartData(added);
  std::error_code ec;
  const fs::path queue = files::Map("c:\\roroza\\AD000.DAT");
  if (!queue.empty() && !fs::exists(queue, ec)) {
    files::MkDir("c:\\roroza");
    const records::JobRecord job = SampleJob();
    if (files::ReplaceAtomic("c:\\roroza\\AD000.DAT", std::string(reinterpret_cast<const char*>(job.data()), job.kLength)))
      added.push_back(queue.string());
    else
      ok = false;
  }
  const fs::path local = files::Map(kSettingsFile);
  if (local.empty() || fs::exists(local, ec)) return ok;
  std::string bytes;
  records::WeighingStationSettingRecord blank;
  for (long n = 1; n <= 101; ++n) {
    records::WeighingStationSettingRecord r = blank;
    if (n == 101) r = StationRecord();
    if (n == 1) {
      r = StationRecord();
      for (int k = 1; k <= 15; ++k) r.SetSingle(k, static_cast<float>(kLayout1[k - 1]));
    }
    bytes.append(reinterpret_cast<const char*>(r.data()), r.kLength);
  }
  if (!files::ReplaceAtomic(kSettingsFile, bytes)) {
    StartDataFailure() = local.string() + ": cannot be written";
    return false;
  }
  added.push_back(local.string());
  return ok;
}

}  // namespace prepare
