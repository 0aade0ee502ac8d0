/*
 * Runs the card window: it shows a month's dispensing records, edits the card layouts and draws
 * cards on the preview and, when asked, on the printer. Choosing a year leads on to a month, which
 * sets the HistoryName that the list, search and print loops read from. Records pass through
 * HistoryFile into the module's shared buffers; PRINTS2 turns them into captions and colours, and
 * CardAt follows it with ppkkkk to draw the card. Outside the console build, Form_Load prints what
 * CommandLine names and finishes through EndCardPrinter, which reports the result.
 */
#include "common/cardprint/tres.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <unistd.h>

#include "common/cardprint/cardfiles.h"
#include "common/vbdat.h"
#include "platform/files/files.h"
#include "platform/print/print.h"
#include "platform/text/text.h"

namespace fs = std::filesystem;

namespace {

using cardprint::plsdat::DispenseHistoryFile;
using cardprint::plsdat::PrintLayoutFile;

constexpr const char* kLayoutFile = "tres.dat";

int32_t IntOf(const std::string& s) { return text::CLng(text::Val(s)); }

// Amount of history line `line` (characters 361-510, ten per line) as a number.
double ActualAmount(const records::DispenseHistoryRecord& h, int line) { return text::Val(h.Amount(line)); }

}  // namespace

