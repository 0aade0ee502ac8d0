// adppd: the label actions of the main screen: pages, groups, versions, quick slots, hold
// marks, shares and data sets, queue choice, the position set, the caption labels that open
// the dialogs or start other programs, and the hold-mark load and store print01.
#include "common/serialdevice.h"
#include "common/vbdat.h"
#include "hub/adppd.h"
#include "hub/adppd_services.h"
#include "hub/adppd_util.h"
#include "hub/adppdat.h"
#include "platform/launch/launch.h"
#include "platform/text/text.h"

using namespace adppd_util;

namespace {

// Starts a program of the family or an outside program; a start that fails is reported and the
// hub goes on.
void Start(const std::string& commandLine) {
  if (!launch::Shell(commandLine)) forms::MsgBox("Cannot start " + commandLine, forms::vbExclamation, "hollck");
}

}  // namespace

// Empties the recipe but takes volume, ratio and goods weight from the boxes, and makes them the
// defaults that LeaveHeader falls back on. It does not redraw, so the caller's screen still shows
// the old lines.
void adppd::ClearWorkingRecipe() {
  records::JobRecord& job = adppdat::G().CurrentJob;
  job.SetJobCode(std::string(30, ' '));
  job.Blank(records::JobRecord::kMaterial, records::JobRecord::kMaterialW);
  job.Blank(records::JobRecord::kFlags, records::JobRecord::kFlagsW);
  job.Blank(records::JobRecord::kStamp, records::JobRecord::kStampW);
  job.Blank(records::JobRecord::kReturnRecord, records::JobRecord::kNumberW);
  job.Blank(records::JobRecord::kStatus, records::JobRecord::kStatusW);
  job.SetTechnician(std::string(20, ' '));
  for (int k = 1; k <= 15; ++k) {
    job.SetComponentCode(k, "");
    job.SetAmount(k, "");
    job.SetActualAmount(k, "");
  }
  job.SetBottleChoices(std::string(15, ' '));
  job.SetVolume(text::Trim(Text1[3].Text()));
  job.SetLiquorRatio(text::Trim(Text1[4].Text()));
  job.SetGoodsWeight(text::Trim(Text1[5].Text()));
  // Record 101 lies outside the 48 quick slots, which use records 1 to 48.
  int32_t rec = 101;
  adppdat::LocalJobFile(2, rec, 0);
  MemoryStoreArmed = 0;
  Label1[20].SetBackColor(forms::RGB(80, 80, 80));
  DefaultHeader = {Val(job.Volume()), Val(job.LiquorRatio()), Val(job.GoodsWeight())};
}

