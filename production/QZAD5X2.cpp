/*
 * Runs the main window of the production machine: it lays out the controls, shows live machine
 * state, displays recipes and turns recipe lines into jobs. A recipe read by PRINTS fills per-line
 * arrays, ToCommand or Label2_Click marks lines, tototo copies the marked ones to the job panel,
 * and PUT12 writes the panel as the job of one position. Timer1_Timer repaints the status cells
 * from the shared tables behind T(), and at longer intervals has pprint1 reread the jobs. Click
 * handlers pass many of their commands on through those same tables, filling a block's parameters
 * first and its element 0 last, because a value above zero there means the block is busy.
 */
#include "production/QZAD5X2.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "common/vbdat.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "production/ADCC.h"
#include "production/DRAW2.h"
#include "production/DRAW3.h"
#include "production/PLCINPUT.h"
#include "production/QZAD5X4.h"
#include "production/QZQZ.h"
#include "production/newpp.h"
#include "production/noyes.h"
#include "production/opsdoors.h"
#include "production/prodtables.h"
#include "production/qz66666.h"
#include "production/qzprint.h"
#include "production/recipehandover.h"
#include "production/recipestandin.h"

using prodtables::T;

namespace {
// Sole owner of the window; null until MainScreen is first called and again after ResetMainScreen.
std::unique_ptr<QZAD5X2> g_main;
constexpr const char* kTextFolder = "D:\\QZ2013\\vbpp\\";
// Pads one digit with a zero, so 7 becomes "07"; PUT12 builds its start stamp from such parts.
std::string TwoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }
// The code of a record field: trimmed, and a field never written (NUL characters) is empty.
std::string CodeOf(const std::string& field) {
  std::string code = text::Trim(field);
  // Length decides how NULs are treated. In a value still 20 characters long after trimming they
  // become blanks, so one in the middle stays as a blank; in a shorter value the loop below drops
  // them, and "A", NUL, "B" gives "AB".
  if (code.size() == 20) {
    for (char& c : code)
      if (c == '\0') c = ' ';
    code = text::Trim(code);
  }
  std::string out;
  for (char c : code)
    if (c != '\0') out += c;
  return text::Trim(out);
}
// Shifts only the letters a to z by 32 (98 "b" to 66 "B") and leaves other bytes alone. PRINTS
// compares the result with ChemicalRowCodes as stored, so a table code holding small letters finds
// no match.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}
}  // namespace

namespace lundr {
// The first call constructs the window; later calls return the same object. The reference is good
// only until ResetMainScreen.
QZAD5X2& MainScreen() {
  if (!g_main) g_main = std::make_unique<QZAD5X2>();
  return *g_main;
}
// Lets a caller ask whether the window exists without creating it, which MainScreen would do.
bool MainScreenMade() { return g_main != nullptr; }
// Destroys the window and resets the screens and the recipe hand-over that work with it. Form_Load
// hands recipehandover a callback that captures the window's pointer, so that callback must not
// run once g_main is reset.
void ResetMainScreen() {
  g_main.reset();
  ResetDeliveryScreen();
  ResetMapScreen();
  ResetJobList();
  ResetStockSolutionScreen();
  ResetRecipeEntryStandIn();
  recipehandover::Reset();
}
}  // namespace lundr

// Lays out the controls, then connects the handlers. Each handler captures this, so the object
// must stay at one address; the start-up work itself waits for the load event.
QZAD5X2::QZAD5X2() : Form("QZAD5X2") {
  SetCaption("lundr 生產溶解配送機 Production machine");
  Place();
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label8.OnClick([this](int i) { Label8_Click(i); });
  Label17.OnClick([this](int i) { Label17_Click(i); });
  Label19.OnClick([this](int i) { Label19_Click(i); });
  Label23.OnClick([this](int i) { Label23_Click(i); });
  Label24.OnClick([this](int i) { Label24_Click(i); });
  Label27.OnClick([this](int i) { Label27_Click(i); });
  Label28.OnClick([this](int i) { Label28_Click(i); });
  Label29.OnClick([this](int i) { Label29_Click(i); });
}

