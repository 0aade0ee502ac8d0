// SORBI: the settings files of sorbi (c:\RD09\data\CC11.DAT, CC22, CC33, CC44; ten-character
// DyeingSettingRecord, one value per record) and the position-use table in CC44.
#pragma once
#include <cstdint>
#include <string>

namespace SORBI {

// mode 0: record = number of records; 1: reads the record into T().Setting; 2: writes
// T().Setting as the record; 3: deletes the file. An empty file is first filled with its blank
// records (180, 520, 200, 400 for CC11, CC22, CC33, CC44). False when a read or write failed.
bool SettingFile(int16_t mode, int16_t& record, int16_t file);
// The number at the start of the first `chars` characters of record `record` of file `file`.
double SettingNumber(int16_t file, int16_t record, size_t chars);
// Writes `value` as record `record` of file `file`; false when the write failed.
bool PutSetting(int16_t file, int16_t record, const std::string& value);
// The technician access code of the settings screens: the setting TechnicianCode of
// <root>/config/sorbi.txt, default "7316284059".
std::string TechnicianCode();
// The Windows path of settings file `file` (11, 22, 33, 44).
std::string SettingPath(int16_t file);

// mode 0 adds one use to position `code` (1..24) of `pot`; another mode marks the position as not
// to be used; pot -9 reloads every pot's marks from CC44.
void RecordSeatUse(int16_t pot, int16_t code, int16_t mode);

}  // namespace SORBI
