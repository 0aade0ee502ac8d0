// NELIST: the QC result list. It previews the QC report of the samples that the analysis form
// selected (the selection files naqc2.d32 / naqc2.d12 and the reference curve in record 3 of
// naqc.d100) on its tall picture box and prints it: a page frame (title, batch header, the
// standard's row with its colour swatch), the colour-difference, K/S curve and strength plots,
// then either one pass/fail row per sample under the list's illuminant or one block per
// sample under three report illuminants. Its settings (title lines and position, tolerance,
// illuminants, value columns, plot scales, observer, formula) are kept in \NEQC\QC150.qzs.
//
// Every drawing routine draws the preview and, while PrintFlag is 1, the printer page with the
// same steps: one routine per drawing, over print::Canvas, called for each surface.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"

class NELIST : public forms::Form {
 public:
  NELIST();

  // The preview: a page-wide picture box, several pages tall, scrolled inside its viewport.
  forms::Frame Frame1{this, "Frame1"};
  forms::PictureBox Picture1{this, "Picture1"};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 5};        // preview position
  forms::ControlArray<forms::TextBox> Text1{this, "Text1", 0, 5};        // header lines 1..6
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 5};        // title line choice
  forms::ControlArray<forms::Label> Label2{
      this, "Label2", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18, 19, 21, 22, 23, 25, 26, 27, 29,
                       31, 32, 33, 34, 35, 36, 37, 38}};
  forms::ControlArray<forms::CommandButton> Command3{this, "Command3", 0, 1};   // title position +/-
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 17};       // dE tolerance
  forms::ControlArray<forms::CommandButton> Command2{this, "Command2", {0, 1, 2, 3, 4, 5, 8, 9}};
  forms::ControlArray<forms::Label> Label11{this, "Label11", 0, 1};      // layout
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 3};        // column mode
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 7};        // a choice only shown
  forms::Label Label10{this, "Label10"};                                 // language
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 2};   // END, PRINT, SAVE
  forms::ControlArray<forms::Label> Label12{this, "Label12", {0}};       // colour switch
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 2};        // marker size
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 13};       // value pick of the scales
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 2};        // dot size

  static constexpr int kMaxSamples = 500;

  // Form state (values at load).
  int32_t PageWidth = 11400;
  int32_t PreviewHeight = 78000;
  int16_t TitleChoice = 0;
  float DeTolerance = 0;
  int16_t ToleranceIndex = 0;
  std::array<int16_t, 6> ReportIlluminants{};   // positions 1..5 (1..3 report, 4 the list's)
  int16_t ColumnMode = 0;
  int16_t ReportLayout = 0;                      // 0 result list, 2 three illuminants
  int16_t DiffScale = 0, StrengthScale = 0;
  int16_t ScalePick = 0;
  int16_t MarkerSize = 120, DotSize = 120;
  std::string FormulaCaption, ObserverCaption;
  int16_t PrintFlag = 0;
  int16_t ColourFlag = 1;
  int16_t ReportBusy = 0, ReportPass = 0;
  std::array<float, 17> StandardCurve{}, SampleCurve{}, StandardKsCurve{}, SampleKsCurve{};   // 1..16
  std::array<int16_t, kMaxSamples + 1> SampleStrengths{};
  std::array<std::string, 10> ResultRowCells;
  float IlluminantResults[5][5] = {};            // T(r, c), r and c 1..4

  // Public methods.
  void prints2();
  // The three values of ColumnMode and dE of SampleCurve against StandardCurve under the
  // station's illuminant; false (values untouched) when a curve cannot be converted.
  bool juuup(float& first, float& second, float& third, float& dE);
  void PPRRREE(int32_t ja, int32_t jab, int16_t jnn, const std::string& NAM, const std::string& qzb, float dd,
               float mm);
  void prints();
  void pkkhh2(int16_t pass, float L, float a, float b);
  void PPRRR(int32_t ja, int32_t jab);
  // Mode 1: the sample count into Label2(9), StandardCurve from record 3 of naqc.d100 and the
  // header fields of record 2; mode 2: SampleCurve and the name of selected sample n. False
  // when mode 2 finds no such sample (the curve is then zeros and the name empty).
  bool get999(int16_t mode, int16_t n, std::string& name);
  // Reads selected sample n into SampleCurve and its name, converts it to L*a*b* (C, h) and
  // takes its curve-shape index M and its strength against the standard (sum SS); keeps the
  // strength in SampleStrengths. False, with 0 kept, for a sample that cannot be read or
  // converted.
  bool EvaluateSample(int16_t n, float SS, std::string& name, float& L, float& a, float& b, float& C, float& h,
                      float& M, float& strength);
  void vbdatp();
  void lab2(int16_t mode, float L1, float a1, float b1, float L2, float a2, float b2, int16_t iss);
  // The curves and strengths are indexed from 1 (element 0 unused), as the form keeps them.
  void PP04(int16_t mode, const float* values, int16_t colour, int16_t points, int16_t lineStyle);
  void PP05(int16_t mode, int16_t count, const int16_t* values, int16_t colour, int16_t columns, int16_t unused);
  void lab2b(int16_t mode, float L1, float a1, float b1, float L2, float a2, float b2, int16_t iss);
  void PP04b(int16_t mode, const float* values, int16_t colour, int16_t points, int16_t lineStyle);
  void PP05b(int16_t mode, int16_t count, const int16_t* values, int16_t colour, int16_t columns, int16_t unused);
  void DrawPageFrame();

  // Event handlers.
  void Form_Load();
  void Form_Activate();
  void Command1_Click(int index);
  void Command2_Click(int index);
  void Command3_Click(int index);
  void Label1_Click(int index);
  void Label2_Click(int index);
  void Label3_Click(int index);
  void Label4_Click(int index);
  void Label5_Click(int index);
  void Label6_Click(int index);
  void Label7_Click(int index);
  void Label8_Click(int index);
  void Label9_Click(int index);
  void Label10_Click();
  void Label11_Click(int index);
  void Label12_Click(int index);

  // The name of illuminant n (empty outside the table).
  static std::string IlluminantName(int n);
  // The shade remark of a sample against its standard (hue angles in degrees, chroma, strength
  // %, dE): the catalogue's "near" text up to dE 0.2, beyond it the worded shade description.
  static std::string ShadeRemark(float hStd, float cStd, float hSmp, float cSmp, float strength, float dE);
  // A strength as SampleStrengths keeps it: rounded, halves to even, held to the 16-bit range.
  static int16_t StrengthEntry(float strength);
  // A number taken from a caption: its leading value, rounded to a whole number.
  static int16_t CaptionNumber(const std::string& caption);

 private:
  void Layout();
  template <class A> void MarkIn(A& array, int index);
  void ApplySetting(int16_t record, const std::string& value);
  std::string SettingText(int16_t record) const;
  void ShowFormula();
  void ShowObserver();
  // The scales and the empty plots both report layouts start with.
  void PlotFrames();
  // The drawing of one surface (preview or printer page).
  void FrameOn(print::Canvas& c, bool printer);
  void HeadingOn(print::Canvas& c, bool printer);
  void RowOn(print::Canvas& c, int32_t top);
  void BlockGridOn(print::Canvas& c);
  void BlockTextsOn(print::Canvas& c, bool printer, int16_t jnn, const std::string& NAM, const std::string& qzb,
                    float dd, float mm);
  print::Canvas& Preview() { return Picture1.canvas; }
  static print::Canvas& Paper();
  void TellPrinted(bool drawn);
  // Text colour: the palette colour, or black when the report is printed without colours.
  forms::Color Tint(int palette) const;
  // The verdicts of the rows of the last block that could be evaluated.
  std::array<bool, 4> ResultValid{};
  // The standard's L*, a*, b* under the frame's illuminant (the last frame drawn).
  float FrameL = 0, FrameA = 0, FrameB = 0;
};

// Shows the result list modally, as the analysis form's report command does once it has written
// the selection and the reference curve; returns when END closes it. The illuminant, observer,
// formula and language it leaves in colorqc::G() are the station's settings from then on.
void ShowResultList();