void QZAD5X2::Place() {
  SetSize(16360, 11100);
  SetBackColor(forms::QBColor(8));
  // The status panel's rows stand 240 twips apart in the design; on screen they are stretched
  // by 9/8 so that each row's text has its height, and everything below moves down to follow.
  auto cell = [](forms::Label& l, int x, int y, int w, int h = 240, std::string_view cap = "", int back = 0) {
    // Multiplies before dividing to keep whole twips: 480 becomes 510 and 1440 becomes 1590. The
    // lowest row used here, 2880, becomes 3210 and so stays clear of the next line's test; a row
    // designed at 2960 or below would be moved by both.
    if (x < 8200 && y < 3300) y = 240 + (y - 240) * 9 / 8;
    if (x < 11500 && y >= 3300) y += 420;
    if (h == 240) h = 255;
    // The 20 twips taken off the width keep neighbours apart: a cell at 120 with width 615 ends at
    // 715, just before the next one at 720.
    l.Move(x, y, w - 20, h);
    l.SetBorderStyle(1);
    l.SetAlignment(forms::vbCenter);
    l.SetBackColor(back);
    // Black text on the light backgrounds 7, 11, 14 and 15, white on the others. Handlers that
    // later change only the background keep this text colour.
    l.SetForeColor(back == 15 || back == 7 || back == 14 || back == 11 ? 0 : 15);
    if (!cap.empty()) l.SetCaption(cap);
  };
  // Live status: axes, balances, axis 2, tanks, inputs and outputs, buckets, sequences.
  for (int e = 7; e <= 13; ++e) cell(Label28[e], 120, 240 + 240 * (e - 7), 615);
  // These Label28 indices are used as plain numbers by Timer1_Timer and Label28_Click, so the
  // three places must change together: 7 to 13 axis positions, 14 to 20 axis states, 21 to 25
  // balances, 30 to 41 inputs, 42 to 53 and 54 to 65 the two output tables, 66 to 73 buckets.
  for (int e = 14; e <= 20; ++e) cell(Label28[e], 720, 240 + 240 * (e - 14), 255);
  for (int e = 21; e <= 25; ++e) cell(Label28[e], 1080, 240 + 240 * (e - 21), 975);
  cell(Label28[26], 1080, 1440, 465, 240, "上");
  cell(Label28[27], 1560, 1440, 465, 240, "下");
  cell(Label28[28], 1080, 1680, 465);
  cell(Label28[29], 1560, 1680, 465);
  // This caption and the next are data: Label28_Click reads the clicked one back as the pulse
  // length.
  cell(Label28[2], 1080, 1920, 465, 240, "0.3");
  cell(Label28[3], 1560, 1920, 465, 240, "1");
  // The tanks: number (or the seconds their stirrers have left, "389") and level (a tank read
  // far from its reference shows four digits and a sign, "-810.00").
  cell(Label28[0], 120, 2640, 375, 240, "1");
  cell(Label28[1], 120, 2880, 375, 240, "5");
  cell(Label1[31], 480, 2640, 840);
  cell(Label1[32], 480, 2880, 840);
  for (int k = 1; k <= 12; ++k) {
    cell(Label28[29 + k], 2160, 240 + 240 * (k - 1), 375, 240, std::to_string(k));
    cell(Label28[41 + k], 2520, 240 + 240 * (k - 1), 375, 240, "-");
    cell(Label28[53 + k], 2880, 240 + 240 * (k - 1), 615, 240, "-");
  }
  for (int b = 1; b <= 8; ++b) cell(Label28[65 + b], 3600, 240 + 240 * (b - 1), 495, 240, "-");
  cell(Label1[29], 3600, 2280, 495, 240, "XYZ", 7);
  cell(Label1[30], 3600, 2520, 495);
  // Switches and choices.
  cell(Label19[7], 4300, 240, 1150, 240, "暫停 Pause");
  cell(Label19[5], 5500, 240, 1150, 240, "供水 Water");
  cell(Label1[26], 6720, 240, 600);
  cell(Label19[3], 7400, 240, 800, 240, "-");
  cell(Label19[4], 4300, 600, 850, 240, "攪拌 Stir");
  cell(Label1[27], 5200, 600, 850, 240, "End");
  cell(Label1[28], 6120, 720, 900, 240, "-");
  // The captions "A", "D" and "AD" are data too: Label19_Click copies the chosen one into
  // KindFilter, which ToCommand compares with each line's kind.
  cell(Label19[0], 4300, 960, 400, 240, "A");
  cell(Label19[1], 4750, 960, 400, 240, "D");
  cell(Label19[2], 5200, 960, 400, 240, "AD");
  cell(Label1[55], 5650, 960, 450, 240, "DEL");
  cell(Label19[11], 7100, 960, 1000, 240, "指定 Assign");
  cell(Label19[9], 7100, 600, 300, 240, " ", 12);
  cell(Label19[8], 4300, 1320, 900, 240, "自動 Auto");
  cell(Label19[10], 5250, 1320, 900, 240, "指定 Fixed");
  cell(Label19[6], 6200, 1320, 900, 240, "攪 Stir");
  cell(Label19[12], 7150, 1320, 1050, 240, "不攪拌");
  cell(Label1[9], 4300, 1680, 900, 240, "洗 Wash");
  cell(Label1[6], 5250, 1680, 900, 240, "送 Deliver");
  cell(Label1[10], 6200, 1680, 900, 240, "洗桶");
  cell(Label1[21], 7150, 1680, 450, 240, "1", 8);
  cell(Label1[25], 7650, 1680, 450, 240, "2", 8);
  // Label29_Click turns the chosen caption back into a number for BucketRunChoice, so these texts
  // must stay numeric.
  const char* runs[6] = {"8", "12", "16", "24", "36", "54"};
  for (int i = 0; i <= 5; ++i) cell(Label29[i], 4300 + 480 * i, 2040, 450, 240, runs[i], 7);
  for (int i = 0; i <= 2; ++i) cell(Label27[i], 7200 + 330 * i, 2040, 300, 240, std::to_string(i + 1));
  // Room for three lines of words, shown only while there are any (ShowLink).
  cell(LineLabel, 4300, 2400, 3880, 720, "", 12);
  LineLabel.SetForeColor(0);
  LineLabel.SetWordWrap(true);
  LineLabel.SetVisible(false);
  // Job positions.
  for (int i = 0; i <= 14; ++i) {
    cell(Label17[i], 8280, 240 + 360 * i, 420, 300, std::to_string(i + 1));
    cell(Label7[i], 8760, 240 + 360 * i, 2100, 300);
    cell(Label23[i], 10920, 240 + 360 * i, 500, 300);
    Label7[i].SetForeColor(8);
    Label23[i].SetForeColor(8);
  }
  // Recipe area.
  cell(Label1[17], 120, 3300, 950, 240, "編碼 Code", 7);
  cell(Label18[0], 1090, 3300, 1790, 240, "", 15);
  cell(Label1[7], 2900, 3300, 800, 240, "", 15);
  cell(Label1[57], 3750, 3300, 600, 240, "", 15);
  cell(Label1[56], 4400, 3300, 600, 240, "", 15);
  for (int i = 1; i <= 4; ++i) cell(Label18[i], 120 + 1250 * (i - 1), 3600, 1200, 240, "", 15);
  cell(Label1[22], 120, 3900, 900, 240, "布重 kg", 7);
  cell(Label18[5], 1050, 3900, 900, 240, "", 15);
  cell(Label1[23], 2000, 3900, 700, 240, "浴比", 7);
  cell(Label18[6], 2750, 3900, 700, 240, "", 15);
  cell(Label1[24], 3500, 3900, 900, 240, "總量 kg", 7);
  cell(Label18[7], 4450, 3900, 900, 240, "", 15);
  cell(Label1[0], 440, 4260, 1500, 240, "編碼 Code", 7);
  for (int k = 0; k <= 14; ++k) {
    const int y = 4560 + 300 * k;
    cell(Label2[k], 120, y, 300, 280, std::to_string(k + 1));
    cell(Label20[k], 440, y, 1500, 280);
    cell(Label21[k], 1960, y, 400, 280, "", 15);
    cell(Label22[k], 2380, y, 800, 280, "", 15);
    cell(Label4[k], 3200, y, 800, 280, "", 15);
    cell(Label5[k], 4020, y, 800, 280, "", 15);
    cell(Label6[k], 4840, y, 300, 280, "", 15);
    cell(Label11[k], 5160, y, 300, 280, "", 15);
    cell(Label3[k], 5480, y, 450, 280, "", 15);
  }
  // Job panel.
  cell(Label1[11], 6420, 5650, 1300, 240, "編碼 Code", 7);
  for (int k = 0; k <= 11; ++k) {
    const int y = 5940 + 300 * k;
    cell(Label8[k], 6100, y, 300, 280, std::to_string(k + 1));
    cell(Label9[k], 6420, y, 1300, 280, "", 15);
    cell(Label10[k], 7740, y, 400, 280, "", 15);
    cell(Label12[k], 8160, y, 750, 280, "", 15);
    cell(Label13[k], 8930, y, 750, 280, "", 15);
    cell(Label14[k], 9700, y, 700, 280, "", 15);
    cell(Label15[k], 10420, y, 300, 280, "", 15);
    cell(Label16[k], 10740, y, 450, 280, "", 15);
  }
  // Delivery-hole list: 32 rows to a column.
  for (int i = 0; i <= 127; ++i) {
    // Whole-number division picks the column: i = 31 is the last row of the first, i = 32 starts
    // the second at x = 13840, y = 240. PlaceHoleList repeats the 11500 and 2340, so change both
    // together.
    const int x = 11500 + 2340 * (i / 32), y = 240 + 300 * (i % 32);
    cell(Label24[i], x, y, 420, 280, "");
    cell(Label26[i], x + 440, y, 480, 280, "", 15);
    cell(Label25[i], x + 940, y, 1400, 280, "", 15);
    Label25[i].SetAlignment(forms::vbLeftJustify);
  }
  // Buttons: the recipe navigation beside the header, the others in the bottom row.
  const std::pair<int, const char*> nav[3] = {{2, "+"}, {3, "-"}, {4, "0"}};
  for (int i = 0; i < 3; ++i) {
    Command1[nav[i].first].Move(5100 + 420 * i, 3680, 400, 320);
    Command1[nav[i].first].SetCaption(nav[i].second);
  }
  // Index 9 has no place in the row. The tenth button starts at 14610 and ends at 16170, inside
  // the narrowest window width of 16360.
  const std::pair<int, const char*> bar[10] = {{0, "結束 End"},       {1, "管位 Pipes"},  {5, "配方 Recipes"},
                                               {6, "0"},              {7, "計量 Metering"}, {8, "設定 Setup"},
                                               {10, "母液 Stock"},    {11, "狀態 Status"}, {12, "to"},
                                               {13, "STOP"}};
  for (int i = 0; i < 10; ++i) {
    Command1[bar[i].first].Move(120 + 1610 * i, 10080, 1560, 420);
    Command1[bar[i].first].SetCaption(bar[i].second);
  }
  Command1[13].SetBackColor(12);
  Command1[13].SetForeColor(15);
  // Leaving the program has to be armed first: Label1_Click with index 27 switches this button on
  // and off.
  Command1[0].SetEnabled(false);
  // The timer stays at 0 until Form_Load has set up the tables its ticks read, and gets its
  // interval there.
  Timer1.SetInterval(0);
  using forms::lay::Area;
  SetLayout(forms::lay::Col({Area("機台狀態 Machine status", 40, 0, 4160, 3480),
                             Area("開關 Switches", 4240, 0, 3980, 3480),
                             Area("工作位置 Job positions", 8240, 0, 3220, 5680),
                             Area("送液孔 Delivery holes", 11470, 0, 4700, 9880),
                             Area("配方 Recipe", 40, 3480, 5960, 6000),
                             Area("計量工作 Metering job", 6060, 5770, 5380, 4200)}));
}

void QZAD5X2::PlaceHoleList() {
  // Shows a row of the hole list only if its whole column fits. The columns end at 13820, 16160,
  // 18500 and 20840, so the three widths in Label27_Click are meant for two, three and four
  // columns. Hidden rows keep their captions.
  for (int i = 0; i <= 127; ++i) {
    const int right = 11500 + 2340 * (i / 32 + 1) - 20;
    const bool fits = right <= ScaleWidth();
    Label24[i].SetVisible(fits);
    Label25[i].SetVisible(fits);
    Label26[i].SetVisible(fits);
  }
}

// ---------------------------------------------------------------------------------------------
// Start-up, activation, window position, buttons.

