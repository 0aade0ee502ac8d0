#include "production/QZAD5X4.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

#include "platform/files/files.h"
#include "platform/text/text.h"
#include "production/PLCINPUT.h"
#include "production/QZQZ.h"
#include "production/newpp.h"
#include "production/noyes.h"
#include "production/prodnotice.h"
#include "production/prodtables.h"

using prodtables::T;

namespace {
std::unique_ptr<QZAD5X4> g_screen;

float Whole(double v) { return static_cast<float>(std::trunc(v)); }
float& OutB(int k) { return T().OutputTableB[static_cast<size_t>(k)]; }
float& OutBStart(int k) { return T().OutputTableB[static_cast<size_t>(T().OutputStartOffsetB + k)]; }
float StartA(int k) { return T().OutputTableA[static_cast<size_t>(T().OutputStartOffsetA + k)]; }
void SwitchB(int k, float seconds) {
  if (k < 1 || k > QZQZ::Bounds().OutputsB) return;
  OutB(k) = seconds;
  OutBStart(k) = 0;
}

// Reads queue record `queueRow` of `position` into newpp::G().QueueRow, lets `change` alter it
// and writes it back: the queue file's error (0 when both the read and the write went through).
template <class Change>
int16_t ChangeQueueRow(int16_t position, int32_t queueRow, Change change) {
  const int16_t group = QZQZ::G().LineNumber;
  int32_t row = queueRow;
  int16_t error = 0;
  newpp::DeliveryQueueFile(1, row, position, group, error);
  if (error == 0) {
    change(newpp::G().QueueRow);
    row = queueRow;
    newpp::DeliveryQueueFile(2, row, position, group, error);
  }
  return error;
}
}  // namespace

namespace lundr {
QZAD5X4& DeliveryScreen() {
  if (!g_screen) g_screen = std::make_unique<QZAD5X4>();
  return *g_screen;
}
bool DeliveryScreenMade() { return g_screen != nullptr; }
void ResetDeliveryScreen() { g_screen.reset(); }
}  // namespace lundr

