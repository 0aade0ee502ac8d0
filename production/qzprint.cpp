/*
 * Shows the jobs of fifteen positions, their stations still to be weighed, the delivery queues of
 * six groups and the details of one chosen position. The timer drives it: about every 2.5 seconds
 * it clears the grids and has print3, PRINTS and print4 fill them anew, while clicks fill the
 * detail rows through print2 and PRINT5. It does more than display, since print3 also finishes
 * jobs that have nothing left to weigh. The file calls put their result into the shared JobRow and
 * QueueRow, so a row has to be used before the next call replaces it.
 */
#include "production/qzprint.h"

#include <cmath>
#include <memory>

#include "platform/text/text.h"
#include "production/QZQZ.h"
#include "production/newpp.h"
#include "production/prodtables.h"

using prodtables::T;

namespace {
std::unique_ptr<qzprint> g_list;
// A row counts as outstanding when it names a station and RowPending, given target, actual and
// delivery settings 8 and 9, says so. print3 and PRINTS share this test, so the colours and the
// station grid agree.
bool Out(const prodrecords::ProductionJobRecord& job, int k) {
  const auto& t = T();
  return job.Station(k) > 0 && newpp::RowPending(job.Target(k), job.Actual(k), t.DeliverySettings[8], t.DeliverySettings[9]);
}
// Turns a stored code into text for a caption. In a code that fills its 20 characters NULs become
// spaces, so parts stay apart and padding is trimmed off; in a shorter one NULs are dropped, and
// "AB", NUL, "C" gives "ABC".
std::string CodeOf(const std::string& field) {
  std::string code = text::Trim(field);
  if (code.size() == 20)
    for (char& c : code)
      if (c == '\0') c = ' ';
  std::string out;
  for (char c : code)
    if (c != '\0') out += c;
  return text::Trim(out);
}
}  // namespace

namespace lundr {
qzprint& JobList() {
  if (!g_list) g_list = std::make_unique<qzprint>();
  return *g_list;
}
bool JobListMade() { return g_list != nullptr; }
void ResetJobList() { g_list.reset(); }
}  // namespace lundr

