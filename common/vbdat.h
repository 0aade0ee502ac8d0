// Module vbdat: the text store (numbered captions, messages and settings, one file of
// MessageRecords per text set) and the catalogue texts of the parameter names.
// The folders are a parameter of the program that builds the module in.
#pragma once
#include <cstdint>
#include <string>

#include "common/records/message.h"

namespace vbdat {

inline constexpr const char* kHubTextFolder = "d:\\veskexe\\vbpp\\";
inline constexpr const char* kTextFolder = "c:\\veskexe\\vbpp\\";
inline constexpr const char* kCatalogueFolder = "c:\\veskqz\\vbdat\\";

struct State {
  // Folder of the text store files adccm<n>.qz and of the catalogues QZKIN<n>.QZ.
  std::string TextStoreFolder = kTextFolder;
  std::string CatalogueFolder = kCatalogueFolder;
  int16_t TextStoreSet = 0;                 // set used for set 0; 0 at start, made 2 on first use
  records::MessageRecord CurrentMessage;    // the text-store record buffer
  std::string TextStoreResult;              // text of the last record read, chars 1-70 trimmed
  records::CatalogueTextRecord CurrentCatalogueText;
};

State& G();
// Back to the start-up state (folders included).
void Reset();

// Text store file of a set: folder + "adccm" + n + ".qz".
std::string TextStorePath(int set);
std::string CataloguePath(int language);

// mode 0 count, 1 read into CurrentMessage (TextStoreResult set), 2 write CurrentMessage.
// set 0 means TextStoreSet and is replaced by it. A file shorter than 1200 records is filled
// with blank ones. Returns false when the file could not be opened, read or written (a
// missing folder); the buffers then stay as they were.
bool TextStoreFile(int16_t& mode, int16_t& record, int16_t& set);
// mode 0 count, 1 read into CurrentCatalogueText. Never extends or writes the catalogue.
bool CatalogueTextFile(int16_t& mode, int16_t& record, int16_t& language);

}  // namespace vbdat
