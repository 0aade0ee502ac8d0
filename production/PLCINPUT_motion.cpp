// The pre-homing of axes 4 and 7, the position move of axes 3 and 4 and the combined move of
// axes 5 and 6: steps of the machine cycle on the HomingBlock and the PositionMoveBlock.
#include <algorithm>
#include <cstdlib>

#include "platform/text/text.h"
#include "production/PLCINPUT.h"
#include "production/QZQZ.h"
#include "production/noyes.h"
#include "production/prodtables.h"

using prodtables::T;

namespace {
constexpr int16_t kAxisMove = 708, kAux4 = 300, kAux7 = 301, kAxes56 = 724;
float& Axis(int k, int element) { return T().ProductionAxisTable[static_cast<size_t>((k - 1) * 20 + element)]; }
int32_t Round(double v) { return text::CLng(v); }
void Request(int16_t k, int32_t target) {
  int16_t result = 0;
  QZQZ::RequestAxisMove(result, k, target);
}
}  // namespace

void PLCINPUT::PH6921(int16_t k) {
  auto& hb = T().HomingBlock;
  const size_t b = k == 7 ? 4 : 0;
  if (Axis(k, 1) > 0 || Axis(k, 5) > 0) return;
  if (prodtables::Elapsed(hb[b + 2]) < 1.5f) return;
  const int16_t move = static_cast<int16_t>(kAxisMove + 4 * (k - 1));
  const bool atOrigin = Axis(k, 6) == 0;
  float state = hb[b];
  const size_t ki = static_cast<size_t>(k);
  if (state == 1 && atOrigin && !PreHomingAuxCleared[ki]) {
    // The search reads the origin switch itself: a controller that lived on through a restart
    // of the program still holds the auxiliary word of the homed axis (its long origin cam),
    // which would read "at the origin" all along the cam and fail every search.
    PreHomingAuxCleared[ki] = true;
    WriteWords(k == 7 ? kAux7 : kAux4, {0});
    hb[b + 2] = prodtables::Now();
    return;
  }
  if (state == 1) {
    if (atOrigin) {
      forms::app().Sleep(300);
      WriteWords(move, {1, Round(Axis(k, 9) / 2), Round(Axis(k, 11) / 5), 700});
      hb[b + 2] = prodtables::Now();
      hb[b] = 2;
      return;
    }
    state = 4;
  }
  if (state == 2) {
    if (atOrigin) {
      WriteWords(k == 7 ? kAux7 : kAux4, {1});
      forms::app().Sleep(300);
      WriteWords(move, {2, Round(Axis(k, 9) / 2), Round(Axis(k, 11) * 0.7), 700});
      hb[b + 2] = prodtables::Now();
      hb[b] = 3;
      return;
    }
    state = 4;
  }
  if (state == 3) {
    if (atOrigin) {
      // Still at the origin after the move away and back: the origin switch did not change.
      QZQZ::PlainMessage(2166);
      hb[b + 3] += 1;
      hb[b] = hb[b + 3] > 2 ? 0 : 1;
      if (hb[b] == 0) PreHomingAuxCleared[ki] = false;
      return;
    }
    state = 4;
  }
  if (state == 4) {
    PreHomingAuxCleared[ki] = false;
    hb[b + 3] = 0;
    hb[b] = 0;
    Request(k, 0);
    hb[b + 1] = 1;
  }
}

void PLCINPUT::to15to() {
  auto& t = T();
  auto& pm = t.PositionMoveBlock;
  if (Axis(3, 1) > 0 || Axis(3, 5) > 0 || Axis(4, 1) > 0 || Axis(4, 5) > 0 || t.HomingBlock[0] > 0) return;
  if (prodtables::Elapsed(pm[2]) < 1.0f) return;
  const int n = text::CInt(pm[3]);
  // The two-unit machine asks without an alarm signal.
  const bool two = QZQZ::TwoUnit();
  auto ask = [two](int16_t message, const char* prefix) {
    return noyesbox::Show(two ? "0011120000" : prefix, noyesbox::CatalogueText(message));
  };
  if (pm[0] == 1) {
    if (t.OutputTableB[static_cast<size_t>(QZQZ::Bounds().OutputsB) + 13] > 0) {
      pm[0] = 99;
      return;
    }
    pm[1] = 0;
    if (t.HomingBlock[1] != 1) {
      Request(4, 0);
      pm[2] = prodtables::Now();
      return;
    }
    if (Axis(4, 6) == 0 && Axis(4, 3) > 100) {
      p0000xyz(4, 4);
      return;
    }
    if (Axis(4, 6) != 0) {
      Request(4, 0);
      return;
    }
    if (Axis(3, 6) != 0) {
      Request(3, 0);
      pm[2] = prodtables::Now();
      pm[0] = 2;
      return;
    }
    pm[0] = pm[4] == 1 ? 100 : 2;
  }
  if (pm[0] == 2) {
    pm[1] = 0;
    if (Axis(4, 6) != 0 && ask(1124, "0011121000") == "4") {
      pm[0] = 99;
      return;
    }
    if (pm[3] == 0) {
      pm[0] = 0;
      return;
    }
    if (n >= 1 && n <= 15 && t.PositionEnableFlags[static_cast<size_t>(n)] != 0) {
      Request(3, t.PositionAxis3Targets[static_cast<size_t>(n - 1)]);
      pm[2] = prodtables::Now();
      pm[0] = 3;
      return;
    }
    ask(1182, "0011128000");
    pm[0] = 99;
  } else if (pm[0] == 3) {
    if (pm[4] == 3) {
      pm[0] = 0;
      return;
    }
    if (n >= 1 && n <= 15) Request(4, t.PositionAxis4Targets[static_cast<size_t>(n - 1)]);
    pm[2] = prodtables::Now();
    pm[0] = 4;
    return;
  } else if (pm[0] == 4) {
    if (Axis(4, 6) != 0) {
      t.HomingBlock[1] = 0;  // axis 4 must be pre-homed again
      if (ask(1122, "0011125000") == "4") {
        pm[0] = 99;
        return;
      }
    }
    pm[0] = 100;
  }
  if (pm[0] == 99) {
    pm[1] = 1;
    pm[0] = 0;
  } else if (pm[0] == 100) {
    pm[1] = 0;
    pm[0] = 0;
  }
}

void PLCINPUT::p565656(int32_t x5, int32_t x6) {
  auto& b = T().PlcWordBuffer;
  const int32_t targets[2] = {x5, x6};
  for (int i = 0; i < 2; ++i) {
    const int k = 5 + i;
    Axis(k, 4) = static_cast<float>(targets[i]);
    const int32_t target = targets[i], position = Round(Axis(k, 3));
    const int32_t distance = std::abs(target - position);
    Axis(k, 7) = static_cast<float>(distance);
    const size_t at = static_cast<size_t>(1 + 4 * i);
    if (distance == 0) {
      for (size_t w = 0; w < 4; ++w) b[at + w] = 0;
    } else {
      b[at] = target > position ? 1 : 2;
      b[at + 1] = Round(Axis(k, 9));
      b[at + 2] = distance;
      b[at + 3] = std::clamp<int32_t>(Round(Axis(k, 8)), 2, 60) * 100;
    }
    Axis(k, 2) = prodtables::Now();
    Axis(k, 1) = 2;
    Axis(k, 13) = 0;
    Axis(k, 17) = prodtables::Now();
    Axis(k, 16) = -999;
    Axis(k, 18) = 0;
  }
  std::string text;
  int16_t error = 0;
  opokaaa(61, 8, kAxes56, text, error, 16);
}
