/*
 * Keeps a print layout as numbered texts in boxes and turns them into positions, colours and sizes
 * when something is drawn. getput moves a set between the boxes and the layout file, one record at
 * a time through the shared buffer adppdat::G().CurrentPathSetting. Drawing reads the boxes and
 * not the file, so edits that are not saved yet already take effect. ReadGrid supplies the cell
 * places, MakeDrawer sets a cell's origin, Item draws in it and Grid::Advance steps to the next
 * cell.
 */
#include "hub/layoutprint.h"

#include <cmath>
#include <limits>

#include "common/vbdat.h"
#include "hub/adppdat.h"
#include "platform/print/print.h"
#include "platform/text/text.h"

namespace layoutprint {

namespace {

std::optional<double> Rounded(const std::string& value, double lo, double hi) {
  double v = std::nearbyint(text::Val(value));   // halves to even in the default rounding mode
  // Tested after rounding, so 32767.4 still fits 16 bits while 32767.5 becomes 32768 and is
  // refused. The negated form also refuses a NaN.
  if (!(v >= lo && v <= hi)) return std::nullopt;
  return v;
}

}  // namespace

std::optional<int16_t> Number16(const std::string& value) {
  auto v = Rounded(value, -32768, 32767);
  if (!v) return std::nullopt;
  return static_cast<int16_t>(*v);
}

std::optional<int32_t> Number32(const std::string& value) {
  auto v = Rounded(value, -2147483648.0, 2147483647.0);
  if (!v) return std::nullopt;
  return static_cast<int32_t>(*v);
}

void Drawer::Origin(int32_t cellX, int32_t cellY) {
  for (print::Canvas* c : {&preview_, printer_}) {
    if (!c) continue;
    // A negative scale start shifts the drawing: with cellX 500 the left edge is -500, so X 0 lies
    // 500 units in.
    c->SetScaleLeft(-static_cast<double>(cellX));
    c->SetScaleTop(-static_cast<double>(cellY));
  }
}

void Drawer::Item(const std::string& txt, int xv, int yv, int cv, int sv, double lineOffset) {
  if (auto x = Number16(value_(xv))) x_ = *x;
  {
    // The line offset is added before rounding: a value of 100 with offset 12.5 gives 112.5, which
    // becomes 112.
    double y = std::nearbyint(text::Val(value_(yv)) + lineOffset);
    if (y >= -32768 && y <= 32767) y_ = static_cast<int16_t>(y);
  }
  // An empty or zero position switches an item off. This comes before size and colour are read, so
  // a switched-off item does not pass those two on to the next one, though its position is already
  // stored.
  if (x_ <= 0 || y_ <= 0) return;
  if (auto s = Number16(value_(sv))) size_ = *s;
  if (auto c = Number16(value_(cv)); c && *c >= 0 && *c <= 15) colour_ = *c;
  // size_ starts at 0, so a new drawer prints nothing until an item brings a size above 0.
  if (size_ <= 0) return;
  for (print::Canvas* c : {&preview_, printer_}) {
    if (!c) continue;
    c->SetFontSize(size_);
    c->SetForeColor(print::Color::Palette(colour_));
    c->SetCurrentX(x_);
    c->SetCurrentY(y_);
    c->Print(txt);
  }
}

// With 3 across and 2 down, the third call starts the second row and the sixth returns true with X
// and Y back at the first cell. Zero counts act like one: each call then fills the page.
bool Grid::Advance() {
  X += stepX;
  ++inRow;
  if (inRow < across) return false;
  inRow = 0;
  X = firstX;
  ++rowsDone;
  if (rowsDone < down) {
    Y += stepY;
    return false;
  }
  Y = firstY;
  rowsDone = 0;
  return true;
}

LayoutForm::LayoutForm(const Shape& shape) : Form(shape.formName), shape_(shape) {
  for (int i = 0; i < shape_.values; ++i) {
    forms::TextBox& b = Text1.Load(i);
    b.SetOvertype(true);
  }
  for (int i = 0; i < shape_.sets; ++i) {
    forms::Label& l = Label2.Load(i);
    l.SetCaption(std::to_string(i + 1));
    l.SetBackColor(0);
    l.SetForeColor(15);
    l.SetAlignment(forms::vbCenter);
  }
  for (size_t i = 0; i < shape_.strip.size(); ++i) {
    forms::Label& l = Label3.Load(static_cast<int>(i));
    l.SetCaption(std::to_string(shape_.strip[i]));
    l.SetBackColor(7);
    l.SetAlignment(forms::vbCenter);
    l.SetBorderStyle(1);
  }
  for (int i = 0; i < shape_.buttons; ++i) Command1.Load(i);
  Label1[34].SetBackColor(0);
  Label1[34].SetForeColor(15);
  Picture1.SetBackColor(forms::RGB(220, 220, 220));

  // The handlers hold this form's address, and the virtual ones are reached only when an event
  // fires, after the derived form is built.
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Picture1.OnClick([this] { PUTPP(1); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
}

std::string LayoutForm::TextRecord(int n) {
  int16_t mode = 1, rec = static_cast<int16_t>(n), set = 0;
  // A failed look-up gives an empty text, so a caption goes blank instead of repeating the
  // previous TextStoreResult.
  if (!vbdat::TextStoreFile(mode, rec, set)) return "";
  return vbdat::G().TextStoreResult;
}

// The drawer reads the boxes through this form and draws on its picture, so it must not outlive
// the form. Carried-over position, size and colour start again at 0 with each drawer.
Drawer LayoutForm::MakeDrawer(int32_t cellX, int32_t cellY) {
  Drawer d([this](int i) { return Value(i); }, Picture1.canvas, PrintToPrinter == 1 ? &print::Printer() : nullptr);
  d.Origin(cellX, cellY);
  return d;
}

std::string LayoutForm::ReadRecord(int16_t record) {
  shape_.settingsFile(1, record);
  return adppdat::G().CurrentPathSetting.Text40();
}

void LayoutForm::WriteRecord(int16_t record, const std::string& t) {
  // Mode 2 writes what the shared buffer holds, so the buffer has to be filled first.
  adppdat::G().CurrentPathSetting.SetText40(text::PadRight(t, 40));
  shape_.settingsFile(2, record);
}

void LayoutForm::Form_Load() {
  SetLeft((forms::ScreenWidth() - Width()) / 2);
  SetTop((forms::ScreenHeight() - Height()) / 2 - 100);
  PUTPP(1);
  CopyArmed = 0;
  CopySourceSet = 0;
}

Grid LayoutForm::ReadGrid(int firstValue) const {
  Grid g;
  g.firstX = Number32(Value(firstValue)).value_or(0);
  g.firstY = Number32(Value(firstValue + 1)).value_or(0);
  g.stepX = Number32(Value(firstValue + 2)).value_or(0);
  g.stepY = Number32(Value(firstValue + 3)).value_or(0);
  g.across = Number16(Value(firstValue + 4)).value_or(0);
  g.down = Number16(Value(firstValue + 5)).value_or(0);
  // Start copies firstX and firstY into the running position, so it must follow the reads above.
  // Numbers that do not fit count as 0.
  g.Start();
  return g;
}

std::string LayoutForm::Dashes(int i) const {
  auto n = Number16(Value(i));
  return n && *n > 0 ? std::string(static_cast<size_t>(*n), '-') : std::string();
}

// Record numbers follow the order of the lists: with first 100, two labels and one button, the
// form takes 100, the labels 101 and 102, the button 103. Reordering a list moves the texts.
void LayoutForm::ShowCaptions(int first, std::span<const int> labels, std::span<const int> buttons) {
  SetCaption(TextRecord(first));
  int rec = first + 1;
  for (int l : labels) Label1[l].SetCaption(TextRecord(rec++));
  for (int b : buttons) Command1[b].SetCaption(TextRecord(rec++));
}

// Loads nothing by itself: the boxes keep their texts until getput(1) runs.
void LayoutForm::MarkSet(int i) {
  for (int k = 0; k < shape_.sets; ++k) Label2[k].SetBackColor(k == i ? 9 : 0);
  LayoutSet = static_cast<int16_t>(i);
}

forms::lay::Node LayoutForm::Box(int i) {
  return forms::lay::Cell(Text1[i]).Chars(i < shape_.captionsEnd ? 10 : 5);
}

// Only short rows are padded: with 5 columns, a row of 3 gets two gaps. Heads must number exactly
// `columns`, and no row may be longer, or the cells after them slide out of line.
forms::lay::Node LayoutForm::Block(std::initializer_list<int> heads, std::vector<std::vector<int>> rows, int columns) {
  using namespace forms::lay;
  std::vector<Node> cells;
  for (int h : heads) cells.push_back(h >= 0 ? Cell(Label1[h]) : Gap(0, 0));
  for (const auto& row : rows) {
    int n = 0;
    for (int v : row) {
      cells.push_back(v < shape_.values ? Box(v) : Gap(0, 0));
      ++n;
    }
    for (; n < columns; ++n) cells.push_back(Gap(0, 0));
  }
  // The name is qualified because plain Grid would mean this namespace's page grid.
  return forms::lay::Grid(columns, std::move(cells));
}

forms::lay::Node LayoutForm::Captioned(std::vector<std::pair<int, int>> labelAndValue) {
  using namespace forms::lay;
  std::vector<Node> cells;
  for (auto [label, value] : labelAndValue) {
    cells.push_back(label >= 0 ? Cell(Label1[label]) : Gap(0, 0));
    cells.push_back(Box(value));
  }
  return forms::lay::Grid(2, std::move(cells));
}

void LayoutForm::HideLabels(std::initializer_list<int> labels) {
  for (int i : labels) Label1[i].SetVisible(false);
}

void LayoutForm::getput(int16_t mode) {
  for (int i = 0; i < shape_.values; ++i) {
    if (mode == 1) {
      Text1[i].SetText(text::Trim(ReadRecord(RecordOf(LayoutSet, i))));
    } else if (mode == 2) {
      WriteRecord(RecordOf(LayoutSet, i), text::Trim(Text1[i].Text()));
    } else if (mode == 3) {
      // The source comes from the file, so only saved values are copied. The target set is written
      // at once, with no getput(2) needed.
      std::string t = ReadRecord(RecordOf(CopySourceSet, i));
      Text1[i].SetText(text::Trim(t));
      WriteRecord(RecordOf(LayoutSet, i), text::Trim(t));
    }
  }
  if (mode == 3) {
    CopyArmed = 0;
    CopySourceSet = 0;
    Label1[34].SetBackColor(0);
  }
  AfterGetput();
}

void LayoutForm::Label3_Click(int i) {
  Label3.ForEach([](int, forms::Label& l) { l.SetBackColor(7); });
  Label3[i].SetBackColor(11);
  PickedValue = text::CInt(text::Val(Label3[i].Caption()));
}

// Works as a toggle: the first call remembers the current set as the source, so another set can be
// chosen as target before getput(3); a second call cancels.
void LayoutForm::ArmCopy() {
  ++CopyArmed;
  CopySourceSet = LayoutSet;
  if (CopyArmed > 1) {
    CopyArmed = 0;
    CopySourceSet = 0;
    Label1[34].SetBackColor(0);
  } else {
    Label1[34].SetBackColor(12);
  }
}

void LayoutForm::FillColours() {
  // These are the colours Text1_LostFocus would turn into 0. The fill changes boxes only;
  // getput(2) stores them.
  if (PickedValue > 14 || PickedValue == 7) return;
  for (int i = shape_.coloursFrom; i < shape_.sizesFrom; ++i) Text1[i].SetText(text::Format(PickedValue, "##0"));
}

void LayoutForm::FillSizes() {
  for (int i = shape_.sizesFrom; i < shape_.values; ++i) Text1[i].SetText(text::Format(PickedValue, "##0"));
}

void LayoutForm::ShowPreviewArea() {
  Picture1.Cls();
  Picture1.Move(10, 10, 11400, 88000);
  Picture1.SetBackColor(forms::RGB(220, 220, 220));
  Picture1.SetVisible(true);
}

void LayoutForm::HidePreviewArea() {
  Picture1.Cls();
  // The area is shrunk to a dot, not made invisible; ShowPreviewArea gives the size back.
  Picture1.Move(1, 1, 1, 1);
  Picture1.SetBackColor(forms::RGB(220, 220, 220));
}

void LayoutForm::Text1_GotFocus(int i) {
  forms::TextBox& b = Text1[i];
  b.SetMaxLength(0);
  // One PreviousText serves all boxes, so the box being left must finish Text1_LostFocus before
  // the next one gets here.
  PreviousText = text::Trim(b.Text());
  b.SetText("");
  b.SetSelStart(0);
}

void LayoutForm::Text1_KeyDown(int i, int& code, int) {
  if (code == forms::vbKeyUp && i > 0) Text1[i - 1].SetFocus();
}

void LayoutForm::Text1_KeyPress(int i, int& key) {
  if (key == forms::vbKeyBack) return;
  if (key == forms::vbKeyReturn) {
    // The key is cleared so that Return only moves the focus and is not entered as a character.
    key = 0;
    if (i + 1 < shape_.values) Text1[i + 1].SetFocus();
    else Command1[0].SetFocus();
    return;
  }
  if (key >= 'a' && key <= 'z') key = key - 'a' + 'A';
}

void LayoutForm::Text1_LostFocus(int i) {
  forms::TextBox& b = Text1[i];
  // A box left empty gets its old text back, which then passes the same limits as a typed one.
  if (b.Text().empty()) b.SetText(PreviousText);
  if (i < shape_.captionsEnd) return;
  int32_t n = Number32(b.Text()).value_or(0);
  if (i < shape_.coloursFrom) {
    if (n > 15000) n = 0;
  } else if (i < shape_.sizesFrom) {
    // Colour 7 or 15 becomes 0, as does anything above 15.
    if (n > 15 || n == 7 || n == 15) n = 0;
  } else {
    // Sizes are held within 4 to 99: 250 becomes 99, 2 becomes 4, and a text without a number also
    // ends at 4.
    if (n > 99) n = 99;
    if (n < 4) n = 4;
  }
  b.SetText(text::Format(n, "########0"));
}

}  // namespace layoutprint
