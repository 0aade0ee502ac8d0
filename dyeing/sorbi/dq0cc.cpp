/*
 * Shows the recorded runs of one pot and month and draws the chosen one. A query checks the typed
 * pot and yyyymm, forms the file name and reads the records one by one into a list; a chosen row
 * is read again from the same file and drawn. Each read goes through the shared T().History
 * buffer, so what it holds lasts only until the next read. There is one form, which closing merely
 * hides.
 */
#include "dyeing/sorbi/dq0cc.h"

#include <algorithm>
#include <memory>

#include "dyeing/sorbi/op777.h"
#include "dyeing/sorbi/sorbitables.h"
#include "platform/forms/layout.h"
#include "platform/text/text.h"

using namespace sorbi;

namespace {
std::unique_ptr<dq0cc> g_browser;
}

namespace sorbi {
void ShowRunHistory() {
  if (!g_browser) g_browser = std::make_unique<dq0cc>();
  g_browser->Show();
}
// Null until ShowRunHistory has made the form, and again after ResetRunHistory.
dq0cc* RunHistoryScreen() { return g_browser.get(); }
void ResetRunHistory() { g_browser.reset(); }
}  // namespace sorbi

dq0cc::dq0cc() : Form("dq0cc") {
  SetCaption("歷史追蹤 Run history");
  SetBackColor(7);
  auto label = [](forms::Label& l, int x, int y, int w, const std::string& caption) {
    l.Move(x, y, w, 300);
    l.SetCaption(caption);
    l.SetBackColor(0);
    l.SetForeColor(15);
    l.SetAlignment(forms::vbCenter);
  };
  label(Label1, 240, 240, 700, "盤號");
  Text1.Move(1000, 240, 600, 300);
  label(Label2, 1800, 240, 900, "年月");
  Text2.Move(2760, 240, 1100, 300);
  Command1[0].Move(4080, 200, 1100, 420);
  Command1[0].SetCaption("查詢");
  Command1[1].Move(5400, 200, 1100, 420);
  Command1[1].SetCaption("結束");
  List1.Move(240, 840, 3000, 4200);
  Picture1.Move(3480, 840, 6000, 4200);
  Picture1.SetBackColor(0);
  Label3.Move(240, 5220, 9240, 300);
  // The pot and month asked for with the buttons on top; the runs listed beside the curve of
  // the one chosen; the run's line below.
  using namespace forms::lay;
  SetLayout(Col({Row({Group("查詢 Query", Row({Cell(Label1), Cell(Text1).Chars(3), Cell(Label2), Cell(Text2).Chars(6)})),
                      Cell(Command1[0]), Cell(Command1[1])}),
                 Row({Group("染色記錄 Runs", Cell(List1).W(3000).H(4200)),
                      Group("溫度曲線 Temperature curve", Cell(Picture1).W(6000).H(4200))}),
                 Cell(Label3).W(9240).Says({op777::HistoryName(8, 9999, 12) + ": 32767 次",
                                            op777::HistoryName(8, 9999, 12) + ": 沒有紀錄 no runs", "盤號 1-8、年月 yyyymm"})}));
  OnLoad([this] { Form_Load(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  List1.OnClick([this] { List1_Click(); });
}

void dq0cc::Form_Load() {
  CenterOnScreen();
  const text::DateTime now = text::Now();
  Text1.SetText("1");
  Text2.SetText(text::Format(now.year, "0000") + text::Format(now.month, "00"));
  // Runs the query at once, so the form opens with this month's runs of pot 1.
  Command1_Click(0);
}

int dq0cc::ListRuns(int pot, int year, int month) {
  List1.Clear();
  Picture1.Cls();
  FileName = op777::HistoryName(pot, year, month);
  int16_t mode = 0, count = 0;
  op777::RunHistoryFile(mode, count, FileName);
  // The row's text must be made before the next read overwrites T().History. Row n stands for
  // record n, which List1_Click relies on.
  for (int16_t r = 1; r <= count; ++r) {
    int16_t read = 1, record = r;
    op777::RunHistoryFile(read, record, FileName);
    const auto& h = T().History;
    List1.AddItem(text::Format(r, "000") + "  " + h.Day() + "日 " + h.Hour() + ":" + h.Minute() + "  程式 " +
                  std::to_string(h.ProgramNumber()));
  }
  Label3.SetCaption(count > 0 ? FileName + ": " + std::to_string(count) + " 次" : FileName + ": 沒有紀錄 no runs");
  return count;
}

void dq0cc::Command1_Click(int i) {
  if (i == 1) {
    Hide();
    return;
  }
  const int pot = static_cast<int>(text::Val(text::Trim(Text1.Text())));
  const std::string ym = text::Trim(Text2.Text());
  // "202405" gives year 2024 and month 5. Input that fails the check below leaves the list and the
  // curve as they were.
  const int year = static_cast<int>(text::Val(text::Left(ym, 4))), month = static_cast<int>(text::Val(text::Mid(ym, 5, 2)));
  if (pot < 1 || pot > 8 || year < 1900 || month < 1 || month > 12) {
    Label3.SetCaption("盤號 1-8、年月 yyyymm");
    return;
  }
  if (ListRuns(pot, year, month) > 0) {
    List1.SetListIndex(0);
    DrawRun(1);
  }
}

void dq0cc::List1_Click() {
  // Rows count from 0 and records from 1.
  if (List1.ListIndex() >= 0) DrawRun(List1.ListIndex() + 1);
}

// The program as a line over its minutes from 0 degrees and the log as points, scaled to the
// picture: minutes across, degrees up to ten above the highest value.
void dq0cc::DrawRun(int record) {
  int16_t mode = 1, r = static_cast<int16_t>(record);
  // Blanked first, so that a read that brings nothing does not draw the run shown before.
  T().History = records::RunHistoryRecord();
  op777::RunHistoryFile(mode, r, FileName);
  const auto& h = T().History;
  auto& c = Picture1.canvas;
  c.Cls();
  double total = 0, top = 0;
  // Elements 1 to 20 are minutes and 21 to 40 the temperatures they lead to; the first temperature
  // of 0 ends the program.
  for (int i = 1; i <= 20; ++i) {
    if (h.Program(20 + i) == 0) break;
    total += h.Program(i);
    top = std::max<double>(top, h.Program(20 + i));
  }
  const int logged = std::min<int>(h.Log(0), 1000);
  // The log holds hundredths of a degree: 8550 is 85.5.
  for (int k = 1; k <= logged; ++k) top = std::max(top, h.Log(k) / 100.0);
  // At least one minute wide, so that a run without a program does not give the scale a width of
  // 0.
  const double width = std::max(total, 1.0);
  c.Scale(0, top + 10, width, 0);
  for (int deg = 20; deg < top + 10; deg += 20) c.Line(0, deg, width, deg, print::Color::Palette(8));
  c.SetCurrentX(0);
  c.SetCurrentY(0);
  double x = 0;
  for (int i = 1; i <= 20; ++i) {
    if (h.Program(20 + i) == 0) break;
    x += h.Program(i);
    c.LineTo(x, h.Program(20 + i), print::Color::Palette(10));
  }
  // Log entry k is record k + 2 of the run's log: slot k + 2 of about 990 over the program.
  for (int k = 1; k <= logged; ++k) {
    const double temp = h.Log(k) / 100.0;
    if (temp <= 0) continue;
    // With a program of 99 minutes, entry 98 belongs to slot 100 and is drawn at 100 * 99 / 990 =
    // 10 minutes.
    const double at = (k + 2) * total / 990.0;
    c.Line(at, temp, at, temp, print::Color::Palette(14));
  }
}
