// navt: the atlas generator's window with model 1 shown, the keypad panel and the browser of
// the shade adjustments, the colour-difference table and the hue-circle chart.
#include "atlas/model/SOLID_0.h"
#include "atlas/navt/DATA.h"
#include "atlas/navt/DER.h"
#include "atlas/navt/DER2.h"
#include "atlas/navt/MOD123.h"
#include "atlas/navt/dep.h"
#include "atlas/navt/mod2.h"
#include "atlas/navt/mod3.h"
#include "tools/screens/screens.h"

namespace screens {

// Builds the entry for the atlas generator. The set-up puts the shared atlas data back to its
// starting state, and each opener then makes a new form in the session, shows it and returns it.
// Two openers prepare something before showing: one fills the shared keypad values, the other
// changes a setting on the form itself.
Program AtlasScreens() {
  Program p;
  p.name = "navt";
  p.setUp = [](Session&) {
    SOLID_0::Reset();
    DATA::Reset();
    DER2::Reset();
  };
  p.screens.push_back({"DER", [](Session& s) -> forms::Form* {
                         auto& f = s.Make<navt::DER>();
                         f.Show();
                         return &f;
                       }});
  p.screens.push_back({"MOD123", [](Session& s) -> forms::Form* {
                         // The values live in the shared keypad object, not in the form, so they
                         // are stored before the form is made and shown. Slots 1 to 3 get 2.5,
                         // 1.25 and 0.3; the others, slot 0 included, are zero.
                         navt::Keypad().KeypadValues = {0, 2.5f, 1.25f, 0.3f, 0, 0, 0};
                         auto& f = s.Make<navt::MOD123>();
                         f.Show();
                         return &f;
                       }});
  p.screens.push_back({"mod2", [](Session& s) -> forms::Form* {
                         auto& f = s.Make<navt::mod2>();
                         f.Show();
                         return &f;
                       }});
  p.screens.push_back({"mod3", [](Session& s) -> forms::Form* {
                         auto& f = s.Make<navt::mod3>();
                         f.Show();
                         return &f;
                       }});
  p.screens.push_back({"dep", [](Session& s) -> forms::Form* {
                         auto& f = s.Make<navt::dep>();
                         f.Show();
                         return &f;
                       }});
  p.screens.push_back({"pxy666", [](Session& s) -> forms::Form* {
                         // The finished chart, drawn without the pauses of the animation.
                         auto& f = s.Make<navt::pxy666>();
                         // Set before Show, so that drawing started by showing the form already
                         // finds no pause.
                         f.PauseMs = 0;
                         f.Show();
                         return &f;
                       }});
  return p;
}

}  // namespace screens
