// The parameter store editor: browsing sets, the edit line, the technician code and the
// masked operator password.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "common/vbdat.h"
#include "common/vbppp.h"
#include "platform/files/files.h"
#include "platform/forms/headless.h"

namespace {

// Seeds four records through the real store and runs the form headless. Record 1000 of set 1
// serves twice: its text is the masked password, and its number, 3, is the target set the form
// opens with.
class ParameterEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() / ("dl_vbppp_" + std::to_string(rd()));
    std::filesystem::create_directories(root_ / "c/veskexe/vbpp");
    std::filesystem::create_directories(root_ / "c/veskqz/vbdat");
    std::filesystem::create_directories(root_ / "config");
    files::SetRoot(root_);
    vbdat::Reset();
    // The form trims only what is typed, so for T42 to match, ConfigLine has to deliver this line
    // without its blanks.
    std::ofstream(root_ / "config" / "technician-code.txt") << "  T42 \n";
    Put(1, 1000, "secret", 3);
    Put(1, 997, "stockpw", 5);
    Put(2, 5, "two-five", 0);
    Put(3, 5, "three-five", 7);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  // Writes by way of the shared CurrentMessage, as mode 2 has no other source; the first write to
  // a set also pads its file to 1200 records.
  static void Put(int16_t set, int16_t rec, const std::string& t, int16_t n) {
    records::MessageRecord m;
    m.SetText80(t);
    m.SetNumber(n);
    vbdat::G().CurrentMessage = m;
    int16_t mode = 2;
    vbdat::TextStoreFile(mode, rec, set);
  }
  // Overwrites CurrentMessage and TextStoreResult, so a test must not rely on them across this
  // call.
  static std::pair<std::string, int16_t> Get(int16_t set, int16_t rec) {
    int16_t mode = 1;
    vbdat::TextStoreFile(mode, rec, set);
    return {vbdat::G().TextStoreResult, vbdat::G().CurrentMessage.Number()};
  }
  std::filesystem::path root_;
  forms::HeadlessApp app;
};

TEST_F(ParameterEditor, OpensOnSetTwoWithTheStoredTargetSet) {
  vbppp f;
  f.Show();
  EXPECT_EQ(f.EditorTargetSet, 3);
  EXPECT_EQ(vbdat::G().TextStoreSet, 2);
  EXPECT_EQ(f.Text1[4].Text(), "two-five");
  EXPECT_EQ(f.Text3[4].Text(), "");
  f.Label2_Click(4);
  // Row 4 is record 5 in either set; the row came from set 2, the edit line comes from set 3.
  EXPECT_EQ(f.Text1[20].Text(), "three-five");   // read from the target set
  EXPECT_EQ(f.Text3[20].Text(), "7");
  f.Label3_Click(119);
  // Page 119 holds records 2381 to 2400; beyond 1200 they read as blank without failing.
  EXPECT_EQ(f.Label2[19].Caption(), "2400");
}

TEST_F(ParameterEditor, SaveNeedsTheTechnicianCode) {
  vbppp f;
  f.Show();
  // The target must be chosen before the row, because picking the row is what reads the edit line
  // from it.
  f.Label4_Click(1);
  f.Label2_Click(4);
  f.Text1[20].SetText("edited");
  EXPECT_FALSE(f.Command1[3].Enabled());
  f.Text2[0].SetFocus();
  f.Text2[0].Type("WRONG");
  f.Text2[0].PressKey(forms::vbKeyReturn);
  EXPECT_FALSE(f.Command1[3].Enabled());
  // Return on the wrong code moved the focus to box 1; coming back empties box 0, so WRONG isn't
  // left in front of the new code.
  f.Text2[0].SetFocus();
  f.Text2[0].Type(" T42 ");
  f.Text2[0].PressKey(forms::vbKeyReturn);
  ASSERT_TRUE(f.Command1[3].Enabled());
  f.Text1[20].SetText("edited");
  f.Command1[3].Click();
  EXPECT_EQ(Get(2, 5).first, "edited");
  EXPECT_EQ(f.EditorRow, 5);
}

