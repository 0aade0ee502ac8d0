#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <tuple>

#include "platform/files/files.h"
#include "platform/files/syscalls.h"
#include "platform/files/tests/sync_count.h"
#include "tools/prepare/readonly.h"

namespace fs = std::filesystem;
using files::RecordFile;
using files::Rounding;

namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/dyelab-files-XXXXXX";
    root_ = mkdtemp(tmpl);
    files::SetRoot(root_);
  }
  void TearDown() override {
    files::SetRoot({});
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  static std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
  }
  static void Spit(const fs::path& p, const std::string& s) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << s;
  }
  fs::path root_;
  static void MappingsFollowChangesOfTheirFolders(const fs::path& root_);
};

std::vector<uint8_t> Rec(char c, size_t n) { return std::vector<uint8_t>(n, static_cast<uint8_t>(c)); }

// Another program holding a file (RecordFile::Hold) until Release: a child process, which
// tells once it holds the file.
class HeldElsewhere {
 public:
  explicit HeldElsewhere(const RecordFile& f) {
    if (pipe(toParent_) != 0 || pipe(toChild_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      auto lock = f.Hold();
      char c = lock.held() ? 'y' : 'n';
      (void)!write(toParent_[1], &c, 1);
      (void)!read(toChild_[0], &c, 1);
      _exit(0);
    }
    char c = 0;
    held_ = pid_ > 0 && read(toParent_[0], &c, 1) == 1 && c == 'y';
  }
  ~HeldElsewhere() { Release(); }
  HeldElsewhere(const HeldElsewhere&) = delete;
  HeldElsewhere& operator=(const HeldElsewhere&) = delete;
  bool held() const { return held_; }
  // The other program lets go and ends.
  void Release() {
    if (pid_ > 0) {
      (void)!write(toChild_[1], "x", 1);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    for (int* fd : {&toParent_[0], &toParent_[1], &toChild_[0], &toChild_[1]})
      if (*fd >= 0) {
        close(*fd);
        *fd = -1;
      }
  }

 private:
  int toParent_[2] = {-1, -1}, toChild_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool held_ = false;
};

}  // namespace

TEST_F(FilesTest, MapsDrivesAndShares) {
  Spit(root_ / "config" / "shares.txt",
       "# share table\n\\\\LAB2\\vesk\t/mnt/lab2\n\\\\LAB3\\data\trel/lab3\r\n");
  struct Case {
    const char* win;
    fs::path local;  // empty: refused
  } cases[] = {
      {"c:\\veskexe\\data\\plc8.DAT", root_ / "c/veskexe/data/plc8.DAT"},
      {"C:/veskexe/x.dat", root_ / "c/veskexe/x.dat"},
      {"a:\\AD000.DAT", root_ / "a/AD000.DAT"},
      {"d:\\veskexe\\vbpp\\", root_ / "d/veskexe/vbpp"},
      {"e:x.dat", root_ / "e/x.dat"},
      {"d:\\a\\.\\..\\b\\y", root_ / "d/b/y"},
      {"\\veskexe\\z", root_ / "c/veskexe/z"},
      {"AD000.DAT", root_ / "c/AD000.DAT"},        // no drive: the programs' own drive
      {"orders\\o1.txt", root_ / "c/orders/o1.txt"},
      {"\\\\PC1\\vesk\\AD000.DAT", root_ / "shares/PC1/vesk/AD000.DAT"},
      {"\\\\lab2\\VESK\\AD000.DAT", fs::path("/mnt/lab2/AD000.DAT")},  // table, any case
      {"\\\\LAB3\\data\\q", root_ / "rel/lab3/q"},                      // relative to the root
      {"c:\\..\\etc\\passwd", {}},
      {"c:\\a\\..\\..\\x", {}},
      {"\\\\PC1\\vesk\\..\\..\\x", {}},
      {"\\\\..\\vesk\\x", {}},
      {"\\\\PC1", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(files::Map(c.win), c.local) << c.win;
}

TEST_F(FilesTest, ExistingComponentsMatchWithoutCase) {
  fs::create_directories(root_ / "c/veskexe/dAT");
  EXPECT_EQ(files::Map("c:\\VESKEXE\\dat\\AD000.DAT"), root_ / "c/veskexe/dAT/AD000.DAT");
  RecordFile a("c:\\veskexe\\dat\\q.DAT", 4), b("c:\\veskexe\\dAT\\Q.dat", 4);
  ASSERT_TRUE(a.Write(1, reinterpret_cast<const uint8_t*>("abcd")));
  EXPECT_EQ(b.Count(), 1);  // b was made before the file existed
  EXPECT_EQ(b.path(), a.path());
  EXPECT_FALSE(fs::exists(root_ / "c/veskexe/dat"));  // no second folder
  // New components are created as spelled.
  EXPECT_EQ(files::Map("c:\\veskexe\\NewDir\\f.txt"), root_ / "c/veskexe/NewDir/f.txt");
}

TEST_F(FilesTest, ShareWithoutFolderIsUnreachable) {
  RecordFile q("\\\\PC9\\vesk\\AD000.DAT", 10);
  auto r = Rec('x', 10);
  EXPECT_EQ(q.Count(), -1);
  EXPECT_FALSE(q.Write(1, r.data()));
  EXPECT_EQ(q.Append(r.data()), -1);
  EXPECT_FALSE(files::ReplaceAtomic("\\\\PC9\\vesk\\a.txt", "x"));
  EXPECT_FALSE(files::MkDir("\\\\PC9\\vesk\\sub"));
  EXPECT_FALSE(fs::exists(root_ / "shares"));
  fs::create_directories(root_ / "shares/PC9/vesk");
  EXPECT_EQ(q.Count(), 0);
  EXPECT_TRUE(q.Write(1, r.data()));
  EXPECT_EQ(q.Count(), 1);
}

// A trailing record shorter than the record length is a torn append: every count leaves it
// out, whatever rounding an older call site asks for, and the next write or fill at the end
// starts on its first byte.
TEST_F(FilesTest, TornTailIsNoRecord) {
  struct Case {
    size_t size;
    long count;
  } cases[] = {{0, 0}, {1, 0}, {20, 0}, {39, 0}, {40, 1}, {41, 1}, {60, 1}, {79, 1}, {100, 2}, {140, 3}, {160, 4}};
  RecordFile f("c:\\veskexe\\data\\r.dat", 40);
  EXPECT_EQ(f.Count(), 0);  // missing file
  EXPECT_FALSE(f.exists());
  const std::string rec(40, 'r');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    std::string whole;
    for (size_t i = 0; i < c.size; ++i) whole += static_cast<char>('a' + i / 40);
    const std::string kept = whole.substr(0, static_cast<size_t>(c.count) * 40);
    for (Rounding r : {Rounding::Down, Rounding::Up, Rounding::Nearest}) {
      Spit(f.path(), whole);
      EXPECT_EQ(f.Count(r), c.count);
      EXPECT_EQ(f.Use().Count(r), c.count);
      EXPECT_EQ(files::WholeRecords(static_cast<long long>(c.size), 40), c.count);
    }
    // An append goes over the torn tail.
    Spit(f.path(), whole);
    EXPECT_EQ(f.Append(reinterpret_cast<const uint8_t*>(rec.data())), c.count + 1);
    EXPECT_EQ(Slurp(f.path()), kept + rec);
    // So does a count-then-write append of the procedures.
    Spit(f.path(), whole);
    EXPECT_TRUE(f.Write(f.Count() + 1, reinterpret_cast<const uint8_t*>(rec.data())));
    EXPECT_EQ(Slurp(f.path()), kept + rec);
    // A fill to a count gives blank records from the last whole one on, never the torn bytes
    // completed with blanks.
    Spit(f.path(), whole);
    {
      auto h = f.Use(false, true);
      ASSERT_TRUE(h.ok());
      EXPECT_TRUE(h.ExtendTo(c.count + 2, nullptr));
      EXPECT_EQ(h.Count(), c.count + 2);
    }
    EXPECT_EQ(Slurp(f.path()), kept + std::string(80, ' '));
    Spit(f.path(), whole);
    EXPECT_TRUE(f.ExtendTo(c.count + 1, nullptr));
    EXPECT_EQ(Slurp(f.path()), kept + std::string(40, ' '));
  }
  RecordFile bad("c:\\veskexe\\data\\r.dat\\inner.dat", 40);  // a file used as folder
  EXPECT_EQ(bad.Count(), -1);
}

// A disk that does not write data before a file's new length can leave an append's record
// at its full length with its end never written (NUL bytes). Of a format that ends in text
// such a record is no record: counts, range reads and the next append leave it out; of
// another format the bytes are a record as they stand.
TEST_F(FilesTest, AppendWhoseEndNeverReachedTheDiskIsNoRecord) {
  constexpr size_t kText = 96, kBinary = 97;
  files::RecordsEndInText(kText);
  const auto rec = [](size_t len, char c) {
    std::string r(len - 2, c);
    return r + "\r\n";
  };
  struct Case {
    const char* name;
    size_t len;
    std::string tail;  // after two records
    long count;
  } cases[] = {
      {"end not written", kText, rec(kText, 't').substr(0, 40) + std::string(kText - 40, '\0'), 2},
      {"nothing written", kText, std::string(kText, '\0'), 2},
      {"two never written", kText, std::string(2 * kText, '\0'), 2},
      {"whole", kText, rec(kText, 't'), 3},
      {"another format keeps its NUL", kBinary, std::string(kBinary, '\0'), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordFile f("c:\\roroza\\AD000.DAT", c.len);
    const std::string before = rec(c.len, 'a') + rec(c.len, 'b');
    Spit(f.path(), before + c.tail);
    EXPECT_EQ(f.Count(), c.count);
    {
      const auto h = f.Use();
      ASSERT_TRUE(h.ok());
      EXPECT_EQ(h.Count(), c.count);
      std::string range;
      ASSERT_TRUE(h.ReadRange(1, 10, range));
      EXPECT_EQ(range.size(), static_cast<size_t>(c.count) * c.len);
      files::LargeBuffer large;
      ASSERT_TRUE(h.ReadRange(1, 10, large));
      EXPECT_EQ(large.size(), static_cast<size_t>(c.count) * c.len);
    }
    const std::string next = rec(c.len, 'n');
    EXPECT_EQ(f.Append(reinterpret_cast<const uint8_t*>(next.data())), c.count + 1);
    EXPECT_EQ(f.Count(), c.count + 1);
    std::string got(c.len, '\0');
    ASSERT_TRUE(f.Read(c.count + 1, reinterpret_cast<uint8_t*>(got.data())));
    EXPECT_EQ(got, next);
    // A fill to a count starts on the first record never written, too.
    Spit(f.path(), before + c.tail);
    EXPECT_TRUE(f.ExtendTo(c.count + 1, nullptr));
    EXPECT_EQ(f.Count(), c.count + 1);
  }
}

TEST_F(FilesTest, ReadWriteAppendAndPastTheEnd) {
  RecordFile f("c:\\veskexe\\data\\jobs.dat", 6);
  uint8_t buf[6];
  const uint8_t blank[6] = {'-', '-', '-', '-', '\r', '\n'};
  EXPECT_FALSE(f.Read(1, buf));  // missing file: blank record
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 6), "      ");
  EXPECT_FALSE(f.ReadOrBlank(1, buf, blank));  // a missing file is no blank record
  EXPECT_FALSE(f.exists());
  ASSERT_TRUE(f.Write(3, reinterpret_cast<const uint8_t*>("ccc\r\n!"), blank));
  EXPECT_EQ(Slurp(f.path()), "----\r\n----\r\nccc\r\n!");  // gap filled with blank records
  EXPECT_EQ(f.Append(reinterpret_cast<const uint8_t*>("dddd\r\n")), 4);
  EXPECT_EQ(f.Count(), 4);
  ASSERT_TRUE(f.Read(3, buf));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 6), "ccc\r\n!");
  EXPECT_FALSE(f.Read(5, buf, blank));
  EXPECT_EQ(std::memcmp(buf, blank, 6), 0);
  std::memset(buf, 'x', 6);
  EXPECT_TRUE(f.ReadOrBlank(5, buf, blank));  // past the end of a file that is there
  EXPECT_EQ(std::memcmp(buf, blank, 6), 0);
  ASSERT_TRUE(f.ReadOrBlank(3, buf, blank));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 6), "ccc\r\n!");
  EXPECT_FALSE(f.Read(0, buf));
  EXPECT_FALSE(f.Write(0, buf));
  // A record cut short at the end keeps its bytes, the rest is blank.
  Spit(f.path(), "abcdefgh");
  ASSERT_TRUE(f.Read(2, buf));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 6), "gh    ");
  EXPECT_TRUE(f.Delete());
  EXPECT_FALSE(f.exists());
  EXPECT_FALSE(f.Delete());
}

