/*
 * Edits the coordinates and travel values of bottles and service places, and drives a station to
 * try them out. A click ends in SelectPosition, which stores the position code and station, then
 * fills the two coordinate labels and four trial boxes that Run, Travel and Test read back.
 * ShowPage and printsss move values between the text boxes and the position files, and a changed
 * box reaches a file only through one of the two SAVE buttons. Moves are requested by writing the
 * shared machine tables, after checking that the axis or station is at rest. The two machine
 * builds differ in how kind, station and file depend on each other.
 */
#include "stockmachine/KELVG.h"

#include "platform/forms/layout.h"

#include "common/stockfiles/W901.h"
#include "platform/text/text.h"
#include "stockmachine/KELVC.h"
#include "stockmachine/machinetables.h"
#include "stockmachine/stockbuild.h"
#include "stockmachine/w900.h"

using namespace machinetables;

namespace {
// Light red marks the chosen or active item throughout the window, cyan a position that can be
// chosen, black an option that is off.
constexpr int kBlack = 0, kCyan = 3, kLightGrey = 7, kGrey = 8, kLightBlue = 9, kLightRed = 12;
constexpr int kSecondSteps[12] = {50, 100, 150, 200, 300, 500, 800, 1200, 1500, 2000, 2500, 3000};
// The first build doubles from 2, so index 7 gives 2 << 7 = 256 and index 11 gives 4096. The
// second build takes its twelve steps from the table, where index 7 is 1200.
int StepOf(int i) { return stockbuild::Second() ? kSecondSteps[i] : 2 << i; }
// Forty records stand on a page, so eight pages end at record 320. In file 2 the profile records
// that printsss handles begin right after that, at 321.
int Pages() { return stockbuild::Second() ? 8 : 6; }
// Zero and negative values appear as an empty box. WholeOf turns an empty box into 0 again, so a
// stored 0 survives a load and save.
std::string Shown(int32_t v) { return v > 0 ? text::Format(v, "##0") : std::string(); }
int32_t WholeOf(const std::string& s) { return Whole(text::Val(text::Trim(s))); }

// The record comes back by value, so a later read into the shared W901 buffer does not change what
// the caller holds.
records::MachinePositionRecord Get(int16_t selector, int record) {
  int16_t r = static_cast<int16_t>(record);
  W901::PositionFile(1, r, selector);
  return W901::G().Position;
}
// Replaces the leading values of one record and returns whether the write succeeded. The record
// must be read first: the write sends the whole shared buffer, and without the read the values
// after the given ones would come from whichever record was handled last.
bool Put(int16_t selector, int record, std::initializer_list<int32_t> values) {
  int16_t r = static_cast<int16_t>(record);
  // The values the screen does not show stay as the file holds them.
  W901::PositionFile(1, r, selector);
  int i = 1;
  for (int32_t v : values) W901::G().Position.SetValue(i++, v);
  return W901::PositionFile(2, r, selector);
}
}  // namespace

