/*
 * Lets the operator pick a set of fixed bottle numbers and edit it for both turntables. Activation
 * reads the stored choice and hands it to Label2_Click, which stores the choice again and loads
 * the set through GETPUT. Leaving a box only refreshes the material columns through prints; typed
 * numbers reach the disk with Save. The choice and the sets pass through one shared FixedBottles
 * buffer, so the order of reads and writes matters.
 */
#include "robot/QZAD2.h"

#include "platform/text/text.h"
#include "robot/plsdat.h"

namespace rp = robot::plsdat;

namespace {
constexpr int kBlack = 0, kRed = 12;
}

QZAD2::QZAD2() : forms::Form("QZAD2") {
  SetCaption("固定瓶號 Fixed bottle numbers");
  SetSize(12000, 9000);
  for (int i = 0; i <= 35; ++i) {
    Label2[i].SetCaption(std::to_string(i + 1));
    Label2[i].SetWidth(450);
    Label2[i].SetBorderStyle(1);
  }
  Label3[0].SetCaption("轉盤  ( 1 )  固定瓶號");
  Label3[1].SetCaption("轉盤  ( 2 )  固定瓶號");
  for (int k = 0; k <= 23; ++k) {
    Label1[k].SetCaption(std::to_string(k % 12 + 1));
    for (auto* a : {&Label1, &Label4, &Label5, &Label6, &Label7}) (*a)[k].SetWidth(k % 12 == 0 ? 700 : 700);
    Text1[k].SetWidth(700);
    Text1[k].SetOvertype(true);
  }
  Command1[0].SetCaption("Save");
  Command1[1].SetCaption("End");
  Layout();
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& k, int s) { Text1_KeyDown(i, k, s); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
}

void QZAD2::Form_Load() { CenterOnScreen(); }

void QZAD2::Form_Activate() {
  int16_t record = rp::kFixedBottleChoice;
  if (!rp::FixedBottleFile(1, record)) {
    forms::MsgBox("固定瓶號檔 PP12AB.DAT 無法讀取", forms::vbOKOnly);
    return;
  }
  // The stored choice counts from 0 and the set records from 1: a stored 4 selects button 4 and
  // record 5. A choice out of range falls back to the first set.
  int set = rp::G().FixedBottles.Value(1);
  if (set < 0 || set >= rp::kFixedBottleSets) set = 0;
  Label2_Click(set);
}

void QZAD2::Label2_Click(int index) {
  for (int i = 0; i <= 35; ++i) Label2[i].SetBackColor(i == index ? kRed : kBlack);
  SetRecord = static_cast<int16_t>(index + 1);
  rp::G().FixedBottles.SetValue(1, static_cast<int16_t>(index));
  // The choice has to be written before GETPUT loads the set into the same buffer. Typed numbers
  // that were not saved are replaced by that load.
  int16_t record = rp::kFixedBottleChoice;
  if (!rp::FixedBottleFile(2, record)) forms::MsgBox("固定瓶號檔 PP12AB.DAT 無法寫入", forms::vbOKOnly);
  GETPUT(1);
}

void QZAD2::GETPUT(int16_t mode) {
  auto& f = rp::G().FixedBottles;
  int16_t record = SetRecord;
  if (mode == 1) {
    if (!rp::FixedBottleFile(1, record)) {
      forms::MsgBox("固定瓶號檔 PP12AB.DAT 無法讀取", forms::vbOKOnly);
      return;
    }
    // Boxes 0 to 11 belong to turntable 1 and boxes 12 to 23 to turntable 2, so seat 1 of
    // turntable 2 is box 12.
    for (int s = 1; s <= 12; ++s) {
      Text1[s - 1].SetText(text::Format(f.Bottle(1, s), "##0"));
      Text1[s + 11].SetText(text::Format(f.Bottle(2, s), "##0"));
    }
    prints();
  } else if (mode == 0) {
    for (int s = 1; s <= 12; ++s) {
      f.SetBottle(1, s, text::CInt(text::Val(Text1[s - 1].Text())));
      f.SetBottle(2, s, text::CInt(text::Val(Text1[s + 11].Text())));
    }
    if (!rp::FixedBottleFile(2, record)) forms::MsgBox("固定瓶號檔 PP12AB.DAT 無法寫入", forms::vbOKOnly);
  }
}

// Looks up the numbers standing in the boxes, saved or not. Each row is cleared first, so a seat
// without a number or without a dye record stays blank instead of showing the previous bottle's
// material.
void QZAD2::prints() {
  for (int k = 0; k <= 23; ++k) {
    Label4[k].SetCaption("");
    Label5[k].SetCaption("");
    Label6[k].SetCaption("");
    Label7[k].SetCaption("");
    int16_t n = text::CInt(text::Val(Text1[k].Text()));
    if (n <= 0) continue;
    std::string key;
    float concentration = 0;
    if (!rp::DyeRecordFile(8, n, key, concentration) || n == 0) continue;
    const auto& d = rp::G().Dye;
    Label4[k].SetCaption(text::Trim(d.Code()));
    Label5[k].SetCaption(text::Format(concentration, "#0.0###"));
    Label6[k].SetCaption(d.Unit());
    Label7[k].SetCaption(d.Kind());
  }
}

void QZAD2::Command1_Click(int index) {
  if (index == 0) GETPUT(0);
  if (index == 1) Unload();
}

void QZAD2::Text1_GotFocus(int index) { Text1[index].SetSelStart(0); }
void QZAD2::Text1_KeyPress(int index, int&) { Text1[index].SetSelLength(1); }
void QZAD2::Text1_LostFocus(int) { prints(); }

void QZAD2::Text1_KeyDown(int index, int& keyCode, int) {
  if (keyCode == forms::vbKeyReturn) {
    if (index < 23)
      Text1[index + 1].SetFocus();
    else
      Command1[0].SetFocus();
  } else if (keyCode == forms::vbKeyUp && index > 0) {
    Text1[index - 1].SetFocus();
  }
}
