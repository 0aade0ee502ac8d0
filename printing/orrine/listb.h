// Module listb of the print-queue server orrine: the request queue files c:\wexlys\noNN.DAT,
// the record pairs of the tickets in C:\LINE5, the ticket layout of settings file 80, the dye
// master and the stock-solution quantity of a ticket line, and the numbered settings store.
#pragma once
#include <cstdint>
#include <string>

#include "common/numberedsettings.h"
#include "common/records/dyemaster.h"
#include "common/records/history.h"
#include "common/records/printticket.h"

namespace listb {

inline constexpr const char* kQueueFolder = "c:\\wexlys";
inline constexpr const char* kPairFolder = "C:\\LINE5\\";
inline constexpr const char* kDyeMasterPath = "c:\\veskexe\\data\\vesk50.80";
inline constexpr int kMarkerQueue = 11;

// The numbered layout values of a ticket (settings file 80), loaded once at start-up.
struct TicketLayout {
  int32_t HeaderSize[8] = {};   // 1..7
  int16_t HeaderX[8] = {};
  int16_t HeaderY[8] = {};
  int16_t HeaderColour[8] = {};
  int16_t LineStep = 0, LineSize = 0, LineColour = 0, FirstLineY = 0;
  int16_t CodeX = 0, AmountX = 0, UnitX = 0, KindX = 0, DateX = 0;
  int32_t MinLines = 3;
  int16_t AmountSource = 1;
  int16_t TicketsPerPage = 10;
  int16_t FlowMode = 1;
  int32_t TicketStep = 2000;
  int32_t OffsetX = 0, OffsetY = 0, PageStep = 0;
  int16_t StockX = 0;
};

struct State {
  records::PrintTicketRecord Ticket;            // the ticket buffer
  records::DispenseHistoryRecord History;       // QZ<name>.dat record buffer
  records::DispenseHistoryAmountsRecord Amounts;  // BB<name>.dat record buffer
  records::DyeMasterRecord DyeMaster;
  records::NumberedSettingRecord Setting;
  TicketLayout Layout;
  float MinimumQuantity = 4;
};
State& G();
void Reset();

// c:\wexlys\no<qq>.DAT
std::string QueuePath(int queue);

// Queue file `queue`: mode 0 record := count (a missing file counts 0), 1 reads record (> 0)
// into the ticket buffer, 2 writes the buffer as record (> 0), 3 deletes the file. Only a write
// creates a file and only mode 3 deletes one, so a request whose producer has created its file
// but not yet written it stays queued. failed := 1 when a step failed.
void PrintQueueFile(int16_t& mode, int16_t& record, int16_t& queue, int16_t& failed);

// A request's pair name is safe to put into a file name: no path separator, drive colon, ".."
// or control character.
bool PairNameAllowed(const std::string& rawName);

// C:\LINE5\QZ<name>.dat (640-byte history records) and BB<name>.dat (60-byte amounts). Mode 0:
// record := count of the QZ file; 1: reads record of both into the buffers, a record beyond the
// end of a file (or a missing file) reading as an empty record. Never creates the files.
void TicketHistoryFile(int16_t mode, int32_t& record, const std::string& rawName);

// The numbered settings store with this program's default counts.
bool NumberedSettingFile(int16_t& mode, int16_t& record, int16_t& file);

// Reads the ticket layout from file 80 and the minimum quantity from record 28 of file 44.
void LoadTicketLayout();

// Record number (0 when not found) of the first of master records 1..264 whose code, trimmed
// and upper-cased, equals the key trimmed and upper-cased; the record is left in the buffer.
int16_t DyeMasterFile(const std::string& key);

// Stock-solution quantity of a ticket line: the first stock entry of the line's master record
// whose quantity reaches MinimumQuantity (or the last usable one), 0 when none applies.
float LineDispenseAmount(const std::string& code, float amount, float goods, float total);
float StockAmount(bool auxiliary, float base, float concentration, float amount);

}  // namespace listb
