// PP03: the queue list with its pages and job classes, the marking of queue records, the
// demand views, the accuracy labels, the windows opened from the screen and the captions.
#include <algorithm>
#include <cmath>
#include <vector>

#include "common/cardprint/tres.h"
#include "common/vbdat.h"
#include "console/PP03.h"
#include "console/PP03_windows.h"
#include "console/consolescreens.h"
#include "console/consoletables.h"
#include "console/plsdat.h"
#include "platform/text/text.h"

using consoletables::MS;
using consoletables::T;

// Shows the job queue as pages of 24 rows, colours each row by the class of its job, and lets the
// operator cancel or restore records. Label1_Click numbers a page's rows and prints fills them;
// later steps read those captions back as record numbers, so the labels are working state, not
// only display. Marking runs from Label6_Click or prints5 to print24, which rewrites the records
// and redraws the first page. pkhhh totals the demand per bottle from the running lines, the slots
// or the page. Records and texts pass through shared buffers of plsdat and vbdat, so each is
// copied out or filled next to its file call.
int32_t PP03QueueCount(int16_t selector);

namespace {

constexpr int kBlack = 0, kLightGrey = 7, kGrey = 8, kLightBlue = 9, kLightCyan = 11, kLightRed = 12, kWhite = 15;

std::string Catalogue(int16_t record) {
  int16_t mode = 1, set = 0;
  // A text that cannot be read becomes an empty caption; pvbvb relies on that for its "End"
  // fallback.
  if (!vbdat::TextStoreFile(mode, record, set)) return "";
  return text::Trim(vbdat::G().TextStoreResult);
}

// Queue record `record`; a blank job when it cannot be read (`ok` false then), never the
// buffer of an earlier read.
records::JobRecord ReadJob(int32_t record, bool* ok = nullptr) {
  int16_t mode = 1, sel = 0;
  // The file call reports failure by changing the record number to -999, so it works on a copy and
  // the caller's number stays intact.
  int32_t rec = record;
  plsdat::JobQueueFile(mode, rec, sel);
  if (ok) *ok = rec != -999;
  if (rec == -999) return records::JobRecord{};
  return plsdat::G().CurrentJob;
}

// Rounds down to a whole number: "7.9" gives 7, and text without a number gives 0, which callers
// take as no entry.
int32_t Whole(const std::string& s) { return text::CLng(std::floor(text::Val(s))); }

// Merges the classes a job got on balance 1 (c1) and balance 2 (c2) into the one shown in the
// list. The order of the tests matters: "4" wins even over an empty class, and an empty class wins
// over everything tested below it. For example "5" with "0" gives "2" (balance 2 only), "0" with
// "5" gives "1", and "0" with "1" falls through to "3".
std::string Combined(const std::string& c1, const std::string& c2) {
  if (c1 == "0" && c2 == "0") return "0";
  if (c1 == "1" && c2 == "2") return "0";
  if (c1 == "4" || c2 == "4") return "4";
  if (c1.empty() || c2.empty()) return "";
  // A job that one balance's bottles cannot dispense goes to the other balance only.
  if (c1 == "5" && c2 == "5") return "5";
  if (c1 == "5") return (c2 == "0" || c2 == "2") ? "2" : "3";
  if (c2 == "5") return (c1 == "0" || c1 == "1") ? "1" : "3";
  if (c1 == "1") return "1";
  if (c2 != "2") return "3";
  return "2";
}

// Per-bottle totals in order of first appearance, at most 25 bottles.
struct Demand {
  std::vector<std::pair<int16_t, float>> cells;
  // Set when a 26th bottle turns up. The loops that feed the totals stop on it, so the totals then
  // cover only what was read up to that point.
  bool full = false;
  void Add(int16_t bottle, float amount) {
    for (auto& c : cells)
      if (c.first == bottle) {
        c.second += amount;
        return;
      }
    if (cells.size() >= 25) {
      full = true;
      return;
    }
    cells.emplace_back(bottle, amount);
  }
  // Adds what a queue record still needs, in grams of stock solution per bottle. ReadJob returns
  // its own copy, so the file calls made in the loop cannot change the job under it.
  void AddRecord(int32_t record) {
    if (full) return;
    const records::JobRecord job = ReadJob(record);
    for (int i = 1; i <= 15 && !full; ++i) {
      std::string code = text::Trim(job.ComponentCode(i));
      float amount = static_cast<float>(text::Val(job.Amount(i)));
      // A line counts only while its actual amount is 0. The "-9" that print24 writes on
      // cancelling is not 0, so cancelled jobs drop out of the demand here.
      if (code.empty() || !(amount > 0) || text::Val(job.ActualAmount(i)) != 0) continue;
      float goods = static_cast<float>(text::Val(job.GoodsWeight()));
      float bath = static_cast<float>(text::Val(job.TotalBath()));
      std::string kind, unit, unitText;
      // Starts as the bottle chosen in the record; ChooseStockBottle may replace it and also sets
      // the solution amount tested below.
      int16_t bottle = static_cast<int16_t>(text::Val(job.BottleChoice(i)));
      float concentration = 0, solution = 0;
      plsdat::ChooseStockBottle(code, amount, goods, bath, kind, unit, unitText, bottle, concentration, solution);
      if (bottle >= 1 && bottle <= 199 && solution > 0) Add(bottle, solution);
    }
  }
};

}  // namespace

