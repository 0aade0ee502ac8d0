// QZAD5X4: the delivery sequence screen. It serves one station group: it takes the pending
// delivery-queue record with the earliest start time, has the delivery run bring the machine
// to that position, meters the record's pending rows one after the other into the buffer
// bucket (at most MaxWeighingText grams per weighing), has the bucket delivered whenever the
// next portion does not fit, skips stations whose metering failed (block list) and writes the
// actual weights back. Everything runs from its 20 ms timer, also while it is minimised; it
// only fills command blocks and output tables, which the machine cycle carries out.
//
// The programs that build it give its line variant: the line (station group) it serves, its
// caption, the prefix of the full-bucket question, an "end" button and the two extra
// elements of the emptying run (the two-unit program).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/forms/forms.h"

struct DeliveryScreenVariant {
  int16_t Line = 1;                           // LineNumber set at load: the station group served
  std::string Caption;                        // empty: "<<<   <line>   >>>"
  std::string QuestionPrefix = "0011124000";  // full-bucket question (Yes, No)
  bool EndButton = false;                     // Command1(0) "end"
  std::function<void()> OnEnd;                // what "end" brings back before it minimises
  // The emptying run also sets DeliveryBlock elements 12 and 7; the follow-up run clears both.
  bool SetsDeliveryElements12And7 = false;
  float EmptyingElement12 = 5, EmptyingElement7 = 25;

  static DeliveryScreenVariant Lundr() { return {}; }
};

struct QZAD5X4 : forms::Form {
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 2};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 1};
  forms::ControlArray<forms::Label> Label15{this, "Label15", 0, 1};
  forms::ControlArray<forms::Label> Label3{this, "Label3", {3, 4, 6, 7, 8}};
  forms::ControlArray<forms::Label> Label5{this, "Label5", {2}};
  forms::ControlArray<forms::Label> Label14{this, "Label14", 0, 12};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 7};
  forms::ControlArray<forms::Label> Label1{this, "Label1", {0, 12, 13, 14}};
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 11};
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 11};
  forms::ControlArray<forms::Label> Label12{this, "Label12", 0, 11};
  forms::ControlArray<forms::Label> Label13{this, "Label13", 0, 11};
  forms::ControlArray<forms::Label> Label11{this, "Label11", 0, 11};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 14};
  forms::ControlArray<forms::PictureBox> Picture1{this, "Picture1", 0, 1};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 1, 3};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1"};  // (0) "end" of a variant
  forms::Timer Timer1{this, "Timer1"};

  explicit QZAD5X4(DeliveryScreenVariant variant = DeliveryScreenVariant::Lundr());

  // Step machine: 0 step (1, 2, 4, 5, 10, 13, 14, 15, 16), 1 position served, 2 time of the
  // last step change, 4 station metered, 5 still to meter after the portion, 8 time of step 4,
  // 9 row metered, 10 no further row, 11 tank-1 weight taken, 12 paused, 13 tank-1 weight.
  std::array<float, 14> SequenceState{};
  // Follow-up run: 0 state (0 idle, 1 requested, 2 started), 2 time, 3 cleared at its start.
  std::array<float, 4> FollowUpState{};
  std::array<int16_t, 13> RowStations{};
  std::array<float, 13> RowTargets{}, RowActuals{}, RowExtraWeights{};
  std::array<int16_t, 2> StirOutputs{};
  int32_t StoredLeft = 0, StoredTop = 0;
  // The queue record the row arrays were loaded from (its row in the position's queue file).
  int16_t LoadedPosition = 0;
  int32_t LoadedQueueRow = 0;
  // The tank-1 filling is held off from the position's first portion until the water it took
  // has been written back (a filling meanwhile would count as water given back).
  bool HoldsTankFill = false;
  // A write of the loaded queue record failed: the weights metered are only in the row
  // arrays. The sequence stays at that job and writes them again every second until the
  // write succeeds (the failure is told once, naming the file).
  bool WriteOwed = false;
  // Rows whose metering ended short of the target (a failed metering) in the bucket not yet
  // delivered, and rows the operator let go short: the bucket is not delivered with a short
  // row unless the operator says so, and a row let go is not metered again.
  std::array<bool, 13> ShortInBucket{}, ShortAccepted{};
  // A metering that has pulsed is noted in a small file (the position, its queue record and
  // row, the balance, the output, the balance's weight before it and the row's actual before
  // it) until its weight is in the queue record, so that a program killed meanwhile gets the
  // valve closed and the row what the balance took at its next start, instead of metering it
  // again on top of it.
  bool MeterMarked = false;
  bool MeterMarkChecked = false;
  float RecoverSince = 0;
  struct MeterMark {
    int16_t position = 0, output = 0, balance = 0;
    int32_t queueRow = 0;
    int row = 0;
    float tare = 0, before = 0;
  };
  static std::string MeterMarkPath();

  const DeliveryScreenVariant& Variant() const { return variant_; }

  void Form_Load();
  void Timer1_Timer();
  void adadad();
  void p15to15();
  void ttcudd(int16_t& position);
  void PRINTS(int16_t position, int16_t& first, int16_t& anyout, int16_t& mode);
  void gotos7(int16_t& row, int16_t& second);
  void print2();
  void pk15put(int16_t position);
  void k54321();
  void pvbvb();
  void Label4_Click(int index);
  void Label5_Click(int index);
  void Command1_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& code, int shift);
  void Text1_KeyPress(int index, int& key);
  void Text1_LostFocus(int index);

  // Row r of the row arrays still needs metering (station above 0, out of tolerance).
  bool RowOut(int r) const;
  // The station is on the block list (Text1(0..6)).
  bool Blocked(int16_t station) const;

 private:
  void Place();
  // The actuals of the row arrays into the loaded queue record; with `water` the water taken
  // from tank 1 since the position's first portion is added too.
  // False when the record could not be read or written (told in words, WriteOwed set).
  bool WriteBack(int16_t position, bool water);
  // Asks before a bucket holding short rows is delivered; false when the operator holds it.
  bool ShortRowsLetGo();
  // A metering a killed program left: true while it is being taken up (the sequence waits).
  bool TakeUpCutMetering();
  std::optional<MeterMark> cut_;
  void Bar(forms::PictureBox& box, float share);
  DeliveryScreenVariant variant_;
  float lastPositionCheck_ = 0;
};

namespace lundr {
// The program's delivery sequence screen (made on first use with lundr's variant).
QZAD5X4& DeliveryScreen();
bool DeliveryScreenMade();
void ResetDeliveryScreen();
}  // namespace lundr
