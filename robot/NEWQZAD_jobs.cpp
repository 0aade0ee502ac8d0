// NEWQZAD: the job side of the main screen: tray choice, cups and their state, the recipe
// panels of the two balances, the bottle grid and the fixed bottle sets.
#include "platform/text/text.h"
#include "robot/NEWQZAD.h"
#include "robot/plsdat.h"

namespace rp = robot::plsdat;

namespace {
constexpr int kBlack = 0, kMagenta = 5, kLightGrey = 7, kLightBlue = 9, kLightRed = 12, kYellow = 14, kWhite = 15;

// True when any of the 15 dispensed amounts of the job in the buffer is above 0.
bool Done(const records::JobRecord& r) {
  // An emptied field reads as 0, so a job wiped by print24 mode 1 counts as not dispensed again.
  for (int m = 1; m <= 15; ++m)
    if (text::Val(r.ActualAmount(m)) > 0) return true;
  return false;
}
}  // namespace

// Mode 0 repaints all 24 cups and ignores the range, mode 1 wipes the dispensed amounts of cups
// first..last, mode 3 searches that range for a cup still to be dripped. Cups run 1..24 over both
// balances. Each mode reads into the shared job buffer, so a caller must read its own record again
// before it changes and writes it.
void NEWQZAD::print24(int16_t mode, int16_t& first, int16_t last) {
  if (mode == 0) {
    for (int c = 1; c <= 24; ++c) {
      int colour = kBlack;
      int32_t job = CupJobRecords[static_cast<size_t>(c - 1)];
      // A job that cannot be read is painted white, like one not yet dispensed.
      if (job >= 1) colour = rp::RecipeJobFile(1, job, 1) && Done(rp::G().Job) ? kLightRed : kWhite;
      Label16[c - 1].SetForeColor(colour);
    }
  } else if (mode == 1) {
    for (int c = first; c <= last && c <= 24; ++c) {
      if (c < 1) continue;
      int32_t job = CupJobRecords[static_cast<size_t>(c - 1)];
      if (job <= 0) continue;
      // The whole record is read first because the write below stores the whole buffer: only the
      // dispensed amounts may differ. A failure ends the run, with the cups before it already
      // wiped.
      if (!rp::RecipeJobFile(1, job, 1)) {
        Report("配方檔 AD001.DAT 無法讀取");
        return;
      }
      for (int m = 1; m <= 15; ++m) rp::G().Job.SetActualAmount(m, "");
      if (!rp::RecipeJobFile(2, job, 1)) {
        Report("配方檔 AD001.DAT 無法寫入");
        return;
      }
    }
  } else if (mode == 3) {
    const int from = first;
    // Set to 0 before the search, so 0 tells the caller that no cup waits.
    first = 0;
    for (int c = from; c <= last && c <= 24; ++c) {
      if (c < 1) continue;
      int32_t job = CupJobRecords[static_cast<size_t>(c - 1)];
      if (job <= 0) continue;
      // An unreadable job is passed over, so ppddd does not start that cup.
      if (!rp::RecipeJobFile(1, job, 1)) continue;
      if (!Done(rp::G().Job)) {
        // The answer is the cup's place on its own balance: cup 17 gives 5. The caller adds the
        // offset of 12 back.
        first = static_cast<int16_t>(c > 12 ? c - 12 : c);
        return;
      }
    }
  }
}

void NEWQZAD::PP24PP() {
  Label4[27].SetCaption(text::Trim(Label14[SelectedGroup].Caption()) + text::Trim(Label15[SelectedTray].Caption()) +
                        "." + text::Format(SelectedPage, "00"));
  bool failed = false;
  for (int p = 1; p <= 24; ++p) {
    TraySlotRecords[static_cast<size_t>(p - 1)] = 0;
    // Each tray has 24 slots and each group 8 trays, hence 192 records per group. Group 1, tray 2,
    // slot 3 gives 192 + 48 + 3 = 243.
    int32_t record = 192 * SelectedGroup + 24 * SelectedTray + p;
    int best = 0, at = 0;
    if (rp::SlotOrderFile(1, record)) {
      const std::string digits = rp::G().SlotOrder.Order();
      for (int i = 1; i <= 9; ++i) {
        const int d = digits[static_cast<size_t>(i - 1)] >= '0' && digits[static_cast<size_t>(i - 1)] <= '9'
                          ? digits[static_cast<size_t>(i - 1)] - '0'
                          : 0;
        // The highest digit wins, and the first of equal ones, since only a larger digit replaces
        // it. "010200000" gives best 2 at place 4; a string without a digit above 0 leaves the
        // slot empty.
        if (d > best) {
          best = d;
          at = i;
        }
      }
    } else {
      failed = true;
    }
    // Each slot owns nine consecutive job records, and the winning place picks one. Group 1, tray
    // 2, slot 3, place 4 gives 1728 + 432 + 18 + 4 = 2182.
    if (best > 0) TraySlotRecords[static_cast<size_t>(p - 1)] = 1728 * SelectedGroup + 216 * SelectedTray + 9 * (p - 1) + at;
    Label8[p - 1].SetBackColor(best > 0 ? kLightBlue : kBlack);
  }
  if (failed) Report("配方順序檔 AD003.DAT 無法讀取");
  forms::DoEvents();
}

