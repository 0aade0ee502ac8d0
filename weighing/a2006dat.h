// a2006dat: the weighing station's file layer. Each procedure opens its file, does one thing
// on one shared buffer (StationSettings, StationDyeMaster, QueueJob of gantl::G()) and closes
// the file again.
//   settings   "c:\veskexe\data\vesk10.80"  WeighingStationSettingRecord (195 bytes)
//   dye master "c:\veskexe\data\vesk50.80"  DyeMasterRecord (256 bytes)
//   queue      "c:\roroza\AD000.DAT", waiting jobs "c:\roroza\AD111.DAT"  JobRecord (872 bytes)
#pragma once
#include <cstdint>
#include <string>

namespace a2006dat {

inline constexpr const char* kSettingsFile = "c:\\veskexe\\data\\vesk10.80";
inline constexpr const char* kDyeMasterFile = "c:\\veskexe\\data\\vesk50.80";
inline constexpr const char* kQueueFile = "c:\\roroza\\AD000.DAT";
inline constexpr const char* kWaitingFile = "c:\\roroza\\AD111.DAT";
// The pour under way: "record line grams balance job" of the line being weighed (line 0: the
// goods), written before each pulse and as a hand pour begins (a line of text, replaced whole).
inline constexpr const char* kPulseNoteFile = "c:\\roroza\\GANTLP.TXT";
// The goods of the job under way: "record grams job", written once they are weighed into the
// cup, so that a job taken up again after a kill does not ask for its goods a second time; a
// second line "short" marks goods short of the job's (a pour cut short), of which only the rest
// is asked for.
inline constexpr const char* kGoodsNoteFile = "c:\\roroza\\GANTLG.TXT";

// mode 0: record := record count; 1: read record into StationSettings; 2: write it as record.
// False when the file could not be opened, read or written (the buffer then stays as it was).
bool SettingsFile(int16_t mode, int16_t& record);
// mode 0 count; 1 read; 6 find by code among records 1..200 (lower-cased, all 12 characters;
// record 0 when none, the buffer then holds record 200); 8 find by stock bottle number `record`
// among records 1..264: record := the record, value := that stock's concentration; 0 when none
// (text then holds the last code read). False when the file could not be read.
bool DyeMasterFile(int16_t mode, int16_t& record, std::string& text, float& value);
// selector 0: mode 0 count, 1 read, 2 write, 3 delete AD000.DAT; selector 4: count AD000.DAT;
// selector 2: count AD111.DAT; selector 1: merge AD111.DAT behind AD000.DAT and delete it.
// Every failing step is passed over; a write (mode 2) that failed sets record to -9999.
void JobQueueFile(int16_t mode, int32_t& record, int16_t selector);

// The stock solution and grams of it for one recipe line (see the implementation).
void LineDispenseAmount(const std::string& code, float value, float goodsWeight, float bathVolume,
                        std::string& kind, std::string& unit, int16_t& bottle, float& concentration,
                        float& amount, int16_t tries);

// Lower-cases A-Z.
std::string LowerAscii(std::string s);

}  // namespace a2006dat
