/*
 * Calibrates a dosing valve by weighing timed shots, then doses amounts with the resulting tables
 * and tests how well that repeats. Commands and shot times go out through PLCPPP, while
 * Timer1_Timer turns balance lines into CurrentWeight and StableSeconds, which the runs poll.
 * adppp averages weighed shots into step amounts, PUTGET moves them between labels and calibration
 * records, and Label16_Click copies the five records of a set into LevelTimes and LevelAmounts,
 * from which PPCCCB works out its shots. A set must therefore be chosen before dosing, and
 * StopRequest cleared before a run, because a shot gives up as soon as it is 1.
 */
#include "service/mabbo/mabbo2.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/text/text.h"
#include "service/mabbo/PLCAA.h"
#include "service/mabbo/adppdat.h"
#include "service/mabbo/krrr1.h"

namespace {

// Shot times in seconds, longest first. The order matters: PPCCCB takes the first step whose
// amount is below the remainder, so amounts have to fall as the index rises. Label2 shows these
// texts and Num turns them back into times, so an edit here changes the time that is fired and
// stored.
const char* const kSteps[24] = {"10",   "7.5",  "5",    "3",    "1.5",  "1",    "0.75", "0.5",
                                "0.4",  "0.35", "0.3",  "0.25", "0.20", "0.15", "0.12", "0.10",
                                "0.09", "0.08", "0.07", "0.06", "0.05", "0.04", "0.03", "0.02"};
const char* const kLevels[5] = {"高", "中高", "中", "中底", "底"};

float Num(const std::string& s) { return static_cast<float>(text::Val(s)); }

// Recolours the whole range, so one label at most ends up highlighted. The range is a parameter
// because Label16 holds two independent choices, sets at 0 to 19 and levels at 20 to 24.
void Pick(forms::ControlArray<forms::Label>& a, int first, int last, int chosen, int plain, int highlight) {
  for (int k = first; k <= last; ++k) a[k].SetBackColor(k == chosen ? highlight : plain);
}

}  // namespace

mabbo2::mabbo2() : Form("mabbo2") {
  SetCaption("閥校正 Valve calibration");
  auto cell = [](forms::Label& l, const char* caption = nullptr) {
    if (caption) l.SetCaption(caption);
    l.SetBackColor(0);
    l.SetForeColor(15);
  };
  cell(Label10[21], "時間");
  cell(Label8[25], "計量");
  cell(Label8[26], "平均次");
  for (int k = 0; k < 24; ++k) {
    cell(Label2[k], kSteps[k]);
    cell(Label3[k]);
    // Label4 ends at index 22, one short of the other step arrays: the last Label5 cell holds the
    // average and has no shot number.
    if (k < 23) cell(Label4[k], std::to_string(k + 1).c_str());
    cell(Label5[k]);
  }
  for (int k = 0; k < 20; ++k) cell(Label16[k], std::to_string(k + 1).c_str());
  for (int k = 0; k < 5; ++k) cell(Label16[20 + k], kLevels[k]);
  cell(Label17[0], "1");
  cell(Label17[1], "5");
  cell(Label15[15], "校正瓶號");
  Text1[0].SetText("3");
  cell(Label15[16]);
  cell(Label8[21], "COM");
  const char* const devices[3] = {"Plc", "天枰 1", "天枰 2"};
  for (int d = 0; d < 3; ++d) {
    cell(Label8[22 + d], devices[d]);
    auto& row = d == 0 ? Label12 : d == 1 ? Label13 : Label14;
    for (int k = 0; k < 6; ++k) cell(row[k], std::to_string(k + 1).c_str());
  }
  Label6[0].SetFontSize(18);
  for (int k = 1; k <= 13; ++k)
    if (k != 11) cell(Label6[k]);
  Label6[11].SetVisible(false);
  cell(Label6[14]);
  Label6[14].SetForeColor(12);
  const char* const buttons[9] = {"Save", "~", "End", "~", "~ 1", "ON", "OFF", "STOS", "設定"};
  for (int k = 0; k < 9; ++k) Command1[k].SetCaption(buttons[k]);
  // The sets and level modes are chosen on light grounds: dark text.
  for (int k = 0; k < 20; ++k) Label16[k].SetForeColor(0);
  for (int k = 0; k < 2; ++k) Label17[k].SetForeColor(0);
  Command2[0].SetCaption("~ time");
  Command2[1].SetCaption("~ M OR D");
  cell(Label8[0], "計量");
  cell(Label9[0], "次");
  cell(Label10[0], "時間");
  cell(Label11[0], "誤差");
  for (int i = 1; i <= 20; ++i) {
    cell(Label7[i], std::to_string(i).c_str());
    cell(Label8[i]);
    cell(Label9[i]);
    cell(Label10[i]);
    cell(Label11[i]);
  }
  Text1[3].SetText("20");
  const char* const testCaps[15] = {"預量", nullptr, "實量", nullptr, "校正", nullptr, "實際", nullptr,
                                    nullptr, "計量", "%",     nullptr, nullptr, nullptr, nullptr};
  for (int k = 0; k < 15; ++k) cell(Label15[k], testCaps[k]);
  for (int k = 0; k < 6; ++k) cell(Label1[k]);
  Label15[17].SetVisible(false);
  Layout();

  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Command2.OnClick([this](int i) { Command2_Click(i); });
  Label2.OnClick([this](int i) { Label2_Click(i); });
  Label12.OnClick([this](int i) { Label12_Click(i); });
  Label13.OnClick([this](int i) { Label13_Click(i); });
  Label14.OnClick([this](int i) { Label14_Click(i); });
  Label16.OnClick([this](int i) { Label16_Click(i); });
  Label17.OnClick([this](int i) { Label17_Click(i); });
}