// Fills the recipe panel of one balance, 0 or 1. The cells are more than a display: ppddd and
// autob read bottle and solution back from the captions and keep the state of each line there.
// Loading a panel therefore replaces the work list of its balance. A record of 0 just empties the
// cells.
void NEWQZAD::printa(int16_t panel, int32_t record) {
  const int base = panel == 0 ? 0 : 90;
  for (int i = 0; i <= 89; ++i) Label11[base + i].SetCaption("");
  if (record <= 0) return;
  if (!rp::RecipeJobFile(1, record, 1)) {
    Report("配方檔 AD001.DAT 無法讀取");
    return;
  }
  if (panel != 0 && panel != 1) return;
  // A copy, so that a later read into the shared buffer cannot change the lines while they are
  // shown.
  const records::JobRecord r = rp::G().Job;
  const bool one = panel == 0;
  Label12[one ? 12 : 25].SetCaption(text::Trim(r.JobCode()));
  Label12[one ? 11 : 24].SetCaption(text::Trim(r.Material()));
  Label12[one ? 10 : 23].SetCaption(text::Format(text::Val(r.Volume()), "####0"));
  Label12[one ? 8 : 21].SetCaption(text::Format(text::Val(r.LiquorRatio()), "####0"));
  const double goods = text::Val(r.GoodsWeight()), bath = text::Val(r.TotalBath());
  Label12[one ? 6 : 19].SetCaption(text::Format(goods, "#0.0#"));
  Label12[one ? 4 : 17].SetCaption(text::Format(bath, "##0.0"));
  float sum = 0;
  for (int i = 0; i <= 14; ++i) {
    const int code = one ? i : i + 165, amount = one ? i + 15 : i + 150, bottle = one ? i + 30 : i + 135,
              conc = one ? i + 45 : i + 120, solution = one ? i + 60 : i + 105, done = one ? i + 75 : i + 90;
    Label11[done].SetBackColor(kLightGrey);
    Label11[done].SetForeColor(kBlack);
    const std::string c = text::Trim(r.ComponentCode(i + 1));
    const double a = text::Val(r.Amount(i + 1));
    if (c.empty() || a <= 0) continue;
    Label11[code].SetCaption(c);
    Label11[amount].SetCaption(text::Format(a, "#0.0###"));
    std::string kind, unit, unitText;
    int16_t b = 0;
    float concentration = 0, quantity = 0;
    rp::StockBottleChoice(c, static_cast<float>(a), static_cast<float>(goods), static_cast<float>(bath), kind, unit,
                          unitText, b, concentration, quantity);
    Label11[bottle].SetCaption(text::Format(b, "##0"));
    Label11[conc].SetCaption(text::Format(concentration, "#0.0###"));
    // The rounding to two decimals counts, because ppddd reads this text: 0.024 becomes 0.02,
    // below its limit of 0.03, and the line gets no bottle.
    Label11[solution].SetCaption(text::Format(quantity, "#00.00"));
    // An empty dispensed cell marks the line as waiting; ppddd writes "~~~" there once the line
    // has a seat.
    Label11[done].SetCaption("");
    sum += quantity;
  }
  // What the listed solutions leave of the bath: 200 less 35.5 gives 164.5.
  Label12[one ? 2 : 15].SetCaption(text::Format(bath - sum, "#0.0###"));
}

