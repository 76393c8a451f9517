// The message loop the Windows tests run while they wait for notes from another thread.
#pragma once

#include <windows.h>

#include <functional>

namespace quorbel::testing {

// Hands every message of this thread to `take` until `done` holds. False when `guardMs`
// ran out first: the guard only ends a test that would otherwise hang, it measures nothing.
inline bool pumpUntil(const std::function<void(const MSG&)>& take, const std::function<bool()>& done,
                      DWORD guardMs, DWORD sliceMs = 50) {
    DWORD start = GetTickCount();
    while (!done()) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) take(m);
        if (done()) break;
        if (GetTickCount() - start > guardMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, sliceMs, QS_ALLINPUT);
    }
    return true;
}

}  // namespace quorbel::testing
