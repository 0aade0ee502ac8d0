// The machine settings screen.
#include <gtest/gtest.h>

#include "stock_fixture.h"
#include "stockmachine/KELVC.h"
#include "stockmachine/kelvbwindows.h"

namespace {
class Settings : public StockMachine {
 protected:
  void TearDown() override {
    kelvbwindows::Reset();
    StockMachine::TearDown();
  }
  KELVC& Open() {
    kelvbwindows::ShowSettings();
    return *kelvbwindows::Settings();
  }
  static std::string Record(int16_t selector, int16_t n) {
    W901::SettingFile(1, n, selector);
    return W901::G().Setting.Value();
  }
};
}  // namespace

TEST_F(Settings, SavesNeedTheTechnicianCode) {
  KELVC& w = Open();
  w.Label4[27].Click();  // motor group 28: records 271..280
  w.Text1[0].SetText("123456789012345678901234");
  w.Text1[4].SetText("");
  w.Command1[1].Click();
  EXPECT_EQ(text::Trim(Record(11, 271)), "");  // no code: nothing written
  ASSERT_FALSE(app_->messages().empty());
  w.Text1[89].SetText("7316284059");
  w.Command1[1].Click();
  EXPECT_EQ(Record(11, 271), "12345678901234567890");
  EXPECT_EQ(Record(11, 275), std::string(20, ' '));
  // The general block writes record 69, one past a fresh file's 68 records.
  w.Text1[88].SetText("7");
  w.Command1[3].Click();
  int16_t count = 0;
  W901::SettingFile(0, count, 33);
  EXPECT_EQ(count, 69);
  EXPECT_EQ(text::Trim(Record(33, 69)), "7");
  // Typed values are dropped by selecting another group.
  w.Text1[10].SetText("9");
  w.Label4[29].Click();
  w.Label4[28].Click();
  EXPECT_EQ(w.Text1[10].Text(), "");
}
