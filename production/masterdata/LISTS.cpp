/*
 * Shows and prints the hits left by a usage-log search. A hit gives a month and a record number,
 * so DrawRow first reads the hit and then fetches the record from that month's log. Form_Load puts
 * the hit count and the print range into labels, and PRINTS and lPRINTS read their bounds back
 * from those captions, so the labels must be filled before either runs. Clicking the preview or
 * finishing a print closes the form.
 */
#include "production/masterdata/LISTS.h"

#include <algorithm>
#include <cmath>

#include "common/fieldwords.h"
#include "common/vbdat.h"
#include "platform/print/print.h"
#include "production/ADCC.h"
#include "production/recipes/screenshare.h"

namespace {

using prodshare::CatalogueCaption;

using text::Format;
using text::Trim;
using text::Val;

void DrawAt(print::Canvas& c, double x, double y, const std::string& t) {
  c.SetCurrentX(x);
  c.SetCurrentY(y);
  c.Print(t);
}

int32_t Hits() {
  int32_t n = 0;
  ADCC::SearchHitFile(0, n);
  return n;
}

}  // namespace

LISTS::LISTS() : Form("LISTS") {
  SetCaption("搜尋結果 Search hits");
  SetControlBox(false);
  Label1[2].SetCaption("TO");
  Label1[4].SetCaption("PATH");
  Label1[5].SetCaption("NAME");
  Text1[0].SetText("C:\\adcc\\DAT");
  for (int i : {0, 1, 3, 6}) {
    Label1[i].SetBackColor(0);
    Label1[i].SetForeColor(15);
  }
  Command1[0].SetCaption("取消 Cancel");
  Command1[1].SetCaption("列印 Print");
  Command1[2].SetCaption("檔案 File");
  Picture1.SetBackColor(0);
  Picture1.OnClick([this] { Unload(); });
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Layout();
}

void LISTS::Layout() {
  using namespace forms::lay;
  // The path and name boxes have no work in this program: they stay hidden.
  for (forms::Control* c : {static_cast<forms::Control*>(&Command1[2]), static_cast<forms::Control*>(&Label1[4]),
                            static_cast<forms::Control*>(&Label1[5]), static_cast<forms::Control*>(&Text1[0]),
                            static_cast<forms::Control*>(&Text1[1])})
    c->SetVisible(false);
  // The first hit's month (yyyymm), the hits' count and the range printed ("######0").
  const std::string month = records::FullField(6), count = records::WidestNumber("######0", false);
  SetLayout(Row({Group("預覽 Preview", Cell(Picture1).W(11655).H(10575)),
                 Col({Group("月 Month", Cell(Label1[0]).Chars(8).Says({month})), Group("筆數 Hits", Cell(Label1[6]).Chars(8).Says({count})),
                      Group("範圍 Range", Col({Cell(Label1[1]).Chars(8).Says({count}), Cell(Label1[2]), Cell(Label1[3]).Chars(8).Says({count})})),
                      Cell(Command1[1]), Cell(Command1[0])})}));
}

void LISTS::Form_Load() {
  CenterOnScreen();
  const int32_t n = Hits();
  Label1[6].SetCaption(Format(n, "######0"));
  Label1[0].SetCaption("");
  if (n >= 1) {
    int32_t first = 1;
    // The heading month comes from the first hit alone, while DrawRow looks up each record under
    // its own hit's month. With no hits the heading stays blank.
    if (ADCC::SearchHitFile(1, first)) Label1[0].SetCaption(ADCC::G().SearchHitRow.Month());
  }
  const auto& range = prodshare::S().HitPrintRange;
  Label1[1].SetCaption(Format(range[0], "######0"));
  Label1[3].SetCaption(Format(range[1], "######0"));
  pvbvb();
}

void LISTS::pvbvb() {
  Command1[1].SetCaption(CatalogueCaption(2018, Command1[1].Caption()));
  Command1[0].SetCaption(CatalogueCaption(2077, Command1[0].Caption()));
  Command1[2].SetCaption(CatalogueCaption(2060, Command1[2].Caption()));
}

