#include "robot/robotlink.h"

#include <map>
#include <memory>

#include "common/controllerframe.h"
#include "platform/forms/forms.h"
#include "platform/text/text.h"

namespace robotlink {

namespace {

// The link kept for each controller port: what it knows of replies that may still be owed
// lasts from one exchange to the next.
struct PortLink {
  explicit PortLink(serial::Port& port) : io(port) {
    link.port = &io;
    link.settings.replyTimeout = 1.0;
    link.settings.attempts = 1;
    link.settings.checkStatus = true;
    link.settings.retryPause = 0;
    link.settings.width = 32;
    link.wait = [](const std::function<bool()>& pred, double seconds) {
      forms::WaitUntil(pred, static_cast<int>(seconds * 1000 + 0.5));
    };
    link.clock = [] { return forms::app().NowMs() / 1000.0; };
  }
  controllerframe::PortOf<serial::Port> io;
  controllerframe::Link link;
};

controllerframe::Link& LinkOf(serial::Port& port) {
  static std::map<const serial::Port*, std::unique_ptr<PortLink>> links;
  auto& held = links[&port];
  if (!held) held = std::make_unique<PortLink>(port);
  return held->link;
}

}  // namespace

bool Exchange(serial::Port& port, const std::string& command, int16_t address, int16_t count, std::string& data) {
  if ((command != "51" && command != "61" && command != "70" && command != "71") || address <= 0) return true;
  const bool registers = command == "51" || command == "61";
  controllerframe::Link& link = LinkOf(port);
  forms::App& app = forms::app();
  const std::string request = command == "61" ? data : std::string();
  // The 0.5 s for asking again count from the first sending of the frame: a wait of the shared
  // link before it (the line falling quiet after an unanswered exchange) is not part of them.
  double start = -1;
  for (;;) {
    // Only one whole frame answering this request, with its right sum and status "00", and none
    // that may be another request's (the link's own rules).
    std::string reply = request;
    const unsigned long sendsBefore = link.sends;
    const bool ok = controllerframe::PLCPPPb2(link, command, address, registers ? count : 0, reply);
    if (start < 0 && link.sends != sendsBefore) start = link.sentAt * 1000;
    if (ok) {
      data = text::Trim(reply);
      return true;
    }
    // No frame went out (a line that never fell quiet): the time counts from now.
    if (start < 0) start = app.NowMs();
    if (app.Ended() || app.NowMs() - start >= 500) break;
    forms::DoEvents();  // a bad answer is asked again after the events waiting
  }
  data = "-99";
  return false;
}

}  // namespace robotlink
