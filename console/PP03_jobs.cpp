// PP03: the dispensing plan of a balance (loading a tray's jobs, choosing the next line,
// recording a finished tray), the job slots and their classes, and the card printer start.
#include <algorithm>
#include <cmath>

#include "console/PP03.h"
#include "console/UUPPA.h"
#include "console/consolefiles.h"
#include "console/consoletables.h"
#include "console/plsdat.h"
#include "common/cardprint/tres.h"
#include "platform/files/files.h"
#include "platform/launch/launch.h"
#include "platform/text/text.h"

using consoletables::Ax;
using consoletables::DCT;
using consoletables::MS;
using consoletables::T;

namespace {

int Base(int16_t balance) { return balance == 2 ? 50 : 0; }
int CupBase(int16_t balance) { return balance == 2 ? 4 : 0; }
int LineBase(int16_t balance) { return balance == 2 ? 60 : 0; }
int Trays() {
  int n = T().TrayBalanceTable[7];
  return (n >= 1 && n <= 7) ? n : 5;
}

// Queue record `record`; a blank job when it cannot be read (`ok` false then), never the
// buffer of an earlier read.
records::JobRecord ReadJob(int32_t record, bool* ok = nullptr) {
  int16_t mode = 1, sel = 0;
  int32_t rec = record;
  plsdat::JobQueueFile(mode, rec, sel);
  if (ok) *ok = rec != -999;
  if (rec == -999) return records::JobRecord{};
  return plsdat::G().CurrentJob;
}

bool WriteJob(int32_t record, const records::JobRecord& job) {
  plsdat::G().CurrentJob = job;
  int16_t mode = 2, sel = 0;
  int32_t rec = record;
  plsdat::JobQueueFile(mode, rec, sel);
  return rec != -999;
}

std::vector<std::string> SplitAt(const std::string& s, const std::string& by) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t at; (at = s.find(by, from)) != std::string::npos; from = at + by.size()) out.push_back(s.substr(from, at - from));
  if (from < s.size()) out.push_back(s.substr(from));
  return out;
}

int32_t QueueCount(int16_t selector) {
  int16_t mode = 0;
  int32_t rec = 0;
  plsdat::JobQueueFile(mode, rec, selector);
  return rec;
}

// Bottle and grams of stock solution for a component of a job.
void StockFor(const records::JobRecord& job, int line, int16_t& bottle, float& solution, float& concentration) {
  std::string code = text::Trim(job.ComponentCode(line));
  float amount = static_cast<float>(text::Val(job.Amount(line)));
  float goods = static_cast<float>(text::Val(job.GoodsWeight()));
  float bath = static_cast<float>(text::Val(job.TotalBath()));
  std::string kind, unit, unitText;
  bottle = static_cast<int16_t>(text::Val(job.BottleChoice(line)));
  plsdat::ChooseStockBottle(code, amount, goods, bath, kind, unit, unitText, bottle, concentration, solution);
}

}  // namespace

void PP03::RefuseTray(int16_t balance, int16_t tray, const std::string& code) {
  auto& t = T();
  const int C = CupBase(balance);
  for (int k = 1; k <= 4; ++k) {
    t.ActiveJobRecords[C + k - 1] = 0;
    JobWaterTarget[C + k] = 0;
  }
  std::string text = consolefiles::CatalogueText(consolefiles::kUnknownDyeText);
  if (text.empty()) text = "unknown dye:";
  Say(balance, text + " " + code + "  (tray " + std::to_string(tray) + ")");
}

