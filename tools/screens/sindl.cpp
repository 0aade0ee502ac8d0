// sindl: the recipe-sheet printer, its ruled-line editor and its name lists.
#include "printing/sindl/KKFFf.h"
#include "printing/sindl/LISPQ.h"
#include "printing/sindl/Line2.h"
#include "printing/sindl/p235.h"
#include "tools/screens/screens.h"

namespace screens {

namespace {
// Shows three forms, each made through the session so that it outlives the show function returning
// its address. Plain serves the forms that need only be shown; LISPQ has its own function because
// of its timer.
template <class F>
Screen Plain(const std::string& name) {
  return {name, [](Session& s) -> forms::Form* {
            auto& f = s.Make<F>();
            f.Show();
            return &f;
          }};
}
}  // namespace

Program SheetPrinterScreens() {
  Program p;
  p.name = "sindl";
  p.setUp = [](Session&) { p235::Reset(); };
  p.screens.push_back({"LISPQ", [](Session& s) -> forms::Form* {
                         auto& f = s.Make<LISPQ>();
                         f.Show();
                         // The reference still holds here, as these callbacks run before the
                         // session drops its forms.
                         s.AtEnd([&f] { f.Timer1.SetInterval(0); });
                         return &f;
                       }});
  p.screens.push_back(Plain<Line2>("Line2"));
  p.screens.push_back(Plain<KKFFf>("KKFFf"));
  return p;
}

}  // namespace screens
