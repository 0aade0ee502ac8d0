// QZ06B: the stock solution and grams per recipe line (KZPCCC, printa, dd111) and the bottle
// positions of the station (P1515, P1515B, pj333B).
#include <algorithm>
#include <sstream>
#include <vector>

#include "common/stockfiles/W901.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "weighing/QZ06B.h"
#include "weighing/a2006dat.h"
#include "weighing/gantltables.h"

using namespace gantl;  // the station's forms and their accessors

namespace {
// Captions and text boxes double as working storage here: figures are formatted into them and read
// back through V, so later steps compute with the rounded values on screen.
double V(const std::string& s) { return text::Val(s); }
}  // namespace

// Shows the bath less the dispensed total, and less the goods too while PlacedWeightToggle is 0.
// With bath 100, goods 10 and total 25 it shows 65.0, or 75.0 with the toggle set. KZPCCC reads
// this caption back to see whether the lines overfill the bath.
void QZ06B::ShowLiquidToAdd(float bath, float goods, float total) {
  float liquid = bath - total;
  if (PlacedWeightToggle == 0) {
    liquid -= goods;
    Label15[1].SetCaption(Text1[4].Text());
  } else {
    Label15[1].SetCaption("-");
  }
  Label15[5].SetCaption(text::Format(liquid, "###0.0#"));
}

// Fills the grid from the codes and values typed in. tries holds one limit per line, indexed 1 to
// 15 with slot 0 unused, and is passed on to LineDispenseAmount. largest comes back as the line
// with the greatest amount, or 0 when no line has a positive one.
void QZ06B::ComputeRecipe(const std::array<int16_t, 16>& tries, int& largest) {
  const float goods = static_cast<float>(V(Text1[4].Text()));
  const float ratio = static_cast<float>(V(Text1[3].Text()));
  Text1[5].SetText(text::Format(ratio * goods, "##0.0"));
  // The bath is taken back from the text just set, so it carries one decimal: ratio 8.5 with goods
  // 10.33 gives 87.805, and the lines are computed with 87.8.
  const float bath = static_cast<float>(V(Text1[5].Text()));
  float total = 0, most = 0;
  largest = 0;
  for (int n = 1; n <= 15; ++n) {
    const int i = n - 1;
    const std::string code = text::Trim(Text1[5 + n].Text());
    const float value = static_cast<float>(V(Text1[20 + n].Text()));
    if (code.empty() || !(value > 0)) {
      // A line taken off the grid is weighed no more.
      for (auto* a : {&Label2, &Label4, &Label5, &Label6, &Label7}) (*a)[i].SetCaption("");
      continue;
    }
    std::string kind, unit;
    int16_t bottle = 0;
    float conc = 0, amount = 0;
    a2006dat::LineDispenseAmount(code, value, goods, bath, kind, unit, bottle, conc, amount, tries[static_cast<size_t>(n)]);
    Label2[i].SetCaption(unit);
    Label4[i].SetCaption(kind);
    Label5[i].SetCaption(text::Format(bottle, "##0"));
    Label6[i].SetCaption(text::Format(conc, "#0.0###"));
    Label7[i].SetCaption(text::Format(amount, "#00.00"));
    const int colour = (bottle != 0 && conc != 0 && amount != 0) ? 8 : 12;
    for (auto* a : {&Label5, &Label6, &Label7}) (*a)[i].SetBackColor(colour);
    total += amount;
    // The strict comparison leaves the first of several equal amounts as the largest.
    if (amount > most) {
      most = amount;
      largest = n;
    }
  }
  ShowLiquidToAdd(bath, goods, total);
  if (!InActivation && !InLostFocus) forms::DoEvents();
}