TEST_F(FilesTest, ExtendKeepsExistingRecords) {
  RecordFile f("d:\\veskexe\\vbpp\\adccm1.qz", 4);
  ASSERT_TRUE(f.Write(1, reinterpret_cast<const uint8_t*>("AAAA")));
  ASSERT_TRUE(f.Write(2, reinterpret_cast<const uint8_t*>("BBBB")));
  files::AppendBytes("d:\\veskexe\\vbpp\\adccm1.qz", "C");  // a torn append: no record, blanked
  const uint8_t blank[4] = {' ', ' ', 0, 0};
  ASSERT_TRUE(f.ExtendTo(5, blank));
  EXPECT_EQ(Slurp(f.path()), std::string("AAAABBBB  \0\0  \0\0  \0\0", 20));
  ASSERT_TRUE(f.ExtendTo(3, blank));  // never shrinks
  EXPECT_EQ(f.Count(), 5);
}

TEST_F(FilesTest, ReplaceAtomicSwapsTheWholeFile) {
  const char* w = "c:\\veskexe\\dat\\set.dat";
  ASSERT_TRUE(files::ReplaceAtomic(w, "old contents"));
  fs::path p = files::Map(w);
  std::ifstream reader(p, std::ios::binary);  // a reader of the old file keeps the old bytes
  ASSERT_TRUE(files::ReplaceAtomic(w, "new"));
  EXPECT_EQ(Slurp(p), "new");
  std::string old((std::istreambuf_iterator<char>(reader)), {});
  EXPECT_EQ(old, "old contents");
  for (const auto& e : fs::directory_iterator(p.parent_path()))
    EXPECT_EQ(e.path().filename(), "set.dat") << "scratch copy left behind";
  // A target that cannot be replaced leaves everything as it was.
  fs::create_directories(root_ / "c/veskexe/dat/adir");
  EXPECT_FALSE(files::ReplaceAtomic("c:\\veskexe\\dat\\adir", "x"));
  EXPECT_TRUE(fs::is_directory(root_ / "c/veskexe/dat/adir"));
}

namespace {

bool FreeElsewhere(const RecordFile& f);

// Descriptors of this process on regular files that no name reaches any more.
int OpenOnDeletedFiles() {
  int n = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = fs::read_symlink(e.path(), ec).string();
    struct stat st;
    if (!ec && target.size() > 10 && target.compare(target.size() - 10, 10, " (deleted)") == 0 &&
        ::stat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
      ++n;
  }
  return n;
}

// Whether the descriptors on deleted files are all closed within two seconds.
bool DeletedFilesClosedSoon() {
  for (int i = 0; i < 200; ++i) {
    if (OpenOnDeletedFiles() == 0) return true;
    usleep(10000);
  }
  return false;
}

}  // namespace

// A large file replaced is freed apart from the caller (its last descriptor closed by another
// thread): it is freed all the same, held or not, and the file the path names then is the new
// one, free for other programs at once.
TEST_F(FilesTest, LargeFileReplacedIsFreedHeldOrNot) {
  const char* w = "c:\\veskexe\\dat\\AD000.DAT";
  const std::string large(3 << 20, 'q');
  ASSERT_EQ(OpenOnDeletedFiles(), 0);
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "not held");
    ASSERT_TRUE(files::ReplaceAtomic(w, large));
    {
      RecordFile q(w, 8);
      std::optional<RecordFile::Lock> lock;
      if (held) {
        lock.emplace(q.Hold());
        ASSERT_TRUE(lock->held());
      }
      ASSERT_TRUE(files::ReplaceAtomic(w, "new bytes"));
      EXPECT_EQ(Slurp(files::Map(w)), "new bytes");
    }
    EXPECT_TRUE(DeletedFilesClosedSoon());
    EXPECT_TRUE(FreeElsewhere(RecordFile(w, 8)));
  }
}

// A large file deleted is freed apart from the caller too: its name is gone at once, and its
// last descriptor is closed soon after.
TEST_F(FilesTest, LargeFileDeletedIsFreedApart) {
  const char* w = "c:\\veskexe\\dat\\AD000.DAT";
  ASSERT_EQ(OpenOnDeletedFiles(), 0);
  for (bool asRecordFile : {false, true}) {
    SCOPED_TRACE(asRecordFile ? "record file" : "file");
    ASSERT_TRUE(files::ReplaceAtomic(w, std::string(3 << 20, 'q')));
    EXPECT_TRUE(asRecordFile ? RecordFile(w, 8).Delete() : files::DeleteFile(w));
    EXPECT_FALSE(files::Exists(w));
    EXPECT_TRUE(DeletedFilesClosedSoon());
  }
}

TEST_F(FilesTest, HeldQueueFileFailsAtOnceInOtherPrograms) {
  RecordFile q("c:\\veskexe\\dat\\AD000.DAT", 8);
  auto r = Rec('j', 8);
  ASSERT_TRUE(q.Write(1, r.data()));
  HeldElsewhere other(q);
  ASSERT_TRUE(other.held());
  auto t0 = std::chrono::steady_clock::now();
  uint8_t buf[8];
  EXPECT_EQ(q.Count(), -1);
  EXPECT_FALSE(q.Read(1, buf));
  EXPECT_FALSE(q.Write(2, r.data()));
  EXPECT_EQ(q.Append(r.data()), -1);
  EXPECT_FALSE(q.Hold().held());
  EXPECT_FALSE(q.Delete());
  EXPECT_FALSE(files::ReplaceAtomic("c:\\veskexe\\dat\\AD000.DAT", "x"));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  other.Release();
  EXPECT_EQ(q.Count(), 1);  // released: the retry succeeds
  EXPECT_TRUE(q.Write(2, r.data()));
}