void QZAD5X2::Form_Load() {
  SetControlBox(false);
  // Chooses the narrowest width and centres the window; getput(0) below then moves it to the saved
  // position.
  Label27_Click(0);
  // Every step of the start-up that fails is passed over; the next one runs.
  for (const char* folder : {"D:\\QZ2013", "D:\\di2zi", "D:\\di2zi\\DAT", "D:\\di2zi\\DATM", "D:\\di2zi\\DATa",
                             "D:\\di2zi\\DAT2", "D:\\di2zi\\DAT3", "D:\\QZ2013\\vbpp"})
    files::MkDir(folder);
  // The folders are set ahead of getput and pvbvb, which read stored rows and caption texts.
  vbdat::G().TextStoreFolder = kTextFolder;
  QZQZ::G().BaseFolder = QZQZ::kBaseFolder;
  QZQZ::G().LineNumber = 1;
  lundr::Link().Load();
  getput(0);
  auto& t = T();
  t.WaterSupplyFlag[0] = 0;
  PulseSeconds = 0;
  EndEnabled = AutoAssign = BucketStirChoice = BucketRunChoice = 0;
  WashMode = DeliverMode = WashBucket = BucketWashMode = BucketWashUnit = 0;
  DeleteMode = AssignMode = 0;
  // -99999 marks a tank without a reference weight; the timer shows "*****" for it instead of a
  // level.
  t.TankReference = {-99999, -99999};
  // The flag counts stopping, not stirring: 1 is off, so the first press of the stir switch brings
  // it to 0 and lights the switch.
  t.StirStopFlag = 1;
  // Creates the delivery screen now and leaves it minimised (state 1), so that ShowLink can ask it
  // for faults from the start.
  QZAD5X4& delivery = lundr::DeliveryScreen();
  delivery.Show();
  delivery.SetWindowState(1);
  ActivatedOnce = 0;
  t.BalanceCheckResults = {0, -1, -1, -1, -1, -1};
  newpp::OutputTestValuesFile(1, 1, QZQZ::G().LineNumber);
  t.PositionsConfirmed = 0;
  ShowLink();
  Timer1.SetInterval(20);
  pvbvb();
  for (int i = 0; i <= 127; ++i) Label24[i].SetCaption(text::Format(i + 1, "###0"));
  // The starting choices go through the click handlers so that flags and colours agree. This one
  // and index 12 below take effect only when MachineMode is 2.
  Label19_Click(8);
  // Starting from 0, the click on the next line toggles to 1, so the machine comes up paused. The
  // balance check in that handler applies only on leaving the pause and is not run here.
  t.PauseState = 0;
  Label19_Click(7);
  for (int k = 1; k <= t.PipeCount && k <= 12; ++k) {
    QZQZ::PipeHoleFile(1, static_cast<int16_t>(k), 0);
    // PipeHoleFile leaves its result in one shared variable, so it is copied before the next pipe
    // is read.
    t.PipeHoleTable[static_cast<size_t>(k)] = QZQZ::G().PipeHoleValue;
    // The carriage point of the pipe at its saved hole, which the map's checks measure against.
    int16_t blocked = 0;
    DRAW3::CheckPipeReach(static_cast<int16_t>(k), t.PipeHoleTable[static_cast<size_t>(k)], blocked);
  }
  Label19_Click(12);
  // Command1_Click minimises this window when it opens the recipe entry; this callback brings it
  // back to normal size.
  recipehandover::SetRestoreMainScreen([this] {
    SetWindowState(0);
    Show();
  });
}

// Each activation rereads the hole list and shows a recipe handed over from elsewhere. The
// starting choices at the end are made only the first time.
void QZAD5X2::Form_Activate() {
  std::string& box = noyesbox::MessageBoxString();
  // box[4] is the fifth character, so the length is tested first. A digit from 1 to 9 there is
  // blanked.
  if (box.size() >= 5 && box[4] >= '1' && box[4] <= '9') box[4] = ' ';
  for (int a = 1; a <= 128; ++a) {
    QZQZ::StoreNumber(56, static_cast<int16_t>(a), 4);
    // ConfigStoreRow is overwritten by the next StoreNumber call, hence the copy. Characters 1 to
    // 4 are the hole and 5 to 20 its name: "  12TANK A" shows 12 and TANK A. Hole 0 is shown as an
    // empty cell.
    const std::string row = QZQZ::G().ConfigStoreRow;
    const int hole = text::CInt(text::Val(text::Mid(row, 1, 4)));
    Label26[a - 1].SetCaption(hole == 0 ? "" : text::Trim(text::Format(hole, "####")));
    Label25[a - 1].SetCaption(text::Trim(text::Mid(row, 5, 16)));
  }
  int32_t row = 0;
  std::string month;
  if (recipehandover::Take(row, month)) {
    // PRINTS takes the month from ShownRecipeMonth, so it must be set before the call.
    ShownRecipeMonth = month;
    PRINTS(row);
  }
  if (ActivatedOnce == 0) {
    // Clamped because Label29_Click ignores an index outside 0 to 5, which would leave no run
    // choice made.
    Label29_Click(std::clamp<int>(T().BucketWashChoice, 0, 5));
    QZQZ::StoreNumber(44, 10, 1);
    const std::string kind = text::Trim(QZQZ::G().ConfigStoreRow);
    // Anything but "A" or "D", an empty row included, selects "AD". The click also marks recipe
    // lines, so it comes after PRINTS, which clears the marks.
    Label19_Click(kind == "A" ? 0 : kind == "D" ? 1 : 2);
    ActivatedOnce = 1;
  }
}

// Shows the state of the controller link and at most one message, in this order of rank: no port,
// a silent line, a fault of the delivery sequence.
void QZAD5X2::ShowLink() {
  const int32_t port = T().PlcWordBuffer[0];
  // In words when no port was found or the controller on the port does not answer.
  std::string words;
  if (port == 0) {
    Label19[9].SetBackColor(12);
    Label19[3].SetCaption("-");
    words = controllerframe::NoControllerPortText();
  } else {
    const bool silent = lundr::LinkLoaded() && lundr::Link().LineSilent();
    Label19[3].SetCaption("COM" + text::Trim(text::Format(port, "##0")));
    Label19[9].SetBackColor(silent ? 12 : 9);
    if (silent) words = controllerframe::SilentLineText(port);
  }
  // Else the delivery sequence's fault (it runs minimised): a queue file that cannot be
  // written, a bucket held with a job in it.
  if (words.empty() && lundr::DeliveryScreenMade()) words = lundr::DeliveryScreen().Fault();
  // This runs on every timer tick, so nothing is touched while the message stays the same.
  if (LineLabel.Caption() == words) return;
  LineLabel.SetCaption(words);
  LineLabel.SetVisible(!words.empty());
}

// Mode 0 loads the saved window position and moves there; another mode saves the present one.
void QZAD5X2::getput(int mode, int16_t row) {
  row = 1;
  if (mode == 0) {
    const int W = forms::ScreenWidth(), H = forms::ScreenHeight();
    QZQZ::StoreNumber(78, row, 5);
    const std::string r = QZQZ::G().ConfigStoreRow;
    // The row holds two fields of five digits: "0120000450" means left 1200 and top 450.
    StoredLeft = text::CLng(text::Val(text::Mid(r, 1, 5)));
    StoredTop = text::CLng(text::Val(text::Mid(r, 6, 5)));
    if (StoredLeft < 0) StoredLeft = 0;
    // Keeps a strip 3800 wide and 2200 high on the screen even if the position was saved on a
    // larger one: with a screen width of 28800 the left edge goes no further than 25000.
    if (StoredLeft > W - 3800) StoredLeft = W - 3800;
    if (StoredTop < 0) StoredTop = 0;
    if (StoredTop > H - 2200) StoredTop = H - 2200;
    Move(StoredLeft, StoredTop);
    return;
  }
  const int32_t L = Left(), Tp = Top();
  // An unmoved window writes nothing. The comparison is with the limited values from loading, not
  // with the raw stored ones.
  if (L == StoredLeft && Tp == StoredTop) return;
  // Negative positions are stored as 0, since a minus sign would make the field longer than the
  // five characters that loading expects.
  if (!QZQZ::PutStoreText(78, row, text::Format(std::max(0, L), "00000") + text::Format(std::max(0, Tp), "00000")))
    forms::MsgBox("視窗位置無法存檔 The window position could not be saved: " + QZQZ::ConfigStorePath(78));
}

void QZAD5X2::Command1_Click(int index) {
  auto& t = T();
  switch (index) {
    case 0:
      // Position and balance weights are saved while the program still runs. A failed save is
      // reported but does not stop the program from ending.
      getput(1);
      if (!QZQZ::SaveBalanceWeights(9))
        forms::MsgBox("秤重值無法存檔 The balance weights could not be saved: " + QZQZ::ConfigStorePath(23));
      Timer1.SetInterval(0);
      forms::app().EndProgram(0);
      break;
    case 1: lundr::MapScreen().Show(); break;
    case 2:
    case 3:
    case 4: add12(index); break;
    case 5:
      opsdoors::ShowRecipeEntry();
      SetWindowState(1);
      break;
    case 6:
      // Works once per arming: the button disables itself, and Label1_Click with index 27 enables
      // it again.
      Command1[6].SetEnabled(false);
      // Parameters go in before element 0, here and in the two blocks below, because element 0
      // starts the sequence.
      t.PositionMoveBlock[3] = 0;
      t.PositionMoveBlock[0] = 1;
      if (t.MachineMode == 2) {
        t.TransferBlock[3] = 0;
        t.TransferBlock[0] = 1;
      }
      t.DeliveryBlock[4] = 3;
      t.DeliveryBlock[11] = 0;
      t.DeliveryBlock[0] = 1;
      break;
    case 7:
      lundr::DeliveryScreen().SetWindowState(0);
      lundr::DeliveryScreen().Show();
      break;
    case 8: opsdoors::ShowMachineSetup(); break;
    case 10: lundr::StockSolutionScreen().Show(); break;
    case 11: lundr::JobList().Show(); break;
    case 12: ToCommand(); break;
    case 13: QZQZ::AllOutputsOff(); break;
    default: break;
  }
}

