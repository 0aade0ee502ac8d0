// Data-root preparation: adds what a fresh data root lacks (folders, tables, catalogue
// files) and never changes what is there already.
#pragma once
#include "common/records/dyemaster.h"
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace prepare {

namespace fs = std::filesystem;

// Record of the catalogue files: 80 bytes of CP950 text and a 16-bit little-endian number.
constexpr size_t kMessageLength = 82;
constexpr size_t kMessageText = 80;
constexpr long kMessageRecords = 1200;  // a catalogue file holds at least this many

// The other catalogue layout (the QC station's caption and message catalogues): 80 bytes, the
// text in columns 1-60 and the record's number, when not 0, as text in columns 66-70.
constexpr size_t kCatalogueLength = 80;
constexpr size_t kCatalogueText = 60;

// One catalogue table of catalog/: the files it becomes and its records by number.
struct CatalogTable {
  fs::path source;
  std::vector<std::string> targets;  // Windows paths
  size_t recordLength = kMessageLength;   // "record <TAB> 80" chooses the 80-byte layout
  long minRecords = kMessageRecords;      // "records <TAB> n": a new file holds at least n
  struct Entry {
    int16_t number = 0;
    std::string text;  // UTF-8
  };
  std::map<long, Entry> records;
};

// Reads a table:
//   # comment lines and blank lines are skipped
//   file <TAB> d:\veskexe\vbpp\adccm2.qz      (one or more target files)
//   record <TAB> 80                           (the 80-byte layout; default 82)
//   records <TAB> 200                         (records of a new file; default 1200)
//   <record> <TAB> <number> <TAB> <text>
// Problems (bad lines, texts longer than 80 bytes, repeated records) go to `problems` as
// "file:line: what"; the table keeps what could be read.
bool ReadTable(const fs::path& file, CatalogTable& table, std::vector<std::string>& problems);

// Writes the table's records into each target file that lacks them: a missing file is
// created with blank records (minRecords, or up to the table's last record); in an existing file only blank records are filled and
// missing ones added. `added` lists what was written; `problems` (when given) gets a line for
// each file that could not be completed: its path, what it lacks and why. A file that holds
// the table's records already needs no write (it may lie on a read-only file system).
bool ApplyTable(const CatalogTable& table, std::vector<std::string>& added,
                std::vector<std::string>* problems = nullptr);

// Everything a data root needs; `catalog` is the folder of *.tsv tables.
struct Result {
  std::vector<std::string> added;
  std::vector<std::string> problems;
};
bool Prepare(const fs::path& root, const fs::path& catalog, Result& result);

// Start data that lets the machine programs start on a fresh root, each file written only
// when it is missing: the console's machine parameters (controller on COM1, balances on COM2
// and COM3, two-balance mode), the serial device table with entry 1 = the hub's balance on
// COM kHubBalancePort, a small sample dye master (data set 1), the bottle positions of both
// carriages (plus the water places) and a drip calibration of the standard drip bottle and
// 20 g/s pipes.
// Bottles need no bottle map: without one the console puts bottle n at position n.
inline constexpr const char* kMachineParameterPath = "c:\\veskexe\\data\\plc8.DAT";
inline constexpr const char* kPositionPath = "c:\\veskexe\\data\\pbt.DAT";
inline constexpr const char* kDripCalibrationPath = "c:\\veskexe\\data\\plc24a.DAT";
inline constexpr int kBottlePositions = 120;
inline constexpr const char* kDyeMasterPath = "c:\\veskexe\\data\\vesk50.80";
// The stock-solution table: one record a bottle, its preparation stamp giving its age.
inline constexpr const char* kStockSolutionPath = "c:\\veskexe\\data\\ADD20.DAT";
inline constexpr int kHubBalancePort = 4;
// The weighing station's controller (Single 22 of its settings record 101).
inline constexpr int kGantlControllerPort = 3;
// The hub's path settings (record 2 "C:"), its job pad with the default header in record 101,
// and the card layouts (layout 1 prints a readable card, two by three to an A4 page).
inline constexpr const char* kPathSettingsPath = "c:\\veskexe\\data\\AD002.DAT";
inline constexpr size_t kPathSettingLength = 40;
inline constexpr size_t kPathSettingRecords = 100;
inline constexpr const char* kJobPadPath = "c:\\veskexe\\data\\AD000.DAT";
inline constexpr int kJobPadHeaderRecord = 101;
inline constexpr const char* kCardLayoutPath = "c:\\veskexe\\data\\tres.dat";
inline constexpr int kCardLayouts = 8;
bool AddStartData(std::vector<std::string>& added);
// The start data's drip calibration file (five records): the drip calibration screen's 30
// step times, the standard drip bottle's grams at each, and 20 g/s water pipes.
std::string DripCalibrationBytes();
// The line's sample dye master: one set of codes for every PC of the line. Each PC's master
// holds dye i (0 .. LineDyeCount() - 1) with the stock solutions of the bottles it has.
struct StockEntry {
  float concentration;
  int16_t bottle;
};
size_t LineDyeCount();
records::DyeMasterRecord LineDyeRecord(size_t i, const std::vector<StockEntry>& stock);
// The start data of the hub on a station's PC (`hollck P` started by the station program):
// the lab hub's share box, header, balance table, card layouts and sample dye master, each
// only when the station root lacks it.
bool AddStationHubStartData(std::vector<std::string>& added);
// Start data of the printing tools (card layout, browser history, ticket layout).
bool AddPrintingStartData(std::vector<std::string>& added);
// Start data of the service tools (the serial-port tester's presets).
bool AddServiceStartData(std::vector<std::string>& added);
// Start data of the colour generators (the 31 atlas models, the atlas generator's inputs).
bool AddAtlasStartData(std::vector<std::string>& added);

// Start data of the colour QC station: the spectral weighting tables (16 records of 180 bytes:
// a 12-character label and 41 singles; the 2 and 10 degree observers, then the illuminants A,
// B, C, D50, D55, D65, D75, U3000, CWF, TL84), made from <catalog>/cie-tables.csv.
inline constexpr const char* kQcTablePath = "c:\\VESKQZ\\CIExyz.qz";
inline constexpr int kQcTableRecords = 16;
inline constexpr size_t kQcTableLength = 180;
inline constexpr size_t kQcTablePoints = 41;
bool QcWeightingTables(const fs::path& csv, std::string& bytes, std::string& why);
bool AddQcStartData(const fs::path& catalog, std::vector<std::string>& added);
// A line of the program table that a stand-in of ours answers: the program's name and what
// follows the stand-in's path.
struct StandInEntry {
  const char* name;
  const char* arguments;
};
// Names the stand-in `program` (beside the suite's programs) in the program table for each entry
// whose name has no line there yet; nothing when the stand-in is not built. On a failure
// StartDataFailure() says that the `what` cannot be named.
bool NameStandIn(const fs::path& table, const char* program, std::initializer_list<StandInEntry> entries, const char* what,
                 std::vector<std::string>& added);
// Names the viewer stand-in dyelab-hueplot as "hueplot" in the program table, when it is built
// and the table has no line of that name.
bool AddHueplotStandIn(const fs::path& table, std::vector<std::string>& added);

// Writes a start-data file when it is missing (a station's start data uses it too); on a
// failure StartDataFailure() says which file and why.
bool WriteWhenMissing(const char* winPath, const std::string& bytes, std::vector<std::string>& added);
std::string& StartDataFailure();

// The folders every program expects, as Windows paths.
const std::vector<std::string>& Folders();

}  // namespace prepare