mabbo2::~mabbo2() = default;

// ---------------------------------------------------------------------------------------
// Links

void mabbo2::PLCPPP(const std::string& command, const std::string& frame, std::string& reply, int32_t& value) {
  // An empty frame sends nothing and leaves reply and value as the caller set them.
  if (frame.empty()) return;
  MSComm1.SetInputLen(0);
  MSComm1.Output(frame);
  // Five characters count as the start of an answer, awaited for at most 1000 ms. The next wait
  // has a condition that never holds, so it runs its full 30 ms and gives the rest of the answer
  // time to arrive.
  forms::WaitUntil([this] { return MSComm1.InBufferCount() >= 5; }, 1000);
  forms::WaitUntil([] { return false; }, 30);
  reply = text::Trim(MSComm1.Input());
  if (command != "51") return;
  // The value arrives as four hex pairs, lowest pair first, at 1-based positions 8 to 15 of the
  // trimmed reply; reading them backwards restores the order. "2C010000" there becomes 0000012C,
  // which is 300. Pairs beyond the end of a short reply are skipped, and with no digits at all the
  // value becomes 0.
  const int order[4] = {14, 12, 10, 8};
  std::string digits;
  for (int p : order)
    if (reply.size() >= static_cast<size_t>(p + 1)) digits += reply.substr(static_cast<size_t>(p - 1), 2);
  uint32_t v = 0;
  for (char c : digits) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) break;
    v = v * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10);
  }
  value = static_cast<int32_t>(v);
}

void mabbo2::Write(int16_t reg, int32_t value) {
  std::string station, frame, reply;
  PLCAA::BuildFrame(station, "61", reg, value, frame);
  int32_t v = 0;
  PLCPPP("61", frame, reply, v);
}

void mabbo2::mscppp() {
  // Restarts the stable time, so that stability seen before a port change does not count
  // afterwards; StableSeconds follows at the next timer tick.
  UnstableSince = text::Timer();
  // A line moves to a newly chosen port at once; a port that cannot be set (none chosen) leaves
  // the line closed rather than opening whatever port it named before.
  auto open = [](serial::Port& p, int port, const char* settings) {
    if (p.PortOpen() && p.CommPort() == port) return;
    p.SetPortOpen(false);
    if (port < 1 || !p.SetCommPort(port)) return;
    p.SetSettings(settings);
    p.SetPortOpen(true);
  };
  open(MSComm1, PlcPort, "19200,E,7,1");
  open(MSComm2, BalancePort1, "9600,E,7,1");
}

