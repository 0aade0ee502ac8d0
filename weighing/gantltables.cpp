/*
 * Holds the station's one shared State, which screens, file layer and link reach through G(), plus
 * its clock, the carriage targets and the operator prompts.
 */
#include "weighing/gantltables.h"

#include "platform/text/text.h"

using namespace gantl;  // the station's forms and their accessors

namespace gantl {

namespace {
State g_state;
}

State& G() { return g_state; }
// Assigns in place, so references from G() stay valid, but PromptTable is blank until gantld()
// runs again.
void Reset() { g_state = State{}; }

float Now() { return static_cast<float>(text::Timer()); }

double Since(float stamp) {
  const double now = text::Timer();
  const double d = now - stamp;
  // Near midnight a float stamp can round a few milliseconds up; without this it would count as
  // nearly a whole day.
  if (d < 0 && d > -1) return 0;
  return text::ElapsedSince(stamp, now);
}

// Only sets targets: Single 3000 and Integer 1 give slot 5 = 3000, slot 11 = 0.
void MoveToStation(int k) {
  auto& g = G();
  g.StationAxisTable[5] = text::CInt(g.StationSettings.Single(k));
  g.StationAxisTable[11] = static_cast<int16_t>(g.StationSettings.Integer(k) - 1);
}

}  // namespace gantl

namespace gantld {

const std::array<const char*, 19>& Prompts() {
  // Screens pick prompts by index, so the order matters.
  static const std::array<const char*, 19> kPrompts = {
      "------------------------",
      "天平台車歸零中   請稍候 !",
      "天平台車移動中   請稍候 !",
      "<<<    請放計量杯 !  >>>",
      " 計量中...   請稍候 !",
      "計量完成， 請拿起計量杯 !",
      "天平歸零中   請稍候 !",
      "請放計量杯子 !",
      "請放物料 !",
      "< 天平 歸零中 請稍候 ! >",
      "<<<< 計量完成 ! >>>>",
      " 杯號錯誤 ??? 天平台車歸零中   請稍候 !",
      "請放色料 !",
      "<<< 母液泡製失敗 >>>",
      "<<< 母液泡製完成 >>>",
      "<<< 請檢查母液瓶 >>>",
      "<< 母液泡製完成請拿起杯子 >>",
      "<<< 計量完成請拿起杯子 >>>",
      "<<< 計量不正常 請拿起杯子 >>>",
  };
  return kPrompts;
}

void gantld() {
  const auto& prompts = Prompts();
  for (size_t i = 0; i < prompts.size(); ++i) gantl::G().PromptTable[i] = prompts[i];
}

}  // namespace gantld
