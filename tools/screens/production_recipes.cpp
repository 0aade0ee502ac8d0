// lundr's recipe and master-data screens on a data root with a small chemical master, a month
// of recipes and of usage log: the recipe entry showing a recipe, the recipe sheet with its
// preview, the text-line editor, the keypad, the usage search after a search, the hit list,
// the usage list, the chemical master editor, the stock-solution table and the station table.
#include "platform/files/files.h"
#include "production/ADCC.h"
#include "production/QZQZ.h"
#include "production/masterdata/ADwcc.h"
#include "production/masterdata/LIST2.h"
#include "production/masterdata/LISTS.h"
#include "production/masterdata/QZAD3.h"
#include "production/masterdata/QZADX.h"
#include "production/masterdata/adccb.h"
#include "production/masterdata/masterforms.h"
#include "production/newpp.h"
#include "production/prodtables.h"
#include "production/recipehandover.h"
#include "production/recipes/AZ123.h"
#include "production/recipes/LIST8.h"
#include "production/recipes/LISTADD.h"
#include "production/recipes/input22.h"
#include "production/recipes/recipeforms.h"
#include "production/recipes/screenshare.h"
#include "tools/screens/screens.h"

namespace screens {

namespace {

// Opens the recipe and master-data forms on sample records that agree with each other. The set-up
// resets the shared state, makes the data folders, writes the samples through the program's own
// file calls and then loads the machine configuration. The openers mostly show shared forms, some
// after putting a value into shared state for the form to pick up. Chemicals, recipes and usage
// records are tied by code and month: the recipes use the four chemical codes, and each usage
// record names the first recipe, month plus 1501.
void SampleData() {
  const char* codes[4] = {"R-101", "Y-102", "NACL", "SODA"};
  for (int16_t r = 1; r <= 4; ++r) {
    prodrecords::ChemicalMasterRecord m;
    m.SetCode(codes[r - 1]);
    m.SetName(std::string(codes[r - 1]) + " 化學品");
    // Rows 1 and 2 are 20 % type D and rows 3 and 4 are 100 g type A, so both kinds appear.
    m.SetConcentration(r <= 2 ? 20.0f : 100.0f);
    m.SetUnit(r <= 2 ? "%" : "g");
    m.SetType(r <= 2 ? "D" : "A");
    m.SetStation(r);
    ADCC::G().ChemicalMasterRow = m;
    // The file call gets copies of the row number, so whatever it does with them cannot disturb
    // the loop.
    int16_t row = r, e = 0;
    ADCC::ChemicalMasterFile(2, row, e, "");
  }
  const std::string month = text::Yyyymm(text::Now());
  for (int32_t row = 1; row <= 3; ++row) {
    prodrecords::ProductionRecipeRecord rec;
    rec.SetCode(month + "150" + std::to_string(row));
    // The three fields lie end to end: 79 + 10 = 89 and 89 + 6 = 95, so a changed width would run
    // into the next field.
    rec.SetText(79, 10, "200");
    rec.SetText(89, 6, "8");
    rec.SetText(95, 10, "1600");
    for (int k = 1; k <= 4; ++k) rec.SetLineCode(k, codes[k - 1]);
    newpp::G().RecipeRow = rec;
    int16_t e = 0;
    int32_t r = row;
    newpp::RecipeMonthFile(2, r, e, month, "");
  }
  for (int day = 1; day <= 5; ++day) {
    prodrecords::UsageLogRecord u;
    u.SetCode("R-101");
    u.SetF32(71, 148.5f);
    u.SetF32(75, 1.5f);
    u.SetF32(79, 1.0f);
    // Builds six characters, 010930 for day 1. The fixed leading zero holds only for days 1 to 9.
    u.SetRaw(83, 6, "0" + std::to_string(day) + "0930");
    u.SetText(89, 30, month + "1501");
    // 150 is the sum of the 148.5 and 1.5 stored above.
    u.SetF32(144, 150);
    u.SetI16(148, 1);
    files::RecordFile(ADCC::UsageLogPath(month), 176).Append(u.data());
  }
}

// Returns the base form pointer, so the short openers below need no return type of their own.
template <class F>
forms::Form* Shown(Session& s, F& f) {
  f.Show();
  s.Run(50);
  return &f;
}

}  // namespace

Program ProductionRecipeScreens() {
  Program p;
  p.name = "lundr";
  p.setUp = [](Session& s) {
    lundr::ResetMasterForms();
    lundr::ResetRecipeForms();
    prodshare::Reset();
    recipehandover::Reset();
    prodtables::Reset();
    QZQZ::Reset();
    ADCC::Reset();
    newpp::Reset();
    files::MkDir("D:\\di2zi\\DAT");
    files::MkDir("D:\\di2zi\\DATM");
    files::MkDir("D:\\di2zi\\DAT3");
    // Comes after the resets because it fills shared rows of ADCC and newpp, and after the folders
    // are made so that they exist for its file calls.
    SampleData();
    QZQZ::LoadMachineConfig();
    s.AtEnd([] {
      lundr::ResetMasterForms();
      lundr::ResetRecipeForms();
      prodshare::Reset();
    });
  };
  p.screens.push_back({"input22", [](Session& s) -> forms::Form* {
                         input22& f = lundr::RecipeEntry();
                         Shown(s, f);
                         f.Text1[56].SetFocus();
                         f.PRINTS(1);
                         return &f;
                       }});
  p.screens.push_back({"LISTADD", [](Session& s) { return Shown(s, lundr::RecipeSheet()); }});
  p.screens.push_back({"LIST8", [](Session& s) { return Shown(s, lundr::TextLineEditor()); }});
  p.screens.push_back({"AZ123", [](Session& s) {
                         prodshare::S().KeypadText = "R-101";
                         return Shown(s, lundr::Keypad());
                       }});
  p.screens.push_back({"adccb", [](Session& s) -> forms::Form* {
                         adccb& f = lundr::UsageSearch();
                         Shown(s, f);
                         f.stonnnn(0, "");
                         return &f;
                       }});
  p.screens.push_back({"LISTS", [](Session& s) {
                         // The range 1 to 5 matches the five usage records the sample data logs.
                         prodshare::S().HitPrintRange = {1, 5};
                         return Shown(s, lundr::HitList());
                       }});
  p.screens.push_back({"LIST2", [](Session& s) {
                         // Built the same way as the month in the sample data, so the list looks
                         // at the month that has records.
                         prodshare::S().UsageMonthKey = text::Yyyymm(text::Now());
                         return Shown(s, lundr::UsageList());
                       }});
  p.screens.push_back({"ADwcc", [](Session& s) { return Shown(s, lundr::ChemicalMasterEditor()); }});
  p.screens.push_back({"QZADX", [](Session& s) { return Shown(s, lundr::StockTable()); }});
  p.screens.push_back({"QZAD3", [](Session& s) { return Shown(s, lundr::StationChemicals()); }});
  return p;
}

}  // namespace screens
