// The tray icon: each frame of bitmap 194 under mask 196 made into an icon once. Every
// modify makes the shell redraw its area, so a modify carries only what changed (the
// frame or the tip) and none is made when nothing would.
#include "player/tray_icon_win.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "base/dpi_win.h"
#include "base/settings.h"
#include "base/text_codepage.h"
#include "engine/engine.h"
#include "player/bmp_reader.h"
#include "player/player_commands_win.h"
#include "player/player_state.h"
#include "player/player_window_win.h"
#include "resources/resource_ids.h"

namespace quorbel {

namespace {

constexpr UINT kLeftUp = WM_LBUTTONUP;
constexpr UINT kRightUp = WM_RBUTTONUP;
constexpr UINT kMiddleUp = WM_MBUTTONUP;
constexpr int kPaused = 2;
constexpr int kPlaying = 3;

// The whole tip of the current call: the ANSI record's 128 bytes hold 127 characters of
// ASCII but only some 42 of Japanese, so the shell gets the wide record, made from this.
const char* gWholeTip = nullptr;

// Copies the narrow record's fields into a wide one. The tip comes from gWholeTip while notify has
// it set, otherwise from the record's own szTip, as when the icon is deleted.
BOOL shellCall(DWORD message, NOTIFYICONDATAA* data, int) {
    NOTIFYICONDATAW wide{};
    wide.cbSize = sizeof wide;
    wide.hWnd = data->hWnd;
    wide.uID = data->uID;
    wide.uFlags = data->uFlags;
    wide.uCallbackMessage = data->uCallbackMessage;
    wide.hIcon = data->hIcon;
    const char* tip = gWholeTip ? gWholeTip : data->szTip;
    // A return of 0 means the text was invalid or did not fit; the buffer may then hold a partial
    // result, so the tip is emptied.
    if (MultiByteToWideChar(CP_ACP, 0, tip, -1, wide.szTip, static_cast<int>(std::size(wide.szTip))) == 0)
        wide.szTip[0] = 0;
    wide.szTip[std::size(wide.szTip) - 1] = 0;
    return Shell_NotifyIconW(message, &wide);
}
TrayShellCall gShellCall = shellCall;
// Does not own the record: destroyTrayIcon deletes it and clears this pointer if it is the same
// one.
TrayIcon* gProgramTray = nullptr;

// Each step runs only if the one before succeeded, so a missing resource ends in false. The locked
// data belongs to the module and is not freed.
bool decodeResource(int id, DecodedImage& out) {
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2));  // RT_BITMAP
    HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    return data && decodePackedDib(static_cast<const unsigned char*>(data), SizeofResource(module, resource), out);
}

struct TrayArt {
    int size, frames, mask;
};
constexpr TrayArt kTrayArt[] = {
    {16, IDB_TRAY_FRAMES, IDB_TRAY_MASK},
    {20, IDB_TRAY_FRAMES_20, IDB_TRAY_MASK_20},
    {24, IDB_TRAY_FRAMES_24, IDB_TRAY_MASK_24},
    {32, IDB_TRAY_FRAMES_32, IDB_TRAY_MASK_32},
};

