/*
 * Runs the preparation of a data root against throwaway folders and compares the files it leaves
 * byte by byte. Each fixture test starts from a small catalogue table, calls Prepare or the
 * ReadTable and ApplyTable pair, then reads the record files back through 1-based record helpers.
 * Later runs on the same root check that existing data is kept and only gaps are filled. The
 * read-only tests pass a lambda to readonly::Run and take an empty returned string as success, a
 * text starting with "skip:" as a reason to skip.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/files/files.h"
#include "platform/text/text.h"
#include "tools/prepare/prepare.h"
#include "tools/prepare/readonly.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own temporary folder and one catalogue table. The root in force in the files
// module is state shared by the whole process, so a test that maps DOS paths needs it set first,
// and TearDown clears it again.
class PrepareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so the template must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/dyelab-prepare-XXXXXX";
    base_ = mkdtemp(tmpl);
    root_ = base_ / "root";
    catalog_ = base_ / "catalog";
    fs::create_directories(catalog_);
    // Fields are record number, value and text, split by tabs. The rows are out of order, one text
    // starts with a space that must survive, and the last row ends in CR LF, whose CR must not
    // reach the record. The two file lines make one table fill two files.
    Write(catalog_ / "adccm1.tsv",
          "# test table\n"
          "file\td:\\veskexe\\vbpp\\adccm1.qz\n"
          "file\tc:\\veskexe\\vbpp\\adccm1.qz\n"
          "\n"
          "1000\t2\t\n"
          "998\t0\t 0003\n"
          "5\t-3\t配方 Recipe\r\n");
  }
  void TearDown() override {
    files::SetRoot({});
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    std::error_code ec;
    fs::remove_all(base_, ec);
  }
  // The temporary stream closes at the end of the statement, so the bytes are on file before the
  // next statement reads them. An existing file is replaced whole.
  static void Write(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }
  static std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
  }
  // Records count from 1 and take 82 bytes, 80 of text and 2 of number: record 5 starts at byte 4
  // * 82 = 328. substr throws when the start lies beyond the end of the file, so the tests assert
  // the size first.
  static std::string Record(const std::string& file, long n) {
    return file.substr(static_cast<size_t>(n - 1) * 82, 82);
  }
  // Padding comes after the conversion because the 80 counts code page 950 bytes, not UTF-8 ones.
  static std::string Text(const std::string& s) {
    std::string t = text::ToCp950(s);
    t.resize(80, ' ');
    return t;
  }
  fs::path base_, root_, catalog_;
};

}  // namespace

TEST_F(PrepareTest, FreshRootGetsFoldersTablesAndCatalogues) {
  prepare::Result r;
  ASSERT_TRUE(prepare::Prepare(root_, catalog_, r));
  EXPECT_TRUE(r.problems.empty());
  for (const char* d : {"c/veskexe/data", "c/veskexe/dat", "c/ROROZA", "d/veskexe/vbpp", "print", "config"})
    EXPECT_TRUE(fs::is_directory(root_ / d)) << d;
  for (const char* t : {"shares.txt", "ports.txt", "programs.txt"})
    EXPECT_TRUE(fs::is_regular_file(root_ / "config" / t)) << t;
  for (const char* f : {"d/veskexe/vbpp/adccm1.qz", "c/veskexe/vbpp/adccm1.qz"}) {
    std::string bytes = Slurp(root_ / f);
    // The highest record in the table is 1000, yet the file is expected to run to 1200, with the
    // unlisted records blank and numbered zero.
    ASSERT_EQ(bytes.size(), 1200u * 82) << f;
    // The value -3 is stored as a 16-bit two's complement number, low byte first: 0xFFFD gives fd
    // ff. The explicit length matters for values with a zero byte, such as 2 below, where a plain
    // literal would end early.
    EXPECT_EQ(Record(bytes, 5), Text("配方 Recipe") + std::string("\xfd\xff", 2));
    EXPECT_EQ(Record(bytes, 998), Text(" 0003") + std::string(2, '\0'));
    EXPECT_EQ(Record(bytes, 1000), Text("") + std::string("\x02\x00", 2));
    EXPECT_EQ(Record(bytes, 1), Text("") + std::string(2, '\0'));
    EXPECT_EQ(Record(bytes, 1200), Text("") + std::string(2, '\0'));
  }
}

TEST_F(PrepareTest, SecondRunAddsOnlyWhatIsMissing) {
  prepare::Result r;
  ASSERT_TRUE(prepare::Prepare(root_, catalog_, r));
  // The installation changes its data.
  Write(root_ / "config" / "ports.txt", "1\t/dev/ttyUSB0\n");
  files::RecordFile store(root_ / "d/veskexe/vbpp/adccm1.qz", 82);
  uint8_t rec[82];
  std::memset(rec, ' ', 82);
  text::PutField(rec, 1, 80, "自訂");
  rec[80] = rec[81] = 0;
  ASSERT_TRUE(store.Write(5, rec));
  // Only the 80 text bytes are cleared; the two number bytes keep the zeros set above.
  std::memset(rec, ' ', 80);
  ASSERT_TRUE(store.Write(998, rec));  // blanked: counts as missing
  fs::remove_all(root_ / "c/veskexe/data");
  // A later version of the catalogue brings a record beyond 1200.
  Write(catalog_ / "adccm1.tsv", Slurp(catalog_ / "adccm1.tsv") + "2389\t0\t1\n");

  prepare::Result again;
  ASSERT_TRUE(prepare::Prepare(root_, catalog_, again));
  EXPECT_EQ(Slurp(root_ / "config" / "ports.txt"), "1\t/dev/ttyUSB0\n");
  EXPECT_TRUE(fs::is_directory(root_ / "c/veskexe/data"));
  std::string bytes = Slurp(root_ / "d/veskexe/vbpp/adccm1.qz");
  ASSERT_EQ(bytes.size(), 2389u * 82);
  EXPECT_EQ(Record(bytes, 5).substr(0, 80), Text("自訂"));
  EXPECT_EQ(Record(bytes, 998).substr(0, 80), Text(" 0003"));
  EXPECT_EQ(Record(bytes, 2389).substr(0, 80), Text("1"));
  // Record 1300 lies in the gap between the old end, 1200, and the new record 2389, so it shows
  // that extending the file writes proper blank records there.
  EXPECT_EQ(Record(bytes, 1300), Text("") + std::string(2, '\0'));

  prepare::Result third;
  ASSERT_TRUE(prepare::Prepare(root_, catalog_, third));
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(third.added.empty()) << third.added.front();
}

TEST_F(PrepareTest, TableProblemsAreReported) {
  Write(catalog_ / "bad.tsv",
        "file\tc:\\veskexe\\bad.qz\n"
        "no tab here\n"
        "0\t0\tzero\n"
        "7\tx\tnot a number\n"
        "8\t0\t" + std::string(41, 'a') + "測測測測測測測測測測測測測測測測測測測測\n"
        "9\t0\tfirst\n"
        "9\t0\tsecond\n");
  prepare::CatalogTable t;
  std::vector<std::string> problems;
  ASSERT_TRUE(prepare::ReadTable(catalog_ / "bad.tsv", t, problems));
  ASSERT_EQ(problems.size(), 5u);
  EXPECT_NE(problems[0].find("bad.tsv:2:"), std::string::npos);
  EXPECT_NE(problems[3].find("80 bytes"), std::string::npos);
  EXPECT_EQ(t.records.size(), 2u);
  EXPECT_EQ(t.records[9].text, "second");
  // The long text is cut without splitting a character.
  files::SetRoot(root_);
  std::vector<std::string> added;
  ASSERT_TRUE(prepare::ApplyTable(t, added));
  std::string bytes = Slurp(root_ / "c/veskexe/bad.qz");
  // 41 single bytes and 19 double-byte characters make 79; a twentieth character would end at byte
  // 81, so the last byte stays a space.
  EXPECT_EQ(Record(bytes, 8).substr(0, 80), std::string(41, 'a') + text::ToCp950("測測測測測測測測測測測測測測測測測測測") + " ");
}

TEST(CatalogTables, AllTablesOfTheSuiteReadCleanly) {
  const char* src = std::getenv("DYELAB_SOURCE");
  ASSERT_NE(src, nullptr);
  int n = 0;
  for (const auto& e : fs::directory_iterator(fs::path(src) / "catalog")) {
    if (e.path().extension() != ".tsv") continue;
    prepare::CatalogTable t;
    std::vector<std::string> problems;
    EXPECT_TRUE(prepare::ReadTable(e.path(), t, problems));
    for (const auto& p : problems) ADD_FAILURE() << p;
    ++n;
  }
  // Without this count a folder holding no tables would pass unnoticed.
  EXPECT_GT(n, 0);
}

namespace {

// A root that cannot be completed: the tool says which path failed and why, for a root that is
// read-only as a whole and for one whose start data folder alone is.
TEST_F(PrepareTest, ARootThatCannotBeCompletedNamesThePathThatFailed) {
  // SetUp only names the root, so it is created here before readonly::Run is given it.
  fs::create_directories(root_);
  std::string found = readonly::Run(root_, [&] {
    readonly::Findings f;
    prepare::Result r;
    f.Check(!prepare::Prepare(root_, catalog_, r), "preparing a read-only root succeeded");
    bool named = false;
    for (const auto& p : r.problems)
      named = named || (p.find(root_.string()) != std::string::npos && p.find("Read-only file system") != std::string::npos);
    f.Check(named, "no problem names a path of the root and the reason");
    return f.text;
  });
  if (found.rfind("skip:", 0) == 0) GTEST_SKIP() << found;
  EXPECT_EQ(found, "");

  // Everything is there but the start data folder is read-only and lacks its files.
  prepare::Result first;
  ASSERT_TRUE(prepare::Prepare(root_, catalog_, first));
  const fs::path data = files::Map("c:\\veskexe\\data");
  // Something must be missing, since a complete root needs no writing and would succeed even when
  // read-only.
  fs::remove(files::Map(prepare::kCardLayoutPath));
  found = readonly::Run(data, [&] {
    readonly::Findings f;
    prepare::Result r;
    f.Check(!prepare::Prepare(root_, catalog_, r), "preparing succeeded");
    bool named = false;
    for (const auto& p : r.problems) named = named || p.find("tres.dat") != std::string::npos;
    f.Check(named, "no problem names tres.dat");
    return f.text;
  });
  // No skip check is needed here: had the first run reported a skip, the test would have ended
  // there.
  EXPECT_EQ(found, "");
  // The command line tool says the same on its error output.
  const char* bin = std::getenv("DYELAB_BIN");
  // This part runs only when DYELAB_BIN is set and the tool is there; otherwise the test ends with
  // the library checks.
  if (bin && fs::exists(fs::path(bin) / "dyelab-prepare")) {
    found = readonly::Run(data, [&] {
      // popen reads standard output only, so 2>&1 brings the error messages into the pipe.
      const std::string cmd = std::string(bin) + "/dyelab-prepare --root '" + root_.string() + "' --catalog '" +
                              catalog_.string() + "' --quiet 2>&1";
      std::string out;
      if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[512];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        const int rc = ::pclose(p);
        if (rc == 0) return std::string("dyelab-prepare ended with 0");
      }
      return out.find("tres.dat: Read-only file system") != std::string::npos ? std::string() : "output: " + out;
    });
    EXPECT_EQ(found, "");
  }
}

}  // namespace

// A prepared root mounted read-only: preparing it again finds nothing missing and writes
// nothing, so it completes. When a catalogue file lacks records, the problem names the file,
// what it lacks and why.
TEST_F(PrepareTest, ReadOnlyPreparedRootCompletesOrNamesWhatItLacks) {
  prepare::Result first;
  ASSERT_TRUE(prepare::Prepare(root_, catalog_, first));
  std::string found = readonly::Run(root_, [&] {
    readonly::Findings f;
    prepare::Result r;
    f.Check(prepare::Prepare(root_, catalog_, r), "preparing the read-only prepared root failed");
    for (const auto& p : r.problems) f.Check(false, "problem: " + p);
    for (const auto& a : r.added) f.Check(false, "added: " + a);
    return f.text;
  });
  if (found.rfind("skip:", 0) == 0) GTEST_SKIP() << found;
  EXPECT_EQ(found, "");

  // One copy lacks its last records, the other has a blank record the table fills.
  files::SetRoot(root_);
  const fs::path shortCopy = files::Map("d:\\veskexe\\vbpp\\adccm1.qz"),
                 blanked = files::Map("c:\\veskexe\\vbpp\\adccm1.qz");
  // Keeps records 1 to 998, so the table's record 1000 is cut off as well as the blank tail.
  fs::resize_file(shortCopy, 998 * 82);
  std::string bytes = Slurp(blanked);
  // Offset 4 * 82 is record 5. The replacement is again 82 bytes long, so the later records stay
  // in place.
  bytes.replace(4 * 82, 82, std::string(80, ' ') + std::string(2, '\0'));
  Write(blanked, bytes);
  found = readonly::Run(root_, [&] {
    readonly::Findings f;
    prepare::Result r;
    f.Check(!prepare::Prepare(root_, catalog_, r), "preparing succeeded");
    // File, complaint and reason must stand in the same problem; spread over several entries they
    // do not count.
    auto named = [&](const fs::path& file, const std::string& what) {
      for (const auto& p : r.problems)
        if (p.find(file.string()) != std::string::npos && p.find(what) != std::string::npos &&
            p.find("Read-only file system") != std::string::npos)
          return true;
      return false;
    };
    f.Check(named(shortCopy, "cannot be extended to 1200 records"), "no problem names the short copy");
    f.Check(named(blanked, "1 blank record (record 5) cannot be filled"), "no problem names the blank record");
    return f.text;
  });
  EXPECT_EQ(found, "");
}

TEST_F(PrepareTest, EightyByteCataloguesCarryTheNumberAsText) {
  Write(catalog_ / "qc.tsv",
        "file\tc:\\veskqz\\vbdat\\QZKIN1.QZ\n"
        "record\t80\n"
        "records\t200\n"
        "1\t1\t\n"
        "7\t0\t標準 Standard\n");
  Write(catalog_ / "kin.tsv", "file\tC:\\HWEXLY\\vbdat\\QZKIN1.KIN\nrecord\t80\n3\t0\tNear\n");
  prepare::Result r;
  ASSERT_TRUE(prepare::Prepare(root_, catalog_, r));
  EXPECT_TRUE(r.problems.empty()) << r.problems.front();
  files::SetRoot(root_);
  const std::string qz = Slurp(files::Map("c:\\veskqz\\vbdat\\QZKIN1.QZ"));
  ASSERT_EQ(qz.size(), 200u * 80);
  // The number 1 stands as text from byte 66, left-aligned in blanks, after 65 bytes of text: 65 +
  // 5 + 10 = 80.
  EXPECT_EQ(qz.substr(0, 80), std::string(65, ' ') + "1    " + std::string(10, ' '));
  // The 13 is the length in code page 950: two characters of 2 bytes, a space and 8 letters. The
  // table's value 0 leaves the number columns blank.
  EXPECT_EQ(qz.substr(6 * 80, 80), text::ToCp950("標準 Standard") + std::string(80 - 13, ' '));
  // Without a records line a file holds what the table reaches.
  EXPECT_EQ(Slurp(files::Map("C:\\HWEXLY\\vbdat\\QZKIN1.KIN")), std::string(160, ' ') + "Near" + std::string(76, ' '));
  // A second run keeps what stands there.
  Write(catalog_ / "qc.tsv", "file\tc:\\veskqz\\vbdat\\QZKIN1.QZ\nrecord\t80\n7\t0\tOther\n9\t0\tNew\n");
  prepare::Result again;
  ASSERT_TRUE(prepare::Prepare(root_, catalog_, again));
  files::SetRoot(root_);
  const std::string now = Slurp(files::Map("c:\\veskqz\\vbdat\\QZKIN1.QZ"));
  EXPECT_EQ(now.substr(6 * 80, 13), text::ToCp950("標準 Standard"));
  EXPECT_EQ(now.substr(8 * 80, 3), "New");
}
