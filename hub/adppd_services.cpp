// The hub's shared globals, its installation settings and the default services of the main
// screen's other half. The module ccm and the closing-state file are in ccm.cpp and linep.cpp.
#include "hub/adppd_services.h"

#include <fstream>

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

InstallationSettings LoadInstallationSettings() {
  InstallationSettings s;
  std::ifstream in(files::Root() / "config" / "hollck.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string name = text::Trim(line.substr(0, tab)), value = line.substr(tab + 1);
    if (name == "operator-code") s.OperatorCode = text::Trim(value);
    else if (name == "store-clear-word") s.StoreClearWord = text::Trim(value);
  }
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

void AdppdServices::D63999(adppd& f) {
  f.Label20[6].SetCaption("0");
  f.Label20[7].SetCaption("0");
  f.Label20[6].SetBackColor(8);
  f.Label20[7].SetBackColor(8);
  std::string letter = text::UCase(text::Trim(f.Text1[42].Text()));
  std::string digit = text::Trim(f.Text1[43].Text());
  if (letter.empty() || digit.empty()) return;
  int page = text::Asc(letter) - 'A';
  if (page > 23) { f.Text1[42].SetText(""); return; }
  if (digit[0] < '1' || digit[0] > '8') { f.Text1[43].SetText(""); return; }
  if (page < 0) return;
  const int16_t keepPage = f.CurrentPage, keepGroup = f.CurrentGroup;
  f.CurrentPage = static_cast<int16_t>(page);
  f.CurrentGroup = static_cast<int16_t>(digit[0] - '1');
  int16_t a = 0, b = 0;
  // The count reads the queue's jobs through the job buffer: the recipe being worked on
  // is kept aside meanwhile.
  const records::JobRecord working = adppdat::G().CurrentJob;
  f.pvesk(-98, a);
  f.pvesk(-97, b);
  adppdat::G().CurrentJob = working;
  f.Label20[6].SetCaption(text::Format(a, "###0"));
  f.Label20[7].SetCaption(text::Format(b, "###0"));
  int idx = a > 0 ? 7 : 6;
  f.Label20_Click(idx);
  f.CurrentPage = keepPage;
  f.CurrentGroup = keepGroup;
}
