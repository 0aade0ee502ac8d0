/*
 * Finds the recipe slots that hold a given job name and lets the user pick one. The name comes in
 * through JobListName and the chosen record number goes out through PickedJobRecord, where 0 means
 * no choice. Each activation searches the name index and preselects the first match; clicking a
 * row number changes the choice. The index can also be rebuilt from the slot and job files, after
 * which the search runs again.
 */
#include "hub/PPXX.h"

#include "hub/adppd_services.h"
#include "hub/adppdat.h"
#include "hub/fieldwords.h"
#include "platform/text/text.h"

PPXX::PPXX() : Form("PPXX") {
  SetDefaultTitle("工作名稱查詢 Job-name lookup");
  SetCaption("~");
  for (int a = 1; a <= 12; ++a) Label1[a].SetCaption(std::to_string(a));
  // The name and the match rows are boxed, so that the twelve rows show as a table.
  for (int a = 0; a <= 12; ++a) Label2[a].SetBorderStyle(1);
  for (int a = 1; a <= 12; ++a) Label3[a].SetBorderStyle(1);
  Command1[0].SetCaption("~");
  Command1[1].SetCaption("Cancel");
  Command1[2].SetCaption("Ok");
  Layout();
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
}

// The name looked up (the countdown while the index is rebuilt), the twelve rows of matches
// (selector, recipe-store record, slot code), Ok and Cancel, and the rebuild button apart.
void PPXX::Layout() {
  using namespace forms::lay;
  // The name looked up (a job code, or the page count while the index is rebuilt) and the
  // slots holding it change with each look-up.
  std::vector<Node> rows = {Text("#"), Text("記錄 Record"), Text("儲位 Slot")};
  for (int a = 1; a <= 12; ++a) {
    rows.push_back(Cell(Label1[a]).Chars(2));
    rows.push_back(Cell(Label2[a]).Says({"88888"}).Chars(6));
    rows.push_back(Cell(Label3[a]).Says({"X824"}));
  }
  SetLayout(Col({
      Group("工作名稱 Job name", Cell(Label2[0]).Says({hub::fieldwords::kJobCode, hub::fieldwords::kJobCodeWide}).Chars(30)),
      Group("同名儲位 Slots with this name", Grid(3, rows)),
      Row({Group("選擇 Choice", Row({Cell(Command1[2]), Cell(Command1[1])}).Chars(7)),
           Group("重建索引 Rebuild index", Row({Cell(Command1[0]).Chars(4)}))}),
  }));
}

void PPXX::Form_Load() { CenterOnScreen(-100); }

void PPXX::Form_Activate() { prints(); }

void PPXX::prints() {
  hollck::Globals& g = hollck::G();
  // Cleared first, so a search without matches leaves 0 for the caller.
  g.PickedJobRecord = 0;
  std::string name = text::Trim(g.JobListName);
  Label2[0].SetCaption(name);
  for (int a = 1; a <= 12; ++a) {
    Label2[a].SetCaption("");
    Label3[a].SetCaption("");
    Label1[a].SetBackColor(0);
  }
  int16_t record = 0, matches = 0;
  int32_t number = 0;
  auto& matchesText = adppdat::G().JobNameMatches;
  // Blanked before the search so that rows beyond the matches found do not show entries of an
  // earlier one.
  for (auto& m : matchesText) m = std::string(10, ' ');
  adppdat::JobNameIndexFile(2, record, name, number, matches);
  for (int a = 1; a <= 12; ++a) {
    const std::string& e = matchesText[static_cast<size_t>(a - 1)];
    // An entry is five characters of record number and five of slot code. A blank entry shows as
    // 0, so picking such a row gives the same result as Cancel.
    Label2[a].SetCaption(text::Format(text::Val(text::Mid(e, 1, 5)), "0"));
    Label3[a].SetCaption(text::Trim(text::Mid(e, 6, 5)));
  }
  if (matches > 0) Label1_Click(1);
}

void PPXX::Label1_Click(int index) {
  for (int a = 1; a <= 12; ++a) Label1[a].SetBackColor(0);
  Label1[index].SetBackColor(12);
  // The number is read back from the caption, so the text in Label2 must stay a plain record
  // number.
  hollck::G().PickedJobRecord = static_cast<int32_t>(text::Val(Label2[index].Caption()));
}

// Walks all 24 x 8 x 24 = 4608 slots and writes one index record for each, under the slot's own
// number. The button is disabled first because DoEvents in the loop would let a click start a
// second rebuild.
void PPXX::SOVVV() {
  Command1[0].SetEnabled(false);
  records::JobRecord& job = adppdat::G().CurrentJob;
  for (int p = 0; p <= 23; ++p) {
    Label2[0].SetCaption(text::Format(23 - p, "##0"));
    forms::DoEvents();
    for (int r = 0; r <= 7; ++r) {
      for (int q = 0; q <= 23; ++q) {
        // For p = 1, r = 2, q = 3 this is slot 192 + 48 + 3 + 1 = 244.
        int32_t slot = p * 192 + r * 24 + q + 1;
        adppdat::SlotOrderFile(1, slot);
        std::string digits = adppdat::G().CurrentSlotOrder.Raw(1, 9);
        int m = 0;
        // Takes the highest digit among the nine characters, wherever it stands: "132000000" gives
        // 3. Blanks and zeros leave m at 0, an empty slot.
        for (char c : digits)
          if (c >= '0' && c <= '9' && c - '0' > m) m = c - '0';
        // An empty slot is written too, as blanks with number 0, so a name indexed there earlier
        // does not survive the rebuild.
        std::string entry = std::string(30, ' ');
        int32_t number = 0;
        if (m > 0) {
          // Each slot owns nine records, one per digit: slot 244 with m = 2 gives 1728 + 432 + 27
          // + 2 = 2189, and its code is B304.
          int32_t rec = p * 1728 + r * 216 + q * 9 + m;
          adppdat::LocalJobFile(1, rec, 1);
          std::string code = std::string(1, static_cast<char>('A' + p)) + text::Format(r + 1, "0") + text::Format(q + 1, "00");
          entry = text::PadRight(job.JobCode(), 30) + code;
          number = rec;
        }
        // The highest slot number, 4608, fits in 16 bits; more pages or rows would have to keep it
        // below 32768.
        int16_t record = static_cast<int16_t>(slot), matches = 0;
        adppdat::JobNameIndexFile(1, record, entry, number, matches);
      }
    }
  }
  // Puts the name back over the countdown and searches the fresh index.
  prints();
}

void PPXX::Command1_Click(int index) {
  switch (index) {
    case 0: SOVVV(); break;
    case 1:
      hollck::G().PickedJobRecord = 0;
      Unload();
      break;
    // Ok only closes: the row click has already stored the choice.
    case 2: Unload(); break;
    default: break;
  }
}
