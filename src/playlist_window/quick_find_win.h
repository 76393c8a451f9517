// Quick find: the modeless dialog "Quick Find" (resource 158) that selects, while the user
// types, every playlist row whose title, artist or album holds the text. At most one is
// open; it is owned by the player window and remembers its place while the program runs.
//
// Threads: user-interface thread only. The main loop offers messages to it through
// IsDialogMessage while it is open (quickFindWindow), so that Tab, Enter, Escape and the
// mnemonics work in it.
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

// Who is told when the dialog opens (1) and when it is gone (0): the main loop's list of
// open modeless dialogs. None: nobody.
using ModelessDialogHook = void (*)(HWND dialog, int open);
void setQuickFindDialogHook(ModelessDialogHook hook);

}  // namespace quorbel