tres::tres(Build build) : Form("tres"), build_(build) {
  SetSize(15045, 10410);
  SetCaption("計量配方列印");

  // Record display: header captions and values.
  const int hx[2] = {1320, 2760};
  // Even indexes are captions in the left column, odd ones their values on the right; each pair
  // shares a row. Label 3 is in row 3 / 2 = 1, at x 2760 and y 480 + 360 = 840.
  for (int k = 0; k < 6; ++k) Label1[k].Move(hx[k % 2], 480 + 360 * (k / 2), k % 2 ? 1560 : 1320, 300);
  Label1[6].Move(1320, 1560, 1320, 300);
  Label1[7].Move(2760, 1560, 1440, 300);
  Label1[8].Move(4320, 1560, 1320, 300);
  Label1[9].Move(5760, 1560, 1440, 300);
  Label1[10].Move(1320, 1920, 1320, 300);
  Label1[11].Move(2760, 1920, 1440, 300);
  Label1[12].Move(4320, 1920, 1320, 300);
  Label1[13].Move(5760, 1920, 1440, 300);
  const int tx[6] = {1320, 2760, 3960, 4800, 5640, 6480};
  for (int k = 0; k < 6; ++k) Label1[14 + k].Move(tx[k], 2280, k == 0 ? 1320 : 780, 300);
  const int cols[7] = {1320, 1920, 3600, 4560, 5160, 5760, 6720};
  // The label indexes of the headings are not in sequence, so this table pairs them with cols by
  // position. The same seven x values are used for the fifteen lines below and must change
  // together with them.
  const int capIdx[7] = {50, 20, 21, 22, 23, 26, 48};
  for (int k = 0; k < 7; ++k) Label1[capIdx[k]].Move(cols[k], 2760, k == 0 ? 540 : (k == 1 ? 1620 : 900), 300);
  Label1[0].SetCaption("配方碼");
  Label1[2].SetCaption("材質");
  Label1[4].SetCaption("技術員");
  Label1[6].SetCaption(" 浴比");
  Label1[8].SetCaption("布重");
  Label1[10].SetCaption(" 總浴量");
  Label1[12].SetCaption("---");
  Label1[14].SetCaption("日期時間");
  Label1[20].SetCaption("代碼");
  Label1[21].SetCaption("真配方");
  Label1[22].SetCaption("%/g");
  Label1[23].SetCaption("D/A");
  Label1[26].SetCaption("原配方");
  Label1[48].SetCaption("杯號");
  for (int i = 0; i < 15; ++i) {
    int y = 3120 + 360 * i;
    Label2[i].Move(1320, y, 540, 300);
    Label3[i].Move(1920, y, 1620, 300);
    Label4[i].Move(3600, y, 900, 300);
    Label5[i].Move(4560, y, 540, 300);
    Label6[i].Move(5160, y, 540, 300);
    Label9[i].Move(5760, y, 900, 300);
    Label16[i].Move(6720, y, 600, 300);
  }

  // Record list, count and paging.
  for (int i = 0; i < 60; ++i) {
    // Two columns of thirty: row 35 goes to the right-hand column at y 480 + 240 * 5 = 1680.
    int y = 480 + 240 * (i % 30);
    Label7[i].Move(i < 30 ? 7440 : 10320, y, 660, 240);
    Label8[i].Move(i < 30 ? 8160 : 11040, y, 2100, 240);
  }
  Label1[24].Move(10320, 7800, 1200, 300);
  Label1[24].SetCaption("最高檔碼");
  Label1[25].Move(10320, 8160, 1200, 300);
  Text1.Move(11640, 7800, 660, 300);
  Command1[0].Move(12360, 7800, 600, 330);
  Command1[0].SetCaption("+");
  Command1[1].Move(12360, 8160, 600, 330);
  Command1[1].SetCaption("-");

  // Years, months, search, quick ranges.
  for (int i = 0; i < 10; ++i) Label12[i].Move(13200, 480 + 360 * i, 1000, 300);
  for (int i = 0; i < 12; ++i) {
    Label13[i].Move(13200, 4200 + 360 * i, 420, 300);
    Label14[i].Move(13680, 4200 + 360 * i, 720, 300);
  }
  for (int i = 0; i < 40; ++i) Label15[i].Move(480, 480 + 240 * i, 720, 240);
  Text3.Move(5280, 480, 1800, 300);
  Command1[2].Move(5280, 960, 600, 330);
  for (int i = 0; i < 10; ++i) Label11[i].Move(10800 + 480 * (i % 5), 9480 + 240 * (i / 5), 420, 240);

  // Buttons.
  Command1[6].Move(1320, 9480, 900, 360);
  Command1[6].SetCaption("~");
  Command1[7].Move(13320, 9120, 900, 330);
  Command1[7].SetCaption("列印");
  // Preview and print stay off until Enter is pressed in box 44, the end of the print range
  // (Text2_KeyPress).
  Command1[6].SetEnabled(false);
  Command1[7].SetEnabled(false);
  Command1[3].Move(3000, 10440, 1200, 360);
  Command1[5].Move(5640, 10440, 1200, 360);
  Command1[4].Move(13200, 8640, 1020, 360);
  Command1[4].SetCaption("END");
  Command1[8].Move(480, 9120, 720, 330);
  Command1[8].SetCaption("save");
  Picture1.Move(5280, 1080, 495, 255);

  // Layout boxes and their captions.
  const int bx[7] = {1800, 2640, 3480, 4320, 5160, 6000, 6840};
  const char* const titles[7] = {"配方碼", "材質", "技術員", " 浴比", "布重", " 總浴量", "日期"};
  // Each header item owns four boxes: 2k and 2k + 1 in the upper pair of rows, 25 + 2k and 26 + 2k
  // in the lower. Item 2 has boxes 4, 5, 29 and 30. The indexes are also the places in the layout
  // record (lisepp), so they can't be renumbered for looks.
  for (int k = 0; k < 7; ++k) {
    Label1[27 + k].Move(bx[k], 8640, 840, 240);
    Label1[27 + k].SetCaption(titles[k]);
    Text2[2 * k].Move(bx[k], 8880, 780, 240);
    Text2[2 * k + 1].Move(bx[k], 9120, 780, 240);
    Text2[25 + 2 * k].Move(bx[k], 9480, 780, 240);
    Text2[26 + 2 * k].Move(bx[k], 9720, 780, 240);
  }
  Label1[34].Move(1320, 8880, 420, 240);
  Label1[35].Move(1320, 9120, 420, 240);
  Label1[36].Move(7680, 8640, 900, 240);
  Label1[36].SetCaption("代碼 XY");
  Text2[14].Move(7680, 8880, 780, 240);
  Text2[15].Move(7680, 9120, 780, 240);
  const char* const lineCaps[9] = {"真配方", "%/g/l", "D/A", "Y 行間", "X 間隔", "Y間隔", "字大小", "X 列", "Y 列"};
  const int lx[3] = {8640, 10200, 11640};
  const int vx[3] = {9360, 10920, 12360};
  // Three columns of three, filled downwards: k = 4 is label 41 with box 20, in the middle column
  // (4 / 3 = 1) and middle row (4 % 3 = 1).
  for (int k = 0; k < 9; ++k) {
    int y = 8640 + 240 * (k % 3);
    Label1[37 + k].Move(lx[k / 3], y, 720, 240);
    Label1[37 + k].SetCaption(lineCaps[k]);
    Text2[16 + k].Move(vx[k / 3], y, 720, 240);
  }
  Label1[46].Move(7440, 7800, 1380, 240);
  Label1[46].SetCaption("筆錄");
  Label1[47].Move(8880, 7800, 1380, 240);
  Label1[47].SetCaption("原配方 X");
  Text2[39].Move(7440, 8040, 780, 240);
  Text2[40].Move(7440, 8280, 780, 240);
  Text2[41].Move(8880, 8040, 780, 240);
  Text2[42].Move(8880, 8280, 780, 240);
  Label1[49].Move(7680, 9480, 780, 240);
  Label1[49].SetCaption("杯號");
  Text2[45].Move(7680, 9720, 780, 240);
  Text2[43].Move(13320, 9480, 900, 240);
  Text2[44].Move(13320, 9720, 900, 240);
  for (int i = 0; i < 8; ++i) Label10[i].Move(7440 + 360 * i, 9990, 300, 240);
  cardprint::CardCaptions(*this);
  Text2.ForEach([](int, forms::TextBox& t) { t.SetOvertype(true); });

  // The choosers (years, months, layouts, quick ranges, search hits, the weights switch) are
  // coloured panels: black until chosen (blue or red), with white text so that every state
  // stays readable.
  auto panel = [](forms::Label& l) {
    l.SetBackColor(0);
    l.SetForeColor(15);
  };
  for (auto* a : {&Label10, &Label11, &Label12, &Label13, &Label15})
    a->ForEach([&](int, forms::Label& l) { panel(l); });
  panel(Label1[50]);

  // Handlers.
  cardprint::ConnectCardEvents(*this);
  Layout();
}