KELVG::KELVG() : Form("KELVG") {
  SetCaption("瓶位座標");

  const char* files[] = {"母液瓶  1", "母液瓶  2", "粉體瓶  2"};
  for (int i = 0; i < 3; ++i) Label1[10 + i].SetCaption(files[i]);
  Label4[0].SetCaption("1");
  Label4[1].SetCaption("2");
  for (int n = 1; n <= 12; ++n) Label1[66 + n].SetCaption(std::to_string(n));
  for (int i = 0; i < 16; ++i) Label5[i].SetCaption(std::to_string(i % 8 + 1));
  Label1[105].SetCaption("1");
  Label1[106].SetCaption("2");
  Label1[107].SetCaption("1");
  Label1[108].SetCaption("2");
  const char* tests[] = {"抓", "張", "升", "降"};
  for (int i = 0; i < 4; ++i) Label1[79 + i].SetCaption(tests[i]);
  Label1[83].SetCaption("取");
  Label1[84].SetCaption("放");
  for (int i = 0; i < 12; ++i) Label6[i].SetCaption(std::to_string(StepOf(i)));
  const char* jog[] = {"x+", "x-", "y+", "y-"};
  for (int i = 0; i < 4; ++i) Command3[i].SetCaption(jog[i]);
  Command2[0].SetCaption("0");
  Command2[1].SetCaption("0");
  Command1[0].SetCaption("END");
  Command1[1].SetCaption("SAVE");
  Command1[11].SetCaption("SAVE");
  Command1[2].SetCaption("執行");
  Command1[3].SetCaption("2 ~ 0");
  Command1[5].SetCaption("1 ~ 0");
  Command1[6].SetCaption("座標");
  Text1[160].SetPasswordChar("*");
  const char* places[] = {"瓶蓋 1", "瓶蓋 2", "瓶蓋 3", "瓶蓋 4", "瓶蓋 5", "洗杯 1",
                          "洗杯 2", "洗杯 3", "洗杯 4", "粉天平", "加水天平", "倒水位"};
  for (int i = 0; i < 12; ++i) Label1[55 + i].SetCaption(places[i]);
  Label1[30].SetCaption("降");
  if (stockbuild::Second()) {
    const char* kinds[] = {"母液瓶", "粉體瓶", "其它"};
    for (int i = 0; i < 3; ++i) Label1[10 + i].SetCaption(kinds[i]);
    Command1[5].SetCaption("~ 0");
    Command1.Unload(3);
    for (int i = 105; i <= 108; ++i) Label1.Unload(i);
    for (int i = 293; i <= 306; ++i) Text1.Unload(i);
  } else {
    Label3.Unload(6);
    Label3.Unload(7);
  }
  // Labels of the array that nothing uses.
  for (int i = 13; i <= 108; ++i)
    if ((i >= 13 && i <= 54 && i != 30) || i == 85 || i == 86 || (i >= 89 && i <= 104)) Label1.Unload(i);
  Layout();
  OnLoad([this] { Form_Load(); });
  OnUnload([this](int& cancel) { Form_Unload(cancel); });
  // The window's background doubles as the stop indicator, refreshed on each tick.
  Timer1.OnTimer([this] { SetBackColor(T().MachineStopped == 1 ? kLightRed : kLightGrey); });
  Label1.OnClick([this](int i) {
    if (stockbuild::Second()) {
      if (i >= 10 && i <= 12) SelectKind(i - 9);
      // A service place belongs to station 2.
      if (i >= 67 && i <= 78) {
        // SelectStation reloads page 1 and selects its first row, so the place has to be selected
        // afterwards or that row would replace it. The reload also drops page edits that were not
        // saved.
        SelectStation(1);
        SelectPosition(i, 2);
      }
      // "降" of the unnamed group opens the saves, as the code box does: only with the code.
      if (i == 30 && text::Trim(Text1[160].Text()) == text::Trim(StockTechnicianCode())) EnableSaves();
    } else {
      if (i >= 10 && i <= 12) SelectFile(i - 9);
      if (i >= 67 && i <= 78) SelectPosition(i, 2);
    }
    // These labels get codes 205 to 208, because their own numbers 105 to 108 would fall among the
    // seat codes 101 to 116.
    if (i >= 105 && i <= 108) SelectPosition(i + 100, i == 106 ? 2 : 1);
    if (i >= 79 && i <= 82) Test(i);
    if (i == 83 || i == 84) {
      // Choice 1 picks up and 2 puts down; Run reads it to decide which set of station words to
      // fill.
      Choice = i - 82;
      Label1[83].SetBackColor(Choice == 1 ? kLightRed : kBlack);
      Label1[84].SetBackColor(Choice == 2 ? kLightRed : kBlack);
    }
  });
  Label2.OnClick([this](int r) { SelectPosition(r, stockbuild::Second() ? Station : File == 1 ? 1 : 2); });
  Label3.OnClick([this](int k) { ShowPage(k); });
  Label4.OnClick([this](int i) {
    if (stockbuild::Second()) {
      SelectStation(i);
      return;
    }
    // Here only the station changes. The selected position, its coordinates and the trial boxes
    // stay, so the next jog, test or run applies them to the other station.
    Station = i + 1;
    Label4[0].SetBackColor(i == 0 ? kLightRed : kBlack);
    Label4[1].SetBackColor(i == 1 ? kLightRed : kBlack);
  });
  Label5.OnClick([this](int i) {
    // kelv: the seat's turntable chooses the station (and page 1 of its file).
    if (stockbuild::Second()) SelectStation(i <= 7 ? 0 : 1);
    // Seats 0 to 7 belong to station 1 and 8 to 15 to station 2; seat index 8 gives code 109 on
    // station 2.
    SelectPosition(i + 101, i <= 7 ? 1 : 2);
  });
  Label6.OnClick([this](int i) { SelectStep(i); });
  Command3.OnClick([this](int i) { Jog(i); });
  Command2.OnClick([this](int i) {
    int16_t r = 0, done = 0;
    // Button 0 homes the gripper and button 1 the lift of the selected station.
    vbdat::RequestAxisHoming(static_cast<int16_t>(i == 0 ? Gripper(Station) : StationLift(Station)), r, done);
  });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
  // Overtype boxes: the caret starts at the front, Enter goes on to the next box (after the
  // last one to the page's SAVE when it is enabled), the up arrow back to the previous one.
  for (int i : Text1.Indexes()) Text1[i].SetOvertype(true);
  Text1.OnGotFocus([this](int i) { Text1[i].SetSelStart(0); });
  Text1.OnKeyDown([this](int i, int& code, int) {
    // Walks the box numbers in the given direction, passing over numbers that do not exist or
    // boxes that refuse the focus, until one accepts it or the range 0 to 306 ends.
    auto next = [&](int from, int step) {
      for (int k = from + step; k >= 0 && k <= 306; k += step)
        if (Text1.Exists(k) && Text1[k].SetFocus()) return true;
      return false;
    };
    if (code == forms::vbKeyReturn) {
      // Box 292 is the last seat's y value, and the second build has unloaded the boxes after it.
      if (i >= 292 && stockbuild::Second()) {
        if (Command1[1].Enabled()) Command1[1].SetFocus();
      } else if (!next(i, 1) && Command1[1].Enabled()) {
        Command1[1].SetFocus();
      }
    } else if (code == forms::vbKeyUp && i > 0) {
      next(i, -1);
    }
  });
}

