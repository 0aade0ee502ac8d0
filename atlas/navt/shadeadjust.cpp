/*
 * Stores shade adjustments as fixed 626-byte records, one file per model, and draws a record as a
 * card. Callers fill or read the single buffer from ShadeBuffer, and ShadeAdjustFile moves it to
 * or from disk. DrawShadeCard works on the record it is handed and does no file access, so screen
 * and printer share it.
 */
#include "atlas/navt/shadeadjust.h"

#include "platform/files/files.h"
#include "platform/text/text.h"

namespace navt {

std::string ShadeAdjustPath(int fileNo) { return "C:\\MODQZ\\DAT\\MOD_" + text::Format(fileNo, "00") + ".DAT"; }

void DrawShadeCard(print::Canvas& c, const ShadeAdjustRecord& r, double fontSize, int lineStep, print::Color fore) {
  c.SetFontSize(fontSize);
  c.SetFillColor(print::Color::Palette(0));
  c.SetForeColor(fore);
  c.SetFillStyle(print::kFillSolid);
  const std::string header = r.HeaderText();
  c.SetCurrentX(330);
  c.SetCurrentY(230);
  c.Print(text::Left(header, 61));
  c.SetCurrentX(4350);
  c.SetCurrentY(830);
  c.Print("Name : " + r.Name());
  // The header's last nine characters are three decimal fields: "255128000" gives red 255, green
  // 128, blue 0. They are left out of the printed text above.
  const int red = static_cast<int>(text::Val(text::Mid(header, 62, 3)));
  const int green = static_cast<int>(text::Val(text::Mid(header, 65, 3)));
  const int blue = static_cast<int>(text::Val(text::Mid(header, 68, 3)));
  c.SetFillColor(print::Color::Rgb(red, green, blue));
  c.Circle(700, 950, 200, print::Color::Palette(0));
  int k = 0;
  double sum = 0;
  for (int i = 1; i <= ShadeAdjustRecord::kSteps; ++i) {
    // A swatch number of 0 marks an unused step. The line position follows i, not k, so a skipped
    // step leaves a gap.
    if (r.StepSwatch(i) <= 0) continue;
    const int method = r.StepMethod(i);
    const char* tag = method == 1 ? "TWM" : (method == 2 ? "KRV" : (method == 3 ? "+++" : ""));
    const std::string line = text::Format(i, "00") + ":  " + text::Format(r.StepSeconds(i), "000.0") + "  " + tag +
                             (r.StepIncrementChanged(i) == 1 ? "-1" : "-0") + "  " + r.StepTrend(i) + "    " +
                             text::Format(r.StepSwatch(i), "00") + "-" + text::Format(r.StartSwatch(), "00") +
                             "   DE: " + text::Format(r.StepDeltaE1(i), "0.00") + "  ~  " +
                             text::Format(r.StepDeltaE2(i), "0.00") + "      " +
                             text::Format(r.StepPercent(i), "#00.0") + "  ";
    c.SetCurrentX(530);
    c.SetCurrentY(1500 + lineStep * (i - 1));
    c.Print(line);
    ++k;
    sum += r.StepPercent(i);
  }
  // Guards both divisions by k. Steps rated 80 and 60 print 70.0, and 90 seconds in total print as
  // 90 ~ 45.0 per step.
  if (k > 0) {
    c.SetFontSize(24);
    c.SetCurrentX(1400);
    c.SetCurrentY(700);
    c.Print(text::Format(sum / k, "##0.0"));
    c.SetFontSize(12);
    c.SetCurrentX(2600);
    c.SetCurrentY(830);
    const double t = text::Round(r.TotalSeconds());
    c.Print(text::Format(t, "####0") + "  ~  " + text::Format(t / k, "##0.0"));
  }
}

}  // namespace navt

namespace DATA {

navt::ShadeAdjustRecord& ShadeBuffer() {
  static navt::ShadeAdjustRecord r = [] {
    navt::ShadeAdjustRecord b;
    // Blanks suit the text fields, but two blank bytes read as the integer 8224, so an untouched
    // step would look used. The numbers are therefore zeroed afterwards.
    b.bytes.fill(' ');
    for (int i = 1; i <= navt::ShadeAdjustRecord::kSteps; ++i) {
      b.SetStepSeconds(i, 0), b.SetStepPercent(i, 0), b.SetStepDeltaE1(i, 0), b.SetStepDeltaE2(i, 0);
      b.SetStepSwatch(i, 0), b.SetStepMethod(i, 0), b.SetStepIncrementChanged(i, 0);
    }
    b.SetStartSwatch(0);
    b.SetTotalSeconds(0);
    return b;
  }();
  return r;
}

// Here op is both command and result, so callers must pass a fresh variable each time and test it
// for -9999.
void ShadeAdjustFile(int16_t& op, int16_t& recNo, int16_t fileNo) {
  constexpr int16_t kFailed = -9999;
  const std::string path = navt::ShadeAdjustPath(fileNo);
  files::RecordFile file(path, navt::ShadeAdjustRecord::kLength);
  const long long len = files::FileLen(path);
  const long count = len <= 0 ? 0 : files::WholeRecords(len, navt::ShadeAdjustRecord::kLength);
  switch (op) {
    case 0:
      recNo = static_cast<int16_t>(count);
      if (len == 0 && !files::DeleteFile(path)) op = kFailed;   // only an empty file goes
      return;
    case 1:
      // The range check runs first, so a bad number never reaches the read.
      if (recNo < 1 || recNo > count || !file.Read(recNo, ShadeBuffer().data())) op = kFailed;
      return;
    case 2:
      // Appends behind the last counted record: 1252 bytes hold 2, so the next is 3. recNo is not
      // updated.
      if (count >= navt::kMaxShadeRecords || !file.Write(count + 1, ShadeBuffer().data())) op = kFailed;
      return;
    case 3:
      // A file that does not exist counts as deleted.
      if (file.exists() && !file.Delete()) op = kFailed;
      return;
    default:
      return;
  }
}

}  // namespace DATA
