// Folders scanned recursively and items dropped on a window, added to the playlist
// (Windows build only; single paths go through addFile, playlists through readPlaylistFile).
#pragma once

#include <string>
#include <vector>

#include "playlist/playlist.h"

namespace quorbel {

inline constexpr char kNotValidDirectoryText[] = "Not a valid directory.";
inline constexpr char kScanFailedText[] = "Could not perform scan";

// A folder's own files in case-insensitive order (playlists among them loaded), then its
// subfolders the same way, depth first; names starting with "." are skipped. No update
// bracket and no shuffle of its own: the callers add those.
// With a worker that takes loads, the scan runs there (records arrive in batches; a failed
// scan's box is shown from that thread).
void addFolder(Playlist* playlist, const char* folderPath);
// The items of a drop (an HDROP, released here) in case-insensitive order; a dropped folder
// is scanned and becomes the last directory. Asks the worker to reshuffle when Shuffle is on.
void addDroppedFiles(Playlist* playlist, void* dropHandle);

// addFolder's two error boxes (no owner, error icon). Tests put their own here; null
// restores the message box.
using FolderErrorBox = void (*)(const char* text, const char* caption);
void setFolderErrorBox(FolderErrorBox box);
void showFolderError(const char* text, const char* caption);  // through the box set here

// A folder's entries not starting with ".", as full paths, files and folders apart, each
// sorted ignoring case; 0 when it cannot be listed. Any thread.
int listFolderEntries(const std::string& folder, std::vector<std::string>* files,
                      std::vector<std::string>* folders);

}  // namespace quorbel
