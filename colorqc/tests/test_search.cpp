// The search dialog's jobs: duplicate check, standards and detail searches, index rebuild and
// the removal of marked standards, driven through the shared state.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "colorqc/dappp.h"
#include "colorqc/neqcb.h"
#include "colorqc/tests/fixture.h"
#include "platform/forms/headless.h"

namespace {

class Search : public QcFiles {
 protected:
  colorqc::Shared& g = colorqc::G();
  // Runs a job in the dialog, as the main screen does; `script` runs while it waits.
  void Run(const std::string& mode, std::function<void(neqcb&)> script = nullptr) {
    g.SearchMode = mode;
    g.SearchAutoRun = "1";
    waited = false;
    // A job that ends by itself closes the dialog before it would wait: only a dialog that
    // waits for a button gets a script.
    if (script)
      app.OnNextModal([&, script](forms::Form& f) {
        waited = f.Loaded();
        script(static_cast<neqcb&>(f));
      });
    neqcb d;
    d.Show(forms::vbModal);
  }
  void Rebuild() { Run("3"); }
  std::vector<int32_t> Found(const std::string& path) {
    std::vector<int32_t> v;
    const std::string b = Bytes(path);
    for (int32_t k = 0; k < g.SearchHitCount; ++k) v.push_back(LeI32(b, static_cast<size_t>(4 * k + 1)));
    return v;
  }
  forms::HeadlessApp app;
  bool waited = false;

  // The bytes of the two detail indexes' files, one after the other.
  std::string DetailIndexFiles() {
    std::string all;
    for (const char* name : {"QCB", "QCC"})
      for (const char* ext : {"480", "4", "80"}) all += Bytes(DAPPP::IndexFilePath(name, ext)) + "|";
    return all;
  }

