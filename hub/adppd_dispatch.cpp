// adppd: job dispatch. Turns the recipe in CurrentJob into a job and writes it into the queue
// file of the station whose share box 38 names, appended or at the fixed record of its cup
// position, and counts the occupied positions of a group in that queue.
#include <algorithm>

#include "hub/adppd.h"
#include "hub/adppd_services.h"
#include "hub/adppd_util.h"
#include "hub/adppdat.h"
#include "platform/text/text.h"

using namespace adppd_util;

namespace {

constexpr const char* kLocalQueue = "c:\\ROROZA\\AD000.DAT";
constexpr const char* kReturnPath = "c:\\veskexe\\dat\\ad001.dat";

bool LineToSend(const records::JobRecord& job, int k) {
  return !text::Trim(job.ComponentCode(k)).empty() && Val(job.Amount(k)) > 0;
}

int CountLines(const records::JobRecord& job) {
  int n = 0;
  for (int k = 1; k <= 15; ++k)
    if (LineToSend(job, k)) ++n;
  return n;
}

// Writes CurrentJob into the queue; -9999 when the queue path was refused or the write failed.
int16_t WriteJob(const std::string& path, int16_t& record) {
  if (path.empty()) return adppdat::kFail;
  int16_t mode = 2, result = 0;
  adppdat::JobFileAtPath(mode, record, path, result);
  return result;
}

// A job that did not reach the queue, in words besides the red status label: the share box
// names no usable share, or the queue file could not be written.
void TellSendFailed(bool shareRefused) {
  forms::MsgBox(shareRefused ? CatalogueText(kShareRefusedText, "share refused: no drive letter or \"..\"")
                             : CatalogueText(kMeterFailedText, "metering failed"),
                forms::vbOKOnly | forms::vbExclamation);
}

}  // namespace

// A share name is a computer and share ("PC\share", possibly with folders below it). A name that
// would lead the path elsewhere (a drive letter, a leading backslash, a ".." step) is refused.
std::string adppd::QueuePath(const std::string& shareIn) {
  std::string share = text::Trim(shareIn);
  if (share.empty() || share == "c:" || share == "C:") return kLocalQueue;
  if (share[0] == '\\' || share[0] == '/' || share.find(':') != std::string::npos) return "";
  size_t start = 0;
  while (start <= share.size()) {
    size_t end = share.find_first_of("\\/", start);
    if (end == std::string::npos) end = share.size();
    std::string part = text::Trim(share.substr(start, end - start));
    if (part == "..") return "";
    start = end + 1;
  }
  return "\\\\" + share + "\\ROROZA\\" + "AD000.DAT";
}

void adppd::pvesk(int16_t mode, int16_t& result) {
  records::JobRecord& job = adppdat::G().CurrentJob;
  Command1[2].SetEnabled(false);
  Command1[15].SetEnabled(false);
  std::string share = text::Trim(Text1[38].Text());
  if (share.empty() || share == "c:" || share == "C:") Text1[38].SetText("C:");
  const std::string queue = QueuePath(share);
  std::string ret = text::Trim(Text1[39].Text());
  if (ret.substr(0, 2) != "\\\\") ret = kReturnPath;
  Text1[39].SetText(ret);
  auto prepareJob = [&] {
    job.SetReturnRecord(text::Format(text::Val(Label1[21].Caption()), "0000000000"));
    job.SetPath(ret);
  };
  auto enableMeters = [&] {
    Command1[2].SetEnabled(true);
    Command1[15].SetEnabled(true);
  };

  if (mode == 1) {
    prepareJob();
    for (int k = 1; k <= 15; ++k) job.SetActualAmount(k, "0000000000");
    result = 0;
    if (CountLines(job) > 0) {
      int16_t record = 0;
      result = WriteJob(queue, record);
      Label12[7].SetCaption(text::Format(record, "##0"));
      Label12[7].SetBackColor(result == adppdat::kFail ? 12 : 9);
      if (result == adppdat::kFail) TellSendFailed(queue.empty());
    }
    enableMeters();
    return;
  }

  if (mode == -98 || mode == -97) {
    int16_t number = 0, count = 0;
    // The group's 24 rows are 24 records in a row: read in one opening of the queue, each
    // through the job buffer as a read of its own would leave it.
    std::string rows;
    if (!queue.empty() && adppdat::JobFileRange(queue, RowNumber(CurrentPage, CurrentGroup, 0), 24, rows, count)) {
      constexpr size_t kLen = records::JobRecord::kLength;
      for (size_t at = 0; at + kLen <= rows.size(); at += kLen) {
        std::copy_n(rows.data() + at, kLen, job.bytes.begin());
        if (CountLines(job) > 0) ++number;
      }
    }
    enableMeters();
    result = number;
    return;
  }

  // The metering run over the 24 rows of the current group or of the position set. Every row
  // gets its own four attempts; a row that still fails stays red and the run goes on.
  print01(2);
  int16_t ok = 0, failedRows = 0;
  for (int row = 0; row <= 23; ++row) {
    RecipeHasLines = 0;
    if (MeterButton == 2) {
      Label4_Click(row);
      if (text::Trim(Label7[row].Caption()) != "0") RecipeHasLines = 0;
    } else {
      Label27_Click(row);
    }
    if (RecipeHasLines != 1) continue;
    prepareJob();
    bool hadActual = false;
    for (int k = 1; k <= 15; ++k) {
      if (Val(job.ActualAmount(k)) != 0) hadActual = true;
      job.SetActualAmount(k, "0000000000");
    }
    if (CountLines(job) == 0) continue;
    job.SetDispatchVersion(text::Format(LoadVersion, "0"));
    bool sent = false;
    for (int attempts = 1; attempts <= 4 && !sent; ++attempts) {
      int16_t record = 0;
      if (FixedSlotMode != 0)
        record = static_cast<int16_t>(MeterButton == 2 ? RowNumber(CurrentPage, CurrentGroup, row) : SecondMeterTarget + 1 + row);
      int16_t r = WriteJob(queue, record);
      sent = r != adppdat::kFail;
      if (sent) ++ok;
      const int shownFailed = failedRows + (sent ? 0 : 1);
      Label12[7].SetCaption(text::Format(ok, "##0"));
      if (FixedSlotMode == 0) Label12[6].SetCaption(text::Format(record, "##0"));
      else Label12[6].SetCaption(shownFailed == 0 ? "ok" : text::Format(shownFailed, "#0"));
      const int colour = shownFailed > 0 ? 12 : 9;
      Label12[6].SetBackColor(colour);
      Label12[7].SetBackColor(colour);
    }
    if (!sent) {
      ++failedRows;
      continue;
    }
    if (hadActual) {
      int32_t rec = static_cast<int32_t>(text::Val(Label1[21].Caption()));
      adppdat::LocalJobFile(2, rec, 1);
    }
  }
  int16_t m0 = 0, n0 = 0;
  GETAD24X(m0, n0);
  D63999();
  enableMeters();
  forms::DoEvents();
  if (failedRows > 0) TellSendFailed(queue.empty());
  result = 0;
}