namespace {

// Whether another program gets the file alone at once (its Hold takes an exclusive lock).
bool FreeElsewhere(const RecordFile& f) {
  const pid_t pid = fork();
  if (pid == 0) _exit(f.Hold().held() ? 0 : 1);
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// A handle's lock shuts out other programs while the handle lives and is gone with it, shared
// or exclusive, dropped or ended with its scope: on a descriptor of its own and on a loop's
// kept descriptor (which stays open after the handle).
TEST_F(FilesTest, HandleLetsGoOfItsLockWhenItGoes) {
  RecordFile f("c:\\veskexe\\dat\\lock.dat", 4);
  ASSERT_TRUE(f.Write(1, Rec('a', 4).data()));
  files::TrustFoldersAtOnce(true);
  for (bool kept : {false, true})
    for (bool exclusive : {false, true}) {
      SCOPED_TRACE(std::string(kept ? "kept" : "own") + (exclusive ? " exclusive" : " shared"));
      std::optional<files::KeepOpen> keep;
      if (kept) {
        keep.emplace();
        ASSERT_EQ(f.Count(), 1);  // the loop keeps the file open from its first call
      }
      ASSERT_TRUE(FreeElsewhere(f));
      files::RecordHandle h = f.Use(false, false, exclusive);
      ASSERT_TRUE(h.ok());
      EXPECT_FALSE(FreeElsewhere(f));
      h = files::RecordHandle();
      EXPECT_TRUE(FreeElsewhere(f));
      {
        files::RecordHandle scoped = f.Use(false, false, exclusive);
        ASSERT_TRUE(scoped.ok());
        EXPECT_FALSE(FreeElsewhere(f));
      }
      EXPECT_TRUE(FreeElsewhere(f));
    }
  files::TrustFoldersAtOnce(false);
}

TEST_F(FilesTest, HolderKeepsUsingItsOwnFile) {
  RecordFile q("c:\\veskexe\\dat\\AD001.DAT", 4);
  auto lock = q.Hold();
  ASSERT_TRUE(lock.held());
  EXPECT_TRUE(q.Write(1, reinterpret_cast<const uint8_t*>("abcd")));
  EXPECT_EQ(q.Count(), 1);
  auto again = q.Hold();
  EXPECT_TRUE(again.held());
  files::RecordFile::Lock moved = std::move(lock);
  EXPECT_TRUE(moved.held());
  EXPECT_FALSE(lock.held());
}

TEST_F(FilesTest, TextLinesAndFixedLines) {
  const char* w = "c:\\ROROZA\\list.txt";
  ASSERT_TRUE(files::WriteLines(w, {"染料 A", "", "x"}));
  EXPECT_EQ(Slurp(files::Map(w)), "\xac" "V\xae\xc6 A\r\n\r\nx\r\n");
  std::vector<std::string> lines;
  ASSERT_TRUE(files::ReadLines(w, lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"染料 A", "", "x"}));
  Spit(files::Map(w), "a\nb\r\nc");  // mixed endings, no final line end
  ASSERT_TRUE(files::ReadLines(w, lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_FALSE(files::ReadLines("c:\\ROROZA\\missing.txt", lines));

  ASSERT_TRUE(files::WriteFixedLines(w, {"染料AB", "x"}, 5));
  EXPECT_EQ(Slurp(files::Map(w)), "\xac" "V\xae\xc6" "A\r\nx    \r\n");
  ASSERT_TRUE(files::WriteFixedLines(w, {"a染料"}, 4));  // the second character would be cut
  EXPECT_EQ(Slurp(files::Map(w)), "a\xac" "V \r\n");
}

TEST_F(FilesTest, FolderAndFileOperations) {
  EXPECT_TRUE(files::MkDir("c:\\veskexe\\data\\sub"));
  EXPECT_TRUE(files::MkDir("c:\\veskexe\\data\\sub"));  // already there
  EXPECT_TRUE(files::ReplaceAtomic("c:\\veskexe\\data\\a.dat", "12345"));
  EXPECT_EQ(files::FileLen("c:\\veskexe\\data\\A.DAT"), 5);
  EXPECT_EQ(files::FileLen("c:\\veskexe\\data\\none.dat"), -1);
  EXPECT_TRUE(files::Exists("c:\\veskexe\\data\\a.dat"));
  EXPECT_TRUE(files::CopyFile("c:\\veskexe\\data\\a.dat", "c:\\veskexe\\data\\b.dat"));
  EXPECT_TRUE(files::ReplaceAtomic("c:\\veskexe\\data\\c.dat", "old"));
  EXPECT_TRUE(files::CopyFile("c:\\veskexe\\data\\a.dat", "c:\\veskexe\\data\\c.dat"));  // overwrites
  std::string bytes;
  ASSERT_TRUE(files::ReadAll("c:\\veskexe\\data\\c.dat", bytes));
  EXPECT_EQ(bytes, "12345");
  EXPECT_FALSE(files::RenameFile("c:\\veskexe\\data\\a.dat", "c:\\veskexe\\data\\b.dat"));  // exists
  EXPECT_TRUE(files::RenameFile("c:\\veskexe\\data\\a.dat", "c:\\veskexe\\data\\d.dat"));
  EXPECT_FALSE(files::RenameFile("c:\\veskexe\\data\\a.dat", "c:\\veskexe\\data\\e.dat"));  // gone
  EXPECT_EQ(files::ListDir("c:\\veskexe\\data"), (std::vector<std::string>{"b.dat", "c.dat", "d.dat"}));
  EXPECT_TRUE(files::DeleteFile("c:\\veskexe\\data\\b.dat"));
  EXPECT_FALSE(files::DeleteFile("c:\\veskexe\\data\\b.dat"));
  EXPECT_FALSE(files::RmDir("c:\\veskexe\\data"));  // not empty
  EXPECT_TRUE(files::RmDir("c:\\veskexe\\data\\sub"));
  EXPECT_TRUE(files::AppendBytes("c:\\veskexe\\data\\log.txt", "a"));
  EXPECT_TRUE(files::AppendBytes("c:\\veskexe\\data\\log.txt", "b"));
  ASSERT_TRUE(files::ReadAll("c:\\veskexe\\data\\log.txt", bytes));
  EXPECT_EQ(bytes, "ab");
}

TEST(FilesRoot, DefaultsToEnvironment) {
  files::SetRoot({});
  setenv("DYELAB_ROOT", "/tmp/some-root", 1);
  EXPECT_EQ(files::Root(), fs::path("/tmp/some-root"));
  unsetenv("DYELAB_ROOT");
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(files::Root(), fs::path("/home/u/.local/share/dyelab"));
}

TEST_F(FilesTest, ConfigValuesFallBackWhenMissingOrEmpty) {
  EXPECT_EQ(files::ConfigValue("hollck.txt", "Station1", "STATION1"), "STATION1");  // no file
  fs::create_directories(root_ / "config");
  std::ofstream(root_ / "config" / "hollck.txt", std::ios::binary)
      << "# installation settings\r\nStation1\t  LAB-PC \r\nStation2\t\r\nstore-clear-word\tzz\n";
  struct Case { const char* name; const char* fallback; const char* want; } cases[] = {
      {"Station1", "STATION1", "LAB-PC"},            // trimmed, CR LF line end
      {"Station2", "STATION2", "STATION2"},          // empty value
      {"Station3", "STATION3", "STATION3"},          // missing name
      {"store-clear-word", "zorzor", "zz"},          // last line without CR
      {"# installation settings", "none", "none"},   // a comment is no setting
  };
  for (const auto& c : cases)
    EXPECT_EQ(files::ConfigValue("hollck.txt", c.name, c.fallback), c.want) << c.name;
}

TEST_F(FilesTest, ConfigLineIsTheTrimmedFirstLine) {
  EXPECT_EQ(files::ConfigLine("console-password.txt", "dflt"), "dflt");  // no file
  fs::create_directories(root_ / "config");
  struct Case { const char* content; const char* want; } cases[] = {
      {"  secret \r\nsecond\r\n", "secret"},
      {"only", "only"},
      {"\r\nlater", "dflt"},   // an empty first line counts as missing
      {"", "dflt"},
  };
  for (const auto& c : cases) {
    std::ofstream(root_ / "config" / "console-password.txt", std::ios::binary | std::ios::trunc) << c.content;
    EXPECT_EQ(files::ConfigLine("console-password.txt", "dflt"), c.want) << c.content;
  }
}

// Links inside the data root that lead out of it: every writer refuses them, reads are
// unaffected, and a folder the share table names stays writable.
TEST_F(FilesTest, WritersRefusePathsLeadingOutOfTheDataRoot) {
  char tmpl[] = "/tmp/dyelab-outside-XXXXXX";
  const fs::path outside = mkdtemp(tmpl);
  Spit(outside / "victim.dat", "keep");
  fs::create_directories(root_ / "c/veskexe");
  fs::create_symlink(outside, root_ / "c/veskexe/out");
  fs::create_symlink(outside / "victim.dat", root_ / "c/veskexe/victim.dat");
  auto r = Rec('x', 4);
  struct Case {
    const char* what;
    bool ok;
  } cases[] = {
      {"record write", RecordFile("c:\\veskexe\\out\\q.dat", 4).Write(1, r.data())},
      {"record write through a linked file", RecordFile("c:\\veskexe\\victim.dat", 4).Write(1, r.data())},
      {"append", RecordFile("c:\\veskexe\\out\\q.dat", 4).Append(r.data()) > 0},
      {"extend", RecordFile("c:\\veskexe\\victim.dat", 4).ExtendTo(5, r.data())},
      {"hold", RecordFile("c:\\veskexe\\out\\q.dat", 4).Hold().held()},
      {"handle for writing", RecordFile("c:\\veskexe\\out\\q.dat", 4).Use(false, true).ok()},
      {"random-access open", RecordFile("c:\\veskexe\\out\\q.dat", 4).Open()},
      {"replace", files::ReplaceAtomic("c:\\veskexe\\out\\victim.dat", "gone")},
      {"append bytes", files::AppendBytes("c:\\veskexe\\victim.dat", "more")},
      {"copy onto", files::CopyFile("c:\\veskexe\\nothing", "c:\\veskexe\\out\\copy.dat") ||
                        (files::ReplaceAtomic("c:\\veskexe\\src.dat", "src") &&
                         files::CopyFile("c:\\veskexe\\src.dat", "c:\\veskexe\\out\\copy.dat"))},
      {"rename into", files::RenameFile("c:\\veskexe\\src.dat", "c:\\veskexe\\out\\moved.dat")},
      {"delete", files::DeleteFile("c:\\veskexe\\out\\victim.dat")},
      {"record delete", RecordFile("c:\\veskexe\\out\\victim.dat", 4).Delete()},
      {"folder", files::MkDir("c:\\veskexe\\out\\sub")},
  };
  for (const auto& c : cases) EXPECT_FALSE(c.ok) << c.what;
  EXPECT_EQ(Slurp(outside / "victim.dat"), "keep");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(outside)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"victim.dat"});
  std::string bytes;
  EXPECT_TRUE(files::ReadAll("c:\\veskexe\\victim.dat", bytes));  // reading is no harm
  EXPECT_EQ(bytes, "keep");
  // A share the table maps to a folder outside the root is a configured place to write.
  Spit(root_ / "config" / "shares.txt", "\\\\ST1\\C\t" + outside.string() + "\n");
  EXPECT_TRUE(RecordFile("\\\\ST1\\C\\q.dat", 4).Write(1, r.data()));
  EXPECT_TRUE(RecordFile("c:\\veskexe\\out\\q.dat", 4).Write(2, r.data()));  // same folder, through the link
  EXPECT_EQ(Slurp(outside / "q.dat"), "xxxxxxxx");
  fs::remove_all(outside);
}

// An append that opened the queue just before another program renamed a new queue over it
// writes into the new queue, not into the unlinked old file.
TEST_F(FilesTest, AppendAfterAReplaceWritesTheFileThePathNames) {
  RecordFile q("c:\\roroza\\AD000.DAT", 4);
  ASSERT_TRUE(q.Write(1, reinterpret_cast<const uint8_t*>("old1")));
  const fs::path fresh = q.path().parent_path() / "fresh";
  Spit(fresh, "new1new2");
  int toParent[2];
  ASSERT_EQ(pipe(toParent), 0);
  pid_t pid = fork();
  if (pid == 0) {
    // The other program holds the queue, renames its new queue over it and lets go.
    auto lock = q.Hold();
    char c = lock.held() ? 'y' : 'n';
    (void)!write(toParent[1], &c, 1);
    usleep(3000);
    bool ok = ::rename(fresh.c_str(), q.path().c_str()) == 0;
    _exit(ok ? 0 : 1);
  }
  char c = 0;
  ASSERT_EQ(read(toParent[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  // Refused when the other program held on too long on a busy machine: tried again, as the
  // hub does.
  long n = -1;
  for (int i = 0; i < 500 && n < 0; ++i)
    if ((n = q.Append(reinterpret_cast<const uint8_t*>("job3"))) < 0) usleep(1000);
  EXPECT_EQ(n, 3);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Slurp(q.path()), "new1new2job3");
  close(toParent[0]);
  close(toParent[1]);
}

// Two programs appending at once: each append counts under the lock, so no record is blank
// and none is written over.
TEST_F(FilesTest, ConcurrentAppendsNeverShareARecord) {
  RecordFile q("c:\\roroza\\AD000.DAT", 8);
  constexpr int kEach = 300;
  pid_t pids[2];
  for (int w = 0; w < 2; ++w) {
    pids[w] = fork();
    if (pids[w] == 0) {
      int refused = 0;
      for (int i = 0; i < kEach; ++i) {
        char rec[9];
        std::snprintf(rec, sizeof rec, "%c%06d\n", 'A' + w, i);
        while (q.Append(reinterpret_cast<const uint8_t*>(rec)) < 0) ++refused;
      }
      _exit(0);
    }
  }
  for (pid_t p : pids) waitpid(p, nullptr, 0);
  std::string all = Slurp(q.path());
  ASSERT_EQ(all.size(), 2u * kEach * 8);
  int next[2] = {0, 0};
  for (size_t off = 0; off < all.size(); off += 8) {
    int w = all[off] - 'A';
    ASSERT_TRUE(w == 0 || w == 1) << off;
    EXPECT_EQ(std::atoi(all.substr(off + 1, 6).c_str()), next[w]++);
  }
  EXPECT_EQ(next[0], kEach);
  EXPECT_EQ(next[1], kEach);
}

// Scratch copies of a replace left by a killed program go with the next replace of that
// file; those of a running program, and those of other files, stay.
TEST_F(FilesTest, ReplaceRemovesScratchCopiesOfKilledPrograms) {
  const char* w = "c:\\veskexe\\dat\\set.dat";
  ASSERT_TRUE(files::ReplaceAtomic(w, "v1"));
  const fs::path dir = files::Map(w).parent_path();
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const std::string stale = ".set.dat.~" + std::to_string(dead) + "-0";
  const std::string running = ".set.dat.~1-0";     // process 1 runs
  const std::string other = ".other.dat.~" + std::to_string(dead) + "-0";
  for (const auto& n : {stale, running, other}) Spit(dir / n, "scratch");
  ASSERT_TRUE(files::ReplaceAtomic(w, "v2"));
  EXPECT_FALSE(fs::exists(dir / stale));
  EXPECT_TRUE(fs::exists(dir / running));
  EXPECT_TRUE(fs::exists(dir / other));
  EXPECT_EQ(Slurp(dir / "set.dat"), "v2");
}

namespace {
// Long enough for the folders a test just made to be trusted by a remembered walk.
void Settled() { usleep(30000); }
}  // namespace

// A remembered mapping never leads a write out of the data root: a folder the mapping went
// through, replaced by a link to a folder outside (moved there with its files, or made anew),
// makes the next write refuse, with or without a loop keeping the file open.
TEST_F(FilesTest, FolderReplacedByALinkAfterARememberedMappingRefusesTheWrite) {
  auto r = Rec('n', 8);
  for (bool keep : {false, true}) {
    for (bool moved : {true, false}) {
      SCOPED_TRACE(std::string(keep ? "kept open, " : "") + (moved ? "folder moved out" : "folder made outside"));
      char tmpl[] = "/tmp/dyelab-outside-XXXXXX";
      const fs::path outside = mkdtemp(tmpl);
      const char* win = "c:\\veskexe\\dat\\store.dat";
      RecordFile f(win, 8);
      ASSERT_TRUE(f.Write(1, Rec('a', 8).data()));
      const fs::path dat = root_ / "c/veskexe/dat";
      Settled();
      std::optional<files::KeepOpen> loop;
      if (keep) loop.emplace();
      // The walk is remembered now (and the file kept open in the loop).
      ASSERT_TRUE(f.Write(2, Rec('b', 8).data()));
      ASSERT_TRUE(f.Write(2, Rec('b', 8).data()));
      if (moved) {
        fs::rename(dat, outside / "dat");
      } else {
        fs::remove_all(dat);
        Spit(outside / "dat/store.dat", "ssssssssssssssss");
      }
      fs::create_symlink(outside / "dat", dat);
      EXPECT_FALSE(f.Write(1, r.data()));
      EXPECT_FALSE(f.Write(3, r.data()));
      EXPECT_FALSE(RecordFile(win, 8).Write(1, r.data()));
      EXPECT_FALSE(files::ReplaceAtomic(win, "replaced"));
      EXPECT_EQ(Slurp(outside / "dat/store.dat"), moved ? "aaaaaaaabbbbbbbb" : "ssssssssssssssss");
      loop.reset();
      fs::remove(dat);
      fs::remove_all(outside);
    }
  }
}

// Folders just made are watched at once: a mapping through them is remembered without
// waiting for their times to settle, and any folder of it (the file's, one above, the drive
// folder) replaced by a link to a folder outside at once afterwards makes the next write
// refuse, with or without a loop keeping the file open.
TEST_F(FilesTest, WatchedFolderReplacedByALinkAtOnceRefusesTheWrite) {
  auto r = Rec('n', 8);
  for (const char* folder : {"c/veskexe/dat", "c/veskexe", "c"}) {
    for (bool keep : {false, true}) {
      SCOPED_TRACE(std::string(folder) + (keep ? ", kept open" : ""));
      char tmpl[] = "/tmp/dyelab-outside-XXXXXX";
      const fs::path outside = mkdtemp(tmpl);
      const char* win = "c:\\veskexe\\dat\\store.dat";
      std::optional<files::KeepOpen> loop;
      if (keep) loop.emplace();
      RecordFile f(win, 8);
      ASSERT_TRUE(f.Write(1, Rec('a', 8).data()));
      ASSERT_TRUE(f.Write(2, Rec('b', 8).data()));
      ASSERT_TRUE(f.Write(2, Rec('b', 8).data()));
      const fs::path moved = root_ / folder;
      fs::rename(moved, outside / "moved");
      fs::create_symlink(outside / "moved", moved);
      EXPECT_FALSE(f.Write(1, r.data()));
      EXPECT_FALSE(f.Write(3, r.data()));
      EXPECT_FALSE(RecordFile(win, 8).Write(1, r.data()));
      const fs::path store = outside / "moved" / fs::path(root_ / "c/veskexe/dat/store.dat").lexically_relative(moved);
      EXPECT_EQ(Slurp(store), "aaaaaaaabbbbbbbb");
      loop.reset();
      fs::remove(moved);
      fs::rename(outside / "moved", moved);
      fs::remove_all(outside);
      fs::remove_all(root_ / "c");
    }
  }
}

// A call opens its file on the mapping it remembers and checks it under the lock: a file
// renamed meanwhile to other letter case (or replaced) is found under its new name by every
// kind of call, never made again under the old one.
TEST_F(FilesTest, CallsFollowAFileRenamedSinceTheirLastMapping) {
  const fs::path dat = root_ / "c/veskexe/dat";
  struct Case {
    const char* what;
    std::function<bool(RecordFile&)> call;
    const char* after;  // JOB.dat afterwards
  } cases[] = {
      {"write", [](RecordFile& f) { return f.Write(2, Rec('w', 4).data()); }, "aaaawwww"},
      {"read", [](RecordFile& f) { std::vector<uint8_t> b(4); return f.Read(1, b.data()) && b[0] == 'a'; }, "aaaa"},
      {"count", [](RecordFile& f) { return f.Count() == 1; }, "aaaa"},
      {"append", [](RecordFile& f) { return f.Append(Rec('p', 4).data()) == 2; }, "aaaapppp"},
      {"handle", [](RecordFile& f) { auto h = f.Use(false, true); return h.ok() && h.Write(2, Rec('h', 4).data()); },
       "aaaahhhh"},
      {"open", [](RecordFile& f) { auto h = f.Use(true, true); return h.ok() && h.Count() == 1; }, "aaaa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dat);
    RecordFile f("c:\\veskexe\\dat\\job.DAT", 4);
    ASSERT_TRUE(f.Write(1, Rec('a', 4).data()));
    ASSERT_EQ(f.Count(), 1);  // the mapping is remembered now
    fs::rename(dat / "job.DAT", dat / "JOB.dat");
    EXPECT_TRUE(c.call(f));
    EXPECT_FALSE(fs::exists(dat / "job.DAT"));
    EXPECT_EQ(Slurp(dat / "JOB.dat"), c.after);
  }
}

// The data root's own path is watched too: the folder above the root moved away and its
// path made a link to another folder, the next write never goes into the folder moved away
// (it goes to the file the path names now, or is refused), with or without a loop keeping
// the file open.
TEST_F(FilesTest, DataRootPathReplacedByALinkLeadsTheWriteToTheNewRoot) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept open" : "");
    const fs::path above = root_ / "above", moved = root_ / "moved", other = root_ / "other";
    fs::create_directories(above / "root/c/veskexe/dat");
    fs::create_directories(other / "root/c/veskexe/dat");
    files::SetRoot(above / "root");
    {
      std::optional<files::KeepOpen> loop;
      if (keep) loop.emplace();
      RecordFile f("c:\\veskexe\\dat\\store.dat", 4);
      ASSERT_TRUE(f.Write(1, Rec('a', 4).data()));
      ASSERT_TRUE(f.Write(2, Rec('b', 4).data()));
      ASSERT_TRUE(f.Write(2, Rec('b', 4).data()));
      fs::rename(above, moved);
      fs::create_symlink(other, above);
      const bool written = f.Write(1, Rec('n', 4).data());
      EXPECT_EQ(Slurp(moved / "root/c/veskexe/dat/store.dat"), "aaaabbbb");
      EXPECT_EQ(Slurp(other / "root/c/veskexe/dat/store.dat"), written ? "nnnn" : "");
    }
    files::SetRoot(root_);
    for (const fs::path& p : {above, moved, other}) fs::remove_all(p);
  }
}

// A child process watches its own folders: what it maps and writes leaves the parent's
// events alone, so the parent still sees a folder replaced by a link before the fork.
TEST_F(FilesTest, ChildProcessLeavesTheParentsFolderEventsAlone) {
  char tmpl[] = "/tmp/dyelab-outside-XXXXXX";
  const fs::path outside = mkdtemp(tmpl);
  const char* win = "c:\\veskexe\\dat\\store.dat";
  RecordFile f(win, 8);
  ASSERT_TRUE(f.Write(1, Rec('a', 8).data()));
  ASSERT_TRUE(f.Write(1, Rec('a', 8).data()));
  ASSERT_TRUE(RecordFile("c:\\veskexe\\other.dat", 8).Write(1, Rec('o', 8).data()));
  const fs::path dat = root_ / "c/veskexe/dat";
  fs::rename(dat, outside / "dat");
  fs::create_symlink(outside / "dat", dat);
  pid_t pid = fork();
  if (pid == 0) {
    // The child's own mappings (one of them the parent's file), each made and checked twice.
    int bad = 0;
    for (int i = 0; i < 2; ++i) {
      bad += !RecordFile("c:\\veskexe\\other.dat", 8).Write(2, Rec('c', 8).data());
      bad += RecordFile(win, 8).Write(2, Rec('c', 8).data());
    }
    _exit(bad);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(f.Write(3, Rec('p', 8).data()));
  EXPECT_EQ(Slurp(outside / "dat/store.dat"), "aaaaaaaa");
  EXPECT_EQ(Slurp(root_ / "c/veskexe/other.dat"), "oooooooocccccccc");
  fs::remove(dat);
  fs::remove_all(outside);
}

// A remembered mapping follows changes of its folders: a file made meanwhile under other
// letter case, renamed to another spelling, a second spelling, a share added to the table, a
// file renamed over the one a loop keeps open.
void FilesTest::MappingsFollowChangesOfTheirFolders(const fs::path& root_) {
  fs::create_directories(root_ / "c/veskexe/dat");
  Settled();
  const char* win = "c:\\VESKEXE\\DAT\\job.DAT";
  EXPECT_EQ(files::Map(win), root_ / "c/veskexe/dat/job.DAT");
  EXPECT_EQ(files::Map(win), root_ / "c/veskexe/dat/job.DAT");
  Spit(root_ / "c/veskexe/dat/JOB.dat", "x");
  EXPECT_EQ(files::Map(win), root_ / "c/veskexe/dat/JOB.dat");
  Settled();
  EXPECT_EQ(files::Map(win), root_ / "c/veskexe/dat/JOB.dat");
  // Renamed to another spelling after its folder was listed: the next call lists it again.
  fs::rename(root_ / "c/veskexe/dat/JOB.dat", root_ / "c/veskexe/dat/Job.Dat");
  EXPECT_EQ(files::Map(win), root_ / "c/veskexe/dat/Job.Dat");
  Spit(root_ / "c/veskexe/dat/JOB.DAT", "y");  // a second spelling: the least name is taken
  EXPECT_EQ(files::Map(win), root_ / "c/veskexe/dat/JOB.DAT");
  fs::remove(root_ / "c/veskexe/dat/JOB.DAT");
  fs::remove(root_ / "c/veskexe/dat/Job.Dat");
  EXPECT_EQ(files::Map(win), root_ / "c/veskexe/dat/job.DAT");

  fs::create_directories(root_ / "st2");
  Settled();
  EXPECT_EQ(files::Map("\\\\ST2\\D\\a.dat"), root_ / "shares/ST2/D/a.dat");
  EXPECT_EQ(files::Map("\\\\ST2\\D\\a.dat"), root_ / "shares/ST2/D/a.dat");
  Spit(root_ / "config" / "shares.txt", "\\\\ST2\\D\tst2\n");
  EXPECT_EQ(files::Map("\\\\ST2\\D\\a.dat"), root_ / "st2/a.dat");

  RecordFile q("c:\\veskexe\\dat\\queue.dat", 4);
  ASSERT_TRUE(q.Write(1, reinterpret_cast<const uint8_t*>("old1")));
  Settled();
  files::KeepOpen loop;
  ASSERT_TRUE(q.Write(2, reinterpret_cast<const uint8_t*>("old2")));
  ASSERT_TRUE(q.Write(2, reinterpret_cast<const uint8_t*>("old2")));
  Spit(root_ / "c/veskexe/dat/fresh", "new1");
  fs::rename(root_ / "c/veskexe/dat/fresh", root_ / "c/veskexe/dat/queue.dat");
  ASSERT_TRUE(q.Write(2, reinterpret_cast<const uint8_t*>("new2")));
  EXPECT_EQ(q.Count(), 2);
  EXPECT_EQ(Slurp(root_ / "c/veskexe/dat/queue.dat"), "new1new2");
}

TEST_F(FilesTest, RememberedMappingsFollowChangesOfTheirFolders) { MappingsFollowChangesOfTheirFolders(root_); }

// While the folders are not watched yet (a program's first moments), mappings follow the same
// changes by the folders' times; once watches may be placed, a walk made before is walked again
// and follows the changes after.
TEST_F(FilesTest, MappingsFollowChangesWhileWatchesAreDeferred) {
  files::DeferWatches(60000);
  MappingsFollowChangesOfTheirFolders(root_);
  files::DeferWatches(0);
  RecordFile q("c:\\veskexe\\dat\\queue.dat", 4);
  EXPECT_EQ(q.Count(), 2);
  Spit(root_ / "c/veskexe/dat/fresh", "abcd");
  fs::rename(root_ / "c/veskexe/dat/fresh", root_ / "c/veskexe/dat/queue.dat");
  EXPECT_EQ(q.Count(), 1);
  uint8_t b[4];
  ASSERT_TRUE(q.Read(1, b));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 4), "abcd");
  EXPECT_EQ(files::Map("c:\\VESKEXE\\DAT\\QUEUE.DAT"), root_ / "c/veskexe/dat/queue.dat");
}

// A mapping remembered while names come and go in its last folder (as a rebuild deletes and
// makes the files of one folder) follows each change: a spelling made after the folder changed
// is found, the exact spelling wins over another, and a last folder moved away and made anew
// is not the one looked in. Each step is mapped twice: once after the change, once as
// remembered; the file a step names is the one read.
TEST_F(FilesTest, RememberedMappingFollowsNamesChangingInItsLastFolder) {
  const fs::path idx = root_ / "c/veskexe/idx";
  fs::create_directories(idx);
  Settled();
  const char* win = "c:\\VESKEXE\\IDX\\qca.80";
  struct Step {
    std::function<void()> change;
    fs::path expected;
    const char* bytes;  // of the file mapped; null: none there
  };
  const std::vector<Step> steps = {
      {[] {}, idx / "qca.80", nullptr},
      {[&] { Spit(idx / "other.4", "o"); }, idx / "qca.80", nullptr},
      {[&] { Spit(idx / "QCA.80", "A"); }, idx / "QCA.80", "A"},
      {[&] { fs::remove(idx / "QCA.80"); Spit(idx / "Qca.80", "B"); }, idx / "Qca.80", "B"},
      {[&] { Spit(idx / "qca.80", "C"); }, idx / "qca.80", "C"},
      {[&] { fs::remove(idx / "qca.80"); }, idx / "Qca.80", "B"},
      {[&] { Spit(idx / "x", "x"); fs::rename(idx / "x", idx / "Qca.80"); }, idx / "Qca.80", "x"},
      {[&] {
         fs::rename(idx, root_ / "c/veskexe/idx.old");
         fs::create_directories(root_ / "c/veskexe/Idx");
         Spit(root_ / "c/veskexe/Idx/QCA.80", "D");
       },
       root_ / "c/veskexe/Idx/QCA.80", "D"},
      {[&] { Spit(root_ / "c/veskexe/Idx/qca.80", "E"); }, root_ / "c/veskexe/Idx/qca.80", "E"},
  };
  for (size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE(k);
    steps[k].change();
    for (int again = 0; again < 2; ++again) {
      EXPECT_EQ(files::Map(win), steps[k].expected) << again;
      RecordFile f(win, 1);
      uint8_t b = 0;
      if (steps[k].bytes) {
        EXPECT_TRUE(f.Read(1, &b)) << again;
        EXPECT_EQ(b, static_cast<uint8_t>(steps[k].bytes[0])) << again;
      } else {
        EXPECT_EQ(f.Count(), 0) << again;
      }
    }
  }
}

// In a loop that keeps its file open, each call locks the file only for itself: between the
// calls another program reads every record written so far, appends, and holds the file (the
// loop's calls then fail at once); records across a page still go through the journal, which
// the loop keeps empty between them and removes at its end.
TEST_F(FilesTest, LoopKeepingAFileOpenLocksEachCallAlone) {
  constexpr size_t kLen = 872;  // records across pages
  RecordFile f("c:\\veskexe\\dat\\AD001.DAT", kLen);
  ASSERT_TRUE(f.Write(1, Rec('0', kLen).data()));
  ASSERT_TRUE(f.ExtendTo(20, Rec('0', kLen).data()));
  Settled();
  const fs::path local = f.path();
  const fs::path journal = local.parent_path() / ("." + local.filename().string() + ".~rw");
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  pid_t pid = fork();
  if (pid == 0) {
    // The other program: at each word from the loop, checks what it sees.
    RecordFile g("c:\\veskexe\\dat\\AD001.DAT", kLen);
    char c;
    int bad = 0;
    for (int k = 1; read(toChild[0], &c, 1) == 1 && c != 'q'; ++k) {
      std::vector<uint8_t> buf(kLen);
      if (c == 'r') {
        for (int n = 1; n <= k; ++n) bad += !g.Read(n, buf.data()) || buf[0] != static_cast<uint8_t>('A' + n % 26);
      } else if (c == 'h') {
        auto lock = g.Hold();
        bad += !lock.held();
        char y = 'y';
        (void)!write(toParent[1], &y, 1);
        (void)!read(toChild[0], &c, 1);  // held until the loop has tried
        continue;
      }
      char y = bad ? 'n' : 'y';
      (void)!write(toParent[1], &y, 1);
    }
    _exit(bad ? 1 : 0);
  }
  auto ask = [&](char what) {
    char c = 0;
    EXPECT_EQ(write(toChild[1], &what, 1), 1);
    EXPECT_EQ(read(toParent[0], &c, 1), 1);
    return c;
  };
  {
    files::KeepOpen loop;
    for (int n = 1; n <= 20; ++n) {
      ASSERT_TRUE(f.Write(n, Rec(static_cast<char>('A' + n % 26), kLen).data())) << n;
      EXPECT_EQ(ask('r'), 'y') << n;
      struct stat js;
      EXPECT_TRUE(::stat(journal.c_str(), &js) != 0 || js.st_size == 0) << n;
    }
    EXPECT_EQ(ask('h'), 'y');
    EXPECT_FALSE(f.Write(3, Rec('!', kLen).data()));
    EXPECT_EQ(f.Count(), -1);
    char go = 'g';
    ASSERT_EQ(write(toChild[1], &go, 1), 1);
    usleep(10000);
    EXPECT_TRUE(f.Write(3, Rec('D', kLen).data()));
    EXPECT_EQ(f.Append(Rec('Z', kLen).data()), 21);
    EXPECT_EQ(f.Count(), 21);
  }
  char q = 'q';
  ASSERT_EQ(write(toChild[1], &q, 1), 1);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(fs::exists(journal));
  const std::string all = Slurp(local);
  ASSERT_EQ(all.size(), 21 * kLen);
  for (int n = 1; n <= 21; ++n) {
    const char want = n == 3 ? 'D' : n == 21 ? 'Z' : static_cast<char>('A' + n % 26);
    EXPECT_EQ(all.substr((n - 1) * kLen, kLen), std::string(kLen, want)) << n;
  }
  for (int p : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(p);
}

// A record read tells whether the file held it whole, and a short range ends at the file's
// end, on a handle of its own (which knows the size) and on one made on a loop's kept
// descriptor (which reads without it).
TEST_F(FilesTest, HandleReadsTellWholeRecordsWithOrWithoutTheSize) {
  RecordFile f("c:\\veskexe\\dat\\cut.dat", 6);
  Spit(f.path(), "abcdefghijklmn");  // two whole records, then two bytes
  files::TrustFoldersAtOnce(true);
  for (bool kept : {false, true}) {
    SCOPED_TRACE(kept);
    std::optional<files::KeepOpen> keep;
    if (kept) {
      keep.emplace();
      ASSERT_EQ(f.Count(), 2);  // the loop keeps the file open from its first call
    }
    files::RecordHandle h = f.Use();
    ASSERT_TRUE(h.ok());
    struct Case {
      long n;
      bool whole;
      const char* bytes;
    };
    for (const Case& c : {Case{1, true, "abcdef"}, Case{2, true, "ghijkl"}, Case{3, false, "mn    "},
                          Case{4, false, "      "}}) {
      uint8_t buf[6];
      bool whole = !c.whole;
      ASSERT_TRUE(h.ReadOrBlank(c.n, buf, nullptr, &whole)) << c.n;
      EXPECT_EQ(whole, c.whole) << c.n;
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 6), c.bytes) << c.n;
    }
    std::string range;
    ASSERT_TRUE(h.ReadRange(2, 5, range));
    EXPECT_EQ(range, "ghijkl");
    ASSERT_TRUE(h.ReadRange(3, 1, range));
    EXPECT_EQ(range, "");
    ASSERT_TRUE(h.ReadRange(9, 1, range));
    EXPECT_EQ(range, "");
  }
  files::TrustFoldersAtOnce(false);
}

