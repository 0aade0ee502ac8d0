// adppd: the entry boxes. Focus, keys and the leave handling that takes each entry into
// CurrentJob or a settings file, works out the header numbers, expands code-table entries and
// redraws the grid; the job-code, material and queue-query boxes have rules of their own.
#include <cctype>
#include <cmath>

#include "hub/adppd.h"
#include "hub/adppd_services.h"
#include "hub/adppd_util.h"
#include "hub/adppdat.h"
#include "platform/text/text.h"

using namespace adppd_util;

namespace {
// Boxes 8 to 37 are pairs, even for the code and odd for the amount. LineOf relies on whole-number
// division to give both boxes of a pair the same line: 8 and 9 give 1, 36 and 37 give 15.
bool IsCodeBox(int i) { return i >= 8 && i <= 36 && i % 2 == 0; }
bool IsAmountBox(int i) { return i >= 9 && i <= 37 && i % 2 == 1; }
int LineOf(int i) { return (i - 8) / 2 + 1; }
}  // namespace

// Keeps the trimmed old text in EntryBackup and empties the box, so typing replaces the entry, and
// a box left empty gets its old text back in Text1_LostFocus. The job-code box keeps its text.
void adppd::Text1_GotFocus(int index) {
  if (AutoWeighSetting >= 0) AutoTakeArmed = ((index == 5 && AutoTakePaused == 0) || AutoTakeEverywhere == 9) ? 1 : 0;
  Text1[index].SetMaxLength(0);
  Text1[index].SetSelStart(0);
  EntryBackup = text::Trim(Text1[index].Text());
  if (index != 1) Text1[index].SetText("");
}

void adppd::Text1_KeyDown(int index, int& keyCode, int shift) {
  if (index == 1 && (keyCode == forms::vbKeyUp || keyCode == forms::vbKeyDown)) {
    int row = CurrentRow + (keyCode == forms::vbKeyUp ? -1 : 1);
    if (row < 0) row = 0;
    if (row > 23) row = 23;
    Label4_Click(row);
    return;
  }
  if (index >= 8 && index <= 35 && (keyCode == forms::vbKeyInsert || keyCode == forms::vbKeyLeft)) {
    Text1[index].SetText(EntryBackup);
    if (keyCode == forms::vbKeyInsert) Label10_Click(LineOf(index) - 1);
    else Label13_Click(LineOf(index) - 1);
    return;
  }
  if (keyCode == forms::vbKeyRight && index >= 10 && index <= 43) {
    FocusIfEnabled(Command1[1]);
    return;
  }
  if (keyCode == forms::vbKeyUp && index >= 2 && index <= 43) {
    // Both flags must stand before the focus moves. SkipNextLeave makes the leave handling restore
    // the old text without taking the entry over; UpFromMaterial stops LeaveMaterial from sending
    // the focus forward again.
    if (index == 2) UpFromMaterial = 1;
    SkipNextLeave = 1;
    Focus(Text1[index - 1]);
  }
}

// Setting key to 0 swallows the keystroke, so Enter and the space bar move the focus without
// leaving a character in the box.
void adppd::Text1_KeyPress(int index, int& key) {
  if (key == 8) return;
  if (key == 32 && index >= 9 && index <= 37) {
    key = 0;
    Command1[1].SetEnabled(true);
    Focus(Command1[1]);
    return;
  }
  if (key == 13) {
    key = 0;
    if (index == 37 || index == 36 || (index >= 38 && index <= 40)) { FocusIfEnabled(Command1[1]); return; }
    if (index == 41) { FocusIfEnabled(Command1[0]); return; }
    if (index == 42) { Focus(Text1[43]); return; }
    if (index == 43) { FocusIfEnabled(Command1[15]); return; }
    // In a job-code box that was empty, a short negative number picks a quick slot: -5 becomes
    // label index 4, and Label19_Click adds 1 again, which reads record 5. The limit of -47 keeps
    // the index inside the label array.
    if (index == 1 && EntryBackup.empty()) {
      std::string t = text::Trim(Text1[1].Text());
      float v = Val(t);
      if (text::Len(t) <= 3 && v > -48 && v < 0) {
        int r = text::CInt(v);
        Label19_Click(std::abs(r + 1));
        Text1[1].SetText("");
        return;
      }
      // Enter on an empty job code names the job after its position: page letter A, group 0 and
      // row 4 give A105. LeaveJobCode takes stored row addresses apart in the same layout.
      if (t.empty()) {
        Text1[1].SetText(CurrentPageLetter + text::Format(CurrentGroup + 1, "0") + text::Format(CurrentRow + 1, "00"));
        Focus(Text1[2]);
        return;
      }
    }
    if (index == 7 && !Text1[8].Text().empty()) { Focus(Text1[9]); return; }
    if (index >= 0 && index <= 35) {
      int next = index + 1;
      // From an amount box the next code box is passed over when it is filled, because entering it
      // would empty it: box 9 goes to 11 if 10 has text, otherwise to 10.
      if (index % 2 == 1 && index >= 9 && !Text1[index + 1].Text().empty()) next = index + 2;
      Focus(Text1[next]);
    }
    return;
  }
  if (key >= 'a' && key <= 'z') key = key - 'a' + 'A';
}

