// What happens when a track ends: the next one from the play order, a delay first, or the
// end of playback (with the program's end after it when Autoexit is set). Portable; the
// window gives it the engine and its delay timer through AdvanceHooks.
//
// Threads: user-interface thread only.
#pragma once

#include <cstdint>

#include "playlist/playlist.h"

namespace quorbel {

inline constexpr std::uintptr_t kExitEcho = 301;  // ENGCMD_ECHO value that ends the program
inline constexpr unsigned kMaxTimerMs = 0x7FFFFFFF;  // the platform's largest timer period

struct AdvanceHooks {
    void* context;
    int (*post)(void* context, std::uint32_t command, std::uintptr_t wParam);
    void (*startDelay)(void* context, unsigned periodMs);  // the track-delay timer
};

// ENGNOTE_STATE(1): the next track now, after the delay, or the stop.
void advanceAfterTrackEnd(Playlist* playlist, const AdvanceHooks& hooks);
// The delay timer fired (the caller killed it): the next track, or the stop.
void advanceAfterDelay(Playlist* playlist, const AdvanceHooks& hooks);

// (DelayTime + 2) seconds in milliseconds; a negative DelayTime counts as 0, and the
// result stays within the timer's range.
unsigned delayPeriodMs(int delayTime);

}  // namespace quorbel
