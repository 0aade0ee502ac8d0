/*
 * Draws a recipe sheet from the recipe entry's boxes and two kinds of stored layout, and shows it
 * in the preview or prints it through the same Compose routine. Settings sets and the type filter
 * come from config store 33; free texts with their positions come from the print-layout file, 24
 * rows to a page. Records pass through shared row buffers, so each must be used or changed before
 * the next read. Activation reloads the settings or accepts a line picked in the text-line editor.
 * Most changes to settings redraw the preview through pu666.
 */
#include "production/recipes/LISTADD.h"

#include "common/fieldwords.h"
#include "common/vbdat.h"
#include "platform/print/print.h"
#include "production/QZQZ.h"
#include "production/newpp.h"
#include "production/prodcodes.h"
#include "production/recipes/LIST8.h"
#include "production/recipes/input22.h"
#include "production/recipes/recipeforms.h"
#include "production/recipes/screenshare.h"

namespace {

using prodshare::CatalogueCaption;

using text::Format;
using text::Trim;
using text::Val;

std::string StoreRow(int16_t row) {
  QZQZ::StoreNumber(33, row, 1);
  // Returned as a copy, because the next read overwrites the shared row.
  return QZQZ::G().ConfigStoreRow;
}

bool PutStoreRow(int16_t row, const std::string& r) {
  int16_t op = 2, rw = row, store = 33;
  // The row's text travels through the shared ConfigStoreRow, so it has to be filled before the
  // store is called.
  QZQZ::G().ConfigStoreRow = r;
  return QZQZ::ConfigStoreFile(op, rw, store);
}

// A write that failed is named in the window's title until the next one succeeds.
void ShowWrite(forms::Form& f, bool ok) {
  static const std::string kTitle = "配方單 Recipe sheet";
  f.SetCaption(ok ? kTitle : kTitle + " — 寫入失敗 Write failed");
}

prodrecords::RecipePrintLayoutRecord& LayoutRow() { return newpp::G().PrintLayoutRow; }

// A stored colour outside 0 to 15 falls back to palette entry 0.
print::Color Colour(int n) { return print::Color::Palette(n >= 0 && n <= 15 ? n : 0); }

void DrawAt(print::Canvas& c, double x, double y, const std::string& t) {
  c.SetCurrentX(x);
  c.SetCurrentY(y);
  c.Print(t);
}

// The literal lines of the recipe-file description and the catalogue records whose texts
// replace their beginnings.
struct DescriptionLine {
  int line;
  const char* literal;
  // 0 means the literal is drawn unchanged.
  int16_t record;
};
const DescriptionLine kDescription[] = {
    {7, "Path = c:\\adcc\\DAT3", 0},
    {8, "Name = G201205.666", 0},
    {9, "Year = 2012 , Month = 05  (  G  +  Year +  Month  +  .666  ) ", 0},
    {11, "編碼           As String * 30        <     1    ~    30  >", 2076},
    {12, "註 1           As String * 6          <   31    ~    36  > ", 2003},
    {13, "註 2           As String * 6          <   37    ~    42  >", 2004},
    {14, "註 3           As String * 6           <   43    ~    48  >", 2005},
    {15, "材質名稱     As String * 30        <  49     ~    78  >", 2019},
    {16, "布重           As String * 10         <  79     ~    88  >", 2006},
    {17, "浴比           As String * 6           <   89     ~    94  >", 2007},
    {18, "總浴量        As String * 10         <  95   ~    104  >", 2008},
    {20, "( Save Space )  As String * 20  <  105   ~    124 >", 0},
    {22, "代碼   (1 To 15) As String * 20     12*15 = 300     < 125  ~  424 >", 2010},
    {23, "配方   (1 To 15) As String * 8    8*15 =120  <  425  ~  544 >   000.0000 ", 2011},
    {24, "計量重  (1 To 15) As String * 9   9*15 =135  < 545  ~  679 >  00000.000 ", 1883},
    {26, "( Save Space )  As String * 251        <  680   ~    930 >", 0},
    {28, " chr(13)+chr(10)   As String * 2              <  931  ~   932  >", 0},
};

}  // namespace

