// The two builds of the stock-solution machine program. kelvb and kelv share every form and
// module; where their machines differ (speeds, registers, step times, interlocks) the code
// asks the build's profile. The program's main sets the build once, before any window loads.
#pragma once
#include <cstdint>

namespace stockbuild {

enum class Build { kelvb, kelv };

struct Profile {
  const char* program;
  // Moves: the fastest speed sent, and whether the ramp length is at least a third of the
  // axis's travel.
  int32_t topSpeed;
  bool rampAtLeastThirdOfTravel;
  // Balances: items read and the register of the first one; the pairs of balances 4..1 start
  // at item balancePairsFrom. kelvb also reads the analog inputs and photo eyes at 1500.
  int16_t balanceRegister, balanceItems, balancePairsFrom;
  bool readsInputs;
  // One-shot writes: kelvb also knows the heater (1660), the settings block (7016) and the
  // second and third strong stirrers (1642 / 7008, 1640 / 7004); the first strong stirrer's
  // times go to controlTimesRegister.
  bool extraWrites;
  int16_t controlTimesRegister;
  // Step machines: seconds between two steps of a turntable's seat cycle and of a carriage
  // station's transfer.
  double seatStep, stationStep;
  // kelvb: station 2 keeps clear of the homing safety point (BBXYZ.222 record 381) and every
  // step of a turntable or station waits for all of its axes; kelv waits for the axes each
  // step names.
  bool safetyPoint;
  bool waitsForAllAxes;
  // The transfer state after which a stop-after value of 5 also ends at the destination
  // (kelv: 9 with stop-after 5; kelvb: 9 with stop-after 9).
  int16_t stopAtDestinationLowered;
  // A homing request for a busy axis is refused (kelvb); kelv does not look at the axis's state.
  bool homingChecksState;
  // The turntable coordinate window leaves its home buttons enabled after a click (kelvb).
  bool homeButtonsStayEnabled;
};

const Profile& P();
Build Current();
void Set(Build b);
inline bool Second() { return Current() == Build::kelv; }

}  // namespace stockbuild
