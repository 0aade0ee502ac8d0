// The recipe sheet (layout pages, values from text lines, settings sets, the drawn sheet), the
// text-line editor and the on-screen keypad.
#include "production/recipes/AZ123.h"
#include "production/recipes/LIST8.h"
#include "production/recipes/LISTADD.h"
#include "production/recipes/input22.h"
#include "recipes_fixture.h"
#include "tools/prepare/stations.h"

// Drives the sheet, the editor and the keypad as an operator would, by clicks, typed text and
// focus changes, then checks captions, drawn text and stored records. The forms pass their results
// on through shared state: a line picked in the editor and the keypad's text lie in
// prodshare::S(), while file reads land in the single current rows of newpp::G() and QZQZ::G(). A
// row must therefore be checked before the next read replaces it. Line puts a text line on file
// for a test to find, and Leave types into a box and moves the focus away, which is what makes the
// form check the entry.
class RecipeSheet : public Recipes {
 protected:
  // The write takes its content from the shared NoteLineRow, so the row is filled first. The fatal
  // assertion needs a void function and leaves only this helper; after a failed write the calling
  // test still runs on.
  static void Line(int16_t file, int32_t row, const std::string& t) {
    prodrecords::NoteLineRecord l;
    l.SetLine(t);
    newpp::G().NoteLineRow = l;
    ASSERT_TRUE(newpp::TextLinesFile(2, row, file));
  }
  LISTADD& Open() {
    LISTADD& f = lundr::RecipeSheet();
    f.Show();
    return f;
  }
  // The focus has to be in the box before the text is set and has to go to a different control
  // afterwards, since the entry is judged when the box loses the focus. With next equal to box
  // nothing would be left and no rule would run.
  static void Leave(forms::TextBox& box, const std::string& typed, forms::Control& next) {
    box.SetFocus();
    box.SetText(typed);
    next.SetFocus();
  }
};

TEST_F(RecipeSheet, NegativeNumberTakesThatLineOfTheRowsFile) {
  Line(4, 3, "LINE THREE");
  Line(4, 2, "LINE TWO");
  LISTADD& f = Open();
  Leave(f.Text1[22], "-3", f.Text1[30]);  // row 5 reads file 04
  EXPECT_EQ(f.Text1[22].Text(), "LINE THREE");
  Leave(f.Text1[22], "-2.5", f.Text1[30]);  // halves round to even
  EXPECT_EQ(f.Text1[22].Text(), "LINE TWO");
  Leave(f.Text1[22], "12", f.Text1[30]);
  EXPECT_EQ(f.Text1[22].Text(), "12");
}

TEST_F(RecipeSheet, LayoutRowOfPageAndRowAndPageCopy) {
  LISTADD& f = Open();
  f.Text1[42].SetText("7316284059*");
  // The layout save opens by this click while the code already stands in the box; the focus never
  // leaves the box here.
  f.Label1_Click(0);
  ASSERT_TRUE(f.Command1[2].Enabled());
  f.Label8_Click(2);  // page 3
  f.Label4_Click(4);  // row 5
  f.Text1[51].SetText("LOT");
  f.Text1[22].SetText("A-1");
  f.Text1[43].SetText("600");
  f.Text1[44].SetText("900");
  f.Label6_Click(4);
  f.Command1[2].Click();
  // A page holds 24 layout rows, so page 3, row 5 is record 2 * 24 + 5 = 53, and the same row of
  // page 7 is 6 * 24 + 5 = 149. The reference r below shows the shared row and changes with the
  // next read.
  ASSERT_TRUE(newpp::PrintLayoutFile(1, 2 * 24 + 5));
  const auto& r = newpp::G().PrintLayoutRow;
  EXPECT_EQ(text::Trim(r.Text(1, 30)), "LOT");
  EXPECT_EQ(text::Trim(r.Text(31, 30)), "A-1");
  EXPECT_EQ(r.Value(1), 600);
  EXPECT_EQ(r.Value(2), 900);
  EXPECT_EQ(r.Value(9), 1);
  EXPECT_EQ(r.Value(10), 0);
  // Armed, a click on page 7 copies page 3 there; clicking the current page changes nothing.
  f.Label7_Click(4);
  f.Label8_Click(6);
  ASSERT_TRUE(newpp::PrintLayoutFile(1, 6 * 24 + 5));
  EXPECT_EQ(text::Trim(newpp::G().PrintLayoutRow.Text(1, 30)), "LOT");
  EXPECT_EQ(f.Page, 7);
  f.Label7_Click(4);
  f.Label4_Click(0);  // a row click disarms
  EXPECT_EQ(f.CopyCounter, 0);
}

