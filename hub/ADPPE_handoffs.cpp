// The hand-offs at the foot of the colour-library editor: a range of the year to the library
// print, a range into the recipe-update hand-off file, the start of the recipe-update program,
// the deletion of the hand-off file, and the form's recipe to the recipe-sheet printer.
#include "hub/ADPPE.h"
#include "hub/adppd_services.h"
#include "hub/adppdat.h"
#include "hub/list2b.h"
#include "platform/launch/launch.h"
#include "platform/text/text.h"

namespace {

// The hand-off file goes through the same ColourLibraryFile calls as a real year. This number
// tells the two apart, so counting, appending and deleting need no code of their own.
constexpr int16_t kHandOffYear = 9999;

// Mode 0 hands the record count back through the record argument. The error code stays here, so
// callers see only the number.
int32_t CountOf(int16_t year) {
  int16_t mode = 0, err = 0;
  int32_t n = 0;
  adppdat::ColourLibraryFile(mode, n, year, err);
  return n;
}

// A field read as a number and rounded below 1 gets its default.
void Default(records::RecipeSheetRecord& r, int field, const char* value) {
  // Blank or non-numeric text reads as 0 and is replaced. The test is on the rounded value, so
  // "0.4" is replaced while "0.6" rounds to 1 and stays.
  if (text::CLng(text::Val(r.Field(field))) < 1) r.SetField(field, value);
}

}  // namespace

void ADPPE::PrintRange() {
  int32_t count = CountOf(LibraryYear);
  int32_t first = text::CLng(text::Val(Text1[45].Text()));
  int32_t last = text::CLng(text::Val(Text1[46].Text()));
  // Two empty boxes mean the newest record alone. With 120 records, 200 to 50 becomes 120 to 120,
  // because the cap on the first number comes before the order check.
  if (first <= 0 && last <= 0) first = last = count;
  if (last <= 0) last = first;
  if (first > count) first = count;
  if (last > count) last = count;
  if (last <= first) last = first;
  // The request is positional: first record at characters 1-7, last at 11-17, year at 21-24,
  // blanks between.
  std::string req(100, ' ');
  req.replace(0, 7, text::Format(first, "0000000"));
  req.replace(10, 7, text::Format(last, "0000000"));
  req.replace(20, 4, text::Format(LibraryYear, "0000"));
  hollck::G().PrintRequest = req;
  list2b print;
  print.Show(forms::vbModal);
}

void ADPPE::CopyRange() {
  int32_t count = CountOf(LibraryYear);
  auto take = [&](int box) {
    int32_t v = text::CLng(text::Val(Text1[box].Text()));
    if (v < 1 || v > count) {
      Text1[box].SetText("");
      return 0;
    }
    return v;
  };
  int32_t first = take(49);
  int32_t last = take(50);
  // A missing or smaller end means the first record alone: 12 and blank copies 12 to 12.
  if (first > 0 && last < first) {
    last = first;
    Text1[50].SetText(Text1[49].Text());
  }
  if (first <= 0 || last <= 0) return;
  adppdat::State& st = adppdat::G();
  for (int32_t r = first; r <= last; ++r) {
    int16_t mode = 1, err = 0;
    int32_t rec = r;
    adppdat::ColourLibraryFile(mode, rec, LibraryYear, err);
    // The call can change rec, so the copy goes on only if the record asked for is the one that
    // came back.
    if (err == 0 && rec == r) {
      records::RecipeSheetRecord& x = st.CurrentLibraryRecord;
      Default(x, 22, "0000000001");
      Default(x, 24, "000001");
      Default(x, 25, "000001");
      Default(x, 23, "01");
      Default(x, 7, "001");
      // The count is read again for each record, so each goes behind the previous one: with 7 in
      // the file the next becomes 8.
      int32_t n = CountOf(kHandOffYear);
      int16_t wmode = 2, werr = 0;
      int32_t at = n + 1;
      adppdat::ColourLibraryFile(wmode, at, kHandOffYear, werr);
      if (werr == 0) Label1[22].SetCaption(text::Format(CountOf(kHandOffYear), "#####0"));
    }
    forms::DoEvents();
  }
  Text1[49].SetText("");
  Text1[50].SetText("");
}

void ADPPE::StartRecipeUpdate() {
  int32_t n = CountOf(kHandOffYear);
  Label1[22].SetCaption(text::Format(n, "#####0"));
  forms::DoEvents();
  // An empty hand-off file starts nothing and leaves the count 0 on the form.
  if (n < 1) return;
  if (!launch::Shell("c:\\roroza\\formsync.exe C:\\ROROZA\\AD9999.TXT")) {
    forms::MsgBox("c:\\roroza\\formsync.exe ?");
    return;
  }
  Label1[22].SetCaption("---");
}

void ADPPE::DeleteHandOff() {
  int16_t mode = 4, err = 0;
  int32_t rec = 0;
  adppdat::ColourLibraryFile(mode, rec, kHandOffYear, err);
  Label1[22].SetCaption("---");
  forms::DoEvents();
}

void ADPPE::HandToSheetPrinter() {
  // The boxes must be in CurrentLibraryRecord before the mode 5 call, and that call must be done
  // before the printer program starts.
  FillRecordFromForm();
  int16_t mode = 5, err = 0;
  int32_t rec = 0;
  adppdat::ColourLibraryFile(mode, rec, LibraryYear, err);
  if (!launch::Shell("c:\\veskexe\\sindl.exe")) forms::MsgBox("c:\\veskexe\\sindl.exe ?");
}
