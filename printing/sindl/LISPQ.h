// Form LISPQ of the recipe-sheet printer sindl: a recipe sheet of 236 free fields (fifteen recipe
// lines, two header blocks, a batch row and a notes column with their captions), filled by hand or
// from the recipe the hub hands over, weighed, archived by month and printed in one of 18 layouts
// with its ruled lines. The layout designer (field attributes, templates, ruled lines) and the
// print runs (the sheet on screen, a range, the sheets saved since the last run) are part of it.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/forms/forms.h"
#include "platform/print/canvas.h"

class Line2;
class KKFFf;

class LISPQ : public forms::Form {
 public:
  LISPQ();
  ~LISPQ() override;

  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 242};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 40};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 17};   // layouts
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 25};   // month list
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 11};   // months
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 5};    // years
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 3};    // preview origin
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 1};    // GET / PUT
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 16};
  forms::ControlArray<forms::CommandButton> Command2{this, "Command2", 0, 2};
  forms::PictureBox Picture1{this, "Picture1"};
  forms::Timer Timer1{this, "Timer1"};

  int16_t SheetYear = 0, SheetMonth = 0, LayoutNo = 1, CurrentField = 0, EnterTarget = 0;
  int16_t ViewOffsetX = 0, ViewOffsetY = 0, SaveNumberSource = 23, OverlayShown = 0, Activated = 0;
  // Recipe lines 1..15 (index 0..14) that hold a recipe's component (imported from the hand-over
  // or recalled with an archived sheet), and those whose kind came with it: a layout's template
  // is stored without them, so the next hand-over finds those lines free.
  std::array<bool, 15> RecipeLine{}, RecipeKind{};
  int16_t YearButton = 0, AutoPrint = 0;
  // Sheets saved since the last queue print, each with the month file it was saved to;
  // element 0's record is the count.
  struct Queued {
    int32_t record = 0;
    int16_t year = 0, month = 0;
  };
  std::array<Queued, 1001> SavedQueue{};

  // --- procedures -------------------------------------------------------------------------
  void Form_Load();
  void Form_Activate();
  void clsasss();
  void PPCCA(int16_t mode);
  void ppppp(int16_t mode);
  bool prints(int16_t mode, int32_t record, int16_t year, int16_t month);
  void PGETT();
  void TIMEPPP();
  void listppp(int16_t& result);
  void stoppp();
  void getppp(int16_t& count);
  void pprrdd7();
  static void k8ddd(int16_t kind, float base, float strength, float amount, float& part, float& result);

  // --- events -----------------------------------------------------------------------------
  void Timer1_Timer();
  void Command1_Click(int index);
  void Command2_Click(int index);
  void Label1_Click(int index);
  void Label2_Click(int index);
  void Label3_Click(int index);
  void Label4_Click(int index);
  void Label5_Click(int index);
  void Label6_Click(int index);
  void Label7_Click(int index);
  void Picture1_MouseMove(double x, double y);
  void Text1_GotFocus(int index);
  void Text1_KeyPress(int index, int& key);
  void Text1_KeyDown(int index, int& code, int shift);
  void Text1_LostFocus(int index);

  // The printer the sheets go to.
  virtual print::Canvas& Printer();
  // True while a search or print run is going on; clicks that would start another are refused.
  bool Busy() const { return busy_ > 0; }

  std::unique_ptr<Line2> LineEditor;
  std::unique_ptr<KKFFf> NameLists;

 private:
  // Places the controls: the sheet and the panel below it where they stand on the printed
  // form's screen, the designer's and the archive's buttons in titled groups.
  void Layout();
  int32_t IntOf(int box) const;
  double ValOf(int box) const;
  // Reports a file that could not be read or written; false then.
  bool FileOk(bool ok, const std::string& what);
  void Highlight(forms::ControlArray<forms::Label>& a, int chosen, int first, int last);
  void StoreAttribute(int box);
  void CheckRange(int box);
  // Recalls the sheet of list entry k (a click on it once no run is going on).
  void Recall(int k);
  int busy_ = 0;
};
