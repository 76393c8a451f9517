// The two dialogs of the verbs: where to save the playlist, and which folder to add.
// User-interface thread; each runs its own modal loop.
#pragma once

#include <windows.h>

namespace quorbel {

inline constexpr char kFolderDialogTitle[] = "Choose a directory to add";

// The standard save dialog without owner; 1 on OK with the path and the filter chosen
// (1 M3U, 2 PLS).
int chooseSavePlaylistPath(char* path, int capacity, int* filter);

// The shell's folder browser, owned by owner, opened at the last directory; 1 on OK.
int chooseFolderToAdd(HWND owner, char* path, int capacity);

}  // namespace quorbel
