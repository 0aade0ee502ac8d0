/*
 * Moves curves, colours, short texts and match records between memory and files of fixed-length
 * records. A mode picks the operation, and the data passes through ExchangeBuffer or
 * CurrentMatchResult, so a caller fills the buffer before a write and looks there after a read.
 * The curve and colour stores are brought to a minimum size before use, except on delete.
 * StrengthSum stands apart and works only on the curve it is given.
 */
#include "hub/ccm.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/records/reflectance.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace ccm {

namespace {

State g_state;
Buffers g_buffers;

constexpr size_t kMailboxLen = 20;
constexpr size_t kCurveLen = records::ReflectanceRecord::kLength;
constexpr size_t kColourLen = 6;
constexpr size_t kMatchLen = MatchResultRecord::kLength;

// The hand-off and store records are ReflectanceRecords (point k = element k - 1).
void PutCurve(const std::array<int16_t, 41>& v, uint8_t* out) {
  records::ReflectanceRecord r;
  for (int k = 1; k <= records::ReflectanceRecord::kPoints; ++k) r.SetPoint(k, v[static_cast<size_t>(k - 1)]);
  std::copy(r.bytes.begin(), r.bytes.end(), out);
}
void GetCurve(const uint8_t* in, std::array<int16_t, 41>& v) {
  records::ReflectanceRecord r;
  std::copy(in, in + kCurveLen, r.bytes.begin());
  for (int k = 1; k <= records::ReflectanceRecord::kPoints; ++k) v[static_cast<size_t>(k - 1)] = r.Point(k);
}

// Extends a store to kStoreRecords when it holds fewer than `minimum` records.
bool ExtendStore(const files::RecordFile& f, long minimum, const uint8_t* fill) {
  long n = f.Count();
  if (n < 0) return false;
  if (n >= minimum) return true;
  return f.ExtendTo(kStoreRecords, fill);
}

}  // namespace

State& G() { return g_state; }
Buffers& B() { return g_buffers; }
// Assigns in place, so references already taken from G() and B() stay valid and see the defaults.
void Reset() {
  g_state = State{};
  g_buffers = Buffers{};
}

// ---- mailbox -----------------------------------------------------------------------------
void LaunchMailboxFile(int16_t mode, int16_t& record, int16_t base, int16_t& error) {
  error = 0;
  files::RecordFile f(kMailboxPath, kMailboxLen);
  Exchange& x = G().ExchangeBuffer;
  switch (mode) {
    case 0: {
      long n = f.Count();
      if (n < 0) {
        error = -1;
        n = 0;
      }
      record = static_cast<int16_t>(n);
      break;
    }
    case 1: {
      if (record <= 0) break;
      records::FixedRecord<kMailboxLen> r;
      r.SetText(1, kMailboxLen, x.MailboxText);
      if (!f.Write(record, r.data())) error = -1;
      break;
    }
    case 2: {
      if (record <= 0) break;
      records::FixedRecord<kMailboxLen> r;
      if (f.Read(record, r.data())) x.MailboxText = r.Text(1, kMailboxLen);
      else error = -1;
      break;
    }
    case 3:
      // Takes elements 2, 4 and so on to 32, in hundredths of a per cent: 4550 is written as
      // "045.50". With base 10 the records are 11 to 26, and MailboxText is left holding the last
      // text.
      for (int i = 1; i <= 16; ++i) {
        records::FixedRecord<kMailboxLen> r;
        r.Blank(1, kMailboxLen);
        r.SetText(1, kMailboxLen, text::Format(x.Reflectance[static_cast<size_t>(2 * i)] / 100.0, "000.00"));
        x.MailboxText = r.Text(1, kMailboxLen);
        if (!f.Write(base + i, r.data())) error = -1;
      }
      break;
    default:
      break;
  }
}

// record doubles as base, so mode 3 writes from record + 1 on. The error is not passed back.
void MailboxFile(int16_t mode, int16_t& record) {
  int16_t error = 0;
  LaunchMailboxFile(mode, record, record, error);
}

// ---- match answers -----------------------------------------------------------------------
bool MatchResultFile(int16_t mode, int16_t& record) {
  files::RecordFile f(kMatchResultPath, kMatchLen);
  switch (mode) {
    case 0: {
      long n = f.Count();
      record = static_cast<int16_t>(n < 0 ? 0 : n);
      return n >= 0;
    }
    case 1: {
      if (record <= 0) return false;
      // Reading into a local first keeps CurrentMatchResult unchanged when the read fails.
      MatchResultRecord r;
      if (!f.Read(record, r.data())) return false;
      B().CurrentMatchResult = r;
      return true;
    }
    case 2: {
      if (record <= 0) return false;
      return f.Write(record, B().CurrentMatchResult.data());
    }
    case 3:
      return !f.exists() || f.Delete();
    default:
      return true;
  }
}

