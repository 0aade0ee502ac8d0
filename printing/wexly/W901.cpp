#include "printing/wexly/W901.h"

#include <cctype>

#include "common/plsdatfiles.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace W901 {
namespace {

State g_state;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The console's weights record in this program's terms (hundredths as Singles).
BrowserWeightsRecord FromConsole(const records::DispenseHistoryWeightsRecord& w) {
  BrowserWeightsRecord b;
  for (int i = 1; i <= 15; ++i) {
    b.SetTarget(i, static_cast<float>(w.Target(i)));
    b.SetWeighed(i, static_cast<float>(w.Weighed(i)));
  }
  return b;
}

records::DispenseHistoryWeightsRecord ToConsole(const BrowserWeightsRecord& b) {
  records::DispenseHistoryWeightsRecord w;
  for (int i = 1; i <= 15; ++i) {
    w.SetTarget(i, records::DispenseHistoryWeightsRecord::Hundredths(b.Target(i) / 100.0));
    w.SetWeighed(i, records::DispenseHistoryWeightsRecord::Hundredths(b.Weighed(i) / 100.0));
  }
  return w;
}

// Writes a companion record of history record `record` where CompanionRecord puts it. A torn
// record at the end keeps its bytes and is completed with zeros first, so that the gap before
// the new record does not blank it.
bool WriteCompanion(files::RecordHandle& f, long record, const uint8_t* buf) {
  const long long size = f.size();
  const long at = CompanionRecord(record, size);
  if (size % static_cast<long long>(kCompanionRecordLength) != 0) {
    const long torn = static_cast<long>(size / static_cast<long long>(kCompanionRecordLength)) + 1;
    uint8_t part[kCompanionRecordLength];
    f.Read(torn, part, plsdatfiles::Zeros<60>());
    if (!f.Write(torn, part, plsdatfiles::Zeros<60>())) return false;
  }
  return f.Write(at, buf, plsdatfiles::Zeros<60>());
}

// The companion records of history record n: its record of the place index, or n itself when
// the index has none (a set written while every companion lay at its history record's number).
struct CompanionPlaces {
  long amounts, weights;
};
CompanionPlaces PlacesOf(const files::RecordHandle& index, long record) {
  CompanionPlaces at{record, record};
  if (!index.ok()) return at;
  uint8_t buf[kCompanionPlaceLength] = {};
  static constexpr uint8_t kZeros[kCompanionPlaceLength] = {};
  if (!index.Read(record, buf, kZeros)) return at;
  auto number = [&](size_t pos) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(buf[pos + i]) << (8 * i);
    return static_cast<long>(static_cast<int32_t>(v));
  };
  if (number(0) > 0) at.amounts = number(0);
  if (number(4) > 0) at.weights = number(4);
  return at;
}
void PutPlaces(uint8_t (&buf)[kCompanionPlaceLength], const CompanionPlaces& at) {
  auto put = [&](size_t pos, long v) {
    const uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(v));
    for (size_t i = 0; i < 4; ++i) buf[pos + i] = static_cast<uint8_t>(u >> (8 * i));
  };
  put(0, at.amounts);
  put(4, at.weights);
}

}  // namespace

State& G() { return g_state; }
void Reset() { g_state = State{}; }

std::string HistoryPath(const std::string& letter, const std::string& name) {
  return std::string(letter == "A" ? kHistoryFolder : kCompanionFolder) + letter + name + ".dat";
}

std::string CompanionPlacesPath(const std::string& name) { return std::string(kHistoryFolder) + "A" + name + ".pos"; }

long CompanionRecord(long record, long long companionBytes) {
  // A short trailing record counts: it is someone's torn write, not free room.
  const long used = static_cast<long>((companionBytes + kCompanionRecordLength - 1) / kCompanionRecordLength);
  return record > used ? record : used + 1;
}

