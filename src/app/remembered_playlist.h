// The remembered playlist, "default.m3u" beside the executable: read whole at start-up
// (it may be far longer than other playlists are allowed to be) and written at exit beside
// the old one, which it replaces in one step, so that a failed write leaves the old list.
// A list that exists but could not be read is never overwritten. Portable: the files come
// through the tag layer's file interface.
//
// Threads: user-interface thread only.
#pragma once

#include <cstddef>

#include "playlist/playlist.h"
#include "tags/tag_file.h"

namespace quorbel {

inline constexpr char kRememberedPlaylistName[] = "default.m3u";
// Enough for hundreds of thousands of tracks; past it the file is left alone.
inline constexpr size_t kRememberedListLimitBytes = 64u << 20;

enum RememberedLoad { kRememberedUnreadable = -1, kRememberedMissing = 0, kRememberedLoaded = 1 };

// Adds the list's entries (relative ones against its folder) inside one update bracket,
// asking for the shuffle when Shuffle is on, as any playlist load does. A missing file
// adds nothing; one that exists but cannot be read whole (locked, too large) adds nothing
// and keeps the next save from overwriting it.
int loadRememberedPlaylist(Playlist* playlist, const char* path, TagFileSystem& files,
                           bool (*exists)(const char* path), size_t limit = kRememberedListLimitBytes);

// Writes the list as an M3U with entries relative to path's folder, through a new file
// beside it that replaces the old one. 1 when written; 0 when skipped (the last load found
// the file unreadable) or when anything failed, leaving the old file as it was.
int saveRememberedPlaylist(const Playlist* playlist, const char* path, TagFileSystem& files);

// Forgets what the last load found (tests, and a fresh start).
void resetRememberedPlaylist();

}  // namespace quorbel
