// File layer: Windows drive and share paths mapped under the data root, the random-access
// record file every record procedure uses, text files of lines, and folder operations.
// Failures come back as values, never as exceptions. A call that writes and returns success
// has synced what it wrote (the data, and the folder of a name it made, renamed or removed):
// it is on the disk if the power goes; a failed sync fails the call. SyncBatch defers the
// syncs of bulk work to its end.
//
// This is the one header the programs include. Its units, by concern (internal.h holds what
// they share, kept.h the loop's types):
//   paths.cpp        Root, Map, MapPath, WithinDataRoot, IdOf: the mapping and the share table
//   walks.cpp        remembered walks and folder watches behind the mapping; DeferWatches
//   calls.cpp        a file opened and locked for one call; Hold's locks; EndAfterWriting
//   journal.cpp      rewrites in place across a sector through the journal beside the file
//   records.cpp      RecordHandle, RecordFile, WholeRecords
//   kept.cpp         KeepOpen: descriptors kept for a loop, gathered writes
//   closing.cpp      the thread that frees large files replaced or removed
//   whole.cpp        Exists .. ListDir, ReplaceAtomic, Replacement and Commit
//   textfiles.cpp    ReadLines, WriteLines, WriteFixedLines, ConfigValue, ConfigLine
//   largebuffer.cpp  LargeBuffer, LargeMappingLength, LargePagesIn
//   durable.cpp      the syncs before a call reports success; SyncBatch (syscalls.h: the
//                    table of system calls a test may replace)
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace files {

namespace fs = std::filesystem;

// Data root: $DYELAB_ROOT, default ~/.local/share/dyelab. SetRoot overrides it (tests).
fs::path Root();
void SetRoot(const fs::path& root);

// Maps a Windows path to the local file system:
//   "c:\veskexe\data\plc8.DAT" -> <root>/c/veskexe/data/plc8.DAT   (drive letter in lower case)
//   "\\PC\share\x\y"           -> <root>/shares/PC/share/x/y, unless the share table
//                                 (<root>/config/shares.txt: "\\PC\share <TAB> /local/folder")
//                                 maps the share to another folder.
// Backslashes and slashes both separate; existing components are matched without regard to case,
// new ones are created as spelled. A path without a drive or share lies on the programs' own
// drive, c: ("AD000.DAT" -> <root>/c/AD000.DAT), never in the working folder. Returns an empty
// path for a path that cannot be mapped (".." climbing above its drive or share root).
fs::path Map(std::string_view winPath);

// Map with the folder the path hangs from: the drive folder (<root>/c), the share's folder, or
// c:. A share whose folder does not exist is unreachable, as a station that is
// switched off: reads and writes on it fail and no folder is created for it.
struct Mapped {
  fs::path local;   // empty when the path cannot be mapped
  fs::path anchor;
  bool share = false;
  bool reachable() const;
};
Mapped MapPath(std::string_view winPath);

// True when a local path, its links followed, lies inside the data root or inside a folder of
// the share table. Every writer refuses other paths, so that a link planted in the data root
// or a share cannot lead a write elsewhere.
bool WithinDataRoot(const fs::path& local);

// Identity of a file (device and inode): tells whether a path still names the file a program
// holds open, or whether a replace has taken place.
struct FileId {
  unsigned long long dev = 0, ino = 0;
  bool operator==(const FileId&) const = default;
};
// Identity of the file the path names now; false when there is none.
bool IdOf(std::string_view winPath, FileId& id);

// Accepted by Count for older call sites; every value counts whole records only. A trailing
// record shorter than the record length is what a writer killed in mid-append leaves: it is
// not counted, so neither a reader nor the next count-then-write append takes it for a record
// (the next append writes over it).
enum class Rounding { Down, Up, Nearest };

// Whole records of `length` bytes in `bytes` bytes (a short trailing record is not counted);
// -1 for a negative size or a zero length.
long WholeRecords(long long bytes, size_t length);

// Records of `length` bytes are all text (a format whose every field is text, ending in its
// line end): a record at the end of such a file whose last byte is NUL was never written,
// only its length was (a disk that does not write data before a file's new length leaves
// that after a power cut). Counts, range reads and appends of such files take a record only
// with its end: the records at the end without it are not counted, and the next append
// writes over them. Declared once for each such format (common/records).
void RecordsEndInText(size_t length);

// Anonymous memory taken in large pages: the length of a mapping that holds `bytes` from a
// large-page boundary on, and the first boundary in such a mapping with at least `room` bytes
// of it before, from which on the mapping is advised to be backed by large pages.
size_t LargeMappingLength(size_t bytes);
char* LargePagesIn(void* map, size_t len, size_t room = 0);

// A byte buffer for the records of a whole file, of a capacity fixed when made: its memory is
// taken in large pages where the system gives them, so that filling a buffer of many
// megabytes costs a few page faults instead of one a page. Appends past the capacity fail.
class LargeBuffer {
 public:
  explicit LargeBuffer(size_t capacity = 0);
  ~LargeBuffer();
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;
  LargeBuffer(LargeBuffer&& o) noexcept;
  LargeBuffer& operator=(LargeBuffer&& o) noexcept;
  const char* data() const { return data_; }
  char* data() { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return std::string_view(data_, size_); }
  bool append(std::string_view bytes);
  // Size up to the capacity; bytes past the old size are undefined until written.
  bool resize(size_t n);
  void clear() { size_ = 0; }

 private:
  char* data_ = nullptr;
  size_t size_ = 0, capacity_ = 0;
  void* map_ = nullptr;
  size_t mapped_ = 0;
};

class RecordFile;
struct MapEntry;  // a mapping with the walk that found it (internal.h)
struct Walk;

// A record file opened for one procedure call: opened, locked and measured once, then any
// number of reads and writes on the same descriptor, closed when it goes out of scope. A
// procedure that reads or scans many records uses it instead of the per-call operations of
// RecordFile, each of which opens the file again.
struct Extent;  // a stretch of bytes written in place (internal.h)

class RecordHandle {
 public:
  RecordHandle() = default;
  RecordHandle(RecordHandle&& o) noexcept;
  RecordHandle& operator=(RecordHandle&& o) noexcept;
  RecordHandle(const RecordHandle&) = delete;
  RecordHandle& operator=(const RecordHandle&) = delete;
  ~RecordHandle();
  bool ok() const { return fd_ >= 0; }
  size_t recordLength() const { return len_; }
  long long size() const {
    KnowSize();
    return size_;
  }
  // Identity of the file open (zeros when the handle failed).
  FileId id() const;
  // Whole records in the file (a short trailing record is not counted); -1 when failed.
  long Count(Rounding = Rounding::Down) const;
  // Record n into buf. Past the end: buf gets `blank` (blanks when null) and false comes back;
  // a record cut short at the end keeps its bytes, the rest blank.
  bool Read(long n, uint8_t* buf, const uint8_t* blank = nullptr) const;
  // As Read, but a record past the end is no failure: true unless n < 1 or the read failed.
  // `whole` (when given) tells whether the file held the record whole (n <= Count()).
  bool ReadOrBlank(long n, uint8_t* buf, const uint8_t* blank = nullptr, bool* whole = nullptr) const;
  // Whole records from `first` (1-based) on, `count` of them (fewer at the end), in one read.
  bool ReadRange(long first, long count, std::string& bytes) const;
  // The same into a large buffer: its memory is used again when it holds the records, else it
  // is made anew of the capacity they need.
  bool ReadRange(long first, long count, LargeBuffer& bytes) const;
  // The same onto the end of `bytes`, which must have the room: a loop that reads a file a
  // piece at a time and works on each piece while it is in the processor's cache. False (and
  // `bytes` as it was) when the read fails or the records do not fit.
  bool ReadRangeOnto(long first, long count, LargeBuffer& bytes) const;
  bool Write(long n, const uint8_t* buf, const uint8_t* blank = nullptr);
  // Whole records from `first` on, `bytes` holding a whole number of them, in one write; a gap
  // before `first` gets `blank` records.
  bool WriteRange(long first, std::string_view bytes, const uint8_t* blank = nullptr);
  // As WriteRange, for records that no reader reaches until a later write leads to them (an
  // index's posting records, written before the key records that name them): written in
  // place in one call without the journal, so that a kill may leave a record across a page
  // boundary half new.
  bool WriteRangeUnreached(long first, std::string_view bytes, const uint8_t* blank = nullptr);
  // What a kill in the middle of a WriteMany may leave of the records rewritten in place: all
  // of them old or all new, or each one whole, old or new (cheaper for many records, whose
  // journal need not hold them all; for a caller that writes the batch again when it was cut
  // short). A small batch is all old or all new either way.
  enum class Batch { kAllOrNone, kEachRecordWhole };
  // Records numbers[i] from `bytes` (numbers.size() whole records), written in that order (a
  // later one of the same number wins); a gap before a record past the end gets `blank`
  // records. The records rewritten in place across a page share one journal.
  bool WriteMany(const std::vector<long>& numbers, std::string_view bytes, const uint8_t* blank = nullptr,
                 Batch batch = Batch::kAllOrNone);
  bool ExtendTo(long count, const uint8_t* blank);
  // Cuts the file to its first `count` records (a file no longer is left as it is).
  bool CutTo(long count);
  // Records `first` .. first + count - 1 all set to `rec` (a gap before them gets `blank`
  // records), in order, as that many record writes would leave them: after a kill every
  // record is whole, old or new (the ones across a page go through the journal, the rest
  // are written in place).
  bool FillRange(long first, long count, const uint8_t* rec, const uint8_t* blank = nullptr);
  // Whole records from `first` on (`bytes` a whole number of them), as that many record
  // writes in order would leave them, like FillRange: after a kill every record is whole.
  bool WriteRun(long first, std::string_view bytes, const uint8_t* blank = nullptr);

 private:
  friend class RecordFile;
  friend struct GatheredRuns;  // the flush of a loop's gathered writes (kept.cpp)
  // The file alone for a journal's life; false when the lock could not be had.
  bool Exclusive();
  void Shared();
  // Bytes at `off`, through the journal when they change the file's bytes across a page.
  bool WriteAt(long long off, const uint8_t* p, size_t n);
  // Bytes at `off` through the journal, the file held alone meanwhile.
  bool JournaledAt(long long off, const uint8_t* p, size_t n);
  // Within a SyncBatch: of the records over [from, to) (offsets on record bounds), those that
  // lie inside the file across a sector are held with the batch's rewrites of the file, to be
  // written at its end through one journal, and the others are written now by `span` (which
  // writes the bytes of a stretch); `rec` gives the new bytes of the record at an offset.
  // `held` false when none is held (no such record, no batch): the caller writes the usual way.
  bool HoldInBatch(long long from, long long to, const std::function<const uint8_t*(long long)>& rec,
                   const std::function<bool(long long, long long)>& span, bool& held);
  // Runs `write`, which writes records in place, the records across a page (`spanning`) saved
  // in the file's journal first, so that a kill meanwhile leaves each of them old or new.
  bool ThroughJournal(const std::vector<Extent>& spanning, const std::function<bool()>& write);
  // WriteRange's work; `journaled`: records across a page go through the journal (WriteAt).
  bool WriteRecords(long first, std::string_view bytes, const uint8_t* blank, bool journaled);
  // Runs of whole records (first record, bytes), all inside the file, written in their order
  // as that many record writes would leave them after a kill (every record whole), the
  // records across a page of all the runs through one journal. Returns the runs written.
  size_t WriteRunsInside(const std::vector<std::pair<long, std::string_view>>& runs);
  // Read's work: the bytes of record n that the file holds in `got` (0 past the end).
  bool ReadGot(long n, uint8_t* buf, const uint8_t* blank, size_t& got) const;
  // The records over [from, to) (offsets on record bounds, `from` within the file): the new
  // bytes of the record at an offset come from `rec`, `span` writes those of a stretch.
  bool WriteOver(long long from, long long to, const std::function<const uint8_t*(long long)>& rec,
                 const std::function<bool(long long, long long)>& span);
  void Close();
  // A handle made on a loop's kept descriptor learns the file's size when a call needs it.
  bool KnowSize() const;
  // Whether writes can reach the file: not through a descriptor that a write open on a
  // read-only file system gave read-only.
  bool Writable() const;
  int fd_ = -1;
  size_t len_ = 0;
  mutable long long size_ = 0;  // -1 until learnt
  // The path of the file: the one kept with a loop's descriptor, the one of the mapping the
  // handle was opened by (held with it, not copied), or its own copy.
  const fs::path& path() const { return shared_ ? *shared_ : mapped_ ? *mapped_ : path_; }
  fs::path path_;
  std::shared_ptr<const fs::path> mapped_;
  int lock_ = 0;  // the lock taken (shared or exclusive); 0 when this process holds the file
  // A loop's kept descriptor (fd_), held open while this lives; it points at the path kept
  // with it.
  std::shared_ptr<const fs::path> shared_;
};

// A record count as a 16-bit record argument (32767 at the most).
inline int16_t Clip16(long n) { return static_cast<int16_t>(n > 32767 ? 32767 : n); }

// Reads record n of a handle into a record buffer (a record past the end gives `blank`); the
// buffer stays as it was when the read fails.
template <class R>
bool ReadInto(const RecordHandle& f, long n, R& buf, const uint8_t* blank) {
  R r;
  if (!f.ReadOrBlank(n, r.data(), blank)) return false;
  buf = r;
  return true;
}

// Random-access file of fixed-length records, opened and closed inside each call.
// Record numbers are 1-based as in the programs.
class RecordFile {
 public:
  RecordFile(std::string_view winPath, size_t recordLength);
  // Text (literals, std::string) is a Windows path; these keep such calls unambiguous.
  RecordFile(const char* winPath, size_t recordLength)
      : RecordFile(std::string_view(winPath), recordLength) {}
  RecordFile(const std::string& winPath, size_t recordLength)
      : RecordFile(std::string_view(winPath), recordLength) {}
  // Already mapped local path.
  RecordFile(const fs::path& local, size_t recordLength);
  // The local path (a Windows path mapped now); a copy, which later calls leave alone.
  fs::path path() const;
  size_t recordLength() const { return len_; }
  bool exists() const;
  // Opens the file for one call (see RecordHandle). `create`: a missing file is made empty,
  // as a random-access open does, when its folder exists (no folder is made); without it a
  // missing file gives a handle that fails. `write`: writes are allowed (the path must lie
  // within the data root). `exclusive`: the lock shuts out every other program's call for
  // the handle's life, so a count taken through it stays true until the write (an append).
  // A handle that failed has ok() false. A file that is there on a read-only file system
  // gives a handle that reads (create or write asked or not), each of whose writes fails.
  RecordHandle Use(bool create = false, bool write = false, bool exclusive = false) const;
  // A random-access open: makes the file empty when it is missing and its folder exists.
  // False when the folder is missing or the file cannot be made.
  bool Open() const;
  // Number of whole records (a short trailing record is not counted); -1 when the file
  // cannot be reached. A missing file counts 0.
  long Count(Rounding = Rounding::Down) const;
  // Reads record n into buf (recordLength bytes). Past the end: buf is filled with `blank`
  // (or blanks when blank is null) and false is returned. False also when unreachable.
  bool Read(long n, uint8_t* buf, const uint8_t* blank = nullptr) const;
  // As Read, but a record past the end of a file that is there is no failure: true when the
  // file was read (the record, or the blank past its end), false when it is missing or could
  // not be read.
  bool ReadOrBlank(long n, uint8_t* buf, const uint8_t* blank = nullptr) const;
  // Writes record n (creates the file and folders as needed; a gap is filled with `blank`).
  bool Write(long n, const uint8_t* buf, const uint8_t* blank = nullptr) const;
  // Appends after the last whole record; returns the new record number or -1. The count is
  // taken under an exclusive lock, the record written whole in one call (over a record cut
  // short by a killed writer), and the file written is the one the path names at that moment.
  long Append(const uint8_t* buf) const;
  // Extends the file with copies of `blank` up to `count` records; existing records untouched.
  // A file of `count` records or more is left alone, and true comes back even where it cannot
  // be written (a read-only file system).
  bool ExtendTo(long count, const uint8_t* blank) const;
  bool Delete() const;
  // Shared queue files: when another program holds the file locked, the call fails at once
  // (returns false / -1) rather than blocking. Hold() keeps an exclusive lock for the scope of
  // the returned object so that other programs' calls fail and are retried.
  class Lock {
   public:
    Lock() = default;
    explicit Lock(int fd) : fd_(fd) {}
    Lock(Lock&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Lock& operator=(Lock&& o) noexcept;
    ~Lock();
    bool held() const { return fd_ >= 0; }
   private:
    int fd_ = -1;
  };
  Lock Hold() const;

 private:
  // A file given by Windows path is mapped again on every call, so that a file another
  // program created meanwhile under other letter case is found.
  std::string win_;
  fs::path path_;  // a local path given
  size_t len_;
  mutable std::shared_ptr<const MapEntry> entry_;  // the mapping of the last call
  bool reachable(bool unchecked = false) const;
  const fs::path& local() const;
  const Walk* walk() const;
  // Read's work; `there` tells whether the file was read.
  bool ReadRecord(long n, uint8_t* buf, const uint8_t* blank, bool& there) const;
};

// While one lives, the record calls of this thread (RecordFile's Read, Write and Count) reach
// their files through descriptors kept open, rather than opening each file again on every
// call: for a loop that reads or rewrites a whole file record by record. Each call still locks
// the file as its own open would, and lets go after it; it reaches the file only while the
// folders its path went through are unchanged (else it opens the file the path names now);
// its bytes go to the file in the same order. Another program sees what it would see between
// separate calls. Scopes nest; each belongs to the thread that made it.
//
// Gathering (for a loop that only writes the files it rewrites): a record write of this
// thread to a file kept open is held in memory, and the writes reach the file later, in the
// order made, in runs of neighbouring records, each flush under one exclusive lock and as
// record writes would leave the file after a kill (every record whole, old or new). A flush
// comes when about a megabyte is gathered, before any other call on the file (a read, a count,
// a handle, a whole-file operation of this thread), when a scope opens inside this one, and at
// Flush() and the scope's end. Another program sees the file as it was between two of the
// calls. A flush goes to the file the path names when it is made; when the kept descriptor
// no longer is that file, the gathered writes are made again one by one, the usual way.
class KeepOpen {
 public:
  enum Mode { kEach, kGather };
  explicit KeepOpen(Mode mode = kEach);
  ~KeepOpen();
  KeepOpen(const KeepOpen&) = delete;
  KeepOpen& operator=(const KeepOpen&) = delete;
  // Writes what is gathered; the records gathered since the last Flush that did not reach
  // their files (0 when all did). A loop that gathers calls it and tells a failure in words.
  long Flush();
  struct Files;

 private:
  std::unique_ptr<Files> files_;
  Files* outer_;
};

// While one lives, the writes of this thread sync once, at its end, instead of at each call:
// for bulk work (a generator, a store cleared, an index rebuilt, a compaction, an import) that
// tells its success once, after Finish. Steps that a later step relies on still sync at once
// (a rewrite's journal, a whole-file replacement, which also first syncs what the batch wrote
// before it). Scopes nest; the outermost one syncs. Each belongs to the thread that made it.
// Records rewritten across a sector (by RecordFile::Write, or a RecordHandle's Write,
// WriteRange, FillRange or WriteRun) are held in memory meanwhile, and written at the end
// through one journal a file: through the handle that held them, or when it closes; earlier
// when a call needs them on the file (a write over them that is not held, a cut, records
// written without the journal, a whole-file operation). Reads of this thread see them.
class SyncBatch {
 public:
  SyncBatch();
  ~SyncBatch();  // finishes, when Finish was not called
  SyncBatch(const SyncBatch&) = delete;
  SyncBatch& operator=(const SyncBatch&) = delete;
  // Syncs what the writes of the scope left: false when a sync failed (the batch's writes
  // are then not known to be on the disk, and the work is to be told as failed).
  bool Finish();

 private:
  bool finished_ = false, ok_ = true;
};

// Fault tests: the process ends as if killed (SIGKILL) once it has written `bytes` more bytes
// to files through this layer; the write under way is cut at that byte. Negative: no limit.
void EndAfterWriting(long long bytes);
// For the first `ms` milliseconds from now no folder is watched: the walks of that time are
// checked by the folders' times, and walked again once watches are placed. A program's start
// makes a few hundred calls on a few folders, for which placing watches (and retiring them
// when a short program ends) costs more than it saves. 0 ends the wait, and so does a
// gathering KeepOpen scope (a bulk loop's calls check their folders often enough to pay for
// the watches).
void DeferWatches(int ms);
// Fault tests: folders are trusted by remembered mappings however recently they changed (so
// that a test's loop reaches its file through a kept descriptor at once).
void TrustFoldersAtOnce(bool on);

// Whole-file operations (Windows or mapped paths given as Windows text).
bool Exists(std::string_view winPath);
long long FileLen(std::string_view winPath);          // -1 when missing
bool ReadAll(std::string_view winPath, std::string& bytes);
// Replaces the file through a scratch copy: written, flushed, renamed over the old one. The
// scratch copy is named after the file and the writing process ("." + name + ".~" + pid + ...),
// so a replace also removes scratch copies that a killed program left of the same file.
bool ReplaceAtomic(std::string_view winPath, std::string_view bytes);
// The same with a step run when the scratch copy is complete, just before the rename: it gets
// the identity that the file will have after the rename; when it returns false nothing is
// replaced.
bool ReplaceAtomic(std::string_view winPath, std::string_view bytes,
                   const std::function<bool(const FileId&)>& beforeRename);
bool ReplaceAtomic(const fs::path& local, std::string_view bytes);
// A file another writer made whole at `scratch` (a local path) put in place as `local`: its
// data synced, renamed over `local`, the folder's names synced. False when a step failed.
bool PlaceSynced(const fs::path& scratch, const fs::path& local);
inline bool ReplaceAtomic(const char* winPath, std::string_view bytes) {
  return ReplaceAtomic(std::string_view(winPath), bytes);
}
inline bool ReplaceAtomic(const std::string& winPath, std::string_view bytes) {
  return ReplaceAtomic(std::string_view(winPath), bytes);
}
bool AppendBytes(std::string_view winPath, std::string_view bytes);
// A replacement whose bytes come in pieces: the scratch copy (named as ReplaceAtomic names
// it) is written as each piece comes, and its way to the disk starts at once, so that the
// flush before the rename has little left to wait for. Commit makes it as ReplaceAtomic does:
// flushed, renamed over the file, the folder flushed. One dropped uncommitted removes its
// scratch copy and leaves the file as it was.
class Replacement {
 public:
  Replacement() = default;
  explicit Replacement(std::string_view winPath);
  Replacement(Replacement&& o) noexcept;
  Replacement& operator=(Replacement&& o) noexcept;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement();
  // The scratch copy is open and every piece so far was written.
  bool ok() const { return fd_ >= 0 && !failed_; }
  bool Append(std::string_view bytes);
  long long size() const { return size_; }

 private:
  friend bool Commit(std::vector<Replacement>& replacements);
  friend bool CommitSet(std::vector<Replacement>& replacements);
  void Drop();
  fs::path local_, tmp_;
  int fd_ = -1;
  long long size_ = 0;
  bool failed_ = false;
};
// Commits replacements together: every scratch copy is flushed first (their writes reach the
// disk side by side), then each is renamed over its file in the order given, then each folder
// is flushed once. None is renamed unless all are whole and flushed; false when one could not
// be made (those renamed before it stay replaced, the rest are dropped).
bool Commit(std::vector<Replacement>& replacements);
// The same for a set of files replaced as one (fileset.h): after a kill at any point the next
// FinishSet leaves every old file or every new one. False when the set was not replaced (the
// old files stand) or, past the first rename, when a rename failed (FinishSet completes it).
bool CommitSet(std::vector<Replacement>& replacements);
enum class SetState;
// Finishes or undoes a replacement of the set `winPaths` (the same files in the same order as
// the commit's) that a killed program left cut; call it before the set is read.
SetState FinishSet(const std::vector<std::string>& winPaths);
bool DeleteFile(std::string_view winPath);            // Kill
bool RenameFile(std::string_view from, std::string_view to);  // Name ... As (fails if `to` exists)
bool CopyFile(std::string_view from, std::string_view to);    // FileCopy (overwrites)
bool MkDir(std::string_view winPath);                 // creates parents too; false on failure
bool RmDir(std::string_view winPath);
std::vector<std::string> ListDir(std::string_view winPath);   // file names

// Text files of lines: CP950 bytes on disk, UTF-8 in the program; lines end with CR LF.
bool ReadLines(std::string_view winPath, std::vector<std::string>& lines);   // UTF-8, CR LF stripped
bool WriteLines(std::string_view winPath, const std::vector<std::string>& lines);  // atomic
// Fixed-length lines: each line cut/padded to `width` CP950 bytes, then CR LF.
bool WriteFixedLines(std::string_view winPath, const std::vector<std::string>& lines, size_t width);

// Installation settings: <root>/config/<file> holds "name <TAB> value" lines ('#' starts a
// comment). Returns the trimmed value of `name`, or `fallback` when the file, the name or the
// value is missing.
std::string ConfigValue(std::string_view file, std::string_view name, std::string_view fallback);
// A setting kept alone in <root>/config/<file>: its first line, trimmed, or `fallback` when the
// file or the line is missing or empty.
std::string ConfigLine(std::string_view file, std::string_view fallback);

}  // namespace files