void adppd::Label1_Click(int index) {
  hollck::Globals& g = hollck::G();
  records::JobRecord& job = adppdat::G().CurrentJob;
  // Store mode armed: a caption label clears the working recipe first. The store label itself
  // only ends store mode.
  if (index == 20 && MemoryStoreArmed == 1) {
    MemoryStoreArmed = 0;
    Label1[20].SetBackColor(forms::RGB(80, 80, 80));
    return;
  }
  // Labels 10 and 16 are left out: 10 clears the recipe itself, after its codes have been handed
  // to the name picker.
  if (index >= 5 && index != 10 && index != 16 && MemoryStoreArmed == 1) ClearWorkingRecipe();
  switch (index) {
    case 0:
      g.RoundPickOpen = 1;
      Services().P1515(*this);
      break;
    case 1: {
      ccm::State& c = ccm::G();
      int16_t rec = 1;
      ccm::MeasurementFile(2, rec);
      int positive = 0;
      for (int16_t v : c.ExchangeBuffer.Reflectance)
        if (v > 0) ++positive;
      // At least 16 positive readings are needed; with fewer, the standard curve and its strength
      // caption stay as they were. Readings are stored times 100, so 4550 becomes 45.5.
      if (positive > 15) {
        for (size_t i = 0; i < 41; ++i) c.StandardCurve[i] = c.ExchangeBuffer.Reflectance[i] / 100.0f;
        float sum = 0, mx = 0;
        ccm::StrengthSum(c.StandardCurve, sum, mx);
        Label1[29].SetCaption(text::Format(sum, "###0.00"));
      }
      break;
    }
    case 2:
      movsss(0);
      break;
    case 3:
      g.HistoryTakeOverMark = text::Trim(Text1[38].Text());
      Services().tresbb(*this);
      break;
    case 7:
      // The pause lasts until a box is left, since Text1_LostFocus sets it back to 0.
      AutoTakePaused = AutoTakePaused == 0 ? 1 : 0;
      Label1[7].SetBackColor(AutoTakePaused == 1 ? 11 : 8);
      break;
    case 10: {
      // Remembered before the picker runs, because the recipe may be cleared only once its codes
      // have been copied and the picker has returned.
      const bool armed = MemoryStoreArmed == 1;
      g.NamePickerPending = 1;
      for (int k = 1; k <= 15; ++k) g.NamePickerCodes[static_cast<size_t>(k - 1)] = job.ComponentCode(k);
      Services().namess(*this);
      if (armed) ClearWorkingRecipe();
      break;
    }
    case 13:
      // Takes the actual amounts over as recipe amounts by way of the normal leave handling.
      // Without the bulk flag the first PRINTS1 would rewrite the Label16 captions this loop is
      // still reading.
      BulkEntryActive = 1;
      for (int k = 1; k <= 15; ++k) {
        if (Val(Label16[k - 1].Caption()) > 0) {
          Text1[2 * k + 7].SetText(text::Trim(Label16[k - 1].Caption()));
          Text1_LostFocus(2 * k + 7);
        }
      }
      BulkEntryActive = 0;
      PRINTS1();
      break;
    case 15:
      Label1[16].SetCaption("0");
      break;
    case 16:
      // -99999 is the mark that PRINTS1 recognises by a status below -9999; a second click takes
      // it off again.
      job.SetStatus(Val(job.Status()) < -9999 ? "0000000" : "-99999");
      PRINTS1();
      break;
    case 20:
      // Reached only when store mode is off, as the test at the top handles the other case. The
      // next quick-slot click then stores the recipe, unless a redraw ends the mode first.
      MemoryStoreArmed = 1;
      Label1[20].SetBackColor(12);
      break;
    case 29:
    case 32:
      HandAllLines = HandAllLines == 0 ? 1 : 0;
      Label1[29].SetBackColor(HandAllLines == 1 ? 1 : 0);
      Label1[32].SetBackColor(HandAllLines == 1 ? 1 : 0);
      break;
    case 33: {
      // Turns the caption over and gives all 24 rows the new mark, whatever marks they had one by
      // one.
      std::string mark = text::Trim(Label1[33].Caption()) == "1" ? "0" : "1";
      for (int i = 0; i <= 23; ++i) {
        Label7[i].SetCaption(mark);
        Label7[i].SetBackColor(11);
      }
      Label1[33].SetCaption(mark);
      break;
    }
    case 35:
      g.JobListName = text::PadRight(text::Trim(Text1[1].Text()), 30);
      Services().PPXX(*this);
      break;
    case 36:
      ParameterEditorFlag = 1;
      Services().vbppp(*this);
      break;
    case 37:
      Start("c:\\veskexe\\gantl.exe");
      break;
    default:
      break;
  }
}

void adppd::Label2_Click(int index) {
  for (int i = 0; i <= 23; ++i) Label2[i].SetBackColor(0);
  Label2[index].SetBackColor(9);
  Command1[14].SetEnabled(true);
  CurrentPage = static_cast<int16_t>(index);
  CurrentPageLetter = Label2[index].Caption();
  int16_t rec = static_cast<int16_t>(101 + CurrentPage);
  // The record is emptied before the read so that the name of the page shown before cannot stand
  // in for this one.
  adppdat::G().CurrentPathSetting = hub::PathSettingsRecord{};
  adppdat::PathSettingsFile(1, rec);
  std::string tech = text::Trim(adppdat::G().CurrentPathSetting.Text40());
  Text1[0].SetText(tech.empty() ? "....." : tech);
  // With deletion armed, a page click runs through its 8 groups, and Label3_Click through the 24
  // rows of each: 192 positions.
  if (DeleteArmed == 1) {
    for (int gr = 0; gr <= 7; ++gr) {
      DeleteArmed = 1;
      Label3_Click(gr);
    }
  }
  // During a recall the group is not chosen here, so the selection is not moved to group 0.
  if (RecallInProgress == 0) Label3_Click(0);
  forms::DoEvents();
}

