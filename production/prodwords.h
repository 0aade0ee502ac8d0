// The longest words of the production screens' live readings and state labels: the room their
// labels are given, so that no reading the machine sends moves a control.
#pragma once
#include <string>
#include <vector>

#include "common/fieldwords.h"

namespace prodwords {

// A word the controller reports (an axis's status word or position, an input word, a
// sequence's state): 16 bits with its sign.
inline const std::string kWord{records::kWidestWord};
// Seconds left of an output's on-time.
inline const std::string kSeconds = records::WidestNumber("####0", false);
// A hole or position number of the map (1..181), or a hole of a store row (four digits).
inline const std::string kHole = records::WidestNumber("##0", false);
inline const std::string kStoredHole = records::WidestNumber("###0", false);

// Places before the point of a balance weight at its largest: as the weights are stored, and
// as a balance reads them (its range).
inline constexpr int kStoredWeightPlaces = 7;
inline constexpr int kReadingPlaces = 5;

// A balance weight of `wholePlaces` places before the point, below zero, in every display mask
// a balance takes (with that mask's decimals), and in `extra` masks a screen uses when the
// balance has none. A screen sizes a balance's read-out from these, never from the weight of
// the moment.
std::vector<std::string> BalanceWeights(int wholePlaces, const std::vector<std::string>& extra = {});

}  // namespace prodwords
