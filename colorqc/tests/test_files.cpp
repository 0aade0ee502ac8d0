// The record files of the standards database and the caption and message catalogues.
#include <gtest/gtest.h>

#include "colorqc/tests/fixture.h"

namespace {

using records::CatalogueTextRecord;

class RecordFiles : public QcFiles {};

// Mode 0 hands the number of records back through its argument. n starts at 99, so the zero has to
// come from the call, and counting has a side effect: it leaves a file of no bytes where there was
// none.
TEST_F(RecordFiles, MissingStandardsListCountsZeroAndExistsAfterwards) {
  ASSERT_FALSE(Exists(NEQC::StandardPath()));
  int32_t n = 99;
  ASSERT_TRUE(NEQC::StandardFile(0, n));
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(Exists(NEQC::StandardPath()));
  EXPECT_EQ(Size(NEQC::StandardPath()), 0);
}

TEST_F(RecordFiles, DeleteMarkTogglesAndKeepsTheRest) {
  int32_t r = qcfix::AddStandard("RED 12", "AB", "CD", 4);
  // Mode 3 turns the delete mark over, so the same call first marks the standard and then unmarks
  // it.
  ASSERT_TRUE(NEQC::StandardFile(3, r));
  // Index 56 is column 57, right behind the four-byte number in columns 53 to 56 that is checked
  // last: the string index counts from 0, LeI32 from 1.
  EXPECT_EQ(Bytes(NEQC::StandardPath())[56], '*');
  ASSERT_TRUE(NEQC::StandardFile(3, r));
  const std::string b = Bytes(NEQC::StandardPath());
  EXPECT_EQ(b[56], ' ');
  EXPECT_EQ(b.substr(0, 16), "RED 12          ");
  EXPECT_EQ(LeI32(b, 53), 4);
}

TEST_F(RecordFiles, CurveWritesAppendBelowOneAndOverwriteOtherwise) {
  for (int k = 0; k < 8; ++k) qcfix::AddCurve(static_cast<int16_t>(100 * k));
  // The cases run in order on one growing file. Eight curves of 32 bytes are there; 0 appends the
  // ninth, -5 the tenth, and 7 overwrites, so the size stays at ten records. Another order of
  // cases would need other numbers.
  struct Case { int32_t given, back; long long size; } cases[] = {{0, 9, 9 * 32}, {-5, 10, 10 * 32}, {7, 7, 10 * 32}};
  for (auto c : cases) {
    NEQC::G().CurveRecordBuffer.SetValue(1, 4242);
    int32_t r = c.given;
    ASSERT_TRUE(NEQC::CurveFile(2, r));
    EXPECT_EQ(r, c.back) << c.given;
    EXPECT_EQ(Size(NEQC::CurvePath()), c.size) << c.given;
    // LeI16 takes a position counted from 1: record 9 starts at (9 - 1) * 32 + 1 = 257.
    EXPECT_EQ(LeI16(Bytes(NEQC::CurvePath()), static_cast<size_t>((c.back - 1) * 32 + 1)), 4242);
  }
  // A read of record 0 is a file error in the curve and detail files.
  int32_t zero = 0;
  EXPECT_FALSE(NEQC::CurveFile(1, zero));
  EXPECT_FALSE(NEQC::StandardDetailFile(1, zero));
}

// A short trailing record is a torn write and does not count.
TEST_F(RecordFiles, CountsTakeWholeRecordsOnly) {
  // The same 90 bytes give different counts because the records differ in length: a note takes 30,
  // so there are exactly three, while a second standard does not fit.
  PutBytes(NEQC::StandardPath(), std::string(90, ' '));
  PutBytes(NEQC::NotePath(), std::string(90, ' '));
  int32_t a = 0, b = 0;
  ASSERT_TRUE(NEQC::StandardFile(0, a));
  ASSERT_TRUE(NEQC::NoteFile(0, b));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);
}

