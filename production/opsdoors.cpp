/*
 * Sends requests for a screen through callbacks in one shared table, so the calling screens need
 * not know the forms. The table is read at each call, so a door set later takes effect at once.
 */
#include "production/opsdoors.h"

#include <string>

#include "platform/forms/forms.h"
#include "production/recipestandin.h"

namespace opsdoors {

namespace {
Doors g_doors;
void Open(const std::function<void()>& door, const std::string& what) {
  if (door) {
    door();
    return;
  }
  forms::MsgBox(what + " 畫面尚未提供 The screen is not available in this build");
}
}  // namespace

Doors& D() { return g_doors; }
// Empties the doors, so each request meets its fallback until a door is set again.
void Reset() { g_doors = Doors{}; }

void ShowRecipeEntry() {
  if (g_doors.RecipeEntry) {
    g_doors.RecipeEntry();
    return;
  }
  lundr::RecipeEntryStandIn().Show();
}
void ShowMachineSetup() { Open(g_doors.MachineSetup, "機台設定 Machine configuration"); }
void ShowChemicalTable() { Open(g_doors.ChemicalTable, "站別化學品表 Chemical table"); }
void ShowBucketWater() { Open(g_doors.BucketWater, "暫存桶水量 Buffer-bucket water"); }
void ShowHoleTeaching() { Open(g_doors.HoleTeaching, "座標 Hole and pipe coordinates"); }

}  // namespace opsdoors
