// The recipe and master-data screens on a temporary data root: the production fixture with the
// screens and their shared values reset, a small chemical master and helpers that write recipe
// rows and usage-log records.
#pragma once
#include <string>

#include "platform/print/print.h"
#include "prod_fixture.h"
#include "production/masterdata/masterforms.h"
#include "production/opsdoors.h"
#include "production/qz66666.h"
#include "production/recipehandover.h"
#include "production/recipes/recipeforms.h"
#include "production/recipes/screenshare.h"

// Tests write their data through the same record files that the program reads. Chemical and
// RecipeRow fill a shared row in ADCC::G() or newpp::G() and then call the file function, which
// takes the data from there, so each call overwrites what that row held before. AppendUsage builds
// its own record and adds it to the month's log directly.
class Recipes : public Production {
 protected:
  void SetUp() override {
    Production::SetUp();
    Drop();
    print::ResetPrinter();
  }
  void TearDown() override {
    // The screens go before the base class destroys the application and deletes the data root.
    Drop();
    Production::TearDown();
  }
  static void Drop() {
    lundr::ResetMasterForms();
    lundr::ResetRecipeForms();
    prodshare::Reset();
    recipehandover::Reset();
    lundr::ChemicalHandOverFlag() = 0;
    opsdoors::Reset();  // the doors other tests open the stand-ins through
  }

  // Chemical master row `row`.
  static void Chemical(int16_t row, const std::string& code, float concentration, const std::string& unit,
                       const std::string& type, int16_t station = 0) {
    prodrecords::ChemicalMasterRecord m;
    m.SetCode(code);
    m.SetConcentration(concentration);
    m.SetUnit(unit);
    m.SetType(type);
    // The name is derived from the code: "R1" is stored as "R1 name".
    m.SetName(code + " name");
    m.SetStation(station);
    ADCC::G().ChemicalMasterRow = m;
    int16_t r = row, e = 0;
    ADCC::ChemicalMasterFile(2, r, e, "");
    // The file call reports failure through e. A failed ASSERT leaves only this helper, so the
    // test body itself carries on.
    ASSERT_EQ(e, 0);
  }

  // A recipe row of a month: code, deleted and done marks, line 1 with its target and actual.
  static void RecipeRow(const std::string& month, int32_t row, const std::string& code, bool deleted = false,
                        bool done = false, const std::string& target = "", const std::string& actual = "") {
    prodrecords::ProductionRecipeRecord r;
    r.SetCode(code);
    r.SetRaw(930, 1, deleted ? "9" : " ");
    r.SetRaw(124, 1, done ? "1" : "0");
    if (!target.empty()) {
      r.SetLineCode(1, "DYE");
      r.SetText(545, 9, target);
      r.SetText(680, 9, actual);
      r.SetText(815, 1, "D");
      r.SetText(830, 1, "%");
    }
    newpp::G().RecipeRow = r;
    int16_t e = 0;
    newpp::RecipeMonthFile(2, row, e, month, "");
    ASSERT_EQ(e, 0);
  }

  // Returns a copy, so later file calls that refill the shared row do not change it.
  static prodrecords::ProductionRecipeRecord ReadRecipe(const std::string& month, int32_t row) {
    int16_t e = 0;
    newpp::RecipeMonthFile(1, row, e, month, "");
    return newpp::G().RecipeRow;
  }

  // One log record as a test states it. The difference between specified and actual is no field,
  // since AppendUsage works it out.
  struct Usage {
    std::string code;
    float actual = 0;
    float specified = 0;
    float percent = 0;
    int day = 1;
    int16_t masterRow = 0;
    float concentration = 0;
    std::string serial;
  };
  static Usage U(const std::string& code, float actual, float specified, float percent = 0, int day = 1,
                 int16_t masterRow = 0, float concentration = 0, const std::string& serial = "") {
    return Usage{code, actual, specified, percent, day, masterRow, concentration, serial};
  }
  static void AppendUsage(const std::string& month, const Usage& u) {
    prodrecords::UsageLogRecord r;
    r.SetCode(u.code);
    r.SetF32(71, u.actual);
    // Positive when too little was used: specified 10 and actual 9.5 store 0.5 here and 10 at 144.
    r.SetF32(75, u.specified - u.actual);
    r.SetF32(79, u.percent);
    // The day is padded to two digits to fill the six characters: day 5 gives "050930".
    r.SetRaw(83, 6, text::Format(u.day, "00") + "0930");
    r.SetText(89, 30, u.serial);
    r.SetF32(140, u.concentration);
    r.SetF32(144, u.specified);
    r.SetI16(148, u.masterRow);
    files::RecordFile f(ADCC::UsageLogPath(month), 176);
    // No row number is given, so records stand in the log in the order of the calls.
    ASSERT_GT(f.Append(r.data()), 0);
  }

  // The texts a canvas printed, in order.
  static std::vector<std::string> Printed(const std::vector<print::Op>& ops) {
    std::vector<std::string> v;
    for (const auto& op : ops)
      if (op.kind == print::OpKind::Print) v.push_back(op.text);
    return v;
  }
  // A negative x, the default, accepts the text at any position; otherwise text and exact x must
  // belong to the same print operation.
  static bool HasText(const std::vector<print::Op>& ops, const std::string& t, double x = -1) {
    for (const auto& op : ops)
      if (op.kind == print::OpKind::Print && op.text == t && (x < 0 || op.state.currentX == x)) return true;
    return false;
  }
};
