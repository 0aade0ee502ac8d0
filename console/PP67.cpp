/*
 * Shows the stock records of the bottles as a table and writes the operator's clicks back to the
 * stock file. Activation reads the headings and picks a fill amount and an hour limit, and that
 * last pick draws the table. A refill or a clearing goes through WriteBottle, after which prints
 * reads the records again. Reading and writing share the one buffer plsdat::G().BottleStock: YMDDD
 * and the getters speak of the record read last, so the read has to come before them.
 */
#include "console/PP67.h"

#include "common/vbdat.h"
#include "console/consoletables.h"
#include "console/plsdat.h"
#include "platform/forms/layout.h"
#include "platform/text/text.h"

using consoletables::T;

namespace {

constexpr int kBlack = 0, kMagenta = 5, kGrey = 8, kLightCyan = 11, kLightGrey = 7, kLightRed = 12;
const char* const kHourLimits[] = {"0.5", "1", "2", "3", "4", "8", "16", "24", "48", "72", "96", "120"};

std::string Catalogue(int16_t record) {
  int16_t mode = 1, set = 0;
  if (!vbdat::TextStoreFile(mode, record, set)) return "";
  return text::Trim(vbdat::G().TextStoreResult);
}

// Whole hours of a point in time on the table's calendar: years of 365 days, February 28.
long Hours(long year, long month, long day, long hour) {
  // February 29 falls on the same hours as March 1 here. In a leap year a fill on February 28 at
  // 10:00 is 24 hours old on March 1 at 10:00, not 48.
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  long before = 0;
  for (long m = 1; m < month && m <= 12; ++m) before += kDays[m - 1];
  return (year - 1900) * 8760 + 24 * before + (day - 1) * 24 + hour;
}

// Twelve digits without separators: March 5, 2024, 9:07 gives "202403050907". YMDDD cuts the parts
// out by position, so the zero padding must stay.
std::string NowStamp() {
  const text::DateTime n = text::Now();
  return text::Format(n.year, "0000") + text::Format(n.month, "00") + text::Format(n.day, "00") +
         text::Format(n.hour, "00") + text::Format(n.minute, "00");
}

}  // namespace

// The 120 bottles in five columns of 24 rows (position, filled, remaining, hours, estimate)
// under the column headings, the hour limits, fill amounts, password and buttons below.
void PP67::Layout() {
  using namespace forms::lay;
  std::vector<Node> columns;
  for (int c = 0; c < 5; ++c) {
    std::vector<Node> g;
    // The headings of the first four columns are the window's own labels; the fifth repeats them.
    for (int k = 0; k < 5; ++k) g.push_back(c < 4 ? Cell(Label1[5 * c + k]) : Text(Label1[k].Caption()));
    for (int n = 24 * c; n < 24 * c + 24; ++n) {
      g.push_back(Cell(Label2[n]).Chars(3).Says({"120"}));
      g.push_back(Cell(Label3[n]).Sample("8888.8"));
      g.push_back(Cell(Label4[n]).Sample("8888.8"));
      g.push_back(Cell(Label5[n]).Sample("8888"));
      g.push_back(Cell(Label8[n]).Sample("8888.8"));
    }
    columns.push_back(Grid(5, g));
  }
  SetLayout(Col({
      Group("母液瓶 Stock bottles", Row(columns)),
      Row({Group("時限 Hour limits", Cells(Label6).Chars(3)), Group("填充量 Fill amounts", Cells(Label7).Chars(4)),
           Group("密碼 Password", Cell(Text1[0]).Chars(8)), Cell(Command1[0]), Cell(Command1[1])}),
  }));
}

