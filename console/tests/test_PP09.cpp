// The machine settings screen: loading, marking unused fields, saving with the technician
// code and storing the operator fields without it.
#include "console/PP09.h"
#include "console/tests/test_plsdat_fixture.h"
#include "platform/text/text.h"

namespace {

class Settings : public ConsoleFiles {
 protected:
  void SetUp() override {
    ConsoleFiles::SetUp();
    std::string all;
    for (int p = 1; p <= 64; ++p) all += text::PadRight(std::to_string(p), 8) + text::PadRight("S" + std::to_string(p), 8);
    PutBytes(plsdat::kMachineParameterFile, all);
    std::filesystem::create_directories(root_ / "config");
    std::ofstream(root_ / "config" / "console-technician.txt") << "ABC1234567890\n";
    PutText(361, "MACHINE SETTINGS");
    PutText(370, "MINIMUM STOCK");
  }
  std::string Field(int p, int field) {
    std::string b = Bytes(plsdat::kMachineParameterFile);
    return b.substr(static_cast<size_t>(16 * (p - 1) + 8 * (field - 1)), 8);
  }
  // Types into a box and leaves it with Enter.
  void Enter(PP09& f, int box, const std::string& typed) {
    f.Text1[box].SetFocus();
    f.Text1[box].Type(typed);
    f.Text1[box].PressKey(forms::vbKeyReturn);
  }
  static int Box(int p, int field) { return 2 * (p - 1) + field - 1; }
};

TEST_F(Settings, LoadShowsTheParametersAndMarksUnusedFields) {
  PP09 f;
  f.Show();
  EXPECT_EQ(f.Caption(), "MACHINE SETTINGS");
  EXPECT_EQ(f.Label2[8].Caption(), "MINIMUM STOCK");
  EXPECT_EQ(f.Label2[71].Caption(), "PLC 19200,E,7");
  EXPECT_EQ(f.Label2[80].Caption(), " -------- ");  // parameter 81 is not in use
  EXPECT_EQ(f.Label1[89].Caption(), "90");
  EXPECT_EQ(f.Text1[Box(9, 1)].Text(), "9");
  EXPECT_EQ(f.Text1[Box(9, 2)].Text(), "S9");
  EXPECT_EQ(f.Text1[Box(8, 1)].Text(), "---");
  EXPECT_EQ(f.Text1[Box(8, 2)].Text(), "---");
  EXPECT_EQ(f.Label2[7].Caption(), " -------- ");
  EXPECT_EQ(f.Text1[Box(4, 1)].Text(), "4");
  EXPECT_EQ(f.Text1[Box(4, 2)].Text(), "---");
  EXPECT_EQ(f.Text1[Box(67, 1)].Text(), "");  // beyond the 64 records of the file
  EXPECT_FALSE(f.Command1[0].Enabled());
}

TEST_F(Settings, SaveWithTheTechnicianCode) {
  PP09 f;
  f.Show();
  Enter(f, PP09::kAccessBox, "abc1234567890");  // typed letters become capitals
  EXPECT_EQ(f.AccessFlag(), 1);
  ASSERT_TRUE(f.Command1[0].Enabled());
  Enter(f, Box(1, 1), "0");       // a zero is stored as an empty field
  Enter(f, Box(2, 1), "");        // an emptied box gets its value back
  Enter(f, Box(70, 1), "3");
  f.Command1[0].Click();
  EXPECT_EQ(Size(plsdat::kMachineParameterFile), 90 * 16);
  EXPECT_EQ(Field(1, 1), std::string(8, ' '));
  EXPECT_EQ(Field(2, 1), "2       ");
  EXPECT_EQ(Field(70, 1), "3       ");
  EXPECT_EQ(Field(8, 1), "---     ");
  EXPECT_EQ(Field(8, 2), "---     ");
  // Parameter 11 keeps what it held: its "---" boxes would reset the position error limit.
  EXPECT_EQ(Field(11, 1), "11      ");
  EXPECT_EQ(Field(11, 2), "S11     ");
  EXPECT_TRUE(f.Command1[1].HasFocus());
}

TEST_F(Settings, WrongCodeLeavesSaveDisabled) {
  PP09 f;
  f.Show();
  Enter(f, PP09::kAccessBox, "ABC123456789");
  EXPECT_EQ(f.AccessFlag(), 0);
  EXPECT_FALSE(f.Command1[0].Enabled());
  EXPECT_TRUE(app.messages().empty());
}

TEST_F(Settings, OperatorFieldsAreStoredAloneWithoutTheCode) {
  PP09 f;
  f.Show();
  Enter(f, Box(10, 1), "77");   // not an operator field
  EXPECT_EQ(Field(10, 1), "10      ");
  Enter(f, Box(9, 1), "5");     // operator field: stored at once
  EXPECT_EQ(Field(9, 1), "5       ");
  EXPECT_EQ(Field(9, 2), "S9      ");
  EXPECT_EQ(Field(10, 1), "10      ");  // the technician's field is not
  EXPECT_EQ(Field(8, 1), "8       ");
  Enter(f, Box(32, 2), "-4");
  EXPECT_EQ(Field(32, 2), "-4      ");
  Enter(f, Box(32, 1), "99");   // only the second field of parameter 32 is the operator's
  EXPECT_EQ(Field(32, 1), "32      ");
}

TEST_F(Settings, OperatorFieldWithTheCodeStoresEverything) {
  PP09 f;
  f.Show();
  Enter(f, PP09::kAccessBox, "ABC1234567890");
  Enter(f, Box(10, 1), "77");
  Enter(f, Box(90, 2), "12");
  EXPECT_EQ(Field(10, 1), "77      ");
  EXPECT_EQ(Field(90, 2), "12      ");
  EXPECT_EQ(Field(11, 1), "11      ");
}

TEST_F(Settings, CodeStaysValidAcrossActivationsAndEndRequestsTheButtons) {
  PP09 f;
  f.Show();
  Enter(f, PP09::kAccessBox, "ABC1234567890");
  forms::Form other("other");
  other.Show();
  f.Show();
  EXPECT_TRUE(f.Command1[0].Enabled());
  f.Command1[1].Click();
  EXPECT_EQ(consoletables::T().MainButtonsRequest, 2);
  EXPECT_FALSE(f.Loaded());
}

TEST_F(Settings, KeysMoveBetweenBoxes) {
  PP09 f;
  f.Show();
  f.Text1[Box(3, 1)].SetFocus();
  f.Text1[Box(3, 1)].PressKey(forms::vbKeyUp);
  EXPECT_TRUE(f.Text1[Box(2, 2)].HasFocus());
  f.Text1[Box(90, 2)].SetFocus();
  f.Text1[Box(90, 2)].PressKey(forms::vbKeyReturn);
  EXPECT_TRUE(f.Command1[1].HasFocus());
  // Typing overwrites: the box is emptied on entry, backspace removes the last character.
  f.Text1[Box(5, 1)].SetFocus();
  f.Text1[Box(5, 1)].Type("12x");
  f.Text1[Box(5, 1)].PressKey(forms::vbKeyBack);
  EXPECT_EQ(f.Text1[Box(5, 1)].Text(), "12");
}

TEST(TechnicianCode, DefaultWithoutConfiguration) {
  files::SetRoot(std::filesystem::temp_directory_path() / "dl_conb_no_such_root");
  EXPECT_EQ(TechnicianAccessCode(), kDefaultTechnicianAccessCode);
  EXPECT_EQ(std::string(kDefaultTechnicianAccessCode).size(), 13u);
}

}  // namespace
