// The robot's exchange with its controller on a serial port: one frame, a wait of up to 1 s
// for the whole reply while events run, the same frame again after a bad status while less
// than 0.5 s have passed since the frame was first sent (a wait of the shared link before that
// send, for a reply an earlier exchange may still be owed, is not counted). Both the main screen and the stock-solution
// screen run it on their own controller port. Each attempt goes through the shared controller
// link kept for the port, which tells a reply from one owed to an earlier request.
#pragma once
#include <cstdint>
#include <string>

#include "platform/serial/serial.h"

namespace robotlink {

// True with the reply in data; false with "-99" in data. An unknown command or an address
// of 0 or less sends nothing and leaves data as it was (true).
bool Exchange(serial::Port& port, const std::string& command, int16_t address, int16_t count, std::string& data);

}  // namespace robotlink
