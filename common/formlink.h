// The controller link of a machine program's link form: frames exchanged on the form's serial
// control, replies awaited in the form's event loop (timers and the other forms go on), nothing
// sent while the control's port is closed.
#pragma once
#include <functional>
#include <memory>

#include "common/controllerframe.h"
#include "platform/forms/forms.h"
#include "platform/serial/serial.h"

namespace controllerframe {

inline void AttachFormPort(serial::Port& comm, std::unique_ptr<PortOf<serial::Port>>& holder, Link& link,
                           const LinkSettings& settings) {
  holder = std::make_unique<PortOf<serial::Port>>(comm);
  link.port = holder.get();
  link.settings = settings;
  link.wait = [](const std::function<bool()>& pred, double seconds) {
    forms::app().WaitUntil(pred, static_cast<int>(seconds * 1000 + 0.5));
  };
  link.unusable = [&comm] { return !comm.PortOpen(); };
}

}  // namespace controllerframe
