// GANTLA: the weighing station's hidden link form, the only code of the station that touches
// the serial port. Its 30 ms poll tick reads the fixed block D996-D1011 (weight, sign, both
// axes) and serves the requests the screens put into the shared tables (gantltables.h).
//
// Line "19200,E,7,1", DTR and RTS on; one second for a reply, four attempts 0.1 s apart; 32-bit
// items read back as their low 28 bits. A poll read that needed any retry drops the tick.
//   D996-D1011 read   weight x 100, 45 when negative, axis 1 value/flag/busy, axis 2 value/index/busy
//   D2000+2(n-1)      pulse of outlet n, 1/100 s
//   D3000 / D3006     axis 1 move (direction, speed, distance) / axis 2 move (1, 2, index)
//   D4000 stirrer word, D5000 1 stop / 0 run, D5002 bell x 10, D7000 stirring run and pause x 10
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/controllerframe.h"
#include "platform/forms/forms.h"
#include "platform/serial/serial.h"

struct GANTLA : forms::Form {
  forms::Timer Timer1{this, "Timer1"};
  serial::Port MSComm1;

  GANTLA();
  ~GANTLA() override;

  void Form_Load();
  void Timer1_Timer();

  // One exchange: command "51" or "61", register number, items; data in the items of "61", out
  // the reply; tries out the failed attempts (0..4). True when a reply was accepted.
  bool PLCPPPb2(const std::string& command, int16_t address, int16_t count, std::string& data, int16_t& tries);
  // direction 1: reply text -> values(1..count) (low 28 bits); 0: values(1..count) -> text.
  static void KPLCss(int16_t direction, int16_t count, std::span<int32_t> values, std::string& text);
  // Pulse length in seconds of a dosing amount in grams (the pulse table of the reference outlet).
  static void PeeCCC(float amount, float& seconds);

  bool TickRunning() const { return tickRunning_; }
  // The controller has not answered as many attempts in a row as one exchange makes.
  bool LineSilent() const { return link_.silent; }
  // The serial device went away (and is tried again on its schedule).
  bool LineLost() const { return MSComm1.LineLost(); }
  // The line's state in words for the screens (empty while the controller answers), and the
  // longest texts it gives, for their layouts.
  static std::string LineStateText();
  // The link was made and its controller does not answer now (the device gone or silent):
  // what the tables hold of the station is the last reading, not the station.
  static bool LineDown();
  // Both axes stand where they were sent: no move pending, under way or unconfirmed.
  static bool AxesAtRest();
  static std::vector<std::string> LineStateSamples();
  // The words while the carriage is brought back after a controller restart.
  static std::string RestartText(int port);
  int Ticks() const { return ticks_; }
  // Controller restarts seen in its readings, and whether the carriage is still being brought
  // back after one.
  int RestartsSeen() const { return restartsSeen_; }
  bool Recovering() const { return recovering_; }

 private:
  // Writes LinkValueBuffer(1..count) at the register; true when the controller accepted it.
  bool Write(int16_t reg, int16_t count);
  void Tick();

  std::unique_ptr<controllerframe::PortOf<serial::Port>> linkPort_;
  controllerframe::Link link_;
  bool tickRunning_ = false;
  int ticks_ = 0;
  // The controller stopped answering while the carriage or the positioner moved.
  bool carriageMoveBroken_ = false;
  bool positionerMoveBroken_ = false;
  // The carriage's last reading (-1: none yet). A reading outside what the carriage could
  // have done since (standing, or moving between where it was and its target) is a controller
  // started again, whose step counter starts again where the carriage stands.
  int lastCarriage_ = -1;
  bool CarriageJumped(int at) const;
  // After a controller restart: the carriage is homed and sent back to recoverTarget_ before
  // anything more is weighed (the line counts as down meanwhile).
  bool recovering_ = false;
  bool sentBack_ = false;
  int16_t recoverTarget_ = 0;
  int restartsSeen_ = 0;
};

namespace gantl {
// The program's one link form (loaded by the main screen).
GANTLA& Link();
void ResetLink();
bool LinkMade();
}  // namespace gantl
