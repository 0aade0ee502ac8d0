// adppd: job dispatch. Turns the recipe in CurrentJob into a job and writes it into the queue
// file of the station whose share box 38 names, appended or at the fixed record of its cup
// position, and counts the occupied positions of a group in that queue. Each target is
// written as its own program reads it: the stock-solution machines keep fixed slots, the
// weighing station appends; a station that reads no queue of the hub is refused in words.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "hub/adppd.h"
#include "hub/adppd_services.h"
#include "hub/adppd_util.h"
#include "hub/adppdat.h"
#include "platform/files/files.h"
#include "platform/launch/launch.h"
#include "platform/text/text.h"

using namespace adppd_util;

namespace {

constexpr const char* kLocalQueue = "c:\\ROROZA\\AD000.DAT";
constexpr const char* kReturnPath = "c:\\veskexe\\dat\\ad001.dat";

// The lines of a job are told from the record's bytes when a field is plain ASCII (a code
// of letters and digits, an amount of digits), which converts to text unchanged; a field with
// other bytes is converted and read as text.
bool HasCode(const uint8_t* rec, int k) {
  static constexpr char kBlanks[records::JobRecord::kComponentW + 1] = "                    ";
  const size_t pos = records::JobRecord::kComponents + 20 * static_cast<size_t>(k - 1);
  const uint8_t* p = rec + pos - 1;
  if (std::memcmp(p, kBlanks, records::JobRecord::kComponentW) == 0) return false;
  // Plain ASCII that is not all blanks holds a code.
  return text::SingleBytes(p, records::JobRecord::kComponentW) ||
         !text::Trim(text::GetField(rec, pos, records::JobRecord::kComponentW)).empty();
}

// The amount's value (a Single) above 0: its sign read from the record's bytes when they are
// ASCII.
bool PositiveAmount(const uint8_t* rec, int k) {
  const size_t pos = records::JobRecord::kAmounts + 10 * static_cast<size_t>(k - 1);
  const uint8_t* p = rec + pos - 1;
  const size_t n = records::JobRecord::kAmountW;
  if (!text::SingleBytes(p, n)) return Val(text::GetField(rec, pos, n)) > 0;
  return text::ValSign(std::string_view(reinterpret_cast<const char*>(p), n), true) > 0;
}

// The lines of a record are told from its bytes (a job record's, or one of a range read).
bool LineToSend(const uint8_t* rec, int k) { return HasCode(rec, k) && PositiveAmount(rec, k); }

// Whether any line is to be sent (the count above 0), stopping at the first.
bool AnyLine(const uint8_t* rec) {
  for (int k = 1; k <= 15; ++k)
    if (LineToSend(rec, k)) return true;
  return false;
}

int CountLines(const records::JobRecord& job) {
  int n = 0;
  for (int k = 1; k <= 15; ++k)
    if (LineToSend(job.data(), k)) ++n;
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

// "1, 2, 5" of the rows (0-based) in the list, as the screen numbers them.
std::string RowList(const std::vector<int>& rows) {
  std::string t;
  for (int r : rows) t += (t.empty() ? "" : ", ") + std::to_string(r + 1);
  return t;
}

// Share box empty or "C:": the queue of the PC the hub runs on.
bool IsLocalShare(const std::string& share) {
  const std::string t = text::Trim(share);
  return t.empty() || text::UCase(t) == "C:";
}

// Both labels red: nothing of this call was sent.
void ShowNothingSent(adppd& f) {
  f.Label12[6].SetCaption("0");
  f.Label12[7].SetCaption("0");
  f.Label12[6].SetBackColor(12);
  f.Label12[7].SetBackColor(12);
}

// A cup position as the recipe screen names it: page letter, group digit, row ("A1-1").
std::string SlotName(int32_t record) {
  const int32_t r = record - 1;
  return std::string(1, static_cast<char>('A' + r / 192)) + std::to_string(r % 192 / 24 + 1) + "-" + std::to_string(r % 24 + 1);
}

// A fixed record of a station queue may be written when it is empty or its job is dosed (every
// line to send has an actual amount above 0); over a job still waiting there the operator is
// asked, naming the position and the job. The record is read from the file's bytes, so that
// CurrentJob keeps the job about to be sent. A queue that cannot be read is left to the write,
// which reports its own failure.
bool MayWriteSlot(const std::string& queue, const std::string& share, int32_t record) {
  thread_local files::LargeBuffer one;
  int16_t count = 0;
  if (!adppdat::JobFileRange(queue, record, 1, one, count) || one.size() < records::JobRecord::kLength) return true;
  const auto* rec = reinterpret_cast<const uint8_t*>(one.data());
  bool waiting = false;
  for (int k = 1; k <= 15 && !waiting; ++k) {
    if (!LineToSend(rec, k)) continue;
    const size_t pos = records::JobRecord::kActuals + 10 * static_cast<size_t>(k - 1);
    waiting = !(Val(text::GetField(rec, pos, records::JobRecord::kActualW)) > 0);
  }
  if (!waiting) return true;
  const std::string job = text::Trim(text::GetField(rec, records::JobRecord::kCode, records::JobRecord::kCodeW));
  const std::string where = (IsLocalShare(share) ? std::string("this PC's queue") : "\\\\" + text::Trim(share)) + ", position " +
                            SlotName(record) + " (record " + std::to_string(record) + ")";
  // The stock-solution machines put a queue job into a job slot of a station: the question
  // says what Yes does to a job taken there (the machine drops it from the slot, in words).
  const std::string station = adppd::TargetStation(share);
  const std::string slot = station == "kelvb" || station == "kelv"
                               ? " If " + station + " has taken " + (job.empty() ? std::string("it") : job) +
                                     " into a job slot, Yes drops it from that slot (" + station +
                                     " says so) and the new job is not dosed there until it is put into a slot."
                               : std::string();
  return forms::MsgBox(where + " holds job " + (job.empty() ? std::string("(no code)") : job) +
                           ", not yet dosed. Replace it? No keeps it and sends nothing there." + slot + " (該位置的工作 " + job +
                           " 尚未計量，是否取代？)",
                       forms::vbYesNo | forms::vbQuestion | forms::vbDefaultButton2) == forms::vbYes;
}

// The turntable check of a job for a stock-solution machine; empty for any other target.
std::string StockMachineRefusal(const std::string& share, const records::JobRecord& job) {
  const std::string station = adppd::TargetStation(share);
  return station == "kelvb" || station == "kelv" ? adppd::TurntableRefusal(share, job) : std::string();
}

}  // namespace

// The station a target stands for: the program whose PC box 38 names (\\KELVB\C is kelvb's PC),
// or, for the hub's own PC, the station whose root the hub runs on; "" for the lab or a PC
// that is no station of the line.
std::string adppd::TargetStation(const std::string& shareIn) {
  if (IsLocalShare(shareIn)) return launch::StationOfRoot(files::Root());
  const std::string share = text::Trim(shareIn);
  const std::string pc = share.substr(0, share.find_first_of("\\/"));
  if (!launch::IsStationProgram(pc)) return {};
  std::string lower = pc;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

adppd::QueueRoad adppd::TargetRoad(const std::string& share, std::string& why) const {
  why.clear();
  const std::string station = TargetStation(share);
  if (station.empty()) return FixedSlotMode != 0 ? QueueRoad::FixedSlots : QueueRoad::Append;
  // The stock-solution machines keep their queue at 4608 records, one per cup position.
  if (station == "kelvb" || station == "kelv") return QueueRoad::FixedSlots;
  // The weighing station lists its queue as it grows.
  if (station == "gantl") return QueueRoad::Append;
  const bool here = IsLocalShare(share) && launch::StationOfRoot(files::Root()) == station;
  if (station == "dorl") {
    why = here ? "On the robot's PC the robot drips the recipes saved in this hub's store: save the recipe "
                 "(存檔) and choose its tray on the robot. Nothing was sent. (機械手直接讀取本機配方庫，無需計量)"
               : "\\\\" + text::UCase(station) + "\\C: the robot reads no job queue; it drips the recipes saved by "
                 "the hub on its own PC. Enter and save the recipe in the hub on the robot's PC. Nothing was sent. "
                 "(機械手不讀取計量佇列，請在機械手電腦上輸入配方)";
    return QueueRoad::Refused;
  }
  why = (here ? std::string("This PC") : "\\\\" + text::UCase(station) + "\\C") + " (" + station +
        ") reads no job queue of the hub. Nothing was sent. (此站不讀取計量佇列，工作未送出)";
  return QueueRoad::Refused;
}

namespace {

// The fixed record of a cup position in a fixed-slot queue of 24 pages x 8 groups x 24 rows.
constexpr int32_t kFixedSlots = 4608;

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
  // The controls the call uses, looked up once (their elements are never unloaded).
  forms::CommandButton &meter2 = Command1[2], &meter15 = Command1[15];
  forms::TextBox &shareBox = Text1[38], &returnBox = Text1[39];
  meter2.SetEnabled(false);
  meter15.SetEnabled(false);
  std::string share = text::Trim(shareBox.Text());
  if (share.empty() || share == "c:" || share == "C:") shareBox.SetText("C:");
  const std::string queue = QueuePath(share);
  std::string ret = text::Trim(returnBox.Text());
  if (ret.substr(0, 2) != "\\\\") ret = kReturnPath;
  returnBox.SetText(ret);
  auto prepareJob = [&] {
    job.SetReturnRecord(text::Format(text::Val(Label1[21].Caption()), "0000000000"));
    job.SetPath(ret);
  };
  auto enableMeters = [&] {
    meter2.SetEnabled(true);
    meter15.SetEnabled(true);
  };

  std::string refusal;
  const QueueRoad road = queue.empty() ? QueueRoad::Append : TargetRoad(share, refusal);
  // Nothing of this call goes out: both labels red, the meters back, the reason in words.
  auto refuse = [&](const std::string& why, int16_t code) {
    ShowNothingSent(*this);
    enableMeters();
    forms::MsgBox(why, forms::vbOKOnly | forms::vbExclamation);
    result = code;
  };

  if (mode == 1) {
    prepareJob();
    for (int k = 1; k <= 15; ++k) job.SetActualAmount(k, "0000000000");
    result = 0;
    if (CountLines(job) > 0) {
      int16_t record = 0;
      if (road == QueueRoad::Refused) return refuse(refusal, adppdat::kFail);
      if (road == QueueRoad::FixedSlots) {
        // A fixed-slot queue takes the job at the cup position of the recipe's row.
        const int32_t stored = static_cast<int32_t>(text::Val(Label1[21].Caption()));
        const int32_t slot = stored >= 1 ? (stored - 1) / 9 + 1 : 0;
        if (slot < 1 || slot > kFixedSlots)
          return refuse("\\\\" + share + ": this station keeps one queue record per cup position; save the recipe "
                        "in a row first, its row is its position. Nothing was sent. (請先儲存配方，工作未送出)",
                        adppdat::kFail);
        record = static_cast<int16_t>(slot);
        if (const std::string why = StockMachineRefusal(share, job); !why.empty()) return refuse(why, adppdat::kFail);
        if (!MayWriteSlot(queue, share, record)) {
          ShowNothingSent(*this);
          enableMeters();
          result = adppdat::kFail;
          return;
        }
      }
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
    // The group's 24 rows are 24 records in a row: read in one opening of the queue, into a
    // buffer of the thread's that every count uses again.
    thread_local files::LargeBuffer rows;
    if (!queue.empty() && road != QueueRoad::Refused && adppdat::JobFileRange(queue, RowNumber(CurrentPage, CurrentGroup, 0), 24, rows, count)) {
      constexpr size_t kLen = records::JobRecord::kLength;
      const auto* bytes = reinterpret_cast<const uint8_t*>(rows.data());
      const size_t n = rows.size() / kLen;
      // Each row is told from the bytes read; the job buffer is left with the last one, as
      // reading the rows one by one through it leaves it.
      for (size_t i = 0; i < n; ++i)
        if (AnyLine(bytes + i * kLen)) ++number;
      if (n > 0) std::copy_n(bytes + (n - 1) * kLen, kLen, job.bytes.begin());
    }
    enableMeters();
    result = number;
    return;
  }

  // The metering run over the 24 rows of the current group or of the position set. Every row
  // gets its own four attempts; a row that still fails stays red and the run goes on.
  if (road == QueueRoad::Refused) return refuse(refusal, 0);
  print01(2);
  int16_t ok = 0, failedRows = 0;
  std::vector<int> heldRows, refusedRows, keptRows, turntableRows;
  std::string turntableWhy;
  for (int row = 0; row <= 23; ++row) {
    RecipeHasLines = 0;
    if (MeterButton == 2) {
      Label4_Click(row);
      if (text::Trim(Label7[row].Caption()) != "0") {
        if (RecipeHasLines == 1) heldRows.push_back(row);
        RecipeHasLines = 0;
      }
    } else {
      Label27_Click(row);
    }
    if (RecipeHasLines != 1) continue;
    // The check of the single send: a row it would refuse (an unknown dye code, too little
    // stock, a bath above the cup, no job code) is not metered either.
    if (!SendCheckPasses()) {
      refusedRows.push_back(row);
      continue;
    }
    prepareJob();
    bool hadActual = false;
    for (int k = 1; k <= 15; ++k) {
      if (Val(job.ActualAmount(k)) != 0) hadActual = true;
      job.SetActualAmount(k, "0000000000");
    }
    if (CountLines(job) == 0) continue;
    job.SetDispatchVersion(text::Format(LoadVersion, "0"));
    const int32_t slot = road == QueueRoad::FixedSlots
                             ? (MeterButton == 2 ? RowNumber(CurrentPage, CurrentGroup, row) : SecondMeterTarget + 1 + row)
                             : 0;
    if (slot > 0) {
      if (const std::string why = StockMachineRefusal(share, job); !why.empty()) {
        turntableRows.push_back(row);
        if (turntableWhy.empty()) turntableWhy = why;
        continue;
      }
    }
    if (slot > 0 && !MayWriteSlot(queue, share, slot)) {
      keptRows.push_back(row);
      continue;
    }
    bool sent = false;
    for (int attempts = 1; attempts <= 4 && !sent; ++attempts) {
      int16_t record = static_cast<int16_t>(slot);
      int16_t r = WriteJob(queue, record);
      sent = r != adppdat::kFail;
      if (sent) ++ok;
      const int shownFailed = failedRows + static_cast<int>(keptRows.size()) + (sent ? 0 : 1);
      Label12[7].SetCaption(text::Format(ok, "##0"));
      if (road == QueueRoad::Append) Label12[6].SetCaption(text::Format(record, "##0"));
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
  // Rows kept unsent count with the failed ones: the labels never show "ok" over a row that
  // did not go.
  if (!keptRows.empty() || !turntableRows.empty()) {
    Label12[7].SetCaption(text::Format(ok, "##0"));
    Label12[6].SetCaption(
        text::Format(failedRows + static_cast<int>(keptRows.size() + turntableRows.size()), "#0"));
    Label12[6].SetBackColor(12);
    Label12[7].SetBackColor(12);
  }
  int16_t m0 = 0, n0 = 0;
  GETAD24X(m0, n0);
  D63999();
  enableMeters();
  forms::DoEvents();
  if (failedRows > 0) TellSendFailed(queue.empty());
  const std::string group = CurrentPageLetter + std::to_string(CurrentGroup + 1);
  if (!refusedRows.empty())
    forms::MsgBox("Rows " + RowList(refusedRows) + " of group " + group +
                      " were not metered: their recipes do not pass the check of the single send (a dye code "
                      "not in the dye master, too little stock, a bath above the cup or no job code; the red "
                      "cells show which). (配方未通過檢查，未計量)",
                  forms::vbOKOnly | forms::vbExclamation);
  if (!turntableRows.empty())
    forms::MsgBox("Rows " + RowList(turntableRows) + " of group " + group +
                      " were not sent: the machine cannot take their jobs (the first: " + turntableWhy + ")",
                  forms::vbOKOnly | forms::vbExclamation);
  if (!keptRows.empty())
    forms::MsgBox("Rows " + RowList(keptRows) + " of group " + group +
                      " were not sent: their positions hold jobs not yet dosed, which were kept. (未計量的工作保留，這些列未送出)",
                  forms::vbOKOnly | forms::vbExclamation);
  if (!heldRows.empty())
    forms::MsgBox("Rows " + RowList(heldRows) + " of group " + group +
                      " are held and were not metered. Choosing a group holds all its rows: release a row "
                      "with its hold mark (the 1 beside it turns 0), or all of them with the hold-all mark, "
                      "and meter again. (保留的列未計量，請解除保留後再計量)",
                  forms::vbOKOnly | forms::vbInformation);
  result = 0;
}

bool adppd::SendCheckPasses() const {
  return !text::Trim(Text1[1].Text()).empty() && hollck::G().DispenseBlocked != -9999 && SaveBlockLevel == 0;
}
