// ZEVRO: the machine settings load of sorbi, the moves that bring a cup position in front of its
// carriage, the choice of free and due positions, and the end of a pot's run.
#pragma once
#include <cstdint>
#include <span>

namespace ZEVRO {

void LoadMachineSettings();
// Posts the carriage and pot-drive targets of one position (outer 1..16 or inner 1..8);
// result 0 = posted, 1 = not yet (try again later).
void MoveToPotPosition(int16_t& pot, int16_t& outer, int16_t& inner, int16_t& result);
void MoveToPositionCode(int16_t& pot, int16_t& code, int16_t& result);
// occupancy[1..count] (0 free, 1 occupied) -> a free place, 0 = none.
void FindFreeSeat(int16_t& pot, std::span<int16_t> occupancy, int16_t& result, int16_t& count);
void FindSeatForNewCup(int16_t& pot, int16_t& result, int16_t& full);
void FindDueCoolSeat(int16_t& pot, int16_t& result);
void FindDueHoldPosition(int16_t& pot, int16_t& due, int16_t& freeOuter);
void FindDueStirSeat(int16_t& pot, int16_t& due, int16_t& freeInner);
// Appends the pot's finished run to its monthly history; the log and snapshot go only once the
// record is on the disk, else the record is kept in T().PendingArchives for RetryArchives and
// the log and snapshot are kept as the run's waiting files (op777::KeepWaitingRun).
void ArchiveRun(int16_t& pot, int16_t& record);
// At a start: the records of the waiting files an earlier run of the program left (killed before
// they could be written) join T().PendingArchives, tried at the next round of the cycle.
void TakeWaitingArchives();
// Every 10 s: appends the kept records that could not be written, oldest first; a record's
// waiting files go once it is written.
void RetryArchives();
void ClearPotPositions(int16_t& pot);
// The cup transfer of the pot's carriage set under way for the pot, as a snapshot records it
// (records::PotRunStateRecord::kTransfer), 0 when there is none.
int16_t TransferUnderWay(int pot);
// After a resume: a transfer the restored snapshot recorded (`code`), settled by what the
// carriage reports: `held` when the set's carriage held a cup after the restart (input A on, or
// the start's closing step put one down): the cup left its from position and reached no other.
// Otherwise a cup that had left its from position was put down at its to position.
void SettleTransfer(int pot, int code, bool held);

}  // namespace ZEVRO