TEST_F(RecordFiles, GuardedReadsAndWritesIgnoreRecordZero) {
  qcfix::PutNote(1, "S1", 5, 0);
  NEQC::G().CurrentNote.SetName("KEEP");
  int32_t zero = 0;
  // Unlike the curve and detail files, the note file takes record 0 as nothing to do and still
  // returns true, so a caller cannot tell from the result that no record was moved.
  EXPECT_TRUE(NEQC::NoteFile(1, zero));
  EXPECT_TRUE(NEQC::NoteFile(2, zero));
  EXPECT_EQ(text::Trim(NEQC::G().CurrentNote.Name()), "KEEP");
  // Still the one note of 30 bytes: a write to record 0 does not append here, as it does in the
  // curve file.
  EXPECT_EQ(Size(NEQC::NotePath()), 30);
  int16_t z16 = 0;
  NEQC::G().ReportSettingsBuffer.SetSetting("X");
  EXPECT_TRUE(NEQC::ReportSettingsFile(2, z16));
  // The skipped write still creates the file with its twenty blank records; only the "X" goes
  // nowhere.
  EXPECT_EQ(Bytes(NEQC::ReportSettingsPath()), std::string(20 * 150, ' '));
}

TEST_F(RecordFiles, ReportSettingsFileStartsWithTwentyBlankRecords) {
  int16_t n = -1;
  ASSERT_TRUE(NEQC::ReportSettingsFile(0, n));
  EXPECT_EQ(n, 0);  // the count found when it was opened
  EXPECT_EQ(Bytes(NEQC::ReportSettingsPath()), std::string(3000, ' '));
  // A shorter file keeps its records; a file of 20 or more is left as it is.
  std::string three = std::string(150, 'a') + std::string(150, 'b') + std::string(150, 'c');
  PutBytes(NEQC::ReportSettingsPath(), three);
  ASSERT_TRUE(NEQC::ReportSettingsFile(0, n));
  // The count is again the one from before the filling: 3, although the file holds 20 records when
  // the call returns.
  EXPECT_EQ(n, 3);
  EXPECT_EQ(Bytes(NEQC::ReportSettingsPath()), three + std::string(17 * 150, ' '));
  // 25 records lie above the minimum of twenty, so opening the file must neither cut nor extend
  // it.
  std::string many(25 * 150, 'z');
  PutBytes(NEQC::ReportSettingsPath(), many);
  int16_t two = 2;
  ASSERT_TRUE(NEQC::ReportSettingsFile(1, two));
  EXPECT_EQ(Bytes(NEQC::ReportSettingsPath()), many);
  EXPECT_EQ(NEQC::G().ReportSettingsBuffer.Setting(), std::string(150, 'z'));
}

TEST_F(RecordFiles, HueChartPointsRoundTrip) {
  float a = 1.5f, b = -2.25f, v = 7;
  // Writing point 3 into a missing file makes room for points 1 and 2 as well: three points of
  // three 4-byte singles are 36 bytes. The values have exact binary forms, so they can be compared
  // for equality after the round trip.
  ASSERT_TRUE(NEQC::HueChartPointFile(2, 3, a, b, v));
  EXPECT_EQ(Size(NEQC::HueChartPointPath()), 36);
  float x = 0, y = 0, z = 0;
  ASSERT_TRUE(NEQC::HueChartPointFile(1, 3, x, y, z));
  EXPECT_EQ(x, 1.5f);
  EXPECT_EQ(y, -2.25f);
  EXPECT_EQ(z, 7);
}

