// The serial reading-device table c:\veskexe\vbpp\HADR.DAT: how to open the line of each
// instrument read over a serial line (entry 1 is the hub's balance) and how to pick the value
// out of what it sends. Slot 100 carries the end signal of the device-table tool.
// Module HADRA: the one record procedure every program uses on the table.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/records/fixedrecord.h"

namespace records {

// 82 bytes: an 80-character text (CP950) and a 16-bit flag. Numbers in the text are digits,
// left-aligned and blank-padded.
struct SerialDeviceRecord : FixedRecord<82> {
  static constexpr size_t kText = 1, kTextW = 80;
  static constexpr size_t kBaud = 1, kBaudW = 5;
  static constexpr size_t kParity = 6, kDataBits = 7, kStopBits = 8;     // one character each
  static constexpr size_t kReplyLength = 9, kReplyLengthW = 3;
  static constexpr size_t kSearchText = 12, kSearchTextW = 3;
  static constexpr size_t kValueOffset = 15, kValueOffsetW = 3;
  static constexpr size_t kValueLength = 18, kValueLengthW = 3;
  static constexpr size_t kDecimals = 21;                               // one character
  static constexpr size_t kPort = 22, kPortW = 2;
  static constexpr size_t kName = 31, kNameW = 40;
  static constexpr size_t kFlag = 81;

  // Blank text, flag 0.
  SerialDeviceRecord() { Blank(kText, kTextW); }

  std::string Text80() const { return Text(kText, kTextW); }
  void SetText80(std::string_view v) { SetText(kText, kTextW, v); }
  int16_t Flag() const { return I16(kFlag); }
  void SetFlag(int16_t v) { SetI16(kFlag, v); }

  // Raw field texts (as the record holds them, blanks included).
  std::string Baud() const { return Text(kBaud, kBaudW); }
  std::string Parity() const { return Text(kParity, 1); }
  std::string DataBits() const { return Text(kDataBits, 1); }
  std::string StopBits() const { return Text(kStopBits, 1); }
  std::string ReplyLength() const { return Text(kReplyLength, kReplyLengthW); }
  std::string SearchText() const { return Text(kSearchText, kSearchTextW); }
  std::string ValueOffset() const { return Text(kValueOffset, kValueOffsetW); }
  std::string ValueLength() const { return Text(kValueLength, kValueLengthW); }
  std::string Decimals() const { return Text(kDecimals, 1); }
  std::string Port() const { return Text(kPort, kPortW); }
  std::string Name() const { return Text(kName, kNameW); }

  // Building an entry: the baud rate is formatted without leading zeros (nothing for 0); each
  // other entry is taken without leading and trailing blanks, cut to its field's width and put
  // left-aligned. The reserved positions stay as they are (blank in a fresh record).
  void SetBaud(long baud);
  void SetParity(std::string_view v) { SetEntry(kParity, 1, v); }
  void SetDataBits(std::string_view v) { SetEntry(kDataBits, 1, v); }
  void SetStopBits(std::string_view v) { SetEntry(kStopBits, 1, v); }
  void SetReplyLength(std::string_view v) { SetEntry(kReplyLength, kReplyLengthW, v); }
  void SetSearchText(std::string_view v) { SetEntry(kSearchText, kSearchTextW, v); }
  void SetValueOffset(std::string_view v) { SetEntry(kValueOffset, kValueOffsetW, v); }
  void SetValueLength(std::string_view v) { SetEntry(kValueLength, kValueLengthW, v); }
  void SetDecimals(std::string_view v) { SetEntry(kDecimals, 1, v); }
  void SetPort(std::string_view v) { SetEntry(kPort, kPortW, v); }
  void SetName(std::string_view v) { SetEntry(kName, kNameW, v); }

 private:
  void SetEntry(size_t pos, size_t width, std::string_view v);
};

}  // namespace records

namespace HADRA {

inline constexpr const char* kSerialDeviceFile = "c:\\veskexe\\vbpp\\HADR.DAT";

struct State {
  // The one record buffer shared by every caller in the program.
  records::SerialDeviceRecord CurrentSerialDevice;
};

State& G();
void Reset();

// Display format of the value for a decimals digit (above 4 taken as 4, below 0 as 0).
std::string DisplayFormatFor(int decimals);

// Mode 0: RecordNo := number of records (file length / 82, halves to even).
// Mode 1: with RecordNo > 0 reads that record into CurrentSerialDevice (a record past the end
//         reads as a blank entry with flag 0); then decodes the buffer into the other
//         arguments.
// Mode 2: with RecordNo > 0 writes CurrentSerialDevice as that record; records between the
//         old end and a new one are zero bytes.
// The file is created empty when missing. Returns false when the file cannot be opened,
// read or written; the arguments are then left as they were.
bool SerialDeviceFile(int16_t& Mode, int16_t& RecordNo, std::string& Settings,
                      int16_t& ReplyLength, std::string& SearchText, int16_t& ValueOffset,
                      int16_t& ValueLength, std::string& DisplayFormat, int16_t& PortNumber);

}  // namespace HADRA