// WaitStable and PPCCCC only poll the weight and stable time set here, so they depend on this
// handler still running during their waits.
void mabbo2::Timer1_Timer() {
  MSComm2.SetInputLen(0);
  forms::WaitUntil([this] { return MSComm2.InBufferCount() > 15; }, 10);
  const std::string line = text::Trim(MSComm2.Input());
  const bool stable = line.find("ST") != std::string::npos;
  // A line without "ST", an empty one included, restarts the count, so StableSeconds is the time
  // since the last line that was not stable.
  if (!stable) UnstableSince = text::Timer();
  StableSeconds = std::max(0.0f, static_cast<float>(text::ElapsedSince(UnstableSince)));
  Label6[8].SetCaption(text::Format(StableSeconds, "##0.0"));
  const size_t comma = line.find(',');
  // The weight is the text of up to 12 characters after the first comma. A line with no comma, or
  // with one in its first two places, leaves the previous weight standing.
  if (comma != std::string::npos && comma >= 2) {
    const std::string w = line.substr(comma + 1, 12);
    Label6[0].SetCaption(w);
    Label6[0].SetBackColor(stable ? 9 : 12);
    CurrentWeight = Num(w);
    // With a target set, Label6[12] shows what is still missing and Label6[2] the net weight:
    // target 5.00, tare 100.00 and weight 103.20 give 1.80 and 3.20. Without a target Label6[12]
    // shows the net weight itself.
    if (TargetAmount > 0) {
      Label6[12].SetCaption(text::Format(TargetAmount - (CurrentWeight - Tare), "###0.00"));
      Label6[2].SetCaption(text::Format(CurrentWeight - Tare, "###0.00"));
    } else {
      Label6[12].SetCaption(text::Format(CurrentWeight - Tare, "###0.00"));
    }
  }
  // Before the first dose there is no start to count from.
  Label6[3].SetCaption(text::Format(DoseStarted ? text::ElapsedSince(DoseStart) : 0.0, "###0.0"));
}

void mabbo2::PPPBBB1(int n) {
  int b = 0, mask = 0;
  if (PLCAA::OutputBits(n, b, mask)) Write(500, b * 256 + mask);
}

// Mode 1 switches output n on, other modes switch it off. Register 500 gets b times 256 plus the
// mask, or plus nothing for off: b = 1 and mask = 4 write 260 or 256. Command 70 or 71 then goes
// to address 600 + b. A number that OutputBits refuses sends nothing.
void mabbo2::PPPBBB0(int mode, int n) {
  int b = 0, mask = 0;
  if (!PLCAA::OutputBits(n, b, mask)) return;
  Write(500, mode == 1 ? b * 256 + mask : b * 256);
  std::string station, frame, reply;
  PLCAA::BuildFrame(station, mode == 1 ? "70" : "71", static_cast<int16_t>(600 + b), 0, frame);
  int32_t v = 0;
  PLCPPP(mode == 1 ? "70" : "71", frame, reply, v);
}

// Sends the on command and then the off command of PPPBBB0 to address 300; the order leaves it
// switched off at the end.
void mabbo2::StopPulse() {
  for (const char* c : {"70", "71"}) {
    std::string station, frame, reply;
    PLCAA::BuildFrame(station, c, 300, 0, frame);
    int32_t v = 0;
    PLCPPP(c, frame, reply, v);
  }
}

// The shorter the shot, the longer the extra wait. The limits are exclusive: t = 0.75 misses the
// 1.0 line and gets 1.25, so PPCCCC counts down 2.0 s in all.
float mabbo2::Allowance(float t) {
  if (t > 2.5f) return 0;
  if (t > 1.5f) return 0.5f;
  if (t > 1.0f) return 0.75f;
  if (t > 0.75f) return 1.0f;
  if (t > 0.5f) return 1.25f;
  if (t > 0.2f) return 1.5f;
  if (t > 0.1f) return 1.8f;
  return 2.0f;
}

int mabbo2::ShotsFor(float t) {
  struct Row {
    float atLeast;
    int shots;
  };
  // Rows must stay in falling order, since the first one reached wins: 0.12 s fails 0.2, meets 0.1
  // and gets 9 shots. No count may exceed 23, the number of shot cells adppp fills in Label4 and
  // Label5.
  static const Row rows[] = {{5, 1},     {3, 2},     {1.5f, 3},  {1, 4},     {0.75f, 5}, {0.5f, 6},
                             {0.3f, 7},  {0.2f, 8},  {0.1f, 9},  {0.08f, 10}, {0.07f, 12}, {0.06f, 14},
                             {0.05f, 16}, {0.04f, 18}, {0.03f, 20}, {0.02f, 22}};
  // A step time read back as a Single may lie a hair below its decimal value.
  for (const Row& r : rows)
    if (t >= r.atLeast - 1e-6f) return r.shots;
  return 23;
}

bool mabbo2::WaitStable(bool beyond) {
  // StopRequest is part of the condition so that a stop ends the wait early. It is tested first
  // afterwards, so that a stop is not reported as a balance that failed to settle.
  bool settled = forms::WaitUntil(
      [&] { return StopRequest == 1 || (beyond ? StableSeconds > SettleSeconds : StableSeconds >= SettleSeconds); },
      static_cast<int>(kStableLimit * 1000));
  if (StopRequest == 1) return false;
  if (!settled) {
    Stos(StableLimitText());
    return false;
  }
  return true;
}

