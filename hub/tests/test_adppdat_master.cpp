/*
 * Checks the dye master file and the choice of a stock bottle that builds on it. DyeMasterFile has
 * one signature for many modes: its number is a record or a bottle, its text a code or a record to
 * skip, and both can carry the answer back. Tests store records through G().CurrentDyeMaster with
 * Put, then query them. ChooseStockBottle also reads the minimum amount and the correction factors
 * from G(), so a test sets these before the call.
 */
#include "hub/tests/fixture.h"

using adppdat::G;
using records::DyeMasterRecord;

namespace {

const char* kMaster = "c:\\veskexe\\data\\vesk50.80";

// Takes n by value, so the caller's number stays as it is, but the shared buffer is left holding
// this record.
void Put(int16_t n, const DyeMasterRecord& r) {
  G().CurrentDyeMaster = r;
  std::string k;
  adppdat::DyeMasterFile(2, n, k);
}

DyeMasterRecord Dye(const std::string& code, std::initializer_list<std::pair<float, int16_t>> stocks,
                    const std::string& kind = "D", const std::string& unit = "%") {
  DyeMasterRecord r;
  r.SetCode(code);
  // Pairs fill the slots from 1 upwards, concentration first and bottle second. Slots 5 and 6 are
  // set separately where a test needs them, because they follow other rules.
  int s = 1;
  for (auto [c, b] : stocks) {
    r.SetConcentration(s, c);
    r.SetBottle(s, b);
    ++s;
  }
  r.SetKind(kind);
  r.SetUnit(unit);
  return r;
}

}  // namespace

TEST_F(HubFiles, DyeMasterMissingFileIsFilledTo660) {
  int16_t n = 0;
  std::string k;
  EXPECT_TRUE(adppdat::DyeMasterFile(0, n, k));
  EXPECT_EQ(n, 660);
  // A new file is zero bytes throughout, 660 * 256 = 168960 of them, unlike the job files, which
  // are filled with blanks.
  EXPECT_EQ(Bytes(kMaster), std::string(660 * 256, '\0'));
}

TEST_F(HubFiles, DyeMasterExtensionKeepsRecordsAndStopsAt264) {
  PutBytes(kMaster, std::string(200 * 256, 'x'));
  int16_t n = 0;
  std::string k;
  adppdat::DyeMasterFile(0, n, k);
  EXPECT_EQ(n, 660);
  EXPECT_EQ(Bytes(kMaster).substr(0, 200 * 256), std::string(200 * 256, 'x'));
  // A file of 264 records is accepted at that length, while the one with 200 was extended to 660
  // behind its old records.
  PutBytes(kMaster, std::string(264 * 256, '\0'));
  adppdat::DyeMasterFile(0, n, k);
  EXPECT_EQ(n, 264);
  EXPECT_EQ(Size(kMaster), 264 * 256);
}

TEST_F(HubFiles, DataSetSelectorChoosesTheFile) {
  const std::pair<int, const char*> sets[] = {{0, "vesk50.80"}, {1, "vesk50.80"}, {2, "vesk50b.80"},
                                              {3, "vesk50C.80"}, {4, "vesk50D.80"}};
  for (auto [sel, name] : sets) {
    // The selector is global state read by the call; no argument names the file.
    G().DataSetSelector = static_cast<int16_t>(sel);
    int16_t n = 0;
    std::string k;
    adppdat::DyeMasterFile(0, n, k);
    EXPECT_TRUE(Exists(std::string("c:\\veskexe\\data\\") + name)) << sel;
  }
}