print::Canvas& tres::Printer() { return print::Printer(); }

int32_t tres::BoxValue(int index) const { return IntOf(Text2[index].Text()); }

// Mode 0 hands the count back through the record argument. A failed count is negative, so loops
// that run down from it or up to it make no pass.
int32_t tres::HistoryCount(const std::string& name) {
  int32_t count = 0;
  HistoryFile(0, count, name);
  return count;
}

// The one way the window reads and writes history. A read of a record that run_ holds is answered
// from memory by filling the same three buffers a file read would fill, so callers can't tell the
// difference. Writes and deletes go to the files and leave run_ as it is; a run kept beyond its
// loop could therefore answer with old data, which is why PUTPP and PRINTSS empty it when they
// finish.
void tres::HistoryFile(int16_t mode, int32_t& record, const std::string& name) {
  if (mode == 1 && run_.Holds(name, record)) {
    auto& g = cardprint::plsdat::G();
    const size_t i = static_cast<size_t>(record - run_.first);
    g.History = run_.history[i];
    g.Amounts = run_.amounts[i];
    g.Weights = run_.weights[i];
    return;
  }
  DispenseHistoryFile(mode, record, name);
}

// Fills run_ for the loop that follows. The result of the read is not needed: after a failure run_
// is empty, Holds says no, and HistoryFile reads each record from the files instead. The browser
// build takes that path for every record.
void tres::ReadRunAtOnce(int32_t first, int32_t last) {
  run_ = cardprint::plsdat::HistoryRun{};
  if (build_ != Build::Browser) cardprint::plsdat::ReadHistoryRun(HistoryName, first, last, run_);
}
// A reference into the shared buffers, not a copy: its contents change with the next record read,
// so take what you need before reading another.
records::DispenseHistoryRecord& tres::HistoryBuffer() { return cardprint::plsdat::G().History; }
records::DispenseHistoryAmountsRecord& tres::AmountsBuffer() { return cardprint::plsdat::G().Amounts; }
bool tres::LayoutFile(int16_t mode, int16_t& record, const std::string& name) {
  return PrintLayoutFile(mode, record, name);
}
records::PrintLayoutRecord& tres::LayoutBuffer() { return cardprint::plsdat::G().Layout; }
double tres::WeightHundredths(bool weighed, int line) {
  const auto& w = cardprint::plsdat::G().Weights;
  return weighed ? w.Weighed(line) : w.Target(line);
}

// Both ends are included, and a last below first gives an empty list. PUTPP accepts an empty list
// and does not count on the numbers being in order.
std::vector<int32_t> tres::RunRecords(int32_t first, int32_t last) {
  std::vector<int32_t> v;
  for (int32_t r = first; r <= last; ++r) v.push_back(r);
  return v;
}

// ---------------------------------------------------------------------------------------
// Start-up and the command line

