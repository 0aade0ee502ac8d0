#include "console/plsdat.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "common/plsdatfiles.h"
#include "console/consoletables.h"
#include "console/uuppa_messages.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace plsdat {
namespace {

namespace fs = std::filesystem;
using files::RecordFile;

State g_state;

constexpr size_t kJobLength = records::JobRecord::kLength;

using plsdatfiles::Blanks;
using plsdatfiles::Clip16;
using plsdatfiles::CountOf;
using plsdatfiles::Extend;
using plsdatfiles::OpenCreate;
using plsdatfiles::ReadOrWrite;
using plsdatfiles::Zeros;

// --- queue compaction ---------------------------------------------------------------------

// The sign of a ten-byte number field of spaces, digits and at most one point (an unused
// line's ten spaces, an amount as the stations write it), without a parse: such a number has
// no sign and no exponent, so it is above 0 when a digit other than 0 is among its bytes.
// -2 for any other field, which goes through the general parse. Sixteen bytes are read from
// `p` (the field lies inside a job record, well before its end): the six after the field are
// taken as spaces. (Copied to the stack first, the field would be read back before the copy
// could be, which stalls the load.)
inline int PlainNumberSign(const char* p) {
#ifdef __SSE2__
  const __m128i field = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0);
  const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i v = _mm_or_si128(_mm_and_si128(raw, field), _mm_andnot_si128(field, _mm_set1_epi8(' ')));
  const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('0'));
  const auto mask = [](__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); };
  const unsigned digits = mask(_mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d));
  const unsigned points = mask(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')));
  const unsigned spaces = mask(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
  if ((digits | points | spaces) != 0xFFFFu || (points & (points - 1)) != 0) return -2;
  return (digits & ~mask(_mm_cmpeq_epi8(v, _mm_set1_epi8('0')))) != 0 ? 1 : 0;
#else
  uint64_t head;
  uint16_t tail;
  std::memcpy(&head, p, 8);
  std::memcpy(&tail, p + 8, 2);
  return head == 0x2020202020202020ull && tail == 0x2020 ? 0 : -2;
#endif
}

// The compaction reads its number fields so: each has sixteen bytes of its job from its start.
static_assert(records::JobRecord::kActuals + 10 * (records::JobRecord::kLines - 1) - 1 + 16 <= kJobLength,
              "each number field has sixteen bytes of its record from its start");

// A record number as the hub writes it, digits (ten, zero-padded) with blanks around them:
// its value, as Val reads it. False for anything else (a sign, a point, blanks between digits,
// a number past what a record number holds), which goes through Val.
bool PlainRecordNumber(std::string_view s, long& value) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  uint64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + static_cast<uint64_t>(s[i] - '0');
    if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
  }
  while (i < s.size() && s[i] == ' ') ++i;
  if (i != s.size()) return false;
  value = static_cast<long>(v);
  return true;
}

// True when `inner` lies inside `outer` (both resolved through links).
bool Inside(const fs::path& inner, const fs::path& outer) {
  std::error_code ec;
  fs::path a = fs::weakly_canonical(inner, ec);
  if (ec) return false;
  fs::path b = fs::weakly_canonical(outer, ec);
  if (ec) return false;
  fs::path rel = a.lexically_relative(b);
  if (rel.empty()) return false;
  auto first = *rel.begin();
  return first != ".." && first != ".";
}

// The job files that finished jobs go back to, in one compaction: each file checked and
// opened once (alone, so that its count stays true), and the jobs handed back to it written
// in one go after the queue's scan. The jobs for the first file (most often the only one) are
// gathered in place at the front of the queue's own bytes, which the scan has read by then;
// those for other files in buffers of their own.
class WriteBacks {
 public:
  // `jobs`: the most jobs that are staged (the queue's length); `queue`: its bytes.
  WriteBacks(long jobs, char* queue)
      : capacity_(static_cast<size_t>(std::max(jobs, 0L)) * kJobLength), inPlace_(queue) {}
  // Stages a finished job for the file it came from. The return path and record come from
  // other stations, so the write goes only into an existing job file inside the data root or
  // a configured share, whose length is a whole number of job records, at a record inside it
  // or the one after its last. False when the job cannot go back. `job`: the record's bytes.
  bool Stage(const char* job, long queueRecord) {
    using J = records::JobRecord;
    // The record's texts, for what is read as text.
    auto record = [&] {
      J j;
      std::memcpy(j.bytes.data(), job, kJobLength);
      return j;
    };
    // The record number from its bytes when they are ASCII (text unchanged, and Val skips
    // blanks anywhere), else as text.
    const std::string_view number(job + J::kReturnRecord - 1, J::kNumberW);
    long rec = 0;
    if (!PlainRecordNumber(number, rec))
      rec = text::CLng(text::SingleBytes(number.data(), number.size()) ? text::Val(number) : text::Val(text::Trim(record().ReturnRecord())));
    if (rec < 1) return false;
    // A job naming the file of the job before it in the same bytes goes to the same file.
    const std::string_view field(job + J::kPath - 1, J::kPathW);
    int t = lastTarget_;
    if (lastPath_ != field) {
      std::string path = text::Trim(record().Path());
      if (path.empty()) return false;
      t = TargetOf(path);
      lastPath_.assign(field);
      lastTarget_ = t;
    }
    if (t < 0) return false;
    Target& f = targets_[static_cast<size_t>(t)];
    if (rec > f.count + 1) return false;
    // In place: the job goes to the slot of the first file's next job, never past the queue
    // record of the job itself, so no job not yet scanned is overwritten.
    // The slot is a whole job before the job's own bytes, or those bytes themselves.
    if (t == 0) {
      char* slot = inPlace_ + f.records.size() * kJobLength;
      if (slot != job) std::memcpy(slot, job, kJobLength);
    } else if (!f.bytes.append(std::string_view(job, kJobLength))) {
      return false;
    }
    if (rec == f.count + 1) ++f.count;
    f.records.push_back(rec);
    f.jobs.push_back(queueRecord);
    return true;
  }
  // Writes the staged jobs; `handed` gets the queue records of the jobs written back. False
  // when some staged jobs could not be written.
  bool Write(std::vector<bool>& handed) {
    bool all = true;
    for (size_t t = 0; t < targets_.size(); ++t) {
      Target& f = targets_[t];
      if (f.records.empty()) continue;
      const std::string_view bytes = t == 0 ? std::string_view(inPlace_, f.records.size() * kJobLength) : f.bytes.view();
      // Each record need only be whole after a kill: the old queue stands until the new one
      // replaces it, so a compaction cut short hands all its jobs back again at the next.
      if (f.h.WriteMany(f.records, bytes, nullptr, files::RecordHandle::Batch::kEachRecordWhole)) {
        for (long q : f.jobs) handed[static_cast<size_t>(q)] = true;
      } else {
        all = false;
      }
      f.h = files::RecordHandle();
    }
    return all;
  }

