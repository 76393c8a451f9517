// The modeless dialogs that are open: each joins the list when it is created and leaves
// it when it is destroyed; the main loop offers every message to them before dispatching.
//
// Threads: user-interface thread only.
#pragma once

#include <windows.h>

namespace quorbel {

void joinModelessDialogs(HWND dialog);
void leaveModelessDialogs(HWND dialog);
// 1 when one of the open dialogs took the message (the platform's dialog-message routine),
// a message as GetMessageW fetched it.
int isModelessDialogMessage(MSG* message);

}  // namespace quorbel
