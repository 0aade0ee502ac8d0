// A robot on a temporary data root: its start data (or a bare root), a headless event loop,
// the controller simulator on COM 1 (the robot's machine model, or registers that stay as the
// test sets them) and the model's balance lines on COM 2 and 3.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/forms/headless.h"
#include "platform/serial/serial.h"
#include "platform/text/text.h"
#include "robot/NEWQZAD.h"
#include "robot/plcne.h"
#include "robot/plsdat.h"
#include "tools/controllersim/controllersim.h"
#include "tools/controllersim/robotdevice.h"
#include "tools/controllersim/robotmodel.h"
#include "tools/controllersim/simdevice.h"

namespace prepare {
bool AddDorlStartData(std::vector<std::string>& added);
}

// A controller whose registers only change when the test sets them.
struct StillModel : controllersim::Model {
  void OnBit(controllersim::Simulator&, int, bool) override {}
  void OnWrite(controllersim::Simulator&, int, int) override {}
  void Advance(controllersim::Simulator&, double, double) override {}
};

// A device whose plug can be pulled: while `pulled` is set, reads, writes and opening fail as
// on a device that went away; the machine behind it goes on as it was.
class Pullable : public serial::Device {
 public:
  Pullable(std::shared_ptr<serial::Device> inner, const std::atomic<bool>& pulled)
      : inner_(std::move(inner)), pulled_(pulled) {}
  int Open(const serial::LineSettings& s, bool dtr, bool rts) override {
    return pulled_ ? int{serial::kInvalidPortNumber} : inner_->Open(s, dtr, rts);
  }
  void Close() override { inner_->Close(); }
  bool Write(std::string_view bytes) override { return !pulled_ && inner_->Write(bytes); }
  bool Read(std::string& append) override { return !pulled_ && inner_->Read(append); }
  bool Lost() const override { return pulled_; }
  void Flush() override { inner_->Flush(); }
  void SetDtr(bool on) override { inner_->SetDtr(on); }
  void SetRts(bool on) override { inner_->SetRts(on); }
  void SetWakeCount(int n) override { inner_->SetWakeCount(n); }
  bool Timed() const override { return inner_->Timed(); }

 private:
  std::shared_ptr<serial::Device> inner_;
  const std::atomic<bool>& pulled_;
};

