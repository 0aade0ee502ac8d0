/*
 * Runs the calibration of the balances, shows their past calibrations and counts the days left to
 * the next. Command1_Click leaves a request in the shared tables of prodtables; Timer1_Timer
 * watches that request, records the settled reading in the balance's history file and closes the
 * screen. History file 0 holds the intervals, files 1 to 6 the readings of the balance of that
 * number, both with the value from position 13. SelectedBalance says which balance the calibration
 * buttons, the live reading and the history rows refer to.
 */
#include "production/setup/QZ09F.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "common/vbdat.h"
#include "platform/text/text.h"
#include "production/QZQZ.h"
#include "production/prodtables.h"
#include "production/prodsetup.h"
#include "production/setup/cfgkit.h"

using prodtables::T;

namespace {
std::unique_ptr<QZ09F> g_screen;
constexpr int kCodeBox = 6;
// A calibrated reading is recorded this long after the request went out at the earliest, so
// that the balance has shown the disturbance of its calibration before it counts as settled.
constexpr float kAfterSend = 1;

int32_t Rows(int16_t file) {
  int32_t n = 0;
  QZQZ::CalibrationHistoryFile(0, n, file);
  return n;
}
std::string HistoryRow(int32_t row, int16_t file) {
  QZQZ::CalibrationHistoryFile(1, row, file);
  // Padded to 30 so that the fixed positions cut out by the callers exist in a short row as well.
  return text::PadRight(QZQZ::G().CalibrationHistoryRow, 30);
}
}  // namespace

namespace cfgkit {
QZ09F& BalanceCalibrationScreen() {
  if (!g_screen) g_screen = std::make_unique<QZ09F>();
  return *g_screen;
}
void ResetBalanceCalibrationScreen() { g_screen.reset(); }
}  // namespace cfgkit

