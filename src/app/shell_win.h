// The application shell's state on the user-interface thread and what the player window
// calls back into it (through PlayerAppLink): the hand-off it received, the remembered
// playlist's save and the other shutdown steps.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "engine/engine.h"
#include "playlist/playlist.h"

namespace quorbel {

inline constexpr char kInstanceMutexName[] = "QUORBEL-045FA840-B10D-2G3-3436-006067709674";
inline constexpr char kShellNotesClass[] = "Quorbel_ShellNotes";
// How long a second start waits for the first instance's window to appear (it comes
// during that one's start-up) and for the running instance to take the hand-off.
inline constexpr DWORD kWindowWaitMs = 20000;
inline constexpr DWORD kWindowPollMs = 20;
inline constexpr DWORD kHandOffTimeoutMs = 20000;
// A second start that could hand nothing over ends with this code.
inline constexpr int kExitHandOffFailed = 2;
// Test-only: milliseconds to wait before the player window is created, so that a second
// start meets a first instance that holds the lock but has no window yet.
inline constexpr char kHoldVariable[] = "QUORBEL_TEST_HOLD_MS";

inline constexpr int kImageListWidth = 12;
inline constexpr COLORREF kImageListKey = RGB(255, 0, 255);

struct Shell {
    HINSTANCE instance = nullptr;
    HWND player = nullptr;
    HWND notes = nullptr;  // message-only window: hand-offs and deferred playback
    EngineHandle* engine = nullptr;
    Playlist* playlist = nullptr;
    char programFolder[kPathBytes] = "";  // with its trailing backslash
    int showCommand = SW_SHOWNORMAL;
    int minimizedOption = -1;  // -1 none, 0 "+minimized", 1 "-minimized"
    int quitAfterStartUp = 0;  // help at a first start, or "exitnow"
    int running = 0;           // start-up is done: button options go to the window at once
};
Shell& shell();

// The copy-data message's record: splits it safely and queues the texts. TRUE when taken.
BOOL takeHandOffBlock(uint64_t count, const void* bytes, size_t size);
// The destroy handler's first step: "default.m3u" when Rememberpls is 1.
void saveRememberedList();

}  // namespace quorbel
