// The list of open modeless dialogs.
#include "base/modeless_dialogs_win.h"

#include <algorithm>
#include <vector>

namespace quorbel {
namespace {

std::vector<HWND>& dialogs() {
    static std::vector<HWND> open;
    return open;
}

}  // namespace

void joinModelessDialogs(HWND dialog) {
    if (dialog && std::find(dialogs().begin(), dialogs().end(), dialog) == dialogs().end()) dialogs().push_back(dialog);
}

void leaveModelessDialogs(HWND dialog) {
    auto& open = dialogs();
    open.erase(std::remove(open.begin(), open.end(), dialog), open.end());
}

int isModelessDialogMessage(MSG* message) {
    // A copy: a dialog may leave the list while it handles the message.
    const std::vector<HWND> open = dialogs();
    for (HWND dialog : open)
        if (IsWindow(dialog) && IsDialogMessageW(dialog, message)) return 1;
    return 0;
}

}  // namespace quorbel
