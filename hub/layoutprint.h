// The layout print engine of the job management print (Listp) and the colour-library print
// (list2b): a layout set of numbered text values edited in boxes and stored one value a record,
// items drawn by the values of their X, Y, colour and size, cells placed on a page grid, and the
// settings form around it (value strip, fills, copy between sets, entry rules of the boxes).
// Each print form derives from LayoutForm and says how many values it has, where they are
// stored and what one cell holds.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/forms/layout.h"
#include "platform/print/canvas.h"

namespace layoutprint {

// The number of a value's text: the leading decimal number rounded to a whole number, halves
// to even; nothing when it does not fit into 16 (or 32) bits.
std::optional<int16_t> Number16(const std::string& value);
std::optional<int32_t> Number32(const std::string& value);

// Draws items on the preview and, when printing, on the printer. Values are read through
// `value` (the text of value i). A step that fails (a number out of range, a colour outside
// the palette) is left out and the item keeps the setting of the item drawn before.
class Drawer {
 public:
  Drawer(std::function<std::string(int)> value, print::Canvas& preview, print::Canvas* printer)
      : value_(std::move(value)), preview_(preview), printer_(printer) {}

  // Item position (0, 0) falls on the cell origin.
  void Origin(int32_t cellX, int32_t cellY);
  // Draws `text` with X value xv, Y value yv (plus the line offset), colour value cv, size value sv.
  void Item(const std::string& text, int xv, int yv, int cv, int sv, double lineOffset = 0);

 private:
  std::function<std::string(int)> value_;
  print::Canvas& preview_;
  print::Canvas* printer_;
  int16_t x_ = 0, y_ = 0, size_ = 0, colour_ = 0;
};

// Cells across and down a page.
struct Grid {
  int32_t firstX = 0, firstY = 0, stepX = 0, stepY = 0;
  int16_t across = 0, down = 0;
  int32_t X = 0, Y = 0;
  int16_t inRow = 0, rowsDone = 0;
  void Start() { X = firstX; Y = firstY; inRow = 0; rowsDone = 0; }
  // After a cell: true when the page is full (the next cell starts a new page).
  bool Advance();
};

// What differs between the two print forms.
struct Shape {
  const char* formName;
  int values;                 // 180 or 205
  int sets;                   // 16 or 30
  std::vector<int> strip;     // captions of the value strip
  int captionsEnd;            // boxes 0..captionsEnd-1 keep their text
  int coloursFrom, sizesFrom; // first colour box, first size box (positions before)
  int buttons;                // Command1(0..buttons-1)
  // The layout file's procedure (mode 1 reads record into the path-setting buffer, 2 writes it).
  void (*settingsFile)(int16_t mode, int16_t& record);
};

class LayoutForm : public forms::Form {
 public:
  explicit LayoutForm(const Shape& shape);

  forms::ControlArray<forms::TextBox> Text1{this, "Text1"};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 34};
  forms::ControlArray<forms::Label> Label2{this, "Label2"};
  forms::ControlArray<forms::Label> Label3{this, "Label3"};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1"};
  forms::PictureBox Picture1{this, "Picture1"};

  // Form state.
  int16_t LayoutSet = 0;
  int16_t PrintToPrinter = 0;
  int16_t CopyArmed = 0;
  int16_t CopySourceSet = 0;
  int16_t PickedValue = 0;
  std::string PreviousText;

  // 1 loads set LayoutSet into the boxes, 2 saves the boxes into it, 3 copies the stored set
  // CopySourceSet into it.
  void getput(int16_t mode);
  // Text of value i as the box holds it.
  std::string Value(int i) const { return Text1[i].Text(); }

  // Events every print form has; the form says what they do.
  void Form_Load();
  virtual void Form_Activate() = 0;
  // 0 shows the preview area and runs the print; 1 hides the preview.
  virtual void PUTPP(int16_t mode) = 0;
  virtual void Command1_Click(int i) = 0;
  virtual void Label1_Click(int i) = 0;
  virtual void Label2_Click(int i) = 0;

  void Label3_Click(int i);
  void ArmCopy();
  void FillColours();
  void FillSizes();
  void Text1_GotFocus(int i);
  void Text1_KeyDown(int i, int& code, int shift);
  void Text1_KeyPress(int i, int& key);
  void Text1_LostFocus(int i);

  // Preview area at full size (cleared) or hidden.
  void ShowPreviewArea();
  void HidePreviewArea();

 protected:
  // Record of value i of set s in the layout file.
  virtual int16_t RecordOf(int set, int i) const = 0;
  // Text of one record of the layout file, and writing one (padded to the record).
  std::string ReadRecord(int16_t record);
  void WriteRecord(int16_t record, const std::string& text);
  // Hook after every getput (the colour-library print lets the window repaint).
  virtual void AfterGetput() {}
  // A drawer on the preview and, when PrintToPrinter is 1, the printer, with item position
  // (0, 0) on the cell origin (cellX, cellY).
  Drawer MakeDrawer(int32_t cellX, int32_t cellY);
  // The page grid held by the six values from `firstValue` on (first X, first Y, step X,
  // step Y, cells across, rows down), started.
  Grid ReadGrid(int firstValue) const;
  // A separator line of as many dashes as value i says (none when it is not above 0).
  std::string Dashes(int i) const;
  // Text-store record n of the current set.
  static std::string TextRecord(int n);
  // Form caption from text record `first`, then the labels and buttons named, in order, from
  // the records after it.
  void ShowCaptions(int first, std::span<const int> labels, std::span<const int> buttons);
  // Set i becomes the layout set; its number stands out among the sets.
  void MarkSet(int i);

  // Pieces of the settings form's layout. The box of value i, as wide as the texts it holds (a
  // caption text, or a number of the value strip's size).
  forms::lay::Node Box(int i);
  // The rows of a block of the settings: heads (label indexes; -1 leaves a column without a
  // head) over rows of a caption box and its value boxes, `columns` cells to a row (a row
  // with fewer values is padded).
  forms::lay::Node Block(std::initializer_list<int> heads, std::vector<std::vector<int>> rows, int columns);
  // A column of values with their caption labels beside them (-1: no caption).
  forms::lay::Node Captioned(std::vector<std::pair<int, int>> labelAndValue);
  // Labels of Label1 that carry no text or use on this form: left out of the window.
  void HideLabels(std::initializer_list<int> labels);
  const Shape& shape() const { return shape_; }

 private:
  Shape shape_;
};

}  // namespace layoutprint