void adppd::Label3_Click(int index) {
  hollck::Globals& g = hollck::G();
  for (int i = 0; i <= 7; ++i) Label3[i].SetBackColor(0);
  Label3[index].SetBackColor(9);
  CurrentGroup = static_cast<int16_t>(index);
  // The state at entry is kept and written back before each row, so that each row click finds
  // deletion armed whatever the click before it did to the flag.
  const int16_t d = DeleteArmed;
  // Clicking a row is what draws it, so all rows are visited; row 0 is selected afterwards, unless
  // a recall is running.
  for (int row = 23; row >= 0; --row) {
    Label5[row].SetBackColor(8);
    if (d == 1) {
      DeleteArmed = 1;
      DeleteRowIndex = static_cast<int16_t>(row);
    }
    g.PrintRowRecords[static_cast<size_t>(row)] = 0;
    Label4_Click(row);
  }
  int16_t a = 0, b = 0;
  pvesk(-98, a);
  Label20[4].SetCaption(text::Format(a, "###0"));
  pvesk(-97, b);
  Label20[5].SetCaption(text::Format(b, "###0"));
  // Label25_Click takes its argument by reference and may change it to the preset queue, hence the
  // variable.
  int choice = a > 0 && b >= 0 ? 1 : 0;
  Label25_Click(choice);
  // Label1_Click(33) turns the caption over, so setting 0 first makes sure that all hold marks end
  // up as 1.
  Label1[33].SetCaption("0");
  Label1_Click(33);
  if (RecallInProgress == 0) Label4_Click(0);
  forms::DoEvents();
}

// The mark lives in the caption until print01 stores it; any caption but 0 turns into 0.
void adppd::Label7_Click(int index) {
  std::string c = Label7[index].Caption() != "0" ? "0" : "1";
  Label7[index].SetCaption(c);
  Label7[index].SetBackColor(c == "1" ? 11 : 7);
}

// With s equal to 1 the group's hold marks are loaded, with any other value they are stored.
// Records count through pages of 192 and groups of 24: page 2, group 3 starts at record 457.
void adppd::print01(int16_t s) {
  adppdat::State& st = adppdat::G();
  const int32_t base = 192 * CurrentPage + 24 * CurrentGroup;
  for (int i = 1; i <= 24; ++i) {
    int32_t rec = base + i;
    adppdat::SlotOrderFile(1, rec);
    std::string order = st.CurrentSlotOrder.Order();
    if (s == 1) {
      bool held = order[9] == '1';
      Label7[i - 1].SetCaption(held ? "1" : "0");
      Label7[i - 1].SetBackColor(held ? 11 : 7);
    } else {
      // The mark is the tenth character of the order text. The record was read just before, so the
      // other characters go back unchanged. The text must have at least ten characters for this
      // access.
      order[9] = text::Trim(Label7[i - 1].Caption()) == "1" ? '1' : '0';
      st.CurrentSlotOrder.SetOrder(order);
      adppdat::SlotOrderFile(2, rec);
    }
  }
}

void adppd::Label11_Click(int index) {
  if (index != 3) return;
  HADRA::State& h = HADRA::G();
  // The device record is emptied and passed on before HADR is started, so the program does not
  // start ahead of it.
  h.CurrentSerialDevice = records::SerialDeviceRecord{};
  int16_t mode = 2, rec = 100, reply = 0, offset = 0, length = 0, port = 0;
  std::string settings, search, format;
  HADRA::SerialDeviceFile(mode, rec, settings, reply, search, offset, length, format, port);
  Timer5.SetInterval(1);
  ppzz(0);
  Start("c:\\veskexe\\HADR.exe P");
}

