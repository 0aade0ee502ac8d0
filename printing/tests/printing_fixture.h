// A temporary data root per test, a headless app on a fixed day, and the record fixtures the
// browser's and the ticket server's tests share.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/records/dyemaster.h"
#include "common/records/history.h"
#include "common/vbdat.h"
#include "platform/files/files.h"
#include "platform/forms/headless.h"
#include "platform/print/print.h"
#include "platform/text/text.h"

namespace printingtest {

namespace fs = std::filesystem;

// Gives each test an empty data root on disk, an app whose clock starts at a fixed day, and
// builders for dye-master and history records. SetUp maps the Windows-style paths to a temporary
// folder before anything touches a file, then resets the shared settings and printer state. Tests
// write records with Master and HistoryOf, run a form, and pick the recorded output apart with
// Texts.
class Root : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test programs running side by side apart. A folder left by an
    // aborted run is removed before use.
    root_ = fs::temp_directory_path() / ("printing-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    files::SetRoot(root_);
    for (const char* d : {"c:\\ROROZA2", "c:\\veskexe\\data", "c:\\veskexe\\vbpp", "c:\\VESKEXE\\WEXLY",
                          "c:\\QZ07EXE\\DATM", "c:\\wexlys", "C:\\LINE5"})
      files::MkDir(d);
    vbdat::Reset();
    print::ResetPrinter();
    app_ = std::make_unique<forms::HeadlessApp>(text::DateTime{2024, 8, 15, 9, 30, 0, 0});
  }
  void TearDown() override {
    // The app goes first, while its folder still exists. The removal takes an error code so that a
    // failure there does not throw out of the teardown.
    app_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  bool Exists(const std::string& win) const { return files::Exists(win); }
  long long Size(const std::string& win) const { return files::FileLen(win); }

  // Writes dye-master record `record` (1-based) with code, unit, price and stock entries.
  void Master(int record, const std::string& code, const std::string& kind, const std::string& unit,
              const std::string& price, std::vector<float> concentrations = {}) {
    files::RecordFile f("c:\\veskexe\\data\\vesk50.80", 256);
    records::DyeMasterRecord zero{};
    records::DyeMasterRecord d;
    d.SetCode(code);
    d.SetKind(kind);
    d.SetUnit(unit);
    d.SetPrice(price);
    // The list counts from 0 and the record from 1: {4, 1} stores concentration 4 with bottle 1
    // and concentration 1 with bottle 2.
    for (size_t s = 0; s < concentrations.size(); ++s) {
      d.SetConcentration(static_cast<int>(s) + 1, concentrations[s]);
      d.SetBottle(static_cast<int>(s) + 1, static_cast<int16_t>(s + 1));
    }
    ASSERT_TRUE(f.Write(record, d.data(), zero.data()));
  }

  fs::path root_;
  std::unique_ptr<forms::HeadlessApp> app_;
};

struct Line {
  std::string code;
  double amount;
  std::string unit = "%";
  std::string kind = "D";
  float requested = 0;
};

inline records::DispenseHistoryRecord HistoryOf(const std::string& job, const std::vector<Line>& lines) {
  records::DispenseHistoryRecord h;
  h.SetJobCode(job);
  h.SetMaterial("COTTON");
  h.SetText20("LEE");
  h.SetLiquorRatio("010");
  h.SetGoodsWeight("10.00");
  h.SetTotalBath("0050.00");
  h.Stamp(text::DateTime{2024, 8, 3, 7, 5, 0, 0});
  // All 15 amounts are set to zero text first, so the lines a test leaves out still hold a
  // readable number.
  for (int l = 1; l <= 15; ++l) h.SetAmount(l, "0000.00000");
  int l = 1;
  for (const Line& x : lines) {
    h.SetComponentCode(l, x.code);
    h.SetAmount(l, text::Format(x.amount, "0000.00000"));
    h.SetUnit(l, x.unit);
    h.SetKind(l, x.kind);
    ++l;
  }
  return h;
}

// Print operations of a list whose text begins with `prefix`.
inline std::vector<const print::Op*> Texts(const std::vector<print::Op>& ops, const std::string& prefix = "") {
  // The result points into ops, so the list has to outlive it; a temporary must not be passed. An
  // empty prefix selects all print operations.
  std::vector<const print::Op*> out;
  for (const auto& op : ops)
    if (op.kind == print::OpKind::Print && op.text.rfind(prefix, 0) == 0) out.push_back(&op);
  return out;
}

}  // namespace printingtest
