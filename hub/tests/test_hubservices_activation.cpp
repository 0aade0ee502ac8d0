// The main screen with the hub's own services installed: the dialogs it opens, and what they
// hand back taken over by the screen's next activation.
#include "common/vbppp.h"
#include "hub/hubservices.h"
#include "hub/lines.h"
#include "hub/p3p3.h"
#include "hub/tests/test_adppd_fixture.h"
#include "hub/twwat.h"
#include "hub/vesk00.h"

namespace {

class HubActivation : public AdppdTest {
 protected:
  void SetUp() override {
    AdppdTest::SetUp();
    SetServices(&hub_);
  }
  void TearDown() override {
    hub_.ReleaseForms();
    AdppdTest::TearDown();
  }
  hubdlg::HubServices hub_;
};

// The unit cell opens the rescale dialog; "+" 20 % of 12.5 comes back as 15 into the line's
// amount box and the recipe.
TEST_F(HubActivation, RescaleResultIsTakenOverIntoTheAmountBox) {
  StandardDyes();
  adppd& f = Start();
  Enter(8, "R1");
  Enter(9, "12.5");
  app_->OnNextModal([](forms::Form& d) {
    auto& dlg = static_cast<p3p3&>(d);
    dlg.Label3[24].Click();
    dlg.Label2[0].Click();
    dlg.Command1[1].Click();
  });
  f.Label9_Click(0);
  ASSERT_FALSE(app_->modalsShown().empty());
  EXPECT_EQ(app_->modalsShown().back(), "p3p3");
  EXPECT_EQ(f.Text1[9].Text(), "15.0");
  EXPECT_EQ(Job().Amount(1), "0015.00000");
  EXPECT_EQ(hollck::G().ScaledAmountRequest, 0);
}

// The water button weighs the water with the weighing dialog; the weighed amount rescales the
// total bath at the activation that follows, once.
TEST_F(HubActivation, WeighedWaterRescalesTheTotalBath) {
  adppd& f = Start();
  for (auto [box, value] : {std::pair{4, "12"}, std::pair{5, "5"}}) {
    f.Text1[box].SetText(value);
    f.Text1_LostFocus(box);
  }
  ASSERT_EQ(f.Text1[6].Text(), "60.0");
  f.Label1[16].SetCaption("20.0");   // water to weigh
  auto& g = hollck::G();
  bool closedByItself = false;
  app_->OnNextModal([&](forms::Form& d) {
    auto& dlg = static_cast<twwat&>(d);
    EXPECT_EQ(dlg.Label1[3].Caption(), "20.00");
    g.HubBalanceState = 2;
    g.HubBalanceReading = 5;   // tared on the first stable reading
    app_->Advance(50);
    g.HubBalanceReading = 24.5f;
    app_->Advance(1200);
    dlg.Command1[0].Click();   // OK: taken once the reading has stayed stable for 3 s
    for (int i = 0; i < 60 && dlg.Loaded(); ++i) app_->Advance(100);
    closedByItself = !dlg.Loaded();
  });
  f.Command1_Click(17);
  ASSERT_FALSE(app_->modalsShown().empty());
  EXPECT_EQ(app_->modalsShown().back(), "twwat");
  EXPECT_TRUE(closedByItself);
  // 19.5 of 20 weighed: the total becomes 60 x 19.5 / 20 and the ratio follows.
  EXPECT_EQ(f.Text1[6].Text(), "58.5");
  EXPECT_EQ(f.Text1[4].Text(), "11.7");
  EXPECT_EQ(text::Trim(Job().TotalBath()), "0058.50000");
  EXPECT_EQ(g.WeighResult, 0);
  f.Form_Activate();
  EXPECT_EQ(f.Text1[6].Text(), "58.5");
}

// The dye master editor gets the operator code and the screen's data set; a set chosen in it
// stays in force for the screen too.
TEST_F(HubActivation, DyeMasterEditorKeepsTheDataSetInStep) {
  PutText(1, 1000, "OPCODE-1");
  adppd& f = Start();
  int idx = 9;
  f.Label24_Click(idx);   // data set 2
  ASSERT_EQ(f.DataSetSelector, 2);
  std::string password;
  int16_t setSeen = 0;
  app_->OnNextModal([&](forms::Form& d) {
    auto& ed = static_cast<vesk00&>(d);
    password = ed.OperatorPassword;
    setSeen = adppdat::G().DataSetSelector;
    ed.Label8[2].Click();
  });
  f.Command1_Click(8);
  EXPECT_EQ(app_->modalsShown().back(), "vesk00");
  EXPECT_EQ(password, "OPCODE-1");
  EXPECT_EQ(setSeen, 2);
  EXPECT_EQ(f.DataSetSelector, 3);
  EXPECT_EQ(adppdat::G().DataSetSelector, 3);
}

// Each opener shows its form, modal or beside the screen; the line export stays the same
// window when it is opened again.
TEST_F(HubActivation, OpenersShowTheirForms) {
  adppd& f = Start();
  struct Case {
    std::function<void()> open;
    const char* form;
  } cases[] = {
      {[&] { f.Label1_Click(3); }, "tresbb"},
      {[&] { f.Label1_Click(36); }, "vbppp"},
      {[&] { f.Command1_Click(4); }, "ADPPE"},
      {[&] { f.Command1_Click(7); }, "Listp"},
  };
  for (auto& c : cases) {
    bool inHub = true;
    app_->OnNextModal([&](forms::Form& d) {
      if (std::string(c.form) == "vbppp") inHub = static_cast<vbppp&>(d).InHub();
    });
    c.open();
    ASSERT_FALSE(app_->modalsShown().empty()) << c.form;
    EXPECT_EQ(app_->modalsShown().back(), c.form);
    EXPECT_TRUE(inHub);
  }
  const size_t modals = app_->modalsShown().size();
  f.Label12_Click(6);
  ::lines* first = hub_.LineOrder();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->Visible());
  f.Label12_Click(7);
  EXPECT_EQ(hub_.LineOrder(), first);
  EXPECT_EQ(app_->modalsShown().size(), modals);
}

}  // namespace
