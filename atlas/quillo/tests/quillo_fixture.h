// A fresh data root, the headless loop and clean module state for each quillo test.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "atlas/model/SOLID_0.h"
#include "atlas/quillo/GETPUT.h"
#include "platform/files/files.h"
#include "platform/forms/headless.h"

class QuilloTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("quillo_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    files::SetRoot(root_);
    files::MkDir("C:\\LINE3");
    SOLID_0::Reset();
    GETPUT::Reset();
  }
  void TearDown() override {
    files::SetRoot({});
    std::filesystem::remove_all(root_);
  }
  // The order file's lines (800 bytes each, CR LF included).
  std::vector<std::string> OrderLines() {
    std::string bytes;
    std::vector<std::string> v;
    if (!files::ReadAll(GETPUT::kOrderPath, bytes)) return v;
    EXPECT_EQ(bytes.size() % 800, 0u);
    for (size_t p = 0; p + 800 <= bytes.size(); p += 800) v.push_back(bytes.substr(p, 800));
    return v;
  }
  forms::HeadlessApp app_;
  std::filesystem::path root_;
};