// ---------------------------------------------------------------------------------------------
void adppd::Text1_LostFocus(int index) {
  // The order of the steps below counts. Boxes 1, 42 and 43 finish on their own, the two path
  // boxes store themselves, then the old text is restored, and after that the entry reaches
  // CurrentJob and the grid is redrawn from it.
  records::JobRecord& job = adppdat::G().CurrentJob;
  forms::TextBox& box = Text1[index];
  AutoTakePaused = 0;
  Label1[7].SetBackColor(8);
  AutoTakeArmed = 0;
  if (index == 1) { LeaveJobCode(); UpFromMaterial = 0; return; }
  if (index == 2) {
    // LeaveMaterial gives true when the box was left upward; the rest then runs as far as the
    // SkipNextLeave test and stops there.
    bool goOn = LeaveMaterial();
    UpFromMaterial = 0;
    if (!goOn) return;
  }
  if (index == 42) {
    std::string t = text::UCase(text::Trim(box.Text()));
    box.SetText(t);
    // Pages end at X: X gives 23 and stays, Y gives 24 and empties the box.
    if (t.empty() || text::Asc(t) - 65 > 23) box.SetText("");
    D63999();
    return;
  }
  if (index == 43) {
    std::string t = box.Text();
    if (t.empty() || t[0] < '1' || t[0] > '8') { box.SetText(""); return; }
    D63999();
    return;
  }
  // The two path boxes are stored when box 41 holds the operator code; otherwise their old text
  // comes back.
  const bool password = hollck::OperatorCodeMatches(Text1[41].Text(), OperatorPassword);
  if (index == 38) {
    if (password) {
      std::string t = text::Trim(box.Text());
      if (t == "0" || t.empty()) { box.SetText("C:"); t = "C:"; }
      adppdat::G().CurrentPathSetting.SetText40(t);
      // Label24_Click reads this same record 2 when it needs the stored path.
      int16_t rec = 2;
      adppdat::PathSettingsFile(2, rec);
    } else {
      box.SetText(EntryBackup);
    }
  }
  if (index == 39) {
    if (password) {
      // Text that does not begin with two backslashes, the form of a network path, is replaced by
      // the local default before it is stored.
      if (text::Trim(box.Text()).substr(0, 2) != "\\\\") box.SetText("c:\\veskexe\\dat\\ad001.dat");
      adppdat::G().CurrentPathSetting.SetText40(text::Trim(box.Text()));
      int16_t rec = 1;
      adppdat::PathSettingsFile(2, rec);
    } else {
      box.SetText(EntryBackup);
    }
  }
  // A typed 0 means "erase". The backup is emptied as well, otherwise the next line would bring
  // the old text back.
  if (box.Text() == "0") { box.SetText(""); EntryBackup = ""; }
  if (box.Text().empty()) box.SetText(EntryBackup);
  if (SkipNextLeave == 1) { SkipNextLeave = 0; return; }
  if (index == 0) {
    adppdat::G().CurrentPathSetting.SetText40(text::Trim(box.Text()));
    // One record for each page, read again by Label2_Click: page 3 uses record 104.
    int16_t rec = static_cast<int16_t>(101 + CurrentPage);
    adppdat::PathSettingsFile(2, rec);
  }
  if (index >= 8 && index <= 37) {
    // A change in either box of a line drops the bottle chosen for it, so the next redraw starts
    // ChooseStockBottle from 0 instead of the earlier choice.
    job.SetBottleChoice(LineOf(index), " ");
    if (IsCodeBox(index) && box.Text().empty()) { FocusIfEnabled(Command1[1]); return; }
  }
  // On false the redraw at the end is left out as well, so the boxes stay as LeaveHeader left
  // them.
  if (index >= 3 && index <= 6) {
    if (!LeaveHeader(index)) return;
  }
  if (IsCodeBox(index)) {
    std::string t = text::Trim(box.Text());
    auto& refused = RefusedRepeat[static_cast<size_t>(LineOf(index))];
    // The note is renewed at each check of the line's code, so SaveWithoutCodelessLines quotes the
    // latest refusal and not an older one.
    refused.clear();
    for (int j = 8; j <= 36; j += 2) {
      if (j != index && !t.empty() && text::Trim(Text1[j].Text()) == t) {
        // A component stands in one line only: the box is emptied, and the save names the line.
        box.SetText("");
        refused = t + " stands in line " + std::to_string(LineOf(j));
        return;
      }
    }
  }
  if (index == 7) job.SetCupNumber(text::Format(Val(box.Text()), "0000000000"));
  if (IsCodeBox(index)) {
    std::string t = box.Text();
    float v = Val(t);
    double r = std::nearbyint(v);
    // A number from -68 to -1 calls up the code table: -5 asks for entry 5. ExpandCodeTable fills
    // CurrentJob and redraws by itself, so the steps below must not run for it.
    if (text::Len(t) <= 3 && r >= -68 && r <= -1) {
      ExpandCodeTable(index, static_cast<int>(-r));
      return;
    }
  }
  if (IsCodeBox(index)) job.SetComponentCode(LineOf(index), text::Trim(box.Text()));
  if (IsAmountBox(index)) job.SetAmount(LineOf(index), AmountOf(box.Text()));
  // During bulk entry the caller redraws once at the end; PRINTS1 would rewrite the boxes and
  // captions it is still working through.
  if (index >= 3 && index <= 37 && BulkEntryActive != 1) PRINTS1();
}

