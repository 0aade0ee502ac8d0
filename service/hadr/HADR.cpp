/*
 * Edits 42 serial device entries and tries their settings on a real port. Records pass through the
 * shared CurrentSerialDevice buffer into the text boxes, and PUTOUT stores the boxes and reads
 * them back. Reopen and ppzz open the port from the boxes, so unsaved settings can be tested.
 * Timer1 then runs the reading cycles, while Timer2 steps AUTO through the list built by AU777,
 * filling the same boxes and calling Reopen. A non-zero Timer1 interval doubles as the sign that
 * live reading is on.
 */
#include "service/hadr/HADR.h"

#include <algorithm>
#include <cmath>

#include "common/serialdevice.h"
#include "platform/files/files.h"
#include "platform/forms/layout.h"
#include "platform/text/text.h"

namespace {

// Clamps before converting, since a larger value has no int16_t form: "40000" gives 32767 and
// "-40000" gives -32768. The negated range test also catches a NaN, which fails both comparisons
// and ends at 32767.
int16_t NumberOf(const std::string& s) {
  double v = text::Val(s);
  if (!(v > -32768 && v < 32767)) return v < 0 ? -32768 : 32767;
  return text::CInt(v);
}

// Parity, data bits and stop bits, one character each. The blank in the last four keeps the length
// at three, because Timer2_Timer cuts candidates by position; it becomes an empty stop box, and
// ppzz then leaves the stop bits out.
const char* const kFormats[8] = {"N81", "E81", "N71", "E71", "N8 ", "E8 ", "N7 ", "E7 "};

// Room for the frame titles above the first row of the screen.
constexpr int kTitleRoom = 240;

}  // namespace

