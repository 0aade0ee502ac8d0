/*
 * Fills the recipe sheet, computes its weights, and draws, archives and prints it. Text boxes 0 to
 * 235 are the working copy; prints() moves them to and from the shared sheet buffer in p235::G(),
 * which also holds the attributes and ruled lines that PPCCA() and ppppp() draw from. On first
 * activation the layout's template is loaded before getppp() places the handed-over recipe in its
 * free lines and pprrdd7() weighs it. Drawing lets events through, so busy_ counts the running
 * jobs, and handlers that would start another return early.
 */
#include "printing/sindl/LISPQ.h"

#include <algorithm>
#include <cmath>

#include "printing/sindl/KKFFf.h"
#include "printing/sindl/Line2.h"
#include "printing/sindl/p235.h"
#include "platform/files/files.h"
#include "platform/print/print.h"
#include "platform/text/text.h"

namespace {

// Fields of the header and their hand-over record positions (1-based bytes, width).
struct HandoffField {
  // A width of 32 at position 655, for instance, covers characters 655 to 686, which getppp()
  // trims and puts into the text box numbered by field.
  size_t pos, width;
  int field;
};
const HandoffField kHandoffHeader[] = {{1, 30, 149},   {31, 30, 150},  {655, 32, 151}, {586, 20, 152},
                                       {639, 16, 153}, {687, 10, 154}, {699, 6, 155},  {705, 6, 156},
                                       {697, 2, 157},  {571, 3, 158},  {618, 4, 159},  {622, 4, 160},
                                       {711, 30, 161}, {771, 60, 162}};

// Fields that take a name from a list, and their lists.
const int kNameFields[7] = {151, 152, 161, 162, 163, 164, 165};

// The position found also gives the list: position k belongs to list 2k + 1, so field 161 at
// position 2 uses list 5. A field that takes no name from a list gives -1.
int NameFieldIndex(int field) {
  for (int k = 0; k < 7; ++k)
    if (kNameFields[k] == field) return k;
  return -1;
}

}  // namespace