// Cup volume, liquor ratio, goods weight and total bath, worked out from one another.
// False when the leave handling ends here.
bool adppd::LeaveHeader(int index) {
  records::JobRecord& job = adppdat::G().CurrentJob;
  if (index == 3) {
    // Without a usable volume the whole default header comes in, ratio and goods weight included.
    // ClearWorkingRecipe refreshes those defaults from the last header.
    if (Val(Text1[3].Text()) <= 0) {
      Text1[3].SetText(text::Format(DefaultHeader[0], "######0"));
      Text1[4].SetText(text::Format(DefaultHeader[1], "#00.0###"));
      job.SetLiquorRatio(AmountOf(Text1[4].Text()));
      Text1[5].SetText(text::Format(DefaultHeader[2], "##0.0###"));
      job.SetGoodsWeight(AmountOf(Text1[5].Text()));
    }
    job.SetVolume(text::Trim(Text1[3].Text()));
  } else if (index == 4) {
    float v = Val(Text1[4].Text());
    // A ratio too large for a whole 16-bit number counts as below 1.
    if (v >= 32767.5f || text::CInt(v) < 1) Text1[4].SetText(text::Format(DefaultHeader[1], "#00.0###"));
    job.SetLiquorRatio(AmountOf(Text1[4].Text()));
  } else if (index == 5 && LiquorSharePercent == 0) {
    float r = Val(Label12[8].Caption()), R = Val(Text1[4].Text()), W = Val(Text1[5].Text());
    if (W == 0) Text1[5].SetText(text::Format(DefaultHeader[2], "##0.0###"));
    // W still holds what was typed, so an entry of 0 has its default by now, yet a reading above 2
    // in Label12[8] takes precedence over it.
    if (W < 0 || r > 2) {
      Command1_Click(13);
      Command1_Click(9);
      return false;   // the goods weight comes from the balance

    }
    job.SetGoodsWeight(AmountOf(Text1[5].Text()));
    // Read again because the default may have replaced the text. Ratio 10 and goods 5 give a total
    // of 50.0; without a positive ratio the total stays as it was.
    float w5 = Val(Text1[5].Text());
    if (R > 0 && w5 > 0) {
      float total = R * w5;
      Text1[6].SetText(text::Format(total, "###0.0"));
      job.SetTotalBath(AmountOf(Text1[6].Text()));
    }
  } else if (index == 5) {
    const float p = LiquorSharePercent;
    float r = Val(Label12[8].Caption());
    float w;
    // A reading above 5 and above the deduction replaces the typed weight: reading 30 with
    // deduction 12 gives 18. Otherwise the box counts, if its text has at most seven characters.
    if (r <= 5 || !(r > WeightDeduction)) {
      if (text::Len(text::Trim(Text1[5].Text())) > 7) {
        Text1[5].SetText("");
        return false;
      }
      w = Val(Text1[5].Text());
    } else {
      w = r - WeightDeduction;
    }
    job.SetGoodsWeight(AmountText(w));
    // The share is a percentage of the total, not of the goods: 8 of goods at 20 percent gives 8 /
    // 80 * 20 = 2 of liquor, a total of 10 and a ratio of 1.25.
    float liquor = w / (100 - p) * p;
    float total = w + liquor;
    Text1[6].SetText(text::Format(total, "###0.0"));
    job.SetTotalBath(AmountText(total));
    // A weight of 0 gives no ratio.
    float ratio = w != 0 ? total / w : 0;
    Text1[4].SetText(text::Format(ratio, "#0.0###"));
    job.SetLiquorRatio(AmountText(ratio));
  } else if (index == 6) {
    float W = Val(Text1[5].Text()), T = Val(Text1[6].Text());
    // The total is the given value here and the ratio follows: 50 over 5 gives 10. Without a goods
    // weight nothing is stored, and the redraw puts the old total back.
    if (W > 0) {
      float ratio = T / W;
      job.SetLiquorRatio(AmountText(ratio));
      Text1[4].SetText(text::Format(ratio, "#00.0###"));
      job.SetTotalBath(AmountText(T));
      Text1[6].SetText(text::Format(T, "###0.0"));
    }
  }
  return true;
}

