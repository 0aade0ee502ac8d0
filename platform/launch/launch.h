// Starting programs by their Windows command line, without waiting and without a shell.
// A program of the family ("c:\veskexe\sindl.exe 12 13") starts the built binary of that
// name, found in $DYELAB_BIN or else next to the running executable. Any other program
// starts the command the data root's program table (<root>/config/programs.txt, lines
// "name <TAB> command") gives for its name (file name without extension, any case), with
// the command line's arguments after the table's. Anything else is not started.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace launch {

// Starts the program; true when it was started (exec succeeded), false when it is unknown,
// not built or could not be executed. Never waits for the program; it is not left a zombie.
bool Shell(std::string_view commandLine);

// What a start runs: the local executable and its arguments (without the program itself).
struct Start {
  std::string program;
  std::vector<std::string> args;
  // The data root it runs on: a station program's station root, else the caller's root.
  std::filesystem::path root;
};

// Maps the command line without starting anything; false when the program is unknown.
bool Resolve(std::string_view commandLine, Start& start);

// Splits a Windows command line into its words: blanks separate, double quotes group,
// backslashes escape quotes as Windows programs read their command line.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Station programs (kelvb, kelv, dorl, gantl, lundr, ferra_2, sorbi): each stands for a machine
// PC of its own and runs on its station root <lab root>/stations/<program>, whoever starts it.
bool IsStationProgram(std::string_view name);
const std::vector<std::string>& StationPrograms();
// The station program whose station root the data root is ("" on the lab root).
std::string StationOfRoot(const std::filesystem::path& root);
// The lab root: the data root itself, or the lab root above it when it is a station root.
std::filesystem::path LabRoot(const std::filesystem::path& root);
// Where a program runs when started from `root`.
std::filesystem::path RootFor(std::string_view program, const std::filesystem::path& root);

// True for the programs of the family (hollck, tarv, sindl, ...), any letter case.
bool IsFamilyProgram(std::string_view name);

// One running copy of a program per data root. The first start takes the lock file
// <root>/locks/<program>.lock (an flock held open for the life of the process, released by
// the system when the process ends or dies); a second start on the same root finds it taken.
// True when this process holds the program's lock (also when it took it before).
bool HoldInstanceLock(std::string_view program);
std::filesystem::path InstanceLockPath(std::string_view program);
// The text a second start shows before it ends.
std::string AlreadyRunningText(std::string_view program);

// Test hook: while set, starts are handed to the recorder instead of being run; Shell
// returns what the recorder returns. Unknown programs never reach it.
void SetRecorder(std::function<bool(const Start&)> recorder);
void ClearRecorder();
// Recorded starts made through a OneCopy count as running until this is called (the test's
// stand-in for the started programs ending).
void EndRecordedStarts();

// One running copy of a program started by one caller: a start asked for while the copy this
// caller started last still runs starts nothing, so that requests repeated faster than the
// program ends (a held key, a retry) never pile up copies. The started process is followed
// through a process handle; nothing is waited for.
class OneCopy {
 public:
  enum class Result { Started, StillRunning, Failed };
  OneCopy() = default;
  ~OneCopy();
  OneCopy(const OneCopy&) = delete;
  OneCopy& operator=(const OneCopy&) = delete;

  Result Shell(std::string_view commandLine);
  // True while the copy started last has not ended.
  bool Running() const;
  // The caller is done with the copy it started (it answered what it was started for): the
  // next Shell starts a new one even while that one is still closing.
  void Release() { Forget(); }
  // After a failed start: true the first time only, until a start succeeds again, so that a
  // start failing again and again is told once.
  bool TellFailure();

 private:
  void Forget();
  int pidfd_ = -1;
  long long recorded_ = -1;   // the recorded start's generation, -1 when none
  bool failed_ = false, told_ = false;
};

// A started program followed until it ends, and its exit status, without waiting: the caller
// asks now and then (on its own schedule) whether it has ended. The program is started as a
// child of the caller in a session of its own; a handle dropped while its program still runs
// leaves the program running, and its end is collected by a later call of this layer.
class Watched {
 public:
  Watched() = default;
  ~Watched();
  Watched(const Watched&) = delete;
  Watched& operator=(const Watched&) = delete;

  // True when the program was started (exec succeeded). A recorded start (tests) has ended at
  // once, with status 0 when the recorder said it started.
  bool Shell(std::string_view commandLine);
  // True once the program has ended; `status` is then its exit status, 128 + the signal's
  // number when a signal ended it, -1 when its end could not be learnt.
  bool Ended(int& status);

 private:
  int pid_ = -1;
  bool ended_ = false;
  int status_ = -1;
};

}  // namespace launch