 private:
  struct Target {
    files::RecordHandle h;
    long count = 0;
    std::vector<long> records;
    files::LargeBuffer bytes;
    std::vector<long> jobs;
  };
  int TargetOf(const std::string& path) {
    auto it = byPath_.find(path);
    if (it != byPath_.end()) return it->second;
    int t = Open(path);
    byPath_[path] = t;
    return t;
  }
  int Open(const std::string& path) {
    files::Mapped m = files::MapPath(path);
    if (m.local.empty() || !m.reachable()) return -1;
    if (!Inside(m.local, m.share ? m.anchor : files::Root())) return -1;
    std::error_code ec;
    if (!fs::is_regular_file(m.local, ec)) return -1;
    // Two spellings of one file share its target.
    files::FileId id;
    if (!files::IdOf(path, id)) return -1;
    for (size_t i = 0; i < targets_.size(); ++i)
      if (ids_[i] == id) return static_cast<int>(i);
    files::RecordHandle h = RecordFile(m.local, kJobLength).Use(false, true, true);
    if (!h.ok() || h.size() % static_cast<long long>(kJobLength) != 0 || !(h.id() == id)) return -1;
    Target f;
    if (!targets_.empty()) f.bytes = files::LargeBuffer(capacity_);
    f.count = h.Count();
    f.h = std::move(h);
    targets_.push_back(std::move(f));
    ids_.push_back(id);
    return static_cast<int>(targets_.size() - 1);
  }
  size_t capacity_;
  char* inPlace_;
  std::string lastPath_;  // the path field of the last job staged, and its file
  int lastTarget_ = -1;
  std::map<std::string, int> byPath_;
  std::vector<Target> targets_;
  std::vector<files::FileId> ids_;
};

// Job files count whole records only: a record cut short by a writer that was killed is no job.
long JobCount(const RecordFile& f) { return f.Count(); }

// 64-bit FNV-1a of a byte string: tells the merged jobs of the marker from other contents.
uint64_t Digest(std::string_view b) {
  uint64_t h = 1469598103934665603ull;
  for (char c : b) {
    h ^= static_cast<uint8_t>(c);
    h *= 1099511628211ull;
  }
  return h;
}

// The merge marker: the identity the new queue has after its rename, the identity of the
// second queue file merged, and the length and digest of the jobs taken from it.
struct MergeMarker {
  files::FileId queue, second;
  unsigned long long bytes = 0, digest = 0;
};

std::string MarkerText(const MergeMarker& m) {
  return std::to_string(m.queue.dev) + " " + std::to_string(m.queue.ino) + " " + std::to_string(m.second.dev) +
         " " + std::to_string(m.second.ino) + " " + std::to_string(m.bytes) + " " + std::to_string(m.digest) + "\r\n";
}

bool ParseMarker(const std::string& t, MergeMarker& m) {
  unsigned long long v[6];
  const char* p = t.c_str();
  for (auto& x : v) {
    char* end = nullptr;
    errno = 0;
    x = std::strtoull(p, &end, 10);
    if (end == p || errno != 0) return false;
    p = end;
  }
  m.queue = {v[0], v[1]};
  m.second = {v[2], v[3]};
  m.bytes = v[4];
  m.digest = v[5];
  return true;
}

// Finishes a merge that a killed compaction left half done (called with the queue held).
// When the new queue is in place, the jobs it took from the second file leave that file (a
// file filled meanwhile keeps what came after them); when it is not, the merge never
// happened and only the marker goes. False while the step cannot be done yet.
bool FinishMerge() {
  if (!files::Exists(kMergeMarkerFile)) return true;
  std::string t;
  MergeMarker m;
  if (!files::ReadAll(kMergeMarkerFile, t)) return false;
  if (ParseMarker(t, m)) {
    files::FileId q, sec;
    if (files::IdOf(kQueueFile, q) && q == m.queue && files::IdOf(kSecondQueueFile, sec) && sec == m.second) {
      RecordFile second(kSecondQueueFile, kJobLength);
      RecordFile::Lock hold = second.Hold();
      if (!hold.held()) return false;
      std::string all;
      if (!files::ReadAll(kSecondQueueFile, all)) return false;
      if (all.size() >= m.bytes && Digest(std::string_view(all).substr(0, m.bytes)) == m.digest) {
        bool ok = all.size() == m.bytes ? second.Delete() : files::ReplaceAtomic(kSecondQueueFile, all.substr(m.bytes));
        if (!ok) return false;
      }
    }
  }
  return files::DeleteFile(kMergeMarkerFile);
}

