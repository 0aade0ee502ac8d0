// GETPUT: the record procedures of the sample-set generator and their module-wide buffers:
// the swatch-recipe file C:\MODQZ\MOD.DAT, the order file C:\LINE3\adline.TXT of the
// production dispensing line (800-byte SampleOrderLine) and the free entry window's entry
// records c:\KRV360\KRV\DS3000.DAT. The three windows share the buffers.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "atlas/model/swatchrecipe.h"
#include "common/records/fixedrecord.h"
#include "common/records/lineorder.h"

namespace GETPUT {

inline constexpr const char* kOrderPath = "C:\\LINE3\\adline.TXT";
inline constexpr const char* kEntryPath = "c:\\KRV360\\KRV\\DS3000.DAT";
inline constexpr int16_t kFailed = -9999;

// ManualEntryRecord: 61 text fields of 8 characters (0..60), then a text of 52 characters;
// never-written bytes are zero.
struct ManualEntryRecord : records::FixedRecord<540> {
  static constexpr int kFields = 61;
  std::string Field(int k) const { return Text(8 * k + 1, 8); }
  // Eight blanks, then the text written over them from the first character (cut at 8).
  void SetField(int k, std::string_view v) { SetText(8 * k + 1, 8, v); }
};

struct State {
  atlas::SwatchRecipeRecord Swatch;
  records::SampleOrderLine Line;
  ManualEntryRecord Entry;
  // A Save batch runs: the windows refuse menu and button clicks until it ends.
  bool BatchRunning = false;
  // Swatch records of the running batch that could not be written.
  int SwatchWriteFailures = 0;
};
State& G();
void Reset();

// mode 0: n = count; 1: record n into the buffer; 2: the buffer as record n; 3: delete.
// A failure sets mode to -9999.
void SwatchRecipeFile(int16_t& mode, int16_t& n);
// As above on the file at path, 800-byte lines; mode 2 with n = 0 appends (n gets the number).
void FixedLineFile(int16_t& mode, int16_t& n, std::string& path);
// The entry records: the file is extended to 32 zero records first; mode 2 with n = 0 writes
// nothing; a record past the end reads as zero bytes.
void ManualEntryFile(int16_t& mode, int16_t& n);

// The folders the windows make when they load (c:\KRV360, its DAT and KRV, C:\MODQZ and its DAT).
void MakeFolders();

// One order line to write: the swatch number (from 1), the dye codes and amounts (negative
// amounts are written as 0).
struct OrderRow {
  int swatch = 0;
  std::array<std::string, 3> codes;
  std::array<float, 3> amounts{};
};
// What the order parameters of a window hold: auxiliary code and amount texts, then volume,
// ratio, goods weight and total.
struct OrderParams {
  std::array<std::string, 3> auxCodes, auxAmounts;
  std::string volume, ratio, weight, total;
};
// Replaces the order file with these lines (through a scratch file renamed over the old
// one; no lines: the file is deleted). False with `failure` naming the file when it could not
// be written; the old file then stays as it was.
bool WriteOrderFile(std::string_view setName, const std::vector<OrderRow>& rows, const OrderParams& params,
                    std::string& failure);

// Writes one swatch of a Save batch as swatch record `recordNo` through the buffer; a failed
// write is counted in SwatchWriteFailures.
void RecordSwatch(int16_t recordNo, std::string_view f1, std::string_view f2, std::string_view f3, float c1,
                  float c2, float c3);

}  // namespace GETPUT
