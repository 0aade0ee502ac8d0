// Doors from the operation screens to the screens of the recipe, master-data and setup parts
// of the program: the recipe entry (input22), the machine configuration (QZ09C), the
// per-station chemical table (QZAD3), the buffer-bucket water screen (QZADX8) and the hole and
// pipe coordinate teaching screen (QZADSX7). The program sets each door to show its screen;
// a door that no screen was set for shows a message in words, except the recipe entry, whose
// stand-in (recipestandin.h) hands a recipe of the month over.
#pragma once
#include <functional>

namespace opsdoors {

struct Doors {
  std::function<void()> RecipeEntry;
  std::function<void()> MachineSetup;
  std::function<void()> ChemicalTable;
  std::function<void()> BucketWater;
  std::function<void()> HoleTeaching;
};
Doors& D();
void Reset();

void ShowRecipeEntry();
void ShowMachineSetup();
void ShowChemicalTable();
void ShowBucketWater();
void ShowHoleTeaching();

}  // namespace opsdoors
