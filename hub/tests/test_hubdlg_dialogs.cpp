// Hand-backs of the hub's small dialogs.
#include <gtest/gtest.h>

#include "hub/P1515.h"
#include "hub/PPXX.h"
#include "hub/adppd_services.h"
#include "hub/okc.h"
#include "hub/p3p3.h"
#include "hub/tests/fixture.h"
#include "hub/twwat.h"
#include "platform/forms/headless.h"

namespace {

class Dialogs : public HubFiles {
 protected:
  void SetUp() override {
    HubFiles::SetUp();
    hollck::Reset();
  }
};

TEST_F(Dialogs, RescaleByPercentage) {
  forms::HeadlessApp app;
  struct Case { int sign; int cell; float result; } cases[] = {
      {0, 24, 15}, {1, 24, 10}, {1, 3, 0}, {0, 9, 12.5f}, {1, 4, -3.125f}};
  for (auto& c : cases) {
    hollck::G().ScaledAmountRequest = 12.5f;
    hollck::G().ScaledAmount = -1;
    app.OnNextModal([&](forms::Form& f) {
      auto& d = static_cast<p3p3&>(f);
      d.Label3[c.cell].Click();   // percentage first: the result follows the sign
      d.Label2[c.sign].Click();
      d.Command1[1].Click();
    });
    p3p3 dlg;
    dlg.Show(forms::vbModal);
    EXPECT_FLOAT_EQ(hollck::G().ScaledAmount, c.result) << c.cell;
  }
  // Confirm before a percentage: 0; cancel: the displayed base.
  hollck::G().ScaledAmountRequest = 1.234567f;
  app.OnNextModal([](forms::Form& f) { static_cast<p3p3&>(f).Command1[1].Click(); });
  { p3p3 d; d.Show(forms::vbModal); }
  EXPECT_EQ(hollck::G().ScaledAmount, 0);
  app.OnNextModal([](forms::Form& f) { static_cast<p3p3&>(f).Command1[0].Click(); });
  { p3p3 d; d.Show(forms::vbModal); }
  EXPECT_FLOAT_EQ(hollck::G().ScaledAmount, 1.2346f);
}

TEST_F(Dialogs, WeighingDialogHandsBackTheNetWeight) {
  forms::HeadlessApp app;
  auto& g = hollck::G();
  g.WeighResult = 20;
  g.HubBalanceState = 12;
  g.HubBalanceReading = 5;
  twwat dlg;
  dlg.Show();
  app.Advance(500);
  EXPECT_EQ(dlg.State, 1);   // unstable from the start
  g.HubBalanceState = 2;     // tares on the first stable reading
  app.Advance(20);
  EXPECT_EQ(dlg.State, 2);
  g.HubBalanceReading = 24.5f;
  app.Advance(1200);
  EXPECT_EQ(dlg.Label1[4].Caption(), "19.50");
  g.HubBalanceState = 12;
  dlg.Command1[0].Click();   // OK while unstable: yellow, then closes 3 s after it settles
  app.Advance(1500);
  EXPECT_EQ(dlg.BackColor(), forms::QBColor(14));
  EXPECT_TRUE(dlg.Loaded());
  g.HubBalanceState = 2;
  g.HubBalanceReading = 30;  // what counts is the net weight shown when OK was pressed
  app.Advance(2500);
  EXPECT_TRUE(dlg.Loaded());
  app.Advance(1000);
  EXPECT_FALSE(dlg.Loaded());
  EXPECT_FLOAT_EQ(g.WeighResult, 19.5f);

  twwat cancel;
  cancel.Show();
  cancel.Command1[1].Click();
  EXPECT_EQ(g.WeighResult, -99);
}

// The bar is drawn in twips of the picture box, so the box keeps its size; the displays and
// the buttons stand beside it, each block in a titled frame.
TEST_F(Dialogs, WeighingDialogKeepsTheBarBesideTheDisplays) {
  forms::HeadlessApp app;
  twwat dlg;
  dlg.Show();
  EXPECT_EQ(dlg.Picture1.Width(), 615);
  EXPECT_EQ(dlg.Picture1.Height(), 4700);
  int right = dlg.Picture1.Left() + dlg.Picture1.Width();
  for (int i = 0; i <= 5; ++i) {
    EXPECT_GT(dlg.Label1[i].Left(), right) << i;
    if (i > 0) {
      EXPECT_GT(dlg.Label1[i].Top(), dlg.Label1[i - 1].Top()) << i;
    }
  }
  for (int i = 0; i <= 2; ++i) {
    EXPECT_GT(dlg.Command1[i].Left(), right) << i;
    EXPECT_GT(dlg.Command1[i].Top(), dlg.Label1[5].Top()) << i;
  }
  size_t titled = 0;
  for (const auto& g : dlg.Groups()) titled += g.frame && !g.title.empty();
  EXPECT_EQ(titled, 3u);
  dlg.Command1[1].Click();
}

TEST_F(Dialogs, VersionPickOnlyInPickMode) {
  forms::HeadlessApp app;
  hollck::G().RoundPick = -9;
  app.OnNextModal([](forms::Form& f) { static_cast<P1515&>(f).Label1[5].Click(); });
  { P1515 d; d.Show(forms::vbModal); }
  EXPECT_EQ(hollck::G().RoundPick, 4);
  hollck::G().RoundPick = 0;
  app.OnNextModal([](forms::Form& f) {
    auto& d = static_cast<P1515&>(f);
    d.Label1[5].Click();
    EXPECT_TRUE(d.Loaded());
    d.Command1[0].Click();
  });
  { P1515 d; d.Show(forms::vbModal); }
  EXPECT_EQ(hollck::G().RoundPick, 0);
}

TEST_F(Dialogs, JobNamePickFromTheIndex) {
  forms::HeadlessApp app;
  for (int16_t slot : {5, 418}) {
    int16_t rec = slot, matches = 0;
    int32_t number = slot * 10;
    std::string entry = text::PadRight("BLUE-7", 30) + (slot == 5 ? "A105" : "C210");
    adppdat::JobNameIndexFile(1, rec, entry, number, matches);
  }
  hollck::G().JobListName = text::PadRight("BLUE-7", 30);
  app.OnNextModal([](forms::Form& f) {
    auto& d = static_cast<PPXX&>(f);
    EXPECT_EQ(hollck::G().PickedJobRecord, 50);   // row 1 selected
    EXPECT_EQ(d.Label3[2].Caption(), "C210");
    d.Label1[2].Click();
    d.Command1[2].Click();
  });
  { PPXX d; d.Show(forms::vbModal); }
  EXPECT_EQ(hollck::G().PickedJobRecord, 4180);
  app.OnNextModal([](forms::Form& f) { static_cast<PPXX&>(f).Command1[1].Click(); });
  { PPXX d; d.Show(forms::vbModal); }
  EXPECT_EQ(hollck::G().PickedJobRecord, 0);
}

TEST_F(Dialogs, QuestionBoxLayouts) {
  forms::HeadlessApp app;
  struct Case { int16_t layout; int button; int16_t answer; } cases[] = {
      {2, 0, 1}, {2, 1, 0}, {0, 1, 1}, {7, 2, 7}};
  for (auto& c : cases) {
    hollck::G().OkcMessage = "";
    hollck::G().OkcChoice = c.layout;
    app.OnNextModal([&](forms::Form& f) {
      auto& d = static_cast<okc&>(f);
      EXPECT_EQ(d.Text1.Text(), "\r\n    ");
      d.uu[c.button].Click();
    });
    okc d;
    d.Show(forms::vbModal);
    EXPECT_EQ(hollck::G().OkcChoice, c.answer) << c.layout;
  }
}

}  // namespace