// Creates PP02, DD120 and tres on first use and keeps them, so later calls return the same window
// with its state. Another name must be one that consolescreens knows, as the result of Find is
// dereferenced; such a screen is already shown here, before the caller's own Show.
forms::Form& PP03::Window(const std::string& name) {
  if (name == "PP02") {
    if (!pp02_) pp02_ = std::make_unique<PP02>();
    return *pp02_;
  }
  if (name == "DD120") {
    if (!dd120_) dd120_ = std::make_unique<DD120>();
    return *dd120_;
  }
  if (name == "tres") {
    if (!tres_) tres_ = std::make_unique<tres>(tres::Build::Console);
    return *tres_;
  }
  // The bottle map editor and the bottle stock table are the console's own screens.
  consolescreens::Show(name);
  return *consolescreens::Find(name);
}

// --- queue list -------------------------------------------------------------------------------

void PP03::Label1_Click(int index) {
  // Pages count from 0 and records from 1: row 0 of page 2 gets 24 * 2 + 0 + 1 = 49.
  ListPage = static_cast<int16_t>(index);
  for (int p = 0; p <= 11; ++p) Label1[p].SetBackColor(kBlack);
  Label1[index].SetBackColor(kLightBlue);
  for (int i = 0; i <= 23; ++i) {
    // Rows past the end of the queue are skipped by prints, so they stay blank only because they
    // are emptied here. print24 also takes a blank Label10 as a row without a job.
    for (auto* a : {&Label10, &Label20, &Label21, &Label4, &Label25}) (*a)[i].SetCaption("");
    Label6[i].SetForeColor(kBlack);
    Label6[i].SetCaption(text::Format(24 * index + i + 1, "#0"));
    Label10[i].SetBackColor(kBlack);
    Label21[i].SetBackColor(kBlack);
  }
  prints(0);
}