// Gives one shot of t seconds and returns the net weight since Tare, which is the shot's own
// weight only if the caller tared just before it. The amount stays 0 after a stop, a balance that
// did not settle or an unusable t, so callers test StopRequest before using it.
void mabbo2::PPCCCC(float t, float& amount) {
  amount = 0;
  if (!std::isfinite(t) || t < 0) return;
  // Register 410 takes hundredths of a second: 0.75 s is sent as 75.
  Write(410, text::CLng(t * 100.0));
  const float total = t + Allowance(t);
  const double start = text::Timer();
  for (;;) {
    const double left = total - text::ElapsedSince(start);
    Label6[5].SetCaption(text::Format(std::max(left, 0.0), "##0.00"));
    if (left <= 0) break;
    // Slices of at most 51 ms keep the countdown current and let a stop break in.
    forms::WaitUntil([this] { return StopRequest == 1; }, static_cast<int>(std::min(left, 0.05) * 1000) + 1);
    if (StopRequest == 1) return;
  }
  Label6[5].SetCaption("0");
  // More than 5 s of stability means no unstable line has come in that time. WaitStable would then
  // return at once, so a fixed wait of SettleSeconds takes its place before the weight is read.
  if (StableSeconds > 5) {
    forms::WaitUntil([this] { return StopRequest == 1; }, static_cast<int>(SettleSeconds * 1000));
    if (StopRequest == 1) return;
  } else if (!WaitStable(false)) {
    return;
  }
  amount = CurrentWeight - Tare;
}

std::string mabbo2::StableLimitText() { return "天秤未穩定 (" + text::Format(kStableLimit, "0") + " s), 已停止"; }

// StopRequest stays 1 until one of the buttons that start a run clears it, so a run that is still
// unwinding finds it set at its next check.
void mabbo2::Stos(const std::string& reason) {
  PPPBBB0(2, OutputOfBox());
  StopRequest = 1;
  EEEOFF(1);
  StopPulse();
  Label6[14].SetCaption(reason);
}

int mabbo2::OutputOfBox() const { return text::CLng(text::Val(Text1[0].Text())); }

// ---------------------------------------------------------------------------------------
// Tables and the calibration run

void mabbo2::PUTGET(int16_t mode, int16_t n) {
  auto& v = adppdat::G().Valve;
  if (mode == 1) {
    for (int k = 1; k <= 24; ++k) {
      v.SetStepTime(k, Num(Label2[k - 1].Caption()));
      v.SetStepAmount(k, Num(Label3[k - 1].Caption()));
    }
    // Only a table with amounts for its first 20 steps is written; steps 21 to 24 may be missing.
    // A partly measured table thus does not replace the stored one.
    for (int k = 1; k <= 20; ++k)
      if (v.StepAmount(k) == 0) return;
    if (!adppdat::ValveCalibrationFile(2, n)) Label6[14].SetCaption("ADCCC.DAT 無法寫入");
    return;
  }
  // Any other mode shows a record. With n at 0 or below nothing is read and the labels show what
  // is already in memory; an amount of 0 appears as an empty cell.
  if (n > 0 && !adppdat::ValveCalibrationFile(1, n)) Label6[14].SetCaption("ADCCC.DAT 無法讀取");
  for (int k = 1; k <= 24; ++k) {
    Label3[k - 1].SetCaption("");
    if (v.StepAmount(k) > 0) Label3[k - 1].SetCaption(text::Format(v.StepAmount(k), "##0.0#"));
  }
}

// ON, OFF and STOS (5 to 7) are left out, so a run can still be stopped. Each way out of adppp has
// to switch the others back on.
void mabbo2::EEEOFF(int on) {
  for (int k : {0, 1, 2, 3, 4, 8}) Command1[k].SetEnabled(on != 0);
}