void adppd::Label12_Click(int index) {
  switch (index) {
    case 0: {
      // The first click remembers the position and arms the move, the second calls it off.
      // LeaveJobCode uses the same MoveRequest and MoveOrigin for its own jumps.
      ++MoveRequest;
      MoveOrigin = {CurrentPage, CurrentGroup, CurrentRow};
      Command1[5].SetEnabled(true);
      int colour = 12;
      if (MoveRequest >= 2) {
        MoveRequest = 0;
        Command1[5].SetEnabled(false);
        colour = 0;
      }
      Label12[0].SetBackColor(colour);
      break;
    }
    case 2:
      // Decides what Label18_Click sets: 0 picks the version to save to, 1 the version to load,
      // which is then read at once.
      VersionReadMode = 0;
      Label12[2].SetBackColor(9); Label12[2].SetForeColor(0);
      Label12[3].SetBackColor(8); Label12[3].SetForeColor(12);
      break;
    case 3:
      VersionReadMode = 1;
      Label12[2].SetBackColor(8); Label12[2].SetForeColor(9);
      Label12[3].SetBackColor(12); Label12[3].SetForeColor(0);
      break;
    case 4: {
      // Works as a switch like the move: the second click disarms and forgets the row.
      // Label2_Click and Label3_Click look at DeleteArmed to widen the deletion to a page or a
      // group.
      ++DeleteArmed;
      DeleteRowIndex = CurrentRow;
      int colour = 12;
      if (DeleteArmed >= 2) {
        DeleteArmed = 0;
        DeleteRowIndex = 0;
        colour = 0;
      }
      Label12[4].SetBackColor(colour);
      forms::DoEvents();
      // The confirmation word (a setting of the installation) clears the whole store.
      if (!StoreClearWord.empty() && text::UCase(text::Trim(Text1[41].Text())) == text::UCase(StoreClearWord)) {
        ClearWholeStore();
        Text1[41].SetText("");
        Label12[4].SetBackColor(0);
        DeleteArmed = 0;
      }
      break;
    }
    case 6:
    case 7:
      Services().lines(*this);
      break;
    case 8:
      if (hollck::G().HubBalanceState != 12) Services().pp03t(*this);
      break;
    default:
      break;
  }
}

void adppd::Label18_Click(int index) {
  if (VersionReadMode == 0) SaveVersion = static_cast<int16_t>(index + 1);
  else LoadVersion = static_cast<int16_t>(index + 1);
  // Must come before the caption is rewritten below: it asks whether a save record was shown
  // before this click.
  if (Val(Label1[23].Caption()) < 1) Command1[1].SetEnabled(true);
  for (int v = 0; v <= 8; ++v) {
    Label18[v].SetBackColor(0);
    Label18[v].SetForeColor(15);
  }
  // The save version shows in the back colour and the load version in the text colour, so one
  // label can carry both. A save version of 0 means none is chosen.
  if (SaveVersion > 0) Label18[SaveVersion - 1].SetBackColor(9);
  if (LoadVersion >= 1 && LoadVersion <= 9) Label18[LoadVersion - 1].SetForeColor(12);
  const int32_t base = StoreBase(CurrentPage, CurrentGroup, CurrentRow);
  // The save record is worked out in both modes, because the store base follows the current
  // position and may have changed.
  SaveRecord = base + SaveVersion;
  Label1[23].SetCaption(text::Format(SaveRecord, "########0"));
  if (VersionReadMode == 1) {
    LoadRecord = base + LoadVersion;
    Label1[21].SetCaption(text::Format(LoadRecord, "########0"));
    adppdat::LocalJobFile(1, LoadRecord, 1);
    PRINTS1();
    rrpprrr(1);
    forms::DoEvents();
  }
}

void adppd::Label19_Click(int index) {
  records::JobRecord& job = adppdat::G().CurrentJob;
  for (int i = 0; i <= 47; ++i) Label19[i].SetBackColor(0);
  Label19[index].SetBackColor(9);
  int32_t rec = index + 1;
  if (MemoryStoreArmed == 1) {
    // Bottle choices are not stored with a quick slot, and they are blanked in the working recipe
    // too.
    job.SetBottleChoices(std::string(15, ' '));
    adppdat::LocalJobFile(2, rec, 0);
    MemoryStoreArmed = 0;
    Label1[20].SetBackColor(forms::RGB(80, 80, 80));
  } else {
    adppdat::LocalJobFile(1, rec, 0);
    // Must be set before PRINTS1, which would otherwise write this recipe into the current row's
    // summary. The job code is blanked so that the recipe needs a new one.
    RowSummaryHold = 1;
    job.SetJobCode(std::string(30, ' '));
    PRINTS1();
    Focus(Text1[1]);
    forms::DoEvents();
  }
}

