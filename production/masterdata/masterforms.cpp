/*
 * Owns one instance of each master-data form and hands it out by reference, building it when an
 * accessor is first called. InstallRecipeScreens links the operation and configuration doors to
 * those accessors, so both ways in reach the same instance. ResetMasterForms destroys the
 * instances, and the next access starts with new ones.
 */
#include "production/masterdata/masterforms.h"

#include <memory>

#include "production/masterdata/ADwcc.h"
#include "production/masterdata/LIST2.h"
#include "production/masterdata/LISTS.h"
#include "production/masterdata/QZAD3.h"
#include "production/masterdata/QZADX.h"
#include "production/masterdata/adccb.h"
#include "production/opsdoors.h"
#include "production/prodsetup.h"
#include "production/recipes/input22.h"
#include "production/recipes/recipeforms.h"

namespace lundr {

namespace {
struct Forms {
  std::unique_ptr<adccb> search;
  std::unique_ptr<LISTS> hits;
  std::unique_ptr<LIST2> usage;
  std::unique_ptr<ADwcc> master;
  std::unique_ptr<QZADX> stock;
  std::unique_ptr<QZAD3> station;
} g_forms;

// The reference is good until ResetMasterForms destroys the form, so fetch it through the accessor
// each time instead of storing it.
template <class F>
F& Made(std::unique_ptr<F>& p) {
  if (!p) p = std::make_unique<F>();
  return *p;
}
}  // namespace

adccb& UsageSearch() { return Made(g_forms.search); }
LISTS& HitList() { return Made(g_forms.hits); }
LIST2& UsageList() { return Made(g_forms.usage); }
ADwcc& ChemicalMasterEditor() { return Made(g_forms.master); }
QZADX& StockTable() { return Made(g_forms.stock); }
QZAD3& StationChemicals() { return Made(g_forms.station); }

void ResetMasterForms() {
  g_forms.hits.reset();
  g_forms.usage.reset();
  g_forms.search.reset();
  g_forms.master.reset();
  g_forms.stock.reset();
  g_forms.station.reset();
}

// The lambdas call the accessors when a door opens, so installing builds no form and the doors
// stay usable after ResetMasterForms.
void InstallRecipeScreens() {
  auto& d = opsdoors::D();
  d.RecipeEntry = [] { RecipeEntry().Show(); };
  d.ChemicalTable = [] { StationChemicals().Show(); };
  // The machine configuration's doors to the office screens.
  prodsetup::Register("QZAD3", [] { StationChemicals().Show(); });
  prodsetup::Register("adccb", [] { UsageSearch().Show(); });
  prodsetup::Register("ADwcc", [] { ChemicalMasterEditor().Show(); });
}

}  // namespace lundr