// Brings the recipe within the bath. Each line starts with limit 3; while the liquid to add is
// below -0.1, the limit of the line that is largest at that moment drops by one and the grid is
// computed anew.
void QZ06B::KZPCCC() {
  std::array<int16_t, 16> tries{};
  tries.fill(3);
  int largest = 0;
  ComputeRecipe(tries, largest);
  while (V(Label15[5].Caption()) < -0.1 && largest > 0) {
    auto& t = tries[static_cast<size_t>(largest)];
    --t;
    if (t >= 1) {
      ComputeRecipe(tries, largest);
    } else {
      tries.fill(1);
      ComputeRecipe(tries, largest);
      break;
    }
  }
  int16_t missing = 0, lines = 0;
  // Called for the colouring of the bottle numbers; the two counts are not used here.
  P1515B(missing, lines);
  if (CalcMode == 1) pj333B();
}

// Mode 9 writes the weighed grams into the selected queue record and mode 8 writes zeros there;
// both ignore the record argument. Other modes load that record onto the screen. JobQueueFile
// works through the shared QueueJob: 0 fetches the count, 1 reads and 2 writes.
void QZ06B::printa(int16_t mode, int32_t record) {
  auto& g = gantl::G();
  if (mode == 8 || mode == 9) {
    int32_t count = 0;
    a2006dat::JobQueueFile(0, count, 0);
    int32_t r = SelectedRecord;
    if (r < 1 || r > count) {
      if (mode == 9) Prompt(18);
      return;
    }
    a2006dat::JobQueueFile(1, r, 0);
    if (mode == 9) {
      // The amounts belong to the job that was weighed: when the queue record holds another job
      // now (the queue was cleared or refilled meanwhile), nothing is written.
      if (g.QueueJob.JobCode() != ShownJobCode) {
        WritePending = false;
        Prompt(18);
        return;
      }
      for (int n = 1; n <= 15; ++n) {
        // The pulse under way counts for the current line alone: 12.4 g weighed and 0.8 g in
        // progress are stored as 00013.2000.
        const float grams = LineWeighed[static_cast<size_t>(n)] + (n == CurrentLine ? LineInProgress : 0);
        g.QueueJob.SetActualAmount(n, text::Format(grams, "00000.0000"));
      }
    } else {
      for (int n = 1; n <= 15; ++n) g.QueueJob.SetActualAmount(n, "00000.0000");
    }
    WriteTriedAt = gantl::Now();
    a2006dat::JobQueueFile(2, r, 0);
    // JobQueueFile reports a refused write by setting r to -9999. A write that succeeds clears
    // both flags, so a later failure is told afresh.
    if (r != -9999) {
      WritePending = WriteFailTold = false;
      return;
    }
    // Kept in memory and written again (Timer1) until the disk takes it; told once.
    WritePending = mode == 9;
    if (!WriteFailTold) {
      WriteFailTold = true;
      Tell("工作檔寫入失敗 The weighed amounts of job " + text::Trim(ShownJobCode) + " could not be written to " +
               "queue record " + std::to_string(SelectedRecord) + "; they are kept and written again as soon as " +
               "the disk takes them",
           true);
    }
    return;
  }
  int32_t r = record;
  a2006dat::JobQueueFile(1, r, 0);
  // A copy, so that the rest of the method keeps the record as it was read, whatever happens to
  // the shared QueueJob meanwhile.
  const records::JobRecord job = g.QueueJob;
  // Kept untrimmed, because mode 9, JobWeighed and dd111 compare it exactly with the record's code
  // to find out whether the queue still holds this job. The note files use the trimmed form.
  ShownJobCode = job.JobCode();
  GoodsSoFar = 0;
  Text1[0].SetText(text::Trim(job.JobCode()));
  Text1[1].SetText(text::Trim(job.Material()));
  const float bath = static_cast<float>(V(job.TotalBath()));
  const float goods = static_cast<float>(V(job.GoodsWeight()));
  Text1[5].SetText(text::Format(bath, "##0.0"));
  Text1[4].SetText(text::Format(goods, "#0.0#"));
  Text1[3].SetText(text::Format(V(job.LiquorRatio()), "####0.0#"));
  Text1[2].SetText(text::Format(V(job.Volume()), "####0"));
  float total = 0;
  for (int n = 1; n <= 15; ++n) {
    const int i = n - 1;
    Text1[5 + n].SetText("");
    Text1[20 + n].SetText("");
    for (auto* a : {&Label2, &Label4, &Label5, &Label6, &Label7, &Label8, &Label9}) (*a)[i].SetCaption("");
    const std::string code = text::Trim(job.ComponentCode(n));
    const float value = static_cast<float>(V(job.Amount(n)));
    if (code.empty() || !(value > 0)) continue;
    Text1[5 + n].SetText(code);
    Text1[20 + n].SetText(text::Format(value, "#0.0###"));
    std::string kind, unit;
    int16_t bottle = 0;
    float conc = 0, amount = 0;
    a2006dat::LineDispenseAmount(code, value, goods, bath, kind, unit, bottle, conc, amount, 4);
    Label2[i].SetCaption(unit);
    Label4[i].SetCaption(kind);
    Label5[i].SetCaption(text::Format(bottle, "##0"));
    Label6[i].SetCaption(text::Format(conc, "#0.0###"));
    Label7[i].SetCaption(text::Format(amount, "#00.00"));
    const float actual = static_cast<float>(V(job.ActualAmount(n)));
    // A positive figure is what the line still lacks: amount 20 with 19.4 weighed shows 0.60.
    // ComputeRecipe leaves this column alone, so it outlasts the recalculation below.
    if (actual > 0) Label8[i].SetCaption(text::Format(amount - actual, "#0.00"));
    total += amount;
  }
  ShowLiquidToAdd(bath, goods, total);
  int16_t missing = 0, lines = 0;
  P1515B(missing, lines);
  // Computes the bath again from ratio and goods and replaces the line values set above, this time
  // with the limits that keep the recipe within the bath.
  KZPCCC();
  if (!InActivation && !InLostFocus) forms::DoEvents();
}

