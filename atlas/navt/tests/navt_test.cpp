// The atlas generator: its dye table, the series as jobs in the queue and the recipe store,
// the stored models, the input file and its access code.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "atlas/model/models.h"
#include "atlas/navt/DATA.h"
#include "atlas/navt/DER.h"
#include "atlas/navt/DER2.h"
#include "common/records/jobrecord.h"
#include "hub/adppdat.h"
#include "platform/files/files.h"
#include "platform/forms/headless.h"
#include "tools/prepare/prepare.h"

namespace {

class NavtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("navt_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    files::SetRoot(root_);
    for (const char* d : {"C:\\MODQZ", "c:\\roroza", "c:\\veskexe\\dAT"}) files::MkDir(d);
    SOLID_0::Reset();
    DATA::Reset();
    DER2::Reset();
  }
  void TearDown() override {
    files::SetRoot({});
    std::filesystem::remove_all(root_);
  }
  records::JobRecord Job(const char* path, long n) {
    records::JobRecord r;
    files::RecordFile(path, 872).Read(n, r.data());
    return r;
  }
  forms::HeadlessApp app_;
  std::filesystem::path root_;
};

TEST_F(NavtTest, AtlasDyeTable) {
  DATA::UseAtlasDyeTable();
  float ref, d, c, h;
  SOLID_0::DyeData(0, "TR", ref, d, c, h);
  EXPECT_EQ(ref, 0.5f);
  EXPECT_EQ(d, 25);
  EXPECT_EQ(c, 65);
  EXPECT_EQ(h, 120);
  SOLID_0::DyeData(0, "EB", ref, d, c, h);
  EXPECT_EQ(ref, 0.65f);
  EXPECT_EQ(d, 38);
  EXPECT_EQ(c, 62);
  EXPECT_EQ(h, 255);
}

TEST_F(NavtTest, FreshInputFileAndModelList) {
  ASSERT_TRUE(atlas::WriteModelFile());
  navt::DER f;
  f.Show();
  EXPECT_EQ(files::FileLen("C:\\MODQZ\\QZ11.DAT"), 60 * 20);
  EXPECT_EQ(f.Text1[0].Text(), "");
  EXPECT_EQ(f.Label1[8].Caption(), "0");
  EXPECT_EQ(f.Label7[0].Caption(), "YA RA BA");
  EXPECT_EQ(f.Label7[14].Caption(), "YY RF BB");
  EXPECT_EQ(f.Label1[7].Caption(), "1-YA:RA:BA");
  EXPECT_EQ(f.JobDestination, 30);
  f.Label2_Click(33);
  EXPECT_EQ(f.Label3[0].Caption(), "");
}

