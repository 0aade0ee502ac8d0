// The windows the main screen opens (modeless), each created once and shown again.
#pragma once

struct AD2007E;
struct QZKELVD;
struct QZKELVA;
struct KELVC;
struct KELVB;
struct KELVH;
struct KELVG;
struct KELVF;
struct KELVD;

namespace kelvbwindows {
void ShowManualPanel();  // QZKELVA
void ShowSettings();     // KELVC
void ShowLogViewer();    // QZKELVD
void ShowJobSheet();     // AD2007E
// The set-up windows of the manual panel by its button: 4 KELVD, 5 KELVG, 6 KELVH, 7 KELVB, 8 KELVF.
void ShowSetupWindow(int button);
// The windows once shown (null before).
struct AD2007E* JobSheet();
struct QZKELVD* LogViewer();
struct QZKELVA* ManualPanel();
struct KELVC* Settings();
struct KELVB* PreparedSolutions();
struct KELVH* BottleData();
struct KELVG* Places();
struct KELVF* Calibration();
struct KELVD* TurntablePositions();
// Drops every window (tests).
void Reset();
}  // namespace kelvbwindows
