// Arranging a form from its layout description (layout.h): sizes from the texts the controls
// hold, measured by the App in the control's font; groups, rows, columns and grids placed in
// twips; the form sized to its content.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>

#include "platform/forms/colours.h"
#include "platform/forms/forms.h"

namespace forms {

namespace lay {

Node& Node::Sample(std::string_view s) {
  if (type == Type::Cell) samples.emplace_back(s);
  for (Node& c : children) c.Sample(s);
  return *this;
}
Node& Node::Samples(std::initializer_list<std::string_view> s) {
  for (auto t : s) Sample(t);
  return *this;
}
Node& Node::Says(std::initializer_list<std::string_view> words) {
  if (type == Type::Cell)
    for (auto w : words) says.emplace_back(w);
  for (Node& c : children) c.Says(words);
  return *this;
}
Node& Node::Says(const std::vector<std::string>& words) {
  if (type == Type::Cell) says.insert(says.end(), words.begin(), words.end());
  for (Node& c : children) c.Says(words);
  return *this;
}
Node& Node::Chars(int n) {
  if (type == Type::Cell) chars = std::max(chars, n);
  for (Node& c : children) c.Chars(n);
  return *this;
}
Node& Node::Lines(int n) {
  if (type == Type::Cell) lines = std::max(lines, n);
  for (Node& c : children) c.Lines(n);
  return *this;
}
Node& Node::W(int t) {
  if (type == Type::Cell) minW = std::max(minW, t);
  for (Node& c : children) c.W(t);
  return *this;
}
Node& Node::H(int t) {
  if (type == Type::Cell) minH = std::max(minH, t);
  for (Node& c : children) c.H(t);
  return *this;
}
Node& Node::Wrap(int t) {
  if (type == Type::Cell) wrap = t;
  for (Node& c : children) c.Wrap(t);
  return *this;
}
Node& Node::Uniform() {
  uniform = true;
  return *this;
}

Node Cell(Control& c) {
  Node n;
  n.type = Node::Type::Cell;
  n.control = &c;
  return n;
}
Node Row(std::vector<Node> children) {
  Node n;
  n.type = Node::Type::Row;
  n.children = std::move(children);
  return n;
}
Node Col(std::vector<Node> children) {
  Node n;
  n.type = Node::Type::Column;
  n.children = std::move(children);
  return n;
}
Node Grid(int columns, std::vector<Node> children) {
  Node n;
  n.type = Node::Type::Grid;
  n.columns = std::max(1, columns);
  n.children = std::move(children);
  return n;
}
Node Group(std::string_view title, Node inner) {
  Node n;
  n.type = Node::Type::Group;
  n.title = std::string(title);
  n.children.push_back(std::move(inner));
  return n;
}
Node At(Control& c, int left, int top, int width, int height) {
  Node n;
  n.type = Node::Type::Fixed;
  n.control = &c;
  n.left = left;
  n.top = top;
  n.width = width;
  n.height = height;
  return n;
}
Node At(Node inner, int left, int top) {
  Node n;
  n.type = Node::Type::Fixed;
  n.left = left;
  n.top = top;
  n.children.push_back(std::move(inner));
  return n;
}
Node Area(std::string_view title, int left, int top, int width, int height) {
  Node n;
  n.type = Node::Type::Area;
  n.title = std::string(title);
  n.left = left;
  n.top = top;
  n.width = width;
  n.height = height;
  return n;
}
Node Gap(int width, int height) {
  Node n;
  n.type = Node::Type::Gap;
  n.width = width;
  n.height = height;
  return n;
}
Node Auto() {
  Node n;
  n.type = Node::Type::Auto;
  return n;
}
Node Text(std::string_view caption) {
  Node n;
  n.type = Node::Type::Text;
  n.title = std::string(caption);
  return n;
}
std::vector<Node> Join(std::initializer_list<std::vector<Node>> parts) {
  std::vector<Node> v;
  for (auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

}  // namespace lay

double ContrastRatio(uint32_t a, uint32_t b) {
  auto lum = [](uint32_t v) {
    auto ch = [](double c) {
      c /= 255.0;
      return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * ch(v & 255) + 0.7152 * ch((v >> 8) & 255) + 0.0722 * ch((v >> 16) & 255);
  };
  double la = lum(a), lb = lum(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

namespace {

struct Hsl {
  double h = 0, s = 0, l = 0;
};
Hsl ToHsl(uint32_t v) {
  const double r = (v & 255) / 255.0, g = ((v >> 8) & 255) / 255.0, b = ((v >> 16) & 255) / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  Hsl o;
  o.l = (mx + mn) / 2;
  const double d = mx - mn;
  if (d <= 0) return o;
  o.s = o.l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
  if (mx == r) o.h = (g - b) / d + (g < b ? 6 : 0);
  else if (mx == g) o.h = (b - r) / d + 2;
  else o.h = (r - g) / d + 4;
  o.h /= 6;
  return o;
}
uint32_t FromHsl(const Hsl& c) {
  auto hue = [](double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
  };
  double r = c.l, g = c.l, b = c.l;
  if (c.s > 0) {
    const double q = c.l < 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s, p = 2 * c.l - q;
    r = hue(p, q, c.h + 1.0 / 3);
    g = hue(p, q, c.h);
    b = hue(p, q, c.h - 1.0 / 3);
  }
  auto ch = [](double x) { return static_cast<uint32_t>(std::lround(std::clamp(x, 0.0, 1.0) * 255)); };
  return ch(r) | (ch(g) << 8) | (ch(b) << 16);
}

// The lightness nearest to c's own, between c's and `end`, at which c reads on the ground;
// -1 when even `end` does not read. Contrast grows steadily as the lightness moves away from
// the ground's, so the boundary is found by halving.
double NearestReadableLightness(const Hsl& c, double end, uint32_t ground) {
  Hsl t = c;
  t.l = end;
  if (ContrastRatio(FromHsl(t), ground) < kReadableContrast) return -1;
  double near = c.l, far = end;
  for (int i = 0; i < 30; ++i) {
    t.l = (near + far) / 2;
    if (ContrastRatio(FromHsl(t), ground) >= kReadableContrast) far = t.l;
    else near = t.l;
  }
  return far;
}

}  // namespace

namespace {

ShownColors ComputeReadableColors(uint32_t fore, uint32_t ground) {
  if (ContrastRatio(fore, ground) >= kReadableContrast) return {fore, ground, false};
  const Hsl c = ToHsl(fore);
  // A colour with a hue of its own keeps it, as light or as dark as it must be to read, unless
  // that takes it to near black or white (where the hue is lost).
  const double chroma = c.s * (1 - std::abs(2 * c.l - 1));
  if (chroma >= 0.2) {
    const double darker = NearestReadableLightness(c, 0, ground);
    const double lighter = NearestReadableLightness(c, 1, ground);
    double best = -1;
    if (darker >= 0) best = darker;
    if (lighter >= 0 && (best < 0 || lighter - c.l < c.l - best)) best = lighter;
    if (best >= 0.15 && best <= 0.85) {
      Hsl t = c;
      t.l = best;
      uint32_t shown = FromHsl(t);
      // Rounding to whole channels may fall just short: one more step away from the ground.
      for (int i = 0; i < 10 && ContrastRatio(shown, ground) < kReadableContrast; ++i) {
        t.l += best < c.l ? -0.01 : 0.01;
        shown = FromHsl(t);
      }
      if (ContrastRatio(shown, ground) >= kReadableContrast) return {shown, ground, false};
    }
  }
  // No such colour (black, white, greys, or a hue that only reads as black or white): the text
  // keeps its colour on a band of the ground it reads on.
  const uint32_t black = 0, white = 0xFFFFFF;
  return {fore, ContrastRatio(fore, black) >= ContrastRatio(fore, white) ? black : white, true};
}

}  // namespace

// A form's controls use a few pairs of colours, asked for again at each change of a control:
// the answer for each pair is kept.
ShownColors ReadableColors(uint32_t fore, uint32_t ground) {
  thread_local std::unordered_map<uint64_t, ShownColors> known;
  const uint64_t key = (static_cast<uint64_t>(fore) << 32) | ground;
  if (auto it = known.find(key); it != known.end()) return it->second;
  if (known.size() >= 4096) known.clear();
  const ShownColors shown = ComputeReadableColors(fore, ground);
  known.emplace(key, shown);
  return shown;
}

uint32_t GroundOf(const Control& c) {
  if (c.kind() == Kind::Label && static_cast<const Label&>(c).BackStyle() == 0) return c.form().BackColor().ToRgb();
  return c.BackColor().ToRgb();
}

ShownColors ShownColorsOf(const Control& c) {
  const uint32_t ground = GroundOf(c), fore = c.ForeColor().ToRgb();
  if (!c.ForeColorSet() && !c.BackColorSet()) return {fore, ground, false};
  if (c.ForeColorSet()) return ReadableColors(fore, ground);
  // The default lettering on a ground the form set: black or white, whichever reads better.
  const uint32_t black = 0, white = 0xFFFFFF;
  if (ContrastRatio(fore, ground) >= kReadableContrast) return {fore, ground, false};
  return {ContrastRatio(ground, black) >= ContrastRatio(ground, white) ? black : white, ground, false};
}

Color Control::ShownForeColor() const {
  if (!foreSet_ && !backSet_) return fore_;
  const uint32_t v = ShownColorsOf(*this).fore;
  return RGB(static_cast<int>(v & 255), static_cast<int>((v >> 8) & 255), static_cast<int>((v >> 16) & 255));
}

Extent App::TextExtent(std::string_view, double points, bool, std::string_view text) const {
  // Without a font: a double-byte character is as wide as the font's pixel size, others 0.6.
  double px = points * 96.0 / 72.0;
  int lines = 1;
  double widest = 0, w = 0;
  for (size_t i = 0; i < text.size();) {
    unsigned char ch = static_cast<unsigned char>(text[i]);
    if (ch == '\n') {
      ++lines;
      widest = std::max(widest, w);
      w = 0;
      ++i;
      continue;
    }
    int len = ch < 0x80 ? 1 : ch < 0xE0 ? 2 : ch < 0xF0 ? 3 : 4;
    w += len >= 3 ? px : px * 0.6;
    i += static_cast<size_t>(len);
  }
  widest = std::max(widest, w);
  return {static_cast<int>(std::ceil(widest)) * kTwipsPerPixel,
          static_cast<int>(std::ceil(px * 1.4)) * lines * kTwipsPerPixel};
}

namespace {

constexpr int P = kTwipsPerPixel;
constexpr int kMargin = 8 * P;       // around the content of the form
constexpr int kCellGap = 3 * P;      // between cells of a grid
constexpr int kGap = 8 * P;          // between the parts of a row or a column
constexpr int kGroupSide = 8 * P;    // inside a group's frame

// Room a control needs around its text: frame, margins, the indicator of a check box.
struct Pad {
  int w, h, minW;
};
Pad PadOf(Kind k) {
  switch (k) {
    case Kind::Label: return {8 * P, 6 * P, 10 * P};
    case Kind::TextBox: return {14 * P, 10 * P, 30 * P};
    case Kind::CommandButton: return {20 * P, 12 * P, 36 * P};
    case Kind::CheckBox:
    case Kind::OptionButton: return {30 * P, 8 * P, 30 * P};
    case Kind::ListBox: return {30 * P, 8 * P, 60 * P};
    case Kind::ComboBox: return {40 * P, 10 * P, 60 * P};
    default: return {0, 0, 0};
  }
}

std::vector<std::string> TextsOf(const Control& c) {
  switch (c.kind()) {
    case Kind::Label: return {static_cast<const Label&>(c).Caption()};
    case Kind::TextBox: return {static_cast<const TextBox&>(c).Text()};
    case Kind::CommandButton: return {static_cast<const CommandButton&>(c).Caption()};
    case Kind::CheckBox: return {static_cast<const CheckBox&>(c).Caption()};
    case Kind::OptionButton: return {static_cast<const OptionButton&>(c).Caption()};
    case Kind::Frame: return {static_cast<const Frame&>(c).Caption()};
    case Kind::ListBox:
    case Kind::ComboBox: {
      auto& l = static_cast<const ListBox&>(c);
      std::vector<std::string> v;
      for (int i = 0; i < l.ListCount(); ++i) v.push_back(l.List(i));
      if (c.kind() == Kind::ComboBox) v.push_back(static_cast<const ComboBox&>(c).Text());
      return v;
    }
    default: return {};
  }
}

}  // namespace

// The size a control needs to show its texts (and the samples), in twips.
Extent PreferredSize(const Control& c, const std::vector<std::string>& samples, int chars, int lines, bool ownTexts) {
  if (c.kind() == Kind::PictureBox || c.kind() == Kind::Frame || c.kind() == Kind::Timer)
    return {c.Width(), c.Height()};
  App& a = app();
  Extent line = a.TextExtent(c, "Ag國");
  int w = 0, h = line.height;
  auto take = [&](const std::string& t) {
    if (t.empty()) return;
    Extent e = a.TextExtent(c, t);
    w = std::max(w, e.width);
    h = std::max(h, e.height);
  };
  if (ownTexts)
    for (const auto& t : TextsOf(c)) take(t);
  for (const auto& t : samples) take(t);
  if (chars > 0) w = std::max(w, chars * a.TextExtent(c, "8").width);
  if (c.kind() == Kind::ListBox && lines == 0) lines = 4;
  if (lines > 0) h = std::max(h, lines * line.height);
  Pad p = PadOf(c.kind());
  return {std::max(w + p.w, p.minW), h + p.h};
}

namespace {

// The lines of `text` wrapped at `width` twips as a label wraps its words: at blanks, at line
// breaks, and between the characters of a script written without blanks (every character of
// more than one byte); a word wider than the line stands on a line of its own and widens the
// text (`widest`, the widest line).
int WrappedLines(const Control& c, const std::string& text, int width, int& widest) {
  App& a = app();
  int lines = 0;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    const std::string para = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The paragraph's pieces: words of one-byte characters and single wider characters, each
    // with whether a blank stood before it.
    std::vector<std::pair<std::string, bool>> pieces;
    bool blank = false;
    for (size_t i = 0; i < para.size();) {
      const unsigned char b = static_cast<unsigned char>(para[i]);
      if (b == ' ') {
        blank = true;
        ++i;
        continue;
      }
      size_t n = 1;
      if (b >= 0xC0) {
        n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
      } else {
        while (i + n < para.size() && para[i + n] != ' ' && static_cast<unsigned char>(para[i + n]) < 0x80) ++n;
      }
      pieces.emplace_back(para.substr(i, n), blank);
      blank = false;
      i += n;
    }
    std::string line;
    int count = 1;
    for (const auto& [piece, spaced] : pieces) {
      const std::string longer = line.empty() ? piece : line + (spaced ? " " : "") + piece;
      const int w = a.TextExtent(c, longer).width;
      if (line.empty() || w <= width) {
        line = longer;
        widest = std::max(widest, w);
        continue;
      }
      ++count;
      line = piece;
      widest = std::max(widest, a.TextExtent(c, line).width);
    }
    lines += count;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace

Extent WrappedSize(const Control& c, const std::vector<std::string>& samples, int wrap, int lines) {
  App& a = app();
  const Pad p = PadOf(c.kind());
  const int lineH = a.TextExtent(c, "Ag國").height;
  const int width = std::max(1, wrap - p.w);
  int widest = 0, most = std::max(1, lines);
  std::vector<std::string> texts = TextsOf(c);
  texts.insert(texts.end(), samples.begin(), samples.end());
  for (const auto& t : texts) {
    if (t.empty()) continue;
    int n = WrappedLines(c, t, width, widest);
    // The window system may break a line a word sooner than this count: one line to spare.
    if (n > 1) ++n;
    most = std::max(most, n);
  }
  return {std::max(widest + p.w, p.minW), most * lineH + p.h};
}

namespace {

using lay::Node;

struct Arranger {
  std::vector<GroupBox>& groups;
  int titleH = 0;
  std::map<const Node*, Extent> measured;

  Extent Measure(const Node& n) {
    auto it = measured.find(&n);
    if (it != measured.end()) return it->second;
    Extent e = MeasureNow(n);
    measured[&n] = e;
    return e;
  }

  Extent MeasureNow(const Node& n) {
    switch (n.type) {
      case Node::Type::Cell: {
        if (n.control->kind() == Kind::PictureBox && (n.minW > 0 || n.minH > 0))
          return {n.minW > 0 ? n.minW : n.control->Width(), n.minH > 0 ? n.minH : n.control->Height()};
        if (!n.says.empty()) {
          // A status label: its longest words, not the words of the moment, give its size;
          // with a width of its own they wrap over its lines.
          std::vector<std::string> texts = n.samples;
          if (n.minW <= 0) texts.insert(texts.end(), n.says.begin(), n.says.end());
          Extent e = PreferredSize(*n.control, texts, n.chars, n.lines, false);
          return {n.minW > 0 ? n.minW : e.width, std::max(e.height, n.minH)};
        }
        Extent e = n.wrap > 0 && n.control->kind() == Kind::Label ? WrappedSize(*n.control, n.samples, n.wrap, n.lines)
                                                                    : PreferredSize(*n.control, n.samples, n.chars, n.lines);
        return {std::max(e.width, n.minW), std::max(e.height, n.minH)};
      }
      case Node::Type::Fixed:
      case Node::Type::Area: return {0, 0};
      case Node::Type::Auto: return {0, 0};
      case Node::Type::Gap: return {n.width, n.height};
      case Node::Type::Text: {
        Extent e = app().TextExtent("", 9, false, n.title);
        return {e.width + 6 * P, e.height + 6 * P};
      }
      case Node::Type::Group: {
        Extent e = Measure(n.children.front());
        int title = app().TextExtent("", 9, true, n.title).width + 24 * P;
        return {std::max(e.width + 2 * kGroupSide, title), e.height + titleH + kGroupSide};
      }
      case Node::Type::Row:
      case Node::Type::Column: {
        bool row = n.type == Node::Type::Row;
        int along = 0, across = 0, count = 0;
        for (const Node& c : n.children) {
          Extent e = Measure(c);
          if (c.type == Node::Type::Fixed || c.type == Node::Type::Area) continue;
          along += (row ? e.width : e.height) + (count++ ? GapOf(n) : 0);
          across = std::max(across, row ? e.height : e.width);
        }
        return row ? Extent{along, across} : Extent{across, along};
      }
      case Node::Type::Grid: {
        std::vector<int> cw, rh;
        GridSizes(n, cw, rh);
        int w = 0, h = 0;
        for (int x : cw) w += x;
        for (int y : rh) h += y;
        w += kCellGap * std::max(0, static_cast<int>(cw.size()) - 1);
        h += kCellGap * std::max(0, static_cast<int>(rh.size()) - 1);
        return {w, h};
      }
    }
    return {0, 0};
  }

  // Cells of a row or column stand apart by the cell gap; groups and other parts by more.
  static int GapOf(const Node& n) {
    for (const Node& c : n.children)
      if (c.type != Node::Type::Cell && c.type != Node::Type::Gap && c.type != Node::Type::Fixed && c.type != Node::Type::Area &&
          c.type != Node::Type::Text)
        return kGap;
    return kCellGap;
  }

  void GridSizes(const Node& n, std::vector<int>& cw, std::vector<int>& rh) {
    int cols = std::min<int>(n.columns, std::max<size_t>(1, n.children.size()));
    int rows = (static_cast<int>(n.children.size()) + cols - 1) / cols;
    cw.assign(static_cast<size_t>(cols), 0);
    rh.assign(static_cast<size_t>(rows), 0);
    for (size_t i = 0; i < n.children.size(); ++i) {
      Extent e = Measure(n.children[i]);
      size_t c = i % static_cast<size_t>(cols), r = i / static_cast<size_t>(cols);
      cw[c] = std::max(cw[c], e.width);
      rh[r] = std::max(rh[r], e.height);
    }
    if (n.uniform) {
      int w = cw.empty() ? 0 : *std::max_element(cw.begin(), cw.end());
      int h = rh.empty() ? 0 : *std::max_element(rh.begin(), rh.end());
      std::fill(cw.begin(), cw.end(), w);
      std::fill(rh.begin(), rh.end(), h);
    }
  }

  // Places n in the box (x, y, w, h); a cell fills the box it is given.
  void Place(const Node& n, int x, int y, int w, int h) {
    switch (n.type) {
      case Node::Type::Cell: n.control->Move(x, y, w, h); return;
      case Node::Type::Fixed: {
        if (n.control) {
          n.control->Move(n.left, n.top, n.width, n.height);
          return;
        }
        Extent e = Measure(n.children.front());
        Place(n.children.front(), n.left, n.top, e.width, e.height);
        return;
      }
      case Node::Type::Area: groups.push_back({n.title, n.left, n.top, n.width, n.height}); return;
      case Node::Type::Gap: return;
      case Node::Type::Auto: return;
      case Node::Type::Text: groups.push_back({n.title, x, y, w, h, false}); return;
      case Node::Type::Group: {
        groups.push_back({n.title, x, y, w, h});
        Place(n.children.front(), x + kGroupSide, y + titleH, w - 2 * kGroupSide, h - titleH - kGroupSide);
        return;
      }
      case Node::Type::Row:
      case Node::Type::Column: {
        bool row = n.type == Node::Type::Row;
        int pos = row ? x : y, gap = GapOf(n);
        for (const Node& c : n.children) {
          if (c.type == Node::Type::Fixed || c.type == Node::Type::Area) {
            Place(c, 0, 0, 0, 0);
            continue;
          }
          Extent e = Measure(c);
          if (row) {
            // Groups of a row share its height; cells keep their own.
            int ch = c.type == Node::Type::Cell ? e.height : h;
            Place(c, pos, y, e.width, ch);
            pos += e.width + gap;
          } else {
            Place(c, x, pos, w, e.height);
            pos += e.height + gap;
          }
        }
        return;
      }
      case Node::Type::Grid: {
        std::vector<int> cw, rh;
        GridSizes(n, cw, rh);
        size_t cols = cw.size();
        int cy = y;
        for (size_t r = 0; r < rh.size(); ++r) {
          int cx = x;
          for (size_t c = 0; c < cols; ++c) {
            size_t i = r * cols + c;
            if (i >= n.children.size()) break;
            Place(n.children[i], cx, cy, cw[c], rh[r]);
            cx += cw[c] + kCellGap;
          }
          cy += rh[r] + kCellGap;
        }
        return;
      }
    }
  }
};

}  // namespace

// The descriptions of the forms alive, for the layout check's SamplesOf.
// Never destroyed: forms that live until the program's end forget theirs after static objects
// are gone.
std::map<const Form*, std::shared_ptr<const lay::Node>>& Descriptions() {
  static auto* d = new std::map<const Form*, std::shared_ptr<const lay::Node>>;
  return *d;
}
void ForgetDescription(const Form* f) { Descriptions().erase(f); }

namespace {
// Calls `visit` with every cell of a form's description, in the order the description gives them.
template <class Visit>
void ForEachCell(const Form& f, Visit visit) {
  auto it = Descriptions().find(&f);
  if (it == Descriptions().end()) return;
  std::vector<const lay::Node*> todo{it->second.get()};
  while (!todo.empty()) {
    const lay::Node* n = todo.back();
    todo.pop_back();
    if (n->type == lay::Node::Type::Cell) visit(*n);
    for (auto k = n->children.rbegin(); k != n->children.rend(); ++k) todo.push_back(&*k);
  }
}
}  // namespace

std::vector<std::string> SamplesOf(const Form& f, const Control& c) {
  std::vector<std::string> out;
  ForEachCell(f, [&](const lay::Node& n) {
    if (n.control != &c) return;
    out.insert(out.end(), n.samples.begin(), n.samples.end());
    out.insert(out.end(), n.says.begin(), n.says.end());
  });
  return out;
}

std::vector<StatusWords> StatusLabelsOf(const Form& f) {
  std::vector<StatusWords> out;
  ForEachCell(f, [&](const lay::Node& n) {
    if (!n.says.empty()) out.push_back({n.control, n.says});
  });
  return out;
}

std::vector<const Control*> LabelsWhoseWordsCameLater(const Form& f) {
  std::vector<const Control*> out;
  auto it = Descriptions().find(&f);
  if (it == Descriptions().end()) return out;
  const std::map<const Control*, std::string>& then = f.CaptionsWhenArranged();
  auto changed = [&](const Control* c) {
    if (c->kind() != Kind::Label || !c->Visible()) return false;
    auto w = then.find(c);
    return w != then.end() && w->second != static_cast<const Label*>(c)->Caption();
  };
  if (it->second->type == lay::Node::Type::Auto) {
    // Every control of an automatic description is sized by its words of the moment.
    for (const Control* c : f.Controls())
      if (!c->Container() && changed(c)) out.push_back(c);
    return out;
  }
  // A control the description lists in more than one cell is judged by all of them.
  std::map<const Control*, bool> sized;   // sized from declared words (Says or samples)
  ForEachCell(f, [&](const lay::Node& n) {
    if (!n.control) return;
    const bool declared = !n.says.empty() || !n.samples.empty();
    auto [at, fresh] = sized.emplace(n.control, declared);
    if (!fresh) at->second = at->second || declared;
  });
  for (const auto& [c, declared] : sized)
    if (!declared && changed(c)) out.push_back(c);
  std::sort(out.begin(), out.end(), [](const Control* a, const Control* b) { return a->FullName() < b->FullName(); });
  return out;
}

const std::string& Form::WindowTitle() const {
  std::string_view t = caption_;
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  if ((t.empty() || t == "~") && !defaultTitle_.empty()) return defaultTitle_;
  return caption_;
}

void Form::SetDefaultTitle(std::string_view s) {
  defaultTitle_ = std::string(s);
  Notify();
}

void Form::SetLayout(lay::Node root) {
  layout_ = std::make_shared<lay::Node>(std::move(root));
  Descriptions()[this] = layout_;
  if (loaded_ && !arrangePending_) Arrange();
}

// The Auto description of a form, from its controls as they are now.
static lay::Node AutoLayout(const std::vector<Control*>& controls) {
  using namespace lay;
  constexpr int kMaxWidth = 1300 * P, kMaxHeight = 840 * P;
  std::vector<Node> parts;
  std::vector<Extent> sizes;
  // The parts, each grid at most maxWidth wide.
  auto build = [&](int maxWidth) {
    parts.clear();
    sizes.clear();
    auto flush = [&](std::vector<Control*>& run) {
      if (run.empty()) return;
      int widest = 0, tallest = 0;
      for (Control* c : run) {
        Extent e = PreferredSize(*c, {}, 0, 0);
        widest = std::max(widest, e.width);
        tallest = std::max(tallest, e.height);
      }
      int cols = std::clamp(maxWidth / (widest + kCellGap), 1, static_cast<int>(run.size()));
      if (run.front()->Index() >= 0 && run.size() > 12 && cols > 12) cols = cols >= 24 ? 24 : 12;
      std::vector<Node> cells;
      for (Control* c : run) cells.push_back(Cell(*c));
      int rows = (static_cast<int>(run.size()) + cols - 1) / cols;
      parts.push_back(Grid(cols, std::move(cells)));
      sizes.push_back({cols * (widest + kCellGap), rows * (tallest + kCellGap)});
      run.clear();
    };
    std::vector<Control*> run;
    for (Control* c : controls) {
      if (c->kind() == Kind::Timer || c->kind() == Kind::Frame || c->Container()) continue;
      bool same = !run.empty() && ((run.front()->Index() >= 0 && c->Index() >= 0 && run.front()->Name() == c->Name()) ||
                                   (run.front()->Index() < 0 && c->Index() < 0));
      if (!same) flush(run);
      run.push_back(c);
    }
    flush(run);
    int total = 0;
    for (auto& e : sizes) total += e.height + kGap;
    return total;
  };
  int total = build(kMaxWidth);
  if (total <= kMaxHeight || parts.size() < 2) return Col(std::move(parts));
  // Two columns of about equal height, each half as wide.
  total = build(kMaxWidth / 2);
  std::vector<Node> left, right;
  int h = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    (h < total / 2 ? left : right).push_back(std::move(parts[i]));
    h += sizes[i].height + kGap;
  }
  return Row({Col(std::move(left)), Col(std::move(right))});
}

void Form::Arrange() {
  arrangePending_ = false;
  int contentW = 0, contentH = 0;
  if (layout_) {
    lay::Node automatic;
    const lay::Node* root = layout_.get();
    if (root->type == lay::Node::Type::Auto) {
      automatic = AutoLayout(controls_);
      root = &automatic;
    }
    groups_.clear();
    Arranger a{groups_, 0, {}};
    a.titleH = app().TextExtent("", 9, true, "Ag國").height + 4 * P;
    Extent e = a.Measure(*root);
    a.Place(*root, kMargin, kMargin, e.width, e.height);
    contentW = e.width + kMargin;
    contentH = e.height + kMargin;
  }
  // Controls left out of the description: a plain grid below it.
  PlaceFreeControls(contentH);
  for (const Control* c : controls_) {
    if (c->container_ || c->kind_ == Kind::Timer || !c->visible_) continue;
    contentW = std::max(contentW, c->left_ + c->width_);
    contentH = std::max(contentH, c->top_ + c->height_);
  }
  for (const GroupBox& g : groups_) {
    contentW = std::max(contentW, g.left + g.width);
    contentH = std::max(contentH, g.top + g.height);
  }
  int w = contentW + kMargin + 2 * kFrameTwips, h = contentH + kMargin + 2 * kFrameTwips + kTitleTwips;
  if (layout_) SetSize(w, h);   // a described form is as large as its content
  else if (w > width_ || h > height_) SetSize(std::max(w, width_), std::max(h, height_));
  else Notify();
  // The sets of place and size made while the arrangement was pending, in their order.
  std::vector<std::function<void()>> sets;
  sets.swap(setWhilePending_);
  for (const auto& set : sets) set();
  arrangedCaptions_.clear();
  if (layout_)
    for (const Control* c : controls_)
      if (c->kind_ == Kind::Label) arrangedCaptions_[c] = static_cast<const Label*>(c)->Caption();
}

}  // namespace forms