// A whole file's records read into a large buffer are the records a string gets, also when
// the buffer is large enough to take large pages; appends stop at the capacity.
TEST_F(FilesTest, LargeBufferHoldsTheRecordsOfAWholeFile) {
  for (long records : {3L, 40000L}) {
    SCOPED_TRACE(records);
    RecordFile f("c:\\veskexe\\dat\\big.dat", 250);
    std::string bytes;
    for (long n = 0; n < records; ++n) bytes += std::string(250, static_cast<char>('a' + n % 26));
    bytes += "cut";  // a record cut short is no record
    ASSERT_TRUE(files::ReplaceAtomic("c:\\veskexe\\dat\\big.dat", bytes));
    files::RecordHandle h = f.Use();
    std::string s;
    files::LargeBuffer b;
    ASSERT_TRUE(h.ReadRange(2, records, s));
    ASSERT_TRUE(h.ReadRange(2, records, b));
    EXPECT_EQ(b.size(), static_cast<size_t>(records - 1) * 250);
    EXPECT_EQ(b.view(), s);
    files::LargeBuffer c(b.size() + 1);
    EXPECT_TRUE(c.append(b.view()));
    EXPECT_TRUE(c.append("x"));
    EXPECT_FALSE(c.append("y"));
    EXPECT_EQ(c.view().substr(b.size()), "x");
  }
}

