// The playlist worker thread and the notes window that brings its results to the
// user-interface thread (Windows build only).
#pragma once

#include "playlist/playlist.h"

namespace quorbel {

inline constexpr char kPlaylistNotesClass[] = "Quorbel_PlaylistNotes";

// Call on the user-interface thread right after createPlaylist: starts the worker at idle
// priority and installs it as the playlist's worker link; destroyPlaylist stops it and
// frees whatever it or the notes window still holds. 0 when it could not be started (the
// playlist then reads every record on the calling thread).
int startPlaylistWorker(Playlist* playlist);

}  // namespace quorbel