class Robot : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() / ("dl_dorl_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(root_);
    files::SetRoot(root_);
    for (const char* f : {"c:\\veskexe\\data", "c:\\veskexe\\dat", "c:\\veskexe\\datA", "c:\\veskexe\\vbpp"})
      files::MkDir(f);
    robot::plsdat::Reset();
    robot::plcne::Reset();
    serial::UnplugAll();
    app_ = std::make_unique<forms::HeadlessApp>();
  }
  void TearDown() override {
    form_.reset();
    serial::UnplugAll();
    model_.reset();
    still_.reset();
    sim_.reset();
    retiredModels_.clear();
    retiredSims_.clear();
    app_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  void StartData() {
    std::vector<std::string> added;
    ASSERT_TRUE(prepare::AddDorlStartData(added));
  }
  // Machine parameter n := first / second.
  void Param(int16_t n, const std::string& first, const std::string& second = "") {
    robot::plsdat::MachineParameter().SetFirst(first);
    robot::plsdat::MachineParameter().SetSecond(second);
    int16_t rec = n;
    ASSERT_TRUE(robot::plsdat::MachineParameterFile(2, rec));
  }

  controllersim::Simulator& Sim() {
    if (!sim_) {
      controllersim::Options o;
      o.replyDelay = 0.002;
      sim_ = std::make_unique<controllersim::Simulator>([this] { return app_->NowMs() / 1000.0; }, o);
    }
    return *sim_;
  }
  // The robot's machine on COM 1 with its balances on COM 2 and 3.
  controllersim::RobotModel& Machine() {
    model_ = std::make_unique<controllersim::RobotModel>(Sim());
    model_->speedFactor = 4;
    model_->backlash = 2;   // the play the robot's read-back allows for
    pulled_ = false;
    serial::Plug(1, std::make_shared<Pullable>(std::make_shared<controllersim::SimDevice>(Sim()), pulled_));
    serial::Plug(2, std::make_shared<Pullable>(std::make_shared<controllersim::RobotBalanceDevice>(*model_, 1), pulled_));
    serial::Plug(3, std::make_shared<Pullable>(std::make_shared<controllersim::RobotBalanceDevice>(*model_, 2), pulled_));
    return *model_;
  }
  // The places of the machine's grippers as the station's parameters give them: rack place m
  // at the point of bottle m, holding it when m is among `rack`, the loading points, cup
  // places and seat positions of both turntables; each seat holds the bottle that record 1 of
  // the fixed set names for it, the others none.
  void Places(std::initializer_list<int> rack) {
    namespace rp = robot::plsdat;
    controllersim::RobotModel& m = *model_;
    double v = 0, s = 0;
    for (int place = 1; place <= 120; ++place) {
      rp::ParameterValues(static_cast<int16_t>(64 + place), v, s);
      int bottle = 0;
      for (int r : rack) bottle = r == place ? r : bottle;
      m.SetRackPlace(place, text::CInt(v), text::CInt(s), bottle);
    }
    int16_t set = 1;
    ASSERT_TRUE(rp::FixedBottleFile(1, set));
    for (int t = 1; t <= 2; ++t) {
      const int side = 256 * (t - 1);
      std::vector<int> seats;
      for (int k = 1; k <= 12; ++k) {
        rp::ParameterValues(static_cast<int16_t>(320 + side + k), v, s);
        m.SetLoadingPoint(t, k, text::CInt(v), text::CInt(s));
        rp::ParameterValues(static_cast<int16_t>(448 + side + k), v, s);
        m.SetCupPlace(t, k, text::CInt(v), text::CInt(s), true);
        rp::ParameterValues(static_cast<int16_t>(256 + side + k), v, s);
        seats.push_back(text::CInt(v));
        m.SetSeatBottle(t, k, rp::G().FixedBottles.Bottle(t, k));
      }
      m.SetSeatPositions(t, seats);
    }
    rp::G().FixedBottles = records::FixedBottleRecord{};
  }

  // The machine's simulator ends (its lines go, as a process killed) and starts again `seconds`
  // later on the machine it left, as its state file (model_->stateFile) kept it: its registers,
  // open valves and moves under way are lost, not where the axes stand nor what stands where.
  // `rack` as for Places (only the places' points count: what they hold comes from the file).
  void RestartMachine(std::initializer_list<int> rack, double seconds) {
    const std::string state = model_->stateFile;
    pulled_ = true;
    Run(seconds);
    // The devices plugged before may still be asked for a while: their machine stays, unused.
    retiredModels_.push_back(std::move(model_));
    retiredSims_.push_back(std::move(sim_));
    Machine();
    // The places come from the station's records as at the start; the program's fixed bottles
    // in memory stay its own.
    const records::FixedBottleRecord kept = robot::plsdat::G().FixedBottles;
    Places(rack);
    robot::plsdat::G().FixedBottles = kept;
    model_->stateFile = state;
    ASSERT_TRUE(model_->LoadState());
  }

  // Registers that stay as set, on COM 1.
  controllersim::Simulator& StillController() {
    still_ = std::make_unique<StillModel>();
    Sim().SetModel(still_.get());
    // The robot's grippers stand open and empty (the plain controller has other uses there).
    Sim().SetValue(3132, 0);
    Sim().SetValue(3134, 0);
    serial::Plug(1, std::make_shared<controllersim::SimDevice>(Sim()));
    return Sim();
  }
  std::shared_ptr<serial::FakePort> PlugFake(int port) {
    auto fake = std::make_shared<serial::FakePort>();
    serial::Plug(port, fake);
    return fake;
  }

  NEWQZAD& Start() {
    form_ = std::make_unique<NEWQZAD>();
    form_->screens.show = [this](const char* name) { shown_.push_back(name); };
    // A lost line is tried again on the wall clock; the tests' time runs far faster.
    form_->MSComm1.SetReopenInterval(1);
    for (auto& port : form_->MSComm2) port.SetReopenInterval(1);
    form_->Show();
    return *form_;
  }
  // The program ends without a word (its tables and screens are lost; the record and the
  // machine stay: the machine finishes what it was doing meanwhile) and starts again.
  NEWQZAD& StartAgain() {
    form_.reset();
    Run(3);
    Sim().Advance();
    robot::plsdat::Reset();
    robot::plcne::Reset();
    NEWQZAD& f = Start();
    Run(1);
    return f;
  }
  // Runs the cycle for `seconds` of virtual time.
  void Run(double seconds) { app_->Advance(seconds * 1000); }
  // Runs until pred holds or `seconds` passed; true when it held. A box the cycle told is
  // shown once the telling tick has returned: what the cycle did is looked at with it shown.
  template <class P>
  bool RunUntil(P pred, double seconds) {
    for (double t = 0; t < seconds; t += 0.05) {
      if ((!form_ || !form_->BoxesWaiting()) && pred()) return true;
      app_->Advance(50);
    }
    return pred();
  }
  // Request frames the controller received since `from`, as their bodies ("0061...").
  std::vector<std::string> Bodies(size_t from = 0) {
    std::vector<std::string> out;
    const auto& r = Sim().Requests();
    for (size_t i = from; i < r.size(); ++i) out.push_back(r[i].substr(1, r[i].size() - 4));
    return out;
  }
  static bool Has(const std::vector<std::string>& v, const std::string& s) {
    for (const auto& x : v)
      if (x.find(s) == 0) return true;
    return false;
  }

  forms::HeadlessApp& app() { return *app_; }

  std::filesystem::path root_;
  std::unique_ptr<forms::HeadlessApp> app_;
  std::unique_ptr<controllersim::Simulator> sim_;
  std::unique_ptr<controllersim::RobotModel> model_;
  std::unique_ptr<StillModel> still_;
  std::vector<std::unique_ptr<controllersim::RobotModel>> retiredModels_;
  std::vector<std::unique_ptr<controllersim::Simulator>> retiredSims_;
  std::unique_ptr<NEWQZAD> form_;
  std::vector<std::string> shown_;
  // The plug of the machine's controller and balance lines (Machine()) pulled.
  std::atomic<bool> pulled_{false};
};