TEST_F(HubFiles, StockFiveAndSixRuleOnRead) {
  struct Case { float conc; int16_t bottle; bool kept; };
  // Slots 5 and 6 keep their pair when the concentration is 0 to 100 and the bottle 1 to 1000,
  // both ends included. One bad half clears both: 100.5 with the valid bottle 10 comes back as 0
  // and 0.
  const Case cases[] = {{100.0f, 1000, true}, {100.5f, 10, false}, {-1.0f, 10, false},
                        {5.0f, 0, false},     {5.0f, 1001, false}, {0.0f, 1, true}};
  for (const auto& c : cases) {
    DyeMasterRecord r = Dye("X", {{10, 1}});
    r.SetConcentration(5, c.conc);
    r.SetBottle(5, c.bottle);
    r.SetConcentration(6, c.conc);
    r.SetBottle(6, c.bottle);
    Put(7, r);
    int16_t n = 7;
    std::string k;
    adppdat::DyeMasterFile(1, n, k);
    for (int s = 5; s <= 6; ++s) {
      EXPECT_EQ(G().CurrentDyeMaster.Concentration(s), c.kept ? c.conc : 0.0f) << c.conc << "/" << c.bottle;
      EXPECT_EQ(G().CurrentDyeMaster.Bottle(s), c.kept ? c.bottle : 0) << c.conc << "/" << c.bottle;
    }
  }
}

// The key is both question and answer: it stays when the code is free and becomes empty when
// another record uses it. Case is ignored, and record n itself is skipped so that a dye can be
// saved again under its own code.
TEST_F(HubFiles, DuplicateCodeTest) {
  Put(3, Dye("red 1", {{5, 1}}));
  std::string key = "RED 1";
  int16_t n = 3;
  adppdat::DyeMasterFile(3, n, key);
  EXPECT_EQ(key, "RED 1");  // its own record
  n = 4;
  adppdat::DyeMasterFile(3, n, key);
  EXPECT_EQ(key, "");
  // mode -3 only looks at records 201 to 264
  key = "RED 1";
  adppdat::DyeMasterFile(-3, n, key);
  EXPECT_EQ(key, "RED 1");
  // Record 3 has the same code but lies outside the range that mode -3 searches; record 230 lies
  // inside it.
  Put(230, Dye("RED 1", {{5, 2}}));
  adppdat::DyeMasterFile(-3, n, key);
  EXPECT_EQ(key, "");
}

TEST_F(HubFiles, BottleInUseTest) {
  DyeMasterRecord r = Dye("A", {{10, 11}, {5, 12}, {0, 13}});
  r.SetConcentration(5, 1);
  r.SetBottle(5, 15);
  Put(2, r);
  Put(3, Dye("B", {{0, 20}}));  // not in use
  struct Case { int16_t bottle; const char* skip; int16_t out; };
  // The bottle number comes back unchanged when it is free and as 0 when it is taken. Bottle 13 is
  // free because its concentration is 0, and bottle 15 because it stands in slot 5, which this
  // test does not count. The text names a record to skip, so bottle 11 is free when record 2 asks
  // for it.
  const Case cases[] = {{11, "0", 0}, {12, "0", 0}, {13, "0", 13}, {15, "0", 15}, {20, "0", 20}, {11, "2", 11}};
  for (const auto& c : cases) {
    int16_t n = c.bottle;
    std::string k = c.skip;
    adppdat::DyeMasterFile(4, n, k);
    EXPECT_EQ(n, c.out) << c.bottle << " skip " << c.skip;
  }
}

TEST_F(HubFiles, BottleSpacingTest) {
  Put(1, Dye("SAME", {{10, 10}}));
  struct Case { int16_t bottle; int16_t out; };
  // A bottle must lie at least 40 numbers from another bottle of the same code. Against bottle 10,
  // 45 is 35 away and gives 0, while 50 is exactly 40 away and is accepted. With bottle 60 added,
  // 99 is refused and 100 passes.
  for (auto c : {Case{45, 0}, Case{50, 50}, Case{5, 0}}) {
    int16_t n = c.bottle;
    std::string k = "SAME        ";
    adppdat::DyeMasterFile(-4, n, k);
    EXPECT_EQ(n, c.out) << c.bottle;
  }
  Put(2, Dye("SAME", {{10, 60}}));
  for (auto c : {Case{99, 0}, Case{100, 100}}) {
    int16_t n = c.bottle;
    std::string k = "same";
    adppdat::DyeMasterFile(-4, n, k);
    EXPECT_EQ(n, c.out) << c.bottle;
  }
}

