// Message and input boxes: the programs' MsgBox and InputBox as Qt's dialogs, with the
// buttons, icon and default button the message asks for.
#include "platform/qtview/qtview.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include <string>
#include <vector>

#include "platform/qtview/internal.h"

namespace qtview {

using namespace forms;
using namespace detail;

// m.buttons packs several choices into one number: the low three bits pick the set of buttons,
// 0x70 the icon, bits 8 and 9 the default button. The answer is both stored in m and returned.
int QtApp::ShowMessageBox(Message& m) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (m.buttons & 0x70) {
    case vbCritical: icon = QMessageBox::Critical; break;
    case vbQuestion: icon = QMessageBox::Question; break;
    case vbExclamation: icon = QMessageBox::Warning; break;
    case vbInformation: icon = QMessageBox::Information; break;
    default: break;
  }
  QMessageBox box(icon, Q(m.title), Q(m.prompt));
  struct B {
    QMessageBox::StandardButton q;
    int vb;
  };
  // The order matters: the default button is picked by its place here, and the last entry answers
  // for a box closed without a button.
  std::vector<B> set;
  switch (m.buttons & 7) {
    case vbOKCancel: set = {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}}; break;
    case vbAbortRetryIgnore: set = {{QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}}; break;
    case vbYesNoCancel: set = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}}; break;
    case vbYesNo: set = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}}; break;
    case vbRetryCancel: set = {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}}; break;
    default: set = {{QMessageBox::Ok, vbOK}}; break;
  }
  QMessageBox::StandardButtons all;
  for (auto& b : set) all |= b.q;
  box.setStandardButtons(all);
  // For example, 256 gives 1, the second button. A place beyond the set, such as 2 with only Yes
  // and No, falls back to the first.
  size_t def = static_cast<size_t>((m.buttons >> 8) & 3);
  if (def >= set.size()) def = 0;
  box.setDefaultButton(set[def].q);
  if (m.buttons & vbSystemModal) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  int r = box.exec();
  int answer = set.back().vb;  // closed without a button: the last (Cancel/No) as the platform does
  for (auto& b : set)
    if (b.q == r) answer = b.vb;
  if (set.size() == 1) answer = set[0].vb;
  m.answer = answer;
  return answer;
}

// Cancel gives an empty string, just as OK on an empty field does, so the caller cannot tell the
// two apart.
std::string QtApp::ShowInputBox(std::string_view prompt, std::string_view title, std::string_view deflt) {
  bool ok = false;
  QString r = QInputDialog::getText(nullptr, Q(title), Q(prompt), QLineEdit::Normal, Q(deflt), &ok);
  return ok ? U(r) : std::string();
}

}  // namespace qtview
