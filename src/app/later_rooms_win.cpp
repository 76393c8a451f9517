// Start-up's calls into the rooms that come after it. Until a room lands its calls do
// nothing.
#include "app/later_rooms_win.h"

#include "player/player_window_win.h"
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

void loadPlaylistSkinAtStartUp() {
    setPlaylistVerbLookup(findVerb);
    loadBuiltInPlaylistSkin();
}

int registerInterfaceClassAtStartUp() { return registerInterfaceClass(); }
void releasePlaylistSkinAtExit() { releaseBuiltInPlaylistSkin(); }
void unregisterInterfaceClassAtExit() { unregisterInterfaceClass(); }

// --- the tray icon --------------------------------------------------------------------

void createTrayIconAtStartUp(HWND) {}
void trayIconTick() {}
void trayIconTip(const char*) {}
void destroyTrayIconAtExit() {}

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
void showPlaylistWindowByOption(int show) { showPlaylistWindow(show); }

}  // namespace quorbel
