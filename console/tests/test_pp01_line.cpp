// The controller line dropping and coming back (a USB adapter unplugged and plugged in again):
// the old handle never reaches the new device, so the console reopens the port when its
// exchanges keep failing, and the port box shows the line state.
#include "console/tests/test_pp01_fixture.h"

namespace {

// The simulated controller behind an adapter that can be pulled out. A handle opened before
// the adapter was pulled stays dead after it is back, as a real device node that went away.
class Adapter : public serial::Device {
 public:
  explicit Adapter(controllersim::Simulator& sim) : inner_(sim) {}
  int Open(const serial::LineSettings& s, bool dtr, bool rts) override {
    if (!plugged) return 2;  // no such device
    handle_ = generation_;
    return inner_.Open(s, dtr, rts);
  }
  void Close() override { inner_.Close(); }
  bool Write(std::string_view b) override { return Alive() && inner_.Write(b); }
  bool Read(std::string& a) override { return Alive() && inner_.Read(a); }
  bool Timed() const override { return inner_.Timed(); }  // the unpaced simulator: no wire time
  void Unplug() { plugged = false; }
  void Replug() {
    plugged = true;
    ++generation_;
  }
  bool plugged = true;
  int opens = 0;

 private:
  bool Alive() const { return plugged && handle_ == generation_; }
  controllersim::SimDevice inner_;
  int generation_ = 0, handle_ = -1;
};

TEST_F(Console, ControllerLineComesBackAfterTheAdapterIsReplugged) {
  WorkingMachine();
  sim_ = std::make_unique<controllersim::Simulator>([this] { return app_->NowMs() / 1000.0; });
  auto adapter = std::make_shared<Adapter>(*sim_);
  serial::Plug(1, adapter);
  PP01& f = Start();
  app().Advance(3000);
  EXPECT_EQ(f.ControllerLine, PP01::LineState::Answering);
  EXPECT_EQ(f.Label7[5].BackColor(), forms::QBColor(9));

  adapter->Unplug();
  app().Advance(20000);
  EXPECT_EQ(f.ControllerLine, PP01::LineState::Down);
  EXPECT_EQ(f.Label7[5].BackColor(), forms::QBColor(12));
  EXPECT_EQ(f.PortUnusable[1], 1);
  EXPECT_EQ(f.LineLabel.Caption(), "埠無法開啟 Cannot open COM1");
  EXPECT_EQ(f.LineLabel.BackColor(), forms::QBColor(12));
  const int16_t reopens = f.LineReopens;
  EXPECT_GE(reopens, 1);

  // Back in: the next try opens the new device and the exchanges go through again.
  adapter->Replug();
  const int16_t retries = consoletables::T().PlcRetryCount;
  app().Advance(5000);
  EXPECT_GT(f.LineReopens, reopens);
  EXPECT_EQ(f.PortUnusable[1], 0);
  EXPECT_EQ(f.ControllerLine, PP01::LineState::Answering);
  EXPECT_EQ(f.Label7[5].BackColor(), forms::QBColor(9));
  EXPECT_EQ(f.LineLabel.Caption(), "");
  const int16_t settled = consoletables::T().PlcRetryCount;
  app().Advance(3000);
  EXPECT_EQ(consoletables::T().PlcRetryCount, settled);  // no more failed attempts
  EXPECT_GE(settled, retries);
}

}  // namespace