// A negative s measures all 24 steps, otherwise step s alone. In level mode 1 the result stays in
// the labels until Save. Otherwise the five levels run in turn and each is stored when it is done,
// so a failure ends the series but keeps the levels before it.
void mabbo2::adppp(int s) {
  auto levelRun = [&]() -> bool {
    EEEOFF(0);
    // A run of one step measures that step again and keeps the others.
    for (int k = 0; k < 24; ++k)
      if (s < 0 || k == s) Label3[k].SetCaption("");
    if (!WaitStable(false)) return false;
    Tare = CurrentWeight;
    TargetAmount = 0;
    Label6[1].SetCaption(text::Format(Tare, "###0.00"));
    float pre = 0;
    PPCCCC(3.0f, pre);
    // The 3 s shot enters no average. It has to bring at least 5 g, or the run ends before any
    // step is measured.
    if (pre < 5.0f || StopRequest == 1) return false;
    for (int j = (s < 0 ? 0 : s); j <= (s < 0 ? 23 : s); ++j) {
      // Must come first: it sets StepTime, which ShotsFor and PPCCCC use below.
      Label2_Click(j);
      const int g = ShotsFor(StepTime);
      for (int k = 0; k <= 22; ++k) {
        Label5[k].SetCaption("");
        Label4[k].SetBackColor(0);
        forms::DoEvents();
      }
      Label4[g - 1].SetBackColor(12);
      float sum = 0;
      for (int n = 1; n <= g; ++n) {
        if (!WaitStable(false)) return false;
        // A fresh tare for each shot makes amount the weight of that shot alone, as the average
        // needs: 2.00 and 2.20 give 2.10.
        Tare = CurrentWeight;
        TargetAmount = 0;
        Label6[1].SetCaption(text::Format(Tare, "###0.00"));
        float amount = 0;
        PPCCCC(StepTime, amount);
        if (StopRequest == 1) return false;
        sum += amount;
        Label5[n - 1].SetCaption(text::Format(amount, "###0.00"));
        Label5[23].SetCaption(text::Format(sum / n, "###0.00"));
        forms::DoEvents();
        if (StopRequest == 1) return false;
      }
      Label3[j].SetCaption(text::Format(sum / g, "###0.00"));
      forms::DoEvents();
      if (StopRequest == 1) return false;
    }
    EEEOFF(1);
    return true;
  };
  if (LevelMode == 1) {
    if (!levelRun()) EEEOFF(1);
    return;
  }
  for (int i = 20; i <= 24; ++i) {
    // Loads the level's stored amounts into Label3 first. A run of one step then replaces a single
    // amount, and PUTGET writes the other 23 back as they were.
    Label16_Click(i);
    if (!levelRun()) {
      EEEOFF(1);
      return;
    }
    PUTGET(1, static_cast<int16_t>(text::CLng(text::Val(Label15[16].Caption()))));
  }
}

// ---------------------------------------------------------------------------------------
// Dosing and the repeat test

