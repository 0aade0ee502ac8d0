// Test fixture of the QC station: a fresh data root with the station's folders, every module's
// state reset, and byte-level helpers that look at files without going through the modules.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "colorqc/NEQCA.h"
#include "colorqc/neqc.h"
#include "colorqc/qcshared.h"
#include "colorqc/vbdatm.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "tools/prepare/prepare.h"

// Prepares `root` with the suite's start data, as `./dyelab prepare` does from the catalogue
// of the source tree that DYELAB_SOURCE names, and points the file layer at it.
inline ::testing::AssertionResult PrepareRoot(const std::filesystem::path& root) {
  const char* src = std::getenv("DYELAB_SOURCE");
  if (src == nullptr) return ::testing::AssertionFailure() << "DYELAB_SOURCE names no source tree";
  prepare::Result r;
  if (!prepare::Prepare(root, std::filesystem::path(src) / "catalog", r))
    return ::testing::AssertionFailure() << (r.problems.empty() ? "the root does not prepare" : r.problems.front());
  files::SetRoot(root);
  return ::testing::AssertionSuccess();
}

class QcFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() / ("dl_qc_" + std::to_string(rd()) + std::to_string(rd()));
    for (const char* d : {"c/hwexly/NEQC/dat", "c/hwexly/dat", "c/hwexly/vbdat", "c/veskqz/vbdat", "c/QZQZQZQZ", "a"})
      std::filesystem::create_directories(root_ / d);
    files::SetRoot(root_);
    NEQC::Reset();
    VBDATM::Reset();
    colorqc::ResetShared();
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  std::filesystem::path Local(const std::string& win) { return files::Map(win); }
  std::string Bytes(const std::string& win) {
    std::ifstream in(Local(win), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void PutBytes(const std::string& win, const std::string& b) {
    std::ofstream out(Local(win), std::ios::binary | std::ios::trunc);
    out << b;
  }
  bool Exists(const std::string& win) { return std::filesystem::exists(Local(win)); }
  long long Size(const std::string& win) {
    std::error_code ec;
    auto s = std::filesystem::file_size(Local(win), ec);
    return ec ? -1 : static_cast<long long>(s);
  }
  std::filesystem::path root_;
};

// On the main screen, with a curve measured: the standard stored under `code`, recalled from the
// list, its detail `detail` stored and the detail's first batch row chosen.
inline void StandardWithDetail(NEQCA& m, const std::string& code, const std::string& detail) {
  m.Text1[0].SetText(code);
  m.Command6[0].Click();
  m.Label2[0].Click();
  m.Text1[7].SetText(detail);
  m.Command6[2].Click();
  m.Label5[0].Click();
}

inline int32_t LeI32(const std::string& b, size_t pos) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[pos - 1 + static_cast<size_t>(i)]);
  return static_cast<int32_t>(v);
}
inline int16_t LeI16(const std::string& b, size_t pos) {
  return static_cast<int16_t>(static_cast<uint8_t>(b[pos - 1]) | (static_cast<uint8_t>(b[pos]) << 8));
}

// Builds a small database through the file routines: standards with codes, each with a detail
// list and a batch per detail.
namespace qcfix {

inline int32_t AddStandard(const std::string& code, const std::string& a = "", const std::string& b = "",
                           int32_t firstDetail = 0, int32_t sample = 0, int32_t confirm = 0, char mark = ' ') {
  int32_t n = 0;
  NEQC::StandardFile(0, n);
  colorqc::QcStandardRecord s;
  s.SetCode(code);
  s.SetFieldA(a);
  s.SetFieldB(b);
  s.SetFirstDetail(firstDetail);
  s.SetSampleCurve(sample);
  s.SetConfirmCurve(confirm);
  s.SetDeleteMark(mark);
  NEQC::G().CurrentStandard = s;
  int32_t r = n + 1;
  NEQC::StandardFile(2, r);
  return r;
}

inline void PutDetail(int32_t r, const std::string& t1, const std::string& t2, int32_t owner, int32_t next,
                      int32_t firstEntry, float qty = 0) {
  colorqc::QcStandardDetailRecord d;
  d.SetText1(t1);
  d.SetText2(t2);
  d.SetOwner(owner);
  d.SetNextDetail(next);
  d.SetFirstEntry(firstEntry);
  d.SetQty(qty);
  NEQC::G().CurrentStandardDetail = d;
  NEQC::StandardDetailFile(2, r);
}

inline void PutNote(int32_t r, const std::string& name, int32_t curve, int32_t next) {
  colorqc::QcNoteRecord e;
  e.SetName(name);
  e.SetCurve(curve);
  e.SetNextEntry(next);
  NEQC::G().CurrentNote = e;
  NEQC::NoteFile(2, r);
}

// A curve whose 16 values are base, base + 1, ...
inline int32_t AddCurve(int16_t base) {
  for (int j = 1; j <= 16; ++j) NEQC::G().CurveRecordBuffer.SetValue(j, static_cast<int16_t>(base + j - 1));
  int32_t r = 0;
  NEQC::CurveFile(2, r);
  return r;
}

}  // namespace qcfix
