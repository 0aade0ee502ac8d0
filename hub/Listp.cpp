/*
 * Places job data on a page or a preview from numbers typed into boxes, with one layout set active
 * at a time. Activating the form restores the last set used, and the buttons then save it, clear
 * it, preview it or print it. Preview and print share one path: PUTPP walks the list of job
 * records, loads each into the shared CurrentJob, and ppkkkk draws that job at the current cell.
 * PrintToPrinter decides whether printer pages are started and ended, so it must be set before
 * PUTPP runs. Another form can set PrintAndCloseFlag to have the print run on activation and the
 * form close itself.
 */
#include "hub/Listp.h"

#include "hub/adppd_services.h"
#include "hub/adppdat.h"
#include "platform/print/print.h"
#include "platform/text/text.h"

namespace {

layoutprint::Shape ListpShape() {
  return layoutprint::Shape{"Listp", 180, 16,
                            {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 22, 24, 28, 34, 40, 44, 50, 60, 70},
                            20, 100, 140, 6, adppdat::PathSettingsFile};
}

}  // namespace

Listp::Listp() : LayoutForm(ListpShape()) {
  SetCaption("配色管理中心資料列印");
  SetSize(15360, 11000);
  Label1[34].SetCaption("搬移");
  static const char* const caps[] = {"SAVE", "列印", "End", "~", "清除", "停止列印"};
  for (int i = 0; i <= 5; ++i) Command1[i].SetCaption(caps[i]);
  Label1[0].SetCaption("標題列印字");
  static const char* const heads[] = {"X", "Y", "顏色", "大小"};
  for (int i = 0; i < 4; ++i) {
    Label1[1 + i].SetCaption(heads[i]);
    Label1[6 + i].SetCaption(heads[i]);
  }
  Label1[24].SetCaption("列印模式");
  static const char* const defaults[] = {"Name", "使用者", "名稱", "材質", "浴比", "物重", "總量", "原配方", "加水", "日期", "",
                                         "CODE", "配方", "%/g/l", "D/A", "杯號", "濃%", "計量重", "---------", "---------"};
  // The index of a default is the index of its caption in ppkkkk: 0-10 are header captions, 11-17
  // line column captions, 18 and 19 the dashed rules. Number 10 is blank on purpose of position,
  // so later entries must not move up.
  for (int i = 0; i < 20; ++i) Text1[i].SetText(defaults[i]);
  Layout();
}

// The value strip across the top; the header block (caption, X, Y, colour and size of each
// caption Ck, then of its data item Dk); beside it the line block (caption Ck of a line column,
// its X, Y, colour, size, then X, colour and size of the column), the page values, the layout
// sets, the copy label and the buttons.
void Listp::Layout() {
  using namespace forms::lay;
  HideLabels({5, 25, 26, 27, 28});
  std::vector<std::vector<int>> header, lines;
  // Each row holds the caption's boxes, then those of its data item. For k = 3 the caption uses
  // 26, 27, 103 and 143 and the data 48, 49, 114 and 154, the numbers ppkkkk passes for the
  // material. A change here needs the same change there.
  for (int k = 0; k <= 10; ++k) header.push_back({k, 20 + 2 * k, 21 + 2 * k, 100 + k, 140 + k, 42 + 2 * k, 43 + 2 * k, 111 + k, 151 + k});
  // Line columns have no Y box of their own: ppkkkk draws them all from box 79, the Y of the
  // dashes in row r = 7, plus a running offset. Row r = 0 gives 64, 65, 122 and 162 to the caption
  // and 82, 131 and 171 to the code column.
  for (int r = 0; r <= 8; ++r) lines.push_back({11 + r, 64 + 2 * r, 65 + 2 * r, 122 + r, 162 + r, 82 + r, 131 + r, 171 + r});
  SetLayout(Col({
      Group("數值 Values to pick", Row(Each(Label3)).Chars(2)),
      Row({Group("標題與資料 Captions and data items", Block({0, 1, 2, 3, 4, 6, 7, 8, 9}, header, 9)),
           Col({Group("配方行 Line columns", Block({10, 11, 12, 13, 14, 29, 30, 31}, lines, 8)),
                Row({Group("版面 Page", Captioned({{19, 91}, {20, 92}, {21, 93}, {22, 94}, {23, 95}, {15, 96}, {16, 97},
                                                    {17, 98}, {18, 99}})),
                     Col({Group("列印模式 Layout sets", Col({Cell(Label1[24]), Grid(8, Each(Label2)).Chars(2)})),
                          Row({Cell(Label1[34]), Cell(Label1[32]), Cell(Label1[33])}), Grid(2, Each(Command1))})})})}),
  }));
}

