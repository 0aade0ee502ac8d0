// Temporary data root with the console's folders, fresh tables and buffers, and a headless
// event loop whose clock the tests set.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "common/vbdat.h"
#include "console/consoletables.h"
#include "console/plsdat.h"
#include "platform/files/files.h"
#include "platform/forms/headless.h"

// Gives each test its own data root on disk and resets the shared tables and buffers before it
// runs, so no state passes between tests. The helpers take console-style paths and reach the real
// files through the files layer, which SetUp points at the root; TearDown deletes it.
class ConsoleFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() / ("dl_conb_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(root_);
    files::SetRoot(root_);
    for (const char* f : {"c:\\roroza", "c:\\ROROZA2", "c:\\veskexe\\data", "c:\\veskexe\\dat", "c:\\veskexe\\vbpp",
                          "c:\\hub\\data"})
      files::MkDir(f);
    consoletables::Reset();
    consoletables::T().DataSetSelector = 1;
    plsdat::Reset();
    vbdat::Reset();
  }
  void TearDown() override {
    // The error code keeps a failed removal from throwing.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  std::filesystem::path Local(const std::string& win) { return files::Map(win); }
  std::string Bytes(const std::string& win) {
    std::string b;
    files::ReadAll(win, b);
    return b;
  }
  long long Size(const std::string& win) { return files::FileLen(win); }
  // A failed ASSERT here leaves only this helper; the calling test runs on.
  void PutBytes(const std::string& win, const std::string& b) { ASSERT_TRUE(files::ReplaceAtomic(win, b)); }
  // A catalogue text of set 2 (the language in use).
  void PutText(int16_t record, const std::string& textUtf8) {
    // Overwrites the shared CurrentMessage buffer.
    vbdat::G().CurrentMessage.SetText80(textUtf8);
    int16_t mode = 2, set = 2;
    ASSERT_TRUE(vbdat::TextStoreFile(mode, record, set));
  }

  forms::HeadlessApp app{text::DateTime{2024, 3, 15, 9, 0, 0, 0}};
  std::filesystem::path root_;
};