void LISTS::Form_Activate() { PRINTS(); }

bool LISTS::DrawRow(print::Canvas& c, int32_t hit, double y) {
  int32_t h = hit;
  if (!ADCC::SearchHitFile(1, h)) return false;
  const std::string month = ADCC::G().SearchHitRow.Month();
  int32_t rec = ADCC::G().SearchHitRow.Row();
  int16_t e = 0;
  ADCC::UsageLogFile(1, rec, e, month);
  if (e) return false;
  const auto& u = ADCC::G().UsageLogRow;
  const float actual = u.F32(71);
  // The difference is capped upwards only: 1500 less an actual weight of 200 is 1300 and shows as
  // 999.0.
  const float diff = std::min(u.F32(144) - actual, 999.0f);
  // The percentage loses its sign and stops at 99.99, so -120 shows as 99.99%.
  const float pct = std::min(std::fabs(u.F32(79)), 99.99f);
  DrawAt(c, 400, y, Format(ADCC::G().SearchHitRow.Row(), "######0"));
  DrawAt(c, 1300, y, Trim(u.Text(1, 20)));
  DrawAt(c, 2800, y, Trim(u.Text(137, 1)));
  DrawAt(c, 3400, y, Format(actual, "######0.0#"));
  // A negative difference starts 50 units further left to leave room for its minus sign.
  DrawAt(c, diff >= 0 ? 4750 : 4700, y, Format(diff, "##0.0#"));
  DrawAt(c, 5800, y, Format(pct, "#0.0#") + "%");
  DrawAt(c, 7100, y, u.Text(83, 2) + u.Text(85, 2) + u.Text(87, 2));
  DrawAt(c, 8100, y, Trim(u.Text(89, 30)));
  DrawAt(c, 8300, y, Trim(u.Text(119, 6)));
  DrawAt(c, 9900, y, Trim(u.Text(125, 6)));
  return true;
}

void LISTS::PRINTS() {
  auto& c = Picture1.canvas;
  c.Cls();
  c.SetFontSize(12);
  c.SetForeColor(forms::RGB(255, 255, 255));
  DrawAt(c, 400, 500, "<<<     " + Label1[0].Caption() + "    >>>");
  const int32_t first = static_cast<int32_t>(Val(Label1[1].Caption()));
  // Both ends are drawn, so first + 50 gives 51 hits: from 10 it runs to 60 unless the hit count
  // is lower. The upper end of the print range plays no part in the preview.
  const int32_t end = std::min(first + 50, static_cast<int32_t>(Val(Label1[6].Caption())));
  double y = 1000;
  // The step in y does not depend on what DrawRow returns, so a hit that cannot be read leaves an
  // empty line.
  for (int32_t i = first; i <= end; ++i, y += 350) DrawRow(c, i, y);
}

void LISTS::lPRINTS() {
  auto& p = print::Printer();
  const int32_t first = static_cast<int32_t>(Val(Label1[1].Caption()));
  // Numbers past the last hit print nothing.
  const int32_t last = std::min(static_cast<int32_t>(Val(Label1[3].Caption())), Hits());
  p.SetFontSize(12);
  p.SetForeColor(forms::RGB(0, 0, 0));
  DrawAt(p, 100, 500, "<<<     " + Label1[0].Caption() + "    >>>");
  double y = 1000;
  for (int32_t i = first; i <= last; ++i) {
    DrawRow(p, i, y);
    y += 350;
    // The test against last prevents a blank page when the final hit fills the sheet exactly. With
    // 36 hits, the 35th moves y to 13250 and the 36th starts the second page at 500.
    if (y > 13000 && i < last) {
      p.NewPage();
      y = 500;
    }
  }
  p.EndDoc();
}

void LISTS::Command1_Click(int index) {
  if (index == 1) {
    // Printing comes before Unload because lPRINTS takes its range and heading from this form's
    // labels.
    lPRINTS();
    Unload();
  } else if (index == 0) {
    Unload();
  }
}