// Finds the pipe nearest to the hole of the selected list row, writes the panel as the job of the
// position with that pipe's number and notes the hole as the pipe's target. If no hole or pipe is
// found, the caller's pipe is left unchanged.
void QZAD5X2::to15auto(int16_t& pipe, int16_t hole) {
  for (int i = 0; i <= 14; ++i) Label17[i].SetBackColor(0);
  if (SelectedListRow < 1 || SelectedListRow > 128) return;
  const int h = text::CInt(text::Val(Label26[SelectedListRow - 1].Caption()));
  if (h <= 0) return;
  float distance = 0;
  int16_t chosen = 0;
  DRAW3::FindNearestPipe(static_cast<int16_t>(h), chosen, distance, ConflictResult);
  if (chosen <= 0) return;
  pipe = chosen;
  Label17[pipe - 1].SetBackColor(9);
  // PUT12 stores SelectedListRow in the job, so the caller may clear the selection only after this
  // method returns. Pipe 3 gives position 3, cell Label17[2] and PipeTargetTable[3].
  PUT12(2, pipe);
  T().PipeTargetTable[static_cast<size_t>(pipe)] = hole;
}

// ---------------------------------------------------------------------------------------------
// Recipe display and metering start.

void QZAD5X2::ClearLines() {
  // Empties captions only; the per-line arrays keep their values until PRINTS fills them again.
  for (int k = 0; k <= 14; ++k)
    for (auto* a : {&Label20, &Label21, &Label22, &Label4, &Label5, &Label6, &Label11, &Label3}) (*a)[k].SetCaption("");
}

void QZAD5X2::ClearPanel() {
  // PanelLines is not cleared here, which is why PUT12 takes the station caption, not PanelLines,
  // as the sign that a row is used.
  for (int k = 0; k <= 11; ++k)
    for (auto* a : {&Label9, &Label10, &Label12, &Label13, &Label14, &Label15, &Label16}) (*a)[k].SetCaption("");
}

// Shows one record of the month in ShownRecipeMonth and works out status, station and value for
// its 15 lines. The row should lie between 1 and the number of records, as add12 ensures; a month
// without records leaves the fields blank.
void QZAD5X2::PRINTS(int32_t row) {
  for (int i = 0; i <= 4; ++i) Label18[i].SetCaption("");
  ClearLines();
  int32_t n = 0;
  int16_t error = 0;
  // Mode 0 returns the number of records in n; mode 1 below reads record r into the shared
  // RecipeRow.
  newpp::RecipeMonthFile(0, n, error, ShownRecipeMonth, "");
  Label1[56].SetCaption(text::Format(n, "###0"));
  if (n == 0) return;
  ShownRecipeRow = row;
  Label1[7].SetCaption(ShownRecipeMonth);
  int32_t r = row;
  newpp::RecipeMonthFile(1, r, error, ShownRecipeMonth, "");
  Label1[57].SetCaption(text::Format(row, "###0"));
  const auto& rec = newpp::G().RecipeRow;
  Label18[0].SetCaption(text::Trim(rec.Code()));
  for (int i = 1; i <= 3; ++i) Label18[i].SetCaption(text::Trim(rec.Text(static_cast<size_t>(31 + 6 * (i - 1)), 6)));
  Label18[5].SetCaption(text::Format(static_cast<float>(text::Val(rec.Text(79, 10))), "###0.0###"));
  Label18[6].SetCaption(text::Format(static_cast<float>(text::Val(rec.Text(89, 6))), "###0.0#"));
  Label18[7].SetCaption(text::Format(static_cast<float>(text::Val(rec.Text(95, 10))), "###0.0###"));
  const auto& t = T();
  const auto& a = ADCC::G();
  for (int k = 1; k <= 15; ++k) {
    const size_t u = static_cast<size_t>(k);
    // LineStatus is 0 for nothing to do, 1 for a target not yet weighed, 2 for weighed but short,
    // 3 for weighed enough. These arrays count from 1, the label arrays from 0.
    LineStatus[u] = LineMark[u] = LineStation[u] = 0;
    std::string code = CodeOf(rec.LineCode(k));
    Label20[k - 1].SetCaption(code);
    const float tg = static_cast<float>(text::Val(rec.Target(k)));
    const float ac = static_cast<float>(text::Val(rec.Actual(k)));
    LineTargets[u] = tg;
    LineActuals[u] = ac;
    std::string target;
    if (tg > 0 && !code.empty()) {
      LineStatus[u] = 1;
      target = text::Format(tg, "####0.0");
      Label4[k - 1].SetCaption(ac > 0 ? text::Format(ac, "####0.0") : "");
    }
    Label22[k - 1].SetCaption(target);
    std::string deviation = "---";
    if (tg > 0 && ac > 0) {
      // Target 100 and actual 97 give d = 3, r = 0.03 and the text "3.00". With limits of, say, 1
      // and 0.02 both are exceeded and the line is short. An actual of 103 gives d = -3 and status
      // 3, since only a shortfall can be topped up.
      const float d = tg - ac, r = d / tg;
      deviation = text::Format(r * 100, "####0.00");
      LineStatus[u] = (d > 0 && d > t.DeliverySettings[8] && std::fabs(r) > t.DeliverySettings[9]) ? 2 : 3;
    } else if (tg == 0) {
      // A line with target 0 loses its code both on screen and here, so the station search below
      // is skipped and the line cannot be marked.
      code.clear();
      Label20[k - 1].SetCaption("");
    }
    int16_t station = 0, value = 0;
    if (!code.empty()) {
      const std::string key = Upper(code);
      // The first matching row wins. A code that is not found keeps station 0, which PRINTS2
      // colours differently and ToCommand passes over.
      for (int i = 1; i <= 48; ++i)
        if (a.ChemicalRowCodes[static_cast<size_t>(i)] == key) {
          station = a.ChemicalRowStations[static_cast<size_t>(i)];
          value = a.ChemicalRowValues[static_cast<size_t>(i)];
          break;
        }
    }
    LineStation[u] = station;
    LineValues[u] = value;
    Label3[k - 1].SetCaption(text::Format(value, "###"));
    Label5[k - 1].SetCaption(deviation);
    Label21[k - 1].SetCaption(station == 0 ? "" : text::Trim(text::Format(station, "###")));
    Label6[k - 1].SetCaption(text::Trim(rec.Text(static_cast<size_t>(815 + k - 1), 1)));
    Label11[k - 1].SetCaption(text::Trim(rec.Text(static_cast<size_t>(830 + k - 1), 1)));
  }
  PRINTS2();
}

// Repaints the lines from LineStatus, LineStation and LineMark alone, so it can follow a change of
// marks without reading the recipe again.
void QZAD5X2::PRINTS2() {
  for (int k = 1; k <= 15; ++k) {
    const size_t u = static_cast<size_t>(k);
    int c = 0;
    switch (LineStatus[u]) {
      case 1: c = LineStation[u] == 0 ? 5 : 1; break;
      case 2: c = 3; break;
      case 3: c = 8; break;
      default: c = 0; break;
    }
    Label20[k - 1].SetBackColor(c);
    Label20[k - 1].SetForeColor(15);
    Label2[k - 1].SetBackColor(LineMark[u] != 0 ? 12 : 0);
  }
}

void QZAD5X2::CLSSS() {
  ClearPanel();
  for (int i = 0; i <= 4; ++i) Label18[i].SetCaption("");
  ClearLines();
}

// Index 2 goes one record forward, 3 one back and 4 to the last record of the month. The month
// comes from the label and must be six characters long.
void QZAD5X2::add12(int index) {
  const std::string m = text::Trim(Label1[7].Caption());
  if (m.size() != 6) return;
  ShownRecipeMonth = m;
  int32_t n = 0;
  int16_t error = 0;
  newpp::RecipeMonthFile(0, n, error, m, "");
  int32_t row = 0;
  if (index == 4) {
    row = n;
  } else {
    row = text::CLng(text::Val(Label1[57].Caption())) + (index == 2 ? 1 : -1);
    // The lower limit comes before the upper one on purpose: in a month without records the row
    // goes from 1 to 0, and nothing is shown. With 20 records, a step past 20 gives 21 and returns
    // to 20.
    if (row < 1) row = 1;
    if (row > n) row = n;
  }
  if (row > 0) {
    CLSSS();
    PRINTS(row);
  }
}