// Bottle grid 1..100: view 32 shows the dye codes, 33 the concentrations, 34 the solution still
// needed by the loaded cups. Any other view leaves just the bottle numbers.
void NEWQZAD::printb(int16_t view) {
  for (int k = 0; k <= 99; ++k) {
    Label2[k].SetCaption(text::Format(k + 1, "##0"));
    Label3[k].SetCaption("");
  }
  // One element more than the grid, so the bottle number is the index and 0 stays unused.
  std::array<std::string, 101> code{};
  std::array<float, 101> concentration{}, need{};
  if (view == 32 || view == 33) {
    int16_t count = 0;
    std::string key;
    float unused = 0;
    if (!rp::DyeRecordFile(0, count, key, unused)) {
      Report("染料檔 vesk50.80 無法讀取");
      return;
    }
    for (int16_t n = 1; n <= count; ++n) {
      int16_t rec = n;
      if (!rp::DyeRecordFile(1, rec, key, unused)) break;
      const auto& d = rp::G().Dye;
      for (int s = 1; s <= 4; ++s) {
        const int b = d.Bottle(s);
        if (b < 1 || b > 100) continue;
        // When two dye records name the same bottle, the later one is shown.
        code[static_cast<size_t>(b)] = text::Trim(d.Code());
        concentration[static_cast<size_t>(b)] = d.Concentration(s);
      }
    }
    for (int b = 1; b <= 100; ++b) {
      if (view == 32)
        Label3[b - 1].SetCaption(code[static_cast<size_t>(b)]);
      else if (concentration[static_cast<size_t>(b)] > 0)
        Label3[b - 1].SetCaption(text::Format(concentration[static_cast<size_t>(b)], "##0.0###"));
    }
  } else if (view == 34) {
    for (int c = 0; c < 24; ++c) {
      int32_t job = CupJobRecords[static_cast<size_t>(c)];
      if (job <= 0 || !rp::RecipeJobFile(1, job, 1)) continue;
      const records::JobRecord r = rp::G().Job;
      for (int m = 1; m <= 15; ++m) {
        const double a = text::Val(r.Amount(m));
        const std::string cd = text::Trim(r.ComponentCode(m));
        // Lines that already have a dispensed amount no longer count towards the need.
        if (a <= 0 || text::Val(r.ActualAmount(m)) != 0 || cd.empty()) continue;
        std::string kind, unit, unitText;
        int16_t b = 0;
        float conc = 0, quantity = 0;
        rp::StockBottleChoice(cd, static_cast<float>(a), static_cast<float>(text::Val(r.GoodsWeight())),
                              static_cast<float>(text::Val(r.TotalBath())), kind, unit, unitText, b, conc, quantity);
        // Needs add up over cups and lines: 12.5 and 7.5 from the same bottle show as 20.0.
        if (b >= 1 && b <= 100) need[static_cast<size_t>(b)] += quantity;
      }
    }
    for (int b = 1; b <= 100; ++b)
      if (need[static_cast<size_t>(b)] > 0) Label3[b - 1].SetCaption(text::Format(need[static_cast<size_t>(b)], "##0.0"));
  }
}

void NEWQZAD::Label13_Click(int index) {
  for (int i = 0; i <= 5; ++i) Label13[i].SetBackColor(i == index ? kLightRed : kBlack);
  SelectedPage = static_cast<int16_t>(index + 1);
  // Each choice selects the first entry of the level below, down to Label15_Click, which loads the
  // slots. The selection must be stored before this call, because PP24PP reads it.
  Label14_Click(0);
}

void NEWQZAD::Label14_Click(int index) {
  for (int i = 0; i <= 23; ++i) Label14[i].SetBackColor(i == index ? kMagenta : kBlack);
  SelectedGroup = static_cast<int16_t>(index);
  Label15_Click(0);
}

void NEWQZAD::Label15_Click(int index) {
  for (int i = 0; i <= 7; ++i) Label15[i].SetBackColor(i == index ? kMagenta : kBlack);
  SelectedTray = static_cast<int16_t>(index);
  PP24PP();
}

void NEWQZAD::Label8_Click(int index) {
  if (ST(1) != 0 && ST(2) != 0) return;
  // The preview goes to a balance that is not running, the second one first, because a running
  // balance works from its panel cells.
  const int16_t panel = ST(2) == 0 ? 1 : 0;
  if (TraySlotRecords[static_cast<size_t>(index)] > 0) printa(panel, TraySlotRecords[static_cast<size_t>(index)]);
}