// Form_Load requests 1 to hold the stirrers still, and Form_Unload requests 0 to let them run
// again.
void KELVG::Stirrers(int16_t value) {
  for (int i = 1; i <= StirrerCount(); ++i) T().OutputRequests[static_cast<size_t>(i)] = value;
}

void KELVG::Form_Load() {
  CenterOnScreen();
  Stirrers(1);
  for (int k = 0; k < Pages(); ++k) Label3[k].SetCaption(text::Format(40 * k + 1, "###0"));
  if (stockbuild::Second()) {
    Station = 1;
    Label4[0].SetBackColor(kLightRed);
    Label4[1].SetBackColor(kBlack);
    SelectKind(1);
  } else {
    SelectFile(1);
  }
  Choice = 1;
  Label1[83].SetBackColor(kLightRed);
  printsss(0);
  SelectStep(7);  // kelvb 256, kelv 1200
  // Both saves stay locked until the code is entered in box 160.
  Command1[1].SetEnabled(false);
  Command1[11].SetEnabled(false);
  Timer1.SetInterval(30);
}

// Whatever closes the window starts the stirrers again.
void KELVG::Form_Unload(int& /*cancel*/) {
  Stirrers(0);
  Timer1.SetInterval(0);
}

// First build only: file 1 goes with station 1, files 2 and 3 with station 2.
void KELVG::SelectFile(int file) {
  File = file;
  for (int i = 10; i <= 12; ++i) Label1[i].SetBackColor(i == file + 9 ? kLightRed : kBlack);
  Station = file == 1 ? 1 : 2;
  ShowPage(0);
}

void KELVG::SelectStep(int i) {
  for (int j = 0; j < 12; ++j) Label6[j].SetBackColor(j == i ? kLightRed : kBlack);
  Step = StepOf(i);
}

void KELVG::SelectKind(int kind) {
  Kind = kind;
  for (int i = 10; i <= 12; ++i) Label1[i].SetBackColor(i == kind + 9 ? kLightRed : kBlack);
  // Stock-solution bottles choose station 1, powder bottles station 2; the other places keep
  // the station (so chosen while station 1 is selected they show the powder file).
  if (kind == 1 || kind == 2) {
    SelectStation(kind - 1);
    return;
  }
  // Kind 3 gives file 3 while station 1 is selected and file 4 with station 2.
  File = Kind + Station - 1;
  ShowPage(0);
}

void KELVG::SelectStation(int p) {
  // Powder bottles and the other places are station 2's.
  if (Kind == 2 || Kind == 3) p = 1;
  Label4[0].SetBackColor(p == 0 ? kLightRed : kBlack);
  Label4[1].SetBackColor(p == 1 ? kLightRed : kBlack);
  Station = p + 1;
  // Kind 1 gives file 1 or 2 by station. Kind 2 is already forced to station 2, so it gives 2 + 2
  // - 1 = file 3.
  File = Kind + Station - 1;
  ShowPage(0);
}