// Marks afresh the lines that still need weighing and fit the kind filter, dropping marks set by
// hand. With delete mode armed it clears the marks instead, and the mode is used up.
void QZAD5X2::ToCommand() {
  int clear = 0;
  if (DeleteMode == 1) {
    DeleteMode = 0;
    clear = 1;
  }
  Label1[55].SetBackColor(0);
  for (int k = 1; k <= 15; ++k) {
    const size_t u = static_cast<size_t>(k);
    LineMark[u] = 0;
    const std::string kind = text::Trim(Label6[k - 1].Caption());
    // "AD" accepts any kind, even a blank one; otherwise the kind must equal the filter exactly.
    const bool matches = kind == KindFilter || KindFilter == "AD";
    if (LineStation[u] > 0 && matches && (LineStatus[u] == 1 || LineStatus[u] == 2)) LineMark[u] = 9;
    if (clear == 1) LineMark[u] = 0;
  }
  tototo();
}

void QZAD5X2::tototo() {
  ClearPanel();
  int n = 0;
  PanelLines = {};
  for (int k = 1; k <= 15; ++k) {
    if (LineMark[static_cast<size_t>(k)] <= 0) continue;
    // The panel and the job hold 12 rows: further marked lines wait for the next job.
    if (n == 12) break;
    ++n;
    PanelLines[static_cast<size_t>(n)] = static_cast<int16_t>(k);
    Label9[n - 1].SetCaption(Label20[k - 1].Caption());
    Label10[n - 1].SetCaption(Label21[k - 1].Caption());
    Label12[n - 1].SetCaption(Label22[k - 1].Caption());
    Label13[n - 1].SetCaption(Label4[k - 1].Caption());
    Label14[n - 1].SetCaption(Label5[k - 1].Caption());
    Label15[n - 1].SetCaption(Label6[k - 1].Caption());
    Label16[n - 1].SetCaption(Label3[k - 1].Caption());
  }
  PanelLines[0] = static_cast<int16_t>(n);
  PRINTS2();
}

// Turns the panel into the job record of a position. Only mode 2 with a position other than 0 does
// anything.
void QZAD5X2::PUT12(int16_t mode, int16_t position) {
  if (position == 0 || mode != 2) return;
  // A new job starts from a blank record, not from whatever job the buffer held last.
  prodrecords::ProductionJobRecord job;
  int counted = 0;
  for (int k = 1; k <= 12; ++k) {
    // The station decides whether a row is used; rows without one are written blank at the same
    // index, so gaps in the panel stay gaps in the job.
    const int s = text::CInt(text::Val(Label10[k - 1].Caption()));
    const int line = PanelLines[static_cast<size_t>(k)];
    if (s > 0) {
      // The recipe line's own values; a row without a recipe line keeps what it shows.
      const bool own = line >= 1 && line <= 15;
      const size_t u = static_cast<size_t>(own ? line : 0);
      job.SetCode(k, text::Trim(Label9[k - 1].Caption()));
      job.SetStation(k, static_cast<int16_t>(s));
      // The captions are rounded, so the recipe's own figures are preferred: a target of 12.34 is
      // shown as 12.3 but goes into the job as 12.34.
      job.SetTarget(k, own ? LineTargets[u] : static_cast<float>(text::Val(Label12[k - 1].Caption())));
      job.SetActual(k, own ? LineActuals[u] : static_cast<float>(text::Val(Label13[k - 1].Caption())));
      job.SetKind(k, text::Left(text::Trim(Label15[k - 1].Caption()), 1));
      job.SetStationValue(k, own ? LineValues[u] : static_cast<float>(text::Val(Label16[k - 1].Caption())));
      job.SetRecipeLine(k, static_cast<int16_t>(own ? line : 0));
      ++counted;
    } else {
      job.SetCode(k, "");
      job.SetStation(k, 0);
      job.SetTarget(k, 0);
      job.SetActual(k, 0);
      job.SetKind(k, "");
      job.SetStationValue(k, 0);
      job.SetRecipeLine(k, 0);
    }
  }
  const text::DateTime now = text::Now();
  // Day, hour and minute: the 7th at 09:05 gives "070905".
  job.SetStartStamp(TwoDigits(now.day) + TwoDigits(now.hour) + TwoDigits(now.minute));
  job.SetStartTime(prodtables::Now());
  // Without a single station there is no job, and what is stored for the position stays as it was.
  if (counted == 0) return;
  job.SetPosition(position);
  job.SetHoleListRow(SelectedListRow);
  job.SetRecipeCode(text::Left(newpp::G().RecipeRow.Code(), 30));
  job.SetRecipeRow(ShownRecipeRow);
  job.SetRecipeMonth(ShownRecipeMonth);
  job.SetTotal(0);
  // State 1 is the open job that pprint1 watches until its weights are complete.
  job.SetState(1);
  // JobFile takes the record to write from this shared buffer, so it is filled just before the
  // call.
  newpp::G().JobRow = job;
  int32_t row = 0;
  int16_t error = 0;
  newpp::JobFile(2, row, position, error);
  if (error) forms::MsgBox("工作無法寫入 The job could not be written: " + newpp::JobPath(position));
  ClearPanel();
}

// Shows the job stored for a position in the panel and its recipe in the recipe area. Both areas
// are cleared first, so a position without a job leaves them empty.
void QZAD5X2::print2(int16_t position) {
  int32_t n = 0;
  int16_t error = 0;
  newpp::JobFile(11, n, position, error);
  ClearLines();
  for (int k = 0; k <= 14; ++k) Label20[k].SetBackColor(0);
  for (int i = 0; i <= 3; ++i) Label18[i].SetCaption("");
  ClearPanel();
  if (n <= 0 || error) return;
  // A copy, because JobRow is shared: pprint1, for one, refills it for position after position.
  const auto job = newpp::G().JobRow;
  if (job.StartTime() == 0) return;
  PanelLines = {};
  for (int k = 1; k <= 12; ++k) {
    if (job.Station(k) < 1) continue;
    PanelLines[static_cast<size_t>(k)] = job.RecipeLine(k);
    // Ends as the number of the last used row, not as a count: a job with rows 1 and 3 gives 3.
    PanelLines[0] = static_cast<int16_t>(k);
    Label9[k - 1].SetCaption(CodeOf(job.Code(k)));
    Label10[k - 1].SetCaption(text::Trim(text::Format(job.Station(k), "##")));
    Label12[k - 1].SetCaption(text::Format(job.Target(k), "####0.0"));
    Label13[k - 1].SetCaption(text::Format(job.Actual(k), "####0.0"));
    Label15[k - 1].SetCaption(text::Trim(job.Kind(k)));
    Label16[k - 1].SetCaption(text::Format(job.StationValue(k), "###"));
  }
  // PRINTS reads this month. It clears the recipe area but not the panel, so the rows filled above
  // survive the call.
  ShownRecipeMonth = text::Trim(job.RecipeMonth());
  PRINTS(job.RecipeRow());
}

// ---------------------------------------------------------------------------------------------
// Live status.

void QZAD5X2::pvbvb() {
  vbdat::G().TextStoreSet = 0;
  // Only captions that are plain wording belong in this table. Those read back as values, such as
  // "AD", "0.3" or the run lengths, must stay out of it.
  const std::pair<forms::Control*, int16_t> captions[] = {
      {&Command1[7], 2027}, {&Label19[11], 2027}, {&Command1[8], 2089}, {&Label1[11], 2010}, {&Label28[26], 631},
      {&Label28[27], 632},  {&Label1[0], 2010},   {&Label19[6], 1185},  {&Label19[12], 1186}, {&Label19[4], 88},
      {&Label1[9], 2397},   {&Label1[6], 963},    {&Label19[7], 2211},  {&Command1[11], 1855}, {&Command1[1], 1971},
      {&Label1[22], 2006},  {&Label1[23], 2007},  {&Label1[24], 2008},  {&Command1[5], 964},  {&Command1[10], 615},
      {&Label1[17], 7}};
  for (const auto& [control, record] : captions) {
    // An empty catalogue text leaves the caption given in Place. The kind is tested before the
    // cast because the table mixes buttons and labels.
    const std::string s = noyesbox::CatalogueText(record);
    if (s.empty()) continue;
    if (control->kind() == forms::Kind::CommandButton)
      static_cast<forms::CommandButton*>(control)->SetCaption(s);
    else
      static_cast<forms::Label*>(control)->SetCaption(s);
  }
}

// A figure of the status panel: formatted only when it changed since it was last shown.
void QZAD5X2::Put(forms::Label& l, double value, const char* mask) {
  // The label's present caption is compared too, since other code writes "-" or "*****" into the
  // same cells; the figure then returns even when its value has not changed. A new entry has an
  // empty caption and is always written.
  auto& [last, mask0, caption] = shown_[&l];
  if (last == value && mask0 == mask && caption == l.Caption() && !caption.empty()) return;
  last = value;
  mask0 = mask;
  caption = text::Format(value, mask);
  l.SetCaption(caption);
}