  // `count` detail records (texts made with `step`) and, in `indexes`, the bytes of the two
  // detail indexes' files that a builder makes of their fields from nothing.
  std::string Details(int count, int step, std::string& indexes) {
    std::string details;
    for (const char* name : {"QCB", "QCC"}) DAPPP::DeleteIndex(name);
    DAPPP::IndexBuilder b("QCB"), c("QCC");
    for (int k = 1; k <= count; ++k) {
      colorqc::QcStandardDetailRecord d;
      d.SetText1("T" + std::to_string(k * step % 100000));
      d.SetText2(k % 5 ? "LOT" + std::to_string(k % 977) : "");
      details.append(reinterpret_cast<const char*>(d.data()), d.kLength);
      b.AddField(d.data(), 16, k);
      c.AddField(d.data() + 16, 16, k);
    }
    EXPECT_TRUE(b.Finish());
    EXPECT_TRUE(c.Finish());
    indexes = DetailIndexFiles();
    return details;
  }
};

TEST_F(Search, DuplicateCheckFindsACodeStoredTwice) {
  qcfix::AddStandard("NAVY 5", "A1", "B1");
  qcfix::AddStandard("NAVY 5", "A2", "B1");
  qcfix::AddStandard("NAVY 5", "A1", "B1");
  Rebuild();
  g.SearchCriteria.standard.SetCode("NAVY 5");
  g.SearchCriteria.standard.SetFieldA("A1");
  g.SearchCriteria.standard.SetFieldB("B1");
  int16_t pressed = 0;
  Run("1", [&](neqcb& d) {
    EXPECT_EQ(d.Label1[1].Caption(), "1");
    EXPECT_FALSE(d.Command1[0].Enabled());
    EXPECT_TRUE(d.Command1[2].Enabled());
    d.Command1[2].Click();
    pressed = g.SearchButton;
  });
  EXPECT_TRUE(waited);
  EXPECT_EQ(pressed, 3);
  // Both hits stand in one posting record: the last hit within it is the first hit named.
  EXPECT_EQ(g.SearchFirstHit, 1);
  EXPECT_EQ(g.SearchHitCount, 2);
  // Silent: the dialog closes itself.
  g.SearchSilent = "1";
  Run("1");
  EXPECT_EQ(g.SearchFirstHit, 1);
  EXPECT_EQ(g.SearchButton, 0);
  g.SearchCriteria.standard.SetFieldB("B9");
  g.SearchSilent = "";
  Run("1");
  EXPECT_EQ(g.SearchFirstHit, 0);
  EXPECT_EQ(g.SearchHitCount, 0);
}

TEST_F(Search, StandardsSearchComparesTheFilledCriteriaOnly) {
  qcfix::AddStandard("ABC", "X", "Y");
  qcfix::AddStandard("ABCD", "X", "Y");    // same key, other code
  qcfix::AddStandard("ABC", "Z", "");
  qcfix::AddStandard("QQQ", "X", "Y");
  Rebuild();
  g.SearchCriteria.standard.SetCode("  ABC ");
  Run("2");
  EXPECT_EQ(Found(neqcb::FoundStandardsPath()), (std::vector<int32_t>{3, 1}));
  EXPECT_EQ(g.SearchFieldFlags[0], "1");
  EXPECT_EQ(g.SearchFieldFlags[1], "");
  g.SearchCriteria.standard.SetFieldA("Z");
  Run("2");
  EXPECT_EQ(Found(neqcb::FoundStandardsPath()), std::vector<int32_t>{3});
  // A later, shorter search leaves the earlier hits behind the count.
  EXPECT_EQ(LeI32(Bytes(neqcb::FoundStandardsPath()), 5), 1);
  g.SearchCriteria.standard.SetCode("");
  Run("2");
  EXPECT_EQ(g.SearchHitCount, 0);
}

TEST_F(Search, DetailSearchUsesTheSecondTextWhenTheFirstIsBlank) {
  qcfix::PutDetail(1, "LOT A", "DYEHOUSE 1", 1, 0, 0, 3);
  qcfix::PutDetail(2, "LOT B", "DYEHOUSE 1", 1, 0, 0, 4);
  qcfix::PutDetail(3, "LOT A", "DYEHOUSE 2", 1, 0, 0, 3);
  Run("3");
  g.SearchCriteria.detail.SetText2("DYEHOUSE 1");
  Run("4");
  EXPECT_EQ(Found(neqcb::FoundDetailsPath()), (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(NEQC::G().CurrentStandardDetail.Qty(), 0);
  g.SearchCriteria.detail.SetText1("LOT A");
  g.SearchCriteria.detail.SetText2("");
  g.SearchCriteria.detail.SetQty(3);
  Run("4");
  EXPECT_EQ(Found(neqcb::FoundDetailsPath()), (std::vector<int32_t>{3, 1}));
  EXPECT_EQ(g.SearchFieldFlags[2], "1");
}

TEST_F(Search, ProgressShowsTheCountAtHits100And199) {
  std::string list;
  for (int k = 0; k < 250; ++k) {
    colorqc::QcStandardRecord s;
    s.SetCode("SAME");
    list.append(reinterpret_cast<const char*>(s.data()), 60);
  }
  PutBytes(NEQC::StandardPath(), list);
  Rebuild();
  g.SearchCriteria.standard.SetCode("SAME");
  // A watcher ticks at every screen update of the search and notes the count shown.
  struct Watch : forms::Form {
    forms::Timer T{this, "T"};
    Watch() : Form("watch") {}
  } watch;
  std::set<std::string> shown;
  neqcb* dlg = nullptr;
  watch.T.OnTimer([&] {
    if (dlg) shown.insert(text::Trim(dlg->Label1[1].Caption()));
  });
  watch.Load();
  watch.T.SetInterval(1);
  g.SearchMode = "2";
  g.SearchAutoRun = "1";
  neqcb d;
  dlg = &d;
  d.Show(forms::vbModal);
  dlg = nullptr;
  EXPECT_EQ(g.SearchHitCount, 250);
  shown.erase("");
  EXPECT_EQ(shown, (std::set<std::string>{"100", "199"}));
}

TEST_F(Search, RemovalOfMarkedStandardsRenumbersListAndOwners) {
  for (int k = 1; k <= 10; ++k)
    qcfix::AddStandard("STD" + std::to_string(k), "", "", k, 0, 0, (k == 3 || k == 7) ? '*' : ' ');
  for (int k = 1; k <= 10; ++k) qcfix::PutDetail(k, "D" + std::to_string(k), "", k, 0, 0);
  Run("5");
  int32_t n = 0;
  NEQC::StandardFile(0, n);
  EXPECT_EQ(n, 8);
  int32_t r = 3;
  NEQC::StandardFile(1, r);
  EXPECT_EQ(text::Trim(NEQC::G().CurrentStandard.Code()), "STD4");
  EXPECT_EQ(NEQC::G().CurrentStandard.FirstDetail(), 4);
  const int32_t owners[11] = {0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8};
  for (int32_t k = 1; k <= 10; ++k) {
    int32_t d = k;
    NEQC::StandardDetailFile(1, d);
    EXPECT_EQ(NEQC::G().CurrentStandardDetail.Owner(), owners[k]) << k;
  }
  EXPECT_FALSE(Exists(NEQC::G().QcFolder + "\\QC60b.qzs"));
  // The index was rebuilt over the new numbers.
  EXPECT_EQ(DAPPP::LookupAll("QCA", "STD4"), (std::vector<int32_t>{8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST_F(Search, RebuildListsEveryKeyInDescendingOrder) {
  for (int k = 1; k <= 5; ++k) qcfix::AddStandard(k % 2 ? "ODD" : "EVEN", "", "", 0, 0, 0, k == 5 ? '*' : ' ');
  DAPPP::AddIndexKey("QCA", "STALE", 1);
  Rebuild();
  EXPECT_EQ(DAPPP::LookupAll("QCA", "ODD"), (std::vector<int32_t>{5, 3, 1}));
  EXPECT_EQ(DAPPP::LookupAll("QCA", "EVEN"), (std::vector<int32_t>{4, 2}));
  EXPECT_TRUE(DAPPP::LookupAll("QCA", "STALE").empty());
}

// The rebuild makes each index in memory and writes its files once: they hold byte for byte
// what inserting every record in turn leaves. Codes from a small alphabet with "~" and blanks
// give keys across cells and after blanks, keys that first stand in an earlier cell record,
// long chains, texts without a key and double-byte texts.
TEST_F(Search, RebuildWritesWhatTheInsertsWrite) {
  std::mt19937 rnd(5);
  const std::string dbcs = text::FromCp950("\xA4\xA4\xB0\x40");
  auto some = [&] {
    if (rnd() % 17 == 0) return dbcs + (rnd() % 2 ? "A" : "");
    std::string t;
    const size_t len = 1 + rnd() % 16;
    for (size_t i = 0; i < len; ++i) t += "AB~ 1"[rnd() % 5];
    return t;
  };
  std::vector<std::string> codes, text1, text2;
  for (int k = 1; k <= 700; ++k) {
    codes.push_back(some());
    text1.push_back(some());
    text2.push_back(k % 3 ? some() : "RED");
    qcfix::AddStandard(codes.back());
    qcfix::PutDetail(k, text1.back(), text2.back(), k, 0, 0);
  }
  Rebuild();
  auto files = [&] {
    std::string all;
    for (const char* name : {"QCA", "QCB", "QCC"})
      for (const char* ext : {"480", "4", "80"}) all += Bytes(DAPPP::IndexFilePath(name, ext)) + "|";
    return all;
  };
  const std::string rebuilt = files();
  ASSERT_GT(Bytes(DAPPP::IndexFilePath("QCA", "480")).size(), 480u);  // more than one cell record
  for (const char* name : {"QCA", "QCB", "QCC"}) DAPPP::DeleteIndex(name);
  for (int k = 1; k <= 700; ++k) {
    const auto n = static_cast<size_t>(k - 1);
    ASSERT_TRUE(DAPPP::AddIndexKey("QCA", text::Trim(codes[n]), k));
    ASSERT_TRUE(DAPPP::AddIndexKey("QCB", text::Trim(text1[n]), k));
    ASSERT_TRUE(DAPPP::AddIndexKey("QCC", text::Trim(text2[n]), k));
  }
  EXPECT_EQ(rebuilt, files());
}

// A detail file of megabytes is read in pieces: the indexes over it are those of
// every record, across the pieces' bounds as within them.
TEST_F(Search, RebuildReadsALargeFileInPieces) {
  constexpr int kDetails = 25000;  // 2.5 megabytes: five pieces
  std::string expected;
  PutBytes(NEQC::StandardDetailPath(), Details(kDetails, 7919, expected));
  Rebuild();
  EXPECT_TRUE(DetailIndexFiles() == expected);
  EXPECT_EQ(DAPPP::LookupAll("QCB", "T" + std::to_string(kDetails * 7919 % 100000)).front(), kDetails);
}

// A rebuild after one over a larger file indexes the records the file holds now, none of those
// the earlier reads left in memory.
TEST_F(Search, RebuildAfterALargerOneIndexesOnlyTheRecordsThere) {
  std::string before, expected;
  PutBytes(NEQC::StandardDetailPath(), Details(15000, 7919, before));
  Rebuild();
  ASSERT_TRUE(DetailIndexFiles() == before);
  PutBytes(NEQC::StandardDetailPath(), Details(300, 104729, expected));
  Rebuild();
  EXPECT_TRUE(DetailIndexFiles() == expected);
}

}  // namespace
