// What the main screen adppd takes from the rest of the hub: the globals through which the
// hub's dialogs hand their results back, the second half of the main screen (balance port and
// timers, queue-count query, history lookup, the starters of the outside colour programs), the
// hub's dialogs, the module ccm (launch mailbox and colour files) and the closing-state file.
//
// The dialogs and the balance half are reached through AdppdServices. Its default members do
// what can be done without the dialogs: a dialog that is not built shows nothing and hands
// nothing back, the balance port stays closed. A program (or a test) installs its own services
// with SetServices.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace hollck {

// Globals of the hub program shared between the main screen and its dialogs.
struct Globals {
  // Hand-backs of the dialogs, taken over by the next activation of the main screen.
  float WeighResult = 0;            // weighed amount; 0.1 or more = take it over; -99 cancelled
  int16_t WeighLine = 0;            // recipe line 1..15 whose weighed amount is awaited
  int16_t RoundPick = 0;            // -9 while the shading overview is open, 1..9 the version picked
  int16_t RoundPickOpen = 0;        // the overview was opened from the label bar
  int16_t NamePickerPending = 0;    // 1 = the dye-name picker was opened
  std::array<std::string, 15> NamePickerCodes{};   // 20-character codes
  std::string HistoryTakeOverMark;  // "okokok" = a history recipe was copied into CurrentJob
  int32_t PickedJobRecord = 0;      // recipe-store record picked in the job list, 0 = none
  float ScaledAmountRequest = 0;    // above 0 = a rescale is pending
  float ScaledAmount = 0;
  int16_t ScaledAmountBox = 0;
  int16_t BottleChoiceLine = 0;     // line 1..15 whose stock bottle p1234 chooses
  std::string JobListName;          // 30 characters, what the job list searches
  // The hub's balance.
  float HubBalanceReading = 0;
  float HubBalanceTare = 0;
  int16_t HubBalanceState = 12;     // 2 stable, 12 unstable
  int16_t BalanceUnusable = 1;      // set while the balance port is not open
  // Shared with the grid, the save and the dialogs.
  int16_t DispenseBlocked = 0;      // -9999 while a dye line lies below the warning limit
  int32_t CurrentStoreBase = 0;     // 1728 x page + 216 x group + 9 x row of the current row
  int16_t QueueChoice = 1;
  // What a screen tells a print form before it opens it.
  std::string PrintRequest = std::string(100, ' ');
  std::array<int32_t, 24> PrintRowRecords{};
  int16_t PrintAndCloseFlag = 0;
  std::string TechnicianName;
  // Closing-state file buffer.
  float ClosingStateValue = 0;
  // Confirmation form okc.
  std::string OkcMessage;
  int16_t OkcChoice = 2;
};

Globals& G();
void Reset();

// Installation settings of the hub, kept in <root>/config/hollck.txt, one "name <TAB> value" a
// line. OperatorCode is the operator code used when text record 1000 is blank; StoreClearWord
// is the word that, typed into the password box, lets the delete label clear the whole store.
struct InstallationSettings {
  std::string OperatorCode;              // empty: no default operator code (nothing matches it)
  std::string StoreClearWord = "zorzor";
};
InstallationSettings LoadInstallationSettings();

// Whether the code typed unlocks what the operator code guards (saves, the path and language
// settings, the price toggle). No operator code configured matches nothing: an empty box
// never unlocks anything. Callers trim the typed text where their box is trimmed.
bool OperatorCodeMatches(const std::string& typed, const std::string& code);

}  // namespace hollck

// ---- module ccm: launch mailbox, measurement file, reflectance curves and colours ----------
namespace ccm {

struct Exchange {
  std::array<int16_t, 41> Reflectance{};   // per cent x 100
  std::array<int16_t, 3> Colour{};          // red, green, blue
  std::string MailboxText = std::string(20, ' ');
};
struct State {
  Exchange ExchangeBuffer;
  std::array<float, 41> StandardCurve{};
  std::array<float, 41> SampleCurve{};
};
State& G();
void Reset();

// The launch mailbox "C:\RR300.300" of 20-character records. Mode 0: record := count; 1 writes
// the mailbox text of ExchangeBuffer as the record; 2 reads it; 3 writes 16 curve points into
// records record + 1 .. record + 16. Errors are skipped.
void MailboxFile(int16_t mode, int16_t& record);
// "C:\rrr41.rrr": -1 count, 0 zero both curves, 2 read the record into ExchangeBuffer.
void MeasurementFile(int16_t mode, int16_t& record);
// Curve files of set "1" (standards) and "2" (samples): 1 write, 2 read, 3 delete.
void CurveFile(int16_t mode, int32_t record, const std::string& set);
// Colour files of the same sets: 1 write, 2 read, 3 delete.
void ColourFile(int16_t mode, int32_t record, const std::string& set);
// Colour-strength (K/S) sum and maximum of a curve in per cent.
void StrengthSum(const std::array<float, 41>& curve, float& sum, float& maximum);

}  // namespace ccm

// ---- the closing-state file "C:\VESKEXE\WEXLY\W120.DAT" (4-byte Singles) --------------------
namespace linep {
// Mode 1 reads the record into ClosingStateValue, 2 writes it there, 3 deletes the file.
void ClosingStateFile(int16_t mode, int16_t record);
}  // namespace linep

class adppd;

// The second half of the main screen and the hub's dialogs.
class AdppdServices {
 public:
  virtual ~AdppdServices() = default;

  // Balance port: s = 0 closes it and stops Timer1; s != 0 opens it from serial device record 1.
  virtual void ppzz(adppd& f, int16_t s);
  virtual void Timer1_Timer(adppd& f) {}
  virtual void Timer2_Timer(adppd& f) {}
  virtual void Timer3_Timer(adppd& f) {}
  virtual void Timer5_Timer(adppd& f) {}
  // Queue-count query of boxes 42 and 43.
  virtual void D63999(adppd& f);
  // History lookup: record number of the newest dispensed job with that code, 0 = none.
  virtual int32_t j8889x2(adppd& f, const std::string& code) { return 0; }
  // Starter buttons of the outside colour programs.
  virtual void Command2_Click(adppd& f, int index) {}

  // Dialogs (modal ones hand their results back through Globals before they close).
  virtual void P1515(adppd& f) {}                 // shading-round overview, modal
  virtual void namess(adppd& f) {}                // dye-name picker, modal
  virtual void PPXX(adppd& f) {}                  // job list, modal
  virtual void p1234(adppd& f) {}                 // stock-bottle choice, modal
  virtual void p3p3(adppd& f) {}                  // plus/minus percentage, modal
  virtual void twwat(adppd& f, bool modal) {}     // weighing dialog
  virtual void name15(adppd& f) {}                // dye names of the lines, modeless
  virtual void codep(adppd& f) {}                 // code-table editor, modeless
  virtual void pp03t(adppd& f) {}                 // manual weighing, modeless
  virtual void tresbb(adppd& f) {}                // history search, modal
  virtual void lines(adppd& f) {}                 // line-order export, modeless
  virtual void vbppp(adppd& f) {}                 // parameter store editor, modal
  virtual void vesk00(adppd& f) {}                // dye master editor, modal
  virtual void ADPPE(adppd& f) {}                 // colour-library editor, modal
  virtual void Listp(adppd& f) {}                 // job print, modal
};

AdppdServices& Services();
// Does not take ownership; nullptr goes back to the default services.
void SetServices(AdppdServices* s);
