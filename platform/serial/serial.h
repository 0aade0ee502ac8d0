// Serial ports with the operations of the serial communications control the programs use:
// port number, settings text ("9600,E,7,1"), DTR/RTS enable, open/close, input-buffer count,
// input length, output and input.
//
// A port number exists only when the data root's port table (<root>/config/ports.txt, lines
// "<number><TAB><device>[<TAB>instant]") names it, or when a test has plugged a fake device in
// for it; the real device is driven through termios. A real line is always paced by its baud;
// "instant" is a test's word that the peer on that port answers at once (a simulator that does
// not pace its line), so that the link judges no reply there by its timing. Failures are reported through return values and
// LastError(), with the error numbers the control raises:
//   8002 invalid port number (not in the port table, or the device cannot be opened)
//   8005 port already open (also: the device is held by another program)
//   8018 operation valid only when the port is open
//   380  invalid property value (a settings text that cannot be read)
//   8020 the line is lost: the device went away (a USB adapter pulled, the far end of a
//        pseudo-terminal gone); the port stays open for the program and is opened again
//        on its schedule until the device is back
// Characters are bytes: what the device sends is handed over unchanged.
#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace serial {

enum Errors : int {
  kNoError = 0,
  kInvalidPropertyValue = 380,
  kInvalidPortNumber = 8002,
  kPortAlreadyOpen = 8005,
  kPortNotOpen = 8018,
  kLineLost = 8020,
};

// A settings text taken apart: "19200,E,7,1", "9600,N,8,1", "9600,E,7" (one stop bit).
struct LineSettings {
  int baud = 9600;
  char parity = 'N';   // N, E, O, M, S
  int dataBits = 8;    // 5..8
  int stopBits = 1;    // 1 or 2 (1.5 is taken as 2)
  // False when the text cannot be read; `out` is then left unchanged.
  static bool Parse(std::string_view text, LineSettings& out);
  // Seconds one character takes on the line: a start bit, the data bits, a parity bit unless
  // none, the stop bits.
  double CharSeconds() const;
};

// What is at the other end of a port: the real device or a fake one.
class Device {
 public:
  virtual ~Device() = default;
  // Returns 0, or one of the error numbers above.
  virtual int Open(const LineSettings& settings, bool dtr, bool rts) = 0;
  virtual void Close() = 0;
  virtual bool Write(std::string_view bytes) = 0;
  // Bytes that arrived since the last call (never waits); false on a line failure.
  virtual bool Read(std::string& append) = 0;
  // After a failed Read or Write: the device itself is gone (not a passing fault), so it has to
  // be closed and opened again.
  virtual bool Lost() const { return false; }
  // Drops what the device has received but not yet handed over.
  virtual void Flush() {}
  virtual void SetDtr(bool) {}
  virtual void SetRts(bool) {}
  // A program sleeping on the line is woken only once this many characters wait unread (at
  // least 1). Reads are not affected: they take whatever has arrived.
  virtual void SetWakeCount(int) {}
  // Characters take their wire time on this device (a serial line, a pseudo-terminal); false
  // for a fake that hands what it sends over at once.
  virtual bool Timed() const { return true; }
  // Seconds between the device's hand-overs of what came, when it holds characters back longer
  // than a FIFO's few: a USB serial adapter's latency timer (0: none known).
  virtual double HandOverSeconds() const { return 0; }
};

// A device scripted by a test. Plug it in with Plug(n, fake); the program then opens
// "COM n" and talks to it. Thread-safe, so a test thread may feed it.
class FakePort : public Device {
 public:
  // Called with every output; what it returns is received by the port.
  std::function<std::string(std::string_view output)> responder;
  // Open fails with this error when not 0.
  int failOpen = 0;
  // Writes fail while this is set (a line failure).
  bool failIo = false;
  // The device is gone while this is set (unplugged): reads and writes fail as a lost line and
  // opening it fails; clearing it plugs it back in.
  std::atomic<bool> gone{false};

  // Queues bytes as received from the device.
  void Feed(std::string_view bytes);
  // Everything the program wrote since the fake was made (or ClearWritten).
  std::string Written() const;
  void ClearWritten();
  bool IsOpen() const;
  bool Dtr() const;
  bool Rts() const;
  LineSettings Settings() const;  // of the last open
  int OpenCount() const;

