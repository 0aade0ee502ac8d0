// dyelab-hueplot: our stand-in for the outside colour viewer that the QC station's analysis form
// starts. It reads the export file C:\veskqz\hueplot.dat (100-byte records: L*, a*, b* in
// columns 1-8, 9-16, 17-24, the formula code in column 25, the name in 26-45; record 1 the
// reference, then the samples) and shows the colours on an a*b* chart in a window.
#pragma once
#include <string>
#include <vector>

#include "platform/forms/forms.h"

namespace hueplot {

inline constexpr const char* kExportPath = "C:\\veskqz\\hueplot.dat";
inline constexpr size_t kRecordLength = 100;

// One colour of the file: its fields as the file holds them (trimmed) and their values.
struct Colour {
  std::string L, a, b, code, name;
  float l = 0, av = 0, bv = 0;
};

// Reads the export file; false (and `why`) when it is missing or holds no record.
bool Read(std::vector<Colour>& colours, std::string& why);
// The --list line of a colour: L*, a*, b*, formula code and name, separated by tabs.
std::string ListLine(const Colour& c);

// The viewer's window: the a*b* chart of the colours about the reference, and their list.
class Viewer : public forms::Form {
 public:
  Viewer();
  forms::PictureBox Picture1{this, "Picture1"};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 11};
  forms::CommandButton Command1{this, "Command1"};
  // Shows the colours: the chart and the first lines of the list.
  void Show(const std::vector<Colour>& colours);
  // Draws the chart on a canvas of the given size (twips): axes, the reference at the centre and
  // one dot per sample, the scale the largest difference from the reference.
  static void Draw(print::Canvas& c, const std::vector<Colour>& colours, double width, double height);

 private:
  void Layout();
};

}  // namespace hueplot
