// dyelab-bench-colorqc [--no-header] [name]: the QC station's standards database.
//
//   qc-index-rebuild   the search dialog's rebuild of the three keyword indexes over 5,000
//                      standards and 20,000 details (and -50k: over 50,000 and 200,000)
//   qc-compaction      the compaction dialog's run over the same database (every standard kept,
//                      so every record is renumbered and copied; and -50k)
//   qc-list-refresh    the main screen's evaluation refresh of a batch of 500 stored samples in
//                      list view (each sample read, converted, compared and plotted)
//   qc-batch-analysis  one evaluation of the analysis form over a batch of 500 samples (grid,
//                      chart, points, the ranking over all pairs, hue and band groups)
// Each is set against one sequential read of the files it reads plus one sequential write of
// the bytes it writes, each file it writes written as a file of its own (the rebuild writes nine
// index files, the compaction four copies, and the same bytes again written over the database
// files). The analysis also works out the differences of every pair of its samples (the
// batch's largest pair and centre, each group's): its limit counts that arithmetic too, as the
// form does it from the samples it converted. The compaction replaces the database files
// through scratch copies, which the design has written, flushed and renamed so that a crash
// leaves either the old or the new files: its limit writes those bytes as four files side by
// side and flushes them to the disk before they count as written, as a replacement must.
#include <memory>

#include "bench/bench.h"
#include "colorqc/NEQCA.h"
#include "colorqc/cie.h"
#include "colorqc/delpp.h"
#include "colorqc/lch555.h"
#include "colorqc/neqc.h"
#include "colorqc/neqcb.h"
#include "colorqc/qcrecords.h"
#include "colorqc/qcshared.h"
#include "colorqc/vbdatm.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "platform/forms/headless.h"
#include "tools/prepare/prepare.h"