void adppd::Label20_Click(int& index) {
  switch (index) {
    case 2:
      Services().codep(*this);
      break;
    case 6:
    case 7:
      Label20[6].SetBackColor(8);
      Label20[7].SetBackColor(8);
      // A preset of 1 or 2 overrides the label clicked, and the caller's index changes with it:
      // preset 2 gives index 7 and queue 2. Label25_Click sets the same QueueChoice.
      if (PresetChoice == 1 || PresetChoice == 2) index = PresetChoice + 5;
      Label20[index].SetBackColor(9);
      hollck::G().QueueChoice = static_cast<int16_t>(index - 5);
      break;
    case 8:
      Text1[42].SetText(Label2[CurrentPage].Caption());
      Text1[43].SetText(Label3[CurrentGroup].Caption());
      Focus(Text1[1]);
      break;
    case 9: {
      // The water line is offered only while AutoWeighSetting is negative, and it needs a line
      // with neither code nor amount.
      if (AutoWeighSetting >= 0) break;
      int line = 0;
      for (int k = 1; k <= 15 && line == 0; ++k)
        if (text::Trim(Text1[2 * k + 6].Text()).empty() && Val(Text1[2 * k + 7].Text()) == 0) line = k;
      if (line == 0) break;
      float f = 0;
      for (int j = 1; j <= 15; ++j) {
        float a = Val(Text1[2 * j + 7].Text());
        if (!(a > 0) || text::Trim(Text1[2 * j + 6].Text()).empty()) continue;
        float conc = Val(Label14[j - 1].Caption());
        // Takes the diluting part of the stock off the amount: amount 10 with 12 of stock at 20
        // gives d = 9.6 and adds 0.4 to f. At 100 there is nothing to take off.
        float d = conc != 100 ? Val(Label15[j - 1].Caption()) * (1 - conc / 100) : 0;
        f += a - d;
      }
      // Fills up to 40: f = 12 gives 28.00 of water. The upper bound keeps the water above 1.
      if (f > 0 && f < 39) {
        Text1[2 * line + 6].SetText("WATER");
        // The code must be left before the amount is written, because this call redraws the grid
        // and would empty an amount that is not yet in CurrentJob.
        Text1_LostFocus(2 * line + 6);
        Text1[2 * line + 7].SetText(text::Format(40 - f, "###0.00"));
        Text1_LostFocus(2 * line + 7);
      }
      break;
    }
    default:
      break;
  }
}

void adppd::Label21_Click() { Start("c:\\veskqz\\VANTRY.exe"); }

void adppd::Label24_Click(int& index) {
  if (index == 8 || index == 9) {
    Label24[8].SetForeColor(index == 8 ? 14 : 7);
    Label24[9].SetForeColor(index == 8 ? 7 : 14);
    DataSetSelector = static_cast<int16_t>(index - 7);
    // The shared copy has to follow the member, or the two would name different data sets.
    adppdat::G().DataSetSelector = DataSetSelector;
    return;
  }
  if (index >= 1 && index <= 7) {
    vbdat::State& tv = vbdat::G();
    // The text store is switched to set 1 for this one read and then put back, so other readers
    // keep the set they had. Label 3 reads text 823.
    int16_t kept = tv.TextStoreSet;
    tv.TextStoreSet = 1;
    ReadText(static_cast<int16_t>(820 + index), 0);
    Text1[38].SetText(text::Trim(tv.CurrentMessage.Text80()));
    tv.TextStoreSet = kept;
    // A blank text falls through to the stored path below, and label 0 is lit instead of the one
    // clicked. This is why the test for 0 comes second.
    if (text::Trim(Text1[38].Text()).empty()) index = 0;
  }
  if (index == 0) {
    int16_t rec = 2;
    adppdat::G().CurrentPathSetting = hub::PathSettingsRecord{};
    adppdat::PathSettingsFile(1, rec);
    std::string t = adppdat::G().CurrentPathSetting.Text40();
    if (text::Trim(t).empty()) t = "c:\\ruzedori\\";
    Text1[38].SetText(text::Trim(t));
  }
  if (index >= 0 && index <= 7) {
    for (int i = 0; i <= 7; ++i) Label24[i].SetBackColor(0);
    Label24[index].SetBackColor(9);
  }
}

