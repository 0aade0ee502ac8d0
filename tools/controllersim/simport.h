// An in-process controller port: what the link sends goes straight to a
// Simulator, and what the simulator answers is read back once it is due.
#pragma once

#include <string>

#include "common/controllerframe.h"
#include "tools/controllersim/controllersim.h"

namespace controllersim {

class SimPort : public controllerframe::Port {
 public:
  explicit SimPort(Simulator& sim) : sim_(sim) {}
  void Output(const std::string& text) override { sim_.Receive(text); }
  int InBufferCount() override { return sim_.OutputCount(); }
  std::string Input() override { return sim_.TakeOutput(); }
  double CharSeconds() override { return sim_.CharSecondsOfLine(); }
  // The adapter the simulator hands its characters over as (the test's choice, so known here).
  double HandOverSeconds() override { return sim_.AdapterSeconds(); }

 private:
  Simulator& sim_;
};

}  // namespace controllersim
