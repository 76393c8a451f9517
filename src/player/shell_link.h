// What the player window hands up to the application shell, through a small table the
// shell installs at start-up (the shell sits above the player): the command line a second
// start sent, and the remembered playlist's save when the window is destroyed. Until it is
// installed both do nothing.
//
// Threads: user-interface thread only.
#pragma once

namespace quorbel {

struct ShellLink {
    // The copy-data handler, with the texts decodeHandOff (base/hand_off.h) split from the
    // block; texts[0] is the sender's own path. The shell keeps a copy and takes it in
    // from its own loop, so the handler may return at once.
    void (*receiveHandOff)(int count, const char* const* texts);
    // The destroy handler's first step: "default.m3u" beside the exe when Rememberpls is 1.
    void (*saveRememberedPlaylist)();
};

const ShellLink& shellLink();
void setShellLink(const ShellLink& link);

}  // namespace quorbel
