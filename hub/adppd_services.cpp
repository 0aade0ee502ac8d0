// The hub's shared globals, its installation settings and the default services of the main
// screen's other half. The module ccm and the closing-state file are in ccm.cpp and linep.cpp.
#include "hub/adppd_services.h"

#include "hub/hubhistory.h"


#include "hub/adppd.h"
#include "hub/adppdat.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace hollck {

namespace {
Globals g_globals;
}

Globals& G() { return g_globals; }
void Reset() { g_globals = Globals{}; }

bool OperatorCodeMatches(const std::string& typed, const std::string& code) {
  return !code.empty() && typed == code;
}

InstallationSettings LoadInstallationSettings() {
  InstallationSettings s;
  s.OperatorCode = files::ConfigValue("hollck.txt", "operator-code", s.OperatorCode);
  s.StoreClearWord = files::ConfigValue("hollck.txt", "store-clear-word", s.StoreClearWord);
  return s;
}

}  // namespace hollck

// =============================================================================================
namespace {
AdppdServices g_default;
AdppdServices* g_services = nullptr;
}  // namespace

AdppdServices& Services() { return g_services ? *g_services : g_default; }
void SetServices(AdppdServices* s) { g_services = s; }

// Without the balance half the port stays closed and the balance counts as unusable.
void AdppdServices::ppzz(adppd& f, int16_t s) {
  f.Timer1.SetInterval(0);
  hollck::G().BalanceUnusable = 1;
}

// The slot count is the same with or without the rest of the services installed.
void AdppdServices::D63999(adppd& f) { hubhistory::D63999(f); }