// Called ahead of a pulse with what the line has gained so far and the present balance reading.
// The grams already gained go to the queue record first; then the note fixes the starting point
// from which CountNotedPulse can work out this pulse after a restart.
void QZ06B::LineBeforePulse(float gained, float balance) {
  LineInProgress = gained > 0 ? gained : 0;
  if (LineInProgress > 0) printa(9, 0);
  const float grams = LineWeighed[static_cast<size_t>(CurrentLine)] + LineInProgress;
  // Without the note a kill inside this pulse would leave its grams uncounted: told with the
  // write failures of the amounts.
  if (!NotePour(CurrentLine, grams, balance) && !WriteFailTold) {
    WriteFailTold = true;
    Tell("工作檔寫入失敗 The pulse under way on line " + std::to_string(CurrentLine) + " of job " +
         text::Trim(ShownJobCode) + " could not be noted in " + a2006dat::kPulseNoteFile);
  }
}

bool QZ06B::NotePour(int line, float grams, float balance) {
  const std::string note = std::to_string(SelectedRecord) + " " + std::to_string(line) + " " +
                           text::Format(grams, "0.0000") + " " + text::Format(balance, "0.00") + " " +
                           text::Trim(ShownJobCode) + "\n";
  return files::ReplaceAtomic(a2006dat::kPulseNoteFile, note);
}

void QZ06B::GoodsBeforePour(float gained, float balance) {
  // The grams noted are the goods from earlier pours plus the gain of this one, with a negative
  // gain taken as 0.
  if (!NotePour(0, GoodsSoFar + std::max(gained, 0.0f), balance))
    Tell("工作檔寫入失敗 The goods being weighed into the cup of job " + text::Trim(ShownJobCode) +
         " could not be noted in " + a2006dat::kPulseNoteFile +
         ": if the program ends before the goods are in, they are asked for again");
}

std::string QZ06B::GoodsNotNotedWords(const std::string& job) {
  return "工作檔寫入失敗 The goods weighed into the cup of job " + job + " could not be noted in " +
         a2006dat::kGoodsNoteFile + ": if the program ends before the job does, the goods are asked for again";
}

