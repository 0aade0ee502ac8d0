// A plain recipe entry that stands in until the recipe-entry screen is built in: it lists the
// recipes of a month's recipe file and hands the chosen one to the main screen
// (recipehandover.h), or closes without one.
#pragma once
#include "platform/forms/forms.h"

struct RecipeStandIn : forms::Form {
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 2};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 1};  // 0 month yyyymm, 1 row
  forms::ListBox List1{this, "List1"};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 1};  // 0 close, 1 hand over

  RecipeStandIn();
  void Form_Load();
  void ListMonth();
  void Command1_Click(int index);
};

namespace lundr {
RecipeStandIn& RecipeEntryStandIn();
void ResetRecipeEntryStandIn();
}  // namespace lundr
