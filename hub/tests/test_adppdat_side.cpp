/*
 * Checks the smaller files around the jobs: numbered settings, code table, job name index,
 * position sets, dispensing history, print layout, machine parameters and stock solutions. They
 * share the pattern of a mode, a record number and a buffer in G(), but differ in what happens
 * when a file is missing or short and when a read goes past its end. The tests pin down these
 * differences, partly by reading the bytes directly. Values passed by reference return counts or
 * results, so they are set again between calls where it matters.
 */
#include "hub/tests/fixture.h"

using adppdat::G;

TEST_F(HubFiles, NumberedSettingNamesAndReadBeyondCount) {
  // The number is filled to two digits, so 7 becomes QZ07.
  EXPECT_EQ(adppdat::NumberedSettingPath(7), "C:\\VESKEXE\\WEXLY\\QZ07.DAT");
  EXPECT_EQ(adppdat::NumberedSettingPath(44), "C:\\VESKEXE\\WEXLY\\QZ44.DAT");
  for (int16_t i = 1; i <= 10; ++i) {
    G().CurrentNumberedSetting.SetText20("rec" + std::to_string(i));
    adppdat::NumberedSettingFile(2, i, 44);
  }
  int16_t r = 3;
  adppdat::NumberedSettingFile(1, r, 44);
  EXPECT_EQ(text::Trim(G().CurrentNumberedSetting.Text20()), "rec3");
  r = 12;
  // Reading past the last record still returns true and leaves rec3 in the buffer, so the return
  // value does not tell whether record 12 exists.
  EXPECT_TRUE(adppdat::NumberedSettingFile(1, r, 44));
  EXPECT_EQ(text::Trim(G().CurrentNumberedSetting.Text20()), "rec3");
  // Ten records of 20 bytes; the read of record 12 did not lengthen the file.
  EXPECT_EQ(Size("C:\\VESKEXE\\WEXLY\\QZ44.DAT"), 200);
  std::filesystem::remove_all(root_ / "c" / "VESKEXE" / "WEXLY");
  EXPECT_FALSE(adppdat::NumberedSettingFile(1, r, 44));  // the caller's policy applies
}

// The first use creates 100 records of 160 bytes with blank names. That filling must not spoil the
// buffer, because a first write has to store the caller's data and not a blank record.
TEST_F(HubFiles, CodeTableIsCreatedWithHundredBlankNames) {
  G().CurrentCodeTable.SetName("KEPT");
  G().CurrentCodeTable.SetDefault(4.5f);
  int16_t r = 0;
  std::string name;
  float amount = 0;
  adppdat::CodeTableFile(0, r, name, amount);
  EXPECT_EQ(r, 100);
  std::string b = Bytes("c:\\veskexe\\data\\code.DAT");
  EXPECT_EQ(b.size(), 16000u);
  EXPECT_EQ(b.substr(99 * 160, 20), std::string(20, ' '));
  EXPECT_EQ(text::Trim(G().CurrentCodeTable.Name()), "KEPT");  // the buffer is not changed
  // a write on a fresh file stores the caller's name
  std::filesystem::remove(Local("c:\\veskexe\\data\\code.DAT"));
  r = 5;
  adppdat::CodeTableFile(2, r, name, amount);
  // Record 5 starts at 4 * 160 = 640.
  EXPECT_EQ(Bytes("c:\\veskexe\\data\\code.DAT").substr(4 * 160, 4), "KEPT");
}

TEST_F(HubFiles, CodeTableBandLookup) {
  auto& c = G().CurrentCodeTable;
  c.SetName("  RED  ");
  c.SetDefault(9);
  // Pairs of limit and value. The second has limit 0 and the fourth value 0, so both are passed
  // over and the usable bands are 10 with 2 and 20 with 3.
  const float bands[][2] = {{10, 2}, {0, 5}, {20, 3}, {30, 0}};
  for (int i = 0; i < 4; ++i) {
    c.SetLimit(i + 1, bands[i][0]);
    c.SetValue(i + 1, bands[i][1]);
  }
  int16_t r = 1;
  std::string name;
  float amount = 0;
  adppdat::CodeTableFile(2, r, name, amount);
  G().CurrentCodeTable = hub::CodeTableRecord();
  G().CurrentCodeTable.SetDefault(1);
  r = 2;
  adppdat::CodeTableFile(2, r, name, amount);  // no usable band
  struct Case { int16_t rec; float in, out; };
  // A limit is exclusive: 5 lies below 10 and gives 2, but 10 itself falls into the next band and
  // gives 3. Above the last usable limit its value still holds, so 25 gives 3. Amounts of 0 or
  // less, and a record without usable bands, give the default.
  const Case cases[] = {{1, 5, 2}, {1, 10, 3}, {1, 25, 3}, {1, 0, 9}, {1, -1, 9}, {2, 5, 1}, {2, 0, 1}};
  for (const auto& k : cases) {
    int16_t rec = k.rec;
    // The amount goes in as the quantity and comes back as the looked-up value, so it is loaded
    // for each case.
    amount = k.in;
    adppdat::CodeTableFile(3, rec, name, amount);
    EXPECT_EQ(amount, k.out) << k.rec << " " << k.in;
  }
  r = 1;
  adppdat::CodeTableFile(3, r, name, amount);
  // The name is returned without the blanks that were stored around it.
  EXPECT_EQ(name, "RED");
}