// Loads forty records into the row boxes, replacing what was typed there. Row r uses boxes 4r to
// 4r + 2, so on page index 2 row 5 shows record 86 in boxes 20 to 22.
void KELVG::ShowPage(int k) {
  Page = k;
  for (int i = 0; i < Pages(); ++i) Label3[i].SetBackColor(i == k ? kLightRed : kBlack);
  const int first = 40 * k + 1;
  for (int r = 0; r < 40; ++r) {
    Label2[r].SetCaption(text::Format(first + r, "###0"));
    const auto p = Get(static_cast<int16_t>(File), first + r);
    for (int i = 0; i < 3; ++i) Text1[4 * r + i].SetText(Shown(p.Value(i + 1)));
  }
  // The row codes mean other records after a page or file change, so the first row is selected to
  // refresh the coordinates and trial boxes.
  SelectPosition(0, stockbuild::Second() ? Station : File == 1 ? 1 : 2);
}

// Repaints every position before marking one, so a single position is red at most; a null pointer
// leaves them all cyan.
void KELVG::PaintPositions(forms::Label* chosen) {
  for (int r = 0; r < 40; ++r) Label2[r].SetBackColor(kCyan);
  for (int i = 67; i <= 78; ++i) Label1[i].SetBackColor(kCyan);
  for (int i = 0; i < 16; ++i) Label5[i].SetBackColor(kCyan);
  for (int i = 105; i <= 108; ++i)
    if (Label1.Exists(i)) Label1[i].SetBackColor(kCyan);
  if (chosen) chosen->SetBackColor(kLightRed);
}

// The code tells the kind of position: 0 to 39 a row of the page, 67 to 78 a service place, 101 to
// 116 a seat, 205 to 208 one of the first build's extra places. Code and station must be stored
// before the last two calls, which read them.
void KELVG::SelectPosition(int code, int station) {
  forms::Label* chosen = nullptr;
  if (code >= 0 && code <= 39) chosen = &Label2[code];
  if (code >= 67 && code <= 78) chosen = &Label1[code];
  if (code >= 101 && code <= 116) chosen = &Label5[code - 101];
  if (code >= 205 && code <= 208) chosen = &Label1[code - 100];
  PaintPositions(chosen);
  Station = station;
  PositionCode = code;
  kxxyyk();
  xxyyppss();
}

// Copies x and y of the selected position from its boxes into the labels. Code 70 leads to 185 + 6
// * 3 = box 203 for x and 204 for y. Values typed but not yet saved count too, while a code
// outside the ranges leaves the labels as they were.
void KELVG::kxxyyk() {
  int x = -1;
  const int c = PositionCode;
  if (c >= 0 && c <= 39) x = 4 * c;
  if (c >= 67 && c <= 78) x = 185 + 6 * (c - 67);
  if (c >= 101 && c <= 116) x = 261 + 2 * (c - 101);
  if (c >= 205 && c <= 208) x = 293 + 3 * (c - 205);
  if (x < 0) return;
  Label1[88].SetCaption(text::Format(WholeOf(Text1[x].Text()), "###0"));
  Label1[87].SetCaption(text::Format(WholeOf(Text1[x + 1].Text()), "###0"));
}

// Fills the trial boxes 257 to 260 with the profile that suits the selected position. They come
// from the machine's ProfileTable, not from the profile boxes on screen, so typing there does not
// alter them.
void KELVG::xxyyppss() {
  int d = 0;
  const int c = PositionCode;
  if (c >= 0 && c <= 39) {
    // A row has a profile only when file and station match; any other pair, such as file 4, leaves
    // d at 0 and the trial boxes empty.
    if (File == 1 && Station == 1) d = 321;
    if (File == 2 && Station == 2) d = 323;
    if (File == 3 && Station == 2) d = 325;
  }
  if (c >= 67 && c <= 78) d = 338 + (c - 66);
  if (c >= 101 && c <= 116) d = 322;
  if (c == 205 || c == 206) d = 321;
  if (c == 207 || c == 208) d = 322;
  // ProfileTable holds records 339..350 at 1..48 and 321..326 at 49..72.
  int base = -1;
  // Code 70 gives record 342, so base is 4 * 3 + 1 = 13 and entries 13 to 16 are shown. Record 322
  // gives base 53.
  if (d >= 339 && d <= 350) base = 4 * (d - 339) + 1;
  if (d >= 321 && d <= 326) base = 49 + 4 * (d - 321);
  for (int i = 0; i < 4; ++i) {
    if (base < 0) {
      Text1[257 + i].SetText("");
      continue;
    }
    const int32_t v = T().ProfileTable[static_cast<size_t>(base + i)];
    Text1[257 + i].SetText(v == 0 ? "" : text::Format(v, "##"));
  }
}

