// The second half of the recipe screen and the hub's dialogs, as the services the screen
// calls: balance link, launch buttons and their answer watches, history look-up, queue
// count and the dialogs. The program installs them with hubdlg::InstallServices().
#pragma once
#include <memory>

#include "hub/adppd_services.h"
#include "hub/hubbalance.h"

class twwat;
class name15;
class codep;
class pp03t;
class lines;

namespace hubdlg {

class HubServices : public AdppdServices {
 public:
  HubServices();
  ~HubServices() override;

  void ppzz(adppd& f, int16_t s) override;
  void Timer1_Timer(adppd& f) override;
  void Timer2_Timer(adppd& f) override;
  void Timer3_Timer(adppd& f) override;
  void Timer5_Timer(adppd& f) override;
  void D63999(adppd& f) override;
  int32_t j8889x2(adppd& f, const std::string& code) override;
  void Command2_Click(adppd& f, int index) override;

  void P1515(adppd& f) override;
  void namess(adppd& f) override;
  void PPXX(adppd& f) override;
  void p1234(adppd& f) override;
  void p3p3(adppd& f) override;
  void twwat(adppd& f, bool modal) override;
  void name15(adppd& f) override;
  void codep(adppd& f) override;
  void pp03t(adppd& f) override;
  void tresbb(adppd& f) override;
  void lines(adppd& f) override;
  void vbppp(adppd& f) override;
  void vesk00(adppd& f) override;
  void ADPPE(adppd& f) override;
  void Listp(adppd& f) override;

  // Starting the device-table tool from the recipe screen (its Label11(3)).
  void StartDeviceTool(adppd& f);

  hubbalance::Link& Balance() { return balance_; }
  ::twwat* WeighingDialog() { return twwat_.get(); }
  ::pp03t* ManualWeighing() { return pp03t_.get(); }
  ::name15* LineNames() { return name15_.get(); }
  ::lines* LineOrder() { return lines_.get(); }
  // Drops the modeless dialogs (the program does so before its App goes away).
  void ReleaseForms();

 private:
  void Bind(adppd& f);
  hubbalance::Link balance_;
  bool handBackArmed_ = false;
  std::unique_ptr<::twwat> twwat_;
  std::unique_ptr<::name15> name15_;
  std::unique_ptr<::codep> codep_;
  std::unique_ptr<::pp03t> pp03t_;
  std::unique_ptr<::lines> lines_;
};

// The services of the program (made on first use) and their installation.
HubServices& ProgramServices();
void InstallServices();

}  // namespace hubdlg
