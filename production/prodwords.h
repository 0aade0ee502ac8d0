// The longest words of the production screens' live readings and state labels: the room their
// labels are given, so that no reading the machine sends moves a control.
#pragma once
#include <string>
#include <vector>

namespace prodwords {

// A word the controller reports (an axis's status word or position, an input word, a
// sequence's state): 16 bits with its sign.
inline const std::string kWord = "-32768";
// Seconds left of an output's on-time.
inline const std::string kSeconds = "88888";
// A hole or position number of the map (1..181), or a hole of a store row (four digits).
inline const std::string kHole = "888";
inline const std::string kStoredHole = "8888";

// A balance weight at its largest (seven whole digits, as the balance weights are stored),
// below zero, in every display mask a balance takes, and in `extra` masks a screen uses when
// the balance has none.
std::vector<std::string> BalanceWeights(const std::vector<std::string>& extra = {});

}  // namespace prodwords