TEST_F(ParameterEditor, RowsAreWrittenInPlaceOnlyWithTheCode) {
  vbppp f;
  f.Show();
  f.Text1[4].SetFocus();
  f.Text1[4].SetText("changed");
  // Leaving the box is what triggers the row write; without the code WriteRow returns at once.
  f.Text1[5].SetFocus();
  EXPECT_EQ(Get(2, 5).first, "two-five");
  f.Text2[0].SetFocus();
  f.Text2[0].Type("T42");
  f.Text1[4].SetFocus();
  f.Text1[4].SetText("changed");
  f.Text1[5].SetFocus();
  EXPECT_EQ(Get(2, 5).first, "changed");
}

TEST_F(ParameterEditor, OperatorPasswordIsMaskedAndKeptWhenNotRetyped) {
  vbppp f(true);
  f.Show();
  f.Label1_Click(0);
  f.Label3_Click(49);   // records 981-1000
  EXPECT_EQ(f.Text1[19].Text(), vbppp::kMask);
  EXPECT_EQ(f.Text1[16].Text(), vbppp::kMask);   // 997, the stock-solution password
  EXPECT_NE(f.Text1[15].Text(), vbppp::kMask);
  f.Text2[0].SetFocus();
  f.Text2[0].Type("T42");
  // Only the number changes, so the write finds the mask in the text box and puts the stored text
  // back with the new number 4.
  f.Text3[19].SetFocus();
  f.Text3[19].SetText("4");
  f.Text1[0].SetFocus();
  EXPECT_EQ(Get(1, 1000), std::make_pair(std::string("secret"), int16_t{4}));
  EXPECT_EQ(Get(1, 997).first, "stockpw");
}

TEST_F(ParameterEditor, HiddenHubLabelUnlocksOnlyWithTheCode) {
  vbppp f(true);
  f.Show();
  f.Label4_Click(12);
  EXPECT_FALSE(f.Command1[3].Enabled());
  // Set directly, since taking the focus would clear the box; no focus leaves it either, so the
  // label alone unlocks Save.
  f.Text2[0].SetText("T42");
  f.Label4_Click(12);
  EXPECT_TRUE(f.Command1[3].Enabled());
}

TEST_F(ParameterEditor, CatalogueNamesOfAnEntry) {
  records::CatalogueTextRecord c;
  c.SetText60("  speed  ");
  std::ofstream out(files::Map("c:\\veskqz\\vbdat\\QZKIN2.QZ"), std::ios::binary);
  out.write(reinterpret_cast<const char*>(c.data()), 80);
  out.write(reinterpret_cast<const char*>(c.data()), 80);
  out.close();
  vbppp f;
  f.Show();
  f.Text2[1].SetFocus();
  f.Text2[1].Type("2");
  f.Text2[2].SetFocus();
  // Entry 2 is looked up when box 1 loses the focus; language 2 goes to Label5[1], trimmed.
  EXPECT_EQ(f.Label5[1].Caption(), "speed");
}

// The edit line is a row of the page's table, below row 20 and in the rows' columns; the hub's
// next-page label and thirteenth target label are shown only there, the latter in the row of
// the target sets.
TEST_F(ParameterEditor, EditLineStandsUnderTheRowsInTheirColumns) {
  for (bool inHub : {false, true}) {
    SCOPED_TRACE(inHub);
    vbppp f(inHub);
    f.Show();
    EXPECT_GT(f.Text1[20].Top(), f.Text1[19].Top() + f.Text1[19].Height());
    for (auto* a : {&f.Text1, &f.Text3}) {
      EXPECT_EQ((*a)[20].Left(), (*a)[0].Left());
      EXPECT_EQ((*a)[20].Width(), (*a)[0].Width());
    }
    EXPECT_EQ(f.Label2[20].Left(), f.Label2[0].Left());
    for (int j = 1; j <= 19; ++j) EXPECT_GT(f.Text1[j].Top(), f.Text1[j - 1].Top()) << j;
    EXPECT_EQ(f.Label6.Visible(), inHub);
    if (inHub) {
      EXPECT_EQ(f.Label4[12].Top(), f.Label4[0].Top());
      EXPECT_GT(f.Label4[12].Left(), f.Label4[11].Left());
    }
    EXPECT_EQ(f.Caption(), "~");
    EXPECT_EQ(f.WindowTitle(), "參數編輯 Parameter store editor");
    size_t titled = 0;
    for (const auto& g : f.Groups()) titled += g.frame && !g.title.empty();
    EXPECT_GE(titled, 8u);
  }
}

}  // namespace
