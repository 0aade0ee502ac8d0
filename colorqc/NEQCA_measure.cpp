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
    if (n < Number(Label1[75])) {
      forms::MsgBox("批次量測需先存明細 A batch row is measured for a stored detail: the detail on screen (No. " +
                        text::Trim(Label1[75].Caption()) + ") is not stored yet. SAVE the detail, or choose one "
                        "from the list, then measure",
                    forms::vbExclamation, Caption());
      return;
    }
  }
  if (ViewMode == 72) {
    ViewMode = 70;
    Label1[70].SetBackColor(forms::QBColor(10));
    Label1[72].SetBackColor(forms::QBColor(7));
  }
  Timer1.SetInterval(50);
  MeasureSince = forms::app().NowMs();
  // One start per request, and never a second copy beside one still measuring: that one finds
  // the new request in the hand-off file.
  if (MeasuringProgram.Shell(putgetrr::kMeasuringProgram) == launch::OneCopy::Result::Failed) {
    Timer1.SetInterval(0);
    forms::MsgBox(std::string("量測程式無法啟動 The measuring program ") + putgetrr::kMeasuringProgram +
                      " cannot be started",
                  forms::vbExclamation, Caption());
  }
}

void NEQCA::Timer1_Timer() {
  int16_t mode = -1, n = 0;
  if (!putgetrr::ReflectanceFile(mode, n) || n < 2) {
    // No answer in the measuring program's time: said once, and the poll ends (a measure
    // button asks again).
    if (forms::app().NowMs() - MeasureSince > kMeasureAnswerMs) {
      Timer1.SetInterval(0);
      forms::MsgBox("量測程式沒有回應 The measuring program gave no answer within " +
                        text::Format(kMeasureAnswerMs / 1000, "0") + " s: nothing was measured" +
                        (MeasuringProgram.Running() ? " (it is still running: close it before measuring again)" : ""),
                    forms::vbExclamation, Caption());
    }
    return;
  }
  Timer1.SetInterval(0);
  // Answered: the next request starts the measuring program anew, even while this copy closes.
  MeasuringProgram.Release();
  mode = 2;
  int16_t one = 1;
  if (!putgetrr::ReflectanceFile(mode, one)) {
    forms::MsgBox(std::string("量測結果無法讀取 The measured curve cannot be read from ") + putgetrr::kHandOffPath,
                  forms::vbExclamation, Caption());
    return;
  }
  putgetrr::State& p = putgetrr::G();
  int valid = 0;
  for (int k = 1; k <= 41; ++k) {
    p.MeasuredCurve[static_cast<size_t>(k)] = static_cast<float>(p.ReflectanceBuffer.Point(k)) / 100.0f;
    if (p.ReflectanceBuffer.Point(k) > 0) ++valid;
  }
  if (valid < 16) {
    forms::MsgBox("量測曲線不完整，未採用 The measured curve holds " + std::to_string(valid) +
                      " points above 0 of 41 (at least 16 are needed): it was not taken",
                  forms::vbExclamation, Caption());
    return;
  }
  for (int j = 1; j <= 16; ++j) NEQC::G().CurveRecordBuffer.SetValue(j, p.ReflectanceBuffer.Point(2 * j + 1));
  int32_t r = 0;
  if (!NEQC::ScratchCurveFile(2, r)) {
    forms::MsgBox("量測曲線無法存入 The measured curve cannot be stored in " + NEQC::ScratchCurvePath(),
                  forms::vbExclamation, Caption());
    return;
  }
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
