// A stand-in for the outside programs that ask the print-queue server for recipe tickets: it
// writes a record pair C:\LINE5\QZ<name>.dat (history records) and BB<name>.dat (their
// amounts) and drops a request naming those records as record 1 of a free queue file
// c:\wexlys\noNN.DAT. Files go under the data root (files::Root()).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ticketdrop {

// Appends `tickets` sample recipes to the pair `name` (four characters) and returns their
// record numbers; empty when the pair could not be written.
std::vector<int32_t> WritePair(const std::string& name, int tickets, int seed);

// Writes the request (name and record numbers) as the only record of queue `queue` (1..10).
// The record is written to a scratch file and renamed, so the server never reads half of it.
bool Drop(int queue, const std::string& name, const std::vector<int32_t>& records);

// The first queue 1..10 without a file, 0 when all are taken.
int FreeQueue();

// One request: a new pair name from `seed`, `tickets` recipes, dropped into a free queue.
// Returns the queue used, 0 when none was free or writing failed.
int DropOne(int seed, int tickets);

}  // namespace ticketdrop
