#include "console/hubstart.h"

#include <memory>

#include "platform/forms/forms.h"
#include "platform/launch/launch.h"

namespace hubstart {
namespace {

constexpr const char* kHub = "c:\\veskexe\\hollck.exe";

std::unique_ptr<launch::OneCopy>& Hub() {
  static std::unique_ptr<launch::OneCopy> h = std::make_unique<launch::OneCopy>();
  return h;
}

}  // namespace

void StartHub() {
  // The hub keeps one copy per data root: a start beside the one still open would only end
  // again with its "already running" box, one more window for every press.
  switch (Hub()->Shell(kHub)) {
    case launch::OneCopy::Result::Started:
      return;
    case launch::OneCopy::Result::StillRunning:
      forms::MsgBox("配方輸入程式已在執行 The recipe hub started from here is still open: no second one is started",
                    forms::vbOKOnly | forms::vbInformation);
      return;
    case launch::OneCopy::Result::Failed:
      forms::MsgBox(std::string("配方輸入程式無法啟動 The recipe hub ") + kHub + " cannot be started",
                    forms::vbOKOnly | forms::vbExclamation);
      return;
  }
}

void Reset() { Hub() = std::make_unique<launch::OneCopy>(); }

}  // namespace hubstart