LISPQ::LISPQ() : Form("LISPQ") {
  SetCaption("Print");
  Layout();
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Command2.OnClick([this](int i) { Command2_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label5.OnClick([this](int i) { Label5_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Picture1.OnClick([this] { PPCCA(0); });
  Picture1.OnMouseMove([this](int, int, double x, double y) { Picture1_MouseMove(x, y); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyPress([this](int i, int& key) { Text1_KeyPress(i, key); });
  Text1.OnKeyDown([this](int i, int& code, int shift) { Text1_KeyDown(i, code, shift); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
}

// Defined here, where Line2 and KKFFf are complete types; the header only declares them, and the
// unique_ptr members need the full types to destroy them.
LISPQ::~LISPQ() = default;

print::Canvas& LISPQ::Printer() { return print::Printer(); }

int32_t LISPQ::IntOf(int box) const { return text::CLng(text::Val(Text1[box].Text())); }
double LISPQ::ValOf(int box) const { return text::Val(Text1[box].Text()); }

// Hands the result back unchanged, so a call can be wrapped in a condition and still report its
// failure to the user.
bool LISPQ::FileOk(bool ok, const std::string& what) {
  if (!ok) forms::MsgBox("檔案無法讀寫: " + what, forms::vbExclamation, "sindl");
  return ok;
}

// Only the labels from first to last are touched, which lets one array hold independent groups, as
// Label6 does with its pairs 0-1 and 2-3.
void LISPQ::Highlight(forms::ControlArray<forms::Label>& a, int chosen, int first, int last) {
  for (int i = first; i <= last; ++i) a[i].SetBackColor(i == chosen ? 9 : 0);
}

// ---------------------------------------------------------------------------------------
// Start-up, activation, clock, clearing

void LISPQ::Form_Load() {
  CenterOnScreen();
  for (const char* d : {"c:\\sindl", "c:\\zevivaze", "c:\\veskexe", "c:\\veskexe\\data"}) files::MkDir(d);
  SavedQueue.fill(Queued{});
  Timer1.SetInterval(1);
  Text1.ForEach([](int i, forms::TextBox& t) { t.SetTag(text::Format(i, "##0")); });
  const text::DateTime now = text::Now();
  // The six year buttons end with the current year: in 2024 they read 2019 to 2024, so button 5,
  // clicked below, is the current one.
  for (int k = 0; k <= 5; ++k) Label5[k].SetCaption(text::Format(now.year - (5 - k), "0000"));
  // The year goes first: SheetMonth is still 0 at this point, so Label5_Click() skips PGETT() and
  // the month list is read once, by the month click that follows.
  Label5_Click(5);
  Label4_Click(now.month - 1);
  OverlayShown = 0;
  Activated = 0;
}

void LISPQ::Form_Activate() {
  auto& g = p235::G();
  // Even numbers 2 to 14 hand over a chosen name. Command1 buttons 10 to 16 set the odd numbers 1
  // to 13, and both numbers of a pair lead to the same field: 5 opens the list of field 161, and 6
  // gives 6 / 2 - 1 = 2, again field 161.
  if (g.NameListNo >= 2 && g.NameListNo <= 14 && g.NameListNo % 2 == 0)
    Text1[kNameFields[g.NameListNo / 2 - 1]].SetText(text::Trim(g.ChosenName));
  // Reset on each activation, so that the same choice is not written into the field again the next
  // time the form comes to the front.
  g.NameListNo = 0;
  // The rest runs once. Later activations, such as the return from a name list, must leave the
  // sheet on screen untouched.
  if (Activated != 0) return;
  clsasss();
  PPCCA(0);
  Label1_Click(23);
  Label6_Click(0);
  Label6_Click(2);
  // Must come before the layout click: Label2_Click() loads nothing while Command1[2] is enabled,
  // and this call disables it.
  Label7_Click(0);
  Label2_Click(0);
  int16_t count = 0;
  // Comes after the template is loaded, because the import looks for free lines and kind presets
  // in the boxes; loading the template later would overwrite the recipe.
  getppp(count);
  Activated = 1;
}

void LISPQ::Timer1_Timer() {
  const text::DateTime t = text::Now();
  Label1[33].SetCaption(text::Format(t.year, "0000"));
  const int parts[5] = {t.month, t.day, t.hour, t.minute, t.second};
  for (int k = 0; k < 5; ++k) Label1[34 + k].SetCaption(text::Format(parts[k], "00"));
}

void LISPQ::clsasss() {
  // Stops at 240, so the print range in boxes 241 and 242 survives the clearing done for each
  // sheet.
  for (int i = 0; i <= 240; ++i) Text1[i].SetText("");
  // The flags describe what stands in the lines, so they are dropped with the text; otherwise a
  // later template save would blank lines that hold no recipe.
  RecipeLine.fill(false);
  RecipeKind.fill(false);
  Text1[113].SetText("X");
  Text1[114].SetText("Y");
  Text1[120].SetText("+-%");
  Text1[121].SetText("No.");
  Text1[111].SetText("D/A");
  Text1[108].SetText("%:g/l");
  Text1[109].SetText("%");
}

// ---------------------------------------------------------------------------------------
// Import and weights

void LISPQ::getppp(int16_t& count) {
  auto& g = p235::G();
  // A failed read counts as no hand-over: the sheet keeps its template text and still gets a batch
  // number from TIMEPPP().
  if (!FileOk(p235::RecipeHandoffFile(count), p235::kHandoffPath)) count = 0;
  if (count > 0) {
    const auto& h = g.HandoffBuffer;
    for (const HandoffField& f : kHandoffHeader) {
      std::string v = text::Trim(h.Text(f.pos, f.width));
      // A blank value in the record leaves whatever the template put into the field.
      if (!v.empty()) Text1[f.field].SetText(v);
    }
    for (int n = 1; n <= 15; ++n) {
      std::string code = text::Trim(h.ComponentCode(n));
      double amount = text::Val(h.Amount(n));
      std::string unit = h.Unit(n);
      std::string kind = text::Trim(h.Kind(n));
      // A component needs both a code and an amount above zero; others take up no line.
      if (code.empty() || !(amount > 0)) continue;
      int16_t found = 0;
      FileOk(p235::FindDye(found, code), p235::kDyeMasterPath);
      std::string name = found > 0 ? text::Trim(g.DyeBuffer.Name()) : std::string();
      int line = -1;
      bool setKind = false;
      // First choice is a line without a code whose kind preset equals the component's kind, so
      // components land where the layout expects them.
      for (int l = 0; l < 15 && line < 0; ++l)
        if (Text1[l].Text().empty() && Text1[90 + l].Text() == kind) line = l;
      // Failing that, the first line with neither code nor kind is used. With presets D, D, A and
      // a third D component, the first two lines are taken and the A line is passed over in favour
      // of the next line without a kind.
      for (int l = 0; l < 15 && line < 0; ++l)
        if (Text1[l].Text().empty() && Text1[90 + l].Text().empty()) {
          line = l;
          setKind = true;
        }
      // With no line left the component is not placed, and the loop goes on, since a later one of
      // another kind may still fit.
      if (line < 0) continue;
      Text1[line].SetText(code);
      Text1[15 + line].SetText(name);
      Text1[30 + line].SetText(text::Format(amount, "#0.0###"));
      Text1[45 + line].SetText(unit);
      if (setKind) Text1[90 + line].SetText(kind);
      RecipeLine[static_cast<size_t>(line)] = true;
      // Notes whether the kind came from the recipe or from the template. prints() blanks the
      // former when it saves a template and keeps the latter.
      RecipeKind[static_cast<size_t>(line)] = setKind;
    }
  }
  // Runs with or without a recipe, so the number in box 148 is set afresh after any header import.
  TIMEPPP();
  if (count > 0) pprrdd7();
}

// Computes the amount per cent of base, raised for a strength below 100: base 200, amount 2 and
// strength 50 give part 0.004 and result 8 for kind 0, and the other branch also gives 8. part is
// written for kind 0 only. strength must not be zero; pprrdd7() replaces such values by 100 first.
void LISPQ::k8ddd(int16_t kind, float base, float strength, float amount, float& part, float& result) {
  if (kind == 0) {
    part = base / 1000.0f / 100.0f * amount;
    result = part / (strength / 100.0f) * 1000.0f;
  } else {
    result = base * amount / 100.0f * (100.0f / strength);
  }
}

// Fills the weight boxes 75 to 89 from amount, unit, strength and kind of the same line, together
// with the bases in boxes 142 and 143. Box 147 is a percentage on top: 5 gives the factor 1.05.
void LISPQ::pprrdd7() {
  const float baseD = static_cast<float>(ValOf(142)), baseA = static_cast<float>(ValOf(143));
  const float factor = static_cast<float>(ValOf(147)) / 100.0f + 1.0f;
  for (int n = 1; n <= 15; ++n) {
    // Cleared before the checks, so a line that no longer qualifies does not keep an old weight.
    Text1[74 + n].SetText("");
    float a = static_cast<float>(ValOf(29 + n));
    std::string unit = text::Trim(Text1[44 + n].Text());
    // The divisor brings g/l to the scale of per cent: 20 g/l on base 200 gives 40, divided by 10
    // is 4. Any other unit yields 0, and the line gets no weight.
    float u = unit == "%" ? 1.0f : (text::UCase(unit) == "G/L" ? 10.0f : 0.0f);
    std::string kind = text::UCase(text::Trim(Text1[89 + n].Text()));
    int16_t k = 0;
    float b = 0;
    if (kind == "D") b = baseD;
    else if (kind == "A") {
      k = 1;
      b = baseA;
    }
    // Needs an amount, a known unit and a base for the kind. A kind other than D or A leaves b at
    // 0 and is skipped here.
    if (!(a > 0 && u > 0 && b > 0)) continue;
    float s = static_cast<float>(ValOf(59 + n));
    if (!(s > 0)) s = 100;
    float part = 0, r = 0;
    k8ddd(k, b, s, a, part, r);
    // For kind D, base 200, 2 %, strength 100 and 5 in box 147: r is 4, with the factor 4.2, and
    // the box shows 4200.000. The same line with kind A shows 4.200.
    float weight = r / u * factor;
    // Auxiliaries ("A" or "a") are weighed in the unit of their base; dyes in thousandths.
    if (kind != "A") weight *= 1000.0f;
    Text1[74 + n].SetText(text::Format(weight, "###0.000"));
  }
}

// ---------------------------------------------------------------------------------------
// Drawing

void LISPQ::PPCCA(int16_t mode) {
  // Mode 0 shrinks the picture out of the way, 2 lists the field attributes, and the remaining
  // modes draw the sheet; 4 sends it to the printer as well.
  print::Canvas& c = Picture1.canvas;
  Picture1.Cls();
  Picture1.SetBackColor(forms::RGB(190, 190, 190));
  c.SetFillStyle(print::kFillTransparent);
  if (mode == 0) {
    Picture1.Move(0, 0, 1, 1);
    OverlayShown = 0;
    return;
  }
  const auto& L = p235::G().LayoutBuffer;
  if (mode == 2) {
    Picture1.SetBackColor(forms::RGB(150, 150, 150));
    Picture1.Move(0, 0, 14400, 10600);
    c.SetFontSize(9);
    int32_t x = 100, y = 100;
    for (int i = 0; i <= 235; ++i) {
      // Only fields with text are listed, so fields that are blank on the current sheet do not
      // show up here.
      if (text::Trim(Text1[i].Text()).empty()) continue;
      std::string line(26, ' ');
      auto put = [&line](size_t pos, const std::string& s) {
        // pos counts from 1, and characters past the end of the 26-character line are dropped, so
        // an oversized value cannot write outside it.
        for (size_t k = 0; k < s.size() && pos - 1 + k < line.size(); ++k) line[pos - 1 + k] = s[k];
      };
      put(1, text::Format(L.X(i), "00000"));
      put(7, text::Format(L.Y(i), "00000"));
      put(13, text::Format(L.Colour(i), "00"));
      put(16, text::Format(L.Size(i), "000"));
      put(20, text::Format(L.Tab(i), "000"));
      put(24, text::Format(i, "000"));
      c.SetForeColor(print::Color::Palette(L.X(i) > 0 || L.Y(i) != 0 ? 15 : 0));
      c.SetCurrentX(x);
      c.SetCurrentY(y);
      c.Print(line);
      // Rows start at 100 and advance by 200, so the last one in a column stands at 10100; that
      // makes 51 rows before the next column begins 2900 further right.
      if (y > 10000) {
        y = 100;
        x += 2900;
      } else {
        y += 200;
      }
    }
    return;
  }
  Picture1.Move(0, 0, 11000, 10600);
  print::Canvas* printer = mode == 4 ? &Printer() : nullptr;
  // Raised because the DoEvents() calls below can deliver clicks in the middle of the drawing. It
  // is a counter rather than a flag, as print runs call this with it already raised.
  ++busy_;
  for (int i = 0; i <= 235; ++i) {
    std::string t = text::Trim(Text1[i].Text());
    // Position 0, 0 means the field is not placed in this layout; it is left out on screen and on
    // paper alike.
    if (t.empty() || (L.X(i) == 0 && L.Y(i) == 0)) continue;
    const double size = std::max<int16_t>(L.Size(i), 1);
    const print::Color colour = print::Color::Palette(L.Colour(i));
    c.SetFontSize(size);
    c.SetForeColor(colour);
    // The view offset applies to the screen only: with offset 10000 a field at 12000 appears at
    // 2000, while the printer gets 12000.
    c.SetCurrentX(L.X(i) - ViewOffsetX);
    c.SetCurrentY(L.Y(i) - ViewOffsetY);
    c.Print(t);
    if (printer) {
      printer->SetFontSize(size);
      printer->SetForeColor(colour);
      printer->SetCurrentX(L.X(i));
      printer->SetCurrentY(L.Y(i));
      printer->Print(t);
      forms::DoEvents();
    }
  }
  ppppp(mode);
  // Ends the page only after ppppp() has added the ruled lines, so text and lines go out in one
  // document.
  if (printer) printer->EndDoc();
  --busy_;
  forms::DoEvents();
}

// Draws the ruled lines of the layout from the line buffer, on screen and in mode 4 also on the
// printer. It yields to events after each slot, so the caller must hold busy_, as PPCCA() does.
void LISPQ::ppppp(int16_t mode) {
  const auto& S = p235::G().LineBuffer;
  print::Canvas& c = Picture1.canvas;
  print::Canvas* printer = mode == 4 ? &Printer() : nullptr;
  const int32_t xo = S.OffsetX(), yo = S.OffsetY();
  for (int j = 0; j < p235::kSlots; ++j) {
    const int16_t kind = S.Kind(j);
    // Widths outside 1 to 5 are drawn as 1.
    const int width = S.Width(j) >= 1 && S.Width(j) <= 5 ? S.Width(j) : 1;
    for (print::Canvas* k : {&c, printer}) {
      if (!k) continue;
      k->SetDrawStyle(print::kDrawSolid);
      k->SetDrawWidth(width);
    }
    // A slot with no coordinate above zero is treated as empty.
    if (S.X1(j) > 0 || S.Y1(j) > 0 || S.X2(j) > 0 || S.Y2(j) > 0) {
      const print::Color colour = print::Color::Palette(S.Colour(j));
      auto draw = [&](print::Canvas& k, int32_t ox, int32_t oy) {
        double x1 = S.X1(j) + xo - ox, y1 = S.Y1(j) + yo - oy, y2 = S.Y2(j) + yo - oy;
        // For a circle (kind 0) X2 is the radius, so neither the buffer's offset nor the view
        // offset may be added to it. Kind 1 is a line, 4 a box; other kinds draw nothing.
        double x2 = kind == 0 ? S.X2(j) : S.X2(j) + xo - ox;
        if (kind == 1) k.Line(x1, y1, x2, y2, colour);
        else if (kind == 4) k.Line(x1, y1, x2, y2, colour, print::LineKind::Box);
        else if (kind == 0) k.Circle(x1, y1, x2, colour);
      };
      draw(c, ViewOffsetX, ViewOffsetY);
      if (printer) draw(*printer, 0, 0);
    }
    forms::DoEvents();
  }
}

// ---------------------------------------------------------------------------------------
// Archive

bool LISPQ::prints(int16_t mode, int32_t record, int16_t year, int16_t month) {
  // Mode 0 recalls a record into the text boxes, other modes store the boxes. Templates use the
  // same archive routine under a reserved year and month, with the layout number as record number.
  auto& g = p235::G();
  if (mode != 0) {
    for (int i = 0; i <= 235; ++i) g.SheetBuffer.SetField(i, text::Trim(Text1[i].Text()));
    if (year == p235::kTemplateYear && month == p235::kTemplateMonth)
      // A template keeps the captions, fixed values and kind presets, not the recipe on screen:
      // code, name, amount, unit, strength and weight of its lines (and a kind it brought).
      for (int l = 0; l < 15; ++l) {
        if (!RecipeLine[static_cast<size_t>(l)]) continue;
        // The six columns of a line are 15 boxes apart: for line index 3 they are 3, 18, 33, 48,
        // 63 and 78. Only the buffer is blanked; the screen keeps the recipe.
        for (int base : {0, 15, 30, 45, 60, 75}) g.SheetBuffer.SetField(base + l, "");
        if (RecipeKind[static_cast<size_t>(l)]) g.SheetBuffer.SetField(90 + l, "");
      }
    g.SheetBuffer.SetLayoutNumber(LayoutNo);
    bool ok = FileOk(p235::SheetArchiveFile(2, record, year, month), p235::SheetPath(year, month));
    // Reads the list again after saving, so a new record shows up in it and the next free number
    // moves on.
    PGETT();
    return ok;
  }
  // On a failed read the boxes are left as they were.
  if (!FileOk(p235::SheetArchiveFile(1, record, year, month), p235::SheetPath(year, month))) return false;
  for (int d = 0; d <= 235; ++d) Text1[d].SetText(text::Trim(g.SheetBuffer.Field(d)));
  // An archived sheet is a recipe: its filled lines are not template text. A template's own
  // fixed lines are.
  const bool templ = year == p235::kTemplateYear && month == p235::kTemplateMonth;
  for (size_t l = 0; l < 15; ++l) {
    RecipeLine[l] = !templ && !text::Trim(Text1[static_cast<int>(l)].Text()).empty();
    RecipeKind[l] = false;
  }
  for (int d = 0; d <= 14; ++d) {
    std::string code = text::Trim(Text1[d].Text());
    if (code.empty()) continue;
    int16_t found = 0;
    // Stops at the first failed lookup, so an unreadable dye file gives one message and not up to
    // fifteen. A code that is not found keeps the archived name.
    if (!FileOk(p235::FindDye(found, code), p235::kDyeMasterPath)) break;
    if (found > 0) Text1[d + 15].SetText(text::Trim(g.DyeBuffer.Name()));
    forms::DoEvents();
  }
  // Switches back to loading, so that the next layout click fetches a template, and then weighs
  // the sheet anew from the recalled values.
  Label7_Click(0);
  Command1_Click(6);
  return true;
}

void LISPQ::PGETT() {
  // Shows the newest 26 records of the chosen month, highest number first, and the next free
  // number in Label1[23]. With 30 records the list runs from 30 to 5 and the next is 31; with 3 it
  // shows 3, 2, 1 and dashes.
  int32_t count = 0;
  FileOk(p235::SheetArchiveFile(0, count, SheetYear, SheetMonth), p235::SheetPath(SheetYear, SheetMonth));
  Label1[23].SetCaption(text::Format(count + 1, "####0"));
  for (int i = 0; i < 26; ++i) {
    Label3[i].SetCaption(count - i > 0 ? text::Format(count - i, "####0") : "-");
    Label3[i].SetBackColor(0);
  }
}

void LISPQ::TIMEPPP() {
  // Works on the current month, whatever month is selected in the archive.
  const text::DateTime now = text::Now();
  const int16_t year = static_cast<int16_t>(now.year), month = static_cast<int16_t>(now.month);
  int32_t count = 0;
  p235::SheetScanFile(0, count, year, month);
  std::string number;
  if (count <= 0) {
    // The first number of a month is the date and 001: 7 March 2024 gives 240307001.
    number = text::Format(now.year % 100, "00") + text::Format(now.month, "00") + text::Format(now.day, "00") + "001";
  } else {
    int32_t last = count;
    p235::SheetScanFile(1, last, year, month);
    std::string s = text::Trim(p235::G().ScanBuffer.Field(148));
    // Takes digits 7 to 9 of the last record's number as a counter and keeps its first six
    // characters: 240307012 becomes 240307013. A last number shorter than nine characters leaves
    // box 148 empty.
    if (text::Len(s) > 8) {
      int c = static_cast<int>(text::Val(text::Mid(s, 7, 3)));
      number = text::Left(text::Left(s, 6) + text::Format(c + 1, "000") + text::Mid(s, 10), 9);
    }
  }
  Text1[148].SetText(number);
}

void LISPQ::stoppp() {
  auto& g = p235::G();
  // Slots 1 to 26 receive the record numbers found; old hits must go first, because the list below
  // shows any slot above zero.
  for (int i = 1; i <= 26; ++i) g.SearchHits[i] = 0;
  ++busy_;
  Picture1.Cls();
  Picture1.SetBackColor(forms::RGB(200, 0, 0));
  Picture1.Move(5000, 3300, 5000, 5000);
  Picture1.canvas.SetFontSize(48);
  int32_t count = 0;
  p235::SheetScanFile(0, count, SheetYear, SheetMonth);
  g.SearchHits[30] = count;
  g.SearchHits[29] = count;
  int32_t rec = 0;
  FileOk(p235::SheetScanFile(4, rec, SheetYear, SheetMonth), p235::SheetPath(SheetYear, SheetMonth));
  Picture1.canvas.SetForeColor(print::Color::Palette(0));
  Picture1.canvas.Line(1500, 2000, 3200, 3000, forms::RGB(200, 0, 0), print::LineKind::FilledBox);
  Picture1.canvas.SetCurrentX(1400);
  Picture1.canvas.SetCurrentY(2000);
  Picture1.canvas.Print(text::Format(g.SearchHits[29], "####0"));
  for (int i = 0; i < 26; ++i) {
    Label3[i].SetCaption(g.SearchHits[i + 1] > 0 ? text::Format(g.SearchHits[i + 1], "####0") : "-");
    // Colour 12 marks the list as search results; Recall() keeps that background for as long as
    // the search field is set.
    Label3[i].SetBackColor(12);
  }
  Picture1.Move(0, 0, 1, 1);
  --busy_;
}

// ---------------------------------------------------------------------------------------
// Print runs

void LISPQ::listppp(int16_t& result) {
  // The queue is printed only when Label1[39] has switched it on; otherwise the range boxes
  // decide. In this branch result is left as the caller set it.
  if (SavedQueue[0].record > 0 && AutoPrint == 1) {
    for (int i = 1; i <= 1000; ++i) {
      const Queued q = SavedQueue[i];
      if (q.record > 0) {
        clsasss();
        // Uses the year and month stored with the entry, since the month selected now may not be
        // the one the sheet was saved to.
        prints(0, q.record, q.year, q.month);
        PPCCA(4);
        SavedQueue[0].record -= 1;
        Label1[40].SetCaption(text::Format(SavedQueue[0].record, "##0"));
      }
      SavedQueue[i] = Queued{};
    }
    AutoPrint = 0;
    Label1[39].SetBackColor(0);
    return;
  }
  int32_t first = IntOf(241), last = IntOf(242);
  // An end below the start prints one sheet: 12 and 0 is treated as 12 to 12.
  if (last < first) last = first;
  if (first < 1) {
    // Tells Command1_Click() that no range was given, upon which it prints the sheet on screen.
    result = -1;
    return;
  }
  result = 1;
  for (int32_t n = first; n <= last; ++n) {
    for (int k = 0; k < 26; ++k) {
      // Only numbers in the displayed list are printed; others in the range are passed over.
      // Recalling does not rebuild the list, so the captions stay valid throughout the run.
      if (text::CLng(text::Val(Label3[k].Caption())) != n) continue;
      // Goes to Recall() directly, because Label3_Click() refuses while the run holds busy_.
      Recall(k);
      PPCCA(4);
    }
  }
  Text1[241].SetText("");
  Text1[242].SetText("");
}

// Accepts a range number only between the lowest and highest of the displayed list and blanks the
// box otherwise: with 30 to 5 on display, 31 and 4 are removed. A valid end number readies the
// print button and moves the focus there.
void LISPQ::CheckRange(int box) {
  int32_t hi = 0, lo = 32000;
  for (int k = 0; k < 26; ++k) {
    int32_t v = text::CLng(text::Val(Label3[k].Caption()));
    hi = std::max(hi, v);
    lo = std::min(lo, v);
  }
  int32_t v = IntOf(box);
  if (v < 32001 && v <= hi) {
    if (v < lo) {
      Text1[box].SetText("");
    } else if (box == 242) {
      Command1[3].SetEnabled(true);
      Command1[3].SetFocus();
    }
  } else {
    Text1[box].SetText("");
  }
}

// ---------------------------------------------------------------------------------------
// Buttons and labels

void LISPQ::Command1_Click(int index) {
  auto& g = p235::G();
  switch (index) {
    case 0:
      if (OverlayShown == 1) {
        PPCCA(0);
      } else {
        Unload();
        forms::EndProgram();
      }
      break;
    case 1:
      if (OverlayShown == 1) {
        PPCCA(0);
      } else {
        PPCCA(2);
        OverlayShown = 1;
      }
      break;
    case 2: {
      if (!Command1[2].Enabled()) break;
      // The template is saved first; if that fails, neither attributes nor lines are written.
      if (!prints(1, LayoutNo, p235::kTemplateYear, p235::kTemplateMonth)) break;
      int16_t layout = LayoutNo;
      FileOk(p235::SheetLayoutFile(2, layout), p235::kLayoutPath);
      // Set again so the line file gets the current layout number whatever the previous call left
      // in the variable.
      layout = LayoutNo;
      FileOk(p235::SheetLineFile(2, layout), p235::kLinePath);
      Label7_Click(0);
      break;
    }
    case 3: {
      if (Busy()) break;
      Command1[3].SetEnabled(false);
      int16_t r = 0;
      ++busy_;
      listppp(r);
      --busy_;
      if (r == -1) PPCCA(4);
      break;
    }
    case 4: {
      if (Busy()) break;
      Command1[4].SetEnabled(false);
      // Taken before saving, because prints() refreshes Label1[23] to the following number. The
      // source is 23 for a new record or 26 for overwriting the recalled one.
      int32_t n = text::CLng(text::Val(Label1[SaveNumberSource].Caption()));
      // A save without a record number writes nothing, so it queues nothing either.
      if (n > 0) {
        int32_t& count = SavedQueue[0].record;
        // The queue holds 1000 entries in elements 1 to 1000; element 0 carries the count. When it
        // is full, a sheet is still saved but not queued.
        if (count < 1000) {
          ++count;
          SavedQueue[count] = Queued{n, SheetYear, SheetMonth};
        }
        Label1[40].SetCaption(text::Format(count, "##0"));
        prints(1, n, SheetYear, SheetMonth);
      }
      clsasss();
      // Brings back the template of the current layout after the clearing, ready for the next
      // recipe.
      Label2_Click(LayoutNo - 1);
      TIMEPPP();
      Text1[148].SetFocus();
      break;
    }
    case 5:
      if (OverlayShown == 1) {
        PPCCA(0);
      } else {
        Command1[3].SetEnabled(true);
        PPCCA(1);
        OverlayShown = 1;
      }
      break;
    case 6:
      pprrdd7();
      break;
    case 7:
      clsasss();
      break;
    case 8:
      g.LayoutBuffer.Reset();
      break;
    case 9:
      // Created on first use and kept for later clicks, like the name lists below.
      if (!LineEditor) LineEditor = std::make_unique<Line2>();
      LineEditor->Show();
      break;
    default:
      if (index >= 10 && index <= 16) {
        g.NameListNo = static_cast<int16_t>(2 * (index - 10) + 1);
        if (!NameLists) NameLists = std::make_unique<KKFFf>();
        NameLists->Show();
      }
      break;
  }
}

void LISPQ::Command2_Click(int index) {
  if (Busy()) return;
  const int32_t last = text::CLng(text::Val(Label1[23].Caption())) - 1;
  if (index == 2) {
    PGETT();
  } else {
    // Pages back by 26: a list starting at 60 then starts at 34 and ends at 9. The start is later
    // capped at last, the number of records in the month.
    int32_t first = index == 0 ? text::CLng(text::Val(Label3[0].Caption())) - 26
                               : text::CLng(text::Val(Label3[1].Caption())) + 26;
    if (first < 0) first = 26;
    if (first > last) first = last;
    for (int i = 0; i < 26; ++i) Label3[i].SetCaption(first - i > 0 ? text::Format(first - i, "####0") : "-");
  }
  for (int i = 0; i <= 23; ++i) Label3[i].SetBackColor(0);
  Label1[26].SetCaption("");
  // Paging drops the recalled record as the target, so the next save makes a new one.
  Label1_Click(23);
}

void LISPQ::Label1_Click(int index) {
  auto& g = p235::G();
  if (index >= 0 && index <= 14) {
    // Clears the seven boxes of a line: for index 2 they are 2, 17, 32, 47, 62, 77 and 92.
    for (int c = 0; c < 7; ++c) Text1[index + 15 * c].SetText("");
  } else if (index == 23) {
    for (int i = 0; i <= 23; ++i) Label3[i].SetBackColor(0);
    Label1[26].SetCaption("");
    SaveNumberSource = 23;
    Label1[23].SetBackColor(9);
    Label1[26].SetBackColor(0);
    TIMEPPP();
  } else if (index == 26) {
    // Overwriting needs a recalled record; without one the target falls back to the new number.
    if (text::Val(Label1[26].Caption()) > 0) {
      SaveNumberSource = 26;
      Label1[26].SetBackColor(9);
      Label1[23].SetBackColor(0);
    } else {
      SaveNumberSource = 23;
      Label1[23].SetBackColor(9);
    }
  } else if (index >= 30 && index <= 32) {
    if (Busy()) return;
    // A click on any of the three labels during a search ends it. The year and month clicks then
    // rebuild the normal list, after the hits and the search field are reset.
    if (g.SearchField != 0) {
      for (int i = 1; i <= 26; ++i) g.SearchHits[i] = 0;
      g.SearchField = 0;
      Label5_Click(YearButton);
      Label4_Click(SheetMonth - 1);
      for (int k = 30; k <= 32; ++k) Label1[k].SetBackColor(0);
      return;
    }
    // Labels 30, 31 and 32 search for the text in boxes 148, 149 and 150. Field and text are set
    // before stoppp() starts the scan.
    g.SearchField = static_cast<int16_t>(148 + index - 30);
    g.SearchText = text::Trim(Text1[g.SearchField].Text());
    for (int k = 30; k <= 32; ++k) Label1[k].SetBackColor(k == index ? 12 : 0);
    stoppp();
  } else if (index == 39) {
    if (SavedQueue[0].record <= 0) return;
    AutoPrint = static_cast<int16_t>(AutoPrint + 1 > 1 ? 0 : 1);
    Label1[39].SetBackColor(AutoPrint == 1 ? 12 : 0);
    Command1[3].SetEnabled(true);
  }
}

void LISPQ::Label2_Click(int index) {
  Highlight(Label2, index, 0, 17);
  LayoutNo = static_cast<int16_t>(index + 1);
  // While saving is switched on, a click changes the number only; the sheet on screen stays and
  // can be stored as the template of another layout.
  if (Command1[2].Enabled()) return;
  prints(0, LayoutNo, p235::kTemplateYear, p235::kTemplateMonth);
  int16_t layout = LayoutNo;
  FileOk(p235::SheetLayoutFile(1, layout), p235::kLayoutPath);
  layout = LayoutNo;
  FileOk(p235::SheetLineFile(1, layout), p235::kLinePath);
}

void LISPQ::Label3_Click(int index) {
  if (Busy()) return;
  Recall(index);
}

void LISPQ::Recall(int index) {
  const bool searching = p235::G().SearchField != 0;
  // The whole list is repainted first, in the search colour if a search is active, so only one
  // entry stands out as recalled.
  for (int i = 0; i < 26; ++i) Label3[i].SetBackColor(searching ? 12 : 0);
  Label3[index].SetBackColor(9);
  int32_t n = text::CLng(text::Val(Label3[index].Caption()));
  if (n <= 0) return;
  // Makes the record available to Label1[26] as a save target, but does not select it; saving
  // still creates a new record until that label is clicked.
  Label1[26].SetCaption(Label3[index].Caption());
  clsasss();
  prints(0, n, SheetYear, SheetMonth);
}

void LISPQ::Label4_Click(int index) {
  if (Busy()) return;
  Highlight(Label4, index, 0, 11);
  SheetMonth = static_cast<int16_t>(index + 1);
  PGETT();
}

void LISPQ::Label5_Click(int index) {
  if (Busy()) return;
  Highlight(Label5, index, 0, 5);
  SheetYear = static_cast<int16_t>(text::CLng(text::Val(Label5[index].Caption())));
  // Remembered so that ending a search can repeat the click on this year.
  YearButton = static_cast<int16_t>(index);
  if (SheetMonth > 0) PGETT();
}

void LISPQ::Label6_Click(int index) {
  if (index <= 1) {
    // Takes effect with the next drawing; nothing is redrawn here.
    ViewOffsetX = index == 0 ? 0 : 10000;
    Highlight(Label6, index, 0, 1);
  } else {
    ViewOffsetY = index == 2 ? 0 : 10000;
    Highlight(Label6, index, 2, 3);
  }
}

void LISPQ::Label7_Click(int index) {
  // The enabled state of the button doubles as the load or save mode that Label2_Click() tests.
  Command1[2].SetEnabled(index == 1);
  Highlight(Label7, index, 0, 1);
}

void LISPQ::Picture1_MouseMove(double x, double y) {
  // Adds the view offset back, so the labels show sheet coordinates as the attribute boxes expect
  // them: 500 on screen at offset 10000 reads 10500.
  Label1[28].SetCaption(text::Format(std::round(x + ViewOffsetX), "####0"));
  Label1[29].SetCaption(text::Format(std::round(y + ViewOffsetY), "####0"));
}

// ---------------------------------------------------------------------------------------
// Field entry

void LISPQ::Text1_GotFocus(int index) {
  if (index <= 235) {
    const auto& L = p235::G().LayoutBuffer;
    const int32_t values[5] = {L.X(index), L.Y(index), L.Colour(index), L.Size(index), L.Tab(index)};
    for (int k = 0; k < 5; ++k) Text1[236 + k].SetText(text::Format(values[k], "######0"));
    // StoreAttribute() writes to this field. Boxes above 235 do not change it, so it still names
    // the sheet field while the attributes are edited.
    CurrentField = static_cast<int16_t>(index);
    Label1[20].SetCaption(text::Format(index, "#####0"));
    Label1[21].SetCaption(Text1[index].Text());
    if (L.Tab(index) != 0) EnterTarget = L.Tab(index);
  }
  Text1[index].SetMaxLength(0);
  Text1[index].SetSelStart(0);
}

void LISPQ::Text1_KeyDown(int index, int& code, int) {
  if (code == forms::vbKeyUp && index > 0) Text1[index - 1].SetFocus();
}

void LISPQ::Text1_KeyPress(int index, int& key) {
  if (key != forms::vbKeyReturn) return;
  key = 0;
  // Return goes to the field's own tab target, else to the next box; from box 242 it goes to the
  // box after the last sheet field visited. The target -999 leads to the save button.
  int target = index + 1;
  if (index == 242) target = CurrentField + 1;
  else if (index <= 235 && EnterTarget != 0) target = EnterTarget;
  if (target == -999) {
    Command1[4].SetEnabled(true);
    Command1[4].SetFocus();
  } else if (target >= 0 && Text1.Exists(target)) {
    Text1[target].SetFocus();
  }
}

void LISPQ::Text1_LostFocus(int i) {
  EnterTarget = 0;
  forms::TextBox& box = Text1[i];
  // Text and value are taken once, before any correction, so the checks below judge what was typed
  // and not what an earlier check put into the box.
  const std::string t = text::Trim(box.Text());
  const double v = text::Val(t);
  auto& g = p235::G();
  if (i >= 45 && i <= 59 && t != "%") box.SetText("g/l");
  if (i >= 30 && i <= 44 && (text::Len(t) > 10 || v > 100 || v == 0)) box.SetText("");
  if (i >= 60 && i <= 74 && (text::Len(t) > 3 || v > 100 || v == 0)) box.SetText("");
  if ((i == 142 || i == 143) && (text::Len(t) > 10 || v > 10000 || v == 0)) box.SetText("");
  if (i >= 90 && i <= 104) {
    std::string k = t == "a" ? "A" : (t == "d" ? "D" : t);
    box.SetText(k == "A" || k == "D" ? k : "");
  }
  // Looks the name up only when the name box is empty, so a name already entered by hand is kept.
  if (i >= 0 && i <= 14 && !t.empty() && Text1[i + 15].Text().empty()) {
    int16_t found = 0;
    FileOk(p235::FindDye(found, t), p235::kDyeMasterPath);
    if (found > 0) Text1[i + 15].SetText(text::Trim(g.DyeBuffer.Name()));
  }
  if (i >= 148 && i <= 150) Command1[4].SetEnabled(true);
  if (i >= 30 && i <= 147) Command1_Click(6);
  // A short number typed into a name field is replaced by that entry of its list: 17 in field 161
  // fetches entry 17 of list 5. Other text stays as typed.
  if (const int k = NameFieldIndex(i); k >= 0 && !t.empty() && text::Len(t) < 5) {
    int32_t n = text::CLng(v);
    if (n >= 1 && n <= 1200) {
      g.NameListNo = static_cast<int16_t>(2 * k + 1);
      int16_t rec = static_cast<int16_t>(n);
      if (FileOk(p235::NameListFile(1, rec), p235::NameListPath(g.NameListNo))) box.SetText(text::Trim(g.NameBuffer.Name()));
      // Returned to 0 because Form_Activate() also acts on this number.
      g.NameListNo = 0;
    }
  }
  if (i >= 236 && i <= 240) StoreAttribute(i);
  if (i == 241 || i == 242) CheckRange(i);
}

// Changes the layout buffer in memory; Command1_Click(2) writes it to file. Values out of range
// blank the box and are stored as 0, which PPCCA() draws as size 1 and Text1_KeyPress() treats as
// no tab target.
void LISPQ::StoreAttribute(int box) {
  auto& L = p235::G().LayoutBuffer;
  const int f = CurrentField;
  int32_t v = IntOf(box);
  switch (box) {
    case 236:
      L.SetX(f, v);
      break;
    case 237:
      L.SetY(f, v);
      break;
    case 238:
      if (v < 0 || v > 15) {
        Text1[box].SetText("");
        v = 0;
      }
      L.SetColour(f, static_cast<int16_t>(v));
      break;
    case 239:
      if (v > 500) {
        Text1[box].SetText("");
        v = 0;
      }
      L.SetSize(f, text::CInt(v));
      break;
    case 240:
      // -999 is let through as the mark for the save button, although it is no field number.
      if (v > 235 && v != -999) {
        Text1[box].SetText("");
        v = 0;
      }
      L.SetTab(f, text::CInt(v));
      break;
    default:
      break;
  }
}
