// Drawing model shared by the printer and picture boxes.
//
// A Canvas keeps the drawing state of a surface (scale, current position, font, colours, line
// width, fill) and records every operation in `ops`, in order. Tests read the recorded
// operations; a picture box replays them on screen and the printer turns a finished document
// into a PDF (see print.h). Coordinates are in the canvas's scale units: twips (1/1440 inch),
// x to the right, y downwards, unless the scale mode or a user scale says otherwise.
// Canvas itself needs no Qt.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace print {

// A colour: a number 0-15 of the 16-colour palette, or an RGB value.
struct Color {
  enum class Kind : uint8_t { Palette, Rgb };
  Kind kind = Kind::Palette;
  uint32_t value = 0;  // palette number, or r + 256*g + 65536*b

  static Color Palette(int n) { return Color{Kind::Palette, static_cast<uint32_t>(n)}; }
  static Color Rgb(int r, int g, int b) {
    return Color{Kind::Rgb, static_cast<uint32_t>((r & 255) | ((g & 255) << 8) | ((b & 255) << 16))};
  }
  // Packed r + 256*g + 65536*b; a palette number is looked up (numbers outside 0-15 give black).
  uint32_t ToRgb() const;
  int R() const { return static_cast<int>(ToRgb() & 255); }
  int G() const { return static_cast<int>((ToRgb() >> 8) & 255); }
  int B() const { return static_cast<int>((ToRgb() >> 16) & 255); }
  bool operator==(const Color&) const = default;
};

// Packed RGB of palette number n (0-15); black outside the range.
uint32_t PaletteRgb(int n);

// Scale modes: 0 user scale, 1 twips, 2 points, 3 pixels (15 twips), 5 inches, 6 mm, 7 cm.
enum ScaleModes : int { kUser = 0, kTwips = 1, kPoints = 2, kPixels = 3, kInches = 5, kMillimetres = 6,
                        kCentimetres = 7 };
// Fill styles: 0 solid, 1 transparent (the default).
enum FillStyles : int { kFillSolid = 0, kFillTransparent = 1 };
// Line (draw) styles: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot.
enum DrawStyles : int { kDrawSolid = 0, kDrawDash = 1, kDrawDot = 2, kDrawDashDot = 3, kDrawDashDotDot = 4 };

// The drawing state in force. Sizes of the surface are in twips.
struct State {
  double deviceWidth = 11906;   // surface size, twips
  double deviceHeight = 16838;
  int scaleMode = kTwips;
  double scaleLeft = 0, scaleTop = 0;
  double scaleWidth = 11906, scaleHeight = 16838;  // in scale units
  double currentX = 0, currentY = 0;
  std::string fontName;         // empty: the surface's default face (a CJK face)
  double fontSize = 9;          // points
  bool fontBold = false;
  Color foreColor = Color::Palette(0);
  Color fillColor = Color::Palette(0);
  int fillStyle = kFillTransparent;
  int drawWidth = 1;            // pixels
  int drawStyle = kDrawSolid;

  // Scale units -> twips on the surface (from its top-left corner).
  double ToTwipsX(double x) const;
  double ToTwipsY(double y) const;
  // Lengths (no origin), e.g. a circle radius (measured along x as the platform does).
  double LengthToTwipsX(double l) const;
  double LengthToTwipsY(double l) const;
};

enum class OpKind {
  // settings (value / text / color hold the new setting; `state` is the state after it)
  ScaleMode, ScaleLeft, ScaleTop, ScaleWidth, ScaleHeight, Scale, CurrentX, CurrentY,
  FontName, FontSize, FontBold, ForeColor, FillColor, FillStyle, DrawWidth, DrawStyle, DeviceSize,
  // drawing (`state` is the state the drawing uses: position before the operation)
  Print,      // text at (x1, y1) = current position; text
  Line,       // (x1, y1)-(x2, y2) in color
  Box,        // outline (x1, y1)-(x2, y2) in color; filled with fillColor when fillStyle is solid
  FilledBox,  // (x1, y1)-(x2, y2) filled with color
  Circle,     // centre (x1, y1), radius x2, outline color; filled with fillColor when solid
  Cls,        // surface cleared (earlier operations of the page were dropped)
  NewPage,
  EndDoc,
  KillDoc,
};

struct Op {
  // Made with its members' defaults (no zeroing of the whole operation first), or of a kind
  // with the state in force, as the canvas records each operation.
  Op() noexcept {}
  Op(OpKind k, const State& s) : kind(k), state(s) {}
  // A drawing between two points in a colour (a line, box or circle), as recorded.
  Op(OpKind k, const State& s, double ax, double ay, double bx, double by, Color c)
      : kind(k), x1(ax), y1(ay), x2(bx), y2(by), color(c), state(s) {}
  OpKind kind = OpKind::Cls;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double value = 0;   // numeric setting
  std::string text;   // Print text, FontName
  Color color;        // colour of a line/box/circle, or the ForeColor/FillColor set
  State state;
};

