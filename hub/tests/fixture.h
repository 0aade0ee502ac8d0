// Test fixture: a fresh data root with the hub's folders, module state reset, and helpers
// that look at files byte by byte without going through the module.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "common/vbdat.h"
#include "hub/adppdat.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

// Gives each test its own temporary folder: SetUp creates it, makes it the files root and only
// then resets the module state; TearDown restores the clock and deletes it. The helpers take
// Windows-style paths and resolve them through files::Map, so they rely on the root set in SetUp.
class HubFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() / ("dl_hub_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(root_);
    files::SetRoot(root_);
    for (const char* d : {"c/veskexe/data", "c/veskexe/dat", "c/ROROZA", "c/QZ07EXE/DATM", "c/ROROZA2",
                          "c/VESKEXE/WEXLY", "c/zevivaze", "d/veskexe/vbpp"})
      std::filesystem::create_directories(root_ / d);
    adppdat::Reset();
    vbdat::Reset();
  }
  void TearDown() override {
    text::ResetClock();
    std::error_code ec;
    // With the error code, a failed removal does not throw out of TearDown.
    std::filesystem::remove_all(root_, ec);
  }
  std::filesystem::path Local(const std::string& win) { return files::Map(win); }
  std::string Bytes(const std::string& win) {
    // One read of the whole file: the recipe store is tens of megabytes.
    std::ifstream in(Local(win), std::ios::binary | std::ios::ate);
    // An unopenable file reads like an empty one; Exists or Size tells them apart.
    if (!in) return {};
    // The stream was opened at its end, so tellg gives the length.
    std::string b(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(b.data(), static_cast<std::streamsize>(b.size()));
    return b;
  }
  void PutBytes(const std::string& win, const std::string& b) {
    std::ofstream out(Local(win), std::ios::binary | std::ios::trunc);
    out << b;
  }
  long long Size(const std::string& win) {
    std::error_code ec;
    auto s = std::filesystem::file_size(Local(win), ec);
    // -1 marks a missing file, 0 an empty one.
    return ec ? -1 : static_cast<long long>(s);
  }
  bool Exists(const std::string& win) { return std::filesystem::exists(Local(win)); }
  static void At(int y, int mo, int d, int h, int mi) {
    // Captures by value, since the clock is called after At has returned.
    text::SetClock([=] {
      text::DateTime t;
      t.year = y; t.month = mo; t.day = d; t.hour = h; t.minute = mi;
      return t;
    });
  }
  std::filesystem::path root_;
};

// Little-endian readers independent of the record types.
inline int16_t LeI16(const std::string& b, size_t pos) {
  // pos counts from 1: at pos 1, bytes 34 12 give 0x1234. The unsigned casts prevent sign
  // extension.
  return static_cast<int16_t>(static_cast<uint8_t>(b[pos - 1]) | (static_cast<uint8_t>(b[pos]) << 8));
}
inline int32_t LeI32(const std::string& b, size_t pos) {
  uint32_t v = 0;
  // Starts at the highest byte, so 01 02 00 00 gives 513.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[pos - 1 + static_cast<size_t>(i)]);
  return static_cast<int32_t>(v);
}
inline float LeF32(const std::string& b, size_t pos) {
  uint32_t v = static_cast<uint32_t>(LeI32(b, pos));
  float f;
  // Copies the bits unchanged: 0x3F800000 becomes 1.0.
  std::memcpy(&f, &v, 4);
  return f;
}
