/*
 * Runs the operator screen for pumping, filling and draining the buffer buckets. Clicks store a
 * choice in the form or write a run time or a request into the tables behind T(). Timer1_Timer
 * does the rest: it moves the drain and add-water sequences on and repaints the cells from those
 * tables. Several label captions double as state, because the conflict check and the drain read
 * pipe, hole and seconds back from them. Selecting a bucket also selects a pipe and rewrites these
 * captions, so the order of the selections in Form_Load matters.
 */
#include "production/QZADX8.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/text/text.h"
#include "production/DRAW3.h"
#include "production/QZQZ.h"
#include "production/noyes.h"
#include "production/prodsetup.h"
#include "production/prodtables.h"
#include "production/prodwords.h"

using prodtables::T;

namespace {
std::unique_ptr<QZADX8> g_form;
constexpr float kFillValveLimit = 120;  // s: the water-supply fill valve runs no longer at a time
// Element k holds the run time in seconds and element 29 + k the start time, so output 27 uses
// elements 27 and 56. This form reads a start above 0 as running.
float& OutB(int k) { return T().OutputTableB[static_cast<size_t>(k)]; }
float& StartB(int k) { return T().OutputTableB[static_cast<size_t>(29 + k)]; }
// Same scheme with the starts 44 further on: output 42 has its run time in element 42 and its
// start in 86.
float& OutA(int k) { return T().OutputTableA[static_cast<size_t>(k)]; }
float& StartA(int k) { return T().OutputTableA[static_cast<size_t>(44 + k)]; }
// The delivery run's water entry has its result: it then waits for the starter to return.
bool WaterEntryDone() {
  const auto& d = T().DeliveryBlock;
  return d[0] == 51 && (d[3] == 9999 || d[3] == -99);
}
}  // namespace

namespace lundr {
// A reference from here is valid only until ResetBucketWater destroys the form; the next call then
// builds a new one with its selections back at their defaults.
QZADX8& BucketWater() {
  if (!g_form) g_form = std::make_unique<QZADX8>();
  return *g_form;
}
void OpenQZADX8() { BucketWater().Show(); }
bool BucketWaterMade() { return g_form != nullptr; }
void ResetBucketWater() { g_form.reset(); }
}  // namespace lundr

