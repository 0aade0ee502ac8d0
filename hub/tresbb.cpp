// tresbb: opening, month counts, search, copy and the hand-back of a history record.
#include "hub/tresbb.h"

#include <algorithm>

#include "common/vbdat.h"
#include "hub/adppd_services.h"
#include "hub/adppdat.h"
#include "hub/fieldwords.h"
#include "hub/linep.h"
#include "hub/tres.h"
#include "platform/files/files.h"
#include "platform/forms/layout.h"
#include "platform/text/text.h"

namespace {
// Opening the form sets off a chain: the newest year is picked, its months are counted, the
// current month is picked, and the list is filled from the total. Browsing and searching meet in
// stoppppp, which leaves the total in Label17[6] for the paging to pick up, and the hits in the
// three Hit arrays. The record on show travels in the shared CurrentDispenseHistory; plain
// counting leaves that alone, but listing and searching overwrite it, so RecordChosen decides
// whether it may be handed over. Copying brings in files month by month and does not refresh the
// counts or the list.
constexpr int kBlack = 0, kGrey = 8, kLightBlue = 9, kLightGreen = 10, kLightRed = 12;
constexpr size_t kHistoryLength = records::DispenseHistoryRecord::kLength;

int16_t Whole(const std::string& s) { return text::CInt(text::Val(s)); }
}  // namespace

