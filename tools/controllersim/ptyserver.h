// Serves a Simulator on a pseudo-terminal: the client opens the slave side
// (or a symbolic link to it) as its serial device.
#pragma once

#include <string>

#include "tools/controllersim/controllersim.h"

namespace controllersim {

class PtyServer {
 public:
  explicit PtyServer(Simulator& sim) : sim_(sim) {}
  ~PtyServer();
  PtyServer(const PtyServer&) = delete;
  PtyServer& operator=(const PtyServer&) = delete;

  // Opens the pseudo-terminal in raw mode; when link is not empty a symbolic
  // link of that name is made to the slave (replacing an existing link, never
  // another kind of file). Returns false with the reason in error.
  bool Open(const std::string& link, std::string& error);
  const std::string& SlavePath() const { return slave_; }
  // Paces the replies at the line's speed: the baud the client opened the line with, the
  // framing's data, parity and stop bits (see linepace.h). Off: replies go out at once.
  void SetPacing(bool on, const linepace::Framing& framing = {}) {
    paced_ = on;
    framing_ = framing;
    if (!on) sim_.SetCharSeconds(0);
  }
  bool Paced() const { return paced_; }
  // Waits up to timeoutMs for bytes (less when a reply character falls due sooner), passes
  // them to the simulator and writes the reply characters that are due.
  void Poll(int timeoutMs);
  void Close();

 private:
  Simulator& sim_;
  bool paced_ = false;
  linepace::Framing framing_;
  int master_ = -1;
  int slaveKeep_ = -1;  // held open so that the client's close does not hang up the line
  std::string slave_;
  std::string link_;
};

}  // namespace controllersim
