// vantry: the QC station's dialogs over the standards database and its on-screen keyboards,
// each in the state the operator sees it in.
#include "colorqc/NELIST.h"
#include "colorqc/NEQCA.h"
#include "colorqc/NEQCbatch.h"
#include "colorqc/TOTOTO.h"
#include "colorqc/delpp.h"
#include "colorqc/keya9.h"
#include "colorqc/lch555.h"
#include "colorqc/n123.h"
#include "colorqc/neqc.h"
#include "colorqc/neqcb.h"
#include "colorqc/qcshared.h"
#include "colorqc/vbdatm.h"
#include "platform/files/files.h"
#include "tools/hueplot/hueplot.h"
#include "tools/screens/screens.h"

namespace screens {

namespace {

// Builds a Screen whose function makes the form in the session, shows it and only then runs the
// optional scene, so a scene works on a form already on show and can replace what Show put there.
// Name and scene are captured by value because the returned Screen is called after this function
// has ended.
template <class F>
Screen Plain(const std::string& name, std::function<void(F&)> scene = nullptr) {
  return {name, [=](Session& s) -> forms::Form* {
            auto& f = s.Make<F>();
            f.Show();
            if (scene) scene(f);
            return &f;
          }};
}

// A standard and three samples in the result list's selection, the reference curve stored.
void ResultListBatch() {
  using NEQCbatch::BatchPath;
  // Positions count from 1, so element 0 stays at zero; the values rise from 15.5 at position 1 to
  // 68.0 at position 16.
  NEQCbatch::Curve standard{};
  for (int i = 1; i <= 16; ++i) standard[static_cast<size_t>(i)] = 12.0f + 3.5f * static_cast<float>(i);
  colorqc::QcBatchHeaderRecord header;
  header.SetText(1, 16, "NAVY 0512");
  header.SetText(17, 4, "A1");
  header.SetText(57, 4, "2024");
  files::RecordFile(BatchPath("naqc.d100"), 100).Use(true, true).Write(2, header.data());
  NEQCbatch::StoreReferenceCurve(standard);
  files::RecordHandle curves = files::RecordFile(BatchPath("naqc2.d32"), 32).Use(true, true);
  files::RecordHandle names = files::RecordFile(BatchPath("naqc2.d12"), 12).Use(true, true);
  const float factors[3] = {0.99f, 0.95f, 1.04f};
  // A sample's curve and name share the record number k + 1 in two files, so both writes must use
  // the same number.
  for (int k = 0; k < 3; ++k) {
    colorqc::QcCurveRecord c;
    // Curve values are stored as whole hundredths and the fraction is cut off: 15.5 * 0.99 * 100 =
    // 1534.5 becomes 1534. The largest, 68 * 1.04 * 100 = 7072, fits in 16 bits.
    for (int j = 1; j <= 16; ++j) c.SetValue(j, static_cast<int16_t>(standard[static_cast<size_t>(j)] * factors[k] * 100));
    colorqc::QcSampleNameRecord n;
    n.SetText(1, 12, "LOT " + std::to_string(k + 1));
    curves.Write(k + 1, c.data());
    names.Write(k + 1, n.data());
  }
}

// A batch of twelve samples about a standard, as the main screen's export leaves it.
void AnalysisBatch() {
  std::string curves, names, r1;
  for (int k = 1; k <= 12; ++k) {
    colorqc::QcCurveRecord c;
    // The second term lowers positions 1 to 8 and raises 9 to 16, by 40 for each step of k % 4.
    // Sample 1 runs from 1545 to 2525; samples 4, 8 and 12 get no such step.
    for (int j = 1; j <= 16; ++j)
      c.SetValue(j, static_cast<int16_t>(1500 + 60 * j + (k % 4) * 40 * (j > 8 ? 1 : -1) + 25 * k));
    curves.append(reinterpret_cast<const char*>(c.data()), 32);
    // The padding keeps each name at 12 bytes, so name k starts at byte (k - 1) * 12, in step with
    // its 32-byte curve.
    names += text::PadRight("LOT-" + std::to_string(100 + k), 12);
  }
  // Sixteen fields of six characters, from "017.10" to "026.10", take 96 of the record's 100
  // bytes.
  for (int j = 1; j <= 16; ++j) r1 += text::Format(15.0 + 0.6 * j + 1.5, "000.00");
  files::ReplaceAtomic("c:\\hwexly\\dat\\naqc.d32", curves);
  files::ReplaceAtomic("c:\\hwexly\\dat\\naqc.d12", names);
  // Two 100-byte records: the reference values, then the header text, whose columns must hold
  // their places (name at 1, "A1" at 17, year at 57), as in ResultListBatch.
  files::ReplaceAtomic("c:\\hwexly\\dat\\naqc.d100",
                       text::PadRight(r1, 100) +
                           text::PadRight("NAVY 0512       A1  B7  LOT 2612        CUSTOMER        20261217", 100));
}

}  // namespace

Program ColorQcScreens() {
  Program p;
  p.name = "vantry";
  p.setUp = [](Session&) {
    NEQC::Reset();
    VBDATM::Reset();
    colorqc::ResetShared();
    // Set after ResetShared, so that the reset cannot undo them.
    colorqc::G().TransferEntryCount = 12;
    colorqc::G().KeyboardTexts = {"", "NAVY 0512", "A1", "B7", "12.5"};
  };
  p.screens.push_back(Plain<NEQCA>("NEQCA"));
  p.screens.push_back(Plain<neqcb>("neqcb", [](neqcb& f) {
    f.Label1[0].SetCaption(VBDATM::Caption(1216));
    f.Label1[1].SetCaption("      17");
  }));
  // Plain does not fit here, as its scene runs after Show; the batch files have to be in place
  // before the form is made.
  p.screens.push_back({"NELIST", [](Session& s) -> forms::Form* {
                         ResultListBatch();
                         auto& f = s.Make<NELIST>();
                         f.Text1[0].SetText("QC REPORT");
                         f.Show();
                         return &f;
                       }});
  p.screens.push_back(Plain<TOTOTO>("TOTOTO"));
  p.screens.push_back(Plain<delpp>("delpp", [](delpp& f) { f.Label1[4].Click(); }));
  p.screens.push_back(Plain<keya9>("keya9"));
  p.screens.push_back(Plain<n123>("n123"));
  p.screens.push_back({"lch555", [](Session& s) -> forms::Form* {
                         AnalysisBatch();
                         auto& f = s.Make<lch555>();
                         f.Show();
                         return &f;
                       }});
  p.screens.push_back({"hueplot", [](Session& s) -> forms::Form* {
                         auto& f = s.Make<hueplot::Viewer>();
                         // Each colour carries its figures both as text and as numbers, so a
                         // change to one needs the same change to the other.
                         hueplot::Colour ref{"45.68", "-3.1", "20.0", "2", "NAVY 0512", 45.68f, -3.1f, 20.0f};
                         hueplot::Colour one{"46.1", "-2.5", "19.2", "2", "LOT-101", 46.1f, -2.5f, 19.2f};
                         f.Show(std::vector<hueplot::Colour>{ref, one});
                         return &f;
                       }});
  return p;
}

}  // namespace screens