tresbb::tresbb() : Form("tresbb") {
  SetSize(15360, 11000);
  FirstStationHost = linep::InstallationSetting("FirstStationHost", "STATION1");
  HistoryCopySource = text::Trim(linep::InstallationSetting("HistoryCopySource", ""));
  // COPYSSS joins file names straight onto this folder, so the closing backslash has to be there:
  // \\PC1\HIST becomes \\PC1\HIST\. An empty setting stays empty, which is what selects the first
  // station's folders later.
  if (!HistoryCopySource.empty() && HistoryCopySource.back() != '\\') HistoryCopySource += '\\';
  for (int i = 0; i <= 14; ++i) Label2[i].SetCaption(std::to_string(i + 1));
  for (int m = 0; m <= 11; ++m) Label13[m].SetCaption(text::Format(m + 1, "00"));
  Label18[0].SetCaption("編碼");
  Label18[1].SetCaption("月");
  Label18[2].SetCaption("年");
  Label18[3].SetCaption("+-%");
  Label1[7].SetCaption("COPY");
  Command1[1].SetCaption("COPY");
  Command1[4].SetCaption("End");
  Command1[7].SetCaption("ok");
  Command2[0].SetCaption("+");
  Command2[1].SetCaption("-");
  Command2[2].SetCaption("0");
  for (int r = 0; r <= 29; ++r) Label7[r].SetBackColor(kGrey);
  for (int i = 0; i <= 14; ++i) {
    Label4[i].SetBackColor(kBlack);
    Label4[i].SetForeColor(15);
  }

  // Has to follow the captions above: the second list column takes its headings by reading
  // Label18's captions during the layout, so one set later would not show there.
  Layout();
  OnLoad([this] { Form_Load(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Command2.OnClick([this](int i) { Command2_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Label12.OnClick([this](int i) { Label12_Click(i); });
  Label13.OnClick([this](int i) { Label13_Click(i); });
  Label17.OnClick([this](int i) { Label17_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
}

// The search and copy fields over the record (header values beside their captions, the fifteen
// lines under their headings); the year and month choosers over the list of hits in two
// columns with its paging; the buttons below.
void tresbb::Layout() {
  using namespace forms::lay;
  // Labels of the design without a text or a use of their own.
  for (int i : {9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 24, 25}) Label1[i].SetVisible(false);
  Node search = Group("搜尋與複製 Search and copy",
                      Col({Row({Text("編碼 Code"), Cell(Text1[0]).Chars(12), Text("布種 Material"), Cell(Text1[1]).Chars(8),
                                Text("月數 Months"), Cell(Text1[2]).Chars(3), Cell(Command1[2]), Cell(Command1[0])}),
                           Row({Cell(Label1[5]), Cell(Text1[3]).Chars(26), Cell(Label1[7]), Cell(Command1[1]),
                                Cell(Label17[7]).Says({"8888"}), Cell(Label17[8]).Says({"88"})})}));
  // The chosen record's header and lines change with every record clicked: job code, material
  // and the note at their fields' full bytes, the figures at their widest.
  using namespace hub::fieldwords;
  const std::vector<std::string> headerWords[6] = {{kJobCode, kJobCodeWide}, {kMaterial, kMaterialWide},
                                                   {"XXXXXXXXXXXXXXXXXXXX", "染色試驗色號棉質針織"},
                                                   {"999.00"}, {"99.99"}, {"8888.88"}};
  std::vector<Node> header;
  // Pairs a caption's index in Label1 with its value's index in Label17. The captions sit on the
  // even indices, so value 3 belongs to caption 6.
  for (auto [caption, value] : {std::pair{0, 0}, {2, 1}, {4, 2}, {6, 3}, {8, 4}, {10, 5}}) {
    header.push_back(Cell(Label1[caption]));
    header.push_back(Cell(Label17[value]).Says(headerWords[value]));
  }
  // The headings and each line below them must have seven cells in the same order, as Grid(7,
  // lines) wraps purely by count; one cell more or less shifts all that follow.
  std::vector<Node> lines = {Text("#")};
  for (int i : {20, 21, 22, 23, 26}) lines.push_back(Cell(Label1[i]));
  lines.push_back(Cell(Label18[3]));
  for (int r = 0; r < 15; ++r) {
    lines.push_back(Cell(Label2[r]).Chars(2));
    lines.push_back(Cell(Label3[r]).Says({kDyeCode}));
    lines.push_back(Cell(Label4[r]).Says({kAmount}));
    lines.push_back(Cell(Label5[r]).Says({"g/l", "G/L", "%"}).Chars(3));
    lines.push_back(Cell(Label6[r]).Says({"D", "A"}).Chars(1));
    lines.push_back(Cell(Label9[r]).Says({kAmount}));
    lines.push_back(Cell(Label16[r]).Says({"9999.99"}));
  }
  Node record = Group("配方 Record", Col({Grid(6, header), Grid(7, lines)}));
  std::vector<Node> months;
  for (int m = 0; m < 12; ++m) {
    months.push_back(Cell(Label13[m]).Chars(2));
    months.push_back(Cell(Label14[m]).Says({"88888"}));
  }
  // Builds one list column of fifteen rows beginning at row from. Only the first column places the
  // Label18 controls themselves; the second repeats their captions as plain text, so that no
  // control is placed twice.
  auto hits = [&](int from) {
    std::vector<Node> g = {Text("#")};
    for (int k = 0; k < 3; ++k) g.push_back(from == 0 ? Cell(Label18[k]) : Text(Label18[k].Caption()));
    for (int r = from; r < from + 15; ++r) {
      g.push_back(Cell(Label7[r]).Says({"8888888"}));
      g.push_back(Cell(Label8[r]).Says({kJobCode, kJobCodeWide}));
      g.push_back(Cell(Label10[r]).Says({"88"}));
      g.push_back(Cell(Label11[r]).Says({"8888"}));
    }
    return Grid(4, g);
  };
  Node list = Group("記錄 Records",
                    Col({Row({hits(0), hits(15)}),
                         Row({Cell(Label1[1]).Says({"8888888"}), Cell(Label1[3]).Says({"8888888"}), Cells(Command2),
                              Text("合計 Total"), Cell(Label17[6]).Says({"8888888"})})}));
  SetLayout(Row({
      Col({search, record, Row(Join({Each(Command1, 3, 7)}))}),
      Col({Group("年 Year", Cells(Label12).Chars(4)), Group("月 Month (records)", Grid(8, months)), list}),
  }));
}

// Gives the yymm part of a history file name: 2024 and 3 make "2403". Adding 100 before the second
// remainder keeps the year part within 00 to 99 even for a negative year.
std::string tresbb::SetName(int year, int month) {
  int yy = ((year % 100) + 100) % 100;
  return text::Format(yy, "00") + text::Format(month, "00");
}

std::string tresbb::DefaultCopySource() const {
  if (!HistoryCopySource.empty()) return HistoryCopySource;
  return "\\\\" + FirstStationHost + "\\C\\QZ07EXE\\DATM\\";
}
// The console keeps its companions beside its A files: a copy source set to its history folder
// takes them from there too.
std::string tresbb::CompanionSource() const {
  if (!HistoryCopySource.empty()) return HistoryCopySource;
  return "\\\\" + FirstStationHost + "\\C\\ROROZA2\\";
}

// A text that cannot be read leaves the caption as it is, so a label keeps what the constructor
// gave it.
void tresbb::Caption(forms::Label& l, int16_t record) {
  int16_t mode = 1, set = 0;
  if (vbdat::TextStoreFile(mode, record, set)) l.SetCaption(vbdat::G().TextStoreResult);
}

void tresbb::ButtonCaption(forms::CommandButton& b, int16_t record) {
  int16_t mode = 1, set = 0;
  if (vbdat::TextStoreFile(mode, record, set)) b.SetCaption(vbdat::G().TextStoreResult);
}

void tresbb::pvbvb() {
  int16_t mode = 1, set = 0, rec = 861;
  if (vbdat::TextStoreFile(mode, rec, set)) SetCaption(vbdat::G().TextStoreResult);
  // Each pair is an index in Label1 and the number of its text in the text store. Label1[7] is not
  // among them and keeps its fixed "COPY".
  const std::pair<int, int16_t> labels[] = {{0, 862},  {2, 863},  {4, 864},  {6, 865},  {10, 866}, {8, 1893},
                                            {20, 868}, {21, 869}, {22, 870}, {23, 871}, {26, 872}, {5, 1894}};
  for (auto [i, r] : labels) Caption(Label1[i], r);
  ButtonCaption(Command1[2], 1891);
  ButtonCaption(Command1[0], 1892);
  ButtonCaption(Command1[6], 1878);
}

void tresbb::Form_Load() {
  CenterOnScreen();
  pvbvb();
  // Set up anew on every opening.
  SearchMode = 0;
  StopRequested = 0;
  HitRecords.fill(0);
  HitYears.fill(0);
  HitMonths.fill(0);
  RecordChosen = false;
  Text1[0].SetText("");
  Text1[1].SetText("");
  Text1[2].SetText("12");
  Text1[3].SetText(DefaultCopySource());
  Text1[3].SetBackColor(15);
  // Stop is enabled only while stoppppp runs, and the copy button only after a click on Label1[7];
  // a search can start at once.
  Command1[0].SetEnabled(false);
  Command1[1].SetEnabled(false);
  Command1[2].SetEnabled(true);
  const text::DateTime now = text::Now();
  // The current year stands last: in 2024 the eight labels run from 2017 to 2024.
  for (int k = 0; k <= 7; ++k) Label12[k].SetCaption(text::Format(now.year - (7 - k), "0000"));
  // Fills the counts, the list and the detail panel in one go. It reads the year from the caption,
  // so the captions must be set first.
  Label12_Click(7);
}

// Choosing a year counts its twelve months and then moves to today's month number, whichever month
// was chosen before. The counts must be in Label14 before that month is clicked, because stoppppp
// takes the list total from there.
void tresbb::Label12_Click(int i) {
  for (int k = 0; k <= 7; ++k) Label12[k].SetBackColor(kBlack);
  Label12[i].SetBackColor(kLightBlue);
  SelectedYear = Whole(Label12[i].Caption());
  for (int m = 1; m <= 12; ++m) {
    int32_t count = 0;
    // Record 0 asks for the count only; CurrentDispenseHistory stays as it was.
    OPENSSS(0, SelectedYear, static_cast<int16_t>(m), count, 0);
    Label14[m - 1].SetCaption(text::Format(count, "####0"));
  }
  Label13_Click(text::Now().month - 1);
}

void tresbb::Label13_Click(int i) {
  for (int k = 0; k <= 11; ++k) Label13[k].SetBackColor(kBlack);
  Label13[i].SetBackColor(kLightBlue);
  SelectedMonth = static_cast<int16_t>(i + 1);
  // Goes through button 6, which empties both search fields, so clicking a month also ends a
  // search and returns to browsing.
  Command1_Click(6);
}

void tresbb::Label17_Click(int i) {
  if (i == 0) Text1[0].SetText(text::Trim(Label17[0].Caption()));
  if (i == 1) Text1[1].SetText(text::Trim(Label17[1].Caption()));
}

void tresbb::Label1_Click(int i) {
  if (i == 5) {
    hub::tres labels;
    // The label form is a local object and is shown modally, so this call has to return before the
    // form is unloaded and destroyed.
    labels.Show(forms::vbModal);
    labels.Unload();
  } else if (i == 7) {
    // Copying takes two steps: this click proposes one month and enables the button, which
    // disables itself again when pressed.
    Text1[2].SetText("1");
    Command1[1].SetEnabled(true);
  }
}

void tresbb::Command1_Click(int index) {
  switch (index) {
    case 0:
      // Only sets a flag. The click can arrive during a search because j8889 calls DoEvents as it
      // scans.
      StopRequested = 1;
      Command1[0].SetEnabled(false);
      break;
    case 1:
      Command1[1].SetEnabled(false);
      Command1[2].SetEnabled(false);
      COPYSSS();
      break;
    case 2:
      Command1[2].SetEnabled(false);
      stoppppp();
      break;
    case 4:
      // An empty mark tells the opener that no record was taken over.
      hollck::G().HistoryTakeOverMark = "";
      Hide();
      break;
    case 6:
      // With both fields empty, stoppppp takes its browsing branch and lists the selected month.
      Text1[0].SetText("");
      Text1[1].SetText("");
      stoppppp();
      break;
    case 7:
      TakeRecord();
      Hide();
      break;
    default:
      break;
  }
}

// "ok": the record shown in the detail panel becomes the current job. With no record chosen
// (an empty month, a search without hits) nothing is handed over.
void tresbb::TakeRecord() {
  auto& mark = hollck::G().HistoryTakeOverMark;
  // Cleared first, so that an "okokok" from an earlier opening cannot pass for a new choice. It is
  // set again only after the last field is copied.
  mark = "";
  if (!RecordChosen) return;
  const records::DispenseHistoryRecord& h = adppdat::G().CurrentDispenseHistory;
  records::JobRecord& job = adppdat::G().CurrentJob;
  job.SetJobCode(h.Raw(1, 30));
  job.SetMaterial(h.Raw(31, 30));
  for (int k = 1; k <= 15; ++k) {
    job.SetRaw(records::JobRecord::kComponents + 20 * (k - 1), 20, h.Raw(61 + 20 * (k - 1), 20));
    job.SetRaw(records::JobRecord::kAmounts + 10 * (k - 1), 10, h.Raw(361 + 10 * (k - 1), 10));
    // The actual amounts are blanked, so that those of the job held before do not stay beside the
    // new recipe.
    job.Blank(records::JobRecord::kActuals + 10 * (k - 1), 10);
  }
  job.SetRaw(records::JobRecord::kLiquorRatio, 10, h.Raw(571, 3));
  job.SetRaw(records::JobRecord::kGoodsWeight, 10, h.Raw(574, 5));
  job.SetRaw(records::JobRecord::kTotalBath, 10, h.Raw(579, 7));
  mark = "okokok";
}

// Returns the number of records in a month's file and, for a record from 1 to that number, loads
// it as well. It reads into a local record first, so a failing read leaves CurrentDispenseHistory
// unchanged.
void tresbb::OPENSSS(int16_t, int16_t year, int16_t month, int32_t& count, int32_t record) {
  const std::string path = std::string(kHistoryFolder) + "A" + SetName(year, month) + ".dat";
  files::RecordFile f(path, kHistoryLength);
  long n = f.Count();
  count = n < 0 ? 0 : static_cast<int32_t>(n);
  if (record >= 1 && record <= count) {
    records::DispenseHistoryRecord h;
    if (f.Read(record, h.data())) adppdat::G().CurrentDispenseHistory = h;
  }
  // Counting a month without history leaves no file behind.
  if (count == 0 && f.exists()) f.Delete();
}

// Refreshes the list for either mode. The order matters: the old page is cleared, the total is
// written to Label17[6], and only then does the paging read it.
void tresbb::stoppppp() {
  StopRequested = 0;
  Command1[0].SetEnabled(true);
  clscls();
  if (Text1[0].Text().empty() && Text1[1].Text().empty()) {
    SearchMode = 0;
    HitRecords.fill(0);
    // While browsing, the total is the month's count as shown in Label14, not a fresh count of the
    // file.
    double total = text::Val(Label14[SelectedMonth - 1].Caption());
    Label17[6].SetCaption(text::Format(total, "######0"));
  } else {
    SearchMode = 1;
    j8889();
    // Replaces the progress figure that j8889 wrote into the same label during the scan.
    Label17[6].SetCaption(text::Format(HitRecords[0], "#####0"));
  }
  Command2_Click(2);
  Command1[0].SetEnabled(false);
  Command1[2].SetEnabled(true);
}

// Searches backwards from today's month, not from the year and month selected on the form. With 3
// months in February 2024 it reads the sets 2402, 2401 and 2312. Hits are therefore stored newest
// first, with their number in HitRecords[0].
void tresbb::j8889() {
  const text::DateTime now = text::Now();
  int year = now.year, month = now.month;
  const std::string code = text::Trim(Text1[0].Text());
  HitRecords[0] = 0;
  // The stored code fields are compared as raw bytes, so the typed code is converted to code page
  // 950 first.
  const std::string key = text::ToCp950(code);
  const int months = Whole(Text1[2].Text());
  long scanned = 0;
  for (int step = 0; step < months; ++step) {
    Label17[7].SetCaption(text::Format(year, "0000"));
    Label17[8].SetCaption(text::Format(month, "00"));
    const std::string path = std::string(kHistoryFolder) + "A" + SetName(year, month) + ".dat";
    files::RecordFile f(path, kHistoryLength);
    long count = f.Count();
    bool stop = false;
    if (count == 0) {
      if (f.exists()) f.Delete();
    } else if (count > 0) {
      // The month is read in one pass; records are then taken from memory, last first.
      std::string all;
      if (!files::ReadAll(path, all)) all.clear();
      for (long r = count; r >= 1; --r) {
        // Shows progress and lets events through on the first record and every 51st after it. The
        // counter runs on across months, so many small months do not each cause a refresh.
        if (scanned % 51 == 0) {
          Label17[6].SetCaption(text::Format(static_cast<double>(r), "#####0"));
          forms::DoEvents();
        }
        ++scanned;
        records::DispenseHistoryRecord h;
        const size_t off = static_cast<size_t>(r - 1) * kHistoryLength;
        if (off >= all.size()) continue;   // a failing read is skipped
        // A last record cut short in the file is filled up with blanks, so no bytes are left
        // undefined.
        std::fill(h.bytes.begin(), h.bytes.end(), static_cast<uint8_t>(' '));
        std::copy_n(all.data() + off, std::min<size_t>(kHistoryLength, all.size() - off), h.bytes.begin());
        adppdat::G().CurrentDispenseHistory = h;
        // Byte-wise comparison of the trimmed code field.
        const std::string t = text::Trim(h.Raw(1, 30));
        // Matches the beginning of the code: "AB1" finds "AB1" and "AB12", but not "XAB1". The
        // length test comes first, so a stored code shorter than the key never matches.
        if (t.size() >= key.size() && t.compare(0, key.size(), key) == 0) {
          // Slot 0 is the counter and hits take slots 1 to 180, which fills the 181 elements. The
          // scan must end at 180, or the next hit would be written past the arrays.
          int k = ++HitRecords[0];
          HitRecords[k] = static_cast<int32_t>(r);
          HitYears[k] = static_cast<int16_t>(year);
          HitMonths[k] = static_cast<int16_t>(month);
          if (k >= 180 || StopRequested == 1) {
            // The break leaves only the record loop; this flag ends the month loop too.
            stop = true;
            break;
          }
        }
      }
    }
    if (stop) break;
    if (--month < 1) {
      month = 12;
      --year;
    }
  }
}

void tresbb::COPYSSS() {
  const std::string path = text::Trim(Text1[3].Text());
  // Only a share path beginning with two backslashes is accepted. Anything else turns the field
  // red and copies nothing.
  if (path.substr(0, 2) != "\\\\") {
    Text1[3].SetBackColor(kLightRed);
    return;
  }
  Text1[3].SetBackColor(kLightBlue);
  const std::string companions = CompanionSource();
  const text::DateTime now = text::Now();
  int year = now.year, month = now.month;
  int remaining = Whole(Text1[2].Text());
  // The number of rounds is fixed here, because the countdown below rewrites the text it came
  // from.
  const int months = remaining;
  for (int step = 0; step < months; ++step) {
    int colour = kLightGreen;
    Label17[7].SetCaption(text::Format(year, "0000"));
    Label17[8].SetCaption(text::Format(month, "00"));
    const std::string yymm = SetName(year, month);
    // Each copy is its own step: a failing one marks the month and the others still run.
    // The companions go where the history access reads them, so that they stay paired with
    // the A file copied beside them.
    if (!files::CopyFile(path + "A" + yymm + ".dat", std::string(kHistoryFolder) + "A" + yymm + ".dat"))
      colour = kLightRed;
    if (!files::CopyFile(companions + "b" + yymm + ".dat", std::string(kCompanionFolder) + "b" + yymm + ".dat"))
      colour = kLightRed;
    if (!files::CopyFile(companions + "c" + yymm + ".dat", std::string(kCompanionFolder) + "c" + yymm + ".dat"))
      colour = kLightRed;
    // Green means that all three files of the month arrived, red that at least one did not. The
    // colour changes with each month and finally shows the last one.
    Label17[7].SetBackColor(colour);
    Label17[8].SetBackColor(colour);
    if (--month < 1) {
      month = 12;
      --year;
    }
    --remaining;
    Text1[2].SetText(text::Format(remaining, "###0"));
    forms::DoEvents();
  }
  // Puts back the search span that Form_Load sets, as the countdown has used up the field.
  Text1[2].SetText("12");
  Command1[2].SetEnabled(true);
}

void tresbb::Text1_GotFocus(int i) {
  Text1[i].SetMaxLength(0);
  Text1[i].SetOvertype(true);
  Text1[i].SetSelStart(0);
}

void tresbb::Text1_KeyDown(int i, int& code, int) {
  // The first field has none before it, so the Up key does nothing there.
  if (code == forms::vbKeyUp && i >= 1 && i <= 3) Text1[i - 1].SetFocus();
}

void tresbb::Text1_KeyPress(int i, int& key) {
  if (key != 13) return;
  // Uses up the Enter key so that the text box does not handle it as well. Enter leads from code
  // to material to months, and from the last two fields to the search button if it is enabled.
  key = 0;
  if (i == 0 || i == 1) Text1[i + 1].SetFocus();
  else if (Command1[2].Enabled()) Command1[2].SetFocus();
}