// Fills the rows from the record numbers standing in Label6, so Label1_Click must have set these
// for the page before.
void PP03::prints(int16_t) {
  auto& g = plsdat::G();
  const int32_t count = PP03QueueCount(0);
  for (int i = 0; i <= 23; ++i) {
    const int32_t r = text::CLng(text::Val(Label6[i].Caption()));
    if (r <= 0 || r > count) {
      Label6[i].SetForeColor(kBlack);
      continue;
    }
    std::string c1, c2;
    // DyeSearchBalance is shared state that tells the search which balance is meant, so it is set
    // before each of the two pktpkt calls. It is left at 2 afterwards.
    g.DyeSearchBalance = 1;
    pktpkt(r, c1);
    g.DyeSearchBalance = 2;
    pktpkt(r, c2);
    const std::string cls = Combined(c1, c2);
    Label25[i].SetCaption(cls);
    records::JobRecord job = ReadJob(r);
    // A job whose recording is kept shows the amounts it is recorded with: the queue record
    // may not hold them yet (its write failed with the history's).
    if (const plsdat::PendingRecord* kept = plsdat::FindPending(std::string_view(reinterpret_cast<const char*>(job.data()), records::JobRecord::kLength)))
      job = kept->job;
    Label10[i].SetCaption(text::Trim(job.JobCode()));
    Label21[i].SetCaption(text::Trim(job.Material()));
    Label4[i].SetCaption(text::Format(text::Val(job.GoodsWeight()), "#0.0#"));
    Label4[i].SetForeColor(kWhite);
    Label20[i].SetCaption("-");
    int colour = (cls == "3" || cls == "4" || cls == "5") ? kLightRed : kWhite;
    if (cls.empty()) {
      // A job weighed before: its worst deviation from the requested amounts, over every
      // line it was to be dispensed (a line that got nothing is 100 % off). In a job recorded
      // as finished a line that got nothing was never to be dispensed (its stock solution lay
      // within the dose tolerance); in one not finished it was cut or cancelled.
      const bool unfinished =
          job.Text(records::JobRecord::kReserved, records::JobRecord::kReservedW) == plsdat::kUnfinishedMark;
      // Deviation counts in both directions: 48.5 g or 51.5 g for 50 g requested is 3 %, shown in
      // red as it is above 2.
      double worst = 0;
      for (int k = 1; k <= 15; ++k) {
        const double amount = text::Val(job.Amount(k)), actual = text::Val(job.ActualAmount(k));
        if (text::Trim(job.ComponentCode(k)).empty() || !(amount > 0)) continue;
        if (!(actual > 0) && !unfinished) continue;
        worst = std::max(worst, std::fabs(1 - actual / amount) * 100);
      }
      colour = kLightCyan;
      Label20[i].SetCaption(text::Format(worst, "#0.0#"));
      Label20[i].SetForeColor(worst > 2 ? kLightRed : kLightGrey);
    }
    Label6[i].SetForeColor(colour);
  }
  // Comes after the loop because demand view 2 reads the classes and numbers just written to the
  // rows.
  pkhhh(DemandView);
  if (auto* a = forms::CurrentAppOrNull()) a->DoEvents();
}

// In mode 0 a click opens the job in PP02. In mode 6 it cancels the record and in mode 8 it
// restores it; the mode is then cleared, so each marking needs its button again.
void PP03::Label6_Click(int index) {
  if (MarkMode == 0) {
    for (int i = 0; i <= 23; ++i) Label6[i].SetBackColor(kGrey);
    Label6[index].SetBackColor(kLightRed);
    const int32_t r = text::CLng(text::Val(Label6[index].Caption()));
    if (r > 0) {
      plsdat::G().DyeSearchBalance = 1;
      // PP02 gets its job through this shared number and the balance above, so both are set before
      // it is shown.
      PP03shared::S().StatusJobRecord = r;
      Window("PP02").Show();
    }
    return;
  }
  if (MarkMode == 6 || MarkMode == 8) {
    const int32_t r = text::CLng(text::Val(Label6[index].Caption()));
    print24(MarkMode == 6 ? 0 : 2, r, r);
    Label7[6].SetBackColor(kBlack);
    Label7[8].SetBackColor(kBlack);
    MarkMode = 0;
  }
}

// Marks the range typed into Text2[2] and Text2[3]. An end below the start, or left empty, becomes
// the start: 7 and nothing marks record 7 only. The end is cut to the queue length, and a start
// beyond that leaves an empty range.
void PP03::prints5(int16_t s) {
  const int32_t from = Whole(Text2[2].Text());
  if (from == 0) {
    Text2[2].SetText("");
    return;
  }
  int32_t to = Whole(Text2[3].Text());
  if (to < from) {
    Text2[3].SetText(Text2[2].Text());
    to = from;
  }
  const int32_t count = PP03QueueCount(0);
  if (from > 0) {
    if (count < to) to = count;
    print24(s, from, to);
  }
  Text2[2].SetText("");
  Text2[3].SetText("");
}

