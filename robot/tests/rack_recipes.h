// The rack recipes of the robot's tests: the start data's recipe on rack bottles 25..27 for
// balance 1 (A-1 position 4, record 28) and a second one that a test writes for balance 2
// (A-1 position 5, record 37) on bottles 28..30, with the operator's steps to run them.
#pragma once
#include <string>

#include "platform/text/text.h"
#include "robot/tests/robot_fixture.h"

namespace rack {

namespace rp = robot::plsdat;

inline constexpr int32_t kRackRecipe = 28, kSecondRecipe = 37;
inline const double kRackAmounts[] = {0.2, 0.15, 0.1};
inline const double kSecondAmounts[] = {0.1, 0.25, 0.15};

inline void Assign(NEWQZAD& f, int b, int from, int to) {
  f.Text1[2].SetText(std::to_string(from));
  f.Text1[3].SetText(std::to_string(to));
  f.Command2[b - 1].Click();
}

// The robot on the start data with the rack bottles 25..27 in the rack, the program started and
// the rack recipe (A-1 position 4) started on balance 1.
class RackCup : public Robot {
 protected:
  NEWQZAD& Begin() {
    StartData();
    Machine();
    Places({25, 26, 27});
    NEWQZAD& f = Start();
    Assign(f, 1, 4, 4);
    f.Command1[11].Click();
    return f;
  }
};

// The job's dispensed amounts cleared: the cup waits again.
inline void Reopen(int32_t record) {
  int32_t r = record;
  ASSERT_TRUE(rp::RecipeJobFile(1, r, 1));
  for (int m = 1; m <= 15; ++m) rp::G().Job.SetActualAmount(m, "");
  ASSERT_TRUE(rp::RecipeJobFile(2, r, 1));
}

inline void ExpectStored(int32_t record, const double* amounts, int lines, const std::string& when) {
  int32_t r = record;
  ASSERT_TRUE(rp::RecipeJobFile(1, r, 1));
  for (int m = 1; m <= lines; ++m) {
    const double a = amounts[m - 1];
    EXPECT_NEAR(text::Val(rp::G().Job.ActualAmount(m)), a, a * 0.02) << when << " record " << record << " line " << m;
  }
}

// The second rack recipe, its cup at A-1 position 5; its first line on bottle `first`.
inline void WriteSecondRecipe(int first = 28, double firstAmount = kSecondAmounts[0]) {
  std::string dyes;
  ASSERT_TRUE(files::ReadAll(rp::kDyeMasterFile, dyes));
  const char* codes[] = {"RED-128", "YEL-129", "BLU-130"};
  for (int i = 0; i < 3; ++i) {
    records::DyeMasterRecord d;
    d.SetCode(codes[i]);
    d.SetConcentration(1, 1);
    d.SetBottle(1, static_cast<int16_t>(i == 0 ? first : 28 + i));
    d.SetKind("D");
    d.SetUnit("%");
    dyes.append(reinterpret_cast<const char*>(d.data()), d.kLength);
  }
  ASSERT_TRUE(files::ReplaceAtomic(rp::kDyeMasterFile, dyes));
  int32_t rec = kRackRecipe;
  ASSERT_TRUE(rp::RecipeJobFile(1, rec, 1));
  records::JobRecord job = rp::G().Job;
  job.SetJobCode("DORL-A1-5");
  for (int m = 1; m <= 3; ++m) {
    job.SetComponentCode(m, codes[m - 1]);
    job.SetAmount(m, text::Format(m == 1 ? firstAmount : kSecondAmounts[m - 1], "0000.00000"));
  }
  rp::G().Job = job;
  rec = kSecondRecipe;
  ASSERT_TRUE(rp::RecipeJobFile(2, rec, 1));
  std::string orders;
  ASSERT_TRUE(files::ReadAll(rp::kSlotOrderFile, orders));
  orders.replace(40, 10, "1000000000");
  ASSERT_TRUE(files::ReplaceAtomic(rp::kSlotOrderFile, orders));
}

}  // namespace rack
