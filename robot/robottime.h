// Times of the robot's tables: seconds since midnight held as 32-bit floats.
#pragma once
#include "platform/text/text.h"

namespace robottime {

// The time of day as the tables hold it.
inline float Now() { return static_cast<float>(text::Timer()); }

// Seconds since a stamp of the tables, across midnight. A stamp taken just now can lie a few
// milliseconds ahead of the clock once rounded to a float: that counts as no time, not as a
// whole day.
inline double Since(float stamp) {
  const double now = text::Timer();
  const double d = now - stamp;
  if (d < 0 && d > -1) return 0;
  return text::ElapsedSince(stamp, now);
}

}  // namespace robottime