QZ09F::QZ09F() : Form("QZ09F") {
  SetCaption("校正天平");
  const char* heads[8] = {"Year", "Month", "Day", "Hour", "g  or  kg", "Day", "---", "---"};
  for (int i = 0; i <= 7; ++i) {
    Label2[i].SetCaption(heads[i]);
    Label2[i].SetAlignment(forms::vbCenter);
    Label4[i].SetCaption(std::to_string(i + 1));
    Label4[i].SetAlignment(forms::vbCenter);
    Label4[i].SetForeColor(15);
    Label4[i].SetBackColor(0);
  }
  for (int i = 0; i <= 8; ++i) {
    Label1[i].SetAlignment(forms::vbCenter);
    Label1[i].SetBorderStyle(1);
    Label1[i].SetForeColor(15);
    Label1[i].SetBackColor(8);
  }
  Label1[7].SetBackColor(1);
  Label1[8].SetBackColor(1);
  for (int i = 0; i <= 5; ++i) {
    for (forms::Label* l : {&Label3[i], &Label5[i]}) {
      l->SetAlignment(forms::vbRightJustify);
      l->SetBorderStyle(1);
    }
  }
  for (int i = 0; i <= 11; ++i) Label6[i].SetAlignment(forms::vbRightJustify);
  for (int i = 0; i <= 71; ++i) {
    Label7[i].SetAlignment(forms::vbCenter);
    Label7[i].SetBorderStyle(1);
  }
  for (int i = 0; i <= kCodeBox; ++i) cfgkit::OvertypeBox(Text1[i]);
  Text1[kCodeBox].SetPasswordChar("*");
  Text1[kCodeBox].SetForeColor(9);
  Command1[1].SetCaption("校正");
  Command1[2].SetCaption("+ 1");
  Command1[3].SetCaption("0");
  Command1[5].SetCaption("+");
  Command1[6].SetCaption("-");
  Command1[7].SetCaption("0");
  OnLoad([this] { Form_Load(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
  Timer1.OnTimer([this] { Timer1_Timer(); });

  using namespace forms::lay;
  // The read-outs are sized from the longest words they can be given: a reading ("####0.00#"),
  // the days left ("##0.00", negative when overdue), a history row's stamp and value.
  const std::vector<std::string> reading = {"-88888.888", "=====", "---", "-"};
  std::vector<Node> balances = {Text("#"), Text("Day"), Text("New"), Text("Left")};
  for (int d = 1; d <= 6; ++d) {
    balances.push_back(Cell(Label1[d]).Chars(3));
    balances.push_back(Cell(Label3[d - 1]).Chars(5).Says({"8888", "-"}));
    balances.push_back(Cell(Text1[d - 1]).Chars(5));
    balances.push_back(Cell(Label5[d - 1]).Chars(7).Says({"-8888.88"}));
  }
  std::vector<Node> history = {Text("#")};
  for (int c = 0; c <= 5; ++c) history.push_back(Cell(Label2[c]).Chars(4));
  const std::vector<std::string> stamp[6] = {{"8888"}, {"88"}, {"88"}, {"88"}, {"8888888.88"}, {}};
  for (int r = 0; r <= 11; ++r) {
    history.push_back(Cell(Label6[r]).Chars(5).Says({"88888", "-"}));
    for (int c = 0; c <= 5; ++c) {
      Node cell = Cell(Label7[6 * r + c]).Chars(c == 4 ? 10 : 4);
      if (!stamp[c].empty()) cell.Says(stamp[c]);
      history.push_back(cell);
    }
  }
  SetLayout(Row({Col({Group("天平 Balance", Col({Row({Cell(Label1[0]).Chars(12).Says(reading), Cell(Label1[7]).Chars(10).Says(reading),
                                                     Cell(Label1[8]).Chars(10).Says(reading)}),
                                                Grid(8, Each(Label4)).Uniform(), Grid(4, balances)})),
                      Group("校正 Calibration", Row({Cell(Text1[kCodeBox]).Chars(12), Cell(Command1[1]), Cell(Command1[2]),
                                                    Cell(Command1[3]), Cell(Command1[4]), Cell(Command1[0])}))}),
                 Group("紀錄 History", Col({Grid(7, history), Row({Cell(Command1[5]), Cell(Command1[6]), Cell(Command1[7]),
                                                                  Cell(Label2[6]), Cell(Label2[7])})}))}));
}

// The screen has places for six balances, the machine may have fewer. The check also keeps the
// index into the shared tables at 1 or above, since entry 0 has a use of its own.
bool QZ09F::Handled(int b) { return b >= 1 && b <= QZQZ::Bounds().Balances; }

int32_t QZ09F::StoredInterval(int n) {
  // Every save appends the intervals of balances 1..6 in that order: the last six rows are
  // the latest save.
  const int32_t count = Rows(0);
  // With 12 rows, balance 2 reads row 12 - 6 + 2 = 8. With fewer than six rows it reads row n, if
  // there is one.
  const int32_t row = count >= 6 ? count - 6 + n : n;
  if (row < 1 || row > count) return 0;
  return text::CLng(text::Val(text::Mid(HistoryRow(row, 0), 13, 4)));
}

void QZ09F::Form_Load() {
  SetHeight(10500);
  CenterOnScreen();
  SelectedBalance = 0;
  // 0 no snapshot, 1 waiting for a steady reading, 2 taken.
  SnapshotState = 0;
  RequestSentAt = 0;
  // With 0 here the days left are refreshed on the first tick, provided the clock reads more than
  // 60.
  LastSlowRefresh = 0;
  for (int i : {1, 2, 4}) Command1[i].SetEnabled(false);
  Text1[kCodeBox].SetText("");
  Command1_Click(3);
  Label1_Click(1);
  Label4_Click(0);
  // Drops a recording still awaited from an earlier showing; the first tick would otherwise go on
  // with it.
  T().BalanceCalibrationFlags[0] = 0;
  Timer1.SetInterval(30);
  pvbvb();
}

void QZ09F::pvbvb() {
  int16_t mode = 1, record = 1000, set = 1;
  if (vbdat::TextStoreFile(mode, record, set) && vbdat::G().CurrentMessage.Number() > 0)
    vbdat::G().TextStoreSet = vbdat::G().CurrentMessage.Number();
  cfgkit::Caption(Command1[1], 100, "校正");
  cfgkit::Caption(Command1[4], 41, "SAVE");
  cfgkit::Caption(Command1[0], 80, "END");
}

void QZ09F::Label4_Click(int index) {
  if (index != 0) return;
  for (int i = 0; i <= 7; ++i) Label4[i].SetBackColor(0);
  Label4[0].SetBackColor(9);
  SelectedGroup = 1;
  for (int d = 1; d <= 6; ++d) {
    Label1[d].SetCaption(text::Format(d, "##0"));
    const int32_t interval = StoredInterval(d);
    Label3[d - 1].SetCaption(interval > 0 ? text::Format(interval, "###0") : "-");
    const int32_t rows = Rows(static_cast<int16_t>(d));
    if (rows > 0) {
      float hours = 0;
      QZQZ::HoursSinceStamp(rows, static_cast<int16_t>(d), hours);
      // Days gone since the last row: 60 hours show as 2.5. The slow step of the timer replaces
      // this with the days left.
      Label5[d - 1].SetCaption(text::Format(hours / 24, "###0.0"));
    }
  }
  // Puts the selection back on balance 1; a caller that wants to keep another must select it
  // again.
  Label1_Click(1);
}

void QZ09F::Label1_Click(int index) {
  if (index == 7) {
    SnapshotState = 1;
    return;
  }
  if (index < 1 || index > 6) return;
  for (int d = 1; d <= 6; ++d) Label1[d].SetBackColor(8);
  Label1[index].SetBackColor(9);
  // The number comes from the caption, which Label4_Click writes. Form_Load selects once before
  // that, and a caption without a number makes the next line fall back on the index.
  SelectedBalance = static_cast<int16_t>(text::Val(Label1[index].Caption()));
  if (SelectedBalance < 1) SelectedBalance = static_cast<int16_t>(index);
  // A balance the machine does not have is never posted.
  if (Handled(SelectedBalance)) T().BalanceCalibrationIndex[0] = SelectedBalance;
  PRINTWSS(Rows(SelectedBalance));
}

void QZ09F::PRINTWSS(int32_t row) {
  // r goes down the screen while row goes back in time: starting at 15 shows rows 15 to 4.
  // Starting at 5 shows five rows, then dashes and blanks.
  for (int r = 0; r <= 11; ++r, --row) {
    Label6[r].SetCaption(row > 0 ? text::Format(row, "####0") : "-");
    const int c = 6 * r;
    if (row > 0) {
      const std::string h = HistoryRow(row, SelectedBalance);
      Label7[c].SetCaption(text::Mid(h, 1, 4));
      Label7[c + 1].SetCaption(text::Mid(h, 5, 2));
      Label7[c + 2].SetCaption(text::Mid(h, 7, 2));
      Label7[c + 3].SetCaption(text::Mid(h, 9, 2));
      const double v = text::Round(text::Val(text::Mid(h, 13, 10)));
      Label7[c + 4].SetCaption(v > 0 ? text::Format(v, "####0.0#") : "");
    } else {
      for (int i = 0; i <= 4; ++i) Label7[c + i].SetCaption("");
    }
  }
}

void QZ09F::Command1_Click(int index) {
  auto& t = T();
  const int b = SelectedBalance;
  switch (index) {
    case 0:
      // Stopped first, so that no tick works on a closed form.
      Timer1.SetInterval(0);
      Unload();
      break;
    case 1:
      // A flag other than 0 means an earlier request is still open, and a second one is not laid
      // over it.
      if (!Handled(b) || t.BalanceCalibrationFlags[static_cast<size_t>(b)] != 0) break;
      // The balance's own entry carries the request. Entry 0 names the balance whose reading the
      // timer is to record once that request is back at 0.
      t.BalanceCalibrationFlags[static_cast<size_t>(b)] = 4;
      Command1[1].SetEnabled(false);
      t.BalanceCalibrationFlags[0] = static_cast<float>(b);
      t.BalanceCalibrationIndex[0] = static_cast<float>(b);
      // 0 means the timer has not yet seen the request go out; it notes the time when it does.
      RequestSentAt = 0;
      break;
    case 2:
      if (!Handled(b) || t.BalanceCalibrationFlags[static_cast<size_t>(b)] != 0) break;
      t.BalanceCalibrationFlags[static_cast<size_t>(b)] = 0.5f;
      t.BalanceCalibrationIndex[0] = static_cast<float>(b);
      break;
    case 3:
      // This request uses the balance's entry in BalanceCalibrationIndex, not in the flags; entry
      // 0 of the same array names the selected balance.
      if (!Handled(b) || t.BalanceCalibrationIndex[static_cast<size_t>(b)] != 0) break;
      t.BalanceCalibrationIndex[static_cast<size_t>(b)] = 0.5f;
      t.BalanceCalibrationIndex[0] = static_cast<float>(b);
      break;
    case 4:
      for (int n = 1; n <= 6; ++n) {
        forms::TextBox& box = Text1[n - 1];
        int32_t v = text::CLng(text::Val(box.Text()));
        // The stored field has four digits, so 10000 or more is saved as 0 and its box cleared.
        if (v > 9999) {
          v = 0;
          box.SetText("");
        }
        // The value begins at position 13, behind twelve blanks, because StoredInterval looks for
        // it there.
        QZQZ::G().CalibrationHistoryRow = std::string(12, ' ') + text::Format(v, "0000");
        int32_t row = 0;
        if (!QZQZ::CalibrationHistoryFile(2, row, 0)) {
          forms::MsgBox("校正間隔無法存檔 The intervals could not be saved: " + QZQZ::CalibrationHistoryPath(0));
          return;
        }
      }
      Command1[4].SetEnabled(false);
      if (SelectedGroup == 1) {
        // Label4_Click below ends on balance 1, so the selection is kept here and restored after
        // it.
        const int16_t selected = SelectedBalance;
        Label4_Click(0);
        for (int d = 1; d <= 6; ++d)
          if (d == selected) Label1_Click(d);
      }
      break;
    case 5:
    case 6:
    case 7: {
      const int32_t count = Rows(SelectedBalance);
      int32_t top = static_cast<int32_t>(text::Val(Label6[0].Caption()));
      top = index == 5 ? top + 12 : index == 6 ? top - 12 : count;
      // At least 12 first, then at most the count; the order matters for short files. With 40
      // rows, paging back starts at 40, 28, 16 and 12; with 5 rows the limit of 12 gives way to 5.
      top = std::min(std::max(top, 12), count);
      PRINTWSS(top);
      break;
    }
    default:
      break;
  }
}

void QZ09F::Label7_Click(int index) {
  // Save opens with the technician code only.
  if (index == 71 && cfgkit::IsCode(Text1[kCodeBox].Text())) Command1[4].SetEnabled(true);
}

void QZ09F::Text1_GotFocus(int index) { cfgkit::BoxGotFocus(Text1[index]); }

void QZ09F::Text1_KeyDown(int index, int& code, int) {
  if (code == forms::vbKeyReturn) {
    if (index <= 5) Text1[index + 1].SetFocus();
    else if (Command1[4].Enabled()) Command1[4].SetFocus();
    else Text1[0].SetFocus();
  } else if (code == forms::vbKeyUp && index > 0) {
    Text1[index - 1].SetFocus();
  }
}

void QZ09F::Text1_LostFocus(int index) {
  forms::TextBox& box = Text1[index];
  if (index == kCodeBox) {
    // The technician code opens Save and the calibration; the balance calibration code opens the
    // calibration and the + 1 button, but not Save.
    if (cfgkit::IsCode(box.Text())) {
      Command1[4].SetEnabled(true);
      Command1[1].SetEnabled(true);
    } else if (cfgkit::IsCode(box.Text(), cfgkit::BalanceCalibrationCode())) {
      Command1[1].SetEnabled(true);
      Command1[2].SetEnabled(true);
    }
    return;
  }
  const std::string typed = text::Trim(box.Text());
  // An empty box becomes 0; five characters or more are cleared, which matches the four digits
  // saved.
  if (text::Len(typed) < 5) box.SetText(text::Format(text::CLng(text::Val(typed)), "####0"));
  else box.SetText("");
}

void QZ09F::Timer1_Timer() {
  auto& t = T();
  const int b = SelectedBalance;
  // 1: the reading of the selected balance.
  if (!Handled(b)) {
    Label1[0].SetCaption("-");
    Label1[0].SetBackColor(8);
  } else if (t.BalanceCalibrationFlags[static_cast<size_t>(b)] == 0) {
    // Entry 10 * b of the table is the reading, 10 * b - 2 its colour: for balance 2, entries 20
    // and 18. The mask keeps the colour between 0 and 15.
    Label1[0].SetCaption(text::Format(t.BalanceTable[static_cast<size_t>(10 * b)], "####0.00#"));
    Label1[0].SetBackColor(text::CInt(t.BalanceTable[static_cast<size_t>(10 * b - 2)]) & 15);
  } else {
    Label1[0].SetCaption("=====");
    Label1[0].SetBackColor(12);
  }
  // 2: the calibrated reading is recorded once the cycle has sent the request and the balance
  // has settled again above 50.
  const int c = text::CInt(t.BalanceCalibrationFlags[0]);
  if (c > 0 && Handled(c) && t.BalanceCalibrationFlags[static_cast<size_t>(c)] == 0) {
    // Set once, on the first tick that finds the request gone out. The floor of 0.001 keeps a
    // clock at 0 from looking like a time not yet noted.
    if (RequestSentAt == 0) RequestSentAt = std::max(prodtables::Now(), 0.001f);
    const float reading = t.BalanceTable[static_cast<size_t>(10 * c)];
    // Colour 12 marks a balance that is not steady.
    const bool settled = t.BalanceTable[static_cast<size_t>(10 * c - 2)] != 12;
    if (prodtables::Elapsed(RequestSentAt) >= kAfterSend && settled && reading > 50) {
      // Ten characters from position 13, as PRINTWSS cuts them: 123.4 is written as 0000123.40.
      QZQZ::G().CalibrationHistoryRow = std::string(12, ' ') + text::Format(reading, "0000000.00");
      int32_t row = 0;
      if (!QZQZ::CalibrationHistoryFile(2, row, static_cast<int16_t>(c))) {
        // Stopped before the message, or later ticks would try again and raise it anew. The timer
        // stays off until the form is loaded again.
        Timer1.SetInterval(0);
        forms::MsgBox("校正紀錄無法存檔 The calibration could not be recorded: " + QZQZ::CalibrationHistoryPath(static_cast<int16_t>(c)));
        return;
      }
      t.BalanceCalibrationFlags[0] = 0;
      RequestSentAt = 0;
      Timer1.SetInterval(0);
      Unload();
      return;
    }
  }
  // 3: the days left, once a minute.
  const float now = prodtables::Now();
  // The absolute difference also catches a clock that has gone back.
  if (std::fabs(now - LastSlowRefresh) > 60) {
    for (int d = 1; d <= 6; ++d) {
      const int n = text::CInt(text::Val(Label1[d].Caption()));
      const int32_t rows = n >= 1 ? Rows(static_cast<int16_t>(n)) : 0;
      if (rows < 1) continue;
      float hours = 0;
      QZQZ::HoursSinceStamp(rows, static_cast<int16_t>(n), hours);
      // An interval of 30 days with 60 hours gone gives 27.50; an overdue balance gives a negative
      // number.
      Label5[d - 1].SetCaption(text::Format(text::Val(Label3[d - 1].Caption()) - hours / 24, "##0.00"));
    }
    LastSlowRefresh = now;
  }
  // 4: the snapshot.
  if (!Handled(b)) return;
  const float reading = t.BalanceTable[static_cast<size_t>(10 * b)];
  const int colour = text::CInt(t.BalanceTable[static_cast<size_t>(10 * b - 2)]);
  if (SnapshotState == 1) {
    Label1[7].SetCaption("---");
    // While the colour is 12 the state stays 1 and the next tick tries again.
    if (colour != 12) {
      Label1[7].SetCaption(text::Format(reading, "####0.00#"));
      SnapshotState = 2;
    }
  } else if (SnapshotState == 2) {
    // State 2 lasts, so the difference follows the live reading: 100.5 taken and 102 now shows
    // 1.50. A new click on Label1[7] starts over.
    Label1[8].SetCaption(text::Format(reading - text::Val(Label1[7].Caption()), "####0.00#"));
    Label1[8].SetBackColor(colour & 15);
  }
}