void QZAD5X2::Timer1_Timer() {
  auto& t = T();
  const float now = prodtables::Now();
  auto runningA = [&](int k) { return t.OutputTableA[static_cast<size_t>(t.OutputStartOffsetA + k)]; };
  auto runningB = [&](int k) { return t.OutputTableB[static_cast<size_t>(t.OutputStartOffsetB + k)]; };
  // Element k of an output table is the run time, element offset + k the start time, which is 0
  // while the output is not running. A run of 30 started 12 ago leaves 18.
  auto leftA = [&](int k) { return t.OutputTableA[static_cast<size_t>(k)] - prodtables::Elapsed(runningA(k)); };
  auto leftB = [&](int k) { return t.OutputTableB[static_cast<size_t>(k)] - prodtables::Elapsed(runningB(k)); };
  auto tank = [&](forms::Label& l, float reference, float weight) {
    // The level is 190 less the drop in weight since the reference was taken: reference 1000 and
    // weight 950 show 140.00.
    if (reference == -99999) {
      l.SetCaption("*****");
      l.SetBackColor(14);
      l.SetForeColor(0);
    } else {
      Put(l, 190 - (reference - weight), "##0.00");
      l.SetBackColor(7);
      l.SetForeColor(0);
    }
  };
  const QZQZ::LineBounds bounds = QZQZ::Bounds();
  // Four axes, or seven when MachineMode is 2; the loop further down also stops at the number of
  // axes in bounds.
  int axes = 4;
  if (t.MachineMode == 2) {
    axes = 7;
    tank(Label1[32], t.TankReference[1], t.BalanceTable[50]);
    Put(Label1[30], t.TransferBlock[0], "#0");
    Label1[30].SetBackColor(t.PlcInputWords[13] == 1 ? 12 : 7);
    Label28[1].SetCaption(runningB(27) > 0 ? text::Format(leftB(27), "###") : "5");
    int last = 0;
    for (int b = 1; b <= 8; ++b) {
      // Each bucket owns ten elements of BucketBlocks, with its state in the first: bucket 3
      // starts at 20.
      const float state = t.BucketBlocks[static_cast<size_t>(10 * (b - 1))];
      forms::Label& l = Label28[65 + b];
      if (state > 0) {
        last = b;
        l.SetBackColor(12);
        // Bucket b uses output 14 + b of table B. The bound is tested first, so an output beyond
        // it is not looked up.
        l.SetCaption(14 + b <= bounds.OutputsB && runningB(14 + b) > 0 ? text::Format(leftB(14 + b), "###") : "-");
      } else if (t.PlcInputWordsB[static_cast<size_t>(b)] == 1) {
        l.SetCaption("Kg");
        l.SetBackColor(9);
      } else {
        l.SetCaption("-");
        l.SetBackColor(0);
      }
    }
    // last is the highest bucket at work: with 2 and 5 busy, the cell shows 5 and that bucket's
    // step.
    Label1[28].SetCaption(last > 0 ? text::Format(last, "0") + " - " +
                                         text::Trim(text::Format(t.BucketBlocks[static_cast<size_t>(10 * (last - 1))], "#0"))
                                   : "-");
  }
  SetBackColor(t.StopWordActive == 1 ? 5 : 8);
  Put(Label1[26], t.DeliveryBlock[0], "#0");
  for (int a = 1; a <= 5; ++a) {
    // Balance a has its weight at 10 * a and its background colour two elements earlier: balance 3
    // uses 30 and 28. The two tank levels take their weights from balances 3 and 5.
    const size_t e = static_cast<size_t>(10 * a);
    const std::string& f = t.BalanceDisplayFormats[static_cast<size_t>(a)];
    Label28[20 + a].SetCaption(text::Format(t.BalanceTable[e], f.empty() ? "####0.0" : f));
    Label28[20 + a].SetBackColor(std::clamp(text::CInt(t.BalanceTable[e - 2]), int16_t{0}, int16_t{15}));
  }
  tank(Label1[31], t.TankReference[0], t.BalanceTable[30]);
  Put(Label28[28], t.DeliveryBlock[16], "0");
  if (t.PlcInputWords[14] == 1) {
    Label28[29].SetCaption("1");
    Label28[29].SetBackColor(9);
  } else {
    Label28[29].SetCaption("-");
    Label28[29].SetBackColor(12);
  }
  Label28[0].SetCaption(runningB(14) > 0 ? text::Format(leftB(14), "###") : "1");
  for (int k = 1; k <= axes && k <= bounds.Axes; ++k) {
    // Twenty elements per axis, so axis 2 starts at 20 and its state is element 26.
    const size_t h = static_cast<size_t>(20 * (k - 1));
    const auto& ax = t.ProductionAxisTable;
    Put(Label28[13 + k], ax[h + 6], "0");
    Label28[13 + k].SetBackColor(t.AxisHomedFlags[static_cast<size_t>(k)] == 0 ? 12 : 0);
    if (k == 2) {
      Label28[26].SetBackColor(ax[h + 6] == 0 ? 9 : 0);
      Label28[27].SetBackColor(ax[h + 6] == 0 ? 0 : 9);
    }
    if (ax[h + 1] <= 0 && ax[h + 5] <= 0) {
      Put(Label28[6 + k], ax[h + 3], "#######0");
      Label28[6 + k].SetBackColor(0);
    } else {
      Label28[6 + k].SetBackColor(12);
      // While the axis moves, the distance in h + 13 is added to or taken from the start,
      // depending on the side of the target: from 5000 towards 8000 with 1200 covered shows 6200,
      // towards 2000 it shows 3800.
      Put(Label28[6 + k], ax[h + 3] < ax[h + 4] ? ax[h + 3] + ax[h + 13] : ax[h + 3] - ax[h + 13], "#######0");
    }
  }
  Label28[0].SetBackColor(t.PlcInputWordsB[9] == 1 ? 9 : 0);
  Label28[1].SetBackColor(t.PlcInputWordsB[10] == 1 ? 9 : 0);
  for (int k = 1; k <= 12; ++k) {
    Label28[29 + k].SetBackColor(t.PlcInputWords[static_cast<size_t>(k)] != 0 ? 12 : 0);
    if (runningA(k) > 0) {
      Put(Label28[41 + k], leftA(k), "#0");
      Label28[41 + k].SetBackColor(12);
    } else {
      Label28[41 + k].SetCaption("-");
      Label28[41 + k].SetBackColor(0);
    }
    Label28[53 + k].SetCaption(k <= bounds.OutputsB && runningB(k) > 0 ? text::Format(leftB(k), "##0") : "-");
    Label28[53 + k].SetBackColor(0);
  }
  ShowLink();
  // pprint1 goes through fifteen positions, too much for every tick. The absolute difference also
  // lets the refresh go on when the clock jumps back.
  if (std::fabs(now - LastJobRefresh) > 2) {
    pprint1();
    LastJobRefresh = now;
  }
}

void QZAD5X2::pprint1() {
  const auto& t = T();
  for (int16_t p = 1; p <= 15; ++p) {
    // Text colours: 8 for no open job, 15 for a job with a line still to weigh, 11 for a complete
    // one.
    int c = 8;
    Label7[p - 1].SetCaption("");
    Label23[p - 1].SetCaption("");
    int32_t n = 0;
    int16_t error = 0;
    newpp::JobFile(11, n, p, error);
    int16_t state = 0;
    if (n >= 1 && error == 0) {
      auto& job = newpp::G().JobRow;
      Label7[p - 1].SetCaption(text::Trim(job.RecipeCode()));
      Label23[p - 1].SetCaption(text::Trim(text::Format(job.HoleListRow(), "##")));
      if (job.State() == 1) {
        c = 11;
        for (int k = 1; k <= 12; ++k)
          if (job.Station(k) > 0 && newpp::RowPending(job.Target(k), job.Actual(k), t.DeliverySettings[8], t.DeliverySettings[9])) {
            c = 15;
            break;
          }
        if (c == 11) {
          // Complete: finished as a completed queue record finishes it, with its stamp and its
          // actual weights written into the recipe.
          newpp::StampFinished(job);
          // The copy is taken after stamping and before JobFile uses the buffer. The recipe
          // receives the weights only once the job has been written; if writing fails, the next
          // refresh rereads the job and tries again.
          const prodrecords::ProductionJobRecord done = job;
          int32_t row = n;
          int16_t e = 0;
          newpp::JobFile(2, row, p, e);
          if (e == 0) newpp::RecipeTakesActuals(done);
          newpp::G().JobRow = done;
        }
      }
      state = newpp::G().JobRow.State();
    }
    // Label23_Click reads this state to choose its question; 0 stands for no readable job.
    PositionJobStates[static_cast<size_t>(p)] = state;
    Label7[p - 1].SetForeColor(c);
    Label23[p - 1].SetForeColor(c);
  }
}

// ---------------------------------------------------------------------------------------------
// Operator controls.

