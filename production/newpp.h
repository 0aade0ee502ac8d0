// Module newpp of the production machine: the metering-output test values, the note lines,
// the recipe-sheet layout, the monthly recipe files, the job files of the positions with
// their six delivery queues, the closing of a finished job and the amount of one recipe
// component. Each procedure opens its file, does one operation and closes it; records travel
// in the module's buffers.
#pragma once
#include <cstdint>
#include <string>

#include "production/prodrecords.h"

namespace newpp {

struct State {
  prodrecords::OutputTestValuesRecord OutputTestValues;
  prodrecords::NoteLineRecord NoteLineRow;
  prodrecords::RecipePrintLayoutRecord PrintLayoutRow;
  prodrecords::ProductionRecipeRecord RecipeRow;
  prodrecords::ProductionJobRecord JobRow;
  prodrecords::DeliveryQueueRecord QueueRow;
};
State& G();
void Reset();

std::string OutputTestValuesPath();
std::string TextLinesPath(int16_t file);
std::string PrintLayoutPath();
std::string RecipeMonthPath(const std::string& month);
std::string JobPath(int16_t position);
std::string DeliveryQueuePath(int16_t position, int16_t group);

// 1 read, 2 write (row 1 is the one in use).
bool OutputTestValuesFile(int16_t operation, int16_t row, int16_t file = 0);
// 1 read, 2 write; at least 320 lines.
bool TextLinesFile(int16_t operation, int32_t row, int16_t file);
// 1 read, 2 write; at least 576 rows.
bool PrintLayoutFile(int16_t operation, int32_t row);
// 0 count, 1 read, 2 write, 3 delete, 7 find the code (the later row of two). A month left
// without recipes (and not written) leaves no file. Error flag 1.
void RecipeMonthFile(int16_t operation, int32_t& row, int16_t& error, const std::string& month, const std::string& code);
// 0 count; 1 read; 11 count and read the last; 21 close the last job and drop the queues;
// 2 write (row 0 appends the job and distributes it into the six queues); 5 delete the job
// file and the queues. Error flag -1.
void JobFile(int16_t operation, int32_t& row, int16_t position, int16_t& error);
// 5 delete; 0 count; 1 read; 11 count and read the last; 2 with row 0 appends, with a row
// finishes what the record completes and then writes it. Error flag 1.
void DeliveryQueueFile(int16_t operation, int32_t& row, int16_t position, int16_t group, int16_t& error);
// Run when queue record `queueRow` of a position (out of `queueRows`) is updated with QueueRow:
// a complete record gets start time 0, its actual weights go into the job it belongs to, and
// a job with every row within the limits is finished and its actual weights go into its recipe.
void FinishJob(int16_t position, int32_t queueRow, int32_t queueRows);
// A job found complete: state 2 (finished) and the finish stamp ddhhmm of now.
void StampFinished(prodrecords::ProductionJobRecord& job);
// The actual weights of a finished job go into the lines of the recipe it came from.
void RecipeTakesActuals(const prodrecords::ProductionJobRecord& job);
// Amount of one recipe line from the chemical master's concentration, unit and type.
void ComputeComponentAmount(const std::string& code, float lineAmount, float fabricWeight, float totalBath,
                            std::string& type, std::string& unit, float& concentration, float& amount,
                            int16_t& masterRow);

// The deviation rule of jobs and queue records: still pending when target - actual is above
// the absolute limit and its share of the target above the relative limit. A target of 0
// never leaves a row pending.
bool RowPending(float target, float actual, float absoluteLimit, float relativeLimit);

}  // namespace newpp