// Mode 0 loads the fixed records of file 2 into boxes 161 to 306, any other mode writes them back.
// One loop serves both directions, so box and record numbers cannot drift apart. The trial boxes
// 257 to 260 are left out.
void KELVG::printsss(int mode) {
  const bool show = mode == 0;
  auto field = [&](int i, int32_t v) { Text1[i].SetText(Shown(v)); };
  auto val = [&](int i) { return WholeOf(Text1[i].Text()); };
  bool ok = true;
  for (int k = 0; k < 6; ++k) {
    const int f = 161 + 4 * k;
    if (show) {
      const auto p = Get(2, 321 + k);
      for (int i = 0; i < 4; ++i) field(f + i, p.Value(i + 1));
    } else {
      // Put stands before the && so that the remaining records are still written after one has
      // failed; a single message then reports the failure at the end.
      ok = Put(2, 321 + k, {val(f), val(f + 1), val(f + 2), val(f + 3)}) && ok;
    }
  }
  for (int n = 1; n <= 12; ++n) {
    // Each place has six boxes fed by two records: place 4 starts at box 203, with x and y from
    // record 330 and its four profile values from record 342.
    const int f = 185 + 6 * (n - 1);
    if (show) {
      const auto xy = Get(2, 326 + n);
      field(f, xy.Value(1));
      field(f + 1, xy.Value(2));
      const auto g = Get(2, 338 + n);
      for (int i = 0; i < 4; ++i) field(f + 2 + i, g.Value(i + 1));
    } else {
      ok = Put(2, 326 + n, {val(f), val(f + 1)}) && ok;
      ok = Put(2, 338 + n, {val(f + 2), val(f + 3), val(f + 4), val(f + 5)}) && ok;
    }
  }
  for (int p = 1; p <= 16; ++p) {
    const int f = 261 + 2 * (p - 1);
    if (show) {
      const auto xy = Get(2, 360 + p);
      field(f, xy.Value(1));
      field(f + 1, xy.Value(2));
    } else {
      ok = Put(2, 360 + p, {val(f), val(f + 1)}) && ok;
    }
  }
  // Records 377 to 381 belong to boxes 293 to 306, which the second build does not have.
  if (stockbuild::Second()) {
    if (!ok) forms::MsgBox("BBXYZ.222 寫入失敗", forms::vbOKOnly | forms::vbCritical);
    return;
  }
  for (int k = 1; k <= 4; ++k) {
    const int f = 293 + 3 * (k - 1);
    if (show) {
      const auto xy = Get(2, 376 + k);
      for (int i = 0; i < 3; ++i) field(f + i, xy.Value(i + 1));
    } else {
      ok = Put(2, 376 + k, {val(f), val(f + 1), val(f + 2)}) && ok;
    }
  }
  if (show) {
    const auto s = Get(2, 381);
    field(305, s.Value(1));
    field(306, s.Value(2));
  } else {
    ok = Put(2, 381, {val(305), val(306)}) && ok;
  }
  if (!ok) forms::MsgBox("BBXYZ.222 寫入失敗", forms::vbOKOnly | forms::vbCritical);
}

// Moves one axis of the selected station by the chosen step; even buttons add, odd ones subtract.
void KELVG::Jog(int button) {
  const int axis = button <= 1 ? AxisX(Station) : AxisY(Station);
  // A state or busy word above 0 is a move under way; -1 and 0 are both at rest.
  if (Ax(axis, 1) > 0 || Ax(axis, 5) > 0) return;
  // The step counts from the last target. With target 100 and step 256, a minus jog gives -156,
  // which is then raised to 0.
  int32_t target = Whole(Ax(axis, 4)) + (button % 2 == 0 ? Step : -Step);
  // Jog targets stay within the axis's travel.
  if (target < 0) target = 0;
  const int32_t limit = Whole(Ax(axis, 11));
  if (target > limit) target = limit;
  Ax(axis, 4) = static_cast<float>(target);
  // Run and Travel take their coordinates from these labels, so a jogged position can be tried at
  // once. The position's own boxes keep their values until someone types the new ones in.
  Label1[button <= 1 ? 88 : 87].SetCaption(text::Format(target, "#####0"));
}

