// Dialog layouts kept from the template's and scaled to each DPI from there, so that
// moving to and fro between monitors never accumulates rounding.
#include "base/dialog_dpi_win.h"

#include <vector>

#include "base/dpi_win.h"
#include "base/win_handle.h"

namespace quorbel {
namespace {

constexpr char kLayoutProperty[] = "QuorbelDialogLayout";
constexpr int kTemplateDpi = 96;

using DialogBehaviourFn = BOOL(WINAPI*)(HWND, int, int);
using AdjustForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
constexpr int kDialogManagerOff = 1;  // DDC_DISABLE_ALL

template <typename Fn>
Fn user32Call(const char* name) {
    HMODULE user32 = GetModuleHandleA("user32.dll");
    return user32 ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

struct ControlPlace {
    HWND control;
    RECT rect;  // in the dialog's client area, at the layout's DPI
};

struct DialogLayout {
    int baseDpi = kTemplateDpi;  // the DPI the rectangles below were laid out at
    int dpi = kTemplateDpi;      // the DPI shown now
    SIZE client{};
    HFONT templateFont = nullptr;  // the dialog manager's, freed by it
    LOGFONTW font{};
    bool hasFont = false;
    UniqueFont scaledFont;
    std::vector<ControlPlace> controls;
};

DialogLayout* layoutOf(HWND dialog) { return static_cast<DialogLayout*>(GetPropA(dialog, kLayoutProperty)); }

int scaled(int length, const DialogLayout& d, int dpi) { return MulDiv(length, dpi, d.baseDpi); }

// The DPI the system made the template's font for: the candidate whose point-size height
// it has, or 0 when none has it.
int fontDpi(const LOGFONTW& font, int monitorDpi) {
    for (int dpi : {monitorDpi, screenDpi(), kTemplateDpi})
        if (font.lfHeight == -MulDiv(kDialogFontPoints, dpi, 72)) return dpi;
    return 0;
}

void record(HWND dialog, DialogLayout& d) {
    RECT client{};
    GetClientRect(dialog, &client);
    d.client = SIZE{client.right, client.bottom};
    d.templateFont = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    d.hasFont = d.templateFont && GetObjectW(d.templateFont, sizeof d.font, &d.font) == sizeof d.font;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(c, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        // A combo box's window is as tall as its open list; its rectangle shows only the field.
        char cls[16] = "";
        GetClassNameA(c, cls, sizeof cls);
        RECT dropped{};
        if (lstrcmpiA(cls, "ComboBox") == 0 && SendMessageW(c, CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&dropped)) &&
            dropped.bottom > dropped.top)
            r.bottom = r.top + (dropped.bottom - dropped.top);
        d.controls.push_back(ControlPlace{c, r});
    }
}

// The window rectangle that holds a client area of that size with the dialog's frame.
SIZE frameFor(HWND dialog, SIZE client, int dpi) {
    RECT r{0, 0, client.cx, client.cy};
    const DWORD style = DWORD(GetWindowLongPtrW(dialog, GWL_STYLE));
    const DWORD ex = DWORD(GetWindowLongPtrW(dialog, GWL_EXSTYLE));
    static const AdjustForDpiFn adjust = user32Call<AdjustForDpiFn>("AdjustWindowRectExForDpi");
    if (!adjust || !adjust(&r, style, FALSE, ex, UINT(dpi))) AdjustWindowRectEx(&r, style, FALSE, ex);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

void layOut(HWND dialog, DialogLayout& d, int dpi, POINT topLeft) {
    UniqueFont font;
    HFONT shown = d.templateFont;
    if (d.hasFont && dpi != d.baseDpi) {
        LOGFONTW f = d.font;
        f.lfHeight = scaled(f.lfHeight, d, dpi);
        f.lfWidth = scaled(f.lfWidth, d, dpi);
        font = UniqueFont(CreateFontIndirectW(&f));
        if (font) shown = font.get();
    }
    for (const ControlPlace& c : d.controls) {
        if (!IsWindow(c.control)) continue;
        // The font first: a list box fits its height to whole rows of the font it has.
        if (shown) SendMessageW(c.control, WM_SETFONT, WPARAM(shown), FALSE);
        const RECT& r = c.rect;
        SetWindowPos(c.control, nullptr, scaled(r.left, d, dpi), scaled(r.top, d, dpi),
                     scaled(r.right - r.left, d, dpi), scaled(r.bottom - r.top, d, dpi),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    const SIZE outer = frameFor(dialog, SIZE{scaled(d.client.cx, d, dpi), scaled(d.client.cy, d, dpi)}, dpi);
    SetWindowPos(dialog, nullptr, topLeft.x, topLeft.y, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    d.scaledFont = std::move(font);  // the old one only after every control let go of it
    d.dpi = dpi;
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

POINT topLeftOf(HWND dialog) {
    RECT r{};
    GetWindowRect(dialog, &r);
    return POINT{r.left, r.top};
}

void onInit(HWND dialog) {
    auto* d = new DialogLayout;
    if (!SetPropA(dialog, kLayoutProperty, d)) {
        delete d;
        return;
    }
    // Where the system would lay it out again itself, it leaves that to this code.
    static const DialogBehaviourFn behaviour = user32Call<DialogBehaviourFn>("SetDialogDpiChangeBehavior");
    if (behaviour) behaviour(dialog, kDialogManagerOff, kDialogManagerOff);
    record(dialog, *d);
    const int monitor = dpiForWindow(dialog);
    const int made = d->hasFont ? fontDpi(d->font, monitor) : 0;
    // A font of no known DPI is taken as made for the monitor: nothing is rescaled.
    d->baseDpi = d->dpi = made ? made : monitor;
    if (monitor != d->baseDpi) layOut(dialog, *d, monitor, topLeftOf(dialog));
}

void onDpiChanged(HWND dialog, int dpi, const RECT* suggested) {
    DialogLayout* d = layoutOf(dialog);
    if (!d || dpi < 48 || dpi == d->dpi) return;
    layOut(dialog, *d, dpi, suggested ? POINT{suggested->left, suggested->top} : topLeftOf(dialog));
}

void onDestroy(HWND dialog) {
    delete static_cast<DialogLayout*>(RemovePropA(dialog, kLayoutProperty));
}

}  // namespace

bool dialogDpiMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: onInit(dialog); return false;
    case WM_DPICHANGED:
        onDpiChanged(dialog, LOWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return true;
    case WM_DESTROY: onDestroy(dialog); return false;
    default: return false;
    }
}

int dialogDpi(HWND dialog) {
    const DialogLayout* d = layoutOf(dialog);
    return d ? d->dpi : kTemplateDpi;
}

}  // namespace quorbel
