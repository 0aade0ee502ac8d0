// NELIST: where the result list's controls stand. The preview page on the left in its viewport;
// on the right the title, preview position and batch header, then the tolerance, the colour
// settings and layout, the value columns, the plot scales and the commands.
#include "colorqc/NELIST.h"
#include "colorqc/cie.h"
#include "common/fieldwords.h"

// Builds the control tree of the result list's window and hands it to SetLayout as one row: the
// preview frame at a fixed size, then two columns of grouped settings. Loops first gather the
// repeated cells (title lines, tolerance marks, value columns, report illuminants, scale picks) in
// vectors, and the nested call then places each vector in a grid. The column count of a grid has
// to match the order in which its loop pushed the cells, and the loop ranges have to stay inside
// the control arrays that the class declares.
void NELIST::Layout() {
  using namespace forms::lay;
  // The batch header, the settings and the option names change with the files and the clicks:
  // each label is sized from the longest words it can be given.
  using records::FullFieldWords;
  const std::vector<std::string> illuminants(std::begin(cie::kIlluminantNames), std::end(cie::kIlluminantNames));
  const std::vector<std::string> formulas(std::begin(cie::kFormulaNames), std::end(cie::kFormulaNames));
  std::vector<Node> titles;
  for (int i = 0; i <= 5; ++i) {
    titles.push_back(Cell(Text1[i]).Chars(22));
    titles.push_back(Cell(Label9[i]).W(300));
  }
  std::vector<Node> tolerances;
  for (int i = 0; i <= 17; ++i) tolerances.push_back(Cell(Label3[i]).W(420));
  std::vector<Node> columns;
  // Label2 has no element 28, so the caption indexes are listed instead of counted up. Each
  // caption is pushed just before its Label4 mark, which keeps the pair on one row of the
  // two-column grid.
  const int captions[4] = {25, 26, 27, 29};
  for (int i = 0; i <= 3; ++i) {
    columns.push_back(Cell(Label2[captions[i]]).Sample("DL Dc Dh"));
    columns.push_back(Cell(Label4[i]).W(300));
  }
  std::vector<Node> report;
  // Position p owns the buttons 2(p-1) and 2(p-1)+1 and the caption 20+p: p = 2 gives Command2(2),
  // Command2(3) and Label2(22). These three cells fill one row of Grid(3, report), so an extra or
  // missing cell would shift the rows after it.
  for (int p = 1; p <= 3; ++p) {
    report.push_back(Cell(Command2[2 * (p - 1)]).W(360));
    report.push_back(Cell(Command2[2 * (p - 1) + 1]).W(360));
    report.push_back(Cell(Label2[20 + p]).Says(illuminants).Chars(6));
  }
  auto sizes = [](forms::ControlArray<forms::Label>& a) {
    std::vector<Node> v;
    for (int i = 0; i <= 2; ++i) v.push_back(Cell(a[i]).W(420));
    return v;
  };
  // Fourteen marks make two full rows of Grid(7, picks), just as the eighteen tolerance marks make
  // three of Grid(6, tolerances).
  std::vector<Node> picks;
  for (int i = 0; i <= 13; ++i) picks.push_back(Cell(Label5[i]).W(420));
  SetLayout(Row({
      Cell(Frame1).W(11460).H(11010),
      Col({
          Group("標題 Title",
                Col({Row({Cell(Label2[31]), Cell(Label2[32]).Chars(5).Says({"88888", "-8888"}), Cell(Command3[0]).W(360), Cell(Command3[1]).W(360)}),
                     Grid(2, titles)})),
          Group("預覽頁 Preview page",
                Grid(4, {Text("頁首 Top"), Cell(Label1[0]).W(360), Cell(Label1[1]).W(360), Cell(Label1[2]).W(360),
                         Text("頁中 Middle"), Cell(Label1[3]).W(360), Cell(Label1[4]).W(360), Cell(Label1[5]).W(360)})),
          Group("批次 Batch",
                Col({Row({Cell(Label2[1]), Cell(Label2[2]).Chars(16).Says(FullFieldWords(16))}),
                     Row({Text("欄 A B"), Cell(Label2[3]).Chars(4).Says(FullFieldWords(4)), Cell(Label2[4]).Chars(4).Says(FullFieldWords(4)), Text("樣品 Samples"),
                          Cell(Label2[9]).Chars(3).Says({"888"})}),
                     Row({Cell(Label2[5]), Cell(Label2[7]).Chars(16).Says(FullFieldWords(16))}),
                     Row({Cell(Label2[6]), Cell(Label2[8]).Chars(16).Says(FullFieldWords(16))}),
                     Row({Cell(Label2[10]), Cell(Label2[11]).Chars(4).Says(FullFieldWords(4)), Cell(Label2[12]), Cell(Label2[13]).Chars(2).Says(FullFieldWords(2)),
                          Cell(Label2[14]), Cell(Label2[15]).Chars(2).Says(FullFieldWords(2))})})),
      }),
      Col({
          Group("合格判定 Tolerance", Col({Grid(6, tolerances).Uniform(), Cell(Label2[38])})),
          Group("光源 公式 Illuminants, formula",
                Col({Row({Cell(Label2[18]).Says(formulas), Cell(Label2[19]).Chars(2).Says({"10", "2"})}),
                     Row({Text("清單 List"), Cell(Command2[8]).W(360), Cell(Command2[9]).W(360),
                          Cell(Label2[33]).Says(illuminants).Chars(6)}),
                     Row({Text("排版 Layout"), Cell(Label11[0]).W(420), Cell(Label11[1]).W(420)}),
                     Grid(3, report)})),
          Group("欄位 Columns", Row({Grid(2, columns), Grid(4, Each(Label8)).Uniform()})),
          Group("圖 Plots",
                Col({Row(Join({{Cell(Label2[34]), Cell(Label2[35]).Chars(3).Says({"888"})}, sizes(Label6)})),
                     Grid(7, picks).Uniform(),
                     Row(Join({{Cell(Label2[36]), Cell(Label2[37]).Chars(3).Says({"888"})}, sizes(Label7)}))})),
          Row({Cell(Label10).Says({"English", "中文", "語言"}), Cell(Command1[1]), Cell(Label12[0]).W(300).H(300)}),
          Row({Cell(Command1[2]), Cell(Command1[0])}),
      }),
  }));
}
