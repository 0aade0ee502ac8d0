/*
 * Draws the dye master as text lines in a picture box and can send the same lines to the printer.
 * Activation takes the paper size from settings, prepares the canvas through LIST and shows the
 * bottle list; the buttons then switch lists or print. Both lists go through Put, so screen and
 * paper share coordinates. Record reads refill the one shared CurrentDyeMaster, so a record's
 * fields have to be used before the next read. LastList carries the choice of list over to the
 * Print button.
 */
#include "hub/listaaa.h"

#include <array>

#include "hub/adppdat.h"
#include "hub/list77.h"
#include "platform/print/print.h"
#include "platform/text/text.h"

namespace {

// Paper length or width from a record of settings file 80: tenths of a millimetre in its
// first seven characters; above 30000 is 30000, below 10 is 0.
int16_t PaperValue(int16_t record) {
  // A failed read gives 0, which Form_Activate takes as "no paper size set".
  if (!adppdat::NumberedSettingFile(1, record, 80)) return 0;
  std::string t = text::Left(adppdat::G().CurrentNumberedSetting.Text20(), 7);
  int32_t v = text::CLng(text::Val(t));
  // Limited before the cast, as int16_t ends at 32767: a stored 45000 becomes 30000 instead of
  // failing to fit.
  if (v > 30000) v = 30000;
  if (v < 10) v = 0;
  return static_cast<int16_t>(v);
}

std::string KindLetter(const records::DyeMasterRecord& r) { return r.Kind() == "D" ? "D" : "A"; }
std::string UnitText(const records::DyeMasterRecord& r) { return text::Trim(r.Unit()) == "%" ? "%  " : "g/l"; }

// Highest y at which a line may start. With 250 per line and a start at 400, the 40th line stands
// at 10150 and the next, 10400, is too low.
constexpr double kLastY = 10299;

// A field never written holds zero bytes: shown as blanks.
std::string Clean(std::string t) {
  // Zero bytes turn into blanks before Trim, so an unwritten code comes out empty and list2 can
  // skip its record.
  for (char& c : t)
    if (c == '\0') c = ' ';
  return text::Trim(t);
}

}  // namespace

listaaa::listaaa() : Form("listaaa") {
  SetCaption("Form1");
  SetSize(12600, 11400);
  static const char* const caps[] = {"1 ~ 300", "Name", "Print", "End"};
  for (int i = 0; i <= 3; ++i) {
    Command1[i].SetCaption(caps[i]);
    Command1[i].Move(0, 200 + i * 500, 390, 450);
  }
  Picture1.Move(400, 0, 11500, 10500);
  Picture1.SetBackColor(15);
  // The list surface at its full size, the buttons beside it.
  using namespace forms::lay;
  SetLayout(Row({Group("染料與助劑主檔 Dye and chemical master", Cell(Picture1).W(11500).H(10500)),
                 Group("清單 List", Col(Each(Command1)))}));
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
}

void listaaa::Form_Activate() {
  int16_t length = PaperValue(63);
  int16_t width = PaperValue(64);
  // Both sizes have to exceed 10; if either is missing, the printer keeps the paper it had.
  if (length > 10 && width > 10) list77::SetPaper(1, length, width);
  LIST(1);
  // Goes through the button handler, so each activation also sets LastList back to 1.
  Command1_Click(0);
}

void listaaa::LIST(int16_t show) {
  Picture1.Cls();
  if (show == 1) {
    // Back to its place in the window's layout, at full size.
    Arrange();
    Picture1.canvas.SetForeColor(print::Color::Palette(0));
    Picture1.canvas.SetFontSize(9);
    Picture1.canvas.SetFillStyle(print::kFillTransparent);
  } else {
    Picture1.Move(-1, -1, 1, 1);
  }
}

// The canvas relies on the font and colour set by LIST(1); the printer gets its own with every
// line.
void listaaa::Put(double x, double y, const std::string& line, bool toPrinter) {
  print::Canvas& c = Picture1.canvas;
  c.SetCurrentX(x);
  c.SetCurrentY(y);
  c.Print(line);
  if (toPrinter) {
    print::Canvas& p = print::Printer();
    p.SetFontSize(9);
    p.SetForeColor(print::Color::Palette(0));
    p.SetCurrentX(x);
    p.SetCurrentY(y);
    p.Print(line);
  }
}