void PP03::ddppa(int16_t mode, int16_t balance, int16_t tray, int16_t& ok) {
  auto& t = T();
  auto& sh = PP03shared::S();
  const int b = Base(balance), C = CupBase(balance), L = LineBase(balance);
  if (mode == 1) {
    const int16_t layout = static_cast<int16_t>(text::Val(Label30[balance - 1].Caption()));
    for (int k = 1; k <= 4; ++k) {
      t.ActiveJobRecords[C + k - 1] = 0;
      JobWaterTarget[C + k] = 0;
      JobWaterMeasured[C + k] = -1;
      WaterGot[C + k] = -1;
      CupUnfinished[C + k - 1] = 0;
      LoadedJobs[C + k - 1] = records::JobRecord{};
      CupRecordedAs[C + k - 1].clear();
    }
    TrayOfBalance[balance - 1] = tray;
    LastLineWeighed[balance - 1] = 0;
    TaredLine[balance - 1] = 0;
    WaterOnCups[balance - 1] = 0;
    for (int l = L + 1; l <= L + 60; ++l) {
      LineBottle[l] = 0;
      LineTarget[l] = 0;
      LineWeighed[l] = 0;
      LineTolerance[l] = 0;
      LineX[l] = -1;
      LineY[l] = -1;
    }
    ok = 0;
    for (int k = 1; k <= 4; ++k) {
      const int32_t r = t.QueueSlotRecords[(tray - 1) * 4 + k - 1];
      if (r <= 0) continue;
      bool read = false;
      const records::JobRecord job = ReadJob(static_cast<int16_t>(r), &read);
      const std::string_view bytes(reinterpret_cast<const char*>(job.data()), records::JobRecord::kLength);
      bool done = plsdat::RecordedInHistory(job) || plsdat::IsPending(bytes);
      for (int i = 1; i <= 15 && !done; ++i)
        done = text::Val(job.Amount(i)) > 0 && !text::Trim(job.ComponentCode(i)).empty() && text::Val(job.ActualAmount(i)) > 0;
      if (!read || done) {
        // A job that cannot be read now, or one dispensed before, is not put on the balance:
        // its box is emptied and the operator told.
        const int box = (tray - 1) * 4 + k - 1;
        t.QueueSlotRecords[box] = 0;
        Text1[box].SetText("");
        std::string t2 = consolefiles::CatalogueText(consolefiles::kQueueFailedText);
        Say(balance, read ? std::string("already dispensed: ") + text::Trim(job.JobCode())
                          : (t2.empty() ? "queue not read" : t2) + "  (" + std::to_string(r) + ")");
        continue;
      }
      LoadedJobs[C + k - 1] = job;
      float total = 0;
      bool endMarker = false;
      const float goods = static_cast<float>(text::Val(job.GoodsWeight()));
      const float bath = static_cast<float>(text::Val(job.TotalBath()));
      int endLine = 0;
      float endSolution = 0;
      for (int i = 1; i <= 15; ++i) {
        const int line = L + (k - 1) * 15 + i;
        const std::string code = text::Trim(job.ComponentCode(i));
        if (!(text::Val(job.Amount(i)) > 0) || code.empty()) continue;
        plsdat::G().DyeSearchBalance = balance;
        int16_t bottle = 0;
        float solution = 0, conc = 0;
        StockFor(job, i, bottle, solution, conc);
        int16_t position = 0;
        if (bottle <= 0 || !UUPPA::FindBottlePosition(bottle, position)) {
          // A dye the master or the bottle map does not know: the tray's jobs are not
          // loaded, the tray stops and the operator is told which code it was.
          RefuseTray(balance, tray, code);
          ok = -1;
          return;
        }
        int16_t m = 1;
        plsdat::PositionCoordinateFile(m, position);
        const float own = plsdat::G().Position.Tolerance();
        const float tolerance = (own > 0 && own <= 0.2f) ? own : MS(42);
        if (solution > tolerance) {
          LineBottle[line] = bottle;
          LineTarget[line] = solution;
          if (bottle >= 901 && bottle <= 999) LineWeighed[line] = solution;
          int16_t x = 0, y = 0;
          float tol = 0;
          UUPPA::BottleTargetXY(balance, bottle, static_cast<int16_t>(k), layout, x, y, tol);
          LineX[line] = x;
          LineY[line] = y;
          LineTolerance[line] = tol;
          if (code == "END") {
            endMarker = true;
            endLine = line;
            endSolution = solution;
            break;
          }
          total += solution;
        }
      }
      (void)endSolution;
      // A job whose every line lies within its dose tolerance has nothing left to dose: each of
      // its lines is done as it stands, and the job goes through the tray cycle to be recorded
      // as dispensed (its lines with actual 0) and handed back.
      if (!endMarker) {
        JobWaterTarget[C + k] = bath - total;
        if (text::Val(job.Status()) < -9999) JobWaterTarget[C + k] = 0;
      } else {
        const float net = bath - goods;
        LineTarget[endLine] = net > 0 ? net - total : 0;
        JobWaterTarget[C + k] = 0;
      }
      t.ActiveJobRecords[C + k - 1] = r;
      ok = 1;
    }
    return;
  }
  if (mode != 2) return;

  for (int k = 1; k <= 4; ++k) {
    sh.CardPrintList[C + k - 1] = 0;
    const int32_t r = t.ActiveJobRecords[C + k - 1];
    if (r <= 0) continue;
    // The record as it is now; the copy taken at the load when it cannot be read.
    bool read = false;
    records::JobRecord job = ReadJob(r, &read);
    auto identity = [](const records::JobRecord& j) {
      return plsdat::JobIdentity(std::string_view(reinterpret_cast<const char*>(j.data()), records::JobRecord::kLength));
    };
    const records::JobRecord& loadedJob = LoadedJobs[C + k - 1];
    const bool loaded = identity(loadedJob) != identity(records::JobRecord{});
    // The queue record is written in place only when it is the job that was loaded.
    const bool sameRecord = read && (!loaded || identity(job) == identity(loadedJob));
    if (!sameRecord && loaded) job = loadedJob;
    if (!sameRecord && !loaded) {
      std::string t2 = consolefiles::CatalogueText(consolefiles::kQueueFailedText);
      RecordFailed[balance - 1] = 1;
      OtherRecordFault[balance - 1] = true;
      Say(balance, (t2.empty() ? "queue not read" : t2) + "  (" + std::to_string(r) + ")");
      continue;
    }
    auto& g = plsdat::G();
    records::DispenseHistoryRecord hist;
    records::DispenseHistoryAmountsRecord amounts;
    records::DispenseHistoryWeightsRecord weights;
    for (int i = 1; i <= 15; ++i) {
      weights.SetTarget(i, 0);
      weights.SetWeighed(i, 0);
    }
    double worst = 0;
    const bool unfinished = CupUnfinished[C + k - 1] != 0;
    std::string missing;
    for (int i = 1; i <= 15; ++i) {
      const int line = L + (k - 1) * 15 + i;
      const double requested = text::Val(job.Amount(i));
      if (!(requested > 0) || text::Trim(job.ComponentCode(i)).empty()) continue;
      hist.SetBottleOfLine(i, LineBottle[line]);
      weights.SetTarget(i, records::DispenseHistoryWeightsRecord::Hundredths(LineTarget[line]));
      weights.SetWeighed(i, records::DispenseHistoryWeightsRecord::Hundredths(LineWeighed[line]));
      const double actual = LineTarget[line] != 0 ? LineWeighed[line] / LineTarget[line] * requested : 0;
      job.SetActualAmount(i, text::Format(actual, "0000.00000"));
      // Every line that was to be dispensed counts, one that got nothing as 100 % off; a line
      // within the dose tolerance was never planned and is not a deviation.
      if (LineTarget[line] > 0 || unfinished) worst = std::max(worst, std::fabs(1 - actual / requested) * 100);
      // The lines of a job not finished that lack their amount: cancelled ones, and the one
      // the drip limit cut short (grams weighed of its target).
      if (unfinished && !(LineTarget[line] > 0))
        missing += (missing.empty() ? "" : ", ") + text::Trim(job.ComponentCode(i));
      else if (unfinished && LineWeighed[line] < LineTarget[line] - MS(42))
        missing += (missing.empty() ? "" : ", ") + text::Trim(job.ComponentCode(i)) + " " +
                   text::Trim(text::Format(LineWeighed[line], "###0.00")) + "/" + text::Trim(text::Format(LineTarget[line], "###0.00")) + " g";
    }
    if (unfinished) {
      job.SetText(records::JobRecord::kReserved, records::JobRecord::kReservedW, plsdat::kUnfinishedMark);
      hist.SetText(records::DispenseHistoryRecord::kReserved, records::DispenseHistoryRecord::kReservedW, plsdat::kUnfinishedMark);
    }
    const float water = JobWaterMeasured[C + k] >= 0 ? JobWaterMeasured[C + k] : MS(b + 17);
    job.SetStatus(text::Format(water, "0000.00"));
    job.SetJobCode(text::Trim(job.JobCode()));
    hist.SetJobCode(text::Trim(job.JobCode()) + "-" + job.DispatchVersion());
    hist.SetMaterial(job.Material());
    for (int i = 1; i <= 15; ++i) {
      hist.SetComponentCode(i, job.ComponentCode(i));
      hist.SetAmount(i, job.ActualAmount(i));
      amounts.SetOrderedAmount(i, static_cast<float>(text::Val(job.Amount(i))));
      hist.SetUnit(i, job.UnitFlag(i) == "%" ? "%" : "g/l");
      hist.SetKind(i, job.KindFlag(i) == "A" ? "A" : "D");
    }
    hist.SetLiquorRatio(text::Left(text::Format(text::Val(job.LiquorRatio()), "000"), 3));
    hist.SetGoodsWeight(text::Left(text::Format(text::Val(job.GoodsWeight()), "00.00"), 5));
    hist.SetTotalBath(text::Left(text::Format(text::Val(job.TotalBath()), "0000.00"), 7));
    hist.SetText20(job.Technician());
    g.History = hist;
    g.HistoryAmounts = amounts;
    g.HistoryWeights = weights;
    std::string name = text::Yymm(text::Now());
    // The count before the write: a write that fails can still reach the set later (at this
    // number or after it), where a kept recording looks for itself before it is written again.
    int32_t before = 0;
    {
      int16_t m0 = 0;
      std::string n0 = name;
      plsdat::DispenseHistoryFile(m0, before, n0);
    }
    // Kept before it is written: a console ended, or the power gone, between the history and
    // the queue record leaves the recording to the next start, which finds it in the history
    // and writes the queue record, instead of offering the job again. Taken off once written.
    const auto keep = [&](bool historyWritten) {
      plsdat::PendingRecord p;
      p.name = name;
      p.history = g.History;
      p.amounts = g.HistoryAmounts;
      p.weights = g.HistoryWeights;
      p.job = job;
      p.historyWritten = historyWritten;
      p.record = sameRecord ? r : 0;
      p.from = before >= 0 ? before + 1 : 1;
      plsdat::LoadPendingRecords();
      g.PendingRecords.push_back(p);
      return plsdat::SavePendingRecords();
    };
    if (!keep(false)) {
      // The keep did not reach the disk: the history and the queue record are not written now,
      // or a power cut between them would leave a recorded job offered again. The recording
      // stays in memory, is told as a failed history write is, and is written with the kept
      // recordings once it stands on the disk.
      RecordFailed[balance - 1] = 1;
      KeptJobs[balance - 1].insert(identity(job));
      Label18[0].SetForeColor(12);
      Label18[7].SetForeColor(12);
      CupRecordedAs[C + k - 1] = "recording kept";
      KeepTrayState();
      Box("recording not kept on the disk (" + std::string(plsdat::kPendingRecordFile) + "): " + text::Trim(job.JobCode()) +
          "; history and queue not written until it is kept (lost if the console ends before)");
      continue;
    }
    int16_t hm = 2;
    int32_t n = 0;
    plsdat::DispenseHistoryFile(hm, n, name);
    const int32_t setting = t.CardPrintState[0] - 100;
    if (setting >= 2 && worst > setting && n > 0) sh.CardPrintList[C + k - 1] = n;
    std::string result = text::Space(10);
    if (n >= 0) {
      result = text::PadRight(name + text::Trim(text::Format(n, "####0")), 10);
    } else {
      Label18[0].SetForeColor(12);
      Label18[7].SetForeColor(12);
    }
    job.SetResultText(result);
    const bool queued = n > 0 && sameRecord && WriteJob(r, job);
    g.PendingRecords.pop_back();  // the recording kept above (the last one)
    if (queued) plsdat::SavePendingRecords();
    if (!queued) {
      // Kept, and written when the disk has room again (or at the next start): a dispensed
      // job never goes back without its history, and is never dispensed again meanwhile.
      if (!keep(n > 0)) TellUnkept();
      if (n < 0 && sameRecord) WriteJob(r, job);   // the amounts, as far as the queue takes them
    }
    CupRecordedAs[C + k - 1] = n > 0 ? "recorded as " + text::Trim(result) : "recording kept";
    KeepTrayState();
    if (unfinished) {
      RecordFailed[balance - 1] = 1;
      OtherRecordFault[balance - 1] = true;
      std::string text = consolefiles::CatalogueText(consolefiles::kUnfinishedText);
      if (text.empty()) text = "not finished:";
      Say(balance, text + " " + text::Trim(job.JobCode()) + (missing.empty() ? "" : "  (" + missing + ")"));
    }
    // A job that could not be recorded is said so, and its tray does not turn "OK".
    if (n < 0 || !queued) {
      RecordFailed[balance - 1] = 1;
      if (plsdat::IsPending(std::string_view(reinterpret_cast<const char*>(job.data()), records::JobRecord::kLength)))
        KeptJobs[balance - 1].insert(
            plsdat::JobIdentity(std::string_view(reinterpret_cast<const char*>(job.data()), records::JobRecord::kLength)));
      else
        OtherRecordFault[balance - 1] = true;
      std::string text = consolefiles::CatalogueText(n < 0 ? consolefiles::kHistoryFailedText : consolefiles::kQueueFailedText);
      if (text.empty()) text = n < 0 ? "history not written" : "queue not updated";
      // The status line tells the kept recordings until they are written.
      Box(text + "  " + text::Trim(job.JobCode()) + "  (kept: written again when the disk has room)");
    }
  }
  for (int k = 1; k <= 4; ++k) {
    t.ActiveJobRecords[C + k - 1] = 0;
    JobWaterTarget[C + k] = 0;
    JobWaterMeasured[C + k] = -1;
    WaterGot[C + k] = -1;
    CupUnfinished[C + k - 1] = 0;
    LoadedJobs[C + k - 1] = records::JobRecord{};
  }
  for (int l = L + 1; l <= L + 60; ++l) {
    LineBottle[l] = 0;
    LineTarget[l] = 0;
    LineWeighed[l] = 0;
  }
  for (int k = 1; k <= 4; ++k) CupRecordedAs[C + k - 1].clear();
  TaredLine[balance - 1] = 0;
  WaterOnCups[balance - 1] = 0;
  KeepTrayState();
}

