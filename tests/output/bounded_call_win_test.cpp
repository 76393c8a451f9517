// Device calls run on a helper thread: the caller waits only briefly, and work that
// outlasts the wait still ends and frees what it owns.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

#include "output/bounded_call_win.h"

using namespace quorbel;

namespace {

constexpr DWORD kHangGuardMs = 30000;
constexpr DWORD kGenerousMs = 1000;  // far above the wait, far below a device that hangs

struct Work {
    HANDLE release;  // the work blocks until this is set (null: it does not block)
    std::atomic<bool>* done;
};

void blockThenFinish(void* arg) {
    auto* w = static_cast<Work*>(arg);
    if (w->release) WaitForSingleObject(w->release, kHangGuardMs);
    *w->done = true;
    delete w;  // the work owns its argument
}

struct Case {
    const char* name;
    bool blocks;
    int expected;  // what runBounded returns
};

TEST(BoundedCall, TheCallerWaitsOnlyBrieflyAndTheWorkEndsOnItsOwn) {
    const Case cases[] = {{"ends at once", false, 1}, {"hangs like a dead device", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        std::atomic<bool> done{false};
        const DWORD start = GetTickCount();
        EXPECT_EQ(runBounded(blockThenFinish, new Work{c.blocks ? release : nullptr, &done}), c.expected);
        EXPECT_LT(GetTickCount() - start, kGenerousMs);
        SetEvent(release);
        for (DWORD t = GetTickCount(); !done && GetTickCount() - t < kHangGuardMs;) Sleep(10);
        EXPECT_TRUE(done);
        CloseHandle(release);
    }
}

// The way out waits for devices still letting go, but not for one that never does.
TEST(BoundedCall, TheWayOutWaitsForCallsStillRunning) {
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> done{false};
    EXPECT_EQ(runBounded(blockThenFinish, new Work{release, &done}), 0);
    EXPECT_EQ(waitForBoundedCalls(100), 0);  // still held
    EXPECT_FALSE(done);
    SetEvent(release);
    EXPECT_EQ(waitForBoundedCalls(kHangGuardMs), 1);
    EXPECT_TRUE(done);
    EXPECT_EQ(waitForBoundedCalls(0), 1);  // none left
    CloseHandle(release);
}

}  // namespace
