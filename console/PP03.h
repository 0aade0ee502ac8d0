// PP03: the console's dispensing screen. Jobs of the queue are put into the cup boxes of the
// trays; after Start the screen's 10 ms timer steps one machine per balance (ad111) and its
// water phase (ppcccpp): a balance takes the next tray that is on, sets its cups on the
// balance, doses every component line bottle by bottle, adds the water, records the results
// in the history and the queue and starts the card printer when the cups are taken off.
//
// The screen never talks to the controller or a balance: it posts moves, drips, water-pipe
// times and tray lifts into the shared tables that the main screen's cycle carries out, and
// reads the balances through the balance service.
#pragma once
#include <array>
#include <map>
#include <set>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/records/jobrecord.h"
#include "console/consolefiles.h"
#include "platform/forms/forms.h"

// State shared by the dispensing screen with the console's other screens and services. It
// lives for the whole program (zero at program start), not with the screen.
namespace launch {
class Watched;
}

namespace PP03shared {
struct State {
  std::array<int16_t, 2> PauseFlags{};          // 1 = balance paused before its next line
  std::array<int16_t, 4> PendingLineTable{};    // 0, 1 lines pending; 2, 3 held-back marks
  int16_t ScanDirectionFlag = 0;
  int16_t CarriageBlocked = 0;
  std::array<float, 7> BottleTrayLastUse{};     // Timer of the last dose from bottle tray 1..7
  std::array<float, 2> TrayRaiseStamp{-1, -1};
  std::array<std::string, 2> SettleStamp{"0", "0"};
  std::array<int16_t, 2> WaterPhase{};
  int16_t WaterPass = 0;
  std::array<int32_t, 8> CardPrintList{};       // history record per cup, out of tolerance
  float CardPrintStartTime = 0;
  std::string CardPrintMonth;                   // yymm the handed-over count belongs to
  bool CardCountRead = false;                   // the count kept by an earlier run was read
  // A card printer start that failed: its cards stay to be handed over, tried again on the
  // housekeeping schedule (and at the next tray end) with the mode that failed, 0 when none.
  int16_t CardRetryMode = 0;
  bool CardFailureTold = false;                 // the box of this failure run was shown
  std::string CardWords;                        // the status line's words for the cards
  // Starts of the card printer whose cards are not yet known printed: the month's set, the
  // command line, the started program (none for a start an earlier run of the console made),
  // and why it did not print (empty while not known).
  struct CardStart {
    std::string month, args;
    std::shared_ptr<launch::Watched> run;
    std::string failed;
  };
  std::vector<CardStart> CardStarts;
  bool CardStartFailureTold = false;            // the box of this run of failed printer starts
  bool CardNoteUnwritten = false;               // cards.txt does not hold CardStarts yet (a failed write)
  std::array<std::array<int16_t, 121>, 5> BandCountsByBottle{};  // [band 1..4][bottle 1..120]
  int32_t StatusJobRecord = 0;
};
State& S();
void Reset();
}  // namespace PP03shared

class PP03 : public forms::Form {
 public:
  PP03();

