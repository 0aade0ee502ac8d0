// NEQCA: where the main screen's controls stand. Four columns: the standard with its curves and
// the standards page; the detail with the detail page; the batch list with its evaluation
// columns and page buttons; the colour values, the options and the three plots.
#include "colorqc/NEQCA.h"
#include "colorqc/cie.h"
#include "colorqc/neqceval.h"
#include "common/fieldwords.h"

void NEQCA::Layout() {
  using namespace forms::lay;
  // The lists, counts, values and option names change with the records and the measurements:
  // each label is sized from the longest words it can be given (a record field at its full
  // length, a count at its format's width, a colour value at "-888.88").
  const std::vector<std::string> code = records::FullFieldWords(16), field4 = records::FullFieldWords(4), value = {"-888.88"};
  const std::vector<std::string> count7 = {"8888888"}, count8 = {"88888888"};
  std::vector<Node> standards;
  for (int r = 0; r <= 15; ++r) {
    standards.push_back(Cell(Label2[r]).Chars(16).Says(code));
    standards.push_back(Cell(Label3[r]).Chars(4).Says(field4));
    standards.push_back(Cell(Label4[r]).Chars(4).Says(field4));
  }
  std::vector<Node> details;
  for (int r = 0; r <= 15; ++r) {
    details.push_back(Cell(Label5[r]).Chars(16).Says(code));
    details.push_back(Cell(Label6[r]).Chars(16).Says(code));
    details.push_back(Cell(Label7[r]).Chars(5).Says({"-8888888", "88888888"}));
  }
  std::vector<Node> batch = {Cell(Label1[9]), Cell(Label1[4]), Cell(Label1[5]), Cell(Label1[6]), Cell(Label1[7]),
                             Cell(Label1[8])};
  std::vector<std::string> shadeWords = NEQC::ShadeDescriptionWords();
  shadeWords.insert(shadeWords.end(), {"Near", "接近 Near"});
  for (int r = 0; r <= 16; ++r) {
    batch.push_back(Cell(Label12[r]).Chars(3).Says({"888"}));
    batch.push_back(Cell(Text2[r]).Chars(12));
    batch.push_back(Cell(Label8[r]).Chars(6).Says({"99", "888.88", "-1.00"}));
    batch.push_back(Cell(Label9[r]).Chars(6).Says({"8888.8"}));
    batch.push_back(Cell(Label10[r]).Chars(6).Says({"888.88"}));
    // A description of three words together wraps over two lines inside its cell: the batch
    // column keeps the width the screen has.
    batch.push_back(Cell(Label11[r]).Says(shadeWords).W(2400).Lines(2));
  }
  std::vector<Node> values = {Text(""), Text("L*"), Text("a*"), Text("b*"), Text("C*"), Text("h")};
  // The rows' names follow the curve chosen and the language of the captions.
  values.push_back(Cell(Label14[2]).Says({"SAMPLE", "CONFIRM", "標準 SAMPLE", "確認 CONFIRM"}));
  for (int i = 20; i <= 24; ++i) values.push_back(Cell(Label1[i]).Chars(6).Says(value));
  values.push_back(Cell(Label14[3]).Says({"CONFIRM", "確認 CONFIRM"}));
  for (int i = 35; i <= 39; ++i) values.push_back(Cell(Label1[i]).Chars(6).Says(value));
  values.push_back(Text("Δ"));
  for (int i = 45; i <= 49; ++i) values.push_back(Cell(Label1[i]).Chars(6).Says(value));
  std::vector<std::string> illuminants(std::begin(cie::kIlluminantNames), std::end(cie::kIlluminantNames));
  std::vector<std::string> formulas(std::begin(cie::kFormulaNames), std::end(cie::kFormulaNames));
  const std::vector<std::string> curve = {"-8888888", "88888888"};
  SetLayout(Row({
      Col({
          Group("標準 Standard",
                Col({Row({Cell(Label1[0]), Cell(Text1[0]).Chars(16), Cell(Text1[1]).Chars(4), Cell(Text1[2]).Chars(4)}),
                     Row({Cell(Label1[12]), Cell(Text1[3]).Chars(4), Cell(Label1[13]), Cell(Text1[4]).Chars(2),
                          Cell(Label1[14]), Cell(Text1[5]).Chars(2)}),
                     Row({Cell(Label1[25]), Cell(Text1[6]).Chars(12)}),
                     Row({Cell(Command6[0]), Cell(Command6[1]), Cell(Command7[1])})})),
          Group("曲線 Curves", Grid(3, {Cell(Command2[0]), Cell(Label1[11]).Chars(8).Says(curve), Cell(Label14[0]).W(900),
                                        Cell(Command2[1]), Cell(Label1[10]).Chars(8).Says(curve), Cell(Label14[1]).W(900)})),
          Group("標準清單 Standards",
                Col({Grid(3, standards),
                     Row({Cell(Command3[0]), Cell(Command3[1]), Cell(Label1[58]).Chars(5).Says(count7), Cell(Label1[59]).Chars(5).Says(count7),
                          Cell(Label1[60]).Chars(5).Says(count7), Cell(Label1[74]).Chars(6).Says(count8)})})),
      }),
      Col({
          Group("明細 Detail",
                Grid(2, {Cell(Label1[1]), Cell(Text1[7]).Chars(16), Cell(Label1[2]), Cell(Text1[8]).Chars(16),
                         Cell(Label1[3]), Cell(Text1[9]).Chars(6), Cell(Label1[26]), Cell(Text1[10]).Chars(14),
                         Cell(Label1[27]), Cell(Text1[11]).Chars(12), Cell(Label1[28]), Cell(Text1[12]).Chars(8)})),
          Group("日期 Dates",
                Grid(7, {Cell(Label1[56]), Cell(Label1[50]), Cell(Text1[14]).Chars(4), Cell(Label1[51]),
                         Cell(Text1[15]).Chars(2), Cell(Label1[52]), Cell(Text1[16]).Chars(2), Cell(Label1[57]),
                         Cell(Label1[53]), Cell(Text1[17]).Chars(4), Cell(Label1[54]), Cell(Text1[18]).Chars(2),
                         Cell(Label1[55]), Cell(Text1[19]).Chars(2)})),
          Row({Cell(Command6[2]), Cell(Command6[3]), Cell(Command7[0]), Cell(Label1[75]).Chars(6).Says(count8)}),
          Group("明細清單 Details",
                Col({Grid(3, details),
                     Row({Cell(Command4[0]), Cell(Command4[1]), Cell(Label1[61]).Chars(5).Says(count7), Cell(Label1[62]).Chars(5).Says(count7),
                          Cell(Label1[63]).Chars(5).Says(count7)})})),
      }),
      Col({
          Group("批次 Batch", Grid(6, batch)),
          Row({Cell(Command5[0]), Cell(Command5[1]), Cell(Command5[2]), Cell(Command2[2]), Cell(Command1[5]),
               Cell(Label1[67]), Cell(Label1[76]).Chars(5).Says(count7)}),
          Row({Cell(Command1[1]), Cell(Command1[3]), Cell(Command1[2]), Cell(Command8), Cell(Command1[0])}),
      }),
      Col({
          Group("色值 Colour", Grid(6, values)),
          Group("選項 Options",
                Col({Row({Cell(Label1[68]), Cell(Label1[69]).Chars(6).Says(illuminants), Cell(Label1[73]).Chars(3).Says({"10", "2"})}),
                     Row({Cell(Label1[71]), Cell(Label1[80]).Chars(8).Says(formulas)}),
                     Row({Cell(Label1[70]), Cell(Label1[72]), Cell(Label1[64])}),
                     Row({Cell(Label1[77]), Cell(Label1[78]), Cell(Label1[79])})})),
          Group("色差圖 Difference", Cell(Picture1).W(3975).H(3615)),
          Row({Group("曲線 K/S", Cell(Picture2).W(2400).H(1800)), Group("力份 Strength", Cell(Picture3).W(2400).H(1800))}),
      }),
  }));
}
