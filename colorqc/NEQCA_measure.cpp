// NEQCA: measuring through the outside measuring program and the hand-over of the curve.
#include "colorqc/NEQCA.h"
#include "colorqc/neqc.h"
#include "colorqc/putgetrr.h"
#include "platform/launch/launch.h"
#include "platform/text/text.h"

void NEQCA::Command2_Click(int index) {
  MeasureTarget = static_cast<int16_t>(index);
  PPKKSS();
}

void NEQCA::PPKKSS() {
  if (!putgetrr::WriteRequest()) {
    forms::MsgBox(std::string("量測要求無法寫入 The measuring request cannot be written to ") + putgetrr::kHandOffPath,
                  forms::vbExclamation, Caption());
    return;
  }
  if (MeasureTarget == 2) {
    // A batch is measured only for a detail that is stored.
    int32_t n = 0;
    NEQC::StandardDetailFile(0, n);
    if (n < Number(Label1[75])) return;
  }
  if (ViewMode == 72) {
    ViewMode = 70;
    Label1[70].SetBackColor(forms::QBColor(10));
    Label1[72].SetBackColor(forms::QBColor(7));
  }
  Timer1.SetInterval(50);
  if (!launch::Shell(putgetrr::kMeasuringProgram)) {
    Timer1.SetInterval(0);
    forms::MsgBox(std::string("量測程式無法啟動 The measuring program ") + putgetrr::kMeasuringProgram +
                      " cannot be started",
                  forms::vbExclamation, Caption());
  }
}

void NEQCA::Timer1_Timer() {
  int16_t mode = -1, n = 0;
  if (!putgetrr::ReflectanceFile(mode, n) || n < 2) return;
  Timer1.SetInterval(0);
  mode = 2;
  int16_t one = 1;
  if (!putgetrr::ReflectanceFile(mode, one)) return;
  putgetrr::State& p = putgetrr::G();
  int valid = 0;
  for (int k = 1; k <= 41; ++k) {
    p.MeasuredCurve[static_cast<size_t>(k)] = static_cast<float>(p.ReflectanceBuffer.Point(k)) / 100.0f;
    if (p.ReflectanceBuffer.Point(k) > 0) ++valid;
  }
  if (valid < 16) return;
  for (int j = 1; j <= 16; ++j) NEQC::G().CurveRecordBuffer.SetValue(j, p.ReflectanceBuffer.Point(2 * j + 1));
  int32_t r = 0;
  if (!NEQC::ScratchCurveFile(2, r)) return;
  if (MeasureTarget >= 2) {
    if (BatchEntry >= 1 && BatchEntry <= kSlots) BatchCurveRefs[static_cast<size_t>(BatchEntry)] = -r;
    int next = BatchRow + 1;
    if (next > 16) {
      Command5_Click(0);
      next = 0;
    }
    SelectBatchRow(next);
  } else {
    const int label = MeasureTarget == 0 ? 11 : 10;
    Label1[label].SetCaption(text::Format(-r, "#######0"));
    Label1_Click(label);
  }
}
