#include "hub/hubservices.h"

#include "common/vbppp.h"
#include "hub/ADPPE.h"
#include "hub/Listp.h"
#include "hub/P1515.h"
#include "hub/PPXX.h"
#include "hub/adppd.h"
#include "hub/adppdat.h"
#include "hub/codep.h"
#include "hub/hubhistory.h"
#include "hub/hublaunch.h"
#include "hub/lines.h"
#include "hub/name15.h"
#include "hub/namess.h"
#include "hub/p1234.h"
#include "hub/p3p3.h"
#include "hub/pp03t.h"
#include "hub/tresbb.h"
#include "hub/twwat.h"
#include "hub/vesk00.h"
#include "platform/text/text.h"

namespace hubdlg {

HubServices::HubServices() = default;
HubServices::~HubServices() = default;

void HubServices::Bind(adppd& f) {
  hubbalance::Screen& s = balance_.screen;
  s.Timer1 = &f.Timer1;
  s.Timer5 = &f.Timer5;
  s.NetLabel = &f.Label12[8];
  s.GoodsWeightBox = &f.Text1[5];
  adppd* screen = &f;
  s.LeaveGoodsWeight = [screen] { screen->Text1_LostFocus(5); };
  balance_.feed = [screen] {
    hubbalance::Feed feed;
    feed.BalanceFeedMode = screen->AutoWeighSetting;
    feed.AutoAcceptThreshold = screen->AutoAcceptLimit;
    feed.BalanceFeedFlag = screen->AutoTakeArmed;
    feed.BalanceHold = screen->AutoTakePaused;
    return feed;
  };
  balance_.StabilityWindow = f.BalanceRingSize;
}

void HubServices::ppzz(adppd& f, int16_t s) {
  Bind(f);
  balance_.ppzz(s);
}

void HubServices::Timer1_Timer(adppd& f) {
  Bind(f);
  balance_.Timer1_Timer();
}

void HubServices::StartDeviceTool(adppd& f) {
  Bind(f);
  balance_.StartDeviceTool();
  handBackArmed_ = true;
}

void HubServices::Timer5_Timer(adppd& f) {
  Bind(f);
  // The screen may arm Timer5 itself when it starts the tool: the first tick then marks the
  // start of the hand-back wait.
  if (!handBackArmed_) {
    balance_.DeviceToolStart = static_cast<float>(text::Timer());
    handBackArmed_ = true;
  }
  balance_.Timer5_Timer();
  if (f.Timer5.Interval() == 0) handBackArmed_ = false;
}

void HubServices::Timer2_Timer(adppd& f) { hublaunch::Timer2_Timer(f); }
void HubServices::Timer3_Timer(adppd& f) { hublaunch::Timer3_Timer(f); }
void HubServices::Command2_Click(adppd& f, int index) { hublaunch::Command2_Click(f, index); }
void HubServices::D63999(adppd& f) { hubhistory::D63999(f); }
int32_t HubServices::j8889x2(adppd& f, const std::string& code) { return hubhistory::j8889x2(f, code); }

void HubServices::P1515(adppd&) {
  ::P1515 dlg;
  dlg.Show(forms::vbModal);
}
void HubServices::namess(adppd&) {
  ::namess dlg;
  dlg.Show(forms::vbModal);
}
void HubServices::PPXX(adppd&) {
  ::PPXX dlg;
  dlg.Show(forms::vbModal);
}
void HubServices::p1234(adppd&) {
  ::p1234 dlg;
  dlg.Show(forms::vbModal);
}
void HubServices::p3p3(adppd&) {
  ::p3p3 dlg;
  dlg.Show(forms::vbModal);
}

void HubServices::twwat(adppd&, bool modal) {
  if (modal) {
    ::twwat dlg;
    dlg.Show(forms::vbModal);
    return;
  }
  if (twwat_ && twwat_->Loaded()) {
    twwat_->Show();
    return;
  }
  twwat_ = std::make_unique<::twwat>();
  twwat_->Show();
}

void HubServices::name15(adppd& f) {
  if (!name15_ || !name15_->Loaded()) name15_ = std::make_unique<::name15>();
  name15_->RecipeScreen = &f;
  name15_->Show();
}

void HubServices::codep(adppd&) {
  if (!codep_ || !codep_->Loaded()) codep_ = std::make_unique<::codep>();
  codep_->Show();
}

void HubServices::pp03t(adppd& f) {
  if (!pp03t_ || !pp03t_->Loaded()) pp03t_ = std::make_unique<::pp03t>(&f);
  pp03t_->Show();
}

// The history form hands its recipe back through CurrentJob and HistoryTakeOverMark (set by
// the screen before it opens the form); it is unloaded once it closes.
void HubServices::tresbb(adppd&) {
  ::tresbb dlg;
  dlg.Show(forms::vbModal);
  if (dlg.Loaded()) dlg.Unload();
}

// The line-order export stays open beside the main screen; a second click brings it back.
void HubServices::lines(adppd&) {
  if (!lines_ || !lines_->Loaded()) lines_ = std::make_unique<::lines>();
  lines_->Show();
}

// The hub's own build of the parameter store editor; the screen's next activation reloads
// its captions from the store.
void HubServices::vbppp(adppd&) {
  ::vbppp dlg(true);
  dlg.Show(forms::vbModal);
  if (dlg.Loaded()) dlg.Unload();
}

// The dye master editor works on the screen's data set and may choose another one (1 to 4),
// which then stays in force for the whole hub.
void HubServices::vesk00(adppd& f) {
  adppdat::G().DataSetSelector = f.DataSetSelector;
  ::vesk00 dlg;
  dlg.OperatorPassword = f.OperatorPassword;
  dlg.Show(forms::vbModal);
  if (dlg.Loaded()) dlg.Unload();
  f.DataSetSelector = adppdat::G().DataSetSelector;
}

// The colour-library editor shows CurrentJob with the TechnicianName the button bar set.
void HubServices::ADPPE(adppd& f) {
  adppdat::G().DataSetSelector = f.DataSetSelector;
  ::ADPPE dlg;
  dlg.OperatorPassword = f.OperatorPassword;
  dlg.Show(forms::vbModal);
  if (dlg.Loaded()) dlg.Unload();
}

// The job print reads PrintRequest, PrintRowRecords and PrintAndCloseFlag set by the button bar.
void HubServices::Listp(adppd& f) {
  adppdat::G().DataSetSelector = f.DataSetSelector;
  ::Listp dlg;
  dlg.Show(forms::vbModal);
  if (dlg.Loaded()) dlg.Unload();
}

void HubServices::ReleaseForms() {
  twwat_.reset();
  name15_.reset();
  codep_.reset();
  pp03t_.reset();
  lines_.reset();
}

HubServices& ProgramServices() {
  static HubServices services;
  return services;
}

void InstallServices() { SetServices(&ProgramServices()); }

}  // namespace hubdlg