// Adds the amounts of the lines whose kind caption reads D. PRINTS1 writes those captions, so the
// result rests on the last redraw and not on CurrentJob.
float adppd::DyeTotal() {
  float total = 0;
  for (int k = 1; k <= 15; ++k) {
    float v = Val(Text1[7 + 2 * k].Text());
    if (v > 0 && text::Trim(Label10[k - 1].Caption()) == "D") total += v;
  }
  return total;
}

void adppd::ExpandCodeTable(int box, int n) {
  records::JobRecord& job = adppdat::G().CurrentJob;
  // The dye total goes in through the amount variable, and what the variable holds after the call
  // is stored. As the boxes are not redrawn between fills, the members of a group all start from
  // the same total.
  auto fill = [&](int line, int16_t entry) {
    std::string name;
    float amount = DyeTotal();
    adppdat::CodeTableFile(3, entry, name, amount);
    job.SetComponentCode(line, name);
    job.SetAmount(line, AmountText(amount));
  };
  const int line = LineOf(box);
  if (n >= 1 && n <= 32) {
    fill(line, static_cast<int16_t>(n));
    if (n < 15) Focus(Text1[box + 2]);
    PRINTS1();
    return;
  }
  int16_t rec = static_cast<int16_t>(n);
  std::string name;
  float amount = 0;
  adppdat::CodeTableFile(1, rec, name, amount);
  std::string members = adppdat::G().CurrentCodeTable.Name();
  for (int i = 0; i < 6; ++i) {
    std::string two = text::Mid(members, static_cast<size_t>(2 * i + 1), 2);
    int m = (two.size() == 2 && std::isdigit(static_cast<unsigned char>(two[0])) &&
             std::isdigit(static_cast<unsigned char>(two[1])))
                ? std::stoi(two)
                : 0;
    if (m < 1 || m > 32) break;
    if (line + i > 15) break;
    fill(line + i, static_cast<int16_t>(m));
  }
  PRINTS1();
  Command1[1].SetEnabled(true);
  Focus(Command1[1]);
}

