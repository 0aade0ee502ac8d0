// tres (card window): where the controls stand, as the shared card window layout describes it.
#include "common/cardprint/cardlayout.h"
#include "common/cardprint/tres.h"

void tres::Layout(std::vector<forms::lay::Node> extras) {
  SetDefaultTitle("計量配方列印 Dispensed-recipe cards");
  SetLayout(cardprint::CardWindowLayout(*this, std::move(extras)));
}