namespace {
constexpr const char* kTrayStateFile = "c:\\veskexe\\dat\\ontray.txt";
constexpr const char* kTrayDataFile = "c:\\veskexe\\dat\\ontray.dat";

std::string Hex(const uint8_t* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string out;
  out.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) {
    out.push_back(d[p[i] >> 4]);
    out.push_back(d[p[i] & 15]);
  }
  return out;
}
bool Unhex(const std::string& s, uint8_t* p, size_t n) {
  if (s.size() != 2 * n) return false;
  auto v = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
  for (size_t i = 0; i < n; ++i) {
    const int h = v(s[2 * i]), l = v(s[2 * i + 1]);
    if (h < 0 || l < 0) return false;
    p[i] = static_cast<uint8_t>(h * 16 + l);
  }
  return true;
}

// The water line of a balance's plan: the cups the running water goes into (bits), the reading
// before it began, and each cup's water target and water weighed by additions that ended.
std::string WaterLine(int on, float from, const float* target, const float* got) {
  bool any = on != 0;
  for (int k = 1; k <= 4; ++k) any = any || target[k] > 0.02f || got[k] >= 0;
  if (!any) return "";
  std::string out = "W " + std::to_string(on) + " " + text::Trim(text::Format(from, "0.000"));
  for (int k = 1; k <= 4; ++k) out += " " + text::Trim(text::Format(target[k], "0.000"));
  for (int k = 1; k <= 4; ++k) out += " " + (got[k] >= 0 ? text::Trim(text::Format(got[k], "0.000")) : std::string("-1"));
  return out + "\n";
}

// Cup k of the tray state: "C <cup> <record> <job>", then "L <line> <bottle> <target> <weighed>"
// for each of its 15 lines with a target; the arrays hold the tray's line n at `offset` + n.
template <class Bottles, class Grams>
std::string CupData(int k, int32_t record, const records::JobRecord& job, const Bottles& bottle, const Grams& target,
                    const Grams& weighed, int offset) {
  std::string out = "C " + std::to_string(k) + " " + std::to_string(record) + " " + Hex(job.data(), records::JobRecord::kLength) + "\n";
  for (int i = 1; i <= 15; ++i) {
    const int line = (k - 1) * 15 + i;
    const size_t at = static_cast<size_t>(offset + line);
    if (!(target[at] > 0)) continue;
    out += "L " + std::to_string(line) + " " + std::to_string(bottle[at]) + " " + text::Trim(text::Format(target[at], "0.000")) + " " +
           text::Trim(text::Format(weighed[at], "0.000")) + "\n";
  }
  return out;
}

// What the lines of cup k got, in words: "<component> <weighed> of <target> g" for each line
// with a target that `counts`, comma-separated; the arrays hold the tray's line n at `offset` + n.
template <class Grams, class Counts>
std::string CupLinesWords(int k, const records::JobRecord& job, const Grams& target, const Grams& weighed, int offset,
                          Counts counts) {
  std::string lines;
  for (int i = 1; i <= 15; ++i) {
    const int line = offset + (k - 1) * 15 + i;
    if (!(target[line] > 0) || !counts(line)) continue;
    lines += (lines.empty() ? "" : ", ") + text::Trim(job.ComponentCode(i)) + " " + text::Trim(text::Format(weighed[line], "###0.00")) +
             " of " + text::Trim(text::Format(target[line], "###0.00")) + " g";
  }
  return lines;
}
}

std::string PP03::TrayStateData() const {
  const auto& t = T();
  std::string out;
  for (int16_t balance = 1; balance <= 2; ++balance) {
    const int C = CupBase(balance), L = LineBase(balance);
    std::string cups;
    // Cups a stopped console left, not counted from their balance yet: their plan stays for the
    // next start until they are (nothing else is loaded on that balance meanwhile).
    if (const LeftTray& left = LeftTrays[balance - 1]; left.pending) {
      for (int k = 1; k <= 4; ++k) {
        const size_t cup = static_cast<size_t>(k - 1);
        if (left.records[cup] > 0) cups += CupData(k, left.records[cup], left.jobs[cup], left.bottle, left.target, left.weighed, 0);
      }
      out += "B " + std::to_string(balance) + " " + std::to_string(left.tray) + " " + std::to_string(left.taredLine) + " " +
             text::Trim(text::Format(left.reference, "0.000")) + "\n" +
             WaterLine(left.waterOn, left.waterFrom, left.waterTarget.data(), left.waterGot.data()) + cups;
      continue;
    }
    for (int k = 1; k <= 4; ++k) {
      const int32_t r = t.ActiveJobRecords[C + k - 1];
      if (r <= 0 || !CupRecordedAs[C + k - 1].empty()) continue;
      cups += CupData(k, r, LoadedJobs[C + k - 1], LineBottle, LineTarget, LineWeighed, L);
    }
    if (cups.empty()) continue;
    out += "B " + std::to_string(balance) + " " + std::to_string(TrayOfBalance[balance - 1]) + " " +
           std::to_string(TaredLine[balance - 1] > 0 ? TaredLine[balance - 1] - L : 0) + " " +
           text::Trim(text::Format(TaredReference[balance - 1], "0.000")) + "\n" +
           WaterLine(WaterOnCups[balance - 1], WaterFrom[balance - 1], &JobWaterTarget[C], &WaterGot[C]) + cups;
  }
  return out;
}

