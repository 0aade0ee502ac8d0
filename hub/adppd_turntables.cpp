// adppd: the turntable check of a send to a stock-solution machine. Each of its two carriage
// stations doses from the bottles on its own turntable, and nothing brings a bottle to a
// turntable during a run: a job whose bottles stand on both turntables, or on none, is refused by
// the machine at every station. The hub works it out before the send from the station's own
// files through its share: the bottle the machine's stock choice takes for each line (its dye
// master), and the fixed seats of each turntable (bottles 161..168 on turntable 1, 171..178 on
// turntable 2, each seated where that dye master lists it).
#include <set>
#include <string>

#include "common/stockfiles/W901.h"
#include "hub/adppd.h"
#include "platform/text/text.h"

namespace {

// The station's dye master for the stock choice, for the length of one check.
class StationDyeMaster {
 public:
  explicit StationDyeMaster(const std::string& path) : saved_(W901::G().DyeMasterPath) { W901::G().DyeMasterPath = path; }
  ~StationDyeMaster() { W901::G().DyeMasterPath = saved_; }
  StationDyeMaster(const StationDyeMaster&) = delete;
  StationDyeMaster& operator=(const StationDyeMaster&) = delete;

 private:
  std::string saved_;
};

}  // namespace

std::string adppd::TurntableRefusal(const std::string& shareIn, const records::JobRecord& job) {
  const std::string share = text::Trim(shareIn);
  const bool local = share.empty() || text::UCase(share) == "C:";
  const StationDyeMaster master(local ? std::string(W901::kDyeMaster) : "\\\\" + share + "\\veskexe\\data\\vesk50.80");
  std::set<int> seated[3];
  for (int t = 1; t <= 2; ++t)
    for (int i = 1; i <= 8; ++i) {
      const int bottle = (t == 1 ? 160 : 170) + i;
      int16_t record = static_cast<int16_t>(bottle);
      std::string code;
      float conc = 0;
      if (!W901::DyeMasterFile(8, record, code, conc)) return {};
      if (conc > 0) seated[t].insert(bottle);
    }
  const float goods = static_cast<float>(text::Val(job.GoodsWeight()));
  const float bath = static_cast<float>(text::Val(job.TotalBath()));
  std::string none, only[3];
  for (int k = 1; k <= 15; ++k) {
    const std::string code = text::Trim(job.ComponentCode(k));
    const float amount = static_cast<float>(text::Val(job.Amount(k)));
    if (code.empty() || !(amount > 0)) continue;
    std::string type, unit, stored;
    int16_t bottle = static_cast<int16_t>(text::Val(job.BottleChoice(k)));
    float conc = 0, quantity = 0;
    W901::LineDispenseAmount(code, amount, goods, bath, type, unit, stored, bottle, conc, quantity);
    const std::string line = "line " + std::to_string(k) + " (" + code + (bottle > 0 ? ", 瓶號 " + std::to_string(bottle) : "") + ")";
    auto add = [](std::string& list, const std::string& item) { list += (list.empty() ? "" : ", ") + item; };
    // A code the station's dye master does not know is the machine's to tell (it refuses the
    // job naming the line); so is a line with nothing to dose.
    if (bottle < 1 || !(quantity > 0.025f)) continue;
    const bool on1 = seated[1].count(bottle) > 0, on2 = seated[2].count(bottle) > 0;
    if (!on1 && !on2) add(none, line + " stands on no seat");
    else if (on1 != on2) add(only[on1 ? 1 : 2], line);
  }
  const std::string where = local ? std::string("This PC's stock-solution machine") : "\\\\" + share;
  if (!none.empty())
    return where + " cannot take job " + text::Trim(job.JobCode()) + ": " + none +
           " of its turntables. Nothing was sent. (母液瓶不在轉盤上，工作未送出)";
  if (!only[1].empty() && !only[2].empty())
    return where + " cannot take job " + text::Trim(job.JobCode()) + ": its bottles stand on two turntables, " + only[1] +
           " on turntable 1 (station 1) and " + only[2] +
           " on turntable 2 (station 2), and each station doses only from its own turntable. Split the recipe "
           "by turntable. Nothing was sent. (配方的母液瓶分在兩個轉盤上，工作未送出)";
  return {};
}
