// The system calls through which the file layer writes, syncs, renames and removes, in one
// table. The programs leave it alone; a test may put its own entries in (a model of a disk
// that loses what was not synced when the power goes, a count of the syncs) and put the
// saved table back after.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>

namespace files::testing {

struct SystemCalls {
  int (*fdatasync)(int fd);
  int (*fsync)(int fd);
  ssize_t (*pwritev)(int fd, const iovec* pieces, int count, off_t off);
  int (*ftruncate)(int fd, off_t length);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
  // The identity of a file a rewrite journal names (a model of a disk gives the numbers its
  // files had before a cut, as a real disk keeps them).
  int (*fstat)(int fd, struct stat* st);
};

// The table in use (the system's own calls unless a test replaced them).
SystemCalls& Calls();
// The system's own calls.
SystemCalls SystemOwn();

}  // namespace files::testing
