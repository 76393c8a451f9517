// Bounded device calls: a helper thread per call, waited for briefly, never killed.
#include "output/bounded_call_win.h"

#include <windows.h>

#include <new>

#include "base/win_handle.h"

namespace quorbel {
namespace {

struct BoundedCall {
    void (*work)(void*);
    void* arg;
};

DWORD WINAPI boundedThread(void* p) {
    BoundedCall call = *static_cast<BoundedCall*>(p);
    delete static_cast<BoundedCall*>(p);
    call.work(call.arg);
    return 0;
}

}  // namespace

int runBounded(void (*work)(void*), void* arg, uint32_t waitMs) {
    auto* call = new (std::nothrow) BoundedCall{work, arg};
    UniqueThread thread(call ? CreateThread(nullptr, 0, boundedThread, call, 0, nullptr) : nullptr);
    if (!thread) {
        delete call;
        work(arg);
        return 1;
    }
    return WaitForSingleObject(thread.get(), waitMs) == WAIT_OBJECT_0 ? 1 : 0;
}

}  // namespace quorbel
