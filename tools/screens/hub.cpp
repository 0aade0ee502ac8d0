// hollck: the hub's recipe screen with a recipe typed in, and every dialog and print it opens.
#include "common/vbdat.h"
#include "common/vbppp.h"
#include "hub/ADPPE.h"
#include "hub/Listp.h"
#include "hub/P1515.h"
#include "hub/PPXX.h"
#include "hub/adppd.h"
#include "hub/adppd_services.h"
#include "hub/adppdat.h"
#include "hub/ccm.h"
#include "hub/codep.h"
#include "hub/hubservices.h"
#include "hub/lines.h"
#include "hub/list2b.h"
#include "hub/listaaa.h"
#include "hub/name15.h"
#include "hub/namess.h"
#include "hub/okc.h"
#include "hub/p1234.h"
#include "hub/p3p3.h"
#include "hub/pp03t.h"
#include "hub/tres.h"
#include "hub/tresbb.h"
#include "hub/twwat.h"
#include "hub/vesk00.h"
#include "platform/launch/launch.h"
#include "tools/screens/screens.h"

namespace screens {

namespace {

adppd* g_recipe = nullptr;

// Types into a box of the recipe screen as the operator does: focus, text, Enter.
void Enter(adppd& f, int box, const std::string& t) {
  f.Text1[box].SetFocus();
  f.Text1[box].Type(t);
  f.Text1[box].PressKey(forms::vbKeyReturn);
}

template <class F, class... A>
Screen Plain(const std::string& name, A... args) {
  return {name, [=](Session& s) -> forms::Form* {
            auto& f = s.Make<F>(args...);
            f.Show();
            return &f;
          }};
}

}  // namespace

Program HubScreens() {
  Program p;
  p.name = "hollck";
  p.setUp = [](Session& s) {
    adppdat::Reset();
    vbdat::Reset();
    vbdat::G().TextStoreFolder = vbdat::kHubTextFolder;
    hollck::Reset();
    ccm::Reset();
    // Programs the screen would start are noted, never run.
    launch::SetRecorder([](const launch::Start&) { return true; });
    hubdlg::InstallServices();
    s.AtEnd([] {
      hubdlg::ProgramServices().ReleaseForms();
      g_recipe = nullptr;
    });
    auto& f = s.Make<adppd>();
    s.AtEnd([] {
      SetServices(nullptr);
      launch::ClearRecorder();
    });
    g_recipe = &f;
    f.Show();
    s.Run(100);
    // A recipe of three sample dyes and an auxiliary, as the operator types it.
    Enter(f, 1, "LAB-0001");
    Enter(f, 2, "COTTON");
    Enter(f, 3, "100");
    Enter(f, 4, "10");
    Enter(f, 5, "5");
    Enter(f, 7, "3");
    Enter(f, 8, "LR-101");
    Enter(f, 9, "1");
    Enter(f, 10, "LY-102");
    Enter(f, 11, "0.5");
    Enter(f, 12, "LB-103");
    Enter(f, 13, "0.25");
    Enter(f, 14, "AS-201");
    Enter(f, 15, "20");
    s.Run(100);
  };
  p.screens.push_back({"adppd", [](Session&) -> forms::Form* {
                         g_recipe->Show();
                         return g_recipe;
                       }});
  p.screens.push_back(Plain<P1515>("P1515"));
  p.screens.push_back(Plain<namess>("namess"));
  p.screens.push_back(Plain<PPXX>("PPXX"));
  p.screens.push_back(Plain<p1234>("p1234"));
  p.screens.push_back(Plain<p3p3>("p3p3"));
  p.screens.push_back({"twwat", [](Session& s) -> forms::Form* {
                         // Its timer shows the balance's readings and the weighing's state.
                         auto& f = s.Make<twwat>();
                         f.Show();
                         s.Run(100);
                         return &f;
                       }});
  p.screens.push_back({"name15", [](Session& s) -> forms::Form* {
                         auto& f = s.Make<name15>();
                         f.RecipeScreen = g_recipe;
                         f.Show();
                         return &f;
                       }});
  p.screens.push_back(Plain<codep>("codep"));
  p.screens.push_back({"pp03t", [](Session& s) -> forms::Form* {
                         // Without the recipe: with one it waits for the balance to settle on its first line.
                         auto& f = s.Make<pp03t>(nullptr);
                         f.Show();
                         s.Run(100);
                         return &f;
                       }});
  p.screens.push_back(Plain<tresbb>("tresbb"));
  p.screens.push_back(Plain<lines>("lines"));
  p.screens.push_back(Plain<vbppp>("vbppp", true));
  p.screens.push_back({"vesk00", [](Session& s) -> forms::Form* {
                         // The operator turns to the second page of records and of bottles.
                         auto& f = s.Make<vesk00>();
                         f.Show();
                         f.Label6_Click(1);
                         f.Label5_Click(1);
                         return &f;
                       }});
  p.screens.push_back(Plain<ADPPE>("ADPPE"));
  p.screens.push_back(Plain<Listp>("Listp"));
  p.screens.push_back(Plain<list2b>("list2b"));
  p.screens.push_back(Plain<listaaa>("listaaa"));
  p.screens.push_back(Plain<okc>("okc"));
  p.screens.push_back(Plain<hub::tres>("tres"));
  return p;
}

}  // namespace screens