void mabbo2::PPCCCB(int16_t& record, float& target, int16_t& shots, float& seconds, float& delivered) {
  for (int k = 20; k <= 24; ++k) Label16[k].SetBackColor(0);
  Label6[10].SetCaption("0");
  if (record < 1) record = 1;
  auto& v = adppdat::G().Valve;
  int16_t rec = record;
  // The record only decides whether the dose may start, with record 1 as the fallback; the shot
  // times come from LevelTimes and LevelAmounts.
  adppdat::ValveCalibrationFile(1, rec);
  if (!(v.StepTime(1) > 0) || v.StepAmount(1) == 0) {
    rec = 1;
    adppdat::ValveCalibrationFile(1, rec);
  }
  if (!(v.StepTime(1) > 0) || v.StepAmount(1) == 0 || target < 0.02f) return;
  if (!WaitStable(true)) return;
  // Tared once for the whole dose, so each result of PPCCCC below is the running total.
  Tare = CurrentWeight;
  Label6[1].SetCaption(text::Format(Tare, "###0.00"));
  target = static_cast<float>(text::CLng(target * 100.0)) / 100.0f;
  TargetAmount = target;
  Label6[13].SetCaption(text::Format(target, "###0.00"));
  int16_t n = 0;
  DoseStart = text::Timer();
  DoseStarted = true;
  const float tolerance = Tolerance(target);
  Label15[11].SetCaption("0");
  int S = 1, failed = 0;
  for (int k = 0; k < 6; ++k) Label1[k].SetBackColor(10);
  float R = target, got = 0, t = 0;
  bool fromFirst = false;
  for (;;) {
    float K = 0;
    if (!fromFirst) {
      // K below 1 makes a shot aim short and leaves the rest to a later one, since an excess
      // cannot be taken back. For a remainder of 0.06 or less it grows with the class S.
      if (R > 2) K = 0.7f;
      else if (R > 1) K = 0.95f;
      else if (R > 0.5f) K = 0.94f;
      else if (R > 0.06f) K = 0.93f;
      else K = S == 1 ? 0.6f : S == 2 ? 0.7f : S == 3 ? 0.75f : S == 4 ? 0.85f : 0.92f;
      // A level whose table was never measured gives no shot time: the nearest measured
      // level above it (level 1 at the last) stands in.
      int L = std::min(S, 5);
      while (L > 1 && !(LevelAmounts[static_cast<size_t>((L - 1) * 24 + 1)] > 0)) --L;
      const int first = (L - 1) * 24 + 1, last = L * 24;
      int i = 0;
      // With falling amounts the first entry below R is the shorter neighbour, and the entry
      // before it the longer one: amounts 3, 2, 1 and R = 1.5 stop at 1. If no entry is below R, i
      // stays 0.
      for (int e = first; e <= last && i == 0; ++e)
        if (R > LevelAmounts[static_cast<size_t>(e)]) i = e;
      if (i == 0) {
        // At or below the shortest step's amount: the shortest step.
        t = LevelTimes[static_cast<size_t>(last)];
      } else if (i == first || !(LevelAmounts[static_cast<size_t>(i - 1)] > LevelAmounts[static_cast<size_t>(i)])) {
        // The longest step of a level is scaled in proportion, as step 1 is.
        t = R / LevelAmounts[static_cast<size_t>(i)] * LevelTimes[static_cast<size_t>(i)] * K;
      } else {
        // Interpolates between the neighbours, with K applied to the shorter time only. With 2.0 g
        // at 1 s, 1.0 g at 0.75 s and R = 1.5, f is 0.5 and K 0.95, so t = 0.25 * 0.5 + 0.75 *
        // 0.95 = 0.8375 s.
        const float a0 = LevelAmounts[static_cast<size_t>(i - 1)], a1 = LevelAmounts[static_cast<size_t>(i)];
        const float f = (R - a1) / (a0 - a1);
        t = (LevelTimes[static_cast<size_t>(i - 1)] - LevelTimes[static_cast<size_t>(i)]) * f +
            LevelTimes[static_cast<size_t>(i)] * K;
      }
    } else {
      K = S >= 5 ? 0.985f : 1.0f;
    }
    fromFirst = false;
    if (!(t >= 0.02f)) t = 0.02f;   // also a time that could not be worked out
    if (t > 30.0f) t = 30.0f;
    const float Rb = R;
    Label15[7].SetCaption(text::Format(Rb, "##0.00"));
    ++n;
    Label6[10].SetCaption(text::Format(n, "##0"));
    PPCCCC(t, got);
    if (StopRequest == 1) {
      shots = n;
      return;
    }
    R = target - got;
    const float E = K * Rb;
    float A = Rb - R;
    // A is what this shot added. A shot that added nothing is entered as 0.01, which keeps E / A
    // finite, and counts as failed. The sixth failed shot or the thirteenth shot ends the dose.
    if (A <= 0) {
      A = 0.01f;
      ++failed;
    }
    if (n > 12 || failed > 5) break;
    Label15[1].SetCaption(text::Format(E, "###0.00"));
    Label15[3].SetCaption(text::Format(A, "###0.00"));
    Label15[5].SetCaption(text::Format(E / A, "###0.00"));
    Label15[8].SetCaption(text::Format(K, "###0.00"));
    forms::DoEvents();
    if (n == 1) {
      // Only the first shot sets S, from delivered over expected weight. A target of 10 expects
      // 7.0 at K = 0.7; if 6.0 arrives, Q is 0.857 and S becomes 2, so later shots use the second
      // level's table.
      const float Q = A / E;
      Label15[11].SetCaption(text::Format(Q * 100, "###0.0") + "%");
      S = Q >= 0.945f ? 1 : Q >= 0.851f ? 2 : Q >= 0.769f ? 3 : Q >= 0.684f ? 4 : Q >= 0.622f ? 5 : 6;
      for (int k = 0; k < 6; ++k) Label1[k].SetBackColor(k == S - 1 ? 10 : 0);
      // For a larger target with a middling remainder the first shot's own rate replaces the
      // table: 6.0 g in 3 s with 4.0 g missing gives 4 / 6 * 3 = 2.0 s. fromFirst makes the next
      // pass keep this time.
      if (target >= 2 && R > 0.15f && R / target > 0.25f && R / target < 0.75f) {
        const float K2 = S >= 5 ? 0.985f : 1.0f;
        t = R / A * t * K2;
        fromFirst = true;
        continue;
      }
    }
    if (StopRequest == 1) {
      shots = n;
      return;
    }
    // An overdose makes R negative and ends the loop here as well.
    if (!(R > tolerance)) break;
  }
  seconds = static_cast<float>(text::ElapsedSince(DoseStart));
  delivered = got;
  shots = n;
}

// Errors are compared in whole milligrams, so that 0.025 g counts as within.
bool mabbo2::OutOfTolerance(float error) { return std::round(std::fabs(error) * 1000.0f) > 25.0f; }

