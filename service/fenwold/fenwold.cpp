/*
 * Runs a start window and three serial-port windows built on one base class. A click on a settings
 * row goes through Choose, which stores the value and calls PAMSS to reopen the port and restart
 * the timer; the quiet-time row only stores its value. Each timer tick handles a pending end first
 * and otherwise hands over to the window's own Poll, which reads the port and fills the boxes. The
 * activation handlers apply the default settings, so that is where a window's port is first
 * opened.
 */
#include "service/fenwold/fenwold.h"

#include <algorithm>

#include "platform/files/files.h"
#include "platform/text/text.h"
#include "service/fenwold/SVV1.h"

namespace fenwold {
namespace {

const forms::Color kChosen = forms::RGB(0, 0, 255);
const forms::Color kBlack = forms::RGB(0, 0, 0);
const forms::Color kRed = forms::RGB(255, 0, 0);
// Choose reads values back from the captions, so the entries must stay plain numbers, and the
// counts must match the index ranges of Label5 (0 to 11) and Label3 (0 to 5).
const char* const kQuiet[12] = {"0.05", "0.1", "0.15", "0.2", "0.25", "0.3", "0.4", "0.5", "0.6", "0.8", "1", "1.5"};
const char* const kBauds[6] = {"1200", "2400", "4800", "9600", "19200", "38400"};

void Place(forms::Form& f) {
  f.SetLeft((forms::ScreenWidth() - f.Width()) / 2);
  f.SetTop((forms::ScreenHeight() - f.Height()) / 2 - 100);
}

// A row of choice labels: light grey on black.
template <class A>
void ChoiceColours(A& a) {
  a.ForEach([&](int, forms::Label& l) {
    l.SetBackColor(kBlack);
    l.SetForeColor(forms::RGB(224, 224, 224));
  });
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The tester windows' common part

TesterWindow::TesterWindow(std::string name, int ports)
    : Form(std::move(name)), Label4(this, "Label4", 0, ports - 1) {
  SetBackColor(8);
  Label1[0].SetCaption("7");
  Label1[1].SetCaption("8");
  Label2[0].SetCaption("E");
  Label2[1].SetCaption("N");
  for (int i = 0; i < 6; ++i) Label3[i].SetCaption(kBauds[i]);
  for (int i = 0; i < ports; ++i) Label4[i].SetCaption(std::to_string(i + 1));
  for (int i = 0; i < 12; ++i) Label5[i].SetCaption(kQuiet[i]);
  ChoiceColours(Label3);
  ChoiceColours(Label1);
  ChoiceColours(Label2);
  ChoiceColours(Label4);
  ChoiceColours(Label5);
  Label6[0].SetForeColor(15);
  Label6[0].SetBackColor(0);
  Label1.OnClick([this](int i) { Choose(1, i); });
  Label2.OnClick([this](int i) { Choose(2, i); });
  Label3.OnClick([this](int i) { Choose(3, i); });
  Label4.OnClick([this](int i) { Choose(4, i); });
  Label5.OnClick([this](int i) { Choose(5, i); });
  Timer1.OnTimer([this] { Tick(); });
  // Covers a window that is unloaded without going through EndPress, so that its port is closed
  // then too.
  OnUnload([this](int&) { endpp(); });
}

void TesterWindow::PaintRow(forms::ControlArray<forms::Label>& row, int chosen) {
  row.ForEach([&](int k, forms::Label& l) { l.SetBackColor(k == chosen ? kChosen : kBlack); });
}

// Takes the new value from the clicked label's caption, so the captions set in the constructor are
// the real value table: index 4 of the port row reads "5" and gives port 5. The row must be 1 to
// 5, since entry 0 of the table is null; an index the row does not have is ignored.
void TesterWindow::Choose(int row, int i) {
  forms::ControlArray<forms::Label>* rows[6] = {nullptr, &Label1, &Label2, &Label3, &Label4, &Label5};
  auto& r = *rows[row];
  if (!r.Exists(i)) return;
  PaintRow(r, i);
  const std::string cap = text::Trim(r[i].Caption());
  switch (row) {
    case 1: DataBitsText = cap; break;
    case 2: ParityText = cap; break;
    case 3: BaudText = cap; break;
    case 4: PortNumber = static_cast<int16_t>(text::Val(cap)); break;
    // The quiet time is not a port setting; CollectBurst picks it up on its next call, so the port
    // stays as it is.
    default: QuietTime = static_cast<float>(text::Val(cap)); return;
  }
  PAMSS();
}

// Closes the port, applies number and settings, and opens it again. The timer is stopped meanwhile
// so that no tick polls a half-configured port. PortFailed is cleared once and then only set, so a
// failure in an early step is not hidden by a later success.
void TesterWindow::PAMSS() {
  if (SettingsHold == 1) return;
  Timer1.SetInterval(0);
  auto step = [this](bool ok) {
    if (!ok) PortFailed = 1;
  };
  PortFailed = 0;
  step(MSComm1.SetPortOpen(false));
  const std::string s = LineSettings();
  step(MSComm1.SetCommPort(PortNumber));
  step(MSComm1.SetSettings(s));
  MSComm1.SetDTREnable(true);
  MSComm1.SetRTSEnable(true);
  step(MSComm1.SetPortOpen(true));
  // The timer restarts even when the port did not open, because Tick also moves the two-press end
  // forward.
  Timer1.SetInterval(30);
  if (forms::Control* box = FailureBox()) box->SetBackColor(PortFailed == 1 ? kRed : kBlack);
  Label6[0].SetCaption(s);
}

void TesterWindow::endpp() {
  Timer1.SetInterval(0);
  if (!MSComm1.SetPortOpen(false)) PortFailed = 1;
}

// EndState goes 0 to 1 here, 1 to 2 in Tick, and only at 2 does a press close the window. A second
// press that comes before the next tick finds state 1 and does nothing.
void TesterWindow::EndPress() {
  if (EndState == 0) {
    EndState = 1;
  } else if (EndState == 2) {
    endpp();
    Unload();
  }
}

void TesterWindow::Tick() {
  if (EndState == 1) EndState = 2;
  if (EndState == 2) {
    if (forms::Control* box = EndBox()) box->SetBackColor(kRed);
    // While the end is armed, polling stops, so Poll cannot write to the window's boxes any more.
    return;
  }
  // A port that did not open has nothing to read; the tick simply passes.
  if (!MSComm1.PortOpen()) return;
  Poll();
}

// Compares the count of waiting characters before and after a wait of QuietTime; an unchanged
// count means the burst is over. With 0.5 s the wait is 500 ms, and the limit is looked at only
// after each wait, so more than `limit` characters can be returned.
std::string TesterWindow::CollectBurst(int limit) {
  const int quietMs = std::max(1, static_cast<int>(QuietTime * 1000));
  for (;;) {
    const int noted = MSComm1.InBufferCount();
    forms::WaitUntil([] { return false; }, quietMs);
    // Events are handled during the wait, so the user may have closed the port; there is then
    // nothing left to read.
    if (!MSComm1.PortOpen()) return {};
    const int now = MSComm1.InBufferCount();
    if (now == noted || (limit > 0 && now >= limit)) break;
  }
  MSComm1.SetInputLen(0);
  std::string got = MSComm1.Input();
  MSComm1.SetInBufferCount(0);
  return got;
}

// ---------------------------------------------------------------------------------------
// Command tester

int16_t mosk600::CurrentRow = 0;

mosk600::mosk600() : TesterWindow("mosk600", 7) {
  SetCaption("指令測試 Command tester");
  Text2.SetMultiLine(true);
  Text2.SetBackColor(0);
  Text2.SetForeColor(7);
  Text1.SetMultiLine(true);
  Text1.SetBackColor(forms::RGB(0, 0, 128));
  Text1.SetForeColor(7);
  const char* const buttons[6] = {"cls", "to", "cls", "end", "SAVE", "i5"};
  for (int i = 0; i < 6; ++i) Command1[i].SetCaption(buttons[i]);
  Command1[4].SetEnabled(false);
  const char* const framing[5] = {"plc", "+", "0", "2", "3"};
  for (int i = 0; i < 5; ++i) Label7[i].SetCaption(framing[i]);
  ChoiceColours(Label7);
  for (int r = 0; r < 20; ++r) {
    Label8[r].SetCaption(std::to_string(r + 1));
    Label8[r].SetBackColor(kBlack);
    Label8[r].SetForeColor(15);
    Text3[r].SetBackColor(forms::RGB(64, 64, 64));
    Text3[r].SetForeColor(forms::RGB(0, 255, 255));
    Text4[r].SetBackColor(0);
    Text4[r].SetForeColor(15);
    Text4[r].SetOvertype(true);
  }
  for (int p = 0; p < 30; ++p) {
    Label9[p].SetCaption(std::to_string(p + 1));
    Label9[p].SetBackColor(kBlack);
    Label9[p].SetForeColor(15);
  }
  // Index 7 is a quiet time of 0.5 s. EndState must go back to 0 because the start window keeps
  // this object and shows it again after an end, which leaves the state at 2.
  OnLoad([this] {
    Place(*this);
    Choose(5, 7);
    EndState = 0;
    FramingSwitch = 0;
    Label7[0].SetBackColor(kBlack);
  });
  Layout();
  OnActivate([this] { Form_Activate(); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Label8.OnClick([this](int i) { Label8_Click(i); });
  Label9.OnClick([this](int i) { Label9_Click(i); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Text4.OnGotFocus([this](int i) {
    Text4[i].SetMaxLength(0);
    Text4[i].SetSelStart(0);
  });
  // Return walks down the commands and goes from the last one to the first name; zeroing the key
  // keeps it out of the text.
  Text4.OnKeyPress([this](int i, int& key) {
    if (key != forms::vbKeyReturn) return;
    key = 0;
    if (i < 19) Text4[i + 1].SetFocus();
    else Text3[0].SetFocus();
  });
  Text4.OnKeyDown([this](int i, int& code, int) {
    if (code == forms::vbKeyUp && i > 0) Text4[i - 1].SetFocus();
  });
}

// Without the switch the text goes out bare. Otherwise it stands between 02 and 03 hex, and mode 2
// adds two hex digits of checksum before the 03. For "12" with offset 2 the sum is 49 + 50 + 2 =
// 101, which is 65 hex, so the frame is 02, "1265", 03.
std::string mosk600::Frame(const std::string& typed, int framingSwitch, int mode, int offset) {
  const std::string t = text::Trim(typed);
  const std::string bytes = text::ToCp950(t);
  if (framingSwitch != 1) return bytes;
  if (mode != 2) return "\x02" + bytes + "\x03";
  // The sum of the character codes: a double-byte character counts as its 16-bit code.
  unsigned sum = 0;
  for (size_t k = 0; k < bytes.size(); ++k) {
    unsigned char c = static_cast<unsigned char>(bytes[k]);
    // A byte from 81 hex up takes the next byte with it, unless it is the last one. The high byte
    // is a multiple of 256 and drops out of the remainder below, so A4 40 hex adds just 40 hex to
    // the checksum.
    if (c >= 0x81 && k + 1 < bytes.size()) {
      sum += c * 256u + static_cast<unsigned char>(bytes[++k]);
    } else {
      sum += c;
    }
  }
  sum = (sum + static_cast<unsigned>(offset)) % 256;
  const char* hex = "0123456789ABCDEF";
  return "\x02" + bytes + std::string{hex[sum >> 4], hex[sum & 15]} + "\x03";
}

// SettingsHold makes PAMSS return at once, so the four choices are only stored and the port is
// opened once, with all of them in place. The hold must be released before the final PAMSS call.
void mosk600::Form_Activate() {
  Label9_Click(0);
  Label7_Click(2);
  Label7_Click(3);
  // The defaults are the line of the family's controllers on COM1: 19200 baud, even parity,
  // 7 data bits, one stop bit.
  SettingsHold = 1;
  Choose(3, 4);
  Choose(1, 0);
  Choose(2, 0);
  Choose(4, 0);
  SettingsHold = 0;
  PAMSS();
}

// Input left from earlier is thrown away before sending, so that what Poll shows next is not mixed
// with it. The CR is added after the frame and is not part of the checksum.
void mosk600::ppkaa() {
  if (PortFailed == 1) return;
  Timer1.SetInterval(0);
  Text1.SetText("");
  const std::string frame = Frame(Text2.Text(), FramingSwitch, FramingMode, ChecksumOffset);
  MSComm1.SetInBufferCount(0);
  MSComm1.Output(frame + "\r");
  Timer1.SetInterval(30);
}

void mosk600::Poll() {
  if (MSComm1.InBufferCount() <= 0) return;
  Text1.SetText("");
  const std::string got = CollectBurst(0);
  Text1.SetText(text::FromCp950(got));
}

// One label row holds three separate choices: index 0 toggles framing, 1 and 2 pick the mode, and
// 3 and 4 give checksum offsets 2 and 3 (i - 1).
void mosk600::Label7_Click(int i) {
  if (i == 0) {
    FramingSwitch = static_cast<int16_t>(FramingSwitch + 1 > 1 ? 0 : 1);
    Label7[0].SetBackColor(FramingSwitch == 1 ? kRed : kBlack);
  } else if (i == 1 || i == 2) {
    FramingMode = static_cast<int16_t>(i);
    Label7[1].SetBackColor(i == 1 ? kChosen : kBlack);
    Label7[2].SetBackColor(i == 2 ? kChosen : kBlack);
  } else {
    ChecksumOffset = static_cast<int16_t>(i - 1);
    Label7[3].SetBackColor(i == 3 ? kChosen : kBlack);
    Label7[4].SetBackColor(i == 4 ? kChosen : kBlack);
  }
}

void mosk600::StoreFailed() { Text1.SetText("COMP.DAT 無法讀寫"); }

// Records are numbered from 1 with 20 to a page, so page 3, row 5 is record 45 and the last page
// ends at 600. The first failed read stops the loop, leaving the remaining rows with their old
// text.
void mosk600::Label9_Click(int i) {
  PaintRow(Label9, i);
  CurrentPage = static_cast<int16_t>(i + 1);
  for (int n = 1; n <= 20; ++n) {
    int16_t rec = static_cast<int16_t>((CurrentPage - 1) * 20 + n);
    if (!SVV1::PresetFile(1, rec)) {
      StoreFailed();
      return;
    }
    Text3[n - 1].SetText(text::Trim(SVV1::G().Preset.Name()));
    Text4[n - 1].SetText(text::Trim(SVV1::G().Preset.Command()));
  }
}

// The note comes from the store, but the command is copied from the row on screen, so an edit not
// yet saved is what gets sent.
void mosk600::Label8_Click(int i) {
  PaintRow(Label8, i);
  CurrentRow = static_cast<int16_t>(i + 1);
  int16_t rec = static_cast<int16_t>((CurrentPage - 1) * 20 + CurrentRow);
  if (SVV1::PresetFile(1, rec)) Text1.SetText(text::Trim(SVV1::G().Preset.Note()));
  else StoreFailed();
  Command1[4].SetEnabled(true);
  Text2.SetText(text::Trim(Text4[i].Text()));
}

void mosk600::Command1_Click(int i) {
  switch (i) {
    case 0: Text2.SetText(""); break;
    case 1: ppkaa(); break;
    case 2: Text1.SetText(""); break;
    case 3: EndPress(); break;
    case 4: {
      // CurrentRow is 0 until a row has been clicked, and there is then no record to write.
      if (CurrentRow < 1) return;
      auto& p = SVV1::G().Preset;
      // The shared buffer still holds the record read last, so it is blanked before the fields are
      // filled. Name and command come from the table row, not from Text2, and the reply box
      // supplies the note.
      p = SVV1::CommandPresetRecord{};
      p.SetName(text::Trim(Text3[CurrentRow - 1].Text()));
      p.SetCommand(text::Trim(Text4[CurrentRow - 1].Text()));
      p.SetNote(text::Trim(Text1.Text()));
      int16_t rec = static_cast<int16_t>((CurrentPage - 1) * 20 + CurrentRow);
      if (!SVV1::PresetFile(2, rec)) StoreFailed();
      Command1[4].SetEnabled(false);
      break;
    }
    default:
      break;   // "i5": there is no further window to show
  }
}

// ---------------------------------------------------------------------------------------
// Receive monitor

int16_t mosk600b::NextRow = 0;

mosk600b::mosk600b() : TesterWindow("mosk600b", 8) {
  SetCaption("接收監視 Receive monitor");
  // This window's panel has no quiet-time row, and its Poll does not use CollectBurst, so the
  // choice would have no effect.
  for (int i = 0; i < 12; ++i) Label5[i].SetVisible(false);
  for (int r = 0; r < 11; ++r) {
    Text1[r].SetBackColor(forms::RGB(0, 0, 128));
    Text1[r].SetForeColor(7);
    Text2[r].SetBackColor(0);
    Text2[r].SetForeColor(7);
    Text2[r].SetOvertype(true);
  }
  for (int i = 0; i < 24; ++i) {
    Label7[i].SetCaption(text::Format(i + 1, "00"));
    Label8[i].SetBackColor(0);
    Label8[i].SetForeColor(15);
    Label9[i].SetBackColor(0);
    Label9[i].SetForeColor(14);
  }
  for (int i = 0; i < 6; ++i) Label10[i].SetCaption(text::Format(i + 1, "00"));
  Command1[3].SetCaption("end");
  OnLoad([this] {
    Place(*this);
    Label7_Click(16);
    Label10_Click(0);
    EndState = 0;
  });
  Layout();
  OnActivate([this] { Form_Activate(); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Label10.OnClick([this](int i) { Label10_Click(i); });
  Command1.OnClick([this](int) { EndPress(); });
  Text2.OnGotFocus([this](int i) {
    Text2[i].SetText("");
    Text2[i].SetMaxLength(0);
    Text2[i].SetSelStart(0);
  });
  // Moving the focus is what sends the line, through Text2_LostFocus; Return on the last row wraps
  // to the first.
  Text2.OnKeyPress([this](int i, int& key) {
    if (key != forms::vbKeyReturn) return;
    key = 0;
    Text2[i == 10 ? 0 : i + 1].SetFocus();
  });
  Text2.OnKeyDown([this](int i, int& code, int) {
    if (code == forms::vbKeyUp && i > 0) Text2[i - 1].SetFocus();
  });
  Text2.OnLostFocus([this](int i) { Text2_LostFocus(i); });
}

// SettingsHold stays 0 here, so each call reopens the port; after the last one it is port 5 with
// "9600,E,7,1".
void mosk600b::Form_Activate() {
  Choose(3, 3);
  Choose(1, 0);
  Choose(2, 0);
  Choose(4, 4);
}

void mosk600b::Label7_Click(int i) {
  Label7.ForEach([&](int k, forms::Label& l) { l.SetBackColor(k == i ? kRed : forms::RGB(192, 192, 192)); });
  Label7.ForEach([&](int k, forms::Label& l) { l.SetForeColor(k == i ? 15 : 0); });
  L = static_cast<int16_t>(i + 1);
}

void mosk600b::Label10_Click(int i) {
  Label10.ForEach([&](int k, forms::Label& l) { l.SetBackColor(k == i ? kRed : forms::RGB(192, 192, 192)); });
  Label10.ForEach([&](int k, forms::Label& l) { l.SetForeColor(k == i ? 15 : 0); });
  K = static_cast<int16_t>(i + 1);
}

// Runs on every loss of focus, whether by Return, the up key or a click elsewhere; an empty line
// still sends its CR.
void mosk600b::Text2_LostFocus(int i) {
  if (PortFailed != 0) return;
  Timer1.SetInterval(0);
  MSComm1.SetInBufferCount(0);
  MSComm1.Output(text::ToCp950(text::Trim(Text2[i].Text())) + "\r");
  Timer1.SetInterval(30);
}

// Waits for L characters, then takes the whole buffer and looks for one line of L characters, its
// CR LF included. The block has left the buffer by then, so one that fails a check below is
// dropped and the rows stay unchanged.
void mosk600b::Poll() {
  if (MSComm1.InBufferCount() < L) return;
  MSComm1.SetInputLen(0);
  const std::string B = MSComm1.Input();
  const int n = static_cast<int>(B.size());
  if (n <= L - 1) return;
  // The first CR LF within the last L characters of the block.
  const int from = std::max(n - L, 0);
  size_t cr = B.find("\r\n", static_cast<size_t>(from));
  if (cr == std::string::npos) return;
  const int h = static_cast<int>(cr) + 1;
  // h is the position of the CR counted from 1. A complete line needs L - 2 characters before it,
  // which also keeps the substr start from going negative. With L = 17 and the CR at index 15, h
  // is 16 and F is the 15 characters from index 0.
  if (h < L - 1 || L < 3) return;
  const std::string F = B.substr(static_cast<size_t>(h - L + 1), static_cast<size_t>(L - 2));
  // A display start at or beyond the frame's end shows an empty row.
  const std::string shown = K <= static_cast<int>(F.size()) ? F.substr(static_cast<size_t>(K - 1)) : std::string();
  Text1[NextRow].SetText(text::FromCp950(shown));
  MSComm1.SetInputLen(0);
  Text1[NextRow].SetBackColor(kChosen);
  MSComm1.SetInBufferCount(0);
  // The eleven rows are used as a ring, 10 being followed by 0; the black row marks where the next
  // line will go.
  NextRow = static_cast<int16_t>(NextRow >= 10 ? 0 : NextRow + 1);
  Text1[NextRow].SetBackColor(kBlack);
  // The grid shows the start of the whole block, not of the line cut out above. Unprintable
  // characters appear as a blank with their code, so a CR shows 13, and places past the block's
  // end show "-".
  for (int i = 0; i < 24; ++i) {
    if (n >= i + 1) {
      const unsigned char c = static_cast<unsigned char>(B[static_cast<size_t>(i)]);
      Label8[i].SetCaption(c >= 32 && c < 127 ? std::string(1, static_cast<char>(c)) : std::string(" "));
      Label9[i].SetCaption(text::Format(c, "##0"));
    } else {
      Label8[i].SetCaption("-");
      Label9[i].SetCaption("-");
    }
  }
}

// ---------------------------------------------------------------------------------------
// Receive log

mosk600c::mosk600c() : TesterWindow("mosk600c", 8) {
  SetCaption("接收記錄 Receive log");
  Text1.SetMultiLine(true);
  Text1.SetBackColor(forms::RGB(0, 0, 128));
  Text1.SetForeColor(7);
  Command1[0].SetCaption("Cls");
  Command1[3].SetCaption("end");
  OnLoad([this] {
    Place(*this);
    Choose(5, 0);
    EndState = 0;
    PortFailed = 0;
  });
  Layout();
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) {
    if (i == 0) {
      LogText.clear();
      Text1.SetText("");
    } else {
      EndPress();
    }
  });
}

// Leaves port 1 open with "19200,N,8,1".
void mosk600c::Form_Activate() {
  Choose(3, 4);
  Choose(1, 1);
  Choose(2, 1);
  Choose(4, 0);
}

void mosk600c::Poll() {
  if (MSComm1.InBufferCount() <= 0) return;
  const std::string burst = CollectBurst(70);
  // The log keeps the raw bytes and is converted as a whole, so a double-byte character split over
  // two bursts is joined again.
  LogText += burst;
  // Past 3000 bytes the log starts over with the newest burst: 2950 held plus 80 new leaves only
  // the 80.
  if (LogText.size() > 3000) LogText = burst;
  Text1.SetText(text::FromCp950(LogText));
}

// ---------------------------------------------------------------------------------------
// Start window

comppp::comppp() : Form("comppp") {
  SetCaption("串列埠測試 Serial-port tester");
  const char* const caps[4] = {"~    1    ~", "~    2    ~", "~    3    ~", "end"};
  for (int i = 0; i < 4; ++i) {
    Label1[i].SetCaption(caps[i]);
    Label1[i].SetBackColor(0);
    Label1[i].SetForeColor(15);
  }
  OnLoad([this] {
    Place(*this);
    // The command tester's preset store lies in this folder, so it is made before that window can
    // be opened.
    files::MkDir("c:\\COM_DAT");
  });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Layout();
}

// Each window is created on its first click and then kept, so its members outlive closing it;
// whatever must start fresh is reset in its OnLoad handler.
void comppp::Label1_Click(int i) {
  switch (i) {
    case 0:
      if (!Tester) Tester = std::make_unique<mosk600>();
      Tester->Show();
      break;
    case 1:
      if (!Monitor) Monitor = std::make_unique<mosk600b>();
      Monitor->Show();
      break;
    case 2:
      if (!Log) Log = std::make_unique<mosk600c>();
      Log->Show();
      break;
    default:
      forms::EndProgram();
  }
}

}  // namespace fenwold
