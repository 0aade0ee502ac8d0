/*
 * Keeps single values in numbered record files, with reads and writes passing through one shared
 * buffer, T().Setting. SettingFile does the disk work, SettingNumber and PutSetting wrap it for
 * one value, and RecordSeatUse builds the position table of CC44 on them. A value must be taken
 * from the buffer before the next call replaces it.
 */
#include "dyeing/sorbi/SORBI.h"

#include "dyeing/sorbi/sorbitables.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace SORBI {

namespace {
// Zero marks a number that names no settings file; SettingFile refuses it before touching the
// disk.
long BlankCount(int16_t file) {
  switch (file) {
    case 11: return 180;
    case 22: return 520;
    case 33: return 200;
    case 44: return 400;
    default: return 0;
  }
}
}  // namespace

std::string TechnicianCode() { return files::ConfigValue("sorbi.txt", "TechnicianCode", "7316284059"); }

std::string SettingPath(int16_t file) { return "c:\\RD09\\data\\CC" + std::to_string(file) + ".DAT"; }

bool SettingFile(int16_t mode, int16_t& record, int16_t file) {
  const long blanks = BlankCount(file);
  if (blanks == 0) return false;
  files::RecordFile f(SettingPath(file), records::DyeingSettingRecord::kLength);
  if (mode == 3) return f.Delete();
  const records::DyeingSettingRecord blank;
  if (f.Count() <= 0 && !f.ExtendTo(blanks, blank.data())) return false;
  auto& buffer = sorbi::T().Setting;
  switch (mode) {
    case 0: record = static_cast<int16_t>(f.Count()); return true;
    case 1:
      if (!f.Read(record, buffer.data())) {
        // Blanked so that SettingNumber does not return the number of the record read before.
        buffer = blank;
        return false;
      }
      return true;
    case 2: return record >= 1 && f.Write(record, buffer.data(), blank.data());
    default: return false;
  }
}

double SettingNumber(int16_t file, int16_t record, size_t chars) {
  int16_t r = record;
  SettingFile(1, r, file);
  return sorbi::T().Setting.Number(chars);
}

bool PutSetting(int16_t file, int16_t record, const std::string& value) {
  sorbi::T().Setting.SetValue(value);
  int16_t r = record;
  return SettingFile(2, r, file);
}

void RecordSeatUse(int16_t pot, int16_t code, int16_t mode) {
  auto& t = sorbi::T();
  auto mark = [&t](int p, int c, int16_t v) {
    if (c <= 8)
      t.PotInnerPositionCodes[static_cast<size_t>(8 * (p - 1) + c)] = v;
    else
      t.PotOuterPositionCodes[static_cast<size_t>(16 * (p - 1) + c - 8)] = v;
  };
  if (pot == -9) {
    for (int p = 1; p <= 8; ++p)
      for (int c = 1; c <= 24; ++c)
        mark(p, c, static_cast<int16_t>(SettingNumber(44, static_cast<int16_t>(48 * (p - 1) + c), 1)));
    return;
  }
  if (pot < 1 || pot > 8 || code < 1 || code > 24) return;
  if (mode == 0) {
    // Pot 2, position 5 counts in record 48 + 24 + 5 = 77; its use code is record 53.
    const int16_t r = static_cast<int16_t>(48 * (pot - 1) + 24 + code);
    const double uses = SettingNumber(44, r, 6) + 1;
    PutSetting(44, r, text::Format(uses, "000000"));
    return;
  }
  PutSetting(44, static_cast<int16_t>(48 * (pot - 1) + code), "1");
  // The table in memory is marked too, so FindFreeSeat passes over the position without a reload.
  mark(pot, code, 1);
}

}  // namespace SORBI