// A loop that gathers its writes leaves the file as the same calls one by one leave it: in
// place and across pages, past the end, a record written twice, a gap (made the usual way,
// after what was gathered), a read of the thread between (it sees the writes gathered);
// another program sees the file as it was before them until the flush.
TEST_F(FilesTest, GatheredWritesLeaveTheFileAsTheCallsOneByOne) {
  constexpr size_t kLen = 872;  // records across pages
  struct Step {
    long n;
    char c;
  };
  const Step steps[] = {{3, 'a'}, {4, 'b'}, {5, 'c'}, {11, 'd'}, {12, 'e'}, {4, 'f'}, {1, 'g'},
                        {20, 'h'}, {21, 'i'}, {6, 'j'}, {7, 'k'}, {13, 'l'}};
  const std::vector<uint8_t> blank = Rec('_', kLen);
  RecordFile gathered("c:\\veskexe\\dat\\G1.DAT", kLen), plain("c:\\veskexe\\dat\\G2.DAT", kLen);
  for (RecordFile* f : {&gathered, &plain}) ASSERT_TRUE(f->ExtendTo(10, Rec('0', kLen).data()));
  Settled();
  const std::string before = Slurp(gathered.path());
  for (const Step& s : steps) ASSERT_TRUE(plain.Write(s.n, Rec(s.c, kLen).data(), blank.data()));
  {
    files::KeepOpen loop(files::KeepOpen::kGather);
    ASSERT_TRUE(gathered.Write(1, Rec('0', kLen).data()));  // the first call keeps the file open
    for (size_t i = 0; i < 5; ++i) ASSERT_TRUE(gathered.Write(steps[i].n, Rec(steps[i].c, kLen).data(), blank.data()));
    EXPECT_TRUE(Slurp(gathered.path()) == before);  // held: the file is as it was
    std::vector<uint8_t> buf(kLen);
    ASSERT_TRUE(gathered.Read(12, buf.data()));
    EXPECT_EQ(buf, Rec('e', kLen));
    for (size_t i = 5; i < std::size(steps); ++i)
      ASSERT_TRUE(gathered.Write(steps[i].n, Rec(steps[i].c, kLen).data(), blank.data()));
    EXPECT_EQ(loop.Flush(), 0);
  }
  EXPECT_TRUE(Slurp(gathered.path()) == Slurp(plain.path()));
  EXPECT_EQ(Slurp(gathered.path()).size(), 21 * kLen);
  EXPECT_FALSE(fs::exists(gathered.path().parent_path() / ".G1.DAT.~rw"));
}

