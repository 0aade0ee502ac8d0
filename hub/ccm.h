// Module ccm: the files through which the hub exchanges colour data with the outside colour
// programs and keeps measured colours per recipe slot: the launch mailbox, the match answer
// file of matchmax, the measurement hand-off file, the stores of measured reflectance curves
// and of measured colours, and the Kubelka-Munk strength sum of a curve.
//
// The module's buffers are ExchangeBuffer (declared with the main screen's services:
// reflectance, colour and mailbox text) and CurrentMatchResult below. Every procedure opens
// its file, does one operation and closes it again.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "common/records/fixedrecord.h"
#include "hub/adppd_services.h"

namespace ccm {

inline constexpr const char* kMailboxPath = "C:\\RR300.300";
inline constexpr const char* kMatchResultPath = "d:\\qzccm\\ccmto.dat";
inline constexpr const char* kHandOffPath = "C:\\rrr41.rrr";
inline constexpr const char* kStandardCurvePath = "C:\\Veskqz\\rrr41b.111";
inline constexpr const char* kSampleCurvePath = "C:\\Veskqz\\rrr41b.222";
inline constexpr const char* kStandardColourPath = "C:\\Veskqz\\rgb1.dat";
inline constexpr const char* kSampleColourPath = "C:\\Veskqz\\rgb2.dat";
// A store shorter than its minimum is extended to this many records on first use.
inline constexpr long kStoreRecords = 41464;
inline constexpr long kStandardStoreMinimum = 5000;
inline constexpr long kSampleStoreMinimum = 41463;

// One request or answer of matchmax: 960 single-byte characters, no line end.
struct MatchResultRecord : records::FixedRecord<960> {
  static constexpr int kLines = 9;
  static constexpr int kPoints = 41;
  MatchResultRecord() { bytes.fill(' '); }
  std::string JobCode() const { return Text(1, 30); }
  void SetJobCode(std::string_view v) { SetText(1, 30, v); }
  std::string Material() const { return Text(31, 30); }
  void SetMaterial(std::string_view v) { SetText(31, 30, v); }
  // line 1..9
  std::string DyeCode(int line) const { return Text(61 + 20 * (line - 1), 20); }
  void SetDyeCode(int line, std::string_view v) { SetText(61 + 20 * (line - 1), 20, v); }
  std::string Amount(int line) const { return Text(241 + 9 * (line - 1), 9); }
  void SetAmount(int line, std::string_view v) { SetText(241 + 9 * (line - 1), 9, v); }
  // point 1..41, per cent as "000.00"
  std::string StandardPoint(int i) const { return Text(322 + 6 * (i - 1), 6); }
  void SetStandardPoint(int i, std::string_view v) { SetText(322 + 6 * (i - 1), 6, v); }
  std::string SamplePoint(int i) const { return Text(568 + 6 * (i - 1), 6); }
  void SetSamplePoint(int i, std::string_view v) { SetText(568 + 6 * (i - 1), 6, v); }
};

// Buffers of the module beside ExchangeBuffer.
struct Buffers {
  MatchResultRecord CurrentMatchResult;
};
Buffers& B();

// ---- launch mailbox C:\RR300.300 (20-character records) ---------------------------------
// mode 0: record := number of records; 1: writes the mailbox text of ExchangeBuffer as the
// record (nothing when record <= 0); 2: reads the record into it (nothing when <= 0); 3: for
// i = 1..16 writes Format(reflectance point 2i+1 / 100, "000.00") as record base + i.
// error := 0 on entry, -1 when a step failed; a failing step is skipped.
void LaunchMailboxFile(int16_t mode, int16_t& record, int16_t base, int16_t& error);

// ---- match answer file d:\qzccm\ccmto.dat (960-byte records) ------------------------------
// mode 0: record := number of records; 1 reads the record into CurrentMatchResult; 2 writes
// it as the record; 3 deletes the file. False when the file could not be reached, read or
// written (the exchange is then passed over; a count comes back as 0).
bool MatchResultFile(int16_t mode, int16_t& record);

// ---- measurement hand-off C:\rrr41.rrr (82-byte reflectance records) ---------------------
// mode -1: record := number of records; 0: StandardCurve and SampleCurve := 0; 1 writes the
// reflectance of ExchangeBuffer as the record; 2 reads the record into it; 3 deletes the
// file. A failing step is skipped.
void MeasurementHandOffFile(int16_t mode, int16_t& record);

// ---- stores of measured curves and colours ----------------------------------------------
// selector "2": the sample store, anything else the standard store. 1 writes the buffer as
// the record, 2 reads it (only when it exists), 3 deletes the file. A store shorter than its
// minimum is first extended to 41464 records (zero curves; colours as the colour buffer
// holds them). Failing steps are skipped.
void ReflectanceStoreFile(int16_t mode, int32_t record, const std::string& selector);
void ColourTripletFile(int16_t mode, int32_t record, const std::string& selector);

}  // namespace ccm