// The links are record numbers: the fifth argument of PutDetail and the fourth of PutNote name the
// next record, the last of PutDetail the detail's first entry. 0 ends a list.
TEST_F(RecordFiles, ListsWalkAndRewriteFromSlots) {
  // Details 7 -> 3 -> 12 of a standard; entries 2 -> 1 of detail 3.
  qcfix::PutDetail(7, "D7", "", 1, 3, 0);
  qcfix::PutDetail(3, "D3", "", 1, 12, 2);
  qcfix::PutDetail(12, "D12", "", 1, 0, 0);
  qcfix::PutNote(2, "S2", 0, 1);
  qcfix::PutNote(1, "S1", 0, 0);
  std::vector<int32_t> list;
  EXPECT_EQ(NEQC::DetailList(7, list), NEQC::Walk::Complete);
  EXPECT_EQ(list, (std::vector<int32_t>{7, 3, 12}));
  EXPECT_EQ(NEQC::EntryList(2, list), NEQC::Walk::Complete);
  EXPECT_EQ(list, (std::vector<int32_t>{2, 1}));
  // A head of 0 is an empty list and counts as complete. The walk also clears what the vector held
  // before, here {2, 1}.
  EXPECT_EQ(NEQC::DetailList(0, list), NEQC::Walk::Complete);
  EXPECT_TRUE(list.empty());
  // Slots 2 = 12, 5 = 7 (others empty): the list becomes 12 -> 7.
  std::vector<int32_t> slots(501, 0);
  slots[2] = 12;
  slots[5] = 7;
  int32_t head = -1;
  // Slots are linked in ascending order and empty ones skipped. Detail 3 stands in no slot and
  // drops out, so detail 7, which pointed to it, must get a next number of 0; with its old link
  // the walk would run on through 3 and back to 12.
  ASSERT_TRUE(NEQC::RewriteDetailList(slots, head));
  EXPECT_EQ(head, 12);
  EXPECT_EQ(NEQC::DetailList(head, list), NEQC::Walk::Complete);
  EXPECT_EQ(list, (std::vector<int32_t>{12, 7}));
  // A list that runs in a circle, and one longer than the screens' 500 slots.
  qcfix::PutDetail(12, "D12", "", 1, 7, 0);
  qcfix::PutDetail(7, "D7", "", 1, 12, 0);
  EXPECT_EQ(NEQC::DetailList(12, list), NEQC::Walk::Loop);
  // Entry r points to r + 1 and entry 501 ends the chain, one more than the walk accepts.
  for (int32_t r = 1; r <= 501; ++r) qcfix::PutNote(r, "S", 0, r < 501 ? r + 1 : 0);
  EXPECT_EQ(NEQC::EntryList(1, list), NEQC::Walk::TooLong);
  qcfix::PutNote(501, "S", 0, 0);
  // With entry 500 as the end the list has exactly 500 members, which is still complete: the limit
  // itself is allowed.
  qcfix::PutNote(500, "S", 0, 0);
  EXPECT_EQ(NEQC::EntryList(1, list), NEQC::Walk::Complete);
  EXPECT_EQ(list.size(), 500u);
}

TEST_F(RecordFiles, PromotingAScratchCurveAppendsItToTheStoredCurves) {
  qcfix::AddCurve(1);
  for (int j = 1; j <= 16; ++j) NEQC::G().CurveRecordBuffer.SetValue(j, static_cast<int16_t>(5000 + j));
  int32_t s = 0;
  ASSERT_TRUE(NEQC::ScratchCurveFile(2, s));
  // s is set back to 0 because the first call left the new record's number in it; passing that on
  // would overwrite scratch curve 1 instead of appending the second.
  ASSERT_TRUE(NEQC::ScratchCurveFile(2, s = 0));
  EXPECT_EQ(s, 2);
  // A negative number stands for a scratch curve, -2 for the second; a positive one is a stored
  // curve already. Promotion replaces -2 by the new stored number, 2 behind the one curve there,
  // and leaves 5 alone.
  int32_t ref = -2, stored = 5;
  ASSERT_TRUE(NEQC::PromoteCurve(ref));
  ASSERT_TRUE(NEQC::PromoteCurve(stored));
  EXPECT_EQ(ref, 2);
  EXPECT_EQ(stored, 5);
  // Stored record 2 starts at byte 33, and its first value is the 5001 set in the buffer above.
  EXPECT_EQ(LeI16(Bytes(NEQC::CurvePath()), 33), 5001);
  ASSERT_TRUE(NEQC::ScratchCurveFile(3, s));
  EXPECT_FALSE(Exists(NEQC::ScratchCurvePath()));
}

