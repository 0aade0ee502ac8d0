// The windows the main screen opens (modeless), each created once and shown again.
#pragma once

struct AD2007E;
struct QZKELVD;

namespace kelvbwindows {
void ShowManualPanel();  // QZKELVA
void ShowSettings();     // KELVC
void ShowLogViewer();    // QZKELVD
void ShowJobSheet();     // AD2007E
// The windows once shown (null before).
struct AD2007E* JobSheet();
struct QZKELVD* LogViewer();
// Drops every window (tests).
void Reset();
}  // namespace kelvbwindows
