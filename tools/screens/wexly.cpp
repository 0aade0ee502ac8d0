// wexly: the dispensing-history browser, its one window on the prepared history.
#include "printing/wexly/W901.h"
#include "printing/wexly/tres.h"
#include "tools/screens/screens.h"

namespace screens {

Program HistoryBrowserScreens() {
  Program p;
  p.name = "wexly";
  p.setUp = [](Session&) { W901::Reset(); };
  p.screens.push_back({"tres", [](Session& s) -> forms::Form* {
                         auto& f = s.Make<wexly::tres>();
                         f.Show();
                         s.AtEnd([&f] { f.Timer1.SetInterval(0); });
                         return &f;
                       }});
  return p;
}

}  // namespace screens