void listaaa::LIST1(int16_t print) {
  LastList = 1;
  Picture1.Cls();
  adppdat::State& s = adppdat::G();
  std::string key;
  int16_t count = 0;
  adppdat::DyeMasterFile(0, count, key);
  if (count > 300) count = 300;
  // Indexed by bottle number, so slot 0 stays unused. noted holds the record that names the
  // bottle, conc its concentration there.
  std::array<int16_t, 301> noted{};
  std::array<float, 301> conc{};
  for (int16_t r = 1; r <= count; ++r) {
    int16_t n = r;
    if (!adppdat::DyeMasterFile(1, n, key)) continue;
    for (int st = 1; st <= 4; ++st) {
      int16_t b = s.CurrentDyeMaster.Bottle(st);
      if (b >= 1 && b <= 300) {
        // When two records name the same bottle, the later one wins: with records 5 and 9 both on
        // bottle 12, noted[12] ends as 9.
        noted[static_cast<size_t>(b)] = r;
        conc[static_cast<size_t>(b)] = s.CurrentDyeMaster.Concentration(st);
      }
    }
  }
  static constexpr double kColumns[3] = {400, 3900, 7500};
  int column = 0;
  double y = 400;
  for (int b = 1; b <= 300; ++b) {
    // Zero also marks a bottle that no record named, so gaps in the numbering take up no line.
    if (!(conc[static_cast<size_t>(b)] > 0)) continue;
    int16_t n = noted[static_cast<size_t>(b)];
    // Read again, because the first pass left its last record in the shared buffer.
    adppdat::DyeMasterFile(1, n, key);
    const records::DyeMasterRecord& r = s.CurrentDyeMaster;
    std::string line = text::Format(b, "000") + "   " + r.Code() + " " +
                       text::Format(conc[static_cast<size_t>(b)], "0.0000") + "   " + KindLetter(r) + "   " +
                       UnitText(r);
    Put(kColumns[column], y, line, print == 1);
    y += 250;
    if (y > kLastY) {
      y = 400;
      ++column;
      if (column > 2) {
        // The screen shows one page of three columns, at most 120 bottles; only a print run goes
        // on to a new page.
        if (print != 1) break;
        // The parameter print does not hide the namespace here: a name before :: is looked up
        // among namespaces and types only.
        print::Printer().NewPage();
        Picture1.Cls();
        column = 0;
      }
    }
  }
  if (print == 1) {
    print::Printer().EndDoc();
    Unload();
  }
}

void listaaa::list2(int16_t print) {
  LastList = 2;
  Picture1.Cls();
  adppdat::State& s = adppdat::G();
  std::string key;
  int16_t count = 0;
  adppdat::DyeMasterFile(0, count, key);
  if (count > 300) count = 300;
  double y = 600;
  for (int16_t rec = 1; rec <= count; ++rec) {
    int16_t n = rec;
    if (!adppdat::DyeMasterFile(1, n, key)) continue;
    const records::DyeMasterRecord& r = s.CurrentDyeMaster;
    // A record needs both a code and a concentration in its first slot to be listed; later slots
    // alone do not bring it in.
    if (Clean(r.Code()).empty() || !(r.Concentration(1) > 0)) continue;
    std::string line = r.Code() + KindLetter(r) + "  " + UnitText(r) + "  ";
    for (int st = 1; st <= 6; ++st) {
      if (!(r.Concentration(st) > 0)) continue;
      line += "   (  " + text::Format(r.Concentration(st), "#0.00#") + "  ," + text::Format(r.Bottle(st), "000") + "  )";
    }
    line += "     " + Clean(r.Name());
    Put(600, y, line, print == 1);
    y += 250;
    if (y > kLastY) {
      if (print != 1) break;
      print::Printer().NewPage();
      Picture1.Cls();
      // Later pages start at 400 and hold 40 lines; the first starts at 600 and holds 39.
      y = 400;
    }
  }
  if (print == 1) {
    print::Printer().EndDoc();
    Unload();
  }
}

void listaaa::Command1_Click(int index) {
  switch (index) {
    case 0: LIST1(0); break;
    case 1: list2(0); break;
    case 2:
      // Repeats the list shown last, this time with the printer on; the list method then ends the
      // document and closes the window.
      if (LastList == 2) list2(1);
      else LIST1(1);
      break;
    case 3: Unload(); break;
    default: break;
  }
}
