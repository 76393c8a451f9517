// The list view's window procedure and painting. The state machine is list_view.cpp's;
// this file only turns messages into its events and draws the record from the skin.
#include "playlist_window/list_view_win.h"

#include <windowsx.h>

#include <algorithm>
#include <memory>

#include "base/gdi_text_win.h"
#include "base/win_handle.h"
#include "playlist_window/interface_window_win.h"
#include "playlist_window/playlist_skin_win.h"

namespace quorbel {

namespace {

constexpr int kRightTextInset = 5;  // right-aligned texts end this far before the cell's end
constexpr UINT kTextFlags = DT_WORD_ELLIPSIS | DT_NOPREFIX;
// measureRowHeight uses just the height of this sample's extent; in GDI that is the font's height,
// whichever letters are measured.
constexpr char kRowHeightSample[] = "Xy";

// While this is null, hostStartTimer falls back to SetTimer.
ListTimerStart gTimerStart = nullptr;

RECT toRect(const ListRect& r) {
    return RECT{r.left, r.top, r.right, r.bottom};
}
// Edges are half-open, so rectangles that merely touch do not meet: with a spanning 0..10 and b
// 10..20, the test b.left < a.right is 10 < 10 and fails.
bool meets(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
bool empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// Measuring and painting both take their font here, so row height and fitted widths match the
// drawn text. The handle is borrowed from the skin or from the system's stock: callers select it
// but must not delete it.
HFONT listFont() {
    PlaylistSkinRecord* skin = playlistSkin();
    if (skin && skin->listFont) return skin->listFont.get();
    return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// ---- the host: what the portable half asks of the window ----

void hostInvalidate(ListView* lv, const ListRect* rect) {
    // InvalidateRect with a null window would redraw every window on the desktop, so a record
    // without a window stops here.
    if (!lv->hwnd) return;
    if (!rect) {
        InvalidateRect(lv->hwnd, nullptr, FALSE);
        return;
    }
    RECT r = toRect(*rect);
    InvalidateRect(lv->hwnd, &r, FALSE);
}
void hostCapture(ListView* lv) {
    SetCapture(lv->hwnd);
}
void hostRelease(ListView* lv) {
    // ReleaseCapture would also drop a capture held by another window of this thread, hence the
    // test. It sends WM_CAPTURECHANGED before it returns, so onCaptureChanged and listCaptureLost
    // run inside this call.
    if (GetCapture() == lv->hwnd) ReleaseCapture();
}
void hostStartTimer(ListView* lv, unsigned period) {
    // A replacement starter takes over completely and no system timer is set. Otherwise the null
    // callback makes ticks arrive as WM_TIMER, which onTimer handles.
    if (gTimerStart) gTimerStart(lv, period);
    else SetTimer(lv->hwnd, kListRepeatTimer, period, nullptr);
}
void hostKillTimer(ListView* lv) {
    KillTimer(lv->hwnd, kListRepeatTimer);
}
void hostCursor(ListView*, int sizeWE) {
    SetCursor(LoadCursor(nullptr, sizeWE ? IDC_SIZEWE : IDC_ARROW));
}
int hostDelay(ListView*) {
    int d = 0;
    // The system's setting runs from 0, the shortest delay, to 3; a failed query counts as 1.
    if (!SystemParametersInfoA(SPI_GETKEYBOARDDELAY, 0, &d, 0)) d = 1;
    return d;
}
int hostSpeed(ListView*) {
    DWORD s = 0;
    // The system's setting runs from 0, the slowest repeat, to 31; a failed query counts as the
    // fastest.
    if (!SystemParametersInfoA(SPI_GETKEYBOARDSPEED, 0, &s, 0)) s = 31;
    return static_cast<int>(s);
}

// Carries the device context and its former font from hostBeginMeasure to hostEndMeasure. Each
// begin needs its end, or the context and this object leak.
struct Measure {
    HWND hwnd;
    HDC dc;
    HGDIOBJ old;
};
void* hostBeginMeasure(ListView* lv) {
    auto* m = new Measure{lv->hwnd, GetDC(lv->hwnd), nullptr};
    // When GetDC fails the object is still returned with a null dc; hostTextWidth then answers 0
    // and hostEndMeasure just deletes it.
    if (m->dc) m->old = SelectObject(m->dc, listFont());
    return m;
}
int hostTextWidth(void* measure, const char* text) {
    auto* m = static_cast<Measure*>(measure);
    SIZE size{};
    if (!m || !m->dc || !textExtentAnsi(m->dc, text, -1, &size)) return 0;
    return size.cx;
}
void hostEndMeasure(ListView*, void* measure) {
    auto* m = static_cast<Measure*>(measure);
    if (m && m->dc) {
        // The former font goes back before the context is released, so the list's font is not left
        // selected in it.
        if (m->old) SelectObject(m->dc, m->old);
        ReleaseDC(m->hwnd, m->dc);
    }
    delete m;
}

int hostMenu(ListView* lv, const ListMenuEntry* entries, int count, ListPoint at) {
    UniqueMenu menu(CreatePopupMenu());
    // 0 is also what TrackPopupMenu returns when the user dismisses the menu, so the caller sees a
    // failure as no choice made.
    if (!menu) return 0;
    for (int i = 0; i < count; ++i)
        AppendMenuA(menu.get(), MF_STRING | (entries[i].checked ? MF_CHECKED : MF_UNCHECKED),
                    static_cast<UINT_PTR>(entries[i].command), entries[i].text);
    // The point comes in the control's client coordinates, while TrackPopupMenu wants screen
    // coordinates. TPM_RETURNCMD makes it return the chosen entry's command instead of posting
    // WM_COMMAND.
    POINT p{at.x, at.y};
    ClientToScreen(lv->hwnd, &p);
    return static_cast<int>(
        TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_NONOTIFY, p.x, p.y, 0, lv->hwnd, nullptr));
}

// One constant table serves every list window; each function finds its window through the ListView
// it is handed.
const ListViewHost kWindowHost = {
    .invalidate = hostInvalidate,
    .capture = hostCapture,
    .releaseCapture = hostRelease,
    .startTimer = hostStartTimer,
    .killTimer = hostKillTimer,
    .setCursor = hostCursor,
    .keyboardDelay = hostDelay,
    .keyboardSpeed = hostSpeed,
    .beginMeasure = hostBeginMeasure,
    .textWidth = hostTextWidth,
    .endMeasure = hostEndMeasure,
    .columnMenu = hostMenu,
};

// ---- painting ----

struct Skin {
    // Both arrays belong to the playlist skin record and are indexed by the kTiled and kButton
    // constants. paintListView fills this struct afresh for each paint, so no pointer outlives a
    // rebuilt skin.
    const TiledImage* tiled;
    const StateImage* buttons;
    COLORREF text, selected, headerText;
};

// Takes r in control coordinates and moves it into the bitmap by the context's offset. The text
// colour is whatever the caller last set in the device context.
void drawText(const DrawContext& ctx, const char* text, RECT r, int align) {
    UINT flags = kTextFlags;
    if (align == TEXT_CENTRE) flags |= DT_CENTER;
    else if (align == TEXT_RIGHT) {
        flags |= DT_RIGHT;
        // A cell from 100 to 160 ends its text at 155. One from 100 to 103 would end at 98, so max
        // holds the right edge at 100 and the rectangle never turns inside out.
        r.right = std::max(r.left, r.right - kRightTextInset);
    }
    OffsetRect(&r, ctx.dx, ctx.dy);
    drawTextAnsi(ctx.hdc, text, -1, &r, flags);
}

// Draws the image of one element with, when bordersOf is given, the border rectangle of another.
// Pressed parts borrow the borders of their raised form, from which listMetricsFromSkin also takes
// the layout sizes, so pressing does not shift the inner area.
void tiled(const DrawContext& ctx, const Skin& s, int element, const RECT& r, bool frameOnly, int bordersOf = -1) {
    const TiledImage& t = s.tiled[element];
    drawTiled(ctx, r, s.tiled[bordersOf < 0 ? element : bordersOf].tiles, t.image, frameOnly);
}

// The owner paints an area the control leaves to it, in the owner's own coordinates.
void ownerBackground(ListView* lv, const DrawContext& ctx, const RECT& area) {
    if (!lv->onPaintBackground) return;
    RECT inter;
    if (!IntersectRect(&inter, &area, &ctx.clip)) return;
    POINT origin{0, 0};
    HWND parent = GetParent(lv->hwnd);
    // origin becomes the control's top left corner in the parent's client area. With the control
    // at (10, 40) and ctx.dx at -100, the owner's dx is -110: the owner's x of 115 and the
    // control's x of 105 both land on bitmap column 5.
    if (parent) MapWindowPoints(lv->hwnd, parent, &origin, 1);
    DrawContext owner{ctx.hdc, ctx.dx - origin.x, ctx.dy - origin.y, inter};
    OffsetRect(&owner.clip, origin.x, origin.y);
    RECT device = inter;
    OffsetRect(&device, ctx.dx, ctx.dy);
    // Clip regions are in device units, so the rectangle is moved into the bitmap first. The
    // region keeps the owner from painting outside the area left to it.
    UniqueRegion region(CreateRectRgnIndirect(&device));
    SelectClipRgn(ctx.hdc, region.get());
    lv->onPaintBackground(lv, owner);
    // This removes the clip altogether rather than restoring an earlier one, so ownerBackground
    // must run before paintRows sets its own.
    SelectClipRgn(ctx.hdc, nullptr);
}

void paintHeader(ListView* lv, const DrawContext& ctx, const Skin& s, const ListColumnSpan* spans, int n) {
    const ListMetrics& m = lv->metrics;
    const RECT header = toRect(lv->headerRect);
    // last follows the right edge of the cells passed so far; what remains up to the header's end
    // is filled with an empty raised header piece.
    int last = n > 0 ? spans[0].left : 0;
    for (int i = 0; i < n; ++i) {
        const ListColumnSpan& sp = spans[i];
        const ListColumn& col = lv->columns[sp.column];
        // spans are walked by position on screen, while sp.column is the index into lv->columns,
        // so the pressed column is compared with the latter.
        bool pressed = (lv->mode == MODE_HEADER_PRESS || lv->mode == MODE_HEADER_DRAG) && sp.column == lv->pressColumn;
        RECT cell{sp.left, header.top, sp.right, header.bottom};
        last = sp.right;
        if (cell.right >= ctx.clip.left) {
            tiled(ctx, s, pressed ? kTiledHeaderDown : kTiledHeaderUp, cell, false, kTiledHeaderUp);
            if (col.heading) {
                int p = pressed ? 1 : 0;
                // A pressed heading moves one pixel right and down while its right and bottom
                // limits stay put.
                RECT tr{cell.left + m.headerLeft + p, cell.top + p, cell.right - m.headerRight, cell.bottom};
                if (meets(tr, ctx.clip)) drawText(ctx, col.heading, tr, col.align);
            }
        }
        // Stopping here relies on spans running from left to right: the cells after this one begin
        // beyond the header's end.
        if (sp.right >= header.right) break;
    }
    if (last < header.right) {
        RECT filler{last, header.top, header.right, header.top + static_cast<int>(lv->rowHeight)};
        tiled(ctx, s, kTiledHeaderUp, filler, false);
    }
}

void paintBars(ListView* lv, const DrawContext& ctx, const Skin& s) {
    const ListMetrics& m = lv->metrics;
    if (lv->hbarShown) {
        const RECT b = toRect(lv->hbarRect);
        // A button looks pressed when it is the one being held and buttonHot is set as well.
        drawState(ctx, b.left, b.top, s.buttons[kButtonHLeft], lv->mode == MODE_LEFT_BUTTON && lv->buttonHot);
        drawState(ctx, b.right - m.rightButtonWidth, b.top, s.buttons[kButtonHRight],
                  lv->mode == MODE_RIGHT_BUTTON && lv->buttonHot);
        tiled(ctx, s, kTiledHScrollBackground, RECT{b.left + m.leftButtonWidth, b.top, b.right - m.rightButtonWidth, b.bottom},
              false);
        // The tracker is drawn after the background because it lies on top of it.
        tiled(ctx, s, lv->mode == MODE_HTRACK_DRAG ? kTiledHTrackerDown : kTiledHTrackerUp, toRect(lv->htrackRect), false,
              kTiledHTrackerUp);
    }
    if (lv->vbarShown) {
        const RECT b = toRect(lv->vbarRect);
        drawState(ctx, b.left, b.top, s.buttons[kButtonVUp], lv->mode == MODE_UP_BUTTON && lv->buttonHot);
        drawState(ctx, b.left, b.bottom - m.downButtonHeight, s.buttons[kButtonVDown],
                  lv->mode == MODE_DOWN_BUTTON && lv->buttonHot);
        tiled(ctx, s, kTiledVScrollBackground, RECT{b.left, b.top + m.upButtonHeight, b.right, b.bottom - m.downButtonHeight},
              false);
        tiled(ctx, s, lv->mode == MODE_VTRACK_DRAG ? kTiledVTrackerDown : kTiledVTrackerUp, toRect(lv->vtrackRect), false,
              kTiledVTrackerUp);
    }
    // The piece of the header's height to the right of the header belongs to the owner's
    // background, as does the corner where the two scroll bars meet.
    RECT strip{lv->headerRect.right, lv->headerRect.top, lv->clientRect.right, lv->headerRect.bottom};
    if (!empty(strip)) ownerBackground(lv, ctx, strip);
    if (lv->hbarShown && lv->vbarShown) {
        RECT corner{lv->hbarRect.right, lv->vbarRect.bottom, lv->clientRect.right, lv->clientRect.bottom};
        if (!empty(corner)) ownerBackground(lv, ctx, corner);
    }
}

void paintRows(ListView* lv, const DrawContext& ctx, const Skin& s, const ListColumnSpan* spans, int n) {
    const ListMetrics& m = lv->metrics;
    const RECT list = toRect(lv->listRect);
    // Keeps selection bands and scrolled texts off the header and bars, which are already in the
    // bitmap. The clip stays in force until paintListView removes it.
    IntersectClipRect(ctx.hdc, list.left + ctx.dx, list.top + ctx.dy, list.right + ctx.dx, list.bottom + ctx.dy);
    tiled(ctx, s, kTiledListBackground, list, false);

    int rh = static_cast<int>(lv->rowHeight);
    // One row beyond the visible count is included for a partly shown last row. With topRow 10, 20
    // visible and 25 rows this is min(30, 24) = 24; with no rows it is -1 and the loops below do
    // nothing.
    int lastRow = std::min(lv->topRow + visibleRows(lv), lv->rowCount - 1);
    // Starting one row above the view lets a selected run that continues upwards put its top
    // border there, out of sight, instead of on the first visible row.
    int first = std::max(lv->topRow - 1, 0);
    // The band spans the whole content width, not the visible part. With totalWidth 500, both
    // borders 2 and scrollX 30 it runs from -28 to 468.
    int bandLeft = m.listLeft - lv->scrollX;
    int bandRight = lv->totalWidth - m.listRight - lv->scrollX;
    for (int i = first; i <= lastRow; ++i) {
        if (!(lv->rows[i].state & ROW_SELECTED)) continue;
        int j = i;
        while (j + 1 <= lastRow && (lv->rows[j + 1].state & ROW_SELECTED)) ++j;
        // Neighbouring selected rows share one band, so no borders show between them: rows 3, 4
        // and 5 give a single rectangle from the top of 3 to the bottom of 5, and i then skips to
        // 5.
        tiled(ctx, s, kTiledSelection, RECT{bandLeft, rowTop(lv, i), bandRight, rowTop(lv, j) + rh}, false);
        i = j;
    }
    // A focusRow of -1 fails the first test, since first is at least 0. The frame comes after the
    // bands so that it stays visible on a selected row.
    if (lv->focusRow >= first && lv->focusRow <= lastRow && lv->hasFocus) {
        int y = rowTop(lv, lv->focusRow);
        tiled(ctx, s, kTiledFocus, RECT{bandLeft, y, bandRight, y + rh}, true);
    }

    if (lv->rowCount == 0) return;
    for (int c = 0; c < n; ++c) {
        const ListColumnSpan& sp = spans[c];
        const ListColumn& col = lv->columns[sp.column];
        int left = sp.left + m.headerLeft, right = sp.right - m.headerRight;
        if (col.getText && left < ctx.clip.right && right > ctx.clip.left) {
            for (int row = lv->topRow; row <= lastRow; ++row) {
                void* item = lv->rows[row].item;
                const char* text = col.getText(item);
                // A null text leaves the cell blank.
                if (!text) continue;
                RECT r{left, rowTop(lv, row), right, rowTop(lv, row) + rh};
                if (!meets(r, ctx.clip)) continue;
                COLORREF colour;
                // Selection outranks the colour class. In the playlist's stack column,
                // stackColourClass gives 1, hence white, for offset 0, and 2, hence black, for a
                // negative offset other than kNotInOrder; other offsets use the skin's text
                // colour.
                if (lv->rows[row].state & ROW_SELECTED) colour = s.selected;
                else {
                    int cls = col.getColourClass ? col.getColourClass(item) : 0;
                    colour = cls == 0 ? s.text : cls == 2 ? RGB(0, 0, 0) : RGB(255, 255, 255);
                }
                SetTextColor(ctx.hdc, colour);
                drawText(ctx, text, r, col.align);
            }
        }
        if (sp.right >= list.right) break;
    }
}

// ---- messages ----

ListView* recordOf(HWND hwnd) {
    // Null until onNcCreate has stored the record and again after onNcDestroy; listViewProc then
    // leaves the message to DefWindowProcA.
    return reinterpret_cast<ListView*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

LRESULT onNcCreate(HWND hwnd, LPARAM lParam) {
    // lpCreateParams is the record createListView passed as the last argument of CreateWindowExA.
    auto* lv = static_cast<ListView*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(lv));
    lv->hwnd = hwnd;
    return TRUE;
}

// A row is as high as the font's text.
void measureRowHeight(ListView* lv) {
    WindowDc dc(lv->hwnd);
    // The height starts at 1, so without a device context the row height becomes 1 and not 0.
    SIZE size{0, 1};
    if (dc) {
        SelectGuard font(dc.get(), listFont());
        GetTextExtentPoint32A(dc.get(), kRowHeightSample, 2, &size);
    }
    setRowHeight(lv, size.cy);
}

void onCreate(ListView* lv, const CREATESTRUCTA* cs) {
    measureRowHeight(lv);
    // The outer size serves as the client size because the WM_NCCALCSIZE answer leaves no frame
    // around the client area.
    setSize(lv, cs->cx, cs->cy);
}

// WM_WINDOWPOSCHANGED does not go on to DefWindowProcA, so no WM_SIZE or WM_MOVE follows; a new
// size must be picked up here.
void onPositionChanged(ListView* lv) {
    RECT r{};
    GetClientRect(lv->hwnd, &r);
    setSize(lv, r.right, r.bottom);
}

void onPaint(ListView* lv) {
    PaintScope paint(lv->hwnd);
    RECT clip{};
    GetClipBox(paint.get(), &clip);
    if (empty(clip)) return;
    paintListView(lv, paint.get(), clip);
}

void onTimer(ListView* lv, WPARAM id) {
    // KillTimer leaves ticks that are already queued, so a late one is dropped when no timer is
    // running or the id differs.
    if (!lv->timerId || id != lv->timerId) return;
    // WM_TIMER carries no mouse position, so the present one is fetched and converted to client
    // coordinates.
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(lv->hwnd, &p);
    listTimerTick(lv, p.x, p.y);
}

void onKeyDown(ListView* lv, WPARAM key) {
    // A negative GetKeyState means the key is down, as of the message being handled rather than at
    // this instant.
    listKey(lv, static_cast<int>(key), GetKeyState(VK_MENU) < 0, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_SHIFT) < 0);
}

// A right press on a cell may open the tag editor under the cursor; its release landing
// there would open the edit box's own menu over it. The list keeps the mouse from the press
// to its release, unless something else holds it (a left-button drag, a menu that takes it).
HWND gRightPress = nullptr;

void onRightButtonDown(HWND hwnd, ListView* lv, int x, int y) {
    SetFocus(hwnd);
    if (!GetCapture()) {
        gRightPress = hwnd;
        SetCapture(hwnd);
    }
    // If this makes another window take the mouse, onCaptureChanged clears gRightPress and the
    // later release is ignored.
    listRightButton(lv, x, y);
}

void onRightButtonUp(HWND hwnd) {
    if (gRightPress != hwnd) return;
    gRightPress = nullptr;
    if (GetCapture() == hwnd) ReleaseCapture();
}

void onCaptureChanged(HWND hwnd, ListView* lv, HWND next) {
    // The message can name this same window as the new holder, in which case nothing was lost.
    // Otherwise listCaptureLost runs, even when the control itself let go through hostRelease.
    if (next == hwnd) return;
    if (gRightPress == hwnd) gRightPress = nullptr;
    listCaptureLost(lv);
}

void onNcDestroy(HWND hwnd, ListView* lv) {
    if (gRightPress == hwnd) gRightPress = nullptr;
    KillTimer(hwnd, kListRepeatTimer);
    // The window forgets the record before it is freed, so a message arriving later finds null
    // instead of a dangling pointer.
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    freeListView(lv);
}

LRESULT CALLBACK listViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) return onNcCreate(hwnd, lParam);
    ListView* lv = recordOf(hwnd);
    if (!lv) return DefWindowProcA(hwnd, message, wParam, lParam);
    // These macros keep the sign. During a captured drag the pointer may be left of the control,
    // and x is then -10, not 65526.
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    const int keys = static_cast<int>(wParam);
    switch (message) {
        case WM_CREATE: onCreate(lv, reinterpret_cast<CREATESTRUCTA*>(lParam)); return 0;
        case WM_WINDOWPOSCHANGED: onPositionChanged(lv); return 0;
        // The proposed rectangle is left as it is, so the client area fills the whole window;
        // WVR_REDRAW has all of it repainted after a size change.
        case WM_NCCALCSIZE: return wParam ? WVR_REDRAW : 0;
        // Claims the background is erased, which avoids flicker: the picture arrives in one copy
        // from paintListView's bitmap.
        case WM_ERASEBKGND: return 1;
        case WM_SETFOCUS: listFocus(lv, 1); return 0;
        case WM_KILLFOCUS: listFocus(lv, 0); return 0;
        case WM_PAINT: onPaint(lv); return 0;
        case WM_DROPFILES: return SendMessageA(GetParent(hwnd), WM_DROPFILES, wParam, lParam);
        case WM_LBUTTONDOWN: SetFocus(hwnd); listButtonDown(lv, x, y, keys); return 0;
        case WM_MOUSEMOVE: listMouseMove(lv, x, y, keys); return 0;
        case WM_LBUTTONUP: listButtonUp(lv, x, y); return 0;
        case WM_LBUTTONDBLCLK: SetFocus(hwnd); listDoubleClick(lv, x, y, keys); return 0;
        case WM_RBUTTONDOWN: onRightButtonDown(hwnd, lv, x, y); return 0;
        // DefWindowProcA turns the release into WM_CONTEXTMENU, so it must still see the message
        // after the capture is let go.
        case WM_RBUTTONUP: onRightButtonUp(hwnd); return DefWindowProcA(hwnd, message, wParam, lParam);
        case WM_MOUSEWHEEL: listWheel(lv, GET_WHEEL_DELTA_WPARAM(wParam)); return 0;
        case WM_TIMER: onTimer(lv, wParam); return 0;
        case WM_KEYDOWN:
        // Keys pressed with Alt arrive as WM_SYSKEYDOWN; without this case, combinations such as
        // playlistKey's Alt+Up would not get here.
        case WM_SYSKEYDOWN: onKeyDown(lv, wParam); return 0;
        case WM_CAPTURECHANGED: onCaptureChanged(hwnd, lv, reinterpret_cast<HWND>(lParam)); return 0;
        case WM_NCDESTROY: onNcDestroy(hwnd, lv); return 0;
        default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

bool registerListViewClass() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    if (GetClassInfoExA(GetModuleHandleA(nullptr), kListViewClass, &wc)) return true;
    // The lookup may have written to the structure, so it is cleared before being filled in.
    wc = WNDCLASSEXA{};
    wc.cbSize = sizeof(wc);
    // Without CS_DBLCLKS Windows would send a second WM_LBUTTONDOWN in place of WM_LBUTTONDBLCLK.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = listViewProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    wc.lpszClassName = kListViewClass;
    return RegisterClassExA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

void setListTimerStart(ListTimerStart start) {
    gTimerStart = start;
}

ListMetrics listMetricsFromSkin() {
    ListMetrics m{};
    PlaylistSkinRecord* skin = playlistSkin();
    // Without a skin all sizes are 0.
    if (!skin) return m;
    auto left = [&](int e) { return skin->tiled[e].tiles.left; };
    // tiles is the inner rectangle within the image, so the right border is what lies beyond it:
    // width 20 and tiles.right 15 give 5. An element without an image has no right or bottom
    // border.
    auto right = [&](int e) { return skin->tiled[e].image ? skin->tiled[e].image.width - skin->tiled[e].tiles.right : 0; };
    auto top = [&](int e) { return skin->tiled[e].tiles.top; };
    auto bottom = [&](int e) {
        return skin->tiled[e].image ? skin->tiled[e].image.height - skin->tiled[e].tiles.bottom : 0;
    };
    m.vbarWidth = skin->tiled[kTiledVTrackerUp].image.width;
    m.hbarHeight = skin->tiled[kTiledHTrackerUp].image.height;
    m.leftButtonWidth = skin->scrollButtons[kButtonHLeft].image.width;
    m.rightButtonWidth = skin->scrollButtons[kButtonHRight].image.width;
    m.upButtonHeight = skin->scrollButtons[kButtonVUp].stateHeight;
    m.downButtonHeight = skin->scrollButtons[kButtonVDown].stateHeight;
    m.headerLeft = left(kTiledHeaderUp);
    m.headerRight = right(kTiledHeaderUp);
    m.htrackBorders = left(kTiledHTrackerUp) + right(kTiledHTrackerUp);
    m.vtrackBorders = top(kTiledVTrackerUp) + bottom(kTiledVTrackerUp);
    m.selectionTop = top(kTiledSelection);
    m.selectionBottom = bottom(kTiledSelection);
    m.listLeft = left(kTiledListBackground);
    m.listRight = right(kTiledListBackground);
    return m;
}

void paintListView(ListView* lv, HDC target, const RECT& clip) {
    PlaylistSkinRecord* skin = playlistSkin();
    if (!skin || empty(clip)) return;
    int w = clip.right - clip.left, h = clip.bottom - clip.top;
    UniqueDc memory(CreateCompatibleDC(target));
    UniqueBitmap bitmap(CreateCompatibleBitmap(target, w, h));
    if (!memory || !bitmap) return;
    {
        // The inner block ends the selections before bitmap and memory are destroyed; GDI will not
        // delete a bitmap that is still selected into a device context.
        SelectGuard bitmapIn(memory.get(), bitmap.get());
        SelectGuard font(memory.get(), listFont());
        // Headings are drawn in this colour because paintHeader sets none; paintRows later sets
        // its own for each cell.
        SetTextColor(memory.get(), skin->headerTextColour);
        SetBkMode(memory.get(), TRANSPARENT);
        // The offset puts the clip's corner at the bitmap's origin: with clip.left 100 and
        // clip.top 40, control point (120, 50) lands at (20, 10). BitBlt moves it back.
        DrawContext ctx{memory.get(), -clip.left, -clip.top, clip};
        Skin s{skin->tiled, skin->scrollButtons, skin->textColour, skin->selectedColour, skin->headerTextColour};
        ListColumnSpan stack[32];
        int n = columnSpans(lv, stack, 32);
        ListColumnSpan* spans = stack;
        std::unique_ptr<ListColumnSpan[]> heap;
        // columnSpans returns the full count even when the array is too small, so 40 columns cause
        // a second call with room for 40. Up to 32 need no allocation.
        if (n > 32) {
            heap.reset(new ListColumnSpan[static_cast<std::size_t>(n)]);
            columnSpans(lv, heap.get(), n);
            spans = heap.get();
        }
        // The rows come last because paintRows narrows the clip to the list's rectangle, which
        // would cut off the header and bars.
        paintHeader(lv, ctx, s, spans, n);
        paintBars(lv, ctx, s);
        paintRows(lv, ctx, s, spans, n);
        SelectClipRgn(memory.get(), nullptr);
        BitBlt(target, clip.left, clip.top, w, h, memory.get(), 0, 0, SRCCOPY);
    }
}

void refreshListViewForDpi(ListView* lv, int dpi) {
    // applyColumnWidths scales the stored widths by lv->dpi, so it must be called after this to
    // use the new value.
    lv->dpi = dpi;
    lv->metrics = listMetricsFromSkin();
    if (lv->hwnd) measureRowHeight(lv);
    relayout(lv);
    if (lv->hwnd) InvalidateRect(lv->hwnd, nullptr, FALSE);
}

ListView* createListView(HWND parent, int x, int y, int width, int height) {
    if (!registerListViewClass()) return nullptr;
    ListView* lv = newListView();
    if (!lv) return nullptr;
    // Host, metrics and DPI are set before CreateWindowExA because WM_NCCREATE and WM_CREATE run
    // inside that call and already lay out the record.
    lv->host = &kWindowHost;
    lv->metrics = listMetricsFromSkin();
    lv->dpi = playlistSkinDpi();
    HWND hwnd = CreateWindowExA(WS_EX_ACCEPTFILES, kListViewClass, "",
                                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, x, y, width, height, parent,
                                nullptr, GetModuleHandleA(nullptr), lv);
    if (!hwnd) {
        // Freed by WM_NCDESTROY when the window got that far.
        if (!lv->hwnd) freeListView(lv);
        return nullptr;
    }
    return lv;
}

}  // namespace quorbel