bool PP03::LeftTrayRecord(int32_t record) const {
  for (const auto& l : LeftTrays)
    if (l.pending)
      for (const int32_t r : l.records)
        if (r == record && r > 0) return true;
  return false;
}

void PP03::TakeUpLeftTrays() {
  auto& t = T();
  for (int16_t balance = 1; balance <= 2; ++balance) {
    LeftTray& left = LeftTrays[balance - 1];
    if (!left.pending) continue;
    // A valve the stopped console left open still drips into the cups: they are counted once
    // it has shut and the balance has settled.
    if (LeftOpenValvesRunning()) return;
    int16_t ok = 0;
    float gross = 0;
    UUPPA::BalanceReading(balance, 1, ok, gross);
    if (ok == 0) continue;
    left.pending = false;
    if (gross < t.CupPresentThreshold) continue;   // the cups were taken off: their jobs come again
    const int C = CupBase(balance), L = LineBase(balance);
    std::string said;
    // The water each cup holds: what additions that ended weighed into it, and its share of
    // what the balance gained since the water that ran at the stop began (the valve has shut).
    std::array<float, 5> water{-1, -1, -1, -1, -1};
    float runningTarget = 0;
    int runningCups = 0;
    for (int k = 1; k <= 4; ++k)
      if (left.waterOn & (1 << (k - 1))) {
        runningTarget += left.waterTarget[k];
        ++runningCups;
      }
    const float ran = left.waterOn != 0 ? std::max(0.0f, gross - left.waterFrom) : 0.0f;
    for (int k = 1; k <= 4; ++k) {
      const bool on = (left.waterOn & (1 << (k - 1))) != 0;
      if (!on && !(left.waterGot[k] >= 0)) continue;
      water[k] = std::max(0.0f, left.waterGot[k]);
      if (on) water[k] += runningTarget > 0 ? ran * left.waterTarget[k] / runningTarget : ran / runningCups;
    }
    for (int k = 1; k <= 4; ++k) {
      t.ActiveJobRecords[C + k - 1] = left.records[k - 1];
      LoadedJobs[C + k - 1] = left.jobs[k - 1];
      JobWaterTarget[C + k] = 0;
      JobWaterMeasured[C + k] = -1;
      WaterGot[C + k] = -1;
      // A cup that was to get water is recorded with what reached it, or as one that got none
      // (the no-water value): the good addition's value would tell water that never ran.
      if (left.waterTarget[k] > 0.02f || water[k] >= 0) JobWaterMeasured[C + k] = water[k] >= 0.005f ? water[k] : 9999;
      CupUnfinished[C + k - 1] = left.records[k - 1] > 0 ? 1 : 0;
      CupRecordedAs[C + k - 1].clear();
    }
    for (int line = 1; line <= 60; ++line) {
      LineBottle[L + line] = left.bottle[line];
      LineTarget[L + line] = left.target[line];
      LineWeighed[L + line] = left.weighed[line];
    }
    // The line tared at its bottle got what the balance gained since that tare.
    // (Water comes after the dye lines: what the balance gained while it ran is the water's.)
    bool watered = left.waterOn != 0;
    for (int k = 1; k <= 4; ++k) watered = watered || left.waterGot[k] >= 0;
    if (!watered && left.taredLine >= 1 && left.taredLine <= 60 && LineTarget[L + left.taredLine] > 0)
      LineWeighed[L + left.taredLine] = std::max(LineWeighed[L + left.taredLine], std::max(0.0f, gross - left.reference));
    // A cup that got nothing yet is empty: its job is not recorded and comes again.
    for (int k = 1; k <= 4; ++k) {
      bool holds = false;
      for (int i = 1; i <= 15; ++i) {
        const int line = L + (k - 1) * 15 + i;
        const bool notDripped = LineBottle[line] >= 901 && LineBottle[line] <= 999;
        holds = holds || (!notDripped && LineWeighed[line] > 0);
      }
      holds = holds || water[k] >= 0.005f;
      if (holds) continue;
      t.ActiveJobRecords[C + k - 1] = 0;
      left.records[k - 1] = 0;
      CupUnfinished[C + k - 1] = 0;
    }
    bool any = false;
    for (const int32_t r : left.records) any = any || r > 0;
    if (!any) {
      for (int k = 1; k <= 4; ++k) LoadedJobs[C + k - 1] = records::JobRecord{};
      for (int line = 1; line <= 60; ++line) {
        LineBottle[L + line] = 0;
        LineTarget[L + line] = 0;
        LineWeighed[L + line] = 0;
      }
      continue;
    }
    for (int k = 1; k <= 4; ++k) {
      if (left.records[k - 1] <= 0) continue;
      const records::JobRecord& job = left.jobs[k - 1];
      std::string lines = CupLinesWords(k, job, LineTarget, LineWeighed, L, [](int) { return true; });
      if (left.waterTarget[k] > 0.02f || water[k] >= 0)
        lines += (lines.empty() ? "" : ", ") + std::string("water ") + text::Trim(text::Format(std::max(0.0f, water[k]), "###0.00")) +
                 " of " + text::Trim(text::Format(left.waterTarget[k], "###0.00")) + " g";
      said += (said.empty() ? "" : "; ") + text::Trim(job.JobCode()) + " (" + (lines.empty() ? "nothing weighed" : lines) + ")";
    }
    TrayOfBalance[balance - 1] = static_cast<int16_t>(left.tray);
    MS(Base(balance) + 17) = 0;
    int16_t done = 0;
    ddppa(2, balance, static_cast<int16_t>(left.tray), done);
    Box("balance " + std::to_string(balance) + ": the cups the stopped console left hold, counted from the balance: " + said +
        "; recorded as not finished. Take those cups off.");
  }
}


std::string PP03::TrayStateText() const {
  const auto& t = T();
  std::string out;
  for (int16_t balance = 1; balance <= 2; ++balance) {
    const int C = CupBase(balance), L = LineBase(balance);
    if (LeftTrays[balance - 1].pending) {
      out += LeftTrays[balance - 1].words;
      continue;
    }
    std::string jobs;
    for (int k = 1; k <= 4; ++k) {
      if (t.ActiveJobRecords[C + k - 1] <= 0) continue;
      const records::JobRecord& job = LoadedJobs[C + k - 1];
      const std::string lines = CupLinesWords(k, job, LineTarget, LineWeighed, L,
                                              [&](int line) { return !(LineBottle[line] >= 901 && LineBottle[line] <= 999); });
      const std::string& recorded = CupRecordedAs[C + k - 1];
      jobs += (jobs.empty() ? "" : "; ") + text::Trim(job.JobCode()) + " (" + (lines.empty() ? "nothing weighed" : lines) +
              ", " + (recorded.empty() ? "not recorded" : recorded) + ")";
    }
    if (jobs.empty()) continue;
    out += "balance " + std::to_string(balance) + ", tray " + std::to_string(TrayOfBalance[balance - 1]) + ": " + jobs + "\n";
  }
  return out;
}

