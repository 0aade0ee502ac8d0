// Module VBDATM: the QC station's caption catalogue (c:\veskqz\vbdat\QZKIN<n>.QZ), message
// catalogue (C:\HWEXLY\vbdat\QZKIN<n>.KIN) and language setting (C:\HWEXLY\vbdat\OPNAME.DAT),
// all of 80-byte CatalogueTextRecords, chosen by the language number. A record read leaves its
// text in CatalogueTextResult, from which the forms set their captions.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/records/message.h"

namespace VBDATM {

inline constexpr const char* kCatalogueFolder = "c:\\veskqz\\vbdat\\";
inline constexpr const char* kMessageFolder = "C:\\HWEXLY\\vbdat\\";
inline constexpr const char* kLanguageSettingPath = "C:\\HWEXLY\\vbdat\\OPNAME.DAT";
inline constexpr long kCaptionRecords = 200;     // a caption catalogue holds at least this many
inline constexpr long kLanguageRecords = 20;     // the language setting file likewise

struct State {
  int16_t LanguageNumber = 0;
  std::string CatalogueFolder = kCatalogueFolder;
  std::string CatalogueFileName;
  records::CatalogueTextRecord CatalogueRecordBuffer;
  std::string CatalogueTextResult;
};
State& G();
void Reset();

std::string CaptionCataloguePath(int language);
std::string MessageCataloguePath(int language);

// mode 0: n = record count; 1: record n -> CatalogueTextResult ("???" past the end); 2: the
// record buffer is written as record n (n > 0); 3: LanguageNumber = the number in columns 66-70
// of record 1 of catalogue 1 (0 when blank), n receives it. The catalogue is brought up to 200
// records first. `error` is 0, or 1 when a file step failed (the result then stays as it was).
void CaptionCatalogueText(int16_t mode, int16_t& n, int16_t& error, std::string& text);
// Modes 0, 1, 2 on the message catalogue; a language number of 0 or less is first taken from
// the language setting. Mode 0 deletes an empty catalogue again.
void MessageCatalogueText(int16_t mode, int16_t& n, int16_t& error, std::string& text);
// mode 1: record n -> CatalogueTextResult (record 1 also sets LanguageNumber, 1..16, else 1);
// mode 2: record n written from the buffer, which for record 1 first becomes a blank record
// carrying the language number. The file is brought up to 20 records first.
void LanguageSettingFile(int16_t mode, int16_t& n, int16_t& error);

// What a form's caption loading does: mode 3 once (LanguageNumber follows catalogue 1), then
// Caption(record) per control: the record's text, or the previous result when it failed.
void LoadLanguage();
std::string Caption(int16_t record);
// LoadLanguage, then Caption of records first .. first + count - 1, as those calls leave the
// state; the records are read from one open catalogue in one call.
std::vector<std::string> Captions(int16_t first, int16_t count);
// A message catalogue text by record number (the previous result when it failed).
std::string Message(int16_t record);

}  // namespace VBDATM
