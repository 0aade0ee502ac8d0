// The hand-over of a recipe from the recipe entry to the main screen: the entry puts the row
// of the recipe it shows and the recipe's month (yyyymm) here, restores the main screen and
// closes; the main screen's next activation shows that recipe and clears the row. Row 0 means
// nothing was handed over.
//
// A recipe entry calls HandOver(row, month) for its hand-over button and Cancel() for its
// close button; the main screen registers how it is restored (SetRestoreMainScreen) and takes
// the recipe with Take().
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace recipehandover {

struct State {
  int32_t RecipeHandOverRow = 0;
  std::string RecipeHandOverMonth;  // 6 characters, yyyymm
  std::function<void()> RestoreMainScreen;
};
State& G();
void Reset();

// How the main screen is brought back to its normal window state.
void SetRestoreMainScreen(std::function<void()> restore);
// The recipe of `month` at `row` is handed over; the main screen is restored.
void HandOver(int32_t row, const std::string& month);
// Nothing is handed over (row 0); the main screen is restored.
void Cancel();
// The recipe handed over, if any: true with row and month, and the row is cleared.
bool Take(int32_t& row, std::string& month);

}  // namespace recipehandover
