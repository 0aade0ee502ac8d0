// What the units of the file layer share among themselves (files.h is what the programs
// include; nothing outside platform/files includes this). Each unit owns one concern and
// reaches the others only through the declarations here:
//   paths.cpp      the data root, drive and share mapping, the share table, containment
//   walks.cpp      remembered walks of the mapping, the folders they hold and their watches
//   calls.cpp      a file opened and locked for one call, Hold's locks, writes and reads
//   journal.cpp    rewrites in place across a sector through the journal beside the file
//   records.cpp    RecordHandle and RecordFile
//   kept.cpp       descriptors kept open for a loop (KeepOpen) and its gathered writes (kept.h)
//   closing.cpp    the thread that closes the last descriptors of large files
//   whole.cpp      whole-file operations: replaces through scratch copies, folders
//   textfiles.cpp  text files of lines and the installation's settings
//   largebuffer.cpp LargeBuffer
//   durable.cpp    what a call wrote synced before it reports success; SyncBatch
#pragma once
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/files/files.h"

namespace files {

namespace detail {

struct FolderFd;  // a folder held open for remembered walks (walks.cpp)

// A folder as a walk looked at it: identity, link count, modification and change times.
struct Snap {
  dev_t dev = 0;
  ino_t ino = 0;
  nlink_t nlink = 0;
  struct timespec mtime {}, ctime {};
};

}  // namespace detail

// What a remembered walk found: its folders, and the last name as it was then.
struct Walk {
  bool remembered = false;  // every folder is held and trusted
  std::string base;         // path of the first folder
  struct Dir {
    std::shared_ptr<detail::FolderFd> folder;
    detail::Snap snap;
    uint64_t changes = 0;  // of its watch, before its names were looked at
  };
  std::vector<Dir> dirs;
  bool watched = false;     // every folder is watched (checked by the watches, not by stats)
  bool deferred = false;    // made while no folder was watched yet: walked again once they are
  // The folders above the first, each watched for the name leading down (when `anchored`,
  // the first folder's path is known to name it without a stat of the path).
  struct Above {
    std::shared_ptr<detail::FolderFd> folder;
    std::string name;
    uint64_t changes = 0;
  };
  std::vector<Above> above;
  bool anchored = false;
  unsigned generation = 0;  // of the watches
  uint64_t overflows = 0;
  unsigned shares = 0;      // version of the share table looked at (share paths); 0: none
  bool reached = false;     // the last name's folder is dirs.back()
  bool exists = false;      // the last name names a regular file (not a link) ...
  dev_t dev = 0;            // ... this one
  ino_t ino = 0;
  bool journal = false;     // a rewrite journal lies beside it
  ino_t journalIno = 0;
  // The last name as the path spells it and the path of its folder as the walk found it, when
  // the mapping depends on nothing past that folder but the name (else `last` is empty).
  std::string last, lastFolder;
  bool lastAsSpelled = false;  // the last name is not matched without regard to case
  // A remembered walk that reached the last name and found a file there.
  bool foundFile() const { return remembered && reached && exists; }
};

struct MapEntry {
  Mapped m;
  Walk walk;
};

// One stretch of bytes written in place (the record handle's rewrites hand them on).
struct Extent {
  off_t off;
  const uint8_t* p;
  size_t n;
};

namespace detail {

// --- paths.cpp ---------------------------------------------------------------------------

std::string Lower(std::string_view s);
std::vector<std::string> SplitComponents(std::string_view s);
// The version of the share table as it is now.
unsigned ShareTableVersion();
// Maps a path, with the walk that found it; a walk remembered for the same path and root is
// used while its folders are as they were.
// `unchecked`: a remembered walk is given without looking at its folders (a kept call looks
// at them under its lock).
std::shared_ptr<const MapEntry> MapEntryOf(std::string_view winPath, bool unchecked = false);
// The file open on fd lies within the data root or a share folder.
bool OpenFileWithin(int fd, const fs::path& p);

// --- walks.cpp ---------------------------------------------------------------------------

inline constexpr size_t kMaxWalks = 4096;

struct WalkCache {
  std::mutex mu;
  std::unordered_map<std::string, std::shared_ptr<const MapEntry>> maps;
  std::map<std::pair<dev_t, ino_t>, std::shared_ptr<FolderFd>> folders;
  // Counts the times the maps were let go, so that a thread's last mappings go with them.
  std::atomic<uint64_t> cleared{0};
  void Clear() {
    maps.clear();
    folders.clear();
    cleared.fetch_add(1);
  }
};
WalkCache& Walks();
// True when the walk's folders are as they were: the walk would give what it gave.
bool Fresh(const Walk& w);
// Joins comps under base, matching existing names without regard to case (the first
// `literal` are taken as spelled); `anchorAt` components in, `anchor` gets the path so far.
// When `w` is given, the walk is recorded in it (remembered when it may be).
fs::path Resolve(const fs::path& base, const std::vector<std::string>& comps, size_t literal, size_t anchorAt,
                 fs::path* anchor, Walk* w);
// A remembered walk taken up again from its last folder (null when it cannot be).
std::shared_ptr<MapEntry> RewalkLastName(const MapEntry& old);

// --- calls.cpp ---------------------------------------------------------------------------

// Locks this process holds through RecordFile::Hold, by file identity. Calls of this
// process on a file it holds skip the lock test.
struct HeldFiles {
  std::mutex mu;
  std::map<std::pair<dev_t, ino_t>, int> count;
};
HeldFiles& Held();
// Empty rewrite journals that loops of this process keep open (KeepOpen), by identity.
bool KeptJournal(dev_t dev, ino_t ino);
void KeepJournal(dev_t dev, ino_t ino, bool keep);

// Open file descriptor closed on scope exit.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Identity of an open file and of the file a path names now.
bool SameFile(int fd, const fs::path& p);
// True when writes through fd can reach its file (false sets errno to EROFS).
bool WritableFd(int fd);
// A lock of another program's short call is waited for a moment; false when it stays.
bool TakeLock(int fd, int op);
// Writes the pieces at off in their order (the fault tests' write budget cuts them); the
// pieces are moved past what was written.
bool WritePiecesAt(int fd, iovec* pieces, size_t total, off_t off);
bool WriteAllAt(int fd, const uint8_t* p, size_t n, off_t off);
// Whether records of `len` bytes were declared to end in text (RecordsEndInText), and, of a
// file `size` bytes long open on fd, the bytes of its records up to the last one whose end is
// there (all its whole records for a length not so declared).
bool EndsInText(size_t len);
long long CountedBytes(int fd, long long size, size_t len);
bool ReadAllAt(int fd, uint8_t* buf, size_t n, off_t off, size_t& got);
// Opens p with `flags`, a descriptor for writing only within the data root or a share
// folder (`defer`: the check is left to the caller; `made` tells whether the call made it).
int OpenChecked(const fs::path& p, int flags, int& err, bool defer = false, bool* madeOut = nullptr);
// Opens and locks a file for one call (see calls.cpp).
int OpenForCall(const fs::path& p, int flags, int& err, int lockOp = LOCK_SH, bool* lockedOut = nullptr,
                struct stat* stOut = nullptr, const Walk* w = nullptr, bool* stale = nullptr);
// Fills [from, to) with the blank record pattern, aligned on record boundaries.
bool FillBlank(int fd, off_t from, off_t to, const uint8_t* blank, size_t len);
std::vector<uint8_t> Blanks(const uint8_t* blank, size_t len);
void MakeParents(const fs::path& p);
bool ReadFileBytes(const fs::path& p, std::string& bytes);
// A file of another program's Hold cannot be replaced, renamed or deleted meanwhile.
bool Busy(const fs::path& p);

// --- journal.cpp -------------------------------------------------------------------------

inline constexpr off_t kPage = 4096;
// The unit a disk writes whole: a power cut may leave a write in flight new up to a sector
// bound and old after it.
inline constexpr off_t kSector = 512;
// Batches of at least this many records inside the file are copied through a mapping.
inline constexpr size_t kMappedBatch = 32;

// The journal beside the file p: "." + name + ".~rw".
fs::path JournalOf(const fs::path& p);
// A write of [off, off + n) that lies across a page boundary: a kill can end it between the
// kernel's copies of its pages.
inline bool SpansPage(off_t off, size_t n) {
  return n > 0 && off / kPage != (off + static_cast<off_t>(n) - 1) / kPage;
}
// A write of [off, off + n) that lies across a sector boundary: a power cut can end it there.
inline bool SpansSector(off_t off, size_t n) {
  return n > 0 && off / kSector != (off + static_cast<off_t>(n) - 1) / kSector;
}
// A write of [off, off + n) that changes bytes the file holds across a sector boundary.
inline bool NeedsJournal(off_t off, size_t n, long long size) { return off < size && SpansSector(off, n); }
// The journal of the stretches, written before the file is touched.
// `kept`: an empty journal held open (a kept record file's), written in place of a new one.
bool WriteJournal(int fd, const fs::path& path, const std::vector<Extent>& ext, long long size, int kept = -1,
                  bool keptEmpty = false);
// A journal that a loop of this process keeps open stays, emptied (its folder unchanged);
// another goes, its folder synced. False when that could not be made sure.
bool DropJournal(const fs::path& path);
// After a rewrite through the journal: the rewrite synced, then the journal emptied (`kept`,
// a loop's journal) or removed, each step on the disk before the next.
bool EndJournal(int fd, const fs::path& path, int kept = -1);

// A journal of one record, kept in a mapping and rewritten before each record of a batch is
// copied into the file, for a batch whose records need only be whole after a kill (see
// journal.cpp).
class RecordJournal {
 public:
  RecordJournal(const fs::path& path, size_t len) : path_(path), len_(len) {}
  RecordJournal(const RecordJournal&) = delete;
  RecordJournal& operator=(const RecordJournal&) = delete;
  ~RecordJournal() { Unmap(); }
  // Makes the journal for the first record (n bytes at off of the file open on fd, `size`
  // long). False when it could not be made; then no journal is left.
  bool Start(int fd, long long size, off_t off, const uint8_t* p);
  // The journal rewritten for the record at off, before the caller's copy of it begins.
  void Put(off_t off, const uint8_t* p);
  // After the last copy: the journal goes.
  void Finish();

