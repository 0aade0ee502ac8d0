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
  if (Hub()->Shell(kHub) != launch::OneCopy::Result::Failed) return;
  forms::MsgBox(std::string("配方輸入程式無法啟動 The recipe hub ") + kHub + " cannot be started",
                forms::vbOKOnly | forms::vbExclamation);
}

void Reset() { Hub() = std::make_unique<launch::OneCopy>(); }

}  // namespace hubstart