UniqueBitmap dibSection(const DecodedImage& image) {
    BITMAPINFO info{};
    // The negative height makes the rows run from the top down, and 32-bit rows need no padding,
    // so the pixels can go over in a single memcpy.
    info.bmiHeader = {sizeof info.bmiHeader, image.width, -image.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    UniqueBitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (bitmap && bits) std::memcpy(bits, image.pixels.data(), image.pixels.size() * sizeof image.pixels[0]);
    return bitmap;
}

// A monochrome bitmap: white (set) where the mask image is white.
UniqueBitmap monochrome(const DecodedImage& image) {
    // A width of 20 gives 35 / 16 = 2 words, so 4 bytes per row.
    const int stride = (image.width + 15) / 16 * 2;  // rows of whole 16-bit words
    std::vector<unsigned char> bits(std::size_t(stride) * image.height, 0);
    // The leftmost pixel is the highest bit of its byte: x = 9 sets 0x40 in the row's second byte.
    // The top byte of each pixel is masked off before comparing with white.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if ((image.pixels[std::size_t(y) * image.width + x] & 0xFFFFFF) == 0xFFFFFF)
                bits[std::size_t(y) * stride + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    return UniqueBitmap(CreateBitmap(image.width, image.height, 1, 1, bits.data()));
}

void makeIcons(TrayIcon* t, HBITMAP frames, HBITMAP mask) {
    HDC screen = GetDC(nullptr);
    // One bitmap serves as the canvas for each frame in turn, which works because the icon takes
    // its own copy.
    UniqueBitmap frame(CreateCompatibleBitmap(screen, t->size, t->size));
    UniqueDc from(CreateCompatibleDC(screen)), to(CreateCompatibleDC(screen));
    ReleaseDC(nullptr, screen);
    // Leaves the icons empty when something could not be made; the caller still gets a usable
    // record.
    if (!from || !to || !frame || !frames) return;
    for (int i = 0; i < kTrayFrames; ++i) {
        {
            // The frames lie side by side, so frame 3 at size 16 starts at x = 48. The guards sit
            // in their own block because CreateIconIndirect needs its bitmaps not to be selected
            // into a device context.
            SelectGuard source(from.get(), frames), target(to.get(), frame.get());
            BitBlt(to.get(), 0, 0, t->size, t->size, from.get(), i * t->size, 0, SRCCOPY);
        }
        ICONINFO info{TRUE, 0, 0, mask, frame.get()};
        t->icons[i].reset(CreateIconIndirect(&info));  // copies both bitmaps
    }
}

// An add (everything) or a modify of what `flags` names, with the current frame and tip.
bool notify(TrayIcon* t, DWORD message, UINT flags = NIF_MESSAGE | NIF_ICON | NIF_TIP) {
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof data;
    data.hWnd = t->window;
    data.uID = kTrayIconId;
    data.uFlags = flags;
    data.uCallbackMessage = kTrayCallbackMessage;
    data.hIcon = t->icons[t->frameIndex].get();
    copyTextCut(data.szTip, sizeof data.szTip, t->tip);
    // Set just for the length of this call, so that a later delete does not pick up an old tip
    // pointer.
    gWholeTip = t->tip;
    const bool done = gShellCall(message, &data, t->frameIndex) != FALSE;
    gWholeTip = nullptr;
    return done;
}

}  // namespace

void setTrayShellCall(TrayShellCall call) {
    gShellCall = call ? call : shellCall;
}

// Takes the last entry that fits, so kTrayArt must stay in ascending order: 22 gives 20, and 40
// gives 32.
int trayArtSize(int asked) {
    int size = kTrayArt[0].size;
    for (const TrayArt& art : kTrayArt)
        if (art.size <= asked) size = art.size;
    return size;
}

// Returns a record even when the drawings or the add fail; added tells whether the shell took the
// icon. The caller hands the record to destroyTrayIcon in the end.
TrayIcon* createTrayIcon(HWND window) {
    auto* t = new TrayIcon;
    t->window = window;
    // The notification area is the shell's: its small-icon size at the system's DPI.
    const int asked = smallIconSize(screenDpi());
    const TrayArt* art = &kTrayArt[0];
    for (const TrayArt& a : kTrayArt)
        if (a.size == trayArtSize(asked)) art = &a;
    DecodedImage frames, mask;
    bool loaded = decodeResource(art->frames, frames) && decodeResource(art->mask, mask);
    if (!loaded && art != &kTrayArt[0]) {  // the 16-pixel drawing rather than no icon
        art = &kTrayArt[0];
        loaded = decodeResource(art->frames, frames) && decodeResource(art->mask, mask);
    }
    t->size = art->size;
    // Both temporary bitmaps live until the end of this statement, long enough for makeIcons,
    // whose icons keep copies.
    if (loaded) makeIcons(t, dibSection(frames).get(), monochrome(mask).get());
    std::snprintf(t->tip, sizeof t->tip, "%s", kFirstTrayTip);
    // Comes last, because notify reads the window, the icons and the tip from the record.
    t->added = notify(t, NIM_ADD);
    return t;
}

void destroyTrayIcon(TrayIcon* t) {
    if (!t) return;
    // The shell is asked to drop the icon before the record and its icon handles are freed.
    if (t->added) {
        NOTIFYICONDATAA data{};
        data.cbSize = sizeof data;
        data.hWnd = t->window;
        data.uID = kTrayIconId;
        gShellCall(NIM_DELETE, &data, t->frameIndex);
    }
    if (gProgramTray == t) gProgramTray = nullptr;
    delete t;
}

void rotateTrayIcon(TrayIcon* t) {
    if (!t) return;
    const int state = playback().playState;
    int next = 0;
    // While playing, the index runs from 0 to 9 and wraps to 0. With RotateIcon at 0 the disc
    // rests on frame 0 whatever the state.
    if (settings().RotateIcon != 0)
        next = state == kPlaying ? (t->frameIndex + 1) % kTrayFrames : state == kPaused ? t->frameIndex : 0;
    if (next == t->frameIndex) return;
    // Stored even when the icon is not added, so that readdTrayIcon shows the current frame.
    t->frameIndex = next;
    if (t->added) notify(t, NIM_MODIFY, NIF_ICON);
}

void setTrayTip(TrayIcon* t, const char* text) {
    if (!t) return;
    const char* whole = text ? text : "";
    const size_t n = textCharsPrefix(whole, std::strlen(whole), kTrayTipMax);  // 127 characters, never half of one
    // Compares the text after cutting, so two long texts that differ only beyond the cut count as
    // the same.
    if (n == std::strlen(t->tip) && std::memcmp(t->tip, whole, n) == 0) return;  // nothing the tray would show anew
    // The buffer allows four bytes for each of the 127 characters plus the terminator.
    std::memcpy(t->tip, whole, n);
    t->tip[n] = 0;
    if (t->added) notify(t, NIM_MODIFY, NIF_TIP);
}

void readdTrayIcon(TrayIcon* t) {
    // The result replaces added, so a refused add stops later modifies and keeps the player from
    // being hidden with no icon to bring it back.
    if (t) t->added = notify(t, NIM_ADD);
}

bool trayIconShown(const TrayIcon* t) {
    return t && t->added;
}

TrayIcon* programTrayIcon() {
    return gProgramTray;
}

void setProgramTrayIcon(TrayIcon* tray) {
    gProgramTray = tray;
}

void minimiseOrHidePlayer(HWND window) {
    // Hidden only while the icon is there to bring it back; minimised otherwise.
    const bool hide = settings().TaskBar != 1 && trayIconShown(gProgramTray);
    ShowWindow(window, hide ? SW_HIDE : SW_MINIMIZE);
}

UINT taskbarCreatedMessage() {
    // Registered once and kept; the same string yields the same number to the programs that
    // register it.
    static const UINT message = RegisterWindowMessageA("TaskbarCreated");
    return message;
}

bool playerFullyVisible(HWND window) {
    HDC dc = GetDC(window);
    RECT box{}, client{};
    // Without a DC the kind is ERROR and the answer is false, as it is for an empty region. The
    // box is only the bounds of the visible part, so a window covering just the middle of the
    // player still leaves it equal to the client area.
    const int kind = dc ? GetClipBox(dc, &box) : ERROR;
    if (dc) ReleaseDC(window, dc);
    GetClientRect(window, &client);
    return (kind == SIMPLEREGION || kind == COMPLEXREGION) && EqualRect(&box, &client);
}

LRESULT onTrayCallback(HWND window, UINT, WPARAM, LPARAM lParam) {
    switch (UINT(lParam)) {
    case kLeftUp: {
        if (playerFullyVisible(window)) {
            minimiseOrHidePlayer(window);
        } else {
            // A minimised window needs SW_RESTORE; SW_SHOW would leave it minimised.
            ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
        }
        SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(window);
        break;
    }
    case kRightUp: {
        POINT at;
        // The callback's lParam holds the mouse message and no position, so the menu opens where
        // the cursor is now.
        GetCursorPos(&at);
        showPlayerMenu(window, at);
        break;
    }
    case kMiddleUp: {
        // Read once, so both tests see the same state and one click cannot post a pause and then a
        // play.
        const int state = playback().playState;
        if (state == kPlaying) postEngineCommand(playerWindow().engine, ENGCMD_PAUSE, 0, 0);
        if (state == kPaused) postEngineCommand(playerWindow().engine, ENGCMD_PLAY, 0, 0);
        break;
    }
    default: break;
    }
    return 0;
}

}  // namespace quorbel
