// The main road: a recipe typed on the main screen becomes a job in station 1's queue file.
#include "hub/tests/test_adppd_fixture.h"

namespace {

std::string Pad(const std::string& s, size_t n) { return s + std::string(n - s.size(), ' '); }

}  // namespace

TEST_F(AdppdTest, TypedRecipeIsSavedAndMeteredToStation1ByteForByte) {
  StandardDyes();
  adppd& f = Start();
  EXPECT_EQ(f.FixedSlotMode, 0);   // the prepared root appends jobs
  EXPECT_EQ(f.CurrentPage, 0);
  EXPECT_EQ(f.CurrentRow, 0);
  EXPECT_EQ(f.Text1[39].Text(), "c:\\veskexe\\dat\\ad001.dat");
  int station = 1;
  f.Label24_Click(station);
  EXPECT_EQ(f.Text1[38].Text(), "C:");

  Enter(1, "TEST01");
  EXPECT_TRUE(f.Text1[2].HasFocus());
  Enter(2, "COTTON");
  EXPECT_TRUE(f.Text1[8].HasFocus());
  Enter(3, "100");
  Enter(4, "10");
  Enter(5, "5");
  EXPECT_EQ(Job().TotalBath(), "0050.00000");
  Enter(7, "3");
  Enter(8, "R1");
  Enter(9, "1");
  Enter(10, "Y2");
  Enter(11, "0.5");
  Enter(12, "AUX");
  Enter(13, "2");
  EXPECT_EQ(f.Label15[0].Caption(), "10.0");
  EXPECT_EQ(f.Label15[1].Caption(), "5.0");
  EXPECT_EQ(f.Label15[2].Caption(), "1.0");
  EXPECT_EQ(f.Label1[16].Caption(), "34.0");
  EXPECT_EQ(f.SaveBlockLevel, 0);
  ASSERT_TRUE(f.Command1[1].Enabled());

  // Save as version 1 of page A, group 1, row 1.
  EXPECT_EQ(f.SaveRecord, 1);
  f.Command1[1].Click();
  EXPECT_EQ(f.CurrentRow, 1);   // the next row is chosen
  EXPECT_EQ(Bytes("c:\\veskexe\\dat\\AD003.DAT").substr(0, 10), "1000000000");
  std::string store = Bytes("c:\\veskexe\\dAT\\AD001.DAT").substr(0, 872);
  EXPECT_EQ(store.substr(0, 30), Pad("TEST01", 30));
  EXPECT_EQ(store.substr(847, 1), "1");
  EXPECT_EQ(f.Label5[0].Caption(), "TEST01");

  // Meter the group to station 1.
  f.Command1[2].Click();
  EXPECT_EQ(f.Label12[6].Caption(), "1");   // the record appended
  EXPECT_EQ(f.Label12[7].Caption(), "1");
  std::string q = Bytes("c:\\ROROZA\\AD000.DAT");
  ASSERT_EQ(q.size(), 872u);   // only row 1 holds a recipe
  std::string want;
  want += Pad("TEST01", 30) + Pad("COTTON", 30);
  want += Pad("R1", 20) + Pad("Y2", 20) + Pad("AUX", 20) + std::string(12 * 20, ' ');
  want += "0001.00000" "0000.50000" "0002.00000" + std::string(12 * 10, ' ');
  for (int k = 0; k < 15; ++k) want += "0000000000";
  want += std::string(10, ' ');                       // 6 result
  want += "0000000003";                               // 7 cup number
  want += Pad("%%g", 15) + Pad("DDA", 15);            // 8 units and kinds
  want += Pad("202403150900", 20);                    // 9 save stamp
  want += Pad("c:\\veskexe\\dat\\ad001.dat", 40);     // 10 return path
  want += Pad("100", 10) + "0010.00000" "0005.00000" "0050.00000";
  want += "0000000001";                               // 15 return record
  want += Pad(".....", 20);                           // 16 technician of the page
  want += "0000000";                                  // 17 status: water to add
  want += "1";                                        // 18 version
  want += std::string(15, ' ');                       // 19 automatic bottle choice
  want += "1";                                        // 20 version dispatched
  want += std::string(6, ' ') + "\r\n";
  ASSERT_EQ(want.size(), 872u);
  for (size_t i = 0; i < 872; ++i) EXPECT_EQ(q[i], want[i]) << "character " << i + 1;
}

TEST_F(AdppdTest, SharePathsThatLeaveTheirShareAreRefused) {
  struct Case { const char* share; const char* path; } cases[] = {
      {"", "c:\\ROROZA\\AD000.DAT"},
      {"c:", "c:\\ROROZA\\AD000.DAT"},
      {"LAB2\\vesk", "\\\\LAB2\\vesk\\ROROZA\\AD000.DAT"},
      {"LAB2\\..\\..\\x", ""},
      {"..", ""},
      {"d:\\x", ""},
      {"c:\\ruzedori\\", ""},
      {"\\\\LAB2\\vesk", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(adppd::QueuePath(c.share), c.path) << c.share;

  StandardDyes();
  adppd& f = Start();
  f.Text1[38].SetText("LAB2\\..\\..\\c");
  Job().SetJobCode("J");
  Job().SetComponentCode(1, "R1");
  Job().SetAmount(1, "0001.00000");
  int16_t result = 0;
  f.pvesk(1, result);
  EXPECT_EQ(result, -9999);
  EXPECT_EQ(f.Label12[7].BackColor(), forms::QBColor(12));
  EXPECT_EQ(Bytes("c:\\ROROZA\\AD000.DAT").size(), 0u);   // nothing reached the local queue
  // Besides the red label, a message says why.
  ASSERT_FALSE(app_->messages().empty());
  EXPECT_NE(app_->messages().back().prompt.find(".."), std::string::npos) << app_->messages().back().prompt;
}
