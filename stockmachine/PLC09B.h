// PLC09B: the stock-solution machine's hidden link window. Its load fills the machine tables
// from the setting and coordinate files (open123) and opens the controller port; its 30 ms
// timer runs the poll pass, the only code that talks to the controller.
//
// Line: "19200,E,7,1", DTR and RTS on; one attempt per exchange, 0.5 s for the reply; 32-bit
// items whose low 28 bits are read back.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/controllerframe.h"
#include "platform/forms/forms.h"
#include "platform/serial/serial.h"

struct PLC09B : forms::Form {
  forms::Timer Timer1{this, "Timer1"};
  serial::Port MSComm1;

  PLC09B();
  ~PLC09B() override;

  void Form_Load();
  void Timer1_Timer();

  // Loading of the tables and the port choice.
  void open123();
  // command 61: LinkWords[1..count] written at the register; 51: read into LinkWords[1..count].
  void opokaaa(int16_t command, int16_t count, int16_t reg, std::string& text, int16_t& error);
  void PLCPPPb2(const std::string& command, int16_t reg, int16_t count, std::string& text, int16_t& error);
  // direction 0: items[1..count] into text; 1: text into items[1..count] (low 28 bits).
  static void KPLCss(int16_t direction, int16_t count, std::span<int32_t> items, std::string& text);
  static void plcDDD(int32_t reg, std::string& text);

  // The poll pass, in its order.
  void Pass();
  void adlc7a();
  void adlc7a2();
  void adlc7d();
  void adlc7b();
  void get888();
  void to5555as(int t);
  void w2233(int s);
  void bbbtttc(int u);
  void autoad(int d);

  bool PassRunning() const { return passRunning_; }
  bool OpenFailed() const { return openFailed_; }
  // The controller has not answered as many attempts in a row as one exchange makes.
  bool LineSilent() const { return link_.silent; }
  // The serial device went away (and is tried again on its schedule).
  bool LineLost() const { return MSComm1.LineLost(); }
  // The line's state in words for the screens: no port, lost, silent; empty while it answers.
  std::string LineStateText() const;
  // The longest texts LineStateText gives, for the screens' layouts.
  static std::vector<std::string> LineStateSamples();

 private:
  // Tries one port with the line's settings; true when it opened.
  bool TryOpen(int port);
  // Items of LinkWords written at a register / read from it.
  void Write(int16_t reg, int16_t count);
  // true when the controller's reply was accepted.
  bool Read(int16_t reg, int16_t count);
  // The balances' weights and settle states from the items of an accepted balance read.
  void TakeBalanceReadings();
  void LogStation(int s, int16_t value);

  std::unique_ptr<controllerframe::PortOf<serial::Port>> linkPort_;
  controllerframe::Link link_;
  bool passRunning_ = false;
  bool openFailed_ = false;
  // The device went away since the last accepted balance read.
  bool lineWasLost_ = false;
  // A controller started again behind a line that stayed open: each axis's counted distance
  // as the last whole status reply gave it (-1 not known), and whether a move was written to
  // the axis since. A count that falls with no move written is a counter that started again.
  std::array<int32_t, 22> lastCount_{};
  std::array<bool, 22> moveWritten_{};
  std::array<int32_t, 22> countAtWrite_{};  // the count the axis showed when its move was written
  // The controller was seen started again in this pass: a dose under way ends as a lost line's
  // does, to be counted from the balance.
  bool restarted_ = false;
  // Ends dosing unit d's dose as cut by the line: its grams are what was weighed; with
  // weighLater the cup's weight is read once the controller answers again.
  void CutDose(int d, bool weighLater);
  // Notes a move block or one-word request written to an axis.
  void NoteAxisWrite(int16_t reg, int16_t count);
  // Compares the counted distances of a whole axis-status reply with the last ones; true when
  // the controller has started again.
  bool CountsStartedAgain(int axes);
};

// Grams planned for the next shot of a weight dose: 90 % of a large rest (or after a shot of
// the 30 s maximum); the rest times the correction factor after a tiny shot; otherwise the rest
// scaled by how the last shot came out (planned / dosed, 0.65 .. ratioBound; nothing dosed
// takes the bound).
float NextShot(float rest, float dosed, float lastShot, float lastTime, int shots, float factor, float ratioBound);

// The one link window of the program (loaded by the main screen).
PLC09B& Link();
bool LinkLoaded();
void ResetLink();
