/*
 * Packs the three batch files into one transfer file and unpacks such a file into a new batch.
 * Records 1 and 2 of the transfer file carry header records; from record 3 on each holds one
 * sample, its curve as text in columns 1 to 96 and its name in 97 to 108. The form's events reach
 * the file work through OPOP, which sets the shared root folder that BatchPath needs before it
 * calls Count, Export or Import. After an import the ShowAnalysis hook runs, if one is set.
 */
#include "colorqc/TOTOTO.h"

#include <cstdint>
#include <filesystem>

#include "colorqc/neqc.h"
#include "colorqc/qcrecords.h"
#include "colorqc/qcshared.h"
#include "colorqc/vbdatm.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace {

using colorqc::QcBatchHeaderRecord;
using colorqc::QcCurveRecord;
using colorqc::QcSampleNameRecord;
using colorqc::QcTransferRecord;
using files::RecordFile;
using files::RecordHandle;

std::string BatchPath(const char* name) { return NEQC::G().QcRootFolder + "\\dat\\" + name; }

// A handle that failed to open counts as empty, so callers need no separate error path.
long CountOf(const RecordHandle& h) { return h.ok() ? h.Count() : 0; }

// Record n of a handle, blanks (or zeros for curves) when it cannot be read.
template <class R>
R ReadOr(const RecordHandle& h, long n) {
  R r;
  // `R().data()` points into a temporary that lives until the end of this statement, long enough
  // for the call.
  if (h.ok()) h.ReadOrBlank(n, r.data(), R().data());
  return r;
}

std::string Number4(long n) { return text::Format(static_cast<double>(n), "###0"); }

}  // namespace

// Returns a reference to one shared function object, made on first use, so other code assigns the
// hook through it. Left empty, it is passed over.
std::function<void()>& TOTOTO::ShowAnalysis() {
  static std::function<void()> f;
  return f;
}

TOTOTO::TOTOTO() : Form("TOTOTO") {
  SetDefaultTitle("批次傳送 Batch transfer");
  Label1.SetCaption(kDefaultTransferFile);
  Label4[0].SetCaption("c:\\qzqzqzqz");
  Label4[1].SetCaption("c:\\qzqzqzqz");
  Label2.SetCaption("------");
  for (int i = 0; i <= 3; ++i) {
    Label3[i].SetBackColor(forms::QBColor(1));
    Label3[i].SetForeColor(forms::QBColor(15));
    Label3[i].SetAlignment(forms::vbRightJustify);
  }
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Command2.OnClick([this] { Command2_Click(); });
  Layout();
}

void TOTOTO::Layout() {
  using namespace forms::lay;
  // The counts follow the files and the runs, the diskette's state its copy: each sized from
  // its longest words.
  const std::vector<std::string> count = {Number4(INT32_MAX)};
  SetLayout(Col({
      Row({Group("批次 Batch", Col({Cell(Label3[0]).Chars(6).Says(count), Cell(Label1), Cell(Label3[1]).Chars(6).Says(count)}))}),
      Row({
          Group("輸出 Export", Col({Row({Cell(Label4[0]), Cell(Text1[0]).Chars(16)}), Cell(Command1[0]),
                                      Cell(Label3[2]).Chars(6).Says(count)})),
          Group("輸入 Import", Col({Row({Cell(Label4[1]), Cell(Text1[1]).Chars(16)}), Cell(Command1[1]),
                                      Cell(Label3[3]).Chars(6).Says(count)})),
      }),
      Row({Group("磁片 Diskette", Row({Cell(Command2), Cell(Label2).Says({"------", "  ~~~~~~  ", "  OK ! ", "失敗 fail ?"})})),
           Cell(Command1[2])}),
  }));
}

// A blank box means the default file. Any separator, colon or ".." gives an empty string, which
// Export and Import take as a refusal: they show 0 and touch no file. The test for ".." also turns
// down a name such as "a..b".
std::string TOTOTO::TransferFileName(const std::string& boxText) {
  const std::string name = text::Trim(boxText);
  if (name.empty()) return kDefaultTransferFile;
  // Only a plain file name: the folder of the transfer files is fixed.
  if (name.find_first_of("\\/:") != std::string::npos || name.find("..") != std::string::npos) return {};
  return std::string(kTransferFolder) + name;
}

// The entry count is read here only, while the transfer file's count is renewed on each
// activation.
void TOTOTO::Form_Load() {
  CenterOnScreen();
  Label3[0].SetCaption(Number4(colorqc::G().TransferEntryCount));
  vbdatp();
  forms::app().DoEvents();
}

void TOTOTO::vbdatp() {
  VBDATM::LoadLanguage();
  SetCaption(VBDATM::Caption(1201));
  Command1[0].SetCaption(VBDATM::Caption(1202));
  Command1[1].SetCaption(VBDATM::Caption(1203));
  Command2.SetCaption(VBDATM::Caption(1204));
  Command1[2].SetCaption(VBDATM::Caption(1205));
}

void TOTOTO::Form_Activate() { OPOP(0); }

// The recount after an export reads the default transfer file, so an export under another name
// leaves that number as it was.
void TOTOTO::Command1_Click(int index) {
  if (index == 0) {
    OPOP(1);
    OPOP(0);
  } else if (index == 1) {
    OPOP(2);
    if (ShowAnalysis()) ShowAnalysis()();
  } else if (index == 2) {
    Unload();
  }
}

// Copies the default transfer file, whatever name stands in the export box.
void TOTOTO::Command2_Click() {
  Label2.SetCaption("  ~~~~~~  ");
  forms::app().DoEvents();
  // No diskette: the drive's folder is not there, and the copy must not make one.
  std::error_code ec;
  // With `ec` a drive error yields false instead of an exception, and ends as a failed copy.
  const bool drive = std::filesystem::is_directory(files::Map("A:\\"), ec);
  const bool ok = drive && files::CopyFile(kDefaultTransferFile, kDisketteFile);
  Label2.SetCaption(ok ? "  OK ! " : "失敗 fail ?");
  forms::app().DoEvents();
}

