// NEWQZAD: the robot's main screen. It lives for the whole run: its load opens the controller
// port and the two balance ports, fills the machine tables and starts the 50 ms cycle timer
// Timer1, the only automatic code that talks to the controller. Its controls select the
// machine mode, start and stop each balance, show the recipe of the cups and the bottle grid,
// and carry the manual panel (axis targets, number grid, turntables, grippers, test dose and
// the two calibration runs). The secondary screens are reached through `screens`.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/serial/serial.h"

class NEWQZAD : public forms::Form {
 public:
  NEWQZAD();
  ~NEWQZAD() override;

  // --- controls ----------------------------------------------------------------------
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 15, 17}};
  forms::ControlArray<forms::CommandButton> Command2{this, "Command2", 0, 1};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 34};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 2};
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 7};
  forms::ControlArray<forms::Label> Label21{this, "Label21", 0, 3};
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 3};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 87};
  forms::ControlArray<forms::Label> Label22{this, "Label22", 0, 14};
  forms::ControlArray<forms::Label> Label23{this, "Label23", 0, 9};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 14};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 6};
  forms::ControlArray<forms::Label> Label13{this, "Label13", 0, 5};
  forms::ControlArray<forms::Label> Label14{this, "Label14", 0, 23};
  forms::ControlArray<forms::Label> Label15{this, "Label15", 0, 7};
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 23};
  forms::ControlArray<forms::Label> Label16{this, "Label16", 0, 23};
  forms::ControlArray<forms::Label> Label20{this, "Label20", 0, 23};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 23};
  forms::ControlArray<forms::Label> Label17{this, "Label17", 0, 23};
  forms::ControlArray<forms::Label> Label18{this, "Label18", 0, 23};
  forms::ControlArray<forms::Label> Label19{this, "Label19", 0, 23};
  forms::ControlArray<forms::Label> Label12{this, "Label12", 0, 25};
  forms::ControlArray<forms::Label> Label11{this, "Label11", 0, 179};
  forms::ControlArray<forms::PictureBox> Picture1{this, "Picture1", 0, 1};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 99};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 99};
  // The status line of balance 1 / 2: why a line of its cup waits, without stopping the cycle.
  forms::ControlArray<forms::Label> BalanceNote{this, "BalanceNote", 0, 1};
  forms::Timer Timer1{this, "Timer1"};
  // Shows the boxes the cycle tells, outside its tick (Report).
  forms::Timer BoxTimer{this, "BoxTimer"};

  serial::Port MSComm1;                  // the controller, "19200,E,7,1"
  std::array<serial::Port, 2> MSComm2;   // balance 1, balance 2, "9600,E,7,1"

  // --- window tables ------------------------------------------------------------------
  std::array<int16_t, 101> RobotStateTable{};
  std::array<int16_t, 401> RobotAxisTable{};
  std::array<int16_t, 31> RobotBitTable{};
  std::array<int16_t, 31> RobotReadRegisterTable{};
  std::array<int16_t, 51> RobotAxisRegisterTable{};
  std::array<int32_t, 5> RobotWriteBuffer{};   // cells 1..4
  std::array<int32_t, 19> RobotReadBuffer{};   // cells 1..18
  std::array<float, 11> AxisMoveTimes{};
  std::array<float, 9> AxisHomingTimes{};
  std::array<float, 101> DripStateTable{};
  std::array<int16_t, 121> BottlePositionX{}, BottlePositionY{};
  std::array<int16_t, 24> TransferTargetX{}, TransferTargetY{};
  std::array<int16_t, 24> TransferSourceX{}, TransferSourceY{};
  std::array<int16_t, 24> CupPositionTable{};
  std::array<int32_t, 24> CupJobRecords{};
  std::array<int32_t, 24> TraySlotRecords{};

  // Cell k of axis n in RobotAxisTable.
  int16_t& Ax(int n, int k) { return RobotAxisTable[static_cast<size_t>(50 * (n - 1) + k)]; }
  int16_t& ST(int k) { return RobotStateTable[static_cast<size_t>(k)]; }
  float& DS(int k) { return DripStateTable[static_cast<size_t>(k)]; }

  // --- window state -------------------------------------------------------------------
  int16_t FirstActivationDone = 0;
  int16_t PortsReleased = 0;
  int16_t SelectedPage = 1, SelectedGroup = 0, SelectedTray = 0;
  int16_t RemoveCupsMode = 0, RedispenseMode = 0;
  int16_t PickedNumber = 0;
  int16_t TestDoseChannel = 0;
  std::array<int32_t, 30> StepDistances{};   // the preset list last filled (cells 0..29)

  // --- window events ------------------------------------------------------------------
  void Form_Load();
  void Form_Activate();
  void Timer1_Timer();
  void Command1_Click(int index);
  void Command2_Click(int index);
  void Label4_Click(int index);

  // --- start-up, ports, modes (main screen) ----------------------------------------------
  void pkhnn(int16_t open, int16_t unused = 0);
  void eeeppp(int16_t mode);

  // --- controller link ----------------------------------------------------------------
  void ptptpt();
  void PLCPPPb2(const std::string& command, int16_t address, int16_t count, std::string& data);
  // Helpers over the link: a bit command, a write of RobotWriteBuffer[1..n], a read into
  // RobotReadBuffer[1..n] (false when the exchange failed).
  void BitCommand(const char* command, int16_t bit);
  void WriteValues(int16_t reg, int16_t n);
  bool ReadValues(int16_t reg, int16_t n);

  // --- motion and parameters ----------------------------------------------------------
  void GETPPP();
  void pplc000(int16_t& unused);
  void PLC111(int16_t& unused);
  void plc444(int16_t& axis);
  void PLC555();
  void autoa();

  // --- cycle --------------------------------------------------------------------------
  void autoc(int16_t index);
  void pwllcc(int16_t n, int16_t& status);
  void ppddd(int16_t balance);
  void autob(int16_t cycle);
  void pdccc(int16_t read, int16_t cycle, int16_t channel, float seconds, int16_t& busy);
  // The loading point of seat F with the drip station at position P on a ring of N seats.
  static int LoadingPoint(int seat, int dripPosition, int seats);
  // The carriage of balance b (1, 2) serving its posted transfer request, step by step.
  void autot(int16_t balance);
  // The seat (1..12) of balance b's turntable standing at the drip station as the turntable
  // stands now; 0 when it stands at none (home).
  int DripStationSeat(int b);

  // The transfer executor of each balance (index 1, 2): its step, when the step began, the
  // seat (1..12) a bottle is being brought to (0: none), the seat a bottle is being taken
  // from back to the rack (0: none) and the bottle carried.
  std::array<int16_t, 3> TransferStep{};
  std::array<float, 3> TransferStepTime{};
  std::array<int16_t, 3> TransferSeat{};
  std::array<int16_t, 3> TransferReturnSeat{};
  std::array<int16_t, 3> TransferBottle{};

  // --- recipe and cup display ---------------------------------------------------------
  void print24(int16_t mode, int16_t& first, int16_t last);
  void PP24PP();
  void printa(int16_t panel, int32_t record);
  void printb(int16_t view);
  void Label13_Click(int index);
  void Label14_Click(int index);
  void Label15_Click(int index);
  void Label8_Click(int index);
  void Label16_Click(int index);
  void Label20_Click(int index);

  // --- manual panel and calibration ---------------------------------------------------
  void Label21_Click(int index);
  void Label9_Click(int index);
  void Label10_Click(int index);
  void Label7_Click(int index);
  void Label2_Click(int index);
  void Label3_Click(int index);
  void Label1_Click(int index);
  void Label22_Click(int index);
  void Label23_Click(int index);
  void ppkkcc();
  void tres8(int16_t mode);
  void cccpc();
  void PLC222(int16_t& unused);
  void PLC333(int16_t mode);
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& keyCode, int shift);
  void Text1_KeyPress(int index, int& key);

  // The secondary screens (the program sets the real ones; tests may replace them). Each is
  // shown modally and returns when it closes.
  struct Screens {
    std::function<void(const char* name)> show;   // "qzad1", "QZAD2", "kdaaa"
  } screens;

  // Shows a message (OK only). Told from inside the cycle's tick, or while the window's load
  // and first showing are under way, the box is shown once the tick (the showing) has
  // returned, over the window as it is arranged, so that the cycle (the other balance, the
  // line) goes on while it waits for its OK.
  void Report(const std::string& text);
  // Words the cycle told that wait for their box (shown once the telling tick has returned).
  bool BoxesWaiting() const { return boxes_.Pending() || !questions_.empty(); }
  // A question of the start-up check about balance b waits for its answer.
  bool StartQuestionWaiting(int b) const { return startQuestions_[static_cast<size_t>(b)] > 0; }

  // The drip time limit stopped balance b (1, 2): its next start gives the seat its time again
  // and learns the dose factor anew.
  void MarkDripStalled(int b) { dripStalled_[static_cast<size_t>(b)] = true; }

  // --- the seats' record (NEWQZAD_state.cpp) -------------------------------------------
  static constexpr const char* kSeatRecordFile = "c:\\veskexe\\data\\dorlseat.DAT";
  // At load: the recorded seats, transfers and cups in progress come back.
  void LoadSeatRecord();
  // At the first activation: the grippers are read from the machine, the recorded transfers
  // go on from where the load is, and what is found is said before any cup starts. Its
  // questions open once the window is up and arranged; the balance a question names waits for
  // its answer, the other balance and the line go on.
  void ReconcileWithMachine();
  // At the end of every tick: the record is replaced when what it holds changed.
  void SaveSeatRecord();
  std::string SeatRecordText();
  // A cup taken again after a restart gets its finished lines back, and the line that was
  // being dripped its tare (so that only what it lacks is dripped).
  void RestoreCupLines(int b, int slot, int32_t job);
  // The drip control's tare of the seat of a line dripped before the restart: 1 taken over,
  // 0 a new tare is taken, 2 the operator stopped the balance.
  int TakePendingTare(int b);
  int PendingSeat(int b) const;
  // Rack bottles that the operator chose at the start to send back from balance b's seats: the
  // next one is posted as a transfer back to the rack (true), before any cup is taken.
  bool PostStraySendBack(int b);

  // True while an exchange is in progress on the controller link.
  bool LinkBusy() const { return exchangeDepth_ > 0; }

 private:
  void BuildCaptions();
  // Where the controls stand (NEWQZAD_layout.cpp).
  void Layout();
  void WireHandlers();
  void ShowScreen(const char* name);
  void ChooseMode(int label);
  void StopBalance(int balance);
  void RunDeferred();
  // Whole number of a text (halves to even).
  static int32_t Whole(const std::string& s);

  // Posts a transfer on balance b's carriage: source, destination, pick and place kinds.
  void PostTransfer(int b, int16_t sx, int16_t sy, int16_t dx, int16_t dy, int16_t pick, int16_t place);
  // True when bottle n is used on the other balance's side (on a seat or carried).
  bool BottleOnOtherSide(int b, int32_t bottle);
  // Tells the operator once per cup, in the balance's status line, why a line waits; the
  // cycle goes on. A lasting note (a line that cannot be served) stays until the cup ends.
  void NoteWait(int b, const std::string& text, bool lasting = false);
  // The status line of balance b shows the lasting note, else the wait seen in the last pass.
  void ShowNote(int b);
  // Aims the source (or destination) of balance b's posted transfer, when it is a seat, at
  // the loading point that the seat stands under now; false while the turntable moves (the
  // carriage waits for it).
  bool AimAtSeat(int b, bool source);
  // The transfer of balance b failed: the balance stops, the request stays posted, and the
  // next start carries on from step `resume`.
  void TransferFailed(int b, int16_t resume, const std::string& why);

  // After the controller did not answer (its line lost or silent) nothing is moved until the
  // axes' counts and states and the grippers were read back from it (ReadBackAxes).
  bool ReadBackAxes();
  bool readBackDue_ = false;
  // Per axis (1..8): its last start was not answered in full (the controller may or may not
  // have carried it out), the count the controller showed when the axis last came to rest (a
  // start not carried out leaves it so), and the target that an axis homed to find where it
  // stands goes to again afterwards (-1: none).
  std::array<bool, 9> startUncertain_{};
  std::array<int32_t, 9> restCount_{};
  std::array<int32_t, 9> resumeTarget_{-1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::array<bool, 9> homeDue_{};
  // Axis n's position is not known: it is homed (HomeLostAxes, before the scheduler of each
  // tick) and then goes to its target again.
  void FindByHoming(int n);
  void HomeLostAxes();
  bool PostHoming(int n);
  int exchangeDepth_ = 0;
  unsigned long ticks_ = 0;   // ticks of the cycle begun
  forms::LaterBoxes boxes_{BoxTimer};
  // Questions the cycle asks, shown as its boxes are, after the tick (ShowLater); the balance
  // that asked waits for the answer, the rest of the machine goes on.
  struct LaterQuestion {
    int balance;
    std::string ask;
    std::function<void(int answer)> answered;
  };
  std::vector<LaterQuestion> questions_;
  std::array<int, 3> tareAnswer_{};   // balance 1, 2: 0 not asked, -1 asked, else the button
  // Queues a Yes/No question about balance b (its carriage, its turntable) for after the tick.
  void AskLater(int b, const std::string& ask, std::function<void(int answer)> answered);
  // Questions of the start-up check not answered yet, per balance (1, 2): the balance waits
  // for them before its cycle takes a step; the other balance and the line go on.
  std::array<int, 3> startQuestions_{};
  void ShowLater();
  bool lastExchangeOk_ = true;   // the last exchange on the controller link was answered
  std::array<std::string, 3> waitNoted_;
  std::array<std::string, 3> waitNow_, lastingNote_;
  std::array<float, 2> lineSeen_{};   // when each balance line last gave a weight
  struct SavedLine {
    int m = 0;
    std::string dispensed, solution;
  };
  struct PendingTare {
    int seat = 0, line = 0;
    float target = 0, tare = 0;
  };
  struct SavedCup {
    int slot = 0;
    int32_t job = 0;
    std::vector<SavedLine> lines;
    PendingTare tare;
  };
  std::array<SavedCup, 3> savedCup_;        // a recorded cup not taken again yet
  std::array<PendingTare, 3> pendingTare_;  // its line being dripped, until its seat is tared
  std::array<bool, 3> restoredSeats_{};
  std::array<std::vector<int>, 3> strayBack_;   // seats (1..12) whose bottles go back to the rack
  std::array<std::array<int, 12>, 3> recordSeats_{};
  std::string seatRecord_;
  bool seatRecordLoaded_ = false, seatRecordFailed_ = false;
  std::array<bool, 3> dripStalled_{};   // balance 1, 2 stopped by the drip time limit
  std::array<bool, 3> doseCut_{};       // balance 1, 2: the controller went silent during the dose
  std::array<bool, 3> transferStopped_{};   // balance 1, 2 stopped by a failed transfer
  std::array<bool, 3> homedInTransfer_{};   // balance 1, 2: 歸零 was pressed while its carriage carried
  std::vector<std::function<void()>> deferred_;
};
