// The DPI a window or a screen point is shown at, asked the newest way the system offers:
// per window (user32's GetDpiForWindow), per monitor (shcore's GetDpiForMonitor), or the
// screen's one DPI on systems older than either; the calls are looked up at run time.
//
// Threads: any thread; the look-ups are made once.
#pragma once

#include <windows.h>

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace quorbel {

// The DPI of the monitor the window is on; the screen's when the system cannot say.
int dpiForWindow(HWND window);
// The DPI of the monitor nearest to a screen point (where a window is about to open).
int dpiForPoint(POINT point);
// The screen's own DPI (the system DPI of older systems).
int screenDpi();

// The small-icon size (SM_CXSMICON) at a DPI.
int smallIconSize(int dpi);

// The system's non-client metrics (menu, status and message fonts) at a DPI: the fonts a
// per-monitor-aware program draws its tooltips and dialogs' own text with.
bool nonClientMetricsForDpi(NONCLIENTMETRICSA& metrics, int dpi);

}  // namespace quorbel