// Labels 79 and 80 move the gripper to the values in boxes 257 and 258, labels 81 and 82 the lift
// to those in 259 and 260.
void KELVG::Test(int index) {
  for (int i = 79; i <= 82; ++i) Label1[i].SetBackColor(kGrey);
  const int axis = index <= 80 ? Gripper(Station) : StationLift(Station);
  // Starts as refused, so the label turns blue only if the request sets it to 0.
  int16_t refused = 1;
  w900::RequestAxisMove(WholeOf(Text1[257 + index - 79].Text()), static_cast<int16_t>(axis), refused);
  Label1[index].SetBackColor(refused == 0 ? kLightBlue : kLightRed);
}

// Requests a pick-up or put-down at the shown coordinates with the four trial values. A station
// whose first word is above 0 is busy and the click is ignored.
void KELVG::Run() {
  const int s = Station;
  if (St(s, 1) > 0) return;
  auto f = [&](int i) { return static_cast<float>(WholeOf(Text1[i].Text())); };
  const float x = static_cast<float>(WholeOf(Label1[88].Caption())), y = static_cast<float>(WholeOf(Label1[87].Caption()));
  if (Choice == 1) {
    St(s, 8) = x;
    St(s, 7) = y;
    St(s, 5) = f(257);
    St(s, 6) = f(258);
    St(s, 3) = f(259);
    St(s, 4) = f(260);
    St(s, 11) = 7;
    // Written last, so that the station is marked busy only once its coordinates and travel values
    // are complete. Pick-up begins at 1, put-down at 7.
    St(s, 1) = 1;
  } else {
    St(s, 10) = x;
    St(s, 9) = y;
    St(s, 15) = f(257);
    St(s, 16) = f(258);
    St(s, 13) = f(259);
    St(s, 14) = f(260);
    St(s, 11) = 11;
    St(s, 1) = 7;
  }
  T().StationLogged[static_cast<size_t>(s)] = 0;
}

// Moves the station without gripper or lift values: button 6 to the shown coordinates, the other
// buttons to 0, 0.
void KELVG::Travel(int button) {
  const int s = Station;
  if (St(s, 1) > 0) return;
  if (button == 6) {
    St(s, 8) = static_cast<float>(WholeOf(Label1[88].Caption()));
    St(s, 7) = static_cast<float>(WholeOf(Label1[87].Caption()));
  } else {
    St(s, 7) = 0;
    St(s, 8) = 0;
  }
  St(s, 11) = 3;
  St(s, 1) = 1;
}

// Writes all forty rows, changed or not, under the record numbers shown in their captions. The
// button goes off first; leaving any box while the code still stands in box 160 turns it on again.
void KELVG::SavePage() {
  Command1[1].SetEnabled(false);
  // kelv's other places are shown only.
  if (stockbuild::Second() && Kind == 3) return;
  bool ok = true;
  for (int r = 0; r < 40; ++r)
    ok = Put(static_cast<int16_t>(File), WholeOf(Label2[r].Caption()),
             {WholeOf(Text1[4 * r].Text()), WholeOf(Text1[4 * r + 1].Text()), WholeOf(Text1[4 * r + 2].Text())}) && ok;
  if (!ok) forms::MsgBox(W901::PositionPath(File) + " 寫入失敗", forms::vbOKOnly | forms::vbCritical);
}

void KELVG::EnableSaves() {
  Command1[1].SetEnabled(true);
  Command1[11].SetEnabled(true);
}

void KELVG::Text1_LostFocus(int index) {
  const std::string code = text::Trim(StockTechnicianCode());
  auto& box = Text1[index];
  if (index == 160) {
    if (text::Trim(box.Text()) == code) EnableSaves();
    return;
  }
  // An entry longer than eight characters is emptied, which a later save stores as 0.
  if (text::Len(text::Trim(box.Text())) > 8) box.SetText("");
  if (text::Trim(Text1[160].Text()) == code) EnableSaves();
}

void KELVG::Command1_Click(int index) {
  switch (index) {
    case 0:
      Command1[0].SetEnabled(false);
      Unload();
      Command1[0].SetEnabled(true);
      break;
    case 1: SavePage(); break;
    case 11:
      Command1[11].SetEnabled(false);
      printsss(1);
      break;
    case 2: Run(); break;
    case 3:
    case 5:
    case 6: Travel(index); break;
    default: break;
  }
}
