#include "production/noyes.h"

#include <memory>

#include "common/vbdat.h"
#include "platform/text/text.h"
#include "production/QZQZ.h"
#include "production/prodnotice.h"
#include "production/prodtables.h"

namespace noyesbox {

namespace {
std::string g_string;
std::unique_ptr<noyes> g_box;
}  // namespace

std::string& MessageBoxString() { return g_string; }
noyes& Box() {
  if (!g_box) g_box = std::make_unique<noyes>();
  return *g_box;
}
bool BoxMade() { return g_box != nullptr; }
void Reset() {
  g_box.reset();
  g_string.clear();
}

std::string Show(const std::string& prefix, const std::string& text, bool modal) {
  noyes& box = Box();
  // A question that waits for its answer keeps the box: what another caller has to say
  // meanwhile (the cycle goes on under the box) is told in the notice, which holds nothing,
  // and a caller that waits for an answer gets none ("").
  if (box.Loaded() && box.IsModal()) {
    notice::Tell(text, box.Caption());
    return std::string();
  }
  g_string = prefix + text;
  // One box at a time: a box still shown (a self-closing notice) gives way to the new one.
  if (box.Loaded()) box.Unload();
  box.Show(modal ? forms::vbModal : forms::vbModeless);
  return g_string;
}

void ApplyAlarmPattern(int pattern) {
  static const float kValues[4][3] = {{600, 3, 1.5f}, {30, 1, 1}, {10, 0.5f, 0.5f}, {5, 1, 0.5f}};
  auto& a = prodtables::T().AlarmSignalTable;
  if (QZQZ::TwoUnit()) {
    // The two-unit box knows two patterns: the long signal on channel 1 or on channel 2.
    if (pattern != 1 && pattern != 2) return;
    const size_t first = pattern == 1 ? 1 : 4;
    for (size_t i = 0; i < 3; ++i) a[first + i] = kValues[0][i];
    return;
  }
  if (pattern < 1 || pattern > 8) return;
  const size_t first = pattern <= 4 ? 1 : 4;
  const auto& v = kValues[(pattern - 1) % 4];
  for (size_t i = 0; i < 3; ++i) a[first + i] = v[i];
}

std::string CatalogueText(int16_t record) {
  int16_t mode = 1, rec = record, set = 0;
  if (!vbdat::TextStoreFile(mode, rec, set)) return std::string();
  return vbdat::G().TextStoreResult;
}

}  // namespace noyesbox

namespace {
int Digit(const std::string& s, size_t at) {
  return at < s.size() && s[at] >= '0' && s[at] <= '9' ? s[at] - '0' : 0;
}
}  // namespace

noyes::noyes() : Form("noyes") {
  SetCaption("訊息 Message");
  SetControlBox(false);
  Command1[0].SetCaption("確定");
  Command1[1].SetCaption("取消");
  Command1[2].SetCaption("是");
  Command1[3].SetCaption("否");
  Label1[0].SetWordWrap(true);
  Label1[0].SetFontSize(14);
  Text1[0].SetLocked(true);
  Text1[1].SetLocked(true);
  Timer1.SetInterval(0);
  OnLoad([this] { Form_Load(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Layout();
}

// The message wraps its words at 800 pixels, so that the box keeps within the screen whatever
// it says.
constexpr int kWrapTwips = 12000;

// The message over its answers and, where the box counts, its seconds (the close time and what
// is left of it, or the seconds shown so far). The two-unit box does not count.
void noyes::Layout() {
  using namespace forms::lay;
  std::vector<Node> below = {Group("回答 Answer", Cells(Command1))};
  if (Text1[0].Visible())
    below.push_back(Group("秒 Seconds", Row({Cell(Text1[0]).Chars(5), Cell(Text1[1]).Chars(6)})));
  SetLayout(Col({Group("訊息 Message", Cell(Label1[0]).W(7200).Lines(3).Wrap(kWrapTwips)), Row(std::move(below))}));
}

void noyes::Form_Load() {
  const std::string& s = noyesbox::MessageBoxString();
  CenterOnScreen();
  const int colour = Digit(s, 4) * 10 + Digit(s, 5);
  SetBackColor(colour >= 0 && colour <= 15 ? colour : 12);
  // The message stands on the box's own colour, in black or white as reads best.
  const bool dark = colour == 0 || colour == 1 || colour == 4 || colour == 5 || colour == 8 || colour == 9;
  Label1[0].SetBackColor(colour >= 0 && colour <= 15 ? colour : 12);
  Label1[0].SetForeColor(dark ? 15 : 0);
  opened_ = prodtables::Now();
  // The two-unit box has no timer: it stays until a button is pressed.
  const bool two = QZQZ::TwoUnit();
  if (Text1[0].Visible() == two) {
    Text1[0].SetVisible(!two);
    Text1[1].SetVisible(!two);
    Layout();
  }
  Timer1.SetInterval(two ? 0 : 1);
  for (int i = 0; i < 4; ++i) Command1[i].SetEnabled(Digit(s, static_cast<size_t>(i)) != 0);
  Label1[0].SetCaption(s.size() > 10 ? s.substr(10) : std::string());
  noyesbox::ApplyAlarmPattern(Digit(s, 6));
}

void noyes::Timer1_Timer() {
  const std::string& s = noyesbox::MessageBoxString();
  const float elapsed = prodtables::Elapsed(opened_);
  const int close = Digit(s, 7) * 10 + Digit(s, 8);
  if (close > 0) {
    Text1[0].SetText(text::Format(close, "##0"));
    Text1[1].SetText(text::Format(close - elapsed, "##0"));
    if (close - elapsed <= 0) {
      Timer1.SetInterval(0);
      Unload();
    }
  } else {
    Text1[0].SetText(text::Format(elapsed, "#####0"));
    Text1[1].SetText(text::Format(elapsed, "#####0"));
  }
}

void noyes::Command1_Click(int index) {
  auto& a = prodtables::T().AlarmSignalTable;
  if (QZQZ::TwoUnit()) {
    // Only the channel the box's pattern set is cleared.
    const int pattern = Digit(noyesbox::MessageBoxString(), 6);
    if (pattern == 1 || pattern == 2)
      for (size_t i = 0; i < 3; ++i) a[(pattern == 1 ? 1 : 4) + i] = 0;
  } else {
    for (size_t i = 1; i <= 6; ++i) a[i] = 0;
  }
  noyesbox::MessageBoxString() = std::to_string(index + 1);
  Timer1.SetInterval(0);
  Unload();
}
