// A private print server for tests: its own configuration, spool and logs in a temporary
// folder, listening on a loopback port, with one queue on the PDF printer driver. It never
// touches a system-wide server: the programs under test reach it through CUPS_SERVER, which
// Start() sets for this process. Stop() (or the destructor) ends it and removes its folder.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace printserver {

namespace fs = std::filesystem;

class PrintServer {
 public:
  ~PrintServer();
  // Why the server cannot run here (no server program, no PDF driver, not root: the PDF driver
  // runs only as root); empty when it can.
  static std::string Unavailable();
  // Starts the server and waits (bounded) until it answers. False with `error` set on failure.
  bool Start(std::string& error);
  void Stop();
  const std::string& Queue() const { return queue_; }
  // The PDF files the queue has produced so far.
  std::vector<fs::path> Outputs() const;
  // Waits up to `seconds` until the queue has produced `count` files whose size stays put.
  std::vector<fs::path> WaitForOutputs(size_t count, double seconds) const;
  const fs::path& Folder() const { return dir_; }

 private:
  fs::path dir_;
  fs::path driverConfig_;
  std::string queue_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// Points this process's print clients at `server` ("127.0.0.1:631"; empty: the default),
// also when the client library has already looked its server up.
void PointClientsAt(const std::string& server);

// Text of a PDF through pdftotext (UTF-8), and its page count through pdfinfo.
std::string PdfText(const fs::path& pdf);
int PdfPages(const fs::path& pdf);

}  // namespace printserver
