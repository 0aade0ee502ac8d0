/*
 * Checks the yearly colour library, whose records are 832 bytes long, and the search index kept
 * beside it. A text is reduced to a short key; the .480 file holds the keys, the .4 file points
 * from a key to its posting, and the .80 file holds the postings with record numbers.
 * FindLibraryKey writes its matches to a list file, which LibrarySearchList then reads by
 * position. Records are saved before a search, because a match on the key alone is not enough.
 */
#include "hub/tests/fixture.h"

using adppdat::G;

namespace {

// Saves a library record with the given code into the year file.
void Save(int32_t rec, const std::string& code, int16_t year = 2008) {
  // Starts from an empty record so that no field of an earlier one is saved again. Saving does not
  // touch the index; a test adds keys itself or asks for a rebuild.
  G().CurrentLibraryRecord = records::RecipeSheetRecord();
  G().CurrentLibraryRecord.SetCode(code);
  // The material differs from the code, which lets a test tell index family 2 from family 1.
  G().CurrentLibraryRecord.SetMaterial("M-" + code);
  G().CurrentLibraryRecord.SetTechnician("T");
  int16_t mode = 2, err = 0;
  adppdat::ColourLibraryFile(mode, rec, year, err);
}


}  // namespace

TEST(LibraryKey, Examples) {
  struct Case { const char* text; const char* key; };
  // Outer blanks go, and a long text gives three characters, filled with ~ to five. RED1234 has
  // seven characters and starts at the first, giving RED~~; RED12345 has eight and starts at the
  // second, giving ED1~~. When double-byte characters are present the letters around them do not
  // count.
  const Case cases[] = {{"AB", "AB~~~"},       {"RED1234", "RED~~"}, {"RED12345", "ED1~~"},
                        {"紅色", "259~~"},     {"A紅色B", "259~~"},   {"  x ", "x~~~~"},
                        {"   ", ""},           {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(adppdat::LibraryKey(c.text), c.key) << c.text;
}

// LibraryPath replaces the drive in front of the year file, but neither year 9999 nor the index
// follows it: the index path stays on c: while LibraryPath names a station. The family number
// selects the letters, bb for 2.
TEST_F(HubFiles, LibraryYearPaths) {
  EXPECT_EQ(adppdat::LibraryYearPath(2008), "c:\\veskexe\\data\\ad2008.DAT");
  G().LibraryPath = "\\\\ST2\\C";
  EXPECT_EQ(adppdat::LibraryYearPath(2008), "\\\\ST2\\C\\veskexe\\data\\ad2008.DAT");
  EXPECT_EQ(adppdat::LibraryYearPath(9999), "c:\\ROROZA\\ad9999.TXT");
  EXPECT_EQ(adppdat::LibraryIndexPath(2, 2008, ".480"), "c:\\veskexe\\dat\\adbb2008.480");
}

TEST_F(HubFiles, LibraryYear9999IgnoresLibraryPath) {
  // The share does not exist, so the save can only succeed if year 9999 bypasses this setting.
  G().LibraryPath = "\\\\NOWHERE\\C";
  Save(1, "X", 9999);
  EXPECT_EQ(Size("c:\\ROROZA\\ad9999.TXT"), 832);
}

TEST_F(HubFiles, LibraryCountAndReadBeyond) {
  int16_t mode = 0, err = 0;
  // Preset to a value that cannot be a count, so the 0 below must have been set by the call.
  int32_t rec = -5;
  adppdat::ColourLibraryFile(mode, rec, 2010, err);
  EXPECT_EQ(rec, 0);
  EXPECT_FALSE(Exists("c:\\veskexe\\data\\ad2010.DAT"));
  rec = -5;
  adppdat::ColourLibraryFile(mode, rec, 2001, err);
  EXPECT_EQ(rec, 0);

  Save(1, "C1");
  Save(2, "C2");
  G().CurrentLibraryRecord.SetRemark("stays");
  mode = 1;
  // With two records stored, asking for record 7 brings back 3, the first free number. Code and
  // material are blanked but the remark stays.
  rec = 7;
  adppdat::ColourLibraryFile(mode, rec, 2008, err);
  EXPECT_EQ(rec, 3);
  EXPECT_EQ(text::Trim(G().CurrentLibraryRecord.Code()), "");
  EXPECT_EQ(text::Trim(G().CurrentLibraryRecord.Material()), "");
  EXPECT_EQ(text::Trim(G().CurrentLibraryRecord.Remark()), "stays");
  mode = 2;
  // A write to record 0 is ignored, so the file keeps its two records.
  rec = 0;
  adppdat::ColourLibraryFile(mode, rec, 2008, err);
  EXPECT_EQ(Size("c:\\veskexe\\data\\ad2008.DAT"), 2 * 832);
  mode = 5;
  adppdat::ColourLibraryFile(mode, rec, 0, err);
  EXPECT_EQ(mode, 0);
  // Mode is also the answer, 0 after the first call and 1 after the second, so it has to be set to
  // 5 again.
  mode = 5;
  adppdat::ColourLibraryFile(mode, rec, 0, err);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(Size("c:\\zevivaze\\cc235.dat"), 2 * 832);
  EXPECT_EQ(err, 0);
}

// A posting is 80 bytes, twenty 4-byte values: 18 record numbers, the number in use, and the
// posting before it. The 19th record with the same key therefore opens a second posting that
// points back to the first.
TEST_F(HubFiles, LibraryIndexFirstPostingOverflows) {
  for (int32_t r = 1; r <= 19; ++r) {
    Save(r, "RED1");
    std::string t = "RED1";
    adppdat::AddLibraryKey(1, t, r, 2008);
  }
  EXPECT_EQ(Size("c:\\veskexe\\dat\\adaa2008.80"), 2 * 80);
  std::string post = Bytes("c:\\veskexe\\dat\\adaa2008.80");
  // Positions given to LeI32 count from 1, so 80 + 1 is the first byte of posting 2.
  EXPECT_EQ(LeI32(post, 80 + 1), 19);
  EXPECT_EQ(LeI32(post, 80 + 73), 1);   // value 19: one in use
  EXPECT_EQ(LeI32(post, 80 + 77), 1);   // value 20: the full posting before
  EXPECT_EQ(LeI32(post, 73), 18);
  std::string t = "RED1";
  int32_t count = 0;
  adppdat::FindLibraryKey(1, t, count, 2008);
  EXPECT_EQ(count, 19);
  std::string list = Bytes(adppdat::kSearchListPath);
  std::vector<int32_t> got;
  for (int i = 0; i < 19; ++i) got.push_back(LeI32(list, 4 * i + 1));
  // The search goes from the newest posting back to the oldest and from the last entry to the
  // first, so the list runs 19, 18, down to 1.
  std::vector<int32_t> want{19};
  for (int32_t r = 18; r >= 1; --r) want.push_back(r);
  EXPECT_EQ(got, want);

  G().FirstMatchRecord = -9;
  adppdat::FindLibraryKey(1, t, count, 2008);
  EXPECT_EQ(G().FirstMatchRecord, 19);

  // One past the 19 matches: the index itself comes back as -9 to mark the end of the list.
  int16_t idx = 20;
  adppdat::LibrarySearchList(idx, 2008);
  EXPECT_EQ(idx, -9);
  idx = 2;
  adppdat::LibrarySearchList(idx, 2008);
  EXPECT_EQ(text::Trim(G().CurrentLibraryRecord.Code()), "RED1");
  // Index -1 ends the search and removes the list file.
  idx = -1;
  adppdat::LibrarySearchList(idx, 2008);
  EXPECT_FALSE(Exists(adppdat::kSearchListPath));
}

TEST_F(HubFiles, LibraryIndexGrowsPastOneCellRecord) {
  for (int32_t k = 1; k <= 96; ++k) {
    // The number is part of the key, as in K1~~~ and K96~~, so 96 codes need 96 cells.
    std::string code = "K" + std::to_string(k);  // distinct keys
    Save(k, code);
    adppdat::AddLibraryKey(1, code, k, 2008);
  }
  std::string cells = Bytes("c:\\veskexe\\dat\\adaa2008.480");
  // A 480-byte cell record has room for 95 keys of 5 bytes, 475 in total, followed by the number
  // in use. Key 96 therefore starts a second record, and the pointer file grows by 95 entries to
  // 190.
  ASSERT_EQ(cells.size(), 2u * 480);
  EXPECT_EQ(LeI16(cells, 476), 95);
  EXPECT_EQ(LeI16(cells, 480 + 476), 1);
  EXPECT_EQ(cells.substr(480, 5), "K96~~");
  std::string ptrs = Bytes("c:\\veskexe\\dat\\adaa2008.4");
  ASSERT_EQ(ptrs.size(), 190u * 4);
  EXPECT_EQ(LeI32(ptrs, 95 * 4 + 1), 96);  // first pointer of cell record 2 names posting 96
  EXPECT_EQ(LeI32(ptrs, 96 * 4 + 1), 0);
  std::string t = "K96";
  int32_t count = 0;
  adppdat::FindLibraryKey(1, t, count, 2008);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(LeI32(Bytes(adppdat::kSearchListPath), 1), 96);
}

TEST_F(HubFiles, LibrarySearchSameKeyOtherCodeAndBlankText) {
  // RED12345 and XED1 share the key "ED1~~"? (8 chars: start 2) -> use two 8-character codes
  Save(1, "AED1XXXX");
  Save(2, "BED1YYYY");
  std::string a = "AED1XXXX", b = "BED1YYYY";
  adppdat::AddLibraryKey(1, a, 1, 2008);
  adppdat::AddLibraryKey(1, b, 2, 2008);
  EXPECT_EQ(Size("c:\\veskexe\\dat\\adaa2008.80"), 80);  // one key, one posting
  // This code shares the key ED1~~ with both saved records, yet the count is 0: the search
  // compares the full text after the key.
  std::string q = "CED1ZZZZ";
  int32_t count = 5;
  adppdat::FindLibraryKey(1, q, count, 2008);
  EXPECT_EQ(count, 0);
  std::string blank = "   ";
  // A blank text has an empty key, so neither call does anything and count keeps its old value. A
  // caller must set count before searching.
  count = 5;
  adppdat::AddLibraryKey(1, blank, 3, 2008);
  adppdat::FindLibraryKey(1, blank, count, 2008);
  EXPECT_EQ(count, 5);
}

TEST_F(HubFiles, LibraryRebuildAndDoubleByteKey) {
  Save(1, "紅色");
  Save(2, "紅色");
  Save(3, "綠");
  int16_t mode = 3, err = 0;
  // In mode 3 the record argument carries the index family to rebuild. No key was added by hand,
  // so the matches below come from the rebuild.
  int32_t family = 1;
  adppdat::ColourLibraryFile(mode, family, 2008, err);
  EXPECT_EQ(err, 0);
  std::string cells = Bytes("c:\\veskexe\\dat\\adaa2008.480");
  EXPECT_EQ(cells.substr(0, 5), "259~~");
  std::string t = "紅色";
  int32_t count = 0;
  adppdat::FindLibraryKey(1, t, count, 2008);
  EXPECT_EQ(count, 2);
  // family 2 (material) is rebuilt on its own
  family = 2;
  mode = 3;
  adppdat::ColourLibraryFile(mode, family, 2008, err);
  std::string m = "M-綠";
  count = 0;
  adppdat::FindLibraryKey(2, m, count, 2008);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(LeI32(Bytes(adppdat::kSearchListPath), 1), 3);
}

// The count is 0 for a missing year file as well, so err is what tells an unreachable library from
// an empty one.
TEST_F(HubFiles, LibraryErrorFlagOnUnreachableLibraryPath) {
  G().LibraryPath = "\\\\NOPC\\C";
  int16_t mode = 0, err = 0;
  int32_t rec = 9;
  adppdat::ColourLibraryFile(mode, rec, 2008, err);
  EXPECT_EQ(err, 1);
  EXPECT_EQ(rec, 0);
}