void HistorySetFile(int16_t& mode, int32_t& record, const std::string& name) {
  const std::string pa = HistoryPath("A", name), pb = HistoryPath("b", name), pc = HistoryPath("c", name);
  bool failed = false;
  auto step = [&](bool ok) {
    if (!ok) failed = true;
  };
  const std::string pp = CompanionPlacesPath(name);
  if (mode == 5) {
    // The amounts file is the console's as much as this program's: it stays. The places of the
    // set's companions go with the set.
    for (const std::string* p : {&pa, &pc, &pp})
      if (files::Exists(*p)) step(files::DeleteFile(*p));
    if (failed) record = kFailed;
    return;
  }
  // A write holds each file alone from its count to its write, so that an append's number
  // is the one after the last record at the moment it is written.
  const bool writing = mode == 2;
  files::RecordHandle a = files::RecordFile(pa, 640).Use(true, true, writing);
  files::RecordHandle b = files::RecordFile(pb, kCompanionRecordLength).Use(true, true, writing);
  files::RecordHandle c = files::RecordFile(pc, kCompanionRecordLength).Use(true, true, writing);
  // The place index is made by the first write; a read of a set without one takes the
  // companions at the history record's number.
  files::RecordHandle places;
  if (writing || files::Exists(pp)) places = files::RecordFile(pp, kCompanionPlaceLength).Use(writing, writing, writing);
  if (!a.ok()) {
    record = kFailed;
    return;
  }
  const long n = a.Count();
  step(b.ok());
  step(c.ok());
  if (mode == 0) {
    record = static_cast<int32_t>(n);
  } else if (mode == 1) {
    if (record < 1) {
      failed = true;
    } else if (n > 0 && record <= n) {
      const CompanionPlaces at = PlacesOf(places, record);
      step(files::ReadInto(a, record, g_state.History, nullptr));
      if (b.ok()) step(files::ReadInto(b, at.amounts, g_state.Amounts, plsdatfiles::Zeros<60>()));
      if (c.ok()) {
        records::DispenseHistoryWeightsRecord w;
        bool ok = files::ReadInto(c, at.weights, w, plsdatfiles::Zeros<60>());
        step(ok);
        if (ok) g_state.Weights = FromConsole(w);
      }
    }
  } else if (mode == 2) {
    if (record == 0) record = static_cast<int32_t>(n + 1);
    if (record < 1) {
      failed = true;
    } else {
      g_state.History.Stamp(text::Now());
      // Amounts and weights first, then where they went: the A record that makes the set's
      // count comes last, so a reader never takes a set as whole whose amounts or weights are
      // not written or not found.
      CompanionPlaces at{record, record};
      if (b.ok()) {
        at.amounts = CompanionRecord(record, b.size());
        step(WriteCompanion(b, record, g_state.Amounts.data()));
      }
      if (c.ok()) {
        at.weights = CompanionRecord(record, c.size());
        records::DispenseHistoryWeightsRecord w = ToConsole(g_state.Weights);
        step(WriteCompanion(c, record, w.data()));
      }
      uint8_t placed[kCompanionPlaceLength];
      PutPlaces(placed, at);
      static constexpr uint8_t kZeros[kCompanionPlaceLength] = {};
      step(places.ok() && places.Write(record, placed, kZeros));
      step(a.Write(record, g_state.History.data(), records::DispenseHistoryRecord{}.data()));
    }
  }
  if (failed) record = kFailed;
}

void PlainHistoryFile(int16_t& mode, int32_t& record, const std::string& path, int16_t& failed) {
  failed = 0;
  const files::RecordFile rf(path, 640);
  files::RecordHandle f = rf.Use(true, true, mode == 2);
  if (!f.ok()) {
    failed = 1;
    return;
  }
  const long count = f.Count();
  if (mode == 0) {
    record = static_cast<int32_t>(count);
  } else if (mode == 2) {
    if (record == 0) record = static_cast<int32_t>(count + 1);
    if (record < 1 || !f.Write(record, g_state.History.data(), records::DispenseHistoryRecord{}.data())) failed = 1;
  } else if (mode == 3) {
    f = files::RecordHandle();
    if (!rf.Delete()) failed = 1;
  }
}

bool PrintLayoutFile(int16_t mode, int16_t& record, const std::string& name) {
  return plsdatfiles::PrintLayoutFile(mode, record, name, g_state.Layout);
}

bool DyeMasterLookup(int16_t& mode, int16_t& record, const std::string& key, int32_t& value) {
  if (mode != 6) return true;
  record = 0;
  const files::RecordHandle f = files::RecordFile(kDyeMasterPath, records::DyeMasterRecord::kLength).Use(true, true);
  if (!f.ok()) return false;
  const std::string k = Lower(text::ToCp950(key));
  for (int r = 1; r <= 200; ++r) {
    records::DyeMasterRecord d;
    f.Read(r, d.data(), plsdatfiles::Zeros<256>());
    g_state.DyeMaster = d;
    if (Lower(d.Raw(1, 12)) != k) continue;
    record = static_cast<int16_t>(r);
    auto& m = g_state.DyeMaster;
    for (int s = 5; s <= 6; ++s) {
      float c = m.Concentration(s);
      int16_t bottle = m.Bottle(s);
      if (!(c >= 0 && c <= 100 && bottle >= 1 && bottle <= 1000)) {
        m.SetConcentration(s, 0);
        m.SetBottle(s, 0);
      }
    }
    break;
  }
  return true;
}

bool NumberedSettingFile(int16_t& mode, int16_t& record, int16_t& file) {
  return numberedsettings::NumberedSettingFile(numberedsettings::Program::Browser, mode, record, file, g_state.Setting);
}

}  // namespace W901
