// Drawing state and operation recording of a Canvas.
#include "platform/print/canvas.h"

#include <cstdio>

#include "platform/text/text.h"

namespace print {

namespace {

// Keeps the drawing state of a page and records each accepted state change or drawing call as an
// operation built from that state. Setters change the state first and record after, so an
// operation carries the new value; drawing calls record first and then move the pen. Scale
// settings map user coordinates onto a device measured in twips. Page breaks stay in the recorded
// list, which lets Cls drop the current page alone and Pages split the list into pages of drawing
// operations.
const uint32_t kPalette[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// Twips per unit of a scale mode; 0 for the user scale.
double TwipsPerUnit(int mode) {
  switch (mode) {
    case kTwips: return 1;
    case kPoints: return 20;
    case kPixels: return 15;
    case kInches: return 1440;
    case kMillimetres: return 1440 / 25.4;
    case kCentimetres: return 1440 / 2.54;
    default: return 0;
  }
}

bool IsDrawing(OpKind k) {
  return k == OpKind::Print || k == OpKind::Line || k == OpKind::Box || k == OpKind::FilledBox ||
         k == OpKind::Circle;
}

}  // namespace

// The palette table is given as (r, g, b); packed values are r + 256*g + 65536*b, so the
// table above holds 0xBBGGRR.
uint32_t PaletteRgb(int n) {
  // A number outside the table gives black instead of reading past its end.
  if (n < 0 || n > 15) return 0;
  return kPalette[n];
}

uint32_t Color::ToRgb() const {
  if (kind == Kind::Palette) return PaletteRgb(static_cast<int>(value));
  return value & 0xFFFFFF;
}

// With scaleLeft 10, scaleWidth 100 and deviceWidth 12000, x = 35 gives (35 - 10) * 12000 / 100 =
// 3000 twips. A zero scale width gives 0 rather than a division by zero.
double State::ToTwipsX(double x) const {
  return scaleWidth == 0 ? 0 : (x - scaleLeft) * deviceWidth / scaleWidth;
}
double State::ToTwipsY(double y) const {
  return scaleHeight == 0 ? 0 : (y - scaleTop) * deviceHeight / scaleHeight;
}
// Lengths leave the origin out: only the ratio of device to scale counts, and a negative scale
// width turns the sign.
double State::LengthToTwipsX(double l) const {
  return scaleWidth == 0 ? 0 : l * deviceWidth / scaleWidth;
}
double State::LengthToTwipsY(double l) const {
  return scaleHeight == 0 ? 0 : l * deviceHeight / scaleHeight;
}

// Fill in the returned operation before recording another one, since a growing list can move its
// elements.
Op& Canvas::Record(OpKind kind) {
  return ops.emplace_back(kind, st_);
}

void Canvas::SetDeviceSize(double w, double h) {
  st_.deviceWidth = w;
  st_.deviceHeight = h;
  double u = TwipsPerUnit(st_.scaleMode);
  // A fixed unit keeps its size, so the scale extent follows the device: 12000 twips in points
  // give 600. On a user scale the extent stays and the same coordinates stretch over the new size.
  if (u > 0) {
    st_.scaleWidth = w / u;
    st_.scaleHeight = h / u;
  }
  Op& op = Record(OpKind::DeviceSize);
  op.x1 = w;
  op.y1 = h;
}

void Canvas::SetScaleMode(int mode) {
  double u = TwipsPerUnit(mode);
  // TwipsPerUnit gives 0 for the user scale as well, so kUser has to be let through by name. It
  // keeps the present origin and extent.
  if (mode != kUser && u == 0) return;  // unknown mode: left as it is
  st_.scaleMode = mode;
  if (u > 0) {
    st_.scaleLeft = st_.scaleTop = 0;
    st_.scaleWidth = st_.deviceWidth / u;
    st_.scaleHeight = st_.deviceHeight / u;
  }
  Record(OpKind::ScaleMode).value = mode;
}

void Canvas::SetScaleLeft(double v) {
  st_.scaleLeft = v;
  Record(OpKind::ScaleLeft).value = v;
}
void Canvas::SetScaleTop(double v) {
  st_.scaleTop = v;
  Record(OpKind::ScaleTop).value = v;
}
void Canvas::SetScaleWidth(double v) {
  // Leaving the fixed unit keeps a later SetDeviceSize from overwriting the width set here.
  st_.scaleMode = kUser;
  st_.scaleWidth = v;
  Record(OpKind::ScaleWidth).value = v;
}
void Canvas::SetScaleHeight(double v) {
  st_.scaleMode = kUser;
  st_.scaleHeight = v;
  Record(OpKind::ScaleHeight).value = v;
}

// The corners may run backwards: from y1 = 100 to y2 = 0 the height is -100, so y = 100 maps to
// the device's top and y = 0 to its bottom.
void Canvas::Scale(double x1, double y1, double x2, double y2) {
  st_.scaleMode = kUser;
  st_.scaleLeft = x1;
  st_.scaleTop = y1;
  st_.scaleWidth = x2 - x1;
  st_.scaleHeight = y2 - y1;
  Op& op = Record(OpKind::Scale);
  op.x1 = x1;
  op.y1 = y1;
  op.x2 = x2;
  op.y2 = y2;
}

void Canvas::Scale() {
  st_.scaleMode = kTwips;
  st_.scaleLeft = st_.scaleTop = 0;
  st_.scaleWidth = st_.deviceWidth;
  st_.scaleHeight = st_.deviceHeight;
  Op& op = Record(OpKind::Scale);
  op.x2 = st_.scaleWidth;
  op.y2 = st_.scaleHeight;
}

void Canvas::SetCurrentX(double v) {
  st_.currentX = v;
  Record(OpKind::CurrentX).value = v;
}
void Canvas::SetCurrentY(double v) {
  st_.currentY = v;
  Record(OpKind::CurrentY).value = v;
}
void Canvas::SetFontName(std::string_view name) {
  st_.fontName = std::string(name);
  Record(OpKind::FontName).text = st_.fontName;
}
void Canvas::SetFontSize(double points) {
  if (points <= 0) return;  // the platform refuses a size of 0 or below
  st_.fontSize = points;
  Record(OpKind::FontSize).value = points;
}
void Canvas::SetFontBold(bool bold) {
  st_.fontBold = bold;
  Record(OpKind::FontBold).value = bold ? 1 : 0;
}
void Canvas::SetForeColor(Color c) {
  st_.foreColor = c;
  Record(OpKind::ForeColor).color = c;
}
void Canvas::SetFillColor(Color c) {
  st_.fillColor = c;
  Record(OpKind::FillColor).color = c;
}
void Canvas::SetFillStyle(int style) {
  // Any style but solid counts as transparent, and the recorded value is the one kept, not the one
  // asked for.
  st_.fillStyle = style == kFillSolid ? kFillSolid : kFillTransparent;
  Record(OpKind::FillStyle).value = st_.fillStyle;
}
void Canvas::SetDrawWidth(int pixels) {
  st_.drawWidth = pixels < 1 ? 1 : pixels;
  Record(OpKind::DrawWidth).value = st_.drawWidth;
}
void Canvas::SetDrawStyle(int style) {
  st_.drawStyle = (style >= kDrawSolid && style <= kDrawDashDotDot) ? style : kDrawSolid;
  Record(OpKind::DrawStyle).value = st_.drawStyle;
}

double Canvas::TextWidth(std::string_view t) const {
  // Each unit of LenB counts as half the font size, which is 10 twips per point. A count of 6 at
  // 10 points is 600 twips, or 5 units when a scale width of 100 covers 12000 twips.
  double twips = static_cast<double>(text::LenB(t)) * st_.fontSize * 10;
  return st_.deviceWidth == 0 ? 0 : twips * st_.scaleWidth / st_.deviceWidth;
}

// The text is ignored: the height is one line of 1.2 times the font size, 240 twips at 10 points.
double Canvas::TextHeight(std::string_view) const {
  double twips = st_.fontSize * 20 * 1.2;
  return st_.deviceHeight == 0 ? 0 : twips * st_.scaleHeight / st_.deviceHeight;
}

void Canvas::Print(std::string_view t, bool newline) {
  // Recorded before the pen moves, so the operation holds the place where the text starts.
  Op& op = Record(OpKind::Print);
  op.x1 = st_.currentX;
  op.y1 = st_.currentY;
  op.text = std::string(t);
  op.color = st_.foreColor;
  if (newline) {
    // A new line begins at the left edge of the scale, not where this text began. On a scale with
    // negative height TextHeight is negative too, so the pen still moves down the page.
    st_.currentX = st_.scaleLeft;
    st_.currentY += TextHeight(t);
  } else {
    st_.currentX += TextWidth(t);
  }
}

void Canvas::Line(double x1, double y1, double x2, double y2, std::optional<Color> color,
                  LineKind kind) {
  // The conditional yields a plain Color, which selects the overload below; passing the optional
  // on would call this one again.
  Line(x1, y1, x2, y2, color ? *color : st_.foreColor, kind);
}

void Canvas::Line(double x1, double y1, double x2, double y2, Color color, LineKind kind) {
  OpKind k = kind == LineKind::Box ? OpKind::Box
             : kind == LineKind::FilledBox ? OpKind::FilledBox
                                           : OpKind::Line;
  // Made whole in place: a plot records thousands of lines.
  ops.emplace_back(k, st_, x1, y1, x2, y2, color);
  // The pen ends on the second point, for boxes too, and LineTo starts from there.
  st_.currentX = x2;
  st_.currentY = y2;
}

void Canvas::LineTo(double x2, double y2, std::optional<Color> color, LineKind kind) {
  Line(st_.currentX, st_.currentY, x2, y2, color, kind);
}

void Canvas::Circle(double x, double y, double radius, std::optional<Color> color) {
  Circle(x, y, radius, color ? *color : st_.foreColor);
}

void Canvas::Circle(double x, double y, double radius, Color color) {
  // The radius takes the place a line uses for x2; the y2 place is unused and set to 0.
  ops.emplace_back(OpKind::Circle, st_, x, y, radius, 0.0, color);
  st_.currentX = x;
  st_.currentY = y;
}

void Canvas::Cls() {
  // Drop what was drawn on the current page; a picture box has one page, so this drops
  // everything and the recording stays bounded however often it is redrawn.
  // The current page begins after the last page break recorded (kept by NewPage); the
  // operations are searched only when they were changed since by other hands.
  size_t keep = pageStart_;
  // A remembered start holds only if it is 0 or directly follows a page break still in the list.
  if (keep > ops.size() || (keep > 0 && ops[keep - 1].kind != OpKind::NewPage)) {
    keep = 0;
    for (size_t i = ops.size(); i > 0; --i) {
      if (ops[i - 1].kind == OpKind::NewPage) {
        // The break itself is kept: found at index 4, it gives keep = 5.
        keep = i;
        break;
      }
    }
  }
  // State changes recorded on this page go as well, but their effect stays in st_, apart from the
  // pen position reset below.
  ops.erase(ops.begin() + static_cast<long>(keep), ops.end());
  pageStart_ = keep;
  st_.currentX = st_.currentY = 0;
  Record(OpKind::Cls);
}

void Canvas::NewPage() {
  Record(OpKind::NewPage);
  // Taken after the break is recorded, so it points just past it, as the check in Cls expects.
  pageStart_ = ops.size();
  st_.currentX = st_.currentY = 0;
}

void Canvas::EndDoc() {
  // Every page goes, and the end mark recorded below is then the only operation in the list.
  ops.clear();
  pageStart_ = 0;
  st_.currentX = st_.currentY = 0;
  Record(OpKind::EndDoc);
}

void Canvas::KillDoc() {
  ops.clear();
  pageStart_ = 0;
  st_.currentX = st_.currentY = 0;
  Record(OpKind::KillDoc);
}

void Canvas::Reset() {
  State fresh;
  // Only the device size outlives the reset, and the scale extent is set to cover it. Nothing is
  // recorded, so the list ends up empty.
  fresh.deviceWidth = st_.deviceWidth;
  fresh.deviceHeight = st_.deviceHeight;
  fresh.scaleWidth = st_.deviceWidth;
  fresh.scaleHeight = st_.deviceHeight;
  st_ = fresh;
  ops.clear();
  pageStart_ = 0;
}

// The pointers refer into the caller's list and hold only while it is unchanged. Print, NewPage,
// Line, Cls, Print, NewPage gives two pages of one Print each; an empty page between drawn ones is
// kept, and a list without drawing gives no pages.
std::vector<std::vector<const Op*>> Pages(const std::vector<Op>& ops) {
  std::vector<std::vector<const Op*>> pages(1);
  for (const Op& op : ops) {
    if (op.kind == OpKind::NewPage) {
      pages.emplace_back();
    } else if (op.kind == OpKind::Cls) {
      pages.back().clear();
    } else if (IsDrawing(op.kind)) {
      pages.back().push_back(&op);
    }
  }
  // A new page right before the end of the document leaves no empty page.
  while (!pages.empty() && pages.back().empty()) pages.pop_back();
  return pages;
}

namespace {
std::function<void(const std::string&)>& FailureHandler() {
  // Built at the first call, so a handler can be set even while other static objects are still
  // being initialised.
  static std::function<void(const std::string&)> handler;
  return handler;
}
}  // namespace

void SetPrinterFailureHandler(std::function<void(const std::string& message)> handler) {
  FailureHandler() = std::move(handler);
}

void ReportPrinterFailure(const std::string& message) {
  // An empty handler, whether never set or set back to empty, sends the message to the error
  // output.
  if (FailureHandler())
    FailureHandler()(message);
  else
    std::fprintf(stderr, "%s\n", message.c_str());
}

}  // namespace print
