// The numbered settings store: small settings kept as numbered 20-character text records in
// C:\VESKEXE\WEXLY\QZ<nn>.DAT, one file per subject number, one value per record. The history
// browser and the print-queue server each have their own access procedure; both behave alike
// except for the record count a program gives an empty file.
#pragma once
#include <cstdint>
#include <string>

#include "common/records/numberedsetting.h"

namespace numberedsettings {

inline constexpr const char* kFolder = "C:\\VESKEXE\\WEXLY\\";

// Whose table of default record counts an empty file is filled by.
enum class Program { Browser, QueueServer };

// Records an empty file of number `file` is filled with (blank records), 0 for none.
int DefaultCount(Program program, int file);

// C:\VESKEXE\WEXLY\QZ<nn>.DAT, the number with at least two digits.
std::string Path(int file);

// One operation on settings file `file` with record buffer `buf`: the file is opened (created
// empty when missing), an empty one (fewer than half a record) filled with its default count of
// blank records, then mode 0 sets record := count, mode 1 reads record (> 0) into buf (a record
// past the end reads blank), mode 2 writes buf as record (> 0; past the end extends the file),
// mode 3 deletes the file. False when a step failed (the folder is missing, the file cannot be
// read or written); the buffer then stays as it was.
bool NumberedSettingFile(Program program, int16_t& mode, int16_t& record, int16_t& file,
                         records::NumberedSettingRecord& buf);

// Leading number of the first `chars` characters of a setting text (0 when there is none).
double ValueOf(const std::string& setting, size_t chars);

}  // namespace numberedsettings