std::string QZ06B::GoodsNotCountedWords(const std::string& job, double shown, double before) {
  return "The goods being put into the cup of job " + job + " when the program ended could not be counted: the "
         "balance shows " + text::Format(shown, "0.00") + " g, at the start of their pour it showed " +
         text::Format(before, "0.00") + " g. The goods are asked for again. (計量物重量無法確認)";
}

std::string QZ06B::LastPulseNotCountedWords(int line, const std::string& job, double shown, double before,
                                            double recorded) {
  return "The last pulse of line " + std::to_string(line) + " of job " + job + " could not be counted: the balance shows " +
         text::Format(shown, "0.00") + " g, before the pulse it showed " + text::Format(before, "0.00") + " g. Line " +
         std::to_string(line) + " is recorded with " + text::Format(recorded, "0.00") + " g. (最後一次計量無法確認)";
}

// Layout sizes FaultState from these samples. They come from the same functions that build the
// real messages, so a change of wording there reaches the layout by itself.
std::vector<std::string> QZ06B::FaultWordsAtTheirLongest() {
  // A job code of its full 30 characters, line 15, weights of -8888.88 g.
  const std::string job = "LAB-20261228-0001-COTTON-XX-01";
  return {GoodsNotNotedWords(job), GoodsNotCountedWords(job, -8888.88, -8888.88),
          LastPulseNotCountedWords(15, job, -8888.88, -8888.88, -8888.88)};
}

// FaultState holds just the latest message, while boxes_ collects them for ShowBoxes to bring up
// one by one.
void QZ06B::Tell(const std::string& words, bool write) {
  FaultState.SetCaption(words);
  FaultState.SetBackColor(forms::QBColor(12));
  FaultIsWrite = write;
  boxes_.Add(words);
}

void QZ06B::ShowBoxes() { boxes_.ShowNext(); }

// The first line carries record, grams and job code; a second line "short" is added when part of
// the goods is still to come. GoodsInTheCup tells the two cases apart by that mark.
void QZ06B::NoteGoods(float grams, bool whole) {
  const std::string note = std::to_string(SelectedRecord) + " " + text::Format(grams, "0.0000") + " " +
                           text::Trim(ShownJobCode) + "\n" + (whole ? "" : "short\n");
  if (!files::ReplaceAtomic(a2006dat::kGoodsNoteFile, note))
    Tell(GoodsNotNotedWords(text::Trim(ShownJobCode)));
}

void QZ06B::DropGoodsNote() {
  if (files::Exists(a2006dat::kGoodsNoteFile)) files::DeleteFile(a2006dat::kGoodsNoteFile);
}

// True means the goods step is done. grams stays 0 when the goods are known to be in but their
// weight is not. For a short note the result is false and GoodsSoFar takes over the part already
// weighed.
bool QZ06B::GoodsInTheCup(float& grams) {
  grams = 0;
  std::string note;
  if (files::ReadAll(a2006dat::kGoodsNoteFile, note)) {
    std::istringstream f(note);
    int32_t record = 0;
    double g = 0;
    std::string job;
    if (f >> record >> g) {
      std::getline(f, job);
      std::string mark;
      std::getline(f, mark);
      // A note of another record or job is passed over, and the weighed lines below decide
      // instead.
      if (record == SelectedRecord && text::Trim(job) == text::Trim(ShownJobCode) && g > 0) {
        if (text::Trim(mark) == "short") {
          // Goods short of the job's: the goods step asks for the rest.
          GoodsSoFar = static_cast<float>(g);
          return false;
        }
        grams = static_cast<float>(g);
        return true;
      }
    }
  }
  // A line weighed comes after the goods: they are in the cup, of a weight not noted.
  for (int n = 1; n <= 15; ++n)
    if (LineWeighed[static_cast<size_t>(n)] > 0) return true;
  return false;
}

