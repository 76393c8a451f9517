// Owning wrappers for kernel handles and GDI objects, one template for every kind.
// Windows-only (included by *_win.cpp files): each closes its object exactly once. The GDI
// kinds keep a live count of their own, because the platform's object count reads 0 under
// Wine: tests compare these counts before and after to find a leak.
#pragma once

#include <windows.h>

#include <atomic>
#include <utility>

namespace quorbel {

// The GDI and user objects counted by their wrappers.
enum class GdiKind { Dc, Bitmap, Region, Font, Palette, Icon, Menu, Brush, Pen, Count };

namespace detail {
inline std::atomic<int> gLiveGdi[static_cast<int>(GdiKind::Count)];
inline void countGdi(GdiKind kind, int delta) {
    gLiveGdi[static_cast<int>(kind)] += delta;
}
}  // namespace detail

// Objects of one kind now alive in wrappers.
inline int liveGdiObjects(GdiKind kind) {
    return detail::gLiveGdi[static_cast<int>(kind)].load();
}

// Owns one handle; Close runs once when the wrapper lets it go. A counted kind adds one to
// its live count for every handle it takes and takes one off when it closes it.
template <typename T, T Invalid, auto Close, GdiKind Counted = GdiKind::Count>
class UniqueHandle {
  public:
    UniqueHandle() = default;
    explicit UniqueHandle(T h) : h_(h) { count(h_, +1); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& o) noexcept : h_(std::exchange(o.h_, Invalid)) {}
    UniqueHandle& operator=(UniqueHandle&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, Invalid);
        }
        return *this;
    }
    ~UniqueHandle() { reset(); }
    T get() const { return h_; }
    explicit operator bool() const { return h_ != Invalid; }
    // Gives the handle away: the caller (or the object it is handed to) now closes it.
    T release() {
        count(h_, -1);
        return std::exchange(h_, Invalid);
    }
    void reset(T h = Invalid) {
        if (h_ != Invalid) {
            Close(h_);
            count(h_, -1);
        }
        h_ = h;
        count(h_, +1);
    }

  private:
    static void count(T h, int delta) {
        if constexpr (Counted != GdiKind::Count)
            if (h != Invalid) detail::countGdi(Counted, delta);
    }
    T h_ = Invalid;
};

inline void closeKernelHandle(HANDLE h) {
    CloseHandle(h);
}
inline void closeFind(HANDLE h) {
    FindClose(h);
}
inline void unhookWindowsHook(HHOOK h) {
    UnhookWindowsHookEx(h);
}
inline void deleteDc(HDC dc) {
    DeleteDC(dc);
}
template <typename T>
inline void deleteGdiObject(T object) {
    DeleteObject(object);
}
inline void destroyIcon(HICON icon) {
    DestroyIcon(icon);
}
inline void destroyMenu(HMENU menu) {
    DestroyMenu(menu);
}

// Files from CreateFile use INVALID_HANDLE_VALUE for "none"; events and threads use null.
using UniqueFile = UniqueHandle<HANDLE, nullptr, closeKernelHandle>;
using UniqueEvent = UniqueHandle<HANDLE, nullptr, closeKernelHandle>;
using UniqueThread = UniqueHandle<HANDLE, nullptr, closeKernelHandle>;
using UniqueProcess = UniqueHandle<HANDLE, nullptr, closeKernelHandle>;
using UniqueFind = UniqueHandle<HANDLE, nullptr, closeFind>;
using UniqueHook = UniqueHandle<HHOOK, nullptr, unhookWindowsHook>;

// CreateFile's and FindFirstFile's failure value made null, so one "none" serves.
inline HANDLE fileOrNull(HANDLE h) {
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

// A memory device context from CreateCompatibleDC (not one from GetDC or BeginPaint).
using UniqueDc = UniqueHandle<HDC, nullptr, deleteDc, GdiKind::Dc>;
using UniqueBitmap = UniqueHandle<HBITMAP, nullptr, deleteGdiObject<HBITMAP>, GdiKind::Bitmap>;
using UniqueRegion = UniqueHandle<HRGN, nullptr, deleteGdiObject<HRGN>, GdiKind::Region>;
using UniqueFont = UniqueHandle<HFONT, nullptr, deleteGdiObject<HFONT>, GdiKind::Font>;
using UniquePalette = UniqueHandle<HPALETTE, nullptr, deleteGdiObject<HPALETTE>, GdiKind::Palette>;
using UniqueBrush = UniqueHandle<HBRUSH, nullptr, deleteGdiObject<HBRUSH>, GdiKind::Brush>;
using UniquePen = UniqueHandle<HPEN, nullptr, deleteGdiObject<HPEN>, GdiKind::Pen>;
using UniqueIcon = UniqueHandle<HICON, nullptr, destroyIcon, GdiKind::Icon>;
using UniqueMenu = UniqueHandle<HMENU, nullptr, destroyMenu, GdiKind::Menu>;

// A window's device context from GetDC, given back with ReleaseDC.
class WindowDc {
  public:
    explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {
        if (dc_) detail::countGdi(GdiKind::Dc, +1);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    ~WindowDc() {
        if (dc_) {
            ReleaseDC(window_, dc_);
            detail::countGdi(GdiKind::Dc, -1);
        }
    }
    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

  private:
    HWND window_;
    HDC dc_;
};

// BeginPaint and EndPaint around one WM_PAINT; the update region is validated at the end
// whatever the painting did.
class PaintScope {
  public:
    explicit PaintScope(HWND window) : window_(window), dc_(BeginPaint(window, &ps_)) {}
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    ~PaintScope() { EndPaint(window_, &ps_); }
    HDC get() const { return dc_; }
    const RECT& area() const { return ps_.rcPaint; }

  private:
    HWND window_;
    PAINTSTRUCT ps_{};
    HDC dc_;
};

// Selects an object into a device context and puts the previous one back at scope end.
class SelectGuard {
  public:
    SelectGuard(HDC dc, HGDIOBJ object) : dc_(dc), old_(dc && object ? SelectObject(dc, object) : nullptr) {}
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;
    ~SelectGuard() {
        if (old_) SelectObject(dc_, old_);
    }

  private:
    HDC dc_;
    HGDIOBJ old_;
};

// The same for a palette, which SelectObject does not take.
class PaletteGuard {
  public:
    PaletteGuard(HDC dc, HPALETTE palette, BOOL background = FALSE)
        : dc_(dc), old_(dc && palette ? SelectPalette(dc, palette, background) : nullptr) {
        if (old_) RealizePalette(dc_);
    }
    PaletteGuard(const PaletteGuard&) = delete;
    PaletteGuard& operator=(const PaletteGuard&) = delete;
    ~PaletteGuard() {
        if (old_) SelectPalette(dc_, old_, TRUE);
    }

  private:
    HDC dc_;
    HPALETTE old_;
};

}  // namespace quorbel
