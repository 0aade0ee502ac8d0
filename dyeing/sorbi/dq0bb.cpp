/*
 * Builds the machine's main screen and turns the operator's clicks into changes of the shared
 * machine tables reached through T() and Ps(). The constructor places the controls and wires the
 * handlers; Form_Load then loads settings, fits the window to the pots present and starts Timer1.
 * Many labels work in two steps: one click arms an action or selects a kind in a form field, and a
 * later click on a pot or cup position carries it out and disarms it. Times are seconds of the day
 * held in floats, 0 meaning no cup or no run, so subtractions wrap at 86400.
 */
#include "dyeing/sorbi/dq0bb.h"

#include <cmath>
#include <memory>

#include "dyeing/sorbi/PLC999.h"
#include "dyeing/sorbi/RD88A.h"
#include "dyeing/sorbi/SORBI.h"
#include "dyeing/sorbi/ZEVRO.h"
#include "dyeing/sorbi/op777.h"
#include "dyeing/sorbi/sorbitables.h"
#include "platform/files/files.h"
#include "platform/forms/layout.h"
#include "platform/text/text.h"

using namespace sorbi;

namespace {
// Owns the one screen. It is empty until MainScreen() is first called and again after
// ResetMainScreen(), which leaves earlier references dangling.
std::unique_ptr<dq0bb> g_main;

// The status line: as wide as the row of buttons above it, lines enough for its longest words.
constexpr int kStatusWidth = 5650, kStatusLines = 14;

// Top left corner of pot p's panel: pots 1-3 in the left column, 4-5 in the middle, 6-8 right.
void Cell(int p, int& x, int& y) {
  // Rows restart in each column: pot 5 is column 1, row 1, so its panel starts at 6120, 3720. The
  // middle column's third row has no pot and takes the centre panel when there are three pots or
  // more.
  const int col = p <= 3 ? 0 : p <= 5 ? 1 : 2;
  const int row = p <= 3 ? p - 1 : p <= 5 ? p - 4 : p - 6;
  x = col == 0 ? 240 : col == 1 ? 6120 : 12000;
  y = 240 + 3480 * row;
}

// A centred label at fixed twips in the given colours.
void Box(forms::Label& l, int x, int y, int w, int h, int back, int fore) {
  l.Move(x, y, w, h);
  l.SetBackColor(back);
  l.SetForeColor(fore);
  l.SetAlignment(forms::vbCenter);
}
}  // namespace

namespace sorbi {
dq0bb& MainScreen() {
  if (!g_main) g_main = std::make_unique<dq0bb>();
  return *g_main;
}
// Asks without the side effect of MainScreen(), which would create the form.
bool MainScreenMade() { return g_main != nullptr; }
void ResetMainScreen() { g_main.reset(); }
}  // namespace sorbi