// Mode 5 ignores leading blanks and finds record 9, while mode 6 compares the full code field and
// goes on to record 12. They also differ on a miss: mode 5 leaves n alone, mode 6 sets it to 0, so
// a caller of mode 5 must preset n.
TEST_F(HubFiles, FindModes) {
  Put(9, Dye("  Blue", {{5, 30}}));
  Put(12, Dye("BLUE", {{5, 31}}));
  DyeMasterRecord r = Dye("G", {{5, 40}});
  r.SetConcentration(6, 2);
  r.SetBottle(6, 44);
  Put(20, r);
  int16_t n = 0;
  std::string k = "BLUE";
  adppdat::DyeMasterFile(5, n, k);  // trimmed code
  EXPECT_EQ(n, 9);
  n = 77;
  k = "NONE";
  adppdat::DyeMasterFile(5, n, k);
  EXPECT_EQ(n, 77);
  k = "blue";
  adppdat::DyeMasterFile(6, n, k);  // full 12-character code
  EXPECT_EQ(n, 12);
  k = "NONE";
  adppdat::DyeMasterFile(6, n, k);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(G().CurrentDyeMaster.bytes, DyeMasterRecord{}.bytes);  // record 660 is left in the buffer
  // Mode 8 takes a bottle number and returns its record. Bottle 44 stands in slot 6, so this
  // search covers the slots that the in-use test leaves out.
  n = 44;
  adppdat::DyeMasterFile(8, n, k);
  EXPECT_EQ(n, 20);
  n = 45;
  adppdat::DyeMasterFile(8, n, k);
  EXPECT_EQ(n, 0);
}

TEST_F(HubFiles, StockAmountBothKinds) {
  float comp = -1, stock = 0;
  // Kind 0 works on goods weight: 10 / 1000 / 100 * 1 = 0.0001 of the component, and divided by
  // the 10 % solution, times 1000, that is 1.
  adppdat::StockAmount(0, 10, 10, 1, comp, stock);
  EXPECT_NEAR(comp, 0.0001f, 1e-9);
  EXPECT_NEAR(stock, 1.0f, 1e-5);
  comp = -1;
  adppdat::StockAmount(1, 200, 5, 2, comp, stock);  // 200 * 2 / 100 * 100 / 5
  EXPECT_NEAR(stock, 80.0f, 1e-4);
  EXPECT_EQ(comp, -1);  // only set for kind 0
}

struct ChooseCase {
  std::vector<float> concs;
  // A slot number, with 0 for the automatic choice; the expected bottle below is the one that
  // stands in the chosen slot.
  int16_t preferred;
  int16_t bottle;
  float stock;
  float conc;
};

TEST_F(HubFiles, ChooseStockBottleExamples) {
  G().MinStockAmount = 3;
  const ChooseCase cases[] = {
      {{10, 5, 1}, 0, 3, 10.0f, 1},     // 1, 2, 10: the first reaching 3
      {{10, 5, 4}, 0, 3, 2.5f, 4},      // none reaches 3: the weakest
      {{10, 5, 1}, 1, 1, 1.0f, 10},     // preferred slot taken below the minimum
      {{10, 0, 1}, 2, 3, 10.0f, 1},     // preferred slot empty: automatic choice
      {{10, 5, 1}, 7, 3, 10.0f, 1},     // outside 1..6: automatic
  };
  for (const auto& c : cases) {
    DyeMasterRecord r = Dye("RD", {});
    for (size_t i = 0; i < c.concs.size(); ++i) {
      r.SetConcentration(static_cast<int>(i + 1), c.concs[i]);
      // Bottle and slot numbers are made equal, so the returned bottle shows which slot was taken.
      // An empty slot gets bottle 0.
      r.SetBottle(static_cast<int>(i + 1), c.concs[i] > 0 ? static_cast<int16_t>(i + 1) : 0);
    }
    Put(5, r);
    std::string kind, unit, stored;
    // The same variable carries the wanted slot in and the chosen bottle out, so it is loaded
    // afresh for each case.
    int16_t bottle = c.preferred;
    float conc = 0, stock = 0;
    // The blanks around RD show that the code is trimmed before the lookup. With weight 10 and
    // amount 1 the stock amount is 10 divided by the concentration.
    adppdat::ChooseStockBottle(" RD ", 1, 10, 500, kind, unit, stored, bottle, conc, stock);
    EXPECT_EQ(bottle, c.bottle) << c.preferred;
    EXPECT_NEAR(stock, c.stock, 1e-4) << c.preferred;
    EXPECT_EQ(conc, c.conc) << c.preferred;
    EXPECT_EQ(kind, "D");
    EXPECT_EQ(unit, "%");
  }
}

