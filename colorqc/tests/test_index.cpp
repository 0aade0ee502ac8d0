// The keyword indexes: the key rule, the insert's files byte by byte, chains and lookups.
#include <gtest/gtest.h>

#include "colorqc/dappp.h"
#include "colorqc/qcrecords.h"
#include "colorqc/tests/fixture.h"

namespace {

class Index : public QcFiles {
 protected:
  std::string File(const char* ext) { return Bytes(DAPPP::IndexFilePath("QCA", ext)); }
};

TEST_F(Index, KeyRule) {
  struct Case { std::string text, key; } cases[] = {
      {"RED", "RED~~"},        {"AB", "AB~~~"},          {"ABCDEFGHIJ", "CDE~~"}, {"ABCDEFGH", "BCD~~"},
      {"XBCDEFGH", "BCD~~"},   {"ABCDEFGHIJKLMNOP", "FGH~~"}, {"   ", ""},        {"", ""},
      {"  Q ", "Q~~~~"},       {"ABCDEFG", "ABC~~"},
  };
  for (const auto& c : cases) EXPECT_EQ(DAPPP::IndexKey(c.text), c.key) << c.text;
  // A double-byte character of value -23388 (0xA4A4) is keyed by its digits; the single-byte
  // characters beside it play no part.
  const std::string dbcs = text::FromCp950("\xA4\xA4");
  ASSERT_EQ(text::Asc(dbcs), -23388);
  EXPECT_EQ(DAPPP::IndexKey(dbcs), "233~~");
  EXPECT_EQ(DAPPP::IndexKey("ZZ" + dbcs + "Q"), "233~~");
}

TEST_F(Index, FirstInsertCreatesTheThreeFiles) {
  ASSERT_TRUE(DAPPP::AddIndexKey("QCA", "ABC", 7));
  const std::string cells = File("480"), slots = File("4"), postings = File("80");
  ASSERT_EQ(cells.size(), 480u);
  EXPECT_EQ(cells.substr(0, 5), "ABC~~");
  EXPECT_EQ(cells.substr(5, 470), std::string(470, ' '));
  EXPECT_EQ(LeI16(cells, 476), 1);
  EXPECT_EQ(LeI16(cells, 478), 0);
  ASSERT_EQ(postings.size(), 80u);
  EXPECT_EQ(LeI32(postings, 1), 7);
  for (int s = 2; s <= 18; ++s) EXPECT_EQ(LeI32(postings, static_cast<size_t>(4 * s - 3)), 0);
  EXPECT_EQ(LeI32(postings, 73), 1);
  EXPECT_EQ(LeI32(postings, 77), 0);
  ASSERT_EQ(slots.size(), 95u * 4);
  EXPECT_EQ(LeI32(slots, 1), 1);
  for (int s = 2; s <= 95; ++s) EXPECT_EQ(LeI32(slots, static_cast<size_t>(4 * s - 3)), 0);
}

TEST_F(Index, NineteenthInsertChainsASecondPostingRecord) {
  for (int32_t r = 1; r <= 19; ++r) ASSERT_TRUE(DAPPP::AddIndexKey("QCA", "RED" + std::to_string(r % 3), r));
  const std::string postings = File("80");
  ASSERT_EQ(postings.size(), 160u);
  EXPECT_EQ(LeI32(postings, 73), 18);
  EXPECT_EQ(LeI32(postings, 80 + 1), 19);
  EXPECT_EQ(LeI32(postings, 80 + 73), 1);
  EXPECT_EQ(LeI32(postings, 80 + 77), 1);   // next: the first posting record
  EXPECT_EQ(LeI32(File("4"), 1), 2);
  std::vector<int32_t> expected;
  for (int32_t r = 19; r >= 1; --r) expected.push_back(r);
  EXPECT_EQ(DAPPP::LookupAll("QCA", "RED"), expected);
  // The walk goes one posting record at a time and may stop after any.
  std::vector<size_t> sizes;
  DAPPP::Lookup("QCA", "RED", [&](const std::vector<int32_t>& v) {
    sizes.push_back(v.size());
    return false;
  });
  EXPECT_EQ(sizes, std::vector<size_t>{1});
}

TEST_F(Index, NinetySixthKeyStartsASecondCellRecord) {
  for (int k = 1; k <= 96; ++k) ASSERT_TRUE(DAPPP::AddIndexKey("QCA", "K" + std::to_string(k), k));
  const std::string cells = File("480"), slots = File("4");
  ASSERT_EQ(cells.size(), 960u);
  EXPECT_EQ(LeI16(cells, 476), 95);
  EXPECT_EQ(LeI16(cells, 480 + 476), 1);
  EXPECT_EQ(cells.substr(480, 5), "K96~~");
  ASSERT_EQ(slots.size(), 190u * 4);
  EXPECT_EQ(LeI32(slots, 95 * 4 + 1), 96);
  EXPECT_EQ(LeI32(slots, 96 * 4 + 1), 0);
  EXPECT_EQ(DAPPP::LookupAll("QCA", "K96"), std::vector<int32_t>{96});
  EXPECT_EQ(DAPPP::LookupAll("QCA", "K5"), std::vector<int32_t>{5});
}

TEST_F(Index, SharedKeysBlanksAndMissingIndexes) {
  EXPECT_TRUE(DAPPP::LookupAll("QCA", "ABC").empty());
  ASSERT_TRUE(DAPPP::AddIndexKey("QCA", "ABCDEFGH", 1));
  ASSERT_TRUE(DAPPP::AddIndexKey("QCA", "XBCDEFGH", 2));
  EXPECT_EQ(DAPPP::LookupAll("QCA", "ABCDEFGH"), (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(DAPPP::LookupAll("QCA", "XBCDEFGH"), (std::vector<int32_t>{2, 1}));
  const std::string before = File("480") + File("4") + File("80");
  ASSERT_TRUE(DAPPP::AddIndexKey("QCA", "    ", 3));
  EXPECT_EQ(File("480") + File("4") + File("80"), before);
  EXPECT_TRUE(DAPPP::LookupAll("QCA", "   ").empty());
}

TEST_F(Index, NoKeyBeyondTheLastCellNumber) {
  // 345 cell records: the last one has cells up to global number 32767 = 344 * 95 + 87.
  auto build = [&](int lastCount) {
    std::string cells;
    for (int r = 1; r <= 345; ++r) {
      colorqc::IndexCellRecord rec;
      const int used = r < 345 ? 95 : lastCount;
      for (int c = 1; c <= used; ++c) rec.SetCell(c, "#" + std::to_string((r * 100 + c) % 10000));
      rec.SetCellCount(static_cast<int16_t>(used));
      cells.append(reinterpret_cast<const char*>(rec.data()), 480);
    }
    PutBytes(DAPPP::IndexFilePath("QCA", "480"), cells);
    PutBytes(DAPPP::IndexFilePath("QCA", "4"), std::string(344 * 95 * 4 + lastCount * 4, '\0'));
    PutBytes(DAPPP::IndexFilePath("QCA", "80"), "");
  };
  build(86);
  ASSERT_TRUE(DAPPP::AddIndexKey("QCA", "NEW", 5));   // cell 87: global 32767
  EXPECT_EQ(DAPPP::LookupAll("QCA", "NEW"), std::vector<int32_t>{5});
  EXPECT_EQ(LeI32(File("4"), 32766 * 4 + 1), 1);
  build(87);
  const std::string before = File("480") + File("4") + File("80");
  ASSERT_TRUE(DAPPP::AddIndexKey("QCA", "NEW", 5));   // would be 32768: nothing is written
  EXPECT_EQ(File("480") + File("4") + File("80"), before);
  build(95);
  ASSERT_TRUE(DAPPP::AddIndexKey("QCA", "NEW", 5));   // a 346th record: nothing either
  EXPECT_EQ(File("480").size(), 345u * 480);
  EXPECT_TRUE(File("80").empty());
}

}  // namespace

namespace {

// A key is looked for as text in each cell record in turn, the first record holding it
// anywhere wins, also across two cells: one writer for a whole rebuild finds the same places
// as an insert of its own, in the records before the last as in the last.
TEST_F(Index, OneWriterFindsKeysWhereSingleInsertsFindThem) {
  {
    DAPPP::IndexWriter w("QCA");
    ASSERT_TRUE(w.ok());
    ASSERT_TRUE(w.Add("Q", 1));
    ASSERT_TRUE(w.Add("X", 2));
    for (int k = 3; k <= 96; ++k) ASSERT_TRUE(w.Add("K" + std::to_string(k), k));
    // "~~X~~" stands across cells 1 and 2 of the first record ("Q~~~~X~~~~"): it joins the
    // first cell's chain there.
    ASSERT_TRUE(w.Add("~~X", 200));
    ASSERT_TRUE(w.Add("K96", 201));   // in the last record
    ASSERT_TRUE(w.Add("K50", 202));   // in the first
    for (int k = 97; k <= 300; ++k) ASSERT_TRUE(w.Add("K" + std::to_string(k), k));
    ASSERT_TRUE(w.Add("K150", 203));  // in a record that was the last when the key came
  }
  const std::string withWriter = File("480") + File("4") + File("80");
  EXPECT_EQ(DAPPP::LookupAll("QCA", "Q"), (std::vector<int32_t>{200, 1}));
  EXPECT_EQ(DAPPP::LookupAll("QCA", "~~X"), (std::vector<int32_t>{200, 1}));
  EXPECT_EQ(DAPPP::LookupAll("QCA", "K96"), (std::vector<int32_t>{201, 96}));
  EXPECT_EQ(DAPPP::LookupAll("QCA", "K50"), (std::vector<int32_t>{202, 50}));
  // "K150" has the key of "K15" (the first three characters), as "K151".."K159" have.
  EXPECT_EQ(DAPPP::LookupAll("QCA", "K150"),
            (std::vector<int32_t>{203, 159, 158, 157, 156, 155, 154, 153, 152, 151, 150, 15}));
  DAPPP::DeleteIndex("QCA");
  ASSERT_TRUE(DAPPP::AddIndexKey("QCA", "Q", 1));
  ASSERT_TRUE(DAPPP::AddIndexKey("QCA", "X", 2));
  for (int k = 3; k <= 96; ++k) ASSERT_TRUE(DAPPP::AddIndexKey("QCA", "K" + std::to_string(k), k));
  ASSERT_TRUE(DAPPP::AddIndexKey("QCA", "~~X", 200));
  ASSERT_TRUE(DAPPP::AddIndexKey("QCA", "K96", 201));
  ASSERT_TRUE(DAPPP::AddIndexKey("QCA", "K50", 202));
  for (int k = 97; k <= 300; ++k) ASSERT_TRUE(DAPPP::AddIndexKey("QCA", "K" + std::to_string(k), k));
  ASSERT_TRUE(DAPPP::AddIndexKey("QCA", "K150", 203));
  EXPECT_EQ(File("480") + File("4") + File("80"), withWriter);
}

// A builder into an index that already has records inserts as the single inserts do; into an
// empty one it writes the same files at the end, created also when nothing was added.
TEST_F(Index, BuilderWritesWhatTheInsertsWrite) {
  auto texts = [](int k) { return k % 4 ? "K" + std::to_string(k) : std::string("RED"); };
  for (bool existing : {false, true}) {
    DAPPP::DeleteIndex("QCA");
    if (existing) {
      ASSERT_TRUE(DAPPP::AddIndexKey("QCA", "OLD", 1));
    }
    {
      DAPPP::IndexBuilder b("QCA");
      for (int k = 2; k <= 300; ++k) b.Add(texts(k), k);
      ASSERT_TRUE(b.Finish());
    }
    const std::string built = File("480") + "|" + File("4") + "|" + File("80");
    DAPPP::DeleteIndex("QCA");
    if (existing) {
      ASSERT_TRUE(DAPPP::AddIndexKey("QCA", "OLD", 1));
    }
    for (int k = 2; k <= 300; ++k) ASSERT_TRUE(DAPPP::AddIndexKey("QCA", texts(k), k));
    EXPECT_EQ(built, File("480") + "|" + File("4") + "|" + File("80")) << existing;
  }
  DAPPP::DeleteIndex("QCA");
  ASSERT_TRUE(DAPPP::IndexBuilder("QCA").Finish());
  for (const char* ext : {"480", "4", "80"}) {
    EXPECT_TRUE(Exists(DAPPP::IndexFilePath("QCA", ext))) << ext;
    EXPECT_TRUE(File(ext).empty()) << ext;
  }
}

}  // namespace

namespace {

// A rebuild hands the builder the 16-byte text fields of the records: keys of any length, the
// same key many times over (past one posting record), keys that first stand across two cells,
// blank and double-byte fields, and more keys than one cell record holds. The files are those
// of the inserts one by one.
TEST_F(Index, BuilderFromFieldsWritesWhatTheInsertsWrite) {
  std::vector<std::string> texts = {"Q", "X", "~~X", "", "   ", "  PAD  ", "AB", "藍色 12", "紅"};
  for (int k = 0; k < 140; ++k) texts.push_back("K" + std::to_string(k));
  for (int k = 0; k < 400; ++k) texts.push_back(k % 3 ? "LOT" + std::to_string(10000 + k) : "CUST" + std::to_string(k));
  for (int k = 0; k < 60; ++k) texts.push_back(k % 2 ? "~~X" : "NAVY 1234567");
  // Every length of text at every place in the field, each twice (the second insert finds its
  // key settled).
  for (size_t len = 1; len <= 16; ++len)
    for (size_t lead = 0; lead + len <= 16; lead += 3)
      for (int twice = 0; twice < 2; ++twice)
        texts.push_back(std::string(lead, ' ') + std::string("ABCDEFGHIJKLMNOP").substr(16 - len - lead / 3, len));
  std::vector<std::array<uint8_t, 16>> fields(texts.size());
  for (size_t k = 0; k < texts.size(); ++k) text::PutField(fields[k].data(), 1, 16, texts[k]);
  {
    // A builder before it leaves its memory with numbers of its own, which the next one takes.
    DAPPP::DeleteIndex("QCB");
    DAPPP::IndexBuilder other("QCB", 100000);
    for (int32_t k = 1; k <= 20000; ++k) other.Add("K" + std::to_string(k % 700), k);
    ASSERT_TRUE(other.Finish());
  }
  {
    DAPPP::DeleteIndex("QCA");
    // Room made for a large rebuild (its postings in memory taken in large pages).
    DAPPP::IndexBuilder b("QCA", 100000);
    for (size_t k = 0; k < fields.size(); ++k) b.AddField(fields[k].data(), 16, static_cast<int32_t>(k + 1));
    ASSERT_TRUE(b.Finish());
  }
  const std::string built = File("480") + "|" + File("4") + "|" + File("80");
  ASSERT_GT(File("480").size(), 480u);  // a second cell record was needed
  DAPPP::DeleteIndex("QCA");
  for (size_t k = 0; k < fields.size(); ++k)
    ASSERT_TRUE(DAPPP::AddIndexKey("QCA", text::Trim(text::GetField(fields[k].data(), 1, 16)), static_cast<int32_t>(k + 1)));
  EXPECT_EQ(built, File("480") + "|" + File("4") + "|" + File("80"));
}

}  // namespace

namespace {

// Texts of `count` different keys (three letters each), from the `from`th key on.
std::vector<std::string> Keys(int from, int count) {
  std::vector<std::string> out;
  for (int k = from; k < from + count; ++k)
    out.push_back({static_cast<char>('A' + k / 676 % 26), static_cast<char>('A' + k / 26 % 26), static_cast<char>('A' + k % 26)});
  return out;
}

// A rebuild's builder makes the index again over whatever old one is there: its files end as
// a DeleteIndex and the inserts one by one leave them, whether the old files are missing,
// longer or shorter than the new ones, more than a page long, cut short by a killed writer, or
// the new ones outgrow a page. While it builds, a lookup finds none of the old keys.
TEST_F(Index, RebuildOverAnOldIndexWritesWhatTheInsertsWrite) {
  const std::vector<std::string> fresh = [] {
    std::vector<std::string> t = Keys(0, 40);
    for (int k = 0; k < 500; ++k) t.push_back(k % 2 ? "LOT" + std::to_string(10000 + k) : "CUST" + std::to_string(k));
    return t;
  }();
  struct Case {
    const char* what;
    std::vector<std::string> old, now;
    size_t torn = 0;  // bytes cut from the old key cells' end
    size_t tornPostings = 0;  // bytes cut from the old posting records' end
    bool lowerCase = false;  // the old posting records' file named in small letters
  } cases[] = {
      {"no old index", {}, fresh},
      {"old index with more keys", Keys(100, 90), fresh},
      {"old index with fewer keys", Keys(0, 3), fresh},
      {"old index over a page", Keys(0, 900), fresh},
      {"new index over a page", Keys(0, 20), Keys(50, 900)},
      {"old key cells cut short", Keys(0, 150), fresh, 100},
      {"nothing to index", Keys(0, 30), {}},
      {"old posting records cut short", Keys(0, 150), fresh, 0, 30},
      {"old posting record cut short alone", Keys(0, 1), fresh, 0, 50},
      {"old posting records named in small letters", Keys(0, 150), fresh, 0, 0, true},
      {"nothing to index over small letters", Keys(0, 30), {}, 0, 0, true},
  };
  auto fields = [](const std::vector<std::string>& texts) {
    std::vector<std::array<uint8_t, 16>> out(texts.size());
    for (size_t k = 0; k < texts.size(); ++k) text::PutField(out[k].data(), 1, 16, texts[k]);
    return out;
  };
  for (const Case& c : cases) {
    // The inserts one by one (through one writer, which writes what they write).
    DAPPP::DeleteIndex("QCA");
    {
      DAPPP::IndexWriter w("QCA");
      for (size_t k = 0; k < c.now.size(); ++k) ASSERT_TRUE(w.Add(c.now[k], static_cast<int32_t>(k + 1))) << c.what;
    }
    const std::string wanted = File("480") + "|" + File("4") + "|" + File("80");
    DAPPP::DeleteIndex("QCA");
    if (!c.old.empty()) {
      {
        DAPPP::IndexWriter w("QCA");
        for (size_t k = 0; k < c.old.size(); ++k) ASSERT_TRUE(w.Add(c.old[k], static_cast<int32_t>(900 + k))) << c.what;
      }
      if (c.torn > 0) {
        const std::string cells = File("480");
        PutBytes(DAPPP::IndexFilePath("QCA", "480"), cells.substr(0, cells.size() - c.torn));
      }
      ASSERT_FALSE(DAPPP::LookupAll("QCA", c.old[0]).empty()) << c.what;
      if (c.tornPostings > 0) {
        const std::string postings = File("80");
        PutBytes(DAPPP::IndexFilePath("QCA", "80"), postings.substr(0, postings.size() - c.tornPostings));
      }
      if (c.lowerCase) {
        const std::filesystem::path p = Local(DAPPP::IndexFilePath("QCA", "80"));
        std::filesystem::rename(p, p.parent_path() / "qca.80");
      }
    }
    {
      const auto f = fields(c.now);
      DAPPP::IndexBuilder b("QCA", static_cast<long>(f.size()), true);
      if (!c.old.empty()) {
        EXPECT_TRUE(DAPPP::LookupAll("QCA", c.old[0]).empty()) << c.what;
      }
      if (!f.empty()) b.AddFields(f[0].data(), 16, sizeof f[0], static_cast<long>(f.size()), 1);
      ASSERT_TRUE(b.Finish()) << c.what;
    }
    EXPECT_EQ(File("480") + "|" + File("4") + "|" + File("80"), wanted) << c.what;
    // The posting records' file is named as the inserts name it.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Local(DAPPP::IndexFilePath("QCA", "80")).parent_path()))
      if (e.path().filename().string().find(".80") != std::string::npos) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"QCA.80"}) << c.what;
  }
}

}  // namespace

