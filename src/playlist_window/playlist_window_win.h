// The playlist window: an interface window titled "Quorbel Playlist" with the playlist
// skin's background, verbs and indicator, and the list view of the playlist's tracks at
// the skin's list borders. It hides instead of closing, keeps its rectangle and columns in
// the settings, plays, sorts, reorders and removes rows (the rules are playlist_rows.h's).
//
// Threads: user-interface thread only. Start-up calls createPlaylistWindow once, after the
// playlist skin is loaded and registerInterfaceClass ran; the window lives until the
// player window's shutdown calls destroyPlaylistWindow, before the settings are saved.
#pragma once

#include <windows.h>

#include "playlist/playlist.h"
#include "playlist_window/interface_window_win.h"
#include "playlist_window/list_view.h"
#include "playlist_window/verbs.h"

namespace quorbel {

// The playlist window's own messages (onAppMessage).
inline constexpr UINT PLMSG_ROW_CONTEXT = 0x8001;  // wParam row, lParam column
inline constexpr UINT PLMSG_END_EDIT = 0x8002;

// Creates the window for the playlist at the settings' rectangle and shows it when
// ShowPlaylist is on. Installs the process-wide track view; the caller puts the row slots
// (fillPlaylistWindowViewSlots) into the playlist's view table. None when it fails.
HWND createPlaylistWindow(Playlist* playlist);
// The skin's factor changed (the Scale menu): the skin again at the same DPI.
void rescalePlaylistWindow();
// Shutdown: destroys the window; from then on playlistView() is none.
void destroyPlaylistWindow();

InterfaceWindow* playlistWindow();
ListView* playlistView();
Playlist* playlistWindowPlaylist();  // the playlist it shows

// Also the check mark of the player menu's IDM_PLAYLIST_EDITOR.
void showPlaylistWindow(int show);
void refillPlaylistView();
void removeSelectedTracks();
int moveSelection(int offset);
void playlistKey(int key, int alt, int ctrl, int shift);
void minimisePlaylistWindow();
void toggleMaximisePlaylistWindow();  // restore when maximised, else maximise

// The list view's slots of the playlist's view table.
void fillPlaylistWindowViewSlots(PlaylistView* table);
// The verbs that reach this window and quick find.
void fillPlaylistWindowVerbs(VerbEnvironment* environment);

}  // namespace quorbel