// Swaps two equally long fields of a record.
void SwapFields(records::JobRecord& j, size_t a, size_t b, size_t width) {
  for (size_t i = 0; i < width; ++i) std::swap(j.bytes[a - 1 + i], j.bytes[b - 1 + i]);
}

// Hands back finished jobs, closes the gaps and merges the second queue file. The queue is
// held for the whole run so that an append of the hub fails (and is retried) instead of being
// lost, and the new queue replaces the old one in one rename. A job stays in the queue, as it
// was read, unless its write-back succeeded.
void CompactQueue() {
  consoletables::Tables& t = consoletables::T();
  RecordFile queue(kQueueFile, kJobLength);
  RecordFile::Lock hold = queue.Hold();
  if (!hold.held()) return;  // the hub is writing the queue: compact at the next call
  if (!FinishMerge()) return;
  // The queue is read through one opening, into memory kept from one compaction to the next:
  // fresh memory for a queue of thousands of jobs costs a fault and a clear a page, more than
  // the read itself. It is read a piece of about 256 kilobytes at a time as the scan comes to
  // it, so that the scan finds each piece in the processor's cache; the queue is held all the
  // while, so the pieces are the bytes one read would have given.
  static files::LargeBuffer all;
  all.clear();
  files::RecordHandle h = queue.Use();
  long n = 0;
  if (h.ok()) {
    n = h.Count();
    if (n < 0) return;
    if (all.capacity() < static_cast<size_t>(n) * kJobLength) all = files::LargeBuffer(static_cast<size_t>(n) * kJobLength);
  } else if (queue.exists()) {
    return;
  }
  constexpr long kPiece = (256 << 10) / static_cast<long>(kJobLength);
  long read = 0;  // the jobs in `all`

  std::array<int32_t, 28> slots{};
  std::array<int32_t, 8> active{};
  files::LargeBuffer kept(static_cast<size_t>(n) * kJobLength);
  long k = 0;
  const bool exchange = !t.QueueFileSwitch.empty() && t.QueueFileSwitch[0] == '1';
  // Finished jobs go back to their files first, all of them after the scan; the queue keeps
  // every job whose write-back did not succeed. The jobs that stay unfinished are kept as the
  // scan meets them, before the bytes they lay in are used for the jobs handed back.
  WriteBacks backs(n, all.data());
  std::vector<bool> handedBack(static_cast<size_t>(n) + 1, false);
  records::JobRecord changed;  // a job whose lines are changed for its hand-back
  for (long i = 1; i <= n; ++i) {
    if (i > read) {
      if (!h.ReadRangeOnto(i, std::min(kPiece, n - read), all)) return;
      read = static_cast<long>(all.size() / kJobLength);
      if (i > read) {  // the queue ends before its count: the jobs there were are all
        n = read;
        break;
      }
    }
    const char* job = all.data() + static_cast<size_t>(i - 1) * kJobLength;
    // The numbers straight from the record's bytes (digits are the same in either code),
    // the metered amount only where an amount was ordered; only their signs matter. A
    // line's change touches only its own two numbers, so every sign is read as it was.
    auto sign = [&](size_t pos) {
      const char* field = job + pos - 1;
      const int plain = PlainNumberSign(field);
      return plain != -2 ? plain : text::ValSign(std::string_view(field, 10));
    };
    bool metered = false;  // reset for every job
    const char* back = job;  // the bytes handed back: the job's own while no line changes
    auto change = [&]() -> records::JobRecord& {
      if (back == job) {
        std::memcpy(changed.bytes.data(), job, kJobLength);
        back = reinterpret_cast<const char*>(changed.data());
      }
      return changed;
    };
    for (int line = 1; line <= records::JobRecord::kLines; ++line) {
      if (sign(records::JobRecord::kAmounts + 10 * (line - 1)) <= 0) continue;
      const int m = sign(records::JobRecord::kActuals + 10 * (line - 1));
      if (m == 0) continue;
      metered = true;
      if (m > 0) {
        if (exchange)
          SwapFields(change(), records::JobRecord::kAmounts + 10 * (line - 1),
                     records::JobRecord::kActuals + 10 * (line - 1), 10);
      } else {
        change().SetActualAmount(line, "-1");
      }
    }
    // A job recorded in the history goes back even when nothing of it was metered (it was
    // given up at the drip limit): kept, it would stay in the queue for good.
    if (!metered) {
      const std::string_view result(job + records::JobRecord::kResult - 1, records::JobRecord::kResultW);
      const size_t end = result.find_last_not_of(' ');
      metered = end != std::string_view::npos && end >= 4 && result.substr(0, end + 1).find_first_not_of("0123456789") == std::string_view::npos &&
                result[0] != ' ';
    }
    // A job whose recording is still to be written stays until it is.
    if (metered && IsPending(std::string_view(job, kJobLength))) metered = false;
    if (!metered || !backs.Stage(back, i)) kept.append(std::string_view(job, kJobLength));
  }
  h = files::RecordHandle();
  if (!backs.Write(handedBack)) {
    // Jobs whose write-back failed stay in the queue as they were read; their bytes in place
    // were overwritten by the staging, so the queue, held all along, is read again for them.
    files::LargeBuffer again;
    files::RecordHandle h = queue.Use();
    if (!h.ok() || !h.ReadRange(1, n, again) || again.size() != all.size()) return;  // old queue stands
    kept.clear();
    for (long i = 1; i <= n; ++i)
      if (!handedBack[static_cast<size_t>(i)])
        kept.append(std::string_view(again.data() + static_cast<size_t>(i - 1) * kJobLength, kJobLength));
  }
  for (long i = 1; i <= n; ++i) {
    if (handedBack[static_cast<size_t>(i)]) continue;  // handed back: dropped from the queue
    ++k;
    for (size_t s = 0; s < slots.size(); ++s)
      if (t.QueueSlotRecords[s] == i) slots[s] = static_cast<int32_t>(k);
    for (size_t s = 0; s < active.size(); ++s)
      if (t.ActiveJobRecords[s] == i) active[s] = static_cast<int32_t>(k);
  }

  // Jobs waiting in the second queue file follow the kept ones.
  RecordFile second(kSecondQueueFile, kJobLength);
  RecordFile::Lock hold2;
  bool merge = second.exists();
  if (merge) {
    hold2 = second.Hold();
    merge = hold2.held();
  }
  std::string merged;
  if (merge) {
    files::RecordHandle h = second.Use();
    merge = h.ok() && h.ReadRange(1, h.Count(), merged);
  }
  if (merge && !merged.empty()) {
    files::LargeBuffer both(kept.size() + merged.size());
    both.append(kept.view());
    both.append(merged);
    kept = std::move(both);
  }
  MergeMarker marker;
  if (merge && !merged.empty()) {
    marker.bytes = merged.size();
    marker.digest = Digest(merged);
    if (!files::IdOf(kSecondQueueFile, marker.second)) merge = false;
  }

  // The marker is written when the new queue is complete and before its rename, so that a
  // kill between the rename and the delete of the second file cannot leave its jobs twice.
  auto mark = [&](const files::FileId& id) {
    if (!merge || merged.empty()) return true;
    marker.queue = id;
    // Written whole before the rename: a marker cut short by a kill reads as none, and then
    // the rename had not happened either.
    files::DeleteFile(kMergeMarkerFile);
    return files::AppendBytes(kMergeMarkerFile, MarkerText(marker));
  };
  if (!files::ReplaceAtomic(kQueueFile, kept.view(), mark)) {
    if (merge && !merged.empty()) files::DeleteFile(kMergeMarkerFile);
    return;  // old queue stands; slots unchanged
  }
  t.QueueSlotRecords = slots;
  t.ActiveJobRecords = active;
  if (merge && second.Delete() && !merged.empty()) files::DeleteFile(kMergeMarkerFile);
}

}  // namespace

