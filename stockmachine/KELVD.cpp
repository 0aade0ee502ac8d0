/*
 * Lets the user edit turntable and fixed-axis positions, try them on the machine and weigh the
 * seats of a stock turntable automatically. Loading fills the boxes and weight labels from setting
 * records 1 to 110; SAVE writes them back and is unlocked by the technician code. A click on a row
 * number copies that row's position into SelectedPositions, which the move buttons then send out.
 * The weighing is a step machine in Weighing: a button sets its state, Timer1 advances both
 * turntables, and moves go out as requests whose completion is polled on later ticks.
 */
#include "stockmachine/KELVD.h"

#include <cmath>

#include "common/stockfiles/W901.h"
#include "platform/text/text.h"
#include "stockmachine/KELVC.h"
#include "stockmachine/machinetables.h"
#include "stockmachine/stockbuild.h"
#include "stockmachine/w900.h"

using namespace machinetables;

namespace {
constexpr int kCyan = 3, kLightGrey = 7, kGrey = 8, kLightBlue = 9, kLightRed = 12;
// Comes right after the position boxes 0 to 89, so the load and save loops over records 1 to 90
// keep the code out of the file.
constexpr int kCodeBox = 90;

int32_t PositionOf(const std::string& s) { return Whole(text::Val(text::Trim(s))); }

// Names of the fixed positions 1..30; the ones the machine does not use are spares.
const char* const kFixedNames[30] = {
    "備用", "備用", "轉盤 1 電磁閥座標", "轉盤 2 電磁閥座標", "加水電磁閥座標", "粉體電磁閥座標", "備用",
    "放瓶座標", "倒水座標", "加冷,熱水座標", "備用", "備用", "備用", "備用", "備用", "備用", "備用", "備用",
    "備用", "備用", "備用", "備用", "備用", "備用", "備用", "備用", "備用", "備用", "備用", "備用"};
}  // namespace