void QZAD5X2::Label19_Click(int index) {
  auto& t = T();
  switch (index) {
    case 0:
    case 1:
    case 2:
      for (int i = 0; i <= 2; ++i) Label19[i].SetBackColor(0);
      Label19[index].SetBackColor(9);
      KindFilter = text::Trim(Label19[index].Caption());
      // A new filter rebuilds the marks at once, or clears them if delete mode was armed.
      ToCommand();
      break;
    case 4:
      // Without a metering port the switch only shows a message and stirring stays as it is.
      if (t.MeteringPortTable[0] == 0) {
        noyesbox::Show("1000124000", noyesbox::CatalogueText(1148));
        break;
      }
      t.StirStopFlag = t.StirStopFlag == 0 ? 1 : 0;
      if (t.StirStopFlag == 1) {
        Label19[4].SetBackColor(0);
        for (int k = 1; k <= 12; ++k) {
          // Run time and start time are both cleared, so a stirrer that is running does not finish
          // its time.
          t.OutputTableB[static_cast<size_t>(k)] = 0;
          t.OutputTableB[static_cast<size_t>(t.OutputStartOffsetB + k)] = 0;
        }
      } else {
        Label19[4].SetBackColor(9);
      }
      break;
    case 5:
      t.WaterSupplyFlag[0] = t.WaterSupplyFlag[0] == 0 ? 1.0f : 0.0f;
      if (t.WaterSupplyFlag[0] == 1) {
        Label19[5].SetBackColor(9);
      } else {
        Label19[5].SetBackColor(0);
        // Outputs 15 and 42 of table A are the same two that Label28_Click pulses from the tank
        // cells.
        for (int k : {15, 42}) {
          t.OutputTableA[static_cast<size_t>(k)] = 0;
          t.OutputTableA[static_cast<size_t>(t.OutputStartOffsetA + k)] = 0;
        }
      }
      break;
    case 7: {
      // Each press of the pause switch drops the chosen pulse length, so manual pulses need a
      // fresh choice.
      Label28[2].SetBackColor(0);
      Label28[3].SetBackColor(0);
      PulseSeconds = 0;
      // Leaving the pause needs good balance readings, unless ending has been armed. If the check
      // fails the machine stays paused.
      if (t.PauseState == 1 && EndEnabled == 0) {
        int16_t ok = 0;
        QZQZ::CheckBalanceReadings(ok);
        if (ok != 1) break;
      }
      t.PauseState = t.PauseState == 1 ? 0 : 1;
      Label19[7].SetBackColor(t.PauseState == 1 ? 12 : 0);
      break;
    }
    case 11:
      AssignMode = AssignMode == 1 ? 0 : 1;
      if (AssignMode == 1) {
        Label19[11].SetBackColor(12);
        for (int i = 0; i <= 127; ++i) Label24[i].SetBackColor(0);
        // An earlier choice of hole is dropped, so the hole has to be clicked after assigning is
        // switched on.
        SelectedListRow = 0;
      } else {
        Label19[11].SetBackColor(0);
      }
      break;
    case 8:
    case 10:
      if (t.MachineMode != 2) break;
      AutoAssign = index == 8 ? 1 : 0;
      Label19[8].SetBackColor(index == 8 ? 9 : 0);
      Label19[10].SetBackColor(index == 8 ? 0 : 9);
      break;
    case 6:
    case 12:
      if (t.MachineMode != 2) break;
      BucketStirChoice = index == 6 ? 1 : 0;
      Label19[6].SetBackColor(index == 6 ? 9 : 0);
      Label19[12].SetBackColor(index == 6 ? 0 : 9);
      break;
    default: break;
  }
}

void QZAD5X2::Label1_Click(int index) {
  const auto& t = T();
  switch (index) {
    case 10:
      // Bucket washing can be armed only during a pause; a press at other times switches it off.
      // The unit is cleared either way and must be chosen again.
      if (t.PauseState != 1) {
        BucketWashMode = BucketWashUnit = 0;
        Label1[10].SetBackColor(0);
      } else {
        BucketWashMode = BucketWashMode == 1 ? 0 : 1;
        Label1[10].SetBackColor(BucketWashMode == 1 ? 12 : 0);
        BucketWashUnit = 0;
      }
      Label1[21].SetBackColor(8);
      Label1[25].SetBackColor(8);
      break;
    case 21:
    case 25:
      if (BucketWashMode == 0) break;
      BucketWashUnit = index == 21 ? 1 : 2;
      Label1[21].SetBackColor(index == 21 ? 14 : 8);
      Label1[25].SetBackColor(index == 21 ? 8 : 14);
      break;
    case 27:
      // Any press enables the "0" button, but the End button follows the toggle.
      Command1[6].SetEnabled(true);
      EndEnabled = EndEnabled == 1 ? 0 : 1;
      Label1[27].SetBackColor(EndEnabled == 1 ? 12 : 0);
      Command1[0].SetEnabled(EndEnabled == 1);
      break;
    case 55:
      DeleteMode = DeleteMode == 1 ? 0 : 1;
      Label1[55].SetBackColor(DeleteMode == 1 ? 12 : 0);
      break;
    case 6:
      if (t.MachineMode != 2) break;
      // Deliver and wash exclude each other: arming either one drops the other together with the
      // chosen bucket.
      for (int b = 66; b <= 73; ++b) Label28[b].SetBackColor(0);
      Label1[9].SetBackColor(0);
      WashBucket = WashMode = 0;
      DeliverMode = DeliverMode == 1 ? 0 : 1;
      Label1[6].SetBackColor(DeliverMode == 1 ? 12 : 0);
      break;
    case 9:
      if (t.MachineMode != 2) break;
      DeliverMode = 0;
      Label1[6].SetBackColor(0);
      for (int b = 66; b <= 73; ++b) Label28[b].SetBackColor(0);
      WashBucket = 0;
      WashMode = WashMode == 1 ? 0 : 1;
      Label1[9].SetBackColor(WashMode == 1 ? 12 : 0);
      break;
    default: break;
  }
}

void QZAD5X2::Label27_Click(int index) {
  if (index < 0 || index > 2) return;
  for (int i = 0; i <= 2; ++i) Label27[i].SetBackColor(0);
  Label27[index].SetBackColor(9);
  const int widths[3] = {16360, 18750, 21225};
  SetSize(widths[index], 11100);
  Move((forms::ScreenWidth() - Width()) / 2, (forms::ScreenHeight() - Height()) / 2);
  // Must follow SetSize, since it decides by the new inner width which columns fit.
  PlaceHoleList();
}

void QZAD5X2::Label29_Click(int index) {
  if (index < 0 || index > 5) return;
  for (int i = 0; i <= 5; ++i) Label29[i].SetBackColor(7);
  Label29[index].SetBackColor(14);
  BucketRunChoice = static_cast<int16_t>(text::CInt(text::Val(Label29[index].Caption())));
}