  // --- job slots and trays ---------------------------------------------------------------
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 27};     // record number per cup box
  forms::ControlArray<forms::Label> Label29{this, "Label29", 0, 27};   // job code per cup box
  forms::ControlArray<forms::Label> Label24{this, "Label24", 0, 6};    // tray numbers
  forms::ControlArray<forms::Label> Label27{this, "Label27", 0, 7};    // fill buttons, 7 = clear
  forms::ControlArray<forms::Label> Label28{this, "Label28", 0, 6};    // tray states
  forms::ControlArray<forms::CommandButton> Command3{this, "Command3", 0, 9};
  forms::ControlArray<forms::TextBox> Text2{this, "Text2", 0, 3};
  // --- run display -------------------------------------------------------------------------
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 7};      // pause, merge, counts
  forms::ControlArray<forms::Label> Label7{this, "Label7", {2, 3, 6, 8}};
  forms::ControlArray<forms::Label> Label17{this, "Label17", 0, 15};   // 14/15 status texts
  forms::ControlArray<forms::Label> Label18{this, "Label18", 0, 15};   // job headers
  forms::ControlArray<forms::Label> Label19{this, "Label19", 0, 13};   // weights
  forms::ControlArray<forms::Label> Label32{this, "Label32", 0, 15};   // dose and timing fields
  forms::ControlArray<forms::Label> Label2{this, "Label2", {0, 1, 2, 15}};
  forms::ControlArray<forms::Label> Label22{this, "Label22", 0, 7};    // cup markers
  forms::ControlArray<forms::Label> Label30{this, "Label30", 0, 1};    // cup mode "4" / "1"
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 3};      // axis recovery A1 B1 A2 B2
  forms::ControlArray<forms::Label> Label26{this, "Label26", 0, 24};   // statistics
  forms::ControlArray<forms::Label> Label23{this, "Label23", {1, 3}};
  forms::ControlArray<forms::Label> Label11{this, "Label11", 0, 29};   // job grids, 15 rows each
  forms::ControlArray<forms::Label> Label12{this, "Label12", 0, 29};
  forms::ControlArray<forms::Label> Label13{this, "Label13", 0, 29};
  forms::ControlArray<forms::Label> Label14{this, "Label14", 0, 29};
  forms::ControlArray<forms::Label> Label15{this, "Label15", 0, 29};
  forms::ControlArray<forms::Label> Label16{this, "Label16", 0, 29};
  // --- queue list --------------------------------------------------------------------------
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 11};     // list pages
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 23};     // record numbers
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 23};   // job codes
  forms::ControlArray<forms::Label> Label25{this, "Label25", 0, 23};   // job classes
  forms::ControlArray<forms::Label> Label21{this, "Label21", 0, 23};   // materials
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 23};     // goods weights
  forms::ControlArray<forms::Label> Label20{this, "Label20", 0, 23};   // worst errors
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 24};     // demand grid: bottles
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 24};     // demand grid: amounts
  forms::ControlArray<forms::Label> Label31{this, "Label31", 0, 2};
  forms::ControlArray<forms::PictureBox> Picture1{this, "Picture1", 0, 1};
  forms::ControlArray<forms::PictureBox> Picture2{this, "Picture2", 0, 1};
  // The main screen's words for lost or silent lines, shown here too: this screen covers it.
  forms::Label LineLabel{this, "LineLabel"};
  forms::Timer Timer1{this, "Timer1"};
  // The faults the run met, in words, where the operator looks during a run: a box of the
  // cycle's only acknowledges them, the words stay here until the fault is over.
  forms::Label FaultLabel{this, "FaultLabel"};
  // The cycle's boxes are shown after the cycle's turn, from a tick of their own, so that the
  // cycle's timer goes on while a box waits for OK.
  forms::Timer BoxTimer{this, "BoxTimer"};
  forms::LaterBoxes Boxes{BoxTimer};
  // Tells the words: in the status line (until the balance's next tray; 0: either balance's)
  // and in a box, which the cycle leaves to the box timer.
  void Say(int16_t balance, const std::string& words);
  // The box alone, for words the status line tells as long as their fault lasts.
  void Box(const std::string& words);
  // A numbered message of the cycle's, told as Say tells (one that ends the program at once).
  void SayNumbered(int16_t balance, int16_t code);
  std::array<std::string, 3> NoticeWords;
  std::array<std::string, 2> EmptyWords;   // a balance that must be emptied before it goes on
  void ShowFaultWords();
  // Valves a console killed before this one left open (their controller timers run on): no
  // tray starts until they are shut.
  std::vector<consolefiles::OpenValve> LeftOpen;
  double LeftOpenFrom = 0;
  bool LeftOpenValvesRunning();
  std::string LeftOpenWords() const;

  // --- screen data -------------------------------------------------------------------------
  std::array<float, 41> StepCells{};
  int16_t RunActive = 0;
  int16_t FirstActivationDone = 0;
  int16_t MarkMode = 0;
  int16_t DemandView = 0;
  int16_t AutoMergeOn = 0;
  int16_t AutoMergeLastCount = 0;
  int16_t ClearTrayArmed = 0;
  int16_t AxisRecoveryRequest = 0;
  int16_t StatusCode = 0;
  std::string PreviousBoxText;
  std::array<int16_t, 2> SingleCupPosition{};
  std::array<int16_t, 2> ManualCupFlag{};
  std::string ExcludedCodes;
  std::array<float, 5> AccuracyBandCounts{};    // bands 1..4
  int16_t ListPage = 0;

  // The dispensing plan: line L = 60 (balance - 1) + 15 (cup - 1) + component, 1..120.
  std::array<int16_t, 121> LineBottle{};
  std::array<float, 121> LineTarget{};
  std::array<float, 121> LineWeighed{};
  std::array<int16_t, 121> LineX{};
  std::array<int16_t, 121> LineY{};
  std::array<float, 121> LineTolerance{};
  std::array<float, 9> JobWaterTarget{};        // cup base + cup, 1..8
  // Water measured for a cup whose water check failed (-1: none); recorded instead of the
  // balance's water status, so that a failed water addition is not recorded as a good one.
  std::array<float, 9> JobWaterMeasured{};
  // Water the balance weighed into each cup by additions that ended (-1: none yet), and the
  // cups the running addition goes into (bits of cups 1..4) with the balance's reading before
  // it began: a console stopped while water runs leaves the cups' water to be counted from the
  // balance by the next start.
  std::array<float, 9> WaterGot{};
  std::array<int, 2> WaterOnCups{};
  std::array<float, 2> WaterFrom{};

  // Water addition.
  std::array<float, 8> WaterPlanAmount{};       // cup base + k - 1
  std::array<int16_t, 8> WaterPlanPipe{};
  std::array<int16_t, 8> WaterPlanCup{};        // the cup that step's water is for
  std::array<int16_t, 2> WaterStep{};
  std::array<float, 4> WaterValveTimes{};

  // Dose statistics.
  std::array<int32_t, 25> DripCountHistogram{};
  std::array<float, 25> RecentDoseDrips{};
  std::array<float, 25> RecentDoseTargets{};
  int16_t RecentDoseIndex = 0;
  struct DeviationEntry {
    float bottle = 0, position = 0, before = 0, drips = 0, deviation = 0, valveTime = 0;
  };
  std::array<DeviationEntry, 31> DeviationRing{};  // 1..30
  int16_t DeviationIndex = 0;

  // Blink state of the message panels and the status label.
  float PanelRedraw = 0, PanelPeriod = 1.5f;
  int16_t PanelCounter = 0;

  // --- events ------------------------------------------------------------------------------
  void Form_Load();
  void Form_Activate();
  void Timer1_Timer();
  void Command3_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_LostFocus(int index);
  void Text1_KeyDown(int index, int& code, int shift);
  void Text1_KeyPress(int index, int& key);
  // Closing the window while a tray runs is refused with a message: the run would stop with
  // dye in the cup and nothing recorded. End's own rules decide when the screen may go.
  void Form_Unload(int& cancel);
  bool TrayRunning() const;
  void Label29_Click(int index);
  void Label24_Click(int index);
  void Label28_Click(int index);
  void Label27_Click(int index);
  void Label5_Click(int index);
  void Label7_Click(int index);
  void Label32_Click(int index);
  void Label3_Click(int index);
  void Label22_Click(int index);
  void Label30_Click(int index);
  void Label1_Click(int index);
  void Label31_Click(int index);
  void Label26_Click(int index);
  void Label6_Click(int index);
  void Label2_Click(int index);
  void Text2_GotFocus(int index);
  void Text2_KeyDown(int index, int& code, int shift);
  void Text2_KeyPress(int index, int& key);
  void Text2_LostFocus(int index);

  // --- run ---------------------------------------------------------------------------------
  void ad111(int16_t balance);
  void ppcccpp(int16_t balance);
  void ddppa(int16_t mode, int16_t balance, int16_t tray, int16_t& ok);
  // Gives up the balance's current line: what was weighed before stays, the cup's job is
  // dropped from the run and recorded as not finished.
  void GiveUpLine(int16_t balance, int16_t tray);
  // Grams below the tare at the bottle from which a reading is taken for a fallen one (the cup
  // lifted, the balance started again), never for drops that did not arrive.
  static constexpr float kFallenReading = 0.5f;
  // A tray whose job names a dye the console cannot place: nothing of it stays loaded and a
  // message names the code and the tray.
  void RefuseTray(int16_t balance, int16_t tray, const std::string& code);
  // Set when a finished job of the balance could not be written to the history or the queue.
  std::array<int16_t, 2> RecordFailed{};
  // Set for a cup (index = cup offset + cup - 1) whose job lost lines it had not finished (the
  // drip limit, or the job taken off its box while its tray ran): it is recorded as not finished.
  std::array<int16_t, 8> CupUnfinished{};
  // The balance's reading as its carriage set off for the line's bottle: grams the cup gains
  // from there before the line's own first drip (a valve whose time runs on from before a
  // restart) are counted for the line.
  std::array<float, 2> LineStartReading{};
  // The line weighed last on each balance in its tray (0 none): late drops of its drip that
  // come after it was weighed are its own.
  std::array<int, 2> LastLineWeighed{};
  // Bottle positions whose valves a console killed before this start left open.
  std::set<int> LeftOpenAtStart;
  // The job of each cup as it was loaded (index = cup offset + cup - 1).
  std::array<records::JobRecord, 8> LoadedJobs{};
  // The lines of a job that the machine cannot dispense (class "5" of pktpkt), by queue record,
  // as the last class look-up found them; and the jobs already told so on this screen.
  std::map<int32_t, std::string> RefusedLines;
  std::set<std::string> RefusalsTold;
  // Tells, once per job on this screen, that a job cannot be dispensed and which lines.
  void TellRefused(int32_t record);
  // Writes the recordings that could not be written before (history set and queue record).
  void RetryPendingRecords();
  // The jobs of each balance's tray being recorded whose recording was kept, and whether
  // something else went wrong in the tray; then, by tray, the kept ones of a tray shown "???"
  // for them alone: it turns "OK" once they are written.
  std::array<std::set<std::string>, 2> KeptJobs;
  std::array<bool, 2> OtherRecordFault{};
  std::map<int, std::set<std::string>> KeptOfTray;
  void TrayRecordedNow(const records::JobRecord& job);
  // What each balance's tray has received so far, kept in a file as it goes (the cups' jobs,
  // the grams weighed of each line, the jobs already recorded), so that a console started
  // after a kill tells the operator in words what the cups it left hold before anything is
  // dispensed again.
  std::array<std::string, 8> CupRecordedAs{};
  std::array<int16_t, 2> TrayOfBalance{};
  std::string TrayStateWritten, TrayStateDigest;
  std::string TrayStateText() const;
  // The trays' plans as numbers, for a start after a stop: per balance its tray, the line
  // tared at its bottle with the reference of that tare, each cup's job and each line.
  std::string TrayStateData() const;
  // The line of each balance tared at its bottle and not yet weighed (0 none), with the
  // balance's reference of that tare: what the cup gains after it is that line's.
  std::array<int, 2> TaredLine{};
  std::array<float, 2> TaredReference{};
  // A tray a stopped console left on a balance, taken up at this start: once its valves have
  // shut and the balance reads, cups still on it are recorded (not finished) with what they
  // hold, the tared line counted from the balance; cups taken off leave their jobs offered again.
  struct LeftTray {
    bool pending = false;
    int tray = 0, taredLine = 0;
    float reference = 0;
    std::array<int32_t, 4> records{};
    std::array<records::JobRecord, 4> jobs{};
    std::array<int16_t, 61> bottle{};
    std::array<float, 61> target{}, weighed{};
    int waterOn = 0;   // bits of the cups the water ran into at the stop
    float waterFrom = 0;
    std::array<float, 5> waterTarget{}, waterGot{-1, -1, -1, -1, -1};
    std::string words;   // its lines of the words file, told again by a start before it is counted
  };
  std::array<LeftTray, 2> LeftTrays;
  bool LeftTrayRecord(int32_t record) const;
  void TakeUpLeftTrays();
  void KeepTrayState();
  void TellInterruptedTray();
  // Tells, once until they are kept again, recordings that could not be kept on the disk.
  void TellUnkept();
  bool UnkeptTold = false;
  // Tells the cards the card printer noted as not written, once.
  void TellMissingCards();
  // Follows the card printer's starts: a start counts as printed when the printer ended with
  // status 0 or noted its cards as printed; one that ended otherwise is told and handed to the
  // printer again. Called on the housekeeping schedule and before each card start.
  void FollowCardStarts();
  // Notes the count handed over, with the starts not yet known printed, beside the history.
  static bool KeepCardNote(const std::string& month, int32_t count);
  // At the console's start: the count of this month's history taken as handed over is noted
  // beside the history when nothing is noted for this month, so that a later start after a
  // kill hands over the cards of what this run records.
  static void KeepCardCountAtStart();
  double housekeepingAt_ = -1;
  bool inCycle_ = false;   // inside the screen's timer: boxes wait for the box timer
  void ppaaaaa(int16_t balance, int16_t& bottle, int16_t& pending);
  void DELPAS(int16_t box);
  void ulistp(int16_t mode);
  void ShowLineWords();                         // the lines' words, then the cards'
  void PP24();
  void pktpkt(int32_t record, std::string& jobClass);
  int16_t kxxxxx(int16_t bottle);

  // --- displays ----------------------------------------------------------------------------
  void printa(int16_t balance, int32_t record);
  void ttbb12(int16_t balance);
  void PCLS(int16_t action, int16_t code, int16_t colour, int16_t balance);
  // Places balance's message panel over its component lines (up) or shows the lines again.
  void CoverLines(int16_t balance, bool up);
  void prints(int16_t mode);
  void pvbvb();
  void pkhhh(int16_t view);
  void prints5(int16_t s);
  void print24(int16_t s, int32_t first, int32_t last);
  void pp330de();
  // The windows opened from the screen (job status, accuracy statistics, card layout).
  forms::Form& Window(const std::string& name);

 private:
  // Where the controls stand (PP03_layout.cpp).
  void Layout();
  void WireHandlers();
  void Status(int16_t balance, int16_t code);
  void Hold(int16_t balance);
  bool Yields(int16_t balance);
  void Step(int16_t balance, float code, bool stamp);
  int16_t TrayOfCounter(int16_t balance, int c) const;
  float TrayX(int16_t balance, int c) const;
  void WaterPosition(int16_t balance, bool second);
  void FinishLine(int16_t balance, float net, float r, float tolerance);
  int16_t EmptyBalanceCheck(int16_t balance, bool seven);
  std::array<int16_t, 2> emptyWarned_{};
  std::unique_ptr<forms::Form> pp02_, dd120_, tres_;
};
