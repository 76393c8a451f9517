// The playlist's stack and rename menus (Windows build): built for the clicked record,
// tracked modally at a screen point, and the chosen command run after the menu is gone.
// The tracking call and the message box go through ContextMenuUi, so that tests choose
// an entry without a real menu loop.
//
// Threads: user-interface thread.
#pragma once

#include <windows.h>

#include <cstdint>

#include "base/win_handle.h"
#include "playlist/playlist.h"
#include "tags/tag_file.h"

namespace quorbel {

inline constexpr UINT kContextMenuFlags = TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON;

// The platform's calls the menus make; tests install their own.
struct ContextMenuUi {
    // TrackPopupMenuEx: the chosen command, 0 when dismissed.
    UINT (*trackMenu)(HMENU menu, UINT flags, int x, int y, HWND owner);
    int (*messageBox)(HWND owner, const char* text, const char* caption, UINT type);
};
void setContextMenuUi(const ContextMenuUi* ui);  // null restores the platform's calls
const ContextMenuUi& contextMenuUi();

inline constexpr char kRenameErrorText[] =
    "Some files could not be renamed.\n\nThis could be because they are either currently playing or are "
    "read-only.";
inline constexpr char kRenameErrorCaption[] = "Error";

// The stack menu for the entries offered (stackMenuEntries), in the fixed order with the
// separator before "Clear stack" and the play entry as the default (drawn bold). Each
// command id is the entry's StackMenuEntry bit.
UniqueMenu buildStackMenu(uint32_t entries);
// The six rename entries; command ids 1 to 6 are the patterns.
UniqueMenu buildRenameMenu();

// Opens the stack menu for record at screen point; runs the chosen entry on the selected
// records (row order; record alone when none are given).
void runStackMenu(HWND owner, POINT screen, Playlist* playlist, TrackRecord* record,
                  TrackRecord* const* selected, int selectedCount);
// Opens the rename menu at screen point; renames every selected record with the chosen
// pattern and shows one "Error" box, owned by owner, when any of them failed. Returns the
// number of failures.
int runRenameMenu(HWND owner, POINT screen, Playlist* playlist, TrackRecord* const* selected,
                  int selectedCount, TagFileSystem& files = defaultTagFiles());

}  // namespace quorbel
