// The windows the main screen opens (modeless), each created once and shown again.
#pragma once

namespace kelvbwindows {
void ShowManualPanel();  // QZKELVA
void ShowSettings();     // KELVC
void ShowLogViewer();    // QZKELVD
void ShowJobSheet();     // AD2007E
// Drops every window (tests).
void Reset();
}  // namespace kelvbwindows
