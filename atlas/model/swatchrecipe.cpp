#include "atlas/model/swatchrecipe.h"

#include "platform/files/files.h"

namespace atlas {

void SwatchRecipeFile(int16_t& mode, int16_t& n, SwatchRecipeRecord& buffer) {
  constexpr int16_t kFailed = -9999;
  files::RecordFile file(kSwatchRecipePath, SwatchRecipeRecord::kLength);
  if (mode == 3) {
    if (file.exists() && !file.Delete()) mode = kFailed;
    return;
  }
  const SwatchRecipeRecord zero;
  if (mode == 2 && file.exists()) {
    // The record call, which a batch's loop gathers; a missing file is made below, by the
    // random-access open, only where its folder is.
    if (n < 1 || !file.Write(n, buffer.data(), zero.data())) mode = kFailed;
    return;
  }
  // A file that is there is read by the record call, which a loop keeps its file open for (a
  // record past its end reads as blank); a missing one is made below by the random-access open.
  if (mode == 1 && n >= 1 && file.ReadOrBlank(n, buffer.data(), zero.data())) return;
  auto h = file.Use(true, mode == 2);
  if (!h.ok()) {
    mode = kFailed;
    return;
  }
  if (mode == 0) {
    n = static_cast<int16_t>(h.Count());
  } else if (mode == 1) {
    if (n < 1 || !h.ReadOrBlank(n, buffer.data(), zero.data())) mode = kFailed;
  } else if (mode == 2) {
    if (n < 1 || !h.Write(n, buffer.data(), zero.data())) mode = kFailed;
  }
}

}  // namespace atlas