KELVD::KELVD() : Form("KELVD") {
  SetCaption("轉盤座標設定");
  const char* heads[] = {"母液轉盤座標 1", "母液轉盤座標 2", "計量杯轉盤座標 1", "計量杯轉盤座標 2", "杯座重", "杯座重"};
  for (int i = 0; i < 6; ++i) Label1[i].SetCaption(heads[i]);
  for (int i = 0; i < 20; ++i) {
    const std::string seat = i < 8 ? std::to_string(i + 1) : "--";
    if (i < 10) {
      Label2[i].SetCaption(seat);
      Label2[10 + i].SetCaption(seat);
    }
    const std::string place = i < 16 ? std::to_string(i + 1) : "--";
    Label2[20 + i].SetCaption(place);
    Label2[40 + i].SetCaption(place);
  }
  for (int i = 0; i < 30; ++i) {
    Label2[60 + i].SetCaption(std::to_string(i + 1));
    Label3[i].SetCaption(kFixedNames[i]);
    Label5[i].SetCaption("1");
  }
  const std::pair<int, const char*> buttons[] = {{0, "END"},  {1, "SAVE"}, {2, "自動稱重"}, {3, "自動稱重"}, {4, "取消"},
                                                 {5, "執行"}, {6, "執行"}, {7, "執行"},     {8, "執行"},     {9, "取消"},
                                                 {10, "0"},   {11, "0"},   {12, "0"},      {13, "0"}};
  for (auto [i, c] : buttons) Command1[i].SetCaption(c);
  for (int i = 0; i <= 89; ++i) Text1[i].SetOvertype(true);
  Text1[kCodeBox].SetPasswordChar("*");
  Text1[kCodeBox].SetOvertype(true);
  Timer1.SetInterval(0);
  Layout();
  OnLoad([this] { Form_Load(); });
  OnUnload([this](int& cancel) { Form_Unload(cancel); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
}

void KELVD::Layout() {
  using namespace forms::lay;
  auto seats = [&](int first, int label, int weights) {
    std::vector<Node> g;
    for (int i = 0; i < 10; ++i) {
      g.push_back(Cell(Label2[first + i]).Chars(2));
      g.push_back(Cell(Text1[first + i]).Chars(7));
      g.push_back(Cell(Label4[weights + i]).Sample("8888.88"));
    }
    return Group(label == 0 ? "Stock turntable 1" : "Stock turntable 2",
                 Col({Cell(Label1[label]), Row({Text("座標"), Cell(Label1[label + 4])}), Grid(3, g)}));
  };
  auto cups = [&](int first, int label) {
    std::vector<Node> g;
    for (int i = 0; i < 20; ++i) {
      g.push_back(Cell(Label2[first + i]).Chars(2));
      g.push_back(Cell(Text1[first + i]).Chars(7));
    }
    return Group(label == 2 ? "Cup turntable 1" : "Cup turntable 2", Col({Cell(Label1[label]), Grid(2, g)}));
  };
  // The 30 fixed positions in two columns of 15 (1..15 beside 16..30): one column of 30 would
  // make the window too high for a title bar above it on the screen.
  std::vector<Node> fixed;
  for (int r = 0; r < 15; ++r)
    for (int i : {r, r + 15}) {
      fixed.push_back(Cell(Label2[60 + i]).Chars(2));
      fixed.push_back(Cell(Label3[i]).Sample("轉盤 1 電磁閥座標"));
      fixed.push_back(Cell(Label5[i]).Chars(1));
      fixed.push_back(Cell(Text1[60 + i]).Chars(7));
    }
  Node turntable1 = Col({seats(0, 0, 0), Row({Cell(Command1[6]), Cell(Command1[10])}),
                         Row({Cell(Command1[2]), Cell(Command1[4])}),
                         Row({Cell(Label1[7]).Says({"8888.88"}), Cell(Label1[8]).Says({"-88888.888"})})});
  Node turntable2 = Col({seats(10, 1, 10), Row({Cell(Command1[5]), Cell(Command1[11])}),
                         Row({Cell(Command1[3]), Cell(Command1[9])}),
                         Row({Cell(Label1[10]).Says({"8888.88"}), Cell(Label1[11]).Says({"-88888.888"})})});
  Node cup1 = Col({cups(20, 2), Row({Cell(Command1[7]), Cell(Command1[12])})});
  Node cup2 = Col({cups(40, 3), Row({Cell(Command1[8]), Cell(Command1[13])})});
  // The weighing's readings (the weight at a seat, the balance, the seat cycle's state) are
  // sized from their longest words.
  Node end = Col({Group("狀態 State", Cell(Label1[6]).Chars(3).Says({"888"})),
                  Group("密碼 Code", Cell(Text1[kCodeBox]).Chars(10)), Cell(Command1[1]), Cell(Command1[0])});
  SetLayout(Row({turntable1, turntable2, cup1, cup2, Group("固定座標 Fixed positions", Grid(8, fixed)), end}));
}

// Form_Load passes 1 to make the stirrers stand and Form_Unload passes 0 to let them run again, so
// the two calls must stay paired.
void KELVD::Stirrers(int16_t value) {
  for (int i = 1; i <= StirrerCount(); ++i) T().OutputRequests[static_cast<size_t>(i)] = value;
}

void KELVD::Form_Load() {
  CenterOnScreen();
  // The stirrers stand while the window is open.
  Stirrers(1);
  // Clearing both arrays keeps a weighing that was cut off by closing the window from resuming.
  // The move buttons send 0 until a row is clicked.
  SelectedPositions = {};
  Weighing = {};
  // Record i goes to box i - 1 up to record 90. The last 20 go to the weight labels: record 91 to
  // Label4[0], record 101 to Label4[10], the first row of turntable 2.
  for (int i = 1; i <= 110; ++i) {
    int16_t r = static_cast<int16_t>(i);
    W901::SettingFile(1, r, 44);
    const std::string v = text::Trim(W901::G().Setting.Value());
    if (i <= 90)
      Text1[i - 1].SetText(v);
    else
      Label4[i - 91].SetCaption(v);
  }
  Command1[1].SetEnabled(false);
  Command1[4].SetEnabled(false);
  Command1[9].SetEnabled(false);
  for (int i : {0, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13}) Command1[i].SetEnabled(true);
  Timer1.SetInterval(30);
}

// Whatever closes the window, the stirrers run again and the weighing stops where it is.
void KELVD::Form_Unload(int& /*cancel*/) {
  Timer1.SetInterval(0);
  Stirrers(0);
}

// Takes the position from the box as it stands, so an unsaved value can be tried, but a later edit
// counts after another click on the row. The click also turns the group's move button back on
// after Command1_Click has switched it off.
void KELVD::Label2_Click(int index) {
  const int32_t p = PositionOf(Text1[index].Text());
  int first = 0, last = -1;
  if (index <= 9) {
    SelectedPositions[1] = p;
    Command1[6].SetEnabled(true);
    first = 0, last = 9;
  } else if (index <= 19) {
    SelectedPositions[2] = p;
    Command1[5].SetEnabled(true);
    first = 10, last = 19;
  } else if (index <= 39) {
    SelectedPositions[3] = p;
    Command1[7].SetEnabled(true);
    first = 20, last = 39;
  } else if (index <= 59) {
    SelectedPositions[4] = p;
    Command1[8].SetEnabled(true);
    first = 40, last = 59;
  } else {
    first = 0, last = 0;
  }
  for (int i = first; i <= last; ++i) Label2[i].SetBackColor(kGrey);
  Label2[index].SetBackColor(kLightBlue);
}

// Button numbers do not follow the turntables: 2, 4, 6 and 10 belong to stock turntable 1, 3, 5, 9
// and 11 to stock turntable 2, 7 and 12 to the first cup turntable, 8 and 13 to the second.
void KELVD::Command1_Click(int index) {
  auto seatCycle = [](int t, float position) {
    Tt(t, 1) = 1;
    Tt(t, 3) = position;
    Tt(t, 4) = 4;
  };
  const bool homesStayEnabled = stockbuild::P().homeButtonsStayEnabled;
  switch (index) {
    case 0:
      Timer1.SetInterval(0);
      Command1[0].SetEnabled(false);
      Unload();
      break;
    case 1: {
      // SAVE switches itself off, so another save needs the code box to be left again with the
      // right code in it.
      Command1[1].SetEnabled(false);
      bool ok = true;
      auto put = [&](int record, const std::string& value) {
        // Brings the value to 20 characters: "1234" gets 16 spaces behind it, and longer text is
        // cut.
        W901::G().Setting.SetValue(text::Left(text::Trim(value) + std::string(20, ' '), 20));
        int16_t r = static_cast<int16_t>(record);
        // The call stands before "&& ok" so that it still runs after an earlier failure; swapped,
        // the first failed record would end the writing. One message covers the whole loop.
        ok = W901::SettingFile(2, r, 44) && ok;
      };
      for (int i = 1; i <= 90; ++i) put(i, Text1[i - 1].Text());
      for (int i = 1; i <= 20; ++i) put(90 + i, Label4[i - 1].Caption());
      if (!ok) forms::MsgBox("CCXX.DAT  寫入失敗", forms::vbOKOnly | forms::vbCritical);
      break;
    }
    case 2:
    case 3: {
      const int t = index - 1;
      Command1[t == 1 ? 2 : 3].SetEnabled(false);
      Command1[t == 1 ? 6 : 5].SetEnabled(false);
      Command1[t == 1 ? 4 : 9].SetEnabled(true);
      // For t = 2 the state is slot 6 and the cancel mark slot 9. The mark is cleared so that an
      // old cancel does not send the new weighing straight to step 20.
      Weighing[static_cast<size_t>(5 * (t - 1) + 1)] = 1;
      Weighing[static_cast<size_t>(5 * (t - 1) + 4)] = 0;
      break;
    }
    case 4:
    case 9:
      // Sets just a mark. sszzppp turns it into step 20 on its next call, which lets a seat cycle
      // in progress finish before the turntable is sent to 0.
      Weighing[static_cast<size_t>(index == 4 ? 4 : 9)] = -99;
      break;
    case 6:
    case 5: {
      const int t = index == 6 ? 1 : 2;
      // A manual move is dropped while this turntable is being weighed or its last cycle is
      // unfinished, since both write the same Tt entries.
      if (Weighing[static_cast<size_t>(5 * (t - 1) + 1)] > 0 || Tt(t, 1) > 0) break;
      seatCycle(t, static_cast<float>(SelectedPositions[static_cast<size_t>(t)]));
      Command1[index].SetEnabled(false);
      break;
    }
    case 10:
    case 11: {
      const int t = index - 9;
      if (Tt(t, 1) > 0) break;
      seatCycle(t, 0);
      // Unless the build setting keeps them on, the home buttons work once per opening: Form_Load
      // is what enables them again.
      if (!homesStayEnabled) Command1[index].SetEnabled(false);
      break;
    }
    case 7:
    case 8: {
      int16_t refused = 0;
      w900::RequestAxisMove(SelectedPositions[static_cast<size_t>(index == 7 ? 3 : 4)], static_cast<int16_t>(index == 7 ? 3 : 7),
                            refused);
      Command1[index].SetEnabled(false);
      break;
    }
    case 12:
    case 13: {
      int16_t notStarted = 0, atHome = 0;
      vbdat::RequestAxisHoming(static_cast<int16_t>(index == 12 ? 3 : 7), notStarted, atHome);
      if (!homesStayEnabled) Command1[index].SetEnabled(false);
      break;
    }
    default:
      break;
  }
}

void KELVD::Timer1_Timer() {
  SetBackColor(T().MachineStopped == 1 ? kLightRed : kLightGrey);
  for (int b = 1; b <= 2; ++b) {
    auto& l = Label1[b == 1 ? 8 : 11];
    l.SetCaption(text::Format(Br(b, 10), "####0.00#"));
    const int mark = Whole(Br(b, 8));
    l.SetBackColor(mark >= 0 && mark <= 15 ? mark : kLightRed);
  }
  sszzppp(1);
  sszzppp(2);
}

// Weighs row by row: step 1 sends the turntable to 0, step 2 to the row's position, step 3 stores
// Tt(t, 5) for the row and returns to step 2 for the next, step 20 sends it to 0 again and
// restores the buttons. The references point into Weighing, so what is assigned here is what the
// next tick finds.
void KELVD::sszzppp(int t) {
  const size_t c = static_cast<size_t>(5 * (t - 1));
  const int r0 = t == 1 ? 0 : 10;
  float& state = Weighing[c + 1];
  float& stamp = Weighing[c + 2];
  float& counter = Weighing[c + 3];
  float& cancel = Weighing[c + 4];
  if (state <= 0) return;
  if (cancel == -99) state = 20;
  Label1[6].SetCaption(text::Format(Tt(t, 1), "##0"));
  Label1[t == 1 ? 7 : 10].SetCaption(text::Format(Tt(t, 5), "###0.00"));
  const double now = Now();
  // Steps 2, 3 and 20 wait 1.5 s after the last one and for the seat cycle to be idle.
  auto ready = [&] { return std::fabs(now - stamp) > 1.5 && Tt(t, 1) <= 0; };
  auto startCycle = [&](float position, float mode) {
    Tt(t, 1) = 1;
    Tt(t, 3) = position;
    Tt(t, 4) = mode;
  };
  if (state == 1) {
    counter = 0;
    Tt(t, 5) = 0;
    startCycle(0, 4);
    state = 2;
    stamp = static_cast<float>(now);
  }
  if (state == 2 && ready()) {
    // Reads the box now, so edits made during the weighing count for rows not yet reached.
    startCycle(static_cast<float>(PositionOf(Text1[r0 + Whole(counter)].Text())), 0);
    state = 3;
    stamp = static_cast<float>(now);
  }
  if (state == 3 && ready()) {
    Label4[r0 + Whole(counter)].SetCaption(text::Format(Tt(t, 5), "###0.00"));
    counter = counter + 1;
    if (counter > 8) {
      // No new time is stamped, so step 20 below passes its wait in this same call.
      state = 20;
    } else {
      state = 2;
      stamp = static_cast<float>(now);
    }
  }
  if (state == 20 && ready()) {
    startCycle(0, 4);
    state = 0;
    cancel = 0;
    Command1[t == 1 ? 2 : 3].SetEnabled(true);
    Command1[t == 1 ? 6 : 5].SetEnabled(true);
    Command1[t == 1 ? 4 : 9].SetEnabled(false);
  }
}

void KELVD::Text1_GotFocus(int index) {
  Text1[index].SetMaxLength(0);
  Text1[index].SetSelStart(0);
}

void KELVD::Text1_KeyDown(int index, int& code, int /*shift*/) {
  if (code == forms::vbKeyReturn) {
    Text1[index >= 89 ? 0 : index + 1].SetFocus();
  } else if (code == forms::vbKeyUp && index > 0) {
    Text1[index - 1].SetFocus();
  }
}

void KELVD::Text1_LostFocus(int index) {
  auto& box = Text1[index];
  const std::string typed = text::Trim(box.Text());
  box.SetText(typed);
  // A correct code returns before the length check, which empties other entries of more than 6
  // characters: "-12345" stays, "1234567" is cleared.
  if (index == kCodeBox && typed == text::Trim(StockTechnicianCode())) {
    for (int i : {3, 2, 1}) Command1[i].SetEnabled(true);
    return;
  }
  if (text::Len(typed) > 6) box.SetText("");
}