namespace {

using namespace bench;

constexpr int kStandards = 5000, kDetailsEach = 4;

template <class R>
void Append(std::string& out, const R& r) {
  out.append(reinterpret_cast<const char*>(r.data()), R::kLength);
}

// A database as years of use leave it: codes of colour names and numbers, four details per
// standard (newest first), one batch entry per detail, a curve per entry and two per standard.
void Fill(int standardsCount) {
  const char* names[] = {"NAVY", "RED", "BLACK", "OLIVE", "ROYAL", "KHAKI", "BEIGE", "WINE"};
  std::string standards, details, notes, curves;
  int32_t detail = 0, curve = 0;
  std::mt19937 rnd(7);
  for (int s = 1; s <= standardsCount; ++s) {
    int32_t previous = 0;
    for (int d = 0; d < kDetailsEach; ++d) {
      ++detail;
      colorqc::QcNoteRecord e;
      e.SetName("B" + std::to_string(detail));
      e.SetCurve(++curve);
      Append(notes, e);
      colorqc::QcCurveRecord c;
      for (int j = 1; j <= 16; ++j) c.SetValue(j, static_cast<int16_t>(rnd() % 10000));
      Append(curves, c);
      colorqc::QcStandardDetailRecord r;
      r.SetText1("LOT" + std::to_string(rnd() % 100000));
      r.SetText2("CUST" + std::to_string(rnd() % 3000));
      r.SetOwner(s);
      r.SetNextDetail(previous);
      r.SetFirstEntry(detail);
      r.SetQty(1);
      Append(details, r);
      previous = detail;
    }
    colorqc::QcStandardRecord st;
    st.SetCode(std::string(names[rnd() % 8]) + " " + std::to_string(rnd() % 100000));
    st.SetFirstDetail(previous);
    for (int k = 0; k < 2; ++k) {
      colorqc::QcCurveRecord c;
      Append(curves, c);
    }
    st.SetSampleCurve(curve + 1);
    st.SetConfirmCurve(curve + 2);
    curve += 2;
    Append(standards, st);
  }
  files::ReplaceAtomic(NEQC::StandardPath(), standards);
  files::ReplaceAtomic(NEQC::StandardDetailPath(), details);
  files::ReplaceAtomic(NEQC::NotePath(), notes);
  files::ReplaceAtomic(NEQC::CurvePath(), curves);
}

// The index files a rebuild writes.
std::vector<fs::path> IndexFiles() {
  std::vector<fs::path> out;
  for (const char* name : {"QCA", "QCB", "QCC"})
    for (const char* ext : {".480", ".4", ".80"}) out.push_back(files::Map(NEQC::G().QcFolder + "\\dat\\" + name + ext));
  return out;
}

// The sizes of the files.
std::vector<long long> Sizes(const std::vector<fs::path>& files) {
  std::vector<long long> out;
  for (const auto& p : files) out.push_back(SizeOf(p));
  return out;
}

// Seconds to write each file's bytes to a scratch file of its own, each opened once.
double WriteEach(const fs::path& scratch, const std::vector<fs::path>& like) {
  double t = 0;
  for (const auto& p : like) t += SequentialWrite(scratch, SizeOf(p));
  return t;
}

// A prepared data root, made the one the QC modules work on, with a database of `count` standards.
void PrepareFilled(const Start& st, const fs::path& root, int count) {
  files::SetRoot(root);
  prepare::Result r;
  prepare::Prepare(root, st.catalog, r);
  files::SetRoot(root);
  NEQC::Reset();
  VBDATM::Reset();
  colorqc::ResetShared();
  Fill(count);
}

// The database rows on a database of `count` standards, named with `suffix`.
void DatabaseRows(const Start& st, int count, const std::string& suffix) {
  const std::string rebuild = "qc-index-rebuild" + suffix, compaction = "qc-compaction" + suffix;
  if (!st.filter.Wants(rebuild) && !st.filter.Wants(compaction)) return;
  TempRoot root("colorqc-db");
  PrepareFilled(st, root.path, count);
  const std::vector<fs::path> db = {files::Map(NEQC::StandardPath()), files::Map(NEQC::StandardDetailPath()),
                                    files::Map(NEQC::NotePath()), files::Map(NEQC::CurvePath())};
  if (st.filter.Wants(rebuild)) {
    Measure(rebuild, nullptr,
            [] {
              colorqc::G().SearchMode = "3";
              colorqc::G().SearchAutoRun = "1";
              neqcb d;
              d.Show(forms::vbModal);
            },
            [&] { return SequentialRead({db[0], db[1]}) + WriteEach(root.Scratch(), IndexFiles()); },
            "read of lists + write of 9 index files");
  }
  if (st.filter.Wants(compaction)) {
    std::vector<fs::path> copies;
    for (const char* name : {"QC60k.qzs", "QC100k.qzs", "QC30k.qzs", "QC32k.qzs"})
      copies.push_back(files::Map(delpp::CompactedPath(name)));
    Measure(compaction, nullptr,
            [count] {
              delpp d;
              d.Show();
              d.Label2[4].SetCaption(std::to_string(count));
              d.pppjjj();
              if (colorqc::G().CompactionDone != 1) std::printf("  (warning: the compaction did not complete)\n");
            },
            [&] {
              // The database read, its copies written, and the same bytes written over it
              // through scratch copies flushed to the disk.
              return SequentialRead(db) + WriteEach(root.Scratch(), copies) +
                     WriteAndFlush(root.Scratch(), Sizes(copies));
            },
            "db read, copies, flushed over");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Start st = StartOf(argc, argv, DYELAB_SOURCE_DIR);
  forms::HeadlessApp app;
  DatabaseRows(st, kStandards, "");
  DatabaseRows(st, 10 * kStandards, "-50k");
  if (!st.filter.Wants("qc-list-refresh") && !st.filter.Wants("qc-batch-analysis")) return 0;
  TempRoot root("colorqc");
  PrepareFilled(st, root.path, kStandards);
  if (st.filter.Wants("qc-list-refresh")) {
    NEQCA m;
    m.Show();
    std::mt19937 rnd(11);
    std::string curves;
    for (int k = 0; k < 501; ++k) {
      colorqc::QcCurveRecord c;
      for (int j = 1; j <= 16; ++j) c.SetValue(j, static_cast<int16_t>(3000 + rnd() % 1500));
      Append(curves, c);
    }
    files::ReplaceAtomic(NEQC::CurvePath(), curves);
    m.Label1[11].SetCaption("501");
    m.Label1[11].Click();
    for (int e = 1; e <= 500; ++e) m.BatchCurveRefs[static_cast<size_t>(e)] = e;
    const fs::path curveFile = files::Map(NEQC::CurvePath()), tables = files::Map(cie::kTablePath);
    Measure("qc-list-refresh", nullptr, [&] { m.prints(3); },
            [&] {
              // One read of the curves and one of the weighting tables per sample.
              double t = SequentialRead({curveFile});
              for (int e = 0; e < 500; ++e) t += SequentialRead({tables});
              return t;
            },
            "500 curve + table reads");
  }
  if (st.filter.Wants("qc-batch-analysis")) {
    std::mt19937 rnd(13);
    std::string curves, names, header;
    for (int k = 1; k <= 500; ++k) {
      colorqc::QcCurveRecord c;
      for (int j = 1; j <= 16; ++j) c.SetValue(j, static_cast<int16_t>(2500 + 40 * j + rnd() % 600));
      Append(curves, c);
      names += text::PadRight("LOT" + std::to_string(k), 12);
    }
    for (int j = 1; j <= 16; ++j) header += text::Format(27.0 + 0.4 * j, "000.00");
    header = text::PadRight(header, 100) + text::PadRight("BENCH 500", 100);
    const std::string dir = "c:\\hwexly\\dat\\";
    files::ReplaceAtomic(dir + "naqc.d32", curves);
    files::ReplaceAtomic(dir + "naqc.d12", names);
    files::ReplaceAtomic(dir + "naqc.d100", header);
    lch555 f;
    f.Show();
    const fs::path batch = files::Map(dir + "naqc.d32"), batchNames = files::Map(dir + "naqc.d12"),
                   tables = files::Map(cie::kTablePath), chart = files::Map(NEQC::HueChartPointPath());
    Measure("qc-batch-analysis", nullptr, [&] { f.pkkhh(); },
            [&] {
              // One read of each sample and of the weighting tables per conversion.
              double t = SequentialRead({batch, batchNames});
              for (int e = 0; e < 501; ++e) t += SequentialRead({tables});
              // The chart points, written in one pass and read back in one for the groups.
              t += SequentialWrite(root.Scratch(), SizeOf(chart)) + SequentialRead({chart});
              // The statistics the evaluation must show of every pair of samples, of the batch
              // and of each group, worked out from the samples the evaluation converted.
              return t + Time([&] {
                       f.CIE3();
                       f.CIE2();
                     });
            },
            "reads, chart points, pair statistics");
  }
  return 0;
}