TEST_F(HubFiles, JobNameIndexSearch) {
  int16_t r = 0, count = 0;
  int32_t num = 0;
  adppdat::JobNameIndexFile(0, r, "", num, count);
  EXPECT_EQ(r, 4608);
  EXPECT_EQ(Size("c:\\veskexe\\data\\namead.DAT"), 4608 * 39);
  struct Entry { int16_t row; const char* addr; int32_t rec; };
  const Entry entries[] = {{221, "B205", 1981}, {300, "B404", 2700}, {4000, "V101", 30000}};
  for (const auto& e : entries) {
    int16_t row = e.row;
    int32_t n = e.rec;
    // The address must start after exactly 30 characters of name, hence the padding. All three
    // rows have the name B205, and the addresses differ.
    adppdat::JobNameIndexFile(1, row, text::PadRight("B205", 30) + e.addr, n, count);
  }
  r = 10;
  num = 0;
  adppdat::JobNameIndexFile(2, r, "B205", num, count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(num, 1981);
  // A match is ten characters: the record number in five digits, then the address in five, so 1981
  // at B205 becomes "01981B205 ". Unused entries are ten blanks.
  EXPECT_EQ(G().JobNameMatches[0], "01981B205 ");
  EXPECT_EQ(G().JobNameMatches[1], "02700B404 ");
  EXPECT_EQ(G().JobNameMatches[3], std::string(10, ' '));

  // With r at -1 the first match goes into num and the buffer while count stays 0, so a caller
  // must test num here and not count.
  r = -1;
  num = 0;
  adppdat::JobNameIndexFile(2, r, "B205", num, count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(num, 1981);
  EXPECT_EQ(G().CurrentJobName.Record(), 1981);

  r = 0;
  num = 0;
  adppdat::JobNameIndexFile(2, r, "B205 ", num, count);  // trailing blank: no match
  EXPECT_EQ(count, 0);
  EXPECT_EQ(num, 0);

  G().JobNameMatches[0] = "unchanged";
  num = 55;
  // A blank name sets num to 0 but leaves the match list alone, so old matches can still stand
  // there.
  adppdat::JobNameIndexFile(2, r, "   ", num, count);
  EXPECT_EQ(num, 0);
  EXPECT_EQ(G().JobNameMatches[0], "unchanged");
}

TEST_F(HubFiles, JobNameRecordLayout) {
  int16_t row = 2, count = 0;
  // Four different bytes, so a wrong byte order would show. Row 2 starts at byte 39, and its
  // fields are 30 of name, 5 of address and 4 of record number.
  int32_t n = 0x01020304;
  adppdat::JobNameIndexFile(1, row, "NAME", n, count);
  std::string b = Bytes("c:\\veskexe\\data\\namead.DAT").substr(39, 39);
  EXPECT_EQ(b.substr(0, 30), text::PadRight("NAME", 30));
  EXPECT_EQ(b.substr(30, 5), "     ");
  EXPECT_EQ(LeI32(b, 36), 0x01020304);
}

TEST_F(HubFiles, PositionSetCompaction) {
  hub::PositionSetRecord r;
  // One more than two steps of 1000, so that repeated compaction passes through 1001, 1 and 0.
  for (int16_t k = 1; k <= 2001; ++k) {
    r.SetJobCode(1, "SET" + std::to_string(k));
    r.SetRecord(1, k);
    G().CurrentPositionSet = r;
    adppdat::PositionSetFile(2, k);
  }
  int16_t n = 0;
  // Mode -98 drops the oldest 1000 sets and moves the rest to the front, so old record 1001
  // becomes record 1. The helper file must be gone afterwards.
  adppdat::PositionSetFile(-98, n);
  adppdat::PositionSetFile(0, n);
  EXPECT_EQ(n, 1001);
  int16_t one = 1;
  adppdat::PositionSetFile(1, one);
  EXPECT_EQ(text::Trim(G().CurrentPositionSet.JobCode(1)), "SET1001");
  EXPECT_EQ(G().CurrentPositionSet.Record(1), 1001);
  EXPECT_FALSE(Exists("c:\\veskexe\\DAT\\AD24AXB.DAT"));

  // 1000 sets or fewer leave an empty file
  int16_t m = 0;
  // 1001 sets are still one more than a full step, so a single set remains. The next pass has no
  // more than 1000 to drop and empties the file without deleting it.
  adppdat::PositionSetFile(-98, m);
  adppdat::PositionSetFile(0, m);
  EXPECT_EQ(m, 1);
  adppdat::PositionSetFile(-98, m);
  adppdat::PositionSetFile(0, m);
  EXPECT_EQ(m, 0);
  EXPECT_TRUE(Exists("c:\\veskexe\\DAT\\AD24AX.DAT"));
}

TEST_F(HubFiles, PositionSetBlankBuffer) {
  G().CurrentPositionSet.SetJobCode(3, "X");
  G().CurrentPositionSet.SetVersion(3, 4);
  int16_t n = 0;
  // Mode -99 clears the buffer and does not open the file, which is why no file appears.
  adppdat::PositionSetFile(-99, n);
  EXPECT_EQ(G().CurrentPositionSet.JobCode(3), std::string(30, ' '));
  EXPECT_EQ(G().CurrentPositionSet.Version(3), 0);
  EXPECT_FALSE(Exists("c:\\veskexe\\DAT\\AD24AX.DAT"));
}

TEST_F(HubFiles, HistoryFilesModes) {
  int32_t r = 0;
  // Counting creates the three files empty when their folders are there, so 0 means an empty
  // history and not a failure.
  adppdat::DispenseHistoryFiles(0, r, "2403");
  EXPECT_EQ(r, 0);
  EXPECT_EQ(Size("c:\\QZ07EXE\\DATM\\A2403.dat"), 0);
  EXPECT_EQ(Size("c:\\ROROZA2\\b2403.dat"), 0);
  EXPECT_EQ(Size("c:\\ROROZA2\\c2403.dat"), 0);

  records::DispenseHistoryRecord h;
  h.SetJobCode("JOB-1");
  // Filler of one record length, 640 bytes here and 60 in the b file, puts the real data in record
  // 2 of both.
  PutBytes("c:\\QZ07EXE\\DATM\\A2403.dat", std::string(640, 'z') + std::string(h.bytes.begin(), h.bytes.end()));
  records::DispenseHistoryAmountsRecord a;
  a.SetOrderedAmount(2, 1.5f);
  PutBytes("c:\\ROROZA2\\b2403.dat", std::string(60, '\0') + std::string(a.bytes.begin(), a.bytes.end()));
  r = 2;
  adppdat::DispenseHistoryFiles(1, r, "2403");
  EXPECT_EQ(r, 2);
  EXPECT_EQ(text::Trim(G().CurrentDispenseHistory.JobCode()), "JOB-1");
  EXPECT_EQ(G().CurrentDispenseAmounts.OrderedAmount(2), 1.5f);
  EXPECT_EQ(G().CurrentDispenseWeights.Target(1), 0);  // c file shorter: a zero record
  r = 3;
  // Record 3 does not exist; r keeps its value and the buffer keeps JOB-1, so the caller has to
  // compare with the count first. Record 0 is reported as -999.
  adppdat::DispenseHistoryFiles(1, r, "2403");
  EXPECT_EQ(r, 3);
  EXPECT_EQ(text::Trim(G().CurrentDispenseHistory.JobCode()), "JOB-1");
  r = 0;
  adppdat::DispenseHistoryFiles(1, r, "2403");
  EXPECT_EQ(r, -999);
  // Mode 5 deletes the A and c files but keeps the b file, and it runs although r still holds -999
  // from the failed read.
  adppdat::DispenseHistoryFiles(5, r, "2403");
  EXPECT_FALSE(Exists("c:\\QZ07EXE\\DATM\\A2403.dat"));
  EXPECT_FALSE(Exists("c:\\ROROZA2\\c2403.dat"));
  EXPECT_TRUE(Exists("c:\\ROROZA2\\b2403.dat"));
  std::filesystem::remove_all(root_ / "c" / "ROROZA2");
  r = 0;
  adppdat::DispenseHistoryFiles(0, r, "2404");
  EXPECT_EQ(r, -999);
}

TEST_F(HubFiles, PrintLayoutFillsToTwelveWithTheBuffer) {
  // New records are copies of the current buffer, not blanks, so this value turns up again in
  // record 12.
  G().CurrentPrintLayout.SetValue(1, 77);
  int16_t r = 0;
  adppdat::PrintLayoutFile(0, r, "tres.dat");  // below 1: nothing at all
  EXPECT_FALSE(Exists("c:\\veskexe\\data\\tres.dat"));
  // Even a count needs a number of at least 1 on entry. The answer is the count before filling, so
  // the first call gives 0 and a later one 12.
  r = 1;
  adppdat::PrintLayoutFile(0, r, "tres.dat");
  EXPECT_EQ(r, 0);  // the count found at opening
  std::string b = Bytes("c:\\veskexe\\data\\tres.dat");
  ASSERT_EQ(b.size(), 1200u);
  EXPECT_EQ(LeI16(b, 11 * 100 + 1), 77);
  r = 3;
  adppdat::PrintLayoutFile(0, r, "tres.dat");
  EXPECT_EQ(r, 12);
}

TEST_F(HubFiles, MachineParametersExtendTo64Blank) {
  // Fifty records of 16 bytes are 800 bytes. Opening adds 14 blank ones to reach 64 before the
  // read, and the old ones stay as they are.
  PutBytes("c:\\veskexe\\data\\plc8.DAT", std::string(50 * 16, '1'));
  int16_t r = 9;
  adppdat::MachineParameterFile(1, r);
  EXPECT_EQ(G().CurrentMachineParameter.First(), "11111111");
  std::string b = Bytes("c:\\veskexe\\data\\plc8.DAT");
  EXPECT_EQ(b, std::string(50 * 16, '1') + std::string(14 * 16, ' '));
  // Record 60 is one of the added blanks and counts as 0.
  r = 60;
  adppdat::MachineParameterFile(1, r);
  EXPECT_EQ(text::Val(G().CurrentMachineParameter.Second()), 0);
  adppdat::MachineParameterFile(0, r);
  EXPECT_EQ(r, 64);
}

struct AgeCase {
  const char* stamp;
  // The clock at reading time, set through At; the expected age is in hours.
  int y, mo, d, h, mi;
  float age;
};

TEST_F(HubFiles, StockSolutionAgeOnTheRealCalendar) {
  // From 1 March 08:15 to 2 March 09:45 is 25 hours 30 minutes, hence 25.5. The cap looks at whole
  // hours: 41 days and 15:30 is 999 hours and a half and passes as 999.5, while half an hour later
  // 1000 is reached and 999 comes back. An empty stamp also gives 999, and a stamp ahead of the
  // clock gives a negative age.
  const AgeCase cases[] = {
      {"2024/03/01/08/15", 2024, 3, 2, 9, 45, 25.5f},
      {"2024/02/28/23/50", 2024, 3, 1, 0, 10, 24.0f + 1.0f / 3.0f},  // 29 February counts
      {"2023/02/28/23/50", 2023, 3, 1, 0, 10, 1.0f / 3.0f},
      {"2023/12/31/23/00", 2024, 1, 1, 1, 0, 2.0f},
      {"2024/03/05/10/30", 2024, 3, 6, 10, 15, 23.75f},
      {"2024/01/31/10/00", 2024, 3, 2, 10, 0, 744.0f},
      {"", 2024, 3, 2, 10, 0, 999.0f},
      {"2024/01/01/00/00", 2024, 2, 11, 15, 30, 999.5f},   // 999 whole hours and 30 minutes
      {"2024/01/01/00/00", 2024, 2, 11, 16, 0, 999.0f},    // 1000 hours: capped
      {"2024/03/02/10/00", 2024, 3, 2, 8, 0, -2.0f},
  };
  int16_t rec = 4;
  for (const auto& c : cases) {
    G().CurrentStockSolution.SetStamp(c.stamp);
    G().CurrentStockSolution.SetEntry3(5.0f);
    float age = 0;
    adppdat::StockSolutionFile(2, rec, age);
    // Empties the buffer between write and read, so stamp and entry must come from the file. The
    // clock is set after the write because the age is worked out on reading.
    G().CurrentStockSolution = records::StockSolutionRecord();
    At(c.y, c.mo, c.d, c.h, c.mi);
    adppdat::StockSolutionFile(1, rec, age);
    EXPECT_NEAR(age, c.age, 1e-3) << c.stamp;
    EXPECT_EQ(G().CurrentStockSolution.Entry3(), 5.0f);
  }
  // The cases rewrite the same record 4, so the file stays at four records of 80 bytes.
  EXPECT_EQ(Size("c:\\veskexe\\data\\ADD20.DAT"), 4 * 80);
  // records skipped on the way hold zero bytes
  EXPECT_EQ(Bytes("c:\\veskexe\\data\\ADD20.DAT").substr(0, 240), std::string(240, '\0'));
}
