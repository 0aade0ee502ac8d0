// PP01: the balance line reader. Every tick it takes what the balance port holds, finds the
// last complete line, stores the weight and decides from the last readings whether the
// balance is stable.
#include <cmath>

#include "console/PP01.h"
#include "console/consoletables.h"
#include "platform/text/text.h"

using consoletables::MS;
using consoletables::T;

namespace {
constexpr int kGreen = 10, kRed = 12;
constexpr int kMaxReopens = 30;
}  // namespace

void PP01::autoc(int16_t balance) {
  if (balance != 1 && balance != 2) return;
  if (PortUnusable[1 + balance] != 0) return;
  if (BalancePortFailed[balance] != 0) {
    // The reader gave up on the port: it is tried again a while later, so that a balance whose
    // device comes back is read again.
    if (text::ElapsedSince(BalanceFailedStamp[balance]) < kReopenSeconds) return;
    BalancePortFailed[balance] = 0;
  }
  serial::Port& port = MSComm2[balance - 1];
  const int b = balance == 1 ? 0 : 50;
  const int L = BalanceLineLength, c = BalanceWeightColumn;
  auto& t = T();

  std::string taken;
  int reopens = 0;
  for (;;) {
    int count = port.InBufferCount();
    bool failed = port.LastError() != 0;
    if (!failed && count >= L) {
      port.SetInputLen(0);
      taken = port.Input();
      failed = port.LastError() != 0;
    }
    if (!failed) break;
    // A lost line (the device went away) is opened again by the serial layer once a second;
    // closing and opening it here would only fail while the device is away. The screen tells it.
    if (port.LineLost()) {
      WatchLines();
      return;
    }
    // The port failed: reopen it and try the read again.
    if (++reopens > kMaxReopens) {
      BalancePortFailed[balance] = 1;
      BalanceFailedStamp[balance] = text::Timer();
      WatchLines();
      return;
    }
    port.SetPortOpen(false);
    port.SetCommPort(PortNumber[1 + balance]);
    port.SetSettings(BalanceLineSettings);
    port.SetDTREnable(true);
    port.SetRTSEnable(true);
    port.SetPortOpen(true);
    BalanceReopenCount[balance]++;
    Label18[balance - 1].SetCaption(text::Format(BalanceReopenCount[balance], "###0"));
    taken.clear();
  }
  if (LineLost[1 + balance]) WatchLines();  // the line is back
  if (taken.empty() || L < 3) return;

  // The last CR LF that closes a whole line.
  const long len = static_cast<long>(taken.size());
  long from = len - (L - 1);  // 1-based start of the search
  if (from < 1) from = 1;
  long h = -1;  // 1-based position of the CR
  for (long pos = len - 1; pos >= from; --pos) {
    if (taken[pos - 1] == '\r' && taken[pos] == '\n') {
      h = pos;
      break;
    }
  }
  if (h < L - 1) return;  // no complete line: what was taken is dropped
  std::string line = taken.substr(static_cast<size_t>(h - 1 - (L - 2)), static_cast<size_t>(L - 2));
  std::string weightText = c >= 1 && c <= static_cast<int>(line.size()) ? line.substr(c - 1, L - c - 1) : "";
  float weight = static_cast<float>(text::Val(text::Trim(weightText)));
  MS(b + 2) = weight;

  const int N = t.HistoryLength > 0 ? t.HistoryLength : 3;
  MS(b + 34) += 1;
  if (MS(b + 34) > N || MS(b + 34) < 1) MS(b + 34) = 1;
  t.BalanceHistory[b + static_cast<int>(MS(b + 34)) - 1] = weight;

  bool stable = true;
  const float x1 = t.BalanceHistory[b];
  for (int j = 2; j <= N; ++j) {
    float xj = t.BalanceHistory[b + j - 1];
    if (xj == -9999.0f || std::fabs(xj - x1) > MS(88) + 0.005 + 1e-6) {
      stable = false;
      break;
    }
  }
  if (!stable) MS(b + 1) = static_cast<float>(text::Timer());
  MS(b + 13) = static_cast<float>(text::Timer());
  MS(b + 0) = stable ? 2 : 12;
  forms::Label& shown = Label5[balance - 1];
  shown.SetCaption(text::Format(weight, "####0.00"));
  shown.SetBackColor(stable ? kGreen : kRed);
  if (ZeroRequest[balance] == 2)
    Label5[1 + balance].SetCaption(text::Format(weight - ZeroReference[balance], "####0.00"));
  forms::DoEvents();
}
