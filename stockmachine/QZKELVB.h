// QZKELVB: the stock-solution machine's main screen. It browses the two job queues by group,
// tray and position, puts listed jobs into the job slots of the two carriage stations, starts
// and stops the stations, shows slots, lines, needed bottles, balances and axis lamps, and runs
// each started station's job cycle (toadaaa) from its 30 ms main timer.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "common/records/jobrecord.h"
#include "platform/forms/forms.h"

// Values of the main screen that other windows read.
namespace kelvbmain {
struct Shared {
  int16_t SelectedGroup = 0, SelectedTray = 0, SelectedPosition = 0;
  float QueueView = 1;       // 1 main queue, 2 waiting queue
  int32_t SheetRecord = 0;   // the job the job sheet shows
  std::array<int16_t, 4> StationRunFlags{};
};
Shared& G();
void Reset();
}  // namespace kelvbmain

struct QZKELVB : forms::Form {
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 23};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 7};
  forms::ControlArray<forms::Label> Label11{this, "Label11", 0, 23};
  forms::ControlArray<forms::Label> Label12{this, "Label12", 0, 23};
  forms::ControlArray<forms::Label> Label13{this, "Label13", 0, 23};
  forms::ControlArray<forms::Label> Label14{this, "Label14", 0, 23};
  forms::ControlArray<forms::Label> Label15{this, "Label15", 0, 23};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 168};
  forms::ControlArray<forms::Label> Label4{this, "Label4", {0, 1, 2, 3, 4, 5, 6, 9, 10, 13}};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 39};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 16};
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 15};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 16, 29};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 16};
  forms::Timer Timer1{this, "Timer1"};
  // The state of the controller line in words (empty while it answers).
  forms::Label LineState{this, "LineState"};
  // A fault the station's cycle met, in words, while it stands (the box that tells it too
  // waits for its OK without holding the cycle).
  forms::Label FaultState{this, "FaultState"};
  // Shows the boxes that Tell queued, one at a time, from the event loop's outermost level.
  forms::Timer BoxTimer{this, "BoxTimer"};

  QZKELVB();
  void Layout();

  void Form_Load();
  void Form_Activate();
  void Timer1_Timer();
  void Command1_Click(int index);
  void Label1_Click(int index);
  void Label2_Click(int index);
  void Label3_Click(int index);
  void Label4_Click(int index);
  void Label6_Click(int index);
  void Label7_Click(int index);
  void Label11_Click(int index);
  void Label13_Click(int index);

  // Slots and queue reading.
  void rd0001(int s, int k, int clearOnly);
  void rd0002(int s);
  void rd0003(int s, int k);
  void movekk(int s);
  void PRINTM(int what, int unused);
  void prints1();
  void ppddxxoo(int32_t record, std::string& name, int16_t& selectorCount, float& metered, float& target);
  void delp11(int what, int position, const std::string& name, int16_t& found);
  // One step of station s's job cycle.
  void toadaaa(int s);
  // A dose of `grams` went into line entry u of slot k of station s: the line, the shown line
  // table and the job's actual amount in the queue (so the tray list shows the metered line).
  void LineDosed(int s, int k, int u, float grams);
  // Line entry u of slot k has received `received` grams in all: written as the job's actual
  // amount; a write that fails is told once and owed (WriteOwed tries it again).
  void LineReceived(int s, int k, int u, float received);
  // Line j of queue record `record` (stock-solution quantity q) has received `received` grams in
  // all: the write of LineReceived for a line that need not stand in a slot.
  void RecordReceived(int16_t record, int j, float q, float received);
  bool WriteActual(int16_t record, int j, float received, float q);
  void WriteOwed();
  struct OwedWrite {
    int16_t record = 0, line = 0;
    float received = 0, quantity = 0;
    int16_t kept = 0;  // its record in the owed-writes file, 0 when it could not be kept there
  };
  // Actual amounts not yet written, by record x 16 + line. Each is kept on disk as well, in a
  // small record file of the station made with room for its records while the disk has room
  // (so that a full disk does not keep them out), and written at the next start when the
  // program was ended before it could write them.
  std::map<int32_t, OwedWrite> OwedWrites;
  static constexpr const char* kOwedFile = "c:\\roroza\\ADOWED.DAT";
  static constexpr size_t kOwedLength = 32;
  static constexpr long kOwedRoom = 16;
  // Makes room in the owed-writes file, takes up what it holds and writes it to the queue.
  void TakeUpOwed();
  // A dose cut by a lost controller line waits on disk, one record a station, until it is
  // counted from the balance: a program ended before the controller came back counts it at
  // its next start.
  static constexpr const char* kLostFile = "c:\\roroza\\ADLOST.DAT";
  static constexpr size_t kLostLength = 64;
  // Makes room in the lost-doses file and takes up what it holds (before the stations home).
  void TakeUpLost();
  // Jobs appended behind the queue's 4608 cup positions are listed on no tray: told in words
  // at the start, naming them, instead of waiting there unseen.
  void TellJobsBehindThePositions();
  // Keeps an owed write in the file (true), or clears its record there once it is written.
  bool KeepOwed(OwedWrite& w);
  void ClearOwed(const OwedWrite& w);

  // The dosable lines of a queue job as a slot loads them: bottle, stock-solution quantity and
  // what each has received already (from its actual amount), and the water.
  struct JobLineTable {
    std::array<int16_t, 15> bottle{};
    std::array<float, 15> quantity{}, done{};
    float water = 0;
    // Lines with an amount whose code has no stock-solution bottle ("line 2 (code)", ...).
    std::string unreachable;
  };
  bool JobLines(int32_t record, JobLineTable& lines, records::JobRecord* job = nullptr);
  // Every dosable line of the job has received its quantity.
  bool JobFinished(int32_t record);
  // The open lines of a job whose bottles stand on no seat of station s's turntable ("line 1
  // (瓶號 171), ..."); empty when station s can dose every open line.
  std::string AwayLines(int s, const JobLineTable& lines);
  // The job the queue record of slot k of station s holds now is the one the slot label
  // shows. A record that another job was written over (the hub replaced it) drops the slot:
  // the slot is emptied, its lines cleared, and the operator told which job left the slot and
  // which now stands at its position; false then.
  bool SlotShowsItsRecord(int s, int k);
  // Slot shown on the line tables (1..16), 0 before one is clicked.
  int16_t ShownSlot = 0;

  // Tells a fault of the cycle: in the status line at once, and in a box that is shown from
  // the event loop, so that the cycle goes on (holding the machine safe, writes retried on
  // their schedule) while the box waits for its OK. `write` marks a write that failed: its
  // words go once every owed write is written.
  void Tell(const std::string& words, bool write = false);
  // The words of the faults told there that hold numbers, for the status line's size.
  static std::string ControllerRestartWords(int port);
  static std::string SlotCancelledWords(int s, int k, int record, const std::string& shown, const std::string& now);
  static std::string BottleWeightWords(int s, int seat, int bottle, float now, float last);
  static std::string DoseWhereWords(int s, int k, int line, int bottle);
  static std::string ReadingLostWords(bool restarted, const std::string& where, float weighed, float open);
  static std::string CutDoseNotKeptWords();
  static std::string BalanceJumpWords(int s, float jump, const std::string& where, float recorded, float shot, float open);
  // The longest words the status line takes: each of these faults at its widest numbers and
  // the longest job code the status line is laid out for.
  static std::vector<std::string> FaultWordsAtTheirLongest();
  // A job code filling its whole field, for the labels that show one.
  static constexpr std::string_view kWidestJobCode = "LAB-20261228-0001-COTTON-XX-01";
  static_assert(kWidestJobCode.size() == records::JobRecord::kCodeW);
  // A job code of the length the lists and slots are laid out for (longer ones are cut there
  // and shown whole in the label's tooltip).
  static constexpr std::string_view kListedJobCode = "LAB-0001-XX1";

  void StartStation(int s);
  void StopStation(int s);

  // Slot tables: station s, slot k at (s - 1) x 16 + k; line j of slot k at B + j,
  // B = (s - 1) x 256 + (k - 1) x 16 + 1, the water entry at B + 15.
  std::array<int16_t, 33> AssignedSlots{}, LoadedSlots{};
  std::array<int16_t, 513> LineBottle{};
  std::array<float, 513> LineQuantity{}, LineDone{};
  std::array<int16_t, 19> SeatState{};
  std::array<int16_t, 17> SeatBottle{};
  std::array<float, 41> StationCycle{};
  // What the bottle on each seat (1..8 turntable 1, 9..16 turntable 2) weighed when the station
  // last weighed it at the outlet, less what was drawn from it since; 0 while not known. A
  // bottle that does not weigh that (moved by hand, swapped with another) is not drawn from.
  std::array<float, 17> SeatWeight{};
  // How far a seat's bottle may weigh from its last weight (the balance's play, a drop that
  // dried) and still be the same bottle.
  static constexpr float kSeatWeightPlay = 2.0f;
  // The seat weights are kept on disk as well, so that a bottle swapped while the program was
  // down is caught at its next start: one text record of the 16 seats (the seat's number in 2
  // characters, its grams in 10, 0 not known) and a check, replaced whole whenever one changes. A missing file or one that
  // fails its check leaves every seat not known (weighed afresh at its next draw).
  static constexpr const char* kSeatsFile = "c:\\roroza\\ADSEATS.DAT";
  // Reads the kept seat weights (at the start).
  void TakeUpSeatWeights();
  // Writes the seat weights when they differ from what the file holds; a seat whose dose runs
  // is written as not known (a program ended mid-dose counts that dose from the balance at its
  // next start and weighs the seat afresh).
  void KeepSeatWeights();
  int16_t ShuttleBusy = 0;
  int16_t SlotsPerStation = 6;
  int16_t AxisLampCount = 12;
  int16_t DeleteMode = 0, ClearMode = 0, StartSlotMode = 0, EndArmCount = 0;
  std::array<int16_t, 2> PauseToggle{};
  // The needed bottles of each station in order of first use (up to 160).
  std::array<std::array<int16_t, 161>, 3> NeededBottles{};

  static int Base(int s, int k) { return (s - 1) * 256 + (k - 1) * 16 + 1; }
  static int32_t RecordOf(int group, int tray, int position) { return group * 192 + tray * 24 + position + 1; }

 private:
  void SelectQueueView(int view);
  void SetMode(int16_t& mode, int label, int value);
  bool OnSlotLabel(const std::string& name) const;
  // The queue record stands in a slot of either station (assigned or loaded).
  bool InASlot(int32_t record) const;
  bool OpenLine(int u) const { return LineQuantity[static_cast<size_t>(u)] - LineDone[static_cast<size_t>(u)] > 0.025f && LineBottle[static_cast<size_t>(u)] >= 1; }
  // Calibration code of a bottle (bottle data kind 26, first two characters).
  int CalibrationCode(int bottle);
  bool activated_ = false;
  bool faultIsWrite_ = false;
  forms::LaterBoxes boxes_{BoxTimer};
  void ShowBoxes();
  float owedTried_ = 0;
  // The stop button was pressed while station s dosed: it stops once the dose has weighed
  // what went in.
  std::array<bool, 3> stopAfterDose_{};
  // A dose of station s cut by a lost controller line: once the controller is back and the
  // balance has settled on fresh readings, what the balance shows against the dose's tare is
  // what went into the cup (a shot under way at the loss included), and the line's record is
  // set to it before the station doses that line again.
  struct LostDose {
    bool pending = false;
    int slot = 0, line = 0;    // k and u of the line (0 when taken up from the file at a start)
    int16_t record = 0;        // the queue record loaded in the slot then
    int16_t jobLine = 0;       // the line of that record (1..15)
    // The dose's tare, what it weighed before the loss, its shot under way; the line's grams
    // in all with that weighed part and its stock-solution quantity.
    float tare = 0, recorded = 0, shot = 0, received = 0, quantity = 0;
    int32_t repliesBack = -1;  // balance replies when the line was first seen back
  };
  std::array<LostDose, 3> lostDose_{};
  // Settles station s's lost dose when it can; true once nothing is pending.
  bool SettleLostDose(int s);
  // Keeps station s's lost dose in the lost-doses file (true), or clears its record there.
  bool KeepLost(int s);
  bool KeepLostRecord(int s, const LostDose& l);
  void ClearLost(int s);
  // Keeps station s's dose under way (line u of slot k, `sofar` grams weighed) in the
  // lost-doses file: a program killed mid-dose counts it from the balance at its next start.
  void KeepInFlight(int s, int k, int u, float sofar);
  std::array<bool, 3> inFlightTold_{};
  // The SeatWeight entry of station s's dose under way (0 while none runs).
  std::array<size_t, 3> dosingSeat_{};
  // What the seat weights file holds (as last read or written), and a failed write told.
  std::string seatsKept_;
  bool seatsOwed_ = false, seatsTold_ = false;
  // A station whose lost dose was taken up at the start homes its turntable only once the
  // dose is counted: homing lowers the balance lift, and the balance would no longer weigh
  // the bottle the dose came from.
  std::array<bool, 3> homeAfterLost_{};
  void HomeTurntable(int s);
  // The controller was reached again after a lost line: it may have been started again and
  // lost its moves under way, so where every axis stands is learnt again before a bottle is
  // drawn from: moves under way are dropped, an axis at its home sensor stands at 0, the
  // turntables, positioners and carriage stations home, and a station that had turned its
  // bottle to the outlet turns it again.
  void LearnAxesAgain();
  int32_t controllerBackSeen_ = 0, controllerRestartsSeen_ = 0;
};

// The one main screen of the program.
QZKELVB& MainScreen();
bool MainScreenLoaded();
void ResetMainScreen();