class Catalogues : public QcFiles {
 protected:
  // Builds one 80-byte catalogue record. The language matters in record 1 of catalogue 1, where
  // LoadLanguage takes it from, and in the language setting file.
  static std::string Rec(const std::string& text, const std::string& lang = "") {
    CatalogueTextRecord r;
    r.SetText60(text);
    r.SetField3(lang);
    return std::string(reinterpret_cast<const char*>(r.data()), 80);
  }
};

TEST_F(Catalogues, ShortCaptionCatalogueIsFilledTo200) {
  std::string file;
  for (int k = 1; k <= 150; ++k) file += Rec("T" + std::to_string(k), k == 1 ? "1" : "");
  const std::string path = VBDATM::CaptionCataloguePath(1);
  PutBytes(path, file);
  VBDATM::LoadLanguage();
  EXPECT_EQ(VBDATM::G().LanguageNumber, 1);
  int16_t n = 0, err = 9;
  std::string t;
  VBDATM::CaptionCatalogueText(0, n, err, t);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(n, 200);
  const std::string now = Bytes(path);
  EXPECT_EQ(now.substr(0, file.size()), file);
  EXPECT_EQ(now.substr(file.size()), std::string(50 * 80, ' '));
  // The three captions show the three zones: 150 is the last one supplied, 160 lies in the blank
  // filling, and 201 is past the end.
  EXPECT_EQ(VBDATM::Caption(150), "T150");
  EXPECT_EQ(VBDATM::Caption(201), "???");
  EXPECT_EQ(VBDATM::Caption(160), "");
}

TEST_F(Catalogues, NulsComeBackAsBlanks) {
  std::string r1 = Rec("", "1");
  std::string r2 = Rec("");
  // The length 9 is needed because the literal holds NULs and would otherwise end at once. The
  // outer NULs turn to blanks and are trimmed away; the one between AB and CD stays as a blank.
  r2.replace(0, 9, std::string("\0\0AB\0CD\0\0", 9));
  PutBytes(VBDATM::CaptionCataloguePath(1), r1 + r2);
  VBDATM::LoadLanguage();
  EXPECT_EQ(VBDATM::Caption(2), "AB CD");
}

TEST_F(Catalogues, BlankLanguageReadsCatalogueZero) {
  PutBytes(VBDATM::CaptionCataloguePath(1), Rec("HELLO"));
  VBDATM::LoadLanguage();
  // Catalogue 1 names no language, so its HELLO is not used: the number becomes 0 and catalogue 0
  // is created with 200 blank records.
  EXPECT_EQ(VBDATM::G().LanguageNumber, 0);
  EXPECT_EQ(VBDATM::Caption(1), "");
  EXPECT_EQ(Size(VBDATM::CaptionCataloguePath(0)), 200 * 80);
}

