// A freshly prepared data root: the QC station's catalogues and language setting are there and
// its dialogs read their captions from them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "colorqc/tests/fixture.h"

namespace {

class StartData : public QcFiles {};

TEST_F(StartData, PreparedRootGivesLanguageOneAndTheDialogCaptions) {
  ASSERT_TRUE(PrepareRoot(root_));
  VBDATM::LoadLanguage();
  EXPECT_EQ(VBDATM::G().LanguageNumber, 1);
  for (int16_t rec : {1141, 1192, 1201, 1205, 1211, 1217, 1321, 1330}) EXPECT_NE(VBDATM::Caption(rec), "") << rec;
  EXPECT_EQ(VBDATM::Caption(1192), "接近 Near");
  // Shade texts in both message catalogues, and the detail headings.
  VBDATM::G().LanguageNumber = 1;
  EXPECT_EQ(VBDATM::Message(1481), "[偏淡]");
  VBDATM::G().LanguageNumber = 2;
  EXPECT_EQ(VBDATM::Message(1496), "[duller]");
  const std::string headings = Bytes("C:\\HWEXLY\\rrdat\\ssss40.qzs");
  ASSERT_EQ(headings.size(), 165u * 40);
  EXPECT_EQ(text::Trim(text::FromCp950(headings.substr(160 * 40, 36))), "批號 Lot");
  int16_t one = 1, err = 0;
  VBDATM::LanguageSettingFile(1, one, err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(VBDATM::G().LanguageNumber, 1);
  for (int language : {1, 2}) EXPECT_TRUE(Exists(VBDATM::MessageCataloguePath(language))) << language;
  // The database folders are there: a first count creates the files.
  int32_t n = -1;
  EXPECT_TRUE(NEQC::StandardFile(0, n));
  EXPECT_TRUE(files::RecordFile("C:\\HWEXLY\\NEQC\\dat\\QCA.480", 480).Open());
}

}  // namespace