// A bulk pass in a batch that first extends a file and then rewrites records already in it (a
// store cleared and then filled in places): its rewrites in place share one journal, as they
// do when no write of the pass reaches past the end, instead of a journal and its syncs each.
// The file ends as the same calls one by one leave it, with no journal beside it.
TEST_F(FilesTest, AGatheredPassThatExtendsTheFileJournalsItsRewritesOnce) {
  constexpr size_t kLen = 872;  // every record across a sector
  RecordFile gathered("c:\\veskexe\\dat\\G5.DAT", kLen), plain("c:\\veskexe\\dat\\G6.DAT", kLen);
  for (RecordFile* f : {&gathered, &plain}) ASSERT_TRUE(f->Write(1, Rec('0', kLen).data()));
  Settled();
  // Records 2..200 made, then 41 of them rewritten.
  auto pass = [&](RecordFile& f) {
    for (long n = 2; n <= 200; ++n)
      if (!f.Write(n, Rec('a', kLen).data())) return false;
    for (long n = 20; n <= 180; n += 4)
      if (!f.Write(n, Rec(static_cast<char>('b' + n % 7), kLen).data())) return false;
    return true;
  };
  ASSERT_TRUE(pass(plain));
  SyncCount syncs;
  {
    files::SyncBatch batch;
    files::KeepOpen loop(files::KeepOpen::kGather);
    EXPECT_TRUE(gathered.Write(1, Rec('0', kLen).data()));  // the first call keeps the file open
    EXPECT_TRUE(pass(gathered));
    EXPECT_EQ(loop.Flush(), 0);
    EXPECT_TRUE(batch.Finish());
  }
  syncs.Stop();
  EXPECT_TRUE(Slurp(gathered.path()) == Slurp(plain.path()));
  EXPECT_FALSE(fs::exists(gathered.path().parent_path() / ".G5.DAT.~rw"));
  // The journal and the file before the rewrite, the rewrite, and the batch's end: a handful,
  // not three for each of the 41 records.
  EXPECT_LE(syncs(), 8) << syncs() << " syncs";
}

// A batch of records written at once (through a mapping of the file, in either kind of batch)
// leaves the file as the same writes one by one: a record named again gets its last bytes,
// the records across a page are whole, and no journal is left. The batch covers a small file,
// the first part of a file of several 2 MiB stretches (the records after it untouched) and
// the end of one whose length is no whole number of pages.
TEST_F(FilesTest, BatchOfRecordsLeavesTheFileAsTheWritesOneByOne) {
  constexpr size_t kLen = 872;
  using Batch = files::RecordHandle::Batch;
  struct Case {
    long records, first, span;  // the file's records; the batch's lie in [first, first + span)
  };
  for (const Case c : {Case{400, 1, 400}, Case{5000, 1, 2600}, Case{5000, 2500, 2501}}) {
    for (Batch batch : {Batch::kAllOrNone, Batch::kEachRecordWhole}) {
      SCOPED_TRACE(std::to_string(c.records) + " " + std::to_string(c.first) + " " + std::to_string(static_cast<int>(batch)));
      RecordFile many("c:\\veskexe\\dat\\M1.DAT", kLen), plain("c:\\veskexe\\dat\\M2.DAT", kLen);
      for (RecordFile* f : {&many, &plain}) ASSERT_TRUE(f->ExtendTo(c.records, Rec('0', kLen).data()));
      // 300 records spread over the stretch, every tenth naming again one named before.
      std::vector<long> numbers;
      std::string bytes;
      for (long i = 0; i < 300; ++i) {
        const long n = i % 10 == 9 ? numbers[static_cast<size_t>(i / 2)] : (i * 37) % c.span + c.first;
        numbers.push_back(n);
        const std::vector<uint8_t> r = Rec(static_cast<char>('a' + i % 26), kLen);
        bytes.append(r.begin(), r.end());
        ASSERT_TRUE(plain.Write(n, r.data()));
      }
      {
        files::RecordHandle h = many.Use(false, true, true);
        ASSERT_TRUE(h.WriteMany(numbers, bytes, nullptr, batch));
      }
      EXPECT_TRUE(Slurp(many.path()) == Slurp(plain.path()));
      EXPECT_FALSE(fs::exists(many.path().parent_path() / ".M1.DAT.~rw"));
      ASSERT_TRUE(many.Delete());
      ASSERT_TRUE(plain.Delete());
    }
  }
}