TEST_F(RecipeSheet, TypedCodeEnablesOnlyTheSettingsSave) {
  LISTADD& f = Open();
  f.Label1_Click(0);
  // Clicked with no code in the box, the label opens nothing, and the code typed afterwards does
  // not make up for it: leaving the box opens the settings save alone.
  EXPECT_FALSE(f.Command1[2].Enabled());
  Leave(f.Text1[42], "7316284059*", f.Text1[0]);
  EXPECT_TRUE(f.Command1[3].Enabled());
  EXPECT_FALSE(f.Command1[2].Enabled());
}

TEST_F(RecipeSheet, SettingsSetIsSavedAndReloadedOnActivation) {
  LISTADD& f = Open();
  f.Label3_Click(2);
  f.Text1[0].SetText("11");
  f.Text1[4].SetText("300");
  f.Label2_Click(1);  // note 1 on header line 2
  f.Label2_Click(14);
  f.Command1_Click(3);
  QZQZ::StoreNumber(33, 86, 1);
  // One digit stands for each header label, so the click on label 1 shows as the 2 in second
  // place.
  EXPECT_EQ(QZQZ::G().ConfigStoreRow.substr(0, 8), "12111111");
  QZQZ::StoreNumber(33, 151, 1);
  // Filter 14 followed by set 2, the two values the activation below restores.
  EXPECT_EQ(QZQZ::G().ConfigStoreRow.substr(17, 3), "142");
  QZQZ::StoreNumber(33, 61, 1);
  EXPECT_EQ(text::Trim(QZQZ::G().ConfigStoreRow), "11");
  f.Label3_Click(0);
  // Neither the change to set 0 nor this 99 is saved, so the reload has something to undo.
  f.Text1[0].SetText("99");
  f.Hide();
  f.Show();  // activation with no pick pending reloads set 2
  EXPECT_EQ(f.CurrentSet, 2);
  EXPECT_EQ(f.TypeFilter, 14);
  EXPECT_EQ(f.Text1[0].Text(), "11");
  EXPECT_EQ(f.Label2[1].Caption(), "2");
}

TEST_F(RecipeSheet, BoxRules) {
  LISTADD& f = Open();
  struct Case {
    int box;
    const char* typed;
    const char* kept;
  } cases[] = {{0, "12", "12"},  {0, "123", ""},    {0, "-1", ""},      {1, "15", "15"},   {1, "16", ""},
               {2, "120", "120"}, {2, "1200", ""},  {14, "1200", "1200"}, {14, "12000", ""}, {43, "30000", "30000"},
               {43, "30001", ""}, {46, "14", "14"}, {46, "15", ""},     {51, "1234567", "1234567"},
               {51, "12345678", ""}, {5, "12345678", ""}};
  // The pairs sit on both sides of each limit, for example 30000 kept and 30001 refused in box 43.
  // A refused entry leaves the box empty rather than restoring the earlier text. Box 2 hands the
  // focus to box 3 because it cannot be left towards itself.
  for (const auto& c : cases) {
    Leave(f.Text1[c.box], c.typed, f.Text1[c.box == 2 ? 3 : 2]);
    EXPECT_EQ(f.Text1[c.box].Text(), c.kept) << c.box << " " << c.typed;
  }
}

