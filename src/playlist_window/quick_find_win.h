// Quick find: the modeless dialog "Quick Find" (resource 158) that selects, while the user
// types, every playlist row whose title, artist or album holds the text. At most one is
// open; it is owned by the player window and remembers its place while the program runs.
//
// Threads: user-interface thread only. While it is open it is in the list of open
// modeless dialogs (base/modeless_dialogs_win.h), to which the main loop offers every
// message, so that Tab, Enter, Escape and the mnemonics work in it.
#pragma once

#include <windows.h>

namespace quorbel {

// The open dialog, or none.
HWND quickFindWindow();
// ToggleFindDialog and the playlist's F: closes the open dialog, else opens one.
void toggleQuickFind();
// Closes the dialog if open; the keyboard focus goes back to the playlist's list view.
void closeQuickFind();
// The search with the dialog's text and choice (nothing when either is gone).
void runQuickFind();

}  // namespace quorbel
