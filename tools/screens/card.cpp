// tresb: the card window. The card printer itself prints and ends without showing it; the
// window is the one the console opens, the same form.
#include "common/cardprint/tres.h"
#include "tools/screens/screens.h"

namespace screens {

Program CardPrinterScreens() {
  Program p;
  p.name = "tresb";
  p.screens.push_back({"tres", [](Session& s) -> forms::Form* {
                         auto& f = s.Make<tres>(tres::Build::Console);
                         f.Show();
                         return &f;
                       }});
  return p;
}

}  // namespace screens
