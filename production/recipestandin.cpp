/*
 * Lists the recipes of one month and hands the chosen row, with its month, to recipehandover, or
 * cancels. Loading the form fills in the current month if the box is blank and lists it; leaving
 * the month box lists again. Clicking a list line writes its row into the second box, and the
 * hand-over button reads the row from there, so a typed row works as well.
 */
#include "production/recipestandin.h"

#include <memory>

#include "platform/text/text.h"
#include "production/newpp.h"
#include "production/recipehandover.h"

namespace {
std::unique_ptr<RecipeStandIn> g_form;
// March gives "03", so the month box gets six characters such as 202403.
std::string TwoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }
}  // namespace

namespace lundr {
RecipeStandIn& RecipeEntryStandIn() {
  if (!g_form) g_form = std::make_unique<RecipeStandIn>();
  return *g_form;
}
void ResetRecipeEntryStandIn() { g_form.reset(); }
}  // namespace lundr

RecipeStandIn::RecipeStandIn() : Form("RecipeStandIn") {
  SetCaption("配方 Recipes");
  Label1[0].SetCaption("月份 Month (yyyymm)");
  Label1[1].SetCaption("配方列 Recipe row");
  Label1[2].SetCaption(" ");
  Text1[0].SetMaxLength(6);
  Command1[0].SetCaption("關閉 Close");
  Command1[1].SetCaption("送主畫面 Hand over");
  OnLoad([this] { Form_Load(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Text1.OnLostFocus([this](int i) {
    if (i == 0) ListMonth();
  });
  List1.OnClick([this] {
    if (List1.ListIndex() >= 0) Text1[1].SetText(std::to_string(List1.ListIndex() + 1));
  });
  using namespace forms::lay;
  SetLayout(Col({Group("配方 Recipe", Grid(2, {Cell(Label1[0]), Cell(Text1[0]).Chars(8), Cell(Label1[1]),
                                               Cell(Text1[1]).Chars(6)})),
                 Group("本月配方 Recipes of the month", Cell(List1).W(5400).Lines(10)),
                 Cell(Label1[2]).W(5400).Says({"9999 筆配方 recipes", "本月無配方 No recipes in this month",
                                               "請選一筆配方 Choose a recipe of the month"}),
                 Row({Cell(Command1[1]).W(2400), Cell(Command1[0]).W(2400)})}));
}

void RecipeStandIn::Form_Load() {
  const text::DateTime now = text::Now();
  if (text::Trim(Text1[0].Text()).empty()) Text1[0].SetText(std::to_string(now.year) + TwoDigits(now.month));
  ListMonth();
}

void RecipeStandIn::ListMonth() {
  List1.Clear();
  const std::string month = text::Trim(Text1[0].Text());
  int32_t n = 0;
  int16_t error = 0;
  newpp::RecipeMonthFile(0, n, error, month, "");
  for (int32_t r = 1; r <= n; ++r) {
    // The call takes its number by reference, so it gets a copy and the loop counter stays
    // untouched.
    int32_t row = r;
    newpp::RecipeMonthFile(1, row, error, month, "");
    List1.AddItem(text::Format(r, "###0") + "  " + text::Trim(newpp::G().RecipeRow.Code()));
  }
  Label1[2].SetCaption(n > 0 ? std::to_string(n) + " 筆配方 recipes" : "本月無配方 No recipes in this month");
}

void RecipeStandIn::Command1_Click(int index) {
  if (index == 1) {
    const std::string month = text::Trim(Text1[0].Text());
    const int32_t row = text::CLng(text::Val(Text1[1].Text()));
    int32_t n = 0;
    int16_t error = 0;
    // The count is read again here, as the list may be older than the file.
    newpp::RecipeMonthFile(0, n, error, month, "");
    // An empty row box gives 0 and is refused; a refusal leaves the form open.
    if (month.size() != 6 || row < 1 || row > n) {
      Label1[2].SetCaption("請選一筆配方 Choose a recipe of the month");
      return;
    }
    recipehandover::HandOver(row, month);
  } else {
    recipehandover::Cancel();
  }
  Unload();
}