// Tells whether the queue record shows the job on screen as fully weighed. The targets come from
// the grid, hence the demand that record be the selected one. A job without any line to weigh
// gives false.
bool QZ06B::JobWeighed(int32_t record) {
  if (record < 1 || record != SelectedRecord) return false;
  int32_t count = 0;
  a2006dat::JobQueueFile(0, count, 0);
  if (record > count) return false;
  int32_t r = record;
  a2006dat::JobQueueFile(1, r, 0);
  const records::JobRecord& job = gantl::G().QueueJob;
  if (job.JobCode() != ShownJobCode) return false;
  bool any = false;
  for (int n = 1; n <= 15; ++n) {
    const int i = n - 1;
    const float target = static_cast<float>(V(Label7[i].Caption()));
    if (!(target > 0.02f) || text::CInt(V(Label5[i].Caption())) <= 0) continue;
    any = true;
    // The goods weighed into the cup may have set a target a little apart from the one shown.
    const float actual = static_cast<float>(V(job.ActualAmount(n)));
    // The permitted shortfall is 2 % of the target but at least 0.05 g: a target of 1 g passes
    // from 0.95 g, one of 100 g from 98 g. Too much weighed does not fail the line.
    if (actual < target - std::max(0.05f, 0.02f * target)) return false;
  }
  return any;
}

void QZ06B::DropPulseNote() {
  if (files::Exists(a2006dat::kPulseNoteFile)) files::DeleteFile(a2006dat::kPulseNoteFile);
}

// Recovers a pour that was cut off, by comparing the balance now with the reading noted before it.
// LineWeighed must already hold the recorded amounts, since the result is measured against them.
void QZ06B::CountNotedPulse() {
  std::string note;
  if (!files::ReadAll(a2006dat::kPulseNoteFile, note)) return;
  std::istringstream f(note);
  int32_t record = 0;
  int line = -1;
  double grams = 0, balance = 0;
  std::string job;
  const bool read = static_cast<bool>(f >> record >> line >> grams >> balance);
  std::getline(f, job);  // the rest of the line: a job code may hold blanks
  job = text::Trim(job);
  if (!read || record != SelectedRecord || line < 0 || line > 15 || job != text::Trim(ShownJobCode)) {
    DropPulseNote();
    return;
  }
  // The cup stands on the balance as it stood before the pour, with what the pour gave.
  const double shown = gantl::G().BalanceWeight[1];
  const double pour = shown - balance;
  if (line == 0) {
    // The goods pour the program did not see to its end.
    if (pour < -0.05) {
      DropPulseNote();
      Tell(GoodsNotCountedWords(job, shown, balance));
      return;
    }
    // With 30 g noted at a reading of 210.00 and 222.50 shown now, the goods are 42.5 g; if 50 g
    // are wanted, 7.5 g remain to be asked for.
    const float goods = static_cast<float>(grams + std::max(pour, 0.0));
    const float wanted = static_cast<float>(V(Label15[1].Caption()));
    if (goods >= wanted - 0.02f) {
      GoodsSoFar = 0;
      // The goods note is written before the pulse note goes. A kill between the two leaves both,
      // and the pulse can be counted again from the same figures.
      NoteGoods(goods);
      DropPulseNote();
    } else {
      // Short of the goods asked for: the goods step asks for the rest.
      GoodsSoFar = goods;
      NoteGoods(goods, false);
      DropPulseNote();
    }
    return;
  }
  const size_t n = static_cast<size_t>(line);
  // A rise of more than 50 g is not accepted as one pulse either. The line then keeps its recorded
  // grams.
  if (pour < -0.05 || pour > 50) {
    DropPulseNote();
    Tell(LastPulseNotCountedWords(line, job, shown, balance, LineWeighed[n]));
    return;
  }
  const float counted = static_cast<float>(grams + std::max(pour, 0.0));
  // The count can raise a line's grams but not lower them, so a pulse that is already in the
  // record is not added twice.
  if (counted > LineWeighed[n]) {
    LineWeighed[n] = counted;
    const int16_t current = CurrentLine;
    CurrentLine = static_cast<int16_t>(line);
    // printa adds LineInProgress to the current line; left standing, it would come on top of the
    // grams just counted.
    LineInProgress = 0;
    printa(9, 0);
    CurrentLine = current;
  }
  // The note goes once the record holds what it counted (a refused write keeps the grams in
  // memory and writes them again).
  DropPulseNote();
}