// A rewrite a batch holds through a handle reaches the file before whatever comes after it
// would find it missing, or go under it: what the file holds at the end is what the calls one
// by one would leave.
TEST_F(FilesTest, ARewriteHeldThroughAHandleComesBeforeWhatFollowsIt) {
  constexpr size_t kLen = 872, kHalf = kLen / 2;
  using files::RecordHandle;
  const std::vector<uint8_t> a = Rec('a', kLen), b = Rec('b', kLen);
  const std::string bs(b.begin(), b.end());
  struct Case {
    const char* name;
    std::function<void(std::optional<RecordHandle>&, const RecordFile&)> then;
    std::string records;  // what the file holds at the end, a letter a record
    bool finished = true;  // the batch's Finish
  };
  const Case cases[] = {
      {"a WriteMany over it", [&](auto& h, auto&) { ASSERT_TRUE(h->WriteMany({3}, bs)); }, "oobooo"},
      {"records written over it without the journal",
       [&](auto& h, auto&) { ASSERT_TRUE(h->WriteRangeUnreached(2, bs + bs)); }, "obbooo"},
      {"records of another file written without the journal, unreached until then",
       [&](auto&, const RecordFile& f) {
         auto other = RecordFile("c:\\qc\\dat\\U.DAT", kLen).Use(true, true);
         ASSERT_TRUE(other.WriteRangeUnreached(1, bs));
         EXPECT_EQ(Slurp(f.path()).substr(2 * kLen, kLen), std::string(kLen, 'a')) << "the rewrite is on the file";
       },
       "ooaooo"},
      {"the file cut before it", [](auto& h, auto&) { ASSERT_TRUE(h->CutTo(2)); }, "oo"},
      {"the handle moved, then closed",
       [](auto& h, auto&) {
         std::optional<RecordHandle> moved(std::move(*h));
         h.reset();
         moved.reset();
       },
       "ooaooo"},
      {"the whole file read",
       [&](auto&, const RecordFile& f) {
         std::string bytes;
         ASSERT_TRUE(files::ReadAll("c:\\qc\\dat\\H.DAT", bytes));
         EXPECT_EQ(bytes.substr(2 * kLen, kLen), std::string(kLen, 'a'));
       },
       "ooaooo"},
      {"the file replaced whole",
       [&](auto&, const RecordFile& f) { ASSERT_TRUE(files::ReplaceAtomic(f.path(), bs + bs)); }, "bb"},
      {"read in records of another length",
       [&](auto&, const RecordFile& f) {
         std::string half(kHalf, '\0');
         ASSERT_TRUE(RecordFile(f.path(), kHalf).Read(6, reinterpret_cast<uint8_t*>(half.data())));
         EXPECT_EQ(half, std::string(kHalf, 'a'));
       },
       "ooaooo"},
      {"a disk that fails its syncs",
       [](auto&, auto&) {
         files::testing::Calls().fdatasync = [](int) {
           errno = EIO;
           return -1;
         };
       },
       "", false},
  };
  const files::testing::SystemCalls saved = files::testing::Calls();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RecordFile f("c:\\qc\\dat\\H.DAT", kLen);
    ASSERT_TRUE(files::ReplaceAtomic(f.path(), std::string(6 * kLen, 'o')));
    std::optional<RecordHandle> h = f.Use(false, true);
    ASSERT_TRUE(h->ok());
    bool finished = false;
    {
      files::SyncBatch batch;
      ASSERT_TRUE(h->Write(3, a.data()));
      c.then(h, f);
      finished = batch.Finish();
    }
    h.reset();
    files::testing::Calls() = saved;
    EXPECT_EQ(finished, c.finished);
    if (!c.finished) continue;
    std::string want;
    for (char r : c.records) want += std::string(kLen, r);
    EXPECT_TRUE(Slurp(f.path()) == want) << Slurp(f.path()).size() << " bytes";
  }
}

// A record at the end of which only its length reached the disk is no record: rewritten in a
// batch, it is one at once, as it would be without the batch, and the next record added after
// the last goes after it, not over it (where the held rewrite would later land on it).
TEST_F(FilesTest, ARecordNeverWrittenRewrittenInABatchComesBeforeTheNextOneAdded) {
  constexpr size_t kLen = 777;
  files::RecordsEndInText(kLen);
  const auto rec = [](char c) { return std::string(kLen - 2, c) + "\r\n"; };
  const auto data = [](const std::string& r) { return reinterpret_cast<const uint8_t*>(r.data()); };
  const std::string x = rec('x'), y = rec('y');
  for (const bool handle : {false, true}) {
    SCOPED_TRACE(handle ? "through a handle" : "by calls");
    const RecordFile f("c:\\q\\T.DAT", kLen);
    Spit(f.path(), rec('a') + rec('b') + std::string(kLen, '\0'));
    {
      files::SyncBatch batch;
      if (handle) {
        auto h = f.Use(false, true);
        ASSERT_EQ(h.Count(), 2);
        ASSERT_TRUE(h.Write(3, data(x)));
        EXPECT_EQ(h.Count(), 3);
        ASSERT_TRUE(h.Write(h.Count() + 1, data(y)));
      } else {
        ASSERT_TRUE(f.Write(3, data(x)));
        EXPECT_EQ(f.Count(), 3);
        EXPECT_EQ(f.Append(data(y)), 4);
      }
      ASSERT_TRUE(batch.Finish());
    }
    EXPECT_TRUE(Slurp(f.path()) == rec('a') + rec('b') + x + y);
  }
}

// A flush goes to the file the path names when it is made; a flush that cannot write tells
// how many records did not reach their file.
TEST_F(FilesTest, GatheredWritesGoWhereThePathLeadsAtTheFlush) {
  RecordFile f("c:\\veskexe\\dat\\G3.DAT", 4);
  ASSERT_TRUE(f.Write(1, reinterpret_cast<const uint8_t*>("old1")));
  Settled();
  const fs::path local = f.path();
  {
    files::KeepOpen loop(files::KeepOpen::kGather);
    ASSERT_TRUE(f.Write(1, reinterpret_cast<const uint8_t*>("one1")));
    ASSERT_TRUE(f.Write(1, reinterpret_cast<const uint8_t*>("new1")));
    ASSERT_TRUE(f.Write(2, reinterpret_cast<const uint8_t*>("new2")));
    fs::rename(local, root_ / "moved");
    Spit(local, "xxxx");
    EXPECT_EQ(loop.Flush(), 0);
    EXPECT_EQ(Slurp(local), "new1new2");
    EXPECT_EQ(Slurp(root_ / "moved"), "old1");

    ASSERT_TRUE(f.Write(3, reinterpret_cast<const uint8_t*>("new3")));
    ASSERT_TRUE(f.Write(1, reinterpret_cast<const uint8_t*>("zzz1")));
    fs::remove(local);
    fs::create_directory(local);  // no file can be written there now
    EXPECT_EQ(loop.Flush(), 2);
    EXPECT_EQ(loop.Flush(), 0);
  }
  EXPECT_TRUE(fs::is_directory(local));
}

// Another program holding the file for a moment delays a flush; it does not fail it.
TEST_F(FilesTest, AGatheredFlushWaitsForAFileHeldForAMoment) {
  RecordFile f("c:\\veskexe\\dat\\G4.DAT", 4);
  ASSERT_TRUE(f.Write(1, reinterpret_cast<const uint8_t*>("old1")));
  Settled();
  int held[2];
  ASSERT_EQ(pipe(held), 0);
  pid_t pid = fork();
  if (pid == 0) {
    auto lock = RecordFile("c:\\veskexe\\dat\\G4.DAT", 4).Hold();
    char c = lock.held() ? 'y' : 'n';
    (void)!write(held[1], &c, 1);
    usleep(80000);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(held[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  {
    files::KeepOpen loop(files::KeepOpen::kGather);
    ASSERT_TRUE(f.Write(1, reinterpret_cast<const uint8_t*>("new1")));
    ASSERT_TRUE(f.Write(2, reinterpret_cast<const uint8_t*>("new2")));
    EXPECT_EQ(loop.Flush(), 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(Slurp(f.path()), "new1new2");
  close(held[0]);
  close(held[1]);
}

namespace {
// The names in a folder other than `keep` (scratch copies left behind).
std::vector<std::string> Others(const fs::path& dir, const std::vector<std::string>& keep) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (std::find(keep.begin(), keep.end(), n) == keep.end()) out.push_back(n);
  }
  return out;
}
}  // namespace

// Replacements written in pieces: committed together, each file holds its pieces in order and
// no scratch copy stays; dropped, the files stay as they were; one file held by another
// program keeps every file as it was.
TEST_F(FilesTest, ReplacementsInPiecesCommitTogetherOrNotAtAll) {
  const char* a = "c:\\veskexe\\dat\\a.dat";
  const char* b = "c:\\veskexe\\dat\\b.dat";
  ASSERT_TRUE(files::ReplaceAtomic(a, "old a"));
  ASSERT_TRUE(files::ReplaceAtomic(b, "old b"));
  const fs::path dir = files::Map(a).parent_path();
  std::ifstream reader(files::Map(a), std::ios::binary);  // a reader of the old file keeps it
  {
    std::vector<files::Replacement> r;
    r.emplace_back(a);
    r.emplace_back(b);
    ASSERT_TRUE(r[0].ok() && r[1].ok());
    EXPECT_TRUE(r[0].Append("new ") && r[0].Append("a") && r[1].Append(""));
    EXPECT_EQ(r[0].size(), 5);
    EXPECT_EQ(Slurp(files::Map(a)), "old a");  // nothing shows before the commit
    ASSERT_TRUE(files::Commit(r));
  }
  EXPECT_EQ(Slurp(files::Map(a)), "new a");
  EXPECT_EQ(Slurp(files::Map(b)), "");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(reader)), {}), "old a");
  EXPECT_TRUE(Others(dir, {"a.dat", "b.dat"}).empty());
  {
    files::Replacement dropped(a);
    ASSERT_TRUE(dropped.ok());
    ASSERT_TRUE(dropped.Append("never"));
  }
  EXPECT_EQ(Slurp(files::Map(a)), "new a");
  EXPECT_TRUE(Others(dir, {"a.dat", "b.dat"}).empty());

  // Another program holds b: neither a nor b is replaced.
  HeldElsewhere other{RecordFile(b, 1)};
  ASSERT_TRUE(other.held());
  {
    std::vector<files::Replacement> r;
    r.emplace_back(a);
    ASSERT_TRUE(r[0].ok() && r[0].Append("third a"));
    files::Replacement held(b);
    EXPECT_FALSE(held.ok());
    r.push_back(std::move(held));
    EXPECT_FALSE(files::Commit(r));
  }
  other.Release();
  EXPECT_EQ(Slurp(files::Map(a)), "new a");
  EXPECT_EQ(Slurp(files::Map(b)), "");
  EXPECT_TRUE(Others(dir, {"a.dat", "b.dat"}).empty());
}

// A record written past the file's end across a page boundary is whole or not there after a
// kill at any byte of the write: the part before the boundary never stands alone. So it is
// written by a call, and through a handle held open for many.
TEST_F(FilesTest, RecordWrittenPastTheEndAcrossAPageIsWholeAfterAKill) {
  constexpr size_t kLen = 872;  // record 5 spans the first page boundary
  const char* w = "c:\\veskexe\\dat\\plc.DAT";
  for (bool throughHandle : {false, true}) {
    for (long long budget : {0LL, 40LL, 500LL, 960LL, 1200LL, 1500LL, 1800LL, 5000LL}) {
      SCOPED_TRACE(std::string(throughHandle ? "handle " : "call ") + std::to_string(budget));
      Spit(files::Map(w), std::string(4 * kLen, 'o'));
      pid_t pid = fork();
      if (pid == 0) {
        files::EndAfterWriting(budget);
        const std::string rec(kLen, 'n');
        const auto* bytes = reinterpret_cast<const uint8_t*>(rec.data());
        if (throughHandle) RecordFile(w, kLen).Use(true, true).Write(5, bytes);
        else RecordFile(w, kLen).Write(5, bytes);
        _exit(0);
      }
      int status = 0;
      waitpid(pid, &status, 0);
      std::string all;
      ASSERT_TRUE(files::ReadAll(w, all));
      ASSERT_TRUE(all.size() == 4 * kLen || all.size() == 5 * kLen) << all.size();
      EXPECT_EQ(all.substr(0, 4 * kLen), std::string(4 * kLen, 'o'));
      if (all.size() == 5 * kLen) {
        EXPECT_EQ(all.substr(4 * kLen), std::string(kLen, 'n'));
      }
    }
  }
}

