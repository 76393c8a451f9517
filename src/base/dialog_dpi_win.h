// The program's own dialogs at the DPI of the monitor they are on. A per-monitor-aware
// program's dialogs come laid out for the monitor on today's Windows, not on Wine, and
// neither lays them out again when they move to another monitor as this one does
// (the system's own relayout is turned off, so the two never both act).
//
// Threads: the thread that runs the dialog.
#pragma once

#include <windows.h>

namespace quorbel {

// The point size every dialog template of the program names.
inline constexpr int kDialogFontPoints = 8;

// Called first thing in a dialog procedure. At WM_INITDIALOG it lays the dialog out
// for its monitor when the system has not (the font and every control's rectangle
// once, from the template's layout, so that 96 DPI is the template's own); at
// WM_DPICHANGED it lays it out again for the new DPI and moves it to the suggested
// rectangle's top-left (the top-left it has when none comes); at WM_DESTROY it lets go.
// True when the message needs nothing more from the procedure (WM_DPICHANGED).
bool dialogDpiMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The DPI the dialog is laid out at: 96 for one that never came through the above.
int dialogDpi(HWND dialog);

}  // namespace quorbel