// The captions of a form read at once come out as LoadLanguage and a Caption call a record
// leave them, the files and the state included: from catalogue 1 or the language's own, with
// NULs as blanks, "???" past the end, a short catalogue filled to 200 records, and the result
// before when the catalogue cannot be opened.
TEST_F(Catalogues, CaptionsAtOnceAreTheCaptionsOneByOne) {
  auto catalogue = [&](int records, const std::string& lang, const std::string& prefix) {
    std::string file = Rec(prefix + "1", lang);
    for (int k = 2; k <= records; ++k) file += Rec(prefix + std::to_string(k));
    // Record 3 starts at byte 160 and its text takes two bytes, which holds only for a prefix of
    // one letter.
    file.replace(80 * 2 + 2, 3, std::string("\0X\0", 3));  // record 3: "p3" then NUL, X, NUL
    return file;
  };
  // The ranges are picked around the ends: 297 to 302 of 300 records runs two past the end, 148 to
  // 152 crosses from the supplied records into the filling, and 207 to 212 leaves the 210 of
  // language 5.
  struct Case {
    const char* what;
    std::string one, five;  // catalogues 1 and 5 ("" for none)
    int16_t first, count;
    bool blocked = false;  // catalogue 1's path taken by a folder
  } cases[] = {
      {"catalogue 1", catalogue(300, "1", "A"), "", 1, 6},
      {"across the end", catalogue(300, "1", "A"), "", 297, 6},
      {"short catalogue 1", catalogue(150, "1", "A"), "", 148, 5},
      {"language 5", catalogue(300, "5", "A"), catalogue(210, "", "F"), 207, 6},
      {"language 5 missing", catalogue(300, "5", "A"), "", 1, 3},
      {"blank language", catalogue(300, "", "A"), "", 1, 3},
      {"no catalogue 1", "", "", 1, 3},
      {"catalogue 1 unusable", "", "", 1, 3, true},
  };
  for (const Case& c : cases) {
    // Puts files and state back to the start of the case. remove_all is used because the path may
    // be a folder from a blocked case, and "before" makes a result that was left untouched
    // recognisable.
    auto put = [&] {
      for (int l : {0, 1, 5}) {
        const std::filesystem::path p = files::Map(VBDATM::CaptionCataloguePath(l));
        std::filesystem::remove_all(p);
      }
      if (!c.one.empty()) PutBytes(VBDATM::CaptionCataloguePath(1), c.one);
      if (!c.five.empty()) PutBytes(VBDATM::CaptionCataloguePath(5), c.five);
      if (c.blocked) std::filesystem::create_directories(files::Map(VBDATM::CaptionCataloguePath(1)));
      VBDATM::Reset();
      VBDATM::G().CatalogueTextResult = "before";
    };
    // Gathers the side effects in one string: the three file sizes, the language, the file name,
    // the last result and the raw record buffer.
    auto state = [&] {
      std::string all;
      for (int l : {0, 1, 5}) all += std::to_string(Size(VBDATM::CaptionCataloguePath(l))) + "/";
      const VBDATM::State& s = VBDATM::G();
      return all + std::to_string(s.LanguageNumber) + "|" + s.CatalogueFileName + "|" + s.CatalogueTextResult + "|" +
             std::string(reinterpret_cast<const char*>(s.CatalogueRecordBuffer.data()), 80);
    };
    put();
    VBDATM::LoadLanguage();
    std::vector<std::string> oneByOne;
    for (int16_t i = 0; i < c.count; ++i) oneByOne.push_back(VBDATM::Caption(static_cast<int16_t>(c.first + i)));
    const std::string wanted = state();
    // The first pass may have filled or created catalogues, so the second must begin from fresh
    // files or it would not meet the same conditions.
    put();
    EXPECT_EQ(VBDATM::Captions(c.first, c.count), oneByOne) << c.what;
    EXPECT_EQ(state(), wanted) << c.what;
  }
}

