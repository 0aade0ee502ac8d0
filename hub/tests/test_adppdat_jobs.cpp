/*
 * Drives the job queue, the local job files, the slot order and the path settings through their
 * public calls, then looks at the raw bytes on disk. Record data passes through shared buffers
 * such as G().CurrentJob: a test fills the buffer, calls with a mode and a record number, and
 * checks what comes back. Mode, record number and result are reference arguments that can change,
 * so they are set again before a call that depends on them. Offsets follow from fixed record
 * sizes, 872 bytes for a job, with records numbered from 1.
 */
#include "hub/tests/fixture.h"

using adppdat::G;

namespace {

const char* kQueue = "c:\\ROROZA\\AD000.DAT";

// A queue file of n records whose job codes are "J<i>".
void MakeQueue(const std::string& path, int n) {
  // Builds the file by appending, so record i holds J<i> only when the path has no records
  // beforehand. Afterwards the shared buffer still holds the last job.
  for (int i = 1; i <= n; ++i) {
    G().CurrentJob = records::JobRecord();
    G().CurrentJob.SetJobCode("J" + std::to_string(i));
    // Declared inside the loop because the append returns the new record number in rec; mode 2
    // with rec 0 is what asks for an append.
    int16_t mode = 2, rec = 0, result = 0;
    adppdat::JobFileAtPath(mode, rec, path, result);
  }
}

}  // namespace

// An append returns two numbers: rec is the new record, 13, and result is the count before it, 12.
// Record 13 starts at byte 12 * 872 = 10464 and the file then ends at 11336.
TEST_F(HubFiles, AppendToTwelveRecordQueueGivesRecordThirteen) {
  MakeQueue(kQueue, 12);
  G().CurrentJob.SetJobCode("NEW");
  int16_t mode = 2, rec = 0, result = 0;
  adppdat::JobFileAtPath(mode, rec, kQueue, result);
  EXPECT_EQ(rec, 13);
  EXPECT_EQ(result, 12);
  EXPECT_EQ(Size(kQueue), 13 * 872);
  EXPECT_EQ(Bytes(kQueue).substr(12 * 872, 3), "NEW");
}

// A read past the end turns mode into -1 and puts the record count in result. It blanks the job
// code, component codes and amounts but leaves volume, ratio, weight, bath, status and path as
// they were, so a caller has to look at mode before using the buffer.
TEST_F(HubFiles, ReadPastEndClearsRecipeButKeepsHeaderAndStatus) {
  MakeQueue(kQueue, 12);
  auto& j = G().CurrentJob;
  j.SetJobCode("KEEP?");
  j.SetComponentCode(3, "RED");
  j.SetAmount(3, "0001.00000");
  j.SetVolume("100");
  j.SetLiquorRatio("0010.00000");
  j.SetGoodsWeight("0005.00000");
  j.SetTotalBath("0050.00000");
  j.SetStatus("-99999");
  j.SetPath("\\\\PC\\C\\x");
  int16_t mode = 1, rec = 13, result = 0;
  adppdat::JobFileAtPath(mode, rec, kQueue, result);
  EXPECT_EQ(mode, -1);
  EXPECT_EQ(result, 12);
  EXPECT_EQ(text::Trim(j.JobCode()), "");
  EXPECT_EQ(text::Trim(j.ComponentCode(3)), "");
  EXPECT_EQ(text::Trim(j.Amount(3)), "");
  EXPECT_EQ(text::Trim(j.Volume()), "100");
  EXPECT_EQ(j.LiquorRatio(), "0010.00000");
  EXPECT_EQ(j.GoodsWeight(), "0005.00000");
  EXPECT_EQ(j.TotalBath(), "0050.00000");
  EXPECT_EQ(text::Trim(j.Status()), "-99999");
  EXPECT_EQ(text::Trim(j.Path()), "\\\\PC\\C\\x");
}

TEST_F(HubFiles, EveryWriteEndsWithCrLf) {
  auto& j = G().CurrentJob;
  // Bytes 870 and 871 are the last two of the record. They are spoiled on purpose to show that the
  // write sets the line end itself whatever the buffer holds.
  j.bytes[870] = 'x';
  j.bytes[871] = 'y';
  int16_t mode = 2, rec = 0, result = 0;
  adppdat::JobFileAtPath(mode, rec, kQueue, result);
  // Spoiled again so that the check on the second routine does not rest on what the first call
  // left in the buffer.
  j.bytes[870] = 'x';
  int32_t r = 5;
  // The last argument picks the file: 1 is the large store AD001.DAT, 0 the job pad AD000.DAT.
  // Record 5 starts at 4 * 872 = 3488.
  adppdat::LocalJobFile(2, r, 1);
  std::string q = Bytes(kQueue);
  EXPECT_EQ(q.substr(870, 2), "\r\n");
  std::string store = Bytes("c:\\veskexe\\dAT\\AD001.DAT");
  EXPECT_EQ(store.substr(4 * 872 + 870, 2), "\r\n");
  // the blank records of the extension end with CR LF as well
  EXPECT_EQ(store.substr(43223 * 872 + 870, 2), "\r\n");
}