PP67::PP67() : Form("PP67") {
  SetSize(15000, 11000);
  for (int n = 0; n < 120; ++n) {
    // Four column groups of 30 rows.
    const int x = 200 + (n / 30) * 3700, y = 700 + (n % 30) * 320;
    Label2[n].Move(x, y, 500, 300);
    Label3[n].Move(x + 520, y, 650, 300);
    Label4[n].Move(x + 1190, y, 750, 300);
    Label5[n].Move(x + 1960, y, 550, 300);
    Label8[n].Move(x + 2530, y, 750, 300);
  }
  for (int k = 0; k < 20; ++k) Label1[k].Move(200 + (k / 5) * 3700 + (k % 5) * 650, 350, 640, 300);
  for (int i = 0; i <= 11; ++i) Label6[i].SetCaption(kHourLimits[i]);
  // Runs from 100 at index 1 to 1000 at index 19; index 17, the choice made on activation, is 900.
  for (int i = 1; i <= 19; ++i) Label7[i].SetCaption(std::to_string(50 + 50 * i));
  Text1[0].SetPasswordChar("*");
  Command1[0].SetCaption("0");
  Command1[0].SetEnabled(false);
  Command1[1].SetCaption("End");
  Layout();

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
}

void PP67::Form_Load() { CenterOnScreen(); }

// Each activation goes back to 900 and 4 hours. Label6_Click comes last because it ends in prints,
// which fills the rows.
void PP67::Form_Activate() {
  pvbvb();
  Label7_Click(17);
  Label6_Click(4);
}

void PP67::pvbvb() {
  SetCaption(Catalogue(1001));
  for (int k = 0; k < 20; ++k) Label1[k].SetCaption(Catalogue(static_cast<int16_t>(1002 + k % 5)));
  Layout();   // the fifth column repeats the headings just read
}

// Takes the difference in whole hours first, then corrects it by the minutes. A stamp of 10:50
// read at 12:20 gives 2 hours, less one borrowed hour, plus (60 - 50 + 20) / 60, which is 1.5.
float PP67::YMDDD(int16_t which) {
  const auto& r = plsdat::G().BottleStock;
  const std::string s = which == 0 ? r.FillTime() : r.UpdateTime();
  auto part = [&](int from, int len) { return static_cast<long>(text::Val(text::Mid(s, from, len))); };
  const long y = part(1, 4), mo = part(5, 2), d = part(7, 2), h = part(9, 2), mi = part(11, 2);
  const text::DateTime n = text::Now();
  // A blank stamp has the year 0 and ends here, as does a year after the present one.
  if (y < 2000 || y > n.year) return -99;
  const long diff = Hours(n.year, n.month, n.day, n.hour) - Hours(y, mo, d, h);
  if (diff > 999) return 999;
  if (mi <= n.minute) return static_cast<float>(diff + (n.minute - mi) / 60.0);
  return static_cast<float>(diff - 1 + (60 - mi + n.minute) / 60.0);
}

// A low amount outranks the age: 150 is magenta and 60 light red whatever the hours. Only 200 and
// more, or 0 and less, are coloured by age; with a limit of 4, 3.9 hours gives light cyan and 4
// hours light grey.
int16_t PP67::StockColour(float v, float u) const {
  if (v >= 100 && v < 200) return kMagenta;
  if (v > 0 && v < 100) return kLightRed;
  return u < HourLimit ? kLightCyan : kLightGrey;
}

void PP67::prints() {
  for (int16_t n = 1; n <= 120; ++n) {
    const int i = n - 1;
    int16_t mode = 8, rec = n;
    std::string code;
    float concentration = 0;
    // Stays 0 when no dye record is found, and 0 means that the fill can't expire in the colour
    // test below.
    long validity = 0;
    if (plsdat::DyeMasterFile(mode, rec, code, concentration) && rec > 0)
      validity = static_cast<long>(text::Val(plsdat::G().DyeMaster.Validity()));
    Label2[i].SetCaption(text::Format(n, "##0"));
    int16_t m = 1, r = n;
    // Fills the shared buffer for this row; the captions, colours and both YMDDD calls below
    // depend on it.
    plsdat::BottleStockFile(m, r);
    const auto& stock = plsdat::G().BottleStock;
    const float u = YMDDD(1);
    Label3[i].SetCaption(text::Format(stock.Filled(), "##0"));
    Label4[i].SetCaption(text::Format(stock.Remaining(), "##0.0"));
    Label4[i].SetForeColor((u == -99 || u > 120) ? kGrey : StockColour(stock.Remaining(), u));
    const float f = YMDDD(0);
    // Without a fill stamp the two amounts written above are blanked again. This is how a cleared
    // bottle looks.
    if (f == -99) {
      Label5[i].SetCaption("-");
      Label3[i].SetCaption("");
      Label4[i].SetCaption("");
    } else {
      Label5[i].SetCaption(text::Format(f, "##0"));
    }
    Label5[i].SetForeColor(validity > 0 && f > validity ? kLightRed : kLightGrey);
    Label8[i].SetCaption(text::Format(stock.Estimated(), "##0.0"));
    if (u == -99) {
      Label8[i].SetCaption("-");
      Label8[i].SetForeColor(kLightGrey);
    } else {
      Label8[i].SetForeColor(u > 120 ? kGrey : StockColour(stock.Estimated(), u));
    }
  }
}

