/*
 * Starts outside colour programs and carries recipes and curves to and from them through files.
 * Command2_Click writes the request first, arms a timer and only then starts the program; if the
 * start fails, it stops that timer again. Timer2_Timer polls for measured curves, while
 * Timer3_Timer polls either the mailbox or the match result file, depending on
 * AwaitedAnswerRecord. The exchange buffers in ccm are shared by all these steps, so whatever is
 * read must be copied out before the next record is read.
 */
#include "hub/hublaunch.h"

#include <cmath>
#include <memory>

#include "hub/adppd.h"
#include "hub/adppd_services.h"
#include "hub/ccm.h"
#include "platform/launch/launch.h"
#include "platform/text/text.h"

namespace hublaunch {

namespace {
State g_state;

const char* kPrograms[11] = {
    "c:\\veskqz\\matchpanel.exe", "c:\\veskqz\\matchsix.exe",  "c:\\veskqz\\matchsuite.exe",
    "c:\\veskqz\\runpanel_2.exe", "c:\\veskqz\\runpanel_3.exe", "c:\\veskqz\\STOCKADD.exe",
    "c:\\veskqz\\tonecheck.exe",  "c:\\veskqz\\SHADEJUDGE.exe", "d:\\qz2013\\specreads.exe",
    "d:\\qz2013\\specreads.exe",  "d:\\qz2013\\matchmax.exe"};

// The measuring program the measurement buttons started: one copy at a time for both buttons
// (they start the same program). A request made while it still runs is rewritten in the
// hand-off file, where that copy finds it.
std::unique_ptr<launch::OneCopy>& MeasuringProgram() {
  // Held by pointer so that Reset can put a fresh, unstarted copy in its place.
  static std::unique_ptr<launch::OneCopy> p = std::make_unique<launch::OneCopy>();
  return p;
}

void WriteMailbox(int16_t record, const std::string& textOf20) {
  ccm::G().ExchangeBuffer.MailboxText = text::PadRight(textOf20, 20);
  int16_t rec = record, err = 0;
  ccm::LaunchMailboxFile(1, rec, 0, err);
}

// The text is handed out even when the read failed, so a caller that cares must test the result.
bool ReadMailbox(int16_t record, std::string& out) {
  int16_t rec = record, err = 0;
  ccm::LaunchMailboxFile(2, rec, 0, err);
  out = ccm::G().ExchangeBuffer.MailboxText;
  return err == 0;
}

int CountPositive(const std::array<int16_t, 41>& v) {
  int n = 0;
  for (int16_t x : v)
    if (x > 0) ++n;
  return n;
}

// Curves travel as whole hundredths: 45.678 becomes 4568, and Timer2_Timer divides by 100 again.
// The 16-bit result limits a value to about 327 either way.
int16_t Rounded(float v) { return static_cast<int16_t>(std::lround(v * 100.0)); }
}  // namespace

State& G() { return g_state; }
void Reset() {
  g_state = State{};
  MeasuringProgram() = std::make_unique<launch::OneCopy>();
}

std::string ProgramOf(int index) { return index >= 0 && index <= 10 ? kPrograms[index] : ""; }

void WriteMatchingRequest(adppd& f) {
  WriteMailbox(49, "YYYYY");
  WriteMailbox(5, text::Trim(f.Text1[2].Text()));
  WriteMailbox(6, text::Trim(f.Text1[1].Text()));
  // This is the form's own mask, not a copy. The changes made here stay, so Timer3_Timer later
  // takes back the same lines that were sent.
  std::string& mask = f.LineSelectionMask;
  mask = text::PadRight(mask, 20);
  int selected = 0;
  for (int j = 0; j < 15; ++j)
    if (mask[static_cast<size_t>(j)] == '1') ++selected;
  // With no line chosen, the first three lines are sent.
  if (selected == 0) mask.replace(0, 3, "111");
  mask.replace(15, 3, "003");
  for (int j = 1; j <= 15; ++j) {
    if (mask[static_cast<size_t>(j - 1)] != '1') continue;
    std::string code = text::Left(text::PadRight(text::Trim(f.Text1[2 * j + 6].Text()), 12), 12);
    std::string amount = text::Left(text::Trim(f.Text1[2 * j + 7].Text()), 8);
    WriteMailbox(static_cast<int16_t>(23 + j), code + amount);
  }
  WriteMailbox(42, mask);
}

void WriteMeasurementRequest(int index) {
  int16_t rec = 0;
  ccm::MeasurementHandOffFile(3, rec);
  State& s = G();
  s.MeasurementSequence = static_cast<int16_t>(s.MeasurementSequence + 1);
  // The number runs from 1 to 100 and then starts again at 1, so two requests in a row never carry
  // the same one.
  if (s.MeasurementSequence > 100) s.MeasurementSequence = 1;
  auto& buf = ccm::G().ExchangeBuffer.Reflectance;
  buf[0] = -999;
  buf[1] = s.MeasurementSequence;
  buf[39] = static_cast<int16_t>(index == 8 ? 1 : 2);
  buf[40] = 999;
  rec = 1;
  ccm::MeasurementHandOffFile(1, rec);
  // The curve that is not being measured goes along: the standard in record 2 for a sample
  // request, the sample in record 3 for a standard request.
  if (index == 9) {
    for (size_t i = 0; i < 41; ++i) buf[i] = Rounded(ccm::G().StandardCurve[i]);
    rec = 2;
  } else {
    for (size_t i = 0; i < 41; ++i) buf[i] = Rounded(ccm::G().SampleCurve[i]);
    rec = 3;
  }
  ccm::MeasurementHandOffFile(1, rec);
  ccm::MeasurementHandOffFile(-1, rec);
}

void Command2_Click(adppd& f, int index) {
  if (index < 0 || index > 10) return;
  if ((index >= 1 && index <= 5) || index == 10) {
    WriteMatchingRequest(f);
    f.Timer3.SetInterval(10);
    // A record number above 0 makes Timer3_Timer watch the match result file instead of the
    // mailbox.
    if (index == 10) G().AwaitedAnswerRecord = getputs(f, 1);
  } else if (index == 8 || index == 9) {
    WriteMeasurementRequest(index);
    f.Timer2.SetInterval(1);
  }
  const bool measuring = index == 8 || index == 9;
  if (measuring ? MeasuringProgram()->Shell(kPrograms[index]) != launch::OneCopy::Result::Failed
                : launch::Shell(kPrograms[index]))
    return;
  // Nothing will answer the request: the waits stop and the operator is told which program
  // is missing and where it is named.
  if ((index >= 1 && index <= 5) || index == 10) f.Timer3.SetInterval(0);
  if (measuring) f.Timer2.SetInterval(0);
  std::string name = kPrograms[index];
  // The folder and the extension are cut off for the message: "c:\veskqz\tonecheck.exe" is named
  // as "tonecheck.exe", with the stem "tonecheck".
  name = name.substr(name.find_last_of('\\') + 1);
  const std::string stem = name.substr(0, name.rfind('.'));
  forms::MsgBox(name + " was not started: the program table (config/programs.txt) names no program \"" + stem +
                    "\" here, or it could not be run. The request was written but nothing will answer it. (" +
                    stem + " 未啟動：程式表未列出此程式)",
                forms::vbOKOnly | forms::vbExclamation, "hollck");
}

void Timer2_Timer(adppd& f) {
  int16_t count = 0;
  ccm::MeasurementHandOffFile(-1, count);
  // A request itself reaches record 3 at most, so a fourth record can only come from the answer.
  if (count < 4) return;
  // The timer stops before the answer is handled, so no further tick can start while the message
  // box below is open.
  f.Timer2.SetInterval(0);
  // Answered: the next measurement starts the measuring program anew, even while this copy
  // is still closing.
  MeasuringProgram()->Release();
  ccm::State& c = ccm::G();
  auto& buf = c.ExchangeBuffer.Reflectance;
  State& s = G();
  int16_t rec = 1;
  ccm::MeasurementHandOffFile(2, rec);
  // A curve is taken over only when at least 16 of its 41 points are above 0; otherwise the former
  // curve and its label stay. The curve is copied out at once because reading record 3 refills the
  // same buffer.
  if (CountPositive(buf) >= 16) {
    for (size_t i = 0; i < 41; ++i) c.StandardCurve[i] = buf[i] / 100.0f;
    float sum = 0, max = 0;
    ccm::StrengthSum(c.StandardCurve, sum, max);
    f.Label1[29].SetCaption(text::Format(sum, "###0.00"));
    int16_t base = 70, err = 0;
    ccm::LaunchMailboxFile(3, base, 70, err);
    rec = 3;
    ccm::MeasurementHandOffFile(2, rec);
    bool outside = false;
    for (size_t i = 0; i < 3; ++i) outside = outside || buf[i] < 0 || buf[i] > 255;
    // The message only informs: the three values are stored below even when they are out of range.
    if (outside) forms::MsgBox("RGB < 0 OR >  255 ???", forms::vbOKOnly);
    for (size_t i = 0; i < 3; ++i) s.MeasuredColours[i + 1] = buf[i];
  }
  rec = 2;
  ccm::MeasurementHandOffFile(2, rec);
  if (CountPositive(buf) >= 16) {
    for (size_t i = 0; i < 41; ++i) c.SampleCurve[i] = buf[i] / 100.0f;
    float sum = 0, max = 0;
    ccm::StrengthSum(c.SampleCurve, sum, max);
    f.Label1[32].SetCaption(text::Format(sum, "###0.00"));
    int16_t base = 90, err = 0;
    ccm::LaunchMailboxFile(3, base, 90, err);
    rec = 3;
    ccm::MeasurementHandOffFile(2, rec);
    for (size_t i = 0; i < 3; ++i) s.MeasuredColours[i + 4] = buf[i];
  }
  rec = 0;
  ccm::MeasurementHandOffFile(3, rec);
}

void Timer3_Timer(adppd& f) {
  State& s = G();
  if (s.AwaitedAnswerRecord == 0) {
    std::string word;
    // WriteMatchingRequest left "YYYYY" in this record; until "KKKKK" stands there the tick ends
    // and the timer keeps running.
    if (!ReadMailbox(49, word) || text::Left(word, 5) != "KKKKK") return;
    f.Timer3.SetInterval(0);
    std::string mask = text::PadRight(f.LineSelectionMask, 20);
    for (int j = 1; j <= 15; ++j) {
      if (mask[static_cast<size_t>(j - 1)] != '1') continue;
      std::string t;
      ReadMailbox(static_cast<int16_t>(23 + j), t);
      f.Text1[2 * j + 6].SetText(text::Trim(text::Mid(t, 1, 12)));
      // The leave processing is called by hand after each text is set, for the code first and then
      // for its amount, as if the operator had typed them in that order.
      f.Text1_LostFocus(2 * j + 6);
      f.Text1[2 * j + 7].SetText(text::Format(text::Val(text::Mid(t, 13, 8)), "##0.0###"));
      f.Text1_LostFocus(2 * j + 7);
    }
    std::string unused;
    ReadMailbox(89, unused);
    return;
  }
  int16_t count = 0;
  if (!ccm::MatchResultFile(0, count)) return;   // answer file out of reach: keep watching
  // If the request went into record 7, a count of 8 or more means that an answer was added after
  // it.
  if (count > s.AwaitedAnswerRecord) {
    f.Timer3.SetInterval(0);
    // The import comes before the call for a count above 999, because getputs needs the count and
    // the last record as they stand now.
    getputs(f, 0);
    if (count > 999) {
      int16_t r = 0;
      ccm::MatchResultFile(3, r);
    }
    s.AwaitedAnswerRecord = 0;
  }
}

int16_t getputs(adppd& f, int16_t s) {
  ccm::MatchResultRecord& m = ccm::B().CurrentMatchResult;
  ccm::State& c = ccm::G();
  int16_t n = 0;
  if (!ccm::MatchResultFile(0, n)) return 0;
  if (s == 1) {
    m.SetJobCode(text::Trim(f.Text1[1].Text()));
    m.SetMaterial(text::Trim(f.Text1[2].Text()));
    for (int a = 1; a <= 9; ++a) {
      int t = 2 * a + 6;
      m.SetDyeCode(a, "");
      m.SetAmount(a, "000.00000");
      // Lines that are not marked "D" go out with a blank code and a zero amount unless
      // HandAllLines is 1, so each line keeps its place among the nine.
      if (text::Trim(f.Label10[a - 1].Caption()) == "D" || f.HandAllLines == 1) {
        m.SetAmount(a, text::Format(text::Val(f.Text1[t + 1].Text()), "000.00000"));
        m.SetDyeCode(a, text::Trim(f.Text1[t].Text()));
      }
    }
    for (int i = 1; i <= 41; ++i) {
      m.SetStandardPoint(i, text::Format(c.StandardCurve[static_cast<size_t>(i - 1)], "000.00"));
      m.SetSamplePoint(i, text::Format(c.SampleCurve[static_cast<size_t>(i - 1)], "000.00"));
    }
    // The request goes behind the last record: with 6 records it becomes number 7, which is also
    // the number returned.
    int16_t rec = static_cast<int16_t>(n + 1);
    if (!ccm::MatchResultFile(2, rec)) return 0;
    return rec;
  }
  if (n == 0) return 0;
  if (!ccm::MatchResultFile(1, n)) return 0;
  int usable = 0;
  for (int a = 1; a <= 9; ++a)
    if (!text::Trim(m.DyeCode(a)).empty() && text::Val(m.Amount(a)) != 0) ++usable;
  // An answer with fewer than two lines that have both a code and an amount is refused here,
  // before any box on the screen has been changed.
  if (usable < 2) return 0;
  f.Text1[1].SetText(text::Trim(m.JobCode()));
  f.Text1_LostFocus(1);
  f.Text1[2].SetText(text::Trim(m.Material()));
  f.Text1_LostFocus(2);
  // The box is read again after its leave processing. If it is empty, a name is built from the
  // position: page letter B, group 2 and row 4 give "B3-05".
  if (text::Trim(f.Text1[1].Text()).empty()) {
    f.Text1[1].SetText(f.CurrentPageLetter + text::Format(f.CurrentGroup + 1, "0") + "-" +
                       text::Format(f.CurrentRow + 1, "00"));
    f.Text1_LostFocus(1);
    f.Command1[1].SetEnabled(true);
  }
  for (int a = 1; a <= 9; ++a) {
    std::string code = text::Trim(m.DyeCode(a));
    double amount = text::Val(m.Amount(a));
    // A line without a code or an amount is passed over, and its two boxes keep their contents.
    if (code.empty() || amount == 0) continue;
    f.Text1[2 * a + 6].SetText(code);
    f.Text1_LostFocus(2 * a + 6);
    f.Text1[2 * a + 7].SetText(amount == 0 ? "" : text::Format(amount, "##0.0###"));
    f.Text1_LostFocus(2 * a + 7);
  }
  for (int i = 1; i <= 41; ++i) {
    c.StandardCurve[static_cast<size_t>(i - 1)] = static_cast<float>(text::Val(m.StandardPoint(i)));
    c.SampleCurve[static_cast<size_t>(i - 1)] = static_cast<float>(text::Val(m.SamplePoint(i)));
  }
  f.Command1[1].SetEnabled(true);
  return n;
}

}  // namespace hublaunch