 private:
  void Unmap();
  const fs::path& path_;
  size_t len_;
  uint64_t prefix_ = 0;  // check sum of the header's fields before the sum
  uint8_t* map_ = nullptr;
};

// A rewrite through the journal of at most this many bytes that fails puts the old bytes back.
inline constexpr size_t kSmallRewrite = 64 << 10;
// Drops the stretches whose new bytes differ from what the file holds within one sector at
// most: a sector is written whole or not at all, and the stretch's other bytes stay as they
// are, so such a stretch is old or new after a kill or a cut without the journal. The caller
// holds the file exclusively.
void DropInOneSector(int fd, std::vector<Extent>& ext);
// The rewrite of the stretches through the journal (`kept`: a loop's empty journal, or -1):
// the journal synced, `write` made in place, synced, then the journal goes. A small rewrite
// whose write in place fails puts the stretches' old bytes back (now, or through the journal
// at the next call): the call that failed leaves them as they were.
bool RewriteThroughJournal(int fd, const fs::path& path, const std::vector<Extent>& ext, long long size, int kept,
                           const std::function<bool()>& write);
// Writes n bytes at off in place through the journal (`kept`: a loop's empty journal). The
// caller holds the file exclusively.
bool JournaledWrite(int fd, const fs::path& path, const uint8_t* p, size_t n, off_t off, long long size,
                    int kept = -1);
// After the lock of a call: a journal left by a killed writer is replayed first. False when
// the call must fail.
bool Settle(int fd, const fs::path& path, int lockOp, bool locked);

// --- durable.cpp -------------------------------------------------------------------------

// What this thread wrote, synced before the public call reports success (SyncWritten): the
// data of the file open on fd; a name made, renamed or removed in `dir` (or beside `p`).
void NoteWritten(int fd);
void NoteFolder(const fs::path& dir);
void NoteNameOf(const fs::path& p);
// Syncs what this thread noted, data first, then folders; within a SyncBatch it waits for the
// batch's end (true unless a sync of the batch failed). False when a sync failed.
bool SyncWritten();
// The same at once, batch or not: for a step that a later one relies on.
bool SyncAllNow();
// The file's data that this thread wrote and did not sync yet, synced now.
bool SyncFileNow(int fd);
// While a SyncBatch is open: the empty journal the batch keeps beside the file (made now, its
// name synced), emptied between rewrites and removed at the batch's end; -1 without a batch.
int BatchJournal(const fs::path& path);
bool InBatch();
// A write of the open batch that did not reach its file (a held rewrite): the batch fails.
void FailBatch();
// One file's data, one folder's names (the folder of p), synced at once.
bool SyncNow(int fd);
bool SyncFolderNow(const fs::path& dir);
bool SyncNameNow(const fs::path& p);
// A write synced apart from the call's (a scratch copy flushed before its rename): its note goes.
void ForgetWritten(int fd);
// At the end of a public call that writes, however it ends: what its thread noted and did not
// sync (a call that failed half way) is synced then, unless a batch is open, so that no
// descriptor of its own is left open on a file.
struct CallEnd {
  CallEnd() = default;
  CallEnd(const CallEnd&) = delete;
  CallEnd& operator=(const CallEnd&) = delete;
  ~CallEnd() { SyncWritten(); }
};
// Makes the folder and those above it that are missing, each name noted.
void MakeFolders(const fs::path& dir);
// The system calls of the table (syscalls.h).
int Unlink(const char* path);
int Rename(const char* from, const char* to);
int Truncate(int fd, off_t length);

// --- closing.cpp -------------------------------------------------------------------------

// A file replaced or deleted of at least this size has its blocks freed off the caller's way.
inline constexpr off_t kFreedApart = 1 << 20;
// Closes fd on the closing thread.
void CloseApart(int fd);
// A descriptor on a large file about to lose its name, for CloseApart (-1 for any other).
int OpenToFreeApart(const fs::path& local);

// --- records.cpp -------------------------------------------------------------------------

// Removes a mapped file within the data root or a share folder that no other program holds,
// and the rewrite journal beside it.
bool RemoveMapped(const fs::path& p, const Walk* w, bool fileOnly);
// Rewrites across a sector within a SyncBatch: held by this thread, by path, and written at
// the batch's end through one journal a file (or before another call on the file needs
// them there). HoldRewrite holds record n of a file `size` bytes long when it lies inside;
// HoldAgain when rewrites of the file are held already and it lies inside what they found.
// Both false when the write must go the usual way. `through`: a record handle open on the
// file that held it; the held rewrites of the file are written through it (under its lock)
// while it is open, and when it closes.
bool HoldRewrite(const fs::path& p, size_t len, long n, const uint8_t* buf, long long size,
                 RecordHandle* through = nullptr);
bool HoldAgain(const fs::path& p, size_t len, long n, const uint8_t* buf);
// Whether a rewrite of p in records of `len` bytes (through the handle, when given) can be
// held now.
bool CanHold(const fs::path& p, size_t len, const RecordHandle* through = nullptr);
// A held record read back (true), as a read of the file would find it after the flush.
bool HeldRead(const fs::path& p, size_t len, long n, uint8_t* buf);
// Records first .. first + count - 1 of p, as read from the file into `bytes`, given the bytes
// of those of them held. Before such a read, FlushHeldUnlike writes rewrites of p held in
// records of another length.
void HeldRange(const fs::path& p, size_t len, long first, size_t count, uint8_t* bytes);
void FlushHeldUnlike(const fs::path& p, size_t len);
// Before a write of the bytes [from, to) of p that is not held: the rewrites held for p are
// written first when one of them lies there (any of another record length counts), so that
// none of them later goes over this write.
void FlushHeldOver(const fs::path& p, size_t len, long long from, long long to);
// A record handle that held rewrites moved (they are written through its new place), or
// closing (they are written through it first).
void HeldThroughMoved(const fs::path& p, const RecordHandle* from, RecordHandle* to);
void HeldThroughClosing(const fs::path& p, const RecordHandle* h);
// The rewrites held for p, or all, written now.
void FlushHeld(const fs::path& p);
void FlushAllHeld();

// --- kept.cpp (and kept.h) ---------------------------------------------------------------

// A child process keeps none of its parent's loop files.
void ForkSeen();
// The empty journal that the loop of this thread keeps beside a file it keeps open; -1 when
// no loop keeps the file.
int LoopJournal(const fs::path& path);
// Before a whole-file operation of this thread: every gathered write reaches its file.
void FlushAllGathered();

// --- whole.cpp ---------------------------------------------------------------------------

// Mapped path usable for this call, or empty.
fs::path Usable(std::string_view winPath);

}  // namespace detail

}  // namespace files
