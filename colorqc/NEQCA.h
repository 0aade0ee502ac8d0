// NEQCA: the QC station's main screen. The standard area (code, two short fields, date,
// remark, the SAMPLE and CONFIRM curves and a page of the standards list), the detail area (one
// detail record and a page of the standard's details) and the batch list (17 visible rows of up
// to 500 samples with their evaluation against the standard), the option labels, the
// measurement through the outside measuring program and the three plots.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/launch/launch.h"

class NEQCA : public forms::Form {
 public:
  NEQCA();

  // Label1: captions, option labels and value fields (the indexes the screen uses).
  forms::ControlArray<forms::Label> Label1{this, "Label1",
                                           {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 20, 21, 22,
                                            23, 24, 25, 26, 27, 28, 35, 36, 37, 38, 39, 45, 46, 47, 48, 49, 50, 51,
                                            52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 67, 68, 69, 70, 71,
                                            72, 73, 74, 75, 76, 77, 78, 79, 80}};
  // Standards page (code, field A, field B), detail page (texts 1, 2, QTY): rows 0..15.
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 15};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 15};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 15};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 15};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 15};
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 15};
  // Batch rows 0..16: curve-shape index, strength, dE, shade text, entry number.
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 16};
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 16};
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 16};
  forms::ControlArray<forms::Label> Label11{this, "Label11", 0, 16};
  forms::ControlArray<forms::Label> Label12{this, "Label12", 0, 16};
  forms::ControlArray<forms::Label> Label14{this, "Label14", 0, 3};
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19}};
  forms::ControlArray<forms::TextBox> Text2{this, "Text2", 0, 16};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", {0, 1, 2, 3, 5}};
  forms::ControlArray<forms::CommandButton> Command2{this, "Command2", 0, 2};
  forms::ControlArray<forms::CommandButton> Command3{this, "Command3", 0, 1};
  forms::ControlArray<forms::CommandButton> Command4{this, "Command4", 0, 1};
  forms::ControlArray<forms::CommandButton> Command5{this, "Command5", 0, 2};
  forms::ControlArray<forms::CommandButton> Command6{this, "Command6", 0, 3};
  forms::ControlArray<forms::CommandButton> Command7{this, "Command7", 0, 1};
  forms::CommandButton Command8{this, "Command8"};
  forms::PictureBox Picture1{this, "Picture1"};
  forms::PictureBox Picture2{this, "Picture2"};
  forms::PictureBox Picture3{this, "Picture3"};
  forms::Timer Timer1{this, "Timer1"};

  static constexpr int kSlots = 500;

  // Screen state shared by the handlers.
  int16_t Activated = 0, EntryMode = 2, StandardSlot = 11, ViewMode = 70, DeleteMark = 0, DateFilled = 0;
  int16_t MeasureTarget = 0, BatchEntry = 1, BatchRow = 0;
  // When the pending measurement was asked for (the app's clock, ms): the measuring program
  // answers within kMeasureAnswerMs, or the station says it had no answer.
  double MeasureSince = 0;
  static constexpr double kMeasureAnswerMs = 10000;
  // The measuring program this screen started: one copy at a time (a request made while it
  // still runs is left to it, in the hand-off file).
  launch::OneCopy MeasuringProgram;
  int16_t StandardListMode = 1, DetailListMode = 1;
  int16_t PlotScale = 0, StrengthPlotScale = 0;
  std::array<int32_t, kSlots + 1> BatchCurveRefs{}, BatchNoteRecords{}, StandardDetailList{};
  std::array<std::string, kSlots + 1> BatchSampleNames;
  // Evaluation results (16 points, index 1..16).
  std::array<float, 17> StandardCurve{}, SampleCurve{}, StandardShapeCurve{}, SampleShapeCurve{};
  std::array<float, 3> StandardLab{};
  float StandardStrength = 0;
  // The weighting tables were missing or short at start (named in a message then).
  bool TablesMissing = false;

  // Start-up, captions, options (the option labels).
  void Form_Load();
  void Form_Activate();
  void NNTT(int16_t mode);
  void vbdatp();
  void Label1_Click(int index);
  // Measurement.
  void Command2_Click(int index);
  void PPKKSS();
  void Timer1_Timer();
  // Evaluation and lists.
  void prints(int16_t mode, int32_t& value);
  void prints(int16_t mode) { int32_t v = 0; prints(mode, v); }
  void pkkpp();
  void pkkhh();
  void pkkhhb();
  void ssss40();
  // Names the illuminant, observer and formula in force on Label1(69), (73) and (80).
  void ShowConditions();
  void lab2(int16_t mode, float& L1, float& a1, float& b1, float& L2, float& a2, float& b2);
  void PP04(int16_t mode, const float* values1, int16_t colour, int16_t points, int16_t lineStyle);
  void PP05(int16_t mode, int16_t count, int16_t& scale, const std::vector<int16_t>& values1, int16_t colour,
            int16_t columns);
  void clss(int16_t a = 0, int16_t b = 0);
  // Rows.
  void Label2_Click(int row);
  void Label5_Click(int row);
  void Label12_Click(int row);
  // Selects a batch row as the measurement hand-over does: never through the delete mark.
  void SelectBatchRow(int row);
  void Picture1_Click();
  void Picture3_Click();
  // Standards, details and batches.
  bool PUTGET1(int16_t mode, int32_t& record);
  bool PUTGET2(int16_t mode, int32_t& record);
  bool PUTGET3(int16_t mode, int32_t& head, int16_t& count);
  void PRINT2(int16_t mode);
  void PRINT3(int16_t mode);
  void pu999();
  void Command1_Click(int index);
  void Command3_Click(int index);
  void Command4_Click(int index);
  void Command5_Click(int index);
  void Command6_Click(int index);
  void Command7_Click(int index);
  void Command8_Click();
  // Entry boxes.
  void Text1_GotFocus(int i);
  void Text1_KeyDown(int i, int& code, int shift);
  void Text1_KeyPress(int i, int& key);
  void Text1_LostFocus(int i);
  void Text2_GotFocus(int i);
  void Text2_KeyDown(int i, int& code, int shift);
  void Text2_KeyPress(int i, int& key);
  void Text2_LostFocus(int i);

  // A number shown in a caption (0 when it does not start with one).
  static int32_t Number(const forms::Label& l);
  // The curve of a reference (above 0 QC32.qzs, below 0 QC32b.dat) in percent; false for 0 or
  // a curve that cannot be read.
  static bool ReadCurve(int32_t ref, std::array<float, 17>& curve);

 private:
  void Layout();
  void Evaluate(int32_t ref, float& L1, float& a1, float& b1, float& C1, float& h1, float& dL, float& da, float& db,
                float& dC, float& dH, float& dE, float& M, float& strength, bool& haveStrength, float& C0, float& h0);
  void ShowSampleValues(float L, float a, float b, float C, float h, float dL, float da, float db, float dC, float dH);
  bool Refuse(const std::string& why);
  // A new record saved whose index key could not be written: told, and noted for a rebuild.
  void IndexNotWritten();
  bool StoreStandardAnyway();
  // The standard whose missing curve was last reported (batch rows shown as 99).
  int32_t NoCurveTold = -1;
  void FillBatchRows();
  void ShowStandardsList();
  void ClearBatchRows();
};
