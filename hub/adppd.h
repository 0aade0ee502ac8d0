// adppd: the recipe-entry window of the hub. It keeps the recipe store by page, group, row and
// version, draws the recipe grid, takes the recipe through its entry boxes, sends jobs to the
// dispensing stations' queues and carries the button bar and the label actions.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "common/records/jobrecord.h"
#include "platform/forms/forms.h"

class adppd : public forms::Form {
 public:
  adppd();

  // ---- controls -------------------------------------------------------------------------
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 17};
  forms::ControlArray<forms::CommandButton> Command2{this, "Command2", 0, 10};
  forms::ControlArray<forms::CommandButton> Command3{this, "Command3", 0, 2};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 43};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 38};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 23};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 7};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 23};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 23};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 23};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 23};
  forms::ControlArray<forms::Label> Label22{this, "Label22", 0, 23};
  forms::ControlArray<forms::Label> Label23{this, "Label23", 0, 23};
  forms::ControlArray<forms::Label> Label26{this, "Label26", 0, 23};
  forms::ControlArray<forms::Label> Label27{this, "Label27", 0, 23};
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 14};
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 14};
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 14};
  forms::ControlArray<forms::Label> Label13{this, "Label13", 0, 14};
  forms::ControlArray<forms::Label> Label14{this, "Label14", 0, 14};
  forms::ControlArray<forms::Label> Label15{this, "Label15", 0, 14};
  forms::ControlArray<forms::Label> Label16{this, "Label16", 0, 14};
  forms::ControlArray<forms::Label> Label11{this, "Label11", 0, 3};
  forms::ControlArray<forms::Label> Label12{this, "Label12", {0, 2, 3, 4, 6, 7, 8}};
  forms::ControlArray<forms::Label> Label18{this, "Label18", 0, 8};
  forms::ControlArray<forms::Label> Label19{this, "Label19", 0, 47};
  forms::ControlArray<forms::Label> Label20{this, "Label20", 0, 10};
  forms::ControlArray<forms::Label> Label24{this, "Label24", 0, 9};
  forms::ControlArray<forms::Label> Label25{this, "Label25", {0, 1, 2, 3, 5}};
  forms::Label Label21{this, "Label21"};
  forms::Timer Timer1{this, "Timer1"};
  forms::Timer Timer2{this, "Timer2"};
  forms::Timer Timer3{this, "Timer3"};
  forms::Timer Timer5{this, "Timer5"};

  // ---- start-up settings --------------------------------------------------------------
  std::string CommandLine;          // the program's command line (set before the form loads)
  int16_t DataSetSelector = 1;
  int16_t FixedSlotMode = 0;
  int16_t JobNameLookup = 0;
  int16_t PresetChoice = 0;
  float DyeAmountFactor = 1;
  float AuxAmountFactor = 1;
  float StockWarnLimit = 0;
  int16_t AutoTakeEverywhere = 0;
  int16_t MaterialNextBox = 0;
  int16_t BalanceRingSize = 3;
  float ManualWeighLimit = 0;
  std::string RealRecipeSaveOff;
  std::string OperatorPassword;
  std::string StoreClearWord = "zorzor";
  int16_t AutoWeighSetting = 0;
  int16_t LiquorSharePercent = 0;
  int16_t WeightDeduction = 0;
  float MinStockAmount = 3;
  float SecondMinimumAmount = 0;
  float AutoAcceptLimit = 0;
  int16_t FirstActivationDone = 0;
  std::array<float, 3> DefaultHeader{};   // cup volume, liquor ratio, goods weight
  int16_t ParameterEditorFlag = 0;

  // ---- store selection ------------------------------------------------------------------
  int16_t CurrentPage = 0, CurrentGroup = 0, CurrentRow = 0;
  std::string CurrentPageLetter = "A";
  int32_t CurrentOrderRecord = 1;
  int16_t LoadVersion = 1, SaveVersion = 1;
  int32_t LoadRecord = 1, SaveRecord = 1;
  int16_t DeleteArmed = 0, DeleteRowIndex = 0;
  int16_t MoveRequest = 0;
  std::array<int16_t, 3> MoveOrigin{};   // page, group, row
  int16_t RecallInProgress = 0;
  int16_t SelectedPosition = 0;
  int16_t PositionStoreArmed = 0, PositionDeleteArmed = 0;
  int16_t VersionReadMode = 0;
  int16_t MemoryStoreArmed = 0;
  int16_t AutoTakePaused = 0;
  int16_t AutoTakeArmed = 0;
  int16_t HandAllLines = 0;
  int16_t RowSummaryHold = 0;
  // ---- grid and entry ---------------------------------------------------------------------
  int16_t SaveBlockLevel = 0;
  int16_t RecipeHasLines = 0;
  std::string EntryBackup;
  int16_t SkipNextLeave = 0;
  // Per line 1..15: the code its box refused because another line holds it, and that line.
  std::array<std::string, 16> RefusedRepeat{};
  int16_t UpFromMaterial = 0;
  int16_t BulkEntryActive = 0;
  std::string LineSelectionMask = std::string(20, ' ');
  std::array<int32_t, 6> SwatchColours{};
  // ---- dispatch -------------------------------------------------------------------------
  int16_t MeterButton = 2;
  int32_t SecondMeterTarget = 0;

  // ---- handlers and public methods --------------------------------------------------------
  void Form_Load();
  void Form_Activate();
  void Form_Unload(int& cancel);
  void Command1_Click(int index);
  void Command2_Click(int index);
  void Command3_Click(int index);
  void Text1_GotFocus(int index);
  void Text1_KeyDown(int index, int& keyCode, int shift);
  void Text1_KeyPress(int index, int& key);
  void Text1_LostFocus(int index);
  void Label1_Click(int index);
  void Label2_Click(int index);
  void Label3_Click(int index);
  void Label4_Click(int index);
  void Label7_Click(int index);
  void Label8_Click(int index);
  void Label9_Click(int index);
  void Label10_Click(int index);
  void Label11_Click(int index);
  void Label12_Click(int index);
  void Label13_Click(int index);
  void Label15_Click(int index);
  void Label16_Click(int index);
  void Label18_Click(int index);
  void Label19_Click(int index);
  void Label20_Click(int& index);
  void Label21_Click();
  void Label24_Click(int& index);
  void Label25_Click(int& index);
  void Label26_Click(int index);
  void Label27_Click(int index);

  void t566();
  void pvbvb();
  void PRINTS1();
  void movppp();
  void movsss(int16_t start);
  void GETAD24X(int16_t& mode, int16_t& number);
  void pvesk(int16_t mode, int16_t& result);
  void print01(int16_t s);
  void rrpprrr(int16_t s);
  // From the other half of the window (AdppdServices).
  void ppzz(int16_t s);
  void D63999();
  int32_t j8889x2(const std::string& code);

  // Path of the station queue for the share in box 38; empty when the share is refused.
  static std::string QueuePath(const std::string& share);
  // How the target of box 38 takes jobs: appended, at the fixed record of their cup position,
  // or not at all (a station that reads no queue of the hub; `why` says so in words).
  enum class QueueRoad { Append, FixedSlots, Refused };
  QueueRoad TargetRoad(const std::string& share, std::string& why) const;
  // The station program the target stands for ("" for the lab or an outside PC).
  static std::string TargetStation(const std::string& share);
  // A stock-solution machine doses a job on one carriage station, from the bottles on that
  // station's turntable: why the machine behind `share` cannot take `job` whole (a line whose
  // bottle stands on no seat, or lines on both turntables), from the station's own dye master
  // (a code it does not know is left to the machine, which names the line);
  // empty when it can, or when the station's dye master cannot be read (the send then says what
  // the write finds).
  static std::string TurntableRefusal(const std::string& share, const records::JobRecord& job);
  // The check of the single send (job code, dye codes and stock, bath): true when it passes.
  bool SendCheckPasses() const;
  // Record number of a fixed cup position / a row: 192 x page + 24 x group + row + 1.
  static int32_t RowNumber(int page, int group, int row) { return 192 * page + 24 * group + row + 1; }
  static int32_t StoreBase(int page, int group, int row) { return 1728 * page + 216 * group + 9 * row; }

 private:
  void Layout();
  bool LeaveHeader(int index);
  // Before a save: lines with an amount and no component code (a code refused as a repeat of
  // another line's) are not saved and no station doses them; the operator is told which and
  // says whether to save without them. True when the save goes on.
  bool SaveWithoutCodelessLines();
  void LeaveJobCode();
  bool LeaveMaterial();   // true: the common handling goes on
  void ExpandCodeTable(int box, int n);
  float DyeTotal();
  void LoadRowSummaryAt(int row);
  void ShowVersionDigits(const std::string& order);
  void MoveRowTo(int16_t page, int16_t group, int16_t row, bool redraw);
  void ClearWorkingRecipe();
  void ClearWholeStore();
  void Focus(forms::Control& c);
  void FocusIfEnabled(forms::CommandButton& b);
  int16_t MeterRowWrite(int row, const std::string& queue, int16_t& ok, int16_t& failed);
};