void PP03::KeepTrayState() {
  // Called on every tick: the text is made only when the plan's numbers have changed.
  std::string digest(reinterpret_cast<const char*>(T().ActiveJobRecords.data()), sizeof T().ActiveJobRecords);
  digest.append(reinterpret_cast<const char*>(LineBottle.data()), sizeof LineBottle);
  digest.append(reinterpret_cast<const char*>(LineTarget.data()), sizeof LineTarget);
  digest.append(reinterpret_cast<const char*>(LineWeighed.data()), sizeof LineWeighed);
  for (const std::string& r : CupRecordedAs) digest += r + '\n';
  digest.append(reinterpret_cast<const char*>(TaredLine.data()), sizeof TaredLine);
  digest.append(reinterpret_cast<const char*>(TaredReference.data()), sizeof TaredReference);
  digest.append(reinterpret_cast<const char*>(JobWaterTarget.data()), sizeof JobWaterTarget);
  digest.append(reinterpret_cast<const char*>(WaterGot.data()), sizeof WaterGot);
  digest.append(reinterpret_cast<const char*>(WaterOnCups.data()), sizeof WaterOnCups);
  digest.append(reinterpret_cast<const char*>(WaterFrom.data()), sizeof WaterFrom);
  for (const LeftTray& left : LeftTrays) digest += left.pending ? 'L' : '-';
  if (digest == TrayStateDigest) return;
  const std::string now = TrayStateText();
  const std::string data = TrayStateData();
  if (now + data == TrayStateWritten) {
    TrayStateDigest = digest;
    return;
  }
  // The numbers first: the words alone, of a write cut between them, only tell.
  const bool kept = data.empty() ? (!files::Exists(kTrayDataFile) || files::DeleteFile(kTrayDataFile))
                                 : files::ReplaceAtomic(kTrayDataFile, data);
  const bool ok = kept && (now.empty() ? (!files::Exists(kTrayStateFile) || files::DeleteFile(kTrayStateFile))
                                       : files::ReplaceAtomic(kTrayStateFile, now));
  // A failed write is tried again with the housekeeping, not on every tick.
  if (ok) TrayStateWritten = now + data;
  TrayStateDigest = digest;
}

void PP03::TellInterruptedTray() {
  std::string left;
  const bool told = files::Exists(kTrayStateFile) && files::ReadAll(kTrayStateFile, left) && !text::Trim(left).empty();
  if (!told && !files::Exists(kTrayDataFile)) return;
  std::string said;
  for (const std::string& line : SplitAt(left, "\n"))
    if (!text::Trim(line).empty()) said += (said.empty() ? "" : "\n") + line;
  // The plans as numbers: cups still on their balance are counted from it before anything
  // else starts on it.
  std::string data;
  bool counted = false;
  if (files::Exists(kTrayDataFile) && files::ReadAll(kTrayDataFile, data)) {
    LeftTray* cur = nullptr;
    for (const std::string& line : SplitAt(data, "\n")) {
      const auto f = SplitAt(line, " ");
      if (f.size() >= 5 && f[0] == "B") {
        const int balance = static_cast<int>(text::Val(f[1]));
        cur = balance == 1 || balance == 2 ? &LeftTrays[balance - 1] : nullptr;
        if (!cur) continue;
        *cur = LeftTray{};
        cur->tray = static_cast<int>(text::Val(f[2]));
        cur->taredLine = static_cast<int>(text::Val(f[3]));
        cur->reference = static_cast<float>(text::Val(f[4]));
        cur->pending = cur->tray >= 1 && cur->tray <= 7;
        counted = counted || cur->pending;
      } else if (cur && f.size() >= 4 && f[0] == "C") {
        const int k = static_cast<int>(text::Val(f[1]));
        if (k < 1 || k > 4 || !Unhex(f[3], cur->jobs[static_cast<size_t>(k - 1)].data(), records::JobRecord::kLength)) continue;
        cur->records[static_cast<size_t>(k - 1)] = static_cast<int32_t>(text::Val(f[2]));
      } else if (cur && f.size() >= 11 && f[0] == "W") {
        cur->waterOn = static_cast<int>(text::Val(f[1])) & 15;
        cur->waterFrom = static_cast<float>(text::Val(f[2]));
        for (size_t k = 1; k <= 4; ++k) {
          cur->waterTarget[k] = static_cast<float>(text::Val(f[2 + k]));
          cur->waterGot[k] = static_cast<float>(text::Val(f[6 + k]));
        }
      } else if (cur && f.size() >= 5 && f[0] == "L") {
        const int l = static_cast<int>(text::Val(f[1]));
        if (l < 1 || l > 60) continue;
        cur->bottle[static_cast<size_t>(l)] = static_cast<int16_t>(text::Val(f[2]));
        cur->target[static_cast<size_t>(l)] = static_cast<float>(text::Val(f[3]));
        cur->weighed[static_cast<size_t>(l)] = static_cast<float>(text::Val(f[4]));
      }
    }
  }
  for (const std::string& line : SplitAt(said, "\n"))
    for (LeftTray& left : LeftTrays)
      if (left.pending && line.rfind("balance " + std::to_string(&left - LeftTrays.data() + 1) + ",", 0) == 0)
        left.words += line + "\n";
  forms::MsgBox("the console stopped while a tray was being dispensed; these jobs were weighed so far:\n" + said +
                    (counted ? "\nWhat the cups still on a balance hold is counted from the balance and recorded before "
                               "anything else starts there; a job whose cups were taken off is offered again."
                             : "\nTake those cups off: a job not recorded is offered again and dispensed into a new cup."),
                forms::vbOKOnly | forms::vbExclamation);
  // Cups still to be counted keep their plan (and words) on the disk until they are: a console
  // stopped again before that tells and counts them at its next start. The housekeeping writes
  // the files anew as each is counted.
  if (!counted) {
    files::DeleteFile(kTrayStateFile);
    files::DeleteFile(kTrayDataFile);
  }
  TrayStateWritten.clear();
}

void PP03::ppaaaaa(int16_t balance, int16_t& bottle, int16_t& pending) {
  auto& t = T();
  auto& sh = PP03shared::S();
  const int b = Base(balance), L = LineBase(balance);
  bottle = 0;
  pending = 0;
  const int n = std::min(120, static_cast<int>(text::CInt(MS(36))));
  const int otherX = balance == 1 ? 3 : 1, ownX = balance == 1 ? 1 : 3;
  const double h = Ax(otherX, 5) != 0 ? static_cast<double>(Ax(otherX, 1)) / Ax(otherX, 5) : 0;
  const double g = Ax(ownX, 5) != 0 ? Ax(ownX, 5) : 1;
  if (MS(20) < 0.8f || MS(20) > 1.03f) MS(20) = 0.98f;
  const double ratio = MS(20);
  auto open = [&](int line) { return LineTarget[line] > 0 && LineWeighed[line] == 0 && LineBottle[line] > 0; };
  for (int k = 1; k <= 60; ++k)
    if (open(L + k)) ++pending;
  DCT(b + 9) = 0;
  int taken = 0;
  if (pending > 0) {
    const bool upward = (balance == 1) == (sh.ScanDirectionFlag == 1);
    for (int i = 0; i < n && taken == 0; ++i) {
      const int p = upward ? 1 + i : n - i;
      const int16_t onMap = t.BottleMapTable[p];
      if (onMap <= 0) continue;
      for (int k = 1; k <= 60; ++k) {
        if (!open(L + k) || LineBottle[L + k] != onMap) continue;
        UUPPA::IdlePurgeAmount(balance, onMap, LineTarget[L + k]);
        const double w = h + LineX[L + k] / g;
        if ((DCT(b + 9) > 0 && w > ratio) || (t.BalanceCount == 2 && w >= ratio)) continue;
        taken = k;
        break;
      }
    }
  }
  MS(b + 28) = 0;
  MS(b + 27) = static_cast<float>(taken);
  if (taken > 0) {
    bottle = LineBottle[L + taken];
    DCT(b + 48) = LineX[L + taken];
    DCT(b + 49) = LineY[L + taken];
    MS(b + 28) = static_cast<float>((taken - 1) / 15 + 1);
  }
}

