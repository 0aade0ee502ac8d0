// Balance simulator: a balance on a pseudo-terminal that sends weight lines, for tests and for
// running the machine programs without hardware. The program under test opens the slave side
// (named in the data root's port table); the simulator writes lines on the master side.
//
// Lines follow a LineFormat: a fixed text with the weight right-aligned in a slot, ended by
// CR LF. The default is the console's line: 17 characters with the weight read from column 4,
// for example "ST,    12.34 g \r\n". A format can also be made for a device-table reading
// rule (search text, value offset and length), so that the rule finds the weight in the line.
// An unstable balance adds a changing offset of up to +-0.05 g to each line, well outside the
// 0.01 g bands in which the programs count a balance as stable.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "tools/controllersim/linepace.h"

namespace balancesim {

struct LineFormat {
  std::string text = "ST,          g ";  // the line without CR LF; the weight slot is overwritten
  int valueColumn = 4;                     // 1-based first character of the weight slot
  int valueWidth = 9;                      // weight right-aligned in this many characters
  int decimals = 2;

  // A format for a reading rule: the first occurrence of `searchText` in the line, moved by
  // `valueOffset`, is the start of `valueLength` characters holding the weight. The search
  // texts LF and CR stand for the line end of the line before. `lineLength` counts CR LF; the
  // line is padded with blanks up to it.
  static LineFormat ForReadingRule(std::string_view searchText, int valueOffset, int valueLength,
                                   int decimals, int lineLength);
  // The console's line of `lineLength` characters (CR LF included): "ST," at the start, the
  // weight from column `column`, " g " after it when there is room.
  static LineFormat ForConsole(int lineLength = 17, int column = 4, int decimals = 2);
};

// The weight formatted into one line (with CR LF).
std::string FormatLine(const LineFormat& f, double weight);

class Balance {
 public:
  explicit Balance(LineFormat format = {});
  ~Balance();
  Balance(const Balance&) = delete;
  Balance& operator=(const Balance&) = delete;

  // Opens the pseudo-terminal; false on failure.
  bool Open();
  // Path of the slave side (to put in the port table).
  const std::string& SlavePath() const { return slavePath_; }

  void SetWeight(double grams);
  double Weight() const;
  void SetStable(bool stable);
  bool Stable() const;
  // Applies one command: "w <grams>" (or "weight"), "stable", "unstable", "add <grams>".
  // Returns false for a command it does not know; "quit" returns false as well.
  bool Command(std::string_view line);

  // The next line as it would be sent (advances the unstable offset).
  std::string NextLine();
  // Writes one line on the master side; false when it could not be written. Paced, the line
  // is queued and Pump() lets its characters out one character time apart.
  bool SendLine();
  // Writes the given text as it is (a line made elsewhere).
  bool SendRaw(const std::string& text);

  // The line the balance itself is set to (baud rate and stop bits; a pseudo-terminal keeps no
  // parity or data bits): a program that opened the line otherwise receives garbled
  // characters, as from a real instrument. Baud 0 (the default) sends readable lines always.
  void SetOwnLine(int baud, int stopBits);
  // Whether the line as the program opened it matches the balance's own.
  bool LineMatches() const;

  // Paces the line (0: off): seconds from one character to the next. The balance takes the
  // baud of its line as the program opened it, with the data, parity and stop bits of
  // `framing` (a pseudo-terminal keeps no framing of its own).
  void SetCharSeconds(double seconds);
  void PaceAtLineSpeed(const linepace::Framing& framing);
  // Writes the queued characters that are due by the steady clock; returns the seconds until
  // the next one falls due, -1 when none is queued.
  double Pump();

  // Sends a line every `intervalMs` milliseconds on a thread of its own until Stop().
  void Start(int intervalMs = 100);
  void Stop();

 private:
  LineFormat format_;
  mutable std::mutex mu_;
  double weight_ = 0;
  bool stable_ = true;
  unsigned seed_ = 12345;
  int ownBaud_ = 0, ownStopBits = 1;
  int master_ = -1;
  int slaveKeep_ = -1;  // keeps the slave side alive while no program has it open
  std::string slavePath_;
  std::thread thread_;
  // Pacing: characters still to send and when the next one is due (steady-clock seconds).
  double charSeconds_ = 0;
  bool lineSpeed_ = false;
  linepace::Framing framing_;
  std::string queued_;
  double nextDue_ = 0;
  std::atomic<bool> running_{false};
};

}  // namespace balancesim