State& G() { return g_state; }
void Reset() { g_state = State{}; }

std::string JobIdentity(std::string_view b) {
  using J = records::JobRecord;
  if (b.size() < kJobLength) return std::string(b);
  return std::string(b.substr(J::kCode - 1, J::kCodeW)) + std::string(b.substr(J::kStamp - 1, J::kStampW)) +
         std::string(b.substr(J::kPath - 1, J::kPathW)) + std::string(b.substr(J::kReturnRecord - 1, J::kNumberW));
}

bool IsPending(std::string_view jobBytes) {
  LoadPendingRecords();
  if (g_state.PendingRecords.empty()) return false;
  return IsPendingIdentity(JobIdentity(jobBytes));
}

const PendingRecord* FindPending(std::string_view jobBytes) {
  LoadPendingRecords();
  if (g_state.PendingRecords.empty()) return nullptr;
  const std::string id = JobIdentity(jobBytes);
  for (const auto& p : g_state.PendingRecords)
    if (JobIdentity(std::string_view(reinterpret_cast<const char*>(p.job.data()), kJobLength)) == id) return &p;
  return nullptr;
}

bool IsPendingIdentity(const std::string& id) {
  LoadPendingRecords();
  for (const auto& p : g_state.PendingRecords)
    if (JobIdentity(std::string_view(reinterpret_cast<const char*>(p.job.data()), kJobLength)) == id) return true;
  return false;
}

namespace {
// The list of an earlier build: the recordings one after the other.
constexpr size_t kLegacyPendingLength = 4 + 640 + 60 + 60 + kJobLength + 1;
// A slot of the kept file: "1" when it holds a recording (" " when free), the recording, where
// its job stood in the queue and the first history record it may have reached (ten digits
// each), and a check sum of all that (16 hex digits). Each recording keeps its slot, so that a
// save rewrites the other slots with the bytes they hold: a kill in the middle of one can only
// cut the slot that changed, which its check sum then refuses.
constexpr size_t kPendingBody = 1 + kLegacyPendingLength + 10 + 10;
constexpr size_t kPendingSlot = kPendingBody + 16;
// Slots kept ahead: the recordings of two full trays on both balances.
constexpr long kPendingReserve = 16;

std::string SlotSum(std::string_view body) {
  uint64_t h = 1469598103934665603ull;
  for (char c : body) {
    h ^= static_cast<uint8_t>(c);
    h *= 1099511628211ull;
  }
  static const char* hex = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<size_t>(i)] = hex[h & 15];
  return out;
}

void ParseRecording(const char* b, PendingRecord& p) {
  p.name = text::Trim(std::string(b, 4));
  std::memcpy(p.history.data(), b + 4, 640);
  std::memcpy(p.amounts.data(), b + 644, 60);
  std::memcpy(p.weights.data(), b + 704, 60);
  std::memcpy(p.job.data(), b + 764, kJobLength);
  p.historyWritten = b[764 + kJobLength] == '1';
}