void tres::Form_Load() {
  // The order matters: the layout is loaded into the boxes first, then the year is chosen, which
  // sets HistoryName and draws the list. The printing further down needs both the box values and
  // the month's name.
  cardprint::StartCardWindow(*this, WeightsView);
  Label10_Click(0);

  text::DateTime now = text::Now();
  // The ten years end with the current one: in 2024 they run from 2015 to 2024, and index 9,
  // chosen next, is 2024.
  for (int i = 0; i <= 9; ++i) Label12[i].SetCaption(text::Format(now.year - (9 - i), "0000"));
  Label12_Click(9);

  if (build_ == Build::Console) return;

  // Command line: the mode digit N, then six characters per record number. A range ("0",
  // first, last) needs at least 12 characters; a list needs its N numbers, so the console's
  // one-record list ("1" and six digits) is printed too.
  const std::string& cmd = CommandLine;
  // Taking one character of an empty command line is allowed and gives an empty string, so this
  // line needs no test before it.
  int n = static_cast<int>(text::Val(cmd.substr(0, 1)));
  bool usable = cmd.size() >= 12 || (n >= 1 && n <= 8 && cmd.size() >= static_cast<size_t>(1 + 6 * n));
  if (!usable) EndCardPrinter();

  PrintToPrinter = 1;
  if (n == 0) {
    // Mid counts from 1, so the first number starts at character 2, behind the mode digit, and the
    // second at 8. "0000012000015" prints records 12 to 15.
    int32_t first = IntOf(text::Mid(cmd, 2, 6));
    int32_t last = IntOf(text::Mid(cmd, 8, 6));
    if (first > 0 && last > 0) {
      // The range goes through the two range boxes because PUTPP takes its range from the window,
      // as it does when an operator types it.
      Text2[43].SetText(text::Format(first, "####0"));
      Text2[44].SetText(text::Format(last, "####0"));
      PUTPP(0);
      Printer().EndDoc();
    }
    EndCardPrinter();
  }
  if (n < 0 || n > 8) EndCardPrinter();
  // Places 1 to 8 are used. Those beyond n stay 0, which PUTPP2 passes over. For "2000007000031"
  // the numbers start at characters 2 and 8 and give 7 and 31.
  PrintList.fill(0);
  for (int j = 1; j <= n; ++j) PrintList[j] = IntOf(text::Mid(cmd, 2 + 6 * (j - 1), 6));
  PUTPP2();
  Printer().EndDoc();
  EndCardPrinter();
}

