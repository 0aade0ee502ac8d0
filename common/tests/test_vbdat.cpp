/*
 * Runs the text store and the catalogue reader against real files in a throwaway folder that
 * stands in for the drives. Tests lay down exact bytes, call the module through its by-reference
 * mode, record and set, then compare the bytes on disk or the buffers in vbdat::G(). A text record
 * takes 82 bytes, so record r starts at byte (r - 1) * 82. Expected records are built by hand,
 * apart from the module's own record class, so a layout mistake there can't cancel itself out.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "common/vbdat.h"
#include "platform/files/files.h"

namespace {

class TextStore : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() / ("dl_vbdat_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(root_ / "c" / "veskexe" / "vbpp");
    std::filesystem::create_directories(root_ / "c" / "veskqz" / "vbdat");
    files::SetRoot(root_);
    // The module's state is one global, so without this a folder, set or buffer changed by an
    // earlier test would carry over.
    vbdat::Reset();
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  std::string Bytes(const std::string& rel) {
    std::ifstream in(root_ / rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void PutBytes(const std::string& rel, const std::string& b) {
    std::ofstream out(root_ / rel, std::ios::binary | std::ios::trunc);
    out << b;
  }
  // A record of text and number, built byte by byte.
  static std::string Rec(const std::string& text, int16_t n) {
    // Cuts or pads the text to 80 bytes, then adds the number low byte first: 300 is 0x012C and
    // becomes 2C 01.
    std::string r = text;
    r.resize(80, ' ');
    r += static_cast<char>(n & 0xFF);
    r += static_cast<char>((n >> 8) & 0xFF);
    return r;
  }
  int16_t Count(int16_t set) {
    int16_t mode = 0, rec = 0;
    EXPECT_TRUE(vbdat::TextStoreFile(mode, rec, set));
    return rec;
  }
  std::filesystem::path root_;
};

const char* kSet2 = "c/veskexe/vbpp/adccm2.qz";

}  // namespace

TEST_F(TextStore, MissingFileGets1200BlankRecords) {
  EXPECT_EQ(Count(2), 1200);
  EXPECT_EQ(Bytes(kSet2), [] {
    std::string all;
    for (int i = 0; i < 1200; ++i) all += Rec("", 0);
    return all;
  }());
}

TEST_F(TextStore, ShortFileIsPaddedLongFileKept) {
  std::string old;
  // 1000 records make 82000 bytes, which must survive as they are; record 1101, at byte 1100 * 82
  // = 90200, lies in the padding.
  for (int i = 1; i <= 1000; ++i) old += Rec("T" + std::to_string(i), static_cast<int16_t>(i));
  PutBytes(kSet2, old);
  EXPECT_EQ(Count(2), 1200);
  std::string b = Bytes(kSet2);
  EXPECT_EQ(b.size(), 1200u * 82);
  EXPECT_EQ(b.substr(0, old.size()), old);
  EXPECT_EQ(b.substr(1100 * 82, 82), Rec("", 0));

  std::string big(2400 * 82, ' ');
  PutBytes("c/veskexe/vbpp/adccm3.qz", big);
  EXPECT_EQ(Count(3), 2400);
  EXPECT_EQ(Bytes("c/veskexe/vbpp/adccm3.qz").size(), big.size());
}

TEST_F(TextStore, WriteIntoShortFileStoresTheText) {
  PutBytes(kSet2, Rec("A", 1));
  auto& s = vbdat::G();
  // The explicit length 5 keeps the NUL and what follows it, which a plain literal would lose.
  s.CurrentMessage.SetText80(std::string("ab\0cd", 5));
  s.CurrentMessage.SetNumber(7);
  int16_t mode = 2, rec = 5, set = 2;
  ASSERT_TRUE(vbdat::TextStoreFile(mode, rec, set));
  std::string b = Bytes(kSet2);
  EXPECT_EQ(b.size(), 1200u * 82);
  EXPECT_EQ(b.substr(4 * 82, 82), Rec("ab cd", 7));  // NUL became a blank
  // Writing past the end grows the file to that record; record 0 is skipped by the write branch
  // yet still returns true.
  rec = 2500;
  ASSERT_TRUE(vbdat::TextStoreFile(mode, rec, set));
  EXPECT_EQ(Bytes(kSet2).size(), 2500u * 82);
  rec = 0;
  ASSERT_TRUE(vbdat::TextStoreFile(mode, rec, set));
  EXPECT_EQ(Bytes(kSet2).size(), 2500u * 82);
}

TEST_F(TextStore, ReadTrimsAndBlanksCharacters71To80) {
  // Two blanks, ABC and 65 blanks fill characters 1-70, so the X run sits exactly in 71-80.
  PutBytes(kSet2, Rec("", 0) + Rec("  ABC" + std::string(65, ' ') + "XXXXXXXXXX", 12));
  // Set 0 meets a TextStoreSet of 0, which becomes 2 and is handed back through set.
  int16_t mode = 1, rec = 2, set = 0;
  ASSERT_TRUE(vbdat::TextStoreFile(mode, rec, set));
  EXPECT_EQ(vbdat::G().TextStoreResult, "ABC");
  EXPECT_EQ(vbdat::G().CurrentMessage.Number(), 12);
  EXPECT_EQ(vbdat::G().CurrentMessage.Raw(71, 10), std::string(10, ' '));
  EXPECT_EQ(set, 2);
  EXPECT_EQ(vbdat::G().TextStoreSet, 2);
  // a text of 75 characters is cut to its first 70
  PutBytes(kSet2, Rec(std::string(75, 'x'), 0));
  rec = 1;
  vbdat::TextStoreFile(mode, rec, set);
  EXPECT_EQ(vbdat::G().TextStoreResult, std::string(70, 'x'));
  // a record beyond the end reads blank, number 0
  rec = 1500;
  vbdat::TextStoreFile(mode, rec, set);
  EXPECT_EQ(vbdat::G().TextStoreResult, "");
  EXPECT_EQ(vbdat::G().CurrentMessage.Number(), 0);
}

TEST_F(TextStore, DoubleByteTextAndCutCharacter) {
  std::string text = std::string(69, 'a') + text::ToCp950("紅");  // bytes 70-71 hold one character
  PutBytes(kSet2, Rec(text, 0) + Rec(text::ToCp950("紅色"), 0));
  int16_t mode = 1, rec = 1, set = 2;
  vbdat::TextStoreFile(mode, rec, set);
  // Blanking 71-80 takes the second byte of the cut character; its first byte, at index 69, must
  // go too, leaving 69 letters.
  EXPECT_EQ(vbdat::G().TextStoreResult, std::string(69, 'a'));
  rec = 2;
  vbdat::TextStoreFile(mode, rec, set);
  EXPECT_EQ(vbdat::G().TextStoreResult, "紅色");
}

TEST_F(TextStore, FolderIsAParameterAndMissingFolderFails) {
  vbdat::G().TextStoreFolder = vbdat::kHubTextFolder;  // d: for the hub: not there
  vbdat::G().TextStoreResult = "before";
  // The failed open returns before any buffer is touched; once the folder exists, the same call
  // makes the file.
  int16_t mode = 1, rec = 1, set = 1;
  EXPECT_FALSE(vbdat::TextStoreFile(mode, rec, set));
  EXPECT_EQ(vbdat::G().TextStoreResult, "before");
  std::filesystem::create_directories(root_ / "d" / "veskexe" / "vbpp");
  EXPECT_TRUE(vbdat::TextStoreFile(mode, rec, set));
  EXPECT_TRUE(std::filesystem::exists(root_ / "d" / "veskexe" / "vbpp" / "adccm1.qz"));
}

TEST_F(TextStore, CatalogueTextIsReadNeverExtended) {
  // 60 + 5 + 5 + 10 bytes make one 80-byte record; the two NULs in the name must read back as
  // blanks.
  std::string r1 = std::string("Name\0\0", 6) + std::string(54, ' ') + "00001" + "2    " + "CODE      ";
  PutBytes("c/veskqz/vbdat/QZKIN2.QZ", r1 + r1);
  int16_t mode = 0, rec = 0, lang = 2;
  ASSERT_TRUE(vbdat::CatalogueTextFile(mode, rec, lang));
  EXPECT_EQ(rec, 2);
  mode = 1;
  rec = 2;
  ASSERT_TRUE(vbdat::CatalogueTextFile(mode, rec, lang));
  EXPECT_EQ(vbdat::G().CurrentCatalogueText.Text60(), "Name" + std::string(56, ' '));
  EXPECT_EQ(text::Trim(vbdat::G().CurrentCatalogueText.Field3()), "2");
  EXPECT_EQ(std::filesystem::file_size(root_ / "c/veskqz/vbdat/QZKIN2.QZ"), 160u);
  mode = 0;
  lang = 5;  // a missing catalogue is created empty
  ASSERT_TRUE(vbdat::CatalogueTextFile(mode, rec, lang));
  EXPECT_EQ(rec, 0);
}
