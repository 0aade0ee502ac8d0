/*
 * Keeps one pending recipe in a shared state whose row number alone says whether something is
 * waiting.
 */
#include "production/recipehandover.h"

#include "platform/text/text.h"

namespace recipehandover {

namespace {
State g_state;
void Restore() {
  if (g_state.RestoreMainScreen) g_state.RestoreMainScreen();
}
}  // namespace

State& G() { return g_state; }
void Reset() { g_state = State{}; }

void SetRestoreMainScreen(std::function<void()> restore) { g_state.RestoreMainScreen = std::move(restore); }

void HandOver(int32_t row, const std::string& month) {
  // Row and month are stored before the restore runs, so a screen that takes the recipe during
  // that callback already finds both.
  g_state.RecipeHandOverRow = row;
  g_state.RecipeHandOverMonth = text::Left(month, 6);
  Restore();
}

void Cancel() {
  g_state.RecipeHandOverRow = 0;
  Restore();
}

bool Take(int32_t& row, std::string& month) {
  if (g_state.RecipeHandOverRow <= 0) return false;
  row = g_state.RecipeHandOverRow;
  month = g_state.RecipeHandOverMonth;
  g_state.RecipeHandOverRow = 0;
  return true;
}

}  // namespace recipehandover