// Line kinds of the Line method: plain line, box outline (B), filled box (BF).
enum class LineKind { Line, Box, FilledBox };

class Canvas {
 public:
  Canvas() = default;
  virtual ~Canvas() = default;

  // Every operation since the canvas was made, the last Cls or the last EndDoc/KillDoc.
  std::vector<Op> ops;

  const State& state() const { return st_; }

  // Size of the surface in twips (a picture box's size; the printable area of a page).
  // Keeps a user scale as it is; in a unit scale mode the scale width/height follow.
  void SetDeviceSize(double widthTwips, double heightTwips);

  // --- scale -----------------------------------------------------------------
  void SetScaleMode(int mode);          // 1..7 resets the origin to 0 and sets the units
  void SetScaleLeft(double v);          // origin moves; mode unchanged
  void SetScaleTop(double v);
  void SetScaleWidth(double v);         // user scale (mode 0)
  void SetScaleHeight(double v);
  void Scale(double x1, double y1, double x2, double y2);  // user scale: (x1,y1) top-left
  void Scale();                         // back to twips with origin 0, 0
  int ScaleMode() const { return st_.scaleMode; }
  double ScaleLeft() const { return st_.scaleLeft; }
  double ScaleTop() const { return st_.scaleTop; }
  double ScaleWidth() const { return st_.scaleWidth; }
  double ScaleHeight() const { return st_.scaleHeight; }

  // --- current position, font, colours, lines --------------------------------
  void SetCurrentX(double v);
  void SetCurrentY(double v);
  double CurrentX() const { return st_.currentX; }
  double CurrentY() const { return st_.currentY; }
  void SetFontName(std::string_view name);
  void SetFontSize(double points);
  void SetFontBold(bool bold);
  const std::string& FontName() const { return st_.fontName; }
  double FontSize() const { return st_.fontSize; }
  bool FontBold() const { return st_.fontBold; }
  void SetForeColor(Color c);
  void SetFillColor(Color c);
  void SetFillStyle(int style);
  void SetDrawWidth(int pixels);
  void SetDrawStyle(int style);
  Color ForeColor() const { return st_.foreColor; }
  Color FillColor() const { return st_.fillColor; }
  int FillStyle() const { return st_.fillStyle; }
  int DrawWidth() const { return st_.drawWidth; }
  int DrawStyle() const { return st_.drawStyle; }

  // --- drawing -----------------------------------------------------------------
  // Print text at the current position. With newline (Print "x") the position then moves to
  // the start of the next line: CurrentX = ScaleLeft, CurrentY += TextHeight. Without it
  // (Print "x";) CurrentX moves past the text and CurrentY stays.
  void Print(std::string_view text, bool newline = true);
  // Line (x1,y1)-(x2,y2)[, color][, B|BF]; the current position moves to (x2, y2).
  void Line(double x1, double y1, double x2, double y2, std::optional<Color> color = std::nullopt,
            LineKind kind = LineKind::Line);
  // The same with a colour given: a loop that draws many lines passes it in a register.
  void Line(double x1, double y1, double x2, double y2, Color color, LineKind kind = LineKind::Line);
  // Line -(x2,y2): from the current position.
  void LineTo(double x2, double y2, std::optional<Color> color = std::nullopt,
              LineKind kind = LineKind::Line);
  // Circle (x, y), radius[, color]; the current position moves to (x, y).
  void Circle(double x, double y, double radius, std::optional<Color> color = std::nullopt);
  void Circle(double x, double y, double radius, Color color);
  // Clears the surface: drops the operations of the current page, position back to 0, 0.
  void Cls();

  // Text extent in scale units (an estimate from the font size: a CP950 double-byte character is
  // one em wide, a single-byte one half an em; the line height is 1.2 em).
  double TextWidth(std::string_view text) const;
  double TextHeight(std::string_view text = "") const;

  // --- document (printer) ------------------------------------------------------
  virtual void NewPage();
  // Ends the document. The base class records it and clears the operations; the printer first
  // writes the finished document out.
  virtual void EndDoc();
  // Cancels the document: its operations are dropped.
  virtual void KillDoc();

  const std::string& DeviceName() const { return deviceName_; }
  void SetDeviceName(std::string_view name) { deviceName_ = std::string(name); }

  // Resets the state and drops every operation (keeps the device size and name).
  void Reset();

 protected:
  // Where the current page's operations begin in `ops`: just after the last page break.
  size_t pageStart_ = 0;
  Op& Record(OpKind kind);
  State st_;
  std::string deviceName_;
};

// Splits a finished document into pages: the drawing operations of each page, a trailing empty
// page left out. Setting operations are not needed to draw: each drawing op carries its state.
std::vector<std::vector<const Op*>> Pages(const std::vector<Op>& ops);

// A finished document that could not reach the configured printer is reported here, with a
// message for the operator that names the printer (its PDF under <root>/print/ is kept). The
// forms layer shows it in a message box; with no handler it goes to standard error.
void SetPrinterFailureHandler(std::function<void(const std::string& message)> handler);
void ReportPrinterFailure(const std::string& message);

}  // namespace print
