// Device calls that a dead sound device may hold for ever (resetting, closing,
// releasing) run on a thread of their own, and the caller waits for them only briefly.
// Windows-only. Threads: any thread may call; the work runs on a new thread.
#pragma once

#include <cstdint>

namespace quorbel {

// How long a caller waits for a device to let go before it carries on without it.
inline constexpr uint32_t kDeviceReleaseWaitMs = 50;

// Runs work(arg) on a new thread and waits at most waitMs for it. The work owns arg from
// here on and frees it. Returns 1 when it ended within the wait, 0 when it still runs (it
// ends, and frees, on its own). When no thread can be made the work runs on the caller.
int runBounded(void (*work)(void* arg), void* arg, uint32_t waitMs = kDeviceReleaseWaitMs);

// How long the program, on its way out, gives devices still letting go.
inline constexpr uint32_t kExitReleaseWaitMs = 2000;

// Waits at most waitMs for every call still running to end: a process that exits while a
// helper thread is inside the sound system's close can crash in its teardown. Returns 1
// when none runs any more.
int waitForBoundedCalls(uint32_t waitMs = kExitReleaseWaitMs);

}  // namespace quorbel
