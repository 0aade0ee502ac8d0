#include "atlas/navt/DER2.h"

#include <memory>
#include <utility>
#include <vector>

#include "platform/files/files.h"
#include "platform/forms/forms.h"

namespace DER2 {

State& G() {
  static State s;
  return s;
}
void Reset() { G() = State{}; }

namespace {
// The path of a selector's file, as the constant it is (a record write names it each time).
const char* PathOf(int16_t selector) {
  if (selector == 999) return kQueuePath;
  if (selector == 0) return kPadPath;
  return kStorePath;
}
}  // namespace

std::string JobPath(int16_t selector) { return PathOf(selector); }

namespace {
constexpr int kAttempts = 4;

// The record file of one of the constant paths, made once for the thread: it maps its path
// again at each call all the same, and a pass of tens of thousands of calls makes no copy of
// the path for each.
template <size_t N>
const files::RecordFile& FileOf(const char* path) {
  thread_local std::vector<std::pair<const char*, std::unique_ptr<files::RecordFile>>> made;
  for (const auto& [p, f] : made)
    if (p == path) return *f;
  made.emplace_back(path, std::make_unique<files::RecordFile>(path, N));
  return *made.back().second;
}

// Record file operation on one file; a write is retried while it fails.
template <size_t N>
void RecordOp(const char* path, int16_t& op, int32_t& record, records::FixedRecord<N>& buf) {
  const files::RecordFile& file = FileOf<N>(path);
  if (op == 3) {
    if (file.exists() && !file.Delete()) op = kFailed;
    return;
  }
  if (op == 0) {
    const long n = file.Count();
    if (n < 0) op = kFailed;
    else record = static_cast<int32_t>(n);
    return;
  }
  if (op == 1) {
    if (record < 1 || !file.Read(record, buf.data())) op = kFailed;
    return;
  }
  if (op != 2) return;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    if (record >= 1 && file.Write(record, buf.data())) return;
    if (attempt < kAttempts) forms::Sleep(20);   // a hold of the queue ends in a moment
  }
  op = kFailed;
}
}  // namespace

void JobFile(int16_t& op, int32_t& record, int16_t& selector) {
  auto& job = G().JobBuffer;
  if (op == -1) {
    using J = records::JobRecord;
    job.Blank(J::kCode, J::kCodeW);
    job.Blank(J::kMaterial, J::kMaterialW);
    job.Blank(J::kComponents, J::kComponentW * J::kLines);
    job.Blank(J::kAmounts, J::kAmountW * J::kLines);
    job.Blank(J::kActuals, J::kActualW * J::kLines);
    job.Blank(J::kFlags, J::kFlagsW);
    job.Blank(J::kStamp, J::kStampW);
    job.Blank(J::kReturnRecord, J::kNumberW);
    job.Blank(J::kTechnician, J::kTechnicianW);
    job.Blank(J::kStatus, J::kStatusW);
    return;
  }
  if (op == 2) job.SetCrLf();
  RecordOp(PathOf(selector), op, record, job);
}

void JobCounterFile(int16_t& op, int32_t& record) { RecordOp(kSlotOrderPath, op, record, G().SlotOrderBuffer); }

}  // namespace DER2
