/*
 * Moves fixed-length records between files and one shared set of buffers, with a mode number
 * choosing count, read, write or delete. A caller fills the buffer in G() before a write and takes
 * the data from it after a read, so the next call on the same buffer replaces what was there.
 * Failure is reported through mode itself, which must therefore be a fresh variable for each call.
 * The order file is built as a whole in memory and swapped in at once.
 */
#include "atlas/quillo/GETPUT.h"

#include "platform/files/files.h"
#include "platform/text/text.h"

namespace GETPUT {

State& G() {
  static State s;
  return s;
}

// Assigns into the same object, so references taken from G() stay valid but see the buffers, the
// batch flag and the failure count cleared.
void Reset() { G() = State{}; }

void SwatchRecipeFile(int16_t& mode, int16_t& n) { atlas::SwatchRecipeFile(mode, n, G().Swatch); }

void FixedLineFile(int16_t& mode, int16_t& n, std::string& path) {
  using Line = records::SampleOrderLine;
  files::RecordFile file(path, Line::kLength);
  if (mode == 3) {
    // A file that is not there counts as deleted, so mode stays 3.
    if (file.exists() && !file.Delete()) mode = kFailed;
    return;
  }
  auto h = file.Use(true, mode == 2);
  if (!h.ok()) {
    mode = kFailed;
    return;
  }
  const long count = h.Count();
  const Line zero;
  auto& buf = G().Line;
  if (mode == 0) {
    n = static_cast<int16_t>(count);
  } else if (mode == 1) {
    if (n < 1 || !h.ReadOrBlank(n, buf.data(), zero.data())) mode = kFailed;
  } else if (mode == 2) {
    // Appending hands the new number back through n: with 3 lines in the file n becomes 4.
    if (n == 0) n = static_cast<int16_t>(count + 1);
    buf.SetCrLf();
    if (n < 1 || !h.Write(n, buf.data(), zero.data())) mode = kFailed;
  }
}

void ManualEntryFile(int16_t& mode, int16_t& n) {
  files::RecordFile file(kEntryPath, ManualEntryRecord::kLength);
  if (mode == 3) {
    if (file.exists() && !file.Delete()) mode = kFailed;
    return;
  }
  auto h = file.Use(true, true);
  if (!h.ok()) {
    mode = kFailed;
    return;
  }
  const ManualEntryRecord zero;
  long count = h.Count();
  // This happens in modes 0 and 1 too, so even counting or reading can lengthen the file, and mode
  // 0 reports at least 32.
  if (count < 32) {
    if (!h.ExtendTo(32, zero.data())) {
      mode = kFailed;
      return;
    }
    count = 32;
  }
  auto& buf = G().Entry;
  if (mode == 0) {
    n = static_cast<int16_t>(count);
  } else if (mode == 1) {
    if (n < 1 || !h.ReadOrBlank(n, buf.data(), zero.data())) mode = kFailed;
  } else if (mode == 2) {
    // Unlike in FixedLineFile, n = 0 does not append, and a number below 1 is passed over without
    // a failure.
    if (n > 0 && !h.Write(n, buf.data(), zero.data())) mode = kFailed;
  }
}

void MakeFolders() {
  // Parent folders stand before their subfolders, which could not be made first.
  for (const char* d : {"c:\\KRV360", "c:\\KRV360\\DAT", "c:\\KRV360\\KRV", "C:\\MODQZ", "C:\\MODQZ\\DAT"})
    files::MkDir(d);   // an existing folder is no failure worth telling
}

bool WriteOrderFile(std::string_view setName, const std::vector<OrderRow>& rows, const OrderParams& params,
                    std::string& failure) {
  std::string path = kOrderPath;
  if (rows.empty()) {
    int16_t mode = 3, n = 0;
    FixedLineFile(mode, n, path);
    if (mode == kFailed) failure = path;
    return mode != kFailed;
  }
  std::string bytes;
  auto& line = G().Line;
  for (const auto& row : rows) {
    // The line buffer is reused for each row, so it is blanked first; otherwise an auxiliary entry
    // skipped below would keep the text of an earlier order.
    for (int k = 1; k <= records::SampleOrderLine::kLines; ++k) line.BlankLine(k);
    line.SetName(std::string(setName) + " - " + text::Format(row.swatch, "00#"));
    line.SetSecond("");
    for (int k = 0; k < 3; ++k) {
      const float a = row.amounts[k] < 0 ? 0.0f : row.amounts[k];
      line.SetCode(k + 1, row.codes[k]);
      line.SetAmount(k + 1, text::Format(a, "0000.00000"));
      line.SetUnit(k + 1, "%");
      line.SetKind(k + 1, "D");
    }
    for (int k = 0; k < 3; ++k) {
      const std::string code = text::Trim(params.auxCodes[k]);
      const float amount = static_cast<float>(text::Val(params.auxAmounts[k]));
      // The negated test also skips an amount that is not a number. A skipped entry leaves its
      // slot of 4 to 6 blank, and later entries do not move up.
      if (code.empty() || !(amount > 0)) continue;
      line.SetCode(4 + k, code);
      line.SetAmount(4 + k, text::Format(amount, "0000.00000"));
      line.SetUnit(4 + k, "g");
      line.SetKind(4 + k, "A");
    }
    line.SetVol(text::Trim(params.volume));
    line.SetRatio(text::Trim(params.ratio));
    line.SetWt(text::Trim(params.weight));
    line.SetTotal(text::Trim(params.total));
    line.SetCrLf();
    bytes.append(reinterpret_cast<const char*>(line.data()), line.kLength);
  }
  // Nothing touches the old file until the last row has been formatted.
  if (!files::ReplaceAtomic(path, bytes)) {
    failure = path;
    return false;
  }
  return true;
}

void RecordSwatch(int16_t recordNo, std::string_view f1, std::string_view f2, std::string_view f3, float c1,
                  float c2, float c3) {
  auto& buf = G().Swatch;
  buf.SetCode(1, f1);
  buf.SetCode(2, f2);
  buf.SetCode(3, f3);
  buf.SetConc(1, c1);
  buf.SetConc(2, c2);
  buf.SetConc(3, c3);
  // The record procedure takes its arguments by reference, so it gets copies, and mode can be
  // tested afterwards.
  int16_t mode = 2, n = recordNo;
  SwatchRecipeFile(mode, n);
  if (mode == kFailed) ++G().SwatchWriteFailures;
}

}  // namespace GETPUT
