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
  // Below the design, in words: a fault the sequence holds on or goes on with (a queue file
  // that cannot be written, a bucket held with a job's metering in it); hidden without one.
  forms::Label StatusLabel{this, "StatusLabel"};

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
  // row unless the operator says so, and a row let go is not metered again. The rows let go
  // are kept in a small file (the position, its queue record, the record's start time and the
  // row, a line each) until their record is complete, so that a restart while other rows of
  // the record are pending does not top them up; they are read back with the record's rows.
  std::array<bool, 13> ShortInBucket{}, ShortAccepted{};
  static std::string LetGoPath();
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
  // What each buffer bucket (1, 2) holds of a job not yet delivered: the position and queue
  // record whose rows were metered into it, the grams metered and the balance's weight before
  // the first portion. Kept in a small file (a line per bucket) from a portion's start until
  // the bucket has been emptied, so that a start after a kill delivers the bucket to its
  // position before another job meters into it.
  struct BucketMark {
    int16_t position = 0;
    int32_t queueRow = 0;
    float grams = 0, tare = 0;
    // The water the job has taken from tank 1 so far (kept as it is taken), so that a job
    // served or delivered after a restart counts what it took before.
    float water = 0;
    // What the bucket holds: the job's metered goods, or (once they were emptied) the rinse
    // water of its position, which goes to that position too.
    bool rinse = false;
  };
  std::array<BucketMark, 3> Buckets{};
  bool BucketsRead = false;
  // The bucket whose delivery runs now (0: none); a run that ended normally empties its mark.
  int16_t DeliveringBucket = 0;
  // The bucket of another job being delivered before the position chosen is served.
  int16_t TakingUpBucket = 0;
  static std::string BucketMarkPath();
  // The fault the status line shows ("" none); told to the main panel when it changes.
  const std::string& Fault() const { return fault_; }
  std::function<void()> faultShown;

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

 public:
  // The words of a bucket that holds a metering not delivered, and the question they end in.
  static std::string HeldBucketWords(int bucket, int position, const std::string& code, float grams);
  static std::string HeldBucketQuestion(const std::string& words, int position);
  // The same for a bucket that holds a position's rinse water, its goods delivered.
  static std::string RinseWaterWords(int bucket, int position, float grams);
  static std::string RinseWaterQuestion(const std::string& words, int position);
  // The faults the screen keeps shown until they are mended: the weights metered, or the weight
  // of a metering cut short, that the queue file `path` did not take; the bucket marks that
  // `path` did not take; a held bucket being delivered, or kept until it is emptied.
  static std::string UnwrittenWeightsWords(const std::string& path);
  static std::string UnwrittenCutWords(const std::string& path);
  static std::string UnrecordedBucketsWords(const std::string& path);
  static std::string BucketDeliveredWords(const std::string& words, int position);
  static std::string BucketKeptWords(const std::string& words);

 private:
  void Place();
  // The actuals of the row arrays into the loaded queue record; with `water` the water taken
  // from tank 1 since the position's first portion is added too.
  // False when the record could not be read or written (told in words, WriteOwed set).
  bool WriteBack(int16_t position, bool water);
  // Asks before a bucket holding short rows is delivered; false when the operator holds it.
  bool ShortRowsLetGo();
  // The let-go file's lines of other records than (position, queue row, start time), with the
  // rows of ShortAccepted added for it when `add`; false when the file cannot be written.
  bool KeepLetGo(int16_t position, int32_t queueRow, float start, bool add);
  // Rows of the let-go file kept for (position, queue row, start time) into ShortAccepted.
  void LoadLetGo(int16_t position, int32_t queueRow, float start);
  // Row r is still to be metered: out of tolerance and not let go.
  bool RowToMeter(int r) const { return RowOut(r) && !ShortAccepted[static_cast<size_t>(r)]; }
  // A metering a killed program left: true while it is being taken up (the sequence waits).
  bool TakeUpCutMetering();
  std::optional<MeterMark> cut_;
  // Bucket marks: read once after a start, written whenever they change (a write that fails
  // is owed and made again every second, the fault in the status line).
  void ReadBuckets();
  bool SaveBuckets();
  bool bucketsOwed_ = false;
  // A bucket holds another job's metering (not the record the sequence has loaded): it is
  // delivered to its position first, or held with the operator's word. True while the
  // sequence waits for that.
  bool TakeUpUndelivered();
  // The water of a job whose bucket a restart delivered, added to its queue record.
  void RecordHeldWater(const BucketMark& k);
  // The mark of the bucket the served job meters into (null: none).
  BucketMark* ServedMark();
  float waterKeptAt_ = 0;    // when the served job's water was last kept in its mark
  // The bucket b holds metered goods by its balance (more than half of what was metered).
  bool BucketHoldsGoods(int b) const;
  float GoodsIn(int b) const;
  std::string fault_;
  std::string writeFault_, markFault_, bucketFault_;
  float bucketsReadAt_ = 0;
  // The bucket the question stands for (0: none), its text and the bucket's words.
  int16_t askedBucket_ = 0;
  std::string askedText_, askedWords_;
  void ShowFaults();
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