// Cancels (s = 0, value "-9") or restores (other s, value "0") the records first to last, then
// goes back to the first page.
void PP03::print24(int16_t s, int32_t first, int32_t last) {
  auto& t = T();
  const std::string value = s != 0 ? "0" : "-9";
  for (int32_t a = first; a <= last; ++a) {
    // Only records visible on the current page are marked: with records 1 to 24 shown, a range of
    // 20 to 30 touches 20 to 24. The rows are not redrawn until the loop is over, so the test
    // stays valid throughout.
    bool shown = false;
    for (int i = 0; i <= 23 && !shown; ++i)
      shown = text::CLng(text::Val(Label6[i].Caption())) == a && !text::Trim(Label10[i].Caption()).empty();
    if (!shown) continue;
    // A job held by a slot is never cancelled.
    if (s == 0 && std::find(t.QueueSlotRecords.begin(), t.QueueSlotRecords.end(), a) != t.QueueSlotRecords.end())
      continue;
    records::JobRecord job = ReadJob(a);
    // All 15 actual amounts are overwritten, so amounts weighed earlier are lost from the record,
    // on restoring too.
    for (int k = 1; k <= 15; ++k) job.SetActualAmount(k, value);
    job.SetStatus(value);
    // The write takes its data from the shared buffer, which must hold the changed job before the
    // call in mode 2.
    plsdat::G().CurrentJob = job;
    int16_t mode = 2, sel = 0;
    int32_t rec = a;
    plsdat::JobQueueFile(mode, rec, sel);
  }
  // After a cancellation the queue file gets the same call with which ad111 merges the second
  // queue file; the list is then read anew.
  if (s == 0) {
    int16_t mode = 0, sel = 2;
    int32_t rec = 0;
    plsdat::JobQueueFile(mode, rec, sel);
  }
  Label1_Click(0);
  Label7[6].SetBackColor(kBlack);
  Label7[8].SetBackColor(kBlack);
}

// --- demand views -----------------------------------------------------------------------------

void PP03::Label31_Click(int index) {
  for (int k = 0; k <= 2; ++k) Label31[k].SetBackColor(kBlack);
  Label31[index].SetBackColor(forms::RGB(0, 50, 220));
  DemandView = static_cast<int16_t>(index);
  pkhhh(DemandView);
}

// Totals per bottle for view 0 (running lines not yet weighed), 1 (jobs in the slots) or 2 (jobs
// on the shown page), then writes them to the 25 label pairs.
void PP03::pkhhh(int16_t view) {
  auto& t = T();
  Demand d;
  if (view == 0) {
    for (int l = 1; l <= 120 && !d.full; ++l)
      if (LineBottle[l] > 0 && LineTarget[l] > 0 && LineWeighed[l] == 0) d.Add(LineBottle[l], LineTarget[l]);
  } else if (view == 1) {
    // The one-balance layout has 24 slots, the other 28; a slot counts only if its field holds a
    // positive number and a queue record is assigned.
    const int slots = t.BalanceCount == 1 ? 24 : 28;
    for (int k = 0; k < slots && !d.full; ++k)
      if (Whole(Text1[k].Text()) > 0 && t.QueueSlotRecords[k] > 0) d.AddRecord(t.QueueSlotRecords[k]);
  } else if (view == 2) {
    for (int i = 0; i <= 23 && !d.full; ++i) {
      const std::string cls = text::Trim(Label25[i].Caption());
      const int32_t r = text::CLng(text::Val(Label6[i].Caption()));
      // Rows without a class and rows of class "3" are left out of the page's demand.
      if (cls.empty() || cls == "3" || r <= 0) continue;
      d.AddRecord(r);
    }
  }
  // Grams already weighed in the running lines come off the totals: 12.0 g needed and 5.0 g
  // weighed shows 7.0.
  for (int l = 1; l <= 120; ++l) {
    if (!(LineWeighed[l] > 0)) continue;
    for (auto& c : d.cells)
      if (c.first == LineBottle[l]) c.second -= LineWeighed[l];
  }
  for (int j = 0; j <= 24; ++j) {
    // A bottle whose need is covered leaves a gap; the bottles after it keep their rows.
    if (j >= static_cast<int>(d.cells.size()) || d.cells[j].second <= 0) {
      Label8[j].SetCaption("");
      Label9[j].SetCaption("");
      Label9[j].SetBackColor(kBlack);
      continue;
    }
    Label8[j].SetCaption(text::Format(d.cells[j].first, "##0"));
    Label9[j].SetCaption(text::Format(d.cells[j].second, "###0.0"));
  }
}