QZADX8::QZADX8() : Form("QZADX8") {
  SetCaption("暫存桶 Buffer buckets");
  static const std::pair<int, const char*> kButtons[] = {{0, "End"}, {1, "stop"}, {2, "加水 Add water"}, {3, "電磁閥"}, {5, "save"}, {6, "排水 Drain"}};
  for (const auto& [i, c] : kButtons) Command1[i].SetCaption(c);
  // Save stays off until the code in Text1[0] is recognised, Drain until opoktww finds the chosen
  // pipe and hole free of conflicts.
  Command1[5].SetEnabled(false);
  Command1[6].SetEnabled(false);
  Text1[0].SetPasswordChar("*");
  auto dark = [](forms::Label& l) {
    l.SetBackColor(0);
    l.SetForeColor(15);
    l.SetAlignment(forms::vbCenter);
  };
  Label1[12].SetCaption("加水 Fill");
  dark(Label1[12]);
  // Cells 0..7 are the pumps of buckets 1..8. Cells 8 and 12 both belong to the water pump: 8 arms
  // it, 12 starts it.
  Label3.ForEach([&](int i, forms::Label& l) {
    dark(l);
    l.SetCaption(i < 8 ? "泵 " + std::to_string(i + 1) : "水泵");
  });
  dark(Label4[12]);
  Label4[12].SetCaption("-");
  Label6.ForEach([&](int, forms::Label& l) {
    dark(l);
    l.SetCaption("-");
  });
  for (int i = 0; i <= 7; ++i) {
    for (auto* l : {&Label7[i], &Label8[i], &Label9[i], &Label15[i], &Label19[i]}) dark(*l);
    Label7[i].SetCaption("0");
    Label8[i].SetCaption(std::to_string(i + 1));
    Label9[i].SetCaption("Kg");
    Label15[i].SetCaption(std::to_string(i + 1));
    Label19[i].SetCaption("on");
  }
  // Label12_Click turns these captions back into the step time with Val, so each must stay a plain
  // number of seconds.
  static const char* const kSteps[] = {"0.5", "1", "2", "3", "5", "10", "15", "20", "30", "60", "120", "300"};
  for (int i = 0; i <= 11; ++i) {
    dark(Label12[i]);
    Label12[i].SetCaption(kSteps[i]);
  }
  // The order is fixed by the index: cell 5 (20 at the start) is read back by the drain as its
  // seconds, and cells 9 and 15 hold the pipe and hole that opoktww and pccc3BBB read.
  static const char* const kCells[] = {"0", "0", "", "1", "輸送洞號", "20", "暫存桶清洗秒", "輸送管號",
                                       "0", "0", "0", "升", "降", "0", "kg", "0"};
  for (int i = 0; i <= 15; ++i) {
    dark(Label13[i]);
    Label13[i].SetCaption(kCells[i]);
  }
  Label14.ForEach([&](int i, forms::Label& l) {
    dark(l);
    l.SetCaption(text::Format(i + 1, "##0"));
  });
  Timer1.SetInterval(0);

  OnLoad([this] { Form_Load(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Label8.OnClick([this](int i) { Label8_Click(i); });
  Label9.OnClick([this](int i) { Label9_Click(i); });
  Label12.OnClick([this](int i) { Label12_Click(i); });
  Label13.OnClick([this](int i) { Label13_Click(i); });
  Label14.OnClick([this](int i) { Label14_Click(i); });
  Label15.OnClick([this](int i) { Label15_Click(i); });
  Label19.OnClick([this](int i) { Label19_Click(i); });
  prodsetup::OvertypeBoxes(Text1, [this](int i) {
    if (i == 0) Text1[1].SetFocus();
  });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
  Timer1.OnTimer([this] { Timer1_Timer(); });

  using namespace forms::lay;
  // The map: the extra positions 170..175 above the grid, 176..181 below it.
  std::vector<Node> map;
  // Six extra positions and seven gaps make 13 cells, exactly one row of the 13-column grid;
  // another count would shift the holes below.
  for (int i = 169; i <= 174; ++i) map.push_back(Cell(Label14[i]).Chars(3).Says({prodwords::kHole}));
  for (int i = 0; i < 7; ++i) map.push_back(Gap(10, 10));
  // Holes are numbered down the columns while the grid is filled row by row, hence c * 13 + r: the
  // second cell of the top row is index 13, which is hole 14.
  for (int r = 0; r < 13; ++r)
    for (int c = 0; c < 13; ++c) map.push_back(Cell(Label14[c * 13 + r]).Chars(3).Says({prodwords::kHole}));
  for (int i = 175; i <= 180; ++i) map.push_back(Cell(Label14[i]).Chars(3).Says({prodwords::kHole}));
  // Each row is one heading and eight bucket cells, nine in all, to match Grid(9) below. A row
  // with a cell too many or too few would push the later ones out of line.
  std::vector<Node> buckets = {Text("桶 Bucket")};
  for (int i = 0; i < 8; ++i) buckets.push_back(Cell(Label8[i]).Chars(3));
  buckets.push_back(Text("開關 On/off"));
  for (int i = 0; i < 8; ++i) buckets.push_back(Cell(Label19[i]).Chars(3).Says({"---", "off", "on"}));
  buckets.push_back(Text("泵 Pump"));
  for (int i = 0; i < 8; ++i) buckets.push_back(Cell(Label3[i]));
  buckets.push_back(Text("秒 s"));
  for (int i = 0; i < 8; ++i) buckets.push_back(Cell(Label6[i]).Chars(3).Says({prodwords::kSeconds, "-"}));
  buckets.push_back(Text("訊號 Input"));
  for (int i = 0; i < 8; ++i) buckets.push_back(Cell(Label9[i]));
  buckets.push_back(Text("管 Pipe"));
  for (int i = 0; i < 8; ++i) buckets.push_back(Cell(Label15[i]).Chars(3));
  buckets.push_back(Text("洞 Hole"));
  for (int i = 0; i < 8; ++i) buckets.push_back(Cell(Label7[i]).Chars(3).Says({prodwords::kHole}));
  SetLayout(Row({Group("位置 Positions", Grid(13, map).Uniform()),
                 Col({Group("暫存桶 Buckets", Grid(9, buckets)),
                      Group("時間 Step time (s)", Cells(Label12)),
                      Group("水 Water", Grid(4, {Cell(Label3[8]), Cell(Label3[12]), Cell(Label6[12]).Chars(3).Says({prodwords::kSeconds, "-"}),
                                                 Gap(10, 10), Cell(Label1[12]), Cell(Label4[12]).Chars(3).Says({prodwords::kSeconds, "-"}),
                                                 Text("水箱 Tank"), Cell(Label13[1]).Chars(9).Says(prodwords::BalanceWeights(prodwords::kStoredWeightPlaces)),
                                                 Cell(Text1[1]).Chars(6), Cell(Label13[14]), Cell(Command1[2]),
                                                 Cell(Label13[13]).Chars(6).Says({"8888.8"})})),
                      Group("排水 Drain", Grid(4, {Cell(Label13[7]), Cell(Label13[9]).Chars(3).Says({"88888"}), Cell(Label13[4]),
                                                   Cell(Label13[15]).Chars(4).Says({"8888"}), Cell(Label13[6]), Cell(Label13[5]).Chars(3),
                                                   Text("狀態 State"), Cell(Label13[8]).Chars(3).Says({prodwords::kWord}), Text("桶 Bucket"),
                                                   Cell(Label13[0]).Chars(5).Says({"88888"}), Cell(Label13[3]).Chars(2).Says({"1", "2"}),
                                                   Cell(Command1[6])})),
                      Group("吸管 Suction pipe", Row({Cell(Label13[10]).Chars(2).Says({prodwords::kWord}), Cell(Label13[11]),
                                                     Cell(Label13[12]), Cell(Label13[2])})),
                      Group("操作 Commands", Row({Cell(Text1[0]).Chars(12), Cell(Command1[5]), Cell(Command1[3]), Cell(Command1[1]),
                                                  Cell(Command1[0])}))})}));
}

// Selects 3 s, hole 61 and bucket 1 through the click handlers, so captions, highlights and fields
// agree. When a pipe stands in hole 61 that click is refused and the earlier hole stays.
void QZADX8::Form_Load() {
  CenterOnScreen();
  Label14.ForEach([](int i, forms::Label& l) { l.SetCaption(text::Format(i + 1, "##0")); });
  Label12_Click(3);
  Label14_Click(60);
  Label8_Click(0);
  arm_ = false;
  co1212();
  Timer1.SetInterval(2);
  // Has to follow Label8_Click, which sets the pipe and Label13[0] to the bucket number. A drain
  // position of 1..8 selects the pipe of that number; any other, such as 15, selects pipe 1.
  const int p = T().DrainPosition;
  Label15_Click(p >= 1 && p <= 8 ? p - 1 : 0);
  Label13[0].SetCaption(text::Format(p, "####0"));
  pvbvb();
}

void QZADX8::pvbvb() {
  using prodsetup::Caption;
  for (int i = 0; i <= 7; ++i) Caption(Label3[i], 1262);
  Caption(Label13[4], 1133);
  Caption(Label13[6], 1132);
  Caption(Label13[7], 1134);
  Caption(Command1[3], 1050);
  Caption(Command1[6], 2396);
  Caption(Command1[1], 2214);
  Caption(Command1[0], 80);
  Caption(Label13[11], 631);
  Caption(Label13[12], 632);
}

void QZADX8::Label12_Click(int index) {
  Label12.ForEach([](int, forms::Label& l) { l.SetBackColor(0); });
  Label12[index].SetBackColor(9);
  // Applies to outputs started from now on; one already requested keeps the time it was given.
  step_ = static_cast<float>(text::Val(Label12[index].Caption()));
}

// A bucket beyond BucketCount clears the selection: with 3 buckets, index 3 gives bucket_ = 0, and
// pccc3BBB then ends a drain instead of working on a block. The pipe selection is not changed in
// that case.
void QZADX8::Label8_Click(int index) {
  for (int i = 0; i <= 7; ++i) Label8[i].SetBackColor(0);
  if (index + 1 > T().BucketCount) {
    bucket_ = 0;
    return;
  }
  Label8[index].SetBackColor(9);
  bucket_ = index + 1;
  Label13[9].SetCaption(text::Format(bucket_, "####0"));
  Label13[0].SetCaption(text::Format(bucket_, "####0"));
  // The pipe follows the bucket, but Label15_Click can choose another one afterwards, so bucket_
  // and pipe_ may differ.
  Label15_Click(index);
}

void QZADX8::Label15_Click(int index) {
  for (int i = 0; i <= 7; ++i) Label15[i].SetBackColor(0);
  Label15[index].SetBackColor(9);
  pipe_ = index + 1;
  Label13[9].SetCaption(text::Format(pipe_, "####0"));
  opoktww();
}

// Any click on the map disarms the water pump first, even one that is refused below.
void QZADX8::Label14_Click(int index) {
  arm_ = false;
  Label3[8].SetBackColor(0);
  const auto& t = T();
  // A hole in which one of the 12 pipes stands cannot be chosen; the previous hole and its
  // highlight remain.
  for (size_t k = 1; k <= 12; ++k)
    if (t.PipeHoleTable[k] == index + 1) return;
  Label14.ForEach([](int, forms::Label& l) { l.SetBackColor(0); });
  Label14[index].SetBackColor(9);
  hole_ = index + 1;
  Label13[15].SetCaption(text::Format(hole_, "###0"));
  opoktww();
}

// Allows the drain only for a pipe and hole that are both set and give no conflict. The button
// goes off first, so the early return leaves it off. Runs after each change of pipe or hole.
void QZADX8::opoktww() {
  Command1[6].SetEnabled(false);
  const int p = text::CInt(text::Val(Label13[9].Caption())), h = text::CInt(text::Val(Label13[15].Caption()));
  if (p <= 0 || h <= 0) return;
  // Cleared so that the count belongs to this pair alone and not to the pair checked before.
  conflicts_.fill(0);
  DRAW3::CountPipeConflicts(conflicts_, static_cast<int16_t>(p), static_cast<int16_t>(h));
  if (conflicts_[0] <= 0) Command1[6].SetEnabled(true);
}

void QZADX8::Label3_Click(int index) {
  // A running output is stopped by zeroing its time and start. Otherwise the step time is written
  // with start 0, which requests a run; a second click before a start time appears just writes the
  // request again.
  auto toggle = [this](int b) {
    if (StartB(b) > 0) {
      OutB(b) = 0;
      StartB(b) = 0;
    } else {
      OutB(b) = step_;
      StartB(b) = 0;
    }
  };
  if (index <= 7) {
    // Pumps of buckets 1..8 are outputs B15..B22, the same mapping as k = b + 14 in Timer1_Timer.
    toggle(index + 15);
  } else if (index == 8) {
    // Arming goes along with toggling output 23; the red colour 12 shows that the next click on
    // cell 12 may start the pump.
    arm_ = !arm_;
    Label3[8].SetBackColor(arm_ ? 12 : 0);
    toggle(23);
  } else if (index == 12) {
    // Stopping needs no arming. Starting uses the arming up, so each new start of output 27 has to
    // be armed again.
    if (StartB(27) > 0) {
      OutB(27) = 0;
      StartB(27) = 0;
    } else if (arm_) {
      OutB(27) = step_;
      StartB(27) = 0;
      arm_ = false;
      Label3[8].SetBackColor(0);
    }
  }
}

void QZADX8::Label1_Click(int index) {
  // A click during a run is ignored, so it can neither lengthen nor restart the filling; STOP1 is
  // what ends it early.
  if (index != 12 || StartA(42) > 0) return;
  // A step of 300 s is cut to 120 s, one of 60 s is used as it is.
  OutA(42) = std::min(step_, kFillValveLimit);
  StartA(42) = 0;
}

// Clears run time and start together, as a start left above 0 would still show as running. Outputs
// B13 and B14 are left alone, and of table A only 41, 42 and 44 are cleared.
void QZADX8::STOP1() {
  auto& t = T();
  t.StirStopFlag = 1;
  for (int k = 1; k <= 27; ++k)
    if (k <= 12 || k >= 15) OutB(k) = StartB(k) = 0;
  for (int k : {41, 42, 44}) OutA(k) = StartA(k) = 0;
  Label13[10].SetBackColor(0);
  Label13[10].SetForeColor(8);
}

// Repaints the switches from the flags. The bucket count is tested first, so a bucket the machine
// does not have shows --- whatever its flag holds.
void QZADX8::co1212() {
  const auto& t = T();
  for (int b = 1; b <= 8; ++b) {
    auto& l = Label19[b - 1];
    if (b > t.BucketCount) {
      l.SetCaption("---");
      l.SetBackColor(7);
      l.SetForeColor(0);
    } else if (t.PipeExclusionFlags[static_cast<size_t>(b)] != 0) {
      l.SetCaption("off");
      l.SetBackColor(12);
      l.SetForeColor(15);
    } else {
      l.SetCaption("on");
      l.SetBackColor(11);
      l.SetForeColor(0);
    }
  }
}

// Without the code the click does nothing. The flag goes 0, 1, 0 and takes effect in the shared
// table at once, but reaches the store only through the save button.
void QZADX8::Label19_Click(int index) {
  if (!prodsetup::IsCode(Text1[0].Text())) return;
  auto& f = T().PipeExclusionFlags[static_cast<size_t>(index + 1)];
  f = static_cast<int16_t>(f + 1);
  if (f > 1) f = 0;
  co1212();
}

void QZADX8::Label9_Click(int index) {
  if (index != 0) return;
  // Only whoever has typed the code: the label is a shortcut to the check, not a way in.
  if (!prodsetup::IsCode(Text1[0].Text())) return;
  Text1[0].SetText(prodsetup::TechnicianCode());
  Command1[5].SetEnabled(true);
}

void QZADX8::Label13_Click(int index) {
  if (index == 3) {
    Label13[3].SetCaption(Label13[3].Caption() == "1" ? "2" : "1");
  } else if (index == 6 && pipe_ >= 1) {
    auto& bb = T().BucketBlocks;
    // Each pipe owns ten elements, so pipe 3 starts at 20. The first is its state, and a block
    // with a state above 0 is busy and is not touched.
    const size_t o = static_cast<size_t>((pipe_ - 1) * 10);
    if (bb[o] <= 0) {
      bb[o + 1] = 0;
      bb[o + 3] = 17;
      bb[o + 6] = 0;
    }
  }
}

void QZADX8::Text1_LostFocus(int) {
  if (prodsetup::IsCode(Text1[0].Text())) Command1[5].SetEnabled(true);
}

// Save is not in the list because it depends on the code as well, which is checked again when the
// buttons come back. Drain is switched on without a conflict check, so the caller has to run
// opoktww afterwards.
void QZADX8::Buttons(bool on) {
  for (int i : {0, 1, 2, 3, 6}) Command1[i].SetEnabled(on);
  if (on) Command1[5].SetEnabled(prodsetup::IsCode(Text1[0].Text()));
}

void QZADX8::Command1_Click(int index) {
  switch (index) {
    case 0:
      // The timer stops before the form goes, so that no tick runs on it while it unloads.
      Timer1.SetInterval(0);
      Unload();
      return;
    case 1: STOP1(); return;
    case 2:
      // Only sets the first step; the work is done in Timer1_Timer. A click while the sequence
      // runs does not restart it.
      if (addStep_ <= 0) addStep_ = 1;
      return;
    case 5: {
      // One character per bucket, 1 for switched off: buckets 2 and 5 give a blank, 1, two blanks,
      // 1 and then blanks. LoadMachineConfig reads the row back by the same positions.
      std::string row(20, ' ');
      for (size_t b = 1; b <= 12; ++b)
        if (T().PipeExclusionFlags[b] == 1) row[b - 1] = '1';
      if (!prodsetup::PutRow(57, 183, row))
        prodsetup::Say("存檔失敗 The bucket switches could not be saved: " + QZQZ::ConfigStorePath(57));
      return;
    }
    case 6:
      if (drainStep_ <= 0) drainStep_ = 1;
      return;
    default: return;
  }
}

// Called each tick while addStep_ is above 0. It moves on only when axis elements 21 and 25 are
// not above 0, a second has passed since the last step and the delivery run is free; otherwise it
// returns and tries again at the next tick.
void QZADX8::pc222ab() {
  auto& t = T();
  auto& d = t.DeliveryBlock;
  if (t.ProductionAxisTable[21] > 0 || t.ProductionAxisTable[25] > 0) return;
  if (prodtables::Elapsed(addTime_) < 1) return;
  // State 51 is above 0 but counts as finished here. Without this exception the sequence would
  // wait for the run while the run waits for the sequence.
  if (d[0] > 0 && !WaterEntryDone()) return;
  switch (static_cast<int>(addStep_)) {
    case 1:
      Command1[2].SetEnabled(false);
      d[4] = 7;
      d[11] = t.DrainPosition;
      d[1] = 1;
      // The state element is written last, after the parameters it starts the run with; the same
      // holds for 50 and for the return below.
      d[0] = 1;
      addTime_ = prodtables::Now();
      addStep_ = 2;
      return;
    case 2:
      // -999 means the first move failed, so the water is skipped and the return below still runs.
      if (d[1] == -999) {
        addStep_ = 99;
        break;
      }
      // The box is in kg; the delivery run weighs in grams.
      d[15] = static_cast<float>(text::Val(Text1[1].Text()) * 1000);
      // Cleared before the start, so that step 3 shows the weight of this run. A box value of 2.5
      // asks for 2500 g, and a result of 2480 is shown as 2.5 kg.
      d[7] = 0;
      d[0] = 50;
      addTime_ = prodtables::Now();
      addStep_ = 3;
      return;
    case 3:
      Label13[13].SetCaption(text::Format(d[7] / 1000, "###0.0"));
      addStep_ = 99;
      break;
    default: break;
  }
  // Reached in the same tick from success and failure alike, so the button always comes back and
  // addStep_ returns to 0.
  if (addStep_ == 99) {
    d[4] = 3;
    d[11] = 0;
    d[0] = 1;
    Command1[2].SetEnabled(true);
    addStep_ = 0;
  }
}

void QZADX8::pccc3BBB() {
  auto& t = T();
  // With no bucket the block offset below would be (0 - 1) * 10, far outside the table, so the
  // sequence ends here.
  if (bucket_ == 0) {
    drainStep_ = 0;
    return;
  }
  auto& bb = t.BucketBlocks;
  const size_t o = static_cast<size_t>((bucket_ - 1) * 10);
  if (drainStep_ == 1) {
    const int h = text::CInt(text::Val(Label13[15].Caption()));
    // The hole must be marked in AssignedHoleMarks, which LoadMachineConfig builds from stores 56
    // and 88; hole 61 is character 60. A refusal goes to step 2, which ends the drain at once if
    // the block is idle.
    if (h < 1 || h > 181 || t.AssignedHoleMarks[static_cast<size_t>(h - 1)] != '1') {
      noyesbox::Show("1000128000", noyesbox::CatalogueText(1182));
      drainStep_ = 2;
    } else {
      Buttons(false);
      // Stop is the one button that Buttons(false) switched off and that must work during the
      // drain.
      Command1[1].SetEnabled(true);
      const int16_t pipe = static_cast<int16_t>(text::CInt(text::Val(Label13[9].Caption())));
      int16_t spare = 0;
      DRAW3::ChooseSparePipe(pipe, spare);
      if (spare == 0) {
        // No spare pipe can go: the message has been shown once and the drain ends.
        drainStep_ = 2;
      } else {
        bb[o + 9] = spare;
        bb[o + 1] = pipe;
        bb[o + 3] = static_cast<float>(h);
        bb[o + 4] = static_cast<float>(text::Val(Label13[5].Caption()));
        bb[o + 6] = 0;
        bb[o + 7] = 0;
        // Written after the other elements, so the run finds its pipe, spare pipe, hole and
        // seconds in place. Step 2 then waits for this element to fall back to 0 or below.
        bb[o + 0] = 1;
        drainStep_ = 2;
        return;
      }
    }
  }
  if (drainStep_ == 2 && bb[o] <= 0) {
    Buttons(true);
    // Buttons(true) has just enabled Drain, so the check for conflicts has to follow it.
    opoktww();
    drainStep_ = 0;
  }
}

void QZADX8::Timer1_Timer() {
  auto& t = T();
  if (drainStep_ > 0) pccc3BBB();
  const bool up = t.ProductionAxisTable[26] != 0;
  Label13[11].SetBackColor(up ? 9 : 0);
  Label13[12].SetBackColor(up ? 0 : 9);
  Label13[10].SetCaption(prodsetup::Num(t.PlcInputWords[14]));
  const int bucketColour = t.PlcInputWords[14] == 1 ? 9 : 12;
  // Format 0 is preferred and 5 is the fallback. The caption is rewritten only when weight or
  // format changes, or at the first tick, which mapShown_ still marks as false.
  const std::string& mask = t.BalanceDisplayFormats[0].empty() ? t.BalanceDisplayFormats[5] : t.BalanceDisplayFormats[0];
  if (t.BalanceTable[50] != shownTank_ || mask != shownMask_ || !mapShown_) {
    shownTank_ = t.BalanceTable[50];
    shownMask_ = mask;
    Label13[1].SetCaption(text::Format(shownTank_, mask.empty() ? "######0" : mask));
  }
  // Kept within the 16 colour numbers 0..15.
  Label13[1].SetBackColor(std::clamp(static_cast<int>(t.BalanceTable[48]), 0, 15));
  if (!mapShown_ || prodtables::Elapsed(lastMap_) > 2) {
    // All cells are reset to their hole numbers first and the pipes painted over them, so a pipe
    // that has moved leaves no trace. Pipe 3 in hole 61 shows 3 in cell 60.
    Label14.ForEach([this](int i, forms::Label& l) {
      l.SetCaption(prodsetup::Num(i + 1));
      l.SetForeColor(15);
      l.SetBackColor(i + 1 == hole_ ? 9 : 0);
    });
    for (int i = 1; i <= 8; ++i) {
      const int h = t.PipeHoleTable[static_cast<size_t>(i)];
      if (h <= 0 || h > 181) continue;
      Label7[i - 1].SetCaption(prodsetup::Num(h));
      Label14[h - 1].SetBackColor(2);
      Label14[h - 1].SetCaption(prodsetup::Num(i));
    }
    lastMap_ = prodtables::Now();
    mapShown_ = true;
  }
  if (pipe_ >= 1) Label13[8].SetCaption(prodsetup::Num(t.BucketBlocks[static_cast<size_t>((pipe_ - 1) * 10)]));
  const bool disabled = pipe_ >= 1 && t.PipeTargetTable[static_cast<size_t>(pipe_)] == -99;
  int colour = bucketColour;
  for (int b = 1; b <= 8; ++b) {
    const float v = t.PipeTargetTable[static_cast<size_t>(b)];
    if (v == -1) colour = 12;
    else if (v == 0) colour = 0;
    else if (v == -9) colour = 9;
    if (b == bucket_ && !disabled) continue;  // the selected bucket keeps its highlight
    Label8[b - 1].SetBackColor(disabled ? 8 : colour);
  }
  for (int b = 1; b <= 8; ++b) Label9[b - 1].SetBackColor(t.PlcInputWordsB[static_cast<size_t>(b)] == 1 ? 11 : 7);
  // Rounds to whole seconds and shows nothing rather than 0 at the end: 2.6 s left reads 3, 0.4 s
  // left reads blank. The max keeps an overrun from going negative.
  auto countdown = [](float run, float start) {
    const long left = std::lround(std::max(0.0f, run - prodtables::Elapsed(start)));
    return left > 0 ? std::to_string(left) : std::string();
  };
  for (int b = 1; b <= 8; ++b) {
    const int k = b + 14;
    const bool runs = StartB(k) > 0;
    Label6[b - 1].SetCaption(runs ? countdown(OutB(k), StartB(k)) : "-");
    Label3[b - 1].SetBackColor(runs ? 12 : 0);
  }
  const bool pump = StartB(27) > 0;
  Label6[12].SetCaption(pump ? countdown(OutB(27), StartB(27)) : "-");
  Label3[12].SetBackColor(pump ? 12 : 0);
  const bool valve = StartA(42) > 0;
  Label4[12].SetCaption(valve ? countdown(OutA(42), StartA(42)) : "-");
  Label1[12].SetBackColor(valve ? 12 : 0);
  if (addStep_ > 0) pc222ab();
}