TEST_F(RecipeSheet, SheetDrawsTheShownRecipe) {
  Chemical(1, "DYE", 50, "%", "D");
  Chemical(2, "AUX", 100, "g", "A");
  input22& e = lundr::RecipeEntry();
  e.Show();
  e.Text1[56].SetFocus();
  e.Text1[0].SetText("R-9");
  e.Text1[5].SetText("200");
  e.Text1[7].SetText("2000");
  e.Text1[9].SetText("DYE");
  e.Text1[24].SetText("1.5");
  e.Text1[10].SetText("AUX");
  e.Text1[25].SetText("2");
  // Computes the weights before the sheet draws them. The dye gives 200 * 1.5% = 3 kg, and at 50%
  // this doubles to 6000.0 g; the auxiliary gives 2 g * 2000 = 4000 g, drawn as 4.0kg.
  e.printC();
  LISTADD& f = Open();
  // Boxes 4 and 8 hold 500 and 5000, the x positions at which the code and the target are expected
  // below.
  const char* settings[10] = {"10", "0", "300", "1000", "500", "2500", "4000", "4500", "5000", "6500"};
  for (int i = 0; i < 10; ++i) f.Text1[i].SetText(settings[i]);
  f.Text1[10].SetText("700");  // the code on header line 1
  f.pu666();
  const auto& ops = f.Picture1.canvas.ops;
  EXPECT_TRUE(HasText(ops, "DYE", 500));
  EXPECT_TRUE(HasText(ops, "6000.0", 5000));
  EXPECT_TRUE(HasText(ops, "4.0kg", 5000));  // an auxiliary's target in kg
  EXPECT_TRUE(HasText(ops, std::string(126, '-'), 500));
  EXPECT_TRUE(HasText(ops, "R-9", 700));
  EXPECT_TRUE(HasText(ops, "2024/03/15  09:00", 0));
  // The dye-only filter leaves the auxiliary out; the printout goes to a PDF.
  f.Label2_Click(15);
  // No draw call is needed here: the filter click redraws the sheet and replaces the earlier
  // drawing operations.
  EXPECT_FALSE(HasText(f.Picture1.canvas.ops, "AUX"));
  f.Command1[1].Click();
  ASSERT_FALSE(print::Printer().documents.empty());
  const auto& doc = print::Printer().documents.back();
  EXPECT_TRUE(HasText(doc.ops, "2024/03/15   09:00", 0));
  EXPECT_TRUE(std::filesystem::exists(doc.pdf));
}

TEST_F(RecipeSheet, DescriptionOfTheRecipeFile) {
  LISTADD& f = Open();
  f.Command1[4].Click();
  const auto texts = Printed(f.Picture1.canvas.ops);
  ASSERT_EQ(texts.size(), 23u);
  EXPECT_EQ(texts[1], "   Path = c:\\adcc\\DAT3");
  // The 23 lines are 400 apart starting at 10, so the last one stands at 10 + 400 * 22 = 8810.
  EXPECT_EQ(f.Picture1.canvas.ops.back().state.currentY, 10 + 400 * 22);
}

// --- the text-line editor ----------------------------------------------------------------------

TEST_F(RecipeSheet, EditorPicksALineForTheSheetRow) {
  Line(3, 70, "PICK ME");
  LISTADD& f = Open();
  // Index 3 is sheet row 4, which reads file 3 and receives its text in box 18 + 3 = 21.
  f.Label5_Click(3);
  LIST8& ed = lundr::TextLineEditor();
  ASSERT_TRUE(ed.Visible());
  // The question marks stand for a pick still awaited. The sheet takes the picked text over when
  // it is next activated and then empties the field.
  EXPECT_EQ(prodshare::S().PickedLineText, "???");
  EXPECT_EQ(ed.Label2[64].Caption(), "3");
  ed.Label3_Click(1);  // page 2: lines 65..128
  EXPECT_EQ(ed.Label1[0].Caption(), "65");
  ed.Label1_Click(0);  // an empty line selects instead of picking
  EXPECT_TRUE(ed.Visible());
  ed.Label1_Click(5);
  EXPECT_FALSE(ed.Visible());
  f.Hide();
  f.Show();
  EXPECT_EQ(f.Text1[21].Text(), "PICK ME");
  EXPECT_EQ(prodshare::S().PickedLineText, "");
}

TEST_F(RecipeSheet, EditorSavesWithTheCodeAndCutsAtEighty) {
  // The editor takes its file number from the shared state, so it is set before Show.
  prodshare::S().TextFileNumber = 0;
  LIST8& ed = lundr::TextLineEditor();
  ed.Show();
  EXPECT_EQ(ed.Label2[64].Caption(), "0");
  ed.Label2[64].Click();
  EXPECT_FALSE(ed.Command1[1].Enabled());  // the label gives nobody the code
  ed.Text1[1].SetFocus();
  ed.Text1[1].SetText("7316284059*");
  ed.Text1[0].SetFocus();
  ASSERT_TRUE(ed.Command1[1].Enabled());
  ed.Label3_Click(4);
  EXPECT_EQ(ed.Label1[63].Caption(), "320");
  ed.Text1[0].SetText(std::string(90, 'x'));
  ed.Command1[1].Click();  // nothing clicked: the first line of the page
  ASSERT_TRUE(newpp::TextLinesFile(1, 257, 0));
  EXPECT_EQ(newpp::G().NoteLineRow.Line(), std::string(80, 'x'));
  ed.Label1_Click(2);  // in edit mode a click never picks
  EXPECT_TRUE(ed.Visible());
  EXPECT_TRUE(std::filesystem::exists(files::Map("D:\\di2zi\\DAT3\\GNEP00.888")));
}

