// The playlist's in-place tag editor (Windows build): an edit box or the genre list over
// the right-clicked cell, whose every change goes into each selected record at once, and
// which writes the changed files when it closes. Numbering and the Length command start
// here too. At most one editor exists; its state is this file's.
//
// The window it lives in is reached through TagEditorHost, which the playlist window
// installs; tests install a host over a plain window.
//
// Threads: user-interface thread only; every tag write runs on it.
#pragma once

#include <windows.h>

#include "playlist/playlist.h"

namespace quorbel {

inline constexpr int kTagEditBoxId = 257;
inline constexpr int kTagGenreListId = 258;
inline constexpr int kGenreListRows = 9;  // the drop-down part, in cell heights
inline constexpr int kEditorMargin = 2;

inline constexpr char kCannotUpdateCaption[] = "Cannot update tag";
inline constexpr char kCannotUpdateText[] =
    "This file's ID3 tag cannot be updated.  This is because Quorbel cannot write to this file.";

// What the editor needs of the playlist window and its list. Rows are list rows.
struct TagEditorHost {
    HWND window;          // parent of the editor, owner of its messages
    UINT endEditMessage;  // posted to window when the editor loses the focus
    Playlist* playlist;
    void* list;
    int (*nextSelected)(void* list, int row);  // the selected row after row (-1: the first), or -1
    TrackRecord* (*recordAt)(void* list, int row);
    void (*deselect)(void* list, int row);              // clears the row's selection and redraws it
    RECT (*cellRect)(void* list, int row, int column);  // in the window's client coordinates
    HFONT (*font)(void* list);
};
void setTagEditorHost(const TagEditorHost* host);  // null: no host, every call does nothing

// A right click on a tag column (1 to 7) or "Length" (10) of row.
void startTagEdit(int row, int column);
// Closes the editor and writes every dirty record of the playlist; nothing when none is
// open. A write that fails for a type that is written reports its file once.
void commitTagEdit();
// Escape: every record the editor changed goes back to what it held when the editor
// opened, and the editor closes without writing.
void cancelTagEdit();
bool tagEditorOpen();
HWND tagEditorWindow();
int tagEditorColumn();

// WM_COMMAND of the host window; true when it came from the editor.
bool onTagEditorCommand(WPARAM wParam, LPARAM lParam);

}  // namespace quorbel
