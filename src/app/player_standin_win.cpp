// TEMPORARY stand-in for the player window (see player_standin_win.h).
#include "app/player_standin_win.h"

#include "base/settings.h"
#include "app/shell_win.h"
#include "player/skin.h"

namespace quorbel::standin {
namespace {

// Gives 0 by 0 when there is no face bitmap or its size cannot be read; the window is then created
// with no area and painting copies nothing.
SIZE faceSize() {
    BITMAP info{};
    HBITMAP face = playerSkin().upBitmap.get();
    if (!face || GetObjectA(face, sizeof info, &info) != sizeof info) return SIZE{0, 0};
    return SIZE{info.bmWidth, info.bmHeight};
}

LRESULT CALLBACK standInProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        // BeginPaint also marks the area as painted; without it Windows would keep sending
        // WM_PAINT.
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, playerSkin().upBitmap.get());
        SIZE size = faceSize();
        BitBlt(dc, 0, 0, size.cx, size.cy, memory, 0, 0, SRCCOPY);
        // The skin's bitmap has to leave the memory context before that is deleted, as a bitmap
        // can be selected into only one context at a time.
        SelectObject(memory, old);
        DeleteDC(memory);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_KEYDOWN:
        // Destroying the window sends WM_DESTROY, so Escape ends in shutDownPlayer like any other
        // way of closing.
        if (wParam == VK_ESCAPE) DestroyWindow(window);
        return 0;
    case WM_COPYDATA: {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // The result goes back to the sender as the answer to its message; the block behind lParam
        // is valid only while this message is handled.
        return data ? takeHandOffBlock(data->dwData, data->lpData, data->cbData) : FALSE;
    }
    case WM_DESTROY:
        shutDownPlayer();
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

PlayerWindow& playerWindow() {
    static PlayerWindow window;
    return window;
}

int registerPlayerClass(HINSTANCE instance) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = standInProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    wc.lpszClassName = kPlayerClassName;
    return RegisterClassExA(&wc) ? 1 : 0;
}

// The class must be registered and the skin loaded beforehand, since the window takes its size
// from the face bitmap.
HWND createPlayerWindow(HINSTANCE instance, int x, int y) {
    const SIZE size = faceSize();
    return CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_ACCEPTFILES, kPlayerClassName, kPlayerWindowTitle,
                           WS_POPUP | WS_CLIPSIBLINGS, x, y, size.cx, size.cy, nullptr, nullptr, instance, nullptr);
}

int preparePlayerDrawing(HWND window) {
    playerWindow().hwnd = window;
    return 1;
}
void applyPlayerShape(HWND) {}
HWND createPlayerTooltips(HWND) { return nullptr; }
void drawButtons() {}
// Does nothing until an engine is set. Each of the eight bands is narrowed to a signed byte, so
// the settings must lie within -128 to 127.
void sendEqualiser() {
    if (!playerWindow().engine) return;
    EqualiserSettings eq{};
    eq.active = settings().Active;
    for (int i = 0; i < 8; ++i) eq.bands[i] = static_cast<int8_t>(settings().Eq[i]);
    postEngineEqualiser(playerWindow().engine, eq);
}
void playerTitleChanged(void*, const TrackRecord*) {}
void playerRedraw(void*) {}

}  // namespace quorbel::standin