std::string SlotBytes(const PendingRecord* p) {
  if (p == nullptr) return std::string(kPendingSlot, ' ');
  std::string b = "1";
  b += text::PadRight(p->name, 4).substr(0, 4);
  b.append(reinterpret_cast<const char*>(p->history.data()), 640);
  b.append(reinterpret_cast<const char*>(p->amounts.data()), 60);
  b.append(reinterpret_cast<const char*>(p->weights.data()), 60);
  b.append(reinterpret_cast<const char*>(p->job.data()), kJobLength);
  b += p->historyWritten ? '1' : '0';
  b += text::Format(std::max(0, p->record), "0000000000");
  b += text::Format(std::max(1, p->from), "0000000000");
  return b + SlotSum(b);
}

}  // namespace

void LoadPendingRecords() {
  if (g_state.PendingRecordsLoaded) return;
  g_state.PendingRecordsLoaded = true;
  std::string bytes;
  if (!files::Exists(kPendingRecordFile)) {
    // Room for the recordings a full disk may leave to keep, made while there is room.
    files::ReplaceAtomic(kPendingRecordFile, std::string(static_cast<size_t>(kPendingReserve) * kPendingSlot, ' '));
    return;
  }
  if (!files::ReadAll(kPendingRecordFile, bytes)) return;
  if (bytes.size() % kPendingSlot == 0) {
    for (size_t at = 0; at + kPendingSlot <= bytes.size(); at += kPendingSlot) {
      const char* b = bytes.data() + at;
      if (b[0] != '1' || SlotSum(std::string_view(b, kPendingBody)) != std::string_view(b + kPendingBody, 16)) continue;
      PendingRecord p;
      ParseRecording(b + 1, p);
      p.record = static_cast<int32_t>(text::Val(std::string(b + 1 + kLegacyPendingLength, 10)));
      p.from = std::max(1, static_cast<int32_t>(text::Val(std::string(b + 11 + kLegacyPendingLength, 10))));
      p.slot = static_cast<int>(at / kPendingSlot);
      g_state.PendingRecords.push_back(p);
    }
    return;
  }
  for (size_t at = 0; at + kLegacyPendingLength <= bytes.size(); at += kLegacyPendingLength) {
    PendingRecord p;
    ParseRecording(bytes.data() + at, p);
    g_state.PendingRecords.push_back(p);
  }
  g_state.PendingRecordsSaved = false;   // written in slots at the next save
}

bool SavePendingRecords() {
  auto& list = g_state.PendingRecords;
  std::string old;
  const bool had = files::Exists(kPendingRecordFile) && files::ReadAll(kPendingRecordFile, old);
  const bool slotted = had && old.size() % kPendingSlot == 0;
  long slots = std::max<long>(kPendingReserve, slotted ? static_cast<long>(old.size() / kPendingSlot) : 0);
  std::vector<const PendingRecord*> at(static_cast<size_t>(slots), nullptr);
  // A recording keeps its slot; a new one takes the first free slot, or one past the end.
  for (auto& p : list) {
    if (!slotted) p.slot = -1;
    if (p.slot >= 0 && p.slot < slots && at[static_cast<size_t>(p.slot)] == nullptr) at[static_cast<size_t>(p.slot)] = &p;
    else p.slot = -1;
  }
  for (auto& p : list) {
    if (p.slot >= 0) continue;
    size_t free = 0;
    while (free < at.size() && at[free] != nullptr) ++free;
    if (free == at.size()) at.push_back(nullptr);
    p.slot = static_cast<int>(free);
    at[free] = &p;
  }
  slots = static_cast<long>(at.size());
  std::string bytes;
  bytes.reserve(static_cast<size_t>(slots) * kPendingSlot);
  for (const PendingRecord* p : at) bytes += SlotBytes(p);
  bool ok = false;
  if (slotted) {
    // In place: the slots the file has need no room on the disk, so that a recording kept
    // while the disk is full is still kept when the program ends. Through the journal while
    // the disk has room for it, so that a power cut leaves each slot old or new; without it
    // only when it has none (a slot cut then fails its check and is skipped).
    // Only the slots that changed are written, each in one call: the others need no write,
    // and a disk that takes no byte past its end still takes a slot inside the file.
    files::RecordFile f(kPendingRecordFile, kPendingSlot);
    files::RecordHandle h = f.Use(false, true, true);
    ok = h.ok();
    for (long i = 0; ok && i < slots; ++i) {
      const size_t at = static_cast<size_t>(i) * kPendingSlot;
      const std::string_view slot = std::string_view(bytes).substr(at, kPendingSlot);
      if (at + kPendingSlot <= old.size() && std::string_view(old).substr(at, kPendingSlot) == slot) continue;
      ok = h.WriteRange(i + 1, slot) || h.WriteRangeUnreached(i + 1, slot);
    }
  }
  if (!ok) ok = files::ReplaceAtomic(kPendingRecordFile, bytes);
  g_state.PendingRecordsSaved = ok;
  return ok;
}

int32_t FindHistoryRecord(const std::string& name, const records::DispenseHistoryRecord& history, int32_t from) {
  using H = records::DispenseHistoryRecord;
  RecordFile fa(plsdatfiles::HistoryPath("A", name), H::kLength);
  if (!fa.exists()) return 0;
  files::RecordHandle h = fa.Use();
  if (!h.ok()) return -1;
  const long n = h.Count();
  if (n < 0) return -1;
  from = std::max(1, from);
  if (from > n) return 0;
  std::string bytes;
  if (!h.ReadRange(from, n - from + 1, bytes)) return -1;
  const auto* want = reinterpret_cast<const char*>(history.data());
  const size_t stamp = H::kYear - 1, stampEnd = H::kMinute + 1;   // year .. minute
  for (size_t at = 0; at + H::kLength <= bytes.size(); at += H::kLength) {
    const char* r = bytes.data() + at;
    if (std::memcmp(r, want, stamp) == 0 && std::memcmp(r + stampEnd, want + stampEnd, H::kLength - stampEnd) == 0)
      return from + static_cast<int32_t>(at / H::kLength);
  }
  return 0;
}

