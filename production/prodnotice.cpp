/*
 * Keeps one notice window, built at the first call that needs it and reused afterwards, beside a
 * list of the texts told. OK unloads the window, but the object stays until Reset drops it
 * together with the list.
 */
#include "production/prodnotice.h"

#include <memory>

namespace {
std::unique_ptr<prodnotice> g_notice;
std::vector<std::string> g_told;
}

prodnotice::prodnotice() : Form("prodnotice") {
  SetCaption("訊息 Message");
  SetBackColor(forms::QBColor(12));
  Label1.SetWordWrap(true);
  Label1.SetFontSize(12);
  Label1.SetBackColor(forms::QBColor(12));
  Label1.SetForeColor(0);
  Command1.SetCaption("確定 OK");
  Command1.OnClick([this] { Unload(); });
  using namespace forms::lay;
  // The words wrap at 800 pixels: the notice keeps within the screen whatever it says.
  SetLayout(Col({Cell(Label1).W(7200).Lines(4).Wrap(12000), Cell(Command1)}));
}

namespace notice {

prodnotice& Box() {
  if (!g_notice) g_notice = std::make_unique<prodnotice>();
  return *g_notice;
}

void Tell(const std::string& text, const std::string& title) {
  prodnotice& n = Box();
  g_told.push_back(text);
  n.Label1.SetCaption(text);
  // An empty title leaves the caption as it stands, be it the built-in one or one from an earlier
  // call.
  if (!title.empty()) n.SetCaption(title);
  if (!n.Loaded() || !n.Visible()) {
    n.Show();
    n.CenterOnScreen();
  } else {
    n.Arrange();  // sized again to the new words
  }
}

// The pointer is tested first, so asking never builds the window as Box() would.
bool Shown() { return g_notice && g_notice->Loaded() && g_notice->Visible(); }

std::string Text() { return g_notice ? g_notice->Label1.Caption() : std::string(); }

const std::vector<std::string>& Told() { return g_told; }

void Reset() {
  g_notice.reset();
  g_told.clear();
}

}  // namespace notice
