// The shell link's do-nothing stand-in and the installed table.
#include "player/shell_link.h"

namespace quorbel {
namespace {

void noHandOff(int, const char* const*) {}
void noSave() {}

constexpr ShellLink kNoShell = {
    .receiveHandOff = noHandOff,
    .saveRememberedPlaylist = noSave,
};
ShellLink gLink = kNoShell;

}  // namespace

const ShellLink& shellLink() { return gLink; }
void setShellLink(const ShellLink& link) {
    gLink = link;
    if (!gLink.receiveHandOff) gLink.receiveHandOff = noHandOff;
    if (!gLink.saveRememberedPlaylist) gLink.saveRememberedPlaylist = noSave;
}

}  // namespace quorbel