void QZ06B::dd111(int16_t mode, float& remainder) {
  if (mode == 0) {
    // The lines already in the cup are the job's actual amounts (written as each line is
    // weighed): a job started again after a kill or an abort weighs only what each line lacks.
    auto& g = gantl::G();
    int32_t r = SelectedRecord, count = 0;
    a2006dat::JobQueueFile(0, count, 0);
    bool own = false;
    if (r >= 1 && r <= count) {
      a2006dat::JobQueueFile(1, r, 0);
      // When the record now belongs to another job, its amounts are ignored and the lines start
      // from 0.
      own = g.QueueJob.JobCode() == ShownJobCode;
    }
    for (int n = 1; n <= 15; ++n) {
      LineBottle[static_cast<size_t>(n)] = text::CInt(V(Label5[n - 1].Caption()));
      LineTarget[static_cast<size_t>(n)] = static_cast<float>(V(Label7[n - 1].Caption()));
      float actual = own ? static_cast<float>(V(g.QueueJob.ActualAmount(n))) : 0;
      // Amounts the disk did not take yet are the ones in memory.
      if (own && WritePending) actual = std::max(actual, LineWeighed[static_cast<size_t>(n)]);
      LineWeighed[static_cast<size_t>(n)] = actual > 0 ? actual : 0;
    }
    CurrentLine = 1;
  } else if (mode == 1) {
    remainder = 0;
    if (CurrentLine < 1 || CurrentLine > 15) CurrentLine = 1;
    // One full round at most, starting with the current line and wrapping from 15 to 1. Lines
    // without a bottle, or within 0.02 g of their target, are stepped over: target 20 with 19.95
    // weighed gives remainder 0.05, with 19.99 the search goes on.
    for (int k = 0; k < 15; ++k) {
      const size_t n = static_cast<size_t>(CurrentLine);
      const float t = LineTarget[n], w = LineWeighed[n];
      if (t > 0.02f && LineBottle[n] > 0 && t - w > 0.02f) {
        remainder = t - w;
        break;
      }
      CurrentLine = static_cast<int16_t>(CurrentLine % 15 + 1);
    }
  }
  for (int n = 1; n <= 15; ++n) {
    const int i = n - 1;
    Label7[i].SetBackColor(mode == 1 && remainder > 0 && n == CurrentLine ? 12 : 8);
    Label8[i].SetCaption("");
    Label9[i].SetCaption("");
    const float t = LineTarget[static_cast<size_t>(n)], w = LineWeighed[static_cast<size_t>(n)];
    // Differences appear once a line is finished, and are negative when too much went in: target
    // 50 with 50.5 weighed shows -0.50 and -1.0 %.
    if (t > 0 && t - w <= 0.02f) {
      Label8[i].SetCaption(text::Format(t - w, "##0.00"));
      Label9[i].SetCaption(text::Format((t - w) / t * 100, "##0.0"));
    }
  }
}

