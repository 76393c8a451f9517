// Bounded device calls: a helper thread per call, waited for briefly, never killed.
#include "output/bounded_call_win.h"

#include <windows.h>

#include <atomic>
#include <new>

#include "base/win_handle.h"

namespace quorbel {
namespace {

constexpr DWORD kExitPollMs = 10;

std::atomic<int> gRunning{0};  // helper threads whose work has not returned

struct BoundedCall {
    void (*work)(void*);
    void* arg;
};

DWORD WINAPI boundedThread(void* p) {
    BoundedCall call = *static_cast<BoundedCall*>(p);
    delete static_cast<BoundedCall*>(p);
    call.work(call.arg);
    --gRunning;
    return 0;
}

}  // namespace

int runBounded(void (*work)(void*), void* arg, uint32_t waitMs) {
    auto* call = new (std::nothrow) BoundedCall{work, arg};
    ++gRunning;
    UniqueThread thread(call ? CreateThread(nullptr, 0, boundedThread, call, 0, nullptr) : nullptr);
    if (!thread) {
        --gRunning;
        delete call;
        work(arg);
        return 1;
    }
    return WaitForSingleObject(thread.get(), waitMs) == WAIT_OBJECT_0 ? 1 : 0;
}

int waitForBoundedCalls(uint32_t waitMs) {
    const DWORD start = GetTickCount();
    while (gRunning.load() > 0) {
        if (GetTickCount() - start >= waitMs) return 0;
        Sleep(kExitPollMs);
    }
    return 1;
}

}  // namespace quorbel