void Listp::pvbvb() {
  static const int labels[] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 24, 34, 10, 11, 12, 13, 14, 29, 30, 31, 21, 22, 23, 15, 16, 17, 18, 19, 20, 32, 33};
  static const int buttons[] = {4, 3, 5, 1, 0, 2};
  ShowCaptions(241, labels, buttons);
}

void Listp::Form_Activate() {
  pvbvb();
  // Record 200 keeps the number of the last set chosen. Unreadable text or a number outside 0 to
  // 15 falls back to set 0.
  std::string r200 = ReadRecord(200);
  int16_t set = layoutprint::Number16(r200).value_or(0);
  if (set > 15 || set < 0) set = 0;
  Label2_Click(set);
  Command1[3].SetFocus();
  Label3_Click(8);
  // This comes last because the print needs the layout set chosen above.
  if (hollck::G().PrintAndCloseFlag == 1) Command1_Click(1);
}

// A plain click stores the set number in record 200, where Form_Activate finds it next time. While
// a copy is armed the click goes to getput(3) instead and record 200 keeps its value.
void Listp::Label2_Click(int i) {
  MarkSet(i);
  if (CopyArmed == 0) {
    WriteRecord(200, " " + std::to_string(i));
    getput(1);
  } else {
    getput(3);
  }
}

void Listp::Label1_Click(int i) {
  switch (i) {
    case 0:
      // Brings back the wording of captions 0-17 from text records 278-295. The dashes in 18 and
      // 19 are left alone.
      for (int k = 0; k <= 17; ++k) Text1[k].SetText(TextRecord(278 + k));
      break;
    case 3: FillColours(); break;
    case 4: FillSizes(); break;
    case 34: ArmCopy(); break;
    default: break;
  }
}

void Listp::Command1_Click(int i) {
  switch (i) {
    case 0: getput(2); break;
    case 1:
      PrintToPrinter = 1;
      // Disabled before the run because PUTPP calls DoEvents, which would let a second click start
      // another print. Button 5 enables it again.
      Command1[1].SetEnabled(false);
      PUTPP(0);
      PUTPP(1);
      break;
    case 2: Unload(); break;
    case 3:
      PrintToPrinter = 0;
      PUTPP(0);
      break;
    case 4:
      // Empties only the placement and page boxes on the form. The captions in 0-19 stay, and
      // nothing is written to the stored set here.
      for (int k = 20; k <= 99; ++k) Text1[k].SetText("");
      break;
    case 5:
      print::Printer().KillDoc();
      print::Printer().EndDoc();
      Command1[1].SetEnabled(true);
      break;
    default: break;
  }
}

void Listp::PUTPP(int16_t mode) {
  if (mode == 1) {
    HidePreviewArea();
    return;
  }
  ShowPreviewArea();
  forms::DoEvents();
  layoutprint::Grid g = ReadGrid(93);
  hollck::Globals& hg = hollck::G();
  bool drawn = false;
  for (int j = 0; j < 24; ++j) {
    int32_t rec = hg.PrintRowRecords[static_cast<size_t>(j)];
    // An empty entry is skipped before Advance, so it leaves no gap between cells on the page.
    if (rec <= 0) continue;
    adppdat::LocalJobFile(1, rec, 1);
    ppkkkk(g.X, g.Y);
    drawn = true;
    if (g.Advance() && PrintToPrinter == 1) print::Printer().NewPage();
  }
  // With no job listed, one cell is still drawn from whatever CurrentJob holds, so the layout can
  // be judged.
  if (!drawn) ppkkkk(0, 0);
  if (PrintToPrinter == 1) print::Printer().EndDoc();
  if (hg.PrintAndCloseFlag == 1) {
    hg.PrintAndCloseFlag = 0;
    Unload();
  }
}

