// The playlist window's right click on a cell, over its list view (Windows build): the
// stack menu, the rename menu, the Length command and the tag editor, placed at the
// clicked cell and working on the selected rows in row order.
//
// Threads: user-interface thread.
#pragma once

#include <windows.h>

#include "playlist/playlist.h"
#include "playlist_window/list_view.h"

namespace quorbel {

// Installs the tag editor's host over lv, a child of window; the editor posts
// endEditMessage to window when it loses the focus. Once, when the window is made.
void connectRowContext(ListView* lv, HWND window, UINT endEditMessage, Playlist* playlist);
// Commits an open editor (its edit is written) and forgets the list: the window is going.
void disconnectRowContext();

// PLMSG_ROW_CONTEXT: an open editor is committed first; then column 0 opens the stack
// menu, 8 and 9 the rename menu, any other column the editor or its command.
void onRowContext(int row, int column);

// The menus, at the bottom-left of the clicked cell (column 0 for the stack menu).
void showStackMenu(int row);
void showRenameMenu(int row, int column);

}  // namespace quorbel
