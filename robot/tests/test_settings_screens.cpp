// The machine parameter screen and the fixed bottle screen.
#include "platform/text/text.h"
#include "robot/QZAD2.h"
#include "robot/qzad1.h"
#include "robot/tests/robot_fixture.h"

namespace rp = robot::plsdat;

TEST_F(Robot, ParameterScreenPagesStoreEightCharactersAndComputePositions) {
  qzad1 q;
  q.Show();
  int16_t n = 0;
  ASSERT_TRUE(rp::MachineParameterFile(0, n));
  EXPECT_EQ(n, 64);
  EXPECT_EQ(q.Label2[0].Caption(), "PLC COM");
  EXPECT_EQ(q.Label2[41].Caption(), "天平穩定指定時間");
  EXPECT_EQ(q.Text1[0].Text(), "");
  q.Text1[0].SetText("123456789");
  q.Text1[1].SetText("2");
  q.Command1_Click(0);
  double v = 0, s = 0;
  rp::ParameterValues(1, v, s);
  EXPECT_EQ(v, 12345678);
  EXPECT_EQ(s, 2);

  // Page 6 is records 321..384; SAVE writes all of them, also the empty rows.
  q.Label3_Click(5);
  EXPECT_EQ(q.Label2[0].Caption(), "轉盤(1)瓶位 XY 座標");
  EXPECT_EQ(q.Label1[0].Caption(), "1");
  q.Text1[2 * 63].SetText("77");
  q.Command1_Click(0);
  ASSERT_TRUE(rp::MachineParameterFile(0, n));
  EXPECT_EQ(n, 384);
  rp::ParameterValues(384, v, s);
  EXPECT_EQ(v, 77);
  q.Label3_Click(2);
  EXPECT_EQ(q.Label1[0].Caption(), "65");

  // "瓶位計算" without settings says why and writes nothing.
  q.Command1_Click(2);
  ASSERT_EQ(app().messages().size(), 1u);
  EXPECT_NE(app().messages()[0].prompt.find("29"), std::string::npos);
}

TEST_F(Robot, FixedBottleScreenRemembersItsSetAndShowsMaterials) {
  StartData();
  {
    QZAD2 q;
    q.Show();
    EXPECT_EQ(q.SetRecord, 1);
    EXPECT_EQ(q.Text1[2].Text(), "3");
    EXPECT_EQ(q.Label4[2].Caption(), "BLU-103");
    EXPECT_EQ(q.Label5[2].Caption(), "0.5");
    q.Label2_Click(4);
    int16_t rec = 37;
    records::FixedBottleRecord kept = rp::G().FixedBottles;
    ASSERT_TRUE(rp::FixedBottleFile(1, rec));
    EXPECT_EQ(rp::G().FixedBottles.Value(1), 4);
    rp::G().FixedBottles = kept;
    // A bottle typed shows its material when the box is left, before "Save".
    q.Text1[0].SetText("7");
    q.Text1_LostFocus(0);
    EXPECT_EQ(q.Label4[0].Caption(), "BLK-107");
    q.Command1_Click(0);
  }
  QZAD2 again;
  again.Show();
  EXPECT_EQ(again.SetRecord, 5);
  EXPECT_EQ(again.Text1[0].Text(), "7");
  // The main screen starts with the set chosen last.
  NEWQZAD& f = Start();
  EXPECT_EQ(f.Label18[0].Caption(), "7");
  EXPECT_EQ(f.Label20[4].BackColor(), forms::QBColor(12));
}