void mabbo2::PPCC20() {
  for (int i = 1; i <= 20; ++i) {
    Label7[i].SetBackColor(0);
    for (auto* a : {&Label8, &Label9, &Label10, &Label11}) (*a)[i].SetCaption("");
    Label11[i].SetBackColor(0);
  }
  forms::DoEvents();
  int16_t shots = 0;
  float seconds = 0, delivered = 0, totalSeconds = 0;
  for (int i = 1; i <= 20; ++i) {
    // The value of the chosen step doubles as the amount to dose. It is read again for each row,
    // so choosing another step changes the rows that follow.
    float target = Num(Label6[4].Caption());
    Label7[i].SetBackColor(9);
    // The dose checks the calibration record of the chosen set and level.
    int16_t record = CurrentRecord;
    PPCCCB(record, target, shots, seconds, delivered);
    totalSeconds += seconds;
    Label6[9].SetCaption(text::Format(totalSeconds / i, "##0.0"));
    Label8[i].SetCaption(text::Format(delivered, "###0.00"));
    Label9[i].SetCaption(text::Format(shots, "##0"));
    Label10[i].SetCaption(text::Format(seconds, "##0.0"));
    const float error = target - delivered;
    Label11[i].SetCaption(text::Format(error, "###0.00"));
    ++RunCount;
    // LargestError grows only here and stays 0 while the doses are within tolerance. It and both
    // counters run on over repeated calls until Command1_Click resets them for a new test.
    if (OutOfTolerance(error)) {
      LargestError = std::max(LargestError, std::fabs(error));
      ++OutOfToleranceCount;
      Label11[i].SetBackColor(12);
    } else {
      Label11[i].SetBackColor(9);
    }
    Label15[12].SetCaption(text::Format(RunCount, "###0"));
    Label15[13].SetCaption(text::Format(OutOfToleranceCount, "###0"));
    Label15[14].SetCaption(text::Format(LargestError, "###0.00"));
    if (StopRequest == 1) return;
  }
}

// ---------------------------------------------------------------------------------------
// Choices and buttons

void mabbo2::Label2_Click(int i) {
  Pick(Label2, 0, 23, i, 0, 9);
  StepTime = Num(Label2[i].Caption());
  Label6[4].SetCaption(text::Format(StepTime, "##0.00"));
  SelectedStep = static_cast<int16_t>(i);
}

void mabbo2::Label17_Click(int i) {
  LevelMode = static_cast<int16_t>(text::Val(Label17[i].Caption()));
  Pick(Label17, 0, 1, i, 7, 10);
}

void mabbo2::ChoosePort(int device, int i) {
  int16_t* ports[3] = {&PlcPort, &BalancePort1, &BalancePort2};
  const int port = i + 1;
  // A port already held by another device is refused, and the earlier choice stays.
  for (int d = 0; d < 3; ++d)
    if (d != device && *ports[d] == port) return;
  auto& row = device == 0 ? Label12 : device == 1 ? Label13 : Label14;
  Pick(row, 0, 5, i, 0, 9);
  *ports[device] = static_cast<int16_t>(port);
  // Skipped while Form_Load restores the ports. The record is read before it is written so that
  // its other fields survive, and rec is set again so that the write goes to the port record
  // whatever the read left in it.
  if (SettingsFlag == 0) {
    int16_t rec = adppdat::kPortRecord;
    auto& v = adppdat::G().Valve;
    if (adppdat::ValveCalibrationFile(1, rec)) {
      v.SetStepTime(device + 1, static_cast<float>(port));
      rec = adppdat::kPortRecord;
      adppdat::ValveCalibrationFile(2, rec);
    }
  }
  // Only the controller and the first balance have a line to open; the second balance's port is
  // just stored.
  if (device < 2) mscppp();
}

void mabbo2::Label12_Click(int i) { ChoosePort(0, i); }
void mabbo2::Label13_Click(int i) { ChoosePort(1, i); }
void mabbo2::Label14_Click(int i) { ChoosePort(2, i); }

