// Module plsdat of the robot: one access procedure per record file, each opening and closing
// its file within the call and working on one record buffer held here and shared by every
// window of dorl; and the arithmetic on those records: the axis correction, the stock bottle
// of a recipe line, points on a turntable circle and the bottle-position table.
//
// Every file procedure returns false when its file cannot be opened, read or written (the
// record argument and the buffer then stay as they were); the screens say so and go on.
#pragma once
#include <cstdint>
#include <string>

#include "common/plsdatfiles.h"
#include "common/records/dyemaster.h"
#include "common/records/jobrecord.h"
#include "common/records/machineparam.h"
#include "common/records/slotorder.h"
#include "robot/robotrecords.h"

namespace robot::plsdat {

inline constexpr const char* kJobFile = "c:\\veskexe\\data\\AD000.DAT";
inline constexpr const char* kRecipeStore = "c:\\veskexe\\dAT\\AD001.DAT";
inline constexpr const char* kSlotOrderFile = "c:\\veskexe\\dat\\AD003.DAT";
inline constexpr const char* kFixedBottleFile = "c:\\veskexe\\datA\\PP12AB.DAT";
inline constexpr const char* kDyeMasterFile = "c:\\veskexe\\data\\vesk50.80";
inline constexpr const char* kMachineParameterFile = plsdatfiles::kMachineParameterFile;
inline constexpr const char* kMeteringCalibrationFile = "c:\\veskexe\\data\\plc30.DAT";
inline constexpr const char* kAxisCorrectionFile = "c:\\veskexe\\data\\plc24a.DAT";

inline constexpr long kRecipeStoreRecords = 43224;
inline constexpr long kSlotOrderRecords = 4608;
inline constexpr int kFixedBottleSets = 36;
inline constexpr int kFixedBottleChoice = 37;  // record holding the chosen set minus one

struct State {
  records::JobRecord Job;
  records::SlotOrderRecord SlotOrder;
  records::FixedBottleRecord FixedBottles;
  records::DyeMasterRecord Dye;
  records::RobotMeteringCalibrationRecord Metering;
  records::RobotAxisCalibrationRecord AxisCorrection;
  records::MachineParameterRecord MachineParameter;  // plc8.DAT
};
State& G();
void Reset();

// selector 0 = "AD000.DAT" (filled to 100 records), any other = the recipe store "AD001.DAT"
// (a file of fewer than 100 records is filled to 43224). 0 count, 1 read, 2 write (CR LF set
// at the end of the record first).
bool RecipeJobFile(int16_t operation, int32_t& record, int16_t selector);
// "AD003.DAT": a file of fewer than 100 records is filled to 4608 records of "0000000000".
bool SlotOrderFile(int16_t operation, int32_t& record);
// "PP12AB.DAT": sets 1..36, record 37 the chosen set minus one. Not filled.
bool FixedBottleFile(int16_t operation, int16_t& record);
// The dye master: 0 count, 1 read; 6 finds the record whose 12-character code equals key as
// stored (records 1..264; the caller pads key), record := its number or 0; 8 finds the
// bottle number given in record among stock entries 1..4 of records 1..192: record := the
// dye record or 0, key := its trimmed code, concentration := the entry's concentration.
bool DyeRecordFile(int16_t operation, int16_t& record, std::string& key, float& concentration);
// plc8.DAT through the procedure the console shares (filled to 64 records); its buffer.
bool MachineParameterFile(int16_t operation, int16_t& record);
records::MachineParameterRecord& MachineParameter();
// The two fields of parameter n as numbers (0 when a field holds none or the file failed).
void ParameterValues(int16_t n, double& value, double& second);
// plc30.DAT (filled to 100 records) and plc24a.DAT (filled to 5).
bool MeteringCalibrationFile(int16_t operation, int16_t& record);
bool AxisCorrectionFile(int16_t operation, int16_t& record);

// The target of axis table `axis` (1..12) corrected with the table in the AxisCorrection
// buffer: target minus the correction interpolated between the break points around it;
// -99 for an axis outside 1..12.
void AxisCorrectedTarget(int16_t axis, int16_t target, int16_t& result);

// The console core's stock amount: auxiliary (mode 1) solution = base x amount / 100 x
// (100 / concentration); dye: dye = base / 1000 / 100 x amount, solution = dye /
// (concentration / 100) x 1000.
void StockAmount(int16_t mode, float base, float concentration, float amount, float& dye, float& solution);

// The stock bottle of one recipe line: kind, "%" or "g/l", the master's unit text, the bottle
// (-999 when none), its concentration and the grams of stock solution to drip.
void StockBottleChoice(const std::string& code, float amount, float goodsWeight, float totalBath, std::string& kind,
                       std::string& unit, std::string& unitText, int16_t& bottle, float& concentration,
                       float& quantity);

// Mode 2: the point at `angle` degrees on the circle of radius x percent / 100 around the
// centre (angle 0 towards smaller Y, 90 towards larger X).
void CirclePoint(int16_t mode, float angle, float percent, float radius, float centreX, float centreY, float& x,
                 float& y);

// Computes the rack positions and the seats of the four turntable circles from parameters
// 29..37 and 53..62 and writes them as parameters 65..184, 321.., 449.., 577.., 705...
// Settings that give no table (record 29 or 30 of 0, a seat count of 0 or above 128, more
// than 120 rack positions) write nothing: false with the reason in `why`.
bool BuildPositionTable(std::string& why);

}  // namespace robot::plsdat