bool RecordedInHistory(const records::JobRecord& job) {
  const std::string r = text::Trim(job.ResultText());
  if (r.size() < 5) return false;
  for (char c : r)
    if (c < '0' || c > '9') return false;
  return true;
}

// --- job queue --------------------------------------------------------------------------------

void JobQueueFile(int16_t& mode, int32_t& record, int16_t& selector) {
  State& s = g_state;
  if (mode == -1) {
    using J = records::JobRecord;
    records::JobRecord& j = s.CurrentJob;
    j.Blank(J::kCode, J::kCodeW);
    j.Blank(J::kMaterial, J::kMaterialW);
    j.Blank(J::kFlags, J::kFlagsW);
    j.Blank(J::kStamp, J::kStampW);
    j.Blank(J::kReturnRecord, J::kNumberW);
    j.Blank(J::kComponents, 300);
    j.Blank(J::kAmounts, 150);
    j.Blank(J::kActuals, 150);
    return;
  }
  if (selector == 2) {
    CompactQueue();
    return;
  }
  if (selector != 0 && selector != 1) return;
  if (files::Exists(kMergeMarkerFile)) {
    RecordFile queue(kQueueFile, kJobLength);
    RecordFile::Lock hold = queue.Hold();
    if (hold.held()) FinishMerge();
  }
  RecordFile f(selector == 0 ? kQueueFile : kSecondQueueFile, kJobLength);
  switch (mode) {
    case 0: {
      // Held by another program's append for a moment: counted again, not taken as empty.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      long n = JobCount(f);
      while (n < 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        n = JobCount(f);
      }
      if (n >= 0) record = static_cast<int32_t>(n);
      break;
    }
    case 1: {
      if (record < 1) break;
      // A call finds the queue held while another program appends to it (or a compaction
      // replaces it) and fails at once: it is tried again for a while, so that the caller is
      // never left with the job buffer of an earlier read taken for this record. A read that
      // still fails sets record := -999 and leaves the buffer.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      for (;;) {
        long n = JobCount(f);
        records::JobRecord r;
        bool ok = n >= 0;
        if (ok && record > n) std::copy_n(Blanks<kJobLength>(), kJobLength, r.bytes.begin());
        else if (ok) ok = f.Read(record, r.data(), Blanks<kJobLength>());
        if (ok) {
          s.CurrentJob = r;
          break;
        }
        if (std::chrono::steady_clock::now() >= until) {
          record = -999;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      break;
    }
    case 2:
      if (selector == 0 && record >= 1) {
        s.CurrentJob.SetCrLf();
        if (!f.Write(record, s.CurrentJob.data(), Blanks<kJobLength>())) record = -999;
      }
      break;
    case 3:
      f.Delete();
      break;
    default:
      break;
  }
}

// --- dispensing history -----------------------------------------------------------------------

void DispenseHistoryFile(int16_t& mode, int32_t& record, std::string& name) {
  State& s = g_state;
  plsdatfiles::DispenseHistoryFile(mode, record, name, s.History, s.HistoryAmounts, s.HistoryWeights);
}

// --- accuracy log -----------------------------------------------------------------------------

bool AccuracyLogFile(int16_t& mode, int32_t& record) {
  State& s = g_state;
  RecordFile f(kAccuracyLogFile, records::AccuracyLogRecord::kLength);
  if (!OpenCreate(kAccuracyLogFile)) return false;
  long n = CountOf(f);
  if (n < 0) return false;
  if (n > kAccuracyLogLimit) {
    // Keep the newest records, in their order; the log is replaced in one rename.
    std::string keep;
    keep.reserve(kAccuracyLogKept * records::AccuracyLogRecord::kLength);
    for (long i = n - kAccuracyLogKept + 1; i <= n; ++i) {
      records::AccuracyLogRecord r;
      if (!f.Read(i, r.data(), Zeros<16>())) return false;
      keep.append(reinterpret_cast<const char*>(r.data()), r.kLength);
    }
    if (!files::ReplaceAtomic(kAccuracyLogFile, keep)) return false;
    n = kAccuracyLogKept;
  }
  switch (mode) {
    case 0:
      record = static_cast<int32_t>(n);
      return true;
    case 1:
      return ReadOrWrite(f, 1, record, s.AccuracyLog, Zeros<16>());
    case 2:
      return f.Write(n + 1, s.AccuracyLog.data(), Zeros<16>());
    case 3:
      return f.Delete();
    default:
      return true;
  }
}

// --- settings, positions, stock ---------------------------------------------------------------

std::string StockSolutionPath() {
  return consoletables::T().DataSetSelector == 1 ? "c:\\veskexe\\data\\ADD20.DAT" : "c:\\veskexe\\data\\ADD20b.DAT";
}

std::string DyeMasterPath() {
  return consoletables::T().DataSetSelector == 1 ? "c:\\veskexe\\data\\vesk50.80" : "c:\\veskexe\\data\\vesk50b.80";
}

bool MachineParameterFile(int16_t& mode, int16_t& record) {
  return plsdatfiles::MachineParameterFile(mode, record, g_state.MachineParameter);
}

bool StockSolutionFile(int16_t& mode, int16_t& record, float& age) {
  const std::string path = StockSolutionPath();
  RecordFile f(path, records::StockSolutionRecord::kLength);
  if (mode == 3) return f.Delete();
  const records::StockSolutionRecord blank;
  long before = 0;
  if (!Extend(f, 480, blank.data(), before)) return false;
  if (mode == 0) {
    record = Clip16(before < 480 ? 480 : before);
    return true;
  }
  if (!ReadOrWrite(f, mode, record, g_state.StockSolution, blank.data())) return false;
  if (mode == 1) StockSolutionAgeHours(age);
  return true;
}

void StockSolutionAgeHours(float& age) {
  // Whole hours on the real calendar, so that a solution prepared before 29 February ages by
  // the day it really lived.
  age = g_state.StockSolution.AgeHours(text::Now());
}

bool PrintLayoutFile(int16_t& mode, int16_t& record, std::string& name) {
  return plsdatfiles::PrintLayoutFile(mode, record, name, g_state.PrintLayout);
}

bool PositionCoordinateFile(int16_t& mode, int16_t& record) {
  if (record < 1) return true;
  RecordFile f(kPositionFile, records::PositionCoordinateRecord::kLength);
  const records::PositionCoordinateRecord fill = g_state.Position;
  long before = 0;
  if (!Extend(f, 320, fill.data(), before)) return false;
  if (mode == 0) {
    record = Clip16(before);
    return true;
  }
  return ReadOrWrite(f, mode, record, g_state.Position, Zeros<20>());
}

bool LastUseStampFile(int16_t& mode, int16_t& record) {
  if (record < 1) return true;
  RecordFile f(kLastUseFile, records::LastUseStampRecord::kLength);
  long before = 0;
  if (!Extend(f, 192, Zeros<6>(), before)) return false;
  if (mode == 0) {
    record = Clip16(before);
    return true;
  }
  return ReadOrWrite(f, mode, record, g_state.LastUse, Zeros<6>());
}

bool BottleMapFile(int16_t& mode, int16_t& record) {
  auto& table = consoletables::T().BottleMapTable;
  RecordFile f(kBottleMapFile, records::BottleMapRecord::kLength);
  if (mode == 0) {
    if (!OpenCreate(kBottleMapFile)) return false;
    long n = CountOf(f);
    if (n < 0) return false;
    record = Clip16(n);
    return true;
  }
  records::BottleMapRecord r;
  if (mode == 1) {
    if (!ReadOrWrite(f, 1, record, r, Zeros<240>())) return false;
    for (int p = 1; p <= records::BottleMapRecord::kPositions; ++p) {
      int16_t b = r.Bottle(p);
      table[static_cast<size_t>(p)] = (b < 1 || b > 1536) ? static_cast<int16_t>(p) : b;
    }
    return true;
  }
  if (mode == 2) {
    for (int p = 1; p <= records::BottleMapRecord::kPositions; ++p) r.SetBottle(p, table[static_cast<size_t>(p)]);
    return ReadOrWrite(f, 2, record, r, Zeros<240>());
  }
  return true;
}

bool BottleStockFile(int16_t& mode, int16_t& record) {
  if (record < 1) return true;
  RecordFile f(kBottleStockFile, records::BottleStockRecord::kLength);
  if (mode == 3) return f.Delete();
  // A new table starts with every bottle empty: filling it with copies of the record being
  // written would make all 120 bottles look refilled.
  long before = 0;
  if (!Extend(f, 120, Zeros<40>(), before)) return false;
  if (mode == 0) {
    record = Clip16(before);
    return true;
  }
  return ReadOrWrite(f, mode, record, g_state.BottleStock, Zeros<40>());
}

// --- calibration ------------------------------------------------------------------------------

bool AxisCalibrationFile(int16_t& mode, int16_t& record) {
  RecordFile f(kAxisCalibrationFile, records::AxisCalibrationRecord::kLength);
  const records::AxisCalibrationRecord fill = g_state.AxisCalibration;
  long before = 0;
  if (!Extend(f, 120, fill.data(), before)) return false;
  if (mode == 0) {
    record = Clip16(before < 120 ? 120 : before);
    return true;
  }
  return ReadOrWrite(f, mode, record, g_state.AxisCalibration, Zeros<72>());
}

bool DripCalibrationFile(int16_t& mode, int16_t& record) {
  RecordFile f(kDripCalibrationFile, records::DripCalibrationRecord::kLength);
  const records::DripCalibrationRecord fill = g_state.DripCalibration;
  long before = 0;
  if (!Extend(f, 5, fill.data(), before)) return false;
  if (mode == 0) {
    record = Clip16(before < 5 ? 5 : before);
    return true;
  }
  return ReadOrWrite(f, mode, record, g_state.DripCalibration, Zeros<1320>());
}

void CompensateAxisTarget(int16_t& axis, int16_t& distance, int16_t& direction) {
  if (axis < 1 || axis > 10) {
    direction = -999;
    return;
  }
  int16_t mode = 1, record = axis;
  if (!AxisCalibrationFile(mode, record)) {
    direction = -888;  // no table to correct with: the move goes uncorrected
    return;
  }
  const records::AxisCalibrationRecord& cal = g_state.AxisCalibration;
  const bool positive = direction > 0;
  for (int j = 1; j <= records::AxisCalibrationRecord::kPoints; ++j) {
    if (cal.Correction(j, positive) > 25000) {
      int16_t fatal = 0;
      std::string text;
      UUPPA::ShowMessageByCode(23, 0, fatal, text);
      direction = -888;
      return;
    }
  }
  int j = 13;
  for (int i = 1; i <= 12; ++i) {
    if (distance > cal.Distance(i)) {
      j = i;
      break;
    }
  }
  double o = 0;
  if (j == 1) {
    o = cal.Correction(1, positive);
  } else if (j <= 11) {
    double span = static_cast<double>(cal.Distance(j - 1)) - cal.Distance(j);
    double r = span != 0 ? (distance - cal.Distance(j)) / span : 0.0;
    double cj = cal.Correction(j, positive), cprev = cal.Correction(j - 1, positive);
    o = text::Round(cj + (cprev - cj) * r);
  } else if (j == 12) {
    o = cal.Correction(12, positive);
  } else {
    o = text::Round(distance / 2.0);
  }
  direction = text::CInt(distance - o);
}

// --- dye master and stock bottles -------------------------------------------------------------

bool DyeMasterFile(int16_t& mode, int16_t& record, std::string& code, float& concentration) {
  State& s = g_state;
  const std::string path = DyeMasterPath();
  RecordFile f(path, records::DyeMasterRecord::kLength);
  if (mode == 0) {
    long n = CountOf(f);
    if (n < 0) return false;
    record = Clip16(n);
    return true;
  }
  if (mode == 1) return ReadOrWrite(f, 1, record, s.DyeMaster, Zeros<256>());
  if (mode != 6 && mode != 8) return true;

  // One read of the whole master; records past its end read as blank.
  std::string all;
  if (files::Exists(path) && !files::ReadAll(path, all)) return false;
  auto load = [&](int r) {
    records::DyeMasterRecord m;
    size_t off = static_cast<size_t>(r - 1) * m.kLength;
    if (off + m.kLength <= all.size()) std::copy_n(all.data() + off, m.kLength, m.bytes.begin());
    s.DyeMaster = m;
    return m;
  };
  if (mode == 6) {
    const std::string want = text::UCase(text::RTrim(code));
    const bool down = s.DyeSearchBalance == 2;
    int found = 0;
    for (int i = 0; i < (down ? 264 : 200); ++i) {
      int r = down ? 264 - i : 1 + i;
      records::DyeMasterRecord m = load(r);
      if (text::UCase(text::RTrim(m.Code())) == want) {
        found = r;
        break;
      }
    }
    record = static_cast<int16_t>(found);
    return true;
  }
  // mode 8: find by bottle
  const int16_t bottle = record;
  int found = 0;
  for (int r = 1; r <= 264 && found == 0; ++r) {
    records::DyeMasterRecord m = load(r);
    for (int slot = 1; slot <= 4; ++slot) {
      if (m.Concentration(slot) > 0 && m.Bottle(slot) > 0 && m.Bottle(slot) == bottle) {
        found = r;
        concentration = m.Concentration(slot);
        code = text::Trim(m.Code());
        break;
      }
    }
  }
  record = static_cast<int16_t>(found);
  return true;
}

void StockAmount(int16_t& auxiliary, float& base, float& concentration, float& amount, float& dyeAmount,
                 float& solution) {
  plsdatfiles::StockAmount(auxiliary, base, concentration, amount, dyeAmount, solution);
}

void ChooseStockBottle(std::string& code, float& amount, float& goodsWeight, float& totalBath, std::string& kind,
                       std::string& unit, std::string& unitText, int16_t& bottle, float& concentration,
                       float& solution) {
  consoletables::Tables& t = consoletables::T();
  if (!(t.MinimumStockAmount >= 1 && t.MinimumStockAmount <= 10)) t.MinimumStockAmount = 3;

  int16_t mode = 6, record = 0;
  std::string key = text::PadRight(text::Trim(code), 12);
  float unused = 0;
  DyeMasterFile(mode, record, key, unused);
  const records::DyeMasterRecord m = g_state.DyeMaster;

  const bool dye = m.Kind() == "D";
  float factor = dye ? t.DyeAmountFactor : t.AuxiliaryAmountFactor;
  if (factor < 0.5f || factor > 2.0f) factor = 1;

  const int16_t preferred = bottle;
  bottle = 0;
  kind.clear();
  unit.clear();
  unitText.clear();
  concentration = 0;
  solution = 0;
  if (record <= 0) return;

  int16_t auxiliary = m.Kind() == "A" ? 1 : 0;
  float base = auxiliary ? totalBath : goodsWeight;
  kind = m.Kind();
  unitText = text::Trim(m.Unit());
  float divisor = 1;
  if (unitText == "%") {
    unit = unitText;
  } else {
    unit = "g/l";
    divisor = 10;
  }
  auto solutionOf = [&](int slot) {
    float c = m.Concentration(slot), d = 0, sol = 0;
    StockAmount(auxiliary, base, c, amount, d, sol);
    return sol / divisor * factor;
  };
  int chosen = 0;
  if (preferred >= 1 && preferred <= 4 && m.Concentration(preferred) > 0) {
    bottle = m.Bottle(preferred);
    solution = solutionOf(preferred);
    chosen = preferred;
  }
  if (bottle == 0) {
    for (int slot = 1; slot <= 4; ++slot) {
      if (!(m.Concentration(slot) > 0)) continue;
      bottle = m.Bottle(slot);
      solution = solutionOf(slot);
      chosen = slot;
      if (solution >= t.MinimumStockAmount) break;
    }
  }
  concentration = chosen > 0 ? m.Concentration(chosen) : 0;
}

}  // namespace plsdat