void mabbo2::Label16_Click(int i) {
  if (i < 20) {
    Pick(Label16, 0, 19, i, 7, 11);
    TableSet = static_cast<int16_t>(text::Val(Label16[i].Caption()));
    // Each set owns five consecutive records, one a level: set 3 uses 11 to 15. Their tables land
    // side by side in the arrays, level d at (d - 1) * 24 + 1 to d * 24, the layout PPCCCB
    // searches.
    for (int d = 1; d <= 5; ++d) {
      PUTGET(0, static_cast<int16_t>((TableSet - 1) * 5 + d));
      const auto& v = adppdat::G().Valve;
      for (int k = 1; k <= 24; ++k) {
        LevelTimes[static_cast<size_t>((d - 1) * 24 + k)] = v.StepTime(k);
        LevelAmounts[static_cast<size_t>((d - 1) * 24 + k)] = v.StepAmount(k);
      }
    }
    Label16_Click(20);
    return;
  }
  Pick(Label16, 20, 24, i, 0, 9);
  PPPBBB1(OutputOfBox());
  // Level labels start at index 20, so i - 19 is the level from 1 to 5: set 3 with i = 22 gives
  // record 13.
  CurrentRecord = static_cast<int16_t>((TableSet - 1) * 5 + (i - 19));
  Label15[16].SetCaption(text::Format(CurrentRecord, "########0"));
  PUTGET(0, CurrentRecord);
}

void mabbo2::Command1_Click(int index) {
  switch (index) {
    case 0:
      PUTGET(1, static_cast<int16_t>(text::CLng(text::Val(Label15[16].Caption()))));
      break;
    case 1:
      StopRequest = 0;
      Label6[14].SetCaption("");
      adppp(-1);
      break;
    case 2:
      // Has to come before the ports close, because switching the output off needs the controller
      // line.
      Stos("");
      MSComm1.SetPortOpen(false);
      MSComm2.SetPortOpen(false);
      Unload();
      forms::EndProgram();
    case 3: {
      const int n = OutputOfBox();
      if (n < 1 || n > 299) return;
      PPPBBB1(n);
      OutputNumber = static_cast<int16_t>(n);
      RunCount = 0;
      OutOfToleranceCount = 0;
      LargestError = 0;
      StopRequest = 0;
      Label6[14].SetCaption("");
      // At least one round is run, and each round doses 20 times. The text box counts down the
      // rounds still to go.
      int count = std::max<int32_t>(text::CLng(text::Val(Text1[3].Text())), 1);
      Text1[3].SetText(text::Format(count, "#0"));
      for (int k = 1; k <= count; ++k) {
        PPCC20();
        if (StopRequest == 1) break;
        Text1[3].SetText(text::Format(count - k, "#0"));
      }
      break;
    }
    case 4:
      StopRequest = 0;
      Label6[14].SetCaption("");
      adppp(SelectedStep);
      break;
    case 5:
      // ON and OFF switch the output of the bottle being calibrated.
      PPPBBB0(1, OutputOfBox());
      break;
    case 6:
      PPPBBB0(2, OutputOfBox());
      break;
    case 7:
      Stos("");
      break;
    case 8:
      if (!NameTable) NameTable = std::make_unique<krrr1>();
      NameTable->Show();
      break;
    default:
      break;
  }
}

void mabbo2::Command2_Click(int index) {
  std::string station, frame, reply;
  // Reads back what was last sent: register 410 with the shot time in hundredths, or register 500
  // with the output value.
  PLCAA::BuildFrame(station, "51", index == 0 ? 410 : 500, 0, frame);
  int32_t value = 0;
  PLCPPP("51", frame, reply, value);
  Label6[index == 0 ? 6 : 7].SetCaption(text::Format(value, "########0"));
}

void mabbo2::Form_Load() {
  CenterOnScreen();
  int16_t rec = adppdat::kPortRecord;
  adppdat::ValveCalibrationFile(1, rec);
  const adppdat::ValveCalibrationRecord ports = adppdat::G().Valve;
  // Keeps ChoosePort from writing the port record while the stored ports are being applied. A
  // stored port 3 becomes index 2; values outside 1 to 6 are ignored.
  SettingsFlag = 1;
  for (int d = 0; d < 3; ++d) {
    const float v = ports.StepTime(d + 1);
    if (v > 0) {
      const int i = text::CLng(v - 1);
      if (i >= 0 && i <= 5) ChoosePort(d, i);
    }
  }
  SettingsFlag = 0;
  SettleSeconds = 2.0f;
  mscppp();
  // Starts from a known state: the bottle's output off and StopRequest at 1. It needs the line
  // that mscppp has just opened.
  Command1_Click(7);
  Label6[14].SetCaption("");
}

void mabbo2::Form_Activate() {
  // Activation can come more than once, and a later one must not reset the user's choices.
  if (FirstActivation != 0) return;
  FirstActivation = 1;
  forms::DoEvents();
  Label17_Click(0);
  Label2_Click(8);
  Label16_Click(0);
  Timer1.SetInterval(500);
}
