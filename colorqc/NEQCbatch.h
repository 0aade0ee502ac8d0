// Module NEQCbatch: the batch files of the analysis forms. The main screen's export writes the
// batch (naqc.d100 header, naqc.d32 curves, naqc.d12 names below c:\hwexly\dat); the analysis
// form reads samples one at a time, marks and purges deleted ones, collects a selection
// (naqc2.d32, naqc2.d12) for the result list and stores the reference curve the result list
// compares against (naqc.d100 record 3). Every routine opens the files it needs, does its work
// and closes them again; a missing file is created empty.
//
// The forms' `get999` methods are built from these routines: `Get999Analysis` for the
// multi-sample analysis form (modes 1-7), `Get999List` for the result list (modes 1, 2). A failing
// step is passed over and the next one runs; nothing is reported to the caller but the values.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"

namespace NEQCbatch {

// A 16-point curve in percent, index 1..16 (element 0 unused).
using Curve = std::array<float, 17>;

inline constexpr const char* kDeletedName = "123456789012";

// Which pair of sample files: the batch as exported, or the result list's selection.
enum class Files { Batch, Selection };

// Windows path of a file of the batch folder (c:\hwexly\dat\<name>).
std::string BatchPath(const char* name);

// Records of the sample curve file (naqc.d32 or naqc2.d32): its length / 32, to the nearest.
long SampleCount(Files files);
// Records of naqc.d100 (length / 100, to the nearest).
long HeaderCount();

// The standard's identification of naqc.d100 record 2, each field trimmed of blanks.
struct Header {
  std::string code, fieldA, fieldB, text1, text2, year, month, day;
};
// Curve record 1 (the standard) or 3 (the reference) of naqc.d100: point i is the numeric value
// of the six characters at column 6i - 5. False when the record cannot be read (curve untouched).
bool ReadHeaderCurve(int16_t record, Curve& curve);
bool ReadHeader(Header& header);

// Sample n of the files: its curve (the record's integers / 100) and its 12-character name. A
// sample past the end gives a curve of zeros and an empty name. False when the files cannot be
// read (curve and name untouched) or n is below 1.
bool ReadSample(Files files, int16_t n, Curve& curve, std::string& name);
// While one lives, ReadSample of the batch (Files::Batch) on this thread takes samples 1..count
// from one read of the curve file and one of the name file, made when it is made: the two
// files opened as a ReadSample opens them, both read under their locks at once. For a pass
// over the batch that writes none of it, instead of opening and locking both files for every
// sample. A sample the reads did not bring whole (past the end of a file, or when a file could
// not be read) is read the usual way. Scopes nest; each belongs to the thread that made it.
class BatchRead {
 public:
  explicit BatchRead(long count);
  ~BatchRead();
  BatchRead(const BatchRead&) = delete;
  BatchRead& operator=(const BatchRead&) = delete;
  // Sample n as ReadSample gives it, when the reads brought it whole.
  bool Take(int16_t n, Curve& curve, std::string& name) const;

 private:
  std::string curves_, names_;
  const BatchRead* outer_;
};

// A deleted sample's name is the mark.
bool IsDeletedName(const std::string& name);

// naqc.d12 record n = the deleted mark.
bool MarkDeleted(int16_t n);
// Drops the marked samples from naqc.d32 and naqc.d12, keeping the order of the others. The
// two files are replaced as one set only when both scratch copies (A32.DAT, A12.DAT) are
// complete, so a purge that fails or is killed half-way leaves the batch as it was or whole. `kept` receives the samples left.
bool Purge(long* kept = nullptr);
// Finishes or undoes a purge that a kill cut between the renames of the two batch files
// (files::FinishSet); false when it cannot be done.
bool FinishPurge();
// Deletes the selection files.
bool ClearSelection();
// Appends batch sample n (curve and name) to the selection.
bool AddToSelection(int16_t n);
// naqc.d100 record 3 = the 16 values in "000.00" fields.
bool StoreReferenceCurve(const Curve& curve);
// The "000.00" field of one curve value, cut to 6 characters.
std::string CurveField(float value);

// Where a form shows the batch: the sample count ("##0") and the header fields of record 2.
// Null targets are passed over.
struct Captions {
  forms::Label* count = nullptr;
  forms::Label* code = nullptr;
  forms::Label* fieldA = nullptr;
  forms::Label* fieldB = nullptr;
  forms::Label* text1 = nullptr;
  forms::Label* text2 = nullptr;
  forms::Label* year = nullptr;
  forms::Label* month = nullptr;
  forms::Label* day = nullptr;
};

// Mode 1 of both readers: the count caption from the sample files; when naqc.d100 holds a record,
// `curve` from header record `curveRecord` (1 on the analysis form, 3 on the result list) and
// the header captions. An empty header leaves curve and captions as they were.
void ShowBatch(Files files, int16_t curveRecord, Curve& standard, const Captions& captions);

// get999 of the analysis form: mode 1 show the batch (standard into `reference`), 2 read sample n
// into `curve` and `name`, 3 mark n deleted, 4 purge, 5 clear the selection, 6 add n to the
// selection, 7 store `curve` as the reference curve.
void Get999Analysis(int16_t mode, int16_t n, Curve& curve, std::string& name, Curve& reference,
                    const Captions& captions);
// get999 of the result list: mode 1 show the selection (reference curve into `standard`), 2 read
// selected sample n into `sample` and `name`.
void Get999List(int16_t mode, int16_t n, Curve& standard, Curve& sample, std::string& name, const Captions& captions);

}  // namespace NEQCbatch