// ---- measurement hand-off ----------------------------------------------------------------
void MeasurementHandOffFile(int16_t mode, int16_t& record) {
  files::RecordFile f(kHandOffPath, kCurveLen);
  Exchange& x = G().ExchangeBuffer;
  switch (mode) {
    case -1: {
      long n = f.Count();
      record = static_cast<int16_t>(n < 0 ? 0 : n);
      break;
    }
    case 0:
      // Mode 0 clears memory and touches no file, unlike mode 0 of LaunchMailboxFile and
      // MatchResultFile, which counts.
      G().StandardCurve.fill(0);
      G().SampleCurve.fill(0);
      break;
    case 1: {
      if (record <= 0) break;
      uint8_t buf[kCurveLen];
      PutCurve(x.Reflectance, buf);
      f.Write(record, buf);
      break;
    }
    case 2: {
      if (record <= 0) break;
      uint8_t buf[kCurveLen];
      if (f.Read(record, buf)) GetCurve(buf, x.Reflectance);
      break;
    }
    case 3:
      if (f.exists()) f.Delete();
      break;
    default:
      break;
  }
}

void MeasurementFile(int16_t mode, int16_t& record) { MeasurementHandOffFile(mode, record); }

// ---- stores ------------------------------------------------------------------------------
void ReflectanceStoreFile(int16_t mode, int32_t record, const std::string& selector) {
  bool sample = selector == "2";
  files::RecordFile f(sample ? kSampleCurvePath : kStandardCurvePath, kCurveLen);
  Exchange& x = G().ExchangeBuffer;
  if (mode == 3) {
    if (f.exists()) f.Delete();
    return;
  }
  static const uint8_t kZero[kCurveLen] = {};
  // Runs in every mode but 3, even when record is 0 or less, so such a call just lays the store
  // down.
  ExtendStore(f, sample ? kSampleStoreMinimum : kStandardStoreMinimum, kZero);
  if (record <= 0) return;
  uint8_t buf[kCurveLen];
  if (mode == 1) {
    PutCurve(x.Reflectance, buf);
    f.Write(record, buf, kZero);
  } else if (mode == 2) {
    if (f.Read(record, buf)) GetCurve(buf, x.Reflectance);
  }
}

void ColourTripletFile(int16_t mode, int32_t record, const std::string& selector) {
  bool sample = selector == "2";
  files::RecordFile f(sample ? kSampleColourPath : kStandardColourPath, kColourLen);
  Exchange& x = G().ExchangeBuffer;
  if (mode == 3) {
    if (f.exists()) f.Delete();
    return;
  }
  uint8_t fill[kColourLen];
  // The buffer's colour is packed at bytes 1, 3 and 5 and serves both as the record to write and
  // as the filler for new records. Reading from a store just laid down therefore gives the same
  // colour back.
  for (size_t i = 0; i < 3; ++i) text::PutI16(fill, 1 + 2 * i, x.Colour[i]);
  ExtendStore(f, sample ? kSampleStoreMinimum : kStandardStoreMinimum, fill);
  if (record <= 0) return;
  if (mode == 1) {
    f.Write(record, fill, fill);
  } else if (mode == 2) {
    uint8_t buf[kColourLen];
    if (f.Read(record, buf))
      for (size_t i = 0; i < 3; ++i) x.Colour[i] = text::GetI16(buf, 1 + 2 * i);
  }
}

void CurveFile(int16_t mode, int32_t record, const std::string& set) { ReflectanceStoreFile(mode, record, set); }
void ColourFile(int16_t mode, int32_t record, const std::string& set) { ColourTripletFile(mode, record, set); }

// ---- strength sum ------------------------------------------------------------------------
void StrengthSum(const std::array<float, 41>& curve, float& sum, float& maximum) {
  // Adds up (1 - R)^2 / 2R with R as a fraction: 20 per cent gives 0.64 / 0.4 = 1.6. The curve
  // must be in per cent, not in the hundredths ExchangeBuffer holds.
  sum = 0;
  maximum = 0;
  for (float r : curve) {
    // The formula divides by R, so points at or below 0 are left out; a curve with none above 0
    // gives 0 for both results.
    if (r > 0) {
      float k = static_cast<float>((1.0 - r / 100.0) * (1.0 - r / 100.0) / (2.0 * r / 100.0));
      sum += k;
      if (k > maximum) maximum = k;
    }
  }
}

}  // namespace ccm
