/*
 * Builds sample recipes and hands them over in two steps: the record pair first, then the request
 * naming its record numbers, so the records are in place when the request appears. DropOne runs
 * this chain and looks for a queue before writing, so the pair stays untouched when all are taken.
 * A queue counts as taken for as long as its file exists.
 */
#include "tools/ticketdrop/ticketdrop.h"

#include "common/records/history.h"
#include "common/records/printticket.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace ticketdrop {
namespace {

struct Sample {
  const char* code;
  double amount;
  const char* unit;
  const char* kind;
};
const Sample kSamples[] = {{"LR-101", 0.85, "%", "D"},  {"LY-102", 0.42, "%", "D"},  {"LB-103", 0.12, "%", "D"},
                           {"AS-201", 40, "g/l", "A"}, {"AC-202", 15, "g/l", "A"}, {"AL-203", 1.5, "g/l", "A"}};

std::string QueuePath(int queue) { return "c:\\wexlys\\no" + text::Format(queue, "00") + ".DAT"; }

}  // namespace

std::vector<int32_t> WritePair(const std::string& name, int tickets, int seed) {
  const std::string qz = "C:\\LINE5\\QZ" + name + ".dat", bb = "C:\\LINE5\\BB" + name + ".dat";
  files::MkDir("C:\\LINE5");
  files::RecordFile fq(qz, 640), fb(bb, 60);
  std::vector<int32_t> numbers;
  const text::DateTime now = text::Now();
  for (int t = 0; t < tickets; ++t) {
    records::DispenseHistoryRecord h;
    records::DispenseHistoryAmountsRecord a;
    const int k = seed + t;
    h.SetJobCode("TK" + text::Format(k % 10000, "0000") + "-1");
    h.SetMaterial("COTTON");
    h.SetText20("LAB");
    h.SetLiquorRatio("010");
    h.SetGoodsWeight("10.00");
    h.SetTotalBath("0100.00");
    h.SetText(records::DispenseHistoryRecord::kReserved, 6, "L5-" + text::Format(k % 1000, "000"));
    for (int l = 1; l <= 15; ++l) h.SetAmount(l, "0000.00000");
    // Two to four lines. With k = 4 there are three: LB-103, LR-101 and AC-202. The first amount
    // is 0.12 * 1.4, stored as 0000.16800, while the ordered amount stays 0.12.
    const int lines = 2 + k % 3;
    for (int l = 1; l <= lines; ++l) {
      // Two dyes, then auxiliaries.
      const Sample& s = kSamples[l <= 2 ? (k + l) % 3 : 3 + (k + l) % 3];
      h.SetComponentCode(l, s.code);
      h.SetAmount(l, text::Format(s.amount * (1 + 0.1 * (k % 5)), "0000.00000"));
      h.SetUnit(l, s.unit);
      h.SetKind(l, s.kind);
      a.SetOrderedAmount(l, static_cast<float>(s.amount));
    }
    h.Stamp(now);
    // Both files use the same record number, so one number finds a recipe and its amounts. A
    // failure returns no numbers, though tickets already written stay in the files.
    long n = fq.Count();
    if (n < 0) return {};
    if (!fq.Write(n + 1, h.data()) || !fb.Write(n + 1, a.data())) return {};
    numbers.push_back(static_cast<int32_t>(n + 1));
  }
  return numbers;
}

bool Drop(int queue, const std::string& name, const std::vector<int32_t>& records) {
  records::PrintTicketRecord r;
  r.SetName(name);
  // Slots count from 1 to 15; further records are left out of the request.
  for (size_t i = 0; i < records.size() && i < 15; ++i) r.SetNumber(static_cast<int>(i) + 1, records[i]);
  files::MkDir("c:\\wexlys");
  return files::ReplaceAtomic(QueuePath(queue),
                              std::string_view(reinterpret_cast<const char*>(r.data()), r.kLength));
}

int FreeQueue() {
  for (int q = 1; q <= 10; ++q)
    if (!files::Exists(QueuePath(q))) return q;
  return 0;
}

int DropOne(int seed, int tickets) {
  int q = FreeQueue();
  if (q == 0) return 0;
  const std::string name = "T" + text::Format(seed % 1000, "000");
  std::vector<int32_t> numbers = WritePair(name, tickets, seed);
  if (numbers.empty() || !Drop(q, name, numbers)) return 0;
  return q;
}

}  // namespace ticketdrop
