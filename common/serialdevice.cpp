// Serial reading-device table and its record procedure.
#include "common/serialdevice.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/files/files.h"
#include "platform/text/text.h"

namespace records {

// Builds entries of the serial-device table and moves them between the file and one shared record
// buffer. SerialDeviceFile makes sure the file exists, then counts, writes or reads according to
// Mode. Writing takes its data from the buffer in G(), so a caller must fill that buffer first.
// Reading replaces the buffer and then decodes it into line settings, search text, value position
// and display format.
void SerialDeviceRecord::SetEntry(size_t pos, size_t width, std::string_view v) {
  SetText(pos, width, text::Trim(v));
}

void SerialDeviceRecord::SetBaud(long baud) {
  SetText(kBaud, kBaudW, baud == 0 ? std::string() : text::Format(static_cast<double>(baud), "#####"));
}

}  // namespace records

namespace HADRA {

namespace fs = std::filesystem;

namespace {

constexpr size_t kLen = records::SerialDeviceRecord::kLength;

// Leading-number parse, rounded to a whole number (halves to even), kept in 16 bits.
int16_t Number(std::string_view field) { return text::CInt(text::Val(field)); }

std::string RemoveBlanks(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

// Record count: whole records only (a short trailing record is a torn write).
long CountOf(long long bytes) { return files::WholeRecords(bytes, kLen); }

}  // namespace

// Built on the first call. Reset assigns a fresh State to the same object, so references obtained
// earlier stay valid but see a blank record.
State& G() {
  static State s;
  return s;
}

void Reset() { G() = State{}; }

// Clamping comes first because d indexes the five-entry table.
std::string DisplayFormatFor(int d) {
  if (d > 4) d = 4;
  if (d < 0) d = 0;
  static const char* kFormats[5] = {"######0", "######0.0", "#####0.0#", "####0.0##", "###0.0###"};
  return kFormats[d];
}

bool SerialDeviceFile(int16_t& Mode, int16_t& RecordNo, std::string& Settings,
                      int16_t& ReplyLength, std::string& SearchText, int16_t& ValueOffset,
                      int16_t& ValueLength, std::string& DisplayFormat, int16_t& PortNumber) {
  State& g = G();
  files::RecordFile file(std::string_view(kSerialDeviceFile), kLen);
  const fs::path& local = file.path();
  if (local.empty()) return false;

  // Open for random access: a missing file is created empty.
  std::error_code ec;
  if (!fs::exists(local, ec)) {
    fs::create_directories(local.parent_path(), ec);
    if (!file.Open()) return false;
  }
  long long bytes = static_cast<long long>(fs::file_size(local, ec));
  if (ec) return false;
  long count = CountOf(bytes);

  if (Mode == 0) {
    RecordNo = static_cast<int16_t>(count);
    return true;
  }
  if (Mode == 2) {
    if (RecordNo > 0) {
      static const uint8_t kZero[kLen] = {};
      if (!file.Write(RecordNo, g.CurrentSerialDevice.data(), kZero)) return false;
    }
    return true;
  }
  // Any other mode has only ensured that the file exists.
  if (Mode != 1) return true;

  if (RecordNo > 0) {
    records::SerialDeviceRecord blank;
    // Reading into a local record keeps the shared buffer intact if the read fails.
    records::SerialDeviceRecord rec;
    if (!file.Read(RecordNo, rec.data(), blank.data())) {
      // Past the end: a blank entry. Anything else is a read failure.
      if (file.Count() < 0) return false;
      rec = blank;
    }
    g.CurrentSerialDevice = rec;
  }

  // With RecordNo 0 or less nothing was read, so this decodes whatever the buffer already holds.
  const records::SerialDeviceRecord& r = g.CurrentSerialDevice;
  // Blanks are removed because a short baud rate is padded to five characters. Baud 9600, parity
  // n, 8 data bits and 1 stop bit give "9600,n,8,1"; a blank stop bit drops the last part.
  std::string settings = RemoveBlanks(r.Baud()) + "," + r.Parity() + "," + r.DataBits();
  if (r.StopBits() != " ") settings += "," + r.StopBits();
  std::string search = text::Trim(r.SearchText());
  // Line feed and carriage return are entered as their decimal codes, so the literal texts "10"
  // and "13" cannot be searched for.
  if (search == "10") search = "\n";
  else if (search == "13") search = "\r";
  std::string decimals = r.Decimals();
  // A non-digit counts as 0; digits 5 to 9 pass here and are limited to 4 by DisplayFormatFor.
  int d = (decimals[0] >= '0' && decimals[0] <= '9') ? decimals[0] - '0' : 0;

  Settings = settings;
  ReplyLength = Number(r.ReplyLength());
  SearchText = search;
  ValueOffset = Number(r.ValueOffset());
  ValueLength = Number(r.ValueLength());
  DisplayFormat = DisplayFormatFor(d);
  PortNumber = Number(r.Port());
  return true;
}

}  // namespace HADRA
