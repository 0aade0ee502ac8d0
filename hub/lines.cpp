// lines: the line-order editor, its count timer and the two transfers.
#include "hub/lines.h"

#include "common/vbdat.h"
#include "hub/adppdat.h"
#include "hub/linep.h"
#include "platform/files/files.h"
#include "platform/forms/layout.h"
#include "platform/launch/launch.h"
#include "platform/text/text.h"

namespace {
// Light red marks the chosen page, row, position or destination and an option that is switched on.
// On Label9[13] the same colour reports a failed transfer.
constexpr int kBlack = 0, kGrey = 8, kLightBlue = 9, kLightRed = 12;
// Counts, line numbers and steps are kept as text in captions and boxes, and this is how the
// handlers get them back as numbers.
int16_t Whole(const std::string& s) { return text::CInt(text::Val(s)); }
// putaaa opens this path itself for its read-back, while put11 writes through LocalJobFile. Both
// have to mean the same file, or the check would count stored lines as lost.
constexpr const char* kRecipeStore = "c:\\veskexe\\dAT\\AD001.DAT";
}  // namespace

lines::lines() : Form("lines") {
  SetCaption("line");
  SetSize(15360, 10500);
  const char* heads[] = {"Name  (30)", "Material (30)", "Code  ( 20 * 15 )", "Recipe (10 * 15 )", "15", "15",
                         "Path",       "Vol",           "Ratio",             "WT.",               "Total", "TO",
                         "",           "",              "258 + chr(13)+chr(10)  =  800"};
  for (int i = 0; i <= 14; ++i) Label1[i].SetCaption(heads[i]);
  for (int i = 0; i <= 14; ++i) {
    Label2[i].SetCaption(std::to_string(i + 1));
    Label3[i].SetCaption("%");
    Label4[i].SetCaption("D");
  }
  for (int k = 0; k <= 23; ++k) {
    Label5[k].SetCaption(std::string(1, static_cast<char>('A' + k)));
    Label7[k].SetCaption(std::to_string(k + 1));
  }
  for (int k = 0; k <= 7; ++k) Label6[k].SetCaption(std::to_string(k + 1));
  const char* steps[] = {"1", "2", "5", "10", "20", "50", "100"};
  for (int k = 0; k <= 6; ++k) Label8[k].SetCaption(steps[k]);
  Label7[24].SetCaption("ADD");
  Label9[0].SetCaption("DEL");
  for (int d = 1; d <= 6; ++d) Label9[d].SetCaption(std::to_string(d));
  Label9[12].SetCaption(kDestination6);
  Label9[13].SetCaption("---");
  // The position in this list is the index that Command1_Click switches on, so a changed order
  // would put captions on the wrong actions.
  const char* buttons[] = {"+", "-", "DEL", "OK", "END", "Save", "Cls", "TO", "TO 2"};
  for (int i = 0; i <= 8; ++i) Command1[i].SetCaption(buttons[i]);
  // DEL stays off until Text1_LostFocus finds the configured technician code in box 38. With no
  // code configured it is not turned on at all.
  Command1[2].SetEnabled(false);
  // The starting bath figures agree with each other: ratio 12 times weight 5 gives the total 60,
  // the product that printpp and Text1_LostFocus work out again later.
  Text1[32].SetText("500");
  Text1[33].SetText("12");
  Text1[34].SetText("5");
  Text1[35].SetText("60");
  Text1[38].SetPasswordChar("*");
  Text1[39].SetText(linep::kDefaultOrderPath);
  TechnicianCode = linep::InstallationSetting("TechnicianCode", "");
  Layout();

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label5.OnClick([this](int i) { Label5_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Label8.OnClick([this](int i) { Label8_Click(i); });
  Label9.OnClick([this](int i) { Label9_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
}

// The recipe on the left: name and material, then the fifteen lines under their column
// headings (line number, code, amount, unit, kind). On the right the bath figures, the order
// file, the store selection for "TO" (pages, rows, positions with the mode and slot displays),
// the steps of "+" and "-" and the transfer range. Along the bottom the destinations of "TO 2"
// with their paths, the technician code and the buttons.
void lines::Layout() {
  using namespace forms::lay;
  for (auto* a : {&Label2, &Label3, &Label4, &Label5, &Label6, &Label7, &Label8, &Label9})
    a->ForEach([](int, forms::Label& l) { l.SetAlignment(forms::vbCenter); });
  std::vector<Node> table = {Text("#"), Cell(Label1[2]), Cell(Label1[3]), Cell(Label1[4]), Cell(Label1[5])};
  for (int i = 0; i <= 14; ++i) {
    table.push_back(Cell(Label2[i]).Chars(2));
    table.push_back(Cell(Text1[i + 2]).Chars(20));
    table.push_back(Cell(Text1[i + 17]).Sample("0000.00000"));
    table.push_back(Cell(Label3[i]).Samples({"%", "g"}));
    table.push_back(Cell(Label4[i]).Samples({"D", "A"}));
  }
  Node recipe = Col({
      Group("配方 Recipe", Grid(2, {Cell(Label1[0]), Cell(Text1[0]).Chars(30), Cell(Label1[1]), Cell(Text1[1]).Chars(30)})),
      Group("配方行 Lines 1-15: code, amount, unit % / g, kind D / A", Grid(5, table)),
  });
  Node store = Col({
      Group("浴 Bath", Grid(4, {Cell(Label1[7]), Cell(Label1[8]), Cell(Label1[9]), Cell(Label1[10]),
                                Cell(Text1[32]).Chars(4), Cell(Text1[33]).Chars(5), Cell(Text1[34]).Chars(6),
                                Cell(Text1[35]).Chars(6)})),
      Group("檔案 Order file", Col({Row({Cell(Label1[6]), Cell(Text1[39]).Chars(34)}), Cell(Label1[14])})),
      Group("頁 Page A-X", Grid(8, Each(Label5)).Chars(2).Uniform()),
      Group("列 Row 1-8", Grid(8, Each(Label6)).Chars(2).Uniform()),
      Group("位置 Position 1-24, ADD / DEL, slot order, record",
            Col({Grid(8, Each(Label7, 0, 23)).Chars(2).Uniform(),
                 // The chosen position's slot order (its ten characters) and record change with
                 // every click.
                 Row({Cell(Label7[24]).Samples({"ADD", "DEL"}), Cell(Label7[25]).Says({"0000000000"}),
                      Cell(Label7[26]).Says({"88888"})})})),
      Group("步 Step of + / -", Grid(7, Each(Label8)).Uniform()),
      Group("行 Order lines: count, current, range",
            // The count follows the order file (read again by the timer), the current line the paging.
            Col({Row({Text("共 Count"), Cell(Label1[12]).Says({"88888"}), Text("目前 Current"), Cell(Label1[13]).Says({"88888"})}),
                 Row({Cell(Label1[11]), Cell(Text1[36]).Chars(5), Cell(Text1[37]).Chars(5)})})),
  });
  // Destinations 1-5 are the paths kept in the settings (up to 70 characters each), read as
  // the window loads: two destinations to a row, each as wide as the longest path.
  const std::string longestPath = "\\\\LABPC-DISPENSE-02\\veskexe\\LINE3\\ORDERS-2026-12\\DYEHOUSE-B\\AD0000.DAT";
  std::vector<Node> destinations;
  // Destination d has its number in Label9[d] and its path in Label9[d + 6]. LK870 takes the path
  // from that caption, so the label is the working copy and not just a display.
  for (int d = 1; d <= 6; ++d) {
    destinations.push_back(Cell(Label9[d]).Chars(2));
    destinations.push_back(d < 6 ? Cell(Label9[d + 6]).Says({longestPath, kDestination6})
                                 : Cell(Label9[d + 6]).Sample(kDestination6));
  }
  SetLayout(Col({
      Row({recipe, store}),
      Group("TO 2 目的地 Destinations, 傳後刪除 delete after transfer",
            Row({Grid(4, destinations), Col({Cell(Label9[0]), Cell(Label9[13]).Says({"88888", "---"})})})),
      Row({Group("技術員 Technician code", Row({Cell(Text1[38]).Chars(11), Cell(Text1[40]).Chars(4)})),
           Group("按鈕 Buttons", Row(Each(Command1)))}),
  }));
}

// Returns 0 and leaves textOut as it was when the read fails, so a caller that reuses its string
// has to clear it first.
int16_t lines::SettingsRecord(int16_t record, std::string& textOut) {
  int16_t mode = 1, set = 1;
  if (!vbdat::TextStoreFile(mode, record, set)) return 0;
  textOut = vbdat::G().TextStoreResult;
  return 1;
}

void lines::Form_Load() {
  CenterOnScreen();
  // The mode must be 0 before the stored setting is looked at, because Label7_Click(24) toggles
  // it. A "D" as character 19 of setting 28 then turns it to 1 and the caption to "DEL".
  SingleVersionMode = 0;
  Label7[24].SetCaption("ADD");
  Label7[24].SetBackColor(kBlack);
  int16_t rec = 28;
  adppdat::G().CurrentNumberedSetting = records::NumberedSettingRecord{};
  if (adppdat::NumberedSettingFile(1, rec, 44) && text::Mid(adppdat::G().CurrentNumberedSetting.Raw(1, 20), 19, 1) == "D")
    Label7_Click(24);
  // From here on each step that fails is skipped.
  std::string t;
  if (SettingsRecord(2388, t)) {
    // A stored path is taken when it starts with a backslash or the letter c. Otherwise the
    // default path set by the constructor stays in the box.
    const std::string first = t.substr(0, 1);
    if (first == "\\" || first == "c" || first == "C") Text1[39].SetText(text::Trim(t));
  }
  files::MkDir("c:\\LINE3");
  Timer1.SetInterval(1);
  Timer1.SetEnabled(true);
  DeleteAfterTransfer = 1;
  Label9[0].SetBackColor(kLightRed);
  int16_t dest = 6;
  if (SettingsRecord(2381, t)) {
    dest = Whole(t.substr(0, 2));
    // A number outside 1 to 6 falls back to destination 6, whose path is a constant and so does
    // not depend on the settings: a stored 9 selects 6.
    if (dest <= 0 || dest > 6) dest = 6;
  }
  for (int d = 1; d <= 5; ++d) {
    // Without this a failed read would show the path of the previous destination. Records 2382 to
    // 2386 fill Label9[7] to Label9[11], and a path left empty is refused by LK870.
    t.clear();
    SettingsRecord(static_cast<int16_t>(2381 + d), t);
    Label9[6 + d].SetCaption(text::Trim(t));
  }
  Label9_Click(dest);
  forms::DoEvents();
}

void lines::Form_Activate() {
  // Mode 2 matches no branch of printpp, so this just refreshes the line count.
  printpp(2, 0);
  // The starting selection is made once, so returning to the window keeps the chosen step, page,
  // row and position.
  if (FirstActivationDone == 0) {
    Label8_Click(0);
    Label5_Click(0);
    Label6_Click(0);
    Label7_Click(0);
    FirstActivationDone = 1;
  }
}

void lines::Timer1_Timer() { CountRefresh(true); }

// Asks the order file for its number of lines and puts it in Label1[12], from which printpp, the
// paging buttons and the range checks read it. A failed access counts as 0 lines. With lines
// present the transfer range is reset to the whole file, which replaces whatever stood in boxes 36
// and 37.
void lines::CountRefresh(bool fromTimer) {
  const std::string path = text::Trim(Text1[39].Text());
  if (path.empty()) return;
  int16_t mode = 0, count = 0;
  linep::LineOrderFileAccess(mode, count, path);
  if (mode == linep::kFail) count = 0;
  Label1[12].SetCaption(text::Format(count, "####0"));
  if (count > 0) {
    Text1[36].SetText("1");
    Text1[37].SetText(text::Format(count, "###0"));
  }
  // Calls from printpp do not yield here, so the count and the work that follows it are not split
  // by other events at this point.
  if (fromTimer) forms::DoEvents();
}

// Mode 0 saves the boxes as an order line, 1 loads a line into the boxes, and 3 empties the order
// file. Other modes stop after the count refresh. The line passes through the shared
// CurrentLineOrder, and an empty path ends the call before anything is touched.
void lines::printpp(int16_t mode, int16_t record) {
  const std::string path = text::Trim(Text1[39].Text());
  if (path.empty()) return;
  CountRefresh(false);
  const int16_t count = Whole(Label1[12].Caption());
  auto& buf = linep::G().CurrentLineOrder;
  if (mode == 0) {
    // Every field the line does not set is written as blanks.
    buf.Clear();
    buf.SetName(text::Trim(Text1[0].Text()));
    buf.SetMaterial(text::Trim(Text1[1].Text()));
    buf.SetVol(text::Trim(Text1[32].Text()));
    buf.SetRatio(text::Trim(Text1[33].Text()));
    buf.SetWt(text::Trim(Text1[34].Text()));
    // The total is weight times ratio, so 5 and 12 give "60.0". It goes to the box first, and the
    // record takes the formatted text from there.
    const float total = static_cast<float>(text::Val(Text1[34].Text())) * static_cast<float>(text::Val(Text1[33].Text()));
    Text1[35].SetText(text::Format(total, "###0.0"));
    buf.SetTotal(text::Trim(Text1[35].Text()));
    bool used = false;
    for (int i = 1; i <= 15; ++i) {
      // A line without a positive amount stays blank in the record, even if it has a code. The
      // others keep their own number, so gaps between lines survive. An amount of 2.5 is stored as
      // "0002.50000".
      const float a = static_cast<float>(text::Val(Text1[i + 16].Text()));
      if (a > 0) {
        used = true;
        buf.SetAmount(i, text::Format(a, "0000.00000"));
        buf.SetCode(i, text::Trim(Text1[i + 1].Text()));
        buf.SetUnit(i, text::Trim(Label3[i - 1].Caption()));
        buf.SetKind(i, text::Trim(Label4[i - 1].Caption()));
      }
    }
    if (!used) return;
    const int16_t n = Whole(Label1[13].Caption());
    // The target is the current line, or 0 when none is current, as after "Cls". With 7 lines in
    // the file 0 to 7 are accepted, and 8 writes nothing.
    if (n > count || n < 0) return;
    int16_t m = 2, r = n;
    linep::LineOrderFileAccess(m, r, path);
    int16_t m0 = 0, c = 0;
    linep::LineOrderFileAccess(m0, c, path);
  } else if (mode == 1) {
    if (record < 1 || record > count) return;
    // The loaded line becomes the current one, so a following "Save" goes back to the same record.
    Label1[13].SetCaption(text::Format(record, "##0"));
    int16_t m = 1, r = record;
    linep::LineOrderFileAccess(m, r, path);
    Text1[0].SetText(text::Trim(buf.Name()));
    Text1[1].SetText(text::Trim(buf.Material()));
    // Volume, ratio and weight are replaced by positive values only. A line that lacks one keeps
    // the figure already in the box, and the total below is computed from the boxes and not from
    // the stored total.
    if (text::Val(buf.Vol()) > 0) Text1[32].SetText(text::Trim(buf.Vol()));
    if (text::Val(buf.Ratio()) > 0) Text1[33].SetText(text::Trim(buf.Ratio()));
    if (text::Val(buf.Wt()) > 0) Text1[34].SetText(text::Trim(buf.Wt()));
    Text1[35].SetText(text::Format(text::Val(Text1[34].Text()) * text::Val(Text1[33].Text()), "###0.0"));
    for (int i = 1; i <= 15; ++i) {
      const double a = text::Val(buf.Amount(i));
      if (a > 0) {
        Text1[i + 16].SetText(text::Format(a, "0000.00000"));
        Text1[i + 1].SetText(text::Trim(buf.Code(i)));
        Label3[i - 1].SetCaption(buf.Unit(i));
        Label4[i - 1].SetCaption(buf.Kind(i));
      } else {
        // Unused lines are reset along with their unit and kind, or entries of the line shown
        // before would remain and be saved or transferred with this one.
        Text1[i + 1].SetText("");
        Text1[i + 16].SetText("");
        Label3[i - 1].SetCaption("%");
        Label4[i - 1].SetCaption("D");
      }
    }
  } else if (mode == 3) {
    int16_t m = 3, r = 0;
    linep::LineOrderFileAccess(m, r, path);
    Label1[12].SetCaption("0");
  }
}

// Boxes 0 to 31 are the name, the material and the fifteen codes and amounts. The bath figures,
// the range and the order path stay for the next recipe.
void lines::ClearBoxes() {
  for (int i = 0; i <= 31; ++i) Text1[i].SetText("");
}

void lines::Command1_Click(int index) {
  switch (index) {
    case 0:
    case 1: {
      const int16_t a = Whole(Label1[12].Caption());
      int16_t b = Whole(Label1[13].Caption());
      if (index == 1) {
        // Paging back from "no line" starts behind the last one: with 7 lines and step 1, 8 - 1
        // gives 7.
        if (b == 0 && a > 0) b = a + 1;
        b = static_cast<int16_t>(b - LineOrderStep);
      } else {
        b = static_cast<int16_t>(b + LineOrderStep);
      }
      if (b > a) b = 1;
      if (b < 0) b = a;
      Label1[13].SetCaption(text::Format(b, "####0"));
      if (b >= 1) printpp(1, b);
      else Command1_Click(6);
      break;
    }
    case 2:
      printpp(3, 0);
      break;
    case 4:
      // Stopped first, so that no tick refreshes the labels of a form that is being unloaded.
      Timer1.SetEnabled(false);
      Unload();
      break;
    case 5:
      printpp(0, 0);
      ClearBoxes();
      break;
    case 6:
      ClearBoxes();
      Label1[13].SetCaption("0");
      break;
    case 7:
      // Switched off before the run, so a second click cannot start the same transfer again.
      // putaaa switches it back on when it rejects the range.
      Command1[7].SetEnabled(false);
      putaaa();
      if (DeleteAfterTransfer == 1) Unload();
      break;
    case 8:
      Command1[8].SetEnabled(false);
      LK870();
      if (DeleteAfterTransfer == 1) Unload();
      break;
    default:
      break;
  }
}

// The job built from the boxes, with each line's unit and kind.
void lines::FillJob() {
  int32_t none = 0;
  adppdat::LocalJobFile(-1, none, 1);
  // This is the shared job record: put11 and LK870 each call FillJob and then write what stands
  // here, so nothing may refill it in between.
  records::JobRecord& job = adppdat::G().CurrentJob;
  job.SetJobCode(text::Trim(Text1[0].Text()));
  job.SetMaterial(text::Trim(Text1[1].Text()));
  for (int i = 1; i <= 15; ++i) {
    job.SetComponentCode(i, text::Trim(Text1[i + 1].Text()));
    const std::string amount = text::Trim(Text1[i + 16].Text());
    // An empty amount stays empty instead of becoming "0000.00000", which keeps an unused line
    // apart from a typed zero. An amount of 3.25 becomes "0003.25000".
    job.SetAmount(i, amount.empty() ? std::string() : text::Format(text::Val(amount), "0000.00000"));
    job.SetUnitFlag(i, text::Trim(Label3[i - 1].Caption()));
    job.SetKindFlag(i, text::Trim(Label4[i - 1].Caption()));
  }
  job.SetVolume(text::Format(text::Val(Text1[32].Text()), "0000000000"));
  job.SetLiquorRatio(text::Format(text::Val(Text1[33].Text()), "0000.00000"));
  job.SetGoodsWeight(text::Format(text::Val(Text1[34].Text()), "0000.00000"));
  job.SetTotalBath(text::Format(text::Val(Text1[35].Text()), "0000.00000"));
  job.SetBottleChoices(std::string(15, ' '));
}

// Shows the order string of the chosen slot and the record number belonging to the version that
// SlotOrderDigits returns for it. put11 asks in the same way in "ADD" mode, so both must compute
// slot and base alike.
void lines::KT77() {
  // A page has 8 rows of 24 positions, so 192 slots, and a slot owns 9 records. Page B, row 2,
  // position 3 has the indexes 1, 1 and 2: slot 192 + 24 + 2 + 1 = 219, base 1728 + 216 + 18 =
  // 1962, and its records are 1963 to 1971.
  int32_t slot = 192 * StorePage + 24 * StoreRow + StorePosition + 1;
  const int32_t base = 1728 * StorePage + 216 * StoreRow + 9 * StorePosition;
  adppdat::SlotOrderFile(1, slot);
  std::string t = adppdat::G().CurrentSlotOrder.Order();
  int16_t v = 0;
  adppdat::SlotOrderDigits(-1, t, v);
  Label7[25].SetCaption(adppdat::G().CurrentSlotOrder.Order());
  Label7[26].SetCaption(std::to_string(base + v));
}

// Stores the boxes as one version in the chosen slot. The slot's order string decides which of its
// nine records is written, is updated for that version and saved, and then the job goes to base +
// v.
void lines::put11() {
  FillJob();
  int32_t slot = 192 * StorePage + 24 * StoreRow + StorePosition + 1;
  const int32_t base = 1728 * StorePage + 216 * StoreRow + 9 * StorePosition;
  std::string t;
  int16_t v = 1;
  if (SingleVersionMode == 1) {
    // In "DEL" mode the stored order is ignored and v stays 1, so repeated transfers to a slot
    // overwrite its first record.
    t = "1000000000";
  } else {
    adppdat::SlotOrderFile(1, slot);
    t = adppdat::G().CurrentSlotOrder.Order();
    adppdat::SlotOrderDigits(-1, t, v);
  }
  int16_t result = 0;
  adppdat::SlotOrderDigits(v, t, result);
  adppdat::G().CurrentSlotOrder.SetOrder(t);
  adppdat::SlotOrderFile(2, slot);
  int32_t record = base + v;
  adppdat::LocalJobFile(2, record, 1);
}

// Counts like an odometer: after position 24 of row 8 on page A comes position 1 of row 1 on page
// B. The click handlers are reused to move the marks and refresh the slot display, and page and
// row are clicked only when they changed.
bool lines::SlotAdvance() {
  const int16_t page = StorePage, row = StoreRow;
  if (++StorePosition > 23) {
    StorePosition = 0;
    if (++StoreRow > 7) {
      StoreRow = 0;
      if (++StorePage > 23) return false;
    }
  }
  if (StorePage != page) Label5_Click(StorePage);
  if (StoreRow != row) Label6_Click(StoreRow);
  Label7_Click(StorePosition);
  return true;
}

void lines::putaaa() {
  const int16_t from = Whole(Text1[36].Text()), to = Whole(Text1[37].Text());
  if (from < 1 || to < 1 || to < from) {
    Command1[7].SetEnabled(true);
    return;
  }
  // "TO" has no failure report of its own: each stored record is read back, and the order
  // file is kept when one did not arrive.
  bool allStored = true;
  for (int16_t i = from; i <= to; ++i) {
    printpp(1, i);
    put11();
    {
      // A copy is kept, since the comparison needs the job exactly as put11 sent it, independent
      // of later use of the shared record.
      const records::JobRecord written = adppdat::G().CurrentJob;
      int32_t slot = 192 * StorePage + 24 * StoreRow + StorePosition + 1;
      adppdat::SlotOrderFile(1, slot);
      // The version just stored is the newest of the slot.
      const std::string order = adppdat::G().CurrentSlotOrder.Order();
      int best = 0, v = 0;
      // The position of the highest digit among the first nine is the version number: "2310000000"
      // has its 3 in second place, so v is 2 and base + 2 is read. With nothing but zeros v stays
      // 0, which counts as not stored.
      for (int k = 0; k < 9; ++k)
        if (order[k] - '0' > best) best = order[k] - '0', v = k + 1;
      records::JobRecord back;
      files::RecordFile store(kRecipeStore, records::JobRecord::kLength);
      const int32_t base = 1728 * StorePage + 216 * StoreRow + 9 * StorePosition;
      if (v == 0 || !store.Read(base + v, back.data()) || !(back == written)) allStored = false;
    }
    // Past the last slot the run ends here, before the deletion below, so the order file is kept.
    if (!SlotAdvance()) return;
  }
  Text1[36].SetText("");
  Text1[37].SetText("");
  if (DeleteAfterTransfer == 1 && !text::Trim(Text1[39].Text()).empty() && allStored) {
    int16_t m = 3, r = 0;
    linep::LineOrderFileAccess(m, r, text::Trim(Text1[39].Text()));
  }
}

void lines::LK870() {
  // The destination is checked before any line is loaded, so an empty path stops with a message
  // and writes no job.
  const std::string dest = text::Trim(Label9[LineDestination + 6].Caption());
  if (dest.empty()) {
    forms::MsgBox(text::Format(LineDestination, "##0") + "     此目的地沒有路徑", forms::vbOKOnly);
    return;
  }
  int written = 0;
  bool failed = false;
  Label9[13].SetBackColor(kGrey);
  Label9[13].SetCaption("---");
  // Taken into variables for the same reason as in putaaa: printpp overwrites the range boxes
  // during the loop.
  const int16_t from = Whole(Text1[36].Text()), to = Whole(Text1[37].Text());
  if (from < 1 || to < 1 || to < from) {
    Command1[8].SetEnabled(true);
    return;
  }
  for (int16_t i = from; i <= to; ++i) {
    printpp(1, i);
    FillJob();
    int16_t mode = 2, record = 0, status = 0;
    adppdat::JobFileAtPath(mode, record, dest, status);
    if (status == adppdat::kFail) {
      // A failed line does not stop the run, but the red mark and the flag remain. The caption
      // counts successes: five lines with one failure end at 4.
      Label9[13].SetBackColor(kLightRed);
      failed = true;
    } else {
      ++written;
    }
    Label9[13].SetCaption(text::Format(written, "###0"));
    if (!SlotAdvance()) return;
  }
  // The order file goes only when every line arrived.
  if (DeleteAfterTransfer == 1 && !text::Trim(Text1[39].Text()).empty() && !failed) {
    int16_t m = 3, r = 0;
    linep::LineOrderFileAccess(m, r, text::Trim(Text1[39].Text()));
  }
}

void lines::Label1_Click(int index) {
  switch (index) {
    case 0:
      launch::Shell(kGenerator);
      break;
    case 4: {
      const std::string u = Label3[0].Caption() == "%" ? "g" : "%";
      for (int k = 0; k <= 14; ++k) Label3[k].SetCaption(u);
      break;
    }
    case 5: {
      const std::string d = Label4[0].Caption() == "D" ? "A" : "D";
      for (int k = 0; k <= 14; ++k) Label4[k].SetCaption(d);
      break;
    }
    case 6: {
      auto& msg = vbdat::G().CurrentMessage;
      int16_t mode = 1, rec = 2388, set = 1;
      // The record is read before its text is replaced and written back. mode is passed by
      // reference, so it is set again for the write. Form_Load reads the path from this record.
      vbdat::TextStoreFile(mode, rec, set);
      msg.SetText80(text::PadRight(text::Trim(Text1[39].Text()), 80));
      mode = 2;
      if (vbdat::TextStoreFile(mode, rec, set)) Label1[6].SetBackColor(kLightRed);
      break;
    }
    case 11:
      if (TimerPaused == 0) {
        // While the timer runs, a tick can put 1 and the line count over a typed range; pausing it
        // prevents that.
        Timer1.SetEnabled(false);
        Label1[11].SetBackColor(kLightBlue);
        TimerPaused = 1;
      } else {
        Timer1.SetInterval(1);
        Timer1.SetEnabled(true);
        Label1[11].SetBackColor(kBlack);
        TimerPaused = 0;
      }
      break;
    case 12:
      printpp(2, 0);
      break;
    default:
      break;
  }
}

void lines::Label3_Click(int k) { Label3[k].SetCaption(Label3[k].Caption() == "%" ? "g" : "%"); }
void lines::Label4_Click(int k) { Label4[k].SetCaption(Label4[k].Caption() == "D" ? "A" : "D"); }

void lines::Label5_Click(int k) {
  for (int i = 0; i <= 23; ++i) Label5[i].SetBackColor(kGrey);
  Label5[k].SetBackColor(kLightRed);
  StorePage = static_cast<int16_t>(k);
  // Called last, because it works from the selection just stored.
  KT77();
}

void lines::Label6_Click(int k) {
  for (int i = 0; i <= 7; ++i) Label6[i].SetBackColor(kLightBlue);
  Label6[k].SetBackColor(kLightRed);
  StoreRow = static_cast<int16_t>(k);
  KT77();
}

void lines::Label7_Click(int k) {
  if (k <= 23) {
    for (int i = 0; i <= 23; ++i) Label7[i].SetBackColor(kBlack);
    Label7[k].SetBackColor(kLightRed);
    StorePosition = static_cast<int16_t>(k);
    KT77();
  } else if (k == 24) {
    SingleVersionMode = SingleVersionMode == 1 ? 0 : 1;
    Label7[24].SetCaption(SingleVersionMode == 1 ? "DEL" : "ADD");
    Label7[24].SetBackColor(SingleVersionMode == 1 ? kLightRed : kBlack);
  } else if (k == 25) {
    int16_t rec = 28;
    auto& s = adppdat::G().CurrentNumberedSetting;
    adppdat::NumberedSettingFile(1, rec, 44);
    std::string t = s.Raw(1, 20);
    // The stored character is flipped, not the current mode, and the mode then follows it. With
    // "DEL" active for now and a blank stored, a click stores "D" and the mode stays "DEL". Index
    // 18 here is the character 19 that Form_Load tests.
    const bool nowD = t[18] != 'D';
    t[18] = nowD ? 'D' : ' ';
    s.SetRaw(1, 20, t);
    adppdat::NumberedSettingFile(2, rec, 44);
    SingleVersionMode = nowD ? 1 : 0;
    Label7[24].SetCaption(nowD ? "DEL" : "ADD");
    Label7[24].SetBackColor(nowD ? kLightRed : kBlack);
  }
}

void lines::Label8_Click(int k) {
  for (int i = 0; i <= 6; ++i) Label8[i].SetBackColor(kBlack);
  Label8[k].SetBackColor(kLightBlue);
  LineOrderStep = Whole(Label8[k].Caption());
}

void lines::Label9_Click(int k) {
  if (k == 0) {
    // This option governs two things: whether the order file is removed after a transfer, and
    // whether Command1_Click closes the window afterwards.
    DeleteAfterTransfer = DeleteAfterTransfer == 1 ? 0 : 1;
    Label9[0].SetBackColor(DeleteAfterTransfer == 1 ? kLightRed : kBlack);
  } else if (k >= 1 && k <= 6) {
    for (int i = 1; i <= 6; ++i) Label9[i].SetBackColor(kBlack);
    Label9[k].SetBackColor(kLightRed);
    LineDestination = static_cast<int16_t>(k);
  }
}

void lines::Text1_GotFocus(int i) {
  Text1[i].SetMaxLength(0);
  Text1[i].SetOvertype(true);
  // The box is emptied for typing, and Text1_LostFocus puts this text back if nothing was entered.
  // One variable is enough because one box has the focus at a time.
  RememberedText = text::Trim(Text1[i].Text());
  Text1[i].SetText("");
  Text1[i].SetSelStart(0);
}

void lines::Text1_KeyDown(int i, int& code, int) {
  if (code == forms::vbKeyUp && i > 0) Text1[i - 1].SetFocus();
}

void lines::Text1_KeyPress(int i, int& key) {
  if (key != 13) return;
  // Clearing the code consumes the Enter key, which here just moves the focus on.
  key = 0;
  if (i <= 37) Text1[i + 1].SetFocus();
  else if (i == 38 || i == 39) Text1[0].SetFocus();
  else if (i == 40 && Command1[2].Enabled()) Command1[2].SetFocus();
}

void lines::Text1_LostFocus(int i) {
  if (Text1[i].Text().empty()) Text1[i].SetText(RememberedText);
  // A total typed by hand survives leaving its own box, but is recomputed when another box loses
  // the focus.
  if (i != 35) Text1[35].SetText(text::Format(text::Val(Text1[34].Text()) * text::Val(Text1[33].Text()), "###0.0"));
  if (i == 36 || i == 37) {
    // All three numbers are read before a box is blanked, so the checks do not affect one another.
    // With 20 lines, 5 to 3 empties the end box, and 25 to 30 empties both.
    const int16_t from = Whole(Text1[36].Text()), to = Whole(Text1[37].Text());
    const int16_t count = Whole(Label1[12].Caption());
    if (to < from) Text1[37].SetText("");
    if (count < from) Text1[36].SetText("");
    if (count < to) Text1[37].SetText("");
  }
  if (i == 38 && !TechnicianCode.empty() && Text1[38].Text() == TechnicianCode) Command1[2].SetEnabled(true);
  // The path may have changed, so the lines of the file now named are counted at once.
  if (i == 39) printpp(2, 0);
}
