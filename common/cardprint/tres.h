// Form tres: the dispensed-recipe card window. It shows one month of the dispensing history,
// edits the card layouts of tres.dat and draws one card per history record on a preview canvas
// and on the printer, in a grid of cards per page.
//
// The card printer program tresb runs it as a batch: its Form_Load reads the command line
// (a range "0" + first + last, or a list: the count N and N record numbers of six digits
// each), prints those cards of the current month and ends the program before the window is
// shown. The console builds the same window in and opens it from its screens; that build
// takes no command line and ends its printer document when a print run has drawn the last
// card of its range.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/records/history.h"
#include "common/records/printlayout.h"

#include "common/cardprint/card.h"
#include "common/cardprint/cardfiles.h"
#include "platform/forms/forms.h"
#include "platform/forms/layout.h"
#include "platform/print/canvas.h"

class tres : public forms::Form {
 public:
  // Browser: the history browser's build, which derives its own window from this one.
  enum class Build { CardPrinter, Console, Browser };
  explicit tres(Build build = Build::CardPrinter);
  ~tres() override = default;

  // --- controls -------------------------------------------------------------------------
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 50};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 14};    // line numbers
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 14};    // code
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 14};    // actual amount
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 14};    // unit
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 14};    // kind
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 59};    // list: record number
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 59};    // list: job code
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 14};    // requested amount
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 7};   // layout selector
  forms::ControlArray<forms::Label> Label11{this, "Label11", 0, 9};   // quick ranges
  forms::ControlArray<forms::Label> Label12{this, "Label12", 0, 9};   // years
  forms::ControlArray<forms::Label> Label13{this, "Label13", 0, 11};  // months
  forms::ControlArray<forms::Label> Label14{this, "Label14", 0, 11};  // month counts
  forms::ControlArray<forms::Label> Label15{this, "Label15", 0, 39};  // search hits
  forms::ControlArray<forms::Label> Label16{this, "Label16", 0, 14};  // cup number
  forms::ControlArray<forms::TextBox> Text2{this, "Text2", 0, 45};
  forms::TextBox Text1{this, "Text1"};
  forms::TextBox Text3{this, "Text3"};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 8};
  forms::PictureBox Picture1{this, "Picture1"};

  // --- window state -----------------------------------------------------------------------
  std::string HistoryYear;
  int16_t HistoryMonth = 0;
  std::string HistoryName;
  int16_t PreviewShown = 0;
  int16_t PrintToPrinter = 0;
  std::array<int32_t, 9> PrintList{};   // 1..8
  int16_t CardLayoutNo = 1;
  std::string SavedBoxText;
  int32_t ShownRecord = 0;
  int16_t WeightsView = 0;
  int16_t TestCounter = 0;

  // The argument text after the program name (tresb only).
  std::string CommandLine;
  // Cards that went to the printer in this run.
  int32_t CardsPrinted = 0;
  // How long tresb tries again to write a card document that could not be written (a disk
  // full for a moment), in seconds.
  int RetrySeconds = 15;
  // Where tresb notes the cards it could not write, one line each, for the console to tell.
  static constexpr const char* kMissingCardsFile = "c:\\veskexe\\dat\\tresmiss.txt";
  // Where tresb notes each run whose cards it wrote, one line each (the month's set, a TAB and
  // the command line), so that a console started after the one that handed them over knows
  // they are printed.
  static constexpr const char* kPrintedCardsFile = "c:\\veskexe\\dat\\tresdone.txt";

  // --- procedures -------------------------------------------------------------------------
  virtual void Form_Load();
  // The documents of this run that reached neither a file nor a printer, after trying again
  // for RetrySeconds; empty when every card was written. Says why in `why`.
  int UnwrittenDocuments(std::string& why);
  void pvbvb();
  void PUTPP(int mode);
  void PUTPP2();
  void ppkkkk(int32_t r, int32_t x, int32_t y);
  void PRINTS2(int32_t r, int16_t& worst);
  void PRINTS2(int32_t r) {
    int16_t w = 0;
    PRINTS2(r, w);
  }
  void PRINTSS(int mode);
  void j8889();
  void lisepp(int mode);

  // --- events ---------------------------------------------------------------------------
  virtual void Command1_Click(int index);
  void Label1_Click(int index);
  virtual void Label7_Click(int index);
  void Label10_Click(int index);
  void Label11_Click(int index);
  void Label12_Click(int index);
  void Label13_Click(int index);
  virtual void Label15_Click(int index);
  void Picture1_Click();
  void Text2_GotFocus(int index);
  virtual void Text2_KeyPress(int index, int& key);
  void Text2_KeyDown(int index, int& code, int shift);
  virtual void Text2_LostFocus(int index);

  // The printer the cards go to while PrintToPrinter is 1 (the program's printer).
  print::Canvas& Printer();

  Build build() const { return build_; }

 protected:
  // Where the controls stand (tres_layout.cpp); a second build passes the groups of its own
  // controls, which go below the choices beside the card preview.
  void Layout(std::vector<forms::lay::Node> extras = {});

  // What a second build of the window changes: where its history lives and how its weights
  // are kept, and what it adds to the record display, the list, the search and the print run.
  // History set `name` into and from the buffers below (the console's procedure here).
  virtual void HistoryFile(int16_t mode, int32_t& record, const std::string& name);
  virtual records::DispenseHistoryRecord& HistoryBuffer();
  virtual records::DispenseHistoryAmountsRecord& AmountsBuffer();
  // Card layouts of tres.dat into and from the layout buffer.
  virtual bool LayoutFile(int16_t mode, int16_t& record, const std::string& name);
  virtual records::PrintLayoutRecord& LayoutBuffer();
  // Target (weighed false) or weighed weight of a line in hundredths of a gram.
  virtual double WeightHundredths(bool weighed, int line);
  // Text colour of the amount column before a record is shown.
  virtual int AmountTextColour() const { return 0; }
  // After the fifteen lines of a record above 0 were filled, before its header.
  virtual void AfterRecordLines() {}
  // After a month was chosen, before its list is built.
  virtual void MonthChosen() {}
  // After the list was built.
  virtual void AfterList() {}
  virtual bool SearchMatches(const std::string& code, const std::string& key) const { return code == key; }
  // Records of a print run once the range is clamped to first..last.
  virtual std::vector<int32_t> RunRecords(int32_t first, int32_t last);
  // Items the build draws after the layout captions of a card.
  virtual void DrawCardExtras(cardprint::CardPen& pen) {}

  // Integer value of a box text (leading number, rounded half to even).
  int32_t BoxValue(int index) const;
  int32_t HistoryCount(const std::string& name);

 private:
  // Where the controls stand (tres_layout.cpp).
  // Ends the card printer's run; a run that printed no card says so first.
  [[noreturn]] void EndCardPrinter();
  cardprint::CardGrid GridFromBoxes() const;
  // One cell of the grid: draws the card and moves to the next cell. False when the preview
  // page is full and drawing must stop.
  bool CardAt(int32_t r, cardprint::CardGrid& g);
  void ShowPreview();
  void CloseWindow();
  // Records first..last of the month read at once for a print run or a list page, which the
  // reads of them one by one then take from (this build's own history files only; a second
  // build that reads other files reads each record itself).
  void ReadRunAtOnce(int32_t first, int32_t last);

  Build build_;
  cardprint::plsdat::HistoryRun run_;
};
