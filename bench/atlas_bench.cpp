// Benchmarks of the colour generators: the sample-set generator's Save batch (31 models of 37
// swatches: 1147 three-dye solves, each swatch record written with its own open and close) and
// the atlas generator's clearing pass of the recipe store, each set against writing the same
// bytes in one sequential pass.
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

// The atlas generator's clearing pass of the recipe store: 41472 store and 4608 slot-order
// writes, each with its own open and close, against writing the same bytes in one pass.
void ClearingPass(const bench::Filter& filter) {
  const std::string name = "navt-clear-store";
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
      name, nullptr, [&] { form.putaaa(); },
      [&] { return bench::SequentialWrite(root.path / "scratch", bytes); }, "same bytes in one write pass");
  if (bench::SizeOf(files::Map(DER2::kStorePath)) != 41472LL * 872)
    std::printf("  (warning: the recipe store is not 41472 records)\n");
  files::SetRoot({});
}

}  // namespace

int main(int argc, char** argv) {
  const bench::Start st = bench::StartOf(argc, argv, DYELAB_SOURCE_DIR);
  SaveBatch(st.filter);
  ClearingPass(st.filter);
  return 0;
}
