// adppd: the window, its start-up, its activation (taking over what the dialogs hand back),
// its closing question, the position-set stepper, the code take-back and the caption loader.
#include "hub/adppd.h"

#include "common/vbdat.h"
#include "platform/forms/layout.h"
#include "hub/adppd_services.h"
#include "hub/adppd_util.h"
#include "hub/adppdat.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

using namespace adppd_util;

// The recipe window is built, started and refreshed here. The constructor lays out the controls
// before tying their events to handlers, and the timers go straight to Services(). Form_Load then
// reads the stored settings into members and captions. Form_Activate runs whenever the window
// becomes active and takes over results that other windows left in shared globals, serving them in
// a fixed order and clearing each request flag so that it acts once. If none of its
// early-returning hand-backs is waiting, pvbvb reloads the captions, and the first such activation
// without a picked job or scaled amount also finishes the set-up.
adppd::adppd() : Form("adppd") {
  SetSize(16700, 11600);
  Layout();
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  OnUnload([this](int& cancel) { Form_Unload(cancel); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Command2.OnClick([this](int i) { Command2_Click(i); });
  Command3.OnClick([this](int i) { Command3_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  // Key code and key go through by reference, so a handler can change the keystroke or cancel it
  // by setting it to 0.
  Text1.OnKeyDown([this](int i, int& code, int shift) { Text1_KeyDown(i, code, shift); });
  Text1.OnKeyPress([this](int i, int& key) { Text1_KeyPress(i, key); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Label8.OnClick([this](int i) { Label8_Click(i); });
  Label9.OnClick([this](int i) { Label9_Click(i); });
  Label10.OnClick([this](int i) { Label10_Click(i); });
  Label11.OnClick([this](int i) { Label11_Click(i); });
  Label12.OnClick([this](int i) { Label12_Click(i); });
  Label13.OnClick([this](int i) { Label13_Click(i); });
  Label15.OnClick([this](int i) { Label15_Click(i); });
  Label16.OnClick([this](int i) { Label16_Click(i); });
  Label18.OnClick([this](int i) { Label18_Click(i); });
  Label19.OnClick([this](int i) { Label19_Click(i); });
  // The handlers of Label20, Label24 and Label25 take their index by reference. On a click they
  // get the lambda's own copy, so a change to it ends with the call; code that calls them directly
  // must pass a variable.
  Label20.OnClick([this](int i) { Label20_Click(i); });
  Label21.OnClick([this] { Label21_Click(); });
  Label24.OnClick([this](int i) { Label24_Click(i); });
  Label25.OnClick([this](int i) { Label25_Click(i); });
  Label26.OnClick([this](int i) { Label26_Click(i); });
  Label27.OnClick([this](int i) { Label27_Click(i); });
  Timer1.OnTimer([this] { Services().Timer1_Timer(*this); });
  Timer2.OnTimer([this] { Services().Timer2_Timer(*this); });
  Timer3.OnTimer([this] { Services().Timer3_Timer(*this); });
  Timer5.OnTimer([this] { Services().Timer5_Timer(*this); });
}

// ---------------------------------------------------------------------------------------------
// Design-time layout: the row list on the left, the recipe on the right, the bar at the bottom,
// each block in a titled frame. A block's controls are placed at their design twips moved by
// the block's offset (dx, dy), which leaves room for the frames and their titles.
void adppd::Layout() {
  // The cell lambda holds both offsets by reference, so setting dx or dy moves every control
  // placed after it until the next change. Label2[0] with dx 60 and dy 300 lands at x 60+60+60 =
  // 180 and y 120+60+300 = 480.
  int dx = 0, dy = 0;
  // Everything stands a margin away from the window's edge.
  constexpr int kLeft = 60, kTop = 120;
  auto cell = [&](forms::Control& c, int x, int y, int w, int h = 300) { c.Move(kLeft + x + dx, kTop + y + dy, w, h); };
  // Frames get the margin but not dx and dy, so moving a block by its offset does not move its
  // frame; both must be changed together.
  auto area = [&](std::string_view title, int x, int y, int w, int h) { return forms::lay::Area(title, kLeft + x, kTop + y, w, h); };
  auto boxed = [&](forms::Label& l, int x, int y, int w, std::string_view cap = "") {
    cell(l, x, y, w);
    l.SetBorderStyle(1);
    l.SetAlignment(forms::vbCenter);
    if (!cap.empty()) l.SetCaption(cap);
  };
  auto dark = [](forms::Label& l) { l.SetBackColor(0); l.SetForeColor(15); };
  // Pages, groups, shares and data sets.
  dx = 60;
  dy = 300;
  for (int i = 0; i <= 23; ++i) { boxed(Label2[i], 60 + 300 * i, 60, 290, std::string(1, char('A' + i))); dark(Label2[i]); }
  for (int i = 0; i <= 7; ++i) { boxed(Label3[i], 60 + 420 * i, 420, 400, std::to_string(i + 1)); dark(Label3[i]); }
  // Index 0 shows S, 1 to 7 their own number, 8 and 9 show D1 and D2. Form_Load selects 8 or 9
  // from a stored setting, and the first activation selects 0.
  for (int i = 0; i <= 9; ++i) boxed(Label24[i], 3500 + 370 * i, 420, 360, i == 0 ? "S" : i <= 7 ? std::to_string(i) : (i == 8 ? "D1" : "D2"));
  // Row list and position set.
  dy = 750;
  cell(Label1[2], 480, 780, 1800);
  cell(Label1[30], 4140, 780, 700);
  cell(Label1[31], 4860, 780, 700);
  boxed(Label1[33], 3820, 780, 300, "1");
  for (int r = 0; r <= 23; ++r) {
    // The last row must stay inside its frame: row 23 has y 8230, so its boxes end at
    // 120+750+8230+300 = 9400, and the frame ends at 120+1200+8200 = 9520.
    int y = 1100 + 310 * r;
    boxed(Label4[r], 60, y, 400, std::to_string(r + 1));
    dark(Label4[r]);
    boxed(Label5[r], 480, y, 1800);
    boxed(Label6[r], 2300, y, 1500);
    boxed(Label7[r], 3820, y, 300, "0");
    boxed(Label22[r], 4140, y, 700);
    boxed(Label23[r], 4860, y, 700);
    boxed(Label26[r], 5620, y, 360, std::to_string(r + 1));
    dark(Label26[r]);
    boxed(Label27[r], 6000, y, 1450);
  }
  // Recipe header.
  dx = 240;
  dy = 300;
  const int X = 7650;
  cell(Label1[34], X, 60, 700);       cell(Text1[0], X + 720, 60, 1000);
  cell(Label1[3], X + 1800, 60, 600); cell(Text1[1], X + 2420, 60, 2400);
  cell(Label1[4], X + 4900, 60, 600); cell(Text1[2], X + 5520, 60, 2400);
  boxed(Label1[35], X + 8000, 60, 500);
  const int hx[5] = {X, X + 1760, X + 3520, X + 5280, X + 7040};
  const int hl[5] = {5, 6, 7, 8, 14};
  for (int i = 0; i < 5; ++i) { cell(Label1[hl[i]], hx[i], 420, 700); cell(Text1[3 + i], hx[i] + 720, 420, 980); }
  cell(Label1[22], X, 780, 600);
  for (int v = 0; v <= 8; ++v) { boxed(Label18[v], X + 620 + 310 * v, 780, 300, std::to_string(v + 1)); dark(Label18[v]); }
  boxed(Label12[2], X + 3450, 780, 600); boxed(Label12[3], X + 4070, 780, 600);
  boxed(Label1[21], X + 4700, 780, 700); boxed(Label1[23], X + 5420, 780, 700);
  for (int i = 24; i <= 28; ++i) boxed(Label1[i], X + 6200 + 460 * (i - 24), 780, 450);
  // Grid headings and the 15 lines.
  dy = 750;
  cell(Label1[0], X + 320, 1140, 1800);
  cell(Label1[9], X + 2140, 1140, 1100);
  cell(Label1[10], X + 4000, 1140, 500);
  cell(Label1[11], X + 4520, 1140, 800);
  cell(Label1[12], X + 5340, 1140, 900);
  cell(Label1[13], X + 6260, 1140, 1000);
  for (int i = 0; i <= 14; ++i) {
    int y = 1480 + 330 * i;
    boxed(Label8[i], X, y, 300, std::to_string(i + 1));
    cell(Text1[8 + 2 * i], X + 320, y, 1800);
    cell(Text1[9 + 2 * i], X + 2140, y, 1100);
    boxed(Label9[i], X + 3260, y, 450, "%");
    boxed(Label10[i], X + 3730, y, 250, "D");
    boxed(Label13[i], X + 4000, y, 500);
    boxed(Label14[i], X + 4520, y, 800);
    boxed(Label15[i], X + 5340, y, 900);
    boxed(Label16[i], X + 6260, y, 1000);
  }
  // Totals.
  dy = 1160;
  const int ty = 6500;
  cell(Label1[17], X, ty, 900);      boxed(Label1[18], X + 920, ty, 800);
  cell(Label1[15], X + 1800, ty, 900); boxed(Label1[16], X + 2720, ty, 800);
  boxed(Label1[38], X + 3600, ty, 800);
  boxed(Label1[29], X + 4500, ty, 800); boxed(Label1[32], X + 5320, ty, 800);
  boxed(Label1[1], X + 6200, ty, 600); boxed(Label1[20], X + 6820, ty, 900);
  // Paths, password and query boxes.
  const int py = 6880;
  cell(Label1[36], X, py, 900);        cell(Text1[38], X + 920, py, 1800);
  cell(Label1[19], X + 2800, py, 900); cell(Text1[39], X + 3720, py, 2800);
  cell(Text1[40], X + 6600, py, 400);  cell(Text1[41], X + 7050, py, 900);
  cell(Text1[42], X + 8000, py, 300);  cell(Text1[43], X + 8320, py, 300);
  Text1[41].SetPasswordChar("*");
  // Settings, arms, status and starters.
  dy = 1590;
  const int sy = 7260;
  for (int i = 0; i <= 10; ++i) boxed(Label20[i], X + 500 * i, sy, 480);
  Label20[0].SetCaption("D");
  Label20[2].SetCaption("A");
  Label20[9].SetCaption("40");
  const int sy2 = 7620;
  for (int i = 0; i <= 3; ++i) boxed(Label11[i], X + 800 * i, sy2, 780);
  int k = 0;
  // Label12 has no elements 1 and 5, and 2 and 3 already stand in the recipe header, so k counts
  // the columns separately from the index.
  for (int i : {0, 4, 6, 7, 8}) boxed(Label12[i], X + 3300 + 620 * (k++), sy2, 600);
  Label12[8].SetCaption("0");
  const int sy3 = 7980;
  k = 0;
  for (int i : {0, 1, 2, 3, 5}) boxed(Label25[i], X + 520 * (k++), sy3, 500);
  boxed(Label21, X + 2700, sy3, 600, "QC");
  boxed(Label1[37], X + 3320, sy3, 700);
  cell(Command3[0], X + 4100, sy3, 400, 320); Command3[0].SetCaption("+");
  cell(Command3[1], X + 4520, sy3, 400, 320); Command3[1].SetCaption("-");
  cell(Command3[2], X + 4940, sy3, 600, 320); Command3[2].SetCaption("C");
  // Quick slots.
  dx = 60;
  dy = 1090;
  for (int i = 0; i <= 47; ++i) {
    // Two rows of 24: slot index 30 falls in column 30 % 24 = 6 of the second row and is captioned
    // 31.
    boxed(Label19[i], 60 + 305 * (i % 24), 8700 + 330 * (i / 24), 295, std::to_string(i + 1));
    dark(Label19[i]);
  }
  // Button bar: two rows of nine, wide enough for the longest caption.
  static const char* const kCaptions[18] = {"End",  "存檔",  "計量 1", "單傳計量", "入色庫", "搬移",
                                            "Print 24", "Print  1", "基礎資料", "0", "~", "真配方存入",
                                            "S",    "S",     "~",     "計量 2", "存檔",  "Water"};
  dy = 1470;
  for (int i = 0; i <= 17; ++i) {
    cell(Command1[i], 60 + 1210 * (i % 9), 9460 + 440 * (i / 9), 1200, 420);
    Command1[i].SetCaption(kCaptions[i]);
  }
  // No captions are given here; those of buttons 0 to 9 come from the text store when pvbvb runs.
  for (int i = 0; i <= 10; ++i) cell(Command2[i], 60 + 990 * i, 10400, 980, 400);
  // The frames: the store (pages, groups, shares), the rows of the group with the position set,
  // the quick slots and the buttons on the left; the recipe header, its lines, the totals and
  // paths, the settings on the right.
  SetLayout(forms::lay::Col({
      area("頁 Pages, 組 Groups, 站 Shares", 0, 0, 7700, 1140),
      area("配方列 Rows of the group: 編號 / 布種, 布重, 總水量; 位置組 Position set", 0, 1200, 7700, 8200),
      area("快速 Quick slots", 0, 9460, 7700, 1080),
      area("按鈕 Buttons and colour programs", 0, 10600, 11160, 1790),
      area("配方 Recipe", 7770, 0, 8880, 1500),
      area("配方行 Recipe lines", 7770, 1560, 8880, 5710),
      area("合計與路徑 Totals and paths", 7770, 7330, 8880, 1130),
      area("設定 Settings", 7770, 8520, 8880, 1490),
  }));
  // Every box but the job-code box types over the character at the caret.
  for (int i = 0; i <= 43; ++i) Text1[i].SetOvertype(i != 1);
}

// ---------------------------------------------------------------------------------------------
void adppd::Form_Load() {
  SetSize(16700, 11600);
  vbdat::State& tv = vbdat::G();
  // Settings kept with the texts of set 1.
  int16_t kept = tv.TextStoreSet;
  // The selected set is global, so it is switched to 1 only for this loop and put back afterwards.
  tv.TextStoreSet = 1;
  float v2389 = 0, v2387 = 0;
  auto fail = [&](int16_t record) {
    forms::MsgBox("Text store cannot be read: " + vbdat::TextStorePath(1) + " (record " + std::to_string(record) + ")",
                  forms::vbCritical, "hollck");
    forms::EndProgram(1);
  };
  const int16_t order[6] = {2389, 2387, 2386, 2385, 2379, 2380};
  for (int16_t rec : order) {
    // These six records are required: the first one that cannot be read shows a message and ends
    // the program. Later reads in this method fall back to defaults instead.
    if (!ReadText(rec, 0)) fail(rec);
    std::string t = tv.CurrentMessage.Text80();
    switch (rec) {
      case 2389: v2389 = static_cast<float>(text::Val(text::Mid(t, 1, 1))); break;
      case 2387: v2387 = static_cast<float>(text::Val(text::Mid(t, 1, 1))); break;
      case 2386: JobNameLookup = static_cast<int16_t>(text::Val(text::Mid(t, 1, 1))); break;
      case 2385: PresetChoice = tv.CurrentMessage.Number(); break;
      case 2379:
      case 2380: {
        float f = static_cast<float>(text::Val(text::Mid(t, 1, 6)));
        // A factor outside 0.1 to 2.0 counts as 1, so a blank or zero text leaves amounts
        // unscaled, and 2.5 also becomes 1.
        if (f < 0.1f || f > 2.0f) f = 1;
        if (rec == 2379) { DyeAmountFactor = f; Label20[1].SetCaption(text::Format(f, "##0.0##")); }
        else { AuxAmountFactor = f; Label20[3].SetCaption(text::Format(f, "##0.0##")); }
        break;
      }
    }
  }
  tv.TextStoreSet = kept;
  adppdat::G().DyeAmountFactor = DyeAmountFactor;
  adppdat::G().AuxAmountFactor = AuxAmountFactor;
  // A variable is needed because Label24_Click takes its index by reference. A stored 2 selects
  // index 9, anything else index 8.
  int set = v2389 == 2 ? 9 : 8;
  Label24_Click(set);
  FixedSlotMode = 0;
  // Either condition is enough: a command line starting with a capital P, or a stored digit of 0.
  // The mode stays 0 only when the digit is not 0 and there is no P.
  if (!CommandLine.empty() && CommandLine[0] == 'P') FixedSlotMode = 1;
  if (v2387 == 0) FixedSlotMode = 1;
  CenterOnScreen();
  FirstActivationDone = 0;
  // Cleared before the first activation, because Form_Activate tests this request ahead of
  // FirstActivationDone, and a leftover one would take the place of the first-time set-up in that
  // activation.
  hollck::G().ScaledAmountRequest = 0;
  hollck::G().HubBalanceReading = 0;
  hollck::G().HubBalanceTare = 0;
  Command1[5].SetEnabled(false);

  // From here on a failing step is skipped.
  int16_t param9 = 9;
  if (adppdat::MachineParameterFile(1, param9)) {
    StockWarnLimit = static_cast<float>(text::Val(adppdat::G().CurrentMachineParameter.Second()));
    // A limit above 4 is dropped to 0, not cut to 4. When the record cannot be read, the member
    // keeps its default of 0.
    if (StockWarnLimit > 4) StockWarnLimit = 0;
  }
  // Parents stand before their subfolders, since a folder can only be made inside an existing one.
  // Windows ignores case in names, so c:\veskqz also serves as the parent of c:\veskQZ\NEQC.
  for (const char* d : {"c:\\sindl", "c:\\zevivaze", "c:\\LINE3", "c:\\ROROZA", "c:\\ruzedori", "c:\\veskexe",
                        "c:\\veskexe\\data", "c:\\veskexe\\dat", "c:\\veskexe\\vbpp", "c:\\veskexe\\Line", "c:\\veskqz",
                        "c:\\hwexly", "c:\\wexly", "c:\\hwexly\\ccm", "c:\\hwexly\\ccs", "c:\\veskQZ\\NEQC"})
    // Made when missing: a folder that is there costs a look-up, not a creation's root check.
    if (!files::Exists(d)) files::MkDir(d);
  // Four settings share this text by position: character 2, character 3, characters 4 and 5, and
  // characters 6 to 9. "x130512.5" gives AutoTakeEverywhere 1, MaterialNextBox 3, a ring of 5 and
  // a ManualWeighLimit of 12.5.
  if (ReadText(998, 1)) {
    std::string t = tv.CurrentMessage.Text80();
    AutoTakeEverywhere = static_cast<int16_t>(text::Val(text::Mid(t, 2, 1)));
    MaterialNextBox = static_cast<int16_t>(text::Val(text::Mid(t, 3, 1)));
    if (MaterialNextBox > 7) MaterialNextBox = 1;
    int ring = static_cast<int>(text::Val(text::Mid(t, 4, 2)));
    // The ring size is held within 3 to 5, so a blank text gives 3 and 12 gives 5. MaterialNextBox
    // above it works differently: 8 and 9 become 1, while 0 stays 0.
    BalanceRingSize = static_cast<int16_t>(ring < 3 ? 3 : ring > 5 ? 5 : ring);
    ManualWeighLimit = static_cast<float>(text::Val(text::Mid(t, 6, 4)));
  }
  {
    int16_t rec = 50;
    if (adppdat::MachineParameterFile(1, rec)) RealRecipeSaveOff = text::Mid(adppdat::G().CurrentMachineParameter.First(), 1, 1);
  }
  hollck::InstallationSettings inst = hollck::LoadInstallationSettings();
  StoreClearWord = inst.StoreClearWord;
  // Text 1000 serves two purposes: its text is the operator password, and its number is the text
  // set in which pvbvb shows the screen. A blank text gives way to the operator code from the
  // installation settings, which is why those are loaded first.
  if (ReadText(1000, 1)) {
    OperatorPassword = text::Trim(tv.CurrentMessage.Text80());
    if (OperatorPassword.empty()) OperatorPassword = inst.OperatorCode;
  }
  ParameterEditorFlag = 0;
  {
    int16_t m = -9, n = 0;
    GETAD24X(m, n);
  }
  AutoWeighSetting = static_cast<int16_t>(text::Val(text::Mid(NumberedSetting(11), 1, 4)));
  // One of two buttons is disabled, depending on the sign. A blank setting reads as 0 and so takes
  // this branch; only a negative number leaves button 17 enabled and disables 13.
  if (AutoWeighSetting >= 0) {
    Command1[17].SetEnabled(false);
    Label20[9].SetCaption("--");
  } else {
    Command1[13].SetEnabled(false);
  }
  Label20[10].SetCaption("---");
  LiquorSharePercent = 0;
  {
    std::string t = NumberedSetting(41);
    // The value counts only behind the two stars: "**35" gives 35, while "**05" and "**95" give 0.
    // This block must follow the AutoWeighSetting branch, because both write Label20[9] and the
    // percentage has to replace the "--".
    if (text::Mid(t, 1, 2) == "**") {
      int p = static_cast<int>(text::Val(text::Mid(t, 3, 2)));
      LiquorSharePercent = static_cast<int16_t>(p >= 10 && p <= 90 ? p : 0);
      Label20[9].SetCaption(text::Format(LiquorSharePercent, "##"));
    }
  }
  WeightDeduction = 0;
  {
    std::string t = NumberedSetting(44);
    // The leading g marks the setting as in use: "g12" gives a deduction of 12, and "g3" gives 0
    // because values under 5 are ignored. Without the g the label keeps its "---".
    if (text::Mid(t, 1, 1) == "g") {
      int g = static_cast<int>(text::Val(text::Mid(t, 2, 4)));
      WeightDeduction = static_cast<int16_t>(g < 5 ? 0 : g);
      Label20[10].SetCaption(text::Format(WeightDeduction, "##"));
    }
  }
  MinStockAmount = static_cast<float>(text::Val(text::Mid(NumberedSetting(28), 1, 6)));
  // Values outside 1 to 10 become 3, not the nearest limit, so a blank setting also gives 3. The
  // result is then copied to the shared globals.
  if (MinStockAmount < 1 || MinStockAmount > 10) MinStockAmount = 3;
  adppdat::G().MinStockAmount = MinStockAmount;
  Label11[2].SetCaption(text::Format(MinStockAmount, "#0.0#"));
  SecondMinimumAmount = static_cast<float>(text::Val(text::Mid(NumberedSetting(30), 1, 3)));
  // Capped first by MinStockAmount and then by 4, so MinStockAmount must be final by now. With a
  // minimum of 3, a setting of 3.5 becomes 3; with a minimum of 8, a setting of 6 becomes 4. Zero
  // or less is stored as 0 and shown as an empty label.
  if (SecondMinimumAmount > MinStockAmount) SecondMinimumAmount = MinStockAmount;
  if (SecondMinimumAmount > 4) SecondMinimumAmount = 4;
  if (SecondMinimumAmount > 0) {
    Label11[0].SetCaption(text::Format(SecondMinimumAmount, "0.0"));
  } else {
    SecondMinimumAmount = 0;
    Label11[0].SetCaption("");
  }
  AutoAcceptLimit = static_cast<float>(text::Val(text::Mid(NumberedSetting(33), 1, 6)));
  // Here values are cut to the nearest limit: 250 becomes 200 and a negative one 0.
  if (AutoAcceptLimit < 0) AutoAcceptLimit = 0;
  if (AutoAcceptLimit > 200) AutoAcceptLimit = 200;
  Label1[29].SetBackColor(HandAllLines == 0 ? 0 : 1);
  Label1[32].SetBackColor(HandAllLines == 0 ? 0 : 1);
}

// ---------------------------------------------------------------------------------------------
void adppd::Form_Activate() {
  hollck::Globals& g = hollck::G();
  records::JobRecord& job = adppdat::G().CurrentJob;
  // A weighing result comes first. WeighLine 1 to 15 means one recipe line; any other value means
  // the whole bath, which rescales box 6 instead. Either way the method returns without refreshing
  // the captions.
  if (g.WeighResult >= 0.1f) {
    int p = g.WeighLine;
    if (p >= 1 && p <= 15) {
      float w = Val(Label15[p - 1].Caption());
      float a = Val(Text1[2 * p + 7].Text());
      // A metering weight of 0 gives no quotient: the amount is left as it is.
      if (w != 0) {
        // The recipe amount is scaled by weighed over wanted weight: with 50 wanted, 49 weighed
        // and an amount of 2, the actual amount is 49 / 50 * 2 = 1.96. It goes both to the grid
        // and into the current job.
        float actual = g.WeighResult / w * a;
        Label16[p - 1].SetCaption(text::Format(actual, "###0.00##"));
        Label16[p - 1].SetForeColor(14);
        job.SetActualAmount(p, SingleText(actual));
      }
    } else {
      float t = Val(Text1[6].Text());
      float w = Val(Label1[16].Caption());
      if (w != 0) {
        // Box 6 is scaled in the same way against the weight in Label1[16]: 190 weighed of 200,
        // with 100 in the box, gives 95.00. SetText is followed by the box's leave handler, so the
        // value is handled like a typed one before button 1 is clicked.
        Text1[6].SetText(text::Format(g.WeighResult / w * t, "###0.00"));
        Text1_LostFocus(6);
        if (Command1[1].Enabled()) Command1_Click(1);
      }
    }
    g.WeighLine = 0;
    // The result is its own trigger, so it must be zeroed; otherwise the next activation would
    // scale again, and box 6 would start from the already scaled value.
    g.WeighResult = 0;
    return;
  }
  if (g.NamePickerPending == 1) {
    t566();
    g.NamePickerPending = 0;
    return;
  }
  if (g.RoundPick != 0) {
    // A positive RoundPick takes the round over; a negative one is only cleared below, leaving the
    // grid as it is.
    if (g.RoundPick > 0) {
      for (int k = 1; k <= 15; ++k) {
        ccm::Exchange& ex = ccm::G().ExchangeBuffer;
        // The 15 lines come from mailbox records 24 to 38, each holding 12 characters of code and
        // 8 of amount. Record 24 fills boxes 8 and 9.
        int16_t rec = static_cast<int16_t>(23 + k);
        // Blanked before each call, so a record that delivers nothing gives an empty line and not
        // a repeat of the previous one.
        ex.MailboxText = std::string(20, ' ');
        ccm::MailboxFile(2, rec);
        std::string t = ex.MailboxText;
        Text1[2 * k + 6].SetText(text::Trim(text::Mid(t, 1, 12)));
        Text1_LostFocus(2 * k + 6);
        Text1[2 * k + 7].SetText(text::Format(text::Val(text::Mid(t, 13, 8)), "##0.0###"));
      }
      int16_t keep = VersionReadMode;
      // Label18_Click must see mode 0 here, whatever the operator has selected, so the mode is set
      // aside and restored after the click. RoundPick counts from 1: 3 clicks index 2, which is
      // captioned 3.
      VersionReadMode = 0;
      Label18_Click(g.RoundPick - 1);
      VersionReadMode = keep;
    }
    g.RoundPick = 0;
    return;
  }
  if (g.HistoryTakeOverMark == "okokok") {
    // The history recipe is shown once; clearing the mark lets later activations and later
    // hand-backs work again.
    g.HistoryTakeOverMark.clear();
    PRINTS1();
    return;
  }
  pvbvb();
  // Must follow pvbvb, which loads this button's caption from text 47 and would overwrite it.
  Command2[7].SetCaption("QC");
  forms::DoEvents();
  if (g.RoundPickOpen == 1) {
    // Cleared before the click, so that an activation during the row's reload does not start it a
    // second time.
    g.RoundPickOpen = 0;
    Label4_Click(CurrentRow);
  }
  if (g.PickedJobRecord >= 1) {
    int32_t rec = g.PickedJobRecord;
    g.PickedJobRecord = 0;   // taken over once
    adppdat::LocalJobFile(1, rec, 1);
    // One character per line, all 15 blanked: the bottle choices stored with the picked job are
    // not taken over. This has to happen between reading the record and PRINTS1.
    job.SetBottleChoices(std::string(15, ' '));
    PRINTS1();
    Focus(Text1[1]);
  } else if (g.ScaledAmountRequest > 0) {
    // A request without a positive amount changes nothing, but it is still cleared below. The box
    // number comes from outside this window, so it is checked against the array before use.
    if (g.ScaledAmount > 0) {
      int b = g.ScaledAmountBox;
      if (Text1.Exists(b)) {
        Text1[b].SetText(text::Format(g.ScaledAmount, "##0.0###"));
        Text1_LostFocus(b);
        if (b < 36) Focus(Text1[37]);
      }
    }
    g.ScaledAmountRequest = 0;
  } else if (FirstActivationDone == 0) {
    int32_t rec = 101;
    adppdat::LocalJobFile(1, rec, 0);
    // Local job record 101 supplies the default cup volume, liquor ratio and goods weight, in that
    // order.
    DefaultHeader = {Val(job.Volume()), Val(job.LiquorRatio()), Val(job.GoodsWeight())};
    int16_t prec = 1;
    adppdat::PathSettingsFile(1, prec);
    std::string ret = text::Trim(adppdat::G().CurrentPathSetting.Text40());
    // Only a network path, one starting with two backslashes, is accepted; an empty or
    // drive-letter path gives way to the local default file.
    if (ret.substr(0, 2) != "\\\\") ret = "c:\\veskexe\\dat\\ad001.dat";
    Text1[39].SetText(ret);
    int share = 0;
    Label24_Click(share);
    Label12_Click(2);
    Label2_Click(0);
    Focus(Text1[1]);
    FirstActivationDone = 1;
    ppzz(1);
    // Comes last, so the lower buttons are enabled only once the path, the selections and ppzz are
    // done.
    for (int i = 0; i <= 10; ++i) Command2[i].SetEnabled(true);
  }
}

// Answering No sets cancel, which keeps the window open; with Yes it stays untouched and the
// unload goes on. The closing state is already set to 999 while the question is on screen.
void adppd::Form_Unload(int& cancel) {
  hollck::G().ClosingStateValue = 999;
  linep::ClosingStateFile(2, 2);
  int answer = forms::MsgBox(" <<Warning>> Stop running?", forms::vbYesNo | forms::vbQuestion, "close program?");
  if (answer == forms::vbNo) cancel = 1;
}

// ---------------------------------------------------------------------------------------------
void adppd::Command3_Click(int index) {
  int16_t n = 0;
  if (index == 0 || index == 1) {
    float count = Val(Label25[2].Caption());
    float current = Val(Label25[3].Caption());
    current += index == 0 ? 1 : -1;
    if (current < 1) current = 1;
    if (current > count) {
      int16_t m = -9;
      GETAD24X(m, n);
    } else {
      Label25[3].SetCaption(text::Format(current, "###0"));
      // Both step buttons are disabled before the call, so a further click cannot start another
      // step meanwhile; this method does not enable them again itself.
      Command3[0].SetEnabled(false);
      Command3[1].SetEnabled(false);
      int16_t m = 1;
      GETAD24X(m, n);
    }
  } else if (index == 2) {
    int16_t m = -9;
    GETAD24X(m, n);
  }
}

void adppd::Command2_Click(int index) { Services().Command2_Click(*this, index); }

// Takes over the 15 codes of the name picker. Every code box is overwritten, so a blank entry
// empties its line's code, and each one goes through the leave handler as if typed. The amounts
// are not written here.
void adppd::t566() {
  for (int k = 1; k <= 15; ++k) {
    Text1[2 * k + 6].SetText(text::Trim(hollck::G().NamePickerCodes[static_cast<size_t>(k - 1)]));
    Text1_LostFocus(2 * k + 6);
  }
  Focus(Text1[37]);
}

// ---------------------------------------------------------------------------------------------
void adppd::pvbvb() {
  files::KeepOpen keep;   // the screen's texts, a text store call each, through the store kept open
  vbdat::State& tv = vbdat::G();
  if (!ReadText(1000, 1)) return;
  int16_t set = tv.CurrentMessage.Number();
  if (set > 12 || set < 1) set = 2;
  tv.TextStoreSet = set;
  // The set number is handed back to record 1000 only when box 41 holds the operator code and
  // ParameterEditorFlag is 1. This must come before the first caption is read, because each
  // ReadText replaces the CurrentMessage that still holds text 1000.
  if (hollck::OperatorCodeMatches(Text1[41].Text(), OperatorPassword) && ParameterEditorFlag == 1) {
    tv.CurrentMessage.SetNumber(set);
    int16_t m = 2, r = 1000, s = 1;
    vbdat::TextStoreFile(m, r, s);
  }
  auto text = [&](int16_t rec) {
    ReadText(rec, set);
    return tv.TextStoreResult;
  };
  SetCaption(text(1));
  struct Item { int16_t rec; char kind; int index; };   // kind: L Label1, 2 Label12, 1 Label11, C Command1, D Command2, T Command3
  // Each entry ties a text record to one control, and its index must exist in that array. Command1
  // buttons 14 and 17 are not listed and keep their captions from Layout; Label11[0] and [2] are
  // left out too, so the amounts Form_Load puts there survive each reload.
  static const Item kItems[] = {
      {2, 'L', 36},  {3, 'L', 22},  {4, '2', 2},   {5, '2', 3},   {6, 'L', 19},  {7, 'L', 3},   {8, 'L', 4},
      {9, 'L', 5},   {10, 'L', 6},  {11, 'L', 7},  {12, 'L', 8},  {13, 'L', 14}, {14, '1', 1},  {15, '1', 3},
      {16, 'L', 15}, {17, 'L', 17}, {18, 'L', 0},  {19, 'L', 9},  {20, 'L', 10}, {21, 'L', 11}, {22, 'L', 12},
      {23, 'L', 13}, {24, 'L', 34}, {25, 'L', 1},  {26, 'L', 2},  {27, 'L', 30}, {28, 'L', 31}, {29, '2', 0},
      {30, '2', 4},  {55, 'L', 20}, {31, 'C', 5},  {32, 'C', 10}, {33, 'C', 12}, {34, 'C', 8},  {35, 'C', 7},
      {36, 'C', 6},  {37, 'C', 4},  {38, 'C', 11}, {39, 'C', 3},  {40, 'C', 2},  {41, 'C', 1},  {42, 'C', 0},
      {43, 'C', 9},  {44, 'C', 13}, {45, 'D', 0},  {46, 'D', 6},  {47, 'D', 7},  {48, 'D', 5},  {49, 'D', 4},
      {50, 'D', 3},  {51, 'D', 9},  {52, 'D', 8},  {53, 'D', 2},  {54, 'D', 1},  {1877, 'C', 16}, {1878, 'T', 2},
      {1876, 'C', 15},
  };
  for (const Item& it : kItems) {
    std::string t = text(it.rec);
    switch (it.kind) {
      case 'L': Label1[it.index].SetCaption(t); break;
      case '2': Label12[it.index].SetCaption(t); break;
      case '1': Label11[it.index].SetCaption(t); break;
      case 'C': Command1[it.index].SetCaption(t); break;
      case 'D': Command2[it.index].SetCaption(t); break;
      case 'T': Command3[it.index].SetCaption(t); break;
    }
  }
}

// ---------------------------------------------------------------------------------------------
void adppd::ppzz(int16_t s) { Services().ppzz(*this, s); }
void adppd::D63999() { Services().D63999(*this); }
int32_t adppd::j8889x2(const std::string& code) { return Services().j8889x2(*this, code); }

// Does nothing while the window is not visible, so handlers that move the focus can also be called
// from code before it is shown.
void adppd::Focus(forms::Control& c) {
  if (Visible()) c.SetFocus();
}

// A disabled button cannot take the focus, so in that case it stays where it is.
void adppd::FocusIfEnabled(forms::CommandButton& b) {
  if (b.Enabled()) Focus(b);
}