void adppd::Label25_Click(int& index) {
  switch (index) {
    case 0:
    case 1:
      Label25[0].SetBackColor(0);
      Label25[1].SetBackColor(0);
      // The preset wins over the click: preset 2 gives index 1 and so queue 2.
      if (PresetChoice == 1 || PresetChoice == 2) index = PresetChoice - 1;
      Label25[index].SetBackColor(9);
      hollck::G().QueueChoice = static_cast<int16_t>(index + 1);
      break;
    case 2:
    case 3: {
      // Storing and deleting exclude each other: arming or disarming one switches the other off,
      // so a click on a position has one meaning.
      PositionDeleteArmed = 0;
      Label25[5].SetBackColor(0);
      PositionStoreArmed = PositionStoreArmed == 0 ? 1 : 0;
      int c = PositionStoreArmed == 1 ? 12 : 0;
      Label25[2].SetBackColor(c);
      Label25[3].SetBackColor(c);
      break;
    }
    case 5: {
      PositionStoreArmed = 0;
      Label25[2].SetBackColor(0);
      Label25[3].SetBackColor(0);
      PositionDeleteArmed = PositionDeleteArmed == 0 ? 1 : 0;
      Label25[5].SetBackColor(PositionDeleteArmed == 1 ? 12 : 0);
      break;
    }
    default:
      break;
  }
}

// Choosing a position also disarms storing and deleting, so that neither is left waiting for a
// later click.
void adppd::Label26_Click(int index) {
  for (int i = 0; i <= 23; ++i) Label26[i].SetBackColor(0);
  Label26[index].SetBackColor(9);
  SelectedPosition = static_cast<int16_t>(index);
  PositionDeleteArmed = 0;
  PositionStoreArmed = 0;
  Label25[5].SetBackColor(0);
  Label25[2].SetBackColor(0);
  Label25[3].SetBackColor(0);
}

void adppd::Label27_Click(int index) {
  // A pending deletion or move in the grid has precedence, and the position labels do nothing
  // until it is done or called off.
  if (DeleteArmed == 1 || MoveRequest == 1) return;
  // Labels count from 0 and positions from 1: label 0 is position 1.
  int16_t number = static_cast<int16_t>(index + 1);
  if (PositionDeleteArmed == 1) {
    int16_t m = 6;
    GETAD24X(m, number);
    PositionDeleteArmed = 0;
    Label25[5].SetBackColor(0);
    return;
  }
  if (PositionStoreArmed == 1) {
    // Storing needs a job code and at least one line with both code and amount. If either is
    // missing nothing is stored, but the armed state still ends below.
    bool lines = false;
    for (int k = 1; k <= 15; ++k)
      if (!text::Trim(Text1[2 * k + 6].Text()).empty() && Val(Text1[2 * k + 7].Text()) > 0) lines = true;
    if (!text::Trim(Text1[1].Text()).empty() && lines) {
      int16_t m = 3;
      GETAD24X(m, number);
    }
  } else {
    // With nothing armed, a label without a caption is an empty position, and there is nothing to
    // fetch.
    if (text::Trim(Label27[index].Caption()).empty()) return;
    int16_t m = 5;
    GETAD24X(m, number);
    Label26_Click(index);
  }
  PositionDeleteArmed = 0;
  PositionStoreArmed = 0;
  Label25[5].SetBackColor(0);
  Label25[2].SetBackColor(0);
  Label25[3].SetBackColor(0);
  Focus(Text1[42]);
}
