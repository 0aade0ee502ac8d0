/*
 * Gives access to the numbered settings files one operation at a time, opening the file afresh on
 * each call so that no state is kept between calls. The file number yields the path and, for an
 * empty file, the count of blank records written before the requested mode is carried out,
 * whichever mode that is.
 */
#include "common/numberedsettings.h"

#include "platform/files/files.h"
#include "platform/text/text.h"

namespace numberedsettings {

// File 13 gets records only for Browser, while 23, 24, 86, 87 and 95 get them only for the other
// program; an unlisted number gives 0 and its file stays empty.
int DefaultCount(Program program, int file) {
  const bool browser = program == Program::Browser;
  switch (file) {
    case 11: case 22: case 33: case 55: case 77: case 99: return 160;
    case 13: return browser ? 2 : 0;
    case 15: return 10;
    case 23: return browser ? 0 : 200;
    case 24: return browser ? 0 : 160;
    case 44: return 100;
    case 56: return 200;
    case 66: return 2200;
    case 70: return 924;
    case 86: return browser ? 0 : 800;
    case 87: return browser ? 0 : 180;
    case 88: return 128;
    case 93: return 22;
    case 95: return browser ? 0 : 1;
    default: return 0;
  }
}

std::string Path(int file) { return std::string(kFolder) + "QZ" + text::Format(file, "00") + ".DAT"; }

bool NumberedSettingFile(Program program, int16_t& mode, int16_t& record, int16_t& file,
                         records::NumberedSettingRecord& buf) {
  const std::string path = Path(file);
  constexpr size_t kLen = records::NumberedSettingRecord::kLength;
  const files::RecordFile rf(path, kLen);
  files::RecordHandle f = rf.Use(true, true);
  if (!f.ok()) return false;
  long count = f.Count();
  if (count == 0) {
    const long n = DefaultCount(program, file);
    const records::NumberedSettingRecord blank;
    // An empty file of count 0 may still hold a few stray bytes: the blank records replace them.
    if (n > 0) {
      std::string bytes;
      for (long i = 0; i < n; ++i) bytes.append(reinterpret_cast<const char*>(blank.data()), kLen);
      // The open handle is given up before the file is replaced, and a new one is taken on the
      // filled file.
      f = files::RecordHandle();
      if (!files::ReplaceAtomic(rf.path(), bytes)) return false;
      f = rf.Use(true, true);
      if (!f.ok()) return false;
    }
    count = n;
  }
  // Stays true when no branch runs: an unknown mode, or mode 1 or 2 with a record of 0 or less,
  // counts as success.
  bool ok = true;
  if (mode == 0) {
    record = files::Clip16(count);
  } else if (mode == 1 && record > 0) {
    ok = files::ReadInto(f, record, buf, nullptr);
  } else if (mode == 2 && record > 0) {
    ok = f.Write(record, buf.data(), records::NumberedSettingRecord{}.data());
  } else if (mode == 3) {
    f = files::RecordHandle();
    ok = rf.Delete();
  }
  return ok;
}

// The cut comes before the conversion, so "1250" with chars 2 gives 12.
double ValueOf(const std::string& setting, size_t chars) { return text::Val(text::Left(setting, chars)); }

}  // namespace numberedsettings