QZAD5X4::QZAD5X4(DeliveryScreenVariant variant) : Form("QZAD5X4"), variant_(std::move(variant)) {
  if (variant_.EndButton) Command1.Load(0).SetCaption("end");
  Place();
  OnLoad([this] { Form_Load(); });
  Timer1.OnTimer([this] { Timer1_Timer(); });
  Label4.OnClick([this](int i) { Label4_Click(i); });
  Label5.OnClick([this](int i) { Label5_Click(i); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
  Text1.OnGotFocus([this](int i) { Text1_GotFocus(i); });
  Text1.OnKeyDown([this](int i, int& c, int s) { Text1_KeyDown(i, c, s); });
  Text1.OnKeyPress([this](int i, int& k) { Text1_KeyPress(i, k); });
  Text1.OnLostFocus([this](int i) { Text1_LostFocus(i); });
}

// The design: client area 5145 x 7335 twips (a variant's "end" button below it), PMingLiU
// 9 pt bold unless a control says otherwise.
void QZAD5X4::Place() {
  const int extra = variant_.EndButton ? 480 : 0;
  constexpr int kStatusTwips = 720;
  SetSize(5145 + 2 * kFrameTwips, 7335 * 9 / 8 + 2 * kFrameTwips + kTitleTwips + extra + kStatusTwips);
  SetBackColor(forms::QBColor(8));
  // The design's rows stand 240 twips apart with labels 255 high; on screen every top and
  // height is stretched by 9/8 so that rows keep clear of one another, and widths leave a
  // twip gap to the next column.
  auto box = [](forms::Control& c, int l, int t, int w, int h, double pt = 9) {
    c.Move(l, t * 9 / 8, w > 200 ? w - 20 : w, h <= 255 ? 255 : h * 9 / 8);
    c.SetFontName("PMingLiU");
    c.SetFontSize(pt);
    c.SetFontBold(true);
  };
  auto label = [&](forms::Label& l, int x, int y, int w, int h, double pt = 9, std::string_view cap = "") {
    box(l, x, y, w, h, pt);
    l.SetBorderStyle(1);
    l.SetAlignment(forms::vbCenter);
    l.SetBackColor(0);
    l.SetForeColor(15);
    if (!cap.empty()) l.SetCaption(cap);
  };
  label(Label2[0], 840, 120, 1695, 495, 20.25);
  label(Label2[1], 2640, 120, 1695, 495, 20.25);
  label(Label2[2], 840, 6600, 1695, 495, 20.25);
  // The balances' weights in the design's large type where it holds the widest weight a
  // balance shows (six places and three decimals), else in the largest size that does.
  for (int k = 0; k <= 2; ++k) {
    forms::Label& l = Label2[k];
    while (l.FontSize() > 9 && forms::app().TextExtent(l, "888888.888").width + 4 * forms::kTwipsPerPixel > l.Width())
      l.SetFontSize(l.FontSize() - 0.75);
  }
  label(Label6[0], 840, 720, 375, 255, 9, "1");
  label(Label6[1], 1200, 720, 255, 255, 9, "2");
  label(Label15[0], 2640, 720, 855, 255, 9, "上 Up");
  label(Label15[1], 3480, 720, 855, 255, 9, "下 Down");
  label(Label3[3], 1440, 720, 1095, 255, 9, "---");
  label(Label3[4], 840, 1080, 1695, 495, 20.25);
  label(Label3[8], 840, 1680, 495, 375, 12);
  label(Label5[2], 1440, 1680, 1095, 375, 12, "暫停 Pause");
  for (int i = 0; i <= 2; ++i) label(Label14[i], 2640, 1080 + 240 * i, 855, 255);
  label(Label14[5], 3480, 1080, 855, 255, 9, "-");
  label(Label14[4], 3480, 1320, 855, 255, 9, "-");
  label(Label14[3], 3480, 1560, 855, 255, 9, "-");
  label(Label14[6], 2640, 1800, 855, 255, 9, "-");
  label(Label14[8], 3480, 1800, 855, 255, 9, "-");
  label(Label14[7], 3480, 2160, 855, 375, 12);
  label(Label14[9], 2640, 6600, 855, 255);
  label(Label14[11], 3480, 6600, 855, 255, 9, "-");
  label(Label14[10], 2640, 6840, 855, 255, 9, "--");
  label(Label14[12], 3480, 6840, 855, 255);
  for (int i = 0; i <= 6; ++i) {
    box(Text1[i], 840 + 360 * i, 2160, 375, 375, 12);
    Text1[i].SetAlignment(forms::vbCenter);
  }
  // Outside the visible area: only a stop of the Enter key's round.
  box(Text1[7], 1800, 7440, 495, 375);
  Text1[7].SetVisible(false);
  label(Label1[12], 1320, 2640, 495, 255, 9, "No.");
  label(Label1[13], 1800, 2640, 975, 255, 9, "g");
  label(Label1[14], 2760, 2640, 975, 255, 9, "+- g");
  label(Label1[0], 3720, 2640, 615, 255, 9, "kg");
  for (int i = 0; i <= 11; ++i) {
    const int y = 3000 + 240 * i;
    label(Label8[i], 840, y, 495, 255, 9, std::to_string(i + 1));
    label(Label10[i], 1320, y, 495, 255);
    label(Label12[i], 1800, y, 975, 255);
    label(Label13[i], 2760, y, 975, 255);
    label(Label11[i], 3720, y, 615, 255);
  }
  for (int i = 0; i <= 14; ++i) {
    label(Label4[i], 840 + 360 * (i % 8), 6000 + 240 * (i / 8), 375, 255, 9, std::to_string(i + 1));
    Label4[i].SetForeColor(7);
  }
  label(Label3[6], 3840, 6000, 495, 255, 9, "0");
  label(Label3[7], 3840, 6240, 495, 255, 9, "0");
  box(Picture1[0], 240, 120, 495, 6975);
  box(Picture1[1], 4440, 120, 495, 6975);
  for (int i = 0; i <= 1; ++i) {
    Picture1[i].SetBackColor(0);
    Picture1[i].canvas.SetDeviceSize(Picture1[i].Width(), Picture1[i].Height());
    Picture1[i].canvas.Scale(0, 0, 495, 6975);
  }
  // Frame bars at the bottom, left and right edges.
  label(Label7[1], 0, 0, 0, 0);
  label(Label7[2], 0, 0, 0, 0);
  label(Label7[3], 0, 0, 0, 0);
  Label7[1].Move(0, 8130, 5145, 120);
  Label7[2].Move(0, 0, 120, 8120);
  Label7[3].Move(5025, 0, 120, 8120);
  for (int i = 1; i <= 3; ++i) Label7[i].SetBackColor(7);
  if (variant_.EndButton) box(Command1[0], 2640, 7360, 1695, 375, 12);
  StatusLabel.Move(120, 7335 * 9 / 8 + extra, 4905, kStatusTwips - 40);
  StatusLabel.SetFontName("PMingLiU");
  StatusLabel.SetFontSize(9);
  StatusLabel.SetWordWrap(true);
  StatusLabel.SetBackColor(forms::QBColor(12));
  StatusLabel.SetForeColor(0);
  StatusLabel.SetVisible(false);
}

void QZAD5X4::Form_Load() {
  SetControlBox(false);
  QZQZ::G().LineNumber = variant_.Line;
  const int line = QZQZ::G().LineNumber;
  SetCaption(variant_.Caption.empty() ? "<<<   " + text::Format(line, "0") + "   >>>" : variant_.Caption);
  QZQZ::StoreNumber(77, 1, 5);
  const std::string row = QZQZ::G().ConfigStoreRow;
  StoredLeft = static_cast<int32_t>(text::CLng(text::Val(text::Mid(row, 1, 5))));
  StoredTop = static_cast<int32_t>(text::CLng(text::Val(text::Mid(row, 6, 5))));
  const int W = forms::ScreenWidth(), H = forms::ScreenHeight();
  if (StoredLeft < 0) StoredLeft = 0;
  if (StoredLeft > W - 3800) StoredLeft = W - 3800;
  if (StoredTop < 0) StoredTop = 0;
  if (StoredTop > H - 2200) StoredTop = H - 2200;
  Move(StoredLeft, StoredTop);
  Timer1.SetInterval(20);
  SequenceState[0] = 1;
  pvbvb();
}

void QZAD5X4::pvbvb() {
  const std::pair<forms::Label*, int16_t> captions[] = {{&Label15[0], 2247}, {&Label15[1], 2248}, {&Label5[2], 2209},
                                                        {&Label14[0], 1262}, {&Label14[1], 2153}, {&Label14[2], 2034},
                                                        {&Label14[9], 1262}};
  for (const auto& [label, record] : captions) {
    const std::string s = noyesbox::CatalogueText(record);
    if (!s.empty()) label->SetCaption(s);
  }
}

void QZAD5X4::k54321() {
  const int32_t left = Left(), top = Top();
  if ((left == StoredLeft && top == StoredTop) || left < 0) return;
  if (!QZQZ::PutStoreText(77, 1, text::Format(left, "00000") + text::Format(std::max(0, top), "00000"))) return;
  StoredLeft = left;
  StoredTop = top;
}

void QZAD5X4::Timer1_Timer() {
  auto& t = T();
  if (prodtables::Elapsed(lastPositionCheck_) > 10) {
    lastPositionCheck_ = prodtables::Now();
    k54321();
  }
  for (int k = 1; k <= 3; ++k) {
    const size_t e = static_cast<size_t>(10 * k);
    Label2[k - 1].SetCaption(text::Format(t.BalanceTable[e], t.BalanceDisplayFormats[static_cast<size_t>(k)].empty()
                                                                 ? "####0.0"
                                                                 : t.BalanceDisplayFormats[static_cast<size_t>(k)]));
    Label2[k - 1].SetBackColor(static_cast<int>(std::clamp(Whole(t.BalanceTable[e - 2]), 0.0f, 15.0f)));
  }
  if (t.PauseState == 1) return;
  if (FollowUpState[0] > 0) p15to15();
  adadad();
  const float marker = t.DeliveryBlock[16];
  Label6[0].SetBackColor(marker == 1 ? 9 : 0);
  Label6[1].SetBackColor(marker == 2 ? 9 : 0);
  Label15[0].SetBackColor(t.ProductionAxisTable[26] == 0 ? 9 : 0);
  Label15[1].SetBackColor(0);
  // The water the served job has taken so far is kept in its bucket's mark, once a second.
  if (SequenceState[11] > 0 && prodtables::Elapsed(waterKeptAt_) >= 1) {
    waterKeptAt_ = prodtables::Now();
    if (BucketMark* mark = ServedMark()) {
      const float water = std::max(0.0f, SequenceState[13] - t.BalanceTable[30]);
      if (std::fabs(water - mark->water) >= 0.5f) {
        mark->water = water;
        SaveBuckets();
      }
    }
  }
  if (SequenceState[11] > 0) {
    Label14[6].SetCaption(text::Format(SequenceState[13], "#####"));
    // Tank 1 refilled since the first portion does not give back water: never below 0.
    Label14[8].SetCaption(text::Format(std::max(0.0f, SequenceState[13] - t.BalanceTable[30]), "#####"));
  } else {
    Label14[6].SetCaption("-");
    Label14[8].SetCaption("-");
  }
  auto runTime = [&](forms::Label& l, float value, float start) {
    if (start > 0) {
      l.SetCaption(text::Format(value - prodtables::Elapsed(start), "###0"));
      l.SetBackColor(12);
    } else {
      l.SetCaption("-");
      l.SetBackColor(0);
    }
  };
  runTime(Label14[4], t.OutputTableB[13], OutBStart(13));
  runTime(Label14[5], t.OutputTableA[13], StartA(13));
  runTime(Label14[3], t.OutputTableA[14], StartA(14));
  runTime(Label14[11], t.OutputTableB[14], OutBStart(14));
}

bool QZAD5X4::Blocked(int16_t station) const {
  if (station <= 0) return false;
  for (int i = 0; i <= 6; ++i)
    if (text::CInt(text::Val(Text1[i].Text())) == station) return true;
  return false;
}

bool QZAD5X4::RowOut(int r) const {
  const auto& t = T();
  return RowStations[static_cast<size_t>(r)] > 0 &&
         newpp::RowPending(RowTargets[static_cast<size_t>(r)], RowActuals[static_cast<size_t>(r)], t.DeliverySettings[8],
                           t.DeliverySettings[9]);
}

void QZAD5X4::adadad() {
  auto& t = T();
  auto& s = SequenceState;
  auto& d = t.DeliveryBlock;
  Label3[8].SetCaption(text::Format(s[0], "#0"));
  Label3[7].SetCaption(text::Format(d[0], "#0"));
  // A metering cut by a kill of the program is taken up before anything else: its valve is
  // closed at once, its weight written once the balance has settled.
  if (TakeUpCutMetering()) return;
  if (s[12] == 1 || t.PauseState == 1 || d[0] > 0 || prodtables::Elapsed(s[2]) < 1) return;
  const float M = static_cast<float>(text::Val(t.MaxWeighingText));
  const int line = QZQZ::G().LineNumber;
  auto now = [] { return prodtables::Now(); };
  if (!BucketsRead) ReadBuckets();
  if (bucketsOwed_) SaveBuckets();
  // Weights that could not be written are written before anything else goes on.
  if (WriteOwed && s[0] != 16) {
    if (!WriteBack(LoadedPosition, false)) {
      s[2] = now();
      return;
    }
    files::DeleteFile(MeterMarkPath());
    MeterMarked = false;
  }

  if (s[0] == 1) {
    if (HoldsTankFill) {
      HoldsTankFill = false;
      t.TankFillRequests[1] = 0;
    }
    int16_t n = 0;
    ttcudd(n);
    if (n == 0) {
      // Nothing to serve: a bucket another job left undelivered is delivered meanwhile.
      TakeUpUndelivered();
      s[2] = now();
      return;
    }
    s[1] = n;
    ShortInBucket.fill(false);
    Label14[7].SetCaption(text::Format(n, "#0"));
    s[11] = 0;
    s[0] = 2;
  }
  if (s[0] == 2) {
    // A bucket holding another job's metering goes to that job's position first.
    if (TakeUpUndelivered()) return;
    const float b1 = t.BalanceTable[10], b2 = t.BalanceTable[20];
    if (b1 > 500 || b2 > 500) {
      const std::string answer = noyesbox::Show(variant_.QuestionPrefix, noyesbox::CatalogueText(1143));
      if (answer == "3") {
        d[1] = b1 > 500 ? 1.0f : 2.0f;
        // The bucket empties where its mark says its contents belong (a run to no position
        // would find the head at no stop and end on an alarm).
        if (!BucketsRead) ReadBuckets();
        if (const BucketMark& k = Buckets[static_cast<size_t>(b1 > 500 ? 1 : 2)]; k.position > 0) d[11] = k.position;
        d[4] = 0;
        d[3] = 2;
        d[14] = 6000;
        if (variant_.SetsDeliveryElements12And7) {
          d[12] = variant_.EmptyingElement12;
          d[7] = variant_.EmptyingElement7;
        }
        d[0] = 1;
        s[2] = now();
        return;
      }
    }
    d[4] = 5;
    d[11] = s[1];
    d[1] = 2;
    d[0] = 1;
    s[2] = now();
    s[0] = 4;
    return;
  }
  if (s[0] == 4) {
    s[3] = 1;
    s[8] = now();
    int16_t r = 0, f = 0;
    gotos7(r, f);
    if (r == 0) {
      // The last pending station was blocked meanwhile: the position is looked at again.
      s[0] = 1;
      s[2] = now();
      return;
    }
    s[5] = RowTargets[static_cast<size_t>(r)] - RowActuals[static_cast<size_t>(r)];
    s[4] = RowStations[static_cast<size_t>(r)];
    s[9] = r;
    s[0] = 5;
  }
  if (s[0] == 5) {
    if (prodtables::Elapsed(s[8]) < 5) return;
    t.TankFillRequests[1] = 1;
    HoldsTankFill = true;
    s[0] = 10;
  }
  const int b = static_cast<int>(Whole(d[16]));
  const size_t S = static_cast<size_t>(20 * (b - 1));
  auto m = [&](int k) -> float& { return t.MeteringBlocks[S + static_cast<size_t>(k)]; };
  if ((s[0] == 10 || s[0] == 13 || s[0] == 14) && b != 1 && b != 2) {
    // No balance named by the axis-1 station: the run to the position is made again.
    s[0] = 2;
    s[2] = now();
    return;
  }
  if (s[0] == 10) {
    const int r = static_cast<int>(s[9]);
    for (int i = 0; i <= 11; ++i) Label11[i].SetBackColor(0);
    if (r >= 1 && r <= 12) Label11[r - 1].SetBackColor(12);
    const float R = s[5];
    float P;
    if (M >= R) {
      P = R;
      s[5] = 0;
    } else {
      P = M;
      s[5] = R - M;
      if (s[5] < 100) {
        P = s[5];
        s[5] = 0;
      }
    }
    const float output = Whole(s[4]) - static_cast<float>((line - 1) * 12);
    // The bucket is marked with the job before anything pours into it; a mark that cannot be
    // kept holds the portion (tried again a second later).
    BucketMark& mark = Buckets[static_cast<size_t>(b)];
    if (mark.position == 0) {
      mark = {static_cast<int16_t>(s[1]), LoadedQueueRow, 0, t.BalanceTable[static_cast<size_t>(10 * b)]};
      if (!SaveBuckets()) {
        s[5] = R;
        s[2] = now();
        return;
      }
    }
    m(1) = 1;
    m(3) = t.BalanceTable[static_cast<size_t>(10 * b)];
    m(7) = output;
    m(8) = 120;
    m(10) = -77;
    m(11) = P;
    m(12) = t.DeliverySettings[static_cast<size_t>(10 * (b - 1) + 8)];
    m(13) = now();
    m(14) = 0;
    m(15) = output;
    m(16) = static_cast<float>(b);
    m(19) = 0;
    m(20) = 0;
    Label3[3].SetCaption("---");
    Label3[4].SetCaption(text::Format(s[4], "###0.0"));
    s[2] = now();
    s[0] = 13;
    return;
  }
  if (s[0] == 13) {
    Label3[3].SetCaption(text::Format(m(19), "###0.0"));
    Label3[4].SetCaption(text::Format(m(11) - m(20), "####0.0"));
    Bar(Picture1[0], m(11) != 0 ? m(20) / m(11) : 0);
    if (!MeterMarked && m(14) >= 1 && s[9] >= 1 && s[9] <= 12) {
      const int r = static_cast<int>(s[9]);
      const std::string line = text::Format(s[1], "0") + " " + std::to_string(LoadedQueueRow) + " " + std::to_string(r) +
                               " " + std::to_string(b) + " " + text::Format(m(7), "0") + " " +
                               text::Format(m(19), "0.000") + " " + text::Format(RowActuals[static_cast<size_t>(r)], "0.000");
      MeterMarked = files::WriteLines(MeterMarkPath(), {line});
    }
    if (m(1) > 0 || m(10) == -77) return;
    const int r = static_cast<int>(s[9]);
    const float code = m(10);
    const bool failed = code == 995 || code == 996 || code == 997 || code == 998;
    if (r >= 1 && r <= 12) {
      RowActuals[static_cast<size_t>(r)] += m(20);
      ShortInBucket[static_cast<size_t>(r)] = failed && RowOut(r);
    }
    if (BucketMark& mark = Buckets[static_cast<size_t>(b)];
        mark.position == static_cast<int16_t>(s[1]) && mark.queueRow == LoadedQueueRow && m(20) != 0) {
      mark.grams += m(20);
      SaveBuckets();
    }
    // Every finished portion goes into the queue record at once, so that a program end
    // before the position is done never meters it again. A write that fails holds the
    // sequence here until it succeeds.
    const bool written = WriteBack(static_cast<int16_t>(s[1]), false);
    print2();
    for (int16_t& o : StirOutputs)
      if (o > 0) SwitchB(o, 0);
    if (failed) {
      const int16_t k = static_cast<int16_t>(Whole(s[4]));
      bool placed = false;
      for (int i = 0; i <= 5 && !placed; ++i)
        if (text::CInt(text::Val(Text1[i].Text())) == 0) {
          Text1[i].SetText(text::Format(k, "#0"));
          placed = true;
        }
      int filled = 0;
      for (int i = 0; i <= 5; ++i)
        if (text::Val(Text1[i].Text()) > 0) ++filled;
      if (!placed || filled == 6) {
        s[12] = 1;
        Label5[2].SetBackColor(12);
      }
    }
    s[0] = 14;
    if (!written) {
      s[2] = now();
    } else if (MeterMarked) {
      files::DeleteFile(MeterMarkPath());
      MeterMarked = false;
    }
    return;
  }
  if (s[0] == 14) {
    if (FollowUpState[0] > 0) return;
    if (s[11] == 0) {
      s[11] = 1;
      s[13] = t.BalanceTable[30];
      SwitchB(14, 1200);
      // Served again after a restart: what the job took before counts on.
      if (const BucketMark* mark = ServedMark()) s[13] += mark->water;
    }
    s[10] = 0;
    bool deliver = true;
    if (s[5] == 0) {
      int16_t r = 0, f = 0;
      gotos7(r, f);
      if (r == 0) {
        s[10] = 1;
      } else {
        s[5] = RowTargets[static_cast<size_t>(r)] - RowActuals[static_cast<size_t>(r)];
        s[4] = RowStations[static_cast<size_t>(r)];
        s[9] = r;
        if (f == 0 && s[5] + t.BalanceTable[static_cast<size_t>(10 * b)] < M) {
          s[0] = 10;
          s[2] = now();
          deliver = false;
        }
      }
    } else {
      for (int16_t o : StirOutputs)
        if (o > 0) SwitchB(o, 600);
    }
    if (!deliver) return;
    if (!ShortRowsLetGo()) return;
    // The delivery names the position served: a run without a position brings the head
    // home, and the emptying that follows refuses a head that stands at no position.
    d[4] = 7;
    d[11] = s[1];
    d[1] = d[16] == 1 ? 1.0f : 2.0f;
    d[0] = 1;
    DeliveringBucket = static_cast<int16_t>(b);
    s[0] = 15;
    s[2] = now();
    return;
  }
  if (s[0] == 15) {
    FollowUpState[0] = 1;
    s[0] = s[10] == 0 ? 10 : 16;
    s[2] = now();
    if (s[0] == 10) return;
  }
  if (s[0] == 16) {
    if (FollowUpState[0] > 0) return;
    if (!WriteBack(static_cast<int16_t>(s[1]), true)) {
      s[2] = now();  // written again a second later; the position stays served
      return;
    }
    s[0] = 1;
  }
}

void QZAD5X4::Bar(forms::PictureBox& box, float share) {
  auto& c = box.canvas;
  c.Cls();
  const double top = 6975, H = 5928.75;
  c.Line(0, top - H - 100, 495, top - H, forms::QBColor(12), print::LineKind::FilledBox);
  c.Line(0, top - 0.9 * H - 100, 495, top - 0.9 * H, forms::QBColor(7), print::LineKind::FilledBox);
  c.Line(123.75, top - std::clamp(static_cast<double>(share), 0.0, 1.2) * H, 346.5, top, forms::QBColor(10),
         print::LineKind::FilledBox);
}

void QZAD5X4::p15to15() {
  auto& t = T();
  auto& f = FollowUpState;
  auto& d = t.DeliveryBlock;
  Label3[6].SetCaption(text::Format(f[0], "#0"));
  Label3[7].SetCaption(text::Format(d[0], "#0"));
  if (SequenceState[12] == 1 || t.PauseState == 1) return;
  const float M = static_cast<float>(text::Val(t.MaxWeighingText));
  const float w = d[16] == 1 ? t.BalanceTable[20] : t.BalanceTable[10];
  Picture1[1].SetBackColor(0);
  Bar(Picture1[1], M > 0 ? w / M : 0);
  // Once the goods have left the bucket its rinse begins: from then on the bucket holds the
  // position's rinse water, not goods to deliver.
  if (f[0] == 2 && (d[0] == 10 || d[0] == 11) && DeliveringBucket >= 1 && DeliveringBucket <= 2) {
    BucketMark& k = Buckets[static_cast<size_t>(DeliveringBucket)];
    if (k.position > 0 && !k.rinse) {
      k.rinse = true;
      k.grams = 0;
      SaveBuckets();
    }
  }
  if (d[0] > 0 || prodtables::Elapsed(f[2]) < 1) return;
  if (f[0] == 1) {
    d[4] = 0;
    // Rinse water a restart empties is not rinsed again.
    const bool rinseWater = TakingUpBucket > 0 && TakingUpBucket == DeliveringBucket &&
                            Buckets[static_cast<size_t>(TakingUpBucket)].rinse;
    d[3] = rinseWater ? 0.0f : 2.0f;
    d[14] = 0;
    if (variant_.SetsDeliveryElements12And7) d[12] = d[7] = 0;
    d[0] = 88;
    // The emptying of a bucket a restart delivers weighs the water it takes: tank 1 is not
    // filled meanwhile (the run holds it again for its return).
    if (!QZQZ::TwoUnit() && TakingUpBucket > 0 && TakingUpBucket == DeliveringBucket) t.TankFillRequests[1] = 1;
    f[3] = 0;
    f[0] = 2;
    f[2] = prodtables::Now();
  } else if (f[0] == 2) {
    f[0] = 0;
    // The emptying ended normally (an aborted run leaves element 1 at -999): the bucket holds
    // no job any more.
    if (DeliveringBucket >= 1 && DeliveringBucket <= 2 && d[1] != -999) {
      // A bucket a restart delivered: the job's water is what tank 1 lost since its first
      // portion (the sequence that would have written it was cut short).
      if (TakingUpBucket == DeliveringBucket) RecordHeldWater(Buckets[static_cast<size_t>(DeliveringBucket)]);
      Buckets[static_cast<size_t>(DeliveringBucket)] = {};
      SaveBuckets();
    }
    DeliveringBucket = 0;
  }
}

void QZAD5X4::ttcudd(int16_t& position) {
  std::array<bool, 16> skip{};
  position = 0;
  const int16_t group = QZQZ::G().LineNumber;
  for (;;) {
    float best = 999999;
    int16_t bp = 0, error = 0;
    for (int16_t p = 1; p <= 15; ++p) {
      int32_t rows = 0;
      int16_t e = 0;
      newpp::DeliveryQueueFile(11, rows, p, group, e);
      const float start = newpp::G().QueueRow.StartTime();
      const bool candidate = e == 0 && rows > 0 && start > 0;
      Label4[p - 1].SetForeColor(candidate ? 11 : 7);
      if (candidate && !skip[static_cast<size_t>(p)] && start < best) {
        best = start;
        bp = p;
        error = e;
      }
    }
    if (bp == 0) return;
    int16_t first = 0, anyout = 0, mode = error;
    PRINTS(bp, first, anyout, mode);
    if (first > 0) {
      position = bp;
      return;
    }
    // Every pending station of this position is blocked, or its rows are all within the
    // limits: then the record is written back, which completes it. Either way the position
    // is passed over for the rest of this search.
    if (anyout == 0) WriteBack(bp, false);
    skip[static_cast<size_t>(bp)] = true;
  }
}

void QZAD5X4::PRINTS(int16_t position, int16_t& first, int16_t& anyout, int16_t& mode) {
  const int16_t incoming = mode;
  const auto& t = T();
  first = 0;
  anyout = 0;
  for (int i = 0; i <= 11; ++i) {
    Label8[i].SetBackColor(0);
    Label10[i].SetCaption("");
    Label11[i].SetCaption("");
    Label12[i].SetCaption("");
    Label13[i].SetCaption("");
  }
  int32_t rows = 0;
  int16_t error = 0;
  newpp::DeliveryQueueFile(11, rows, position, QZQZ::G().LineNumber, error);
  mode = error;
  const auto q = newpp::G().QueueRow;
  if (rows <= 0 || q.StartTime() == 0 || error != 0) return;
  if (incoming != -77) {
    LoadedPosition = position;
    LoadedQueueRow = rows;
    LoadLetGo(position, rows, q.StartTime());
  }
  for (int i = 1; i <= 12; ++i) {
    const size_t u = static_cast<size_t>(i);
    if (incoming != -77) {
      RowStations[u] = 0;
      RowTargets[u] = RowActuals[u] = RowExtraWeights[u] = 0;
      if (q.Station(i) > 0) {
        RowStations[u] = q.Station(i);
        RowTargets[u] = q.Target(i);
        RowActuals[u] = q.Actual(i);
        RowExtraWeights[u] = q.Fourth(i);
      }
    }
    int c = 8;
    if (q.Station(i) > 0) {
      c = 15;
      Label10[i - 1].SetCaption(text::Format(q.Station(i), "###0"));
      Label12[i - 1].SetCaption(text::Format(q.Target(i), "###0.0"));
      const float dd = q.Target(i) - q.Actual(i);
      // A row the operator let go short is complete for the choice of the next station.
      const bool letGo = LoadedPosition == position && LoadedQueueRow == rows && ShortAccepted[u];
      if (!letGo && newpp::RowPending(q.Target(i), q.Actual(i), t.DeliverySettings[8], t.DeliverySettings[9])) {
        anyout = 1;
        c = 11;
        if (Blocked(q.Station(i)))
          c = 12;
        else if (first == 0)
          first = q.Station(i);
      }
      Label13[i - 1].SetCaption(text::Format(dd, "###0.0"));
      Label11[i - 1].SetCaption(text::Format(q.Fourth(i) / 1000, "###0.0##"));
    }
    Label8[i - 1].SetForeColor(c);
  }
  if (first > 0)
    for (int i = 1; i <= 12; ++i)
      if (q.Station(i) == first) {
        Label8[i - 1].SetBackColor(9);
        break;
      }
}

void QZAD5X4::gotos7(int16_t& row, int16_t& second) {
  StirOutputs = {0, 0};
  row = 0;
  second = 0;
  auto search = [&](bool a, int exclude) {
    float best = 999999;
    int found = 0;
    for (int i = 1; i <= 12; ++i) {
      const size_t u = static_cast<size_t>(i);
      if (RowStations[u] <= 0 || i == exclude) continue;
      if (a && RowExtraWeights[u] != 0) continue;
      if (!RowToMeter(i) || Blocked(RowStations[u])) continue;
      const float d = RowTargets[u] - RowActuals[u];
      if (d < best) {
        best = d;
        found = i;
      }
    }
    return found;
  };
  const int a = search(true, 0);
  if (a > 0) {
    row = static_cast<int16_t>(a);
    StirOutputs[0] = row;
    const int a2 = search(true, a);
    if (a2 > 0) {
      StirOutputs[1] = static_cast<int16_t>(a2);
    } else if (const int b2 = search(false, a); b2 > 0) {
      StirOutputs[1] = static_cast<int16_t>(b2);
    }
  } else if (const int b = search(false, 0); b > 0) {
    second = 1;
    row = static_cast<int16_t>(b);
    StirOutputs[0] = row;
    StirOutputs[1] = static_cast<int16_t>(search(false, b));
  }
  const int line = QZQZ::G().LineNumber;
  for (int16_t& o : StirOutputs)
    if (o > 0) {
      o = static_cast<int16_t>(RowStations[static_cast<size_t>(o)] - (line - 1) * 12);
      SwitchB(o, 600);
    }
}

void QZAD5X4::print2() {
  for (int i = 1; i <= 12; ++i) {
    const size_t u = static_cast<size_t>(i);
    if (RowStations[u] < 1) {
      Label10[i - 1].SetCaption("");
      Label11[i - 1].SetCaption("");
      Label12[i - 1].SetCaption("");
      Label13[i - 1].SetCaption("");
      Label8[i - 1].SetBackColor(0);
      continue;
    }
    Label10[i - 1].SetCaption(text::Format(RowStations[u], "###0"));
    Label12[i - 1].SetCaption(text::Format(RowTargets[u], "###0.0"));
    Label13[i - 1].SetCaption(text::Format(RowTargets[u] - RowActuals[u], "###0.0"));
    Label11[i - 1].SetCaption(RowExtraWeights[u] > 0 ? text::Format(RowExtraWeights[u] / 1000, "###0.0##") : "-");
    Label8[i - 1].SetBackColor(RowOut(i) ? (Blocked(RowStations[u]) ? 12 : 9) : 0);
  }
}

bool QZAD5X4::WriteBack(int16_t position, bool water) {
  if (position != LoadedPosition || LoadedQueueRow < 1) return true;
  const int16_t group = QZQZ::G().LineNumber;
  bool open = false;   // a row still to meter that the operator did not let go
  bool letGo = false;  // a short row the operator let go
  float start = 0;     // the record's start time as read
  const int16_t error = ChangeQueueRow(position, LoadedQueueRow, [&](prodrecords::DeliveryQueueRecord& q) {
    for (int i = 1; i <= 12; ++i) {
      if (q.Station(i) <= 0) continue;
      q.SetActual(i, RowActuals[static_cast<size_t>(i)]);
      if (RowOut(i) && !ShortAccepted[static_cast<size_t>(i)]) open = true;
    }
    // The water taken: what tank 1 lost since the first portion, never less than nothing.
    if (water && SequenceState[11] > 0) q.SetTankWater(q.TankWater() + std::max(0.0f, SequenceState[13] - T().BalanceTable[30]));
    // A record whose short rows were all let go is complete: it is not chosen again.
    for (int i = 1; i <= 12; ++i) letGo = letGo || (ShortAccepted[static_cast<size_t>(i)] && RowOut(i));
    start = q.StartTime();
    if (letGo && !open) q.SetStartTime(0);
  });
  // A complete record needs its rows let go no longer; a file left with them holds only
  // lines that no record matches, so a failure to drop them is harmless.
  if (error == 0 && !open && letGo) KeepLetGo(position, LoadedQueueRow, start, false);
  if (error == 0) {
    WriteOwed = false;
    if (!writeFault_.empty()) {
      writeFault_.clear();
      ShowFaults();
    }
    return true;
  }
  const std::string words = UnwrittenWeightsWords(newpp::DeliveryQueuePath(position, group));
  if (!WriteOwed) notice::Tell(words, Caption());
  writeFault_ = words;
  ShowFaults();
  WriteOwed = true;
  return false;
}

bool QZAD5X4::ShortRowsLetGo() {
  std::string rows;
  for (int r = 1; r <= 12; ++r) {
    const size_t i = static_cast<size_t>(r);
    if (!ShortInBucket[i] || !RowOut(r) || ShortAccepted[i]) continue;
    rows += (rows.empty() ? "" : ", ") + text::Format(RowStations[i], "#0") + " (" +
            text::Format(RowTargets[i] - RowActuals[i], "###0.0") + " g)";
  }
  if (!rows.empty()) {
    const std::string answer = noyesbox::Show(
        variant_.QuestionPrefix, "站 " + rows + " 未達目標，仍要送出嗎？ Station " + rows +
                                     " is short of its target: deliver the bucket as it is?");
    if (answer != "3") {
      // Held: the operator mends the cause (a block box emptied meters the row again into
      // this bucket) and goes on with the pause button, which asks again.
      SequenceState[12] = 1;
      Label5[2].SetBackColor(12);
      return false;
    }
    const auto before = ShortAccepted;
    for (int r = 1; r <= 12; ++r)
      if (ShortInBucket[static_cast<size_t>(r)] && RowOut(r)) ShortAccepted[static_cast<size_t>(r)] = true;
    // Let go before the bucket leaves: a restart does not meter these rows again, neither
    // while other rows of the record are pending (the let-go file) nor once it is complete.
    int32_t queueRow = LoadedQueueRow;
    int16_t error = 0;
    newpp::DeliveryQueueFile(1, queueRow, LoadedPosition, QZQZ::G().LineNumber, error);
    if (error != 0 || !KeepLetGo(LoadedPosition, LoadedQueueRow, newpp::G().QueueRow.StartTime(), true)) {
      ShortAccepted = before;
      SequenceState[12] = 1;
      Label5[2].SetBackColor(12);
      notice::Tell("無法記錄放行的站 " + LetGoPath() + " The stations let go cannot be recorded in " + LetGoPath() +
                       ": the bucket stays; go on with the pause button when the disk has room",
                   Caption());
      return false;
    }
    if (!WriteBack(static_cast<int16_t>(SequenceState[1]), false)) return false;
  }
  ShortInBucket.fill(false);
  return true;
}

void QZAD5X4::pk15put(int16_t position) { WriteBack(position, true); }

std::string QZAD5X4::LetGoPath() {
  return QZQZ::G().BaseFolder + "\\DAT2\\qzletgo" + std::to_string(QZQZ::G().LineNumber) + ".dat";
}

namespace {
// A line of the let-go file: position, queue row, the record's start time, row.
struct LetGoLine {
  int position = 0;
  int32_t queueRow = 0;
  float start = 0;
  int row = 0;
};
std::vector<LetGoLine> ReadLetGoLines(const std::string& path) {
  std::vector<LetGoLine> out;
  std::vector<std::string> lines;
  if (!files::ReadLines(path, lines)) return out;
  for (const auto& l : lines) {
    std::istringstream in(l);
    LetGoLine g;
    if (in >> g.position >> g.queueRow >> g.start >> g.row && g.row >= 1 && g.row <= 12) out.push_back(g);
  }
  return out;
}
std::string StartText(float start) { return text::Format(start, "0.000"); }
}  // namespace

bool QZAD5X4::KeepLetGo(int16_t position, int32_t queueRow, float start, bool add) {
  const std::string path = LetGoPath();
  std::vector<std::string> kept;
  bool dropped = false;
  for (const auto& g : ReadLetGoLines(path)) {
    if (g.position == position && g.queueRow == queueRow && StartText(g.start) == StartText(start)) {
      dropped = true;
      continue;
    }
    kept.push_back(std::to_string(g.position) + " " + std::to_string(g.queueRow) + " " + StartText(g.start) + " " +
                   std::to_string(g.row));
  }
  if (add)
    for (int r = 1; r <= 12; ++r)
      if (ShortAccepted[static_cast<size_t>(r)])
        kept.push_back(std::to_string(position) + " " + std::to_string(queueRow) + " " + StartText(start) + " " +
                       std::to_string(r));
  if (kept.empty()) return !dropped || files::DeleteFile(path) || !files::Exists(path);
  return files::WriteLines(path, kept);
}

void QZAD5X4::LoadLetGo(int16_t position, int32_t queueRow, float start) {
  ShortAccepted.fill(false);
  for (const auto& g : ReadLetGoLines(LetGoPath()))
    if (g.position == position && g.queueRow == queueRow && StartText(g.start) == StartText(start))
      ShortAccepted[static_cast<size_t>(g.row)] = true;
}

std::string QZAD5X4::MeterMarkPath() {
  return QZQZ::G().BaseFolder + "\\DAT2\\qzmeter" + std::to_string(QZQZ::G().LineNumber) + ".dat";
}

bool QZAD5X4::TakeUpCutMetering() {
  auto& t = T();
  if (!MeterMarkChecked) {
    MeterMarkChecked = true;
    std::vector<std::string> lines;
    if (!files::ReadLines(MeterMarkPath(), lines) || lines.empty()) return false;
    std::istringstream in(lines[0]);
    MeterMark k;
    if (!(in >> k.position >> k.queueRow >> k.row >> k.balance >> k.output >> k.tare >> k.before) || k.position < 1 ||
        k.position > 15 || k.queueRow < 1 || k.row < 1 || k.row > 12 || k.balance < 1 || k.balance > 2 ||
        k.output < 1 || k.output > 12) {
      files::DeleteFile(MeterMarkPath());
      return false;
    }
    // The valve the killed program opened is closed, and the balance counts as not settled
    // until three readings taken from now on agree.
    t.OutputTableA[static_cast<size_t>(k.output)] = 0;
    t.OutputTableA[static_cast<size_t>(t.OutputStartOffsetA + k.output)] = 0;
    const size_t B = static_cast<size_t>(10 * (k.balance - 1));
    t.BalanceTable[B + 1] = -999999;
    t.BalanceTable[B + 2] = -99998;
    t.BalanceTable[B + 3] = -99997;
    t.BalanceTable[B + 8] = 12;
    RecoverSince = prodtables::Now();
    cut_ = k;
  }
  if (!cut_) return false;
  const MeterMark& k = *cut_;
  const size_t B = static_cast<size_t>(10 * (k.balance - 1));
  const bool silent = lundr::LinkLoaded() && lundr::Link().LineSilent();
  if (prodtables::Elapsed(RecoverSince) < 3 || StartA(k.output) > 0 || t.BalanceTable[B + 8] == 12 || silent) return true;
  // What the balance took for the row since the metering began is the row's.
  // The two-unit machine meters off a balance on a channel marked so: the amount is what the
  // balance lost.
  const float sign = QZQZ::TwoUnit() && t.BalanceMinusFlags[static_cast<size_t>(k.balance)] == 1 ? -1.0f : 1.0f;
  const float taken = std::max(0.0f, sign * (t.BalanceTable[B + 10] - k.tare));
  const int16_t group = QZQZ::G().LineNumber;
  const int16_t error = ChangeQueueRow(k.position, k.queueRow, [&](prodrecords::DeliveryQueueRecord& q) {
    if (q.Station(k.row) > 0) q.SetActual(k.row, k.before + taken);
  });
  // What the cut metering poured is in the job's bucket: its mark says so.
  if (error == 0 && k.balance >= 1 && k.balance <= 2) {
    if (!BucketsRead) ReadBuckets();
    BucketMark& mark = Buckets[static_cast<size_t>(k.balance)];
    if (mark.position == k.position && mark.queueRow == k.queueRow && !mark.rinse) {
      mark.grams += taken;
      SaveBuckets();
    }
  }
  if (error != 0) {
    const std::string words = UnwrittenCutWords(newpp::DeliveryQueuePath(k.position, group));
    if (!WriteOwed) notice::Tell(words, Caption());
    writeFault_ = words;
    ShowFaults();
    WriteOwed = true;
    RecoverSince = prodtables::Now() - 2;  // written again a second later
    return true;
  }
  WriteOwed = false;
  if (!writeFault_.empty()) {
    writeFault_.clear();
    ShowFaults();
  }
  files::DeleteFile(MeterMarkPath());
  cut_.reset();
  return false;
}

std::string QZAD5X4::BucketMarkPath() {
  return QZQZ::G().BaseFolder + "\\DAT2\\qzbucket" + std::to_string(QZQZ::G().LineNumber) + ".dat";
}

void QZAD5X4::ReadBuckets() {
  BucketsRead = true;
  bucketsReadAt_ = prodtables::Now();
  std::vector<std::string> lines;
  if (!files::ReadLines(BucketMarkPath(), lines)) return;
  for (const auto& l : lines) {
    std::istringstream in(l);
    int b = 0;
    BucketMark k;
    if (in >> b >> k.position >> k.queueRow >> k.grams >> k.tare && b >= 1 && b <= 2 && k.position >= 1 &&
        k.position <= 15 && k.queueRow >= 1) {
      // Marks written before the water and the contents were kept hold goods.
      int rinse = 0;
      if (!(in >> k.water)) k.water = 0;
      else if (in >> rinse) k.rinse = rinse == 1;
      Buckets[static_cast<size_t>(b)] = k;
    }
  }
}

bool QZAD5X4::SaveBuckets() {
  std::vector<std::string> lines;
  for (int b = 1; b <= 2; ++b) {
    const BucketMark& k = Buckets[static_cast<size_t>(b)];
    if (k.position > 0)
      lines.push_back(std::to_string(b) + " " + std::to_string(k.position) + " " + std::to_string(k.queueRow) + " " +
                      text::Format(k.grams, "0.000") + " " + text::Format(k.tare, "0.000") + " " +
                      text::Format(k.water, "0.000") + (k.rinse ? " 1" : " 0"));
  }
  const std::string path = BucketMarkPath();
  const bool ok = lines.empty() ? files::DeleteFile(path) || !files::Exists(path) : files::WriteLines(path, lines);
  if (ok) {
    bucketsOwed_ = false;
    if (!markFault_.empty()) {
      markFault_.clear();
      ShowFaults();
    }
    return true;
  }
  const std::string words = UnrecordedBucketsWords(path);
  if (!bucketsOwed_) notice::Tell(words, Caption());
  bucketsOwed_ = true;
  markFault_ = words;
  ShowFaults();
  return false;
}

float QZAD5X4::GoodsIn(int b) const {
  const BucketMark& k = Buckets[static_cast<size_t>(b)];
  // The two-unit machine meters off a balance on a channel marked so: what it lost is metered.
  const float sign = QZQZ::TwoUnit() && T().BalanceMinusFlags[static_cast<size_t>(b)] == 1 ? -1.0f : 1.0f;
  return sign * (T().BalanceTable[static_cast<size_t>(10 * b)] - k.tare);
}

bool QZAD5X4::BucketHoldsGoods(int b) const {
  return GoodsIn(b) > std::max(50.0f, 0.5f * Buckets[static_cast<size_t>(b)].grams);
}

bool QZAD5X4::TakeUpUndelivered() {
  auto& t = T();
  auto& s = SequenceState;
  auto& d = t.DeliveryBlock;
  // The delivery of a held bucket runs (its run, then the emptying).
  if (FollowUpState[0] > 0 || (TakingUpBucket > 0 && d[0] > 0)) return true;
  if (TakingUpBucket > 0) {
    TakingUpBucket = 0;
    bucketFault_.clear();
    ShowFaults();
  }
  // The question stands without holding anything (the machine cycle goes on); its answer is
  // taken once the box has closed. A box of another question that took its place asks again.
  const bool boxStands = noyesbox::BoxMade() && noyesbox::Box().Loaded();
  if (askedBucket_ > 0) {
    if (boxStands && noyesbox::Box().Label1[0].Caption() == askedText_) return true;
    const int b = askedBucket_;
    askedBucket_ = 0;
    const std::string answer = boxStands ? std::string() : noyesbox::MessageBoxString();
    BucketMark& k = Buckets[static_cast<size_t>(b)];
    if (k.position > 0 && answer == "3") {
      d[4] = 7;
      d[11] = k.position;
      d[1] = static_cast<float>(b);
      d[3] = 0;
      d[0] = 1;
      FollowUpState[0] = 1;
      FollowUpState[2] = prodtables::Now();
      DeliveringBucket = static_cast<int16_t>(b);
      TakingUpBucket = static_cast<int16_t>(b);
      bucketFault_ = BucketDeliveredWords(askedWords_, k.position);
      ShowFaults();
      s[2] = prodtables::Now();
      return true;
    }
    if (k.position > 0 && answer == "4") {
      // Held: no other job meters into it. The pause button asks again.
      s[12] = 1;
      Label5[2].SetBackColor(12);
      bucketFault_ = BucketKeptWords(askedWords_);
      ShowFaults();
      s[2] = prodtables::Now();
      return true;
    }
  }
  // The balances are judged once the line answers and they have settled after the start.
  const bool silent = lundr::LinkLoaded() && lundr::Link().LineSilent();
  // The job the sequence serves now meters on into its own bucket.
  const bool serving = s[0] == 2;
  for (int b = 1; b <= 2; ++b) {
    BucketMark& k = Buckets[static_cast<size_t>(b)];
    if (k.position == 0) continue;
    if (serving && k.position == LoadedPosition && k.queueRow == LoadedQueueRow) continue;
    if (prodtables::Elapsed(bucketsReadAt_) < 3 || silent || t.BalanceTable[static_cast<size_t>(10 * b - 2)] == 12) {
      s[2] = prodtables::Now();
      return true;
    }
    if (!BucketHoldsGoods(b)) {
      // Emptied since (the emptying ended before the kill, or by hand): nothing to deliver.
      k = {};
      SaveBuckets();
      continue;
    }
    int32_t rows = 0;
    int16_t error = 0;
    newpp::JobFile(11, rows, k.position, error);
    const std::string code = error == 0 && rows > 0 ? text::Trim(newpp::G().JobRow.RecipeCode()) : std::string();
    const std::string words = k.rinse ? RinseWaterWords(b, k.position, GoodsIn(b)) : HeldBucketWords(b, k.position, code, GoodsIn(b));
    s[2] = prodtables::Now();
    // Another question stands: this one waits for it.
    if (boxStands) return true;
    askedText_ = k.rinse ? RinseWaterQuestion(words, k.position) : HeldBucketQuestion(words, k.position);
    askedWords_ = words;
    noyesbox::Show(variant_.QuestionPrefix, askedText_, false);
    askedBucket_ = static_cast<int16_t>(b);
    bucketFault_ = words;
    ShowFaults();
    return true;
  }
  if (!bucketFault_.empty()) {
    bucketFault_.clear();
    ShowFaults();
  }
  return false;
}

QZAD5X4::BucketMark* QZAD5X4::ServedMark() {
  for (int b = 1; b <= 2; ++b) {
    BucketMark& k = Buckets[static_cast<size_t>(b)];
    if (k.position > 0 && k.position == static_cast<int16_t>(SequenceState[1]) && k.queueRow == LoadedQueueRow) return &k;
  }
  return nullptr;
}

void QZAD5X4::RecordHeldWater(const BucketMark& k) {
  // The two-unit machine keeps no tank water in its queues.
  if (QZQZ::TwoUnit() || k.position < 1 || k.queueRow < 1) return;
  const int16_t group = QZQZ::G().LineNumber;
  const int16_t error = ChangeQueueRow(k.position, k.queueRow, [&](prodrecords::DeliveryQueueRecord& q) {
    // What it took before the restart and what the emptying took (element 7 of the run).
    q.SetTankWater(q.TankWater() + k.water + std::max(0.0f, T().DeliveryBlock[7]));
  });
  if (error != 0)
    notice::Tell("佇列檔無法寫入 " + newpp::DeliveryQueuePath(k.position, group) + "：用水量未記錄 The queue file " +
                     newpp::DeliveryQueuePath(k.position, group) + " cannot be written: the water position " +
                     std::to_string(k.position) + " took is not recorded",
                 Caption());
}

std::string QZAD5X4::HeldBucketWords(int bucket, int position, const std::string& code, float grams) {
  const std::string p = std::to_string(position), bb = std::to_string(bucket);
  const std::string g = text::Trim(text::Format(grams, "####0"));
  const std::string job = code.empty() ? "" : " " + code;
  return "桶 " + bb + " 內有位置 " + p + " 工作" + job + " 已計量未送出的 " + g + " g Bucket " + bb + " holds " + g +
         " g metered for position " + p + (code.empty() ? "" : " (job " + code + ")") + " that was not delivered";
}

std::string QZAD5X4::RinseWaterWords(int bucket, int position, float grams) {
  const std::string p = std::to_string(position), bb = std::to_string(bucket);
  const std::string g = text::Trim(text::Format(grams, "####0"));
  return "桶 " + bb + " 內有位置 " + p + " 的沖洗水 " + g + " g（貨已送出） Bucket " + bb + " holds " + g +
         " g of rinse water of position " + p + " (its goods were delivered)";
}

std::string QZAD5X4::RinseWaterQuestion(const std::string& words, int position) {
  const std::string p = std::to_string(position);
  return words + "：現在排到位置 " + p + " 嗎？ Empty it to position " + p + " now?";
}

std::string QZAD5X4::HeldBucketQuestion(const std::string& words, int position) {
  const std::string p = std::to_string(position);
  return words + "：現在送到位置 " + p + " 嗎？ Deliver it to position " + p + " now?";
}

std::string QZAD5X4::UnwrittenWeightsWords(const std::string& path) {
  return "佇列檔無法寫入 " + path + "：計量的重量尚未記錄，機器停在此工作，每秒再寫入 The queue file " + path +
         " cannot be written: the weights metered are not recorded yet; the machine holds at this job and writes them "
         "again every second";
}

std::string QZAD5X4::UnwrittenCutWords(const std::string& path) {
  return "佇列檔無法寫入 " + path + "：中斷的計量重量尚未記錄 The queue file " + path +
         " cannot be written: the weight of the metering cut short is not recorded yet; the machine holds until it is "
         "and writes it again every second";
}

std::string QZAD5X4::UnrecordedBucketsWords(const std::string& path) {
  return "無法記錄桶內的工作 " + path + " What the buckets hold cannot be recorded in " + path + ": it is written again every second";
}

std::string QZAD5X4::BucketDeliveredWords(const std::string& words, int position) {
  return words + "：送出中 It is being delivered to position " + std::to_string(position);
}

std::string QZAD5X4::BucketKeptWords(const std::string& words) {
  return words + "：保留，請先清空再解除暫停 It is held: empty it, then release the pause";
}

void QZAD5X4::ShowFaults() {
  std::string words;
  for (const std::string* w : {&writeFault_, &markFault_, &bucketFault_})
    if (!w->empty()) words += (words.empty() ? "" : "\n") + *w;
  const bool changed = fault_ != words;
  fault_ = words;
  StatusLabel.SetCaption(words);
  StatusLabel.SetVisible(!words.empty());
  if (changed && faultShown) faultShown();
}

void QZAD5X4::Label5_Click(int index) {
  if (index != 2) return;
  SequenceState[12] += 1;
  if (SequenceState[12] > 1) SequenceState[12] = 0;
  Label5[2].SetBackColor(SequenceState[12] == 1 ? 12 : 0);
}

void QZAD5X4::Label4_Click(int index) {
  int16_t first = 0, anyout = 0, mode = -77;
  PRINTS(static_cast<int16_t>(index + 1), first, anyout, mode);
}

void QZAD5X4::Command1_Click(int index) {
  if (index != 0 || !variant_.EndButton) return;
  if (variant_.OnEnd) variant_.OnEnd();
  SetWindowState(1);
}

void QZAD5X4::Text1_GotFocus(int index) {
  Text1[index].SetMaxLength(0);
  Text1[index].SetSelStart(0);
}

void QZAD5X4::Text1_KeyPress(int index, int& key) {
  if (key == forms::vbKeyReturn) {
    key = 0;
    const int next = index >= 7 ? 0 : index + 1;
    if (!Text1[next].SetFocus() && next == 7) Text1[0].SetFocus();
    return;
  }
  Text1[index].SetSelLength(1);
}

void QZAD5X4::Text1_KeyDown(int index, int& code, int) {
  if (code == forms::vbKeyUp && index > 0) Text1[index - 1].SetFocus();
}

void QZAD5X4::Text1_LostFocus(int index) {
  const std::string v = text::Trim(Text1[index].Text());
  const int line = QZQZ::G().LineNumber;
  const int n = text::CInt(text::Val(v));
  if (v.size() >= 3 || n < (line - 1) * 12 + 1 || n > line * 12) Text1[index].SetText("");
}
