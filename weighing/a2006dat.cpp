/*
 * Keeps the station's settings, dye master and job queue in files of fixed-length records, and
 * works out how much of a dye solution a recipe line needs. A mode or selector number picks the
 * operation, and record numbers start at 1. Records pass through shared buffers in G(), so a later
 * read replaces what an earlier one left there. The settings and dye master functions return false
 * on failure, while the queue function swallows exceptions and reports through record alone.
 */
#include "weighing/a2006dat.h"

#include <algorithm>
#include <cmath>

#include "common/stockfiles/W901.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "weighing/gantltables.h"

using namespace gantl;  // the station's forms and their accessors

namespace a2006dat {

namespace {

// One step of a queue operation: its failure only makes it do nothing.
template <class F>
void Step(F f) {
  try {
    f();
  } catch (...) {
  }
}

}  // namespace

// Changes A to Z only, independent of locale; other bytes pass through as they are.
std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Mode 0 returns the record count, clipped to 16 bits, mode 1 reads a record into the shared
// settings and mode 2 writes them back. Any other mode just tells whether the file opens.
bool SettingsFile(int16_t mode, int16_t& record) {
  auto& g = gantl::G();
  const size_t len = records::WeighingStationSettingRecord::kLength;
  const files::RecordFile f(kSettingsFile, len);
  if (!f.Open()) return false;
  switch (mode) {
    case 0: {
      const long n = f.Count();
      if (n < 0) return false;
      record = files::Clip16(n);
      return true;
    }
    case 1: {
      records::WeighingStationSettingRecord blank;
      const files::RecordHandle h = f.Use();
      return record >= 1 && h.ok() && files::ReadInto(h, record, g.StationSettings, blank.data());
    }
    case 2: {
      records::WeighingStationSettingRecord gap;
      return record >= 1 && f.Write(record, g.StationSettings.data(), gap.data());
    }
    default:
      return true;
  }
}

// In mode 6 text is the code to look for; in mode 8 record brings in a bottle number and comes
// back as the number of the dye record. Both searches return true when nothing matches and set
// record to 0, so callers must check both.
bool DyeMasterFile(int16_t mode, int16_t& record, std::string& text, float& value) {
  auto& g = gantl::G();
  const size_t len = records::DyeMasterRecord::kLength;
  const files::RecordFile f(kDyeMasterFile, len);
  if (!f.Open()) return false;
  records::DyeMasterRecord blank;
  blank.bytes.fill(0);
  switch (mode) {
    case 0: {
      const long n = f.Count();
      if (n < 0) return false;
      record = files::Clip16(n);
      return true;
    }
    case 1: {
      const files::RecordHandle h = f.Use();
      return record >= 1 && h.ok() && files::ReadInto(h, record, g.StationDyeMaster, blank.data());
    }
    case 6: {
      files::RecordHandle h = f.Use();
      if (!h.ok()) return false;
      // Both sides are padded to 12 characters and lowered, so trailing blanks and letter case do
      // not matter.
      const std::string want = LowerAscii(text::PadRight(text, 12));
      for (int16_t r = 1; r <= 200; ++r) {
        records::DyeMasterRecord rec;
        h.ReadOrBlank(r, rec.data(), blank.data());
        // Each record looked at lands in the shared buffer, so after a miss it holds the last one
        // examined, not the one from before the call.
        g.StationDyeMaster = rec;
        if (LowerAscii(text::PadRight(rec.Code(), 12)) == want) {
          record = r;
          return true;
        }
      }
      record = 0;
      return true;
    }
    case 8: {
      files::RecordHandle h = f.Use();
      if (!h.ok()) return false;
      const int16_t bottle = record;
      for (int16_t r = 1; r <= 264; ++r) {
        records::DyeMasterRecord rec;
        h.ReadOrBlank(r, rec.data(), blank.data());
        g.StationDyeMaster = rec;
        text = text::Trim(rec.Code());
        for (int s = 1; s <= 4; ++s) {
          // A dye has up to four bottles, each with its own concentration. Empty slots are passed
          // over, so bottle number 0 matches nothing.
          if (rec.Concentration(s) > 0 && rec.Bottle(s) > 0 && rec.Bottle(s) == bottle) {
            record = r;
            value = rec.Concentration(s);
            return true;
          }
        }
      }
      record = 0;
      return true;
    }
    default:
      return true;
  }
}

// Selector 4 counts the queue, 2 counts the waiting file, 1 moves waiting jobs into the queue, and
// 0 works on the queue by mode: count, read, write or delete.
void JobQueueFile(int16_t mode, int32_t& record, int16_t selector) {
  auto& g = gantl::G();
  const size_t len = records::JobRecord::kLength;
  auto count = [&](const char* path) {
    long n = 0;
    Step([&] {
      // Queues count whole records only: a record cut short by a killed writer is no job.
      const files::RecordFile f(path, len);
      // A file that does not open, a failed count or an exception all give 0.
      if (f.Open()) n = std::max(0L, f.Count());
    });
    return static_cast<int32_t>(n);
  };
  if (selector == 4) {
    record = count(kQueueFile);
    return;
  }
  if (selector == 2) {
    record = count(kWaitingFile);
    return;
  }
  if (selector == 1) {
    Step([&] {
      const files::RecordFile from(kWaitingFile, len);
      if (!from.Open()) return;
      const files::RecordHandle src = from.Use();
      if (!src.ok()) return;
      const long n = std::max(0L, src.Count());
      if (n > 0) {
        const files::RecordFile to(kQueueFile, len);
        if (!to.Open()) return;
        files::RecordHandle dst = to.Use(true, true, true);
        if (!dst.ok()) return;
        // Jobs are appended behind those already queued: with 3 in the queue and 2 waiting, they
        // become records 4 and 5.
        const long m = std::max(0L, dst.Count());
        records::JobRecord blank;
        for (long i = 1; i <= n; ++i) {
          records::JobRecord r;
          if (!src.ReadOrBlank(i, r.data(), blank.data())) return;
          // A record that did not reach the queue keeps AD111.DAT, so no job is lost.
          if (!dst.Write(m + i, r.data(), blank.data())) return;
        }
      }
      // Reached only when every record has been written, or when there was none to move.
      from.Delete();
    });
    return;
  }
  if (selector != 0) return;
  switch (mode) {
    case 0:
      record = count(kQueueFile);
      break;
    case 1:
      Step([&] {
        const files::RecordFile f(kQueueFile, len);
        if (!f.Open() || record < 1) return;
        const files::RecordHandle h = f.Use();
        // Only a record that is there replaces the buffer.
        if (!h.ok() || record > h.Count()) return;
        records::JobRecord blank;
        files::ReadInto(h, record, g.QueueJob, blank.data());
      });
      break;
    case 2:
      Step([&] {
        const files::RecordFile f(kQueueFile, len);
        if (!f.Open() || record < 1) return;
        records::JobRecord blank;
        // A write the file did not take comes back as record -9999.
        if (!f.Write(record, g.QueueJob.data(), blank.data())) record = -9999;
      });
      break;
    case 3:
      Step([&] { files::RecordFile(kQueueFile, len).Delete(); });
      break;
    default:
      break;
  }
}

// Looks up the code and picks the bottle to dispense from. Slots are tried in order and the first
// giving at least 3 is taken; if none does, the last usable one stands. An unknown code leaves the
// outputs empty or 0, while a known dye without a usable slot still returns its kind and unit.
void LineDispenseAmount(const std::string& code, float value, float goodsWeight, float bathVolume,
                        std::string& kind, std::string& unit, int16_t& bottle, float& concentration,
                        float& amount, int16_t tries) {
  if (tries <= 0 || tries > 4) tries = 4;
  int16_t record = 0;
  std::string key = text::Left(text::PadRight(text::Trim(code), 12), 12);
  float unused = 0;
  kind.clear();
  unit.clear();
  bottle = 0;
  concentration = 0;
  amount = 0;
  if (!DyeMasterFile(6, record, key, unused) || record == 0) return;
  // A copy, so the loop does not depend on the shared buffer staying unchanged.
  const records::DyeMasterRecord m = gantl::G().StationDyeMaster;
  const bool auxiliary = m.Kind() == "A";
  kind = auxiliary ? "A" : "D";
  const int16_t mode = auxiliary ? 1 : 0;
  // Auxiliaries are dosed on the bath volume, dyes on the weight of the goods.
  const float base = auxiliary ? bathVolume : goodsWeight;
  unit = text::Trim(m.Unit());
  float divisor = 1;
  if (unit != "%") {
    unit = "g/l";
    // One percent is 10 g/l, so a value in g/l needs a tenth of the quantity: 12 becomes 1.2,
    // which is under 3, and the next slot is tried.
    divisor = 10;
  }
  for (int s = 1; s <= tries; ++s) {
    const float c = m.Concentration(s);
    if (!(c > 0)) continue;
    float dye = 0, quantity = 0;
    W901::StockAmount(mode, base, c, value, dye, quantity);
    // Bottle, concentration and amount are replaced together, so they belong to the same slot
    // whichever way the loop ends.
    bottle = m.Bottle(s);
    concentration = c;
    amount = quantity / divisor;
    if (amount >= 3) break;
  }
}

}  // namespace a2006dat