LISTADD::LISTADD() : Form("LISTADD") {
  SetCaption("配方單 Recipe sheet");
  SetControlBox(false);
  const char* fixed[18] = {"字體 Size", "顏色 Colour", "行距 Spacing", "Y",        "代碼 Code", "配方 Amount",
                           " D/A",     " %  g/l",    "計量重 Weight", "差異 Dev.", "編碼 Code", "註 1",
                           "註 2",     "註 3",       "布重 Fabric",   "浴比 Ratio", "總浴量 Bath", "材質 Material"};
  for (int i = 0; i < 18; ++i) Label1[i].SetCaption(fixed[i]);
  for (int i = 0; i <= 51; ++i) Text1[i].SetOvertype(true);
  Text1[42].SetPasswordChar("*");
  for (int j = 0; j < 8; ++j) {
    Label2[j].SetCaption("1");
    Label2[j].SetBackColor(0);
    Label2[j].SetForeColor(15);
    Label2[j].SetAlignment(forms::vbCenter);
  }
  const char* filters[3] = {"A", "D", "AD"};
  for (int i = 0; i < 3; ++i) {
    Label2[14 + i].SetCaption(filters[i]);
    Label2[14 + i].SetBackColor(0);
    Label2[14 + i].SetForeColor(15);
    Label2[14 + i].SetAlignment(forms::vbCenter);
  }
  for (int i = 0; i < 5; ++i) {
    Label3[i].SetCaption(std::to_string(i + 1));
    Label3[i].SetBackColor(0);
    Label3[i].SetForeColor(15);
    Label3[i].SetAlignment(forms::vbCenter);
  }
  Command1[0].SetCaption("END");
  Command1[1].SetCaption("LIST");
  Command1[2].SetCaption("save");
  Command1[3].SetCaption("save");
  Command1[4].SetCaption("ERP");
  Command1[2].SetEnabled(false);
  Command1[3].SetEnabled(false);
  for (int i = 0; i < 24; ++i) {
    Label4[i].SetCaption(std::to_string(i + 1));
    Label4[i].SetBackColor(0);
    Label4[i].SetForeColor(15);
    Label4[i].SetAlignment(forms::vbCenter);
    Label5[i].SetBackColor(3);
    Label5[i].SetForeColor(15);
    Label8[i].SetCaption(std::to_string(i + 1));
    Label8[i].SetBackColor(0);
    Label8[i].SetForeColor(15);
    Label8[i].SetAlignment(forms::vbCenter);
  }
  for (int i = 0; i < 48; ++i) {
    Label6[i].SetCaption("0");
    Label6[i].SetAlignment(forms::vbCenter);
    Label6[i].SetBorderStyle(1);
  }
  const char* heads[5] = {"X", "Y", "FontSize", "COLOR", "COPY"};
  for (int i = 0; i < 5; ++i) Label7[i].SetCaption(heads[i]);
  Label7[4].SetBackColor(0);
  Label7[4].SetForeColor(15);
  Picture1.SetBackColor(7);
  Picture1.SetFontBold(true);

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label3.OnClick([this](int i) { Label3_Click(i); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label5.OnClick([this](int i) { Label5_Click(i); });
  Label6.OnClick([this](int i) { Label6_Click(i); });
  Label7.OnClick([this](int i) { Label7_Click(i); });
  Label8.OnClick([this](int i) { Label8_Click(i); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
  Text1.OnGotFocus([this](int i) {
    Text1[i].SetMaxLength(0);
    Text1[i].SetSelStart(0);
  });
  Text1.OnKeyPress([this](int i, int& key) {
    Text1[i].SetSelLength(1);
    if (key != forms::vbKeyReturn) return;
    key = 0;
    // Enter walks from box to box up to 21; from there and from all higher boxes it goes to the
    // LIST button.
    if (i <= 20) Text1[i + 1].SetFocus();
    else Command1[1].SetFocus();
  });
  Text1.OnKeyDown([this](int i, int& code, int) {
    if (code == forms::vbKeyUp && i > 0) Text1[i - 1].SetFocus();
  });
  Layout();
}

void LISTADD::Layout() {
  using namespace forms::lay;
  std::vector<Node> settings;
  for (int i = 0; i < 18; ++i) {
    settings.push_back(Cell(Label1[i]).Chars(8));
    settings.push_back(Cell(Text1[i]).Chars(6));
    // A line-count mark: 1..4, or the character the set stores.
    settings.push_back(i >= 10 ? Cell(Label2[i - 10]).Chars(2).Says({"8", "W"}) : Gap(0, 0));
  }
  Node left = Col({Group("設定 Settings", Grid(3, settings)),
                   Group("設定組 Sets", Row({Cells(Label3).Chars(2), Cell(Command1[3])})),
                   Group("類別 Type", Row({Cell(Label2[14]).Chars(3), Cell(Label2[15]).Chars(3), Cell(Label2[16]).Chars(3),
                                          Cell(Command1[4])})),
                   Group("頁 Pages", Grid(6, Each(Label8)).Uniform()),
                   Group("操作 Commands", Row({Cell(Command1[0]), Cell(Command1[1]), Cell(Label7[4]), Cell(Text1[42]).Chars(11)}))});
  // A layout row's item name at its field's full length and its two switches, whichever page
  // is shown.
  std::vector<Node> rows;
  for (int r = 0; r < 24; ++r) {
    rows.push_back(Cell(Label4[r]).Chars(2));
    rows.push_back(Cell(Label5[r]).Chars(10).Says({records::FullField(30)}));
    rows.push_back(Cell(Label6[r]).Chars(1).Says({"0", "1"}));
    rows.push_back(Cell(Text1[18 + r]).Chars(10));
    rows.push_back(Cell(Label6[24 + r]).Chars(1).Says({"0", "1"}));
  }
  Node selected = Group("選定項目 Selected item",
                        Grid(4, {Cell(Label7[0]), Cell(Label7[1]), Cell(Label7[2]), Cell(Label7[3]),
                                 Cell(Text1[43]).Chars(5), Cell(Text1[44]).Chars(5), Cell(Text1[45]).Chars(3),
                                 Cell(Text1[46]).Chars(3), Cell(Text1[47]).Chars(5), Cell(Text1[48]).Chars(5),
                                 Cell(Text1[49]).Chars(3), Cell(Text1[50]).Chars(3), Cell(Text1[51]).Chars(8),
                                 Cell(Command1[2]), Gap(0, 0), Gap(0, 0)}));
  Node middle = Col({Group("版面 Layout page", Grid(5, rows)), selected});
  SetLayout(Row({left, middle, Group("預覽 Preview", Cell(Picture1).W(8415).H(9735))}));
}

void LISTADD::Form_Load() {
  CenterOnScreen();
  // Must be cleared before Label8_Click below, which would otherwise treat the call as the target
  // of a pending copy and overwrite page 1.
  CopyCounter = 0;
  FlagsChanged = 0;
  Command1[2].SetEnabled(false);
  Command1[3].SetEnabled(false);
  Text1[42].SetText("");
  Label8_Click(0);
  pvbvb();
}

void LISTADD::pvbvb() {
  auto& set = vbdat::G().TextStoreSet;
  // This is a reference to the shared value, so an invalid set is corrected for other users of it
  // too, before the captions are looked up.
  if (set < 1 || set > 12) set = 2;
  Command1[3].SetCaption(CatalogueCaption(41, Command1[3].Caption()));
  Command1[0].SetCaption(CatalogueCaption(80, Command1[0].Caption()));
  Command1[1].SetCaption(CatalogueCaption(142, Command1[1].Caption()));
  const std::pair<int, int16_t> labels[] = {{4, 2010},  {5, 2011},  {8, 2014},  {9, 441},   {10, 2076}, {11, 2003},
                                            {12, 2004}, {13, 2005}, {16, 2008}, {14, 2006}, {15, 2007}, {17, 2019},
                                            {0, 186},   {1, 245},   {2, 194}};
  for (const auto& [i, rec] : labels) Label1[i].SetCaption(CatalogueCaption(rec, Label1[i].Caption()));
}

void LISTADD::Form_Activate() {
  std::string& picked = prodshare::S().PickedLineText;
  if (picked.empty()) {
    const std::string r = StoreRow(151);
    // Row 151 keeps the type filter in characters 18 and 19 and the set in character 20. Missing
    // or invalid values fall back to set 0 and filter 16, which shows both types.
    int set = static_cast<int>(Val(text::Mid(r, 20, 1)));
    if (Trim(text::Mid(r, 20, 1)).empty() || set > 4 || set < 0) set = 0;
    Label3_Click(set);
    int filter = static_cast<int>(Val(text::Mid(r, 18, 2)));
    if (filter < 14 || filter > 16) filter = 16;
    Label2_Click(filter);
    return;
  }
  if (picked != "???") {
    // The value box of layout row PickRow is 18 + PickRow, and the focus moves to the box after
    // it. For the last row, 23, the text goes into box 41 and the focus to the code box, 42.
    Text1[18 + PickRow].SetText(Trim(picked));
    Text1[19 + PickRow].SetFocus();
  }
  picked.clear();
}

void LISTADD::Disarm() {
  // Called by clicks on sets, marks, commands and layout rows, so a copy armed earlier is not
  // carried out by a later page click the operator no longer means as a target.
  CopyCounter = 0;
  Label7[4].SetBackColor(0);
}

// --- settings sets and the type filter ---------------------------------------------------------

void LISTADD::Label3_Click(int s) {
  Disarm();
  for (int k = 0; k < 5; ++k) Label3[k].SetBackColor(0);
  Label3[s].SetBackColor(9);
  CurrentSet = s;
  // Each set owns a block of 30 store rows: the 18 settings start at 30 * s + 1 and the line marks
  // are in 30 * s + 26. Set 4 uses rows 121 to 138 and 146, which stays below the shared row 151.
  for (int i = 0; i < 18; ++i) Text1[i].SetText(Trim(StoreRow(static_cast<int16_t>(30 * s + 1 + i))));
  const std::string lines = StoreRow(static_cast<int16_t>(30 * s + 26));
  for (int j = 0; j < 8; ++j) {
    const std::string ch = text::Mid(lines, static_cast<size_t>(j + 1), 1);
    Label2[j].SetCaption(Trim(ch).empty() ? "1" : ch);
  }
  const std::string c = text::Mid(Text1[1].Text(), 1, 2);
  const double colour = Val(c);
  // The caption is painted as a colour sample only for a whole number from 0 to 15. With an empty
  // box it keeps its previous background.
  if (!Trim(c).empty() && colour >= 0 && colour <= 15 && colour == static_cast<int>(colour))
    Label1[1].SetBackColor(static_cast<int>(colour));
  pu666();
}

void LISTADD::Label2_Click(int i) {
  Disarm();
  if (i <= 7) {
    int n = static_cast<int>(Val(Label2[i].Caption()));
    // The mark cycles 1, 2, 3, 4 and back to 1. A stored character that is not a number evaluates
    // to 0 and so also becomes 1.
    n = n >= 1 && n <= 3 ? n + 1 : 1;
    Label2[i].SetCaption(std::to_string(n));
  } else {
    for (int k = 14; k <= 16; ++k) Label2[k].SetBackColor(0);
    Label2[i].SetBackColor(9);
    // The label's index itself is the filter value that Compose tests and row 151 stores: 14 for
    // A, 15 for D, 16 for both.
    TypeFilter = i;
  }
  pu666();
}

void LISTADD::Command1_Click(int index) {
  Disarm();
  switch (index) {
    case 0:
      Unload();
      break;
    case 1:
      listss2();
      break;
    case 2: {
      // The layout page: the flags of all rows when one changed, then the selected row.
      const int base = (Page - 1) * 24;
      bool ok = true;
      if (FlagsChanged == 1) {
        for (int r = 1; r <= 24; ++r) {
          // Each row is read before it is written, so its texts and positions survive and just the
          // two switches change.
          newpp::PrintLayoutFile(1, base + r);
          LayoutRow().SetValue(9, static_cast<int16_t>(Val(Label6[r - 1].Caption())));
          LayoutRow().SetValue(10, static_cast<int16_t>(Val(Label6[23 + r].Caption())));
          // The write stands before "&& ok" so that it still runs after an earlier one has failed;
          // the title then reports the failure of any of them.
          ok = newpp::PrintLayoutFile(2, base + r) && ok;
        }
      }
      // Read again because the loop above leaves row 24 of the page in the shared buffer.
      newpp::PrintLayoutFile(1, base + SelectedRow);
      auto& row = LayoutRow();
      row.SetText(1, 30, Trim(Text1[51].Text()));
      row.SetText(31, 30, Trim(Text1[17 + SelectedRow].Text()));
      // Values 1 to 8 come from boxes 43 to 50: X, Y, size and colour of the name, then the same
      // four for the value text.
      for (int v = 1; v <= 8; ++v) row.SetValue(v, text::CInt(Val(Text1[42 + v].Text())));
      row.SetValue(9, static_cast<int16_t>(Val(Label6[SelectedRow - 1].Caption())));
      row.SetValue(10, static_cast<int16_t>(Val(Label6[23 + SelectedRow].Caption())));
      ok = newpp::PrintLayoutFile(2, base + SelectedRow) && ok;
      ShowWrite(*this, ok);
      // The page is reloaded from the file. Value texts typed into other rows return to their
      // stored state here, because only the selected row's text was written.
      PRINT7(1);
      pu666();
      break;
    }
    case 3: {
      bool ok = true;
      for (int i = 0; i < 18; ++i)
        ok = PutStoreRow(static_cast<int16_t>(30 * CurrentSet + 1 + i), text::PadRight(Trim(Text1[i].Text()), 20)) && ok;
      // Marks go into the first eight characters; an empty one stays a blank and is read back as
      // 1.
      std::string lines(20, ' ');
      for (int j = 0; j < 8; ++j) {
        const std::string c = Trim(Label2[j].Caption());
        if (!c.empty()) lines[static_cast<size_t>(j)] = c[0];
      }
      ok = PutStoreRow(static_cast<int16_t>(30 * CurrentSet + 26), lines) && ok;
      // This must match what Form_Activate reads: string offsets 17 and 18 are characters 18 and
      // 19, and offset 19 is character 20. Filter 16 with set 3 gives seventeen blanks followed by
      // "163".
      std::string last(20, ' ');
      const std::string filter = Format(TypeFilter, "00");
      last.replace(17, 2, filter);
      last[19] = static_cast<char>('0' + CurrentSet);
      ok = PutStoreRow(151, last) && ok;
      ShowWrite(*this, ok);
      break;
    }
    case 4:
      p9p();
      break;
    default:
      break;
  }
}

// --- layout pages and rows ---------------------------------------------------------------------

void LISTADD::Label8_Click(int k) {
  FlagsChanged = 0;
  // The copy has to run before Page changes, because PRINT7(0) takes the current page as its
  // source and k + 1 as its target.
  if (CopyCounter > 0) {
    PRINT7(0, k + 1);
    CopyCounter = 0;
    Label7[4].SetBackColor(0);
  }
  for (int i = 0; i < 24; ++i) Label8[i].SetBackColor(0);
  Label8[k].SetBackColor(9);
  Page = k + 1;
  PRINT7(1);
  Label4_Click(0);
}

void LISTADD::PRINT7(int mode, int targetPage) {
  // Rows are numbered through all pages: row 5 of page 3 is record 2 * 24 + 5 = 53.
  const int base = (Page - 1) * 24;
  if (mode == 0) {
    if (targetPage == Page) return;
    for (int r = 1; r <= 24; ++r) {
      // The read leaves the source row in the shared buffer and the write stores that same buffer
      // under the target row. The copy therefore goes from file to file, and unsaved changes on
      // the screen are not included.
      newpp::PrintLayoutFile(1, base + r);
      if (!newpp::PrintLayoutFile(2, (targetPage - 1) * 24 + r)) ShowWrite(*this, false);
    }
  } else if (mode == 1) {
    for (int r = 1; r <= 24; ++r) {
      newpp::PrintLayoutFile(1, base + r);
      const auto& row = LayoutRow();
      Label5[r - 1].SetCaption(Trim(row.Text(1, 30)));
      Text1[17 + r].SetText(Trim(row.Text(31, 30)));
      // Any stored value other than 1 shows as off.
      Label6[r - 1].SetCaption(row.Value(9) == 1 ? "1" : "0");
      Label6[23 + r].SetCaption(row.Value(10) == 1 ? "1" : "0");
    }
  } else if (mode == 3) {
    newpp::PrintLayoutFile(1, base + SelectedRow);
    const auto& row = LayoutRow();
    Text1[51].SetText(Trim(row.Text(1, 30)));
    for (int v = 1; v <= 8; ++v) Text1[42 + v].SetText(Format(row.Value(v), "####0"));
  }
}

void LISTADD::Label4_Click(int i) {
  Disarm();
  for (int k = 0; k < 24; ++k) Label4[k].SetBackColor(0);
  Label4[i].SetBackColor(9);
  SelectedRow = i + 1;
  // Positions, sizes and colours of the selected row come from the file, so unsaved changes in
  // those boxes are lost when another row is clicked.
  PRINT7(3);
}

void LISTADD::Label6_Click(int i) {
  Label6[i].SetCaption(Label6[i].Caption() != "1" ? "1" : "0");
  // Tells the page save to write the switches of all 24 rows. The preview is not redrawn here; it
  // follows at the next pu666.
  FlagsChanged = 1;
}

void LISTADD::Label7_Click(int i) {
  if (i != 4) return;
  // This only arms or disarms the copy; the next page click names the target and carries it out.
  CopyCounter = CopyCounter == 0 ? 1 : 0;
  Label7[4].SetBackColor(CopyCounter ? 12 : 0);
}

void LISTADD::Label5_Click(int i) {
  PickRow = i;
  // Row, marker and file number must be set before the editor is shown. The marker lets
  // Form_Activate recognise a return without a pick, and the editor reads the file number while
  // loading. Each of the 24 layout rows has its own text file, numbered 0 to 23.
  prodshare::S().PickedLineText = "???";
  prodshare::S().TextFileNumber = static_cast<int16_t>(i);
  LIST8& editor = lundr::TextLineEditor();
  // A second request opens the editor afresh on the new file.
  if (editor.Visible()) editor.Unload();
  editor.Show();
}

void LISTADD::Label1_Click(int i) {
  // The caption unlocks both saves only for someone who typed the code.
  if (i == 0 && prodcodes::IsTechnicianCode(Text1[42].Text())) {
    Command1[2].SetEnabled(true);
    Command1[3].SetEnabled(true);
  }
}

// --- checking the boxes ------------------------------------------------------------------------

void LISTADD::Text1_LostFocus(int i) {
  const std::string t = Trim(Text1[i].Text());
  if (i == 42) {
    // Typing the code and leaving the box enables just the save of the settings sets; the save of
    // the layout page is enabled by clicking the first caption.
    if (prodcodes::IsTechnicianCode(t)) Command1[3].SetEnabled(true);
    return;
  }
  if (i >= 18 && i <= 41) {
    const double v = Val(t);
    if (v < 0) {
      const int n = -text::CInt(v);
      if (n >= 1 && n <= 320) {
        newpp::TextLinesFile(1, n, static_cast<int16_t>(i - 18));
        Text1[i].SetText(Trim(newpp::G().NoteLineRow.Line()));
        Text1[i + 1].SetFocus();
      }
    }
    return;
  }
  const size_t len = text::Len(t);
  const double v = Val(t);
  // An empty box passes all checks, since its length and value are 0. An entry that breaks a limit
  // is cleared and the preview is left as it was.
  bool ok = len <= 7;
  switch (i) {
    case 0: case 45: case 49: ok = ok && len <= 2 && v >= 0; break;
    case 1: ok = ok && len <= 2 && v >= 0 && v <= 15; break;
    case 2: ok = ok && len <= 3; break;
    case 14: ok = ok && len <= 4; break;
    case 43: case 44: case 47: case 48: ok = ok && len <= 5 && v <= 30000; break;
    case 46: case 50: ok = ok && len <= 2 && v >= 0 && v <= 14; break;
    default: break;
  }
  if (!ok) {
    Text1[i].SetText("");
    return;
  }
  // Boxes from 43 on do not redraw the preview, because Compose takes those values from the layout
  // file and sees them once they are saved.
  if (i <= 17) pu666();
}

// --- the sheet ---------------------------------------------------------------------------------

void LISTADD::Compose(print::Canvas& c, bool printout) {
  // Column positions for the recipe lines; index 0 is a filler so that the indexes match texts[]
  // below. A position of 0 or less leaves the column out.
  const int x[7] = {0,
                    text::CInt(Val(Text1[4].Text())),
                    text::CInt(Val(Text1[5].Text())),
                    text::CInt(Val(Text1[6].Text())),
                    text::CInt(Val(Text1[7].Text())),
                    text::CInt(Val(Text1[8].Text())),
                    text::CInt(Val(Text1[9].Text()))};
  double y = Val(Text1[3].Text());
  const double s = Val(Text1[2].Text());
  const double size = Val(Text1[0].Text());
  // An empty or zero size prints at 12, as the preview shows it.
  c.SetFontSize(size > 0 ? size : 12);
  const int colour = static_cast<int>(Val(Text1[1].Text()));
  c.SetForeColor(print::Color::Palette(colour >= 1 && colour <= 15 ? colour : 0));
  // Without a recipe entry form no item lines are drawn and box() yields empty texts, while the
  // rule, the date and the layout items still appear.
  input22* entry = lundr::RecipeEntryMade() ? &lundr::RecipeEntry() : nullptr;
  auto box = [&](int i) { return entry ? Trim(entry->Text1[i].Text()) : std::string(); };
  for (int k = 1; k <= 15 && entry; ++k) {
    // For item k the code is in box k + 8, the amount in k + 23 and the target in k + 38; item 1
    // uses boxes 9, 24 and 39. Skipped items do not advance y, so the printed lines close up
    // without gaps.
    const std::string code = box(k + 8);
    const std::string type = Trim(entry->Label2[k - 1].Caption());
    if (code.empty() || (TypeFilter == 14 && type != "A") || (TypeFilter == 15 && type != "D")) continue;
    std::string target = box(k + 38);
    // Type A targets are divided by 1000 and shown in kilograms: 2500 becomes "2.5kg".
    if (type == "A") target = Format(Val(target) / 1000, "###0.0##") + "kg";
    const std::string texts[7] = {"", code, box(k + 23), type, Trim(entry->Label3[k - 1].Caption()), target,
                                  Trim(entry->Label3[k + 14].Caption())};
    for (int col = 1; col <= 6; ++col)
      if (x[col] > 0) DrawAt(c, x[col], y, texts[col]);
    y += s;
  }
  DrawAt(c, x[1], y, std::string(126, '-'));
  y += s;
  // Maps the eight head fields, in the order of setting boxes 10 to 17, to the entry's boxes. The
  // material field is last here but is box 4 there, which shifts the three before it.
  const int headBox[8] = {0, 1, 2, 3, 5, 6, 7, 4};
  // Each pass draws the fields whose mark equals n. A pass that draws nothing takes no space, so
  // with marks 1 and 3 alone the second printed line follows directly under the first. A mark
  // outside 1 to 4 hides its field.
  for (int n = 1; n <= 4; ++n) {
    bool drawn = false;
    for (int j = 0; j < 8; ++j) {
      const int hx = text::CInt(Val(Text1[10 + j].Text()));
      if (static_cast<int>(Val(Label2[j].Caption())) != n || hx <= 0) continue;
      DrawAt(c, hx, y, box(headBox[j]));
      drawn = true;
    }
    if (drawn) y += s;
  }
  const text::DateTime now = text::Now();
  DrawAt(c, 0, y + s,
         Format(now.year, "0000") + "/" + Format(now.month, "00") + "/" + Format(now.day, "00") +
             (printout ? "   " : "  ") + Format(now.hour, "00") + ":" + Format(now.minute, "00"));
  const int base = (Page - 1) * 24;
  for (int r = 1; r <= 24; ++r) {
    // Name and value of a row are switched separately but share one record; the flag avoids
    // reading it twice. Texts and switches come from the screen and positions, sizes and colours
    // from the file, so unsaved texts already show at their stored places.
    bool read = false;
    if (!Trim(Label5[r - 1].Caption()).empty() && Val(Label6[r - 1].Caption()) > 0) {
      newpp::PrintLayoutFile(1, base + r);
      read = true;
      const auto& row = LayoutRow();
      // Sizes below 3, including the 0 of an unset row, are raised to 3.
      c.SetFontSize(row.Value(3) <= 3 ? 3 : row.Value(3));
      c.SetForeColor(Colour(row.Value(4)));
      DrawAt(c, row.Value(1), row.Value(2), Trim(Label5[r - 1].Caption()));
    }
    const std::string value = Trim(Text1[17 + r].Text());
    if (!value.empty() && Val(Label6[23 + r].Caption()) > 0) {
      if (!read) newpp::PrintLayoutFile(1, base + r);
      const auto& row = LayoutRow();
      c.SetFontSize(row.Value(7) <= 3 ? 3 : row.Value(7));
      c.SetForeColor(Colour(row.Value(8)));
      DrawAt(c, row.Value(5), row.Value(6), value);
    }
  }
}

void LISTADD::pu666() {
  auto& c = Picture1.canvas;
  c.Cls();
  c.SetFontBold(true);
  Compose(c, false);
  const double size = Val(Text1[0].Text());
  // Layout items leave their own font size on the canvas, so the base size is put back: 0 gives
  // 12, 2 gives 3 and 9 stays 9.
  c.SetFontSize(size < 3 ? (size > 0 ? 3 : 12) : size);
}

void LISTADD::listss2() {
  auto& p = print::Printer();
  // Prints from the current boxes, so settings that have not been saved are included, just as in
  // the preview.
  Compose(p, true);
  const double size = Val(Text1[0].Text());
  if (size > 0) p.SetFontSize(size);
  p.EndDoc();
}

void LISTADD::p9p() {
  auto& c = Picture1.canvas;
  // The description takes the place of the sheet in the preview until the next pu666 draws the
  // sheet again.
  c.Cls();
  c.SetFontSize(12);
  for (int line = 6; line <= 28; ++line) {
    std::string t;
    for (const auto& d : kDescription)
      if (d.line == line) {
        t = d.literal;
        if (d.record > 0) {
          const std::string cat = CatalogueCaption(d.record, "");
          // The catalogue text covers as many characters of the literal as it is long, and the
          // rest stays: a two-character text keeps the literal from its third character on.
          if (!cat.empty()) t = cat + text::Mid(t, text::Len(cat) + 1);
        }
      }
    const int colour = line <= 9 ? 15 : (line == 20 || line == 26) ? 14 : 11;
    c.SetForeColor(print::Color::Palette(colour));
    DrawAt(c, 10, 10 + 400 * (line - 6), "   " + t);
  }
}
