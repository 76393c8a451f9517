// The player window: class, creation, the window procedure as a dispatch list, the
// engine's notifications, and following a skin change.
#include "player/player_window_win.h"

#include <commctrl.h>

#include <cstring>
#include <string>

#include "base/dpi_win.h"
#include "base/text_codepage.h"
#include "base/trace.h"
#include "base/url.h"
#include "engine/mixer_volume.h"
#include "engine/mixer_win.h"
#include "player/advance.h"
#include "player/player_commands_win.h"
#include "player/player_link.h"
#include "player/skin.h"
#include "player/tray_icon_win.h"
#include "player/window_shape_win.h"
#include "input/stream_protocol.h"
#include "playlist/playlist_win.h"
#include "tags/track_record.h"

namespace quorbel {

// Ties the window's life to the drawing code and the engine. playerWindowProc passes each message
// first to handleEngineNotification, which updates playback() and redraws just the displays
// concerned, and then to the table of window messages. Start-up has an order: registerPlayerClass
// installs the link for the skin loader, createPlayerWindow sizes the window from the loaded skin,
// and preparePlayerDrawing gets the DCs that drawing depends on. onNcDestroy takes these down
// again. All of it shares the single PlayerWindow returned here.
PlayerWindow& playerWindow() {
    static PlayerWindow window;
    return window;
}

// Without an engine nothing is posted and the result is 0, so callers need no test of their own.
int postToEngine(std::uint32_t command, std::uintptr_t wParam, std::intptr_t lParam) {
    const EngineHandle* engine = playerWindow().engine;
    return engine ? postEngineCommand(engine, command, wParam, lParam) : 0;
}

void setPlayerVolume(int percent) {
    // Stored before it is sent, so the slider shows the wanted volume even when there is no
    // engine.
    volumePercent() = percent;
    EngineHandle* engine = playerWindow().engine;
    // An open mixer sets the system volume; otherwise the engine is asked to change its own.
    if (engine && engine->mixer) setSystemVolume(engine->mixer, percent);
    else postToEngine(ENGCMD_SET_VOLUME, std::uintptr_t(percent), 0);
}

namespace {

// --- the title timer ------------------------------------------------------------------

// A tick of a title that does not scroll, or of a window nobody sees, would change
// nothing on the screen: the timer runs only while the title scrolls in a shown window.
bool gTitleTimerSet = false;  // as last set or killed here

bool playerShown(HWND window) { return window && IsWindowVisible(window) && !IsIconic(window); }

bool titleTimerWanted() {
    HWND window = playerWindow().hwnd;
    return settings().Scrolltitle == 1 && playerDisplay().titleScrollWidth != 0 && playerShown(window);
}

void setTitleTimer(bool on) {
    HWND window = playerWindow().hwnd;
    if (!window) return;
    if (on) SetTimer(window, kTitleTimer, kTitleTimerMs, nullptr);
    else KillTimer(window, kTitleTimer);
    gTitleTimerSet = on;
}

// --- the link the skin loader reaches the window through ------------------------------

int linkScaledPosition() { return playback().scaledPosition; }
void linkSetScaledPosition(int value) { playback().scaledPosition = value; }
void linkResetTitleScroll() {
    playerDisplay().titleScrollOffset = 0;
    playerDisplay().titleScrollWidth = 0;
}

void linkRebuildTitleStrip() {
    buildTitleStrip();
    syncTitleTimer();
}

constexpr PlayerWindowLink kWindowLink{
    .scaledPosition = linkScaledPosition,
    .setScaledPosition = linkSetScaledPosition,
    .resetTitleScroll = linkResetTitleScroll,
    .rebuildTitleStrip = linkRebuildTitleStrip,
    .releaseSkinBitmaps = releaseDrawingSources,
};

void installWindowLink() {
    // The stand-in kept the position while the skin loaded without a window.
    playback().scaledPosition = playerWindowLink().scaledPosition();
    setPlayerWindowLink(kWindowLink);
}

// --- advancing --------------------------------------------------------------------------

int advancePost(void*, std::uint32_t command, std::uintptr_t wParam) { return postToEngine(command, wParam, 0); }
// A window timer repeats, so onDelayTimer has to stop it. Starting it again under the same id
// replaces the one still waiting.
void advanceDelay(void*, unsigned periodMs) {
    if (playerWindow().hwnd) SetTimer(playerWindow().hwnd, kDelayTimer, periodMs, nullptr);
}
constexpr AdvanceHooks kAdvanceHooks{.context = nullptr, .post = advancePost, .startDelay = advanceDelay};

// --- engine notifications --------------------------------------------------------------

void noPlayResult(int) {}
void (*gPlayResultShown)(int failure) = noPlayResult;

// The active track could not be played (failure: the engine's reason), or now plays (0): its row's mark, and the
// reason for the playlist window's status line. Silent otherwise: a batch of bad files
// simply plays on.
void notePlayResult(int failure) {
    Playlist* pl = playerWindow().playlist;
    TrackRecord* r = pl ? pl->active : nullptr;
    if (!r || (r->playFailure == 0 && failure == 0)) return;
    r->playFailure = static_cast<uint8_t>(failure);
    refreshTrackRow(r);
    gPlayResultShown(failure);
}

void onStateNote(int state, int failure) {
    PlaybackState& s = playback();
    PlayerWindow& pw = playerWindow();
    switch (state) {
    case STATE_FINISHED:
        // A stream that never connected leaves no closing notice; what follows is judged
        // by its own notices.
        s.streamBuffering = 0;
        s.bufferFill = 0;
        if (failure != 0) notePlayResult(failure);
        if (pw.playlist) advanceAfterTrackEnd(pw.playlist, kAdvanceHooks);
        return;
    case STATE_PLAYING:
        notePlayResult(0);
        [[fallthrough]];
    case STATE_PAUSED:
        s.playState = state;
        drawButtons();
        return;
    case STATE_STOPPED:
        s.playState = state;
        s.bitrateText[0] = 0;
        s.frequencyText[0] = 0;
        drawBitrate();
        drawFrequency();
        s.positionSeconds = 0;
        drawTime();
        s.scaledPosition = 0;
        placeSlider(kPositionSlider, 0);
        drawButtons();
        return;
    default:
        return;
    }
}

// Takes ownership of info: what is needed is copied into playback() before heapFree, and nothing
// may read it after that.
void onInfoNote(StreamInfo* info) {
    if (!info) return;
    PlaybackState& s = playback();
    s.shownLength = info->lengthSeconds;
    formatBitrate(info->bitrateKbps, s.bitrateText);
    formatFrequency(info->sampleRate, s.frequencyText);
    heapFree(info);
    drawBitrate();
    drawFrequency();
}

void onOutputName(char* name) {
    // The name belongs to this function, and both ways through it end at the heapFree.
    HWND dialog = playerWindow().optionsDialog;
    // A late note (the dialog closed meanwhile) or an empty name adds nothing.
    if (name && name[0] && dialog && IsWindow(dialog)) {
        SendDlgItemMessageA(dialog, kOutputListId, LB_ADDSTRING, 0, LPARAM(name));
        // Repeated after every name, since the entry with the configured index may arrive only
        // with a later one.
        SendDlgItemMessageA(dialog, kOutputListId, LB_SETCURSEL, WPARAM(settings().Outputmode), 0);
    }
    heapFree(name);
}

void onStreamBuffer(int flag, int percent) {
    PlaybackState& s = playback();
    s.streamBuffering = flag;
    const long long length = sliderLength(playerSkin().elements[kPositionSlider]);
    // Percent of the slider's length in pixels: 40 percent of 150 is 60. The product is formed in
    // 64 bits so it cannot overflow.
    s.bufferFill = int((long long)percent * length / 100);
    placeSlider(kPositionSlider, s.bufferFill);
}

// A station's title shows where a track's title does: the scrolling title, the tray tip
// and the row (as "Artist - Title" split at the first " - "). It lives in the record only
// while the program runs: a URL has no tags to write, and the remembered list keeps paths.
void onStreamTitle(char* utf8, int announced) {
    const Playlist* pl = playerWindow().playlist;
    TrackRecord* r = pl ? pl->active : nullptr;
    if (r && utf8 && isUrl(r->path)) {
        std::string text = fromUtf8Text(utf8, std::strlen(utf8));
        std::string artist, title;
        if (announced) {
            splitStreamTitle(text, &artist, &title);
        } else {
            title = text;
        }
        replaceTextField(r, kTextTitle, title.c_str());
        replaceTextField(r, kTextArtist, artist.empty() ? nullptr : artist.c_str());
        refreshTrackRow(r);
        playerTitleChanged(nullptr, r);
        traceLine("station title row %d: %s | %s", static_cast<int>(r->row), artist.c_str(), title.c_str());
    }
    heapFree(utf8);
}

// --- window messages ------------------------------------------------------------------

LRESULT onNcCreate(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Set this early so that handlers running during creation already find the window through
    // playerWindow().
    playerWindow().hwnd = window;
    return DefWindowProcA(window, message, wParam, lParam);
}

// The last message: what was drawn with goes with the window.
LRESULT onNcDestroy(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PlayerWindow& pw = playerWindow();
    releaseDrawingSources();
    pw.titleStrip.reset();
    pw.memoryDc.reset();
    pw.dc = nullptr;
    pw.tooltip = nullptr;
    pw.tooltipFont.reset();
    pw.hwnd = nullptr;
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT onCreate(HWND window, UINT, WPARAM, LPARAM) {
    playerWindow().hwnd = window;
    syncTitleTimer();
    startCommandTimers(window);
    return 0;
}

// Shown, hidden, minimised or restored: the title ticks only while it can be seen. A move
// changes nothing here (setting the timer again would hold its tick back during a drag).
LRESULT onWindowPosChanged(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (titleTimerWanted() != gTitleTimerSet) syncTitleTimer();
    return DefWindowProcA(window, message, wParam, lParam);  // which sends the move and the size
}

LRESULT onPaint(HWND window, UINT, WPARAM, LPARAM) {
    PlayerWindow& pw = playerWindow();
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (dc && playerSkin().upBitmap && pw.dc) {
        HPALETTE old = pw.palette ? SelectPalette(dc, pw.palette.get(), FALSE) : nullptr;
        if (old) RealizePalette(dc);
        paintPlayer(ps.rcPaint);
        if (pw.pressedButton >= 0 && pw.pressedButton < kSkinButtonCount) {
            const SkinElement& e = playerSkin().elements[pw.pressedButton];
            drawImage(playerSkin().downBitmap.get(), e.x, e.y, e.width, e.height, e.x, e.y);
        }
        if (old) SelectPalette(dc, old, FALSE);
    }
    // Always: an update region left valid would bring the paint message back for ever.
    EndPaint(window, &ps);
    // The own DC kept the paint's clipping; asking for it again gives the whole window
    // back to the notifications that draw between paints.
    if (pw.dc) ReleaseDC(window, GetDC(window));
    return 0;
}

// Another monitor (or the user's scaling) changed the window's DPI: the same skin pixels
// at the new factor, at once and at the place the system suggests; the position, the
// title's scroll offset and a held button are skin-pixel state and stay as they were.
LRESULT onDpiChanged(HWND window, UINT, WPARAM wParam, LPARAM lParam) {
    const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
    RECT now{};
    GetWindowRect(window, &now);
    const POINT at = suggested ? POINT{suggested->left, suggested->top} : POINT{now.left, now.top};
    rescalePlayer(window, LOWORD(wParam), at.x, at.y);
    return 0;
}

LRESULT onTitleTimer(HWND window) {
    if (!playerShown(window)) {
        syncTitleTimer();
        return 0;
    }
    tickTitle();
    return 0;
}

LRESULT onDelayTimer(HWND window) {
    // Stopped before advancing: the advance may start a new delay under the same id, and a later
    // KillTimer would cancel that one.
    KillTimer(window, kDelayTimer);
    if (playerWindow().playlist) advanceAfterDelay(playerWindow().playlist, kAdvanceHooks);
    return 0;
}

struct PlayerTimer {
    UINT_PTR id;
    LRESULT (*handle)(HWND window);
};
// A new timer needs its row here; an id that is not listed goes to DefWindowProc.
constexpr PlayerTimer kPlayerTimers[] = {
    {kTitleTimer, onTitleTimer},
    {kDelayTimer, onDelayTimer},
    {kTrayTimer, onTrayTimer},
    {kDeleteTimerId, onDeleteTimer},
};

LRESULT onTimer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    for (const PlayerTimer& t : kPlayerTimers)
        if (t.id == wParam) return t.handle(window);
    return DefWindowProcA(window, message, wParam, lParam);
}

constexpr PlayerMessage kPlayerMessages[] = {
    {WM_NCCREATE, onNcCreate},
    {WM_CREATE, onCreate},
    {WM_PAINT, onPaint},
    {WM_TIMER, onTimer},
    {WM_WINDOWPOSCHANGED, onWindowPosChanged},
    {WM_MOVE, onMove},
    {WM_LBUTTONDOWN, onLeftButtonDown},
    {WM_MOUSEMOVE, onMouseMove},
    {WM_LBUTTONUP, onLeftButtonUp},
    {WM_RBUTTONDOWN, onRightButtonDown},
    {WM_MOUSEWHEEL, onMouseWheel},
    {WM_KEYDOWN, onKeyDown},
    {WM_SYSKEYDOWN, onKeyDown},
    {WM_COMMAND, onCommand},
    {WM_CANCELMODE, onReleaseCapture},
    {WM_CAPTURECHANGED, onReleaseCapture},
    {WM_DROPFILES, onDropFiles},
    {WM_DPICHANGED, onDpiChanged},
    {WM_HOTKEY, onHotKey},
    {WM_INITMENUPOPUP, onInitMenuPopup},
    {WM_COPYDATA, onCopyData},
    {kTrayCallbackMessage, onTrayCallback},
    {kDestroyLaterMessage, onDestroyLater},
    {WM_DESTROY, onDestroy},
    {WM_NCDESTROY, onNcDestroy},
};

// The window's size: the face at the factor in use.
SIZE faceSize() {
    BITMAP info{};
    HBITMAP face = playerSkin().upBitmap.get();
    if (!face || GetObjectA(face, sizeof info, &info) != sizeof info) return SIZE{0, 0};
    const int n = playerWindow().scale;
    return SIZE{info.bmWidth * n, info.bmHeight * n};
}

}  // namespace

void setPlayResultHook(void (*shown)(int failure)) { gPlayResultShown = shown ? shown : noPlayResult; }

int handleEngineNotification(EngineHandle* engine, UINT message, WPARAM w, LPARAM l) {
    if (message == kMixerControlChangeMessage) {
        traceEngineNote(message, w, l);
        if (engine && engine->mixer && onMixerControlChange(engine->mixer, l)) placeSlider(kVolumeSlider, volumePercent());
        return 1;
    }
    if (message < kEngineNoteFirst || message > kEngineNoteLast) return 0;
    traceEngineNote(message, w, l);
    PlaybackState& s = playback();
    switch (message) {
    case ENGNOTE_STATE: onStateNote(int(w), int(l)); break;
    case ENGNOTE_INFO: onInfoNote(reinterpret_cast<StreamInfo*>(w)); break;
    case ENGNOTE_POSITION:
        s.positionSeconds = int(w);
        drawTime();
        break;
    case ENGNOTE_POSITION_SCALED:
        s.scaledPosition = int(w);
        placePositionSlider();
        break;
    case ENGNOTE_ECHO:
        if (w == kExitEcho && playerWindow().hwnd) DestroyWindow(playerWindow().hwnd);
        break;
    case ENGNOTE_OUTPUT_NAME: onOutputName(reinterpret_cast<char*>(w)); break;
    case ENGNOTE_STREAM_BUFFER: onStreamBuffer(int(w), int(l)); break;
    case ENGNOTE_STREAM_TITLE: onStreamTitle(reinterpret_cast<char*>(w), int(l)); break;
    default: break;
    }
    return 1;
}

LRESULT CALLBACK playerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PlayerProcDepth depth;
    // Comes before all other handling: a message put off here must not reach any handler in this
    // call.
    if (deferDestroyWhileNested(message, wParam)) return 0;
    if (handleEngineNotification(playerWindow().engine, message, wParam, lParam)) return 0;
    // This number is known only at run time, so it cannot be a row in the constant table.
    if (message == taskbarCreatedMessage()) {  // the shell restarted: its tray lost our icon
        if (TrayIcon* tray = programTrayIcon()) readdTrayIcon(tray);
        return 0;
    }
    for (const PlayerMessage& m : kPlayerMessages)
        if (m.message == message) return m.handle(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

int registerPlayerClass(HINSTANCE instance) {
    PlayerWindow& pw = playerWindow();
    // Made once and kept, so registering again reuses the palette.
    if (!pw.palette) {
        HDC screen = GetDC(nullptr);
        pw.palette = UniquePalette(CreateHalftonePalette(screen));
        ReleaseDC(nullptr, screen);
    }
    // Done before any window exists, so a skin loaded from here on already goes through the
    // window's own functions.
    installWindowLink();
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // A DC of its own stays valid for the window's whole life, which is why pw.dc can be kept and
    // drawn to between paints. The class has no background brush, so Windows fills nothing before
    // the face is drawn.
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = playerWindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    wc.lpszClassName = kPlayerClassName;
    return RegisterClassExA(&wc) ? 1 : 0;
}

HWND createPlayerWindow(HINSTANCE instance, int x, int y) {
    // The size of the monitor it opens on from the start, so it never shows at another.
    PlayerWindow& pw = playerWindow();
    pw.dpi = dpiForPoint(POINT{x, y});
    choosePlayerScale();
    const SIZE size = faceSize();
    HWND window = CreateWindowExA(kPlayerExStyle, kPlayerClassName, kPlayerWindowTitle, kPlayerStyle, x, y, size.cx,
                                  size.cy, nullptr, nullptr, instance, nullptr);
    // The window knows its monitor better than the point did (it may straddle two).
    if (window && dpiForWindow(window) != pw.dpi) rescalePlayer(window, dpiForWindow(window), x, y);
    return window;
}

void rescalePlayer(HWND window, int dpi, int x, int y) {
    PlayerWindow& pw = playerWindow();
    if (dpi > 0) pw.dpi = dpi;
    const int before = pw.scale;
    choosePlayerScale();
    const SIZE size = faceSize();
    SetWindowPos(window, nullptr, x, y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    if (pw.scale != before || !pw.dc) {
        applyPlayerShape(window);
        updateTooltips(1);
    }
    updateTooltipFont();
    InvalidateRect(window, nullptr, FALSE);
}

void killDelayTimer() {
    if (playerWindow().hwnd) KillTimer(playerWindow().hwnd, kDelayTimer);
}

int preparePlayerDrawing(HWND window) {
    PlayerWindow& pw = playerWindow();
    pw.hwnd = window;
    // A track the user starts or stops overrides a delayed advance still waiting.
    setEngineStopHook(killDelayTimer);
    // Kept until onNcDestroy, not fetched for each draw.
    pw.dc = GetDC(window);
    if (!pw.dc) return 0;
    pw.memoryDc = UniqueDc(CreateCompatibleDC(pw.dc));
    if (!pw.memoryDc) return 0;
    // Last, because it returns without a strip unless the window handle and both DCs are set. This
    // is also where the title of a skin loaded before the window gets its strip.
    buildTitleStrip();
    return 1;
}

void applyPlayerShape(HWND window) {
    const PlayerSkin& skin = playerSkin();
    // At a factor above 1 the scaled face's cut-outs are n x n blocks of the original's.
    HBITMAP face = skin.upBitmap.get();
    if (playerWindow().scale > 1) {
        if (HBITMAP scaled = scaledFace()) face = scaled;
    }
    UniqueRegion shape = regionFromColourKey(face, skin.transparentColour);
    // No region (no key pixel) clears the old one: the new face must not keep its holes.
    if (SetWindowRgn(window, shape.get(), TRUE)) shape.release();  // the window owns it now
}

HWND createPlayerTooltips(HWND window) {
    PlayerWindow& pw = playerWindow();
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    pw.tooltip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                                 HINSTANCE(GetWindowLongPtrA(window, GWLP_HINSTANCE)), nullptr);
    updateTooltips(0);
    updateTooltipFont();
    return pw.tooltip;
}

void updateTooltipFont() {
    PlayerWindow& pw = playerWindow();
    NONCLIENTMETRICSA metrics;
    if (!pw.tooltip || !nonClientMetricsForDpi(metrics, pw.dpi)) return;
    UniqueFont font(CreateFontIndirectA(&metrics.lfStatusFont));
    if (!font) return;
    SendMessageA(pw.tooltip, WM_SETFONT, WPARAM(font.get()), TRUE);
    pw.tooltipFont = std::move(font);  // the old one only after the tooltip let go of it
}

bool syncTitleTimer() {
    const bool wanted = titleTimerWanted();
    setTitleTimer(wanted);
    return wanted;
}

void applySkinChange(HWND window) {
    choosePlayerScale();
    const SIZE size = faceSize();
    SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    applyPlayerShape(window);
    postToEngine(ENGCMD_SET_POSITION_RANGE, std::uintptr_t(sliderLength(playerSkin().elements[kPositionSlider])), 0);
    InvalidateRect(window, nullptr, FALSE);
    updateTooltips(1);
    syncTitleTimer();
}

void playerTitleChanged(void*, const TrackRecord*) {
    buildTitleStrip();
    syncTitleTimer();
    drawTitle();
    drawTrackNumber();  // a track that follows by itself shows its own number at once
}

void playerRedraw(void*) {
    // Only marks the window as out of date; the drawing happens at the next WM_PAINT.
    if (playerWindow().hwnd) InvalidateRect(playerWindow().hwnd, nullptr, FALSE);
}

}  // namespace quorbel