// A model picked shows its 37 swatches as the swatch-recipe file holds them: a swatch past
// the file's end as zero amounts, one cut short at the end with the bytes it has; a missing
// file is made (empty) by the read, as the record call's random-access open makes it.
TEST_F(NavtTest, ModelShowsItsSwatchesAsTheFileHoldsThem) {
  auto swatch = [](int a) {
    atlas::SwatchRecipeRecord r;
    r.SetCode(1, "C" + std::to_string(a));
    r.SetCode(2, "D");
    r.SetCode(3, "E");
    r.SetConc(1, static_cast<float>(a));
    r.SetConc(2, a + 0.25f);
    r.SetConc(3, 0.5f);
    return r;
  };
  struct Case {
    const char* what;
    long whole;   // whole records in the file (model 2 is records 38 .. 74)
    size_t tail;  // bytes of one more record, cut short
  } cases[] = {{"no file", -1, 0}, {"whole model", 74, 0}, {"model cut short", 37 + 10, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path mod = files::Map(atlas::kSwatchRecipePath);
    std::filesystem::remove(mod);
    if (c.whole >= 0) {
      std::string bytes;
      for (long n = 1; n <= c.whole + (c.tail ? 1 : 0); ++n) {
        const atlas::SwatchRecipeRecord r = swatch(static_cast<int>(n > 37 ? n - 37 : n));
        bytes.append(reinterpret_cast<const char*>(r.data()), n <= c.whole ? r.bytes.size() : c.tail);
      }
      std::FILE* f = std::fopen(mod.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    navt::DER f;
    f.Show();
    f.Label2_Click(1);
    for (int a = 1; a <= 37; ++a) {
      const long n = 37 + a;
      const bool whole = n <= c.whole;
      EXPECT_EQ(f.Label3[a - 1].Caption(), text::Format(whole ? a : 0, "#0.00000")) << a;
      EXPECT_EQ(f.Label4[a - 1].Caption(), text::Format(whole ? a + 0.25f : 0, "#0.00000")) << a;
      EXPECT_EQ(f.Label5[a - 1].Caption(), text::Format(whole ? 0.5f : 0, "#0.00000")) << a;
    }
    // The codes shown are those of the model's fifth swatch; the last one read stays in the buffer.
    const atlas::SwatchRecipeRecord zero;
    EXPECT_EQ(f.Label1[0].Caption(), c.whole >= 42 ? "C5" : text::Trim(zero.Code(1)));
    const atlas::SwatchRecipeRecord last = DATA::G().Swatch;
    EXPECT_EQ(last.Code(1), c.whole >= 74 ? swatch(37).Code(1) : zero.Code(1));
    EXPECT_TRUE(std::filesystem::exists(mod));
  }
}

// A window with the design values of the inputs (as a prepared root has them).
void DesignInputs(navt::DER& f) {
  for (int i = 0; i <= 46; ++i) f.Text1[i].SetText(DATA::DesignInputs()[i]);
  f.Text1_LostFocus(1);
}

TEST_F(NavtTest, SeriesToTheQueueAndToTheStore) {
  navt::DER f;
  f.Show();
  DesignInputs(f);
  EXPECT_EQ(f.Label1[8].Caption(), "300");
  f.Label6[1].Click();   // outside a TO run: shown, not written
  EXPECT_FALSE(files::Exists(DER2::kQueuePath));
  EXPECT_EQ(f.Label3[12].Caption().empty(), false);
  EXPECT_EQ(f.Label3[13].Caption(), "");
  f.Label1[29].Click();
  f.SeriesWriteFlag = 1;
  f.Label6_Click(1);
  for (int i = 1; i <= 13; ++i) {
    const auto j = Job(DER2::kQueuePath, 192 + i);
    EXPECT_EQ(j.JobCode(), text::PadRight("H360 C 4.5-" + std::to_string(i), 30));
    EXPECT_EQ(j.ReturnRecord(), text::PadRight(std::to_string(1729 + 9 * (i - 1)), 10));
    EXPECT_EQ(j.Path(), text::PadRight("c:\\veskexe\\dAT\\AD001.DAT", 40));
    EXPECT_EQ(j.Volume(), "0000000450");
    EXPECT_EQ(j.Material(), text::PadRight("-", 30));
    EXPECT_EQ(j.ComponentCode(4), std::string(20, ' '));
    EXPECT_EQ(j.Amount(15), "0         ");
    EXPECT_EQ(j.ComponentCode(1), text::PadRight("YA", 20));
    EXPECT_EQ(j.TotalBath(), "0300.00000");
    EXPECT_EQ(j.Raw(871, 2), "\r\n");
  }
  EXPECT_EQ(files::FileLen(DER2::kQueuePath), 205 * 872);
  f.Label1[30].Click();
  f.Label6_Click(1);
  for (int i = 1; i <= 13; ++i) {
    EXPECT_EQ(Job(DER2::kStorePath, 1729 + 9 * (i - 1)).JobCode().substr(0, 11), "H360 C 4.5-");
    records::SlotOrderRecord o;
    files::RecordFile(DER2::kSlotOrderPath, 10).Read(192 + i, o.data());
    EXPECT_EQ(o.Order(), "1000000000");
  }
}

// Every job in a file holds amounts of 0 or more.
void ExpectNoNegativeAmount(const char* path) {
  std::string bytes;
  ASSERT_TRUE(files::ReadAll(path, bytes));
  for (size_t off = 0; off + 872 <= bytes.size(); off += 872) {
    records::JobRecord j;
    std::copy_n(bytes.data() + off, 872, reinterpret_cast<char*>(j.data()));
    if (text::Trim(j.JobCode()).empty()) continue;
    for (int k = 1; k <= 3; ++k)
      ASSERT_GE(text::Val(j.Amount(k)), 0) << text::Trim(j.JobCode()) << " record " << off / 872 + 1;
  }
}

// A TO whose clearing pass cannot put its writes into the store (the disk full: here a
// process that may write no file past 256 KB) tells the operator in words; it never shows the
// pass as done silently.
TEST_F(NavtTest, ClearingPassThatCannotWriteTheStoreSaysSo) {
  ASSERT_TRUE(atlas::WriteModelFile());
  pid_t pid = fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
    const rlimit limit{256 * 1024, 256 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    navt::DER f;
    f.Show();
    DesignInputs(f);
    f.Label1[29].Click();
    f.Command1[1].Click();
    bool told = false;
    for (const auto& m : app_.messages()) told = told || m.prompt.find("Jobs not written") != std::string::npos;
    _exit(told ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "no message told the store was not written";
}

// The window's design values make the second trio of one dye three times: every series that
// uses it (hue series 3 at depth 44, the depth series O, P, G) has no recipe. Those lines are
// not written, and the operator is told which they were.
TEST_F(NavtTest, FirstToClearsTheQueueAndWritesModelsThenSeries) {
  ASSERT_TRUE(atlas::WriteModelFile());
  navt::DER f;
  f.Show();
  DesignInputs(f);
  f.Label1[29].Click();
  f.Command1[1].Click();
  ASSERT_EQ(app_.messages().size(), 1u);
  const std::string told = app_.messages()[0].prompt;
  EXPECT_NE(told.find("not written"), std::string::npos) << told;
  EXPECT_NE(told.find("H360 C 4.5: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13"), std::string::npos) << told;
  for (const char* d : {"D+ H 2.0: 1, ", "D+ H 6.0: 1, ", "D+ H 10.0: 1, "}) EXPECT_NE(told.find(d), std::string::npos) << told;
  // The first trio cannot make chroma 42 at depth 32 from hue 240 to 315: amounts below 0.
  EXPECT_NE(told.find("H360 C 42.0: 17, 18, 19, 20, 21, 22\n"), std::string::npos) << told;
  // Each line names the page and group of its series: two series of one label stay apart.
  {
    std::vector<std::string> lines;
    size_t at = told.find('\n');
    while (at != std::string::npos) {
      const size_t end = told.find('\n', at + 1);
      lines.push_back(told.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
      at = end;
    }
    ASSERT_FALSE(lines.empty());
    int shared = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].rfind("page ", 0), 0u) << lines[i];
      if (lines[i].find("H360 C 4.5: ") != std::string::npos) ++shared;
      for (size_t j = i + 1; j < lines.size(); ++j) EXPECT_NE(lines[i].substr(0, lines[i].find(',')), lines[j].substr(0, lines[j].find(','))) << lines[i];
    }
    EXPECT_GE(shared, 1) << told;
  }
  for (int i = 1; i <= 16; ++i)
    EXPECT_EQ(text::Trim(Job(DER2::kQueuePath, i).JobCode()), "H360 C 42.0-" + std::to_string(i));
  EXPECT_EQ(Job(DER2::kQueuePath, 17).JobCode(), std::string(30, ' '));
  EXPECT_EQ(told.find("C+ H"), std::string::npos) << told;
  for (int i = 1; i <= 13; ++i) EXPECT_EQ(Job(DER2::kQueuePath, 2 * 192 + i).JobCode(), std::string(30, ' ')) << i;
  for (int page : {7, 8, 9}) EXPECT_EQ(Job(DER2::kQueuePath, page * 192 + 1).JobCode(), std::string(30, ' '));
  EXPECT_EQ(Job(DER2::kQueuePath, 192 + 13).JobCode(), text::PadRight("H360 C 4.5-13", 30));
  ExpectNoNegativeAmount(DER2::kQueuePath);
  EXPECT_EQ(files::FileLen(DER2::kQueuePath), 4608 * 872);
  for (int i = 1; i <= 37; ++i)
    EXPECT_EQ(Job(DER2::kQueuePath, 3072 + i).JobCode(), text::PadRight("1-YA:RA:BA-" + std::to_string(i), 30));
  EXPECT_EQ(Job(DER2::kQueuePath, 3072 + 48 + 1).JobCode().substr(0, 11), "2-YA:RA:BA-");
  EXPECT_EQ(Job(DER2::kQueuePath, 1).JobCode().substr(0, 9), "H360 C 42");
  EXPECT_EQ(Job(DER2::kQueuePath, 12 * 192 + 5).JobCode(), std::string(30, ' '));   // cleared
  EXPECT_FALSE(f.PassRunning);
}

// A queue or store that holds jobs is cleared only when the operator says so; an empty one
// is cleared without a question. The second TO, which writes the series without clearing,
// is on the window (below the client area).
TEST_F(NavtTest, FirstToAsksBeforeClearingJobs) {
  ASSERT_TRUE(atlas::WriteModelFile());
  navt::DER f;
  f.Show();
  DesignInputs(f);
  for (int i = 39; i <= 46; ++i) f.Text1[i].SetText("");   // no series: models only
  EXPECT_TRUE(f.Command1[2].Visible());
  EXPECT_TRUE(f.Command1[2].Enabled());
  EXPECT_GE(f.Command1[2].Top(), 9405);
  for (int dest : {29, 30}) {
    SCOPED_TRACE(dest);
    f.Label1[dest].Click();
    const char* path = dest == 29 ? DER2::kQueuePath : DER2::kStorePath;
    DER2::G().JobBuffer.SetJobCode("KEEP");
    int16_t op = 2, sel = dest == 29 ? 999 : 1;
    int32_t rec = 700;
    DER2::JobFile(op, rec, sel);
    app_.ClearMessages();
    app_.AnswerNext(forms::vbNo);
    f.Command1[1].Click();
    ASSERT_EQ(app_.messages().size(), 1u);
    EXPECT_NE(app_.messages()[0].prompt.find("1 jobs"), std::string::npos) << app_.messages()[0].prompt;
    EXPECT_EQ(files::FileLen(path), 700 * 872) << "declined: nothing cleared or written";
    EXPECT_EQ(text::Trim(Job(path, 700).JobCode()), "KEEP");
    app_.ClearMessages();
    app_.AnswerNext(forms::vbYes);
    f.Command1[1].Click();
    ASSERT_EQ(app_.messages().size(), 1u);
    EXPECT_EQ(Job(path, 700).JobCode(), std::string(30, ' '));
    if (dest == 29) {
      // An empty destination is cleared without a question.
      std::filesystem::remove(files::Map(path));
      app_.ClearMessages();
      f.Command1[1].Click();
      EXPECT_TRUE(app_.messages().empty());
    }
  }
  // The second TO writes the series and clears nothing.
  DesignInputs(f);
  f.Label1[29].Click();
  DER2::G().JobBuffer.SetJobCode("KEEP");
  int16_t op = 2, sel = 999;
  int32_t rec = 4000;
  DER2::JobFile(op, rec, sel);
  app_.ClearMessages();
  f.Command1[2].Click();
  EXPECT_EQ(text::Trim(Job(DER2::kQueuePath, 4000).JobCode()), "KEEP");
  EXPECT_EQ(Job(DER2::kQueuePath, 1).JobCode().substr(0, 9), "H360 C 42");
}

TEST_F(NavtTest, FailedQueueWriteStopsThePassWithAMessage) {
  files::RmDir("c:\\roroza");
  files::AppendBytes("c:\\roroza", "x");   // a file where the queue's folder should be
  navt::DER f;
  f.Show();
  DesignInputs(f);
  f.Label1[29].Click();
  f.Command1_Click(2);   // the second TO lies below the client area
  ASSERT_EQ(app_.messages().size(), 1u);
  EXPECT_NE(app_.messages()[0].prompt.find("AD000.DAT"), std::string::npos);
  EXPECT_TRUE(f.PassFailed);
}

TEST_F(NavtTest, SaveNeedsTheAccessCodeAndStoresTrimmedInputs) {
  files::MkDir("C:\\config");
  std::filesystem::create_directories(root_ / "config");
  {
    std::FILE* cfg = std::fopen((root_ / "config" / "navt.txt").c_str(), "w");
    std::fputs("SaveAccessCode\tAB12CD\n", cfg);
    std::fclose(cfg);
  }
  navt::DER f;
  f.Show();
  // Record 50 holds something of an older version: records past 47 stay untouched.
  DATA::G().InputBuffer = "older               ";
  int16_t op = 2, rec = 50, file = 11;
  DATA::GeneratorInputFile(op, rec, file);
  DesignInputs(f);
  f.Text1[0].SetText("  123456789012345678901234 ");
  f.Text1[38].SetText("K2804M");
  f.Text1_LostFocus(38);
  EXPECT_FALSE(f.Command1[3].Enabled());
  f.Label1_Click(26);
  EXPECT_FALSE(f.Command1[3].Enabled());
  f.Text1[38].SetText("AB12CD");
  f.Label1_Click(26);
  ASSERT_TRUE(f.Command1[3].Enabled());
  f.Command1[3].Click();
  EXPECT_FALSE(f.Command1[3].Enabled());
  std::string bytes;
  ASSERT_TRUE(files::ReadAll("C:\\MODQZ\\QZ11.DAT", bytes));
  ASSERT_EQ(bytes.size(), 60u * 20);
  EXPECT_EQ(bytes.substr(0, 20), "12345678901234567890");
  EXPECT_EQ(bytes.substr(38 * 20, 20), std::string(20, ' '));
  EXPECT_EQ(bytes.substr(39 * 20, 20), text::PadRight("YA", 20));
  EXPECT_EQ(bytes.substr(49 * 20, 20), "older               ");
}

TEST_F(NavtTest, KeysOfTheInputFields) {
  navt::DER f;
  f.Show();
  f.Text1[2].SetText("");
  f.Text1[2].SetFocus();
  f.Text1[2].Type("a1");
  EXPECT_EQ(f.Text1[2].Text(), "1");
  f.Text1[9].SetText("");
  f.Text1[9].SetFocus();
  f.Text1[9].Type("a");
  EXPECT_EQ(f.Text1[9].Text(), "a");
  f.Text1[46].SetFocus();
  f.Text1[46].PressKey(forms::vbKeyReturn);
  EXPECT_TRUE(f.Command1[1].HasFocus());
}

}  // namespace

namespace {

// On a prepared root: the models and inputs are there; the first TO to the recipe store
// clears it and writes models and series, each slot as version 1.
TEST_F(NavtTest, PreparedRootFirstToIntoTheRecipeStore) {
  std::vector<std::string> added;
  ASSERT_TRUE(prepare::AddAtlasStartData(added)) << prepare::StartDataFailure();
  navt::DER f;
  f.Show();
  EXPECT_EQ(f.Text1[2].Text(), "24");
  EXPECT_EQ(f.Text1[38].Text(), "");
  EXPECT_EQ(f.Label7[30].Caption(), "YA RA BA");
  // The second trio: three different dyes of the models' table.
  EXPECT_EQ(f.Text1[43].Text() + f.Text1[44].Text() + f.Text1[45].Text(), "YYRFBB");
  // Something stored before, in version 2 of a slot of page 5: the pass clears it.
  DER2::G().JobBuffer.SetJobCode("OLD");
  int16_t op = 2, sel = 1;
  int32_t rec = 5 * 1728 + 2;
  DER2::JobFile(op, rec, sel);
  f.Command1[1].Click();
  // The store held a job: asked (and answered yes). The start data's second trio has a recipe
  // for every series line that uses it; only the design's own series 1 lines beyond the first
  // trio's reach are left out.
  ASSERT_EQ(app_.messages().size(), 2u);
  EXPECT_NE(app_.messages()[0].prompt.find("1 jobs"), std::string::npos) << app_.messages()[0].prompt;
  const std::string told = app_.messages()[1].prompt;
  EXPECT_EQ(told.substr(told.find('\n') + 1), "page A group 1, H360 C 42.0: 17, 18, 19, 20, 21, 22") << told;
  ExpectNoNegativeAmount(DER2::kStorePath);
  EXPECT_EQ(files::FileLen(DER2::kStorePath), 41472LL * 872);
  EXPECT_EQ(files::FileLen(DER2::kSlotOrderPath), 4608 * 10);
  EXPECT_EQ(Job(DER2::kStorePath, 5 * 1728 + 2).JobCode(), std::string(30, ' '));
  // Model 1 on page 16 row 0, version 1 of positions 1..37.
  EXPECT_EQ(Job(DER2::kStorePath, 16 * 1728 + 1).JobCode(), text::PadRight("1-YA:RA:BA-1", 30));
  EXPECT_EQ(Job(DER2::kStorePath, 16 * 1728 + 36 * 9 + 1).JobCode(), text::PadRight("1-YA:RA:BA-37", 30));
  records::SlotOrderRecord o;
  files::RecordFile(DER2::kSlotOrderPath, 10).Read(16 * 192 + 1, o.data());
  EXPECT_EQ(o.Order(), "1000000000");
  files::RecordFile(DER2::kSlotOrderPath, 10).Read(16 * 192 + 38, o.data());
  EXPECT_EQ(o.Order(), "0000000000");
  // Series "1" on page 0.
  EXPECT_EQ(Job(DER2::kStorePath, 1).JobCode().substr(0, 14), "H360 C 42.0-1 ");
  // The hub, through its own record layer, finds model 1 on page 16 row 0 as the slot's
  // newest (and only) version.
  int32_t slot = 16 * 192 + 0 * 24 + 1;
  adppdat::SlotOrderFile(1, slot);
  std::string order = adppdat::G().CurrentSlotOrder.Order();
  int16_t newest = 0;
  adppdat::SlotOrderDigits(-2, order, newest);
  EXPECT_EQ(newest, 1);
  int32_t store = 16 * 1728 + 0 * 216 + 0 * 9 + newest;
  adppdat::LocalJobFile(1, store, 1);
  EXPECT_EQ(adppdat::G().CurrentJob.JobCode(), text::PadRight("1-YA:RA:BA-1", 30));
  EXPECT_EQ(text::Trim(adppdat::G().CurrentJob.ComponentCode(3)), "BA");
}

}  // namespace

namespace {

// On a root prepared whole, the atlas generator's series reach the hub's recipe screen as
// recipes it can dispense: every dye code of every series line is in the hub's dye master,
// and the bottle the hub chooses for it, at the lightest and the deepest amount the series
// asks, holds a stock solution within its validity.
TEST_F(NavtTest, PreparedRootSeriesReachTheHubWithEveryDyeKnownAndItsBottlesValid) {
  std::vector<std::string> added;
  ASSERT_TRUE(prepare::AddStartData(added)) << prepare::StartDataFailure();
  adppdat::Reset();
  navt::DER f;
  f.Show();
  f.Command1[1].Click();
  std::string store;
  ASSERT_TRUE(files::ReadAll(DER2::kStorePath, store));
  struct Use {
    float amount;
    float goods, bath;
  };
  std::map<std::string, std::pair<Use, Use>> uses;   // code -> lightest, deepest line
  long lines = 0;
  for (size_t at = 0; at + 872 <= store.size(); at += 872) {
    records::JobRecord j;
    std::memcpy(j.data(), store.data() + at, 872);
    if (text::Trim(j.JobCode()).empty()) continue;
    const float goods = static_cast<float>(text::Val(j.GoodsWeight()));
    const float bath = static_cast<float>(text::Val(j.TotalBath()));
    for (int k = 1; k <= records::JobRecord::kLines; ++k) {
      const std::string code = text::Trim(j.ComponentCode(k));
      const float amount = static_cast<float>(text::Val(j.Amount(k)));
      if (code.empty() || code == "END" || amount <= 0) continue;
      ++lines;
      const Use u{amount, goods, bath};
      auto [it, fresh] = uses.emplace(code, std::make_pair(u, u));
      if (!fresh && amount < it->second.first.amount) it->second.first = u;
      if (!fresh && amount > it->second.second.amount) it->second.second = u;
    }
  }
  ASSERT_GT(lines, 0);
  for (const char* code : {"YA", "RA", "BA", "YY", "RF", "BB"}) EXPECT_EQ(uses.count(code), 1u) << code;
  for (const auto& [code, ends] : uses) {
    SCOPED_TRACE(code);
    int16_t number = 0;
    std::string key = code;
    ASSERT_TRUE(adppdat::DyeMasterFile(5, number, key));
    ASSERT_GT(number, 0) << "not in the hub's dye master";
    for (const Use& u : {ends.first, ends.second}) {
      std::string kind, unit, stored;
      int16_t bottle = 0;
      float concentration = 0, stock = 0;
      adppdat::ChooseStockBottle(code, u.amount, u.goods, u.bath, kind, unit, stored, bottle, concentration, stock);
      ASSERT_GT(bottle, 0) << "amount " << u.amount;
      EXPECT_GT(stock, 0) << "amount " << u.amount;
      const float validity = static_cast<float>(text::Val(adppdat::G().CurrentDyeMaster.Validity()));
      float age = 0;
      ASSERT_TRUE(adppdat::StockSolutionFile(1, bottle, age));
      EXPECT_GT(validity, 0);
      EXPECT_LT(age, validity) << "bottle " << bottle << " past its validity";
    }
  }
}

}  // namespace
