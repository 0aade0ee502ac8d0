/*
 * Exchanges reflectance records with an outside measuring program through one shared file, with a
 * single process-wide state for the buffer, the curves and the sequence number. WriteRequest fills
 * the buffer and goes through ReflectanceFile twice, first to delete the old file and then to
 * write record 1. A later call in mode 0 collects the answer and removes the file.
 */
#include "colorqc/putgetrr.h"

#include "platform/files/files.h"

namespace putgetrr {
namespace {

State g_state;

// Stored hundredths become percent, so 4568 gives 45.68; element 0 of the curve is left alone.
void ToCurve(const records::ReflectanceRecord& r, std::array<float, 42>& curve) {
  for (int k = 1; k <= 41; ++k) curve[static_cast<size_t>(k)] = static_cast<float>(r.Point(k)) / 100.0f;
}

}  // namespace

State& G() { return g_state; }
void Reset() { g_state = State{}; }

bool ReflectanceFile(int16_t& mode, int16_t& n) {
  State& s = g_state;
  const records::ReflectanceRecord zero;
  bool ok = true;
  {
    files::RecordHandle h =
        files::RecordFile(kHandOffPath, records::ReflectanceRecord::kLength).Use(true, true);
    if (!h.ok()) return false;
    const long count = h.Count();
    switch (mode) {
      case -1:
        n = static_cast<int16_t>(count > 32767 ? 32767 : count);
        return true;
      case 0:
        s.MeasuredCurve.fill(0);
        s.SecondMeasuredCurve.fill(0);
        n = static_cast<int16_t>(count > 32767 ? 32767 : count);
        if (count > 1 && h.ReadOrBlank(2, s.ReflectanceBuffer.data(), zero.data())) ToCurve(s.ReflectanceBuffer, s.MeasuredCurve);
        if (count > 2 && h.ReadOrBlank(3, s.ReflectanceBuffer.data(), zero.data()))
          ToCurve(s.ReflectanceBuffer, s.SecondMeasuredCurve);
        // Record 1 is read last, so the shared buffer ends up holding it and not record 2 or 3.
        if (count > 0) ok = h.ReadOrBlank(1, s.ReflectanceBuffer.data(), zero.data());
        break;
      case 1:
        return n >= 1 && h.Write(n, s.ReflectanceBuffer.data(), zero.data());
      case 2:
        return n >= 1 && h.ReadOrBlank(n, s.ReflectanceBuffer.data(), zero.data());
      case 3:
        break;
      default:
        return true;
    }
  }
  // Modes 0 and 3 end with the file deleted.
  mode = 3;
  return files::DeleteFile(kHandOffPath) && ok;
}

bool WriteRequest() {
  State& s = g_state;
  int16_t mode = 3, n = 0;
  ReflectanceFile(mode, n);
  // 100 is followed by 1.
  if (++s.MeasurementSequence > 100) s.MeasurementSequence = 1;
  s.ReflectanceBuffer.SetPoint(2, s.MeasurementSequence);
  s.ReflectanceBuffer.SetPoint(40, 1);
  s.ReflectanceBuffer.SetPoint(1, -999);
  s.ReflectanceBuffer.SetPoint(41, 999);
  mode = 1;
  n = 1;
  return ReflectanceFile(mode, n);
}

}  // namespace putgetrr