dq0bb::dq0bb() : Form("dq0bb") {
  SetCaption("sorbi 打樣染色機 Sample dyeing machine");
  Layout();
  Timer1.SetInterval(0);
  Timer2.SetInterval(0);
  // The handlers hold a plain pointer to this form, so it must stay at its address while its
  // controls live; g_main keeps it on the heap.
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label14.OnClick([this](int i) { Label14_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Label5.OnClick([this](int i) { Label5_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Label8.OnClick([this](int i) { Label8_Click(i); });
  Label9.OnClick([this](int i) { Label9_Click(i); });
  Label12.OnClick([this](int i) { Label12_Click(i); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Timer2.OnTimer([this] { Timer2_Timer(); });
}

// Places all eight panels whatever the machine has. PlaceCentre hides the surplus ones, and
// Form_Load calls it again with the real pot count.
void dq0bb::Layout() {
  for (int p = 1; p <= 8; ++p) {
    const int k = p - 1;
    int x = 0, y = 0;
    Cell(p, x, y);
    Box(Label2[k], x, y, 700, 700, 0, 15);
    Label2[k].SetCaption(std::to_string(p));
    Label2[k].SetFontSize(16);
    Label2[k].SetFontBold(true);
    Label2[k].SetBorderStyle(1);
    Box(Label3[k], x, y + 760, 700, 300, 0, 14);
    Label3[k].SetCaption("130");
    Box(Label4[k], x, y + 1080, 700, 300, 0, 15);
    Box(Label5[k], x, y + 1400, 700, 300, 0, 8);
    Label5[k].SetCaption("中止");
    Box(Label6[k], x, y + 1720, 700, 300, 0, 8);
    Label6[k].SetCaption("移出");
    Box(Label7[k], x, y + 2040, 700, 300, 0, 14);
    Box(Label8[k], x, y + 2360, 700, 300, 0, 15);
    Box(Label9[k], x, y + 2680, 700, 300, 0, 15);
    Label9[k].SetCaption("OFF");
    // Positions 1..8 are the inner places and fill the first row; 9..24 are outer 1..16 on the
    // next two. Pot 2, position 10 is Label1 index 24 + 9 = 33, at x + 1320, y + 240.
    for (int q = 1; q <= 24; ++q) {
      auto& l = Label1[24 * k + q - 1];
      Box(l, x + 720 + 600 * ((q - 1) % 8), y + 240 * ((q - 1) / 8), 600, 240, 0, 12);
      l.SetFontSize(8);
    }
    auto& pic = Picture1[k];
    pic.Move(x + 720, y + 720, 4815, 2655);
    pic.SetBackColor(0);
    // Where a text label of the curve goes, measured from the picture's corner because the picture
    // is its container.
    struct Place {
      int index, left, top, width, height, fore;
      double size;
    };
    // The first 32 labels are numbered four to a pot, which Label12_Click undoes with / 4 and % 4;
    // the other 32 run one to a pot in blocks of eight. Pot 3 (k = 2) gets 8..11, 34, 42, 50 and
    // 58.
    const Place places[] = {
        {4 * k, 1920, 0, 900, 270, 15, 8},       {4 * k + 1, 4080, 0, 700, 270, 15, 8},
        {4 * k + 2, 1800, 1700, 1000, 300, 14, 9}, {4 * k + 3, 1440, 2040, 1300, 555, 14, 16},
        {32 + k, 120, 2280, 1200, 300, 15, 8},   {40 + k, 3960, 2280, 800, 300, 11, 8},
        {48 + k, 2880, 2280, 900, 300, 11, 8},   {56 + k, 3120, 0, 900, 270, 11, 8},
    };
    for (const Place& pl : places) {
      auto& l = Label12[pl.index];
      l.SetContainer(&pic);
      Box(l, pl.left, pl.top, pl.width, pl.height, 0, pl.fore);
      l.SetFontSize(pl.size);
      if (pl.size > 10) l.SetFontBold(true);
    }
  }
  PlaceCentre(8);
}

void dq0bb::PlaceCentre(int pots) {
  // A count outside 1..8, 0 included, is treated as the full eight pots.
  if (pots < 1 || pots > 8) pots = 8;
  for (int p = 1; p <= 8; ++p) {
    const int k = p - 1;
    const bool has = p <= pots;
    for (forms::Control* c : std::initializer_list<forms::Control*>{&Label2[k], &Label3[k], &Label4[k], &Label5[k], &Label6[k],
                                                                    &Label7[k], &Label8[k], &Label9[k], &Picture1[k]})
      c->SetVisible(has);
    for (int q = 0; q < 24; ++q) Label1[24 * k + q].SetVisible(has);
  }
  // The cell below the last pot of the left column with one or two pots, else the middle
  // column's bottom cell.
  const int x = pots <= 2 ? 240 : 6120, y = pots == 1 ? 3720 : 7200;
  const char* kinds[] = {"保溫", "降溫", "攪拌", "單一", "清空移出"};
  for (int i = 0; i <= 4; ++i) {
    Box(Label14[i], x + 1150 * i, y, 1050, 360, 0, 15);
    Label14[i].SetCaption(kinds[i]);
    Label14[i].SetBorderStyle(1);
  }
  // The index is fixed by Label4_Click, which tells the labels apart by number, not by their order
  // on the screen: 8 abort, 19 clear, 25 put in, 14 end, 20 automatic call.
  auto centre = [&](int i, int left, int top, const char* caption, int w = 800) {
    Box(Label4[i], left, top, w, 360, 0, 15);
    Label4[i].SetCaption(caption);
    Label4[i].SetBorderStyle(1);
  };
  centre(8, x, y + 480, "中止");
  centre(19, x + 900, y + 480, "清除");
  centre(25, x + 1800, y + 480, "置入");
  centre(14, x + 2700, y + 480, "End");
  centre(17, x + 3900, y + 480, "00", 560);
  centre(18, x + 4500, y + 480, "00", 560);
  centre(20, x + 5100, y + 480, "00", 560);
  for (int i : {17, 18, 20}) {
    Label4[i].SetBackColor(8);
    Label4[i].SetForeColor(10);
  }
  centre(21, x, y + 960, "1", 500);
  centre(9, x + 600, y + 960, "0");
  centre(15, x + 1500, y + 960, "0");
  centre(16, x + 2400, y + 960, "0");
  centre(10, x + 3400, y + 960, "0");
  centre(11, x + 4300, y + 960, "0");
  centre(22, x, y + 1400, "2", 500);
  centre(24, x + 600, y + 1400, "0");
  centre(26, x + 1500, y + 1400, "0");
  centre(27, x + 2400, y + 1400, "0");
  centre(12, x + 3400, y + 1400, "0");
  centre(13, x + 4300, y + 1400, "0");
  // Labels 0..7 are the pots' program numbers; 23 is not used.
  Label4[23].SetVisible(false);
  const struct {
    int index;
    const char* caption;
  } buttons[] = {{0, "End"}, {1, "座標輸入"}, {2, "即停"}, {3, "起動"}, {7, "恢復"}};
  int i = 0;
  // The indices jump from 3 to 7, so the place comes from the counter i: Command1[7] stands fifth,
  // at x + 4600.
  for (const auto& b : buttons) {
    Command1[b.index].SetCaption(b.caption);
    Command1[b.index].Move(x + 1150 * i++, y + 1940, 1050, 450);
  }
  // Stays disabled until label 14 arms the end in Label4_Click.
  Command1[0].SetEnabled(false);
  Command1[2].SetEnabled(true);
  Command1[3].SetEnabled(false);
  StatusLine.SetBackColor(0);
  StatusLine.SetForeColor(12);
  StatusLine.SetWordWrap(true);
  StatusLine.SetFontSize(8);
  // The status line under the buttons, as wide as they are: sized from its longest words (every
  // fault at once, on every drive and pot), which wrap inside it.
  StatusFacts all;
  all.silentPort = 99;
  for (int n = 1; n <= 14; ++n) all.unknownDrives.push_back(n);
  for (int p = 1; p <= 8; ++p) all.archive.push_back(p), all.logs.push_back(p), all.snapshots.push_back(p);
  // A pot's ResumeNote holds either resumable or too old, so the eight pots are split between the
  // two lists.
  all.resumable = {1, 2, 3, 4};
  all.old = {5, 6, 7, 8};
  using namespace forms::lay;
  SetLayout(At(Cell(StatusLine).Says({StatusWords(all)}).W(kStatusWidth).Lines(kStatusLines), x, y + 2440));
}

void dq0bb::Form_Load() {
  auto& t = T();
  files::MkDir("c:\\RD09");
  files::MkDir("c:\\RD09\\data");
  files::MkDir("c:\\RD09\\d12");
  Link().Load();
  PositionKind = 0;
  StartupState = 0;
  Activated = false;
  ClearArmed = PutInArmed = EmptyOutArmed = 0;
  t.DueMarginSeconds = 15;
  const int pots = t.PotCounts[0];
  const int sw = forms::ScreenWidth(), sh = forms::ScreenHeight();
  // The window is as large as the panels of the machine's pots and the centre panel: one column
  // with one or two pots, two with three to five, three with more.
  PlaceCentre(pots);
  Arrange();
  // With a single pot the coordinate screen is opened from the start, and the two windows are
  // shifted to opposite sides of the screen's centre.
  if (pots <= 1) {
    RD88A& rd = CoordinateScreen();
    rd.Show();
    SetLeft((sw - Width()) / 2 + 5200);
    rd.SetLeft((sw - rd.Width()) / 2 - 3700);
  } else {
    SetLeft((sw - Width()) / 2);
  }
  SetTop((sh - Height()) / 2);
  // With PlcWordBuffer[0] below 1 the interval stays 0 and the window takes colour 12: the screen
  // opens, but the start-up sequence and the pot cycle do not begin.
  if (t.PlcWordBuffer[0] >= 1)
    Timer1.SetInterval(50);
  else
    SetBackColor(12);
  // No pot counts as running after a start; a run that was cut off comes back through the resume
  // button.
  for (int p = 1; p <= pots; ++p) {
    t.PotOutputStates[static_cast<size_t>(p)] = 0;
    t.PotProgramState[static_cast<size_t>(p)] = 0;
  }
  Link().bbbeee(1, 1.0f, 2.0f, 0.0f);
  op777::LoadPotSettings();
  SORBI::RecordSeatUse(-9, 0, 0);
  // Run records an earlier run of the program could not write before it ended.
  ZEVRO::TakeWaitingArchives();
  // A snapshot left by the last run of the program: the operator is told that "恢復" resumes it.
  for (int p = 1; p <= 8; ++p)
    ResumeNote[static_cast<size_t>(p)] =
        p <= pots && files::Exists("c:\\RD09\\data\\OP024." + op777::PotSuffix(p)) ? 1 : 0;
}

void dq0bb::Form_Activate() {
  forms::DoEvents();
  if (!Activated) {
    for (int i = 0; i <= 63; ++i) Label12[i].SetBackColor(0);
    op777::LoadPotSettings();
    Activated = true;
  }
  for (int p = 1; p <= 8; ++p) {
    // A pot in a run keeps its picture, because LINEP wipes the canvas together with the logged
    // points.
    if (T().PotProgramState[static_cast<size_t>(p)] != 0) continue;
    LINEP(static_cast<int16_t>(p));
    for (int j = 0; j <= 3; ++j) Label12[4 * (p - 1) + j].SetCaption("---");
  }
}

void dq0bb::Command1_Click(int index) {
  auto& t = T();
  switch (index) {
    case 0: forms::EndProgram(0);
    case 1: CoordinateScreen().Show(); break;
    case 2:
      // The stop and start buttons enable one another, so the one that can be pressed tells
      // whether ControllerCommandValue is 1 or 0.
      t.ControllerCommandValue = 1;
      Command1[2].SetEnabled(false);
      Command1[3].SetEnabled(true);
      break;
    case 3:
      t.ControllerCommandValue = 0;
      Command1[3].SetEnabled(false);
      Command1[2].SetEnabled(true);
      break;
    case 7:
      // Disabled at once, so a second click cannot set the requests again while Timer2 works on
      // the first.
      Command1[7].SetEnabled(false);
      ResumeRequest[0] = 1;
      ResumeRequest[1] = 1;
      Timer2.SetInterval(50);
      break;
    default: break;
  }
}

// Resets the colours and nothing else; callers set PositionKind themselves. The default leaves
// label 4, the empty-out arming, as it is.
void dq0bb::ClearKinds(int last) {
  for (int i = 0; i <= last; ++i) Label14[i].SetBackColor(0);
}

void dq0bb::Label14_Click(int index) {
  // Labels 0..3 form one choice, stored as index + 1 so that 0 can mean none; a second click on
  // the chosen one drops it. Label 4 is armed apart from them and leaves PositionKind alone.
  if (index <= 3) {
    ClearKinds();
    if (PositionKind == index + 1) {
      PositionKind = 0;
    } else {
      Label14[index].SetBackColor(12);
      PositionKind = index + 1;
    }
  } else if (index == 4) {
    EmptyOutArmed = EmptyOutArmed ? 0 : 1;
    Label14[4].SetBackColor(EmptyOutArmed ? 12 : 0);
  }
}

void dq0bb::Label4_Click(int index) {
  auto& t = T();
  auto toggle = [this](int& armed, int label) {
    armed = armed ? 0 : 1;
    Label4[label].SetBackColor(armed ? 12 : 0);
  };
  // Entry 0 of PotAutoCall is the arming flag, entries 1..8 belong to the pots. Label 20 arms it;
  // the next click on a program number switches that pot and disarms, so one arming changes one
  // pot.
  if (t.PotAutoCall[0] == 1 && index >= 0 && index <= 7) {
    auto& on = t.PotAutoCall[static_cast<size_t>(index + 1)];
    on = on ? 0 : 1;
    Label4[index].SetBackColor(on ? 4 : 0);
    t.PotAutoCall[0] = 0;
    Label4[20].SetBackColor(0);
  } else if (index == 20) {
    t.PotAutoCall[0] = t.PotAutoCall[0] ? 0 : 1;
    Label4[20].SetBackColor(t.PotAutoCall[0] ? 12 : 8);
    // Ended while the start-up had the pots swinging (before its switch-off): they are switched
    // off all the same, so that no empty pot is left swinging.
    if (StartupState == 2)
      for (int p = 1; p <= t.PotCounts[0]; ++p) {
        auto& out = t.PotOutputStates[static_cast<size_t>(p)];
        if (t.PotEnabled[static_cast<size_t>(p)] == 1 && t.PotProgramState[static_cast<size_t>(p)] == 0 && out > 0) out = 5;
      }
    // A click on label 20, whether it arms or disarms, ends the start-up: 4 is the state from
    // which Label2_Click accepts calls.
    StartupState = 4;
  } else if (index == 8) {
    toggle(AbortArmed, 8);
  } else if (index == 19) {
    toggle(ClearArmed, 19);
  } else if (index == 25) {
    toggle(PutInArmed, 25);
  } else if (index == 14) {
    toggle(EndArmed, 14);
    Command1[0].SetEnabled(EndArmed == 1);
  }
}

// Stamps the operator's call to load a cup into this pot; in8888 clears the stamp once the cup is
// booked or no place is left. The call is dropped without a message during start-up, for a
// disabled or absent pot, with no free place, or while the carriage serves this pot.
void dq0bb::Label2_Click(int index) {
  auto& t = T();
  if (StartupState < 4) return;
  Command1[7].SetEnabled(false);
  int16_t p = static_cast<int16_t>(index + 1);
  const size_t ps = static_cast<size_t>(p);
  if (t.PotEnabled[ps] == 0 || p > t.PotCounts[0]) return;
  int16_t place = 0, full = 0;
  ZEVRO::FindSeatForNewCup(p, place, full);
  if (place == 0) return;
  if (p == t.CarriageServedPot[static_cast<size_t>(SetOf(p))]) return;
  const double now = Now();
  // A click within 3 s of the last accepted one is ignored, and a pending call is not stamped
  // again. After midnight the difference is large and negative, so fabs lets the click through
  // instead of blocking it.
  if (!(std::fabs(now - t.PotCallGuardTimes[ps]) >= 3) || t.PotCallTimes[ps] != 0) return;
  // 0 means no call, so the small addition keeps a click at exactly midnight from being stored as
  // none.
  t.PotCallTimes[ps] = static_cast<float>(now + 0.0001);
  t.PotCallGuardTimes[ps] = static_cast<float>(now);
}

void dq0bb::Label1_Click(int index) {
  auto& t = T();
  const int p = index / 24 + 1, q = index % 24 + 1;
  const double now = Now();
  // For the pot being emptied the click also writes q into entry 3 of the request, which
  // Label6_Click starts at 1.
  if (EmptyOutPot > 0 && p == EmptyOutPot) t.PositionResetRequest[3] = static_cast<float>(q);
  // Books a cup into a free place at the present time, or backdates an occupied place by its full
  // time so that it counts as finished now. Example: now 100 with 600 s gives -500, stored as
  // 85900.
  auto due = [now](float& stamp, int32_t seconds) {
    if (stamp > 0) {
      double v = now - seconds;
      if (v < 0) v += 86400;
      stamp = static_cast<float>(v);
    } else {
      stamp = static_cast<float>(now);
    }
  };
  if (PositionKind >= 1 && PositionKind <= 3) {
    if (PutInArmed < 1) return;
    // A place that does not fit the kind, an outer one for kind 1 or an inner one for 2 and 3,
    // stays unchanged, yet the arming and the kind are used up all the same.
    if (PositionKind == 1 && q <= 8) {
      const size_t i = static_cast<size_t>(8 * (p - 1) + q);
      due(t.PotInnerPositions[i], t.PotInnerPositionTimes[i]);
    } else if (PositionKind >= 2 && q >= 9) {
      const size_t j = static_cast<size_t>(16 * (p - 1) + q - 8);
      if (PositionKind == 2) due(t.PotOuterPositionsB[j], t.PotOuterPositionTimesB[j]);
      else due(t.PotOuterPositionsA[j], t.PotOuterPositionTimesA[j]);
    }
    Label4[25].SetBackColor(0);
    PutInArmed = 0;
    ClearKinds();
    PositionKind = 0;
    return;
  }
  if (PositionKind == 4) {
    if (ClearArmed == 1) {
      if (q <= 8) {
        t.PotInnerPositions[static_cast<size_t>(8 * (p - 1) + q)] = 0;
      } else {
        // An outer place has its time in A (kind 3) or in B (kind 2); both are zeroed because kind
        // 4 does not say which is in use.
        t.PotOuterPositionsA[static_cast<size_t>(16 * (p - 1) + q - 8)] = 0;
        t.PotOuterPositionsB[static_cast<size_t>(16 * (p - 1) + q - 8)] = 0;
      }
    } else {
      const bool cup = q <= 8 ? t.PotInnerPositions[static_cast<size_t>(8 * (p - 1) + q)] > 0
                              : (t.PotOuterPositionsA[static_cast<size_t>(16 * (p - 1) + q - 8)] > 0 ||
                                 t.PotOuterPositionsB[static_cast<size_t>(16 * (p - 1) + q - 8)] > 0);
      // Without the clear arming the cup is flagged and its time kept; a free place gets no flag.
      if (cup) t.PotPositionFlags[static_cast<size_t>(24 * (p - 1) + q)] = 1;
    }
    kk555(0);
  }
  Label4[19].SetBackColor(0);
  ClearArmed = 0;
  ClearKinds();
  PositionKind = 0;
}

// Does for a whole pot what Label1_Click does for one place, with two differences: free places
// stay free, as stamping them would invent cups, and with the clear armed too the times of the
// chosen kind are zeroed. The put-in arming is needed in both cases.
void dq0bb::Label3_Click(int index) {
  auto& t = T();
  if (PositionKind < 1 || PositionKind > 3 || PutInArmed < 1) return;
  const int p = index + 1;
  const double now = Now();
  auto act = [&](float& stamp, int32_t seconds) {
    if (ClearArmed == 1) {
      stamp = 0;
    } else if (stamp > 0) {
      double v = now - seconds;
      if (v < 0) v += 86400;
      stamp = static_cast<float>(v);
    }
  };
  if (PositionKind == 1) {
    for (size_t i = 1; i <= 8; ++i) {
      const size_t at = static_cast<size_t>(8 * (p - 1)) + i;
      act(t.PotInnerPositions[at], t.PotInnerPositionTimes[at]);
    }
  } else {
    for (size_t j = 1; j <= 16; ++j) {
      const size_t at = static_cast<size_t>(16 * (p - 1)) + j;
      if (PositionKind == 2) act(t.PotOuterPositionsB[at], t.PotOuterPositionTimesB[at]);
      else act(t.PotOuterPositionsA[at], t.PotOuterPositionTimesA[at]);
    }
  }
  Label4[25].SetBackColor(0);
  ClearKinds(4);
  PositionKind = ClearArmed = PutInArmed = 0;
}

void dq0bb::Label5_Click(int index) {
  auto& t = T();
  if (AbortArmed == 0) return;
  AbortArmed = 0;
  Label4[8].SetBackColor(0);
  const int p = index + 1;
  const size_t ps = static_cast<size_t>(p);
  // The run's start time outlives a stop made here, so the label, armed again, takes the stopped
  // run up again. A pot with no start time ignores the click but spends the arming.
  if (Ps(p, 12) != 0) {
    t.PotProgramState[ps] += 1;
    if (t.PotProgramState[ps] > 1) t.PotProgramState[ps] = 0;
    if (t.PotProgramState[ps] == 1) {
      Ps(p, 11) = 3;
      if (t.PotOutputStates[ps] == 0) t.PotOutputStates[ps] = 1;
    } else {
      // Pots above PotCounts[1] belong to the second carriage set: with 3 there, pot 3 is in set 1
      // and pot 4 in set 2.
      const int s = p > t.PotCounts[1] ? 2 : 1;
      if (t.CarriageServedPot[static_cast<size_t>(s)] == p) t.CarriageServedPot[static_cast<size_t>(s)] = 0;
      t.TransferSubStates[static_cast<size_t>(10 * (s - 1) + 1)] = 0;
      Ps(p, 11) = 0;
      t.PotTransferNumbers[ps] = 0;
      // 5 asks for the output to be switched off; in8888 waits until the value is no longer above
      // 0.
      if (t.PotOutputStates[ps] > 0) t.PotOutputStates[ps] = 5;
    }
  }
  kk555(0);
}

void dq0bb::Label6_Click(int index) {
  auto& t = T();
  const int p = index + 1;
  if (p > t.PotCounts[0]) return;
  // One emptying request serves the whole machine: entry 1 marks it running, 0 asks it to stop, 3
  // is the place, 5 the pot and 6 the carriage set. A click that gets into this branch while it
  // runs stops it instead of starting another.
  auto& K = t.PositionResetRequest;
  if ((K[1] > 0 && p == EmptyOutPot) || EmptyOutArmed == 1) {
    EmptyOutArmed = 0;
    Label14[4].SetBackColor(0);
    if (K[1] > 0) {
      K[9] = 0;
      K[0] = 1;
      EmptyOutPot = 0;
      Label6[index].SetBackColor(0);
    } else if (t.PotProgramState[static_cast<size_t>(p)] >= 1) {
      // A pot in a run is refused, and the arming is spent all the same.
      EmptyOutPot = 0;
    } else {
      Label6[index].SetBackColor(12);
      K[9] = 0;
      K[0] = 0;
      EmptyOutPot = p;
      K[3] = 1;
      K[6] = static_cast<float>(p > t.PotCounts[1] ? 2 : 1);
      K[5] = static_cast<float>(p);
      // Set last, once the place, pot and set it refers to are in the array.
      K[1] = 1;
    }
    return;
  }
  // With no emptying involved, flags this pot's cups of the chosen kind. For kind 0 or 4 none
  // qualifies, and the selection is just dropped.
  for (int q = 1; q <= 24; ++q) {
    bool cup = false;
    if (q <= 8 && PositionKind == 1) cup = t.PotInnerPositions[static_cast<size_t>(8 * (p - 1) + q)] > 0;
    if (q >= 9 && PositionKind == 2) cup = t.PotOuterPositionsB[static_cast<size_t>(16 * (p - 1) + q - 8)] > 0;
    if (q >= 9 && PositionKind == 3) cup = t.PotOuterPositionsA[static_cast<size_t>(16 * (p - 1) + q - 8)] > 0;
    if (cup) t.PotPositionFlags[static_cast<size_t>(24 * (p - 1) + q)] = 1;
  }
  ClearKinds();
  PositionKind = 0;
  kk555(0);
}

void dq0bb::Label8_Click(int index) { Link().bbbeee(static_cast<int16_t>(index + 1), 0.5f, 0.5f, 0.0f); }

// Switches a pot's output by hand. This is refused during a run and unless both drives checked for
// the pot's carriage set are idle: 5 and 6 for the first set, 2 and 3 for the second. An output at
// 0 stays off while PotTransferFlags is set.
void dq0bb::Label9_Click(int index) {
  auto& t = T();
  const int p = index + 1;
  const size_t ps = static_cast<size_t>(p);
  if (t.PotProgramState[ps] > 0 || p > t.PotCounts[0] || t.PotEnabled[ps] == 0) return;
  const int a = p <= t.PotCounts[1] ? 5 : 2, b = a + 1;
  if (!Idle(a) || !Idle(b)) return;
  if (t.PotOutputStates[ps] == 0 && t.PotTransferFlags[ps] == 0)
    t.PotOutputStates[ps] = 1;
  else if (t.PotOutputStates[ps] > 0)
    t.PotOutputStates[ps] = 5;
}

void dq0bb::Label12_Click(int index) {
  auto& t = T();
  // Every pot's set-point label starts its run by hand, pot 8's too.
  if (index < 0 || index > 31) return;
  const int p = index / 4 + 1;
  const size_t ps = static_cast<size_t>(p);
  const double now = Now();
  if (index % 4 == 1) {
    if (Ps(p, 9) > 0) return;
    // Jumps the run ahead by moving its start back. With Ps 16 at 40 and Ps 17 at 25 the skip is
    // 900 s; a start of 600 becomes -300 and wraps to 86100.
    const double skip = (Ps(p, 16) - Ps(p, 17)) * 60.0;
    auto back = [skip](float& v) {
      double x = v - skip;
      if (x < 0) x += 86400;
      v = static_cast<float>(x);
    };
    back(Ps(p, 12));
    for (size_t i = 1; i <= 8; ++i) {
      float& s = t.PotInnerPositions[static_cast<size_t>(8 * (p - 1)) + i];
      // The inner cups move by the same amount, so their elapsed time keeps step with the run; 0
      // is left alone because it marks a free place.
      if (s > 0) back(s);
    }
  } else if (index % 4 == 2) {
    t.PotTransferNumbers[ps] = 1;
    // An existing start time is kept, so a stopped run started by hand goes on from its elapsed
    // time and not from 0.
    if (Ps(p, 12) == 0) Ps(p, 12) = static_cast<float>(now);
    Ps(p, 11) = 3;
    t.PotOutputStates[ps] = 1;
    for (size_t i = 1; i <= 8; ++i) {
      auto& v = t.PotInnerPositionTimes[static_cast<size_t>(8 * (p - 1)) + i];
      // Places without a hold time get the whole of Ps 20, which is in minutes: 90 gives 5400 s.
      // Times already set are kept.
      if (v == 0) v = Whole(Ps(p, 20) * 60);
    }
    t.PotProgramState[ps] = 1;
  }
}