// --- the keypad --------------------------------------------------------------------------------

TEST_F(RecipeSheet, KeypadComposesAndCancels) {
  prodshare::S().KeypadText = "  ab ";
  AZ123& k = lundr::Keypad();
  k.Show();
  EXPECT_EQ(k.Label1[0].Caption(), "ab");
  EXPECT_EQ(k.Left(), 0);  // a blank row 7: top left
  // The date replaces the text composed so far instead of being added to it.
  k.Command1[46].Click();
  EXPECT_EQ(prodshare::S().KeypadText, "20240315");
  k.Command1[0].Click();  // lower case
  k.Command1[17].Click();
  k.Command1[52].Click();
  EXPECT_EQ(prodshare::S().KeypadText, "20240315a ");
  k.Command1[54].Click();
  k.Command1[53].Click();  // backspace on nothing
  EXPECT_EQ(prodshare::S().KeypadText, "");
  // Cancel brings back the text as it was at Show, with its outer blanks, although the caption
  // showed it trimmed.
  k.Command1[55].Click();
  EXPECT_EQ(prodshare::S().KeypadText, "  ab ");
  QZQZ::StoreNumber(77, 7, 5);
  EXPECT_EQ(QZQZ::G().ConfigStoreRow, std::string(20, ' '));  // not moved: row 7 unchanged
}

TEST_F(RecipeSheet, KeypadKeepsAMovedPositionInsideTheScreen) {
  AZ123& k = lundr::Keypad();
  k.Show();
  k.Move(4000, 3000);
  k.Command1[16].Click();
  QZQZ::StoreNumber(77, 7, 5);
  // Left and top are stored as five digits each, 04000 and 03000.
  EXPECT_EQ(QZQZ::G().ConfigStoreRow.substr(0, 10), "0400003000");
  app_->SetScreenSize(6000, 4000);
  k.Show();
  // The stored 4000 would put the right edge at 4000 + 3800 = 7800 on a screen 6000 wide, so the
  // keypad is pulled back to 2200; likewise the top goes from 3000 to 1800.
  EXPECT_EQ(k.Left(), 6000 - 3800);
  EXPECT_EQ(k.Top(), 4000 - 2200);
}

// On a prepared root the sheet of a sample recipe prints readably as it stands: its lines with
// amounts, units and weights in their columns, the head below the rule, the date.
TEST_F(RecipeSheet, APreparedRootPrintsASampleRecipeWithItsAmounts) {
  std::vector<std::string> added;
  ASSERT_TRUE(prepare::AddLundrStartData(added));
  // Comes after the start data has been added and before the first form opens, so that the forms
  // work with the configuration just written.
  QZQZ::LoadMachineConfig();
  input22& e = lundr::RecipeEntry();
  e.Show();
  ASSERT_EQ(e.Label5[2].Caption(), "1");
  e.Label5_Click(2);  // the list runs newest first: row 1 stands on line 3
  ASSERT_EQ(e.Text1[0].Text(), "P-0001 紅 Red");
  EXPECT_EQ(e.Text1[24].Text(), "0.2");
  EXPECT_EQ(e.Label3[0].Caption(), "%");
  e.printC();  // the weights as the screen computes them from the amounts: the stored ones
  EXPECT_EQ(e.Text1[39].Text(), "1200.0");
  EXPECT_EQ(e.Text1[40].Text(), "900.0");
  EXPECT_EQ(e.Text1[41].Text(), "3000.0");
  e.Command1_Click(12);
  LISTADD& f = lundr::RecipeSheet();
  ASSERT_TRUE(f.Visible());
  f.Command1[1].Click();
  ASSERT_FALSE(print::Printer().documents.empty());
  const auto& ops = print::Printer().documents.back().ops;
  // The amounts keep the recipe's figures, while the auxiliary's 3000.0 from the entry screen
  // appears on paper as 3.0kg.
  for (const auto& [text, x] : std::vector<std::pair<std::string, double>>{{"R-101", 500},
                                                                            {"0.2", 3000},
                                                                            {"D", 4300},
                                                                            {"%", 4800},
                                                                            {"900.0", 5600},
                                                                            {"NACL", 500},
                                                                            {"2.5", 3000},
                                                                            {"g", 4800},
                                                                            {"3.0kg", 5600},
                                                                            {"P-0001 紅 Red", 500},
                                                                            {"120.0", 500}})
    EXPECT_TRUE(HasText(ops, text, x)) << text << " at " << x;
}