  int Open(const LineSettings& settings, bool dtr, bool rts) override;
  void Close() override;
  bool Write(std::string_view bytes) override;
  bool Read(std::string& append) override;
  bool Lost() const override { return gone; }
  bool Timed() const override { return false; }
  void Flush() override;
  void SetDtr(bool on) override;
  void SetRts(bool on) override;

 private:
  mutable std::mutex mu_;
  std::string pending_, written_;
  bool open_ = false, dtr_ = false, rts_ = false;
  LineSettings settings_;
  int opens_ = 0;
};

// A termios device (a serial line or the slave side of a pseudo-terminal).
class TtyDevice : public Device {
 public:
  explicit TtyDevice(std::string path) : path_(std::move(path)) {}
  ~TtyDevice() override { Close(); }
  int Open(const LineSettings& settings, bool dtr, bool rts) override;
  void Close() override;
  bool Write(std::string_view bytes) override;
  bool Read(std::string& append) override;
  bool Lost() const override { return lost_; }
  void Flush() override;
  void SetDtr(bool on) override;
  void SetRts(bool on) override;
  // The latency timer of a USB serial adapter, as its driver reports it when the line opens.
  double HandOverSeconds() const override { return handOver_; }
  // The line discipline's minimum count (VMIN, with no inter-character timer), set when a wait
  // sleeps on the line: poll reports it readable only once that many characters are there.
  void SetWakeCount(int n) override;
  const std::string& path() const { return path_; }

 private:
  void SetModemLine(int bit, bool on);
  std::string path_;
  int fd_ = -1;
  bool lost_ = false;
  double handOver_ = 0;
};

// Sleeps until bytes may have arrived on an open termios device or maxMs passed; true when it
// waited. A device whose bytes arrived and were not read since does not end the sleep again, nor
// does one whose other end is gone (a pseudo-terminal without its master). False at once when
// only fake devices are open (they have nothing to wait on); with no port open at all it sleeps
// the whole bound (nothing can arrive). Opening a port makes this the window layer's input
// waiter, so that a program waiting for a reply sleeps.
bool WaitForInput(double maxMs);

// --- port table and fake devices ----------------------------------------------------------
// Device path of port n from the port table; empty when the table does not name it. A line
// with a number and no device stands for /dev/ttyS<n-1>.
std::string DevicePath(int portNumber);
// The port exists: named in the port table or a fake is plugged in for it.
bool PortExists(int portNumber);
// The peer on port n answers at once: a test said so (SetInstantPeer, or "instant" on the port's
// line of the port table). Never decided from the traffic: by default every line is paced.
bool InstantPeer(int portNumber);
// A test's word that the peer on port n answers at once (a simulator without pacing) or not
// (false); it takes precedence over the port table. ClearInstantPeers forgets every such word.
void SetInstantPeer(int portNumber, bool instant);
void ClearInstantPeers();
// Plugs a fake device in for port n (it takes precedence over the port table).
void Plug(int portNumber, std::shared_ptr<Device> device);
void Unplug(int portNumber);
void UnplugAll();
// The clock of the ports' reopen schedules, in milliseconds (none: the system's steady clock).
// A test whose machine runs on a clock of its own gives that clock, so that a lost line is tried
// again after the test's milliseconds, not the machine's.
void SetScheduleClock(std::function<double()> nowMs);

// The serial control.
class Port {
 public:
  Port() = default;
  ~Port();
  Port(const Port&) = delete;
  Port& operator=(const Port&) = delete;

  // CommPort: cannot change while the port is open (8005).
  bool SetCommPort(int n);
  int CommPort() const { return port_; }
  // Settings text: refused (380) when it cannot be read; takes effect at once on an open port.
  bool SetSettings(std::string_view text);
  const std::string& Settings() const { return settingsText_; }
  // Seconds one character takes at the present settings.
  double CharSeconds() const { return settings_.CharSeconds(); }
  // Characters take that time on the port's device (false for a fake that has no wire, and for
  // a peer a test declared instant when the port was opened: InstantPeer).
  bool Timed() const { return !device_ || (device_->Timed() && !instant_); }
  // Seconds between the device's hand-overs of what came (a USB serial adapter's latency timer;
  // 0: none known).
  double HandOverSeconds() const { return device_ ? device_->HandOverSeconds() : 0; }
  void SetDTREnable(bool on);
  void SetRTSEnable(bool on);
  bool DTREnable() const { return dtr_; }
  bool RTSEnable() const { return rts_; }

