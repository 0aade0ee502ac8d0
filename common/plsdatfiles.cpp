#include "common/plsdatfiles.h"

#include <algorithm>

#include "platform/text/text.h"

namespace plsdatfiles {

using files::RecordFile;

long CountOf(const RecordFile& f) { return f.Count(); }

bool Extend(const RecordFile& f, long size, const uint8_t* fill, long& before) {
  before = CountOf(f);
  if (before < 0) return false;
  if (before < size && !f.ExtendTo(size, fill)) return false;
  return true;
}

bool OpenCreate(const std::string& winPath) {
  if (files::Exists(winPath)) return true;
  return files::AppendBytes(winPath, "");
}

std::string HistoryPath(const std::string& letter, const std::string& name) {
  return std::string(kHistoryFolder) + letter + name + ".dat";
}

void DispenseHistoryFile(int16_t mode, int32_t& record, const std::string& name,
                         records::DispenseHistoryRecord& history,
                         records::DispenseHistoryAmountsRecord& amounts,
                         records::DispenseHistoryWeightsRecord& weights) {
  const std::string pa = HistoryPath("A", name);
  const std::string pb = HistoryPath("b", name);
  const std::string pc = HistoryPath("c", name);
  RecordFile fa(pa, records::DispenseHistoryRecord::kLength);
  RecordFile fb(pb, records::DispenseHistoryAmountsRecord::kLength);
  RecordFile fc(pc, records::DispenseHistoryWeightsRecord::kLength);
  bool failed = false;
  auto step = [&](bool ok) {
    if (!ok) failed = true;
  };

  if (mode == 5) {
    step(fa.Delete());
    fb.Delete();  // the amounts file goes with its set; a missing one is no failure
    step(fc.Delete());
    if (failed) record = kFailed;
    return;
  }
  step(OpenCreate(pa));
  step(OpenCreate(pb));
  step(OpenCreate(pc));
  // The A file makes the count, in whole records: an A record cut short by a writer that was
  // killed is not part of the set. A write holds the A file alone from its count to its write.
  files::RecordHandle ha = fa.Use(false, mode == 2, mode == 2);
  long n = ha.Count();
  if (n < 0) {
    record = kFailed;
    return;
  }
  if (mode == 0) {
    record = static_cast<int32_t>(n);
  } else if (mode == 1) {
    if (record < 1) {
      failed = true;
    } else if (n >= 1 && record <= n) {
      records::DispenseHistoryRecord a;
      records::DispenseHistoryAmountsRecord b;
      records::DispenseHistoryWeightsRecord c;
      // A companion shorter than the history reads as zeros past its end.
      auto companion = [&](const RecordFile& f, auto& into, auto& rec) {
        long m = CountOf(f);
        if (m < 0) failed = true;
        else if (record > m) into = rec;
        else if (f.Read(record, rec.data(), Zeros<60>())) into = rec;
        else failed = true;
      };
      if (ha.Read(record, a.data())) history = a;
      else failed = true;
      companion(fb, amounts, b);
      companion(fc, weights, c);
    }
  } else if (mode == 2) {
    if (record == 0) record = static_cast<int32_t>(n + 1);
    if (record < 1) {
      failed = true;
    } else {
      history.Stamp(text::Now());
      // Amounts and weights first: the A record that makes the set whole comes last, so a
      // reader never takes a set as whole whose amounts or weights are not written.
      bool companions = fb.Write(record, amounts.data(), Zeros<60>());
      companions = fc.Write(record, weights.data(), Zeros<60>()) && companions;
      step(companions);
      if (companions) step(ha.Write(record, history.data()));
    }
  }
  if (failed) record = kFailed;
}

bool PrintLayoutFile(int16_t mode, int16_t& record, const std::string& name, records::PrintLayoutRecord& layout) {
  if (record < 1) return true;
  RecordFile f(std::string(kLayoutFolder) + name, records::PrintLayoutRecord::kLength);
  const records::PrintLayoutRecord fill = layout;
  long before = 0;
  if (!Extend(f, 12, fill.data(), before)) return false;
  if (mode == 0) {
    record = Clip16(before);
    return true;
  }
  return ReadOrWrite(f, mode, record, layout, Zeros<100>());
}

struct ParameterReads::Copy {
  std::string bytes;  // the file's whole records
  long before = 0;    // its count before the filling
  bool ok = false;
};

namespace {
thread_local ParameterReads::Copy* t_parameters = nullptr;
}  // namespace

ParameterReads::ParameterReads() : copy_(std::make_unique<Copy>()), outer_(t_parameters) {
  using R = records::MachineParameterRecord;
  RecordFile f(kMachineParameterFile, R::kLength);
  if (Extend(f, 64, Blanks<16>(), copy_->before)) {
    const files::RecordHandle h = f.Use();
    const long n = h.ok() ? h.Count() : -1;
    copy_->ok = n >= 0 && h.ReadRange(1, n, copy_->bytes) && copy_->bytes.size() == static_cast<size_t>(n) * R::kLength;
  }
  t_parameters = copy_.get();
}

ParameterReads::~ParameterReads() { t_parameters = outer_; }

bool MachineParameterFile(int16_t& mode, int16_t& record, records::MachineParameterRecord& buf) {
  using R = records::MachineParameterRecord;
  ParameterReads::Copy* copy = t_parameters && t_parameters->ok ? t_parameters : nullptr;
  if (copy && mode == 0) {
    record = Clip16(copy->before < 64 ? 64 : copy->before);
    return true;
  }
  if (copy && mode == 1) {
    if (record < 1) return false;
    const size_t at = static_cast<size_t>(record - 1) * R::kLength;
    R r;
    // Past the end a read gives the blank record, as the file's read does.
    if (at + R::kLength <= copy->bytes.size()) std::copy_n(copy->bytes.begin() + static_cast<long>(at), R::kLength, r.bytes.begin());
    else std::copy_n(Blanks<16>(), R::kLength, r.bytes.begin());
    buf = r;
    return true;
  }
  RecordFile f(kMachineParameterFile, R::kLength);
  long before = 0;
  if (!Extend(f, 64, Blanks<16>(), before)) return false;
  if (mode == 0) {
    record = Clip16(before < 64 ? 64 : before);
    return true;
  }
  const bool ok = ReadOrWrite(f, mode, record, buf, Blanks<16>());
  if (copy && mode == 2 && ok) {
    // The copy follows the write: a gap before the record is the blank records the write made.
    const size_t at = static_cast<size_t>(record - 1) * R::kLength;
    while (copy->bytes.size() < at) copy->bytes.append(reinterpret_cast<const char*>(Blanks<16>()), R::kLength);
    if (copy->bytes.size() < at + R::kLength) copy->bytes.resize(at + R::kLength);
    copy->bytes.replace(at, R::kLength, reinterpret_cast<const char*>(buf.data()), R::kLength);
  }
  return ok;
}

void StockAmount(int16_t& auxiliary, float& base, float& concentration, float& amount, float& dyeAmount,
                 float& solution) {
  if (auxiliary != 0) {
    solution = static_cast<float>(static_cast<double>(base) * amount / 100.0 * (100.0 / concentration));
  } else {
    double d = (static_cast<double>(base) / 1000.0) / 100.0 * amount;
    dyeAmount = static_cast<float>(d);
    solution = static_cast<float>(d / (concentration / 100.0) * 1000.0);
  }
}

}  // namespace plsdatfiles
