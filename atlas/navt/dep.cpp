/*
 * Shows as a table how far grid points of the hue plane lie from a chosen one, and opens a chart
 * of the hue circle in screen colours. Activating the table numbers the points and selects the
 * first; a click on a number goes through pkdede, which rebuilds the grid and refills the
 * differences. The chart is a separate window owned by the table: it draws its frame first, then
 * adds coloured discs ring by ring, pausing between them.
 */
#include "atlas/navt/dep.h"

#include "atlas/model/SOLID_0.h"
#include "common/DRAW3.h"
#include "platform/forms/layout.h"
#include "platform/text/text.h"

namespace navt {

namespace {
constexpr int kDarkGrey = 8, kLightBlue = 9;
const forms::Color kLight = forms::RGB(224, 224, 224);

// The hexagonal grid: position 0 the centre, then ring a (6 a points at chroma 1.2 a) after
// ring, up to position 1000.
struct Grid {
  std::array<float, 1001> hue{}, chroma{};
};
Grid BuildGrid() {
  Grid g;
  int pos = 1;
  for (int a = 1; a <= 24 && pos <= 1000; ++a) {
    std::array<float, 101> d{}, h{};
    SOLID_0::HexagonRing(1.2f * a, static_cast<int16_t>(6 * a), d, h);
    // The ring arrays end at index 100, so ring 17, with 102 points, loses its last two. Rings 1
    // to 16 fill positions 1 to 816, ring 17 adds 100, and position 1000 is reached within ring
    // 18.
    for (int k = 1; k <= 6 * a && k <= 100 && pos <= 1000; ++k, ++pos) {
      g.hue[pos] = h[k];
      g.chroma[pos] = d[k];
    }
  }
  return g;
}
}  // namespace

dep::dep() : Form("dep") {
  SetSize(11775 + 2 * kFrameTwips, 9750 + 2 * kFrameTwips + kTitleTwips);
  SetCaption("色差表 Colour differences");
  SetBackColor(forms::RGB(0xC0, 0xC0, 0xC0));
  for (auto* c : Controls()) c->SetFontBold(true);
  // Five columns of twelve rows make a band of 60. Entry 75 falls in band 1, column 1, row 3, so x
  // = 480 + 2160 = 2640 and y = 360 + 1080 + 4440 = 5880.
  for (int e = 0; e <= 116; ++e) {
    const int b = e / 60, c = (e % 60) / 12, r = e % 12;
    const int x = 480 + 2160 * c, y = 360 + 360 * r + 4440 * b;
    Label2[e].Move(x, y, 840, 360);
    Label2[e].SetBackColor(kDarkGrey);
    Label2[e].SetForeColor(kLight);
    Label3[e].Move(x + 840, y, 1215, 360);
    Label3[e].SetBackColor(forms::RGB(0, 0, 0));
    Label3[e].SetForeColor(kLight);
    Label3[e].SetAlignment(forms::vbRightJustify);
  }
  // The chart opens from this label; its caption says so.
  Label1.Move(0, 9240, 1215, 495);
  Label1.SetCaption("色相圖 Chart");
  Command1.Move(9120, 8160, 2055, 975);
  Command1.SetCaption("end");
  // A titled frame around the two bands of points and their differences; the window keeps its
  // own size.
  SetLayout(forms::lay::Col({forms::lay::Gap(11775 - 240, 9750 - 240),
                             forms::lay::Area("各點色差 Differences to the chosen point", 360, 120, 10455, 9080)}));
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Label1.OnClick([this] { Label1_Click(); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Command1.OnClick([this] { Command1_Click(); });
}

void dep::Form_Load() { CenterOnScreen(-300); }

void dep::Form_Activate() {
  for (int i = 0; i <= 116; ++i) Label2[i].SetCaption(text::Format(i + 1, "###0"));
  Label2_Click(0);
}

void dep::Label2_Click(int index) {
  for (int i = 0; i <= 116; ++i) Label2[i].SetBackColor(kDarkGrey);
  Label2[index].SetBackColor(kLightBlue);
  // pkdede counts points from 1, like the captions, while labels and grid positions count from 0.
  pkdede(static_cast<int16_t>(index + 1));
}

void dep::pkdede(int16_t s) {
  const Grid g = BuildGrid();
  const int from = s - 1;
  for (int k = 0; k <= 116; ++k) {
    // Both depths are 36, so the two points differ in hue and chroma alone.
    float a1 = g.hue[from], r1 = g.chroma[from], v1 = 36, a2 = g.hue[k], r2 = g.chroma[k], v2 = 36;
    float chord, diff, dist;
    DRAW3::PolarDistance(a1, r1, v1, a2, r2, v2, chord, diff, dist);
    Label3[k].SetCaption(text::Format(dist, "0.00"));
  }
}

void dep::Label1_Click() {
  // A chart that is still open is shown again; a closed one is replaced by a new window.
  if (!chart_ || !chart_->Loaded()) chart_ = std::make_unique<pxy666>();
  chart_->Show();
}

void dep::Command1_Click() { Unload(); }

pxy666::pxy666() : Form("pxy666") {
  SetSize(13065 + 2 * kFrameTwips, 10995 + 2 * kFrameTwips + kTitleTwips);
  SetCaption("色相圖 Hue circle");
  SetBackColor(forms::RGB(0xC0, 0xC0, 0xC0));
  Picture1.Move(760, 240, 10500, 10500);
  Picture1.SetBackColor(forms::RGB(0, 0, 0));
  Command1[1].Move(11400, 7920, 1215, 495);
  Command1[1].SetCaption("end");
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
}

void pxy666::Form_Load() { CenterOnScreen(-300); }

void pxy666::Form_Activate() {
  // PPCCA has to run first: it clears the picture and sets the radius that ChartPoint reads when
  // e666 places its discs.
  PPCCA();
  e666();
}

void pxy666::Command1_Click(int) { Unload(); }

void pxy666::ChartPoint(float hue, float chroma, float& x, float& y) const {
  float ref = ChartGeometry[1];
  DRAW3::ConvertPolarXY(2, hue, chroma, ref, 5200, 5200, x, y);
}

void pxy666::PPCCA() {
  auto& c = Picture1.canvas;
  Picture1.Cls();
  c.SetFontSize(9);
  c.SetFillColor(print::Color::Rgb(0, 0, 0));
  c.SetForeColor(print::Color::Rgb(0, 0, 0));
  // The transparent fill leaves the two grey circles as outlines; the markers further down need it
  // solid.
  c.SetFillStyle(print::kFillTransparent);
  ChartGeometry[0] = 5200;
  ChartGeometry[1] = 0.9f * 5200;
  Picture1.Move(760, 240, 10500, 10500);
  const auto grey = print::Color::Rgb(180, 180, 180);
  c.Circle(5200, 5200, 20, grey);
  c.Circle(5200, 5200, 0.98 * ChartGeometry[1], grey);
  c.SetFillStyle(print::kFillSolid);
  struct Marker {
    float hue;
    int r, g, b;
    const char* text;
  };
  // The text is the hue divided by 30, so 60 reads 2 and 300 reads 10.
  const Marker markers[] = {{0, 250, 250, 0, "0"},   {60, 250, 130, 80, "2"}, {120, 250, 0, 120, "4"},
                            {180, 120, 0, 250, "6"}, {240, 0, 50, 250, "8"},  {300, 0, 200, 0, "10"}};
  for (const auto& m : markers) {
    float x = 0, y = 0;
    // Chroma 105 sets the markers further out than the discs, which stop at chroma 100.
    ChartPoint(m.hue, 105, x, y);
    const auto colour = print::Color::Rgb(m.r, m.g, m.b);
    c.SetFillColor(colour);
    c.Circle(x, y, 200, colour);
    const bool wide = std::string_view(m.text) == "10";
    c.SetCurrentX(x - (wide ? 90 : 30));
    c.SetCurrentY(y - (wide ? 40 : 50));
    c.Print(m.text);
  }
  forms::DoEvents();
}

void pxy666::e666() {
  auto& c = Picture1.canvas;
  DrawnPoints = 0;
  c.SetFillStyle(print::kFillSolid);
  auto disc = [&](float depth, float chroma, float hue, float x, float y) {
    int16_t r = 0, g = 0, b = 0;
    SOLID_0::ScreenColour(depth, chroma, hue, r, g, b);
    const auto colour = print::Color::Rgb(r, g, b);
    c.SetFillColor(colour);
    c.Circle(x, y, 120, colour);
    ++DrawnPoints;
  };
  disc(36, 0, 0, 5200, 5200);
  for (int i = 1; i <= 50; ++i) {
    std::array<float, 101> d{}, h{};
    // Rings are spaced 7 apart here, against 1.2 in the table's grid, so far fewer points cover
    // the circle.
    SOLID_0::HexagonRing(7.0f * i, static_cast<int16_t>(6 * i), d, h);
    for (int k = 1; k <= 6 * i && k <= 100; ++k) {
      // The first point past chroma 100 ends the whole drawing, not just its ring.
      if (d[k] > 100) return;
      float x = 0, y = 0;
      ChartPoint(h[k], d[k], x, y);
      disc(36, d[k], h[k], x, y);
      // A short pause between points; the window stays usable and may be closed meanwhile.
      forms::WaitUntil([this] { return !Loaded(); }, PauseMs);
      // The wait also returns once the window has been closed, and drawing must stop then;
      // DrawnPoints keeps the count reached so far.
      if (!Loaded()) return;
    }
  }
}

}  // namespace navt
