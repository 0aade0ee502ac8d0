// Module SVV1 of the serial-port tester fenwold: the preset store c:\COM_DAT\COMP.DAT of the
// command tester, 700-byte records of a name, a command and a note.
#pragma once
#include <cstdint>
#include <string>

#include "common/records/fixedrecord.h"

namespace SVV1 {

inline constexpr const char* kStorePath = "c:\\COM_DAT\\COMP.DAT";

struct CommandPresetRecord : records::FixedRecord<700> {
  CommandPresetRecord() { bytes.fill(' '); }
  std::string Name() const { return Text(1, 100); }
  void SetName(std::string_view v) { SetText(1, 100, v); }
  std::string Command() const { return Text(101, 100); }
  void SetCommand(std::string_view v) { SetText(101, 100, v); }
  std::string Note() const { return Text(201, 500); }
  void SetNote(std::string_view v) { SetText(201, 500, v); }
};

struct State {
  CommandPresetRecord Preset;
};
State& G();
void Reset();

// op 0: n := records (counted before filling); 1 reads record n (past the end: a blank record);
// 2 writes the buffer as record n; 3 deletes the store. A store of fewer than 100 records is
// first filled up to 120 blank records, keeping those it holds. False when the store cannot be
// opened, read or written.
bool PresetFile(int16_t op, int16_t& n);

}  // namespace SVV1
