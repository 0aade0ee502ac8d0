// A set of files replaced as one: the replacements of several files (a database of four files
// that link into one another) reach the disk so that a program killed at any point leaves
// either every old file or every new one, once the next start has finished the replacement.
//
// Commit: every scratch copy is written and flushed; then a marker beside the first file
// (".<first file>.~set") lists each scratch copy, its file and the identity it has; then the
// copies are renamed over their files one by one; the marker goes after the last rename.
// Finish (at a start, and before the next commit of the same set): a marker that is there
// means every new file was whole before the first rename, so the renames it lists that did not
// happen are done; with no marker, scratch copies of the set that a killed program left are
// new files that never took the old ones' place, and are removed.
#pragma once
#include <string>
#include <vector>

#include "platform/files/files.h"

namespace files {

// What FinishSet found.
enum class SetState {
  kWhole,      // nothing to do: no replacement of the set was cut
  kFinished,   // a replacement cut after its first rename was completed: the new files stand
  kUndone,     // a replacement cut before its first rename was dropped: the old files stand
  kFailed,     // a cut replacement could not be completed (a scratch copy lost, a rename failed)
};

// The marker of the set whose first file is `firstFile` (a Windows path).
std::string SetMarkerPath(std::string_view firstFile);

// Fault tests: the process ends as if killed (SIGKILL) at step `step` of the next set commits
// of this process: 0 before the marker is written, k (1..n) before the k-th rename, n + 1
// before the marker is removed, n + 2 after it is removed. Negative: never.
void EndAtSetStep(int step);

}  // namespace files