// --- accuracy labels and other screens --------------------------------------------------------

void PP03::Label26_Click(int index) {
  auto& sh = PP03shared::S();
  if (index >= 15 && index <= 17) {
    for (int k = 15; k <= 18; ++k) Label26[k].SetBackColor(kLightGrey);
    Label26[index].SetBackColor(kLightCyan);
    // The added 0.005 is half of the last shown digit. A caption of 0.02 sets 0.025, so a
    // remainder rounded to 0.02 passes ad111's tolerance test despite float error.
    MS(42) = static_cast<float>(text::Val(Label26[index].Caption()) + 0.005);
  } else if (index == 18) {
    Window("DD120").Show();
  } else if (index == 19) {
    pp330de();
  } else if (index >= 20 && index <= 23) {
    // Any of the four band labels resets all four bands: the stored text is blanked first, then
    // the counts on screen and those kept per bottle.
    vbdat::G().CurrentMessage.SetText80(text::Space(80));
    int16_t m = 2, r = 996, set = 1;
    vbdat::TextStoreFile(m, r, set);
    for (int k = 1; k <= 4; ++k) {
      AccuracyBandCounts[k] = 0;
      Label26[19 + k].SetCaption("0");
    }
    for (auto& band : sh.BandCountsByBottle) band.fill(0);
  } else if (index == 24) {
    // Borrows the demand labels for drips and targets of the last 24 doses. FinishLine fills these
    // arrays in a ring, so the rows are not in order of time, and the next pkhhh overwrites them.
    for (int j = 1; j <= 24; ++j) {
      Label8[j - 1].SetCaption(text::Format(RecentDoseDrips[j], "#0"));
      Label9[j - 1].SetCaption(text::Format(RecentDoseTargets[j], "#0.0#"));
    }
  }
}

void PP03::Label2_Click(int index) {
  if (index == 15) {
    // The caption itself holds the switch state, "0" or "1", and Command3[3] is enabled only along
    // with "1".
    if (text::Trim(Label2[15].Caption()) != "0") {
      Label2[15].SetCaption("0");
      Command3[3].SetEnabled(false);
      Label2[15].SetBackColor(kBlack);
    } else {
      Label2[15].SetCaption("1");
      Command3[3].SetEnabled(true);
      Label2[15].SetBackColor(kLightRed);
    }
    return;
  }
  if (index == 1 || (index == 2 && T().BalanceCount == 2)) Window("PP67").Show();
}

void PP03::Text2_GotFocus(int index) {
  forms::TextBox& b = Text2[index];
  // A maximum length of 0 means no limit. With overtype and the caret at the start, typing
  // replaces the old entry.
  b.SetMaxLength(0);
  b.SetOvertype(true);
  b.SetSelStart(0);
}

void PP03::Text2_KeyDown(int index, int& code, int) {
  if (code == forms::vbKeyUp && index == 3) {
    code = 0;
    Text2[2].SetFocus();
  }
}

void PP03::Text2_KeyPress(int index, int& key) {
  if (key != forms::vbKeyReturn) return;
  // Clearing the key keeps the text box from handling Enter itself once the focus has moved.
  key = 0;
  if (index == 0) {
    Command3[0].SetFocus();
  } else if (index == 2) {
    Text2[3].SetFocus();
  } else if (index == 3) {
    // The button must be enabled before it can take the focus.
    Command3[2].SetEnabled(true);
    Command3[2].SetFocus();
  }
}

void PP03::Text2_LostFocus(int index) {
  // The password is compared before the last line of this method empties every entry that is not a
  // positive number.
  if (index == 0 && text::Trim(Text2[0].Text()) == T().OperatorPassword) {
    Command3[6].SetEnabled(true);
    Command3[3].SetEnabled(true);
  }
  if (!(text::Val(Text2[index].Text()) > 0)) Text2[index].SetText("");
}

