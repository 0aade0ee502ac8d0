// quillo: the two set menus and the free entry window, each with a set computed.
#include "atlas/model/SOLID_0.h"
#include "atlas/quillo/GETPUT.h"
#include "atlas/quillo/KRV01.h"
#include "atlas/quillo/KRV02.h"
#include "atlas/quillo/KRVAA.h"
#include "tools/screens/screens.h"

namespace screens {

// Three screens share one KRVAA form, made by whichever screen runs first and kept by the session.
// The other two windows are opened through it, and a click puts each form in its scene before it
// is returned.
Program SampleSetScreens() {
  Program p;
  p.name = "quillo";
  p.setUp = [](Session&) {
    SOLID_0::Reset();
    GETPUT::Reset();
  };
  // The show functions are copied, so the pointer sits in a shared cell that their copies all see.
  auto first = std::make_shared<quillo::KRVAA*>(nullptr);
  auto menu = [first](Session& s) -> quillo::KRVAA& {
    if (!*first) {
      *first = &s.Make<quillo::KRVAA>();
      // Cleared before the session destroys the form, so a later session makes a new one instead
      // of using a dead pointer.
      s.AtEnd([first] { *first = nullptr; });
    }
    return **first;
  };
  p.screens.push_back({"KRVAA", [menu](Session& s) -> forms::Form* {
                         auto& f = menu(s);
                         f.Show();
                         f.Label13[58].Click();
                         return &f;
                       }});
  p.screens.push_back({"KRV02", [menu](Session& s) -> forms::Form* {
                         auto& f = menu(s).ShowSecond();
                         f.Label13[12].Click();
                         return &f;
                       }});
  p.screens.push_back({"KRV01", [menu](Session& s) -> forms::Form* {
                         auto& f = menu(s).ShowEntry();
                         f.Command2[0].Click();
                         return &f;
                       }});
  return p;
}

}  // namespace screens