HADR::HADR() : Form("HADR") {
  SetCaption("HADR");
  SetSize(9645 + 2 * kFrameTwips, 7245 + kTitleRoom + kTitleTwips + kFrameTwips);
  SetBackColor(8);
  struct Box {
    int index;
    const char* caption;
    int captionLeft, boxLeft, top;
  };
  const Box boxes[] = {{0, "COM", 240, 1440, 240},         {1, "9600", 240, 1440, 600},
                       {2, "N OR E", 240, 1440, 960},      {3, "7 OR 8", 240, 1440, 1320},
                       {4, "1", 240, 1440, 1680},          {5, "Out Len ", 2880, 4080, 240},
                       {6, "InStr$", 2880, 4080, 600},     {7, "Mid + N", 2880, 4080, 960},
                       {8, "Len", 2880, 4080, 1320},       {9, "---", 2880, 4080, 1680},
                       {10, "##0.????", 5520, 6720, 240},  {11, "-", 5520, 6720, 600},
                       {12, "-", 5520, 6720, 960},         {13, "-", 5520, 6720, 1320},
                       {14, "-", 5520, 6720, 1680}};
  for (const Box& b : boxes) {
    Label1[b.index].Move(b.captionLeft, b.top, 1140, 300);
    Label1[b.index].SetCaption(b.caption);
    Text1[b.index].Move(b.boxLeft, b.top, 1200, 300);
  }
  Label1[16].Move(240, 2160, 1620, 300);
  Label1[16].SetCaption("NAME  ( 20 )");
  Text1[15].Move(1920, 2160, 6015, 300);
  Text1[16].Move(8160, 6000, 1215, 300);
  Text1[16].SetPasswordChar("*");
  Label1[15].Move(240, 2640, 7695, 2055);
  Label1[15].SetBackColor(1);
  Label1[15].SetForeColor(15);
  Label1[15].SetWordWrap(true);
  Label1[23].Move(1080, 4800, 1200, 375);
  Label1[24].Move(2640, 4800, 1200, 375);
  Label1[22].Move(4440, 4800, 3495, 375);
  Label1[18].Move(600, 5280, 4800, 555);
  Label1[18].SetBackColor(0);
  Label1[18].SetForeColor(14);
  Label1[18].SetFontSize(24);
  Label1[21].Move(8160, 4800, 1215, 300);
  Label1[19].Move(8160, 2520, 1215, 555);
  Label1[19].SetForeColor(14);
  Label1[19].SetBackColor(0);
  Label1[19].SetFontSize(20);
  Label1[20].SetVisible(false);   // no role on this screen
  Label1[17].Move(7080, 5880, 960, 300);
  Label1[17].SetCaption("COPY");
  for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 21, 22, 23, 24}) {
    if (i != 17 && i != 21) Label1[i].SetBackColor(8);
    Label1[i].SetForeColor(15);
  }
  Label1[17].SetBackColor(0);
  Label1[23].SetForeColor(10);
  Label1[24].SetForeColor(10);
  // BaudChoice indexes this order, fastest first, and AU777 reads the rates back from the
  // captions.
  const char* const bauds[6] = {"28800", "19200", "14400", "9600", "4800", "2400"};
  for (int k = 0; k < 6; ++k) {
    Label3[k].Move(8160, 240 + 360 * k, 1215, 300);
    Label3[k].SetCaption(bauds[k]);
    Label3[k].SetBackColor(0);
    Label3[k].SetForeColor(15);
  }
  // Fourteen numbers a row: k = 41 lands in column 13 of row 2, at left 6480 and top 6600 before
  // the shift below. Label2_Click takes the entry number from the caption.
  for (int k = 0; k < 42; ++k) {
    Label2[k].Move(240 + 480 * (k % 14), 5880 + 360 * (k / 14), 450, 330);
    Label2[k].SetCaption(std::to_string(k + 1));
    Label2[k].SetBackColor(0);
    Label2[k].SetForeColor(15);
  }
  Text1.ForEach([](int, forms::TextBox& t) {
    t.SetBackColor(0);
    t.SetForeColor(11);
    t.SetOvertype(true);
  });
  struct Button {
    int index;
    const char* caption;
    int left, top;
  };
  for (const Button& b : {Button{3, "AUTO", 8160, 3480}, Button{5, "STOP", 8160, 4080}, Button{2, "~", 8160, 5160},
                          Button{1, "SAVE", 7080, 6360}, Button{0, "END", 8160, 6360}}) {
    Command1[b.index].Move(b.left, b.top, b.index == 1 ? 960 : 1215, 495);
    Command1[b.index].SetCaption(b.caption);
  }
  Command1[1].SetEnabled(false);
  Command1[1].SetTag(HADRA::kSerialDeviceFile);
  // Everything stands kTitleRoom lower than the screen's own places, one shift for all, so that
  // the titles of the frames around the top columns have a line of their own above the first
  // captions.
  for (forms::Control* c : Controls())
    if (c->kind() != forms::Kind::Timer) c->Move(c->Left(), c->Top() + kTitleRoom, c->Width(), c->Height());
  // Frames around the three columns of line settings, reading rule and display format and
  // around the baud choice; what stands below them is too close for titles of its own. The
  // client area keeps the form's own size (grown by the shift).
  using forms::lay::Area;
  constexpr int h = 2025 + kTitleRoom;
  SetLayout(forms::lay::Col({Area("線路 Line", 150, 15, 2610, h), Area("讀取規則 Reading rule", 2790, 15, 2610, h),
                             Area("格式 Format", 5430, 15, 2610, h), Area("鮑率 Baud", 8085, 15, 1350, 2355 + kTitleRoom),
                             forms::lay::Gap(9645 - 240, 7245 + kTitleRoom - 240)}));

  OnLoad([this] { Form_Load(); });
  // Closing the window by any way hands the port back as END does.
  OnUnload([this](int&) { EndSteps(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Timer2.OnTimer([this] { Timer2_Timer(); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
}

std::string HADR::TableAccessCode() { return files::ConfigValue("hadr.txt", "TableAccessCode", "58204729150"); }
std::string HADR::TechnicianCode() { return files::ConfigValue("hadr.txt", "TechnicianCode", "7316284059*"); }

// Either code allows saving, while COPY tests the technician code alone. A blank box is rejected
// before the comparison.
bool HADR::CodeTyped() const {
  const std::string t = text::Trim(Text1[16].Text());
  return !t.empty() && (t == TableAccessCode() || t == TechnicianCode());
}

void HADR::Form_Load() {
  CenterOnScreen();
  Label2_Click(0);
  Label3_Click(0);
}

// ---------------------------------------------------------------------------------------
// Entries

void HADR::ShowEmpty() {
  // Box 16 is spared, so a typed code outlasts the change to another entry.
  for (int i = 0; i <= 15; ++i) Text1[i].SetText("");
  Label1[15].SetCaption("");
  Label1[18].SetCaption("");
}

// In copy mode the boxes still hold the entry shown before, and the click stores them under the
// new number; SelectedEntry must be set first because PUTOUT uses it as the record number.
// Otherwise mode 0 fetches the record count, and an entry beyond it stays blank.
void HADR::Label2_Click(int index) {
  for (int k = 0; k < 42; ++k) Label2[k].SetBackColor(k == index ? 9 : 0);
  SelectedEntry = static_cast<int16_t>(text::Val(Label2[index].Caption()));
  if (CopyMode == 1) {
    PUTOUT(2);
    return;
  }
  ShowEmpty();
  int16_t mode = 0, count = 0, len = 0, off = 0, vlen = 0, port = 0;
  std::string settings, search, format;
  if (!HADRA::SerialDeviceFile(mode, count, settings, len, search, off, vlen, format, port)) {
    Label1[15].SetCaption("HADR.DAT 無法讀取");
    return;
  }
  if (SelectedEntry <= count) PUTOUT(0);
}

// With S = 2 the boxes are checked and stored before the entry is read back; any other value only
// reads. A refused save returns early and leaves the boxes, the file and CopyMode as they were.
void HADR::PUTOUT(int16_t S) {
  auto& buf = HADRA::G().CurrentSerialDevice;
  int16_t mode = 2, rec = SelectedEntry, len = 0, off = 0, vlen = 0, port = 0;
  std::string settings, search, format;
  if (S == 2) {
    // An entry that does not fit its field is refused rather than stored cut.
    struct Field {
      int box;
      size_t width;
      const char* name;
    };
    // Widths are in bytes after trimming: "1000" in Out Len has four against a width of three, so
    // the save is refused. Only the first misfit is named.
    const Field fields[] = {{0, 2, "COM"}, {2, 1, "N OR E"}, {3, 1, "7 OR 8"}, {4, 1, "1"}, {5, 3, "Out Len"},
                            {6, 3, "InStr$"}, {7, 3, "Mid + N"}, {8, 3, "Len"}, {10, 1, "##0.????"}};
    const long baud = text::CLng(text::Val(Text1[1].Text()));
    std::string refused;
    if (text::Format(baud, "#####").size() > 5) refused = "9600";
    for (const Field& f : fields)
      if (refused.empty() && text::LenB(text::Trim(Text1[f.box].Text())) > f.width) refused = f.name;
    if (!refused.empty()) {
      forms::MsgBox("數值超出欄位長度, 未存檔: " + refused, forms::vbExclamation, "HADR");
      return;
    }
    records::SerialDeviceRecord r;
    // The flag has no box on the screen, so it is carried over from the buffer that the new record
    // replaces.
    r.SetFlag(buf.Flag());
    r.SetBaud(baud);
    r.SetParity(text::Trim(Text1[2].Text()));
    r.SetDataBits(text::Trim(Text1[3].Text()));
    r.SetStopBits(text::Trim(Text1[4].Text()));
    r.SetReplyLength(text::Trim(Text1[5].Text()));
    r.SetSearchText(text::Trim(Text1[6].Text()));
    r.SetValueOffset(text::Trim(Text1[7].Text()));
    r.SetValueLength(text::Trim(Text1[8].Text()));
    r.SetDecimals(text::Trim(Text1[10].Text()));
    r.SetPort(text::Trim(Text1[0].Text()));
    r.SetName(text::Trim(Text1[15].Text()));
    buf = r;
    if (!HADRA::SerialDeviceFile(mode, rec, settings, len, search, off, vlen, format, port))
      forms::MsgBox("HADR.DAT 無法寫入", forms::vbExclamation, "HADR");
    // Copy mode ends after one save, even if the write failed.
    CopyMode = 0;
    Label1[17].SetBackColor(0);
  }
  ShowEmpty();
  mode = 1;
  rec = SelectedEntry;
  if (!HADRA::SerialDeviceFile(mode, rec, settings, len, search, off, vlen, format, port)) {
    Label1[15].SetCaption("HADR.DAT 無法讀取");
    return;
  }
  DisplayFormat = format;
  const auto& d = HADRA::G().CurrentSerialDevice;
  Text1[0].SetText(text::Format(NumberOf(d.Port()), "#0"));
  Text1[1].SetText(text::Format(text::CLng(text::Val(d.Baud())), "####0"));
  Text1[2].SetText(d.Parity());
  Text1[3].SetText(d.DataBits());
  Text1[4].SetText(text::Trim(d.StopBits()));
  Text1[5].SetText(text::Format(NumberOf(d.ReplyLength()), "#0"));
  Text1[6].SetText(text::Trim(d.SearchText()));
  Text1[7].SetText(text::Format(NumberOf(d.ValueOffset()), "#0"));
  Text1[8].SetText(text::Format(NumberOf(d.ValueLength()), "#0"));
  Text1[10].SetText(text::Format(NumberOf(d.Decimals()), "0"));
  Text1[15].SetText(text::Trim(d.Name()));
}

// Captions 1 to 4 step their box to another setting, for example 2400, 4800, 9600 and back to
// 2400; a rate such as 19200 stays as it is. They are locked during AUTO, because Timer2_Timer
// writes the same boxes.
void HADR::Label1_Click(int i) {
  if (i == 0) {
    int16_t kss = 0;
    N774(kss);
    return;
  }
  if (i >= 1 && i <= 4) {
    if (AutoRunning == 1) return;
    const std::string v = text::Trim(Text1[i].Text());
    std::string n = v;
    if (i == 1) n = v == "2400" ? "4800" : v == "4800" ? "9600" : v == "9600" ? "2400" : v;
    if (i == 2) n = v == "E" ? "N" : "E";
    if (i == 3) n = v == "8" ? "7" : "8";
    if (i == 4) n = v == "1" ? "" : "1";
    Text1[i].SetText(n);
    // The handler is called directly so that a running line is reopened with the new setting
    // without waiting for a focus change.
    Text1_LostFocus(i);
  } else if (i == 16) {
    if (CodeTyped()) Command1[1].SetEnabled(true);
  } else if (i == 17) {
    if (text::Trim(Text1[16].Text()) != TechnicianCode()) return;
    CopyMode = static_cast<int16_t>(1 - CopyMode);
    Label1[17].SetBackColor(CopyMode == 1 ? 9 : 0);
  }
}

// ---------------------------------------------------------------------------------------
// Keys

void HADR::Text1_GotFocus(int i) {
  Text1[i].SetMaxLength(0);
  Text1[i].SetSelStart(0);
}

void HADR::Text1_KeyPress(int i, int& key) {
  if (key != forms::vbKeyReturn) return;
  key = 0;
  if (i <= 15) Text1[i + 1].SetFocus();
  else if (Command1[1].Enabled()) Command1[1].SetFocus();
}

void HADR::Text1_KeyDown(int i, int& code, int) {
  if (code == forms::vbKeyUp && i > 0) Text1[i - 1].SetFocus();
}

void HADR::Text1_LostFocus(int i) {
  if (i == 16 && CodeTyped()) Command1[1].SetEnabled(true);
  // Edits take effect at once only while live reading runs and AUTO does not. The port box, 0, is
  // outside the range, so a new port number waits for the next Reopen.
  if (i >= 1 && i <= 14 && Timer1.Interval() != 0 && Timer2.Interval() == 0) Reopen();
}

// ---------------------------------------------------------------------------------------
// Line test

void HADR::ppzz(int16_t& ERRR) {
  // ERRR is set ahead of each stage, so an early return tells how far it came: 2 for a port
  // outside 1 to 20, 1 when the number, settings or opening is refused, 0 when the port is open.
  ERRR = 2;
  const double p = text::Val(Text1[0].Text());
  const int port = text::CLng(p);
  if (port < 1 || port > 20) return;
  ERRR = 1;
  ReplyLength = NumberOf(Text1[5].Text());
  SearchText = text::Trim(Text1[6].Text());
  // The decimal codes 10 and 13 stand for line feed and carriage return, so those two digit pairs
  // cannot themselves be searched for.
  if (SearchText == "10") SearchText = "\n";
  else if (SearchText == "13") SearchText = "\r";
  ValueOffset = NumberOf(Text1[7].Text());
  ValueLength = NumberOf(Text1[8].Text());
  const int d = NumberOf(Text1[10].Text());
  if (d >= 0) DisplayFormat = HADRA::DisplayFormatFor(std::min(d, 4));
  // Boxes 9600, E, 7 and 1 give "9600,E,7,1"; with the stop box blank the result is "9600,E,7".
  std::string settings = text::Trim(Text1[1].Text()) + "," + text::Trim(Text1[2].Text()) + "," +
                         text::Trim(Text1[3].Text());
  if (!text::Trim(Text1[4].Text()).empty()) settings += "," + text::Trim(Text1[4].Text());
  if (!MSComm1.SetCommPort(port) || !MSComm1.SetSettings(settings)) return;
  MSComm1.SetDTREnable(true);
  MSComm1.SetRTSEnable(true);
  if (!MSComm1.SetPortOpen(true)) return;
  ERRR = 0;
}

void HADR::StopLine() {
  Timer1.SetInterval(0);
  cycleWaiting_ = false;
  MSComm1.SetDTREnable(false);
  MSComm1.SetRTSEnable(false);
  MSComm1.SetPortOpen(false);
}

// Restarts live reading from the present boxes, for the "~" button, an edited box and each AUTO
// step. On failure Timer1 stays stopped, which Timer2_Timer uses to recognise a candidate that
// could not be opened.
void HADR::Reopen() {
  StopLine();
  MaxFoundPosition = 0;
  int16_t err = 1;
  ppzz(err);
  Label1[21].SetCaption(text::Format(err, "0"));
  Label1[21].SetBackColor(err == 0 ? 10 : 12);
  Label1[21].SetForeColor(0);
  if (err != 0) {
    Label1[15].SetCaption("");
    return;
  }
  Timer1.SetInterval(1);
}

// One reading cycle, as a state kept across ticks: start (empty the buffer), wait for the
// reply (the screen stays responsive), take it. A cycle that gets no reply within its limit
// ends without a reading, so that a silent instrument never holds the automatic search.
void HADR::Timer1_Timer() {
  if (!MSComm1.PortOpen()) {
    Timer1.SetInterval(0);
    cycleWaiting_ = false;
    return;
  }
  if (!cycleWaiting_) {
    // InputLen 0 makes Input return the whole buffer; emptying the buffer keeps earlier bytes out
    // of this cycle.
    MSComm1.SetInputLen(0);
    MSComm1.SetInBufferCount(0);
    cycleWaiting_ = true;
    cycleStart_ = text::Timer();
    return;
  }
  const int have = MSComm1.InBufferCount();
  if (MSComm1.LastError() != 0) {
    StopLine();
    return;
  }
  // A reply is complete once ReplyLength bytes are there. The test for zero makes a length of 0
  // wait for at least one byte.
  if (have < ReplyLength || have == 0) {
    if (text::ElapsedSince(cycleStart_) > kCycleLimit) {
      cycleWaiting_ = false;
      ++cyclesDone_;
      ++cyclesAtStep_;
      Label1[15].SetCaption("(無回應)");
    }
    return;
  }
  cycleWaiting_ = false;
  ++cyclesDone_;
  ++cyclesAtStep_;
  const std::string reply = text::Trim(MSComm1.Input());
  Label1[15].SetCaption(reply);
  int position = 0;
  std::string valueText;
  float value = 0;
  if (!SearchText.empty()) {
    size_t at = reply.find(SearchText);
    position = at == std::string::npos ? 0 : static_cast<int>(at) + 1;
  }
  if (position > 0) {
    // Positions count from 1. For the reply "ST,+00123.4 g" with search text "+", offset 1 and
    // length 7, position is 4 and start is 5, which takes "00123.4".
    const int start = position + ValueOffset;
    // substr cannot take a start before the reply or a negative length, so such a rule stops the
    // cycles while the port stays open.
    if (start < 1 || ValueLength < 0) {
      Timer1.SetInterval(0);
      return;
    }
    valueText = static_cast<size_t>(start) <= reply.size() ? reply.substr(static_cast<size_t>(start - 1), static_cast<size_t>(ValueLength)) : std::string();
    value = static_cast<float>(text::Val(valueText));
  }
  if (position > MaxFoundPosition) MaxFoundPosition = static_cast<int16_t>(position);
  Label1[23].SetCaption(text::Format(position, "#0"));
  Label1[24].SetCaption(text::Format(MaxFoundPosition, "#0"));
  Label1[18].SetCaption(text::Format(value, DisplayFormat));
  Label1[22].SetCaption(valueText);
}

// ---------------------------------------------------------------------------------------
// Automatic search and port search

void HADR::Label3_Click(int i) {
  for (int k = 0; k < 6; ++k) Label3[k].SetBackColor(k == i ? 9 : 0);
  BaudChoice = static_cast<int16_t>(i);
}

void HADR::AU777() {
  // Eight formats for the chosen rate and each slower one: choice 3, 9600, leaves three rates and
  // 24 candidates. Choice 0 gives 48, within the array's 64 places.
  CandidateCount = static_cast<int16_t>((6 - BaudChoice) * 8);
  int n = 0;
  for (int b = BaudChoice; b <= 5; ++b) {
    // Padding the rate to five characters fixes parity, data and stop bits at places 5, 6 and 7,
    // as in "9600 E71".
    const std::string baud = text::Left(text::Trim(Label3[b].Caption()) + "     ", 5);
    for (const char* f : kFormats) AutoCandidates[static_cast<size_t>(++n)] = baud + f;
  }
}

void HADR::N774(int16_t& KSS) {
  KSS = 0;
  // Counting down finds the highest port that opens. Opening is the whole test, and StopLine
  // closes the port again at the end.
  for (int p = 20; p >= 1; --p) {
    MSComm1.SetPortOpen(false);
    bool good = MSComm1.SetCommPort(p);
    good = MSComm1.SetSettings("19200,E,7,1") && good;
    MSComm1.SetDTREnable(true);
    MSComm1.SetRTSEnable(true);
    good = MSComm1.SetPortOpen(true) && good;
    if (good) {
      KSS = static_cast<int16_t>(p);
      break;
    }
  }
  Text1[0].SetText(text::Format(KSS, "#0"));
  Label1[0].SetBackColor(KSS > 0 ? 3 : 12);
  Command1[3].SetEnabled(true);
  Command1[2].SetEnabled(true);
  StopLine();
}

// No reading is judged here: the search runs through the whole list unless STOP is pressed, and
// the settings tried last stay in the boxes.
void HADR::Timer2_Timer() {
  // The first tick puts a fixed reading rule into the boxes, replacing what they showed. Setting
  // lastStep_ far in the past makes the first candidate due at once.
  if (!autoStarted_) {
    autoStarted_ = true;
    if (!(text::Val(Text1[0].Text()) > 0)) {
      FinishAuto();
      return;
    }
    Text1[5].SetText("100");
    Text1[6].SetText("+");
    Text1[8].SetText("20");
    Text1[10].SetText("2");
    Label3_Click(BaudChoice);
    candidate_ = 0;
    stepsAtBaud_ = 0;
    lastStep_ = -1e9;
  }
  if (AutoRunning != 1) {
    FinishAuto();
    return;
  }
  // A step never falls into a reading cycle that waits for its reply.
  if (cycleWaiting_) return;
  const bool due = std::abs(text::Timer() - lastStep_) > 1 || text::ElapsedSince(lastStep_) > 1;
  if (!due) return;
  // If the last candidate could not be opened, Timer1 is stopped and no cycle will be counted, so
  // that ends the search too.
  if (candidate_ >= CandidateCount) {
    // The last candidate has had its second and a whole cycle too.
    if (cyclesAtStep_ >= 1 || Timer1.Interval() == 0) FinishAuto();
    return;
  }
  Label1[19].SetCaption(text::Format(CandidateCount - candidate_, "##0"));
  ++candidate_;
  ++stepsAtBaud_;
  const std::string& c = AutoCandidates[static_cast<size_t>(candidate_)];
  Text1[1].SetText(text::Trim(c.substr(0, 5)));
  Text1[2].SetText(c.substr(5, 1));
  Text1[3].SetText(c.substr(6, 1));
  Text1[4].SetText(c.substr(7, 1) == " " ? std::string() : c.substr(7, 1));
  Reopen();
  cyclesAtStep_ = 0;
  // The ninth step is already the first of the next rate, so the highlight moves on and the count
  // restarts at 1. The list itself was built beforehand and does not change with BaudChoice.
  if (stepsAtBaud_ > 8) {
    if (BaudChoice < 5) Label3_Click(BaudChoice + 1);
    stepsAtBaud_ = 1;
  }
  lastStep_ = text::Timer();
}

// Puts the highlight back on the rate chosen at the start, since the search moved it. The port is
// not closed here; STOP does that afterwards through StopLine.
void HADR::FinishAuto() {
  Timer2.SetInterval(0);
  Timer1.SetInterval(0);
  cycleWaiting_ = false;
  AutoRunning = 0;
  autoStarted_ = false;
  Label3_Click(AutoStartBaud);
  Command1[3].SetEnabled(true);
  Command1[2].SetEnabled(true);
}

// ---------------------------------------------------------------------------------------
// Buttons

void HADR::EndSteps() {
  // END and the unload handler both lead here, so the guard lets the steps run once.
  if (ended_) return;
  ended_ = true;
  StopLine();
  Timer2.SetInterval(0);
  // The port is closed before this record is written, so a program waiting for the signal finds it
  // released.
  HADRA::G().CurrentSerialDevice.SetFlag(1);
  int16_t mode = 2, rec = 100, len = 0, off = 0, vlen = 0, port = 0;
  std::string settings, search, format;
  HADRA::SerialDeviceFile(mode, rec, settings, len, search, off, vlen, format, port);
}

void HADR::Command1_Click(int index) {
  switch (index) {
    case 0:
      EndSteps();
      forms::EndProgram();
    case 1:
      PUTOUT(2);
      break;
    case 2:
      Reopen();
      break;
    // The starting rate is saved because the search moves BaudChoice. Without a port number the
    // ports are searched first, and if none opens AUTO does not start. The list and AutoRunning
    // must be ready before Timer2 starts, as its handler uses both.
    case 3: {
      AutoStartBaud = BaudChoice;
      if (!(text::Val(Text1[0].Text()) > 0)) {
        int16_t kss = 0;
        N774(kss);
        if (kss == 0) return;
      }
      Command1[2].SetEnabled(false);
      Command1[3].SetEnabled(false);
      AU777();
      AutoRunning = 1;
      autoStarted_ = false;
      Timer2.SetInterval(1);
      break;
    }
    case 5:
      AutoRunning = 0;
      Timer2.SetInterval(0);
      if (autoStarted_) FinishAuto();
      StopLine();
      break;
    default:
      break;
  }
}