// Count, read, write, delete and the unassigned mode -1 must fail alike when the station is
// absent. The whole record is compared, so a partly cleared buffer would show up.
TEST_F(HubFiles, UnreachableShareFailsAndKeepsBuffer) {
  G().CurrentJob.SetJobCode("MINE");
  const records::JobRecord before = G().CurrentJob;
  for (int16_t m : {0, 1, 2, 3, -1}) {
    int16_t mode = m, rec = 1, result = 0;
    adppdat::JobFileAtPath(mode, rec, "\\\\NOPC\\C\\ROROZA\\AD000.DAT", result);
    EXPECT_EQ(result, adppdat::kFail) << m;
    EXPECT_EQ(G().CurrentJob, before) << m;
  }
  // A failed write must not create a folder for the station as a side effect.
  EXPECT_FALSE(std::filesystem::exists(root_ / "shares" / "NOPC"));
}

TEST_F(HubFiles, ShareQueueIsWrittenWhenTheShareIsThere) {
  // The share \\ST1\C is looked up under shares/ST1/C of the test root. The folder has to exist
  // beforehand; the queue file itself is made by the first append, which reports 0 records before
  // it.
  std::filesystem::create_directories(root_ / "shares" / "ST1" / "C" / "ROROZA");
  G().CurrentJob.SetJobCode("S");
  int16_t mode = 2, rec = 0, result = 0;
  adppdat::JobFileAtPath(mode, rec, "\\\\ST1\\C\\ROROZA\\AD000.DAT", result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(rec, 1);
  EXPECT_EQ(std::filesystem::file_size(root_ / "shares" / "ST1" / "C" / "ROROZA" / "AD000.DAT"), 872u);
}

// Record 0 is refused with kFail, which differs from a read past the end, where mode becomes -1
// and result still gives the count.
TEST_F(HubFiles, JobFileReadOfRecordZeroFails) {
  MakeQueue(kQueue, 2);
  int16_t mode = 1, rec = 0, result = 0;
  adppdat::JobFileAtPath(mode, rec, kQueue, result);
  EXPECT_EQ(result, adppdat::kFail);
}

// A record cut short at the end (a writer killed half way) is no job: it is not counted, and
// the next append writes its record whole over it.
TEST_F(HubFiles, JobFileCountsWholeRecordsAndAppendsOverACutRecord) {
  MakeQueue(kQueue, 2);
  // Two whole records and 437 stray bytes make 2181 bytes, and 2181 / 872 rounds down to 2.
  std::string bytes = Bytes(kQueue) + std::string(437, 'X');
  PutBytes(kQueue, bytes);
  int16_t mode = 0, rec = 0, result = 0;
  adppdat::JobFileAtPath(mode, rec, kQueue, result);
  EXPECT_EQ(rec, 2);
  mode = 1, rec = 3;
  adppdat::JobFileAtPath(mode, rec, kQueue, result);
  EXPECT_EQ(mode, -1);  // past the end
  G().CurrentJob.SetJobCode("APPENDED");
  mode = 2, rec = 0;
  adppdat::JobFileAtPath(mode, rec, kQueue, result);
  EXPECT_EQ(rec, 3);
  // The new record starts at byte 1744, where the stray bytes began, and covers them completely,
  // so the length is a whole multiple of 872 again.
  EXPECT_EQ(Size(kQueue), 872LL * 3);
  EXPECT_EQ(Bytes(kQueue).substr(872 * 2, 8), "APPENDED");
}

// Deleting works with rec 0, the number that a read refuses.
TEST_F(HubFiles, JobFileDeleteRemovesTheFile) {
  MakeQueue(kQueue, 1);
  int16_t mode = 3, rec = 0, result = 0;
  adppdat::JobFileAtPath(mode, rec, kQueue, result);
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(Exists(kQueue));
}

// Even a plain count creates the store and fills it with 43224 blank records, 37691328 bytes. The
// filling must leave the caller's buffer as it was, since a job may be waiting there to be
// written.
TEST_F(HubFiles, MissingRecipeStoreGrowsToFullSizeOnFirstCount) {
  G().CurrentJob.SetJobCode("BUFFER");
  const records::JobRecord before = G().CurrentJob;
  int32_t rec = 0;
  adppdat::LocalJobFile(0, rec, 1);
  EXPECT_EQ(rec, 43224);
  EXPECT_EQ(Size("c:\\veskexe\\dAT\\AD001.DAT"), 43224LL * 872);
  EXPECT_EQ(G().CurrentJob, before);
  // the blank records hold no job code
  EXPECT_EQ(Bytes("c:\\veskexe\\dAT\\AD001.DAT").substr(0, 30), std::string(30, ' '));
}

// One hundred records is the smallest size of the pad, not its limit: writing record 101 lengthens
// it, and the next count reports 101.
TEST_F(HubFiles, JobPadGrowsToHundredAndRecord101IsWrittenBeyond) {
  int32_t rec = 0;
  adppdat::LocalJobFile(0, rec, 0);
  EXPECT_EQ(rec, 100);
  G().CurrentJob.SetVolume("250");
  rec = 101;
  adppdat::LocalJobFile(2, rec, 0);
  EXPECT_EQ(Size("c:\\veskexe\\data\\AD000.DAT"), 101 * 872);
  adppdat::LocalJobFile(0, rec, 0);
  EXPECT_EQ(rec, 101);
}

TEST_F(HubFiles, JobPadOfSixtyIsExtendedKeepingItsRecords) {
  std::string old;
  for (int i = 0; i < 60; ++i) {
    // Gives neighbouring records different letters, so a moved or overwritten record would change
    // the comparison. The old part is 60 * 872 = 52320 bytes and the 40 new records go behind it.
    std::string r(872, static_cast<char>('A' + i % 26));
    r[870] = '\r';
    r[871] = '\n';
    old += r;
  }
  PutBytes("c:\\veskexe\\data\\AD000.DAT", old);
  int32_t rec = 0;
  adppdat::LocalJobFile(0, rec, 0);
  EXPECT_EQ(rec, 100);
  EXPECT_EQ(Bytes("c:\\veskexe\\data\\AD000.DAT").substr(0, old.size()), old);
}

// Past the end the local file clears volume, ratio and goods weight to zero, whereas JobFileAtPath
// keeps them. Code that changes from one routine to the other cannot rely on the old header.
TEST_F(HubFiles, LocalReadPastEndGivesZeroHeader) {
  int32_t rec = 0;
  adppdat::LocalJobFile(0, rec, 0);
  G().CurrentJob.SetLiquorRatio("0010.00000");
  rec = 101;
  adppdat::LocalJobFile(1, rec, 0);
  EXPECT_EQ(text::Val(G().CurrentJob.Volume()), 0);
  EXPECT_EQ(text::Val(G().CurrentJob.LiquorRatio()), 0);
  EXPECT_EQ(text::Val(G().CurrentJob.GoodsWeight()), 0);
}

TEST_F(HubFiles, LocalClearBlanksStatusToo) {
  auto& j = G().CurrentJob;
  j.SetStatus("0000000");
  j.SetCupNumber("0000000007");
  int32_t none = 0;
  // Mode -1 works on the buffer, so no record number is needed. Status becomes seven blanks while
  // the cup number survives.
  adppdat::LocalJobFile(-1, none, 0);
  EXPECT_EQ(j.Status(), "       ");
  EXPECT_EQ(j.CupNumber(), "0000000007");
}

TEST_F(HubFiles, LocalJobFileWithoutFolderDoesNothing) {
  // The store's folder is missing, so the call leaves rec at 7. A caller that wants to notice this
  // must preset rec to a value that cannot be a count.
  std::filesystem::remove_all(root_ / "c" / "veskexe" / "dat");
  int32_t rec = 7;
  adppdat::LocalJobFile(0, rec, 1);
  EXPECT_EQ(rec, 7);
  rec = 0;
  adppdat::LocalJobFile(2, rec, 0);  // record 0 writes nothing
  // Nothing is stored for record 0, but opening the pad still fills it to its 100 records.
  EXPECT_EQ(Size("c:\\veskexe\\data\\AD000.DAT"), 100 * 872);
}

// ---- slot order ---------------------------------------------------------------------

struct DigitCase {
  // Ten characters: the first nine are slots and hold their rank in the order, 1 being the oldest
  // and 0 meaning empty. The tenth is carried along unchanged.
  const char* in;
  // A mode from 1 up names the slot to make newest, and 0 lets the routine pick: the first empty
  // slot, or the oldest when none is empty. Mode -1 reports that pick without changing the text,
  // -2 reports the newest slot, and -3 closes gaps in the ranks.
  int mode;
  int result;
  const char* out;
};

// With 1234567890 and mode 0 the nine slots are full, so slot 1, the oldest, is picked. The other
// ranks drop by one and slot 1 gets 9, giving 9123456780. With 2000000000 and mode 5, slot 1 falls
// from 2 to 1 and slot 5 becomes 2. Letters count as empty, so ab12000000 picks slot 1.
TEST(SlotOrderDigits, Table) {
  const DigitCase cases[] = {
      {"0000000000", -1, 1, "0000000000"}, {"0000000000", -2, 1, "0000000000"},
      {"0000000000", 0, 1, "1000000000"},  {"1234567890", -1, 1, "1234567890"},
      {"1234567890", 0, 1, "9123456780"},  {"1200000001", 1, 1, "2100000001"},
      {"1200000000", 3, 3, "1230000000"},  {"3500000000", -3, 2, "1200000000"},
      {"3500000000", -2, 2, "3500000000"}, {"1000000000", 1, 1, "1000000000"},
      {"1200000000", -1, 3, "1200000000"}, {"1300000000", -2, 2, "1300000000"},
      {"1230000001", 0, 4, "1234000001"},  {"9123456781", 0, 2, "8912345671"},
      {"ab12000000", -1, 1, "ab12000000"}, {"2000000000", 5, 5, "1000200000"},
  };
  for (const auto& c : cases) {
    // A copy, because the routine rewrites the text in place.
    std::string t = c.in;
    int16_t result = 0;
    adppdat::SlotOrderDigits(static_cast<int16_t>(c.mode), t, result);
    EXPECT_EQ(result, c.result) << c.in << " mode " << c.mode;
    EXPECT_EQ(t, c.out) << c.in << " mode " << c.mode;
  }
}

TEST_F(HubFiles, SlotOrderFileIsFilledWithZeros) {
  int32_t rec = 0;
  adppdat::SlotOrderFile(0, rec);
  EXPECT_EQ(rec, 4608);
  // Taking the rest of the file from byte 46070 also proves that nothing follows record 4608.
  EXPECT_EQ(Bytes("c:\\veskexe\\dat\\AD003.DAT").substr(4607 * 10), "0000000000");
  G().CurrentSlotOrder.SetOrder("1200000001");
  rec = 42;
  adppdat::SlotOrderFile(2, rec);
  // Overwrites the buffer so that the order checked next can only have come from the file.
  G().CurrentSlotOrder.SetOrder("0000000000");
  adppdat::SlotOrderFile(1, rec);
  EXPECT_EQ(G().CurrentSlotOrder.Order(), "1200000001");
  EXPECT_EQ(Bytes("c:\\veskexe\\dat\\AD003.DAT").substr(41 * 10, 10), "1200000001");
}

// The first call reports 40, the count before filling, although the file has 100 records
// afterwards. The job pad in the tests above reports the count after filling instead.
TEST_F(HubFiles, PathSettingsExtensionAndReadBeyond) {
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += std::string(40, static_cast<char>('a' + i % 26));
  PutBytes("c:\\veskexe\\data\\AD002.DAT", forty);
  int16_t rec = 0;
  adppdat::PathSettingsFile(0, rec);
  EXPECT_EQ(rec, 40);  // the count taken at opening
  EXPECT_EQ(Size("c:\\veskexe\\data\\AD002.DAT"), 100 * 40);
  EXPECT_EQ(Bytes("c:\\veskexe\\data\\AD002.DAT").substr(0, forty.size()), forty);
  G().CurrentPathSetting.SetText40("x");
  rec = 120;
  adppdat::PathSettingsFile(1, rec);
  EXPECT_EQ(G().CurrentPathSetting.Text40(), std::string(40, ' '));

  // A file already longer than 100 records keeps its length; 100 is a minimum here too.
  PutBytes("c:\\veskexe\\data\\AD002b.DAT", std::string(150 * 40, 'q'));
  adppdat::PathSettingsFileB(0, rec);
  EXPECT_EQ(rec, 150);
  EXPECT_EQ(Size("c:\\veskexe\\data\\AD002b.DAT"), 150 * 40);
}
