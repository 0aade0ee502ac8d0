// The one-call record file operations the production file procedures share: open the file,
// bring it up to its minimum number of rows, read or write one row, close it again.
#pragma once
#include <string>

#include "platform/files/files.h"

namespace prodfiles {

// The file of fixed-length records, opened for this call (created when missing, with the
// folders of its path). Null handle (ok() false) when it cannot be opened.
files::RecordHandle Open(const std::string& winPath, size_t length);
// Rows: length / record length, rounded to the nearest.
long Rows(const files::RecordHandle& h);

template <class R>
bool PreSize(files::RecordHandle& h, long rows, const R& blank = R()) {
  return Rows(h) >= rows || h.ExtendTo(rows, blank.data());
}
template <class R>
bool ReadRow(const files::RecordHandle& h, long row, R& buffer) {
  if (row < 1 || row > Rows(h)) {
    buffer = R();
    return row >= 1;
  }
  return h.Read(row, buffer.data());
}
template <class R>
bool WriteRow(files::RecordHandle& h, long row, const R& buffer) {
  if (row < 1) return false;
  const R blank;
  return h.Write(row, buffer.data(), blank.data());
}

}  // namespace prodfiles