void PP03::DELPAS(int16_t box) {
  auto& t = T();
  Text1[box].SetText("");
  const int32_t r = t.QueueSlotRecords[box];
  if (r < 1) return;
  t.QueueSlotRecords[box] = 0;
  for (int cup = 1; cup <= 8; ++cup) {
    if (t.ActiveJobRecords[cup - 1] != r) continue;
    JobWaterTarget[cup] = 0;
    const int first = (cup <= 4 ? 0 : 60) + ((cup - 1) % 4) * 15;
    for (int i = 1; i <= 15; ++i) {
      const int line = first + i;
      // Lines already dispensed keep their plan and weighed amount, so that the job is
      // recorded with what its cup really holds; only the open lines are cancelled.
      if (LineWeighed[line] > 0) continue;
      if (LineTarget[line] > 0 && LineBottle[line] > 0) CupUnfinished[cup - 1] = 1;
      LineBottle[line] = 0;
      LineTarget[line] = 0;
      LineWeighed[line] = 0;
      LineTolerance[line] = 0;
      LineX[line] = -1;
      LineY[line] = -1;
    }
    break;
  }
}

namespace {

std::string CardNotePath() { return std::string(plsdat::kHistoryFolder) + "cards.txt"; }

// The cards of a command line of the card printer, for words: "11-14", or "37, 41".
std::string CardsOf(const std::string& cmd) {
  std::string cards;
  if (!cmd.empty() && cmd[0] == '0' && cmd.size() >= 13) {
    cards = text::Trim(text::Format(text::Val(cmd.substr(1, 6)), "0")) + "-" + text::Trim(text::Format(text::Val(cmd.substr(7, 6)), "0"));
  } else if (!cmd.empty()) {
    const int k = static_cast<int>(text::Val(cmd.substr(0, 1)));
    for (int j = 0; j < k && 1 + 6 * static_cast<size_t>(j + 1) <= cmd.size(); ++j)
      cards += (j ? ", " : "") + text::Trim(text::Format(text::Val(cmd.substr(1 + 6 * static_cast<size_t>(j), 6)), "0"));
  }
  return cards;
}

// The status line's words for starts whose cards were not printed.
std::string FailedCardWords() {
  std::string list;
  for (const auto& c : PP03shared::S().CardStarts)
    if (!c.failed.empty()) list += (list.empty() ? "" : "; ") + c.month + " " + CardsOf(c.args) + " (" + c.failed + ")";
  if (list.empty()) return "";
  std::string text = consolefiles::CatalogueText(consolefiles::kCardsMissingText);
  if (text.empty()) text = "cards missing:";
  return text + " " + list + "  (handed to the card printer again)";
}

}  // namespace

bool PP03::KeepCardNote(const std::string& month, int32_t count) {
  std::string note = month + " " + std::to_string(count) + "\n";
  for (const auto& c : PP03shared::S().CardStarts) note += c.month + " " + c.args + "\n";
  return files::ReplaceAtomic(CardNotePath(), note);
}

void PP03::KeepCardCountAtStart() {
  const std::string month = text::Yymm(text::Now());
  std::string kept;
  if (files::ReadAll(CardNotePath(), kept) && kept.compare(0, month.size() + 1, month + " ") == 0) return;
  std::string name = month;
  int16_t hm = 0;
  int32_t c = 0;
  plsdat::DispenseHistoryFile(hm, c, name);
  if (c < 0) return;   // not known now: the next start counts again
  std::string note = month + " " + std::to_string(c) + "\n";
  // Starts an earlier run made and did not see printed stay noted, whatever month they were of.
  const auto lines = SplitAt(kept, "\n");
  for (size_t i = 1; i < lines.size(); ++i)
    if (!text::Trim(lines[i]).empty()) note += lines[i] + "\n";
  files::ReplaceAtomic(CardNotePath(), note);
}

void PP03::FollowCardStarts() {
  auto& sh = PP03shared::S();
  auto& t = T();
  if (sh.CardStarts.empty() && !sh.CardNoteUnwritten) return;
  bool changed = sh.CardNoteUnwritten;
  // The printer's own note of the runs whose cards it wrote.
  std::set<std::string> printed;
  std::string done;
  if (files::Exists(tres::kPrintedCardsFile) && files::ReadAll(tres::kPrintedCardsFile, done))
    for (const std::string& line : SplitAt(done, "\r\n"))
      if (!line.empty()) printed.insert(line);
  bool running = false;
  bool newlyFailed = false;
  for (size_t i = 0; i < sh.CardStarts.size();) {
    auto& c = sh.CardStarts[i];
    bool ok = printed.count(c.month + "\t" + c.args) > 0;
    int status = 0;
    if (!ok && c.failed.empty()) {
      if (!c.run) {
        c.failed = "handed to the card printer by an earlier start of the console, not noted as printed";
        newlyFailed = true;
      } else if (c.run->Ended(status)) {
        if (status == 0) ok = true;
        else {
          c.failed = status < 0 ? std::string("the card printer ended, how is not known")
                                : "the card printer ended with status " + std::to_string(status);
          newlyFailed = true;
        }
      } else {
        running = true;
      }
    }
    if (ok) {
      sh.CardStarts.erase(sh.CardStarts.begin() + static_cast<long>(i));
      changed = true;
      continue;
    }
    ++i;
  }
  // The note of the starts not known printed first: the printer's own note is done with once
  // that stands and no start of this run can still add to it (a console stopped between the
  // two hands nothing printed to the printer again). A note that cannot be written is tried
  // again on the next round.
  const std::string month = text::Yymm(text::Now());
  if (changed || newlyFailed)
    sh.CardNoteUnwritten = !KeepCardNote(sh.CardPrintMonth.empty() ? month : sh.CardPrintMonth, t.CardPrintState[1]);
  if (!running && !printed.empty() && !sh.CardNoteUnwritten) files::DeleteFile(tres::kPrintedCardsFile);
  const std::string words = FailedCardWords();
  if (newlyFailed && !sh.CardStartFailureTold) {
    sh.CardStartFailureTold = true;
    Boxes.Add(words);
  }
  if (sh.CardStarts.empty() || words.empty()) {
    if (sh.CardRetryMode == 0) sh.CardWords.clear();
    if (sh.CardStarts.empty()) sh.CardStartFailureTold = false;
  } else if (sh.CardRetryMode == 0) {
    sh.CardWords = words;
  }
  // What was not printed is handed to the printer again, one start at a time, the starts kept
  // 5 s apart; the cards of a month gone by are no longer this month's records to the printer.
  if (running) return;
  const float now = static_cast<float>(text::Timer());
  if (sh.CardPrintStartTime > 0 && text::ElapsedSince(sh.CardPrintStartTime, now) < 5) return;
  for (auto& c : sh.CardStarts) {
    if (c.failed.empty()) continue;
    if (c.month != month) continue;
    auto run = std::make_shared<launch::Watched>();
    sh.CardPrintStartTime = static_cast<float>(text::Timer());
    if (!run->Shell(std::string("c:\\veskexe\\") + "tresb.exe " + c.args)) break;
    c.run = run;
    c.failed.clear();
    int status = 0;
    if (c.run->Ended(status) && status == 0) {
      // Started and done at once (a recorded start).
      FollowCardStarts();
    }
    break;
  }
}

