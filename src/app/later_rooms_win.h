// Where start-up calls rooms that come after it: the tray icon, the playlist skin and the
// interface window class, and the playlist window; later_rooms_win.cpp holds every body,
// so that start-up itself includes none of those rooms.
//
// Threads: user-interface thread only.
#pragma once

#include <windows.h>

namespace quorbel {

// --- the playlist skin and the interface window class ---------------------------------
// Step 7: the built-in playlist skin from resource 192, kept for the playlist window.
void loadPlaylistSkinAtStartUp();
// Step 25, first half: the interface window class; 0 when it could not be registered.
int registerInterfaceClassAtStartUp();
// After the loop: the playlist skin freed, the interface window class unregistered.
void releasePlaylistSkinAtExit();
void unregisterInterfaceClassAtExit();

// --- the tray icon --------------------------------------------------------------------
// Step 22: the icon beside the player window.
void createTrayIconAtStartUp(HWND player);
// Timer 666, every 100 ms: the rotating icon's next frame.
void trayIconTick();
// The player's title as the tray's tip (installed with setTrayTipHook at step 22).
void trayIconTip(const char* tip);
// After the loop: the icon removed.
void destroyTrayIconAtExit();

// --- the playlist window --------------------------------------------------------------
// Step 25, second half: the playlist window beside the player.
void createPlaylistWindowAtStartUp(HWND player);
// The destroy handler's second step.
void destroyPlaylistWindowAtShutdown();
// The Scale menu changed the skin's factor: the playlist window's skin follows.
void rescalePlaylistWindowForScale();
// The "showplaylist" option while the window exists.
void showPlaylistWindowByOption(int show);

}  // namespace quorbel