  // PortOpen = true / false. Opening a port not in the port table, one that is already open
  // or whose device cannot be opened fails; closing a closed port is not an error.
  bool SetPortOpen(bool open);
  // A port whose line is lost still counts as open: the program opened it and it comes back.
  bool PortOpen() const { return device_ != nullptr || lost_; }

  // The device went away (error 8020 on the operation that found it). While the line is lost
  // every operation fails with 8020, and each one first tries to open the device again, at most
  // once per reopen interval; Reopen() tries at once. True when the line is (back) up.
  bool LineLost() const { return lost_; }
  bool Reopen();
  // Milliseconds between attempts to open a lost line again (default 1000; 0: only Reopen()).
  void SetReopenInterval(int ms) { reopenMs_ = ms < 0 ? 0 : ms; }
  // Times the line was lost since the port was opened (a program notices a loss and return that
  // happened between two of its looks).
  int LineLosses() const { return losses_; }

  // Characters received and not yet taken (0 and error 8018 when closed). Setting it to 0
  // empties the receive buffer.
  int InBufferCount();
  bool SetInBufferCount(int n);
  // InputLen: how many characters Input takes (0 = all).
  void SetInputLen(int n) { inputLen_ = n < 0 ? 0 : n; }
  int InputLen() const { return inputLen_; }
  // Sends the bytes; false (8018 when closed) on failure.
  bool Output(std::string_view bytes);
  // Takes the received characters (all, or InputLen of them); empty when closed (8018).
  std::string Input();
  // A reply of n characters is awaited: a program that sleeps on the line is woken when the
  // buffer holds n characters, not at each one coming in (0: at every character, as after
  // opening). What the port holds already counts; the counts and reads are not affected.
  void AwaitCount(int n);

  // Error number of the last failed operation (0 when it succeeded).
  int LastError() const { return error_; }

 private:
  bool Fail(int err) {
    error_ = err;
    return false;
  }
  bool Pull();  // moves what the device received into the buffer
  int OpenDevice();     // opens the port's device; 0 or the error
  void ReleaseDevice(); // closes the device (unless another port holds it too)
  bool LoseLine();      // the device failed: lost (8020) when it is gone, else 8018
  bool Revive();        // false (8020) while the line stays lost
  void UpdateWakeCount();  // tells the device how many more characters the awaited count needs
  // The line a port was set up on, when its device is a pseudo-terminal (directly or through a
  // symbolic link): the pseudo-terminal is that line only as long as it is the same one. Once
  // its program ended, the system hands the same name to the next program asking for one; a
  // link left naming it leads into that program's line.
  struct LineIdentity {
    bool known = false;
    std::string path;        // the port table's device path
    bool link = false;       // the path is a symbolic link
    unsigned long linkDev = 0, linkIno = 0;
    long long linkMtimeNs = 0;
    std::string target;      // what the link names (the path itself when no link)
    unsigned long rdev = 0;  // the pseudo-terminal's device number
    long long bornNs = 0;    // its node's change time: set when it was made
  };
  // Not this port's line: the path is a link older than the pseudo-terminal it names, or leads,
  // through the same link (or none), to a pseudo-terminal other than the one the port was set up
  // on.
  bool ForeignLine(const std::string& path) const;
  void NoteLine(const std::string& path);
  LineIdentity line_;

  int port_ = 1;
  std::string settingsText_ = "9600,N,8,1";
  LineSettings settings_;
  bool dtr_ = false, rts_ = false;
  int inputLen_ = 0;
  int awaited_ = 0;
  std::shared_ptr<Device> device_;
  std::string buffer_;
  int error_ = 0;
  bool lost_ = false;
  int losses_ = 0;
  int reopenMs_ = 1000;
  bool instant_ = false;  // the peer was declared instant when the device was opened
  double nextTry_ = 0;  // on the schedule's clock, ms
};

// Awaits n characters on a port while the scope lasts (a wait for a reply of known length).
class Awaiting {
 public:
  Awaiting(Port& port, int n) : port_(port) { port_.AwaitCount(n); }
  ~Awaiting() { port_.AwaitCount(0); }
  Awaiting(const Awaiting&) = delete;
  Awaiting& operator=(const Awaiting&) = delete;

 private:
  Port& port_;
};

}  // namespace serial