// Gives every drawn document that has neither a PDF nor gone to the printer another chance to be
// written, and returns how many still could not be. With several failures, `why` tells the reason
// of the last one.
int tres::UnwrittenDocuments(std::string& why) {
  auto& docs = print::Printer().documents;
  int unwritten = 0;
  // One deadline for all the documents together, not one each. A document reached after it has
  // passed still gets a single attempt, because the time is looked at only after a failed write.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(RetrySeconds);
  for (auto& d : docs) {
    if (!d.pdf.empty() || d.sentToPrinter) continue;
    const fs::path dir = files::Root() / "print";
    for (int n = 1;; ++n) {
      std::error_code ec;
      fs::create_directories(dir, ec);
      const fs::path file = dir / ("card-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".pdf");
      if (print::WritePdf(d.ops, d.setup, file)) {
        d.pdf = file;
        break;
      }
      fs::remove(file, ec);
      if (std::chrono::steady_clock::now() >= until) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    if (!d.pdf.empty()) continue;
    ++unwritten;
    std::error_code ec;
    const fs::space_info room = fs::space(files::Root(), ec);
    // Less than 1 << 20 bytes (1,048,576) free is reported as a full disk. When the free space
    // itself can't be read, the message falls back to the general one.
    why = (!ec && room.available < (1 << 20)) ? "磁碟已滿 the disk is full (" + (files::Root() / "print").string() + ")"
                                             : "無法寫入 cannot write " + (files::Root() / "print").string();
  }
  return unwritten;
}

// Ends a command-line run with one of three results: code 2 when cards were drawn but not written,
// code 1 when no card was drawn, and the plain ending after the job is noted in kPrintedCardsFile.
// The log lines are tab-separated, with the month's name and the command line first, so a reader
// of either file can match them to the job.
void tres::EndCardPrinter() {
  std::string why;
  // Cards drawn onto pages that hold nothing (a card layout with no item in it) make no
  // document: nothing was printed, whatever the count of cards says.
  if (CardsPrinted > 0 && print::Printer().documents.empty()) {
    why = "卡片版面空白 the card layout " + text::Format(CardLayoutNo, "0") + " of tres.dat places nothing on a card";
    const std::string what = "卡片未寫出 The cards were not written: " + HistoryName + " " + CommandLine;
    files::AppendBytes(kMissingCardsFile, HistoryName + "\t" + CommandLine + "\t" + why + "\r\n");
    forms::MsgBox(what + ": " + why + ".", forms::vbExclamation, "tresb");
    forms::EndProgram(2);
  }
  if (CardsPrinted > 0 && UnwrittenDocuments(why) > 0) {
    // Cards drawn but written nowhere: said in words, noted for the console, and the run
    // ends with an error code.
    const std::string what = "卡片未寫出 The cards were not written: " + HistoryName + " " + CommandLine;
    files::AppendBytes(kMissingCardsFile, HistoryName + "\t" + CommandLine + "\t" + why + "\r\n");
    forms::MsgBox(what + ": " + why + ".", forms::vbExclamation, "tresb");
    forms::EndProgram(2);
  }
  if (CardsPrinted == 0) {
    std::string why = CommandLine.empty() ? std::string("沒有指定要列印的記錄 no record was named")
                                          : "「" + CommandLine + "」 names no record of this month's history (" + HistoryName + ")";
    forms::MsgBox("沒有卡片可列印 No card to print: " + why + ".\n"
                  "用法 Usage: tresb 0<first><last> or tresb <n><record>..., six digits per record.",
                  forms::vbExclamation, "tresb");
    forms::EndProgram(1);
  }
  files::AppendBytes(kPrintedCardsFile, HistoryName + "\t" + CommandLine + "\r\n");
  forms::EndProgram();
}

// Replaces the built-in captions by those of the text store, starting at record 861 for the
// window's title. A text that can't be read gives an empty caption, not the built-in one.
void tres::pvbvb() {
  files::KeepOpen keep;   // the screen's texts, a text store call each, through the store kept open
  auto text = [](int record) {
    int16_t mode = 1, rec = static_cast<int16_t>(record), set = 0;
    if (!vbdat::TextStoreFile(mode, rec, set)) return std::string();
    return vbdat::G().TextStoreResult;
  };
  SetCaption(text(861));
  const int labels[] = {0, 2, 4, 6, 10, 14, 20, 21, 22, 23, 26, 46, 47, 24, 27, 28, 29, 30, 31, 32, 33,
                        36, 37, 38, 39, 40, 41, 42, 43, 44, 45};
  // Matched to `labels` by position: label 0 takes record 862 and label 45 takes 892. An index
  // added to one table needs its partner at the same place in the other, since the loop goes by
  // the length of `labels` alone.
  const int recordsOf[] = {862, 863, 864, 865, 866, 867, 868, 869, 870, 871, 872, 873, 874, 875, 876, 877,
                           878, 879, 880, 881, 882, 883, 884, 885, 886, 887, 888, 889, 890, 891, 892};
  for (size_t k = 0; k < std::size(labels); ++k) {
    Label1[labels[k]].SetCaption(text(recordsOf[k]));
    // Label 8 beside the record and label 31 over the layout boxes name the same value, so one
    // text serves both.
    if (labels[k] == 31) Label1[8].SetCaption(Label1[31].Caption());
  }
  Command1[6].SetCaption(text(893));
  Command1[8].SetCaption(text(895));
  Command1[0].SetCaption(text(896));
  Command1[1].SetCaption(text(897));
  Command1[4].SetCaption(text(898));
  Command1[7].SetCaption(text(899));
  std::string cup = text(900);
  Label1[48].SetCaption(cup);
  Label1[49].SetCaption(cup);
}

// ---------------------------------------------------------------------------------------
// Printing loop and card grid

cardprint::CardGrid tres::GridFromBoxes() const {
  return cardprint::CardGrid::FromBoxes([this](int i) { return BoxValue(i); });
}

// Stretches the picture over the window to hold the cards. PUTPP(1) undoes this by shrinking it to
// 1 by 1, which is how the preview is closed; a click on the picture does the same.
void tres::ShowPreview() {
  Picture1.Cls();
  Picture1.Move(10, 10, 11400, 88000);
  PreviewShown = 1;
  Picture1.SetBackColor(forms::RGB(220, 220, 220));
}

// Draws one card and moves the grid to the next place. PRINTS2 has to come first, because it
// brings the record into the buffers and onto the labels. False from the grid tells the caller's
// loop to stop.
bool tres::CardAt(int32_t r, cardprint::CardGrid& g) {
  PRINTS2(r);
  // A record none of whose lines got anything (a job given up before anything was weighed)
  // shows no header on the screen; its card still names the job, its material and its time,
  // or it would come out blank.
  const auto& h = HistoryBuffer();
  if (text::Trim(Label1[1].Caption()).empty() && !text::Trim(h.JobCode()).empty()) cardprint::ShowCardHeader(*this, h);
  ppkkkk(r, g.x, g.y);
  // Preview cards are not counted. EndCardPrinter decides from this number whether anything was
  // printed.
  if (PrintToPrinter == 1) ++CardsPrinted;
  return g.Advance(PrintToPrinter == 1 ? &Printer() : nullptr);
}

// Mode 1 closes the preview; any other mode draws the chosen range. The range is worked out
// against the month's present count, then each record is drawn at the grid's next place until the
// list ends or the grid refuses.
void tres::PUTPP(int mode) {
  if (mode == 1) {
    Picture1.Cls();
    Picture1.Move(1, 1, 1, 1);
    PreviewShown = 0;
    Picture1.SetBackColor(forms::RGB(220, 220, 220));
    return;
  }
  ShowPreview();
  cardprint::CardGrid g = GridFromBoxes();

  int32_t first = 0, last = 0;
  cardprint::PrintRange(*this, HistoryCount(HistoryName), first, last);
  // A range without a first record prints nothing, but the browser's selection prints
  // whatever the range boxes hold.
  bool any = false;
  {
    // The run reads its records one call each, through the history files kept open for it,
    // or from the range read at once.
    files::KeepOpen keep;
    const std::vector<int32_t> records = RunRecords(first, last);
    // The list may be out of order or have gaps, so the read spans its lowest to its highest
    // number. The lower end is raised to 1 because ReadHistoryRun refuses a range that starts
    // below it.
    if (!records.empty())
      ReadRunAtOnce(std::max<int32_t>(*std::min_element(records.begin(), records.end()), 1),
                    *std::max_element(records.begin(), records.end()));
    for (int32_t r : records) {
      if (r < 1) continue;
      any = true;
      if (!CardAt(r, g)) break;
    }
    // Dropped here so that later reads see the files as they are then, including records written
    // since.
    run_ = cardprint::plsdat::HistoryRun{};
  }
  if (!any) return;

  // The console's window ends its print run itself once the last card of the range is drawn.
  if (build_ == Build::Console && PrintToPrinter == 1) {
    Printer().EndDoc();
    PUTPP(1);
  }
}

// Prints the records listed in PrintList. Numbers that are 0 or beyond the month's count are
// passed over without using up a place on the grid, since only CardAt advances it.
void tres::PUTPP2() {
  ShowPreview();
  cardprint::CardGrid g = GridFromBoxes();
  files::KeepOpen keep;
  int32_t count = HistoryCount(HistoryName);
  for (int j = 1; j <= 8; ++j) {
    int32_t r = PrintList[j];
    if (r < 1 || r > count) continue;
    if (!CardAt(r, g)) break;
  }
}

// ---------------------------------------------------------------------------------------
// Card drawing

void tres::ppkkkk(int32_t r, int32_t x, int32_t y) {
  // With a null printer the pen has only the preview's canvas to draw on, so one drawing routine
  // serves both the preview and the print. DrawCardExtras gets the same pen and so reaches the
  // same targets.
  cardprint::CardPen pen(Picture1.canvas, PrintToPrinter == 1 ? &Printer() : nullptr);
  cardprint::DrawCard(*this, pen, r, x, y, [this](int i) { return BoxValue(i); }, [&] { DrawCardExtras(pen); });
}

// ---------------------------------------------------------------------------------------
// Record display, list, search

void tres::PRINTS2(int32_t r, int16_t& worst) {
  cardprint::ClearCardLines(*this, AmountTextColour());
  for (int i : {1, 3, 5, 7, 9, 11, 13, 15, 16, 17, 18, 19}) Label1[i].SetCaption("");
  worst = 7;
  if (r < 1) return;
  ShownRecord = r;
  int32_t rec = r;
  HistoryFile(1, rec, HistoryName);
  const auto& h = HistoryBuffer();
  const auto& amounts = AmountsBuffer();

  bool shown = false, any12 = false, any14 = false;
  for (int X = 1; X <= 15; ++X) {
    double actual = ActualAmount(h, X);
    // Only lines with a positive actual amount are shown. If there are none, `shown` stays false
    // and the header is left blank, a case CardAt makes up for.
    if (!(actual > 0)) continue;
    shown = true;
    const int i = X - 1;
    cardprint::ShowLineCodes(*this, X, h);
    // The weights come in hundredths: a target of 1234 and a weighed 1230 become 12.34 and 12.30,
    // with a difference of 0.04.
    double targetH = WeightHundredths(false, X), weighedH = WeightHundredths(true, X);
    double target = targetH / 100.0, weighed = weighedH / 100.0;
    double difference = std::abs(targetH - weighedH) / 100.0;
    double requested = amounts.OrderedAmount(X);
    cardprint::ShowLineAmounts(*this, X, WeightsView != 0, actual, requested, weighed, target, difference, h.Unit(X));
    // Without an ordered amount there is nothing to compare with, so the line keeps the colour
    // from the clearing and has no say in `worst`.
    if (requested > 0) {
      const int colour = cardprint::ToleranceColour(actual, requested, difference);
      Label4[i].SetForeColor(colour);
      any12 = any12 || colour == 12;
      any14 = any14 || colour == 14;
    }
  }
  AfterRecordLines();
  if (!shown) return;
  worst = any12 ? 12 : (any14 ? 14 : 7);
  cardprint::ShowCardHeader(*this, h);
}

// Mode 0 renews the month's count before the page is drawn, as needed after a change of month or
// of the files; other modes keep the count shown. Text1 is read after that step, so the page
// starts from the up-to-date number.
void tres::PRINTSS(int mode) {
  if (mode == 0) cardprint::ShowListCount(*this, HistoryCount(HistoryName));
  files::KeepOpen keep;   // the list's records, one call each, through files kept open
  // The page's sixty records from the one in Text1 down, read at once.
  const int32_t top = text::CLng(text::Val(Text1.Text()));
  // With 100 in Text1 the page is records 41 to 100; with 30 the lower end would be -29 and is
  // raised to 1. A top below 1 makes an invalid range, which leaves run_ empty.
  ReadRunAtOnce(std::max<int32_t>(top - 59, 1), top);
  // The record's lines give its colour; the read for them leaves the record in the buffer.
  cardprint::FillList(
      *this, [this](int32_t r, int16_t& worst) { PRINTS2(r, worst); },
      [this] { return HistoryBuffer().JobCode(); });
  run_ = cardprint::plsdat::HistoryRun{};
  AfterList();
}

// Searches from the newest record down and stops at forty hits, the number of labels there are for
// them. Older matches beyond that are not shown; a longer key narrows the search.
void tres::j8889() {
  std::string key = text::Trim(Text3.Text());
  for (int i = 0; i < 40; ++i) Label15[i].SetCaption("");
  int hit = 0;
  for (int32_t r = HistoryCount(HistoryName); r >= 1 && hit < 40; --r) {
    int32_t rec = r;
    HistoryFile(1, rec, HistoryName);
    if (SearchMatches(text::Trim(HistoryBuffer().JobCode()), key))
      Label15[hit++].SetCaption(text::Format(r, "####0"));
  }
}

// ---------------------------------------------------------------------------------------
// Layouts

void tres::lisepp(int mode) {
  // Mode 1 loads layout CardLayoutNo into the boxes, mode 2 saves the boxes to it. Value n belongs
  // to box n - 1, so values 1 to 43 fill boxes 0 to 42, and the print range in boxes 43 and 44 is
  // not part of the layout.
  auto& layout = LayoutBuffer();
  // A copy, because the file procedure takes the number by reference and CardLayoutNo must keep
  // the choice.
  int16_t rec = CardLayoutNo;
  if (mode == 1) {
    LayoutFile(1, rec, kLayoutFile);
    for (int n = 1; n <= 43; ++n) Text2[n - 1].SetText(text::Format(layout.Value(n), "####0"));
    Command1[8].SetEnabled(true);
  } else if (mode == 2) {
    for (int n = 1; n <= 43; ++n) layout.SetValue(n, text::CInt(text::Val(Text2[n - 1].Text())));
    LayoutFile(2, rec, kLayoutFile);
    // Off once saved; loading a layout turns the button on again.
    Command1[8].SetEnabled(false);
  }
}

// Layout numbers start at 1, so panel 0 is layout 1. Loading overwrites the boxes, and changes not
// saved before the click are lost.
void tres::Label10_Click(int index) {
  for (int i = 0; i < 8; ++i) Label10[i].SetBackColor(0);
  Label10[index].SetBackColor(12);
  CardLayoutNo = static_cast<int16_t>(index + 1);
  lisepp(1);
}

// Empties the box for typing and keeps its old text for Text2_LostFocus to put back if nothing is
// entered. There is one saved text for all boxes, which is enough as long as a box loses the focus
// before the next one gains it.
void tres::Text2_GotFocus(int index) {
  forms::TextBox& t = Text2[index];
  SavedBoxText = t.Text();
  t.SetText("");
  t.SetMaxLength(0);
  t.SetSelStart(0);
}

void tres::Text2_KeyPress(int index, int& key) {
  if (key != forms::vbKeyReturn) return;
  // Clearing the key keeps Enter from reaching the box as a typed character.
  key = 0;
  if (index <= 43) {
    Text2[index + 1].SetFocus();
  } else if (index == 44) {
    Command1[6].SetEnabled(true);
    Command1[7].SetEnabled(true);
    Command1[6].SetFocus();
  }
}

void tres::Text2_KeyDown(int index, int& code, int) {
  if (code == forms::vbKeyUp && index > 0) Text2[index - 1].SetFocus();
}

void tres::Text2_LostFocus(int index) {
  forms::TextBox& t = Text2[index];
  if (text::Trim(t.Text()).empty()) t.SetText(SavedBoxText);
  // A zero is shown as an empty box, whether it was typed or put back by the line above.
  if (t.Text() == "0") t.SetText("");
}

// ---------------------------------------------------------------------------------------
// Screen events

void tres::Label1_Click(int index) {
  if (index != 50) return;
  // Switches the lines between amounts and weights and draws the shown record again, since PRINTS2
  // picks the values by WeightsView.
  WeightsView = WeightsView == 1 ? 0 : 1;
  Label1[50].SetBackColor(WeightsView == 1 ? 9 : 0);
  PRINTS2(ShownRecord);
}

void tres::Label7_Click(int index) {
  for (int i = 0; i < 60; ++i) Label7[i].SetBackColor(8);
  Label7[index].SetBackColor(12);
  PRINTS2(IntOf(Label7[index].Caption()));
}

void tres::Label11_Click(int index) {
  cardprint::ChooseQuickRange(*this, index, [this] { return HistoryCount(HistoryName); });
}

void tres::Label12_Click(int index) {
  for (int i = 0; i < 10; ++i) Label12[i].SetBackColor(0);
  Label12[index].SetBackColor(9);
  // Set before the month is chosen, because Label13_Click builds the history name from it.
  HistoryYear = text::Trim(Label12[index].Caption());
  std::string yy = text::Right(HistoryYear, 2);
  {
    // Counting a month that has no history yet makes its empty files: the year's twelve
    // counts sync those new names once, not once a month.
    files::SyncBatch batch;
    for (int m = 1; m <= 12; ++m)
      Label14[m - 1].SetCaption(text::Format(HistoryCount(yy + text::Format(m, "00")), "####0"));
  }
  // Today's month is chosen whichever year was clicked: clicking 2022 in May opens May 2022.
  Label13_Click(text::Now().month - 1);
}

void tres::Label13_Click(int index) {
  for (int i = 0; i < 12; ++i) Label13[i].SetBackColor(0);
  Label13[index].SetBackColor(9);
  HistoryMonth = static_cast<int16_t>(index + 1);
  // Year 2024 with index 2 gives "2403", the name of that month's set. It must be in place before
  // MonthChosen and PRINTSS, which reads its records by this name.
  HistoryName = text::Right(HistoryYear, 2) + text::Format(HistoryMonth, "00");
  Label1[46].SetCaption(HistoryName);
  MonthChosen();
  PRINTSS(0);
}

void tres::Label15_Click(int index) {
  int32_t r = IntOf(Label15[index].Caption());
  // A label without a hit gives no record number, and a click on it leaves the display and the
  // colours as they are.
  if (r <= 0) return;
  for (int i = 0; i < 40; ++i) Label15[i].SetBackColor(0);
  Label15[index].SetBackColor(12);
  PRINTS2(r);
}

void tres::Picture1_Click() { PUTPP(1); }

// In the console build only this window goes away and the program runs on; in the other builds the
// window is the program, so both end.
void tres::CloseWindow() {
  Unload();
  if (build_ != Build::Console) forms::EndProgram();
}

void tres::Command1_Click(int index) {
  // The commands both card windows share are tried first; true means the button has been dealt
  // with. The switch handles only what is left.
  if (cardprint::CardCommand(*this, index, [this] { return HistoryCount(HistoryName); }, [this] { CloseWindow(); }))
    return;
  switch (index) {
    case 3: {
      ++TestCounter;
      const int n = TestCounter;
      auto& h = HistoryBuffer();
      auto& amounts = AmountsBuffer();
      // Builds the test record in the shared buffers, replacing the record last read. With n = 1,
      // a d of 9 becomes 9 / 900 + 1 = 1.01, formatted to five decimals and read back.
      cardprint::FillTestRecord(h, amounts, n, [n](int d) {
        return static_cast<float>(text::Val(text::Format(d / 900.0 + n, "0000.00000")));
      });
      h.SetText20("98765432100123456789");
      h.SetText(records::DispenseHistoryRecord::kYear, 4, "2004");
      h.SetText(records::DispenseHistoryRecord::kMonth, 2, "08");
      h.SetText(records::DispenseHistoryRecord::kDay, 2, "23");
      h.SetText(records::DispenseHistoryRecord::kHour, 2, "11");
      h.SetText(records::DispenseHistoryRecord::kMinute, 2, "20");
      // Record 0 makes the write an append, so the test record becomes the month's last, and
      // PRINTSS(0) counts again to show it.
      int32_t rec = 0;
      HistoryFile(2, rec, HistoryName);
      PRINTSS(0);
      break;
    }
    case 5: {
      int32_t rec = 0;
      // Mode 5 deletes the chosen month's whole set, not just the record on the screen.
      HistoryFile(5, rec, HistoryName);
      PRINTSS(0);
      break;
    }
    case 7:
      cardprint::PrintOnPrinter(*this);
      // The console's build has ended the document with the last card of its range.
      if (build_ != Build::Console) Printer().EndDoc();
      // Comes after EndDoc, because outside the console build it ends the program and a document
      // still open would not be finished.
      CloseWindow();
      break;
    default:
      break;
  }
}
