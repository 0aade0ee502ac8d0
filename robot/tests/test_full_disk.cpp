// A full disk while a cup is under way: a write that is refused stops the balance (the seats'
// record stops both) in words, the file on disk stays as it was, and once there is room again
// the operator starts the balance and the cup ends without a line dripped twice.
#include <sys/resource.h>

#include <csignal>

#include "platform/text/text.h"
#include "robot/tests/rack_recipes.h"

using namespace rack;

namespace {

// Files longer than `bytes` cannot grow while it lives (the process's file-size limit, the
// signal it raises ignored, so the write fails as on a full disk).
class DiskFull {
 public:
  explicit DiskFull(rlim_t bytes) {
    ok_ = ::getrlimit(RLIMIT_FSIZE, &old_) == 0;
    oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_;
    small.rlim_cur = bytes;
    ok_ = ok_ && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~DiskFull() { Lift(); }
  void Lift() {
    if (!ok_) return;
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldSignal_);
    ok_ = false;
  }
  bool ok() const { return ok_; }

 private:
  struct rlimit old_ {};
  void (*oldSignal_)(int) = SIG_DFL;
  bool ok_ = false;
};

}  // namespace

class FullDisk : public RackCup {
 protected:
  int Finished(NEWQZAD& f) {
    int n = 0;
    for (int m = 1; m <= 3; ++m) {
      const std::string d = text::Trim(f.Label11[74 + m].Caption());
      n += !d.empty() && d != "~~~" && d != "----";
    }
    return n;
  }
  bool Told(const std::string& words) {
    for (const auto& m : app().messages())
      if (m.prompt.find(words) != std::string::npos) return true;
    return false;
  }
  std::string File(const char* name) {
    std::string bytes;
    EXPECT_TRUE(files::ReadAll(name, bytes)) << name;
    return bytes;
  }
  // The cup ends once there is room again: each line's bottle dripped its grams once and the
  // stored amounts are those grams.
  void ExpectCupStoredAsDripped(const std::string& when) {
    int32_t r = kRackRecipe;
    ASSERT_TRUE(rp::RecipeJobFile(1, r, 1));
    for (int m = 1; m <= 3; ++m) {
      const double stored = text::Val(rp::G().Job.ActualAmount(m));
      EXPECT_NEAR(stored, kRackAmounts[m - 1], kRackAmounts[m - 1] * 0.02) << when << " line " << m;
      EXPECT_NEAR(stored * 10, model_->DrippedFromBottle(24 + m), 0.02) << when << " line " << m;
    }
    for (int bottle = 25; bottle <= 27; ++bottle) EXPECT_EQ(model_->RackBottle(bottle), bottle) << when;
    EXPECT_EQ(model_->Holding(1), 0) << when;
  }
};

// The cup's three lines are dripped and its amounts are to be stored when the recipe file
// cannot grow: the balance stops saying so, the record keeps what it held, and the start
// after the disk has room stores the cup without dripping again.
TEST_F(FullDisk, ARefusedCupStoreStopsTheBalanceAndTheNextStartStoresIt) {
  NEWQZAD& f = Begin();
  const std::string before = File(rp::kRecipeStore);
  ASSERT_TRUE(RunUntil([&] { return Finished(f) == 3; }, 900));
  const int openings = model_->Openings();
  {
    // Record 28 of the recipe file lies far beyond this; the seats' record fits.
    DiskFull full(4096);
    ASSERT_TRUE(full.ok());
    ASSERT_TRUE(RunUntil([&] { return f.ST(1) == 0; }, 300));
  }
  EXPECT_TRUE(Told("配方檔 AD001.DAT 無法寫入: 天平 1 停止")) << (app().messages().empty() ? "" : app().messages()[0].prompt);
  EXPECT_EQ(File(rp::kRecipeStore), before);
  EXPECT_EQ(f.ST(2), 0);
  app().ClearMessages();
  f.Command1[11].Click();
  ASSERT_TRUE(RunUntil([&] { return f.ST(1) == 0; }, 600));
  EXPECT_TRUE(app().messages().empty()) << app().messages().front().prompt;
  EXPECT_EQ(model_->Openings(), openings);  // nothing dripped for the store
  ExpectCupStoredAsDripped("stored at the next start");
}

// The seats' record cannot be replaced while a carriage carries a bottle to its seat: both
// balances stop in words, the record on disk is the one written before, and when the disk has
// room the cup goes on from where it stopped.
TEST_F(FullDisk, ARefusedSeatRecordStopsBothBalancesAndKeepsTheRecordWhole) {
  NEWQZAD& f = Begin();
  ASSERT_TRUE(RunUntil([&] { return f.TransferStep[1] >= 1 && f.TransferStep[1] <= 5; }, 120));
  f.Timer1_Timer();
  const std::string before = File(NEWQZAD::kSeatRecordFile);
  ASSERT_FALSE(before.empty());
  {
    DiskFull full(8);  // no record of the seats fits
    ASSERT_TRUE(full.ok());
    ASSERT_TRUE(RunUntil([&] { return f.ST(1) == 0; }, 120));
    EXPECT_EQ(File(NEWQZAD::kSeatRecordFile), before);
  }
  EXPECT_TRUE(Told("座位記錄檔 dorlseat.DAT 無法寫入: 天平停止"))
      << (app().messages().empty() ? "" : app().messages()[0].prompt);
  EXPECT_EQ(f.ST(2), 0);
  // The record kept is whole: a program started on it now knows the seats.
  EXPECT_EQ(File(NEWQZAD::kSeatRecordFile), before);
  app().ClearMessages();
  f.Command1[11].Click();
  ASSERT_TRUE(RunUntil([&] { return f.ST(1) == 0; }, 900));
  EXPECT_TRUE(app().messages().empty()) << app().messages().front().prompt;
  ExpectCupStoredAsDripped("after the disk had room");
}
