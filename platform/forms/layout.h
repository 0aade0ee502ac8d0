// Layout descriptions of forms: where a form's controls stand, as groups with titles, rows,
// columns and grids, each control sized from the texts it must hold.
//
// A form describes its screen once, usually in a function of its own (`<form>_layout.cpp`):
//
//   #include "platform/forms/layout.h"
//   void PP01::Layout() {
//     using namespace forms::lay;
//     SetLayout(Row({
//         Group("軸目標 Axis targets", Grid(4, {Cells(Command1), Cells(Text1).Chars(6), Cells(Label1)})),
//         Group("位置 Positions", Grid(14, Cells(Label4, 0, 139)).Uniform()),
//         Col({Cell(Label16).Sample("-88888"), At(Picture1, 400, 0, 11500, 10500)}),
//     }));
//   }
//
// Nodes:
//   Cell(c)              one control; its size comes from its caption/text (and Sample texts)
//   Cells(array[, a, b]) the elements of a control array (a..b, existing ones only), in order
//   Row / Col / Grid(n)  children side by side / one below the other / n to a row
//   Group(title, node)   a titled frame around a node (drawn by the view, not a control)
//   At(c, l, t, w, h)    a control at fixed twips, where the form has set positions of its own
//   At(node, l, t)       a described part (a group, a grid) with its top left corner at fixed
//                        twips, sized from its content, for room left between such controls
//   Area(title, l, t, w, h) a titled frame at fixed twips around controls the form places
//                        itself (twips of its own), drawn by the view like a Group's
//   Gap(w, h)            empty room
//   Text("caption")      a heading of the layout (not a control), e.g. the name of a grid row
// Modifiers (on any node; on a row, column or grid they apply to every cell inside):
//   .Sample("text")   a text the control must hold besides its current one (status texts
//                     shown later, the longest value of a field)
//   .Says({"words"})  a status label, whose words come and go (a line's state, a balance's
//                     note): sized from these, its longest words, never from the words it
//                     happens to hold when the form is arranged, so that no words it is given
//                     move a control. With .W() it is that wide and its words wrap over its
//                     .Lines(); words longer still are cut inside it (the view shows them
//                     whole in its tooltip).
//   .Chars(n)         at least n digits wide      .Lines(n)   n lines of text high
//   .W(twips) .H(twips) at least this size         .Uniform()  every cell of a grid one size
//   .Wrap(twips)      a word-wrapping label at most this wide (or as wide as its widest word),
//                     as many lines high as its words take at that width
//
// Arranging happens when the form loads and again after its first activation (captions from
// the catalogue arrive then). Controls the description does not name keep their own
// positions, or, when they have none, get the plain grid of Form::PlaceFreeControls below the
// described ones. A described form takes the size of its content.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace forms {

class Control;
class Form;
template <class T> class ControlArray;

namespace lay {

struct Node {
  enum class Type { Cell, Row, Column, Grid, Group, Fixed, Area, Gap, Text, Auto };
  Type type = Type::Gap;
  Control* control = nullptr;
  std::vector<Node> children;
  std::string title;
  std::vector<std::string> samples;
  std::vector<std::string> says;   // a status label's longest words (Says)
  int columns = 1;
  int chars = 0, lines = 0, minW = 0, minH = 0, wrap = 0;
  int left = 0, top = 0, width = 0, height = 0;   // Fixed, Gap
  bool uniform = false;

  Node& Sample(std::string_view s);
  Node& Samples(std::initializer_list<std::string_view> s);
  Node& Says(std::initializer_list<std::string_view> words);
  Node& Says(const std::vector<std::string>& words);
  Node& Chars(int n);
  Node& Lines(int n);
  Node& W(int twips);
  Node& H(int twips);
  Node& Wrap(int twips);
  Node& Uniform();
};

Node Cell(Control& c);
Node Row(std::vector<Node> children);
Node Col(std::vector<Node> children);
Node Grid(int columns, std::vector<Node> children);
Node Group(std::string_view title, Node inner);
Node At(Control& c, int left, int top, int width, int height);
Node At(Node inner, int left, int top);
Node Area(std::string_view title, int left, int top, int width, int height);
Node Gap(int width, int height);
// Every control of the form (outside frames), each control array a grid of its own, the single
// controls in rows, stacked and, when the stack grows too high, in two columns; built when the
// form is arranged, so that it follows the captions of that moment.
Node Auto();
// A caption of the layout itself (a row or column heading), drawn by the view.
Node Text(std::string_view caption);

// The elements of a control array (every one, or indexes a..b that exist), as a list of cells
// for Row/Col/Grid. `Cells` alone is a row of them.
template <class A>
std::vector<Node> Each(A& array, int first = -100000, int last = 100000) {
  std::vector<Node> v;
  for (int i : array.Indexes())
    if (i >= first && i <= last) v.push_back(Cell(array[i]));
  return v;
}
template <class A>
Node Cells(A& array, int first = -100000, int last = 100000) {
  return Row(Each(array, first, last));
}
// Joins lists of cells.
std::vector<Node> Join(std::initializer_list<std::vector<Node>> parts);

}  // namespace lay

// A titled frame the layout drew around a group (twips, in the form's client area).
struct GroupBox {
  std::string title;
  int left = 0, top = 0, width = 0, height = 0;
  bool frame = true;   // false: a heading (Text) without a frame
};

// Text size in twips of `text` in the control's font (the App measures it).
struct Extent {
  int width = 0, height = 0;
};

// The size a control needs to show its texts and the sample texts (at least `chars` digits
// wide, `lines` lines high), frame and margins included, in twips. With ownTexts false the
// control's own texts (its caption of the moment) are left out: only the samples count.
Extent PreferredSize(const Control& c, const std::vector<std::string>& samples, int chars, int lines,
                     bool ownTexts = true);

// The status labels of a shown form's description with their longest words (Says), for the
// layout test: it puts the words in and finds every control where it was.
struct StatusWords {
  Control* control = nullptr;
  std::vector<std::string> words;
};
std::vector<StatusWords> StatusLabelsOf(const Form& f);
// The labels of a form's description, sized by the words they held when the form was arranged
// (no longest words or samples declared), whose words have changed since: labels whose words
// come and go, which an arrangement with other words would size otherwise.
std::vector<const Control*> LabelsWhoseWordsCameLater(const Form& f);
// The same for a label whose words wrap at `wrap` twips (frame and margins included): as wide as
// its longest line, or its widest word, and as high as its lines.
Extent WrappedSize(const Control& c, const std::vector<std::string>& samples, int wrap, int lines);

// Contrast ratio of two packed RGB colours (1..21), by relative luminance. Text below
// kReadableContrast on its ground is shown in colours that read (forms::ShownColorsOf,
// colours.h).
double ContrastRatio(uint32_t rgbA, uint32_t rgbB);
inline constexpr double kReadableContrast = 4.5;

}  // namespace forms