void QZAD5X2::Label28_Click(int index) {
  auto& t = T();
  if (index == 2 || index == 3) {
    // Pulse lengths can be chosen only during a pause, which the manual actions below also
    // require.
    if (t.PauseState == 0) return;
    Label28[2].SetBackColor(0);
    Label28[3].SetBackColor(0);
    Label28[index].SetBackColor(9);
    PulseSeconds = static_cast<float>(text::Val(Label28[index].Caption()));
    return;
  }
  auto pulse = [&](char table, int k) {
    float* out = table == 'A' ? t.OutputTableA.data() : t.OutputTableB.data();
    const int offset = table == 'A' ? t.OutputStartOffsetA : t.OutputStartOffsetB;
    const int bound = table == 'A' ? QZQZ::Bounds().OutputsA : QZQZ::Bounds().OutputsB;
    if (k < 1 || k > bound) return false;
    if (out[static_cast<size_t>(offset + k)] > 0) return false;  // running: the click ends
    // Puts the pulse length in the run time and 0 in the start time, the form the timer reads as
    // requested but not started. An output already running was turned away above.
    out[static_cast<size_t>(k)] = PulseSeconds;
    out[static_cast<size_t>(offset + k)] = 0;
    return true;
  };
  // With a pulse length chosen during a pause, the status cells act as manual controls, and the
  // bucket cells 66 to 73 do nothing in this branch.
  if (PulseSeconds > 0 && t.PauseState == 1) {
    auto& d = t.DeliveryBlock;
    if (index == 0 || index == 1) {
      pulse('A', index == 0 ? 15 : 42);
      return;
    }
    if (index >= 7 && index <= 9) {
      pulse('B', index == 7 ? 13 : index == 8 ? 14 : 27);
      return;
    }
    if (index >= 14 && index <= 20) {
      int16_t result = 0;
      int32_t target = 0;
      // There is no return after this: index 14 also belongs to the delivery test further down, so
      // axis 1 goes on to it while the others run to the end.
      QZQZ::RequestAxisMove(result, static_cast<int16_t>(index - 13), target);
    }
    if (index == 21 || index == 22) {
      float& z = t.BalanceCommandTable[static_cast<size_t>(index - 20)];
      if (z == 0) z = 0.5f;
      return;
    }
    if (index == 24 || index == 25) {
      pulse('A', index == 24 ? 14 : 13);
      return;
    }
    if (index == 26) {
      // The delivery block is started only when idle, so a click cannot overwrite the parameters
      // of a running sequence.
      if (d[0] == 0) {
        d[4] = 2;
        d[11] = 0;
        d[0] = 1;
      }
      return;
    }
    if (index == 27) {
      if (d[0] == 0) {
        d[4] = 7;
        d[0] = 5;
      }
      return;
    }
    if (index == 14 || index == 28 || index == 29) {
      if (d[0] == 0) {
        int c = 0;
        if (index == 28) {
          // Steps the shown value round 0, 1, 2 and back to 0; the other two cells send 0.
          c = text::CInt(text::Val(Label28[28].Caption())) + 1;
          if (c > 2) c = 0;
        }
        d[4] = 7;
        d[11] = 0;
        d[1] = static_cast<float>(c);
        d[0] = 1;
      }
      return;
    }
    if (index >= 42 && index <= 53) {
      pulse('A', index - 41);
      return;
    }
    if (index >= 54 && index <= 65) {
      pulse('B', index - 53);
      return;
    }
    return;
  }
  if (index < 66 || index > 73 || t.MachineMode != 2) return;
  for (int b = 66; b <= 73; ++b) Label28[b].SetBackColor(0);
  if (WashMode == 0) return;
  // Arming lasts for one click, even if the bucket turns out to be busy or no pipe is free.
  WashMode = 0;
  Label1[9].SetBackColor(0);
  const int b = index - 65;
  WashBucket = static_cast<int16_t>(b);
  const size_t a = static_cast<size_t>(10 * (b - 1));
  if (t.BucketBlocks[a] > 0) return;
  if (t.PlcInputWords[static_cast<size_t>(b)] == 1 && noyesbox::Show("1100106000", noyesbox::CatalogueText(1129)) != "1")
    return;
  int16_t pipe = 0;
  DRAW3::ChooseSparePipe(static_cast<int16_t>(b), pipe);
  if (pipe <= 0) return;
  Label28[index].SetBackColor(9);
  auto& bb = t.BucketBlocks;
  // Start block of a bucket: +9 pipe, +1 bucket, +3 hole, +4 run choice, +6 is 0 for washing and 1
  // for delivery, +7 stirring. The first element is set last, since above zero it marks the bucket
  // busy.
  bb[a + 9] = pipe;
  bb[a + 1] = static_cast<float>(b);
  bb[a + 3] = DRAW3::G().BucketSecondHoleTable[static_cast<size_t>(std::min(b, 8))];
  bb[a + 4] = BucketRunChoice;
  bb[a + 6] = 0;
  bb[a + 7] = BucketStirChoice;
  bb[a] = 1;
}

void QZAD5X2::Label23_Click(int index) {
  auto& t = T();
  if (t.MachineMode != 2 || DeliverMode == 0) return;
  const int p = index + 1;
  DeliverMode = 0;
  Label1[6].SetBackColor(0);
  const int v = text::CInt(text::Val(Label23[p - 1].Caption()));
  // The cell holds a row of the hole list, not the hole itself, and only positions 1 to 8 have a
  // bucket block.
  if (v < 1 || p > 8) return;
  const size_t a = static_cast<size_t>(10 * (p - 1));
  if (t.BucketBlocks[a] > 0) return;
  // The state of this position's own job, as the job-position refresh last found it.
  const int state = PositionJobStates[static_cast<size_t>(p)];
  // States 0, 1 and 3 each have their own question; other states go on without asking.
  const int16_t record = state == 0 ? 1175 : state == 1 ? 1176 : state == 3 ? 1177 : 0;
  // Here only the answer "2" stops the delivery, whereas washing a bucket goes on only with "1".
  if (record != 0 && noyesbox::Show("1100124000", noyesbox::CatalogueText(record)) == "2") return;
  QZQZ::StoreNumber(56, static_cast<int16_t>(v), 4);
  const int h = text::CInt(text::Val(text::Mid(QZQZ::G().ConfigStoreRow, 1, 4)));
  if (h < 1) return;
  int16_t pipe = 0;
  DRAW3::ChooseSparePipe(static_cast<int16_t>(p), pipe);
  if (pipe <= 0) return;
  auto& bb = t.BucketBlocks;
  bb[a + 9] = pipe;
  bb[a + 1] = static_cast<float>(p);
  bb[a + 3] = static_cast<float>(h);
  bb[a + 4] = BucketRunChoice;
  bb[a + 6] = 1;
  bb[a + 7] = BucketStirChoice;
  bb[a] = 1;
}

void QZAD5X2::Label17_Click(int index) {
  auto& t = T();
  const int16_t n = static_cast<int16_t>(index + 1);
  for (int i = 0; i <= 14; ++i) Label17[i].SetBackColor(0);
  // Bucket washing comes before delete, assign and display, so while it is armed with a unit
  // during a pause, a position click starts it and leaves the jobs alone.
  if (BucketWashMode > 0 && BucketWashUnit > 0 && t.PauseState == 1) {
    auto& d = t.DeliveryBlock;
    if (d[0] > 0) return;
    if (t.PositionEnableFlags[static_cast<size_t>(n)] == 0) {
      noyesbox::Show("1000122000", noyesbox::CatalogueText(1182));
      return;
    }
    d[4] = 0;
    d[3] = 2;
    d[11] = n;
    d[14] = 6000;
    d[1] = BucketWashUnit;
    d[0] = 1;
    Label17[index].SetBackColor(9);
    return;
  }
  Label17[index].SetBackColor(9);
  if (DeleteMode == 1) {
    // Switched off before the job is touched, so the next click on a position shows its job again.
    DeleteMode = 0;
    Label1[55].SetBackColor(0);
    int32_t row = 0;
    int16_t error = 0;
    newpp::JobFile(21, row, n, error);
    CLSSS();
  } else if ((AssignMode == 1 && t.MachineMode != 2) || (AutoAssign == 1 && n >= 8)) {
    // Outside MachineMode 2 this needs assign mode. With automatic assigning on, positions 8 to 15
    // take the panel at a single click, while 1 to 7 just show their job.
    PUT12(2, n);
    AssignMode = 0;
    Label19[11].SetBackColor(0);
    Label17[index].SetBackColor(9);
  } else {
    print2(n);
  }
}

void QZAD5X2::Label24_Click(int index) {
  auto& t = T();
  if (t.MachineMode != 2) return;
  // A hole can be chosen only when the panel has at least one row with a station; otherwise there
  // would be nothing to assign.
  bool panel = false;
  for (int k = 0; k <= 11; ++k)
    if (text::Val(Label10[k].Caption()) > 0) panel = true;
  if (!panel) return;
  SelectedListRow = 0;
  for (int i = 0; i <= 127; ++i) Label24[i].SetBackColor(0);
  const int h = text::CInt(text::Val(Label26[index].Caption()));
  if (h <= 0) return;
  Label24[index].SetBackColor(9);
  // Without both modes on, the row simply stays selected, and PUT12 stores it when a position is
  // clicked later.
  SelectedListRow = static_cast<int16_t>(index + 1);
  if (AssignMode == 1 && AutoAssign == 1) {
    if (t.TransferBlock[6] == 0) {
      QZQZ::ShowMessage1187();
      return;
    }
    int16_t pipe = 0;
    to15auto(pipe, static_cast<int16_t>(h));
    AssignMode = 0;
    Label19[11].SetBackColor(0);
    // Cleared only now because to15auto and PUT12 both use the selection.
    SelectedListRow = 0;
    for (int i = 0; i <= 127; ++i) Label24[i].SetBackColor(0);
  }
}

void QZAD5X2::Label2_Click(int index) {
  const size_t n = static_cast<size_t>(index + 1);
  // Toggles one line by hand under the same conditions as ToCommand but without the kind filter;
  // tototo then rebuilds the panel.
  if (LineStation[n] > 0 && (LineStatus[n] == 1 || LineStatus[n] == 2)) LineMark[n] = LineMark[n] == 0 ? 9 : 0;
  tototo();
}

void QZAD5X2::Label8_Click(int index) {
  if (DeleteMode == 0) return;
  DeleteMode = 0;
  Label1[55].SetBackColor(0);
  // Empty panel rows give 0 and are ignored. Unmarking the line and rebuilding closes the gap:
  // taking out row 2 of 3 moves row 3 up.
  const int line = PanelLines[static_cast<size_t>(index + 1)];
  if (line > 0) {
    LineMark[static_cast<size_t>(line)] = 0;
    tototo();
  }
}
