// lch555: the multi-sample analysis form of the QC station. It shows the batch that the main
// screen exported (one standard, up to 500 samples) against a reference in a 28-row result grid,
// draws the a*b* difference chart, the strength chart or the K/S curve chart, groups the samples
// by hue sector and strength band with group statistics, ranks them, deletes samples or whole
// groups from the batch, exports the batch to the outside viewer and opens the QC result list.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "colorqc/NEQCbatch.h"
#include "colorqc/NEQCplots.h"
#include "platform/forms/forms.h"

namespace colorqc {

// Program globals of the analysis: the members of the nine hue groups and the nine strength-band
// groups (elements 0..8 for groups 1..9), each a run of three-digit record numbers ("005").
struct AnalysisGlobals {
  std::array<std::string, 9> HueGroupMembers;
  std::array<std::string, 9> BandGroupMembers;
};
AnalysisGlobals& AG();
void ResetAnalysisGlobals();

}  // namespace colorqc

class lch555 : public forms::Form {
 public:
  lch555();

  static constexpr int kRows = 28;
  static constexpr int kMaxSamples = 500;

  forms::PictureBox Picture1{this, "Picture1"};
  // The result grid: name, three values, shade text, record number.
  forms::ControlArray<forms::Label> Label16{this, "Label16", 0, kRows - 1};
  forms::ControlArray<forms::Label> Label17{this, "Label17", 0, kRows - 1};
  forms::ControlArray<forms::Label> Label18{this, "Label18", 0, kRows - 1};
  forms::ControlArray<forms::Label> Label19{this, "Label19", 0, kRows - 1};
  forms::ControlArray<forms::Label> Label20{this, "Label20", 0, kRows - 1};
  forms::ControlArray<forms::Label> Label21{this, "Label21", 0, kRows - 1};
  forms::ControlArray<forms::Label> Label22{this, "Label22", 0, 9};   // page buttons
  forms::ControlArray<forms::Label> Label7{this, "Label7", 0, 68};    // headers, values, buttons
  // Hue sectors: sector count buttons, limits and threshold, counts and statistics.
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 8};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 16};
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 8};
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 8};
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 8};
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 8};
  // Strength bands: limits, counts, statistics.
  forms::ControlArray<forms::Label> Label9{this, "Label9", 0, 17};
  forms::ControlArray<forms::Label> Label10{this, "Label10", 0, 8};
  forms::ControlArray<forms::Label> Label11{this, "Label11", 0, 8};
  forms::ControlArray<forms::Label> Label12{this, "Label12", 0, 8};
  // Value palette and its ranges.
  forms::ControlArray<forms::Label> Label14{this, "Label14", 0, 19};
  forms::ControlArray<forms::Label> Label15{this, "Label15", 0, 5};
  forms::Label Label8{this, "Label8"};     // delete switch
  forms::Label Label13{this, "Label13"};   // language switch
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", {0, 2, 3}};
  forms::CommandButton Command2{this, "Command2"};   // export to the viewer

  // --- form state ------------------------------------------------------------------------
  int16_t DrawKind = 57, Draw1Scale = 2, Draw2Scale = 0, TableView = 44;
  int16_t ReferenceKind = 0, ReferenceSample = 0;
  int16_t HueGroupChoice = 0, BandGroupChoice = 0;
  int16_t CountedSectors = 0, SectorCount = 0, PaletteChoice = 3, PageStart = 1;
  int16_t DeleteArmed = 0, ReportCopyFlag = 0, ResetMarks = 0, EvaluationSuspended = 0;
  std::array<int16_t, kMaxSamples + 1> DisplayOrder{};
  NEQCbatch::Curve ReferenceCurve{}, SampleCurve{}, ReferenceKsCurve{}, SampleKsCurve{}, ReportReferenceCurve{};
  // Chart geometry (the a*b* chart) and the hue sectors.
  int16_t PlotCentreX = 0, PlotCentreY = 0;
  float PlotRadius = 0, PlotPointX = 0, PlotPointY = 0, PointerX = 0, PointerY = 0;
  float SectorHandleRadius = 100;
  int16_t SelectedSectorHandle = 0;
  std::array<float, 9> SectorHandleX{}, SectorHandleY{}, SectorHandleAngle{};   // 1..8
  std::array<float, 10> SectorLow{}, SectorHigh{}, SectorPointCount{};           // 1..9
  std::array<float, 10> BandLow{}, BandHigh{}, BandPointCount{};                 // 1..9
  // Marker size of the list plots (unused here; the analysis chart's marker is 120).
  int16_t MarkerSize = 120;

  // True while an evaluation runs; an evaluation asked for meanwhile runs once it has ended.
  bool Evaluating() const { return evaluating_ > 0; }

  // The report command opens the QC result list through this (set by the program); without
  // it the command says so in a message.
  static std::function<void()>& OpenReport();

  // --- methods ---------------------------------------------------------------------------
  void qcp333();
  void gh111(int16_t& s);
  void P888();
  void lab2(int16_t s, float L1, float a1, float b1, float L2, float a2, float b2, int16_t iss);
  void vbdatp();
  void pkkhh();
  void PP04(int16_t s, const NEQCbatch::Curve& r, int16_t oo, int16_t N1, int16_t DR);
  void PP05(int16_t s, int16_t j, const std::vector<int16_t>& r, int16_t oo, int16_t N1, int16_t DR);
  void get999(int16_t mode, int16_t n, NEQCbatch::Curve& curve, std::string& name);
  void CIE3();
  void CIE1(int16_t& n);
  void CIE2();
  void pkkhh2(const std::string& members);
  void zzzppp();

  // --- events ----------------------------------------------------------------------------
  void Form_Load();
  void Form_Activate();
  void Command1_Click(int index);
  void Command2_Click();
  void Label1_Click(int index);
  void Label2_Click(int index);
  void Label3_Click(int index);
  void Label7_Click(int index);
  void Label8_Click();
  void Label9_Click(int index);
  void Label10_Click(int index);
  void Label13_Click();
  void Label14_Click(int index);
  void Label15_Click(int index);
  void Label21_Click(int row);
  void Label22_Click(int index);
  void Picture1_Click();
  void Picture1_MouseMove(int button, int shift, float x, float y);

  // The batch difference: CIE 1976/1994 by the formula setting, CMC for formulas 0 and 3 (dL, dC,
  // dH then the weighted terms; da, db plain).
  static void BatchDifference(float L1, float a1, float b1, float L2, float a2, float b2, float& dL, float& da,
                              float& db, float& C1, float& C2, float& h1, float& h2, float& dC, float& dH, float& dE);
  // Hue <-> plot angle, the same rule both ways (90 - v below 90, else 450 - v).
  static float TurnAngle(float v);
  // An L*, a* or b* field of the viewer's export file: "###0.0#", cut to 8 characters.
  static std::string ExportValue(float v);
  // Number shown in a caption (its leading numeric value, 0 when none).
  static double Value(const forms::Label& l);
  // Samples the evaluation takes: the caption count, at most 500.
  int16_t SampleCount() const;

 private:
  struct Lab {
    bool ok = false;
    float L = 0, a = 0, b = 0, C = 0, h = 0;
  };
  void PlaceControls();
  NEQCbatch::Captions BatchCaptions();
  // Reads and converts a sample, once per evaluation (the rankings reuse the values).
  Lab SampleLab(int16_t rec);
  Lab CurveLab(const NEQCbatch::Curve& c);
  Lab TakeReference(const char* mask, const char* hueMask, float& Rs);
  void RunEvaluation();
  // The texts every row of one pass shows alike, each taken from the caption catalogue once
  // for the pass: the heads of the catalogue view (set over the grid once) and the shade text
  // of a sample within reach of the reference.
  struct RowTexts {
    bool headsShown = false;
    std::optional<std::array<std::string, 3>> catalogueHeads;
    std::optional<std::string> near;
  };
  void FillRow(RowTexts& texts, int row, int16_t rec, const std::string& name, const Lab& ref, const Lab& s,
               float dL, float da, float db, float dC, float dH, float dE, float M, float S, bool group);
  void Mark(forms::ControlArray<forms::Label>& a, int first, int last, int chosen, int on, int off);
  void ChooseGroup(bool hue, int index);
  void ShowSamplesWarning();

  int evaluating_ = 0;
  bool evaluationPending_ = false;
  bool warnedTooMany_ = false;
  // Per-evaluation cache of the samples' colour values (index = record number).
  std::vector<Lab> labCache_;
  // Records whose curve could not be read or converted in the last evaluation.
  std::vector<bool> unreadable_;
};
