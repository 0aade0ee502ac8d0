// Shade adjustments: the record of one saved adjustment of a model swatch (626 bytes, one file
// per model "C:\MODQZ\DAT\MOD_nn.DAT", appended), its file procedure and the record card that
// the browser shows and prints.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/records/fixedrecord.h"
#include "platform/print/canvas.h"

namespace navt {

struct ShadeAdjustRecord : records::FixedRecord<626> {
  static constexpr int kSteps = 20;
  std::string Name() const { return Text(1, 40); }
  void SetName(std::string_view v) { SetText(1, 40, v); }
  // step i = 1..20
  float StepSeconds(int i) const { return F32(41 + 4 * (i - 1)); }
  void SetStepSeconds(int i, float v) { SetF32(41 + 4 * (i - 1), v); }
  float StepPercent(int i) const { return F32(121 + 4 * (i - 1)); }
  void SetStepPercent(int i, float v) { SetF32(121 + 4 * (i - 1), v); }
  float StepDeltaE1(int i) const { return F32(201 + 4 * (i - 1)); }
  void SetStepDeltaE1(int i, float v) { SetF32(201 + 4 * (i - 1), v); }
  float StepDeltaE2(int i) const { return F32(281 + 4 * (i - 1)); }
  void SetStepDeltaE2(int i, float v) { SetF32(281 + 4 * (i - 1), v); }
  int16_t StepSwatch(int i) const { return I16(361 + 2 * (i - 1)); }
  void SetStepSwatch(int i, int16_t v) { SetI16(361 + 2 * (i - 1), v); }
  int16_t StepMethod(int i) const { return I16(401 + 2 * (i - 1)); }
  void SetStepMethod(int i, int16_t v) { SetI16(401 + 2 * (i - 1), v); }
  int16_t StepIncrementChanged(int i) const { return I16(441 + 2 * (i - 1)); }
  void SetStepIncrementChanged(int i, int16_t v) { SetI16(441 + 2 * (i - 1), v); }
  std::string StepTrend(int i) const { return Text(481 + 3 * (i - 1), 3); }
  void SetStepTrend(int i, std::string_view v) { SetText(481 + 3 * (i - 1), 3, v); }
  int16_t StartSwatch() const { return I16(541); }
  void SetStartSwatch(int16_t v) { SetI16(541, v); }
  float TotalSeconds() const { return F32(543); }
  void SetTotalSeconds(float v) { SetF32(543, v); }
  std::string HeaderText() const { return Text(547, 70); }
  void SetHeaderText(std::string_view v) { SetText(547, 70, v); }
};

inline constexpr int kShadeFiles = 32;
inline constexpr int kMaxShadeRecords = 9999;
std::string ShadeAdjustPath(int fileNo);

// The card of a record on a canvas: header, name, the colour disc, one line per step
// `lineStep` twips apart, the mean rating and the seconds; text in `fontSize` and `fore`.
void DrawShadeCard(print::Canvas& c, const ShadeAdjustRecord& r, double fontSize, int lineStep, print::Color fore);

}  // namespace navt

namespace DATA {

// op 0: recNo = count (length / 626, halves to even); a missing file counts 0 and is not
// made, an empty one is removed. 1: record recNo into the buffer. 2: the buffer appended
// (refused when the file holds 9999 records). 3: the file deleted. A failure sets op to -9999.
void ShadeAdjustFile(int16_t& op, int16_t& recNo, int16_t fileNo);
navt::ShadeAdjustRecord& ShadeBuffer();

}  // namespace DATA