// The root is set on every call because the batch paths are built from it afterwards. Other modes
// do no file work.
void TOTOTO::OPOP(int16_t mode) {
  NEQC::G().QcRootFolder = NEQC::kQcRootFolder;
  if (mode == 0) Count();
  else if (mode == 1) Export();
  else if (mode == 2) Import();
}

// The inner block ends the handle before DoEvents, so a handler that runs there does not meet the
// file still held.
void TOTOTO::Count() {
  long n = 0;
  {
    RecordHandle h = RecordFile(kDefaultTransferFile, QcTransferRecord::kLength).Use(true, true);
    n = CountOf(h);
  }
  Label3[1].SetCaption(Number4(n));
  forms::app().DoEvents();
}

// The curve file sets the number of samples; a missing name or header record goes out as blanks.
// With fewer than two curves nothing is written and an existing target stays.
void TOTOTO::Export() {
  const std::string target = TransferFileName(Text1[0].Text());
  if (target.empty()) {
    Label3[2].SetCaption(Number4(0));
    return;
  }
  RecordHandle head = RecordFile(BatchPath("naqc.d100"), QcBatchHeaderRecord::kLength).Use(true, true);
  RecordHandle curves = RecordFile(BatchPath("naqc.d32"), QcCurveRecord::kLength).Use(true, true);
  RecordHandle names = RecordFile(BatchPath("naqc.d12"), QcSampleNameRecord::kLength).Use(true, true);
  const long n = CountOf(curves);
  if (n > 1) {
    // Deleted first because writing replaces single records: ten samples need 12 records, and an
    // older file of 42 would keep 30 stale ones that an import would read as samples.
    files::DeleteFile(target);
    RecordHandle out = RecordFile(target, QcTransferRecord::kLength).Use(true, true);
    if (out.ok()) {
      // Both records are written even if the header file is shorter, so samples start at record 3.
      // The reference curve in header record 3 is not carried along.
      for (long r = 1; r <= 2; ++r) {
        QcTransferRecord t;
        t.SetRaw(1, 100, ReadOr<QcBatchHeaderRecord>(head, r).Raw(1, 100));
        out.Write(r, t.data());
      }
      for (long i = 1; i <= n; ++i) {
        // This is the shared buffer, not a copy; after the export it holds the last sample's
        // curve.
        QcCurveRecord& c = NEQC::G().CurveRecordBuffer;
        c = ReadOr<QcCurveRecord>(curves, i);
        QcTransferRecord t;
        for (int j = 1; j <= 16; ++j) {
          // A stored 8534 becomes 85.34 and then "085.34"; point 2 starts at column 7. The cut to
          // six characters keeps a longer text, such as a negative value's, out of the next field.
          const float v = static_cast<float>(c.Value(j)) / 100.0f;
          t.SetRaw(static_cast<size_t>(6 * j - 5), 6, text::Format(v, "000.00").substr(0, 6));
        }
        t.SetRaw(97, 12, ReadOr<QcSampleNameRecord>(names, i).Raw(1, 12));
        out.Write(i + 2, t.data());
      }
    }
  }
  Label3[2].SetCaption(Number4(n));
}

// Nothing is deleted until the source is known to hold a record, so an empty or unreadable one
// leaves the batch alone. The number shown counts the header records too: 12 for ten samples.
void TOTOTO::Import() {
  const std::string source = TransferFileName(Text1[1].Text());
  if (source.empty()) {
    Label3[3].SetCaption(Number4(0));
    return;
  }
  RecordHandle in = RecordFile(source, QcTransferRecord::kLength).Use(true, true);
  const long n = CountOf(in);
  if (n > 0) {
    // All three go before any is reopened, or records of a longer earlier batch, and its reference
    // curve, would remain behind the new ones.
    for (const char* name : {"naqc.d32", "naqc.d12", "naqc.d100"}) files::DeleteFile(BatchPath(name));
    RecordHandle head = RecordFile(BatchPath("naqc.d100"), QcBatchHeaderRecord::kLength).Use(true, true);
    RecordHandle curves = RecordFile(BatchPath("naqc.d32"), QcCurveRecord::kLength).Use(true, true);
    RecordHandle names = RecordFile(BatchPath("naqc.d12"), QcSampleNameRecord::kLength).Use(true, true);
    // A source of one or two records gives headers and no samples.
    for (long r = 1; r <= std::min(n, 2L); ++r) {
      QcBatchHeaderRecord h;
      h.SetRaw(1, 100, ReadOr<QcTransferRecord>(in, r).Raw(1, 100));
      if (head.ok()) head.Write(r, h.data());
    }
    for (long r = 3; r <= n; ++r) {
      const QcTransferRecord t = ReadOr<QcTransferRecord>(in, r);
      QcCurveRecord c;
      // Reverses the export: "085.34" reads as 85.34 and is stored as 8534, CInt rounding away any
      // floating-point remainder. A blank field becomes 0.
      for (int j = 1; j <= 16; ++j)
        c.SetValue(j, text::CInt(text::Val(t.Raw(static_cast<size_t>(6 * j - 5), 6)) * 100));
      QcSampleNameRecord s;
      s.SetRaw(1, 12, t.Raw(97, 12));
      // Transfer record 3 becomes sample 1. Curve and name use the same number, which is what
      // pairs them.
      if (curves.ok()) curves.Write(r - 2, c.data());
      if (names.ok()) names.Write(r - 2, s.data());
    }
  }
  Label3[3].SetCaption(Number4(n));
}
