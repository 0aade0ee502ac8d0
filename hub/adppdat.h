// Module adppdat: the hub's record-file layer. One procedure per file, each opening,
// using and closing its file inside the call and working through one module buffer.
// Mode 0 counts, 1 reads, 2 writes; other modes are special to the file.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "common/records/dyemaster.h"
#include "common/records/history.h"
#include "common/records/jobrecord.h"
#include "common/records/machineparam.h"
#include "common/records/numberedsetting.h"
#include "common/records/printlayout.h"
#include "common/records/recipesheet.h"
#include "common/records/slotorder.h"
#include "common/records/stocksolution.h"
#include "common/slotorderdigits.h"
#include "hub/hubrecords.h"

namespace files {
class LargeBuffer;
}

namespace adppdat {

inline constexpr int16_t kFail = -9999;
inline constexpr int32_t kRecipeStoreRecords = 43224;   // 1728 x 25 + 24
inline constexpr int32_t kJobPadRecords = 100;
inline constexpr int32_t kSlotOrderRecords = 4608;
inline constexpr int16_t kDyeMasterRecords = 660;

struct State {
  // Shared record buffers.
  records::JobRecord CurrentJob;
  records::DyeMasterRecord CurrentDyeMaster;
  records::SlotOrderRecord CurrentSlotOrder;
  hub::PathSettingsRecord CurrentPathSetting;
  records::NumberedSettingRecord CurrentNumberedSetting;
  records::PrintLayoutRecord CurrentPrintLayout;
  records::DispenseHistoryRecord CurrentDispenseHistory;
  records::DispenseHistoryAmountsRecord CurrentDispenseAmounts;
  records::DispenseHistoryWeightsRecord CurrentDispenseWeights;
  hub::PositionSetRecord CurrentPositionSet;
  hub::CodeTableRecord CurrentCodeTable;
  hub::JobNameRecord CurrentJobName;
  records::MachineParameterRecord CurrentMachineParameter;
  records::StockSolutionRecord CurrentStockSolution;
  records::RecipeSheetRecord CurrentLibraryRecord;
  // Results of the job-name search: "00000" record and 5-character row address.
  std::array<std::string, 12> JobNameMatches{};
  // Settings of the hub that these procedures read (loaded by the start-up).
  int16_t DataSetSelector = 1;     // dye master set 1..4
  float MinStockAmount = 3.0f;
  float DyeAmountFactor = 1.0f;
  float AuxAmountFactor = 1.0f;
  std::string LibraryPath;         // where the colour-library year files lie; empty = c:
  int32_t FirstMatchRecord = 0;    // -9 asks FindLibraryKey for the first match only
  // 0, or kFail when the last write of LocalJobFile or SlotOrderFile (mode 2) did not reach
  // its file, so that the screen that asked for it can say so instead of showing it as done.
  int16_t LastWriteResult = 0;
};

State& G();
void Reset();

// ---- job files -------------------------------------------------------------------------
// Any job file by path; result := count at opening, or -9999 when a step failed (the buffer
// then keeps what it held).
void JobFileAtPath(int16_t& mode, int16_t& record, const std::string& path, int16_t& result);
// Records first .. first + n - 1 of a job file by path, those it holds (whole records), in one
// opening: `bytes` gets them, `count` the file's count. False when a step failed (as
// JobFileAtPath's -9999).
bool JobFileRange(const std::string& path, long first, long n, files::LargeBuffer& bytes, int16_t& count);
// The job pad (selector 0) and the recipe store (selector 1); extended on first use.
void LocalJobFile(int16_t mode, int32_t& record, int16_t selector);

// ---- slot order and path settings -----------------------------------------------------
void SlotOrderFile(int16_t mode, int32_t& record);
void PathSettingsFile(int16_t mode, int16_t& record);    // AD002.DAT
void PathSettingsFileB(int16_t mode, int16_t& record);   // AD002b.DAT

// ---- dye master and stock bottles ----------------------------------------------------
std::string DyeMasterPath();   // file of the current DataSetSelector
// Returns false when the file could not be opened, read or written.
bool DyeMasterFile(int16_t mode, int16_t& number, std::string& key);
void StockAmount(int16_t kind, float base, float concentration, float amount, float& componentAmount,
                 float& stockAmount);
void ChooseStockBottle(const std::string& code, float amount, float goodsWeight, float bathVolume,
                       std::string& kindOut, std::string& unitOut, std::string& storedUnitOut, int16_t& bottle,
                       float& concentrationOut, float& stockAmountOut);

// ---- side files ------------------------------------------------------------------------
// Those returning bool have no error handling of their own: false tells the caller that a
// step failed, and the caller's policy applies.
std::string NumberedSettingPath(int fileNumber);
bool NumberedSettingFile(int16_t mode, int16_t& record, int16_t fileNumber);
bool PrintLayoutFile(int16_t mode, int16_t& record, const std::string& name);
// Any failing step is skipped; record := -999 at the end when one failed.
void DispenseHistoryFiles(int16_t mode, int32_t& record, const std::string& name);
void PositionSetFile(int16_t mode, int16_t& record);
bool CodeTableFile(int16_t mode, int16_t& record, std::string& name, float& amount);
bool JobNameIndexFile(int16_t mode, int16_t& record, const std::string& text, int32_t& number,
                      int16_t& matchCount);
bool MachineParameterFile(int16_t mode, int16_t& record);
bool StockSolutionFile(int16_t mode, int16_t& record, float& age);
void StockSolutionAgeHours(float& age);

// ---- colour library --------------------------------------------------------------------
std::string LibraryYearPath(int year);
std::string LibraryIndexPath(int family, int year, const char* extension);  // ".480", ".4", ".80"
inline constexpr const char* kSearchListPath = "c:\\veskexe\\dat\\NETONECHECK.004";
inline constexpr const char* kSheetHandOffPath = "c:\\zevivaze\\cc235.dat";
// The CP950 key of a text (empty when it has none).
std::string LibraryKey(const std::string& text);
void ColourLibraryFile(int16_t& mode, int32_t& record, int16_t year, int16_t& errorFlag);
bool AddLibraryKey(int16_t family, std::string& text, int32_t record, int16_t year);
bool FindLibraryKey(int16_t family, std::string& text, int32_t& count, int16_t year);
bool LibrarySearchList(int16_t& index, int16_t year);

}  // namespace adppdat
