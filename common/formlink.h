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
  link.clock = [] { return forms::app().NowMs() / 1000.0; };
  link.unusable = [&comm] { return !comm.PortOpen(); };
}

// Opens the link form's serial control on a port of the port table as the controllers talk
// (19200 baud, even parity, 7 data bits, 1 stop bit, DTR and RTS on); the control is closed
// first. False when the port is not in the table or does not open.
inline bool OpenFormPort(serial::Port& comm, int port) {
  comm.SetPortOpen(false);
  if (port < 1 || !serial::PortExists(port)) return false;
  if (!comm.SetCommPort(port) || !comm.SetSettings("19200,E,7,1")) return false;
  comm.SetDTREnable(true);
  comm.SetRTSEnable(true);
  return comm.SetPortOpen(true);
}

}  // namespace controllerframe