// Every Item call names the boxes for X, Y and two further settings of that item; a last argument
// shifts it down for recipe lines. The job must already be in CurrentJob.
void Listp::ppkkkk(int32_t cellX, int32_t cellY) {
  layoutprint::Drawer d = MakeDrawer(cellX, cellY);
  records::JobRecord& job = adppdat::G().CurrentJob;
  const std::string& req = hollck::G().PrintRequest;
  auto num = [](const std::string& t) { return text::Val(t); };
  for (int k = 0; k <= 10; ++k) d.Item(text::Trim(Value(k)), 20 + 2 * k, 21 + 2 * k, 100 + k, 140 + k);
  // Characters 81-90 and 91-100 of the print request carry two texts that are not part of the job
  // record.
  d.Item(text::Trim(text::Mid(req, 81, 10)), 42, 43, 111, 151);
  d.Item(text::Trim(text::Mid(req, 91, 10)), 44, 45, 112, 152);
  d.Item(text::Trim(job.JobCode()) + "-" + job.Version(), 46, 47, 113, 153);
  d.Item(text::Trim(job.Material()), 48, 49, 114, 154);
  d.Item(text::Format(num(job.LiquorRatio()), "####0"), 50, 51, 115, 155);
  d.Item(text::Format(num(job.GoodsWeight()), "###0.0#"), 52, 53, 116, 156);
  d.Item(text::Format(num(job.TotalBath()), "###0.0#"), 54, 55, 117, 157);
  d.Item(text::Format(num(job.CupNumber()), "###0"), 56, 57, 118, 158);
  std::string st = job.SaveStamp();
  d.Item(text::Mid(st, 1, 4) + "-" + text::Mid(st, 5, 2) + "-" + text::Mid(st, 7, 2) + "  " + text::Mid(st, 9, 2) + "-" +
             text::Mid(st, 11, 2),
         60, 61, 120, 160);
  d.Item(text::Trim(job.ResultText()), 62, 63, 121, 161);
  for (int k = 11; k <= 17; ++k) d.Item(text::Trim(Value(k)), 42 + 2 * k, 43 + 2 * k, 111 + k, 151 + k);
  d.Item(Dashes(18), 78, 79, 129, 169);

  // The first line sits 150 below box 79 and each printed line adds the spacing from box 91: with
  // 200 they fall at 150, 350 and 550. Skipped lines add nothing, so the printed lines close up.
  double offset = 150;
  double spacing = layoutprint::Number16(Value(91)).value_or(0);
  float stockSum = 0;
  float goods = static_cast<float>(num(job.GoodsWeight())), bath = static_cast<float>(num(job.TotalBath()));
  for (int n = 1; n <= 15; ++n) {
    std::string code = text::Trim(job.ComponentCode(n));
    float amount = static_cast<float>(num(job.Amount(n)));
    if (code.empty() || !(amount > 0)) continue;
    std::string kind, unit, stored;
    int16_t bottle = 0;
    float conc = 0, stock = 0;
    // Fills kind, unit, bottle, concentration and stock amount for this line. The name drawn below
    // comes from CurrentDyeMaster, so it must be read before the next line's call.
    adppdat::ChooseStockBottle(code, amount, goods, bath, kind, unit, stored, bottle, conc, stock);
    d.Item(code, 82, 79, 131, 171, offset);
    d.Item(text::Trim(adppdat::G().CurrentDyeMaster.Name()), 62, 79, 121, 161, offset);
    d.Item(text::Format(amount, "#####0.0####"), 83, 79, 132, 172, offset);
    d.Item(unit, 84, 79, 133, 173, offset);
    d.Item(kind, 85, 79, 134, 174, offset);
    d.Item(text::Format(bottle, "##0"), 86, 79, 135, 175, offset);
    d.Item(text::Format(conc, "#0.0###"), 87, 79, 136, 176, offset);
    d.Item(text::Format(stock, "##0.0#"), 88, 79, 137, 177, offset);
    // The actual amount borrows X, colour and size from the cup number (56, 118, 158), as the dye
    // name does from the result text (62, 121, 161). Moving either header item moves its column
    // too.
    d.Item(text::Format(num(job.ActualAmount(n)), "#####0.0###"), 56, 79, 118, 158, offset);
    stockSum += stock;
    offset += spacing;
  }
  // What remains of the bath after the stock solutions, drawn last because the sum is known only
  // now: a bath of 200 with stocks of 5 and 12.5 gives 182.50.
  d.Item(text::Format(num(job.TotalBath()) - stockSum, "##0.00"), 58, 59, 119, 159);
}
