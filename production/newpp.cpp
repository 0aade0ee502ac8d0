/*
 * Keeps recipes, jobs and delivery queues in fixed-length record files and carries delivered
 * weights back from a queue to its job and then to its recipe. Records pass through the shared
 * buffers in g_state, so a caller fills the buffer before a write and takes the result out before
 * the next call replaces it. Appending a job splits it over six queue files. Updating a queue
 * record runs FinishJob, which may update the job and, once that is complete, the recipe. The
 * procedures call one another, so handles are closed before a nested call opens the same file.
 */
#include "production/newpp.h"

#include <cmath>

#include "platform/files/files.h"
#include "platform/text/text.h"
#include "production/ADCC.h"
#include "production/QZQZ.h"
#include "production/prodfiles.h"
#include "production/prodtables.h"

namespace newpp {

namespace {
State g_state;

// Pads one digit: 7 gives "07", 12 stays "12".
std::string TwoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// A file that does not exist counts as deleted, so a delete can be repeated without raising an
// error.
bool DeleteIfThere(const std::string& path, size_t length) {
  files::RecordFile f(path, length);
  return !f.exists() || f.Delete();
}

// Checks the form alone, length and digits; an empty or shorter month fails.
bool SixDigits(const std::string& s) {
  if (s.size() != 6) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}
}  // namespace

State& G() { return g_state; }
void Reset() { g_state = State{}; }

std::string OutputTestValuesPath() {
  return QZQZ::G().BaseFolder + "\\DAT3\\GN12AS" + std::to_string(QZQZ::G().LineNumber) + ".12";
}
std::string TextLinesPath(int16_t file) { return QZQZ::G().BaseFolder + "\\DAT3\\GNEP" + TwoDigits(file) + ".888"; }
std::string PrintLayoutPath() { return QZQZ::G().BaseFolder + "\\DAT3\\GNEPP.777"; }
std::string RecipeMonthPath(const std::string& month) { return QZQZ::G().BaseFolder + "\\DAT3\\G" + month + ".666"; }
std::string JobPath(int16_t position) { return QZQZ::G().BaseFolder + "\\DAT2\\toabcd" + std::to_string(position) + ".dat"; }
std::string DeliveryQueuePath(int16_t position, int16_t group) {
  return QZQZ::G().BaseFolder + "\\DAT2\\qzn" + TwoDigits(position) + std::to_string(group) + ".dat";
}

// The last parameter is ignored, since the path depends on the line number. An operation other
// than 1 or 2 just tests that the file opens.
bool OutputTestValuesFile(int16_t operation, int16_t row, int16_t) {
  auto h = prodfiles::Open(OutputTestValuesPath(), 48);
  if (!h.ok()) return false;
  if (operation == 1) return prodfiles::ReadRow(h, row, g_state.OutputTestValues);
  if (operation == 2) return prodfiles::WriteRow(h, row, g_state.OutputTestValues);
  return true;
}

// The file is brought to its minimum size before either operation, so a failure there also fails a
// plain read.
bool TextLinesFile(int16_t operation, int32_t row, int16_t file) {
  auto h = prodfiles::Open(TextLinesPath(file), 80);
  if (!h.ok() || !prodfiles::PreSize<prodrecords::NoteLineRecord>(h, 320)) return false;
  if (operation == 1) return prodfiles::ReadRow(h, row, g_state.NoteLineRow);
  if (operation == 2) return prodfiles::WriteRow(h, row, g_state.NoteLineRow);
  return true;
}

bool PrintLayoutFile(int16_t operation, int32_t row) {
  auto h = prodfiles::Open(PrintLayoutPath(), 80);
  if (!h.ok() || !prodfiles::PreSize<prodrecords::RecipePrintLayoutRecord>(h, 576)) return false;
  if (operation == 1) return prodfiles::ReadRow(h, row, g_state.PrintLayoutRow);
  if (operation == 2) return prodfiles::WriteRow(h, row, g_state.PrintLayoutRow);
  return true;
}

// row is both input and output: operations 0 and 7 overwrite it with the count or the row found,
// while 1 and 2 take it as the row to use.
void RecipeMonthFile(int16_t operation, int32_t& row, int16_t& error, const std::string& month, const std::string& code) {
  error = 0;
  const std::string path = RecipeMonthPath(month);
  long rows = 0;
  {
    auto h = prodfiles::Open(path, 932);
    if (!h.ok()) {
      error = 1;
      return;
    }
    rows = prodfiles::Rows(h);
    switch (operation) {
      case 0:
        row = static_cast<int32_t>(rows);
        break;
      case 1:
        if (!prodfiles::ReadRow(h, row, g_state.RecipeRow)) error = 1;
        break;
      case 2:
        if (!prodfiles::WriteRow(h, row, g_state.RecipeRow)) error = 1;
        break;
      // Searches from the end, so a code in rows 2 and 4 gives 4; row 0 means not found. Records
      // are read into a local, so RecipeRow is not loaded and the caller must follow with
      // operation 1.
      case 7: {
        row = 0;
        const std::string key = text::Trim(code);
        for (long r = rows; r >= 1; --r) {
          prodrecords::ProductionRecipeRecord rec;
          if (!h.Read(r, rec.data())) {
            error = 1;
            break;
          }
          if (text::Trim(rec.Code()) == key) {
            row = static_cast<int32_t>(r);
            break;
          }
        }
        break;
      }
      default:
        break;
    }
  }
  // rows was counted before the operation, so the first write into an empty file still sees 0
  // here; without the exception for operation 2 the recipe just written would be deleted with its
  // file.
  if (operation == 3 || (rows == 0 && operation != 2))
    if (!DeleteIfThere(path, 932)) error = 1;
}

void JobFile(int16_t operation, int32_t& row, int16_t position, int16_t& error) {
  error = 0;
  // A failed delete does not stop the loop: the remaining queue files are still tried, and error
  // reports that at least one failed.
  if (operation == 5) {
    if (!DeleteIfThere(JobPath(position), 603)) error = -1;
    for (int16_t g = 1; g <= 6; ++g) {
      int32_t r = 0;
      int16_t e = 0;
      DeliveryQueueFile(5, r, position, g, e);
      if (e) error = -1;
    }
    return;
  }
  bool distribute = false;
  {
    auto h = prodfiles::Open(JobPath(position), 603);
    if (!h.ok()) {
      error = -1;
      return;
    }
    const long rows = prodfiles::Rows(h);
    switch (operation) {
      case 0:
        row = static_cast<int32_t>(rows);
        break;
      case 1:
        if (!prodfiles::ReadRow(h, row, g_state.JobRow)) error = -1;
        break;
      // On an empty job file row becomes 0 and JobRow keeps its earlier content, so check row
      // before using the buffer.
      case 11:
        row = static_cast<int32_t>(rows);
        if (rows > 0 && !prodfiles::ReadRow(h, rows, g_state.JobRow)) error = -1;
        break;
      // An empty job file returns here without an error and leaves the queue files alone.
      // Otherwise the last job is rewritten with state 0 and start time -1 before its queues are
      // dropped.
      case 21: {
        if (rows == 0) return;
        if (!prodfiles::ReadRow(h, rows, g_state.JobRow)) {
          error = -1;
          return;
        }
        g_state.JobRow.SetState(0);
        g_state.JobRow.SetStartTime(-1);
        if (!prodfiles::WriteRow(h, rows, g_state.JobRow)) {
          error = -1;
          return;
        }
        break;
      }
      // Row 0 is replaced by the new record's number, which the caller gets back. Updating an
      // existing row does not distribute it again, so FinishJob can write a job without adding
      // queue records.
      case 2:
        if (row == 0) {
          row = static_cast<int32_t>(rows + 1);
          distribute = true;
        }
        if (!prodfiles::WriteRow(h, row, g_state.JobRow)) {
          error = -1;
          return;
        }
        break;
      default:
        break;
    }
  }
  if (operation == 21) {
    for (int16_t g = 1; g <= 6; ++g) {
      int32_t r = 0;
      int16_t e = 0;
      DeliveryQueueFile(5, r, position, g, e);
      if (e) error = -1;
    }
  }
  if (!distribute) return;
  const auto& job = g_state.JobRow;
  // Group g serves stations 12(g-1)+1 to 12g, so group 2 takes 13 to 24. A component keeps its
  // slot number: station 17 in slot 3 of the job lands in slot 3 of queue 2, and that slot stays
  // zero in the other queues. QueueRow is overwritten on the way.
  for (int16_t g = 1; g <= 6; ++g) {
    auto& q = g_state.QueueRow;
    for (int j = 1; j <= 12; ++j) {
      q.SetStation(j, 0);
      q.SetTarget(j, 0);
      q.SetActual(j, 0);
    }
    q.SetTankWater(0);
    q.SetStartTime(0);
    int counted = 0;
    for (int j = 1; j <= 12; ++j) {
      const int16_t s = job.Station(j);
      if (s >= 12 * (g - 1) + 1 && s <= 12 * g) {
        q.SetStation(j, s);
        q.SetTarget(j, job.Target(j));
        q.SetActual(j, job.Actual(j));
        ++counted;
      }
    }
    // A group without stations still gets its record, with start time 0, because FinishJob matches
    // queue records to jobs by counting from the end.
    if (counted > 0) q.SetStartTime(prodtables::Now());
    // Must be 0 for each group: the append changes r to the new row number, and a nonzero row
    // would mean an update.
    int32_t r = 0;
    int16_t e = 0;
    DeliveryQueueFile(2, r, position, g, e);
    if (e) error = -1;
  }
}

void DeliveryQueueFile(int16_t operation, int32_t& row, int16_t position, int16_t group, int16_t& error) {
  error = 0;
  const std::string path = DeliveryQueuePath(position, group);
  if (operation == 5) {
    if (!DeleteIfThere(path, 176)) error = 1;
    return;
  }
  // Clearing before a read means an empty queue under operation 11 yields zeros, not the previous
  // record.
  auto clear = [] {
    auto& q = g_state.QueueRow;
    for (int j = 1; j <= 12; ++j) {
      q.SetStation(j, 0);
      q.SetTarget(j, 0);
      q.SetActual(j, 0);
    }
    q.SetTankWater(0);
    q.SetStartTime(0);
  };
  long rows = 0;
  {
    auto h = prodfiles::Open(path, 176);
    if (!h.ok()) {
      error = 1;
      return;
    }
    rows = prodfiles::Rows(h);
    if (operation == 0) row = static_cast<int32_t>(rows);
    if (operation == 1) {
      clear();
      if (!prodfiles::ReadRow(h, row, g_state.QueueRow)) error = 1;
    }
    if (operation == 11) {
      clear();
      row = static_cast<int32_t>(rows);
      if (rows > 0 && !prodfiles::ReadRow(h, rows, g_state.QueueRow)) error = 1;
    }
    // Appending returns before FinishJob: a new record is stored as it stands, and JobFile relies
    // on this while distributing.
    if (operation == 2 && row == 0) {
      row = static_cast<int32_t>(rows + 1);
      if (!prodfiles::WriteRow(h, row, g_state.QueueRow)) error = 1;
      return;
    }
  }
  // FinishJob runs before the write because it may set the start time in QueueRow to 0, and that
  // change has to reach the file.
  if (operation == 2 && row > 0) {
    // The job procedures open the queue files themselves: the queue file is closed here.
    FinishJob(position, row, static_cast<int32_t>(rows));
    auto h = prodfiles::Open(path, 176);
    if (!h.ok() || !prodfiles::WriteRow(h, row, g_state.QueueRow)) error = 1;
  }
}

// Both limits must be exceeded. With target 100, actual 97 and limits 2 and 0.05, the difference 3
// passes the first but the share 0.03 does not, so the row is done. The zero target returns before
// the division.
bool RowPending(float target, float actual, float absoluteLimit, float relativeLimit) {
  const float d = target - actual;
  if (target == 0) return false;
  return d > absoluteLimit && std::fabs(d / target) > relativeLimit;
}

void FinishJob(int16_t position, int32_t queueRow, int32_t queueRows) {
  const auto& t = prodtables::T();
  const float a = t.DeliverySettings[8], r = t.DeliverySettings[9];
  auto& q = g_state.QueueRow;
  // One pending station ends the procedure, leaving the job untouched and the start time as it
  // was.
  for (int j = 1; j <= 12; ++j)
    if (q.Station(j) > 0 && RowPending(q.Target(j), q.Actual(j), a, r)) return;
  q.SetStartTime(0);
  // Each job appends one record to every queue file of its position, so a queue record
  // belongs to the job as far from the end of the job file as it stands from the end of
  // its queue file.
  int32_t jobs = 0;
  int16_t error = 0;
  const prodrecords::DeliveryQueueRecord queue = q;
  JobFile(0, jobs, position, error);
  // With 10 jobs, 4 queue records and queue row 3, the record is one from the end, so it belongs
  // to job 10 - (4 - 3) = 9. A result below 1 has no job and is dropped.
  const int32_t jobRow = jobs - (queueRows - queueRow);
  if (error || jobs == 0 || jobRow < 1) return;
  int32_t readRow = jobRow;
  JobFile(1, readRow, position, error);
  if (error) return;
  auto& job = g_state.JobRow;
  // Slots served by other groups are zero in this record; skipping them keeps the weights those
  // queues have already put into the job.
  for (int j = 1; j <= 12; ++j)
    if (queue.Actual(j) > 0 && queue.Station(j) > 0) job.SetActual(j, queue.Actual(j));
  // The whole job is tested again, since components from other queues may still be pending; the
  // last queue to complete finishes it.
  bool unfinished = false;
  for (int j = 1; j <= 12; ++j)
    if (job.Station(j) > 0 && RowPending(job.Target(j), job.Actual(j), a, r)) unfinished = true;
  if (!unfinished) StampFinished(job);
  // The two-unit machine keeps no tank water in its queues and no recipe files: it writes
  // the job alone.
  const bool two = QZQZ::TwoUnit();
  if (!two) job.SetTotal(job.Total() + queue.TankWater());
  int32_t write = jobRow;
  JobFile(2, write, position, error);
  // DeliveryQueueFile writes QueueRow after this returns, so the buffer must hold this record with
  // its start time of 0.
  g_state.QueueRow = queue;
  if (unfinished || error || two) return;
  RecipeTakesActuals(job);
}

// The time is taken once so that the parts agree; day 5 at 14:07 gives "051407".
void StampFinished(prodrecords::ProductionJobRecord& job) {
  const text::DateTime now = text::Now();
  job.SetState(2);
  job.SetFinishStamp(TwoDigits(now.day) + TwoDigits(now.hour) + TwoDigits(now.minute));
}

void RecipeTakesActuals(const prodrecords::ProductionJobRecord& finished) {
  const prodrecords::ProductionJobRecord job = finished;
  // The recipe the job came from: only a month of six digits names a recipe file.
  const std::string month = text::Trim(job.RecipeMonth());
  if (!SixDigits(month) || job.RecipeRow() < 1) return;
  int32_t recipe = job.RecipeRow();
  int16_t recipeError = 0;
  // Counting first catches a recipe row beyond the end of the month file. The call replaces recipe
  // with the count, so it is set again before the read.
  RecipeMonthFile(0, recipe, recipeError, month, "");
  if (recipeError || recipe < job.RecipeRow()) return;
  recipe = job.RecipeRow();
  RecipeMonthFile(1, recipe, recipeError, month, "");
  if (recipeError) return;
  for (int j = 1; j <= 12; ++j) {
    const int16_t l = job.RecipeLine(j);
    // Recipe lines run from 1 to 15; a component with no valid line or no station leaves the
    // recipe as it was.
    if (l < 1 || l > 15 || job.Station(j) <= 0) continue;
    g_state.RecipeRow.SetActual(l, text::Left(text::StrSingle(job.Actual(j)), 9));
  }
  RecipeMonthFile(2, recipe, recipeError, month, "");
}

void ComputeComponentAmount(const std::string& code, float lineAmount, float fabricWeight, float totalBath,
                            std::string& type, std::string& unit, float& concentration, float& amount,
                            int16_t& masterRow) {
  int16_t error = 0;
  masterRow = 0;
  ADCC::ChemicalMasterFile(7, masterRow, error, text::Trim(code));
  const auto& m = ADCC::G().ChemicalMasterRow;
  concentration = masterRow > 0 ? m.Concentration() : 0.0f;
  // An unknown code or a zero concentration gives amount 0 and avoids the divisions below; type
  // and unit keep the caller's values.
  if (concentration == 0 || masterRow == 0) {
    concentration = 0;
    amount = 0;
    return;
  }
  // Type "A" scales with the bath: bath 2000, line amount 5 and concentration 50 give 2000 * 5 /
  // 100 * 2 = 200. Other types scale with the fabric: weight 400000, line amount 3 and
  // concentration 50 give 4 * 3 / 0.5 * 1000 = 24000.
  if (m.Type() == "A") {
    type = "A";
    amount = totalBath * lineAmount / 100.0f * (100.0f / concentration);
  } else {
    type = "D";
    amount = ((fabricWeight / 1000.0f) / 100.0f * lineAmount) / (concentration / 100.0f) * 1000.0f;
  }
  // The unit changes the result tenfold: 200 from above becomes 200000 for "%" and 20000 for "g".
  float e = 1;
  if (m.Unit() == "%") {
    unit = "%";
  } else {
    unit = "g";
    e = 10;
  }
  amount = amount / e * 1000.0f;
}

}  // namespace newpp
