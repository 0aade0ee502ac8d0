// Hand-backs of the hub's small dialogs and how their tables and buttons stand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hub/P1515.h"
#include "hub/PPXX.h"
#include "hub/adppd_services.h"
#include "hub/name15.h"
#include "hub/namess.h"
#include "hub/okc.h"
#include "hub/p1234.h"
#include "hub/p3p3.h"
#include "hub/tests/fixture.h"
#include "hub/twwat.h"
#include "platform/forms/headless.h"

namespace {

// Cells of one table row: one top, left to right in the order given, clear of one another.
void ExpectRow(const std::vector<const forms::Control*>& cells) {
  for (size_t i = 1; i < cells.size(); ++i) {
    EXPECT_EQ(cells[i]->Top(), cells[0]->Top()) << cells[i]->FullName();
    EXPECT_GE(cells[i]->Left(), cells[i - 1]->Left() + cells[i - 1]->Width()) << cells[i]->FullName();
  }
}

// Cells of one table column: one left edge, top to bottom in the order given.
void ExpectColumn(const std::vector<const forms::Control*>& cells) {
  for (size_t i = 1; i < cells.size(); ++i) {
    EXPECT_EQ(cells[i]->Left(), cells[0]->Left()) << cells[i]->FullName();
    EXPECT_GE(cells[i]->Top(), cells[i - 1]->Top() + cells[i - 1]->Height()) << cells[i]->FullName();
  }
}

// The controls stand inside the titled frame whose title begins with `title`.
void ExpectInFrame(const forms::Form& f, const std::string& title, const std::vector<const forms::Control*>& cells) {
  const forms::GroupBox* g = nullptr;
  for (const auto& b : f.Groups())
    if (b.frame && b.title.rfind(title, 0) == 0) g = &b;
  ASSERT_NE(g, nullptr) << f.Name() << " has no frame " << title;
  for (const forms::Control* c : cells) {
    EXPECT_GE(c->Left(), g->left) << c->FullName();
    EXPECT_GE(c->Top(), g->top) << c->FullName();
    EXPECT_LE(c->Left() + c->Width(), g->left + g->width) << c->FullName();
    EXPECT_LE(c->Top() + c->Height(), g->top + g->height) << c->FullName();
  }
}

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

// The tables of the dialogs stand as their indexes say: an amount of the version overview under
// its version and beside its line, the percentages in rows of ten by cell index, the match rows
// of the job-name list, the stock rows of the bottle choice, the master page in record order
// down three columns, the question box's buttons on one line below the text.
TEST_F(Dialogs, TablesStandByTheirIndexes) {
  forms::HeadlessApp app;
  using C = const forms::Control*;
  {
    P1515 d;
    d.Show();
    for (int n = 0; n < 15; ++n) {
      std::vector<C> row = {&d.Label2[n], &d.Label3[n]};
      for (int v = 1; v <= 9; ++v) row.push_back(&d.Label4[(v - 1) * 15 + n]);
      ExpectRow(row);
    }
    for (int v = 1; v <= 9; ++v) {
      std::vector<C> column = {&d.Label1[v + 1]};
      for (int n = 0; n < 15; ++n) column.push_back(&d.Label4[(v - 1) * 15 + n]);
      ExpectColumn(column);
    }
    ExpectInFrame(d, "版本", {&d.Label1[1], &d.Label1[10], &d.Label2[14], &d.Label4[134]});
    EXPECT_GE(d.Command1[0].Top(), d.Label4[14].Top() + d.Label4[14].Height());
  }
  {
    p3p3 d;
    d.Show();
    for (int r = 0; r < 4; ++r) {
      std::vector<C> row;
      for (int c = 0; c < 10; ++c) row.push_back(&d.Label3[10 * r + c]);
      ExpectRow(row);
    }
    for (int c = 0; c < 10; ++c) ExpectColumn({&d.Label3[c], &d.Label3[10 + c], &d.Label3[20 + c], &d.Label3[30 + c]});
    ExpectRow({&d.Label1[0], &d.Label1[1]});
    ExpectInFrame(d, "百分比", {&d.Label3[0], &d.Label3[39]});
  }
  {
    PPXX d;
    d.Show();
    std::vector<C> selectors;
    for (int a = 1; a <= 12; ++a) {
      ExpectRow({&d.Label1[a], &d.Label2[a], &d.Label3[a]});
      selectors.push_back(&d.Label1[a]);
    }
    ExpectColumn(selectors);
    ExpectInFrame(d, "工作名稱", {&d.Label2[0]});
    ExpectInFrame(d, "重建索引", {&d.Command1[0]});
    EXPECT_EQ(d.Caption(), "~");
  }
  {
    p1234 d;
    d.Show();
    for (int k = 0; k < 6; ++k) ExpectRow({&d.Label2[k], &d.Label3[k], &d.Label4[k]});
    ExpectColumn({&d.Label4[0], &d.Label4[1], &d.Label4[2], &d.Label4[3], &d.Label4[4], &d.Label4[5]});
    for (int h : {0, 2, 10, 11}) ExpectRow({&d.Label1[h], &d.Label1[h == 10 ? 12 : h == 11 ? 13 : h + 1]});
    ExpectInFrame(d, "配方行", {&d.Label1[1], &d.Label1[3], &d.Label1[12], &d.Label1[13]});
    ExpectInFrame(d, "母液瓶", {&d.Label2[0], &d.Label4[5]});
  }
  {
    namess d;
    d.Show();
    for (int first : {0, 26, 52}) {
      std::vector<C> column;
      for (int i = first; i <= 76 && i < first + 26; ++i) {
        ExpectRow({&d.Label1[i], &d.Label2[i], &d.Label3[i]});
        column.push_back(&d.Label1[i]);
      }
      ExpectColumn(column);
    }
    ExpectRow({&d.Label1[0], &d.Label1[26], &d.Label1[52]});
    for (int i = 0; i <= 14; ++i) ExpectRow({&d.Label5[i], &d.Label6[i]});
    ExpectInFrame(d, "染料與助劑主檔", {&d.Label1[0], &d.Label3[76]});
  }
  {
    hollck::G().OkcMessage = "此編碼已存在, 是否覆蓋存檔?";
    hollck::G().OkcChoice = 2;
    okc d;
    d.Show();
    ExpectRow({&d.uu[0], &d.uu[1], &d.uu[2]});
    EXPECT_GE(d.uu[0].Top(), d.Text1.Top() + d.Text1.Height());
    d.uu[1].Click();
  }
}

// The line-name window keeps the place its load gives it and stays one narrow column of the
// 15 lines beside the recipe screen.
TEST_F(Dialogs, LineNamesStayANarrowColumn) {
  forms::HeadlessApp app;
  name15 w;
  w.Show();
  EXPECT_EQ(w.Left(), 14700);
  EXPECT_EQ(w.Top(), 3700);
  std::vector<const forms::Control*> names;
  for (int i = 0; i <= 14; ++i) {
    ExpectRow({&w.Label1[i], &w.Label2[i]});
    names.push_back(&w.Label2[i]);
  }
  ExpectColumn(names);
  EXPECT_LE(w.Width(), 4500);
  w.Command1_Click(0);
}

}  // namespace
