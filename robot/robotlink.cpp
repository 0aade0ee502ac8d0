#include "robot/robotlink.h"

#include "common/controllerframe.h"
#include "platform/forms/forms.h"
#include "platform/text/text.h"

namespace robotlink {

bool Exchange(serial::Port& port, const std::string& command, int16_t address, int16_t count, std::string& data) {
  if ((command != "51" && command != "61" && command != "70" && command != "71") || address <= 0) return true;
  const bool registers = command == "51" || command == "61";
  const std::string frame =
      controllerframe::BuildRequest(command, address, registers ? count : 0, command == "61" ? data : "", 32);
  const int expected = command == "51" ? 8 * count + 10 : 10;
  forms::App& app = forms::app();
  const double start = app.NowMs();
  serial::Awaiting awaiting(port, expected);
  for (;;) {
    port.SetInputLen(0);
    port.SetInBufferCount(0);  // what came after an earlier exchange gave up is no answer to this one
    port.Output(frame);
    forms::WaitUntil([&port, expected] { return port.InBufferCount() >= expected; }, 1000);
    const std::string reply = text::Trim(port.Input());
    // Only one whole frame answering this request, with its right sum and status "00".
    if (controllerframe::WholeReply(reply, command, expected)) {
      data = reply;
      return true;
    }
    if (app.Ended() || app.NowMs() - start >= 500) break;
    forms::DoEvents();  // a bad answer is asked again after the events waiting
  }
  data = "-99";
  return false;
}

}  // namespace robotlink