qzprint::qzprint() : Form("qzprint") {
  // Label23 serves two grids: 0..179 is 15 positions by 12 stations, 210..341 is 6 groups by 22
  // lines. Nothing is loaded between them, and loading has to come before Place, which moves these
  // labels.
  for (int i = 0; i <= 179; ++i) Label23.Load(i);
  for (int i = 210; i <= 341; ++i) Label23.Load(i);
  Place();
  OnLoad([this] { Form_Load(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label21.OnClick([this](int i) { Label21_Click(i); });
  Label24.OnClick([this](int i) { Label24_Click(i); });
}

// Client area 16185 x 10650 twips, PMingLiU 12 pt bold; headers 9 pt bold.
void qzprint::Place() {
  SetCaption("工作狀態 Jobs");
  SetSize(16185 + 2 * kFrameTwips, 10650 + 2 * kFrameTwips + kTitleTwips);
  SetBackColor(forms::QBColor(8));
  auto cell = [](forms::Label& l, int x, int y, int w, int h, double pt, std::string_view cap = "", int back = 0) {
    l.Move(x, y, w, h);
    l.SetFontName("PMingLiU");
    l.SetFontSize(pt);
    l.SetFontBold(true);
    l.SetBorderStyle(1);
    l.SetAlignment(forms::vbCenter);
    l.SetBackColor(back);
    // Cells on the light header colour 7 get black text, the others white.
    l.SetForeColor(back == 7 ? 0 : 15);
    if (!cap.empty()) l.SetCaption(cap);
  };
  const int H = 345, h = 240;
  const struct {
    int header, left, width;
    const char* caption;
  } columns[] = {{0, 720, 3135, "編碼"}, {1, 3840, 735, "編號"}, {2, 4560, 2055, "名稱"}, {3, 6600, 735, "洞號"},
                 {4, 7320, 1095, "傳送時間"}, {5, 8400, 1215, "Kg"}, {6, 9600, 615, "順序"}};
  for (const auto& c : columns) cell(Label2[c.header], c.left, 90, c.width - 15, 255, 9, c.caption, 7);
  cell(Label2[8], 10200, 90, 1935, 255, 9, "完成時間", 7);
  for (int r = 0; r <= 14; ++r) {
    const int y = 360 + 360 * r;
    cell(Label1[r], 240, y, 480, H, 12, std::to_string(r + 1));
    cell(Label3[r], 720, y, 3120, H, 12);
    cell(Label4[r], 3840, y, 720, H, 12);
    cell(Label5[r], 4560, y, 2040, H, 12);
    cell(Label6[r], 6600, y, 720, H, 12);
    cell(Label7[r], 7320, y, 1080, H, 12);
    cell(Label8[r], 8400, y, 1200, H, 12);
    cell(Label9[r], 9600, y, 600, H, 12);
    cell(Label11[r], 10200, y, 1080, H, 12);
    cell(Label24[r], 11280, y, 855, H, 12);
  }
  for (int k = 0; k <= 5; ++k) {
    cell(Label21[k], 12360 + 600 * k, 120, 585, 345, 12, std::to_string(k + 1));
    // Group k, counted from 0, owns 22 cells from 210 + 22 * k: the fifth line of the third group
    // is 210 + 44 + 4 = 258. print4 relies on the same sum.
    for (int j = 0; j <= 21; ++j) cell(Label23[210 + 22 * k + j], 12360 + 600 * k, 480 + 240 * j, 585, h, 8);
  }
  for (int r = 0; r <= 14; ++r) {
    cell(Label22[r], 7920, 5880 + 240 * r, 480, h, 8, std::to_string(r + 1));
    for (int c = 0; c <= 11; ++c) cell(Label23[12 * r + c], 8400 + 360 * c, 5880 + 240 * r, 345, h, 8);
  }
  const struct {
    int header, left, width;
    const char* caption;
  } rows[] = {{9, 720, 1815, "CODE"}, {10, 2520, 495, "NO."}, {11, 3000, 1215, "g"}, {12, 4200, 1215, "+- g"},
              {13, 5400, 975, "+-%"},  {14, 6360, 375, "D/A"}, {15, 6720, 495, " "}, {16, 7200, 495, " "}};
  for (const auto& c : rows) cell(Label2[c.header], c.left, 5850, c.width - 15, 255, 9, c.caption, 7);
  cell(Label2[7], 13080, 5850, 480, 255, 9, "NO.", 7);
  cell(Label2[18], 13560, 5850, 1200, 255, 9, "g", 7);
  cell(Label2[19], 14760, 5850, 1200, 255, 9, "+- g", 7);
  for (int i = 0; i <= 11; ++i) {
    const int y = 6120 + 360 * i;
    cell(Label12[i], 240, y, 480, H, 12, std::to_string(i + 1));
    cell(Label13[i], 720, y, 1800, H, 12);
    cell(Label14[i], 2520, y, 480, H, 12);
    cell(Label15[i], 3000, y, 1200, H, 12);
    cell(Label16[i], 4200, y, 1200, H, 12);
    cell(Label17[i], 5400, y, 960, H, 12);
    cell(Label18[i], 6360, y, 360, H, 12);
    cell(Label19[i], 6720, y, 480, H, 12);
    cell(Label20[i], 7200, y, 480, H, 12);
    // The second dozen of Label14, 15 and 16 belongs to the delivery rows that PRINT5 fills; the
    // first dozen is print2's.
    cell(Label14[12 + i], 13080, y, 480, H, 12);
    cell(Label15[12 + i], 13560, y, 1200, H, 12);
    cell(Label16[12 + i], 14760, y, 1200, H, 12);
  }
  cell(Label2[20], 11640, 9720, 1200, 255, 9, "Kg", 7);
  cell(Label16[24], 11640, 10080, 1200, H, 12);
  cell(Label16[25], 9360, 9600, 585, H, 12);
  cell(Label16[26], 9960, 9600, 585, H, 12);
  cell(Label16[27], 10560, 9600, 585, H, 12);
  cell(Label16[28], 9240, 10080, 840, H, 12);
  cell(Label16[29], 10080, 10080, 585, H, 12);
  cell(Label16[30], 10680, 10080, 585, H, 12);
  cell(Label2[17], 7920, 9600, 975, H, 12, "DEL");
  Command1[0].Move(7920, 10080, 975, 375);
  Command1[0].SetCaption("END");
}

// A count of 0 is shown as an empty cell.
void qzprint::ShowCounts() {
  for (int16_t p = 1; p <= 15; ++p) {
    int32_t n = 0;
    int16_t error = 0;
    newpp::JobFile(0, n, p, error);
    Label24[p - 1].SetCaption(n == 0 ? "" : text::Trim(text::Format(n, "###")));
  }
}

void qzprint::Form_Load() {
  CenterOnScreen();
  DeleteMode = 0;
  LastRefresh = 0;
  // Cleared before Label21_Click, which then just selects the first group; with a position set it
  // would also call PRINT5.
  SelectedPosition = 0;
  ShowCounts();
  Label21_Click(0);
  Timer1.SetInterval(1);
}

void qzprint::Timer1_Timer() {
  const text::DateTime now = text::Now();
  // The order follows Label16(25) to (30): the time first, then the date.
  const int parts[6] = {now.hour, now.minute, now.second, now.year, now.month, now.day};
  for (int i = 0; i < 6; ++i) Label16[25 + i].SetCaption(text::Format(parts[i], "#0"));
  const float t = prodtables::Now();
  // The clock above runs at each tick, the file reading below does not. The absolute difference
  // matters when the time value jumps back: a plain difference would stay negative and hold up the
  // refresh.
  if (std::fabs(t - LastRefresh) < 2.5f) return;
  LastRefresh = t;
  for (int i = 0; i <= 179; ++i) Label23[i].SetCaption("");
  for (int i = 210; i <= 341; ++i) Label23[i].SetCaption("");
  for (int r = 0; r <= 14; ++r)
    for (auto* a : {&Label3, &Label4, &Label5, &Label6, &Label7, &Label8, &Label9, &Label11, &Label24}) (*a)[r].SetCaption("");
  // print3 goes first because it can finish a job; PRINTS then reads the files after that change.
  print3();
  PRINTS(0);
  print4();
}

// Fills the job line of each position, finishes jobs that are done and numbers the running ones by
// start time. RunningStartTimes(0) counts the running jobs and 1..15 hold their start times, with
// 0 for a position that has none.
void qzprint::print3() {
  RunningStartTimes[0] = 0;
  for (int16_t p = 1; p <= 15; ++p) {
    Label3[p - 1].SetCaption("");
    Label4[p - 1].SetCaption("");
    auto& job = newpp::G().JobRow;
    // Emptied before the read, so that these fields of the shared row do not keep the previous
    // position's values if nothing is loaded.
    job.SetRecipeCode("");
    job.SetHoleListRow(0);
    int32_t n = 0;
    int16_t error = 0;
    newpp::JobFile(11, n, p, error);
    // Colour of the line: 8 for no job or a state other than 1, 15 while at least one row is
    // outstanding, 11 for a job finished in this pass.
    int c = 8;
    if (n > 0 && error == 0) {
      Label3[p - 1].SetCaption(text::Trim(job.RecipeCode()));
      Label4[p - 1].SetCaption(text::Trim(text::Format(job.HoleListRow(), "##")));
      if (job.HoleListRow() >= 1) {
        QZQZ::StoreNumber(56, job.HoleListRow(), 4);
        const std::string row = QZQZ::G().ConfigStoreRow;
        // The store row holds the hole number in characters 1 to 4 and the name in the 16 behind
        // them; a hole of 0 leaves its cell empty.
        const int hole = text::CInt(text::Val(text::Mid(row, 1, 4)));
        Label6[p - 1].SetCaption(hole == 0 ? "" : text::Trim(text::Format(hole, "####")));
        Label5[p - 1].SetCaption(text::Trim(text::Mid(row, 5, 16)));
      }
      Label7[p - 1].SetCaption(text::Trim(job.StartStamp()));
      if (job.State() == 1) {
        c = 11;
        for (int k = 1; k <= 12; ++k)
          if (Out(job, k)) {
            c = 15;
            break;
          }
        if (c == 11) {
          // Complete: finished with its stamp, and its actual weights go into the recipe.
          newpp::StampFinished(job);
          // Copied because JobRow is shared and the calls below may replace it. It is put back
          // afterwards, as the start time is read from it further down. The recipe takes the
          // weights just when the file call reported no error.
          const prodrecords::ProductionJobRecord done = job;
          int32_t row = n;
          int16_t e = 0;
          newpp::JobFile(2, row, p, e);
          if (e == 0) newpp::RecipeTakesActuals(done);
          newpp::G().JobRow = done;
        }
      }
    }
    const auto& shown = newpp::G().JobRow;
    if (c == 15) {
      RunningStartTimes[0] += 1;
      RunningStartTimes[static_cast<size_t>(p)] = shown.StartTime();
      Label11[p - 1].SetCaption(text::Format(shown.StartTime(), "####0"));
      Label11[p - 1].SetForeColor(8);
    } else {
      RunningStartTimes[static_cast<size_t>(p)] = 0;
      Label11[p - 1].SetForeColor(7);
    }
    Label3[p - 1].SetForeColor(c);
    Label4[p - 1].SetForeColor(c);
  }
  if (RunningStartTimes[0] <= 0) return;
  // Picks the earliest remaining start, numbers it and sets it to 0 so that it is not picked
  // again. Starts of 600, 540 and 700 get 2, 1 and 3. Equal starts go to the lower position first,
  // because the comparison is strict.
  for (int n = 1;; ++n) {
    float best = 999999;
    int bp = 0;
    for (int p = 1; p <= 15; ++p) {
      const float s = RunningStartTimes[static_cast<size_t>(p)];
      if (s > 0 && s < best) {
        best = s;
        bp = p;
      }
    }
    if (bp == 0) break;
    Label9[bp - 1].SetCaption(text::Trim(text::Format(n, "#0")));
    RunningStartTimes[static_cast<size_t>(bp)] = 0;
  }
}

// Lists the outstanding stations of each position. K moves on just when one is written, so they
// close up to the left: the second one of position 3 lands in 2 * 12 + 1 = 25. A mode other than 0
// does nothing.
void qzprint::PRINTS(int16_t mode) {
  if (mode != 0) return;
  for (int16_t p = 1; p <= 15; ++p) {
    int K = 0;
    int32_t n = 0;
    int16_t error = 0;
    newpp::JobFile(11, n, p, error);
    if (n <= 0 || error) continue;
    const auto& job = newpp::G().JobRow;
    for (int k = 1; k <= 12; ++k)
      if (job.State() == 1 && Out(job, k))
        Label23[(p - 1) * 12 + K++].SetCaption(text::Trim(text::Format(job.Station(k), "##0")));
  }
}

// Fills one column per group with station numbers, the queue that started first at the top. The
// first loop collects start times, the second takes the smallest, sets it to 0 and lists its
// stations. The local T hides the prodtables function of that name here.
void qzprint::print4() {
  for (int16_t g = 1; g <= 6; ++g) {
    std::array<float, 16> T{};
    int count = 0;
    for (int16_t p = 1; p <= 15; ++p) {
      // Zeroed first, so that a start time from the previous read can't pass for this position's.
      newpp::G().QueueRow.SetStartTime(0);
      int32_t rows = 0;
      int16_t error = 0;
      newpp::DeliveryQueueFile(11, rows, p, g, error);
      const float start = error == 0 && rows > 0 ? newpp::G().QueueRow.StartTime() : 0;
      if (start > 0) {
        T[static_cast<size_t>(p)] = start;
        ++count;
      }
    }
    if (count == 0) continue;
    int s = 210 + 22 * (g - 1);
    const int last = s + 21;
    bool full = false;
    while (!full) {
      float best = 99999;
      int bp = 0;
      for (int p = 1; p <= 15; ++p)
        if (T[static_cast<size_t>(p)] > 0 && T[static_cast<size_t>(p)] < best) {
          best = T[static_cast<size_t>(p)];
          bp = p;
        }
      if (bp == 0) break;
      T[static_cast<size_t>(bp)] = 0;
      int32_t rows = 0;
      int16_t error = 0;
      // Read again, because the shared row holds whichever queue was read last, not the one just
      // picked.
      newpp::DeliveryQueueFile(11, rows, static_cast<int16_t>(bp), g, error);
      const auto& q = newpp::G().QueueRow;
      for (int k = 1; k <= 12; ++k) {
        if (q.Station(k) <= 0) continue;
        Label23[s++].SetCaption(text::Trim(text::Format(q.Station(k), "####")));
        // A column has 22 cells; the next one would belong to the following group, so the listing
        // ends here even if stations remain.
        if (s > last) {
          full = true;
          break;
        }
      }
    }
  }
}

void qzprint::print2(int16_t position) {
  if (SelectedGroup > 0) PRINT5(position, SelectedGroup);
  int32_t n = 0;
  int16_t error = 0;
  newpp::JobFile(11, n, position, error);
  // Cleared before the check below, so a position without a job shows empty rows and not the
  // previous job's.
  for (int i = 0; i <= 11; ++i)
    for (auto* a : {&Label13, &Label14, &Label15, &Label16, &Label17, &Label18, &Label19, &Label20}) (*a)[i].SetCaption("");
  if (n <= 0 || error) return;
  const auto& job = newpp::G().JobRow;
  for (int k = 1; k <= 12; ++k) {
    if (job.Station(k) <= 0) continue;
    Label13[k - 1].SetCaption(CodeOf(job.Code(k)));
    Label14[k - 1].SetCaption(text::Trim(text::Format(job.Station(k), "##")));
    Label15[k - 1].SetCaption(text::Format(job.Target(k), "####0.0"));
    // What is still missing: a target of 100 with 98.5 weighed shows 1.5, and an overweight shows
    // as negative. Row k keeps line k, so unused rows leave gaps.
    Label16[k - 1].SetCaption(text::Format(job.Target(k) - job.Actual(k), "####0.0"));
    Label18[k - 1].SetCaption(text::Trim(job.Kind(k)));
    Label19[k - 1].SetCaption(text::Format(job.StationValue(k), "###"));
  }
}

// Shows one position's queue in one group, in cells 12 to 23. These are emptied first, so they
// stay blank when the queue has no start time, no rows or an error. The tank water appears just
// when at least one station was listed.
void qzprint::PRINT5(int16_t position, int16_t group) {
  for (int i = 12; i <= 23; ++i) {
    Label14[i].SetCaption("");
    Label15[i].SetCaption("");
    Label16[i].SetCaption("");
  }
  Label16[24].SetCaption("");
  int32_t rows = 0;
  int16_t error = 0;
  newpp::DeliveryQueueFile(11, rows, position, group, error);
  const auto& q = newpp::G().QueueRow;
  if (q.StartTime() == 0 || rows <= 0 || error) return;
  bool shown = false;
  for (int k = 1; k <= 12; ++k) {
    if (q.Station(k) < 1) continue;
    Label14[11 + k].SetCaption(text::Format(q.Station(k), "###0"));
    Label15[11 + k].SetCaption(text::Format(q.Target(k), "###0.0"));
    Label16[11 + k].SetCaption(text::Format(q.Actual(k), "###0.0"));
    shown = true;
  }
  if (shown) Label16[24].SetCaption(text::Format(q.TankWater(), "###0.0"));
}

void qzprint::Command1_Click(int index) {
  if (index == 0) Unload();
}

void qzprint::Label1_Click(int index) {
  for (int i = 0; i <= 14; ++i) Label1[i].SetBackColor(0);
  Label1[index].SetBackColor(9);
  SelectedPosition = static_cast<int16_t>(index + 1);
  // In delete mode the click closes the position's job instead of showing it. The mode is switched
  // off first, so one press of DEL covers a single click even if the call fails.
  if (DeleteMode == 1) {
    DeleteMode = 0;
    Label2[17].SetBackColor(0);
    int32_t row = 0;
    int16_t error = 0;
    newpp::JobFile(21, row, SelectedPosition, error);
    if (error) forms::MsgBox("工作無法關閉 The job could not be closed: " + newpp::JobPath(SelectedPosition));
    return;
  }
  print2(SelectedPosition);
}

void qzprint::Label2_Click(int index) {
  if (index != 17) return;
  // DEL works as a switch, and a second press cancels it. Colour 12 warns that the next click on a
  // position number or a count removes something.
  DeleteMode = DeleteMode == 1 ? 0 : 1;
  Label2[17].SetBackColor(DeleteMode == 1 ? 12 : 0);
}

void qzprint::Label21_Click(int index) {
  for (int i = 0; i <= 5; ++i) Label21[i].SetBackColor(0);
  Label21[index].SetBackColor(9);
  SelectedGroup = static_cast<int16_t>(index + 1);
  if (SelectedPosition > 0) PRINT5(SelectedPosition, SelectedGroup);
}

// Outside delete mode a click on a count does nothing. In it the position's job file is deleted,
// where Label1_Click closes a job; the counts are then read again.
void qzprint::Label24_Click(int index) {
  if (DeleteMode != 1) return;
  int32_t row = 0;
  int16_t error = 0;
  newpp::JobFile(5, row, static_cast<int16_t>(index + 1), error);
  if (error) forms::MsgBox("工作檔無法刪除 The job file could not be deleted: " + newpp::JobPath(static_cast<int16_t>(index + 1)));
  DeleteMode = 0;
  Label2[17].SetBackColor(0);
  ShowCounts();
}
