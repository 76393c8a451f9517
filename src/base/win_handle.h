// Owning wrappers for the kernel handles and heap blocks the output devices hold.
// Windows-only (included by *_win.cpp files): each closes its object exactly once.
#pragma once

#include <windows.h>

#include <utility>

namespace quorbel {

template <typename T, T Invalid, auto Close>
class UniqueHandle {
  public:
    UniqueHandle() = default;
    explicit UniqueHandle(T h) : h_(h) {}
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& o) noexcept : h_(std::exchange(o.h_, Invalid)) {}
    UniqueHandle& operator=(UniqueHandle&& o) noexcept {
        reset(std::exchange(o.h_, Invalid));
        return *this;
    }
    ~UniqueHandle() { reset(); }
    T get() const { return h_; }
    explicit operator bool() const { return h_ != Invalid; }
    T release() { return std::exchange(h_, Invalid); }
    void reset(T h = Invalid) {
        if (h_ != Invalid) Close(h_);
        h_ = h;
    }

  private:
    T h_ = Invalid;
};

inline void closeKernelHandle(HANDLE h) {
    CloseHandle(h);
}
inline void unhookWindowsHook(HHOOK h) {
    UnhookWindowsHookEx(h);
}

// Files from CreateFile use INVALID_HANDLE_VALUE for "none"; events and threads use null.
using UniqueFile = UniqueHandle<HANDLE, nullptr, closeKernelHandle>;
using UniqueEvent = UniqueHandle<HANDLE, nullptr, closeKernelHandle>;
using UniqueHook = UniqueHandle<HHOOK, nullptr, unhookWindowsHook>;

// CreateFile's failure value made null, so UniqueFile can keep one "none".
inline HANDLE fileOrNull(HANDLE h) {
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

}  // namespace quorbel
