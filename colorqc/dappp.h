// Module DAPPP: the keyword indexes of the QC station ("QCA" over the standards' codes, "QCB"
// and "QCC" over the two detail texts). An index maps a short key cut from a text to the record
// numbers of every record whose text gives that key, in three files below QcFolder\dat:
// <name>.480 (key cells), <name>.4 (the head posting record of each cell) and <name>.80
// (postings of 18 record numbers, chained newest first). The key is coarse: callers compare the
// full fields of each record listed.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace DAPPP {

// Global cell numbers are 16-bit: an index holds at most this many key cells.
inline constexpr int kMaxCells = 32767;

// The key of a text: 3 characters of its key text (the digits of its double-byte characters, or
// the text itself) from the middle, padded with "~" to 5; empty when the text gives no key.
std::string IndexKey(const std::string& text);

// Windows path of one of the index's files (ext "480", "4" or "80").
std::string IndexFilePath(const std::string& indexName, const std::string& ext);

// Adds the record number under the key of the text. False when a file step failed. A key that
// would need a cell beyond kMaxCells is not written.
bool AddIndexKey(const std::string& indexName, const std::string& text, int32_t record);

// The record numbers under the key of the text, newest first, one posting record at a time:
// `each` gets the numbers of one posting record (from its last slot down) and returns false to
// end the walk. False when a file step failed.
bool Lookup(const std::string& indexName, const std::string& text,
            const std::function<bool(const std::vector<int32_t>&)>& each);
// All of them at once.
std::vector<int32_t> LookupAll(const std::string& indexName, const std::string& text);

// One index held open for many inserts (a rebuild): the three files stay open and the key
// cells are kept in memory while it lives. Each Add does what AddIndexKey does.
class IndexWriter {
 public:
  explicit IndexWriter(const std::string& indexName);
  ~IndexWriter();
  IndexWriter(const IndexWriter&) = delete;
  IndexWriter& operator=(const IndexWriter&) = delete;
  bool ok() const;
  bool Add(const std::string& text, int32_t record);

 private:
  struct Impl;
  Impl* impl_;
};

// A whole index made in memory, for a rebuild into an index whose files are missing or empty:
// the inserts go as AddIndexKey's would, record by record, and Finish writes each of the three
// files once with the bytes those inserts would have left (the posting records first, then
// the slots that point at them, then the key cells that name the slots, so that a lookup
// meanwhile finds a key only with its chain on disk). Into an index that already has records
// it inserts through an IndexWriter instead.
class IndexBuilder {
 public:
  // `records`: how many inserts are to come, room for which is made at once. `anew`: the index
  // is made again from nothing (a rebuild), as after a DeleteIndex: its key cells and slots
  // are deleted at once unless each file fits a page, and its posting records with them; such
  // small files are kept, the key cells blanked at once (a lookup meanwhile finds no key), and
  // Finish writes the new records of all three files over the old ones and cuts what is left
  // after them (the posting records without the journal: none is reached before the key cells
  // are written, after them).
  explicit IndexBuilder(const std::string& indexName, long records = 0, bool anew = false);
  ~IndexBuilder();
  IndexBuilder(const IndexBuilder&) = delete;
  IndexBuilder& operator=(const IndexBuilder&) = delete;
  // The key of the text trimmed, under the record number.
  void Add(const std::string& text, int32_t record);
  // The same for a text field of a record (CP950 bytes): Add(Trim(GetField(field, 1, width))).
  void AddField(const uint8_t* field, size_t width, int32_t record);
  // AddField for the fields of `count` records in turn: the first at `field`, each next one
  // `stride` bytes on, numbered from `record` up.
  void AddFields(const uint8_t* field, size_t width, size_t stride, long count, int32_t record);
  // Writes the files; false when one could not be written.
  bool Finish();

 private:
  struct Impl;
  Impl* impl_;
};

// Deletes the three files of an index (missing ones are passed over).
void DeleteIndex(const std::string& indexName);

// A compaction or a removal renumbers the records the indexes name. Before it replaces the
// database it notes on the disk that the indexes are to be made again; the rebuild takes the
// note away once they are written. A start that finds the note (the power went, or the program
// was ended, between the two) rebuilds them. False when the note could not be written or
// taken away.
bool NoteRebuild();
bool RebuildNoted();
bool RebuildDone();

}  // namespace DAPPP
