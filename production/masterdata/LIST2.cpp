/*
 * Adds up one month of usage-log weights per chemical-master row and shows the sums in a picture
 * box or on the printer. Loading sets the month caption; activation then rebuilds Totals and draws
 * the preview, so the buttons work on sums that are already there. Both outputs share DrawRow and
 * the same mode: 2 leaves out rows whose total is not above zero, while 1 takes them all.
 */
#include "production/masterdata/LIST2.h"

#include "common/fieldwords.h"
#include "common/vbdat.h"
#include "platform/print/print.h"
#include "production/ADCC.h"
#include "production/recipes/screenshare.h"

namespace {

using prodshare::CatalogueCaption;

using text::Format;
using text::Trim;

void DrawAt(print::Canvas& c, double x, double y, const std::string& t) {
  c.SetCurrentX(x);
  c.SetCurrentY(y);
  c.Print(t);
}

int MasterRows() {
  int16_t n = 0, e = 0;
  ADCC::ChemicalMasterFile(0, n, e, "");
  return n;
}

}  // namespace

LIST2::LIST2() : Form("LIST2") {
  SetCaption("化學品用量 Chemical usage");
  SetControlBox(false);
  for (int i = 0; i < 2; ++i) {
    Label1[i].SetBackColor(0);
    Label1[i].SetForeColor(15);
  }
  Command1[0].SetCaption("END");
  Command1[1].SetCaption("PRINT");
  Command1[2].SetCaption("PRINT > 0");
  Command1[3].SetCaption("列印 Print");
  Command1[4].SetCaption("列印 Print>0");
  Picture1.SetBackColor(0);
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Layout();
}

void LIST2::Layout() {
  using namespace forms::lay;
  // The month (yyyymm) and its count of rows, whichever month is shown.
  SetLayout(Row({Group("預覽 Preview", Cell(Picture1).W(11295).H(10815)),
                 Col({Group("月 Month", Cell(Label1[0]).Chars(8).Says({records::FullField(6)})),
                      Group("列數 Rows", Cell(Label1[1]).Chars(6).Says({records::WidestNumber("####0", false)})),
                      Cell(Command1[1]), Cell(Command1[2]), Cell(Command1[3]), Cell(Command1[4]), Cell(Command1[0])})}));
}

void LIST2::Form_Load() {
  CenterOnScreen();
  Label1[0].SetCaption(Trim(prodshare::S().UsageMonthKey));
  pvbvb();
}

void LIST2::pvbvb() {
  const std::string p = CatalogueCaption(2018, "列印 Print");
  Command1[3].SetCaption(p);
  Command1[4].SetCaption(p + ">0");
}

void LIST2::Form_Activate() {
  print333();
  PRINTS(2);
}

void LIST2::print333() {
  // Activation can happen more than once, so the sums start from zero; otherwise a second pass
  // would double them.
  Totals.fill(0);
  const std::string month = Trim(prodshare::S().UsageMonthKey);
  int32_t n = 0;
  int16_t e = 0;
  ADCC::UsageLogFile(0, n, e, month);
  for (int32_t j = 1; j <= n; ++j) {
    int32_t r = j;
    ADCC::UsageLogFile(1, r, e, month);
    if (e) continue;
    const auto& u = ADCC::G().UsageLogRow;
    const float actual = u.F32(71);
    const int16_t row = u.I16(148);
    // Only rows the master can hold are totalled; the others are passed over.
    if (actual <= 0 || row <= 0 || row > 600) continue;
    // Weight counts in proportion to its concentration: 250 at 40 % adds 100. A concentration of
    // zero or below counts as 100 %, so the same 250 is added in full.
    float c = u.F32(140);
    if (c <= 0) c = 100;
    Totals[static_cast<size_t>(row)] += actual * c / 100;
  }
}

void LIST2::DrawRow(print::Canvas& c, int i, double y) {
  int16_t r = static_cast<int16_t>(i), e = 0;
  ADCC::ChemicalMasterFile(1, r, e, "");
  // This refers to the shared row and is no copy, so no other master row may be read before the
  // last column is drawn.
  const auto& m = ADCC::G().ChemicalMasterRow;
  const float t = Totals[static_cast<size_t>(i)];
  DrawAt(c, 700, y, Format(i, "##0"));
  DrawAt(c, 1400, y, Trim(m.Code()));
  DrawAt(c, 2900, y, Format(m.Concentration(), "##0.0###") + "%");
  DrawAt(c, 3900, y, m.Unit() + m.Type());
  // A total of 1234.5 shows as 1234.5 g and 1.23 kg; zero shows dashes in both columns.
  DrawAt(c, 4600, y, t == 0 ? "---" : "g :  " + Format(t, "#######0.0#"));
  DrawAt(c, 6600, y, t == 0 ? "---" : "kg :  " + Format(t / 1000, "#####0.0#"));
  DrawAt(c, 8000, y, Trim(m.Name()));
}

void LIST2::PRINTS(int mode) {
  auto& c = Picture1.canvas;
  c.Cls();
  const int n = MasterRows();
  Label1[1].SetCaption(Format(n, "####0"));
  c.SetFontSize(12);
  c.SetForeColor(forms::RGB(255, 255, 255));
  DrawAt(c, 700, 500, "<<<     " + Label1[0].Caption() + "    >>>");
  double y = 1000;
  for (int i = 1; i <= n && i <= 600; ++i) {
    if (mode == 2 && Totals[static_cast<size_t>(i)] <= 0) continue;
    DrawRow(c, i, y);
    y += 350;
    // The preview has no second page: rows start at 1000 and step by 350, so after the 35th y is
    // 13250 and drawing stops.
    if (y > 13000) break;
  }
}

void LIST2::lPRINTS(int mode) {
  auto& p = print::Printer();
  const int n = MasterRows();
  Label1[1].SetCaption(Format(n, "####0"));
  p.SetFontSize(12);
  p.SetForeColor(forms::RGB(0, 0, 0));
  DrawAt(p, 700, 500, "<<<     " + Label1[0].Caption() + "    >>>");
  double y = 1000;
  bool pending = false;
  for (int i = 1; i <= n && i <= 600; ++i) {
    if (mode == 2 && Totals[static_cast<size_t>(i)] <= 0) continue;
    if (pending) {
      p.NewPage();
      y = 500;
      pending = false;
    }
    DrawRow(p, i, y);
    y += 350;
    // A full page only sets the flag; the break waits until another row passes the mode test, so
    // no blank last page comes out. The first page holds 35 rows, later ones 36 because they start
    // at 500.
    if (y > 13000) pending = true;
  }
  p.EndDoc();
}

void LIST2::Command1_Click(int index) {
  switch (index) {
    case 0: Unload(); break;
    case 1: PRINTS(1); break;
    case 2: PRINTS(2); break;
    case 3: lPRINTS(1); break;
    case 4: lPRINTS(2); break;
    default: break;
  }
}
