// The list view's window: the "Quorbel_ListView" class, its messages turned into the
// portable events of list_view.h, and its painting from the playlist skin.
// Threads: user-interface thread only.
#pragma once

#include <windows.h>

#include "playlist_window/list_view.h"

namespace quorbel {

// Registers the class (again is harmless) and creates the child window with its record;
// none when either fails. The window owns the record and frees it at WM_NCDESTROY.
ListView* createListView(HWND parent, int x, int y, int width, int height);

// The sizes the control takes from the playlist skin (also what the tests predict with).
ListMetrics listMetricsFromSkin();
// The skin was built anew for another DPI: its font's row height, its scroll bars' sizes
// and the divider's reach at that DPI.
void refreshListViewForDpi(ListView* lv, int dpi);

// How the auto-repeat timer is started: SetTimer with the control's timer id. Tests put
// their own here to count steps without waiting; none restores SetTimer.
using ListTimerStart = void (*)(ListView* lv, unsigned periodMs);
void setListTimerStart(ListTimerStart start);

// Paints the control's area clip (control coordinates) through an off-screen bitmap into
// target, whose coordinates are the control's: what WM_PAINT does with its clip box.
void paintListView(ListView* lv, HDC target, const RECT& clip);

}  // namespace quorbel
