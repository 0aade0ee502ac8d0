#include "hub/hubhistory.h"

#include "common/records/history.h"
#include "hub/adppd.h"
#include "hub/adppdat.h"
#include "platform/files/files.h"

namespace hubhistory {

std::string HistoryPath(int year, int month) {
  return "c:\\QZ07EXE\\DATM\\A" + text::Format(year % 100, "00") + text::Format(month, "00") + ".dat";
}

long ScanMonthBackwards(const std::string& winPath,
                        const std::function<bool(long record, const uint8_t* bytes)>& visit) {
  constexpr size_t len = records::DispenseHistoryRecord::kLength;
  files::RecordHandle f = files::RecordFile(winPath, len).Use();
  if (!f.ok()) return files::Exists(winPath) ? -1 : 0;
  long n = f.Count();
  if (n <= 0) return n;
  std::string all;
  if (!f.ReadRange(1, n, all)) return -1;
  n = static_cast<long>(all.size() / len);
  const auto* base = reinterpret_cast<const uint8_t*>(all.data());
  for (long r = n; r >= 1; --r)
    if (!visit(r, base + static_cast<size_t>(r - 1) * len)) break;
  return n;
}

int32_t FindInHistory(const std::string& code, const text::DateTime& today) {
  int year = today.year, month = today.month;
  int misses = 0;
  long readSoFar = 0;
  // The code is compared in the file's own bytes: no field is converted until the match.
  const std::string key = text::ToCp950(code);
  if (text::FromCp950(key) != code) return 0;  // a code the files cannot hold matches nothing
  using H = records::DispenseHistoryRecord;
  for (int m = 0; m < kMonthsBack; ++m) {
    int32_t found = 0;
    long n = ScanMonthBackwards(HistoryPath(year, month), [&](long r, const uint8_t* b) {
      if (++readSoFar > 50 && readSoFar % 256 == 0) forms::DoEvents();
      std::string_view field(reinterpret_cast<const char*>(b) + H::kCode - 1, H::kCodeW);
      size_t first = field.find_first_not_of(' '), last = field.find_last_not_of(' ');
      std::string_view t = first == std::string_view::npos ? std::string_view() : field.substr(first, last - first + 1);
      if (t != key) return true;
      H h;
      std::copy_n(b, H::kLength, h.bytes.begin());
      records::JobRecord& job = adppdat::G().CurrentJob;
      job.SetJobCode(h.JobCode());
      job.SetMaterial(h.Material());
      for (int line = 1; line <= 15; ++line) {
        job.SetComponentCode(line, h.ComponentCode(line));
        job.SetAmount(line, h.Amount(line));
      }
      found = static_cast<int32_t>(r);
      return false;
    });
    if (found > 0) return found;
    if (n <= 0 && ++misses > kMissesAllowed) return 0;
    if (--month < 1) {
      month = 12;
      --year;
    }
  }
  return 0;
}

int32_t j8889x2(adppd& f, const std::string& code) {
  int32_t record = FindInHistory(code, text::Now());
  if (record > 0) f.PRINTS1();
  return record;
}

void D63999(adppd& f) {
  // A query that counts nothing shows 0 in both labels, neither marked; a count sets the
  // labels once, to what it counted (a label that shows it already is not set again). The
  // controls are looked up once (their elements are never unloaded).
  forms::Label &firstCount = f.Label20[6], &secondCount = f.Label20[7];
  forms::TextBox &pageBox = f.Text1[42], &groupBox = f.Text1[43];
  auto showNone = [&] {
    for (forms::Label* l : {&firstCount, &secondCount}) {
      l->SetCaption("0");
      l->SetBackColor(8);
    }
  };
  std::string letter = text::UCase(text::Trim(pageBox.Text()));
  std::string row = text::Trim(groupBox.Text());
  if (letter.empty() || row.empty()) return showNone();
  int group = static_cast<unsigned char>(letter[0]) - 65;
  if (group > 23 || group < 0) {
    showNone();
    pageBox.SetText("");
    return;
  }
  if (row[0] < '1' || row[0] > '8') {
    showNone();
    groupBox.SetText("");
    return;
  }
  int r = static_cast<int>(text::Val(row)) - 1;
  if (r >= 8 || r < 0) {
    showNone();
    groupBox.SetText("");
    return;
  }
  int16_t keepPage = f.CurrentPage, keepGroup = f.CurrentGroup;
  std::string keepLetter = f.CurrentPageLetter;
  f.CurrentPage = static_cast<int16_t>(group);
  f.CurrentGroup = static_cast<int16_t>(r);
  f.CurrentPageLetter = std::string(1, static_cast<char>('A' + group));
  int16_t first = 0;
  // The count reads the queue's jobs through the job buffer: the recipe being worked on
  // is kept aside meanwhile.
  const records::JobRecord working = adppdat::G().CurrentJob;
  f.pvesk(-98, first);
  adppdat::G().CurrentJob = working;
  // Both requests count the same 24 rows of the same queue file: the second count is the
  // first one, not a second opening and reading of the same records a moment later.
  const std::string shown = text::Format(first, "###0");
  firstCount.SetCaption(shown);
  secondCount.SetCaption(shown);
  // The click marks the label of the queue chosen and unmarks the other.
  int indicator = first > 0 ? 7 : 6;
  f.Label20_Click(indicator);
  f.CurrentPage = keepPage;
  f.CurrentGroup = keepGroup;
  f.CurrentPageLetter = keepLetter;
}

}  // namespace hubhistory
