/*
 * Moves fixed-length records between the hub's disk files and the buffers in the shared state that
 * G() hands out. A caller picks a mode and, for a write, first fills the matching buffer; after a
 * read it takes its data from there. Several procedures fill a short file up before they carry out
 * the mode. The buffers are shared, so the next read or search of the same kind replaces what an
 * earlier one loaded; ChooseStockBottle relies on this by working on the record a dye master
 * search left behind. Failures come back in different forms: a false result, kFail, -999,
 * LastWriteResult, or an untouched buffer.
 */
#include "hub/adppdat.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/files/files.h"
#include "platform/text/text.h"

namespace adppdat {
namespace {

using files::RecordFile;
using files::RecordHandle;

// A random-access open of a hub file for one call: made empty when it is missing and its
// folder is there; the handle fails when the folder is missing.
RecordHandle OpenFile(const std::string& winPath, size_t len, bool exclusive = false) {
  return RecordFile(winPath, len).Use(true, true, exclusive);
}

// Drops the handle and deletes the file.
bool Remove(RecordHandle& f, const std::string& winPath) {
  // The handle goes first because Windows normally refuses to delete a file that is still held
  // open.
  f = RecordHandle();
  return RecordFile(winPath, 1).Delete();
}

using files::Clip16;
using files::ReadInto;

// A file of fewer than `below` records is extended with copies of `fill` to `size` records and
// `count` becomes `size`. False when it could not be extended (count then unchanged).
bool ExtendShort(RecordHandle& f, long& count, long below, long size, const uint8_t* fill) {
  // With below 264 and size 660, a file of 263 records grows to 660 while one of 264 stays as it
  // is, so callers must still cope with records past the end.
  if (count >= below) return true;
  if (!f.ExtendTo(size, fill)) return false;
  count = size;
  return true;
}

State g_state;

constexpr size_t kJobLen = records::JobRecord::kLength;

// Code comparison of the dye master: upper and lower case are equal.
std::string Upper(std::string_view s) { return text::UCase(s); }

// The 12 bytes a key takes in the code field of the dye master.
std::string CodeField12(const std::string& key) {
  // Passing the key through a scratch record gives it the layout of a stored code, so both sides
  // of a comparison are the same 12 bytes wide.
  records::DyeMasterRecord r;
  r.SetCode(key);
  return Upper(r.Raw(1, 12));
}

}  // namespace

State& G() { return g_state; }
// Also puts the settings back to their defaults, for example DataSetSelector to 1, so they have to
// be loaded again afterwards. References obtained from G() stay valid because the object is
// assigned in place.
void Reset() { g_state = State{}; }

// =====================================================================================
// Job files
// =====================================================================================

void JobFileAtPath(int16_t& mode, int16_t& record, const std::string& path, int16_t& result) {
  State& s = g_state;
  // A write holds the file alone from the count on, so that an append's number is the one
  // after the last record at the moment it is written.
  RecordHandle f = OpenFile(path, kJobLen, mode == 2);
  if (!f.ok()) { result = kFail; return; }
  // Whole records only: a record cut short by a writer that was killed is not a job.
  long count = f.Count();
  // Record numbers and the result are 16-bit, so a file with more than 32767 records is refused
  // instead of having its count wrap to a negative number.
  if (count < 0 || count > 32767) { result = kFail; return; }
  records::JobRecord gap;  // blank job record for a gap before a record written far out
  switch (mode) {
    case 0:
      record = static_cast<int16_t>(count);
      break;
    case 1: {
      if (record < 1) { result = kFail; return; }
      if (record > count) {
        // Reading past the end is not a failure: the changed mode tells the caller that no record
        // was there, the recipe in the buffer is cleared, and result still receives the count.
        mode = -1;
        s.CurrentJob.ClearRecipe(false);
        break;
      }
      records::JobRecord r;
      if (!f.ReadOrBlank(record, r.data(), gap.data())) { result = kFail; return; }
      s.CurrentJob = r;
      break;
    }
    case 2: {
      // Record 0 means append: with 57 records on file the new one becomes 58. A full file of
      // 32767 would give 32768, which the next check rejects before the narrowing to 16 bits.
      long n = record == 0 ? count + 1 : record;
      if (n < 1 || n > 32767) { result = kFail; return; }
      // The line end is set on a copy, and the shared buffer takes it over after the write has
      // succeeded, so a failed call leaves the buffer as it was.
      records::JobRecord r = s.CurrentJob;
      r.SetCrLf();
      if (!f.Write(n, r.data(), gap.data())) { result = kFail; return; }
      s.CurrentJob = r;
      record = static_cast<int16_t>(n);
      break;
    }
    case 3:
      if (!Remove(f, path)) { result = kFail; return; }
      break;
    case -1:
      s.CurrentJob.ClearRecipe(false);
      break;
    default:
      break;
  }
  // This is the count from the opening, so after an append it is one less than the number returned
  // in record.
  result = static_cast<int16_t>(count);
}

bool JobFileRange(const std::string& path, long first, long n, files::LargeBuffer& bytes, int16_t& count) {
  bytes.clear();
  count = 0;
  RecordHandle f = OpenFile(path, kJobLen);
  if (!f.ok()) return false;
  const long c = f.Count();
  if (c < 0 || c > 32767) return false;
  count = static_cast<int16_t>(c);
  // A start outside the file is a success with no bytes; the caller tells it from a failure by the
  // return value and can still use count.
  if (first < 1 || first > c) return true;
  // The length is cut at the end of the file: with 10 records, first 8 and n 5 give min(5, 3),
  // that is records 8 to 10.
  return f.ReadRange(first, std::min(n, c - first + 1), bytes);
}

void LocalJobFile(int16_t mode, int32_t& record, int16_t selector) {
  State& s = g_state;
  // Clearing works on the buffer alone, so it is done before a file is opened and cannot fail for
  // want of one.
  if (mode == -1) {
    s.CurrentJob.ClearRecipe(true);
    return;
  }
  std::string path = std::string("c:\\veskexe") + (selector == 0 ? "\\data\\AD000.DAT" : "\\dAT\\AD001.DAT");
  RecordHandle f = OpenFile(path, kJobLen);
  if (!f.ok()) {  // every step of the call fails and is skipped
    if (mode == 2) s.LastWriteResult = kFail;
    return;
  }
  long count = f.Count();
  // Extension step: blank records written from a cleared copy, the buffer untouched.
  if (count >= 0 && count < 100) {
    // The size depends on the selector: the job pad grows to 100 records, the recipe store to
    // 43224. The test for fewer than 100 serves both, so a store that already holds 100 or more is
    // not extended.
    long target = selector == 0 ? kJobPadRecords : kRecipeStoreRecords;
    records::JobRecord blank = s.CurrentJob;
    blank.ClearRecipe(true);
    blank.SetCrLf();
    // If the extension fails, count keeps its old value and the requested mode is still carried
    // out.
    if (f.ExtendTo(target, blank.data())) count = target;
  }
  switch (mode) {
    case 0:
      if (count >= 0) record = static_cast<int32_t>(count);
      break;
    case 1: {
      // A record past the end reads as a blank record (header numbers 0).
      records::JobRecord blank, r;
      // The record is read into a local first, so a failed read leaves CurrentJob unchanged.
      if (f.ReadOrBlank(record, r.data(), blank.data())) s.CurrentJob = r;
      break;
    }
    case 2:
      // Unlike JobFileAtPath, this changes the shared buffer itself, and does so even when the
      // record number below turns out not to be writable.
      s.CurrentJob.SetCrLf();
      if (record > 0) {
        records::JobRecord gap;
        // Just the failure is recorded: a good write does not put LastWriteResult back to 0, so a
        // caller that wants to judge this write sets it to 0 beforehand. A record number of 0 or
        // less writes nothing and leaves the flag alone.
        if (!f.Write(record, s.CurrentJob.data(), gap.data())) s.LastWriteResult = kFail;
      }
      break;
    case 3:
      Remove(f, path);
      break;
    default:
      break;
  }
}

// =====================================================================================
// Slot order and path settings
// =====================================================================================

void SlotOrderFile(int16_t mode, int32_t& record) {
  State& s = g_state;
  constexpr size_t len = records::SlotOrderRecord::kLength;
  const std::string path = "c:\\veskexe\\dat\\AD003.DAT";
  RecordHandle f = OpenFile(path, len);
  if (!f.ok()) {
    if (mode == 2) s.LastWriteResult = kFail;
    return;
  }
  long count = f.Count();
  records::SlotOrderRecord zeros;  // "0000000000"
  if (count >= 0 && count < 100) {
    // The first use of a short file lays out all 4608 orders as zeros, the same content that a
    // read past the end returns.
    if (f.ExtendTo(kSlotOrderRecords, zeros.data())) count = kSlotOrderRecords;
  }
  switch (mode) {
    case 0:
      if (count >= 0) record = static_cast<int32_t>(count);
      break;
    case 1: {
      records::SlotOrderRecord r;
      if (f.ReadOrBlank(record, r.data(), zeros.data())) s.CurrentSlotOrder = r;
      break;
    }
    case 2:
      // As in LocalJobFile, a number below 1 is skipped without setting the flag, and a success
      // does not clear an earlier kFail.
      if (record > 0 && !f.Write(record, s.CurrentSlotOrder.data(), zeros.data())) s.LastWriteResult = kFail;
      break;
    case 3:
      Remove(f, path);
      break;
    default:
      break;
  }
}

namespace {

// Shared body of the two path settings files, which differ in their path alone. Nothing is
// reported back: after a failure the buffer or record simply keeps its value.
void PathSettings(const char* path, int16_t mode, int16_t& record) {
  State& s = g_state;
  constexpr size_t len = hub::PathSettingsRecord::kLength;
  RecordHandle f = OpenFile(path, len);
  long count = f.Count();
  if (count < 0) return;
  hub::PathSettingsRecord blank;
  // count is not updated here, so mode 0 reports what was found at opening: a file of 40 records
  // yields 40 although it now holds 100.
  if (count < 100) f.ExtendTo(100, blank.data());
  switch (mode) {
    case 0:
      record = Clip16(count);
      break;
    case 1:
      ReadInto(f, record, s.CurrentPathSetting, blank.data());
      break;
    case 2:
      if (record > 0) f.Write(record, s.CurrentPathSetting.data(), blank.data());
      break;
    default:
      break;
  }
}

}  // namespace

void PathSettingsFile(int16_t mode, int16_t& record) { PathSettings("c:\\veskexe\\data\\AD002.DAT", mode, record); }
void PathSettingsFileB(int16_t mode, int16_t& record) { PathSettings("c:\\veskexe\\data\\AD002b.DAT", mode, record); }


// =====================================================================================
// Dye master
// =====================================================================================

std::string DyeMasterPath() {
  // The selector is looked up anew at each call, so a change of data set takes effect with the
  // next dye master call.
  switch (g_state.DataSetSelector) {
    case 2: return "c:\\veskexe\\data\\vesk50b.80";
    case 3: return "c:\\veskexe\\data\\vesk50C.80";
    case 4: return "c:\\veskexe\\data\\vesk50D.80";
    default: return "c:\\veskexe\\data\\vesk50.80";  // 1, below 1, and (not occurring) above 4
  }
}

// number and key change meaning with the mode. number is a record number in modes 1, 2, 3 and -3,
// a bottle number in modes 4, -4 and 8, and the record found in modes 5, 6 and 8. key is a dye
// code, except in mode 4, where it holds a record number as text. The searches overwrite
// CurrentDyeMaster, so a record being edited has to be saved or copied before one is run.
bool DyeMasterFile(int16_t mode, int16_t& number, std::string& key) {
  State& s = g_state;
  using R = records::DyeMasterRecord;
  constexpr size_t len = R::kLength;
  RecordHandle f = OpenFile(DyeMasterPath(), len);
  long count = f.Count();
  if (count < 0) return false;
  const R zero{};  // a blank record is 256 zero bytes
  if (!ExtendShort(f, count, 264, kDyeMasterRecords, zero.data())) return false;
  // Searches read the records one after the other into the buffer and stop at the first hit;
  // the file is taken in with one read.
  std::string all;
  bool loaded = false;
  auto readInto = [&](long i) {
    if (!loaded) {
      // The whole file is fetched once, at the first record a search asks for; later records of
      // that call come from memory.
      if (!f.ReadRange(1, f.Count(), all)) return false;
      loaded = true;
    }
    size_t off = static_cast<size_t>(i - 1) * len;
    // A file of 264 to 659 records was not extended, so the part past its end is supplied as zero
    // bytes. With 300 records, 301 to 660 look like blank ones to the search.
    for (size_t k = 0; k < len; ++k)
      s.CurrentDyeMaster.bytes[k] = off + k < all.size() ? static_cast<uint8_t>(all[off + k]) : 0;
    return true;
  };
  switch (mode) {
    case 0:
      number = Clip16(count);
      return true;
    case 1: {
      R r;
      if (!f.ReadOrBlank(number, r.data(), zero.data())) return false;
      for (int st = 5; st <= 6; ++st) {
        float c = r.Concentration(st);
        int16_t b = r.Bottle(st);
        // Written as a negated range test so that a concentration that is not a number is also
        // caught. Stages 5 and 6 are zeroed in the copy just read; the file changes only if the
        // caller writes the record back.
        if (!(c >= 0 && c <= 100 && b >= 1 && b <= 1000)) {
          r.SetConcentration(st, 0);
          r.SetBottle(st, 0);
        }
      }
      s.CurrentDyeMaster = r;
      return true;
    }
    case 2:
      return f.Write(number, s.CurrentDyeMaster.data(), zero.data());
    case 3:
    case -3: {
      // Mode 3 checks the code against all 660 records, mode -3 against 201 to 264 only.
      long from = mode == 3 ? 1 : 201, to = mode == 3 ? kDyeMasterRecords : 264;
      std::string k = Upper(key);
      for (long i = from; i <= to; ++i) {
        if (!readInto(i)) return false;
        // The record's own number is excluded, so saving a record under its existing code is no
        // duplicate. An emptied key is the signal that another record has the code. key itself is
        // not trimmed here, so it must come without outer blanks.
        if (Upper(text::Trim(s.CurrentDyeMaster.Code())) == k && i != number) {
          key.clear();
          break;
        }
      }
      return true;
    }
    case 4: {
      // Here key names the record to leave out, so that a dye does not collide with its own
      // bottles.
      long t = static_cast<long>(text::Val(key));
      for (long i = 1; i <= kDyeMasterRecords; ++i) {
        if (!readInto(i)) return false;
        const R& r = s.CurrentDyeMaster;
        if (!r.InUse() || i == t) continue;
        // Stage 1 claims its bottle whatever its concentration, while stages 2 to 4 count only
        // with a concentration above 0. number set to 0 tells the caller that the bottle is taken.
        bool hit = r.Bottle(1) == number;
        for (int st = 2; st <= 4 && !hit; ++st) hit = r.Bottle(st) == number && r.Concentration(st) > 0;
        if (hit) { number = 0; break; }
      }
      return true;
    }
    case -4: {
      std::string k = CodeField12(key);
      for (long i = 1; i <= kDyeMasterRecords; ++i) {
        if (!readInto(i)) return false;
        const R& r = s.CurrentDyeMaster;
        if (Upper(r.Raw(1, 12)) != k) continue;
        bool hit = false;
        // A hit needs the stored bottle to lie above number - 40. For number 75, bottle 36 gives
        // 39 and is a hit, bottle 30 gives 45 and is not; a bottle above number gives a negative
        // difference and is a hit too.
        for (int st = 1; st <= 4 && !hit; ++st) hit = r.Concentration(st) > 0 && number - r.Bottle(st) < 40;
        if (hit) { number = 0; break; }
      }
      return true;
    }
    case 5: {
      std::string k = Upper(key);
      for (long i = 1; i <= kDyeMasterRecords; ++i) {
        if (!readInto(i)) return false;
        // Without a match number keeps the value it came with, unlike mode 6, which starts from 0.
        // A caller of mode 5 therefore presets a value it can recognise.
        if (Upper(text::Trim(s.CurrentDyeMaster.Code())) == k) { number = static_cast<int16_t>(i); break; }
      }
      return true;
    }
    case 6: {
      // Zero is set before the first read, so both an unknown code and a read that fails during
      // the search leave 0.
      number = 0;
      std::string k = CodeField12(key);
      for (long i = 1; i <= kDyeMasterRecords; ++i) {
        if (!readInto(i)) return false;
        if (Upper(s.CurrentDyeMaster.Raw(1, 12)) == k) { number = static_cast<int16_t>(i); break; }
      }
      return true;
    }
    case 8: {
      // The bottle looked for is saved first, because number becomes the result and also ends the
      // outer loop once it is no longer 0.
      int16_t b = number;
      number = 0;
      for (long i = 1; i <= kDyeMasterRecords && number == 0; ++i) {
        if (!readInto(i)) return false;
        const R& r = s.CurrentDyeMaster;
        for (int st = 1; st <= 6; ++st) {
          if (r.Concentration(st) > 0 && r.Bottle(st) > 0 && r.Bottle(st) == b) {
            number = static_cast<int16_t>(i);
            break;
          }
        }
      }
      return true;
    }
    default:
      return true;
  }
}

// Both branches come to base x amount / concentration. Kind 1 with base 200, amount 2 and
// concentration 10 gives 4 x 10 = 40. Kind 0 with base 10, amount 2 and concentration 1 gives a
// component of 0.0002 and a stock amount of 20. concentration must not be 0, and componentAmount
// is left untouched for a kind other than 0.
void StockAmount(int16_t kind, float base, float concentration, float amount, float& componentAmount,
                 float& stockAmount) {
  if (kind != 0) {
    stockAmount = static_cast<float>(static_cast<double>(base) * amount / 100.0 * (100.0 / concentration));
  } else {
    componentAmount = static_cast<float>(static_cast<double>(base) / 1000.0 / 100.0 * amount);
    stockAmount = static_cast<float>(static_cast<double>(componentAmount) / (concentration / 100.0) * 1000.0);
  }
}

// bottle comes in as the preferred stage, 1 to 6, and goes out as the number of the chosen bottle.
// Any other value on entry asks for the automatic choice.
void ChooseStockBottle(const std::string& code, float amount, float goodsWeight, float bathVolume,
                       std::string& kindOut, std::string& unitOut, std::string& storedUnitOut, int16_t& bottle,
                       float& concentrationOut, float& stockAmountOut) {
  State& s = g_state;
  // An unusable minimum is replaced in the shared state itself, so later calls see 3 as well.
  if (!(s.MinStockAmount >= 1 && s.MinStockAmount <= 10)) s.MinStockAmount = 3;
  std::string key = text::Trim(code);
  int16_t found = 0;
  DyeMasterFile(6, found, key);
  const records::DyeMasterRecord& r = s.CurrentDyeMaster;
  float factor = r.Kind() == "D" ? s.DyeAmountFactor : s.AuxAmountFactor;
  // A factor outside 0.1 to 2.0 would distort the amounts, so it counts as 1; the stored setting
  // is not changed.
  if (!(factor >= 0.1f && factor <= 2.0f)) factor = 1;
  kindOut.clear();
  unitOut.clear();
  storedUnitOut.clear();
  concentrationOut = 0;
  stockAmountOut = 0;
  int preferred = bottle;
  bottle = 0;
  // An unknown code and a failed dye master read both end here, with the texts empty and the
  // bottle, concentration and amount at 0.
  if (found == 0) return;

  std::string calc = r.CalculationKind();
  // A calculation kind of A or D overrides the record's own kind for the formula and its base;
  // kindOut and the factor above still follow the record's kind.
  std::string effective = (calc == "A" || calc == "D") ? calc : r.Kind();
  int16_t kind = effective == "A" ? 1 : 0;
  float base = kind == 1 ? bathVolume : goodsWeight;
  kindOut = r.Kind();
  storedUnitOut = text::Trim(r.Unit());
  float divisor = 1;
  if (storedUnitOut == "%") {
    unitOut = "%";
  } else {
    unitOut = "g/l";
    // The formula works in percent, and 1 % corresponds to 10 g/l, so for other units the result
    // is divided by 10.
    divisor = 10;
  }
  auto stockOf = [&](float conc) {
    float component = 0, stock = 0;
    StockAmount(kind, base, conc, amount, component, stock);
    return static_cast<float>(static_cast<double>(stock) / divisor * factor);
  };
  float chosenConc = 0;
  bool automatic = true;
  if (preferred >= 1 && preferred <= 6 && r.Concentration(preferred) > 0) {
    chosenConc = r.Concentration(preferred);
    bottle = r.Bottle(preferred);
    stockAmountOut = stockOf(chosenConc);
    // A preferred stage that has a concentration but bottle number 0 does not settle the choice,
    // and the search below replaces it.
    automatic = bottle == 0;
  }
  if (automatic) {
    for (int st = 1; st <= 6; ++st) {
      float c = r.Concentration(st);
      if (!(c > 0)) continue;
      chosenConc = c;
      bottle = r.Bottle(st);
      stockAmountOut = stockOf(c);
      // The first stage that reaches the minimum wins; if none does, the last stage with a
      // concentration stays chosen. With base 10, amount 0.1 in % and factor 1, concentration 1
      // gives 1, below a minimum of 3, and concentration 0.1 gives 10 and is taken.
      if (stockAmountOut >= s.MinStockAmount) break;
    }
  }
  concentrationOut = chosenConc;
}

// =====================================================================================
// Side files
// =====================================================================================

std::string NumberedSettingPath(int fileNumber) {
  // Two digits at least: 7 gives QZ07.DAT and 44 gives QZ44.DAT.
  return "C:\\VESKEXE\\WEXLY\\QZ" + text::Format(fileNumber, "00") + ".DAT";
}

bool NumberedSettingFile(int16_t mode, int16_t& record, int16_t fileNumber) {
  State& s = g_state;
  constexpr size_t len = records::NumberedSettingRecord::kLength;
  RecordHandle f = OpenFile(NumberedSettingPath(fileNumber), len);
  long count = f.Count();
  if (count < 0) return false;
  const uint8_t zero[len] = {};
  if (mode == 1) {
    // A number outside the file counts as success and leaves the buffer alone, so the caller then
    // sees the setting read before.
    if (record >= 1 && record <= count && !ReadInto(f, record, s.CurrentNumberedSetting, zero)) return false;
  } else if (mode == 2) {
    if (record >= 1 && !f.Write(record, s.CurrentNumberedSetting.data(), zero)) return false;
  }
  return true;
}

bool PrintLayoutFile(int16_t mode, int16_t& record, const std::string& name) {
  State& s = g_state;
  // This test comes before the mode is looked at, so even a count needs record to be 1 or more on
  // entry.
  if (record < 1) return true;
  constexpr size_t len = records::PrintLayoutRecord::kLength;
  RecordHandle f = OpenFile("c:\\veskexe\\data\\" + name, len);
  long count = f.Count();
  if (count < 0) return false;
  // Filled up with the layout buffer as it stands; the count found at opening is kept.
  if (count < 12 && !f.ExtendTo(12, s.CurrentPrintLayout.data())) return false;
  const records::PrintLayoutRecord zero{};
  switch (mode) {
    case 0:
      record = Clip16(count);
      return true;
    case 1:
      return ReadInto(f, record, s.CurrentPrintLayout, zero.data());
    case 2:
      return f.Write(record, s.CurrentPrintLayout.data(), zero.data());
    default:
      return true;
  }
}

void DispenseHistoryFiles(int16_t mode, int32_t& record, const std::string& name) {
  State& s = g_state;
  bool failed = false;
  // Each step catches its own failure; the next step runs.
  auto step = [&](bool ok) { if (!ok) failed = true; return ok; };
  const std::string aPath = "c:\\QZ07EXE\\DATM\\A" + name + ".dat";
  const std::string bPath = "c:\\ROROZA2\\b" + name + ".dat";
  const std::string cPath = "c:\\ROROZA2\\c" + name + ".dat";
  RecordHandle a = OpenFile(aPath, records::DispenseHistoryRecord::kLength);
  step(a.ok());
  RecordHandle b = OpenFile(bPath, records::DispenseHistoryAmountsRecord::kLength);
  step(b.ok());
  RecordHandle c = OpenFile(cPath, records::DispenseHistoryWeightsRecord::kLength);
  step(c.ok());
  // The A file alone determines the count; a record is looked up under the same number in all
  // three files.
  long count = a.ok() ? a.Count() : 0;
  if (!step(count >= 0)) count = 0;
  switch (mode) {
    case 0:
      record = static_cast<int32_t>(count);
      break;
    case 1:
      if (count > 0 && record <= count) {
        // One block of zeros serves the three record types, so it must be at least as long as the
        // longest of them.
        const uint8_t zero[640] = {};
        records::DispenseHistoryRecord h;
        // Each buffer is replaced only when its own read succeeds. After a partial failure the
        // three buffers can therefore belong to different records, and the -999 in record is the
        // sign of it.
        if (step(a.ReadOrBlank(record, h.data(), zero))) s.CurrentDispenseHistory = h;
        records::DispenseHistoryAmountsRecord am;
        if (step(b.ReadOrBlank(record, am.data(), zero))) s.CurrentDispenseAmounts = am;
        records::DispenseHistoryWeightsRecord w;
        if (step(c.ReadOrBlank(record, w.data(), zero))) s.CurrentDispenseWeights = w;
      }
      break;
    case 5:
      step(Remove(a, aPath));
      step(Remove(c, cPath));
      break;
    default:
      break;
  }
  // This replaces the count of mode 0 as well, so a caller checks for -999 before using record as
  // a number.
  if (failed) record = -999;
}

void PositionSetFile(int16_t mode, int16_t& record) {
  State& s = g_state;
  using R = hub::PositionSetRecord;
  constexpr size_t len = R::kLength;
  if (mode == -99) {
    s.CurrentPositionSet.Clear();
    return;
  }
  const std::string path = "c:\\veskexe\\DAT\\AD24AX.DAT";
  RecordHandle f = OpenFile(path, len);
  long count = f.Count();
  if (count < 0) return;
  const R blank;
  switch (mode) {
    case 0:
      record = Clip16(count);
      break;
    case 1:
      ReadInto(f, record, s.CurrentPositionSet, blank.data());
      break;
    case 2:
      if (record > 0) f.Write(record, s.CurrentPositionSet.data(), blank.data());
      break;
    case -98: {
      // Keep the records from 1001 on. The new file is written in full through a scratch copy
      // and renamed over the old one, so a failure part way leaves the old file as it was.
      std::string kept;
      // With 1250 records the last 250 are kept and old record 1001 becomes record 1. With 1000 or
      // fewer nothing is kept and the file is replaced by an empty one. A failed read returns
      // before the file is touched.
      if (count > 1000 && !f.ReadRange(1001, count - 1000, kept)) return;
      // The newest kept record goes into the buffer; when nothing is kept the buffer stays as it
      // is.
      if (kept.size() >= len) std::copy_n(kept.end() - static_cast<long>(len), len, s.CurrentPositionSet.bytes.begin());
      // Our own handle has to be released before the rename, since Windows does not normally
      // replace a file that is open.
      f = RecordHandle();
      files::ReplaceAtomic(path, kept);
      break;
    }
    default:
      break;
  }
}

bool CodeTableFile(int16_t mode, int16_t& record, std::string& name, float& amount) {
  State& s = g_state;
  using R = hub::CodeTableRecord;
  constexpr size_t len = R::kLength;
  RecordHandle f = OpenFile("c:\\veskexe\\data\\code.DAT", len);
  long count = f.Count();
  if (count < 0) return false;
  // Filled with the buffer's content under a blank name; the buffer itself stays as it is, so
  // a write in the same call stores what the caller put there.
  R fill = s.CurrentCodeTable;
  fill.Blank(1, 20);
  if (!ExtendShort(f, count, 100, 100, fill.data())) return false;
  const R empty;  // blank name and text, numbers 0
  switch (mode) {
    case 0:
      record = Clip16(count);
      return true;
    case 1:
    case 3: {
      R r;
      if (!f.ReadOrBlank(record, r.data(), empty.data())) return false;
      s.CurrentCodeTable = r;
      if (mode == 3) {
        name = text::Trim(r.Name());
        // amount is both input and output: it comes in as the quantity to look up and goes out as
        // the table value. Zero or less asks for the default.
        if (amount <= 0) {
          amount = r.Default();
        } else {
          // Inside this branch f is the value picked so far and hides the file handle of the same
          // name.
          float f = 0;
          for (int i = 1; i <= 6; ++i) {
            if (!(r.Limit(i) > 0 && r.Value(i) > 0)) continue;
            f = r.Value(i);
            // Pairs are tried in stored order up to the first limit above the amount. With limits
            // 10 and 50 and values 1 and 2, amount 5 gives 1 and 20 gives 2; 50 and more also give
            // 2, because the last usable value stays.
            if (amount < r.Limit(i)) break;
          }
          amount = f == 0 ? r.Default() : f;
        }
      }
      return true;
    }
    case 2:
      return f.Write(record, s.CurrentCodeTable.data(), empty.data());
    default:
      return true;
  }
}

bool JobNameIndexFile(int16_t mode, int16_t& record, const std::string& text, int32_t& number,
                      int16_t& matchCount) {
  State& s = g_state;
  using R = hub::JobNameRecord;
  constexpr size_t len = R::kLength;
  const std::string path = "c:\\veskexe\\data\\namead.DAT";
  RecordHandle f = OpenFile(path, len);
  long count = f.Count();
  if (count < 0) return false;
  const R blank;
  // Filled with blank entries from a separate copy; the buffer stays as it is.
  if (!ExtendShort(f, count, kSlotOrderRecords, kSlotOrderRecords, blank.data())) return false;
  switch (mode) {
    case 0:
      record = Clip16(count);
      return true;
    case 1: {
      R r;
      // text is a packed field: characters 1 to 30 are the name, 31 to 35 the row address.
      r.SetName(text::Mid(text, 1, 30));
      r.SetRowAddress(text::Mid(text, 31, 5));
      r.SetRecord(number);
      s.CurrentJobName = r;
      return f.Write(record, r.data(), blank.data());
    }
    case 2: {
      matchCount = 0;
      // A blank name would match the blank filler entries, so it ends the search at once.
      // JobNameMatches still holds the previous search then; matchCount 0 says that none of it
      // applies.
      if (text::Trim(text).empty()) {
        number = 0;
        return true;
      }
      for (auto& m : s.JobNameMatches) m = std::string(10, ' ');
      // One read of the whole index; the entries are then taken one by one.
      std::string bytes;
      if (!f.ReadRange(1, kSlotOrderRecords, bytes)) return false;
      for (long j = 1; j <= kSlotOrderRecords; ++j) {
        R r;
        size_t off = static_cast<size_t>(j - 1) * len;
        if (off + len <= bytes.size()) std::copy(bytes.begin() + off, bytes.begin() + off + len, r.bytes.begin());
        else if (!f.ReadOrBlank(j, r.data(), blank.data())) return false;
        s.CurrentJobName = r;
        // Just the stored name is trimmed, so text must come without outer blanks; upper and lower
        // case differ.
        if (text::Trim(r.Name()) != text) continue;
        // number must be 0 on entry to receive the first match; another value is left as it is.
        if (number == 0) number = r.Record();
        // Record -1 asks for the first match only: the call ends with that entry in CurrentJobName
        // and matchCount still 0.
        if (record == -1) return true;
        ++matchCount;
        // The list holds 12 entries, but counting goes on, so matchCount can exceed 12 and a
        // caller must limit its loop. Record 123 at address A0104 is listed as 00123A0104.
        if (matchCount <= 12)
          s.JobNameMatches[static_cast<size_t>(matchCount - 1)] = text::Format(r.Record(), "00000") + r.RowAddress();
      }
      return true;
    }
    case 3:
      return Remove(f, path);
    case 5:
      return ReadInto(f, record, s.CurrentJobName, blank.data());
    case 6:
      return f.Write(record, s.CurrentJobName.data(), blank.data());
    default:
      return true;
  }
}

bool MachineParameterFile(int16_t mode, int16_t& record) {
  State& s = g_state;
  using R = records::MachineParameterRecord;
  constexpr size_t len = R::kLength;
  RecordHandle f = OpenFile("c:\\veskexe\\data\\plc8.DAT", len);
  long count = f.Count();
  if (count < 0) return false;
  const R blank;  // 16 blanks
  // After this, records 1 to 64 exist; if the filling fails the call ends before the mode is
  // carried out.
  if (!ExtendShort(f, count, 64, 64, blank.data())) return false;
  switch (mode) {
    case 0:
      record = Clip16(count);
      return true;
    case 1:
      return ReadInto(f, record, s.CurrentMachineParameter, blank.data());
    case 2:
      return f.Write(record, s.CurrentMachineParameter.data(), blank.data());
    default:
      return true;
  }
}

bool StockSolutionFile(int16_t mode, int16_t& record, float& age) {
  State& s = g_state;
  using R = records::StockSolutionRecord;
  constexpr size_t len = R::kLength;
  RecordHandle f = OpenFile("c:\\veskexe\\data\\ADD20.DAT", len);
  long count = f.Count();
  if (count < 0) return false;
  const R blank;
  switch (mode) {
    case 0:
      record = Clip16(count);
      return true;
    case 1:
      // On a failed read age keeps its old value, so the caller must look at the result before
      // using it.
      if (!ReadInto(f, record, s.CurrentStockSolution, blank.data())) return false;
      StockSolutionAgeHours(age);
      return true;
    case 2: {
      const uint8_t zero[len] = {};
      return f.Write(record, s.CurrentStockSolution.data(), zero);
    }
    default:
      return true;
  }
}

// Works on the record in the buffer without opening a file, so the wanted record has to be loaded
// first. The age is taken against the present time and grows from call to call.
void StockSolutionAgeHours(float& age) { age = g_state.CurrentStockSolution.AgeHours(text::Now()); }

}  // namespace adppdat
