// Benchmarks of the colour generators: the sample-set generator's Save batch (31 models of 37
// swatches: 1147 three-dye solves, each swatch record written with its own open and close),
// set against writing the same bytes in one sequential pass.
#include <cstdio>

#include "atlas/model/SOLID_0.h"
#include "atlas/quillo/GETPUT.h"
#include "atlas/quillo/KRV02.h"
#include "atlas/quillo/KRVAA.h"
#include "bench/bench.h"
#include "platform/files/files.h"
#include "platform/forms/headless.h"

namespace {

void SaveBatch(const bench::Filter& filter) {
  const std::string name = "quillo-save-1147";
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
  bench::Measure(
      name, [&] { files::DeleteFile(atlas::kSwatchRecipePath); }, [&] { second.Command1[2].Click(); },
      [&] { return bench::SequentialWrite(root.path / "scratch", 1147 * 40); }, "same bytes in one write pass");
  if (bench::SizeOf(mod) != 1147 * 40) std::printf("  (warning: the swatch-recipe file is not 1147 records)\n");
  files::SetRoot({});
}

}  // namespace

int main(int argc, char** argv) {
  const bench::Start st = bench::StartOf(argc, argv, DYELAB_SOURCE_DIR);
  SaveBatch(st.filter);
  return 0;
}
