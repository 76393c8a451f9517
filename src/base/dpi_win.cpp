// DPI questions with fallbacks for systems that lack the per-monitor calls.
#include "base/dpi_win.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace quorbel {
namespace {

using DpiForWindowFn = UINT(WINAPI*)(HWND);
using DpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using MetricsForDpiFn = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);

template <typename Fn>
Fn lookUp(const char* module, const char* name) {
    HMODULE m = GetModuleHandleA(module);
    if (!m) m = LoadLibraryA(module);
    return m ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

DpiForWindowFn dpiForWindowCall() {
    static const DpiForWindowFn call = lookUp<DpiForWindowFn>("user32.dll", "GetDpiForWindow");
    return call;
}

DpiForMonitorFn dpiForMonitorCall() {
    static const DpiForMonitorFn call = lookUp<DpiForMonitorFn>("shcore.dll", "GetDpiForMonitor");
    return call;
}

using SystemMetricForDpiFn = int(WINAPI*)(int, UINT);

SystemMetricForDpiFn systemMetricForDpiCall() {
    static const SystemMetricForDpiFn call = lookUp<SystemMetricForDpiFn>("user32.dll", "GetSystemMetricsForDpi");
    return call;
}

MetricsForDpiFn metricsForDpiCall() {
    static const MetricsForDpiFn call = lookUp<MetricsForDpiFn>("user32.dll", "SystemParametersInfoForDpi");
    return call;
}

int plausible(int dpi) { return dpi >= 48 && dpi <= 1920 ? dpi : 0; }

}  // namespace

int screenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return plausible(dpi) ? dpi : 96;
}

int dpiForWindow(HWND window) {
    if (DpiForWindowFn call = dpiForWindowCall(); call && window)
        if (int dpi = plausible(int(call(window)))) return dpi;
    if (window) {
        RECT r;
        if (GetWindowRect(window, &r)) return dpiForPoint(POINT{r.left, r.top});
    }
    return screenDpi();
}

int dpiForPoint(POINT point) {
    if (DpiForMonitorFn call = dpiForMonitorCall()) {
        UINT x = 0, y = 0;
        // 0: MDT_EFFECTIVE_DPI, the DPI the user chose for the monitor.
        if (SUCCEEDED(call(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST), 0, &x, &y)))
            if (int dpi = plausible(int(x))) return dpi;
    }
    return screenDpi();
}

int smallIconSize(int dpi) {
    if (SystemMetricForDpiFn call = systemMetricForDpiCall())
        if (int size = call(SM_CXSMICON, UINT(dpi)); size > 0) return size;
    // Older systems answer for the screen's DPI.
    const int size = GetSystemMetrics(SM_CXSMICON);
    const int screen = screenDpi();
    return size > 0 ? (screen == dpi ? size : MulDiv(size, dpi, screen)) : MulDiv(16, dpi, 96);
}

bool nonClientMetricsForDpi(NONCLIENTMETRICSA& metrics, int dpi) {
    metrics = NONCLIENTMETRICSA{};
    metrics.cbSize = sizeof metrics;
    // The DPI-aware call exists only in its wide form; the ANSI record is filled from it.
    if (MetricsForDpiFn call = metricsForDpiCall()) {
        NONCLIENTMETRICSW wide{};
        wide.cbSize = sizeof wide;
        if (call(SPI_GETNONCLIENTMETRICS, sizeof wide, &wide, 0, UINT(dpi))) {
            auto narrow = [](const LOGFONTW& from, LOGFONTA& to) {
                std::memcpy(&to, &from, offsetof(LOGFONTW, lfFaceName));
                WideCharToMultiByte(CP_ACP, 0, from.lfFaceName, -1, to.lfFaceName, LF_FACESIZE, nullptr, nullptr);
            };
            narrow(wide.lfMenuFont, metrics.lfMenuFont);
            narrow(wide.lfStatusFont, metrics.lfStatusFont);
            narrow(wide.lfMessageFont, metrics.lfMessageFont);
            narrow(wide.lfCaptionFont, metrics.lfCaptionFont);
            narrow(wide.lfSmCaptionFont, metrics.lfSmCaptionFont);
            return true;
        }
    }
    if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return false;
    // The old call answers for the screen's DPI: the heights follow the one asked for.
    const int screen = screenDpi();
    if (screen != dpi) {
        for (LOGFONTA* f : {&metrics.lfMenuFont, &metrics.lfStatusFont, &metrics.lfMessageFont,
                            &metrics.lfCaptionFont, &metrics.lfSmCaptionFont})
            f->lfHeight = MulDiv(f->lfHeight, dpi, screen);
    }
    return true;
}

}  // namespace quorbel
