// PLC999: sorbi's hidden link form. Its load runs the machine settings load and opens the
// controller port (CC33 record 89, else the first of 20 .. 1 that opens; "19200,E,7,1", DTR and
// RTS on); its 50 ms timer runs the controller cycle: the pot and input read, the temperature
// filter, the queued writes, the transfer planners, the pot outputs and the station cycle.
//
// Registers (32-bit items): 1000 read 24 (temperatures x 10, call words, inputs), 204 / 222 read
// 3 per station (busy, home word, steps done), 716 + 8(n-1) write a move (direction, speed,
// distance, acceleration), 1200 + 2(p-1) a heating pulse x 10, 1216 + 6(p-1) a pot's three-value
// command x 10, 1264 the controller command, 1280 + 2(p-1) a pot output (1 on, 0 off).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "common/controllerframe.h"
#include "platform/forms/forms.h"
#include "platform/serial/serial.h"

struct PLC999 : forms::Form {
  forms::Timer Timer1{this, "Timer1"};
  // Shows the cycle's boxes once the tick that told them has returned (a box never holds it).
  forms::Timer BoxTimer{this, "BoxTimer"};
  serial::Port MSComm1;

  PLC999();
  ~PLC999() override;

  void Form_Load();
  void Timer1_Timer();

  // One exchange: 51 reads count items from the register into PlcWordBuffer(1..count), 61 writes
  // PlcWordBuffer(1..count) there. A read whose reply is missing, short or fails its checksum
  // leaves the buffer as it was (LastReplyGood() false).
  void opokaaa(int16_t& command, int16_t& count, int16_t& reg, std::string& reply, int16_t& error);
  void PLCPPPb2(const std::string& command, int16_t reg, int16_t count, std::string& data, int16_t& error);
  static void KPLCss(int16_t direction, int16_t count, std::span<int32_t> buffer, std::string& data);
  static void plcDDD(int32_t n, std::string& address);
  static void plcmmm(int32_t n, std::string& address);
  static void hexpp(int32_t number, std::string& highBits, std::string& lowBits);
  static void sw888(int16_t mode, std::string& bits, int32_t& number);
  bool LastReplyGood() const { return replyGood_; }
  // The controller has not answered as many attempts in a row as one exchange makes.
  bool LineSilent() const { return link_.silent; }

  void QQ11A();
  void TemperatureFilter();
  void wwww212121();
  void bbbeee(int16_t pot, float first, float second, float third);
  void adlc7a(int16_t ignored = 0);
  void CW111A(int16_t& s);
  void CW33312(int16_t& s);
  void CW123123(int16_t& s);
  void CW777A(int16_t& s);

  // Speed and acceleration of a move of station n over `distance` steps.
  static int32_t MoveSpeed(int n, double distance);
  static int32_t MoveAcceleration(int n);
  // The diagnostic of a homing search that made no progress.
  static std::string HomingDiagnostic(int station);

 private:
  bool TryOpen(int port);
  void Write(int16_t reg, int16_t count);
  bool Read(int16_t reg, int16_t count);
  // Sends a move; true when the controller's answer came whole (the move was heard).
  bool SendMove(int n, int dir, int32_t speed, int32_t distance, int32_t accel);
  void GiveUp(int s, int p, int code, bool sendCommand);
  // While the controller does not answer: a cup transfer waiting for its cup keeps at most 7.5 s
  // of its 8 s wait, so it ends only on an answer.
  void HoldCupWaits();

  std::unique_ptr<controllerframe::PortOf<serial::Port>> linkPort_;
  controllerframe::Link link_;
  bool replyGood_ = false;
  bool inTick_ = false;
  bool inputsFresh_ = false;  // the pot and input read of this tick came whole
  forms::LaterBoxes boxes_{BoxTimer};
  // Per station: its last move was sent without an answer, and what the drive reported before it.
  struct Unanswered {
    bool move = false;
    float steps = 0, home = 0;
  };
  std::array<Unanswered, 15> unanswered_{};
  std::array<float, 15> reportedSteps_{};  // steps done as the last whole status read gave them
};

namespace sorbi {

// The one link form of the program (loaded by the main screen).
PLC999& Link();
bool LinkMade();
void ResetLink();

}  // namespace sorbi