void PP03::ulistp(int16_t mode) {
  auto& t = T();
  auto& sh = PP03shared::S();
  const int32_t s = t.CardPrintState[0];
  const float now = static_cast<float>(text::Timer());
  // The repeat guard keeps two batches apart; the End button's call hands over whatever is
  // left all the same, so that no dispensed job is left without its card.
  if (mode != 2 && sh.CardPrintStartTime > 0 && s < 100 && text::ElapsedSince(sh.CardPrintStartTime, now) < 5) return;
  sh.CardPrintStartTime = 0;
  // The count already handed over belongs to one month's file: a new month starts from 0.
  const std::string month = text::Yymm(text::Now());
  if (sh.CardPrintMonth.empty()) sh.CardPrintMonth = month;
  if (sh.CardPrintMonth != month) {
    sh.CardPrintMonth = month;
    t.CardPrintState[1] = 0;
  }
  // The count handed over is kept beside the history: a run killed after a record was written
  // and before its card was handed over leaves that card to the next start, which otherwise
  // takes every record of the month as printed. Starts not known printed are kept there too.
  const std::string kept = CardNotePath();
  if (!sh.CardCountRead) {
    sh.CardCountRead = true;
    std::string last;
    if (files::ReadAll(kept, last)) {
      const auto lines = SplitAt(last, "\n");
      const std::string first = lines.empty() ? "" : lines[0];
      const auto space = first.find(' ');
      if (space != std::string::npos && first.substr(0, space) == month) {
        const int32_t n = static_cast<int32_t>(text::Val(first.substr(space + 1)));
        // A start that found no history to count (its file unreadable then: a full disk, a
        // share gone) took 0: the kept count holds, or every card of the month comes again.
        if (n >= 0 && (n < t.CardPrintState[1] || t.CardPrintState[1] <= 0)) t.CardPrintState[1] = n;
      }
      for (size_t i = 1; i < lines.size(); ++i) {
        const auto sp = lines[i].find(' ');
        if (sp == std::string::npos) continue;
        PP03shared::State::CardStart c;
        c.month = lines[i].substr(0, sp);
        c.args = text::Trim(lines[i].substr(sp + 1));
        if (!c.args.empty()) sh.CardStarts.push_back(c);
      }
    }
  }
  FollowCardStarts();
  std::string name = month;
  int16_t hm = 0;
  int32_t c = 0;
  plsdat::DispenseHistoryFile(hm, c, name);
  if (mode == 0 || c <= 0) return;
  // A start that fails hands nothing over: the count goes back to what it was, the words stay
  // in the status line and the start is made again on the housekeeping schedule, so that the
  // machine's cycle goes on. The box, once per failure run, is shown after the cycle's turn
  // and only acknowledges.
  const int32_t before = t.CardPrintState[1];
  bool attempted = false;
  auto start = [&](const std::string& args) {
    attempted = true;
    sh.CardPrintStartTime = static_cast<float>(text::Timer());
    auto run = std::make_shared<launch::Watched>();
    if (!run->Shell(std::string("c:\\veskexe\\") + "tresb.exe " + args)) {
      t.CardPrintState[1] = before;
      sh.CardRetryMode = mode;
      std::string text = consolefiles::CatalogueText(consolefiles::kCardFailedText);
      sh.CardWords = (text.empty() ? "card not printed" : text) + "  " + args + "  (tried again)";
      if (!sh.CardFailureTold) {
        sh.CardFailureTold = true;
        // The End button's start comes after the run, as the screen closes: told there.
        if (mode == 2) forms::MsgBox(sh.CardWords, forms::vbOKOnly | forms::vbExclamation);
        else Boxes.Add(sh.CardWords);
      }
      return false;
    }
    sh.CardRetryMode = 0;
    sh.CardFailureTold = false;
    sh.CardWords = FailedCardWords();
    // The start's cards count as printed once the printer says so: until then the start is
    // noted with the count, and one that does not print is handed over again.
    int status = 0;
    if (!(run->Ended(status) && status == 0)) sh.CardStarts.push_back({month, args, run, ""});
    // Kept after the start: a kill in between prints a card twice rather than not at all.
    if (!KeepCardNote(month, t.CardPrintState[1]))
      sh.CardWords = "cards handed to the printer not noted in " + kept + ": a start after a stop may print them again";
    return true;
  };
  auto range = [&] {
    return "0" + text::Format(t.CardPrintState[2], "000000") + text::Format(t.CardPrintState[3], "000000");
  };
  if (mode == 1) {
    const int32_t d = c - t.CardPrintState[1];
    if (s < 100 && s > 0 && d >= s) {
      const int32_t r = d % s;
      t.CardPrintState[2] = t.CardPrintState[1] + 1;
      t.CardPrintState[3] = c - r;
      t.CardPrintState[1] = t.CardPrintState[3];
      start(range());
    }
  } else if (mode == 2) {
    t.CardPrintState[2] = t.CardPrintState[1] + 1;
    t.CardPrintState[3] = c;
    if (c >= t.CardPrintState[2]) {
      t.CardPrintState[1] = c;
      start(range());
    }
  } else if (mode == 3 && s >= 102) {
    std::string list;
    int n = 0;
    for (const auto e : sh.CardPrintList) {
      if (e > 0) {
        list += text::Format(e, "000000");
        ++n;
      }
    }
    if (n >= 1) {
      t.CardPrintState[1] = c;
      // The list is kept for the next start when this one fails.
      if (start(text::Format(n, "0") + list)) sh.CardPrintList = {};
    }
  }
  // A start to be made again that finds nothing left to hand over (the End button handed it
  // over, a new month began) is done with.
  if (!attempted && sh.CardRetryMode == mode) {
    sh.CardRetryMode = 0;
    sh.CardFailureTold = false;
    sh.CardWords = FailedCardWords();
  }
}

int16_t PP03::kxxxxx(int16_t bottle) {
  auto& t = T();
  if (bottle >= 901 && bottle <= 999) return 1;
  const int P = std::min(120, static_cast<int>(text::CInt(MS(36))));
  bool found = false;
  for (int p = 1; p <= P; ++p)
    if (t.BottleMapTable[p] == bottle && t.BottleMapTable[p] > 0) found = true;
  if (!found) return 3;
  if (t.BalanceCount != 2) return 0;
  int16_t reach = 0;
  if (bottle <= 20) reach = 1;
  if (bottle > P - 20) reach = 2;
  return reach;
}

void PP03::pktpkt(int32_t record, std::string& jobClass) {
  bool read = false;
  const records::JobRecord job = ReadJob(record, &read);
  int k1 = 0, k2 = 0;
  if (!read) {   // not known now: offered to no fill until it is read
    jobClass = "";
    return;
  }
  const bool oneBalance = T().BalanceCount == 1;
  // A job of a tray a stopped console left is recorded from its cups first.
  if (LeftTrayRecord(record)) {
    jobClass = "";
    return;
  }
  // A recorded job is done, whatever its amounts say: one given up before anything was
  // weighed has them all 0.
  if (plsdat::RecordedInHistory(job) ||
      plsdat::IsPending(std::string_view(reinterpret_cast<const char*>(job.data()), records::JobRecord::kLength))) {
    jobClass = "";
    return;
  }
  std::string beyond;
  for (int i = 1; i <= 15; ++i) {
    if (text::Trim(job.ComponentCode(i)).empty() || !(text::Val(job.Amount(i)) > 0)) continue;
    if (text::Val(job.ActualAmount(i)) > 0) {
      jobClass = "";
      return;
    }
    int16_t bottle = 0;
    float solution = 0, conc = 0;
    StockFor(job, i, bottle, solution, conc);
    if (bottle == 0) {
      jobClass = "4";
      return;
    }
    // What the machine cannot do with the line: all of it, when it is more than the bottle gives
    // within the drip limit (a line within the dose tolerance is done as it stands).
    int16_t position = 0;
    // A bottle 901..999 is never dispensed (recorded with its amount); the end line's amount
    // is the cup's water, known only when the job is loaded.
    const bool notDripped = (bottle >= 901 && bottle <= 999) || text::Trim(job.ComponentCode(i)) == "END";
    if (!notDripped && UUPPA::FindBottlePosition(bottle, position)) {
      int16_t m = 1;
      plsdat::PositionCoordinateFile(m, position);
      const float own = plsdat::G().Position.Tolerance();
      const float tolerance = (own > 0 && own <= 0.2f) ? own : MS(42);
      const std::string line = text::Trim(job.ComponentCode(i)) + " " + text::Trim(text::Format(solution, "###0.000")) + " g";
      if (solution > tolerance && solution > UUPPA::DripLimitReach(bottle, tolerance))
        beyond += (beyond.empty() ? "" : ", ") + line;
    }
    const std::string master = plsdat::G().DyeMaster.Code();
    bool excluded = false;
    for (size_t p = 0; p + 12 <= ExcludedCodes.size(); p += 12)
      if (ExcludedCodes.compare(p, 12, text::PadRight(master, 12)) == 0) excluded = true;
    if ((oneBalance ? bottle > 0 : (bottle >= 1 && bottle <= 299)) && !excluded) {
      const int16_t reach = kxxxxx(bottle);
      if (reach == 3) {
        jobClass = "3";
        return;
      }
      if (reach == 1) ++k1;
      if (reach == 2) ++k2;
    }
  }
  // Lines within the dose tolerance are done as they stand (a job of only such lines is
  // recorded and handed back); a line beyond what a bottle gives within the drip limit refuses
  // the job.
  if (!beyond.empty()) {
    std::string t = consolefiles::CatalogueText(consolefiles::kBeyondReachText);
    RefusedLines[record] = text::Trim(job.JobCode()) + ": " + (t.empty() ? "more than the machine delivers within its drip limit:" : t) + " " + beyond;
    jobClass = "5";
    return;
  }
  RefusedLines.erase(record);
  if (k1 > 0 && k2 > 0) jobClass = "3";
  else if (k1 > 0) jobClass = "1";
  else if (k2 > 0) jobClass = "2";
  else jobClass = "0";
}