TEST_F(Catalogues, LanguageSettingGivesOneOutsideOneToSixteen) {
  // 1 and 16 are the ends of the range: 0, 17 and a blank field fall back to 1, while 16 is kept.
  struct Case { const char* field; int language; } cases[] = {{"0", 1}, {"17", 1}, {"", 1}, {"5", 5}, {"16", 16}};
  for (auto c : cases) {
    PutBytes(VBDATM::kLanguageSettingPath, Rec("", c.field));
    int16_t one = 1, err = 0;
    VBDATM::LanguageSettingFile(1, one, err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(VBDATM::G().LanguageNumber, c.language) << c.field;
    EXPECT_EQ(Size(VBDATM::kLanguageSettingPath), 20 * 80);
  }
  // Writing record 1 puts the number, left-aligned, in columns 66-70.
  VBDATM::G().LanguageNumber = 22;
  int16_t one = 1, err = 0;
  VBDATM::LanguageSettingFile(2, one, err);
  EXPECT_EQ(Bytes(VBDATM::kLanguageSettingPath).substr(60, 10), "     1    ");
}

TEST_F(Catalogues, MessagesFollowTheLanguageSettingAndLeaveNoEmptyFile) {
  PutBytes(VBDATM::kLanguageSettingPath, Rec("", "2"));
  PutBytes(VBDATM::MessageCataloguePath(2), Rec("one") + Rec("  Near  "));
  EXPECT_EQ(VBDATM::Message(2), "Near");
  EXPECT_EQ(VBDATM::G().LanguageNumber, 2);
  EXPECT_EQ(VBDATM::Message(3), "???");
  // The count follows the number in the state: the setting file still says 2, yet it is catalogue
  // 7 that is looked for, counted as 0 and not left behind.
  VBDATM::G().LanguageNumber = 7;
  int16_t n = -1, err = 0;
  std::string t;
  VBDATM::MessageCatalogueText(0, n, err, t);
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(Exists(VBDATM::MessageCataloguePath(7)));
  // A missing folder is an error; the result stays as it was.
  std::filesystem::remove_all(root_ / "c/hwexly/vbdat");
  VBDATM::G().LanguageNumber = 2;
  int16_t two = 2;
  VBDATM::MessageCatalogueText(1, two, err, t);
  EXPECT_EQ(err, 1);
  EXPECT_EQ(VBDATM::G().CatalogueTextResult, "???");
}

}  // namespace

namespace {

class ColourSettings : public QcFiles {};

TEST_F(ColourSettings, DefaultsAndValuesOfTheSettingsFile) {
  // Packs the values as 4-byte singles, the form in which the settings file holds them.
  auto singles = [](std::vector<float> v) {
    std::string b;
    for (float f : v) {
      uint8_t x[4];
      text::PutF32(x, 1, f);
      b.append(reinterpret_cast<const char*>(x), 4);
    }
    return b;
  };
  // The first single is the illuminant, the second the observer and the thirteenth the formula.
  // Missing values give 6, 10 and 0; so do an illuminant of 0 and a formula of 7.
  struct Case { std::vector<float> file; int illuminant, observer, formula; } cases[] = {
      {{}, 6, 10, 0},
      {{1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}, 1, 2, 3},
      {{9.5f, 1}, 10, 10, 0},        // 9.5 to the even neighbour; an observer below 2 is 10
      {{0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, 6, 10, 0},
  };
  for (const auto& c : cases) {
    PutBytes("c:\\hwexly\\DD004.qzs", singles(c.file));
    // The "x" shows that the call empties the header when there is no header file.
    std::string header = "x";
    EXPECT_TRUE(NEQC::ColourSettingsFile(0, header));
    EXPECT_EQ(colorqc::G().IlluminantIndex, c.illuminant);
    EXPECT_EQ(colorqc::G().ObserverAngle, c.observer);
    EXPECT_EQ(colorqc::G().DifferenceFormula, c.formula);
    EXPECT_EQ(header, "");
  }
  // With the settings file gone, the same call reads the header from its own file and creates the
  // settings file anew.
  std::filesystem::remove(Local("c:\\hwexly\\DD004.qzs"));
  PutBytes("c:\\hwexly\\DD100.qzs", text::PadRight("QC REPORT HEADER", 100));
  std::string header;
  EXPECT_TRUE(NEQC::ColourSettingsFile(0, header));
  EXPECT_EQ(text::Trim(header), "QC REPORT HEADER");
  EXPECT_TRUE(Exists("c:\\hwexly\\DD004.qzs"));
}

}  // namespace
