// vantry: the QC station's dialogs over the standards database and its on-screen keyboards,
// each in the state the operator sees it in.
#include "colorqc/NEQCA.h"
#include "colorqc/TOTOTO.h"
#include "colorqc/delpp.h"
#include "colorqc/keya9.h"
#include "colorqc/n123.h"
#include "colorqc/neqc.h"
#include "colorqc/neqcb.h"
#include "colorqc/qcshared.h"
#include "colorqc/vbdatm.h"
#include "tools/screens/screens.h"

namespace screens {

namespace {

template <class F>
Screen Plain(const std::string& name, std::function<void(F&)> scene = nullptr) {
  return {name, [=](Session& s) -> forms::Form* {
            auto& f = s.Make<F>();
            f.Show();
            if (scene) scene(f);
            return &f;
          }};
}

}  // namespace

Program ColorQcScreens() {
  Program p;
  p.name = "vantry";
  p.setUp = [](Session&) {
    NEQC::Reset();
    VBDATM::Reset();
    colorqc::ResetShared();
    colorqc::G().TransferEntryCount = 12;
    colorqc::G().KeyboardTexts = {"", "NAVY 0512", "A1", "B7", "12.5"};
  };
  p.screens.push_back(Plain<NEQCA>("NEQCA"));
  p.screens.push_back(Plain<neqcb>("neqcb", [](neqcb& f) {
    f.Label1[0].SetCaption(VBDATM::Caption(1216));
    f.Label1[1].SetCaption("      17");
  }));
  p.screens.push_back(Plain<TOTOTO>("TOTOTO"));
  p.screens.push_back(Plain<delpp>("delpp", [](delpp& f) { f.Label1[4].Click(); }));
  p.screens.push_back(Plain<keya9>("keya9"));
  p.screens.push_back(Plain<n123>("n123"));
  return p;
}

}  // namespace screens
