// The simulator plugged in as a serial device, driven through serial::Port.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/controllerframe.h"
#include "platform/files/files.h"
#include "platform/serial/serial.h"
#include "tools/controllersim/controllersim.h"
#include "tools/controllersim/simdevice.h"

namespace cf = controllerframe;

namespace {

TEST(SimDevice, ConsoleLinkThroughASerialPort) {
  const auto root = std::filesystem::temp_directory_path() / ("plcsim-root-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  files::SetRoot(root);

  // Simulated seconds, which the simulator reads through its clock callback; they advance only
  // where this test adds to them.
  double now = 0;
  controllersim::Simulator sim([&] { return now; });
  serial::Plug(7, std::make_shared<controllersim::SimDevice>(sim));
  {
    serial::Port com;
    ASSERT_TRUE(com.SetCommPort(7));
    ASSERT_TRUE(com.SetSettings("19200,E,7,1"));
    ASSERT_TRUE(com.SetPortOpen(true));

    cf::PortOf<serial::Port> port(com);
    int16_t retries = 0;
    cf::Link link;
    link.port = &port;
    link.retryCount = &retries;
    // Each failed look moves the clock on by 5 ms, so a time-out of 1 s passes in about 200 steps
    // without real waiting.
    link.wait = [&](const std::function<bool()>& pred, double timeout) {
      const double start = now;
      while (!pred() && now - start <= timeout) now += 0.005;
    };
    // Axis 1: 500 up, then read its travel once it has stopped.
    std::vector<int32_t> move = {500, 1000, 150, 588};
    std::string data;
    // Each 32-bit value takes two registers: the four fill 4100 to 4107, and 1000 lands in 4102.
    cf::KPLCss(0, 4, move, "", data, 32);
    EXPECT_TRUE(cf::PLCPPPb2(link, "61", 4100, 4, data));
    EXPECT_TRUE(cf::PLCPPPb2(link, "70", 1111, 0, data));
    // The clock stands still between exchanges, so the axis gets its travel time here.
    now += 1;
    std::string reply;
    EXPECT_TRUE(cf::PLCPPPb2(link, "51", 3100, 2, reply));
    std::vector<int32_t> status(2);
    // With 1 as first argument the reply's text is turned back into numbers.
    cf::KPLCss(1, 2, status, "", reply, 32);
    EXPECT_EQ(status, (std::vector<int32_t>{500, 1}));

    // A silent controller: four failed attempts.
    sim.SetFault(controllersim::Fault::Silent);
    EXPECT_FALSE(cf::PLCPPPb2(link, "51", 3100, 2, reply));
    EXPECT_EQ(retries, 4);
    com.SetPortOpen(false);
  }
  // The device was built on the local sim, so it is unplugged before sim is destroyed.
  serial::UnplugAll();
  std::filesystem::remove_all(root);
}

}  // namespace
