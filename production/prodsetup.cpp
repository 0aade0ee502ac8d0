/*
 * Gives the set-up screens one way to the config stores, the message catalogue, the message box
 * and each other. Open looks first among the registered doors, then among the five built-in ones,
 * and reports a name found in neither. The door map is the only state held here; row texts pass
 * through a shared variable of QZQZ.
 */
#include "production/prodsetup.h"

#include <cmath>
#include <map>

#include "platform/files/files.h"
#include "platform/text/text.h"
#include "production/QZAD5X5.h"
#include "production/QZADSX6.h"
#include "production/QZADSX7.h"
#include "production/QZADX8.h"
#include "production/QZQZ.h"
#include "production/qz1166.h"
#include "production/noyes.h"

namespace prodsetup {

namespace {
// Built at the first call, so a Register run during another file's static initialisation still
// finds a live map.
std::map<std::string, std::function<void()>>& Doors() {
  static std::map<std::string, std::function<void()>> doors;
  return doors;
}
template <class C>
void SetCaptionFrom(C& c, int16_t record) {
  const std::string s = noyesbox::CatalogueText(record);
  if (!s.empty()) c.SetCaption(s);
}
}  // namespace

std::string TechnicianCode() { return files::ConfigValue("lundr.txt", "TechnicianCode", "7316284059*"); }
bool IsCode(std::string_view typed) {
  const std::string code = TechnicianCode();
  return !code.empty() && text::Trim(typed) == code;
}

void Caption(forms::Label& c, int16_t record) { SetCaptionFrom(c, record); }
void Caption(forms::CommandButton& c, int16_t record) { SetCaptionFrom(c, record); }

std::string StoreRow(int16_t store, int16_t row) {
  int16_t op = 1, r = row, s = store;
  // The row comes back through this shared variable, so it is blanked before the read and copied
  // out at once, before another read can replace it. A failed read gives twenty blanks.
  QZQZ::G().ConfigStoreRow = std::string(20, ' ');
  if (!QZQZ::ConfigStoreFile(op, r, s)) return std::string(20, ' ');
  return QZQZ::G().ConfigStoreRow;
}
bool PutRow(int16_t store, int16_t row, const std::string& value) { return QZQZ::PutStoreText(store, row, value); }
void Say(const std::string& message) { noyesbox::Show("1000128000", message); }

// Halves go away from zero here, unlike in Whole: 2.5 gives "3" and -2.5 gives "-3".
std::string Num(double v) { return std::to_string(std::lround(v)); }

int32_t Whole(std::string_view s) { return text::CLng(text::Val(s)); }

// The handlers hold `boxes` by reference, so the array must live as long as they can be called.
void OvertypeBoxes(forms::ControlArray<forms::TextBox>& boxes, std::function<void(int)> onEnter) {
  boxes.ForEach([](int, forms::TextBox& b) { b.SetOvertype(true); });
  boxes.OnGotFocus([&boxes](int i) {
    boxes[i].SetMaxLength(0);
    boxes[i].SetSelStart(0);
  });
  boxes.OnKeyPress([onEnter](int i, int& key) {
    if (key != forms::vbKeyReturn) return;
    // Zeroing the key uses up Enter before the screen's own action moves the focus.
    key = 0;
    onEnter(i);
  });
  boxes.OnKeyDown([&boxes](int i, int& code, int) {
    if (code != forms::vbKeyUp) return;
    // Up stays put in box 0 and wherever the array has a gap below the index.
    if (i > 0 && boxes.Exists(i - 1)) boxes[i - 1].SetFocus();
  });
}

void Register(const std::string& form, std::function<void()> open) { Doors()[form] = std::move(open); }

// The set-up screens of this folder; others register theirs.
std::function<void()> BuiltIn(const std::string& form) {
  if (form == "QZAD5X5") return lundr::OpenQZAD5X5;
  if (form == "QZADSX6") return lundr::OpenQZADSX6;
  if (form == "QZADSX7") return lundr::OpenQZADSX7;
  if (form == "QZADX8") return lundr::OpenQZADX8;
  if (form == "qz1166") return lundr::Openqz1166;
  return nullptr;
}

bool Open(const std::string& form) {
  auto it = Doors().find(form);
  // A registered door wins over a built-in one of the same name; an empty function falls through
  // to the built-in list.
  if (it != Doors().end() && it->second) {
    it->second();
    return true;
  }
  if (auto open = BuiltIn(form)) {
    open();
    return true;
  }
  noyesbox::Show("1000128000", "畫面 " + form + " 尚未提供 The screen " + form + " is not part of this program yet");
  return false;
}

// Drops the registrations only: the built-in doors still open, and ResetScreens in turn leaves the
// registrations alone.
void ResetDoors() { Doors().clear(); }

void ResetScreens() {
  lundr::ResetBucketWater();
  lundr::ResetPipeCoordinates();
  lundr::ResetHoleTable();
  lundr::ResetWashSettings();
  lundr::ResetManualPanel();
}

}  // namespace prodsetup