// ---------------------------------------------------------------------------------------------
void adppd::LeaveJobCode() {
  adppdat::State& st = adppdat::G();
  hollck::Globals& g = hollck::G();
  std::string s = text::Trim(Text1[1].Text());
  // A leading slash hands the rest to j8889x2; a result of 0 empties the box and takes the focus
  // back to it.
  if (text::Len(s) > 3 && s[0] == '/') {
    std::string c = text::Mid(s, 2);
    Text1[1].SetText(c);
    if (j8889x2(c) == 0) {
      Text1[1].SetText("");
      Focus(Text1[1]);
    }
    return;
  }
  Command1[1].SetEnabled(true);
  g.HubBalanceTare = g.HubBalanceReading;
  int16_t matches = 0;
  if (JobNameLookup == 0) {
    MoveRequest = 0;
    int32_t number = 0;
    std::string position;
    if (!s.empty()) {
      int16_t flag = 0;
      // The first call, with flag 0, brings the number of matches; the second, with flag -1,
      // brings the job number and leaves the name record from which the position is read.
      adppdat::JobNameIndexFile(2, flag, s, number, matches);
      Label1[35].SetCaption(text::Format(matches, "##0"));
      if (matches > 0) {
        flag = -1;
        number = 0;
        adppdat::JobNameIndexFile(2, flag, s, number, matches);
        position = st.CurrentJobName.RowAddress();
      }
    }
    if (!s.empty() && number > 0) {
      // Address C105 becomes page 2, group 0, row 4. A position out of range, or the one already
      // shown, cancels the move, and the text is then taken as a plain job code.
      int page = text::Asc(text::UCase(text::Mid(position, 1, 1))) - 65;
      int group = static_cast<int>(text::Val(text::Mid(position, 2, 1))) - 1;
      int row = static_cast<int>(text::Val(text::Mid(position, 3, 2))) - 1;
      MoveOrigin = {static_cast<int16_t>(page), static_cast<int16_t>(group), static_cast<int16_t>(row)};
      MoveRequest = 1;
      if (page < 0 || page > 23 || group < 0 || group > 7 || row < 0 || row > 23) MoveRequest = 0;
      if (page == CurrentPage && group == CurrentGroup && row == CurrentRow) MoveRequest = 0;
    }
    if (MoveRequest == 1) {
      movppp();
      return;
    }
    st.CurrentJob.SetJobCode(s);
    return;
  }
  if (!s.empty() && (s[0] == '*' || s[0] == '+')) {
    std::string n = text::Mid(s, 2);
    int16_t flag = -1;
    int32_t number = 0;
    adppdat::JobNameIndexFile(2, flag, n, number, matches);
    Label1[35].SetCaption(text::Format(0, "##0"));
    if (number > 0) {
      adppdat::LocalJobFile(1, number, 1);
      // Both signs load the found job into CurrentJob; the star also blanks its 15 bottle choices,
      // while the plus keeps them. If nothing is found, the text becomes the job code, sign
      // included.
      if (s[0] == '*') st.CurrentJob.SetBottleChoices(std::string(15, ' '));
      PRINTS1();
      return;
    }
    st.CurrentJob.SetJobCode(s);
    return;
  }
  int16_t flag = 0;
  int32_t number = 0;
  adppdat::JobNameIndexFile(2, flag, s, number, matches);
  Label1[35].SetCaption(text::Format(matches, "##0"));
  st.CurrentJob.SetJobCode(s);
}

bool adppd::LeaveMaterial() {
  forms::TextBox& box = Text1[2];
  std::string t = text::Trim(box.Text());
  if (t == "0") { box.SetText(""); return false; }
  if (box.Text().empty()) box.SetText(EntryBackup);
  if (UpFromMaterial == 1) return true;
  adppdat::G().CurrentJob.SetMaterial(text::Trim(box.Text()));
  // Values 1 to 7 name boxes 3 to 9. With another value the focus goes to the first code box, or
  // to its amount box when the code is filled, since focus would empty the code.
  if (MaterialNextBox >= 1 && MaterialNextBox <= 7) Focus(Text1[MaterialNextBox + 2]);
  else if (Text1[8].Text().empty()) Focus(Text1[8]);
  else Focus(Text1[9]);
  return false;
}

bool adppd::SaveWithoutCodelessLines() {
  const records::JobRecord& job = adppdat::G().CurrentJob;
  std::string lines;
  for (int n = 1; n <= 15; ++n) {
    if (!text::Trim(job.ComponentCode(n)).empty() || !(Val(job.Amount(n)) > 0)) continue;
    const std::string& why = RefusedRepeat[static_cast<size_t>(n)];
    lines += (lines.empty() ? "" : ", ") + std::string("line ") + std::to_string(n) + " (amount " +
             text::Trim(text::Format(Val(job.Amount(n)), "###0.0###")) + (why.empty() ? "" : "; " + why) + ")";
  }
  if (lines.empty()) return true;
  return forms::MsgBox("No component code: " + lines +
                           ". A component stands in one line only; these lines are not saved and no station doses "
                           "them. Save without them? No goes back to the recipe. (無染料代號的行不儲存，是否仍要存檔？)",
                       forms::vbYesNo | forms::vbExclamation | forms::vbDefaultButton2) == forms::vbYes;
}