// A program killed while it writes the pieces, or before it commits, leaves the file as it
// was; the scratch copy it left goes with the next replacement of the file.
TEST_F(FilesTest, ReplacementKilledBeforeItsCommitLeavesTheFile) {
  const char* w = "c:\\veskexe\\dat\\set.dat";
  ASSERT_TRUE(files::ReplaceAtomic(w, "old"));
  const fs::path dir = files::Map(w).parent_path();
  for (long long budget : {0LL, 3LL, 6LL, 1000LL}) {
    pid_t pid = fork();
    if (pid == 0) {
      files::EndAfterWriting(budget);
      std::vector<files::Replacement> r;
      r.emplace_back(w);
      r[0].Append("first");
      r[0].Append("second");
      ::raise(SIGKILL);  // before the commit
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Slurp(files::Map(w)), "old") << budget;
  }
  EXPECT_FALSE(Others(dir, {"set.dat"}).empty());  // the killed programs' scratch copies
  std::vector<files::Replacement> r;
  r.emplace_back(w);
  ASSERT_TRUE(r[0].Append("new"));
  ASSERT_TRUE(files::Commit(r));
  EXPECT_EQ(Slurp(files::Map(w)), "new");
  EXPECT_TRUE(Others(dir, {"set.dat"}).empty());
}

namespace {

// Records written over without the journal end as WriteRange leaves them: within the file, past
// its end, after a gap of blank records and over a torn tail. A program killed in the middle
// leaves the records before the cut new and the rest old, and no journal behind.
TEST_F(FilesTest, RecordsWrittenOverUnreachedEndAsAWriteRangeLeavesThem) {
  constexpr size_t kLen = 80;
  struct Case {
    size_t old;  // bytes of the old file ('o')
    long first, count;
  } cases[] = {{8000, 1, 100}, {8000, 30, 40}, {8000, 90, 30}, {800, 20, 60}, {8030, 1, 60}, {0, 1, 70}};
  const char* a = "c:\\veskexe\\dat\\U1.DAT";
  const char* b = "c:\\veskexe\\dat\\U2.DAT";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.old) + " " + std::to_string(c.first) + " " + std::to_string(c.count));
    std::string bytes;
    for (long k = 0; k < c.count; ++k) bytes += std::string(kLen, static_cast<char>('a' + k % 26));
    for (const char* w : {a, b}) Spit(files::Map(w), std::string(c.old, 'o'));
    {
      files::RecordHandle h = RecordFile(a, kLen).Use(false, true);
      ASSERT_TRUE(h.WriteRangeUnreached(c.first, bytes));
      files::RecordHandle g = RecordFile(b, kLen).Use(false, true);
      ASSERT_TRUE(g.WriteRange(c.first, bytes));
    }
    EXPECT_TRUE(Slurp(files::Map(a)) == Slurp(files::Map(b)));
  }
  Spit(files::Map(a), std::string(8000, 'o'));
  pid_t pid = fork();
  if (pid == 0) {
    files::RecordHandle h = RecordFile(a, kLen).Use(false, true);
    files::EndAfterWriting(5000);
    h.WriteRangeUnreached(1, std::string(8000, 'n'));
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(Slurp(files::Map(a)) == std::string(5000, 'n') + std::string(3000, 'o'));
  EXPECT_FALSE(fs::exists(files::Map(a).parent_path() / ".U1.DAT.~rw"));
}

}  // namespace

namespace {

// What the calls on a file of a read-only file system give, each a line of the text (""
// when all is as it should be).
std::string ReadOnlyFindings(const RecordFile& f, const std::string& want, size_t len) {
  readonly::Findings r;
  const auto rec = Rec('w', len);
  const long count = static_cast<long>(want.size() / len);
  std::vector<uint8_t> buf(len);
  for (auto [create, write, exclusive] : {std::tuple{true, true, false}, std::tuple{false, true, true},
                                          std::tuple{true, false, false}, std::tuple{false, false, false}}) {
    const std::string how = "Use(" + std::to_string(create) + "," + std::to_string(write) + "," +
                            std::to_string(exclusive) + ")";
    files::RecordHandle h = f.Use(create, write, exclusive);
    r.Check(h.ok(), how + " gave no handle");
    if (!h.ok()) continue;
    r.Check(h.Count() == count, how + ": count " + std::to_string(h.Count()));
    r.Check(h.Read(2, buf.data()) && std::string(buf.begin(), buf.end()) == want.substr(len, len),
            how + ": record 2 not read");
    std::string range;
    r.Check(h.ReadRange(1, count, range) && range == want, how + ": range not read");
    r.Check(!h.Write(1, rec.data()), how + ": Write succeeded");
    r.Check(!h.Write(count + 1, rec.data()), how + ": Write past the end succeeded");
    r.Check(!h.WriteRange(1, std::string(2 * len, 'w')), how + ": WriteRange succeeded");
    r.Check(!h.WriteRangeUnreached(1, std::string(len, 'w')), how + ": WriteRangeUnreached succeeded");
    r.Check(!h.WriteMany({1, 2}, std::string(2 * len, 'w')), how + ": WriteMany succeeded");
    r.Check(!h.WriteRun(1, std::string(len, 'w')), how + ": WriteRun succeeded");
    r.Check(!h.FillRange(1, 2, rec.data()), how + ": FillRange succeeded");
    r.Check(!h.CutTo(1), how + ": CutTo succeeded");
    r.Check(!h.ExtendTo(count + 1, rec.data()), how + ": ExtendTo past the end succeeded");
    r.Check(h.ExtendTo(count, rec.data()), how + ": ExtendTo to its own length failed");
  }
  r.Check(f.Count() == count, "Count " + std::to_string(f.Count()));
  r.Check(f.Read(3, buf.data()) && std::string(buf.begin(), buf.end()) == want.substr(2 * len, len),
          "record 3 not read");
  r.Check(!f.Write(1, rec.data()), "Write succeeded");
  r.Check(f.Append(rec.data()) == -1, "Append succeeded");
  r.Check(f.ExtendTo(count, rec.data()), "ExtendTo to its own length failed");
  r.Check(f.ExtendTo(count - 1, rec.data()), "ExtendTo to fewer records failed");
  errno = 0;
  r.Check(!f.ExtendTo(count + 1, rec.data()) && errno == EROFS, "ExtendTo past the end did not fail with EROFS");
  return r.text;
}

}  // namespace

// On a read-only file system a file that is there is read through any handle, one asked to
// create or write it too, with or without a loop keeping it open (also after the loop adopted
// it for reading); every write fails, gathered writes included, and the file keeps its bytes.
// A missing file stays missing, a folder is no record file, and a link leading out of the
// data root is refused for writing there as on a writable disk.
TEST_F(FilesTest, ReadOnlyFileSystemReadsThroughWriteHandlesAndEveryWriteFails) {
  constexpr size_t kLen = 872;  // records across pages, which go through the journal
  const fs::path lab = root_ / "lab";
  files::SetRoot(lab);
  RecordFile f("c:\\veskexe\\dat\\CIExyz.qz", kLen);
  std::string want;
  for (char c : {'a', 'b', 'c', 'd', 'e'}) want += std::string(kLen, c);
  Spit(lab / "c/veskexe/dat/CIExyz.qz", want);
  fs::create_directories(lab / "c/veskexe/dat/folder.qz");
  Spit(root_ / "outside/out.qz", want);
  fs::create_symlink(root_ / "outside/out.qz", lab / "c/veskexe/dat/out.qz");
  files::TrustFoldersAtOnce(true);
  const std::string found = readonly::Run(root_, [&] {
    readonly::Findings r;
    auto add = [&](const std::string& where, const std::string& text) {
      std::istringstream in(text);
      for (std::string line; std::getline(in, line);) r.Check(false, where + ": " + line);
    };
    add("plain", ReadOnlyFindings(f, want, kLen));
    for (auto mode : {files::KeepOpen::kEach, files::KeepOpen::kGather}) {
      const std::string where = mode == files::KeepOpen::kEach ? "loop" : "gathering loop";
      {
        files::KeepOpen loop(mode);
        add(where, ReadOnlyFindings(f, want, kLen));
        r.Check(loop.Flush() == 0, where + ": writes were gathered");
      }
      {
        // Kept open by a read first, then asked to write.
        files::KeepOpen loop(mode);
        std::vector<uint8_t> buf(kLen);
        r.Check(f.Read(1, buf.data()), where + ": record 1 not read");
        add(where + " after a read", ReadOnlyFindings(f, want, kLen));
        r.Check(loop.Flush() == 0, where + " after a read: writes were gathered");
      }
    }
    for (const char* missing : {"c:\\veskexe\\dat\\none.qz", "c:\\veskexe\\dat\\folder.qz"}) {
      RecordFile m(missing, kLen);
      r.Check(!m.Use(true, true).ok(), std::string(missing) + ": Use(create, write) gave a handle");
      r.Check(!m.ExtendTo(1, Rec(' ', kLen).data()), std::string(missing) + ": ExtendTo succeeded");
      r.Check(!m.Write(1, Rec('w', kLen).data()), std::string(missing) + ": Write succeeded");
    }
    r.Check(!fs::exists(lab / "c/veskexe/dat/none.qz"), "the missing file was made");
    RecordFile out("c:\\veskexe\\dat\\out.qz", kLen);
    r.Check(!out.Use(false, true).ok(), "a link out of the data root gave a handle for writing");
    r.Check(!out.ExtendTo(1, Rec(' ', kLen).data()), "a link out of the data root was measured for writing");
    return r.text;
  });
  files::TrustFoldersAtOnce(false);
  if (found.rfind("skip:", 0) == 0) GTEST_SKIP() << found;
  EXPECT_EQ(found, "");
  EXPECT_TRUE(Slurp(f.path()) == want);
  EXPECT_FALSE(fs::exists(lab / "c/veskexe/dat/.CIExyz.qz.~rw"));
}

// A file refused for want of permission (not a read-only file system) gives no handle for
// writing: the layer reads it only when asked to read it.
TEST_F(FilesTest, FileWithoutWritePermissionGivesNoWriteHandle) {
  constexpr size_t kLen = 8;
  RecordFile f("c:\\veskexe\\dat\\locked.qz", kLen);
  Spit(f.path(), std::string(3 * kLen, 'x'));
  ::chmod(f.path().c_str(), 0444);
  // Root ignores permission bits: the calls are made by a child that gives root up.
  fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
    int bad = 0;
    bad |= f.Use(true, true).ok() ? 1 : 0;
    bad |= f.Use(false, true).ok() ? 2 : 0;
    bad |= f.Use().ok() && f.Count() == 3 ? 0 : 4;
    bad |= f.ExtendTo(3, Rec(' ', kLen).data()) ? 8 : 0;
    _exit(bad);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "root could not be given up";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
