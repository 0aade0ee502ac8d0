/*
 * Decides whether one axis may start a move or a homing run and, if so, posts the request into
 * that axis's 20 elements of ProductionAxisTable. The checks run in a fixed order: axis number,
 * interlocks with other axes, the axis's own busy state, the clamp of the target, then homing or
 * the extra conditions of axes 1 and 2. A refusal on the way leaves result at the -1 set at the
 * start.
 */
#include <cmath>
#include <cstdlib>

#include "platform/forms/forms.h"
#include "platform/text/text.h"
#include "production/QZQZ.h"
#include "production/noyes.h"
#include "production/prodtables.h"

namespace QZQZ {

namespace {
float Axis(int k, int element) { return prodtables::T().ProductionAxisTable[static_cast<size_t>((k - 1) * 20 + element)]; }
}  // namespace

void PlainMessage(int16_t record) {
  forms::MsgBox(std::to_string(record) + "  <<<  " + noyesbox::CatalogueText(record) + " ?  >>>");
}

void RequestAxisMove(int16_t& result, int16_t k, int32_t& p) {
  auto& t = prodtables::T();
  result = -1;
  if (t.PlcWordBuffer[0] == 0) {
    result = 0;
    return;
  }
  const bool two = TwoUnit();
  if (k < 1 || k > Bounds().Axes) return;
  // Interlocks between the axes (the two-unit machine refuses without a message).
  auto refuse = [two](int16_t message, const char* prefix) {
    if (!two) noyesbox::Show(prefix, noyesbox::CatalogueText(message));
  };
  switch (k) {
    case 1:
      if (Axis(2, 6) != 0) return refuse(2332, "1000121000");
      break;
    case 2:
      if (Axis(1, 5) > 0) return refuse(2332, "1000121000");
      break;
    case 3:
      if (Axis(4, 6) != 0 || t.HomingBlock[1] == 0) return refuse(1138, "1000121000");
      break;
    case 4:
      if (Axis(3, 5) > 0) return;
      break;
    case 5:
    case 6:
      if (Axis(7, 6) != 0 || (t.HomingBlock[4] == 0 && t.HomingBlock[5] == 0)) return refuse(1138, "1000125000");
      break;
    case 7:
      if (Axis(5, 5) > 0 || Axis(6, 5) > 0) return;
      break;
    default:
      break;
  }
  // The axis itself must be free.
  if (Axis(k, 1) > 0 || Axis(k, 5) > 0) return;
  if (k == 4 && t.HomingBlock[0] > 0) return;
  if (k == 7 && t.HomingBlock[4] > 0) return;
  const size_t h = static_cast<size_t>((k - 1) * 20);
  auto& a = t.ProductionAxisTable;
  // The clamp comes before the homing test, so a travel limit of 0 turns a positive target into a
  // homing request.
  if (a[h + 11] < static_cast<float>(p)) p = text::CLng(a[h + 11]);
  if (p <= 0) {
    if (k == 1) t.DeliveryBlock[16] = 0;
    p = 0;
    a[h + 1] = 5;
    result = 0;
    return;
  }
  if (k == 1) {
    // The carriage stays while a balance of it meters or a metering valve is open.
    if (t.MeteringBlocks[1] > 0 || t.MeteringBlocks[21] > 0) return;
    const size_t starts = static_cast<size_t>(Bounds().OutputsA);
    for (size_t j = 1; j <= 12; ++j)
      if (t.OutputTableA[starts + j] > 0) return;
    const float p9 = t.DeliveryBlock[9], p8 = t.DeliveryBlock[8];
    t.DeliveryBlock[16] = static_cast<float>(p) == p9 ? 1.0f : 2.0f;
    // With p9 at 1000 and p8 at 2000, a target of 1000 gives 1, 2003 gives 2 because it lies
    // within 5 of p8, and 1500 is near neither and gives 0.
    if (std::abs(text::CLng(static_cast<float>(p) - p9)) > 5 && std::abs(text::CLng(static_cast<float>(p) - p8)) > 5)
      t.DeliveryBlock[16] = 0;
  }
  if (k == 2 && t.PlcInputWords[14] != 1) {
    PlainMessage(2336);
    return;
  }
  a[h + 4] = static_cast<float>(p);
  // The busy test reads this element, so further requests for the axis are refused while it stays
  // above 0.
  a[h + 1] = 1;
  result = 0;
}

}  // namespace QZQZ
