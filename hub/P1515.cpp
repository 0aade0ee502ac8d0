/*
 * Reads nine consecutive job records and spreads their component codes and amounts over a table,
 * one column a record and one row a recipe line. Each activation refreshes the captions and fills
 * the table again through the shared CurrentJob, which is overwritten on the way. RoundPick
 * carries the mode in and the answer out: at -9 a heading click replaces it with the version
 * number and closes the form, otherwise the table is only for viewing.
 */
#include "hub/P1515.h"

#include "hub/adppd_services.h"
#include "hub/adppdat.h"
#include "hub/hubdialogs.h"
#include "platform/text/text.h"

P1515::P1515() : Form("P1515") {
  SetDefaultTitle("配方版本一覽 Recipe versions");
  // Heading 1 belongs to the code column, so a version's heading index is its number plus one.
  for (int v = 2; v <= 10; ++v) Label1[v].SetCaption(std::to_string(v - 1));
  for (int n = 0; n < 15; ++n) Label2[n].SetCaption(std::to_string(n + 1));
  // The code and amount cells are boxed, so that the empty versions show as a table.
  for (int n = 0; n < 15; ++n) Label3[n].SetBorderStyle(1);
  for (int i = 0; i <= 134; ++i) Label4[i].SetBorderStyle(1);
  Command1[0].SetCaption("end");
  Layout();
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Command1.OnClick([this](int) { Unload(); });
}

// One table: the code column and the nine version columns under their headings, a row per
// recipe line; "end" below it.
void P1515::Layout() {
  using namespace forms::lay;
  constexpr const char* kAmount = "10000.0000";   // the widest amount the 10-character field holds
  std::vector<Node> table = {Text("#"), Cell(Label1[1]).Sample("LR-1010-XXXX")};
  for (int v = 2; v <= 10; ++v) table.push_back(Cell(Label1[v]).Sample(kAmount));
  for (int n = 0; n < 15; ++n) {
    table.push_back(Cell(Label2[n]).Chars(2));
    table.push_back(Cell(Label3[n]).Sample("LR-1010-XXXX"));
    for (int v = 1; v <= 9; ++v) table.push_back(Cell(Label4[(v - 1) * 15 + n]).Sample(kAmount));
  }
  SetLayout(Col({Group("版本 Versions 1-9 of the slot: 配方行 lines 1-15", Grid(11, table)), Row({Cell(Command1[0]).Chars(8)})}));
}

void P1515::Form_Load() {
  CenterOnScreen();
  for (int v = 2; v <= 10; ++v)
    if (hollck::G().RoundPick == -9) Label1[v].SetBackColor(14);
}

void P1515::Form_Activate() {
  pvbvb();
  PRINTSS();
}

void P1515::pvbvb() {
  SetCaption(hubdlg::CatalogText(321));
  Label1[1].SetCaption(hubdlg::CatalogText(322));
}

void P1515::PRINTSS() {
  for (int i = 0; i <= 134; ++i) Label4[i].SetCaption("");
  for (int n = 0; n < 15; ++n) Label3[n].SetCaption("");
  records::JobRecord& job = adppdat::G().CurrentJob;
  for (int v = 1; v <= 9; ++v) {
    // Versions are stored directly after the base: base 216 gives records 217 to 225.
    int32_t rec = hollck::G().CurrentStoreBase + v;
    adppdat::LocalJobFile(1, rec, 1);
    for (int n = 1; n <= 15; ++n) {
      std::string code = text::Trim(job.ComponentCode(n));
      double amount = text::Val(job.Amount(n));
      // A line needs both a code and an amount above 0. The code column serves all nine versions,
      // so the last version with such a line sets the code shown.
      if (amount > 0 && !code.empty()) {
        Label3[n - 1].SetCaption(code);
        Label4[(v - 1) * 15 + (n - 1)].SetCaption(text::Format(amount, "#####0.0###"));
      }
    }
  }
}

void P1515::Label1_Click(int index) {
  if (index < 2 || index > 10) return;
  if (hollck::G().RoundPick != -9) return;
  // Heading 4 stores version 3. Overwriting -9 also ends the pick mode.
  hollck::G().RoundPick = static_cast<int16_t>(index - 1);
  Unload();
}