void PP03::RetryPendingRecords() {
  auto& g = plsdat::G();
  plsdat::LoadPendingRecords();
  if (g.PendingRecords.empty()) return;
  // Nothing is written before the recordings stand on the disk: a history written and its
  // queue record not (a power cut in between) is found again only through the keep.
  if (!g.PendingRecordsSaved) {
    if (!plsdat::SavePendingRecords()) return;
    UnkeptTold = false;
  }
  bool changed = false;
  std::string queue;
  bool queueRead = false;
  std::vector<records::JobRecord> written;
  for (size_t i = 0; i < g.PendingRecords.size();) {
    plsdat::PendingRecord& p = g.PendingRecords[i];
    if (!p.historyWritten) {
      // A write that failed may have reached the set all the same (a record the file layer
      // finished from its journal once the disk had room): then that record is the job's, and
      // it is written again in place with its companions instead of being appended a second
      // time.
      const int32_t found = plsdat::FindHistoryRecord(p.name, p.history, p.from);
      if (found < 0) {
        ++i;
        continue;
      }
      g.History = p.history;
      g.HistoryAmounts = p.amounts;
      g.HistoryWeights = p.weights;
      int16_t hm = 2;
      int32_t n = found;
      std::string name = p.name;
      plsdat::DispenseHistoryFile(hm, n, name);
      if (n <= 0) {
        ++i;
        continue;
      }
      p.job.SetResultText(text::PadRight(name + text::Trim(text::Format(n, "####0")), 10));
      p.historyWritten = true;
      changed = true;
    }
    // The queue record, found by what the job is: the compaction may have renumbered it.
    const std::string id = plsdat::JobIdentity(std::string_view(reinterpret_cast<const char*>(p.job.data()), records::JobRecord::kLength));
    auto same = [&](const records::JobRecord& j) {
      return plsdat::JobIdentity(std::string_view(reinterpret_cast<const char*>(j.data()), records::JobRecord::kLength)) == id;
    };
    int32_t r = 0;
    if (p.record > 0 && same(ReadJob(p.record))) r = p.record;
    if (r == 0) {
      if (!queueRead) queueRead = files::ReadAll(plsdat::kQueueFile, queue);
      for (size_t at = 0; r == 0 && at + records::JobRecord::kLength <= queue.size(); at += records::JobRecord::kLength)
        if (plsdat::JobIdentity(std::string_view(queue).substr(at, records::JobRecord::kLength)) == id)
          r = static_cast<int32_t>(at / records::JobRecord::kLength) + 1;
    }
    if (r > 0 && !WriteJob(r, p.job)) {
      ++i;
      continue;
    }
    std::string text = consolefiles::CatalogueText(consolefiles::kHistoryLaterText);
    if (text.empty()) text = "history written now:";
    const std::string words = text + " " + text::Trim(p.job.JobCode()) + (r > 0 ? "" : "  (no longer in the queue)");
    Box(words);
    written.push_back(p.job);
    g.PendingRecords.erase(g.PendingRecords.begin() + static_cast<long>(i));
    changed = true;
  }
  if (changed && !plsdat::SavePendingRecords()) TellUnkept();
  if (!changed && !g.PendingRecordsSaved && plsdat::SavePendingRecords()) UnkeptTold = false;
  for (const records::JobRecord& job : written) TrayRecordedNow(job);
}

void PP03::TellUnkept() {
  if (UnkeptTold) return;
  UnkeptTold = true;
  std::string jobs;
  for (const auto& p : plsdat::G().PendingRecords) jobs += (jobs.empty() ? "" : ", ") + text::Trim(p.job.JobCode());
  const std::string words = "recordings not kept on the disk (" + std::string(plsdat::kPendingRecordFile) + "): " + jobs +
                            "; they are lost if the console ends before they are written";
  Box(words);
}

void PP03::TrayRecordedNow(const records::JobRecord& job) {
  // A tray that showed "???" only because a job's recording was kept turns "OK" once the last
  // of them is written.
  const std::string id = plsdat::JobIdentity(std::string_view(reinterpret_cast<const char*>(job.data()), records::JobRecord::kLength));
  for (auto& [tray, ids] : KeptOfTray) {
    if (ids.erase(id) == 0 || !ids.empty()) continue;
    if (text::Trim(Label28[tray - 1].Caption()) == "???") Label28[tray - 1].SetCaption("OK");
  }
}

void PP03::TellMissingCards() {
  if (!files::Exists(tres::kMissingCardsFile)) return;
  std::string bytes;
  if (!files::ReadAll(tres::kMissingCardsFile, bytes) || !files::DeleteFile(tres::kMissingCardsFile)) return;
  std::string list;
  for (const std::string& line : SplitAt(bytes, "\r\n")) {
    const auto f = SplitAt(line, "\t");
    if (f.size() < 2) continue;
    list += (list.empty() ? "" : "; ") + f[0] + " " + CardsOf(f[1]) + (f.size() > 2 ? " (" + f[2] + ")" : "");
  }
  if (list.empty()) return;
  std::string text = consolefiles::CatalogueText(consolefiles::kCardsMissingText);
  if (text.empty()) text = "cards missing:";
  Say(0, text + " " + list);
}

void PP03::TellRefused(int32_t record) {
  auto it = RefusedLines.find(record);
  if (it == RefusedLines.end()) return;
  if (!RefusalsTold.insert(it->second).second) return;
  Box(it->second);
}

void PP03::PP24() {
  auto& t = T();
  const int N = Trays();
  const int slots = t.BalanceCount == 1 ? 6 : 7;
  for (int tray = 1; tray <= slots; ++tray) {
    const int16_t b = t.TrayBalanceTable[tray - 1];
    const float x = b == 2 ? DCT(89 + (N - tray + 1)) : DCT(39 + tray);
    const std::string caption = text::Trim(Label28[tray - 1].Caption());
    for (int j = 0; j < 4; ++j) {
      const int k = (tray - 1) * 4 + j;
      int32_t r = text::CLng(std::floor(text::Val(Text1[k].Text())));
      if (caption == "OK" || text::CInt(x) == 0) {
        r = 0;
        Text1[k].SetText("");
      }
      std::string cls = "-";
      if (r > 0) {
        plsdat::G().DyeSearchBalance = b;
        cls.clear();
        pktpkt(r, cls);
        if (cls == "5") {
          TellRefused(r);
          Text1[k].SetText("");
        }
        if ((cls == "1" && b == 2) || (cls == "2" && b == 1) || cls == "3" || cls == "5" || cls.empty()) r = 0;
      }
      t.QueueSlotRecords[k] = r;
      if (r >= 1) {
        const records::JobRecord job = ReadJob(r);
        Label29[k].SetCaption(text::Left(text::Trim(job.JobCode()), 7));
        Label29[k].SetForeColor(0);
      } else {
        Label29[k].SetForeColor(12);
      }
      if (cls == "3") Text1[k].SetText("0");
    }
  }
}

int32_t PP03QueueCount(int16_t selector);
int32_t PP03QueueCount(int16_t selector) { return QueueCount(selector); }