namespace {

// Every length of text at every place in the 16-byte field, the whole set twice over (in the
// second round every key is settled): the builder files its records where the inserts one by
// one do. The texts alternate two letters, so that a key cut a place off, or short, is another
// key in use.
TEST_F(Index, BuilderKeysATextAtEveryPlaceOfTheField) {
  std::vector<std::string> texts;
  for (size_t lead = 0; lead < 16; ++lead)
    for (size_t len = 1; lead + len <= 16; ++len)
      texts.push_back(std::string(lead, ' ') + std::string("ABABABABABABABABAB").substr((lead + len) % 2, len));
  std::vector<std::array<uint8_t, 16>> fields(texts.size());
  for (size_t k = 0; k < texts.size(); ++k) text::PutField(fields[k].data(), 1, 16, texts[k]);
  const auto n = static_cast<int32_t>(texts.size());
  DAPPP::DeleteIndex("QCA");
  {
    DAPPP::IndexBuilder b("QCA", 2 * n);
    for (int32_t round = 0; round < 2; ++round) b.AddFields(fields[0].data(), 16, sizeof fields[0], n, 1 + round * n);
    ASSERT_TRUE(b.Finish());
  }
  const std::string built = File("480") + "|" + File("4") + "|" + File("80");
  DAPPP::DeleteIndex("QCA");
  {
    DAPPP::IndexWriter w("QCA");
    for (int32_t round = 0; round < 2; ++round)
      for (int32_t k = 0; k < n; ++k) ASSERT_TRUE(w.Add(text::Trim(texts[static_cast<size_t>(k)]), 1 + round * n + k));
  }
  EXPECT_EQ(built, File("480") + "|" + File("4") + "|" + File("80"));
}

}  // namespace