// Reads the record before changing it, so that the fields not set here keep their contents through
// the write. A number outside 1 to 120 is dropped without a message.
void PP67::WriteBottle(int16_t bottle, int16_t filled, float amount, const std::string& stamp) {
  if (bottle < 1 || bottle > 120) return;
  int16_t mode = 1, rec = bottle;
  plsdat::BottleStockFile(mode, rec);
  auto& r = plsdat::G().BottleStock;
  r.SetFilled(filled);
  r.SetRemaining(amount);
  r.SetEstimated(amount);
  r.SetFillTime(text::PadRight(stamp, 12));
  r.SetUpdateTime(text::PadRight(stamp, 12));
  mode = 2;
  // Set again so that the write goes to this bottle whatever the read left in rec.
  rec = bottle;
  plsdat::BottleStockFile(mode, rec);
}

// The bottle number comes from the caption prints wrote in the row, not from the index. An empty
// caption counts as 0, which WriteBottle ignores.
void PP67::Label3_Click(int index) {
  const int16_t bottle = text::CInt(text::Val(Label2[index].Caption()));
  WriteBottle(bottle, text::CInt(FillAmount), FillAmount, NowStamp());
  prints();
}

void PP67::Label2_Click(int index) {
  // The empty stamp is padded to blanks, which YMDDD reports as -99.
  WriteBottle(text::CInt(text::Val(Label2[index].Caption())), 0, 0, "");
  prints();
}

// Redraws the table because StockColour compares the hours with HourLimit. Label7_Click needs no
// redraw, as its amount only counts for the next refill.
void PP67::Label6_Click(int index) {
  for (int k = 0; k <= 11; ++k) Label6[k].SetBackColor(kBlack);
  Label6[index].SetBackColor(kLightRed);
  HourLimit = static_cast<float>(text::Val(Label6[index].Caption()));
  prints();
}

void PP67::Label7_Click(int index) {
  for (int k = 1; k <= 19; ++k) Label7[k].SetBackColor(kBlack);
  Label7[index].SetBackColor(kLightRed);
  FillAmount = static_cast<float>(text::Val(Label7[index].Caption()));
}

void PP67::Command1_Click(int index) {
  if (index == 0) {
    // The button locks itself again, so each clearing of the whole table needs the password anew.
    Command1[0].SetEnabled(false);
    for (int16_t n = 1; n <= 120; ++n) WriteBottle(n, 0, 0, "");
    prints();
  } else if (index == 1) {
    Unload();
  }
}

void PP67::Text1_GotFocus(int index) {
  forms::TextBox& t = Text1[index];
  t.SetMaxLength(0);
  t.SetOvertype(true);
  t.SetSelStart(0);
}

void PP67::Text1_KeyDown(int, int& code, int) {
  if (code == forms::vbKeyUp) code = 0;   // no box above the password box
}

void PP67::Text1_KeyPress(int index, int& key) {
  if (key != forms::vbKeyReturn) return;
  key = 0;
  if (text::Trim(Text1[index].Text()) == T().OperatorPassword) {
    Command1[0].SetEnabled(true);
    // The focus goes to End and not to the button just enabled, so a second Enter does not fall on
    // the clearing.
    Command1[1].SetFocus();
  }
}
