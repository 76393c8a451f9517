// M3U and PLS playlists: reading (files, and M3U from URLs), writing with entries relative
// to the playlist, and the text parsers. Portable; the files come through PlaylistFiles.
#pragma once

#include <cstddef>
#include <string>

#include "base/settings.h"
#include "playlist/playlist.h"

namespace quorbel {

enum PlaylistType { kNotPlaylist = 0, kPlaylistPls = 1, kPlaylistM3u = 2 };

inline constexpr size_t kM3uLimitBytes = 0x40000;  // an M3U this large or larger adds nothing
inline constexpr size_t kPlsLimitBytes = 16u << 20;
// Limits in characters of the record's code page.
inline constexpr int kM3uLineChars = 512;
inline constexpr int kPlsFileChars = 259;
inline constexpr int kPlsTitleChars = 1023;
inline constexpr int kJoinedChars = kPathBytes;  // a joined entry fits the path limit
inline constexpr char kOpenFailedText[] = "Could not open file";
inline constexpr char kOpenFailedCaption[] = "Error";

// By the extension after the last '.', unless a backslash follows it; ignoring case.
// ".m3u8" is an M3U: every playlist is written in UTF-8 and read in either encoding.
int playlistType(const char* path);
// Length of a drive, UNC share or URL root; 0 for a relative path.
int pathRootLength(const char* path);
// Index just after the last '\' or '/' at or after the root (a drive or share root counts
// as its own directory); 0 when there is none.
int directoryLength(const char* path);
// The entry as a path of its own: unchanged with a root, "\x" against the base's root,
// anything else against its directory. 0 (and out empty) when the result would not fit
// the platform's path limit; such entries are skipped.
int joinPlaylistPath(const char* entry, const char* base, int rootLength, int dirLength,
                     char (&out)[kJoinedChars]);
// The entry as the writer stores it: relative to the playlist's folder when it shares
// the playlist's root, otherwise unchanged.
std::string relativeEntry(const char* entry, const char* playlistPath, int rootLength, int dirLength);

// Parsers of playlist text; a UTF-8 byte-order mark in front is ignored.
using M3uEntry = void (*)(void* context, const char* line);
void parseM3u(const char* bytes, size_t size, M3uEntry onEntry, void* context);
using PlsEntry = void (*)(void* context, const char* file, const char* title);  // title may be null
void parsePls(const char* bytes, size_t size, PlsEntry onEntry, void* context);
// A playlist file's bytes in the record's code page, its UTF-8 byte-order mark dropped:
// read as UTF-8 when the whole file is valid UTF-8, otherwise as the legacy code page
// that older programs (this one's earlier versions among them) wrote.
std::string playlistTextInRecord(const std::string& bytes);
// The whole file as writePlaylistFile writes it (CR LF lines, UTF-8).
std::string playlistText(const Playlist* playlist, const char* path, int type);

// Where playlist bytes come from and go to: Win32 and WinINet in the program.
struct PlaylistFiles {
    // The whole file when it is smaller than limit; 0 when missing, unreadable or too large.
    int (*readFile)(const char* path, size_t limit, std::string* out);
    // Up to limit bytes of the response; 0 when nothing was received.
    int (*readUrl)(const char* url, size_t limit, std::string* out);
    // Creates (replaces) the file and writes the bytes; 0 only when it could not be created.
    int (*writeFile)(const char* path, const char* bytes, size_t size);
    void (*showError)(const char* text, const char* caption);
};
const PlaylistFiles& defaultPlaylistFiles();
void setPlaylistFiles(const PlaylistFiles* files);  // null restores the default
const PlaylistFiles& playlistFiles();
// The window that owns the error box (the player window; null until it exists).
void setPlaylistMessageOwner(void* window);
void* playlistMessageOwner();

void writePlaylistFile(const Playlist* playlist, const char* path);
void readPlaylistFile(Playlist* playlist, const char* pathOrUrl);

}  // namespace quorbel
