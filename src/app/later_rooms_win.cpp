// Start-up's calls into the rooms above it: the tray icon, the playlist skin and the
// interface window class, and the playlist window.
#include "app/later_rooms_win.h"

#include "base/trace.h"
#include "base/win_handle.h"
#include "player/player_window_win.h"
#include "player/tray_icon_win.h"
#include "playlist_window/interface_window_win.h"
#include "playlist_window/playlist_skin_win.h"
#include "playlist_window/playlist_window_win.h"
#include "playlist_window/verbs.h"

namespace quorbel {
namespace {

// The playlist's view table once the window exists: the player's slots as start-up set
// them, the rows the list view's.
PlaylistView gPlaylistView{};

}  // namespace

// --- the playlist skin and the interface window class ---------------------------------

// The trace tells how many bitmaps the skin holds, so that a test sees a damaged entry
// skipped and everything given back at exit.
void loadPlaylistSkinAtStartUp() {
    // A damaged built-in skin loads as an empty record: the program still starts.
    setPlaylistVerbLookup(findVerb);
    const int before = liveGdiObjects(GdiKind::Bitmap);
    loadBuiltInPlaylistSkin();
    traceLine("playlist skin loaded %d bitmaps", liveGdiObjects(GdiKind::Bitmap) - before);
}

int registerInterfaceClassAtStartUp() { return registerInterfaceClass(); }

void releasePlaylistSkinAtExit() {
    const int before = liveGdiObjects(GdiKind::Bitmap);
    releaseBuiltInPlaylistSkin();
    traceLine("playlist skin released %d bitmaps", before - liveGdiObjects(GdiKind::Bitmap));
}

void unregisterInterfaceClassAtExit() { unregisterInterfaceClass(); }

// --- the tray icon --------------------------------------------------------------------

void createTrayIconAtStartUp(HWND player) {
    TrayIcon* tray = createTrayIcon(player);
    setProgramTrayIcon(tray);
    // A tray-only start with no icon to come back through: minimise instead of vanishing.
    if (!trayIconShown(tray) && !IsWindowVisible(player)) ShowWindow(player, SW_SHOWMINNOACTIVE);
}

void trayIconTick() {
    if (TrayIcon* tray = programTrayIcon()) rotateTrayIcon(tray);
}

void trayIconTip(const char* tip) {
    if (TrayIcon* tray = programTrayIcon()) setTrayTip(tray, tip);
}

void destroyTrayIconAtExit() {
    destroyTrayIcon(programTrayIcon());  // also forgets it as the program's icon
}

// --- the playlist window --------------------------------------------------------------

void createPlaylistWindowAtStartUp(HWND) {
    Playlist* pl = playerWindow().playlist;
    if (!pl) return;
    gPlaylistView = *pl->view;
    fillPlaylistWindowViewSlots(&gPlaylistView);
    setPlaylistView(pl, &gPlaylistView);
    createPlaylistWindow(pl);
}

void destroyPlaylistWindowAtShutdown() { destroyPlaylistWindow(); }
void rescalePlaylistWindowForScale() { rescalePlaylistWindow(); }
void showPlaylistWindowByOption(int show) { showPlaylistWindow(show); }

}  // namespace quorbel