TEST_F(HubFiles, ChooseStockBottleUnitsKindsAndFactors) {
  // The calculation kind decides between weight and bath, and a blank one falls back to the dye's
  // own kind. The factor follows the dye's kind instead: kind A calculated as D gives 2 * 1.5 = 3,
  // and D calculated as A gives 100 * 0.5 = 50. Units G and G/L yield a tenth of the % result.
  struct Case { std::string kind, calc, unit; float dyeF, auxF; std::string unitOut; float stock; };
  // goods weight 10, bath 500, amount 2, one slot of 10 %
  // kind 0: 10/1000/100*2 / 0.1 * 1000 = 2; kind 1: 500*2/100*10 = 100
  const Case cases[] = {
      {"D", " ", "%", 1, 1, "%", 2.0f},
      {"D", " ", "G", 1, 1, "g/l", 0.2f},
      {"D", " ", "G/L", 1, 1, "g/l", 0.2f},
      {"A", "D", "%", 1, 1.5f, "%", 3.0f},      // computed on goods weight, aux factor
      {"D", "A", "%", 0.5f, 1, "%", 50.0f},     // computed on bath volume, dye factor
      {"A", " ", "%", 1, 1, "%", 100.0f},
      {"D", " ", "%", 0.05f, 1, "%", 2.0f},     // factor outside 0.1..2 counts as 1
      {"D", " ", "%", 2.5f, 1, "%", 2.0f},
  };
  for (const auto& c : cases) {
    DyeMasterRecord r = Dye("X1", {{10, 7}}, c.kind, c.unit);
    r.SetCalculationKind(c.calc);
    Put(1, r);
    G().DyeAmountFactor = c.dyeF;
    G().AuxAmountFactor = c.auxF;
    std::string kind, unit, stored;
    int16_t bottle = 0;
    float conc = 0, stock = 0;
    adppdat::ChooseStockBottle("X1", 2, 10, 500, kind, unit, stored, bottle, conc, stock);
    EXPECT_EQ(unit, c.unitOut) << c.kind << c.calc << c.unit;
    // Two units come back: stored is the text as the record has it, unit the form for display, so
    // G becomes g/l in one and stays G in the other.
    EXPECT_EQ(stored, c.unit);
    EXPECT_EQ(kind, c.kind);
    EXPECT_NEAR(stock, c.stock, 1e-4) << c.kind << c.calc << c.unit << c.dyeF;
    EXPECT_EQ(bottle, 7);
  }
}

TEST_F(HubFiles, ChooseStockBottleMinimumAndUnknownCode) {
  // A minimum of 0 or 12 is replaced by 3 in the global setting itself, even when the code is not
  // found. The outputs start with leftovers to prove that an unknown code clears them.
  for (float bad : {0.0f, 12.0f}) {
    G().MinStockAmount = bad;
    std::string kind = "x", unit = "x", stored = "x";
    int16_t bottle = 3;
    float conc = 1, stock = 1;
    adppdat::ChooseStockBottle("NOPE", 1, 10, 100, kind, unit, stored, bottle, conc, stock);
    EXPECT_EQ(G().MinStockAmount, 3.0f);
    EXPECT_EQ(bottle, 0);
    EXPECT_EQ(kind + unit + stored, "");
    EXPECT_EQ(conc, 0);
    EXPECT_EQ(stock, 0);
  }
}
