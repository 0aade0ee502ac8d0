// lundr's set-up screens for the layout check: the manual control panel, the pipe
// coordinates, the delivery-hole table, the buffer buckets and the wash, stir and drain
// settings, on the main screen's simulated machine with the pipe positions confirmed.
#include "production/QZAD5X5.h"
#include "production/QZADSX6.h"
#include "production/QZADSX7.h"
#include "production/QZADX8.h"
#include "production/prodtables.h"
#include "production/qz1166.h"
#include "tools/screens/screens.h"

namespace screens {

void AddProductionPanelScreens(Program& p) {
  p.screens.push_back({"QZAD5X5", [](Session& s) -> forms::Form* {
                         lundr::ManualPanel().Show();
                         s.Run(100);
                         return &lundr::ManualPanel();
                       }});
  p.screens.push_back({"QZADSX7", [](Session& s) -> forms::Form* {
                         prodtables::T().TransferBlock[6] = 1;
                         lundr::PipeCoordinates().Show();
                         s.Run(100);
                         return &lundr::PipeCoordinates();
                       }});
  p.screens.push_back({"QZADSX6", [](Session& s) -> forms::Form* {
                         lundr::HoleTable().Show();
                         s.Run(100);
                         return &lundr::HoleTable();
                       }});
  p.screens.push_back({"QZADX8", [](Session& s) -> forms::Form* {
                         lundr::BucketWater().Show();
                         s.Run(100);
                         return &lundr::BucketWater();
                       }});
  p.screens.push_back({"qz1166", [](Session& s) -> forms::Form* {
                         lundr::WashSettings().Show();
                         s.Run(100);
                         return &lundr::WashSettings();
                       }});
}

}  // namespace screens