// Also called by ppddd to load the panel of the next cup, so it has to work while the balance
// runs.
void NEWQZAD::Label16_Click(int index) {
  const int balance = index <= 11 ? 1 : 2;
  Label4[16].SetBackColor(kBlack);
  Label4[17].SetBackColor(kBlack);
  int16_t first = 1;
  if (RemoveCupsMode == 1) {
    RemoveCupsMode = 0;
    CupJobRecords[static_cast<size_t>(index)] = 0;
    print24(0, first, 24);
    // The panel of a running balance holds the cup in work and is left alone; on an idle one it is
    // reloaded below, now empty.
    if (ST(balance) != 0) return;
  }
  if (RedispenseMode != 1) {
    const int o = 12 * (balance - 1);
    for (int k = 0; k <= 11; ++k) Label16[o + k].SetBackColor(o + k == index ? kLightRed : kLightBlue);
    printa(static_cast<int16_t>(balance - 1), CupJobRecords[static_cast<size_t>(index)]);
    printb(34);
  } else {
    first = static_cast<int16_t>(index + 1);
    // With its amounts wiped, the cup is found again by the mode 3 search.
    print24(1, first, static_cast<int16_t>(index + 1));
    RedispenseMode = 0;
    first = 1;
    print24(0, first, 24);
  }
}

void NEWQZAD::Command2_Click(int index) {
  Label4[16].SetBackColor(kBlack);
  Label4[17].SetBackColor(kBlack);
  int32_t from = Whole(Text1[2].Text()), to = Whole(Text1[3].Text());
  if (from == 0 && to == 0) {
    from = 1;
    to = 12;
  }
  if (from < 1 || from > 24) {
    Text1[2].SetText("");
    return;
  }
  // An empty end box reads as 0 and so means a single position: 5 and nothing becomes 5 to 5.
  if (to < from) {
    to = from;
    Text1[3].SetText(Text1[2].Text());
  }
  const int d = index == 0 ? 0 : 12;
  // Removal and re-dispensing count the cups of one balance (1..12), assignment the tray
  // positions (1..24); a range end beyond them empties its box and nothing is done.
  const int limit = (RemoveCupsMode == 1 || RedispenseMode == 1) ? 12 : 24;
  // These early returns leave the chosen mode set, so the operator can correct the range and press
  // again.
  if (from > limit) {
    Text1[2].SetText("");
    return;
  }
  if (to > limit) {
    Text1[3].SetText("");
    return;
  }
  if (RemoveCupsMode == 1) {
    for (int c = from; c <= to; ++c) CupJobRecords[static_cast<size_t>(d + c - 1)] = 0;
  } else if (RedispenseMode == 1) {
    int16_t first = static_cast<int16_t>(d + from);
    print24(1, first, static_cast<int16_t>(d + to));
  } else {
    for (int p = from; p <= to; ++p) {
      const int32_t rec = TraySlotRecords[static_cast<size_t>(p - 1)];
      if (rec <= 0) continue;
      // Each filled slot takes the first free cup of this balance: with cups 1 to 3 taken, slots 5
      // and 6 go to cups 4 and 5. Once all 12 are taken, further slots are dropped without a
      // message.
      for (int c = 1; c <= 12; ++c) {
        int32_t& cup = CupJobRecords[static_cast<size_t>(d + c - 1)];
        if (cup == 0) {
          cup = rec;
          break;
        }
      }
    }
  }
  RemoveCupsMode = 0;
  RedispenseMode = 0;
  Text1[2].SetText("");
  Text1[3].SetText("");
  int16_t first = 1;
  print24(0, first, 24);
  printb(34);
}

void NEWQZAD::Label20_Click(int index) {
  // ppddd consults the fixed set on its ticks to find free seats and to decide which bottles go
  // back to the rack, so the set must not change while either balance runs.
  if (ST(1) >= 1 || ST(2) >= 1) return;
  for (int i = 0; i <= 23; ++i) Label20[i].SetBackColor(i == index ? kLightRed : kBlack);
  int16_t record = static_cast<int16_t>(index + 1);
  if (!rp::FixedBottleFile(1, record)) {
    Report("固定瓶號檔 PP12AB.DAT 無法讀取");
    return;
  }
  const auto& f = rp::G().FixedBottles;
  for (int s = 1; s <= 12; ++s) {
    for (int t = 1; t <= 2; ++t) {
      // Seats 1..12 of the second turntable follow those of the first: turntable 2, seat 3 is
      // label 14.
      forms::Label& l = Label18[s - 1 + 12 * (t - 1)];
      l.SetCaption("");
      if (f.Bottle(t, s) >= 1) {
        l.SetForeColor(kYellow);
        l.SetCaption(text::Format(f.Bottle(t, s), "##0"));
      }
    }
  }
}