// --- deviation log ------------------------------------------------------------------------------

void PP03::pp330de() {
  const bool one = T().BalanceCount == 1;
  printa(1, 0);
  if (!one) printa(2, 0);
  // The single grid of the one-balance screen has rows for the first 15 entries only.
  const int last = one ? 15 : 30;
  for (int i = 1; i <= last; ++i) {
    const DeviationEntry& e = DeviationRing[static_cast<size_t>(i)];
    // An entry with bottle 0 has not been filled yet, and its row stays as printa left it.
    if (!(e.bottle > 0)) continue;
    const int row = i - 1;
    Label11[row].SetCaption(text::Format(e.bottle, "##0"));
    Label12[row].SetCaption(text::Format(e.position, "0.00"));
    Label13[row].SetCaption(text::Format(e.before, "0.00"));
    Label14[row].SetCaption(text::Format(e.drips, "#0"));
    Label15[row].SetCaption(text::Format(e.deviation, "0.00"));
    Label16[row].SetCaption(text::Format(e.valveTime, "##0.00"));
  }
  forms::MsgBox(one ? "暫停 ..." : "--- ...", forms::vbOKOnly);
  // Once the box is answered the row numbers return, counted from 1 for each block of 15: row 16
  // gets 16 % 15 + 1 = 2.
  for (int row = 0; row < last; ++row) Label11[row].SetCaption(std::to_string(row % 15 + 1));
}

// --- captions -----------------------------------------------------------------------------------

void PP03::pvbvb() {
  const bool one = T().BalanceCount == 1;
  SetCaption(Catalogue(931));
  if (one) {
    // Position in the table is the text record from 932 on, the value is the label: the third
    // text, 934, goes to Label17[7] here but to Label17[2] on the two-balance screen.
    static const int kHeader[] = {0, 1, 7, 4, 3, 5};
    for (int k = 0; k < 6; ++k) Label17[kHeader[k]].SetCaption(Catalogue(static_cast<int16_t>(932 + k)));
  } else {
    static const int kHeader[] = {0, 1, 2, 4, 3, 5, 7, 8, 9, 10, 11, 12};
    for (int k = 0; k < 12; ++k) Label17[kHeader[k]].SetCaption(Catalogue(static_cast<int16_t>(932 + k)));
    Label17[13].SetCaption(Catalogue(945));
  }
  Label17[6].SetCaption(Catalogue(944));
  for (int k = 0; k <= 2; ++k) Label31[k].SetCaption(Catalogue(static_cast<int16_t>(946 + k)));
  Label7[6].SetCaption(Catalogue(949));
  Label7[8].SetCaption(Catalogue(950));
  Label27[7].SetCaption(Catalogue(951));
  Label5[0].SetCaption(Catalogue(952));
  if (!one) Label5[2].SetCaption(Catalogue(953));
  Label7[2].SetCaption(Catalogue(954));
  if (!one) Label7[3].SetCaption(Catalogue(955));
  Label5[1].SetCaption(Catalogue(956));
  Label5[5].SetCaption(Catalogue(957));
  Label5[7].SetCaption(Catalogue(958));
  Label5[6].SetCaption("1-24");
  static const struct {
    int index;
    int16_t record;
  } kButtons[] = {{2, 959}, {6, 960}, {8, 961}, {7, 962}, {5, 963}, {4, 964}, {0, 965}, {1, 968}};
  for (const auto& b : kButtons) {
    std::string c = Catalogue(b.record);
    // The button at index 1 keeps a readable caption even when its text cannot be read.
    Command3[b.index].SetCaption(c.empty() && b.index == 1 ? "End" : c);
  }
  if (one) Command3[3].SetCaption(Catalogue(966));
  // Gives 0.01 to 0.04 for labels 15 to 18. Label26_Click reads the first three back as numbers,
  // so these captions must stay numeric.
  for (int k = 15; k <= 18; ++k) Label26[k].SetCaption(text::Format(0.01 * (k - 14), "0.00"));
}
