// lundr's operation screens: the delivery sequence screen serving a job, the job list, the
// pipe-and-hole map, the stock-solution screen and the stand-in recipe entry.
#include "production/DRAW2.h"
#include "production/QZAD5X2.h"
#include "production/QZAD5X4.h"
#include "production/newpp.h"
#include "production/prodtables.h"
#include "production/qz66666.h"
#include "production/qzprint.h"
#include "production/recipestandin.h"
#include "tools/screens/screens.h"

namespace screens {

void AddProductionOperationScreens(Program& p) {
  // The main screen with the first recipe of the month handed over and taken into the panel.
  p.screens.push_back({"QZAD5X4", [](Session& s) -> forms::Form* {
                         QZAD5X4& f = lundr::DeliveryScreen();
                         f.SetWindowState(0);
                         f.Show();
                         s.Run(100);
                         // Tank 1 at its heaviest, in the balance's finest format, as the next
                         // tick shows it.
                         auto& t = prodtables::T();
                         t.BalanceTable[10] = 125492.58f;
                         t.BalanceDisplayFormats[1] = "######0.000";
                         f.Timer1.Tick();
                         return &f;
                       }});
  p.screens.push_back({"qzprint", [](Session& s) -> forms::Form* {
                         qzprint& f = lundr::JobList();
                         f.Show();
                         s.Run(300);
                         return &f;
                       }});
  p.screens.push_back({"DRAW2", [](Session& s) -> forms::Form* {
                         DRAW2& f = lundr::MapScreen();
                         f.Show();
                         s.Run(100);
                         return &f;
                       }});
  p.screens.push_back({"qz66666", [](Session& s) -> forms::Form* {
                         qz66666& f = lundr::StockSolutionScreen();
                         f.Show();
                         f.Label1_Click(0);
                         s.Run(200);
                         return &f;
                       }});
  p.screens.push_back({"RecipeStandIn", [](Session& s) -> forms::Form* {
                         RecipeStandIn& f = lundr::RecipeEntryStandIn();
                         f.Show();
                         s.Run(100);
                         return &f;
                       }});
}

}  // namespace screens
