// A test program: one interface window with the built-in playlist skin's background,
// verbs and status indicator, over a backdrop window of a colour no skin uses. Verbs and
// callbacks log each call to a file, one line each.
//   interface_demo.exe LOG [x y width height] [status text]
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "playlist_window/interface_window_win.h"
#include "playlist_window/playlist_skin_win.h"

namespace {

using namespace quorbel;

constexpr COLORREF kBackdrop = RGB(0, 128, 255);
// WinMain opens this before anything can log; say() writes to it without a null test.
FILE* gLog = nullptr;

void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(gLog, format, args);
    va_end(args);
    std::fputc('\n', gLog);
    // Flushed line by line, so a reader can follow the log while the program runs and a killed
    // process keeps what it wrote.
    std::fflush(gLog);
}

// The skin's verb names, each with a logging stand-in for the real verb.
const char* const kVerbNames[] = {"PlaylistMinimise", "PlaylistMaximise", "TogglePlaylistWindow", "OpenFile",
                                  "AddFile",          "SavePlaylist",     "AddDirectory",         "PlaylistClearAll",
                                  "PlaylistClearSelected", "PlaylistShuffle"};
// A VerbCommand is told the event but not its own name, so each name gets its own instance with
// the index fixed at compile time.
template <int I>
void logVerb(int event, void*) {
    if (event == 0) say("verb %s", kVerbNames[I]);
}
// Parallel to kVerbNames: entry i has to be logVerb<i>, or a click is logged under another verb's
// name.
constexpr VerbCommand kVerbLoggers[] = {logVerb<0>, logVerb<1>, logVerb<2>, logVerb<3>, logVerb<4>,
                                        logVerb<5>, logVerb<6>, logVerb<7>, logVerb<8>, logVerb<9>};

VerbCommand lookUp(const char* name) {
    // Case is ignored, so "openfile" finds "OpenFile". An unknown name gives null.
    for (int i = 0; i < int(std::size(kVerbNames)); ++i)
        if (lstrcmpiA(name, kVerbNames[i]) == 0) return kVerbLoggers[i];
    return nullptr;
}

void paintBackground(InterfaceWindow* w, const DrawContext& ctx) {
    const TiledImage& bg = playlistSkin()->tiled[kTiledBackground];
    drawTiled(ctx, RECT{0, 0, w->width, w->height}, bg.tiles, bg.image, false);
}

LRESULT CALLBACK backdropProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(hwnd, &r);
        // Made and deleted within one erase, so repeated erasing holds no brushes. Returning 1
        // tells Windows that the background is done.
        HBRUSH brush = CreateSolidBrush(kBackdrop);
        FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
        DeleteObject(brush);
        return 1;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND makeBackdrop() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = backdropProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "Quorbel_TestBackdrop";
    RegisterClassA(&wc);
    // WS_EX_NOACTIVATE and SW_SHOWNOACTIVATE keep the backdrop from taking the activation from the
    // window under test. It covers the primary screen from its top left corner.
    HWND w = CreateWindowExA(WS_EX_NOACTIVATE, wc.lpszClassName, "backdrop", WS_POPUP, 0, 0,
                             GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                             wc.hInstance, nullptr);
    ShowWindow(w, SW_SHOWNOACTIVATE);
    UpdateWindow(w);
    return w;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Exit code 2 means no log name or a log that cannot be opened, 3 that the interface window
    // was not created.
    if (__argc < 2) return 2;
    gLog = std::fopen(__argv[1], "w");
    if (!gLog) return 2;
    // A RECT holds edges while the arguments give a size: "10 20 300 150" becomes {10, 20, 310,
    // 170}. Fewer than four numbers leave the default of 400 by 200.
    RECT rect{100, 100, 500, 300};
    if (__argc >= 6)
        rect = {std::atoi(__argv[2]), std::atoi(__argv[3]), std::atoi(__argv[2]) + std::atoi(__argv[4]),
                std::atoi(__argv[3]) + std::atoi(__argv[5])};
    // Set before the skin is loaded, because the skin's buttons already carry their command in
    // v.verb when they are added below.
    setPlaylistVerbLookup(lookUp);
    PlaylistSkinRecord* skin = loadBuiltInPlaylistSkin();
    registerInterfaceClass();
    HWND backdrop = makeBackdrop();

    // Limits, callbacks and parts are all filled in before createInterfaceWindow, so that they are
    // in place for the messages sent during creation.
    InterfaceWindow* w = newInterfaceWindow();
    w->minWidth = unsigned(skin->minWidth);
    w->minHeight = unsigned(skin->minHeight);
    w->onPaintWindow = paintBackground;
    w->onCreated = [](InterfaceWindow*, const RECT& r) { say("created %ld %ld", r.right, r.bottom); };
    w->onMoved = [](InterfaceWindow*, const RECT& r, int sized) {
        say("moved %ld %ld %ld %ld %d", r.left, r.top, r.right - r.left, r.bottom - r.top, sized);
    };
    w->onClose = [](InterfaceWindow* iw) {
        say("close");
        // Closing is left to the callback: DestroyWindow leads to onDestroy, whose PostQuitMessage
        // ends the message loop.
        DestroyWindow(iw->hwnd);
    };
    w->onDestroy = [](InterfaceWindow*) {
        say("destroy");
        PostQuitMessage(0);
    };
    for (const VerbButton& v : skin->verbs) addVerb(w, v.alignFlags, v.x, v.y, &v.image, v.verb);
    for (const IndicatorDef& i : skin->indicators)
        addIndicator(w, i.name.c_str(), i.alignFlags, i.numbers[0], i.numbers[1], i.numbers[2], i.numbers[3]);
    // The text is the sixth argument, so it can be given only after a full rectangle.
    if (__argc >= 7) setIndicatorText("status", __argv[6]);
    HWND hwnd = createInterfaceWindow(w, rect);
    if (!hwnd) return 3;
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    say("shown %p", static_cast<void*>(hwnd));

    MSG m;
    // GetMessageA gives 0 for WM_QUIT and -1 on an error; testing for > 0 ends the loop on both.
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    // The interface window is gone by now. Its class can be unregistered only without live
    // windows, and the skin goes after the windows that paint with it. The log closes after the
    // last say().
    DestroyWindow(backdrop);
    unregisterInterfaceClass();
    releaseBuiltInPlaylistSkin();
    freeIndicatorTexts();
    say("ended");
    std::fclose(gLog);
    return 0;
}