// Looks up the bottle number typed at each position and shows its code, strength, unit and kind.
// pj333B later chooses from these captions, so they must be current before it runs.
void QZ06B::P1515() {
  for (int k = 1; k <= 15; ++k) {
    const int i = k - 1;
    for (auto* a : {&Label11, &Label12, &Label13, &Label17}) (*a)[i].SetCaption("");
    Label11[i].SetBackColor(0);
    const int16_t b = text::CInt(V(Text1[35 + k].Text()));
    if (b <= 0) continue;
    int16_t record = b;
    std::string code;
    float conc = 0;
    if (a2006dat::DyeMasterFile(8, record, code, conc) && record > 0) {
      const records::DyeMasterRecord& m = gantl::G().StationDyeMaster;
      Label11[i].SetCaption(text::Trim(m.Code()));
      Label12[i].SetCaption(text::Format(conc, "#0.0###"));
      // Units other than % are shown as g, and pj333B scales its amounts by this caption.
      Label13[i].SetCaption(text::Trim(m.Unit()) == "%" ? "%" : "g");
      Label17[i].SetCaption(m.Kind() == "A" ? "A" : "D");
    } else {
      // A bottle the dye master does not know has its empty code cell marked.
      Label11[i].SetBackColor(12);
    }
  }
  int16_t missing = 0, lines = 0;
  // The positions may have changed, so the recipe's bottles are checked against them again.
  P1515B(missing, lines);
}

// Counts the recipe lines that have a bottle number, and those whose bottle stands at none of the
// 15 positions; the latter are coloured 12. Lines without a number are not counted.
void QZ06B::P1515B(int16_t& missing, int16_t& lines) {
  missing = lines = 0;
  for (int i = 0; i <= 14; ++i) {
    Label5[i].SetBackColor(8);
    const int16_t b = text::CInt(V(Label5[i].Caption()));
    int colour = 12;
    for (int k = 36; k <= 50; ++k)
      if (b > 0 && text::CInt(V(Text1[k].Text())) == b) colour = 8;
    if (b > 0) {
      ++lines;
      Label5[i].SetBackColor(colour);
      if (colour == 12) ++missing;
    }
  }
}

// Replaces each line's bottle by one standing at the station with the same code. It tries the
// strongest solution first and takes the first that needs more than 3 g; if none does, the weakest
// usable one remains chosen.
void QZ06B::pj333B() {
  const float goods = static_cast<float>(V(Text1[4].Text()));
  const float bath = static_cast<float>(V(Text1[5].Text()));
  for (int h = 1; h <= 15; ++h) {
    const std::string code = text::Trim(Text1[5 + h].Text());
    const float v = static_cast<float>(V(Text1[20 + h].Text()));
    if (code.empty() || !(v > 0)) continue;
    struct Candidate {
      int k;
      float c;
    };
    std::vector<Candidate> cands;
    for (int k = 0; k <= 14; ++k)
      if (text::Trim(Label11[k].Caption()) == code) cands.push_back({k, static_cast<float>(V(Label12[k].Caption()))});
    if (cands.empty()) continue;
    // The stable sort keeps bottles of equal strength in the order of their positions.
    std::stable_sort(cands.begin(), cands.end(), [](const Candidate& a, const Candidate& b) { return a.c > b.c; });
    int chosen = -1;
    float amount = 0;
    for (const Candidate& cd : cands) {
      if (!(cd.c > 0)) continue;
      const bool aux = Label17[cd.k].Caption() == "A";
      float dye = 0, q = 0;
      // Kind A is reckoned on the bath, the others on the goods weight.
      W901::StockAmount(aux ? 1 : 0, aux ? bath : goods, cd.c, v, dye, q);
      if (Label13[cd.k].Caption() != "%") q /= 10;
      chosen = cd.k;
      amount = q;
      // Tested after the division above: a raw 45 for a g bottle counts as 4.5 g and is accepted.
      // If three bottles, strongest first, need 0.8, 4 and 16 g, the second is taken.
      if (q > 3) break;
    }
    // Without a bottle of positive strength the line keeps what ComputeRecipe gave it.
    if (chosen < 0) continue;
    const int i = h - 1;
    Label2[i].SetCaption(Label13[chosen].Caption());
    Label4[i].SetCaption(Label17[chosen].Caption());
    // Candidates are numbered from 0 while the positions begin at Text1[36], so candidate 4 is the
    // bottle in Text1[40].
    Label5[i].SetCaption(text::Trim(Text1[36 + chosen].Text()));
    Label6[i].SetCaption(Label12[chosen].Caption());
    Label7[i].SetCaption(text::Format(amount, "#0.00"));
  }
}
