// The recipe screens on the main road: on a prepared station root a recipe is typed into the
// recipe entry opened from the main screen, saved, found again by its code, its sheet printed,
// handed over for metering, taken with "to" and written as the job of a position.
#include "production/recipes/LISTADD.h"
#include "production/recipes/input22.h"
#include "production/masterdata/ADwcc.h"
#include "production/masterdata/QZAD3.h"
#include "production/masterdata/adccb.h"
#include "production/prodsetup.h"
#include "recipes_fixture.h"
#include "tools/prepare/stations.h"

TEST_F(Recipes, TypedRecipeGoesToAPositionsJob) {
  std::vector<std::string> added;
  ASSERT_TRUE(prepare::AddLundrStartData(added));
  lundr::InstallRecipeScreens();
  PlugController(1);
  QZAD5X2& main = lundr::MainScreen();
  main.Show();
  app_->Advance(500);
  int32_t before = 0;
  int16_t error = 0;
  newpp::RecipeMonthFile(0, before, error, "202403", "");

  main.Command1[5].Click();
  input22& entry = lundr::RecipeEntry();
  ASSERT_TRUE(entry.Visible());
  // Input mode with the technician code, then the recipe as the operator types it.
  entry.Text1[56].SetFocus();
  entry.Text1[56].Type("7316284059*");
  entry.Text1[0].SetFocus();
  entry.Label1_Click(21);
  auto type = [&](int box, const std::string& t) {
    entry.Text1[box].SetFocus();
    entry.Text1[box].Type(t);
    entry.Text1[box].PressKey(forms::vbKeyReturn);
  };
  type(0, "ROAD-1");
  type(5, "200");
  type(6, "8");
  type(9, "R-101");
  type(24, "1.5");
  entry.Text1[10].SetFocus();
  type(10, "NACL");
  type(25, "2");
  entry.Text1[11].SetFocus();
  EXPECT_EQ(entry.Text1[7].Text(), "1600.0");
  EXPECT_EQ(entry.Text1[39].Text(), "15000.0");  // 200 kg x 1.5 % at 20 %
  EXPECT_EQ(entry.Text1[40].Text(), "3200.0");   // 1600 kg x 2 g/l
  entry.Command1[2].Click();
  int32_t rows = 0;
  newpp::RecipeMonthFile(0, rows, error, "202403", "");
  ASSERT_EQ(rows, before + 1);

  // Metering mode: leaving the code box finds the recipe; its sheet goes to a PDF.
  entry.Label1_Click(22);
  type(0, "ROAD-1");
  EXPECT_EQ(entry.Label1[11].Caption(), std::to_string(rows));
  EXPECT_EQ(entry.Text1[9].Text(), "R-101");
  entry.Command1[12].Click();
  LISTADD& sheet = lundr::RecipeSheet();
  ASSERT_TRUE(sheet.Visible());
  sheet.Text1[4].SetText("500");
  sheet.Command1[1].Click();
  ASSERT_FALSE(print::Printer().documents.empty());
  EXPECT_TRUE(HasText(print::Printer().documents.back().ops, "R-101", 500));
  EXPECT_TRUE(std::filesystem::exists(print::Printer().documents.back().pdf));
  sheet.Command1[0].Click();

  entry.Command1[3].Click();
  EXPECT_FALSE(entry.Visible());
  app_->Advance(100);
  EXPECT_EQ(main.WindowState(), 0);
  EXPECT_EQ(main.Label20[0].Caption(), "R-101");
  EXPECT_EQ(main.Label22[0].Caption(), "15000.0");
  main.Command1[12].Click();  // "to"
  main.Label17[7].Click();    // position 8
  int32_t jobs = 0;
  newpp::JobFile(11, jobs, 8, error);
  ASSERT_EQ(jobs, 1);
  EXPECT_EQ(newpp::G().JobRow.RecipeMonth(), "202403");
  EXPECT_EQ(newpp::G().JobRow.RecipeRow(), rows);
  EXPECT_EQ(text::Trim(newpp::G().JobRow.RecipeCode()), "ROAD-1");
  EXPECT_FLOAT_EQ(newpp::G().JobRow.Target(1), 15000);
}

// The machine configuration's office buttons open the master-data screens once the program
// has installed them.
TEST_F(Recipes, ConfigurationDoorsOpenTheOfficeScreens) {
  std::vector<std::string> added;
  ASSERT_TRUE(prepare::AddLundrStartData(added));
  lundr::InstallRecipeScreens();
  const std::pair<const char*, forms::Form*> doors[] = {{"QZAD3", &lundr::StationChemicals()},
                                                        {"adccb", &lundr::UsageSearch()},
                                                        {"ADwcc", &lundr::ChemicalMasterEditor()}};
  for (const auto& [name, form] : doors) {
    EXPECT_TRUE(prodsetup::Open(name)) << name;
    EXPECT_TRUE(form->Visible()) << name;
  }
}
