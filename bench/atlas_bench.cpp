// Benchmarks of the colour generators: the sample-set generator's Save batch (31 models of 37
// swatches: 1147 three-dye solves, each swatch record written by its own call), set against the
// same models solved and shown without recording plus writing the records' bytes in one pass,
// and the atlas generator's clearing pass of the recipe store, set against writing the same
// bytes in one sequential pass; the -x10 rows run ten batches or passes in a row, set against
// ten such limits.
#include <cstdio>

#include "atlas/model/SOLID_0.h"
#include "atlas/quillo/GETPUT.h"
#include "atlas/quillo/KRV02.h"
#include "atlas/quillo/KRVAA.h"
#include "atlas/navt/DATA.h"
#include "atlas/navt/DER.h"
#include "atlas/navt/DER2.h"
#include "bench/bench.h"
#include "platform/files/files.h"
#include "platform/forms/headless.h"

namespace {

// `times`: batches in a row, each over the file the one before wrote.
void SaveBatch(const bench::Filter& filter, int times, const std::string& name) {
  if (!filter.Wants(name)) return;
  bench::TempRoot root("quillo");
  files::SetRoot(root.path);
  forms::HeadlessApp app;
  SOLID_0::Reset();
  GETPUT::Reset();
  quillo::KRVAA first;
  first.Show();
  quillo::KRV02& second = first.ShowSecond();
  const auto mod = files::Map(atlas::kSwatchRecipePath);
  // The batch must solve and show its 31 models whether it records them or not: the limit is
  // the same 31 menu entries run without recording, and the records' bytes in one write pass.
  bench::Measure(
      name, [&] { files::DeleteFile(atlas::kSwatchRecipePath); },
      [&] {
        for (int t = 0; t < times; ++t) second.Command1[2].Click();
      },
      [&] {
        double shown = 0;
        for (int t = 0; t < times; ++t)
          shown += bench::Time([&] {
            for (int e = 0; e <= 30; ++e) second.Label13_Click(e);
          });
        return shown + bench::SequentialWrites(root.Scratch(), 1147LL * 40, times);
      },
      times == 1 ? "models unrecorded + 1 write pass"
                 : std::to_string(times) + " x (unrecorded + write pass)");
  if (bench::SizeOf(mod) != 1147 * 40) std::printf("  (warning: the swatch-recipe file is not 1147 records)\n");
  files::SetRoot({});
}

// The atlas generator's clearing pass of the recipe store: 41472 store and 4608 slot-order
// writes, each by its own call, against writing the same bytes in one pass.
// `times`: passes in a row, each clearing the store the one before cleared.
void ClearingPass(const bench::Filter& filter, int times, const std::string& name) {
  if (!filter.Wants(name)) return;
  bench::TempRoot root("navt");
  files::SetRoot(root.path);
  forms::HeadlessApp app;
  SOLID_0::Reset();
  DATA::Reset();
  DER2::Reset();
  files::MkDir("C:\\MODQZ");
  files::MkDir("c:\\veskexe\\dAT");
  navt::DER form;
  form.Show();
  form.Label1_Click(30);
  const long long bytes = 41472LL * 872 + 4608LL * 10;
  bench::Measure(
      name, nullptr,
      [&] {
        for (int t = 0; t < times; ++t) form.putaaa();
      },
      [&] { return bench::SequentialWrites(root.Scratch(), bytes, times); },
      times == 1 ? "same bytes in one write pass" : "same bytes in " + std::to_string(times) + " write passes");
  if (bench::SizeOf(files::Map(DER2::kStorePath)) != 41472LL * 872)
    std::printf("  (warning: the recipe store is not 41472 records)\n");
  files::SetRoot({});
}

}  // namespace

int main(int argc, char** argv) {
  const bench::Start st = bench::StartOf(argc, argv, DYELAB_SOURCE_DIR);
  SaveBatch(st.filter, 1, "quillo-save-1147");
  SaveBatch(st.filter, 10, "quillo-save-1147-x10");
  ClearingPass(st.filter, 1, "navt-clear-store");
  ClearingPass(st.filter, 10, "navt-clear-store-x10");
  return 0;
}
