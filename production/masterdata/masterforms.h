// The master-data and report screens of lundr, each made on first use and kept for the run
// (an unloaded form is loaded afresh by its next Show). Reset drops them (tests).
#pragma once

struct adccb;
struct LISTS;
struct LIST2;
struct ADwcc;
struct QZADX;
struct QZAD3;

namespace lundr {
adccb& UsageSearch();
LISTS& HitList();
LIST2& UsageList();
ADwcc& ChemicalMasterEditor();
QZADX& StockTable();
QZAD3& StationChemicals();
void ResetMasterForms();
// Opens the recipe entry, the per-station chemical table and the screens behind them from the
// main screen's doors, and the office screens from the machine configuration's.
void InstallRecipeScreens();
}  // namespace lundr
