// orrine: the recipe-ticket print-queue server's window.
#include "printing/orrine/lista.h"
#include "tools/screens/screens.h"

namespace screens {

Program TicketServerScreens() {
  Program p;
  p.name = "orrine";
  p.screens.push_back({"lista", [](Session& s) -> forms::Form* {
                         auto& f = s.Make<lista>();
                         f.Show();
                         // The queue poll would end the server once its marker queue is gone.
                         f.Timer1.SetInterval(0);
                         return &f;
                       }});
  return p;
}

}  // namespace screens
