/*
 * Turns fixed-length colour records into Colour values and draws them on an a*b* chart as
 * differences from the first one. Read fills the vector that ListLine, Show and Draw work from,
 * and its order matters: index 0 is the reference, and a sample's index is the number printed
 * beside its dot. Show fills the labels and then has Draw paint the picture box; Draw uses only
 * its arguments, so it also works on a canvas without a window.
 */
#include "tools/hueplot/hueplot.h"

#include <algorithm>
#include <cmath>

#include "platform/files/files.h"
#include "platform/forms/layout.h"
#include "platform/text/text.h"

namespace hueplot {

bool Read(std::vector<Colour>& colours, std::string& why) {
  colours.clear();
  std::string bytes;
  if (!files::ReadAll(kExportPath, bytes)) {
    why = std::string("The export file ") + kExportPath + " cannot be read";
    return false;
  }
  // Bytes after the last full record are left out: a file of 250 bytes gives two colours.
  for (size_t off = 0; off + kRecordLength <= bytes.size(); off += kRecordLength) {
    const uint8_t* r = reinterpret_cast<const uint8_t*>(bytes.data() + off);
    Colour c;
    c.L = text::Trim(text::GetField(r, 1, 8));
    c.a = text::Trim(text::GetField(r, 9, 8));
    c.b = text::Trim(text::GetField(r, 17, 8));
    c.code = text::Trim(text::GetField(r, 25, 1));
    c.name = text::Trim(text::GetField(r, 26, 20));
    c.l = static_cast<float>(text::Val(c.L));
    c.av = static_cast<float>(text::Val(c.a));
    c.bv = static_cast<float>(text::Val(c.b));
    colours.push_back(c);
  }
  // On both failures the vector is empty, so a caller may still pass it to Show and gets the bare
  // axes.
  if (colours.empty()) {
    why = std::string("The export file ") + kExportPath + " holds no colour";
    return false;
  }
  return true;
}

std::string ListLine(const Colour& c) { return c.L + "\t" + c.a + "\t" + c.b + "\t" + c.code + "\t" + c.name; }

Viewer::Viewer() : Form("hueplot") {
  SetCaption("hueplot");
  SetDefaultTitle("色差圖 hueplot");
  Picture1.SetBackColor(15);
  Command1.SetCaption("結束 End");
  Command1.OnClick([this] { Unload(); });
  for (int i : Label1.Indexes()) Label1[i].SetCaption("");
  Layout();
}

// The captions are still empty when the constructor calls this, so the sample text gives the
// labels their width.
void Viewer::Layout() {
  using namespace forms::lay;
  std::vector<Node> list;
  for (int i : Label1.Indexes()) list.push_back(Cell(Label1[i]).Sample("-00.00  -00.00  -00.00  2  MMMMMMMMMMMM"));
  SetLayout(Row({Group("a*b*", Cell(Picture1).W(6000).H(6000)),
                 Col({Group("色 Colours", Col(list)), Cell(Command1)})}));
}

// Labels without a colour are blanked, so that text of an earlier call does not stay; colours
// beyond the last label appear on the chart only.
void Viewer::Show(const std::vector<Colour>& colours) {
  for (int i : Label1.Indexes()) {
    const size_t k = static_cast<size_t>(i);
    Label1[i].SetCaption(k < colours.size() ? ListLine(colours[k]) : "");
  }
  Form::Show();
  Draw(Picture1.canvas, colours, Picture1.Width(), Picture1.Height());
}

void Viewer::Draw(print::Canvas& c, const std::vector<Colour>& colours, double width, double height) {
  c.Cls();
  const double side = std::min(width, height);
  const double cx = width / 2, cy = height / 2, half = side / 2 * 0.9;
  const print::Color grey = print::Color::Rgb(180, 180, 180);
  c.Line(cx - half, cy, cx + half, cy, grey);
  c.Line(cx, cy - half, cx, cy + half, grey);
  c.Circle(cx, cy, half, grey);
  if (colours.empty()) return;
  const Colour& ref = colours[0];
  // Starting at 1 avoids a division by zero when all colours equal the reference, and keeps tiny
  // differences from filling the chart.
  float scale = 1;
  for (const Colour& s : colours)
    scale = std::max({scale, std::fabs(s.av - ref.av), std::fabs(s.bv - ref.bv)});
  c.SetFontSize(8);
  c.SetForeColor(print::Color::Palette(0));
  c.SetCurrentX(60);
  c.SetCurrentY(60);
  c.Print("±" + text::Format(scale, "##0.0"), false);
  c.SetFillStyle(print::kFillSolid);
  for (size_t i = 0; i < colours.size(); ++i) {
    const Colour& s = colours[i];
    // The canvas counts y downwards, so b* is subtracted. With half 2700 and scale 2, a b*
    // difference of -1 lands 1350 below the centre.
    const double x = cx + (s.av - ref.av) / scale * half, y = cy - (s.bv - ref.bv) / scale * half;
    c.SetFillColor(print::Color::Palette(i == 0 ? 15 : 9));
    c.Circle(x, y, i == 0 ? 120 : 70, print::Color::Palette(0));
    c.SetCurrentX(x + 90);
    c.SetCurrentY(y - 90);
    c.Print(i == 0 ? s.name : std::to_string(i), false);
  }
  c.SetFillStyle(print::kFillTransparent);
}

}  // namespace hueplot
